// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/all_regs_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/dialog_units.h"
#include "controls/tc_edit.h"
#include "controls/unsent_mark.h"
#include "device/panel_data.h"
#include "numbers/parse.h"

using namespace orv::converter;

namespace orv::device {

namespace {

// Two hexadecimal digits per byte. This is the Write fields' length limit, and the cut applied to
// both columns' text before it is copied or parsed.
constexpr int kFieldChars = 2;
// Positions are in dialog units, which DialogUnits::rect turns into pixels. Row a sits at y = 20 +
// 14a, so with 12-high fields each row leaves a gap of 2 units.
constexpr int kLabelX = 24;
constexpr int kWriteX = 70;
constexpr int kReadX = 116;
constexpr int kFieldWidth = 30;
constexpr int kFirstRowY = 20;
constexpr int kRowStep = 14;

QString byteText(std::uint8_t value) {
    return QString::fromStdString(registerText(value));
}

}  // namespace

ZN410ALLDlg::ZN410ALLDlg(AllRegsPageData& pageData, QWidget* panel)
    : RegisterPage("MS Shell Dlg", QStringLiteral("All Regs"), panel), data_(pageData) {
    setObjectName(QStringLiteral("allRegsPage"));
    buildRows();
    // This runs after buildRows, which creates the Write fields this fills.
    showWriteColumn(data_.readValues);
}

void ZN410ALLDlg::buildRows() {
    const controls::DialogUnits du(font());
    // The column headings sit at y 6, centred over their 30-wide fields and above the first row at
    // 20.
    const auto heading = [&](const char* text, int x) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(du.rect(x, 6, kFieldWidth, 8));
    };
    heading("Write", kWriteX);
    heading("Read", kReadX);

    for (int a = 0; a < kRegisterCount; ++a) {
        const QString name = QString::fromLatin1(kRegisterNames[a]);
        const int y = kFirstRowY + kRowStep * a;
        auto* label = new QLabel(name, this);
        // Placing the label two units below the field's top centres the 8-high label on the
        // 12-high field.
        label->setGeometry(du.rect(kLabelX, y + 2, 40, 8));

        auto* write = new controls::CTCEdit(this);
        write->setObjectName(QStringLiteral("write") + name);
        write->setAccessibleName(name + QStringLiteral(" Write"));
        write->setAlignment(Qt::AlignCenter);
        write->setUpperCase(true);
        write->setMaxLength(kFieldChars);
        write->setGeometry(du.rect(kWriteX, y, kFieldWidth, 12));
        // The register's address is its row index, written the way registerText writes any byte.
        write->setToolTip(QStringLiteral("The value, two hexadecimal digits, that Write sends to "
                                         "register %1 (address %2)")
                              .arg(name, byteText(static_cast<std::uint8_t>(a))));
        // The buddy lets the label's mnemonic move focus to this field.
        label->setBuddy(write);
        // textChanged also fires for setText, so both the show operations and typing reach edited.
        connect(write, &QLineEdit::textChanged, this, &ZN410ALLDlg::edited);
        writeFields_[a] = write;

        auto* read = new QLineEdit(this);
        read->setObjectName(QStringLiteral("read") + name);
        read->setAccessibleName(name + QStringLiteral(" Read"));
        read->setAlignment(Qt::AlignCenter);
        read->setReadOnly(true);
        read->setGeometry(du.rect(kReadX, y, kFieldWidth, 12));
        read->setToolTip(QStringLiteral("The value of register %1 at the last Read").arg(name));
        readFields_[a] = read;
    }

    auto* sync = new QPushButton(QStringLiteral("Sync"), this);
    sync->setObjectName(QStringLiteral("syncButton"));
    // The button is not auto-default, so taking focus does not make it a default button.
    sync->setAutoDefault(false);
    // The button sits 6 units below the last row. It spans from the Write column's left edge to
    // the Read column's right edge, 116 + 30 - 70 = 76 units wide.
    sync->setGeometry(du.rect(kWriteX, kFirstRowY + kRowStep * kRegisterCount + 6,
                              kReadX + kFieldWidth - kWriteX, 14));
    sync->setToolTip(QStringLiteral("Copies every value read into its Write field"));
    connect(sync, &QPushButton::clicked, this, &ZN410ALLDlg::OnSync);
}

// An empty Read field (no Read since the window was built) leaves its Write
// field as it is.
void ZN410ALLDlg::OnSync() {
    for (int a = 0; a < kRegisterCount; ++a) {
        // The text is cut to the Write fields' two-character limit so the copy fits them.
        const QString text = readFields_[a]->text().left(kFieldChars);
        if (!text.isEmpty()) {
            writeFields_[a]->setText(text);
        }
    }
}

void ZN410ALLDlg::showReadField(int address, std::uint8_t value) {
    readFields_[address]->setText(byteText(value));
}

void ZN410ALLDlg::showReadValues() {
    for (int a = 0; a < kRegisterCount; ++a) {
        // The values come from the page data's stored read values, not from the device.
        showReadField(a, data_.readValues[a]);
    }
}

void ZN410ALLDlg::showWriteField(int address, std::uint8_t value) {
    writeFields_[address]->setText(byteText(value));
}

void ZN410ALLDlg::showWriteColumn(const RegisterBytes& registers) {
    for (int a = 0; a < kRegisterCount; ++a) {
        showWriteField(a, registers[a]);
    }
}

std::uint8_t ZN410ALLDlg::writeFieldValue(int address) const {
    const std::string text = writeFields_[address]->text().left(kFieldChars).toStdString();
    // When leadingHex gives no value, the fallback 0xFFFFFFFF is used, and its low byte is 0xFF.
    // For example, "3F" gives 0x3F.
    return static_cast<std::uint8_t>(numbers::leadingHex(text).value.value_or(0xFFFFFFFF));
}

bool ZN410ALLDlg::showUnsent(const RegisterImage& board) {
    bool any = false;
    for (int a = 0; a < kRegisterCount; ++a) {
        // Each field is compared by the byte writeFieldValue parses from it, against the device's
        // byte at the same address.
        const bool unsent = writeFieldValue(a) != board[a];
        controls::markUnsent(writeFields_[a], unsent);
        // The loop runs past the first difference, so every field's mark is set or cleared on each
        // call.
        any = any || unsent;
    }
    return any;
}

}  // namespace orv::device
