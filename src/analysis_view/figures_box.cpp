// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis_view/figures_box.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <algorithm>

using namespace orv::converter;

namespace orv::analysis_view {

using analysis::kFigureEntries;

namespace {

// The longest texts the fields are sized for: a mean of nine decimals and
// a tone near full scale at the highest rate. A longer one scrolls in its
// field, and its tooltip shows it whole.
constexpr const char* kWidestTexts[] = {"-2.500000000 V", "15000.000 Hz, -6.02 dBFS"};

}  // namespace

FiguresBox::FiguresBox(QWidget* parent) : QGroupBox(QStringLiteral("Figures"), parent) {
    auto* form = new QFormLayout(this);
    // Eighteen rows: no more room between them than the fields need.
    form->setVerticalSpacing(3);

    warnings_ = new QLabel;
    warnings_->setObjectName(QStringLiteral("warnings"));
    warnings_->setAccessibleName(QStringLiteral("Warnings"));
    warnings_->setTextFormat(Qt::RichText);
    warnings_->setWordWrap(true);
    warnings_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    warnings_->setStyleSheet(
        QStringLiteral("QLabel { color: #8A1C0C; background: #FFF0E0; "
                       "border: 1px solid #E0A070; padding: 4px; }"));
    warnings_->hide();
    form->addRow(warnings_);

    int widest = 0;
    for (const char* text : kWidestTexts) {
        widest = std::max(widest, fontMetrics().horizontalAdvance(QString::fromLatin1(text)));
    }
    for (std::size_t i = 0; i < kFigures; ++i) {
        auto* field = new QLineEdit;
        field->setReadOnly(true);
        field->setAccessibleName(QString::fromLatin1(kFigureEntries[i].name));
        field->setMinimumWidth(widest + 16);
        form->addRow(QString::fromLatin1(kFigureEntries[i].label), field);
        fields_[i] = field;
    }
}

void FiguresBox::showTexts(const analysis::FigureTexts& texts) {
    for (std::size_t i = 0; i < kFigures; ++i) {
        const QString text = QString::fromStdString(texts.*(kFigureEntries[i].text));
        fields_[i]->setText(text);
        fields_[i]->setToolTip(text);
        fields_[i]->setCursorPosition(0);
    }
    // One paragraph a warning, set apart; a screen reader reads one a line.
    QStringList lines;
    QString paragraphs;
    for (const std::string& warning : texts.warnings) {
        const QString line = QString::fromStdString(warning);
        paragraphs += QStringLiteral("<p style=\"margin-top:%1px\">%2</p>")
                          .arg(lines.isEmpty() ? 0 : 6)
                          .arg(line.toHtmlEscaped());
        lines << line;
    }
    warnings_->setText(paragraphs);
    warnings_->setAccessibleDescription(lines.join(QLatin1Char('\n')));
    warnings_->setVisible(!lines.isEmpty());
}

void FiguresBox::clear() {
    showTexts({});
}

}  // namespace orv::analysis_view
