// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace orv::commands {

// The user's folder of this program's settings, as the platform keeps them:
// "$XDG_CONFIG_HOME/orvellin" when that variable is set and absolute, else
// "<home>/.config/orvellin"; on Windows "%APPDATA%\orvellin". Empty when the
// environment names no such place. `variable` reads the environment.
std::string userConfigFolder(const char* (*variable)(const char* name));

// The port the EVM answered on last time, kept in `folder` as one line of
// text, so that the next run tries it before the others.
struct RememberedPort {
    std::optional<std::string> name;  // none: nothing kept, or unreadable
    std::string problem;              // why it could not be read; empty if none
};
RememberedPort readRememberedPort(const std::string& folder);

// Whether port `name` is a pseudo-terminal ("pts/4", "/dev/pts/4", or a
// link to one): never remembered, since by the next run it may be someone's
// shell.
bool isPseudoTerminal(const std::string& name);

// Keeps `name` in `folder`, made when missing, the file written whole or
// left as it was: nothing, or why it could not be written.
std::optional<std::string> rememberPort(const std::string& folder, const std::string& name);

}  // namespace orv::commands
