// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "locale_guard.h"
#include "numbers/parse.h"
#include "test_registry.h"

using namespace orv::numbers;

namespace {

// It is safe as a "refused" marker because every value these readers accept here is non-negative
// or is compared through its own column.
constexpr qint64 kNone = -1;  // a reader that refuses the text
constexpr qint64 kMost = std::numeric_limits<qint64>::max();
constexpr qint64 kLeast = std::numeric_limits<qint64>::min();

// The size is passed explicitly, so bytes after an embedded NUL are kept; the "stops at NUL" row
// depends on this.
std::string text(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

class ParseTest final : public QObject {
    Q_OBJECT
private slots:
    // `whole` is wholeNumber's reading; `exact` whether from_chars' own
    // 64-bit reading takes the text too (not when it is beyond 64 bits).
    void readsWholeNumbers_data() {
        // wholeNumber clamps instead of refusing: one past the largest reads as the largest, and
        // -99999999999999999999 reads as the smallest, while integerValue<std::int64_t> refuses
        // both. Signs other than one leading minus, blanks, exponents, prefixes, grouping commas
        // and the two non-ASCII bytes are all refused.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<qint64>("whole");
        QTest::addColumn<bool>("exact");
        QTest::newRow("zero") << QByteArray("0") << true << qint64(0) << true;
        QTest::newRow("minus zero") << QByteArray("-0") << true << qint64(0) << true;
        QTest::newRow("leading zeros") << QByteArray("007") << true << qint64(7) << true;
        QTest::newRow("negative") << QByteArray("-42") << true << qint64(-42) << true;
        QTest::newRow("largest") << QByteArray("9223372036854775807") << true << kMost << true;
        QTest::newRow("smallest") << QByteArray("-9223372036854775808") << true << kLeast << true;
        QTest::newRow("one beyond the largest")
            << QByteArray("9223372036854775808") << true << kMost << false;
        QTest::newRow("far below the smallest")
            << QByteArray("-99999999999999999999") << true << kLeast << false;
        for (const char* refused :
             {"", "-", "+1", " 1", "1 ", "1e3", "0x10", "1.0", "--1", "1,000", "\xD9\xA1"}) {
            QTest::addRow("refused '%s'", refused)
                << QByteArray(refused) << false << qint64(0) << false;
        }
    }
    void readsWholeNumbers() {
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        QFETCH(qint64, whole);
        QFETCH(bool, exact);
        // The `::` is needed because the local QFETCH variable `text` hides the free function.
        const auto value = wholeNumber(::text(text));
        QCOMPARE(value.has_value(), read);
        if (read) {
            QCOMPARE(qint64(*value), whole);
        }
        const auto fromChars = integerValue<std::int64_t>(::text(text));
        QCOMPARE(fromChars.has_value(), exact);
        if (exact) {
            QCOMPARE(qint64(*fromChars), whole);
        }
    }

    void readsDigitsUpToALimit_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("largest");
        QTest::addColumn<qint64>("value");
        // digitsValue takes only decimal digits, with no sign at all, so "-0" and "+1" are
        // refused. A value above `largest` is refused too: 65536 against 65535. Leading zeros do
        // not count against the limit.
        QTest::newRow("the limit") << QByteArray("65535") << qint64(65535) << qint64(65535);
        QTest::newRow("past the limit") << QByteArray("65536") << qint64(65535) << kNone;
        QTest::newRow("leading zeros") << QByteArray("00065535") << qint64(65535) << qint64(65535);
        QTest::newRow("zero") << QByteArray("0") << qint64(64) << qint64(0);
        QTest::newRow("largest 64-bit") << QByteArray("9223372036854775807") << kMost << kMost;
        QTest::newRow("beyond 64 bits") << QByteArray("99999999999999999999") << kMost << kNone;
        QTest::newRow("minus zero") << QByteArray("-0") << qint64(64) << kNone;
        QTest::newRow("plus") << QByteArray("+1") << qint64(64) << kNone;
        QTest::newRow("empty") << QByteArray() << qint64(64) << kNone;
        QTest::newRow("trailing blank") << QByteArray("1 ") << qint64(64) << kNone;
        QTest::newRow("hexadecimal") << QByteArray("1a") << qint64(64) << kNone;
    }
    void readsDigitsUpToALimit() {
        QFETCH(QByteArray, text);
        QFETCH(qint64, largest);
        QFETCH(qint64, value);
        const auto read = digitsValue(::text(text), largest);
        QCOMPARE(read ? qint64(*read) : kNone, value);
    }

    // `value` as a 32-bit hexadecimal number, `byte` as one or two digits.
    void readsHexadecimal_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("byte");
        // hexValue takes an optional 0x or 0X prefix and up to 32 bits, so "100000000" (2^32) is
        // refused. hexByte also allows at most two digits after the prefix, which is why "0x00FF"
        // is refused even though its value fits in a byte.
        QTest::newRow("lower case") << QByteArray("ab") << qint64(0xAB) << qint64(0xAB);
        QTest::newRow("upper case") << QByteArray("AB") << qint64(0xAB) << qint64(0xAB);
        QTest::newRow("prefix") << QByteArray("0x0A") << qint64(0x0A) << qint64(0x0A);
        QTest::newRow("upper-case prefix, mixed digits")
            << QByteArray("0XaB") << qint64(0xAB) << qint64(0xAB);
        QTest::newRow("one digit") << QByteArray("7") << qint64(7) << qint64(7);
        QTest::newRow("three digits") << QByteArray("123") << qint64(0x123) << kNone;
        QTest::newRow("a byte in four digits") << QByteArray("0x00FF") << qint64(0xFF) << kNone;
        QTest::newRow("largest") << QByteArray("FFFFFFFF") << qint64(0xFFFFFFFF) << kNone;
        QTest::newRow("beyond 32 bits") << QByteArray("100000000") << kNone << kNone;
        for (const char* refused : {"", "0x", "-1", "0x-1", "+1", " 1", "1 ", "1g", "0x0x1"}) {
            QTest::addRow("refused '%s'", refused) << QByteArray(refused) << kNone << kNone;
        }
    }
    void readsHexadecimal() {
        QFETCH(QByteArray, text);
        QFETCH(qint64, value);
        QFETCH(qint64, byte);
        const auto read = hexValue<std::uint32_t>(::text(text));
        QCOMPARE(read ? qint64(*read) : kNone, value);
        const auto readByte = hexByte(::text(text));
        QCOMPARE(readByte ? qint64(*readByte) : kNone, byte);
    }

    // As strtoul reads base 16 with a 32-bit unsigned long, but for a number
    // beyond 32 bits, which strtoul would give as 0xFFFFFFFF: `value` -1.
    // `end` is where strtoul's end pointer stops.
    void readsRegisterValues_data() {
        // leadingHex follows strtoul: it skips leading whitespace, takes one sign, and negates
        // modulo 2^32, so "-1" gives 0xFFFFFFFF and "-0xFFFFFFFF" gives 2^32 - 0xFFFFFFFF = 1. An
        // overflow leaves no value but still ends after all the digits. For "0x" alone only the
        // "0" is read, so `end` is 1.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("end");
        QTest::newRow("prefixed") << QByteArray("0x27") << qint64(0x27) << 4;
        QTest::newRow("bare digits") << QByteArray("27") << qint64(0x27) << 2;
        QTest::newRow("all 32 bits") << QByteArray("0x127") << qint64(0x127) << 5;
        QTest::newRow("blanks, plus and upper-case prefix")
            << QByteArray(" \t\r\n +0X1f") << qint64(0x1F) << 10;
        QTest::newRow("minus one") << QByteArray("-1") << qint64(0xFFFFFFFF) << 2;
        QTest::newRow("minus the largest") << QByteArray("-0xFFFFFFFF") << qint64(1) << 11;
        QTest::newRow("largest") << QByteArray("FFFFFFFF") << qint64(0xFFFFFFFF) << 8;
        QTest::newRow("beyond 32 bits") << QByteArray("1FFFFFFFF") << qint64(-1) << 9;
        QTest::newRow("beyond 32 bits, negative") << QByteArray("-100000000") << qint64(-1) << 10;
        QTest::newRow("far beyond 64 bits")
            << QByteArray("0xFFFFFFFFFFFFFFFF23;") << qint64(-1) << 20;
        QTest::newRow("leading zeros do not overflow")
            << QByteArray("0x000000000000000012") << qint64(0x12) << 20;
        QTest::newRow("stops at a non-digit") << QByteArray("12g4") << qint64(0x12) << 2;
        // The explicit length of 3 keeps the NUL inside the text, so reading stops at it and `end`
        // is 1.
        QTest::newRow("stops at NUL") << QByteArray(
                                             "1\0"
                                             "2",
                                             3)
                                      << qint64(1) << 1;
        QTest::newRow("no digits") << QByteArray("zz") << qint64(0) << 0;
        QTest::newRow("prefix alone: its 0") << QByteArray("0x") << qint64(0) << 1;
        QTest::newRow("prefix then a non-digit") << QByteArray("0xg1") << qint64(0) << 1;
        QTest::newRow("two signs") << QByteArray("+-1") << qint64(0) << 0;
        QTest::newRow("blank after the sign") << QByteArray("- 1") << qint64(0) << 0;
        QTest::newRow("empty") << QByteArray() << qint64(0) << 0;
    }
    void readsRegisterValues() {
        QFETCH(QByteArray, text);
        QFETCH(qint64, value);
        QFETCH(int, end);
        const LeadingHex read = leadingHex(::text(text));
        // A missing value becomes -1, which no unsigned 32-bit value can become as a qint64.
        QCOMPARE(read.value ? qint64(*read.value) : qint64(-1), value);
        QCOMPARE(read.end, std::size_t(end));
    }

    // `fixed` whether fixedNumber takes the text too; `beyond` whether it is
    // a number no double holds. Each row is read in the C locale and again
    // in a German one, whose decimal comma must change nothing.
    void readsDecimals_data() {
        // finiteNumber takes an optional minus, digits around an optional point, and an exponent.
        // It refuses inf, nan, commas, blanks, plus signs and hexadecimal floats. fixedNumber
        // additionally refuses any exponent. beyondDoubles is true only for a well-formed number
        // out of a double's range, so "1e999x" gives false.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<bool>("beyond");
        const auto number = [](const char* name, const char* text, double value, bool fixed) {
            QTest::newRow(name) << QByteArray(text) << true << value << fixed << false;
        };
        number("point", "2.5", 2.5, true);
        number("minus zero", "-0", -0.0, true);
        number("no whole digits", "-.5", -0.5, true);
        number("no decimals", "5.", 5.0, true);
        number("exponent", "1e-3", 0.001, false);
        number("upper-case exponent", "4E2", 400.0, false);
        number("largest", "1.7976931348623157e308", std::numeric_limits<double>::max(), false);
        number("smallest", "4.9406564584124654e-324", std::numeric_limits<double>::denorm_min(),
               false);
        const auto refused = [](const char* name, const char* text, bool beyond) {
            QTest::newRow(name) << QByteArray(text) << false << 0.0 << false << beyond;
        };
        refused("beyond the largest", "1e309", true);
        refused("far beyond, negative", "-1e999", true);
        refused("below the smallest", "1e-999", true);
        refused("infinity", "inf", false);
        refused("negative infinity", "-infinity", false);
        refused("not a number", "nan", false);
        refused("decimal comma", "2,5", false);
        refused("leading blank", " 2.5", false);
        refused("trailing blank", "2.5 ", false);
        refused("plus", "+2.5", false);
        refused("hexadecimal", "0x1p3", false);
        refused("exponent without digits", "1e", false);
        refused("point alone", ".", false);
        refused("empty", "", false);
        refused("beyond, then garbage", "1e999x", false);
    }
    void readsDecimals() {
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        QFETCH(double, value);
        QFETCH(bool, fixed);
        QFETCH(bool, beyond);
        const auto check = [&] {
            const auto number = finiteNumber(::text(text));
            QCOMPARE(number.has_value(), read);
            if (read) {
                QCOMPARE(*number, value);
                // Since -0.0 == 0.0, the value check alone cannot tell "-0" from "0", so the sign
                // is compared on its own.
                QCOMPARE(std::signbit(*number), std::signbit(value));
            }
            const auto fixedValue = fixedNumber(::text(text));
            QCOMPARE(fixedValue.has_value(), fixed);
            if (fixed) {
                QCOMPARE(*fixedValue, value);
            }
            QCOMPARE(beyondDoubles(::text(text)), beyond);
        };
        check();
        // A failing QCOMPARE returns only from the lambda, so this check keeps a failure in the C
        // locale from being reported again under the German one.
        if (QTest::currentTestFailed()) {
            return;
        }
        // The guard restores the earlier locale when it leaves scope, so later tests run in the
        // locale they started with.
        const orv::test::GermanLocale german;
        if (german.active()) {
            check();
        }
    }
};

}  // namespace

ORV_REGISTER_TEST(ParseTest);
#include "test_parse.moc"
