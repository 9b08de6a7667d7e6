// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/samples.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::converter;

// Lets std::optional<DataCount> serve as a QTest data column in readsTheDataCount_data.
Q_DECLARE_METATYPE(std::optional<DataCount>)

namespace {

class SampleTest final : public QObject {
    Q_OBJECT
private slots:
    // Each item is four bytes: a 24-bit two's-complement value, high byte first, then a check byte
    // that in every row is the low byte of the sum of the other three, as 7F+FF+FF = 27D gives 7D.
    void decodesSignedItems_data() {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<int>("value");
        QTest::newRow("most negative") << QByteArray("\x80\x00\x00\x80", 4) << -8388608;
        QTest::newRow("most positive") << QByteArray("\x7F\xFF\xFF\x7D", 4) << 8388607;
        QTest::newRow("minus one") << QByteArray("\xFF\xFF\xFF\xFD", 4) << -1;
        QTest::newRow("zero") << QByteArray("\x00\x00\x00\x00", 4) << 0;
        QTest::newRow("bytes in order") << QByteArray("\x01\x02\x03\x06", 4) << 0x010203;
    }
    void decodesSignedItems() {
        QFETCH(QByteArray, item);
        QFETCH(int, value);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(item.constData());
        // Two values already in the list show that decoding replaces its contents rather than
        // appending to them.
        SampleList list{42, 43};
        BuildSampleList(std::span(bytes, 4), 1, list);
        QCOMPARE(list, SampleList{value});
    }

    // The same items made from their values, check byte included.
    void encodesTheItemsABoardSends_data() { decodesSignedItems_data(); }
    void encodesTheItemsABoardSends() {
        QFETCH(QByteArray, item);
        QFETCH(int, value);
        const auto made = itemOf(value);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(made.data()), 4), item);
    }

    // The check byte is no part of the value, and only `count` items count.
    void buildsOneValuePerItem() {
        // The first item's check byte EE is not the sum of its bytes, yet 5 still comes out; FF FF
        // FE sign-extends to -2; the third item lies beyond the count of 2.
        const std::uint8_t block[] = {0x00, 0x00, 0x05, 0xEE, 0xFF, 0xFF,
                                      0xFE, 0x00, 0x12, 0x34, 0x56, 0x9C};
        SampleList list;
        BuildSampleList(block, 2, list);
        QCOMPARE(list, (SampleList{5, -2}));
    }

    void readsTheDataCount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<DataCount>>("expected");
        const auto count = [](int n, bool defaulted = false) {
            return std::optional<DataCount>(DataCount{n, defaulted});
        };
        // Text with no leading digit, or whose digits make zero, falls back to 45 marked as
        // defaulted.
        QTest::newRow("empty") << "" << count(45, true);
        QTest::newRow("zero") << "0" << count(45, true);
        QTest::newRow("zeros") << "00000" << count(45, true);
        QTest::newRow("letter first") << "a1" << count(45, true);
        // Parsing stops at the first character that is not a digit, so 1a counts 1.
        QTest::newRow("digits then a letter") << "1a" << count(1);
        QTest::newRow("leading zero") << "0100" << count(100);
        QTest::newRow("largest") << "65535" << count(65535);
        // Counts past 65535 give no count at all rather than the default.
        QTest::newRow("one too many") << "65536" << std::optional<DataCount>();
        QTest::newRow("far too many, then more") << "99999 1" << std::optional<DataCount>();
        // Pasted texts: the leading digits count, up to the first other character.
        QTest::newRow("trailing space") << "100 " << count(100);
        QTest::newRow("point") << "4.5" << count(4);
        QTest::newRow("minus sign") << "-5" << count(45, true);
        QTest::newRow("space first") << " 45" << count(45, true);
        QTest::newRow("plus sign") << "+45" << count(45, true);
    }
    void readsTheDataCount() {
        QFETCH(QString, text);
        QFETCH(std::optional<DataCount>, expected);
        const auto parsed = parseDataCount(text.toStdString());
        // Presence is compared first, so the fields are read only when both sides hold a count.
        QCOMPARE(parsed.has_value(), expected.has_value());
        if (parsed) {
            QCOMPARE(parsed->count, expected->count);
            QCOMPARE(parsed->defaulted, expected->defaulted);
        }
    }
};

}  // namespace

// Adds SampleTest to the registry whose tests main runs.
ORV_REGISTER_TEST(SampleTest);
#include "test_samples.moc"
