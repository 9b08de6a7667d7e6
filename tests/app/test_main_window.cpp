// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "analysis_view/analysis_window.h"
#include "app/main_window.h"
#include "app/version_info.h"
#include "characterise_view/noise_table_window.h"
#include "link/link.h"
#include "main_window_fixture.h"
#include "qt_serial/qt_serial_device.h"
#include "recording_prompts.h"
#include "sim_process.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::app;

namespace {

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void selectorOffersTheEvmTable() {
        test::Window w;
        QCOMPARE(w.selector()->count(), 1);
        QCOMPARE(w.selector()->currentText(), QString("VXR5307"));
        QCOMPARE(w.selector()->currentData().toInt(), 1);
        QCOMPARE(w.selector()->accessibleName(), QString("EVM Module"));
    }

    void detectShowsThePortThatAnswered() {
        test::Window w;
        w.bus.addEvm("/dev/ttyS1");
        QTest::mouseClick(w.detect(), Qt::LeftButton);
        QCOMPARE(w.status(), QString("ttyS1"));
        QVERIFY(w.link.isOpen());
        QVERIFY(w.prompts.messages.empty());
    }

    // The scan's message belongs to no window.
    void detectWithoutEvmShowsNotFound() {
        test::Window w;
        QTest::mouseClick(w.detect(), Qt::LeftButton);
        QCOMPARE(w.status(), QString("Not Found"));
        QCOMPARE(w.prompts.texts(), std::vector<std::string>{"Can't find VXR5307 !"});
        QCOMPARE(w.prompts.messages[0].owner, nullptr);
    }

    // The bus refuses a second open of an open port, as the lock file does:
    // a second scan finds the EVM only if the first port was closed.
    void secondPressClosesThePortFirst() {
        test::Window w;
        auto& evm = w.bus.addEvm("/dev/ttyS0");
        QTest::mouseClick(w.detect(), Qt::LeftButton);
        QCOMPARE(w.status(), QString("ttyS0"));
        evm.clearFrames();
        QTest::mouseClick(w.detect(), Qt::LeftButton);
        QCOMPARE(w.status(), QString("ttyS0"));
        QCOMPARE(w.bus.openCount("/dev/ttyS0"), 2);
        // The handshake and the reset, then the new panel's register Read.
        QCOMPARE(evm.frames().size(), std::size_t{2 + 11});
        QCOMPARE(evm.frames()[0][2], std::uint8_t(link::Command::Handshake));
        QCOMPARE(evm.frames()[1][2], std::uint8_t(link::Command::Reset));
    }

    void noSelectionScansWithTypeMinusOneAndSaysNothing() {
        test::Window w;
        auto& evm = w.bus.addEvm("/dev/ttyS0");
        w.selector()->setCurrentIndex(-1);
        QTest::mouseClick(w.detect(), Qt::LeftButton);
        QCOMPARE(w.status(), QString("Not Found"));
        QVERIFY(w.prompts.messages.empty());
        QCOMPARE(evm.frames().at(0)[1], std::uint8_t{0xFF});
    }

    void pressWhileAScanShowsItsMessageIsIgnored() {
        test::Window w;
        int presses = 0;
        w.prompts.whileOpen = [&](const test::RecordedMessage&) {
            if (presses++ == 0) {
                w.detect()->click();
            }
        };
        w.detect()->click();
        QCOMPARE(w.prompts.messages.size(), std::size_t{1});
    }

    // With "Detect EVM" as the default button, Enter would press it and
    // Escape would close the window, were it not for the filter.
    void enterAndEscapeCloseNothing() {
        test::Window w;
        w.bus.addEvm("/dev/ttyS0");
        w.detect()->setDefault(true);
        w.window.activateWindow();
        w.detect()->setFocus();
        for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(&w.window, key);
            QTest::keyClick(w.detect(), key);
            QTest::keyClick(w.selector(), key);
        }
        QVERIFY(w.window.isVisible());
        QCOMPARE(w.status(), QString());  // Enter did not press the focused button
    }

    void windowMenuHasTheSystemCommands() {
        test::Window w;
        const auto* menu = w.window.findChild<QMenu*>("windowMenu");
        QStringList items;
        for (const QAction* action : menu->actions()) {
            items << (action->isSeparator() ? QString("-") : action->text());
        }
        QCOMPARE(items, (QStringList{"&Close", "-", "Load Profile", "Save Profile", "Analysis",
                                     "Open Capture\u2026", "Open Trend\u2026", "Noise Table\u2026",
                                     "-", "&About Orvellin..."}));
        w.window.OnSysCommand(kSysClose | 0x000F);
        QVERIFY(!w.window.isVisible());
    }

    // The menu bar holds every command of the window under its own heading,
    // the window menu's among them, each with a tooltip and a keyboard way.
    void menuBarHoldsTheCommands() {
        test::Window w;
        QStringList menus;
        for (const QAction* heading : w.window.findChild<QMenuBar*>()->actions()) {
            const QMenu* menu = heading->menu();
            QStringList items;
            for (const QAction* action : menu->actions()) {
                if (action->isSeparator()) {
                    continue;
                }
                items << action->text().remove('&') +
                             (action->shortcut().isEmpty()
                                  ? QString()
                                  : " " + action->shortcut().toString(QKeySequence::PortableText));
                QVERIFY2(menu->objectName() == "windowMenu" || !action->toolTip().isEmpty(),
                         qPrintable(action->text()));
            }
            menus << menu->title().remove('&') + ": " + items.join(", ");
        }
        QCOMPARE(
            menus,
            (QStringList{"File: Open Capture… Ctrl+O, Save Capture… Ctrl+S, Load Profile…, "
                         "Save Profile…, Quit Ctrl+Q",
                         "Device: Detect EVM Ctrl+D, Port, Noise Table…",
                         "View: Analysis Ctrl+1, Trend Ctrl+2",
                         "Window: Close, Load Profile, Save Profile, Analysis, Open Capture…, Open "
                         "Trend…, Noise Table…, About Orvellin...",
                         "Help: Manual F1, Keyboard Shortcuts, About Orvellin…"}));
    }

    // The menu bar's commands do what the window's own do.
    void menuCommandsAct_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("opens");
        QTest::newRow("Analysis") << "analysisAction"
                                  << "analysisWindow";
        QTest::newRow("Trend") << "trendAction"
                               << "analysisWindow";
        QTest::newRow("Noise Table") << "noiseTableAction"
                                     << "noiseTableWindow";
        QTest::newRow("Open Capture") << "openCaptureAction"
                                      << "file dialog";
        QTest::newRow("Detect EVM") << "detectEvmAction"
                                    << "panel";
        QTest::newRow("Manual") << "manualAction"
                                << "manualWindow";
        QTest::newRow("Quit") << "quitAction"
                              << "nothing";
    }
    void menuCommandsAct() {
        QFETCH(QString, action);
        QFETCH(QString, opens);
        test::Window w;
        w.bus.addEvm("/dev/ttyS0");
        w.prompts.fileAnswers.push_back(std::nullopt);
        w.window.findChild<QAction*>(action)->trigger();
        if (opens == "analysisWindow") {
            QVERIFY(w.window.analysisWindow() && w.window.analysisWindow()->isVisible());
        } else if (opens == "noiseTableWindow") {
            QVERIFY(w.window.noiseTableWindow() && w.window.noiseTableWindow()->isVisible());
        } else if (opens == "file dialog") {
            QCOMPARE(w.prompts.fileChoices.size(), std::size_t{1});
        } else if (opens == "manualWindow") {
            auto* manual = w.window.findChild<QWidget*>("manualWindow");
            QVERIFY(manual && manual->isVisible());
        } else if (opens == "panel") {
            QCOMPARE(w.status(), QString("ttyS0"));
        } else {
            QVERIFY(!w.window.isVisible());
        }
    }

    // What the panel did is said at the window's foot, and the line, one
    // line high from the start, takes no room from the client: nothing
    // scrolls on a screen that has room for the whole window.
    void statusLineSaysWhatThePanelDid() {
        test::Window w;
        w.bus.addEvm("/dev/ttyS0");
        QTest::mouseClick(w.detect(), Qt::LeftButton);
        auto* line = w.window.findChild<QLabel*>("statusLine");
        auto* scroll = w.window.findChild<QScrollArea*>("clientScroll");
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        const QSize before = scroll->viewport()->size();
        w.window.findChild<QPushButton*>("readButton")->click();
        QCOMPARE(line->text(), QString("Read 11 registers"));
        QCOMPARE(line->accessibleName(), QString("Last action"));
        QCOMPARE(scroll->viewport()->size(), before);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
    }

    // Write and Read from the keyboard, with the focus anywhere in the
    // window: Ctrl+R reads, Ctrl+Return writes the tab in view.
    void panelKeysWriteAndRead() {
        test::Window w;
        w.bus.addEvm("/dev/ttyS0");
        QTest::mouseClick(w.detect(), Qt::LeftButton);
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        auto* line = w.window.findChild<QLabel*>("statusLine");
        QTest::keySequence(&w.window, QKeySequence(Qt::CTRL | Qt::Key_R));
        QCOMPARE(line->text(), QString("Read 11 registers"));
        QTest::keySequence(&w.window, QKeySequence(Qt::CTRL | Qt::Key_Return));
        QVERIFY2(line->text().startsWith("Wrote MUX"), qPrintable(line->text()));
    }

    void titleCarriesTheProductVersion() {
        const VersionResource resource = test::productVersion2017();
        test::Window w(&resource);
        QCOMPARE(w.window.windowTitle(), QString("test_app v2.0.1.7"));
        QVERIFY(w.window.programFolder().ends_with(QDir::separator().toLatin1()));
    }

    void withoutVersionTheTitleAndProgramFolderStayEmpty() {
        test::Window w;
        QCOMPARE(w.window.windowTitle(), QString());
        QCOMPARE(w.window.programFolder(), std::string());
    }

    // The About box is modal: it is read and closed from inside its own loop.
    // The logo's strip takes the window's lightness: a dark palette gives a
    // dark strip whose letters are the palette's light text.
    void logoFollowsThePalette_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << QColor(0xef, 0xef, 0xef) << QColor(Qt::black);
        QTest::newRow("dark") << QColor(0x2a, 0x2a, 0x2e) << QColor(0xee, 0xee, 0xee);
    }
    void logoFollowsThePalette() {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        test::Window w;
        QPalette palette = w.window.palette();
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, text);
        w.window.setPalette(palette);
        const QImage logo = w.window.findChild<QLabel*>("logo")->pixmap().toImage();
        const bool dark = window.lightness() < 128;
        // The ground, right of the letters, and the lightest or darkest
        // pixel of the letters against it.
        const QColor ground = logo.pixelColor(logo.width() - 4, logo.height() / 2);
        QCOMPARE(ground.lightness() < 128, dark);
        int extreme = dark ? 0 : 255;
        for (int x = 64; x < 250; ++x) {
            for (int y = 0; y < logo.height(); ++y) {
                const int l = logo.pixelColor(x, y).lightness();
                extreme = dark ? std::max(extreme, l) : std::min(extreme, l);
            }
        }
        QVERIFY2(
            std::abs(extreme - ground.lightness()) > 100,
            qPrintable(QString("letters %1 on ground %2").arg(extreme).arg(ground.lightness())));
    }

    void aboutCommandShowsTheVersion() {
        const VersionResource resource = test::productVersion2017();
        test::Window w(&resource);
        COrvellinDlg& window = w.window;
        QString versionLine;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(box);
            versionLine = box->findChild<QLabel*>("versionLine")->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QAction* about = window.findChild<QMenu*>("windowMenu")->actions().last();
        about->trigger();
        QCOMPARE(versionLine, QString("AP Version : 2.0.1.7_x"));
        QVERIFY(window.isVisible());
    }

    void findsTheSimulatorThroughTheRealSerialPort() {
        test::SimProcess simulator;
        QVERIFY(!simulator.path().isEmpty());
        seams::SystemClock clock;
        test::RecordingPrompts prompts;
        link::Link link(
            {"/dev/orvellin-no-such-port", simulator.port()},
            [] { return std::make_unique<qt_serial::QtSerialDevice>(); }, clock);
        COrvellinDlg window(link, prompts);
        window.findChild<QPushButton*>("detectEvmButton")->click();
        QCOMPARE(window.findChild<QLabel*>("portStatus")->text(),
                 QString(simulator.path()).remove("/dev/"));
        QVERIFY(prompts.messages.empty());
    }
};

}  // namespace

ORV_REGISTER_TEST(MainWindowTest);

#include "test_main_window.moc"
