// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>

#include "app/about_dialog.h"
#include "app/version_info.h"
#include "main_window_fixture.h"
#include "missing_tooltips.h"
#include "test_registry.h"

using namespace orv;

class AppTooltipTest final : public QObject {
    Q_OBJECT
private slots:
    // Every control of the main window before any EVM was found, and of the
    // About box, says what it does.
    void everyControlHasATooltip_data() {
        // Each row names the window whose controls are checked: "main" is the fresh window,
        // "failed" is the window after a detection that found nothing, and "about" is the About
        // box.
        QTest::addColumn<QString>("window");
        QTest::newRow("main window, nothing found") << "main";
        QTest::newRow("main window after a failed detection") << "failed";
        QTest::newRow("About box") << "about";
    }
    void everyControlHasATooltip() {
        QFETCH(QString, window);
        test::Window main;
        std::unique_ptr<app::CAboutDlg> about;
        QWidget* shown = &main.window;
        if (window == "failed") {
            QTest::mouseClick(main.detect(), Qt::LeftButton);
            // The detection has to end in "Not Found" first, so the check covers the controls as
            // they are after a failed search.
            QCOMPARE(main.status(), QString("Not Found"));
        } else if (window == "about") {
            // The About box is built from an empty VersionInfo and shown. It is held by the
            // unique_ptr so that it outlives the check below.
            about = std::make_unique<app::CAboutDlg>(app::VersionInfo{});
            about->show();
            shown = about.get();
        }
        // missingTooltips is called a second time only to build the failure message, which lists
        // the offending controls joined by commas.
        QVERIFY2(test::missingTooltips(shown).isEmpty(),
                 qPrintable(test::missingTooltips(shown).join(", ")));
    }
};

ORV_REGISTER_TEST(AppTooltipTest);
#include "test_tooltips.moc"
