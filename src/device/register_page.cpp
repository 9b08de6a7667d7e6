// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/register_page.h"

#include <QFont>

namespace orv::device {

RegisterPage::RegisterPage(const char* fontFamily, const QString& name, QWidget* panel)
    : QWidget(panel) {
    // The family name is read as Latin-1 bytes, and the size is 8 points on every page.
    setFont(QFont(QString::fromLatin1(fontFamily), 8));
    setAccessibleName(name);
}

}  // namespace orv::device
