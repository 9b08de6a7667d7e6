// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's side of the register profiles.

#include <QLineEdit>

#include "controls/window_prompts.h"
#include "device/all_regs_page.h"
#include "device/panel.h"
#include "device/panel_data.h"
#include "profile/profile.h"
#include "profile/profile_file.h"

using namespace orv::profile;

namespace orv::device {

void ZN410Dlg::SaveProfile(const std::string& path) {
    if (!saveProfileFile(path, data_.image)) {
        prompts_.message(this, "Save profile failed !", "Error !");
    }
}

// The Read column keeps what was last read from the EVM.
void ZN410Dlg::LoadProfile(const std::string& path) {
    const auto registers =
        readProfile(readProfileFile(path).bytes.value_or(std::string())).registers;
    if (!registers) {
        prompts_.message(this, "The profile is invalid for \"" + std::string(kProfileTarget) + "\"",
                         "Error !");
        return;
    }
    data_.allRegs.writeValues = *registers;
    data_.image = *registers;
    DistributeImage();

    // The block goes, and with it everything told about it.
    data_.block = {};
    data_.chart = chart::ChartState{};
    DrawChart(0);
    minimum_->clear();
    maximum_->clear();
    average_->clear();
    emit samplesChanged();
}

}  // namespace orv::device
