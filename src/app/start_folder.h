// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace orv::app {

// True when a file can be created in `folder` now: a temporary file is made
// there and removed, so permissions, read-only mounts and missing folders
// all count, as they would for the user's save.
bool folderWritable(const std::string& folder);

// The folder the file dialogs start in before the user has chosen a file:
// `workingFolder`, the folder the program was started in, when it is not
// `programFolder` (however either is spelled) and a file can be made
// there; else the user's documents folder (made when missing), else the
// home folder. Never the program's own folder: a build folder or /usr/bin
// is not where the user keeps files. Ends with a separator.
std::string startFolder(const std::string& programFolder, const std::string& workingFolder);

}  // namespace orv::app
