// SPDX-License-Identifier: GPL-3.0-or-later
#include <qcustomplot.h>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "test_registry.h"
#include "window_fixture.h"

using namespace orv;
using test::WindowFixture;

namespace {

const analysis::Scale kCollected{1, 30000.0, 2.5};

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window shown at its usual size with a block, so that its plots
// have their place on screen.
struct ShownFixture : WindowFixture {
    explicit ShownFixture(std::vector<std::int32_t> codes, analysis::Scale scale = kCollected) {
        window.showBlock(std::move(codes), scale, QStringLiteral("Collected 2026-12-11 14:05:09"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QCustomPlot* plot(const QString& name) { return named<QCustomPlot>(name); }
    void showView(int index) { window.findChild<QTabWidget*>()->setCurrentIndex(index); }
    void click(const char* button) {
        QTest::mouseClick(window.findChild<QPushButton*>(button), Qt::LeftButton);
    }
    // Moves the mouse over the block plot to sample `number` at `code`.
    QString cursorAt(double number, double code) {
        QCustomPlot* block = plot("Block plot");
        block->replot();
        const QPoint at(int(block->xAxis->coordToPixel(number)),
                        int(block->yAxis->coordToPixel(code)));
        QTest::mouseMove(block, at);
        return named<QLineEdit>("Cursor")->text();
    }
};

class ViewsTest final : public QObject {
    Q_OBJECT
private slots:
    // "Save View…" asks for a file of the three kinds and writes the view
    // in sight in the kind its extension names.
    void savesTheViewByExtension_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("signature");
        QTest::newRow("block as PNG") << 0 << "block.png" << QByteArray("\x89PNG\r\n\x1a\n");
        QTest::newRow("histogram as SVG") << 1 << "histogram.svg" << QByteArray("<svg");
        QTest::newRow("spectrum as PDF") << 2 << "spectrum.pdf" << QByteArray("%PDF");
        QTest::newRow("upper-case extension")
            << 2 << "SPECTRUM.PNG" << QByteArray("\x89PNG\r\n\x1a\n");
    }
    void savesTheViewByExtension() {
        QFETCH(int, view);
        QFETCH(QString, name);
        QFETCH(QByteArray, signature);
        ShownFixture f(test::toneBlock(4096, 37.3, 4e6));
        f.showView(view);
        QTemporaryDir folder;
        const QString path = QDir::toNativeSeparators(folder.filePath(name));
        f.prompts.fileAnswers.push_back(path.toStdString());
        f.click("saveView");

        QCOMPARE(f.prompts.fileChoices.size(), std::size_t(1));
        const seams::FileRequest& request = f.prompts.fileChoices[0].request;
        QVERIFY(request.kind == seams::FileRequest::Kind::Save);
        QVERIFY(request.confirmOverwrite);
        QStringList patterns;
        for (const seams::FileFilter& filter : request.filters) {
            patterns << QString::fromStdString(filter.pattern);
        }
        QCOMPARE(patterns, QStringList({"*.png", "*.svg", "*.pdf"}));
        const QByteArray saved = contents(path);
        QVERIFY(saved.size() > 1000);
        if (signature == "<svg") {
            QVERIFY(saved.contains(signature));
        } else {
            QVERIFY(saved.startsWith(signature));
        }
        QVERIFY(f.prompts.messages.empty());
    }

    // A file that cannot be written, or of a kind the view cannot be saved
    // as, is named in an error message; nothing is left behind.
    void aFailedSaveSaysSo_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("PNG in a missing folder") << "missing/view.png";
        QTest::newRow("SVG in a missing folder") << "missing/view.svg";
        QTest::newRow("PDF in a missing folder") << "missing/view.pdf";
        QTest::newRow("unknown kind") << "view.bmp";
    }
    void aFailedSaveSaysSo() {
        QFETCH(QString, name);
        ShownFixture f(test::toneBlock(4096, 37.3, 4e6));
        QTemporaryDir folder;
        const std::string path = QDir::toNativeSeparators(folder.filePath(name)).toStdString();
        f.prompts.fileAnswers.push_back(path);
        f.click("saveView");

        QCOMPARE(f.prompts.messages.size(), std::size_t(1));
        const test::RecordedMessage& message = f.prompts.messages[0];
        QVERIFY(message.text.find(path) != std::string::npos);
        QCOMPARE(message.caption, std::string("Analysis"));
        QVERIFY(message.icon == seams::MessageIcon::Error);
        QVERIFY(QDir(folder.path()).isEmpty());
    }

    void cancellingTheSaveDoesNothing() {
        ShownFixture f(test::toneBlock(4096, 37.3, 4e6));
        f.click("saveView");
        QCOMPARE(f.prompts.fileChoices.size(), std::size_t(1));
        QVERIFY(f.prompts.messages.empty());
    }

    // The clipboard gets every figure as the window shows it, one line
    // each, named as its label names it.
    void copyFiguresPutsTheReportOnTheClipboard() {
        ShownFixture f(test::toneBlock(4096, 37.3, 4e6));
        QGuiApplication::clipboard()->clear();
        f.click("copyFigures");
        const QString report = QGuiApplication::clipboard()->text();
        QVERIFY(report.endsWith('\n'));
        const QStringList lines = report.split('\n');
        const std::pair<const char*, const char*> figures[] = {
            {"Samples", "Samples"},
            {"Mean", "Mean"},
            {"Mean (codes)", "Mean Code"},
            {"RMS Noise", "RMS Noise"},
            {"SNR", "SNR"},
            {"ENOB (from SINAD)", "ENOB"},
            {"Sine Fit Amplitude", "Sine Fit Amplitude"}};
        for (const auto& [label, name] : figures) {
            const QString line = QString::fromLatin1(label) + ": " + f.figure(name);
            QVERIFY2(lines.contains(line), qPrintable(line));
        }
    }

    // The cursor reads the sample under the mouse: number (from 1), code
    // and volts (2^22 codes: 2.5 V at gain 1, 1.25 V at gain 2); nothing
    // outside the plotted block.
    void cursorReadsTheSampleUnderTheMouse() {
        ShownFixture f({0, -1000, test::kQuarterScale, 1000, 7});
        QCOMPARE(f.cursorAt(3, test::kQuarterScale),
                 QStringLiteral("Sample 3: code 4194304, 2.5000000 V"));
        QCOMPARE(f.cursorAt(2.2, 0), QStringLiteral("Sample 2: code -1000, -596.046 µV"));
        f.chooseGain(2);
        QCOMPARE(f.cursorAt(3, 0), QStringLiteral("Sample 3: code 4194304, 1.2500000 V"));
        QCOMPARE(f.cursorAt(5.4, 0), QStringLiteral("Sample 5: code 7, 2.086 µV"));
        QCOMPARE(f.cursorAt(0.3, 0), QString());
    }

    // A block of more results than the Block plot has pixel columns draws
    // no more points than two a column, yet as drawn on the screen each
    // pixel column is a solid stroke from its least to its greatest result
    // (a one-result spike included), as QCustomPlot's own pixel of each
    // result and code tells: no beat pattern, no gaps. Zoomed in to fewer
    // results than columns, every result in view is drawn at its number.
    // The view is zoomed as the wheel and Reset View do, by its range.
    void theBlockViewThinsToItsPixels_data() {
        QTest::addColumn<double>("first");  // the view's range, in sample numbers
        QTest::addColumn<double>("last");
        QTest::newRow("the whole block") << 0.0 << 45656.0;
        QTest::newRow("a third of it") << 15000.5 << 30000.5;
        QTest::newRow("around the spike, fewer results than columns") << 19950.2 << 20050.7;
    }
    void theBlockViewThinsToItsPixels() {
        QFETCH(double, first);
        QFETCH(double, last);
        constexpr std::size_t kCount = 45655;
        constexpr std::size_t kSpike = 20001;  // its number
        // A tone of about 30 results a period, which beats against the
        // pixel columns when drawn result by result.
        std::vector<std::int32_t> codes = test::toneBlock(kCount, 1522.3, 3.0e6);
        for (std::size_t i = 0; i < kCount; ++i) {
            codes[i] += std::int32_t((i * 7919) % 2001) - 1000;  // noise of ±1000 codes
        }
        codes[kSpike - 1] = 8000000;
        ShownFixture f(codes);
        QCustomPlot* block = f.plot("Block plot");
        block->xAxis->setRange(first, last);
        block->yAxis->setRange(-8.5e6, 8.5e6);
        block->replot();
        const QImage drawn = block->grab().toImage();

        // Each result in view by the pixel QCustomPlot draws it at.
        const QRect area = block->axisRect()->rect();
        std::map<int, std::pair<int, int>> rows;  // pixel column: top and bottom row
        std::size_t inView = 0;
        for (std::size_t n = 1; n <= kCount; ++n) {
            if (double(n) < first || double(n) > last) {
                continue;
            }
            ++inView;
            const int x = int(std::floor(block->xAxis->coordToPixel(double(n))));
            const int y = int(std::lround(block->yAxis->coordToPixel(codes[n - 1])));
            auto [at, fresh] = rows.try_emplace(x, y, y);
            at->second = {std::min(at->second.first, y), std::max(at->second.second, y)};
        }
        QCPGraph* graph = block->graph(0);
        if (inView > std::size_t(2 * area.width())) {
            QVERIFY2(graph->dataCount() <= 2 * area.width() + 4,
                     qPrintable(QStringLiteral("%1 points for %2 columns")
                                    .arg(graph->dataCount())
                                    .arg(area.width())));
        } else {
            std::size_t drawnInView = 0;
            for (const QCPGraphData& point : *graph->data()) {
                const auto number = std::size_t(point.key);
                QCOMPARE(point.key, double(number));
                QCOMPARE(point.value, double(codes[number - 1]));
                drawnInView += point.key >= first && point.key <= last;
            }
            QCOMPARE(drawnInView, inView);
        }
        // On the screen: each column's span is drawn in the trace's colour,
        // a result a pixel off at most (where its column's stroke stands,
        // as the painter rounds), and each column is one solid stroke, at
        // least nine tenths of the least span around it; the few columns
        // at the edges (where the ticks and the markers stand) left out.
        const QColor trace = graph->pen().color();
        const auto isTrace = [&](int x, int y) { return drawn.pixelColor(x, y) == trace; };
        const auto near = [&](int x, int y) {
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if (isTrace(x + dx, y + dy)) {
                        return true;
                    }
                }
            }
            return false;
        };
        const auto height = [&](int x) {
            const auto at = rows.find(x);
            return at == rows.end() ? 0 : at->second.second - at->second.first + 1;
        };
        for (const auto& [x, span] : rows) {
            if (x <= area.left() + 6 || x >= area.right() - 6) {
                continue;
            }
            for (int y = span.first; y <= span.second; ++y) {
                QVERIFY2(near(x, y), qPrintable(QStringLiteral("column %1, row %2").arg(x).arg(y)));
            }
            int stroke = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                stroke += isTrace(x, y);
            }
            const int least = std::min({height(x - 1), height(x), height(x + 1)});
            QVERIFY2(10 * stroke >= 9 * least,
                     qPrintable(QStringLiteral("column %1: %2 rows drawn of %3")
                                    .arg(x)
                                    .arg(stroke)
                                    .arg(least)));
        }
        if (double(kSpike) >= first && double(kSpike) <= last) {
            const int x = int(std::floor(block->xAxis->coordToPixel(double(kSpike))));
            const int top = int(std::lround(block->yAxis->coordToPixel(8000000.0)));
            QVERIFY(near(x, top));
        }
    }

    // The volts axis follows the codes axis through zooms and Vref
    // changes; the plotted codes stay as they were.
    void voltsAxisFollowsTheScale() {
        ShownFixture f(test::alternatingBlock(2000, 0, 1000));
        QTest::mouseClick(f.window.findChild<QRadioButton*>("voltsAxis"), Qt::LeftButton);
        QCustomPlot* block = f.plot("Block plot");
        QCPAxis* volts = block->axisRect()->axes(QCPAxis::atLeft).value(1);
        QVERIFY(volts && volts->visible() && !block->yAxis->visible());
        QCOMPARE(volts->label(), QStringLiteral("Input (µV)"));
        block->yAxis->setRange(-1000, 1000);
        QVERIFY(qAbs(volts->range().upper - 1000 * test::kMicrovoltsPerCode) < 1e-6);
        // At Vref 5 V the block reaches 1.19 mV: the unit goes with it.
        f.typeVref("5");
        QCOMPARE(volts->label(), QStringLiteral("Input (mV)"));
        QVERIFY(qAbs(volts->range().upper - 2 * test::kMicrovoltsPerCode) < 1e-9);
        QCOMPARE(block->graph(0)->data()->at(1)->value, 1000.0);
    }

    // A tone of 64 cycles in 4096 samples sits at bin 64: at 1000 SPS
    // 15.625 Hz, at an unknown rate 64/4096 cycles per sample; its third
    // harmonic is marked too.
    void spectrumFollowsTheDataRate() {
        ShownFixture f(test::toneBlock(4096, 64, 4e6, 4e3), {1, 1000.0, 2.5});
        f.showView(2);
        QCustomPlot* spectrum = f.plot("Spectrum plot");
        const auto markAt = [&](const QString& text) {
            for (int i = 0; i < spectrum->itemCount(); ++i) {
                auto* item = qobject_cast<QCPItemText*>(spectrum->item(i));
                if (item && item->visible() && item->text() == text) {
                    return item->position->key();
                }
            }
            return -1.0;
        };
        QCOMPARE(markAt("F"), 15.625);
        QCOMPARE(markAt("3"), 3 * 15.625);
        QCOMPARE(spectrum->xAxis->label(), QStringLiteral("Frequency (Hz)"));
        QComboBox* rate = f.named<QComboBox>("Data rate");
        rate->setCurrentIndex(rate->findText("Unknown"));
        QCOMPARE(markAt("F"), 64.0 / 4096);
        QCOMPARE(spectrum->xAxis->label(), QStringLiteral("Frequency (cycles/sample)"));
        // A logarithmic axis leaves out bin 0.
        QTest::mouseClick(f.window.findChild<QRadioButton*>("logFrequency"), Qt::LeftButton);
        QCOMPARE(spectrum->xAxis->scaleType(), QCPAxis::stLogarithmic);
        QCOMPARE(spectrum->graph(0)->data()->begin()->key, 1.0 / 4096);
        QTest::mouseClick(f.window.findChild<QRadioButton*>("linearFrequency"), Qt::LeftButton);
        QCOMPARE(spectrum->graph(0)->data()->begin()->key, 0.0);
    }

    // White noise of sigma codes has the density sigma / sqrt(fs / 2): the
    // curve's median and its dashed figure line read it in nV/sqrt(Hz)
    // under each window, and per sqrt(cycle/sample), sigma sqrt(2), at an
    // unknown rate; a new gain rescales it. The plot's description states
    // the figure. A block too short to average shows no curve, and says why.
    void densityOfWhiteNoise() {
        constexpr double kSigma = 100.0;
        std::mt19937 random(7);
        std::normal_distribution<double> normal(0.0, kSigma);
        std::vector<std::int32_t> codes(65535);
        for (std::int32_t& code : codes) {
            code = std::int32_t(std::lround(normal(random)));
        }
        ShownFixture f(codes, {1, 1000.0, 2.5});
        f.showView(2);
        QCustomPlot* spectrum = f.plot("Spectrum plot");
        QComboBox* shows = f.named<QComboBox>("Spectrum shows");
        QComboBox* window = f.named<QComboBox>("Density window");
        QVERIFY(shows && window);
        QVERIFY(!window->isVisible());
        shows->setCurrentIndex(shows->findText("Noise density"));
        QVERIFY(window->isVisible());
        QCOMPARE(spectrum->xAxis->scaleType(), QCPAxis::stLogarithmic);
        QCOMPARE(spectrum->yAxis->label(), QStringLiteral("Noise density (nV/\u221AHz)"));

        const auto median = [&](const QCPGraph* graph) {
            std::vector<double> values;
            for (const QCPGraphData& point : *graph->data()) {
                values.push_back(point.value);
            }
            if (values.empty()) {
                return 0.0;
            }
            std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
            return values[values.size() / 2];
        };
        const auto near = [](double value, double truth, double tolerance) {
            return std::abs(value / truth - 1.0) < tolerance;
        };
        const double nvPerRootHz = kSigma * test::kMicrovoltsPerCode * 1e3 / std::sqrt(500.0);
        const double figure = test::numberIn(f.figure("Noise Density"));
        QVERIFY2(near(figure, nvPerRootHz, 0.03), qPrintable(f.figure("Noise Density")));
        QVERIFY2(spectrum->accessibleDescription().contains(f.figure("Noise Density")),
                 qPrintable(spectrum->accessibleDescription()));
        const QCPGraph* curve = spectrum->graph(0);
        const QCPGraph* line = spectrum->graph(2);
        QVERIFY(line->visible());
        QVERIFY(qAbs(line->data()->begin()->value / figure - 1.0) < 0.001);
        for (int choice = 0; choice < window->count(); ++choice) {
            window->setCurrentIndex(choice);
            // A chi-square's median is a little under its mean.
            QVERIFY2(near(median(curve), nvPerRootHz, 0.04),
                     qPrintable(window->currentText() + ": " + QString::number(median(curve))));
        }
        window->setCurrentIndex(0);
        const double atGainOne = median(curve);
        f.chooseGain(4);
        QVERIFY(near(median(curve), atGainOne / 4.0, 1e-9));
        f.chooseGain(1);
        f.chooseRate(0.0);
        QCOMPARE(spectrum->yAxis->label(),
                 QStringLiteral("Noise density (nV/\u221A(cycle/sample))"));
        QVERIFY(
            near(median(curve), kSigma * test::kMicrovoltsPerCode * 1e3 * std::sqrt(2.0), 0.04));
        QVERIFY2(spectrum->accessibleDescription().contains("nV/\u221A(cycle/sample)"),
                 qPrintable(spectrum->accessibleDescription()));

        f.window.showBlock(std::vector<std::int32_t>(codes.begin(), codes.begin() + 50),
                           analysis::Scale{1, 1000.0, 2.5}, "Short");
        QCOMPARE(curve->dataCount(), 0);
        QVERIFY2(spectrum->accessibleDescription().startsWith("No noise density: too few results"),
                 qPrintable(spectrum->accessibleDescription()));
    }

    // Tick labels use a point under a locale with a decimal comma.
    void ticksReadTheSameInAnyLocale() {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        {
            // +-1 code: ticks of tenths of a microvolt.
            ShownFixture f(test::alternatingBlock(2000, 0, 1));
            f.showView(1);
            QCustomPlot* histogram = f.plot("Histogram plot");
            histogram->replot();
            const QString labels = histogram->xAxis2->tickVectorLabels().join(' ');
            QVERIFY2(labels.contains('.') && !labels.contains(','), qPrintable(labels));
        }
        QLocale::setDefault(before);
    }

    // Clearing leaves nothing to plot, save or copy.
    void clearingEmptiesTheViews() {
        ShownFixture f(test::toneBlock(4096, 37.3, 4e6));
        f.window.clearBlock();
        for (const char* name : {"Block plot", "Histogram plot", "Spectrum plot"}) {
            QCustomPlot* plot = f.plot(name);
            for (int i = 0; i < plot->plottableCount(); ++i) {
                QCOMPARE(plot->plottable(i)->interface1D()->dataCount(), 0);
            }
        }
        QVERIFY(!f.window.findChild<QPushButton*>("saveView")->isEnabled());
        QVERIFY(!f.window.findChild<QPushButton*>("copyFigures")->isEnabled());
    }
};

}  // namespace

ORV_REGISTER_TEST(ViewsTest);

#include "test_views.moc"
