// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAccessible>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "characterise_view/cell_shade.h"
#include "converter/registers.h"
#include "noise_table_fixture.h"
#include "sweep_plans.h"
#include "test_registry.h"

using namespace orv;
using characterise::TableFigure;
using test::NoiseTableFixture;

namespace {

// A widget that a compound control is made of (a table's corner button, a
// spin box's field), which the control's own name covers.
bool partOfAnother(const QWidget* widget) {
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(parent) ||
            qobject_cast<const QAbstractSpinBox*>(parent) ||
            qobject_cast<const QComboBox*>(parent)) {
            return true;
        }
    }
    return false;
}

const QString kWrittenBack = QStringLiteral("The registers were written back as they were found.");

class RunTest final : public QObject {
    Q_OBJECT
private slots:
    // The table takes the selection's shape and fills exactly its cells
    // with the core's figures of the same run, in the figure "Show" asks
    // for; the registers the run changed (gain, rate, calibration) are as
    // they were, and the EVM is free again.
    void fillsTheSelectedCells_data() {
        QTest::addColumn<int>("figureCode");
        QTest::newRow("µV RMS") << int(TableFigure::RmsNoiseUv);
        QTest::newRow("effective bits") << int(TableFigure::EffectiveBits);
        QTest::newRow("noise-free bits") << int(TableFigure::NoiseFreeBits);
    }
    void fillsTheSelectedCells() {
        QFETCH(int, figureCode);
        const auto figure = TableFigure(figureCode);
        NoiseTableFixture f;
        const sim::Registers before = f.evm.registers();
        const characterise::SweepPlan plan = test::smallPlan();
        f.run(plan);
        f.show(figure);

        const characterise::SweepOutcome core = test::coreOutcome(plan);
        QCOMPARE(core.cells.size(), std::size_t(4));
        QCOMPARE(f.window->cells().size(), core.cells.size());
        QCOMPARE(f.texts(), NoiseTableFixture::textsOf(plan, core.cells, figure));
        // The cell shows its figure alone; a screen reader and the tooltip
        // get the RMS noise's interval beside it.
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                const QTableWidgetItem* item = f.table()->item(row, column);
                const characterise::NoiseCell* cell = characterise::findCell(
                    core.cells, plan.gains[std::size_t(column)], plan.rates[std::size_t(row)]);
                QVERIFY(cell && cell->rmsNoiseCi95Uv);
                const QString detail = item->data(Qt::AccessibleTextRole).toString();
                QCOMPARE(item->toolTip(), detail);
                QCOMPARE(detail.contains(QString::fromUtf8(" … ")),
                         figure == TableFigure::RmsNoiseUv);
                QVERIFY2(detail.startsWith(item->text()), qPrintable(detail));
                QCOMPARE(detail.toStdString(), characterise::figureWithIntervalText(*cell, figure));
            }
        }
        QCOMPARE(f.table()->horizontalHeaderItem(1)->text(), QString("Gain 64"));
        QCOMPARE(f.table()->verticalHeaderItem(1)->text(), QString("30000 SPS"));
        QCOMPARE(f.status(), "Finished: 4 of 4 cells measured. " + kWrittenBack);
        QVERIFY(f.evm.registers() == before);
        QVERIFY(!f.link.busy());
        QVERIFY(f.prompts.messages.empty());
    }

    // With AIN7's 2.4 V against AINCOM, gain 1 reads within full scale
    // (2.5 V) and gain 64 far past it (39 mV): its cells say "over range"
    // whatever the figure, to a screen reader too, in the worst shade; the
    // gain 1 cells keep their numbers.
    void cellsOverRangeSaySo_data() {
        QTest::addColumn<int>("figureCode");
        QTest::newRow("µV RMS") << int(TableFigure::RmsNoiseUv);
        QTest::newRow("noise-free bits") << int(TableFigure::NoiseFreeBits);
    }
    void cellsOverRangeSaySo() {
        QFETCH(int, figureCode);
        NoiseTableFixture f;
        f.evm.setRegister(orv::converter::MUX, 0x78);
        f.run(test::smallPlan());
        f.show(TableFigure(figureCode));
        QCOMPARE(f.window->cells().size(), std::size_t(4));
        for (int row = 0; row < 2; ++row) {
            const QTableWidgetItem* gain1 = f.table()->item(row, 0);
            QVERIFY(!gain1->text().isEmpty() && gain1->text() != "over range");
            const QTableWidgetItem* gain64 = f.table()->item(row, 1);
            QCOMPARE(gain64->text(), QString("over range"));
            QCOMPARE(gain64->data(Qt::AccessibleTextRole).toString(), QString("over range"));
            QCOMPARE(gain64->background().color(), characterise_view::shadeOf(1.0));
        }
    }

    // During the run the EVM is leased, the selection and Start wait, Stop
    // is there; Stop ends the run in its second cell, leaving the first
    // cell and the registers as they were found.
    void stopLeavesTheCellsMeasured_data() {
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("Stop") << false;
        QTest::newRow("closing the window") << true;
    }
    void stopLeavesTheCellsMeasured() {
        QFETCH(bool, byClosing);
        NoiseTableFixture f;
        f.window->show();
        const sim::Registers before = f.evm.registers();
        bool busyDuring = false;
        bool selectionDuring = true;
        bool startDuring = true;
        f.whenCell("Cell 2 of 4", [&] {
            busyDuring = f.link.busy();
            selectionDuring = f.named<QCheckBox>("64")->isEnabled();
            startDuring = f.named<QPushButton>("Start")->isEnabled();
            if (byClosing) {
                f.window->close();
            } else {
                f.press("Stop");
            }
        });
        const characterise::SweepPlan plan = test::smallPlan();
        f.run(plan);

        QVERIFY(busyDuring);
        QVERIFY(!selectionDuring);
        QVERIFY(!startDuring);
        const characterise::SweepOutcome core = test::coreOutcome(plan);
        QCOMPARE(f.window->cells().size(), std::size_t(1));
        const std::vector<characterise::NoiseCell> first(core.cells.begin(),
                                                         core.cells.begin() + 1);
        QCOMPARE(f.texts(), NoiseTableFixture::textsOf(plan, first, TableFigure::RmsNoiseUv));
        QCOMPARE(f.status(), "Stopped: 1 of 4 cells measured. " + kWrittenBack);
        QVERIFY(f.evm.registers() == before);
        QVERIFY(!f.link.busy());
        QVERIFY(f.named<QPushButton>("Start")->isEnabled());
        QVERIFY(!f.named<QPushButton>("Stop")->isEnabled());
        QCOMPARE(f.window->isVisible(), !byClosing);
    }

    // A window deleted while the user interface runs ends the run once the
    // block in flight is waited out; the run still writes the registers back
    // and frees the EVM, and a failure after that names no window as its
    // owner.
    void aWindowThatGoesAwayEndsTheRun_data() {
        QTest::addColumn<bool>("boardLost");
        QTest::newRow("board there") << false;
        QTest::newRow("board lost too") << true;
    }
    void aWindowThatGoesAwayEndsTheRun() {
        QFETCH(bool, boardLost);
        NoiseTableFixture f;
        const sim::Registers before = f.evm.registers();
        f.whenCell("Cell 2 of 4", [&] {
            QTimer::singleShot(0, [&f, boardLost] {
                delete f.window;
                if (boardLost) {
                    f.bus.unplug(test::kPort);
                }
            });
        });
        f.run(test::smallPlan());
        QVERIFY(!f.window);
        QVERIFY(!f.link.busy());
        if (!boardLost) {
            QVERIFY(f.evm.registers() == before);
            QVERIFY(f.prompts.messages.empty());
        }
        QCOMPARE(f.prompts.messages.empty(), !boardLost);
        for (const auto& message : f.prompts.messages) {
            QVERIFY(message.owner == nullptr);
        }
    }

    // A board lost in the second cell fails the run: the first cell stays,
    // the status line names the cell that failed and each register that
    // could not be written back, with what was found, and the core's
    // message was given.
    void aLostBoardFailsTheRun() {
        NoiseTableFixture f;
        f.whenCell("Cell 2 of 4", [&] { f.bus.unplug(test::kPort); });
        f.run(test::smallPlan());
        QCOMPARE(f.window->cells().size(), std::size_t(1));
        QCOMPARE(f.status(), QString("Failed at gain 64 and 1000 SPS: 1 of 4 cells measured. "
                                     "The registers could not all be written back: ADCON "
                                     "not read (20 found), DRATE not read (F0 found), OFC0 not "
                                     "read (00 found), OFC1 not read (00 found), OFC2 not read "
                                     "(00 found), FSC0 not read (3E found), FSC1 not read (5A "
                                     "found), FSC2 not read (45 found)."));
        QVERIFY(!f.prompts.messages.empty());
        QVERIFY(!f.link.busy());
    }

    // Registers that do not read back as found fail a run that measured
    // every cell: ADCON's writing back refused twice (the four cells' ADCON
    // are writes 1 to 4), the status names it with what it reads and what
    // was found, and the write's own message was given.
    void aRegisterLeftFailsTheRun() {
        NoiseTableFixture f;
        f.evm.setFault(
            {.kind = sim::FaultKind::RefusedWrite, .address = converter::ADCON, .writes = {5, 6}});
        f.run(test::smallPlan());
        QCOMPARE(f.window->cells().size(), std::size_t(4));
        QCOMPARE(f.status(), QString("Failed: 4 of 4 cells measured. The registers could not all "
                                     "be written back: ADCON 26 (20 found)."));
        QCOMPARE(f.prompts.texts(), std::vector<std::string>{"Write register 02 fail !"});
    }

    // The time left counts down on the clock while a cell goes, as the
    // command line's does, and never below what the cells after it take at
    // least: two cells at 2.5 SPS, a result every 0.4 s at the board's pace,
    // the first cell pushed 5 s late as it starts. The second counts down
    // second by second to nothing.
    void theTimeLeftCountsDown() {
        NoiseTableFixture f;
        QStringList shown;
        f.whenCell("Cell 1 of 2", [&] { f.clock.advance(std::chrono::seconds(5)); });
        QObject::connect(f.named<QProgressBar>(QStringLiteral("Cell progress")),
                         &QProgressBar::valueChanged, f.window, [&] {
                             const QString text = f.value(QStringLiteral("Run progress"));
                             if (shown.isEmpty() || shown.back() != text) {
                                 shown << text;
                             }
                         });
        const characterise::SweepPlan plan = test::sweepPlanOf({1, 2}, {2.5}, 16, false);
        f.run(plan);

        const auto timeText = [](int cell, double seconds) {
            return QStringLiteral("Cell %1 of 2, about %2 left")
                .arg(cell)
                .arg(QString::fromStdString(characterise::durationText(seconds)));
        };
        const double whole = characterise::sweepFloorSeconds(plan);
        const double afterFirst = whole - characterise::cellFloorSeconds(plan, 2.5);
        const auto second = std::find_if(shown.begin(), shown.end(), [](const QString& text) {
            return text.startsWith(QStringLiteral("Cell 2 of 2"));
        });
        QVERIFY(second - shown.begin() >= 3);
        const QStringList first(shown.begin(), second);
        const auto secondsIn = [](const QString& text) {
            return text.section(QStringLiteral("about "), 1)
                .section(QLatin1Char(' '), 0, 0)
                .toInt();
        };
        QCOMPARE(first.front(), timeText(1, whole));
        QVERIFY(secondsIn(first[1]) <= secondsIn(first[0]) - 5);
        for (qsizetype i = 1; i < first.size(); ++i) {
            QVERIFY(secondsIn(first[i]) < secondsIn(first[i - 1]));
        }
        QCOMPARE(first.back(), timeText(1, afterFirst));
        QStringList countdown;
        for (int left = int(std::ceil(afterFirst)); left >= 0; --left) {
            countdown << timeText(2, left);
        }
        QCOMPARE(QStringList(second, shown.end()), countdown);
    }

    // Start while another operation holds the EVM does nothing at all.
    void aHeldFlagBlocksStart() {
        NoiseTableFixture f;
        const link::Link::Lease held = f.link.tryLease();
        f.run(test::smallPlan());
        QVERIFY(f.evm.frames().empty());
        QVERIFY(f.window->cells().empty());
        QVERIFY(f.link.busy());
        QCOMPARE(f.status(), QString());
    }

    // Without a detected EVM, Start says so and sends nothing.
    void withoutAnEvmStartSaysSo() {
        NoiseTableFixture f(false);
        f.run(test::smallPlan());
        QVERIFY(f.status().startsWith("No EVM is connected"));
        QCOMPARE(f.bus.openCount(test::kPort), 0);
        QVERIFY(f.window->cells().empty());
        QVERIFY(!f.link.busy());
    }

    // Every control is named for a screen reader; the value displays give
    // their value, and each cell of the table its text, the RMS noise with
    // its interval.
    void everyControlIsNamed() {
        NoiseTableFixture f;
        f.run(test::smallPlan());
        for (QWidget* control : f.window->findChildren<QWidget*>()) {
            const bool isControl =
                qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                qobject_cast<QAbstractSpinBox*>(control) || qobject_cast<QProgressBar*>(control) ||
                qobject_cast<QTableWidget*>(control) ||
                qobject_cast<controls::ValueLabel*>(control);
            if (isControl && !partOfAnother(control)) {
                QVERIFY2(!control->accessibleName().isEmpty(), control->metaObject()->className());
            }
        }
        QAccessibleInterface* estimate =
            QAccessible::queryAccessibleInterface(f.named<controls::ValueLabel>("Estimate"));
        QCOMPARE(estimate->text(QAccessible::Value), f.value("Estimate"));
        QVERIFY(f.value("Estimate").startsWith("At least "));

        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(f.table())->tableInterface();
        QVERIFY(table);
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                QAccessibleInterface* cell = table->cellAt(row, column);
                QVERIFY(!f.table()->item(row, column)->text().isEmpty());
                const QString name = cell->text(QAccessible::Name);
                QVERIFY2(name.startsWith(f.table()->item(row, column)->text() + " (") &&
                             name.contains(QString::fromUtf8(" … ")),
                         qPrintable(name));
            }
        }
    }
};

}  // namespace

ORV_REGISTER_TEST(RunTest);
#include "test_run.moc"
