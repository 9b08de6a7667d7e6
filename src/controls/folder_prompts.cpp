// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/folder_prompts.h"

#include <QDir>
#include <QFileInfo>

namespace orv::controls {

namespace {

// A slash or backslash means the path names its folder; a bare name such as "Orvellin.ini" or an
// empty one does not.
bool namesFolder(const std::string& path) {
    return path.find_first_of("/\\") != std::string::npos;
}

}  // namespace

const std::string& FolderPrompts::folder() {
    // `startFolder_` is asked once; without it the folder is empty and bare names go on unchanged.
    if (!folder_) {
        folder_ = startFolder_ ? startFolder_() : std::string();
    }
    return *folder_;
}

std::optional<std::string> FolderPrompts::chooseFile(QWidget* owner,
                                                     const seams::FileRequest& request) {
    seams::FileRequest started = request;
    if (!namesFolder(request.initialPath)) {
        // `folder()` ends with its separator, so plain concatenation makes the path.
        started.initialPath = folder() + request.initialPath;
    }
    std::optional<std::string> chosen = prompts_.chooseFile(owner, started);
    if (chosen && namesFolder(*chosen)) {
        // `absolutePath()` gives no trailing '/' except at a root such as "/", hence the check.
        QString folder =
            QFileInfo(QDir::fromNativeSeparators(QString::fromStdString(*chosen))).absolutePath();
        if (!folder.endsWith(QLatin1Char('/'))) {
            folder += QLatin1Char('/');
        }
        folder_ = QDir::toNativeSeparators(folder).toStdString();
    }
    return chosen;
}

}  // namespace orv::controls
