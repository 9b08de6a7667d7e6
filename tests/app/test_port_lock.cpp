// SPDX-License-Identifier: GPL-3.0-or-later
// The window and the command line leave alone a port the other holds:
// orvellin-cli keeps a lock file in the system's lock folder while it holds
// a port, in the form the window's serial port (Qt Serial Port) writes and
// honours, and honours the window's.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_window.h"
#include "link/link.h"
#include "qt_serial/qt_serial_device.h"
#include "recording_prompts.h"
#include "sim_process.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::app;

namespace {

QStringList framesIn(const QString& log) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

class PortLockTest final : public QObject {
    Q_OBJECT
private slots:
    // While orvellin-cli collects a slow block on the simulator's port,
    // Detect EVM finds no EVM there and sends it nothing.
    void detectLeavesAPortTheCommandLineHolds() {
        const QString cliPath = qEnvironmentVariable("ORVELLIN_CLI");
        if (cliPath.isEmpty()) {
            QSKIP("ORVELLIN_CLI names the command line");
        }
        QTemporaryDir folder;
        const QString log = folder.filePath("frames.log");
        test::SimProcess simulator({"--register", "03=03", "--log", log});  // 2.5 SPS
        QVERIFY(!simulator.path().isEmpty());
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            environment.insert(variable, folder.path());
        }
        cli.setProcessEnvironment(environment);
        cli.start(cliPath, {"--port", simulator.path(), "collect", "-n", "100"});
        QVERIFY(cli.waitForStarted());
        QVERIFY(QTest::qWaitFor(
            [&] { return framesIn(log).filter(QRegularExpression("^55 01 0F ")).size() == 1; },
            10000));
        const QString lock =
            "/var/lock/LCK.." + QString(simulator.path()).remove("/dev/").replace('/', '_');
        QVERIFY(QFile::exists(lock));
        const QStringList before = framesIn(log);

        seams::SystemClock clock;
        test::RecordingPrompts prompts;
        link::Link link(
            {simulator.port()}, [] { return std::make_unique<qt_serial::QtSerialDevice>(); },
            clock);
        COrvellinDlg window(link, prompts);
        window.findChild<QPushButton*>("detectEvmButton")->click();
        QCOMPARE(window.findChild<QLabel*>("portStatus")->text(), QString("Not Found"));
        QCOMPARE(prompts.messages.size(), std::size_t{1});
        QCOMPARE(prompts.messages[0].text, std::string("Can't find VXR5307 !"));
        QCOMPARE(framesIn(log), before);

        cli.kill();
        cli.waitForFinished();
        QFile::remove(lock);  // a program killed leaves its lock file
    }

    // And the other way: a port the window's serial port holds (its own
    // lock file, as Qt Serial Port writes it) is refused by the command
    // line, naming this program and process, and gets nothing from it.
    void theCommandLineLeavesAPortTheWindowHolds() {
        const QString cliPath = qEnvironmentVariable("ORVELLIN_CLI");
        if (cliPath.isEmpty()) {
            QSKIP("ORVELLIN_CLI names the command line");
        }
        QTemporaryDir folder;
        const QString log = folder.filePath("frames.log");
        test::SimProcess simulator({"--instant", "--log", log});
        QVERIFY(!simulator.path().isEmpty());
        qt_serial::QtSerialDevice held;
        QVERIFY(held.open(simulator.port()));
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            environment.insert(variable, folder.path());
        }
        environment.insert("LC_ALL", "C.UTF-8");
        cli.setProcessEnvironment(environment);
        cli.start(cliPath, {"--port", simulator.path(), "regs"});
        QVERIFY(cli.waitForFinished(20000));
        QCOMPARE(cli.exitCode(), 3);
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QCOMPARE(QString::fromUtf8(cli.readAllStandardError()),
                 QString("orvellin-cli: Cannot use the port \"%1\": in use by %2, process %3.\n")
                     .arg(simulator.path(), program)
                     .arg(QCoreApplication::applicationPid()));
        QVERIFY(framesIn(log).isEmpty());
        held.close();
    }
};

}  // namespace

ORV_REGISTER_TEST(PortLockTest);

#include "test_port_lock.moc"
