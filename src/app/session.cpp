// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/session.h"

#include <QTimer>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/port_choice.h"
#include "app/simulated_port.h"
#include "link/link.h"
#include "qt_serial/qt_port_list.h"
#include "qt_serial/qt_serial_device.h"
#include "seams/clock.h"

namespace orv::app {

// Every scan lists the system's ports again: boards come and go. The Device
// menu's port chooser narrows them, or serves the simulated EVM on demand.
struct Session::Parts {
    Parts(const AppOptions& options, controls::WindowPrompts& prompts,
          const VersionResource* version)
        : simulator(options.seed),
          ports(
              options.ports, [] { return qt_serial::systemSerialPorts(); }, simulator),
          link([this] { return ports.candidates(); },
               simulator.factory([] { return std::make_unique<qt_serial::QtSerialDevice>(); }),
               clock),
          window(link, prompts, version) {
        // The Device menu's chooser changes this object, and the link's lambda reads its
        // candidates on every scan.
        window.setPortChoice(&ports);
    }

    // Members are built in the order they are declared. The simulator and clock come first, then
    // the port choice and link that refer to them, and the window is built last on the link, so it
    // is destroyed first.
    SimulatedPort simulator;
    seams::SystemClock clock;
    PortChoice ports;
    link::Link link;
    COrvellinDlg window;
};

Session::Session(const AppOptions& options, controls::WindowPrompts& prompts,
                 const VersionResource* version)
    : options_(options), parts_(std::make_unique<Parts>(options, prompts, version)) {}

// The destructor is defined here, where Parts is a complete type, so the unique_ptr can delete it.
Session::~Session() = default;

COrvellinDlg& Session::window() {
    return parts_->window;
}

bool Session::start() {
    if (options_.simulate) {
        if (!parts_->simulator.start()) {
            return false;
        }
        std::string served;
        // Without --port, only the simulated EVM is tried. With named ports, the choice stays
        // NamedPorts, and those ports come before the simulator.
        if (options_.ports.empty()) {
            parts_->ports.chooseSimulated(served);
        }
        // A zero-delay timer runs detection once the event loop starts, after show(). With the
        // window as context, the call is dropped if the window is gone.
        QTimer::singleShot(0, &parts_->window, [this] { parts_->window.OnDetectEvm(); });
    }
    parts_->window.show();
    return true;
}

}  // namespace orv::app
