// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/page_controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace orv::device {

// The tooltip is converter::fieldDescription's text for the field with "; sent with Write"
// appended, so the register, bits and meaning come first.
QString fieldTip(converter::RegisterField bits) {
    return QString::fromStdString(converter::fieldDescription(bits)) +
           QStringLiteral("; sent with Write");
}

QLabel* addLabel(QWidget* parent, const char* text, const QRect& geometry) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setGeometry(geometry);
    return label;
}

QPushButton* addButton(QWidget* parent, const char* text, const char* name, const QRect& geometry) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Turning auto-default off keeps a focused button from becoming the dialog's default as well.
    button->setAutoDefault(false);
    button->setGeometry(geometry);
    return button;
}

QComboBox* addList(QWidget* parent, const char* name, const QRect& geometry) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    // Only the position and width of `geometry` are used: the height comes from the combo box's
    // size hint, so a height computed from dialog units is ignored.
    list->setGeometry(geometry.x(), geometry.y(), geometry.width(), list->sizeHint().height());
    return list;
}

QLineEdit* addReadOnlyField(QWidget* parent, const char* name, const QRect& geometry) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    // The user can still select and copy the text; only code changes it.
    field->setReadOnly(true);
    field->setGeometry(geometry);
    return field;
}

}  // namespace orv::device
