// SPDX-License-Identifier: GPL-3.0-or-later
// Where the panel's controls sit, in dialog units of the panel's font.

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTabBar>

#include "chart/chart_view.h"
#include "chart/swatch.h"
#include "controls/dialog_units.h"
#include "controls/tc_edit.h"
#include "device/page_controls.h"
#include "device/panel.h"

using namespace orv::controls;

namespace orv::device {

namespace {

constexpr int kPanelWidth = 576;
constexpr int kPanelHeight = 308;

// Inside its one-pixel frame the chart needs its whole grid (x up to 501)
// and the top value number (from y = H - 337): 504 x 339 pixels at least,
// whatever the font makes of its dialog units.
constexpr QRect kChartUnits{228, 38, 337, 207};
constexpr QSize kChartMinimum{504, 339};

// The smallest the tabs' labels are made to fit the tab area.
constexpr double kSmallestTabPoints = 6.0;
constexpr double kTabPointsStep = 0.5;

// Seven tabs share the width of the tab area: the tabs keep the
// application's style with a narrower margin beside their text. One such
// style for each style of the application, made again from its name, lives
// as long as the application.
class CompactTabStyle final : public QProxyStyle {
public:
    explicit CompactTabStyle(const QString& key) : QProxyStyle(key) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) {
            return kTabMargin;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    static constexpr int kTabMargin = 10;
};

// Null for a style that cannot be made again from its name (one the
// program was given as an object), and for one that is itself a proxy (a
// desktop's theme plugin wraps the style it draws with): the style that
// draws the tabs would then never ask ours for the margin, and would cut the
// labels of tabs sized by it. The tabs then take the style as it is.
QStyle* compactTabStyle() {
    static QMap<QString, QPointer<QStyle>> styles;
    const QString name = QApplication::style()->name();
    if (name.isEmpty() || !QStyleFactory::keys().contains(name, Qt::CaseInsensitive) ||
        qobject_cast<const QProxyStyle*>(QApplication::style())) {
        return nullptr;
    }
    QPointer<QStyle>& style = styles[name];
    if (!style) {
        style = new CompactTabStyle(name);
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

void ZN410Dlg::buildControls() {
    const DialogUnits du(font());

    gainList_ = labelled(addList(this, "gainList", du.rect(42, 8, 36, 12)),
                         addLabel(this, "PGA Gain", du.rect(8, 10, 32, 8)));
    dataRateList_ = labelled(addList(this, "dataRateList", du.rect(152, 8, 66, 12)),
                             addLabel(this, "Effective Data Rate", du.rect(84, 10, 66, 8)));

    gainList_->setToolTip(fieldTip(converter::field::kGain));
    dataRateList_->setToolTip(fieldTip(converter::field::kDataRate));

    tab_ = new QTabBar(this);
    tab_->setObjectName(QStringLiteral("tabs"));
    tab_->setAccessibleName(QStringLiteral("Register pages"));
    tab_->setDrawBase(false);
    tab_->setExpanding(false);
    tabArea_ = new QFrame(this);
    tabArea_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);

    writeButton_ = addButton(this, "Write", "writeButton", du.rect(40, 266, 50, 14));
    readButton_ = addButton(this, "Read", "readButton", du.rect(100, 266, 50, 14));
    // Under the page, above "Write": shown while a value differs from the
    // device's, on two lines where it names other pages.
    unsentNote_ = addLabel(this, "Unsent changes: press Write", du.rect(12, 240, 204, 18));
    unsentNote_->setObjectName(QStringLiteral("unsentNote"));
    unsentNote_->setWordWrap(true);
    unsentNote_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    unsentNote_->hide();

    auto* countLabel = addLabel(this, "Data Count", du.rect(8, 290, 40, 8));
    dataCount_ = labelled(new CTCEdit(this), countLabel);
    dataCount_->setObjectName(QStringLiteral("dataCount"));
    dataCount_->setGeometry(du.rect(50, 288, 40, 12));
    startButton_ = addButton(this, "Start get ADC data", "startButton", du.rect(100, 287, 80, 14));
    // In the free space right of the start button, under the tab area.
    analysisButton_ = addButton(this, "Analysis", "analysisButton", du.rect(184, 287, 36, 14));
    // Above it, right of "Read": it only asks for the window, as "Analysis"
    // does, so it keeps no member.
    QPushButton* noiseTable =
        addButton(this, "Noise Table", "noiseTableButton", du.rect(170, 266, 50, 14));
    connect(noiseTable, &QPushButton::clicked, this, &ZN410Dlg::noiseTableRequested);
    writeButton_->setToolTip(QStringLiteral(
        "Sends the shown page's register, then ADCON and DRATE, to the converter; on All Regs, "
        "every Write value"));
    readButton_->setToolTip(
        QStringLiteral("Reads every register of the converter and shows it on the pages"));
    dataCount_->setToolTip(QStringLiteral("How many results Start collects in a block"));
    startButton_->setToolTip(
        QStringLiteral("Collects a block of Data Count results and draws it on the chart"));
    analysisButton_->setToolTip(
        QStringLiteral("Opens the Analysis window on the block on the chart"));
    noiseTable->setToolTip(QStringLiteral(
        "Opens the Noise Table window, which measures the noise at every gain and data rate"));

    buildAcquisitionArea();
    resize(std::max(du.x(kPanelWidth), chart_->geometry().right() + du.x(11)),
           std::max(du.y(kPanelHeight), logFilePath_->geometry().bottom() + du.y(2)));
}

// The tab row is as high as its tabs, so it is placed once they are in; the
// area under it reaches down to the "Write" and "Read" buttons. A style
// whose tabs take more room beside their labels than the tab area has gets
// the labels in a smaller font, down to kSmallestTabPoints, and scroll
// buttons beyond that: a label is never cut.
void ZN410Dlg::fitTabArea() {
    const DialogUnits du(font());
    const int width = du.x(212);
    tab_->setStyle(compactTabStyle());
    QFont labels = font();
    tab_->setFont(labels);
    while (tab_->sizeHint().width() > width &&
           labels.pointSizeF() - kTabPointsStep >= kSmallestTabPoints) {
        labels.setPointSizeF(labels.pointSizeF() - kTabPointsStep);
        tab_->setFont(labels);
    }
    tab_->setUsesScrollButtons(tab_->sizeHint().width() > width);
    tab_->setGeometry(du.x(8), du.y(24), width, tab_->sizeHint().height());
    const int top = tab_->geometry().bottom() + 1;
    tabArea_->setGeometry(du.x(8), top, du.x(212), du.y(260) - top);
}

// Everything right of the tabs; the rows under the chart follow its bottom,
// so that a chart grown to its minimum size pushes them down.
void ZN410Dlg::buildAcquisitionArea() {
    const DialogUnits du(font());

    progress_ =
        labelled(new QProgressBar(this), addLabel(this, "Collecting", du.rect(228, 12, 36, 8)));
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setGeometry(du.rect(266, 11, 299, 10));
    progress_->setToolTip(QStringLiteral("How much of the block has been collected"));

    const QRect chartRect =
        du.rect(kChartUnits.x(), kChartUnits.y(), kChartUnits.width(), kChartUnits.height());
    chart_ = new chart::ChartView(this);
    chart_->setObjectName(QStringLiteral("chartArea"));
    chart_->setAccessibleName(QStringLiteral("Chart"));
    chart_->setToolTip(QStringLiteral("The block's results in codes, first to last"));
    chart_->setGeometry(chartRect.x(), chartRect.y(),
                        std::max(chartRect.width(), kChartMinimum.width()),
                        std::max(chartRect.height(), kChartMinimum.height()));

    int y = chart_->geometry().bottom() + 1 + du.y(2);
    scrollBar_ = new QScrollBar(Qt::Horizontal, this);
    scrollBar_->setObjectName(QStringLiteral("scrollBar"));
    scrollBar_->setAccessibleName(QStringLiteral("Samples"));
    scrollBar_->setToolTip(
        QStringLiteral("Scrolls the chart through a block longer than it shows"));
    scrollBar_->setGeometry(chart_->x(), y, chart_->width(), du.y(10));

    y = scrollBar_->geometry().bottom() + 1 + du.y(6);
    const auto statistic = [&](const char* caption, const char* name, int labelX, int fieldX) {
        QLabel* label =
            addLabel(this, caption, QRect(du.x(labelX), y + du.y(2), du.x(32), du.y(8)));
        return labelled(addReadOnlyField(this, name, QRect(du.x(fieldX), y, du.x(56), du.y(12))),
                        label);
    };
    minimum_ = statistic("Minimum", "minimum", 228, 262);
    maximum_ = statistic("Maximum", "maximum", 326, 360);
    average_ = statistic("Average", "average", 424, 458);
    minimum_->setToolTip(QStringLiteral("The lowest result of the block, in codes"));
    maximum_->setToolTip(QStringLiteral("The highest result of the block, in codes"));
    average_->setToolTip(QStringLiteral("The mean of the block's results, in codes"));

    y += du.y(16);
    const auto swatch = [&](const char* caption, const char* name, const std::uint32_t& colour,
                            int labelX, int labelWidth) {
        QLabel* label =
            addLabel(this, caption, QRect(du.x(labelX), y + du.y(2), du.x(labelWidth), du.y(8)));
        auto* box = labelled(new chart::Swatch(colour, this), label);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(du.x(labelX + labelWidth + 2), y, du.x(20), du.y(12));
        box->setToolTip(QStringLiteral("Click to choose the chart's %1 colour")
                            .arg(QString::fromLatin1(caption).section(' ', 0, -2).toLower()));
        return box;
    };
    swatches_ = {swatch("Scale Color", "scaleColor", colours_.scale, 228, 40),
                 swatch("Grid Color", "gridColor", colours_.grid, 300, 38),
                 swatch("Line chart Color", "lineColor", colours_.line, 370, 58),
                 swatch("Background Color", "backgroundColor", colours_.background, 460, 62)};

    y += du.y(16);
    QLabel* pathLabel =
        addLabel(this, "Log File Path", QRect(du.x(228), y + du.y(2), du.x(46), du.y(8)));
    logFilePath_ = labelled(
        addReadOnlyField(this, "logFilePath", QRect(du.x(276), y, du.x(228), du.y(12))), pathLabel);
    saveFile_ = addButton(this, "Save File", "saveFileButton",
                          QRect(du.x(512), y - du.y(1), du.x(53), du.y(14)));
    logFilePath_->setToolTip(QStringLiteral("The text file Save File last chose for the block"));
    saveFile_->setToolTip(QStringLiteral(
        "Saves the block on the chart to a text file you name, with a raw file beside it"));
}

}  // namespace orv::device
