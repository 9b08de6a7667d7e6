// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/version_title.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace orv::app {

// completeBaseName drops only the last extension: "tool.exe" gives "tool", and "a.b.exe" gives
// "a.b".
std::string executableDisplayName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

}  // namespace orv::app
