// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/registers.h"
#include "device/register_page.h"
#include "link/frame.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace orv::link {
class Link;
}  // namespace orv::link

namespace orv::controls {
class WindowPrompts;
}  // namespace orv::controls

namespace orv::device {

struct PowerPageData;

// The "Power & Ref" page: the reference voltage, the sensor-detect current
// (ADCON bits 4-3 of the page's copy) and three buttons that send standby,
// power-down and wake-up at once. The power mode is kept only in which of
// "Standby" and "Power Down" is enabled.
class ZN410POWERDlg final : public RegisterPage {
    Q_OBJECT
public:
    // The three buttons do nothing while another operation holds the EVM
    // (`link::Link::busy`).
    ZN410POWERDlg(PowerPageData& pageData, link::Link& link, controls::WindowPrompts& prompts,
                  QWidget* panel);

    // Selects the sensor-current item at `position`; no handler runs.
    void selectSensorCurrent(int position);
    void OnSelchangeSensorCurrent();

    // Marks the sensor-current list when its code differs from ADCON in
    // `board` (what the device holds); true when it does.
    bool showUnsent(const converter::RegisterImage& board);

    void OnStandby();
    void OnPowerDown();
    void OnWakeup();

private:
    void buildControls();
    void OnInitDialog();
    // Its messages belong to the page.
    bool sendPowerCommand(link::Command command);

    PowerPageData& data_;
    link::Link& link_;
    controls::WindowPrompts& prompts_;
    QLineEdit* vref_ = nullptr;
    QComboBox* sensorCurrentList_ = nullptr;
    QPushButton* powerDown_ = nullptr;
    QPushButton* standby_ = nullptr;
    QPushButton* wakeup_ = nullptr;
};

}  // namespace orv::device
