// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace orv::controls {

// A label that shows a value (a port name, a clock source, an input level).
// Assistive technology reads it as it reads a read-only line edit: role
// editable text marked read-only, named by its accessible name or by the
// label whose buddy it is, with the shown text as its value and as its text.
class ValueLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ValueLabel(QWidget* parent = nullptr);

    // Shows `value` and tells assistive technology that the text changed.
    void setValue(const QString& value);

    // On one line, cut short with an ellipsis where the label is narrower
    // than its value, so that a longer value never makes the window taller
    // or wider: the whole value stays its text (what assistive technology
    // reads) and, while it is cut, its tooltip.
    void setElided(bool elided);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QSize minimumSizeHint() const override;

private:
    QString shown() const;
    void tellWhole();

    bool elided_ = false;
};

}  // namespace orv::controls
