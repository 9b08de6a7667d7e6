// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <system_error>

namespace orv::test {

// `path` with the platform's separators, as a user would name it.
inline std::string nativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdString();
}

// Whether a file's `error` names `path` and ends with the system's cause
// for the error number `number`; one that does not is shown.
inline bool namesFileAndCause(const std::string& error, const std::string& path, int number) {
    const QString text = QString::fromStdString(error);
    const QString cause = QString::fromStdString(std::generic_category().message(number));
    const bool ok = text.contains(QString::fromStdString("\"" + path + "\"")) &&
                    text.endsWith(": " + cause + ".");
    if (!ok) {
        qWarning("%s", error.c_str());
    }
    return ok;
}

// `bytes` as the whole of the file at `path`, which is made or emptied.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The file's bytes; empty when it cannot be read.
inline QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of the folder, hidden ones included, with a file's bytes:
// two snapshots are equal when nothing in the folder was made, removed or
// changed.
inline QMap<QString, QByteArray> snapshot(const QDir& folder) {
    QMap<QString, QByteArray> entries;
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo& entry : folder.entryInfoList(filter)) {
        QFile file(entry.filePath());
        if (entry.isDir()) {
            entries.insert(entry.fileName(), QByteArray("<folder>"));
        } else {
            entries.insert(entry.fileName(),
                           file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
    }
    return entries;
}

// A folder this process cannot make a file in: "read-only" in `parent`,
// made so, where permissions bind this process; else, for a process they do
// not bind (an administrator's), a folder of the system's that refuses every
// process (Linux's /sys); nothing when there is neither. The folder of
// `parent` stays empty, so that it can be removed with `parent`.
inline std::optional<QString> unwritableFolder(const QTemporaryDir& parent) {
    const QString own = parent.filePath(QStringLiteral("read-only"));
    if (!QDir().mkpath(own) || !QFile::setPermissions(own, QFile::ReadOwner | QFile::ExeOwner |
                                                               QFile::ReadUser | QFile::ExeUser)) {
        return std::nullopt;
    }
    QFile probe(own + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly)) {
        return own;
    }
    probe.remove();
    QFile system(QStringLiteral("/sys/orvellin-probe"));
    if (QFileInfo(QStringLiteral("/sys")).isDir() && !system.open(QIODevice::WriteOnly)) {
        return QStringLiteral("/sys");
    }
    system.remove();
    return std::nullopt;
}

}  // namespace orv::test
