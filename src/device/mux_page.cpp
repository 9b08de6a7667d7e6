// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/mux_page.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <tuple>

#include "controls/dialog_units.h"
#include "controls/unsent_mark.h"
#include "converter/registers.h"
#include "device/page_controls.h"
#include "device/panel_data.h"

using namespace orv::converter;

namespace orv::device {

namespace {

// The page size in dialog units. The constructor resizes the page to this size, and every other
// page takes it.
constexpr int kWidthUnits = 176;
constexpr int kHeightUnits = 200;
// Nine channels, going by the names listed beside this line.
constexpr int kChannels = static_cast<int>(kChannelNames.size());  // AIN0 .. AIN7, AINCOM
constexpr int kRowLabelX = 30;
constexpr int kPositiveX = 84;
constexpr int kNegativeX = 124;
// Row k starts at 26 + 14 * k; for example, row 3 sits at y 68.
constexpr int kFirstRowY = 26;
constexpr int kRowStep = 14;

}  // namespace

ZN410MUXDlg::ZN410MUXDlg(MuxPageData& pageData, QWidget* panel)
    : RegisterPage("Tahoma", QStringLiteral("MUX"), panel), data_(pageData) {
    setObjectName(QStringLiteral("muxPage"));
    // Every page takes this page's size.
    resize(controls::DialogUnits(font()).rect(0, 0, kWidthUnits, kHeightUnits).size());
    buildGrid();
    OnInitDialog();
}

void ZN410MUXDlg::buildGrid() {
    const controls::DialogUnits du(font());
    auto* frame = new QGroupBox(this);
    // The frame encloses every row: with nine channels its height is 26 + 14 * 9 - 4 = 148 units.
    frame->setGeometry(du.rect(14, 4, 148, kFirstRowY + kRowStep * kChannels - 4));
    positiveHeading_ = addLabel(this, "AIN+", du.rect(kPositiveX - 4, 12, 20, 8));
    negativeHeading_ = addLabel(this, "AIN-", du.rect(kNegativeX - 4, 12, 20, 8));

    // There is one exclusive group per column. Subtracting kFirstPositive or kFirstNegative from a
    // button's id gives back its row.
    positive_ = new QButtonGroup(this);
    negative_ = new QButtonGroup(this);
    for (int k = 0; k < kChannels; ++k) {
        const int y = kFirstRowY + kRowStep * k;
        const char* name = kChannelNames[static_cast<std::size_t>(k)];
        const QString channel = QString::fromLatin1(name);
        addLabel(this, name, du.rect(kRowLabelX, y, 36, 8));
        const auto radio = [&](QButtonGroup* group, const char* column, int x, int id) {
            auto* button = new QRadioButton(this);
            button->setObjectName(QString::fromLatin1(column) + QString::number(k));
            button->setAccessibleName(QString::fromLatin1(column) + ' ' + channel);
            button->setGeometry(du.rect(x, y - 1, 12, 10));
            // The group a button belongs to chooses the wording of its tooltip and which MUX field
            // the tooltip describes.
            const bool positive = group == positive_;
            button->setToolTip(QStringLiteral("Measure with %1 as the %2 input. ")
                                   .arg(channel, positive ? QStringLiteral("positive")
                                                          : QStringLiteral("negative")) +
                               fieldTip(positive ? field::kPositiveInput : field::kNegativeInput));
            group->addButton(button, id);
        };
        // Row k's buttons get the ids kFirstPositive + k and kFirstNegative + k.
        radio(positive_, "AIN+", kPositiveX, kFirstPositive + k);
        radio(negative_, "AIN-", kNegativeX, kFirstNegative + k);
    }
    QLabel* note = addLabel(
        this, "For single-ended measurements, use AINCOM as the common input (ground or voltage).",
        du.rect(14, kFirstRowY + kRowStep * kChannels + 8, 148, 24));
    note->setWordWrap(true);

    connect(positive_, &QButtonGroup::idClicked, this, &ZN410MUXDlg::OnPositiveClicked);
    connect(negative_, &QButtonGroup::idClicked, this, &ZN410MUXDlg::OnNegativeClicked);
}

// AIN0 against AIN1 on the buttons; the MUX value is left as it is.
void ZN410MUXDlg::OnInitDialog() {
    showSelections(0, 1);
}

// The MUX value follows the two selections, cut to a byte.
void ZN410MUXDlg::OnPositiveClicked(int id) {
    data_.positiveSelection = id;
    // This relies on negativeSelection already holding a valid id, which showSelections sets from
    // the constructor onwards.
    data_.value = encodeMux(id - kFirstPositive, data_.negativeSelection - kFirstNegative);
    emit edited();
}

void ZN410MUXDlg::OnNegativeClicked(int id) {
    data_.negativeSelection = id;
    data_.value = encodeMux(data_.positiveSelection - kFirstPositive, id - kFirstNegative);
    emit edited();
}

void ZN410MUXDlg::Refresh() {
    // decodeMux returns row indexes, and showSelections turns them back into button ids.
    const MuxChannels shown = decodeMux(data_.value);
    showSelections(shown.positive, shown.negative);
}

// Checking a button in its exclusive group unchecks the others and runs no
// click handler.
void ZN410MUXDlg::showSelections(int positive, int negative) {
    data_.positiveSelection = kFirstPositive + positive;
    data_.negativeSelection = kFirstNegative + negative;
    // button(id) must find a button, so both rows must lie within 0 to kChannels - 1.
    positive_->button(data_.positiveSelection)->setChecked(true);
    negative_->button(data_.negativeSelection)->setChecked(true);
}

// The buttons show no text: their column's heading carries the look.
bool ZN410MUXDlg::showUnsent(const RegisterImage& board) {
    bool any = false;
    for (const auto& [group, heading, mask] :
         {std::tuple{positive_, positiveHeading_, field::kPositiveInput.mask},
          std::tuple{negative_, negativeHeading_, field::kNegativeInput.mask}}) {
        // Each column compares only its own field of MUX, so a change to the positive input does
        // not mark the AIN- column.
        const bool unsent = ((data_.value ^ board[MUX]) & mask) != 0;
        for (QAbstractButton* button : group->buttons()) {
            controls::describeUnsent(button, unsent && button == group->checkedButton());
        }
        controls::showUnsentLook(heading, unsent);
        any = any || unsent;
    }
    return any;
}

bool ZN410MUXDlg::sameChannel() const {
    // This is true when both columns select the same row: with row 2 in both, kFirstNegative + 2 -
    // (kFirstNegative - kFirstPositive) equals kFirstPositive + 2.
    return data_.negativeSelection - (kFirstNegative - kFirstPositive) == data_.positiveSelection;
}

}  // namespace orv::device
