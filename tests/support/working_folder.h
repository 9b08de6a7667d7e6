// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <string>

namespace orv::test {

// A fresh, empty working folder for as long as it lives: the main window's
// file dialogs start in the folder the program was started in (not its own
// folder, where CTest starts it), so that no test depends on where it was
// started nor looks into the user's folders.
class FreshWorkingFolder {
public:
    FreshWorkingFolder() : before_(QDir::currentPath()) { QDir::setCurrent(folder_.path()); }
    ~FreshWorkingFolder() { QDir::setCurrent(before_); }
    FreshWorkingFolder(const FreshWorkingFolder&) = delete;
    FreshWorkingFolder& operator=(const FreshWorkingFolder&) = delete;

private:
    QString before_;
    QTemporaryDir folder_;
};

// The working folder as the file dialogs start in it, with its separator.
inline std::string workingFolder() {
    return QDir::toNativeSeparators(QDir::currentPath() + QLatin1Char('/')).toStdString();
}

}  // namespace orv::test
