// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTemporaryDir>

#include "characterise_view/noise_table_window.h"
#include "controls/value_label.h"
#include "main_window_fixture.h"
#include "test_registry.h"

using namespace orv;

namespace {

// The main window over a detected EVM with 0 V on AIN0.
struct NoiseTableLink : test::Window {
    explicit NoiseTableLink(const app::VersionResource* version = nullptr) : test::Window(version) {
        bus.addEvm("/dev/ttyS0", sim::EvmConfig{.toneHz = 0.0});
        detect()->click();
    }
    // Opens the Noise Table window on one cell: gain 1 at 30000 SPS, 16
    // results.
    void chooseOneCell() {
        window.OnSysCommand(app::kSysNoiseTable);
        for (const char* gain : {"2", "4", "8", "16", "32", "64"}) {
            tableControl<QCheckBox>(gain)->setChecked(false);
        }
        for (const char* rate : {"10 SPS", "100 SPS", "1000 SPS"}) {
            tableControl<QCheckBox>(rate)->setChecked(false);
        }
        tableControl<QSpinBox>("Results per cell")->setValue(16);
    }
    template <class Control = QWidget>
    Control* panelControl(const char* name) {
        return window.findChild<Control*>(QLatin1String(name));
    }
    // A control of the Noise Table window by its accessible name.
    template <class Control = QWidget>
    Control* tableControl(const QString& name) {
        for (Control* control : window.noiseTableWindow()->findChildren<Control*>()) {
            if (control->accessibleName() == name) {
                return control;
            }
        }
        return nullptr;
    }
};

class NoiseTableLinkTest final : public QObject {
    Q_OBJECT
private slots:
    // One window, made on first use, from the window menu or the panel's
    // button, shown as a window of its own.
    void menuAndButtonOpenOneWindow() {
        NoiseTableLink f;
        QVERIFY(!f.window.noiseTableWindow());
        f.window.OnSysCommand(app::kSysNoiseTable);
        characterise_view::NoiseTableWindow* table = f.window.noiseTableWindow();
        QVERIFY(table && table->isVisible() && table->isWindow());
        QCOMPARE(table->windowTitle(), QString("Noise Table"));
        table->close();
        QVERIFY(!table->isVisible());

        f.panelControl<QPushButton>("noiseTableButton")->click();
        QCOMPARE(f.window.noiseTableWindow(), table);
        QVERIFY(table->isVisible());
    }

    // The button goes where the panel's layout left room: inside the panel,
    // over no other control.
    void buttonSitsInFreeSpace() {
        NoiseTableLink f;
        auto* button = f.panelControl<QPushButton>("noiseTableButton");
        QVERIFY(button);
        QCOMPARE(button->text(), QString("Noise Table"));
        QWidget* panel = f.panelControl("devicePanel");
        QVERIFY(panel->rect().contains(button->geometry()));
        for (auto* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child != button && child->isVisible()) {
                QVERIFY2(!child->geometry().intersects(button->geometry()),
                         qPrintable(child->objectName()));
            }
        }
    }

    // While the run talks to the EVM the panel's collection does nothing;
    // once it has ended the panel collects again.
    void thePanelWaitsForTheRun() {
        NoiseTableLink f;
        f.chooseOneCell();
        f.panelControl<QLineEdit>("dataCount")->setText("20");
        bool busyDuring = false;
        QObject::connect(f.tableControl<QProgressBar>("Cell progress"), &QProgressBar::valueChanged,
                         [&](int value) {
                             if (value > 50 && !busyDuring) {
                                 busyDuring = f.link.busy();
                                 f.panelControl<QPushButton>("startButton")->click();
                             }
                         });
        f.tableControl<QPushButton>("Start")->click();

        QVERIFY(busyDuring);
        QCOMPARE(f.window.noiseTableWindow()->cells().size(), std::size_t(1));
        QVERIFY(f.window.panelData().block.capture.codes.empty());
        QVERIFY(!f.link.busy());
        f.panelControl<QPushButton>("startButton")->click();
        QCOMPARE(f.window.panelData().block.capture.codes.size(), std::size_t(20));
    }

    // The table's files name the program by the version the main window
    // reads, and the port the run measured on.
    void exportsNameTheProgramAndThePort() {
        const app::VersionResource version = test::productVersion2017();
        NoiseTableLink f(&version);
        f.chooseOneCell();
        f.tableControl<QPushButton>("Start")->click();
        QTemporaryDir folder;
        const QString path = QDir::toNativeSeparators(folder.filePath("table.csv"));
        f.prompts.fileAnswers.push_back(path.toStdString());
        f.tableControl<QPushButton>("Export CSV\u2026")->click();

        QVERIFY(f.prompts.messages.empty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("\n# tool: orvellin 2.0.1.7\n# port: /dev/ttyS0\n"), text.data());
    }
};

}  // namespace

ORV_REGISTER_TEST(NoiseTableLinkTest);
#include "test_noise_table_link.moc"
