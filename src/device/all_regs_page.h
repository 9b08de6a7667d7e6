// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "converter/registers.h"
#include "device/register_page.h"

class QLineEdit;

namespace orv::controls {
class CTCEdit;
}  // namespace orv::controls

namespace orv::device {

struct AllRegsPageData;

// The "All Regs" page: every register in a Write column the user edits and
// a read-only Read column, one row per address, and "Sync", which copies the
// Read column into the Write column. The panel and the other pages fill the
// columns through the operations below. The Write column holds what the
// device holds until the user edits it: it starts from the values last
// read, and follows every Read, every confirmed write and every profile
// loaded, so that a Write without edits changes nothing.
class ZN410ALLDlg final : public RegisterPage {
    Q_OBJECT
public:
    ZN410ALLDlg(AllRegsPageData& pageData, QWidget* panel);

    void OnSync();

    // Shows `value` in one Read field; the read values are not changed.
    void showReadField(int address, std::uint8_t value);
    // Shows the read values in the whole Read column.
    void showReadValues();
    // Shows `value` in one Write field: the device now holds it.
    void showWriteField(int address, std::uint8_t value);
    // Shows `registers` in the whole Write column.
    void showWriteColumn(const converter::RegisterBytes& registers);
    // The Write field of `address` read as a hexadecimal number (empty is
    // 0), cut to its low byte.
    std::uint8_t writeFieldValue(int address) const;

    // Marks each Write field whose value differs from the register in
    // `board` (what the device holds); true when any does.
    bool showUnsent(const converter::RegisterImage& board);

    AllRegsPageData& data() { return data_; }

private:
    void buildRows();

    AllRegsPageData& data_;
    std::array<controls::CTCEdit*, converter::kRegisterCount> writeFields_{};
    std::array<QLineEdit*, converter::kRegisterCount> readFields_{};
};

}  // namespace orv::device
