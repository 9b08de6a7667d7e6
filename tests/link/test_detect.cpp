// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include "link/detect.h"
#include "recording_prompts.h"
#include "sim/sim_bus.h"
#include "test_registry.h"

using namespace orv;

// Lets QTest::addColumn and QFETCH carry a vector of PortTried as test data.
Q_DECLARE_METATYPE(std::vector<orv::link::PortTried>)

namespace {

// Candidate ports 1 to 6: COM1..COM6 on an in-memory bus where only the
// ports a test adds exist.
struct Scan {
    seams::ManualClock clock;
    sim::SimBus bus{clock};
    test::RecordingPrompts prompts;
    // Six candidates, so port numbers 1 to 6 map to COM1..COM6; ports the bus never added fail to
    // open.
    link::Link link{{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"}, bus.factory(), clock};
};

class DetectTest : public QObject {
    Q_OBJECT
private slots:
    void firstAnsweringPortWinsAndLaterPortsAreNotOpened() {
        Scan scan;
        auto& third = scan.bus.addEvm("COM3");
        scan.bus.addEvm("COM5");
        // The scan starts at port 1 and stops at the first EVM that answers, COM3, returning its
        // number 3. It leaves that port open and the type set to the code passed in.
        QCOMPARE(DetectEvm(scan.link, scan.prompts, 1), 3);
        QVERIFY(scan.link.isOpen());
        QCOMPARE(scan.link.evmType(), 1);
        // COM5 also holds an EVM but is never opened once COM3 has answered.
        QCOMPARE(scan.bus.openCount("COM5"), 0);
        QVERIFY(scan.prompts.messages.empty());
        // The EVM sees exactly two frames, a handshake then a reset, each built for type 1 as in
        // test_frames.
        const std::vector<link::Frame> expected = {{0x55, 0x01, 0xF0, 0x00, 0x00, 0x0F},
                                                   {0x55, 0x01, 0x0A, 0x00, 0x00, 0xF5}};
        QCOMPARE(third.frames(), expected);
    }

    void wrongHandshakeIsSkippedSilently() {
        Scan scan;
        // A wrong handshake reply skips COM2 without a message and leaves it closed.
        scan.bus.addEvm("COM2", {.fault = {.kind = sim::FaultKind::WrongHandshake}});
        scan.bus.addEvm("COM3");
        QCOMPARE(DetectEvm(scan.link, scan.prompts, 1), 3);
        QVERIFY(scan.prompts.messages.empty());
        QVERIFY(!scan.bus.isOpen("COM2"));
    }

    void failingResetIsReportedAndTheScanGoesOn() {
        Scan scan;
        scan.bus.addEvm("COM2", {.fault = {.kind = sim::FaultKind::FailingReset}});
        scan.bus.addEvm("COM4");
        // whileOpen runs while each message is shown, so it checks that COM2 is still open when
        // the reset failure appears.
        scan.prompts.whileOpen = [&scan](const test::RecordedMessage&) {
            QVERIFY(scan.bus.isOpen("COM2"));  // the box shows before the port closes
        };
        // The failure costs one message with no owner; the scan then goes past COM3, which is
        // missing, to COM4.
        QCOMPARE(DetectEvm(scan.link, scan.prompts, 1), 4);
        QCOMPARE(scan.prompts.messages.size(), std::size_t{1});
        QCOMPARE(scan.prompts.messages[0].text, std::string("Reset EVM failed !"));
        QCOMPARE(scan.prompts.messages[0].caption, std::string("Error"));
        QCOMPARE(scan.prompts.messages[0].owner, nullptr);
        QVERIFY(!scan.bus.isOpen("COM2"));
    }

    void silentDevicesAndMissingPortsAreSkipped() {
        Scan scan;
        // A port that opens but never replies, an EVM giving no answer and the missing ports COM3
        // to COM5 are all passed over without messages.
        scan.bus.addSilentPort("COM1");
        scan.bus.addEvm("COM2", {.fault = {.kind = sim::FaultKind::NoAnswer}});
        scan.bus.addEvm("COM6");
        QCOMPARE(DetectEvm(scan.link, scan.prompts, 1), 6);
        QVERIFY(scan.prompts.messages.empty());
    }

    // Each port tried before the one that answered, in order, with why one
    // could not be opened.
    void theScanReportsThePortsItTried() {
        Scan scan;
        scan.bus.addSilentPort("COM2");
        scan.bus.addEvm("COM4");
        std::vector<link::PortTried> tried;
        // The fifth argument collects one entry per port tried before the answering one, so COM4
        // is not in it. COM2 opened, so it has no reason.
        QCOMPARE(DetectEvm(scan.link, scan.prompts, 1, {}, &tried), 4);
        const std::vector<link::PortTried> expected{
            {"COM1", false, "no such port"}, {"COM2", true}, {"COM3", false, "no such port"}};
        QCOMPARE(tried, expected);
    }

    // The line after "Can't find": the ports tried, why one could not be
    // opened, and the way to a simulated EVM.
    void portsTriedText_data() {
        QTest::addColumn<std::vector<link::PortTried>>("tried");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << std::vector<link::PortTried>{}
                              << "No port to try; with no board at hand, --simulate offers a "
                                 "simulated EVM.";
        QTest::newRow("one") << std::vector<link::PortTried>{{"/dev/pts/4", true}}
                             << "Tried /dev/pts/4; with no board at hand, --simulate offers a "
                                "simulated EVM.";
        // The option text passed in is what the sentence names. Names are joined by commas and a
        // final "and". A port that was not opened and has no reason gets "cannot be opened", and
        // an opened port gets no parenthesis.
        QTest::newRow("three, two refused")
            << std::vector<link::PortTried>{{"/dev/ttyS0", true},
                                            {"/dev/ttyUSB0", false,
                                             "in use by orvellin, process 42"},
                                            {"/dev/ttyUSB1", false}}
            << "Tried /dev/ttyS0, /dev/ttyUSB0 (in use by orvellin, process 42) and /dev/ttyUSB1 "
               "(cannot be opened); with no board at hand, --simulate offers a simulated EVM.";
    }
    void portsTriedText() {
        QFETCH(std::vector<link::PortTried>, tried);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(link::portsTriedText(tried, "--simulate")), text);
    }

    void nothingFound_data() {
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("known type") << 1 << QStringList{"Can't find VXR5307 !"};
        // Type -1 gives no message at all when nothing answers.
        QTest::newRow("unknown type") << -1 << QStringList{};
    }
    void nothingFound() {
        QFETCH(int, typeCode);
        QFETCH(QStringList, messages);
        Scan scan;
        scan.bus.addSilentPort("COM2");
        // Whatever the type code, a failed scan returns -1, leaves the link closed and resets its
        // type to -1. Every message shown has the caption Error and no owner.
        QCOMPARE(DetectEvm(scan.link, scan.prompts, typeCode), -1);
        QVERIFY(!scan.link.isOpen());
        QCOMPARE(scan.link.evmType(), -1);
        QStringList shown;
        for (const auto& message : scan.prompts.messages) {
            shown << QString::fromStdString(message.text);
            QCOMPARE(message.caption, std::string("Error"));
            QCOMPARE(message.owner, nullptr);
        }
        QCOMPARE(shown, messages);
    }
};

}  // namespace

ORV_REGISTER_TEST(DetectTest);

#include "test_detect.moc"
