// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace orv::app {

namespace {

// Adds a '/' only when one is missing, then converts to native separators. On Windows both
// "C:/Users/x" and "C:/Users/x/" give "C:\Users\x\".
std::string withSeparator(const QString& folder) {
    return QDir::toNativeSeparators(folder.endsWith(QLatin1Char('/')) ? folder
                                                                      : folder + QLatin1Char('/'))
        .toStdString();
}

// Documents, made when missing (a fresh account may have none), or home.
std::string userFolder() {
    // writableLocation may return an empty string. mkpath also returns true when the folder
    // already exists, so the probe in folderWritable makes the final decision.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents) &&
        folderWritable(withSeparator(documents))) {
        return withSeparator(documents);
    }
    return withSeparator(QDir::homePath());
}

// The same folder however spelled: through links, with or without its
// trailing separator, relative or absolute.
bool sameFolder(const std::string& a, const std::string& b) {
    // canonicalFilePath is empty for a path that does not exist. Refusing an empty A is enough: an
    // empty B can never equal a non-empty A.
    const QString canonicalA = QFileInfo(QString::fromStdString(a)).canonicalFilePath();
    return !canonicalA.isEmpty() &&
           canonicalA == QFileInfo(QString::fromStdString(b)).canonicalFilePath();
}

}  // namespace

bool folderWritable(const std::string& folder) {
    // Only the probe file's name is fixed here. QTemporaryFile fills in the X's and removes the
    // file when the probe goes out of scope.
    if (folder.empty() || !QDir(QString::fromStdString(folder)).exists()) {
        return false;
    }
    QTemporaryFile probe(
        QDir(QString::fromStdString(folder)).filePath(QStringLiteral(".orvellin-XXXXXX")));
    return probe.open();
}

std::string startFolder(const std::string& programFolder, const std::string& workingFolder) {
    // A working folder that is the program's own is skipped even when it is writable.
    // absoluteFilePath turns a relative working folder into an absolute one before the separator
    // is added.
    if (!sameFolder(workingFolder, programFolder) && folderWritable(workingFolder)) {
        return withSeparator(QFileInfo(QString::fromStdString(workingFolder)).absoluteFilePath());
    }
    return userFolder();
}

}  // namespace orv::app
