// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAccessible>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <chrono>
#include <cmath>

#include "acquisition_fixture.h"
#include "chart/chart_image.h"
#include "chart/chart_view.h"
#include "chart/swatch.h"
#include "controls/colour_ref.h"
#include "device/panel_data.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::converter;
using test::AcquisitionFixture;

Q_DECLARE_METATYPE(orv::sim::Fault)

namespace {

QByteArray bytesOf(const RawBlock& block) {
    return QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size()));
}

class AcquisitionTest final : public QObject {
    Q_OBJECT
private slots:
    void requestsTheDataCount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << QByteArray::fromHex("55010F002DC3") << "45";
        QTest::newRow("zero") << "0" << QByteArray::fromHex("55010F002DC3") << "45";
        QTest::newRow("45") << "45" << QByteArray::fromHex("55010F002DC3") << "45";
        QTest::newRow("digits then a letter")
            << "1a" << QByteArray::fromHex("55010F0001EF") << "1a";
        QTest::newRow("largest") << "65535" << QByteArray::fromHex("55010FFFFFF2") << "65535";
        // Pasted texts, which typing cannot give.
        QTest::newRow("trailing space") << "100 " << QByteArray::fromHex("55010F00648C") << "100 ";
        QTest::newRow("decimal point") << "4.5" << QByteArray::fromHex("55010F0004EC") << "4.5";
        QTest::newRow("minus sign") << "-5" << QByteArray::fromHex("55010F002DC3") << "45";
        QTest::newRow("space first") << " 12" << QByteArray::fromHex("55010F002DC3") << "45";
    }
    void requestsTheDataCount() {
        QFETCH(QString, text);
        QFETCH(QByteArray, frame);
        QFETCH(QString, shown);
        AcquisitionFixture f;
        f.collect(text);
        QCOMPARE(f.sent(), frame);
        QCOMPARE(f.dataCount()->text(), shown);
        const auto count = std::size_t(std::uint8_t(frame[3])) << 8 | std::uint8_t(frame[4]);
        QCOMPARE(f.data().block.capture.codes.size(), count);
        QCOMPARE(f.panel()->rawBlock().size(), 4 * count);
        QVERIFY(f.prompts.messages.empty());
        QVERIFY(f.control<QPushButton>("startButton")->isEnabled());
        QVERIFY(!f.link.busy());
    }

    void showsTheBlock() {
        AcquisitionFixture f;
        f.collect("100");
        const SampleList& samples = f.data().block.capture.codes;
        QCOMPARE(bytesOf(f.data().block.items), bytesOf(f.panel()->rawBlock()));
        SampleList decoded;
        BuildSampleList(f.panel()->rawBlock(), 100, decoded);
        QCOMPARE(samples, decoded);
        const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
        QCOMPARE(f.field("minimum"), QString::number(*low));
        QCOMPARE(f.field("maximum"), QString::number(*high));
        QCOMPARE(f.field("average"), QString::number(f.data().chart.average));
        QVERIFY(*low < *high);
        QCOMPARE(f.chart()->picture(), f.expectedChart(0));
        QCOMPARE(f.scrollBar()->minimum(), 0);
        QCOMPARE(f.scrollBar()->maximum(), 55);
        QCOMPARE(f.scrollBar()->pageStep(), 45);
    }

    // Each failure keeps the previous block, its statistics and its chart;
    // the raw block holds what arrived of the new request. A block of the
    // wrong length is one: an item sent twice leaves its last item's bytes
    // after the block, a byte dropped leaves the last item short.
    void keepsThePreviousBlockOnFailure_data() {
        QTest::addColumn<sim::Fault>("fault");
        QTest::addColumn<std::string>("text");
        QTest::addColumn<std::string>("caption");
        QTest::addColumn<int>("bytesKept");
        using sim::FaultKind;
        QTest::newRow("bad check bytes at 3 and 7")
            << sim::Fault{.kind = FaultKind::BadChecksum, .items = {3, 7}}
            << std::string("The checksum of item 3 is invalid !") << std::string("Error !") << 180;
        QTest::newRow("silent after 10")
            << sim::Fault{.kind = FaultKind::SilentAfter, .count = 10}
            << std::string("Get item 10 failed !") << std::string("Error !") << 40;
        QTest::newRow("gone after 5")
            << sim::Fault{.kind = FaultKind::HangUpAfter, .count = 5}
            << std::string("Get item 5 failed !") << std::string("Error !") << 20;
        QTest::newRow("item 3 twice")
            << sim::Fault{.kind = FaultKind::DuplicateItem, .items = {3}}
            << std::string("The EVM sent more than the block !") << std::string("Error !") << 180;
        QTest::newRow("a byte of item 3 dropped")
            << sim::Fault{.kind = FaultKind::DroppedByte, .items = {3}}
            << std::string("Get item 44 failed !") << std::string("Error !") << 179;
    }
    void keepsThePreviousBlockOnFailure() {
        QFETCH(sim::Fault, fault);
        QFETCH(std::string, text);
        QFETCH(std::string, caption);
        QFETCH(int, bytesKept);
        AcquisitionFixture f;
        f.collect("20");
        const SampleList before = f.data().block.capture.codes;
        const QImage chart = f.chart()->picture();
        const QString minimum = f.field("minimum");
        f.evm.setFault(fault);
        f.collect("45");
        QCOMPARE(f.prompts.texts(), std::vector<std::string>{text});
        QCOMPARE(f.prompts.messages[0].caption, caption);
        QCOMPARE(f.prompts.messages[0].owner, f.panel());
        QCOMPARE(f.data().block.capture.codes, before);
        QCOMPARE(f.chart()->picture(), chart);
        QCOMPARE(f.field("minimum"), minimum);
        // The raw block belongs to the failed request, filled as far as it came.
        const RawBlock& raw = f.panel()->rawBlock();
        QCOMPARE(raw.size(), std::size_t{180});
        QVERIFY(std::any_of(raw.begin(), raw.begin() + bytesKept, [](auto b) { return b; }));
        QVERIFY(std::all_of(raw.begin() + bytesKept, raw.end(), [](auto b) { return !b; }));
        QCOMPARE(f.scrollBar()->maximum(), 0);
        QCOMPARE(f.progress()->value(), 0);
        QVERIFY(f.control<QPushButton>("startButton")->isEnabled());
    }

    void reportsAnUnsentCommand() {
        AcquisitionFixture f;
        f.link.ClosePort();
        f.collect("45");
        QCOMPARE(f.prompts.texts(), std::vector<std::string>{"Send command failed !"});
        QCOMPARE(f.prompts.messages[0].caption, std::string("Error"));
        QVERIFY(f.data().block.capture.codes.empty());
    }

    // Full only after the last item, empty again when the collection ends.
    void movesTheProgressBar() {
        AcquisitionFixture f;
        f.collect("45");
        QCOMPARE(f.positions.back(), 0);
        QCOMPARE(f.positions[f.positions.size() - 2], 100);
        QVERIFY(
            std::all_of(f.positions.begin(), f.positions.end() - 2, [](int p) { return p < 100; }));

        f.positions.clear();
        f.evm.setFault({.kind = sim::FaultKind::SilentAfter, .count = 30});
        f.collect("45");
        QCOMPARE(f.positions.back(), 0);
        QVERIFY(*std::max_element(f.positions.begin(), f.positions.end()) < 100);
    }

    // While a block arrives the bar tells how many results are in and the
    // time left at the wire's pace (power-on: 30000 SPS, so the wire is the
    // slower): 40 bits a result at 115200 baud, rounded up to the second;
    // as its text and as its accessible description, noted on every turn of
    // the event loop, which the collection lets run every few milliseconds.
    // A new text comes every half second of the block, as the counts it
    // tells show (half a second is 1440 results on the wire), a drain of
    // the events later at most. When the block is in, the bar says nothing
    // again.
    void tellsCountAndTimeLeft() {
        constexpr int kCount = 20000;
        AcquisitionFixture f;
        QProgressBar* bar = f.progress();
        QStringList told;
        bool textMatchesDescription = true;
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            const QString said =
                QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Description);
            if (!said.isEmpty() && (told.isEmpty() || told.back() != said)) {
                told << said;
                textMatchesDescription &= bar->isTextVisible() && bar->text() == said;
            }
        });
        turns.start();
        f.collect(QString::number(kCount));
        turns.stop();
        QCOMPARE(f.data().block.capture.codes.size(), std::size_t{kCount});
        QVERIFY2(told.size() >= 13, qPrintable(QString::number(told.size())));
        QVERIFY(textMatchesDescription);
        const QRegularExpression pattern("^(\\d+) of 20000 results, about (\\d+) s left$");
        int before = 0;
        for (const QString& text : told) {
            const QRegularExpressionMatch match = pattern.match(text);
            QVERIFY2(match.hasMatch(), qPrintable(text));
            const int arrived = match.captured(1).toInt();
            QVERIFY2(arrived > before && arrived < kCount, qPrintable(text));
            const double apart = (arrived - before) * 40 / 115200.0;
            QVERIFY2(before == 0 || (apart >= 0.5 && apart <= 0.5 + 2 * 0.016 + 0.001),
                     qPrintable(text));
            const double left = (kCount - arrived) * 40 / 115200.0;
            QCOMPARE(match.captured(2).toInt(), std::max(1, int(std::ceil(left))));
            before = arrived;
        }
        QCOMPARE(told.front().section(' ', 5, 5), QString("7"));  // 6.94 s for the block
        QVERIFY(bar->accessibleDescription().isEmpty());
        QVERIFY(!bar->isTextVisible());
    }

    // The panel signals the results as they arrive at a display's pace, not
    // the wire's: a second of the link's clock apart (a drain of the events
    // later at most), on a turn of the event loop of its own, the last time
    // with the whole count at once; each time the items so far are those
    // the block ends with.
    void signalsTheResultsAsTheyArrive() {
        constexpr int kCount = 40000;  // 13.9 s on the wire
        AcquisitionFixture f;
        int turn = 0;
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] { ++turn; });
        turns.start();
        struct Arrival {
            int count;
            int turn;
            seams::Clock::TimePoint at;
            QByteArray items;
        };
        std::vector<Arrival> arrivals;
        QObject::connect(f.panel(), &device::ZN410Dlg::resultsArrived, [&](int count) {
            arrivals.push_back(
                {count, turn, f.clock.now(), bytesOf(f.panel()->inFlight().items).left(4 * count)});
        });
        f.collect(QString::number(kCount));
        QCOMPARE(f.data().block.capture.codes.size(), std::size_t{kCount});
        QVERIFY2(arrivals.size() >= 13, qPrintable(QString::number(arrivals.size())));
        QCOMPARE(arrivals.back().count, kCount);
        const QByteArray block = bytesOf(f.data().block.items);
        using std::chrono::milliseconds;
        for (std::size_t k = 0; k < arrivals.size(); ++k) {
            QCOMPARE(arrivals[k].items, block.left(4 * arrivals[k].count));
            if (k > 0) {
                QVERIFY(arrivals[k].count > arrivals[k - 1].count);
            }
            if (k > 0 && k + 1 < arrivals.size()) {
                QVERIFY(arrivals[k].turn > arrivals[k - 1].turn);
                const auto apart = arrivals[k].at - arrivals[k - 1].at;
                QVERIFY2(apart >= milliseconds(1000) && apart <= milliseconds(1000 + 2 * 16),
                         qPrintable(QString::number(
                             std::chrono::duration<double, std::milli>(apart).count())));
            }
        }
    }

    // The whole count is signalled before the check bytes are checked: a
    // block with a bad one is signalled whole, and the message comes after.
    void signalsTheWholeBlockBeforeItsCheck() {
        AcquisitionFixture f;
        f.evm.setFault({.kind = sim::FaultKind::BadChecksum, .items = {3}});
        std::vector<std::size_t> messagesAt;
        int last = 0;
        QObject::connect(f.panel(), &device::ZN410Dlg::resultsArrived, [&](int count) {
            last = count;
            messagesAt.push_back(f.prompts.messages.size());
        });
        f.collect("45");
        QCOMPARE(last, 45);
        QCOMPARE(messagesAt.back(), std::size_t{0});
        QCOMPARE(f.prompts.texts(),
                 std::vector<std::string>{"The checksum of item 3 is invalid !"});
    }

    // After a stop nothing more is signalled, while the rest of the block
    // is waited out, and the bar says nothing.
    void signalsNothingAfterAStop() {
        AcquisitionFixture f;
        std::vector<int> counts;
        std::size_t atStop = 0;
        QObject::connect(f.panel(), &device::ZN410Dlg::resultsArrived, [&](int count) {
            counts.push_back(count);
            if (count >= 500 && atStop == 0) {
                atStop = counts.size();
                f.panel()->requestStop();
            }
        });
        f.collect("8000");
        QVERIFY(atStop > 0);
        QCOMPARE(counts.size(), atStop);
        QVERIFY(counts.back() < 8000);
        QVERIFY(f.data().block.capture.codes.empty());
        QVERIFY(f.progress()->accessibleDescription().isEmpty());
        QVERIFY(!f.progress()->isTextVisible());
    }

    // While a collection runs nothing else may talk to the EVM, and the
    // panel window must stay.
    void refusesWhatWouldDisturbACollection() {
        AcquisitionFixture f;
        const QPointer<device::ZN410Dlg> panel = f.panel();
        bool startEnabled = true;
        f.during([&] {
            startEnabled = f.control<QPushButton>("startButton")->isEnabled();
            for (const char* name :
                 {"writeButton", "readButton", "startButton", "standbyButton", "powerDownButton",
                  "wakeupButton", "onButton", "selfOffsetButton", "setButton", "calReadButton"}) {
                f.control<QAbstractButton>(name)->click();
            }
            f.window.findChild<QPushButton*>("detectEvmButton")->click();
        });
        f.collect("45");
        QVERIFY(f.duringCollection);
        QVERIFY(!startEnabled);
        QCOMPARE(f.sent(), QByteArray::fromHex("55010F002DC3"));
        QCOMPARE(f.panel(), panel.data());
        QCOMPARE(f.data().block.capture.codes.size(), std::size_t{45});
        QVERIFY(f.prompts.messages.empty());
    }

    void closingEndsTheCollectionFirst() {
        AcquisitionFixture f;
        f.during([&] { f.window.close(); });
        f.collect("45");
        QVERIFY(f.duringCollection);
        QVERIFY(!f.window.isVisible());
        QVERIFY(f.data().block.capture.codes.empty());
        QVERIFY(f.prompts.messages.empty());
        QVERIFY(!f.link.busy());
        QCOMPARE(f.progress()->value(), 0);
    }

    // Nothing of the tool removes the panel during a collection; if
    // something did, the collection would end without touching it.
    void aPanelGoneDuringACollectionIsLeftAlone() {
        AcquisitionFixture f;
        f.dataCount()->setText("45");
        device::ZN410Dlg* panel = f.panel();
        f.during([&] { delete panel; });
        panel->StartAcquisition();
        QVERIFY(f.duringCollection);
        QVERIFY(!f.link.busy());
        QVERIFY(f.data().block.capture.codes.empty());
        f.detect();
        QVERIFY(f.panel());
        f.collect("45");
        QCOMPARE(f.data().block.capture.codes.size(), std::size_t{45});
    }

    // A block under a thumb 45 wide: each action ends with the chart drawn
    // from where the thumb stopped, 55 at most in a block of 100.
    void scrollsTheChart_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QList<int>>("actions");
        QTest::addColumn<int>("first");
        using S = QAbstractSlider;
        QTest::newRow("line right") << "100" << QList<int>{S::SliderSingleStepAdd} << 1;
        QTest::newRow("to the end, line right")
            << "100" << QList<int>{S::SliderToMaximum, S::SliderSingleStepAdd} << 55;
        QTest::newRow("right end") << "100" << QList<int>{S::SliderToMaximum} << 55;
        QTest::newRow("page right") << "100" << QList<int>{S::SliderPageStepAdd} << 45;
        QTest::newRow("page right twice")
            << "100" << QList<int>{S::SliderPageStepAdd, S::SliderPageStepAdd} << 54;
        QTest::newRow("page right three times")
            << "100" << QList<int>{S::SliderPageStepAdd, S::SliderPageStepAdd, S::SliderPageStepAdd}
            << 54;
        QTest::newRow("line left at 0") << "100" << QList<int>{S::SliderSingleStepSub} << 0;
        QTest::newRow("page right, left end")
            << "100" << QList<int>{S::SliderPageStepAdd, S::SliderToMinimum} << 0;
        QTest::newRow("page right, shorter than a page")
            << "30" << QList<int>{S::SliderPageStepAdd} << 0;
    }
    void scrollsTheChart() {
        QFETCH(QString, count);
        QFETCH(QList<int>, actions);
        QFETCH(int, first);
        AcquisitionFixture f;
        f.collect(count);
        for (const int action : actions) {
            f.scrollBar()->triggerAction(QAbstractSlider::SliderAction(action));
        }
        QCOMPARE(f.chart()->picture(), f.expectedChart(first));
        QCOMPARE(f.scrollBar()->value(), first);
    }

    void dragsTheThumb() {
        AcquisitionFixture f;
        f.collect("100");
        f.scrollBar()->setSliderDown(true);
        f.scrollBar()->setSliderPosition(55);
        f.scrollBar()->setSliderDown(false);
        QCOMPARE(f.chart()->picture(), f.expectedChart(55));
        QCOMPARE(f.scrollBar()->value(), 55);
    }

    // A paint the window system asks for draws from sample 0 again.
    void repaintStartsAgainAtTheFirstSample() {
        AcquisitionFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.collect("100");
        f.scrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(f.chart()->picture(), f.expectedChart(45));
        // Covered and uncovered again.
        f.panel()->hide();
        f.panel()->show();
        QCoreApplication::processEvents();
        QCOMPARE(f.chart()->picture(), f.expectedChart(0));
        QCOMPARE(f.scrollBar()->value(), 45);
    }

    // The new colour shows on its swatch at once, on the chart next time.
    void choosesASwatchColour() {
        AcquisitionFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.collect("100");
        const QImage chart = f.chart()->picture();
        auto* swatch = f.control<chart::Swatch>("gridColor");
        f.prompts.colourAnswers = {0x00FF00FF};
        QTest::mouseClick(swatch, Qt::LeftButton);
        QCOMPARE(f.prompts.colourChoices.size(), std::size_t{1});
        QCOMPARE(f.prompts.colourChoices[0].initial, 0x008000U);
        QCOMPARE(f.prompts.colourChoices[0].owner, f.panel());
        QCOMPARE(f.panel()->colours().grid, 0x00FF00FFU);
        const QImage painted = swatch->grab().toImage();
        QCOMPARE(controls::toColourRef(painted.pixelColor(painted.rect().center())), 0x00FF00FFU);
        QCOMPARE(f.chart()->picture(), chart);
        f.chart()->repaint();
        QCOMPARE(controls::toColourRef(f.chart()->picture().pixelColor(50, 0)), 0x00FF00FFU);

        QTest::mouseClick(swatch, Qt::LeftButton);  // cancelled
        QCOMPARE(f.prompts.colourChoices.size(), std::size_t{2});
        QCOMPARE(f.panel()->colours().grid, 0x00FF00FFU);
    }
};

}  // namespace

ORV_REGISTER_TEST(AcquisitionTest);
#include "test_acquisition.moc"
