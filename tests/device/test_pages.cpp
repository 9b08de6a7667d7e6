// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

#include "device/panel_data.h"
#include "panel_fixture.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::converter;
using namespace orv::link;
using test::PanelFixture;
using test::writeFrame;

namespace {

// The panel after its opening Read of the power-on registers with one
// register changed, on `tab`, with the EVM's log cleared.
struct PageFixture : PanelFixture {
    // Runs detect() before selectTab() because the panel exists only after detection; clearing the
    // EVM's frames last leaves only the frames the test itself causes, so an empty frames() list
    // shows that a control sent nothing.
    PageFixture(int tab, std::uint8_t address, std::uint8_t value)
        : PanelFixture(withRegister(address, value)) {
        detect();
        selectTab(tab);
        evm.clearFrames();
    }
    // Copies the power-on registers and overrides one byte, so each case differs from the default
    // image only at `address`; ADCON 0x20, for instance, gives the power-on bytes with that single
    // byte replaced.
    static sim::Registers withRegister(std::uint8_t address, std::uint8_t value) {
        sim::Registers registers = sim::kPowerOnRegisters;
        registers[address] = value;
        return registers;
    }
    bool checked(const char* name) { return control<QAbstractButton>(name)->isChecked(); }
    // Reads a label when the named control is one, otherwise a line edit, so tests need not know
    // which kind shows a value.
    QString text(const char* name) {
        if (auto* label = control<QLabel>(name)) {
            return label->text();
        }
        return control<QLineEdit>(name)->text();
    }
    QString listText(const char* name) { return control<QComboBox>(name)->currentText(); }
};

// The channel checked in a MUX column ("AIN+" or "AIN-"); -1 for none and
// -2 for more than one.
int checkedChannel(PageFixture& f, const char* column) {
    int found = -1;
    // Scans channels 0 through kAinCom in one column, named as the column plus the number, e.g.
    // "AIN+3"; a second checked button turns the result into -2, and it stays -2 after that.
    for (int k = 0; k <= kAinCom; ++k) {
        if (f.checked(qPrintable(QString("%1%2").arg(column).arg(k)))) {
            found = found == -1 ? k : -2;
        }
    }
    return found;
}

}  // namespace

class PagesTest : public QObject {
    Q_OBJECT
private slots:
    // ADCON 0x2D shows as gain 32, sensor current 0.5 uA and clock output f_CLKIN, and DRATE 0x72
    // as 60 SPS, all straight after detection with no tab selected.
    void readShowsTheImageOnTheLists() {
        sim::Registers registers = sim::kPowerOnRegisters;
        registers[ADCON] = 0x2D;
        registers[DRATE] = 0x72;
        PanelFixture f(registers);
        f.detect();
        QCOMPARE(f.control<QComboBox>("dataRateList")->currentText(), QString("      60 SPS"));
        QCOMPARE(f.control<QComboBox>("gainList")->currentText(), QString("32"));
        QCOMPARE(f.control<QComboBox>("sensorCurrentList")->currentText(), QString("0.5 uA"));
        QCOMPARE(f.control<QComboBox>("clockOutList")->currentText(), QString("f_CLKIN"));
        QCOMPARE(f.control<QLineEdit>("clockOut")->text(), QString("7.680000MHz"));
    }

    // A Read that fails shows nothing new on any page.
    void failedReadLeavesEveryPageAsItWas() {
        // The panel first shows MUX 0x23; the EVM then holds 0x45 in MUX and 0x3E in STATUS, and
        // its reply for ADCON (address 02) carries a wrong check.
        PageFixture f(0, MUX, 0x23);
        f.evm.setRegister(MUX, 0x45);
        f.evm.setRegister(STATUS, 0x3E);
        f.evm.setFault({.kind = sim::FaultKind::WrongCheck,
                        .command = Command::ReadReg,
                        .address = std::uint8_t{ADCON}});
        f.click("readButton");
        QCOMPARE(f.prompts.texts(), std::vector<std::string>{"Read Register Address 02 Failed !"});
        // MUX is read before ADCON, so the image takes 0x45 while ADCON's byte is zeroed; the MUX
        // page, its copy, the STATUS id and the Read column all keep the opening Read's values.
        QCOMPARE(f.data().image[MUX], std::uint8_t{0x45});
        QCOMPARE(f.data().image[ADCON], std::uint8_t{0x00});
        QCOMPARE(checkedChannel(f, "AIN+"), 2);
        QCOMPARE(f.data().mux.value, std::uint8_t{0x23});
        QCOMPARE(f.text("id"), QString("03"));
        QVERIFY(!f.checked("bufferEnable"));
        QCOMPARE(f.readField("MUX"), QString("23"));
        // The button is enabled again after the failed Read.
        QVERIFY(f.control<QPushButton>("readButton")->isEnabled());
    }

    void muxClicksFormTheValue_data() {
        QTest::addColumn<int>("positive");
        QTest::addColumn<int>("negative");
        QTest::addColumn<int>("value");
        // The positive channel goes in the high nibble and the negative one in the low nibble,
        // with AINCOM as 8: AIN3 against AINCOM gives 0x38, and the swap gives 0x83.
        QTest::newRow("AIN3 - AINCOM") << 3 << kAinCom << 0x38;
        QTest::newRow("AINCOM - AIN3") << kAinCom << 3 << 0x83;
    }
    void muxClicksFormTheValue() {
        QFETCH(int, positive);
        QFETCH(int, negative);
        QFETCH(int, value);
        PageFixture f(0, MUX, 0x01);
        f.click(qPrintable(QString("AIN+%1").arg(positive)));
        f.click(qPrintable(QString("AIN-%1").arg(negative)));
        // Only the page's copy changes; no frame goes to the EVM until a Write.
        QCOMPARE(f.data().mux.value, std::uint8_t(value));
        QCOMPARE(checkedChannel(f, "AIN+"), positive);
        QVERIFY(f.evm.frames().empty());
    }

    // A nibble above 7 shows as AINCOM and is kept as it is.
    void muxReadShowsBothColumns_data() {
        QTest::addColumn<int>("mux");
        QTest::addColumn<int>("positive");
        QTest::addColumn<int>("negative");
        // 0x08 has high nibble 0 and low nibble 8; 0x9A has both nibbles above 7, so both columns
        // check AINCOM while the copy keeps 0x9A rather than 0x88.
        QTest::newRow("08") << 0x08 << 0 << kAinCom;
        QTest::newRow("9A") << 0x9A << kAinCom << kAinCom;
        QTest::newRow("76") << 0x76 << 7 << 6;
    }
    void muxReadShowsBothColumns() {
        QFETCH(int, mux);
        QFETCH(int, positive);
        QFETCH(int, negative);
        PageFixture f(0, MUX, std::uint8_t(mux));
        QCOMPARE(checkedChannel(f, "AIN+"), positive);
        QCOMPARE(checkedChannel(f, "AIN-"), negative);
        QCOMPARE(f.data().mux.value, std::uint8_t(mux));
        f.write();
        // When both columns show the same channel, as for 0x9A, a Write sends nothing and gives
        // one message; otherwise it sends and prompts nothing.
        QCOMPARE(f.sent().isEmpty(), positive == negative);
        QCOMPARE(f.prompts.messages.size(), std::size_t(positive == negative ? 1 : 0));
    }

    void clocksReadSelectsTheClockOutput_data() {
        QTest::addColumn<int>("adcon");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("clockOut");
        // The clock output comes from ADCON's 0x60 bits: 0x20, 0x40 and 0x60 show the 7.68 MHz
        // input as f_CLKIN, f_CLKIN/2 and f_CLKIN/4, and 0x00 shows Off with 0 MHz.
        QTest::newRow("20") << 0x20 << "f_CLKIN"
                            << "7.680000MHz";
        QTest::newRow("40") << 0x40 << "f_CLKIN/2"
                            << "3.840000MHz";
        QTest::newRow("60") << 0x60 << "f_CLKIN/4"
                            << "1.920000MHz";
        QTest::newRow("00") << 0x00 << "Off"
                            << "0.000000MHz";
    }
    void clocksReadSelectsTheClockOutput() {
        QFETCH(int, adcon);
        QFETCH(QString, item);
        QFETCH(QString, clockOut);
        // Tab 1 is the clocks page; the input and source fields stay the same for every ADCON
        // value.
        PageFixture f(1, ADCON, std::uint8_t(adcon));
        QCOMPARE(f.listText("clockOutList"), item);
        QCOMPARE(f.text("clockOut"), clockOut);
        QCOMPARE(f.text("clockIn"), QString("7.680000MHz"));
        QCOMPARE(f.text("clockSource"), QString("Crystal"));
        QCOMPARE(f.data().clocks.adcon, std::uint8_t(adcon));
    }

    void clockOutChoiceChangesOnlyItsBits() {
        // Item 2 is f_CLKIN/2, which replaces the 0x20 bits of 0x27 with 0x40 and keeps the low
        // 0x07, giving 0x47; the power page's copy of ADCON keeps 0x27.
        PageFixture f(1, ADCON, 0x27);
        f.choose("clockOutList", 2);
        QCOMPARE(f.data().clocks.adcon, std::uint8_t{0x47});
        QCOMPARE(f.data().power.adcon, std::uint8_t{0x27});
        QCOMPARE(f.text("clockOut"), QString("3.840000MHz"));
        QVERIFY(f.evm.frames().empty());
    }

    void gpioReadShowsDirectionsAndLevels() {
        // IO 0xE1: the high nibble 0xE makes D3 to D1 inputs and leaves D0 an output, and the low
        // nibble 0x1 gives levels L, L, L, H for D3 to D0.
        PageFixture f(2, IO, 0xE1);
        for (const char* pin : {"D3", "D2", "D1"}) {
            QVERIFY(f.checked(qPrintable(QString("input") + pin)));
            QVERIFY(!f.checked(qPrintable(QString("output") + pin)));
        }
        QVERIFY(f.checked("outputD0"));
        QVERIFY(!f.checked("inputD0"));
        QStringList levels;
        for (const char* pin : {"D3", "D2", "D1", "D0"}) {
            levels << f.text(qPrintable(QString("inputLevel") + pin));
        }
        QCOMPARE(levels, QStringList({"L", "L", "L", "H"}));
        // What the page shows is what a Write from it sends.
        QCOMPARE(f.data().gpio.output, std::uint8_t{0xE1});
        QCOMPARE(f.control<QPushButton>("levelD0")->text(), QString("H"));
        f.write();
        // The Write frame for IO carries the same 0xE1 that the page shows.
        QVERIFY(f.sent().startsWith(writeFrame(IO, 0xE1)));
    }

    void gpioButtonsChangeTheOutputValue() {
        PageFixture f(2, IO, 0x00);
        // levelD0 toggles bit 0, and its text switches between H and L.
        f.click("levelD0");
        QCOMPARE(f.control<QPushButton>("levelD0")->text(), QString("H"));
        QCOMPARE(f.data().gpio.output, std::uint8_t{0x01});
        f.click("levelD0");
        QCOMPARE(f.control<QPushButton>("levelD0")->text(), QString("L"));
        QCOMPARE(f.data().gpio.output, std::uint8_t{0x00});
        // Making D3 and D1 inputs sets bits 7 and 5, 0x80 + 0x20 = 0xA0; levelD2 then adds bit 2
        // for 0xA4, and outputD3 clears bit 7 for 0x24.
        f.click("inputD3");
        f.click("inputD1");
        QCOMPARE(f.data().gpio.output, std::uint8_t{0xA0});
        f.click("levelD2");
        QCOMPARE(f.data().gpio.output, std::uint8_t{0xA4});
        f.click("outputD3");
        QCOMPARE(f.data().gpio.output, std::uint8_t{0x24});
        // Only the output byte changes; the byte read from the pins stays 0x00, and nothing is
        // sent.
        QCOMPARE(f.data().gpio.read, std::uint8_t{0x00});
        QVERIFY(f.evm.frames().empty());
    }

    void sensorCurrentReadAndChoice() {
        // ADCON 0x18 has both 0x18 bits set, which tab 3, the power page, shows as 10 uA.
        PageFixture f(3, ADCON, 0x18);
        QCOMPARE(f.listText("sensorCurrentList"), QString("10 uA"));
        QCOMPARE(f.text("vref"), QString("2.5V"));
        // Setting the power copy to 0x07 shows that the choice replaces only the 0x18 bits: item 2
        // gives 0x10, so 0x07 becomes 0x17, while the clocks copy keeps 0x18.
        f.data().power.adcon = 0x07;
        f.choose("sensorCurrentList", 2);
        QCOMPARE(f.data().power.adcon, std::uint8_t{0x17});
        QCOMPARE(f.data().clocks.adcon, std::uint8_t{0x18});
    }

    // Which of "Standby" and "Power Down" is enabled is the power mode.
    void powerButtonsKeepTheMode() {
        // Standby leaves only Standby enabled, Power Down leaves only Power Down enabled, and
        // Wakeup enables both; a second Standby changes nothing but still sends its command.
        PageFixture f(3, ADCON, 0x20);
        const auto enabled = [&] {
            return std::pair{f.control<QPushButton>("standbyButton")->isEnabled(),
                             f.control<QPushButton>("powerDownButton")->isEnabled()};
        };
        f.click("standbyButton");
        QCOMPARE(enabled(), std::pair(true, false));
        f.click("standbyButton");
        QCOMPARE(enabled(), std::pair(true, false));
        f.click("wakeupButton");
        QCOMPARE(enabled(), std::pair(true, true));
        f.click("powerDownButton");
        QCOMPARE(enabled(), std::pair(false, true));
        // Each click sends exactly one command frame, in click order, with no message and no
        // change to the register image.
        QCOMPARE(f.sent(),
                 test::commandFrame(Command::Standby) + test::commandFrame(Command::Standby) +
                     test::commandFrame(Command::Wakeup) + test::commandFrame(Command::PowerDown));
        QVERIFY(f.prompts.messages.empty());
        QCOMPARE(f.data().image, RegisterImage(PageFixture::withRegister(ADCON, 0x20)));
    }

    // The mode reached before the port closed stays.
    void powerButtonsWithoutAPort_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<bool>("standbyEnabled");
        QTest::addColumn<bool>("powerDownEnabled");
        QTest::newRow("Standby") << QByteArray("standbyButton") << QByteArray("standbyButton")
                                 << true << false;
        QTest::newRow("Power Down")
            << QByteArray("powerDownButton") << QByteArray("powerDownButton") << false << true;
        QTest::newRow("Wakeup") << QByteArray("standbyButton") << QByteArray("wakeupButton") << true
                                << false;
    }
    void powerButtonsWithoutAPort() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, button);
        QFETCH(bool, standbyEnabled);
        QFETCH(bool, powerDownEnabled);
        PageFixture f(3, ADCON, 0x20);
        // The mode is set while the port is open, then the port closes, so the second click fails
        // with one Error message and the enabled pair still shows the earlier mode, even after
        // Wakeup.
        f.click(before.constData());
        f.link.ClosePort();
        f.click(button.constData());
        QCOMPARE(f.prompts.texts(), std::vector<std::string>{"Send command failed !"});
        QCOMPARE(f.prompts.messages[0].caption, std::string("Error"));
        QCOMPARE(f.control<QPushButton>("standbyButton")->isEnabled(), standbyEnabled);
        QCOMPARE(f.control<QPushButton>("powerDownButton")->isEnabled(), powerDownEnabled);
    }

    // Only "Standby" reports a reply that never came, with an empty box.
    void unansweredPowerCommands_data() {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<int>("messages");
        QTest::newRow("Standby") << QByteArray("standbyButton") << 1;
        QTest::newRow("Power Down") << QByteArray("powerDownButton") << 0;
        QTest::newRow("Wakeup") << QByteArray("wakeupButton") << 0;
    }
    void unansweredPowerCommands() {
        QFETCH(QByteArray, button);
        QFETCH(int, messages);
        PageFixture f(3, ADCON, 0x20);
        // With no answer from the EVM, Standby alone gives one message, empty in both text and
        // caption; no button leaves the mode, so both stay enabled.
        f.evm.setFault({.kind = sim::FaultKind::NoAnswer});
        f.click(button.constData());
        QCOMPARE(f.prompts.messages.size(), std::size_t(messages));
        if (messages > 0) {
            QCOMPARE(f.prompts.messages[0].text, std::string());
            QCOMPARE(f.prompts.messages[0].caption, std::string());
        }
        QVERIFY(f.control<QPushButton>("standbyButton")->isEnabled());
        QVERIFY(f.control<QPushButton>("powerDownButton")->isEnabled());
    }

    void statusReadShowsIdOrderAndBuffer_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("lsbFirst");
        QTest::addColumn<bool>("buffer");
        // The id is STATUS's high nibble in decimal with two digits, 0x3 as 03 and 0xF as 15; bit
        // 0x08 set chooses LSB first and bit 0x02 set checks the buffer box, as 0x36 and 0xF8
        // show.
        QTest::newRow("36") << 0x36 << "03" << false << true;
        QTest::newRow("F8") << 0xF8 << "15" << true << false;
    }
    void statusReadShowsIdOrderAndBuffer() {
        QFETCH(int, status);
        QFETCH(QString, id);
        QFETCH(bool, lsbFirst);
        QFETCH(bool, buffer);
        PageFixture f(5, STATUS, std::uint8_t(status));
        QCOMPARE(f.text("id"), id);
        QCOMPARE(f.checked("lsbFirst"), lsbFirst);
        QCOMPARE(f.checked("msbFirst"), !lsbFirst);
        // The MSB radio button is disabled, so this page only shows the order.
        QVERIFY(!f.control<QRadioButton>("msbFirst")->isEnabled());
        QCOMPARE(f.checked("bufferEnable"), buffer);
        QCOMPARE(f.control<QCheckBox>("bufferEnable")->text(),
                 QString("Enable Analog Input Bufer"));
    }

    void bufferBoxChangesOnlyItsBit() {
        PageFixture f(5, STATUS, 0x36);
        // Unchecking the box clears bit 0x02 alone, turning 0x36 into 0x34.
        f.click("bufferEnable");
        QCOMPARE(f.data().status.status, std::uint8_t{0x34});
        f.write();
        QVERIFY(f.sent().startsWith(writeFrame(STATUS, 0x34)));
        // After the Write, the Read column shows the written 0x34 while the image keeps the 0x36
        // of the last Read.
        QCOMPARE(f.readField("STATUS"), QString("34"));
        QCOMPARE(f.data().image[STATUS], std::uint8_t{0x36});
    }
};

ORV_REGISTER_TEST(PagesTest);

#include "test_pages.moc"
