// SPDX-License-Identifier: GPL-3.0-or-later
// The Device menu's port chooser: which ports a detection tries, how they
// are listed, and the simulated EVM served on demand.
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "app/main_window.h"
#include "app/port_choice.h"
#include "app/simulated_port.h"
#include "device/panel.h"
#include "link/link.h"
#include "qt_serial/qt_serial_device.h"
#include "recording_prompts.h"
#include "seams/clock.h"
#include "sim/sim_bus.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::app;

namespace {

std::vector<link::PortInfo> listedPorts() {
    return {{.name = "/dev/ttyS0", .description = "Built-in"},
            {.name = "/dev/ttyUSB0",
             .description = "FT232R USB UART",
             .usbVendorId = 0x0403,
             .usbProductId = 0x6001,
             .usbSerialNumber = "A9X1"}};
}

// The main window over an in-memory bus whose ports the chooser lists.
struct ChooserWindow {
    explicit ChooserWindow(std::vector<std::string> named = {})
        : choice(std::move(named), listedPorts, simulator),
          link([this] { return choice.candidates(); }, bus.factory(), clock),
          window(link, prompts) {
        window.setPortChoice(&choice);
        window.show();
    }
    QString status() { return window.findChild<QLabel*>("portStatus")->text(); }
    // The port menu as the user opens it.
    QList<QAction*> portEntries() {
        auto* menu = window.findChild<QMenu*>("portMenu");
        emit menu->aboutToShow();
        QList<QAction*> entries;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                entries.push_back(action);
            }
        }
        return entries;
    }
    QAction* entry(const QString& text) {
        for (QAction* action : portEntries()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }

    seams::ManualClock clock;
    sim::SimBus bus{clock};
    SimulatedPort simulator;
    PortChoice choice;
    test::RecordingPrompts prompts;
    link::Link link;
    COrvellinDlg window;
};

class PortChoiceTest : public QObject {
    Q_OBJECT
private slots:
    // Each port with what the system says of it and its USB identity, then
    // the simulated EVM; the choice in force is checked.
    void menuListsEachPortWithItsIdentity() {
        ChooserWindow w;
        QStringList texts;
        for (QAction* action : w.portEntries()) {
            texts << action->text() + (action->isChecked() ? "*" : "");
        }
        QCOMPARE(texts,
                 (QStringList{"&Any Port*", "ttyS0 - Built-in",
                              "ttyUSB0 - FT232R USB UART (0403:6001:A9X1)", "&Simulated EVM"}));
    }

    // A port chosen alone is the only one tried; "Any Port" tries them all.
    void chosenPortIsTheOnlyOneTried_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("status");
        QTest::newRow("the EVM's port") << "ttyUSB0 - FT232R USB UART (0403:6001:A9X1)"
                                        << "ttyUSB0";
        QTest::newRow("another port") << "ttyS0 - Built-in"
                                      << "Not Found";
        QTest::newRow("any port") << "&Any Port"
                                  << "ttyUSB0";
    }
    void chosenPortIsTheOnlyOneTried() {
        QFETCH(QString, entry);
        QFETCH(QString, status);
        ChooserWindow w;
        w.bus.addSilentPort("/dev/ttyS0");
        w.bus.addEvm("/dev/ttyUSB0");
        QAction* action = w.entry(entry);
        QVERIFY(action);
        action->trigger();
        QCOMPARE(w.status(), status);
        QVERIFY(w.entry(entry)->isChecked());
        // The chosen port keeps its USB identity: a board that goes is
        // looked for by it.
        if (status == "ttyUSB0") {
            QCOMPARE(w.link.portInfo(w.link.state().portNumber).usbVendorId,
                     std::optional<std::uint16_t>(0x0403));
        }
    }

    // A run started with --port tries the ports named and no other, however
    // the EVM sits on a port the system lists, until the user chooses
    // otherwise; the status then names the ports tried and the way on
    // without a board.
    void namedPortsAreTheOnlyOnesTried() {
        ChooserWindow w({"/dev/ttyS0"});
        w.bus.addSilentPort("/dev/ttyS0");
        w.bus.addEvm("/dev/ttyUSB0");
        QCOMPARE(w.entry("&Named Ports: ttyS0")->isChecked(), true);
        w.window.OnDetectEvm();
        QCOMPARE(w.status(), QString("Not Found"));
        QCOMPARE(w.bus.openCount("/dev/ttyUSB0"), 0);
        QCOMPARE(w.window.findChild<QLabel*>("statusText")->text(),
                 QString("Tried /dev/ttyS0; with no board at hand, the Device menu's \"Simulated "
                         "EVM\" offers a simulated EVM."));
        w.entry("&Any Port")->trigger();
        QCOMPARE(w.status(), QString("ttyUSB0"));
        QVERIFY(w.window.findChild<QLabel*>("statusText")->text().isEmpty());
        w.entry("&Named Ports: ttyS0")->trigger();
        QCOMPARE(w.status(), QString("Not Found"));
    }

    // The simulated EVM is served on first use and found through the real
    // serial port, as a board would be.
    void simulatedEvmIsServedOnDemand() {
        SimulatedPort simulator;
        PortChoice choice({}, listedPorts, simulator);
        seams::SystemClock clock;
        test::RecordingPrompts prompts;
        link::Link link([&choice] { return choice.candidates(); },
                        [] { return std::make_unique<qt_serial::QtSerialDevice>(); }, clock);
        COrvellinDlg window(link, prompts);
        window.setPortChoice(&choice);
        window.show();
        QVERIFY(simulator.name().empty());
        auto* menu = window.findChild<QMenu*>("portMenu");
        emit menu->aboutToShow();
        window.findChild<QAction*>("simulatedEvmAction")->trigger();
        QVERIFY(!simulator.name().empty());
        QCOMPARE(choice.kind(), PortChoice::Kind::Simulated);
        QCOMPARE(window.findChild<QLabel*>("portStatus")->text(),
                 QString::fromStdString(link::displayNameOfPort(simulator.name())));
        QVERIFY(window.findChild<device::ZN410Dlg*>());
        QVERIFY(prompts.messages.empty());
    }
};

}  // namespace

ORV_REGISTER_TEST(PortChoiceTest);
#include "test_port_choice.moc"
