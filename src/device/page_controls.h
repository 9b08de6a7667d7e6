// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>

#include "converter/registers.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orv::device {

// The controls the panel and its pages are built from, placed at pixel
// geometries the caller computed from dialog units. Buttons never become
// the default button, so Enter presses none of them.

QLabel* addLabel(QWidget* parent, const char* text, const QRect& geometry);
QPushButton* addButton(QWidget* parent, const char* text, const char* name, const QRect& geometry);
// A drop-down list as high as its style wants it.
QComboBox* addList(QWidget* parent, const char* name, const QRect& geometry);
QLineEdit* addReadOnlyField(QWidget* parent, const char* name, const QRect& geometry);

// The tooltip of a control that sets a register field: the register, its
// bits and their meaning (converter::fieldDescription), then that the panel's
// Write sends it.
QString fieldTip(converter::RegisterField bits);

// A control with the label beside it: the label names it for screen readers.
template <class Control>
Control* labelled(Control* control, QLabel* label);

}  // namespace orv::device

#include <QLabel>

namespace orv::device {

template <class Control>
Control* labelled(Control* control, QLabel* label) {
    label->setBuddy(control);
    control->setAccessibleName(label->text());
    return control;
}

}  // namespace orv::device
