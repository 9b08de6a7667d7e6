// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start_folder.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace orv::app {

namespace {

std::string withSeparator(const QString& folder) {
    return QDir::toNativeSeparators(folder.endsWith(QLatin1Char('/')) ? folder
                                                                      : folder + QLatin1Char('/'))
        .toStdString();
}

// Documents, made when missing (a fresh account may have none), or home.
std::string userFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents) &&
        folderWritable(withSeparator(documents))) {
        return withSeparator(documents);
    }
    return withSeparator(QDir::homePath());
}

}  // namespace

bool folderWritable(const std::string& folder) {
    if (folder.empty() || !QDir(QString::fromStdString(folder)).exists()) {
        return false;
    }
    QTemporaryFile probe(
        QDir(QString::fromStdString(folder)).filePath(QStringLiteral(".orvellin-XXXXXX")));
    return probe.open();
}

std::string startFolder(const std::string& programFolder, const std::string& fallback) {
    return folderWritable(programFolder) ? programFolder : fallback;
}

std::string startFolder(const std::string& programFolder) {
    return folderWritable(programFolder) ? programFolder : userFolder();
}

}  // namespace orv::app
