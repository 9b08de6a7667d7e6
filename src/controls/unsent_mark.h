// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace orv::controls {

// The accessible description of a control whose value the device does not
// hold yet, for screen readers.
inline constexpr const char* kUnsentDescription = "Unsent";

// Marks `control` as holding a value the device does not hold yet, or
// clears the mark: its accessible description says so, and its text is
// drawn bold.
void markUnsent(QWidget* control, bool unsent);

// Only the bold text: for the label that names controls showing no text of
// their own (radio buttons), bold while any of them is unsent.
void showUnsentLook(QWidget* widget, bool unsent);

// Only the accessible description, for a control whose look a label gives.
void describeUnsent(QWidget* control, bool unsent);

bool isMarkedUnsent(const QWidget* control);

}  // namespace orv::controls
