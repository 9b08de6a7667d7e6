// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's data files: the text file and the raw file of a block.

#include <QLineEdit>

#include "capture/data_files.h"
#include "controls/window_prompts.h"
#include "device/panel.h"
#include "device/panel_data.h"
#include "files/whole_file.h"
#include "link/link.h"

using namespace orv::capture;
using namespace orv::files;

namespace orv::device {

namespace {

seams::FileRequest dataFileRequest(const std::string& proposed) {
    return {.kind = seams::FileRequest::Kind::Save,
            .initialPath = proposed,
            .filters = {{"Normal text file(*.txt)", "*.txt"}, {"All Format(*.*)", "*.*"}},
            .defaultExtension = "txt",
            .confirmOverwrite = true};
}

}  // namespace

// Saving while a collection runs saves the block shown, which the
// collection replaces only when it has succeeded.
void ZN410Dlg::OnSaveFile() {
    data_.textFilePath = fileNameStamp(link_.clock().localTime());
    const auto chosen = prompts_.chooseFile(this, dataFileRequest(data_.textFilePath));
    if (!chosen) {
        data_.textFilePath.clear();
        data_.binaryFilePath.clear();
        logFilePath_->clear();
        return;
    }
    data_.textFilePath = *chosen;
    const QString shownBefore = logFilePath_->text();
    logFilePath_->setText(QString::fromStdString(*chosen));
    const auto rawPath = rawPathFor(*chosen);
    if (!rawPath) {
        return;
    }
    data_.binaryFilePath = *rawPath;

    if (data_.block.empty()) {
        return;
    }
    if (fileExists(data_.binaryFilePath)) {
        moveToNewStamp();
    }
    // Both files are written whole, or neither is changed: a failure leaves
    // "Log File Path" on the file it showed, and one box tells which file
    // failed and why.
    if (const auto failure =
            writeDataFiles(data_.textFilePath, data_.binaryFilePath, data_.block)) {
        logFilePath_->setText(shownBefore);
        prompts_.message(this, dataFilesMessage(*failure), kDataFilesCaption,
                         seams::MessageIcon::Error);
        return;
    }
    emit said(QStringLiteral("Saved %1 and %2 (%3 results)")
                  .arg(QString::fromStdString(data_.textFilePath),
                       QString::fromStdString(data_.binaryFilePath))
                  .arg(data_.block.codes().size()));
}

// A raw file of the chosen name exists already: neither it nor its text
// file is overwritten. Both go to the chosen file's folder under the time's
// stamp, with a counter when files of that stamp exist too.
void ZN410Dlg::moveToNewStamp() {
    const std::string stamp = folderOf(data_.textFilePath).value_or(std::string()) +
                              fileNameStamp(link_.clock().localTime());
    std::string base = stamp;
    for (int counter = 2; fileExists(base + ".bin") || fileExists(base + ".txt"); ++counter) {
        base = stamp + "_" + std::to_string(counter);
    }
    data_.binaryFilePath = base + ".bin";
    data_.textFilePath = base + ".txt";
    logFilePath_->setText(QString::fromStdString(data_.textFilePath));
}

}  // namespace orv::device
