// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "app/application.h"

namespace orv::controls {
class WindowPrompts;
}  // namespace orv::controls

namespace orv::app {

class COrvellinDlg;
struct VersionResource;

// The tool from its start to the end of its main window: the simulated EVM
// when asked for, the ports a detection tries (the Device menu's port
// chooser), the link on them and the main window over the link, its title
// and About box from `version` (null: none).
class Session {
public:
    Session(const AppOptions& options, controls::WindowPrompts& prompts,
            const VersionResource* version);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Serves the simulated EVM when asked for (false, with the reason on
    // standard error, when it cannot be) and shows the main window. With
    // --simulate the EVM is detected as soon as the window's events run, as
    // a user expects: the simulated EVM alone, as the Device menu's
    // "Simulated EVM" does, or after the --port ports when some are named.
    // Otherwise nothing is opened until "Detect EVM".
    bool start();
    COrvellinDlg& window();

private:
    struct Parts;
    AppOptions options_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace orv::app
