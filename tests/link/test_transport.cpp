// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <ctime>

#include "link/link.h"
#include "qt_serial/qt_serial_device.h"
#include "serial_port/serial_port_device.h"
#include "sim_process.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::link;

// Registering the factory type with Qt's meta-type system lets it be a QTest data column and be
// read back with QFETCH in each transport test.
Q_DECLARE_METATYPE(link::SerialDeviceFactory)

namespace {

using namespace std::chrono_literals;

// The real serial ports: the windows' and that of the programs without
// windows. Every test of the transport runs over each.
void addRealDevices() {
    // Each row carries a factory rather than a device, so a test gets a fresh device from
    // `devices()` and every test runs once per serial library.
    QTest::addColumn<SerialDeviceFactory>("devices");
    QTest::newRow("Qt Serial Port")
        << SerialDeviceFactory([] { return std::make_unique<qt_serial::QtSerialDevice>(); });
    QTest::newRow("libserialport")
        << SerialDeviceFactory([] { return std::make_unique<serial_port::SerialPortDevice>(); });
}

// The transport over a real serial port, against the simulator on a
// pseudo-terminal: these are the tests that take real time.
struct RealLink {
    // Members are built in declaration order: the simulator starts first and the clock is ready
    // before the body runs, so the link is given the simulator's port. Destruction runs in
    // reverse, so the link goes before the simulator process.
    RealLink(const QStringList& simulatorArguments, SerialDeviceFactory devices)
        : simulator(simulatorArguments) {
        link = std::make_unique<Link>(std::vector<std::string>{simulator.port()},
                                      std::move(devices), clock);
    }
    // A non-zero status from SendFrame is returned as it is and no answer is read; only after a
    // clean send does ReceiveBytes fill `reply` and give its own status.
    int handshake(Reply& reply) {
        const int sent = link->SendFrame(CommandFrame(1, Command::Handshake), 3000);
        return sent != 0 ? sent : link->ReceiveBytes(reply);
    }

    test::SimProcess simulator;
    seams::SystemClock clock;
    std::unique_ptr<Link> link;
};

// std::clock counts processor time used by this process, not wall time, so a sleeping process
// barely advances it while a busy loop does.
double processCpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

class TransportTest : public QObject {
    Q_OBJECT
private slots:
    void noPortOpen_data() { addRealDevices(); }
    // The link is never opened, so sending and receiving both report status 6 at once, the same
    // status the hang-up test expects once the port is lost. The manual clock staying at its start
    // shows that neither call waited.
    void noPortOpen() {
        QFETCH(SerialDeviceFactory, devices);
        seams::ManualClock clock;
        Link link({"COM1"}, devices, clock);
        Reply reply{};
        QCOMPARE(link.SendFrame(CommandFrame(1, Command::Handshake), 3000), 6);
        QCOMPARE(link.ReceiveBytes(reply), 6);
        QCOMPARE(clock.now(), seams::ManualClock::TimePoint{});
    }

    void shortAnswerTimesOutAfterOneSecond_data() { addRealDevices(); }
    // A reply shorter than expected is reported as status 30 only after about one second; the
    // lower bound of 990 ms leaves room for timer granularity. Unlike a hang-up, the port stays
    // open afterwards.
    void shortAnswerTimesOutAfterOneSecond() {
        QFETCH(SerialDeviceFactory, devices);
        RealLink real({"--fault", "short-reply"}, devices);
        QVERIFY(real.link->OpenPort(1));
        Reply reply{};
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(real.handshake(reply), 30);
        QVERIFY2(timer.elapsed() >= 990 && timer.elapsed() < 1500,
                 qPrintable(QString::number(timer.elapsed())));
        QVERIFY(real.link->isOpen());
    }

    void longAnswerLeavesItsLastByteToTheNextFrame_data() { addRealDevices(); }
    // Both handshakes must return 0 with the same three bytes, so the extra byte of the long
    // answer does not shift the second reply.
    void longAnswerLeavesItsLastByteToTheNextFrame() {
        QFETCH(SerialDeviceFactory, devices);
        RealLink real({"--fault", "long-reply"}, devices);
        QVERIFY(real.link->OpenPort(1));
        Reply reply{};
        QCOMPARE(real.handshake(reply), 0);
        QCOMPARE(reply, (Reply{0x00, 0x00, 0xF0}));
        QCOMPARE(real.handshake(reply), 0);
        QCOMPARE(reply, (Reply{0x00, 0x00, 0xF0}));
    }

    void answerInPiecesIsReturnedWhole_data() { addRealDevices(); }
    // The 300 requested items arrive as 1200 bytes, four per item, and ReceiveBytes must return
    // all of them although the paced simulator sends them in pieces. Each item's fourth byte is
    // the low 8 bits of the sum of the first three: 0x80 + 0x90 + 0x10 = 0x120, so its check byte
    // is 0x20.
    void answerInPiecesIsReturnedWhole() {
        QFETCH(SerialDeviceFactory, devices);
        RealLink real({"--paced"}, devices);
        QVERIFY(real.link->OpenPort(1));
        QCOMPARE(real.link->SendFrame(ReadDataFrame(1, 300), 3000), 0);
        std::vector<std::uint8_t> block(1200);
        QCOMPARE(real.link->ReceiveBytes(block), 0);
        for (std::size_t k = 0; k < 300; ++k) {
            const auto* item = &block[4 * k];
            QVERIFY(std::uint8_t(item[0] + item[1] + item[2]) == item[3]);
        }
    }

    void hangUpIsReportedAtOnceAndLeavesNoBusyLoop_data() { addRealDevices(); }
    // The hang-up must be reported within 500 ms and must close the link. Afterwards, 300 ms of
    // idling must cost under 0.1 s of CPU, which shows nothing keeps polling the dead port, and a
    // later send reports status 6 as if no port had been opened.
    void hangUpIsReportedAtOnceAndLeavesNoBusyLoop() {
        QFETCH(SerialDeviceFactory, devices);
        RealLink real({"--fault", "hang-up-after=0"}, devices);
        QVERIFY(real.link->OpenPort(1));
        Reply reply{};
        QElapsedTimer timer;
        timer.start();
        const int status = real.handshake(reply);
        QVERIFY(status != 0);
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!real.link->isOpen());

        const double before = processCpuSeconds();
        timer.restart();
        // processEvents lets any Qt notifier left on the closed port fire, and qWait sleeps
        // between rounds so the test's own loop adds little CPU time.
        while (timer.elapsed() < 300) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QTest::qWait(20);
        }
        QVERIFY2(processCpuSeconds() - before < 0.1,
                 qPrintable(QString::number(processCpuSeconds() - before)));
        QCOMPARE(real.link->SendFrame(CommandFrame(1, Command::Handshake), 3000), 6);
    }

    // A port named as users see it ("pts/3", as --port takes it) is the
    // device of that name in /dev.
    void opensAPortByTheNameShown_data() { addRealDevices(); }
    // The simulator's pseudo-terminal path is turned into its shown name, such as "pts/3", and the
    // link is given only that short name, which must still open and answer the handshake.
    void opensAPortByTheNameShown() {
        QFETCH(SerialDeviceFactory, devices);
        test::SimProcess simulator;
        const std::string shown = displayNameOfPort(simulator.port());
        QVERIFY2(shown.starts_with("pts/"), shown.c_str());
        seams::SystemClock clock;
        Link link({shown}, devices, clock);
        QVERIFY(link.OpenPort(1));
        Reply reply{};
        QCOMPARE(link.SendFrame(CommandFrame(1, Command::Handshake), 3000), 0);
        QCOMPARE(link.ReceiveBytes(reply), 0);
        QCOMPARE(reply, (Reply{0x00, 0x00, 0xF0}));
    }

    // Only a terminal opens: not a missing device, not another kind of file.
    void refusesWhatIsNoTerminal_data() {
        // Each of the three names is paired with both libraries, which gives six rows: /dev/null
        // exists but is no terminal, and the other two names are expected not to exist.
        QTest::addColumn<SerialDeviceFactory>("devices");
        QTest::addColumn<std::string>("name");
        const SerialDeviceFactory qt = [] { return std::make_unique<qt_serial::QtSerialDevice>(); };
        const SerialDeviceFactory plain = [] {
            return std::make_unique<serial_port::SerialPortDevice>();
        };
        for (const char* name : {"/dev/null", "/dev/orvellin-no-such-port", "ttyOrvellinNone"}) {
            QTest::addRow("Qt Serial Port, %s", name) << qt << std::string(name);
            QTest::addRow("libserialport, %s", name) << plain << std::string(name);
        }
    }
    // The device is used without a Link. After a failed open, even a one-byte write must report
    // IoStatus::Lost.
    void refusesWhatIsNoTerminal() {
        QFETCH(SerialDeviceFactory, devices);
        QFETCH(std::string, name);
        std::unique_ptr<SerialDevice> device = devices();
        QVERIFY(!device->open(name));
        const std::uint8_t command[] = {0x00};
        QCOMPARE(device->write(command, 10ms), IoStatus::Lost);
    }
};

}  // namespace

ORV_REGISTER_TEST(TransportTest);

#include "test_transport.moc"
