// SPDX-License-Identifier: GPL-3.0-or-later
#include <QSignalSpy>

#include "panel_fixture.h"
#include "test_registry.h"

using namespace orv;
using test::PanelFixture;

namespace {

// STATUS, MUX, ADCON, DRATE, IO, OFC0..2, FSC0..2.
constexpr sim::Registers kRegisters = {0x31, 0x23, 0x6B, 0x72, 0xD0, 0x01,
                                       0x02, 0x03, 0x3E, 0x5A, 0x45};

// The panel after its opening Read of kRegisters, on `tab`, with every
// line it says from now on recorded.
struct SaidFixture : PanelFixture {
    explicit SaidFixture(int tab) : PanelFixture(kRegisters) {
        detect();
        selectTab(tab);
        spy.emplace(panel(), &device::ZN410Dlg::said);
    }
    QStringList lines() const {
        QStringList said;
        for (const QList<QVariant>& arguments : *spy) {
            said << arguments.at(0).toString();
        }
        return said;
    }
    std::optional<QSignalSpy> spy;
};

class SaidTest final : public QObject {
    Q_OBJECT
private slots:
    // The status line says what went to the EVM or came from it: the
    // registers a Write sent with their values, in the order sent.
    void linesSayWhatWasDone_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("line");
        const QString shared = QStringLiteral("ADCON 0x6B, DRATE 0x72");
        QTest::newRow("Write from MUX")
            << 0 << QStringList{"AIN+5", "writeButton"} << "Wrote MUX 0x53, " + shared;
        QTest::newRow("Write from Clocks") << 1 << QStringList{"writeButton"} << "Wrote " + shared;
        QTest::newRow("Write from GPIO")
            << 2 << QStringList{"levelD1", "writeButton"} << "Wrote IO 0xD2, " + shared;
        QTest::newRow("Write from Status")
            << 5 << QStringList{"bufferEnable", "writeButton"} << "Wrote STATUS 0x33, " + shared;
        QTest::newRow("Write from All Regs")
            << 6 << QStringList{"syncButton", "writeButton"}
            << "Wrote STATUS 0x31, MUX 0x23, ADCON 0x6B, DRATE 0x72, IO 0xD0, OFC0 0x01, "
               "OFC1 0x02, OFC2 0x03, FSC0 0x3E, FSC1 0x5A, FSC2 0x45";
        QTest::newRow("Read") << 0 << QStringList{"readButton"} << "Read 11 registers";
        QTest::newRow("self calibration") << 4 << QStringList{"onButton"} << "Sent SELFCAL";
        QTest::newRow("self offset") << 4 << QStringList{"selfOffsetButton"} << "Sent SELFOCAL";
        QTest::newRow("self gain") << 4 << QStringList{"selfGainButton"} << "Sent SELFGCAL";
        QTest::newRow("system offset") << 4 << QStringList{"systemOffsetButton"} << "Sent SYSOCAL";
        QTest::newRow("system gain") << 4 << QStringList{"systemGainButton"} << "Sent SYSGCAL";
    }
    void linesSayWhatWasDone() {
        QFETCH(int, tab);
        QFETCH(QStringList, clicks);
        QFETCH(QString, line);
        SaidFixture f(tab);
        for (const QString& name : clicks) {
            f.click(qPrintable(name));
        }
        QVERIFY(f.prompts.messages.empty());
        QCOMPARE(f.lines(), QStringList{line});
    }

    // Only what the EVM confirmed is said: a register it did not confirm
    // is left out, and a failure (told in its box) says nothing.
    void failuresSayNothing_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QByteArray>("button");
        QTest::newRow("Write") << 0 << QByteArray("writeButton");
        QTest::newRow("Write from All Regs") << 6 << QByteArray("writeButton");
        QTest::newRow("Read") << 0 << QByteArray("readButton");
        QTest::newRow("calibration") << 4 << QByteArray("selfGainButton");
    }
    void failuresSayNothing() {
        QFETCH(int, tab);
        QFETCH(QByteArray, button);
        SaidFixture f(tab);
        f.evm.setFault({.kind = sim::FaultKind::NoAnswer});
        f.click(button.constData());
        QCOMPARE(f.lines(), QStringList());
    }

    void anUnconfirmedRegisterIsLeftOut() {
        SaidFixture f(1);
        f.evm.setFault({.kind = sim::FaultKind::WrongCheck,
                        .command = link::Command::WriteReg,
                        .address = std::uint8_t{converter::ADCON}});
        f.write();
        QCOMPARE(f.lines(), QStringList{"Wrote DRATE 0x72"});
    }
};

}  // namespace

ORV_REGISTER_TEST(SaidTest);

#include "test_said.moc"
