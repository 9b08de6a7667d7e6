// SPDX-License-Identifier: GPL-3.0-or-later
#include <QComboBox>
#include <QTest>
#include <string>
#include <vector>

#include "converter/registers.h"
#include "converter/value_tables.h"
#include "device/table_combo.h"
#include "numbers/format.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::converter;
using namespace orv::device;

namespace {

// A table entry reduced to its code and name, so whole tables compare as vectors.
struct Row {
    int code;
    std::string name;
    bool operator==(const Row&) const = default;
};

// Requires every table to end with an entry whose valid field is -1. That terminator is not
// copied.
std::vector<Row> rowsOf(const ValueEntry* table) {
    std::vector<Row> rows;
    for (int i = 0; table[i].valid != -1; ++i) {
        rows.push_back({table[i].code, table[i].name});
    }
    return rows;
}

// Any name other than the three listed gives DataRateTable, which is how the "rate" row reaches
// it.
const ValueEntry* tableNamed(const QByteArray& name) {
    if (name == "clock")
        return ClockOutTable;
    if (name == "gain")
        return PgaGainTable;
    if (name == "sensor")
        return SensorCurrentTable;
    return DataRateTable;
}

}  // namespace

// Lets std::vector<Row> be a QFETCH column.
Q_DECLARE_METATYPE(std::vector<Row>)

class TablesTest : public QObject {
    Q_OBJECT
private slots:
    // Every entry byte for byte: the data-rate names keep their blanks.
    void tablesHoldTheirEntriesInListOrder_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<std::vector<Row>>("rows");
        QTest::newRow("clock output")
            << QByteArray("clock")
            << std::vector<Row>{{0, "Off"}, {1, "f_CLKIN"}, {2, "f_CLKIN/2"}, {3, "f_CLKIN/4"}};
        QTest::newRow("gain") << QByteArray("gain")
                              << std::vector<Row>{{0, "1"},  {1, "2"},  {2, "4"}, {3, "8"},
                                                  {4, "16"}, {5, "32"}, {6, "64"}};
        QTest::newRow("sensor current")
            << QByteArray("sensor")
            << std::vector<Row>{{0, "Off"}, {1, "0.5 uA"}, {2, "2 uA"}, {3, "10 uA"}};
        QTest::newRow("data rate")
            << QByteArray("rate")
            << std::vector<Row>{
                   {0x03, "     2.5 SPS"}, {0x13, "        5 SPS"}, {0x23, "      10 SPS"},
                   {0x33, "      15 SPS"}, {0x43, "      25 SPS"},  {0x53, "      30 SPS"},
                   {0x63, "      50 SPS"}, {0x72, "      60 SPS"},  {0x82, "    100 SPS"},
                   {0x92, "    500 SPS"},  {0xA1, "  1000 SPS"},    {0xB0, "  2000 SPS"},
                   {0xC0, "  3750 SPS"},   {0xD0, "  7500 SPS"},    {0xE0, "15000 SPS"},
                   {0xF0, "30000 SPS"}};
    }
    void tablesHoldTheirEntriesInListOrder() {
        QFETCH(QByteArray, table);
        QFETCH(std::vector<Row>, rows);
        QCOMPARE(rowsOf(tableNamed(table)), rows);
        // The entry just past the expected rows must be the terminator: valid -1, code 0 and an
        // empty name.
        const ValueEntry& end = tableNamed(table)[rows.size()];
        QCOMPARE(end.valid, -1);
        QCOMPARE(end.code, 0);
        QCOMPARE(std::string(end.name), std::string());
    }

    // The names are written at compile time from the register table's
    // numbers: each reads as the command line writes the same number.
    void namesAreTheNumbersTheCommandLineWrites() {
        // Entries are compared by index, so DataRateTable must follow kDataRates order. For
        // example, 2.5 samples per second must trim to "2.5 SPS".
        for (std::size_t k = 0; k < kDataRates.size(); ++k) {
            QCOMPARE(QString(DataRateTable[k].name).trimmed(),
                     QString::fromStdString(numbers::shortestText(kDataRates[k].samplesPerSecond) +
                                            " SPS"));
        }
        // Gain names are the decimal gains, e.g. code 5 gives "32".
        for (std::size_t k = 0; k < kGainCodes.size(); ++k) {
            QCOMPARE(std::string(PgaGainTable[k].name), std::to_string(kGainCodes[k].gain));
        }
    }

    void fillingListsEveryNameWithItsCodeAndSelectsTheFirst() {
        QComboBox list;
        fillFromTable(&list, DataRateTable);
        // Sixteen rates from the data-rate table. Item 7 carries code 0x72 (60 SPS), and the first
        // item, code 0x03, is selected.
        QCOMPARE(list.count(), 16);
        QCOMPARE(list.currentIndex(), 0);
        QCOMPARE(list.itemText(1), QString("        5 SPS"));
        QCOMPARE(list.itemData(7).toInt(), 0x72);
        QCOMPARE(selectedCode(&list), 0x03);
    }

    void directSelectionWithoutItemLeavesNoSelection() {
        QComboBox list;
        fillFromTable(&list, PgaGainTable);
        // Index 5 is the item "32". gainCode(0x07) is 7, and the gain table has no item at index
        // 7, so the selection is cleared to -1.
        selectDirect(&list, 5);
        QCOMPARE(list.currentText(), QString("32"));
        selectDirect(&list, gainCode(0x07));
        QCOMPARE(list.currentIndex(), -1);
        QCOMPARE(selectedCode(&list), -1);
    }

    void searchSelectsByCodeOrKeepsTheSelection() {
        QComboBox list;
        fillFromTable(&list, DataRateTable);
        selectBySearch(&list, 0x72);
        QCOMPARE(list.currentText(), QString("      60 SPS"));
        // No item has code 0x00, so the search leaves 60 SPS selected instead of clearing it.
        selectBySearch(&list, 0x00);
        QCOMPARE(list.currentText(), QString("      60 SPS"));
    }

    // ADCON 0x2D: gain code 5, sensor current 1, clock output 1.
    void adconFieldsDecodeAndEncode() {
        // 0x2D is 0010 1101: bits 2:0 give 5, bits 4:3 give 1 and bits 6:5 give 1. withGain(0xFF,
        // 2) clears bits 2:0 to 0xF8 and sets 2, giving 0xFA.
        QCOMPARE(gainCode(0x2D), 5);
        QCOMPARE(sensorCurrentCode(0x2D), 1);
        QCOMPARE(clockOutCode(0x2D), 1);
        QCOMPARE(withGain(0xFF, 2), std::uint8_t{0xFA});
        // Bits 4:3 are cleared to 0xE7 and then 1 << 3 is set, giving 0xEF. withClockOut sets bits
        // 6:5 of 0x80 to give 0xE0.
        QCOMPARE(withSensorCurrent(0xFF, 1), std::uint8_t{0xEF});
        QCOMPARE(withClockOut(0x80, 3), std::uint8_t{0xE0});
    }

    void muxDecodesHighNibblesAsAincom_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("positive");
        QTest::addColumn<int>("negative");
        QTest::addColumn<int>("encoded");
        // Every nibble from 8 to F decodes as 8. So 0x9F re-encodes as 0x88 and 0xF0 as 0x80, and
        // a decode followed by an encode need not return the raw byte.
        QTest::newRow("AIN0/AIN1") << 0x01 << 0 << 1 << 0x01;
        QTest::newRow("AIN7/AINCOM") << 0x78 << 7 << 8 << 0x78;
        QTest::newRow("0x9F is AINCOM/AINCOM") << 0x9F << 8 << 8 << 0x88;
        QTest::newRow("0xF0") << 0xF0 << 8 << 0 << 0x80;
    }
    void muxDecodesHighNibblesAsAincom() {
        QFETCH(int, value);
        QFETCH(int, positive);
        QFETCH(int, negative);
        QFETCH(int, encoded);
        const MuxChannels channels = decodeMux(static_cast<std::uint8_t>(value));
        QCOMPARE(channels, (MuxChannels{positive, negative}));
        // Encodes the decoded channels, not the raw value, which is why `encoded` can differ from
        // `value`.
        QCOMPARE(encodeMux(channels.positive, channels.negative), std::uint8_t(encoded));
    }

    void valuesShowAsUpperCaseHex() {
        QCOMPARE(registerText(0x0a), std::string("0A"));
        // The three bytes are joined in argument order, each as two upper-case digits.
        QCOMPARE(calibrationText(0x01, 0x02, 0x03), std::string("010203"));
        QCOMPARE(calibrationText(0xAB, 0x0C, 0xFF), std::string("AB0CFF"));
    }
};

// Adds TablesTest to the runner's registry.
ORV_REGISTER_TEST(TablesTest);

#include "test_tables.moc"
