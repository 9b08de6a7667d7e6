// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/panel_data.h"
#include "panel_fixture.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::converter;
using test::PanelFixture;

namespace {

constexpr sim::Registers kRegisters = {0x31, 0x23, 0x6B, 0x72, 0xF0, 0x01,
                                       0x02, 0x03, 0x3E, 0x5A, 0x45};

// The user's steps: "tab N", "click NAME", "choose LIST INDEX", "detect".
void act(PanelFixture& f, const QStringList& actions) {
    for (const QString& action : actions) {
        const QStringList words = action.split(' ');
        if (words[0] == "tab") {
            f.selectTab(words[1].toInt());
        } else if (words[0] == "click") {
            f.click(qPrintable(words[1]));
        } else if (words[0] == "choose") {
            f.choose(qPrintable(words[1]), words[2].toInt());
        } else {
            f.detect();
        }
    }
}

}  // namespace

class AllRegsTest : public QObject {
    Q_OBJECT
private slots:
    void writeFieldsTakeTwoHexDigitsInUpperCase() {
        PanelFixture f;
        f.detect();
        f.selectTab(6);
        controls::CTCEdit* field = f.writeField("ADCON");
        QCOMPARE(field->text(), QString("20"));
        field->clear();
        field->setFocus();
        QTest::keyClicks(field, "1aG -");
        QCOMPARE(field->text(), QString("1A"));
        QTest::keyClicks(field, "b");
        QCOMPARE(field->text(), QString("1A"));
    }

    void writeFieldReadsAsHexByte_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("one digit") << "7" << 0x07;
        QTest::newRow("empty") << "" << 0x00;
        QTest::newRow("two digits") << "fE" << 0xFE;
        QTest::newRow("pasted junk") << "G1" << 0x00;
    }
    void writeFieldReadsAsHexByte() {
        QFETCH(QString, text);
        QFETCH(int, value);
        PanelFixture f;
        f.detect();
        f.writeField("DRATE")->setText(text);
        QCOMPARE(f.allRegs()->writeFieldValue(DRATE), std::uint8_t(value));
    }

    void syncCopiesTheReadColumnAndSendsNothing() {
        PanelFixture f(kRegisters);
        f.detect();
        f.selectTab(6);
        f.evm.clearFrames();
        QTest::mouseClick(f.allRegs()->findChild<QPushButton*>("syncButton"), Qt::LeftButton);
        QCOMPARE(f.writeField("STATUS")->text(), QString("31"));
        QCOMPARE(f.writeField("FSC2")->text(), QString("45"));
        QVERIFY(f.evm.frames().empty());
    }

    // The Read after the window was built failed, so the Read column is empty.
    void syncLeavesWriteFieldsWhoseReadFieldIsEmpty() {
        PanelFixture f(kRegisters);
        f.evm.setFault({.kind = sim::FaultKind::WrongCheck,
                        .command = link::Command::ReadReg,
                        .address = std::uint8_t{STATUS}});
        f.detect();
        f.writeField("MUX")->setText("5");
        f.allRegs()->showReadField(IO, 0xAB);
        QTest::mouseClick(f.allRegs()->findChild<QPushButton*>("syncButton"), Qt::LeftButton);
        QCOMPARE(f.writeField("MUX")->text(), QString("5"));
        QCOMPARE(f.writeField("STATUS")->text(), QString("00"));
        QCOMPARE(f.writeField("IO")->text(), QString("AB"));
    }

    // A single Read field shows what one write put there until the whole
    // column is drawn again from the read values.
    void singleReadFieldGivesWayToTheReadValues() {
        PanelFixture f(kRegisters);
        f.detect();
        f.allRegs()->showReadField(MUX, 0x08);
        QCOMPARE(f.readField("MUX"), QString("08"));
        QCOMPARE(f.data().allRegs.readValues[MUX], std::uint8_t{0x23});
        f.allRegs()->showReadValues();
        QCOMPARE(f.readField("MUX"), QString("23"));
    }

    // The Write column holds what the EVM holds, from the opening Read on
    // and after whatever tells the panel what the EVM holds: a Write from
    // All Regs without edits then sends the EVM its own registers, in
    // address order, and changes none of them (a calibration, which the
    // panel does not read back, included once the Cal page has read it).
    void aWriteWithoutEditsChangesNothing_data() {
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("the opening Read") << QStringList{};
        QTest::newRow("Read") << QStringList{"click readButton"};
        QTest::newRow("a MUX Write") << QStringList{"click AIN+5", "click writeButton"};
        QTest::newRow("a Clocks Write with another gain") << QStringList{
            "tab 1", "choose clockOutList 0", "choose gainList 3", "click writeButton"};
        QTest::newRow("a GPIO Write")
            << QStringList{"tab 2", "click outputD3", "click writeButton"};
        QTest::newRow("a Status Write")
            << QStringList{"tab 5", "click bufferEnable", "click writeButton"};
        QTest::newRow("a calibration, then the Cal page's Read")
            << QStringList{"tab 4", "click onButton", "click calReadButton"};
        QTest::newRow("a second detection")
            << QStringList{"click AIN+5", "click writeButton", "detect"};
    }
    void aWriteWithoutEditsChangesNothing() {
        QFETCH(QStringList, actions);
        PanelFixture f(kRegisters);
        f.detect();
        act(f, actions);
        QVERIFY(f.prompts.messages.empty());
        f.selectTab(6);
        const sim::Registers held = f.evm.registers();
        f.evm.clearFrames();
        f.write();

        QByteArray expected;
        for (std::uint8_t a = 0; a < kRegisterCount; ++a) {
            expected += test::writeFrame(a, held[a]);
        }
        QCOMPARE(f.sent().toHex(' '), expected.toHex(' '));
        QCOMPARE(f.evm.registers(), held);
        QVERIFY(f.prompts.messages.empty());
        QVERIFY(!f.panel()->unsent());
    }
};

ORV_REGISTER_TEST(AllRegsTest);

#include "test_all_regs.moc"
