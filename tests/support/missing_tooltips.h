// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

namespace orv::test {

// The widgets a user works or reads through: the standard controls and the
// tool's own chart, colour swatches and plots (known by class name, so that
// the helper needs none of their libraries).
inline bool isControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QTabBar*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const QProgressBar*>(widget) || widget->inherits("QCustomPlot") ||
           widget->inherits("orv::chart::ChartView") || widget->inherits("orv::chart::Swatch");
}

// A part Qt builds inside another control (a list's line edit and pop-up, a
// spin box's field, a tab bar's scroll buttons, a scroll area's own scroll
// bars, an item view's headers and corner button): the control's tooltip covers it.
inline bool isInnerPart(const QWidget* widget, const QWidget* root) {
    for (const QWidget* up = widget->parentWidget(); up && up != root->parentWidget();
         up = up->parentWidget()) {
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
            qobject_cast<const QTabBar*>(up) || qobject_cast<const QAbstractItemView*>(up)) {
            return true;
        }
    }
    if (qobject_cast<const QHeaderView*>(widget)) {
        return true;
    }
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(up)) {
            if (widget == area->horizontalScrollBar() || widget == area->verticalScrollBar()) {
                return true;
            }
        }
    }
    return false;
}

inline QString controlName(const QWidget* widget) {
    QString name = widget->objectName();
    if (name.isEmpty()) {
        name = widget->accessibleName();
    }
    return QString::fromLatin1(widget->metaObject()->className()) +
           (name.isEmpty() ? QString() : QLatin1Char(' ') + name);
}

// The controls under `root` (itself included) that show on screen without a
// tooltip, named by class and object or accessible name; a tab bar's tabs
// each need their own tooltip unless the bar has one. Hidden widgets (a
// page not shown, a closed pop-up) are not looked at.
inline QStringList missingTooltips(QWidget* root) {
    QStringList missing;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (const QWidget* widget : widgets) {
        if (!widget->isVisible() || !isControl(widget) || isInnerPart(widget, root)) {
            continue;
        }
        if (!widget->toolTip().isEmpty()) {
            continue;
        }
        if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
            for (int i = 0; i < bar->count(); ++i) {
                if (bar->tabToolTip(i).isEmpty()) {
                    missing << controlName(widget) + QStringLiteral(" tab ") + bar->tabText(i);
                }
            }
            continue;
        }
        missing << controlName(widget);
    }
    return missing;
}

}  // namespace orv::test
