// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace orv::test {

// What a screen reader reads as a value display's value (a
// controls::ValueLabel's text), noted on every turn of the event loop while
// it changes: the texts a long operation shows as it lets the user
// interface run, each once, in order. Starts with the value shown when the
// watch begins.
class ValueWatch {
public:
    explicit ValueWatch(QWidget& display) : display_(&display) {
        turns_.setInterval(0);
        QObject::connect(&turns_, &QTimer::timeout, [this] { note(); });
        turns_.start();
        note();
    }

    const QStringList& values() {
        note();
        return values_;
    }

private:
    void note() {
        if (!display_) {
            return;
        }
        const QString value =
            QAccessible::queryAccessibleInterface(display_)->text(QAccessible::Value);
        if (values_.isEmpty() || values_.back() != value) {
            values_ << value;
        }
    }

    QPointer<QWidget> display_;
    QTimer turns_;
    QStringList values_;
};

}  // namespace orv::test
