// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/registers.h"
#include "device/register_page.h"

class QComboBox;
class QLineEdit;

namespace orv::controls {
class ValueLabel;
}  // namespace orv::controls

namespace orv::device {

struct ClocksPageData;

// The "Clocks" page: the input clock, its source, and the rate of the
// converter's clock output, which is ADCON bits 6-5 of the page's copy.
class ZN410CLOCKDlg final : public RegisterPage {
    Q_OBJECT
public:
    static constexpr int kInputClockHz = 7680000;

    ZN410CLOCKDlg(ClocksPageData& pageData, QWidget* panel);

    // Selects the clock-output item at `position`; no handler runs.
    void selectClockOut(int position);
    // The clock-output list's handler: the selected code goes into the copy
    // and its frequency into "Clock Out". Also run after `selectClockOut`.
    void OnSelchangeClockOut();

    // Marks the clock-output list when its code differs from ADCON in
    // `board` (what the device holds); true when it does.
    bool showUnsent(const converter::RegisterImage& board);

private:
    void buildControls();
    void OnInitDialog();

    ClocksPageData& data_;
    QLineEdit* clockIn_ = nullptr;
    controls::ValueLabel* clockSource_ = nullptr;
    QComboBox* clockOutList_ = nullptr;
    QLineEdit* clockOut_ = nullptr;
};

}  // namespace orv::device
