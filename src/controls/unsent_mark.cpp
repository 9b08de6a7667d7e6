// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/unsent_mark.h"

#include <QWidget>

namespace orv::controls {

void markUnsent(QWidget* control, bool unsent) {
    showUnsentLook(control, unsent);
    describeUnsent(control, unsent);
}

// Only the weight changes: the widget keeps the family and size it has
// from its page.
void showUnsentLook(QWidget* widget, bool unsent) {
    if (widget->font().bold() == unsent) {
        return;
    }
    QFont font = widget->font();
    font.setBold(unsent);
    widget->setFont(font);
}

// Set only when it changes: each setting tells assistive technology, which
// then builds the control's accessible parts (a list's drop-down view).
void describeUnsent(QWidget* control, bool unsent) {
    if (isMarkedUnsent(control) == unsent) {
        return;
    }
    control->setAccessibleDescription(unsent ? QString::fromLatin1(kUnsentDescription) : QString());
}

bool isMarkedUnsent(const QWidget* control) {
    return control->accessibleDescription() == QLatin1String(kUnsentDescription);
}

}  // namespace orv::controls
