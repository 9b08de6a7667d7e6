// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/main_window.h"
#include "controls/value_label.h"
#include "device/panel.h"
#include "device/panel_data.h"
#include "link/link.h"
#include "link/port_catalog.h"
#include "qt_serial/qt_serial_device.h"
#include "recording_prompts.h"
#include "sim/pty_server.h"
#include "sim/sim_bus.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::controls;
using namespace orv::converter;
using namespace orv::link;

Q_DECLARE_METATYPE(std::optional<int>)

namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kVendor = 0x0451;
constexpr std::uint16_t kProduct = 0xBC01;

// Registers a profile shows plainly: MUX 0x23 is no power-on value.
sim::Registers distinctRegisters() {
    sim::Registers registers = sim::kPowerOnRegisters;
    registers[MUX] = 0x23;
    return registers;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a user and a screen reader see and do in the main window, whatever
// the link underneath.
struct Desk {
    Desk(Link& link, WindowPrompts& prompts) : window(link, prompts) { window.show(); }

    void detect() { window.findChild<QPushButton*>("detectEvmButton")->click(); }
    QString statusText() { return window.findChild<ValueLabel*>("statusText")->text(); }
    QTimer* reconnectTimer() { return window.findChild<QTimer*>("reconnectTimer"); }
    // What the All Regs page's Read column shows of register `address`.
    QString readField(int address) {
        return panel()
            ->findChild<QLineEdit*>(QStringLiteral("read") +
                                    QString::fromLatin1(kRegisterNames[address]))
            ->text();
    }
    device::ZN410Dlg* panel() { return window.findChild<device::ZN410Dlg*>("devicePanel"); }
    ValueLabel* portStatus() { return window.findChild<ValueLabel*>("portStatus"); }
    QString status() { return portStatus()->text(); }
    // What assistive technology reads as the port status's value.
    QString spokenStatus() {
        return QAccessible::queryAccessibleInterface(portStatus())->text(QAccessible::Value);
    }
    void collect(const QString& count) {
        panel()->findChild<QLineEdit*>("dataCount")->setText(count);
        panel()->findChild<QPushButton*>("startButton")->click();
    }
    QString path(const QString& name) const {
        return QDir::toNativeSeparators(folder.filePath(name));
    }
    void saveProfile(test::RecordingPrompts& prompts, const QString& name) {
        prompts.fileAnswers.push_back(path(name).toStdString());
        window.OnSysCommand(app::kSysSaveProfile);
    }
    void saveFile(test::RecordingPrompts& prompts, const QString& name) {
        prompts.fileAnswers.push_back(path(name).toStdString());
        panel()->findChild<QPushButton*>("saveFileButton")->click();
    }

    app::COrvellinDlg window;
    QTemporaryDir folder;
};

// The main window over an in-memory bus whose system port list the test
// changes between presses of "Detect EVM"; ttyS9, which answers nothing, is
// named on the command line, and the system lists it too.
struct HotPlugFixture {
    HotPlugFixture()
        : link(
              [this] {
                  return candidatePorts(Platform::Other, {"/dev/ttyS9"}, "", portsNamed(listed));
              },
              bus.factory(), clock),
          desk(link, prompts) {
        bus.addSilentPort("/dev/ttyS9");
    }
    // A board appears under `name` and the system lists it.
    sim::EvmModel& plugIn(const std::string& name) {
        listed.push_back(name);
        return bus.addEvm(name, sim::EvmConfig{.powerOn = distinctRegisters()});
    }
    // The board goes away and the system no longer lists it.
    void unplug(const std::string& name) {
        std::erase(listed, name);
        bus.unplug(name);
    }

    std::vector<std::string> listed{"/dev/ttyS9"};
    seams::ManualClock clock;
    sim::SimBus bus{clock};
    test::RecordingPrompts prompts;
    Link link;
    Desk desk;
};

// The main window over an in-memory bus that lists its ports with their USB
// identities, as the system does. The board starts on ttyUSB0 with the
// distinct registers; it may come back on ttyUSB1.
struct ReplugFixture {
    explicit ReplugFixture(bool identity) : identity_(identity), desk(link, prompts) {
        board = &bus.addEvm("/dev/ttyUSB0", sim::EvmConfig{.powerOn = distinctRegisters()});
        identify("/dev/ttyUSB0");
    }
    void identify(const std::string& name) {
        if (identity_) {
            bus.setUsbIdentity(name, kVendor, kProduct, "EVM-0042");
        }
    }
    sim::EvmModel& plugBack(sim::EvmConfig config) {
        back = &bus.addEvm("/dev/ttyUSB1", std::move(config));
        identify("/dev/ttyUSB1");
        return *back;
    }

    bool identity_;
    seams::ManualClock clock;
    sim::SimBus bus{clock};
    test::RecordingPrompts prompts;
    Link link{bus.lister(), bus.factory(), clock};
    Desk desk;
    sim::EvmModel* board = nullptr;
    sim::EvmModel* back = nullptr;
};

class LostBoardTest final : public QObject {
    Q_OBJECT
private slots:
    // The system's ports are listed at every press: a board plugged in after
    // start is found, one that comes back under a new name too, and a port
    // named on the command line and listed by the system is tried once.
    void findsBoardsWhereverTheyAppear() {
        HotPlugFixture f;
        f.desk.detect();
        QCOMPARE(f.desk.status(), QString("Not Found"));
        QCOMPARE(f.bus.openCount("/dev/ttyS9"), 1);

        f.plugIn("/dev/ttyUSB0");
        f.desk.detect();
        QCOMPARE(f.desk.status(), QString("ttyUSB0"));
        QCOMPARE(f.bus.openCount("/dev/ttyS9"), 2);

        f.unplug("/dev/ttyUSB0");
        f.plugIn("/dev/ttyUSB1");
        f.desk.detect();
        QCOMPARE(f.desk.status(), QString("ttyUSB1"));
        QCOMPARE(f.desk.spokenStatus(), QString("ttyUSB1"));
        QVERIFY(f.desk.panel());
    }

    // Gone while the panel is idle: "Disconnected" at once; the panel keeps
    // its block and its registers, and both can still be saved.
    void aBoardGoneWhileIdleKeepsEverything() {
        HotPlugFixture f;
        f.plugIn("/dev/ttyUSB0");
        f.desk.detect();
        f.desk.collect("20");
        const SampleList block = f.desk.window.panelData().block.capture.codes;
        QCOMPARE(block.size(), std::size_t{20});

        f.unplug("/dev/ttyUSB0");
        QCOMPARE(f.desk.status(), QString("Disconnected"));
        QCOMPARE(f.desk.spokenStatus(), QString("Disconnected"));
        QVERIFY(!f.link.isOpen());
        QVERIFY(f.desk.panel());
        QCOMPARE(f.desk.window.panelData().block.capture.codes, block);

        f.desk.saveProfile(f.prompts, "kept.ini");
        QVERIFY(contents(f.desk.path("kept.ini")).contains("MUX=0x23\r\n"));
        f.desk.saveFile(f.prompts, "kept.txt");
        QCOMPARE(contents(f.desk.path("kept.txt")).size(), 20 * 11);
        QCOMPARE(contents(f.desk.path("kept.bin")).size(), 20 * 4);
        QVERIFY(f.prompts.messages.empty());
    }

    // Gone during a collection: the status says so before the collection's
    // own message, and the previous block stays on the chart.
    void aBoardGoneDuringACollectionKeepsThePreviousBlock() {
        HotPlugFixture f;
        auto& evm = f.plugIn("/dev/ttyUSB0");
        f.desk.detect();
        f.desk.collect("20");
        const SampleList block = f.desk.window.panelData().block.capture.codes;

        evm.setFault({.kind = sim::FaultKind::HangUpAfter, .count = 5});
        QString statusDuringMessage;
        f.prompts.whileOpen = [&](const test::RecordedMessage&) {
            statusDuringMessage = f.desk.status();
        };
        f.desk.collect("45");
        QCOMPARE(f.prompts.texts(), std::vector<std::string>{"Get item 5 failed !"});
        QCOMPARE(statusDuringMessage, QString("Disconnected"));
        QCOMPARE(f.desk.window.panelData().block.capture.codes, block);

        f.desk.saveProfile(f.prompts, "after.ini");
        QVERIFY(contents(f.desk.path("after.ini")).contains("MUX=0x23\r\n"));
    }

    // Through the real serial port: the far end of the pseudo-terminal
    // closes while the panel is idle, and the port reports it without any
    // exchange; then the board comes back on another terminal.
    void aHungUpTerminalIsNoticedWhileIdle() {
        auto first =
            std::make_unique<sim::PtyServer>(sim::EvmConfig{.powerOn = distinctRegisters()});
        QVERIFY2(first->start(), first->error().c_str());
        RealDesk f({first->path()});
        f.desk.detect();
        QCOMPARE(f.desk.status(), QString::fromStdString(displayNameOfPort(first->path())));
        f.desk.collect("20");
        const SampleList block = f.desk.window.panelData().block.capture.codes;
        QCOMPARE(block.size(), std::size_t{20});

        // The board's next terminal, opened first so that it gets a new name.
        sim::PtyServer second;
        QVERIFY2(second.start(), second.error().c_str());

        first->stop();
        QTRY_COMPARE_WITH_TIMEOUT(f.desk.status(), QString("Disconnected"), 3000);
        QCOMPARE(f.desk.window.panelData().block.capture.codes, block);
        f.desk.saveProfile(f.prompts, "idle.ini");
        QVERIFY(contents(f.desk.path("idle.ini")).contains("MUX=0x23\r\n"));

        // The system lists the board's new terminal only: the old name may
        // already belong to another program's terminal.
        f.ports = {second.path()};
        f.desk.detect();
        QCOMPARE(f.desk.status(), QString::fromStdString(displayNameOfPort(second.path())));
        QVERIFY(f.prompts.messages.empty());
    }

    // The terminal closes in the middle of a paced collection.
    void aHungUpTerminalEndsACollection() {
        sim::PtyServer server(sim::EvmConfig{.powerOn = distinctRegisters()}, sim::Wire::Paced);
        QVERIFY2(server.start(), server.error().c_str());
        RealDesk f({server.path()});
        f.desk.detect();
        f.desk.collect("20");
        const SampleList block = f.desk.window.panelData().block.capture.codes;

        // 2000 items take 0.7 s on the wire.
        QTimer::singleShot(150ms, f.desk.panel(), [&server] { server.stop(); });
        QString statusDuringMessage;
        f.prompts.whileOpen = [&](const test::RecordedMessage&) {
            statusDuringMessage = f.desk.status();
        };
        f.desk.collect("2000");
        QCOMPARE(f.prompts.messages.size(), std::size_t{1});
        QVERIFY2(f.prompts.messages[0].text.starts_with("Get item "),
                 f.prompts.messages[0].text.c_str());
        QCOMPARE(statusDuringMessage, QString("Disconnected"));
        QCOMPARE(f.desk.status(), QString("Disconnected"));
        QCOMPARE(f.desk.window.panelData().block.capture.codes, block);
        f.desk.saveProfile(f.prompts, "collecting.ini");
        QVERIFY(contents(f.desk.path("collecting.ini")).contains("MUX=0x23\r\n"));
    }

    // A board unplugged and plugged in again on another port: with its USB
    // identity, the window opens it with the handshake alone, writes the
    // register image the panel held back (a rate the user set before the
    // loss, whatever the board starts with), reads all eleven back onto the
    // same panel and says so beside the port, which names the new one.
    // Without an identity nothing is looked for.
    void aBoardThatComesBackGetsItsRegistersBack_data() {
        QTest::addColumn<bool>("identity");
        QTest::addColumn<bool>("otherRegisters");  // power-on values, not the distinct ones
        QTest::addColumn<std::optional<int>>("drateRead");  // the board answers this instead
        QTest::addColumn<QString>("told");
        const QString restored = "Reconnected on ttyUSB1: registers restored";
        QTest::newRow("with identity") << true << false << std::optional<int>() << restored;
        QTest::newRow("other registers") << true << true << std::optional<int>() << restored;
        QTest::newRow("without identity") << false << true << std::optional<int>() << "";
        QTest::newRow("reads back otherwise")
            << true << true << std::optional<int>(0xF0)
            << "Reconnected on ttyUSB1: registers differ from those written: DRATE F0 (82 "
               "written)";
    }
    void aBoardThatComesBackGetsItsRegistersBack() {
        QFETCH(bool, identity);
        QFETCH(bool, otherRegisters);
        QFETCH(std::optional<int>, drateRead);
        QFETCH(QString, told);
        ReplugFixture f(identity);
        f.desk.detect();
        QCOMPARE(f.desk.status(), QString("ttyUSB0"));
        device::ZN410Dlg* panel = f.desk.panel();
        f.board->setRegister(DRATE, 0x82);  // 100 SPS, as the user set it
        panel->findChild<QPushButton*>("readButton")->click();
        const RegisterImage held = f.desk.window.panelData().image;
        QCOMPARE(int(held[DRATE]), 0x82);

        f.bus.unplug("/dev/ttyUSB0");
        QCOMPARE(f.desk.status(), QString("Disconnected"));
        QCOMPARE(f.desk.reconnectTimer()->isActive(), identity);
        f.desk.window.OnReconnectTimer();  // nothing there yet
        QCOMPARE(f.desk.status(), QString("Disconnected"));

        sim::EvmConfig config{.powerOn =
                                  otherRegisters ? sim::kPowerOnRegisters : distinctRegisters()};
        if (drateRead) {
            const auto value = static_cast<std::uint8_t>(*drateRead);
            config.fault = {.kind = sim::FaultKind::ExactReply,
                            .command = Command::ReadReg,
                            .address = DRATE,
                            .reply = {0x00, value, replyCheck(value, 0x02, DRATE, 0x00)}};
        }
        sim::EvmModel& back = f.plugBack(config);
        QVERIFY(back.registers() != held);
        f.desk.window.OnReconnectTimer();
        QVERIFY(f.prompts.messages.empty());
        QCOMPARE(f.desk.panel(), panel);
        QCOMPARE(f.desk.statusText(), told);
        if (!identity) {
            QCOMPARE(f.desk.status(), QString("Disconnected"));
            QCOMPARE(f.bus.openCount("/dev/ttyUSB1"), 0);
            QVERIFY(!f.link.isOpen());
            return;
        }
        QCOMPARE(f.desk.status(), QString("ttyUSB1"));
        QCOMPARE(f.desk.spokenStatus(), QString("ttyUSB1"));
        QVERIFY(!f.desk.reconnectTimer()->isActive());
        QVERIFY(f.link.isOpen());

        // Handshake, the eleven written and the eleven read back; no reset.
        std::vector<int> expected{int(Command::Handshake)};
        expected.insert(expected.end(), kRegisterCount, int(Command::WriteReg));
        expected.insert(expected.end(), kRegisterCount, int(Command::ReadReg));
        std::vector<int> sent;
        for (const Frame& frame : back.frames()) {
            sent.push_back(frame[2]);
        }
        QCOMPARE(sent, expected);
        QCOMPARE(RegisterImage(back.registers()), held);

        // The panel shows what was read back, in the image and on its pages.
        RegisterImage shown = held;
        shown[DRATE] = static_cast<std::uint8_t>(drateRead.value_or(held[DRATE]));
        QCOMPARE(f.desk.window.panelData().image, shown);
        for (int a = 0; a < kRegisterCount; ++a) {
            QCOMPARE(f.desk.readField(a), QString::fromStdString(registerText(shown[a])));
        }
    }

    // The window looks every second while the board is away, and stops once
    // it is back, or at "Detect EVM".
    void looksForTheBoardUntilFoundOrDetected() {
        ReplugFixture f(true);
        f.desk.detect();
        f.bus.unplug("/dev/ttyUSB0");
        QCOMPARE(f.desk.reconnectTimer()->intervalAsDuration(), 1000ms);
        QVERIFY(f.desk.reconnectTimer()->isActive());
        f.desk.detect();
        QCOMPARE(f.desk.status(), QString("Not Found"));
        QVERIFY(!f.desk.reconnectTimer()->isActive());

        f.prompts.messages.clear();
        f.plugBack({.powerOn = distinctRegisters()});
        f.desk.detect();
        QCOMPARE(f.desk.status(), QString("ttyUSB1"));
        f.bus.unplug("/dev/ttyUSB1");
        QVERIFY(f.desk.reconnectTimer()->isActive());
        f.bus.addEvm("/dev/ttyUSB2", {.powerOn = distinctRegisters()});
        f.identify("/dev/ttyUSB2");
        QTRY_COMPARE_WITH_TIMEOUT(f.desk.status(), QString("ttyUSB2"), 3000);
        QCOMPARE(f.desk.statusText(), QString("Reconnected on ttyUSB2: registers restored"));
        QVERIFY(f.prompts.messages.empty());
    }

private:
    // The main window over the real serial port, trying `ports`.
    struct RealDesk {
        explicit RealDesk(std::vector<std::string> initial)
            : ports(std::move(initial)),
              link([this] { return portsNamed(ports); },
                   [] { return std::make_unique<qt_serial::QtSerialDevice>(); }, clock),
              desk(link, prompts) {}

        std::vector<std::string> ports;
        seams::SystemClock clock;
        test::RecordingPrompts prompts;
        Link link;
        Desk desk;
    };
};

}  // namespace

ORV_REGISTER_TEST(LostBoardTest);
#include "test_lost_board.moc"
