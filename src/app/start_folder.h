// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace orv::app {

// True when a file can be created in `folder` now: a temporary file is made
// there and removed, so permissions, read-only mounts and missing folders
// all count, as they would for the user's save.
bool folderWritable(const std::string& folder);

// The folder the file dialogs start in: the program's folder, as the tool
// always did, when a file can be created there; else the user's documents
// folder (made when missing), else the home folder. An installed program's
// folder (/usr/bin) is not the user's to write. Every result but an empty
// `programFolder` with no home ends with a separator.
std::string startFolder(const std::string& programFolder);

// The same choice with the fallback given: `programFolder` when writable,
// else `fallback`.
std::string startFolder(const std::string& programFolder, const std::string& fallback);

}  // namespace orv::app
