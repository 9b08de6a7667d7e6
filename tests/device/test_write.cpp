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
using test::readFrame;
using test::writeFrame;

namespace {

// STATUS, MUX, ADCON, DRATE, IO, OFC0..2, FSC0..2. ADCON 0x6B: clock output
// f_CLKIN/4, sensor current 0.5 uA, gain 8.
constexpr sim::Registers kRegisters = {0x31, 0x23, 0x6B, 0x72, 0xF0, 0x01,
                                       0x02, 0x03, 0x3E, 0x5A, 0x45};

// The panel after its opening Read of kRegisters, on `tab`, with the EVM's
// log cleared.
struct WriteFixture : PanelFixture {
    explicit WriteFixture(int tab = 0, sim::Registers registers = kRegisters)
        : PanelFixture(registers) {
        detect();
        selectTab(tab);
        // The opening Read's frames are cleared here, so `sent()` holds only what the test itself
        // causes afterwards.
        evm.clearFrames();
    }
};

// What a control shows: a list its item, a check box or radio button
// whether it is checked, a field or label its text.
QString stateOf(QWidget* control) {
    // The widget kinds are tried in order: list, check box or radio button, label. Anything not
    // matched earlier is taken as a line edit.
    if (auto* list = qobject_cast<QComboBox*>(control)) {
        return list->currentText();
    }
    if (qobject_cast<QRadioButton*>(control) || qobject_cast<QCheckBox*>(control)) {
        return static_cast<QAbstractButton*>(control)->isChecked() ? "checked" : "unchecked";
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    return qobject_cast<QLineEdit*>(control)->text();
}

// The first `count` registers of `registers`, written in address order.
QByteArray writesOf(const RegisterBytes& registers, int count) {
    // Addresses run from 0 to `count - 1`, each with its byte from `registers`. For example,
    // `count` 4 gives the STATUS, MUX, ADCON and DRATE frames.
    QByteArray bytes;
    for (int a = 0; a < count; ++a) {
        bytes += writeFrame(std::uint8_t(a), registers[a]);
    }
    return bytes;
}

}  // namespace

class WriteTest : public QObject {
    Q_OBJECT
private slots:
    // With nothing changed since the Read, each page sends what it read.
    void eachTabSendsItsRegistersInOrder_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QByteArray>("sent");
        // ADCON then DRATE close every page's Write except "Cal" and "All Regs".
        const QByteArray shared = writeFrame(ADCON, 0x6B) + writeFrame(DRATE, 0x72);
        QTest::newRow("MUX") << 0 << writeFrame(MUX, 0x23) + shared;
        QTest::newRow("Clocks") << 1 << shared;
        // GPIO reads IO back right after writing it, before the shared pair.
        QTest::newRow("GPIO") << 2 << writeFrame(IO, 0xF0) + readFrame(IO) + shared;
        QTest::newRow("Power & Ref") << 3 << shared;
        QTest::newRow("Cal") << 4 << QByteArray();
        QTest::newRow("Status") << 5 << writeFrame(STATUS, 0x31) + shared;
        // All Regs writes all 11 registers from address 0, none shared with the other pages.
        QTest::newRow("All Regs") << 6 << writesOf(kRegisters, 11);
    }
    void eachTabSendsItsRegistersInOrder() {
        QFETCH(int, tab);
        QFETCH(QByteArray, sent);
        WriteFixture f(tab);
        // "Write" is hidden on "Cal"; the handler itself must send nothing.
        f.panel()->OnWrite();
        // Comparing the hex forms makes a failure print the frames byte by byte.
        QCOMPARE(f.sent().toHex(' '), sent.toHex(' '));
        QVERIFY(f.prompts.messages.empty());
        // After the Write, the link must be free again and the button enabled, even where nothing
        // was sent.
        QVERIFY(!f.link.busy());
        QVERIFY(f.control<QPushButton>("writeButton")->isEnabled());
    }

    // Each field of ADCON goes out as the page that owns it shows it: a
    // field lowered on one page is not kept up by the other page's copy.
    void adconCarriesEachPagesOwnField_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("MUX") << 0;
        QTest::newRow("Clocks") << 1;
        QTest::newRow("GPIO") << 2;
        QTest::newRow("Power & Ref") << 3;
        QTest::newRow("Status") << 5;
    }
    void adconCarriesEachPagesOwnField() {
        QFETCH(int, tab);
        WriteFixture f;
        f.selectTab(1);
        // Two ADCON fields change on their owner pages, then the Write runs from each page in
        // turn. Every page must send 0x1C, not the 0x6B read at the start.
        f.choose("clockOutList", 0);  // f_CLKIN/4 -> Off
        f.selectTab(3);
        f.choose("sensorCurrentList", 3);  // 0.5 uA -> 10 uA
        f.choose("gainList", 4);           // 8 -> 16
        f.selectTab(tab);
        f.write();
        // Off, 10 uA, 16.
        QVERIFY2(f.sent().contains(writeFrame(ADCON, 0x1C)), f.sent().toHex(' '));
    }

    // The image follows a confirmed MUX, DRATE and ADCON, except ADCON from
    // "Clocks"; STATUS is only shown, never kept, so a profile keeps what
    // the last Read found.
    void confirmedWritesShowAndKeep_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("imageMux");
        QTest::addColumn<int>("imageAdcon");
        // On MUX the image takes the new MUX 0x43 and ADCON 0x0B. From Clocks MUX is not sent and
        // its ADCON is not kept, so both stay as read. From Status ADCON is kept but MUX is not
        // sent.
        QTest::newRow("MUX") << 0 << 0x43 << 0x0B;
        QTest::newRow("Clocks") << 1 << 0x23 << 0x6B;
        QTest::newRow("Status") << 5 << 0x23 << 0x0B;
    }
    void confirmedWritesShowAndKeep() {
        QFETCH(int, tab);
        QFETCH(int, imageMux);
        QFETCH(int, imageAdcon);
        WriteFixture f;
        f.click("AIN+4");
        f.choose("dataRateList", 0);
        f.selectTab(1);
        f.choose("clockOutList", 0);
        f.selectTab(5);
        f.click("bufferEnable");
        f.selectTab(tab);
        f.write();
        // The MUX Read field shows whatever the image holds. The ADCON Read field shows 0B in
        // every row, even where the image keeps 0x6B.
        QCOMPARE(f.data().image[MUX], std::uint8_t(imageMux));
        QCOMPARE(f.readField("MUX"), QString::fromStdString(registerText(std::uint8_t(imageMux))));
        QCOMPARE(f.data().image[ADCON], std::uint8_t(imageAdcon));
        QCOMPARE(f.readField("ADCON"), QString("0B"));
        // DRATE changed on the MUX page goes out with every page's Write, so all rows show 0x03.
        QCOMPARE(f.data().image[DRATE], std::uint8_t{0x03});
        QCOMPARE(f.readField("DRATE"), QString("03"));
        // STATUS in the image stays 0x31. Only the Status page's own Write changes the Read field,
        // to 33.
        QCOMPARE(f.data().image[STATUS], std::uint8_t{0x31});
        QCOMPARE(f.readField("STATUS"), tab == 5 ? QString("33") : QString("31"));
        // The All Regs Read column is untouched by any page's Write.
        QCOMPARE(f.data().allRegs.readValues, RegisterBytes(kRegisters));
    }

    void unconfirmedWriteIsSilentAndTheNextFollows() {
        WriteFixture f;
        f.click("AIN+4");
        // Only the MUX write is answered with a wrong check; ADCON and DRATE are still sent after
        // it.
        f.evm.setFault({.kind = sim::FaultKind::WrongCheck,
                        .command = Command::WriteReg,
                        .address = std::uint8_t{MUX}});
        f.write();
        QCOMPARE(f.sent(),
                 writeFrame(MUX, 0x43) + writeFrame(ADCON, 0x6B) + writeFrame(DRATE, 0x72));
        QVERIFY(f.prompts.messages.empty());
        // The failed MUX leaves the Read field and the image at the read 0x23, while the page
        // keeps the user's 0x43.
        QCOMPARE(f.readField("MUX"), QString("23"));
        QCOMPARE(f.data().image[MUX], std::uint8_t{0x23});
        QCOMPARE(f.data().mux.value, std::uint8_t{0x43});
    }

    void sameChannelOnBothInputsIsRefused_data() {
        QTest::addColumn<int>("channel");
        QTest::newRow("AINCOM") << kAinCom;
        QTest::newRow("AIN2") << 2;
    }
    void sameChannelOnBothInputsIsRefused() {
        QFETCH(int, channel);
        WriteFixture f;
        // The same channel is chosen on both inputs.
        f.click(qPrintable(QString("AIN+%1").arg(channel)));
        f.click(qPrintable(QString("AIN-%1").arg(channel)));
        f.write();
        QVERIFY(f.sent().isEmpty());
        // The Write is refused before anything is sent, with this exact text, caption, icon and
        // the panel as owner.
        QCOMPARE(f.prompts.texts(),
                 std::vector<std::string>{"AIN+ and AIN- cannot select the same channel !"});
        QCOMPARE(f.prompts.messages[0].caption, std::string("Error"));
        QCOMPARE(f.prompts.messages[0].icon, seams::MessageIcon::Error);
        QCOMPARE(f.prompts.messages[0].owner, static_cast<QWidget*>(f.panel()));

        // The Read shows the EVM's AIN2 against AIN3 again.
        f.click("readButton");
        // The Read exchanges 11 frames and restores the board's MUX on the page.
        QCOMPARE(f.evm.frames().size(), std::size_t{11});
        f.evm.clearFrames();
        // With AIN+ back at the board's 2, choosing AIN-5 gives MUX 0x25. The refused choice was
        // dropped.
        f.click("AIN-5");
        f.write();
        QVERIFY(f.sent().startsWith(writeFrame(MUX, 0x25)));
    }

    void ioReadBackSetsTheImageWithoutRefreshingThePage_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("image");
        // A good read-back puts 0xF8 in the image. A wrong check puts 0x00. No answer leaves the
        // image at 0xF0 as before the Write.
        QTest::newRow("good reply") << int(sim::FaultKind::None) << 0xF8;
        QTest::newRow("wrong check") << int(sim::FaultKind::WrongCheck) << 0x00;
        QTest::newRow("no answer") << int(sim::FaultKind::NoAnswer) << 0xF0;
    }
    void ioReadBackSetsTheImageWithoutRefreshingThePage() {
        QFETCH(int, fault);
        QFETCH(int, image);
        WriteFixture f(2);
        f.click("levelD3");
        // Only the IO read-back is faulted, so the IO write itself is confirmed.
        f.evm.setFault({.kind = sim::FaultKind(fault),
                        .command = Command::ReadReg,
                        .address = std::uint8_t{IO}});
        f.write();
        QCOMPARE(f.data().image[IO], std::uint8_t(image));
        QCOMPARE(f.data().gpio.read, std::uint8_t(image));
        QCOMPARE(f.readField("IO"), QString::fromStdString(registerText(std::uint8_t(image))));
        // The input level label keeps "L" in every row: the read-back reaches the data, not the
        // page.
        QCOMPARE(f.control<QLabel>("inputLevelD3")->text(), QString("L"));
        QVERIFY(f.prompts.messages.empty());
    }

    void ioNotConfirmedIsNotReadBack() {
        WriteFixture f(2);
        // Here the IO write is faulted, so no read-back follows and the image keeps 0xF0.
        f.evm.setFault({.kind = sim::FaultKind::WrongCheck,
                        .command = Command::WriteReg,
                        .address = std::uint8_t{IO}});
        f.write();
        QVERIFY(!f.sent().contains(readFrame(IO)));
        QCOMPARE(f.data().image[IO], std::uint8_t{0xF0});
    }

    void allRegsSendsTheWriteColumn() {
        WriteFixture f(6);
        // An empty field is sent as 0x00, "7" as 0x07, and lowercase "c4" as 0xC4.
        f.writeField("STATUS")->clear();
        f.writeField("MUX")->setText("7");
        f.writeField("FSC2")->setText("c4");
        f.write();
        QByteArray expected = writeFrame(STATUS, 0x00) + writeFrame(MUX, 0x07);
        // The registers between MUX and FSC2 go out with their read values, in address order.
        for (std::uint8_t a = ADCON; a < FSC2; ++a) {
            expected += writeFrame(a, kRegisters[a]);
        }
        QCOMPARE(f.sent(), expected + writeFrame(FSC2, 0xC4));
        QCOMPARE(f.data().allRegs.writeValues[FSC2], std::uint8_t{0xC4});
        // Neither the image nor the Read column follows.
        QCOMPARE(f.data().image, RegisterImage(kRegisters));
        QCOMPARE(f.readField("FSC2"), QString("45"));
    }

    void allRegsStopsAtTheFirstFailure() {
        WriteFixture f(6);
        // The failing DRATE frame is still sent, so frames 0 to 3 go out and none after them.
        f.evm.setFault({.kind = sim::FaultKind::WrongCheck,
                        .command = Command::WriteReg,
                        .address = std::uint8_t{DRATE}});
        f.write();
        QCOMPARE(f.sent(), writesOf(kRegisters, 4));
        QCOMPARE(f.prompts.texts(), std::vector<std::string>{"Write register 03 fail !"});
        QCOMPARE(f.prompts.messages[0].caption, std::string("Error !"));
        // The error message is owned by the All Regs page, not the panel, and the Write ends with
        // the button enabled and the link free.
        QCOMPARE(f.prompts.messages[0].owner, static_cast<QWidget*>(f.allRegs()));
        QVERIFY(f.control<QPushButton>("writeButton")->isEnabled());
        QVERIFY(!f.link.busy());
    }

    // Actions are "click NAME", "choose LIST INDEX" and "type FIELD TEXT";
    // after Write and Read, the register's Read field and one control of
    // the page show what was written.
    void writeThenReadShowsWhatWasWritten_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("reg");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("state");
        QTest::newRow("MUX") << 0 << QStringList{"click AIN+5", "click AIN-8"} << "MUX"
                             << "58" << QByteArray("AIN-8") << "checked";
        QTest::newRow("Clocks") << 1 << QStringList{"choose clockOutList 2"} << "ADCON"
                                << "4B" << QByteArray("clockOut") << "3.840000MHz";
        QTest::newRow("GPIO") << 2 << QStringList{"click outputD3", "click levelD3"} << "IO"
                              << "78" << QByteArray("inputLevelD3") << "H";
        QTest::newRow("Power & Ref") << 3 << QStringList{"choose sensorCurrentList 2"} << "ADCON"
                                     << "73" << QByteArray("sensorCurrentList") << "2 uA";
        QTest::newRow("Status") << 5 << QStringList{"click bufferEnable"} << "STATUS"
                                << "33" << QByteArray("bufferEnable") << "checked";
        // Writing OFC0 = 5A leaves OFC1 0x02 and OFC2 0x03, so `offsetRead` shows 03 02 5A: OFC2
        // first, OFC0 last.
        QTest::newRow("All Regs") << 6 << QStringList{"click syncButton", "type writeOFC0 5A"}
                                  << "OFC0"
                                  << "5A" << QByteArray("offsetRead") << "03025A";
    }
    void writeThenReadShowsWhatWasWritten() {
        QFETCH(int, tab);
        QFETCH(QStringList, actions);
        QFETCH(QString, reg);
        QFETCH(QString, shown);
        QFETCH(QByteArray, control);
        QFETCH(QString, state);
        WriteFixture f(tab);
        // The actions use the same words as elsewhere, except "tab", since each row stays on its
        // own page.
        for (const QString& action : actions) {
            const QStringList words = action.split(' ');
            if (words[0] == "click") {
                f.click(qPrintable(words[1]));
            } else if (words[0] == "choose") {
                f.choose(qPrintable(words[1]), words[2].toInt());
            } else {
                f.control<QLineEdit>(qPrintable(words[1]))->setText(words[2]);
            }
        }
        f.write();
        f.click("readButton");
        QVERIFY(f.prompts.messages.empty());
        QCOMPARE(f.readField(qPrintable(reg)), shown);
        // `stateOf` turns the control into text: its item, checked state or text.
        QCOMPARE(stateOf(f.control<QWidget>(control.constData())), state);
    }

    void busyFlagRefusesWriteAndReadSilently_data() {
        QTest::addColumn<QByteArray>("button");
        QTest::newRow("Write") << QByteArray("writeButton");
        QTest::newRow("Read") << QByteArray("readButton");
    }
    void busyFlagRefusesWriteAndReadSilently() {
        QFETCH(QByteArray, button);
        WriteFixture f;
        // The held lease keeps the link busy through the click, so nothing reaches the EVM. The
        // button stays enabled because the refusal does not disable it.
        const Link::Lease held = f.link.tryLease();
        f.click(button.constData());
        QVERIFY(f.evm.frames().empty());
        QVERIFY(f.control<QPushButton>(button.constData())->isEnabled());
        QVERIFY(f.link.busy());
    }

    // While a message of a Write is open, the EVM is still leased and the
    // button disabled.
    void writeHoldsTheFlagUntilItEnds() {
        WriteFixture f(6);
        // Every frame goes unanswered, so the first All Regs write fails and its message opens.
        f.evm.setFault({.kind = sim::FaultKind::NoAnswer});
        bool busyWhileOpen = false;
        bool disabledWhileOpen = false;
        // The callback runs while the message is open. It records the lease and button state, and
        // tries a Read that must be refused.
        f.prompts.whileOpen = [&](const test::RecordedMessage&) {
            busyWhileOpen = f.link.busy();
            disabledWhileOpen = !f.control<QPushButton>("writeButton")->isEnabled();
            f.panel()->OnRead();
        };
        f.write();
        QVERIFY(busyWhileOpen);
        QVERIFY(disabledWhileOpen);
        // Only the first write went out: All Regs stopped at the failure, and the nested Read sent
        // nothing.
        QCOMPARE(f.evm.frames().size(), std::size_t{1});
    }
};

// The suite is registered with the test runner.
ORV_REGISTER_TEST(WriteTest);

#include "test_write.moc"
