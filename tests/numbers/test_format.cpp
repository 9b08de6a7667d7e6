// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>
#include <limits>
#include <string>

#include "locale_guard.h"
#include "numbers/format.h"
#include "numbers/parse.h"
#include "test_registry.h"

using namespace orv::numbers;

namespace {

// Used for the negative-infinity row, which fixedText writes as "-inf" whatever the number of
// decimals.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

class FormatTest final : public QObject {
    Q_OBJECT
private slots:
    // Each row is written in the C locale and again in a German one, whose
    // decimal comma must change nothing.
    void writesFixedDecimals_data() {
        // The rows fix the rounding rules. 0.125 is exact in a double, so at two decimals it is a
        // true tie and goes to the even digit, giving "0.12". Values that round to zero lose their
        // minus sign: -0.0004 at three decimals gives "0.000", not "-0.000".
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded") << 1.25 << 3 << "1.250";
        QTest::newRow("rounded") << 2.0 / 3.0 << 4 << "0.6667";
        QTest::newRow("no decimals") << 2.5 << 0 << "2";
        QTest::newRow("a tie as the double holds it") << 0.125 << 2 << "0.12";
        QTest::newRow("negative") << -0.0006 << 3 << "-0.001";
        QTest::newRow("negative, rounds to zero") << -0.0004 << 3 << "0.000";
        QTest::newRow("minus zero") << -0.0 << 2 << "0.00";
        QTest::newRow("large") << 1e21 << 1 << "1000000000000000000000.0";
        QTest::newRow("infinity") << -kInfinity << 2 << "-inf";
    }
    void writesFixedDecimals() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(fixedText(value, decimals)), text);
        // The guard switches LC_ALL for the rest of the scope. Where no German locale exists,
        // `active()` is false and only the C-locale check above has run.
        const orv::test::GermanLocale german;
        if (german.active()) {
            QCOMPARE(QString::fromStdString(fixedText(value, decimals)), text);
        }
    }

    // The shortest text, read back by the reader, is the same double.
    void writesTheShortestText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("a data rate") << 2.5 << "2.5";
        QTest::newRow("whole") << 30000.0 << "30000";
        QTest::newRow("a tenth") << 0.1 << "0.1";
        QTest::newRow("a sum off a tenth") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("small") << 1e-7 << "1e-07";
        QTest::newRow("minus zero") << -0.0 << "-0";
        QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
        QTest::newRow("smallest") << std::numeric_limits<double>::denorm_min() << "5e-324";
    }
    // The guard is built first, so both writing and reading back happen under the German locale
    // when one exists. 0.1 + 0.2 needs 17 significant digits to read back as the same double,
    // which is why its text is long.
    void writesTheShortestText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        const orv::test::GermanLocale german;
        const std::string written = shortestText(value);
        QCOMPARE(QString::fromStdString(written), text);
        const auto read = finiteNumber(written);
        QVERIFY(read.has_value());
        QCOMPARE(*read, value);
    }

    // Written at compile time: the names of the window's lists.
    void writesConstants_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shortest");  // as shortestText writes it
        QTest::newRow("a data rate") << 2.5 << "2.5" << true;
        QTest::newRow("whole") << 30000.0 << "30000" << true;
        QTest::newRow("zero") << 0.0 << "0" << true;
        QTest::newRow("three decimals, negative") << -0.125 << "-0.125" << true;
        QTest::newRow("a zero after the point") << 0.05 << "0.05" << true;
        QTest::newRow("shorter with an exponent") << 100000.0 << "100000" << false;
    }
    void writesConstants() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(bool, shortest);
        // Being a static_assert, this proves constantText runs at compile time and returns a
        // NUL-terminated array: 3750.0 gives "3750", with '\0' at index 4.
        static_assert(constantText(3750.0)[3] == '0' && constantText(3750.0)[4] == '\0');
        QCOMPARE(QString(constantText(value).data()), text);
        // The `shortest` column records whether shortestText writes the same text. For 100000 the
        // two texts differ, while constantText keeps plain digits.
        QCOMPARE(QString::fromStdString(shortestText(value)) == text, shortest);
    }

    void writesHexadecimalDigits_data() {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("a register") << quint32(0x0A) << 2 << "0A";
        QTest::newRow("zero") << quint32(0) << 2 << "00";
        QTest::newRow("calibration") << quint32(0xAB0CFF) << 6 << "AB0CFF";
        QTest::newRow("more digits than asked") << quint32(0x123) << 2 << "123";
        QTest::newRow("largest") << quint32(0xFFFFFFFF) << 8 << "FFFFFFFF";
        QTest::newRow("no padding") << quint32(5) << 0 << "5";
    }
    // The digits are upper case and zero-padded to at least `digits`, never cut: 0x123 with two
    // digits gives "123", and 0 digits means no padding.
    void writesHexadecimalDigits() {
        QFETCH(quint32, value);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(hexText(value, digits)), text);
    }
};

}  // namespace

ORV_REGISTER_TEST(FormatTest);
#include "test_format.moc"
