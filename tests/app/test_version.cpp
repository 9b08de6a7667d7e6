// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "app/about_dialog.h"
#include "app/version_info.h"
#include "app/version_title.h"

using namespace orv;
using namespace orv::app;

// These declarations let the three types serve as QTest data columns and be taken out with QFETCH.
Q_DECLARE_METATYPE(app::FixedVersion)
Q_DECLARE_METATYPE(app::VersionResource)
Q_DECLARE_METATYPE(app::VersionInfo)

namespace {

// Product version `major.minor.build.revision` as a fixed info's two words.
FixedVersion productVersion(unsigned major, unsigned minor, unsigned build, unsigned revision) {
    return {.productVersionMS = major << 16 | minor, .productVersionLS = build << 16 | revision};
}

// Two string tables, German first; the translation table decides which one
// is read.
VersionResource twoLanguages(std::vector<Translation> translations) {
    // The decoy table sits under key 040904b0 and the German one under 040704e4. Each key is the
    // language followed by the code page, so translation {0x0407, 0x04E4} selects "040704e4".
    return {productVersion(2, 0, 1, 7),
            std::move(translations),
            {{"040904b0", {{"CompanyName", "Decoy Inc."}, {"ProductVersion", "9.9.9.9_decoy"}}},
             {"040704e4", {{"CompanyName", "Orvellin GmbH"}, {"ProductVersion", "2.0.1.7_de"}}}}};
}

// There is one translation, 0409/04B0, and its table sets both strings to the same value, so a
// single row checks both fields.
VersionResource oneString(const std::string& value) {
    return {productVersion(2, 0, 1, 7),
            {{0x0409, 0x04B0}},
            {{"040904b0", {{"CompanyName", value}, {"ProductVersion", value}}}}};
}

// None of these values appears in any resource, so a test can see whether a read overwrote them or
// left them in place.
const VersionInfo kStale{9, 9, 9, 9, "stale company", "stale version"};

class VersionTest : public QObject {
    Q_OBJECT
private slots:
    void titleShowsTheProductVersion_data() {
        QTest::addColumn<FixedVersion>("fixed");
        QTest::addColumn<QString>("title");
        FixedVersion different = productVersion(2, 0, 1, 7);
        different.fileVersionMS = 9 << 16 | 8;
        different.fileVersionLS = 7 << 16 | 6;
        QTest::newRow("file version differs") << different << "orvellin v2.0.1.7";
        // 65535 is the largest value a 16-bit half can hold; the title prints each half as an
        // unsigned decimal.
        QTest::newRow("top of every word")
            << productVersion(65535, 0, 65534, 1) << "orvellin v65535.0.65534.1";
    }
    void titleShowsTheProductVersion() {
        QFETCH(FixedVersion, fixed);
        QFETCH(QString, title);
        // Only the fixed part is set, with no translations and no string tables, yet the read
        // still returns 0.
        VersionResource resource;
        resource.fixed = fixed;
        VersionInfo info;
        QCOMPARE(ReadVersionInfo(&resource, info), 0);
        QCOMPARE(QString::fromStdString(windowTitle("orvellin", info)), title);
    }

    void stringsComeFromTheFirstTranslation_data() {
        QTest::addColumn<VersionResource>("resource");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("product");
        // Both rows use the same two tables and only swap the order of the translations, so the
        // first translation alone decides which table is read.
        QTest::newRow("0407/04E4 first")
            << twoLanguages({{0x0407, 0x04E4}, {0x0409, 0x04B0}}) << "Orvellin GmbH"
            << "2.0.1.7_de";
        QTest::newRow("0409/04B0 first")
            << twoLanguages({{0x0409, 0x04B0}, {0x0407, 0x04E4}}) << "Decoy Inc."
            << "9.9.9.9_decoy";
    }
    void stringsComeFromTheFirstTranslation() {
        QFETCH(VersionResource, resource);
        QFETCH(QString, company);
        QFETCH(QString, product);
        VersionInfo info;
        QCOMPARE(ReadVersionInfo(&resource, info), 0);
        QCOMPARE(QString::fromStdString(info.companyName), company);
        QCOMPARE(QString::fromStdString(info.productVersion), product);
    }

    // Missing strings read as empty, even over a VersionInfo read before;
    // the numbers are read all the same.
    void missingStringsStayEmpty_data() {
        QTest::addColumn<VersionResource>("resource");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("product");
        // The first row has an empty translation list. The second names 0411/04B0, for which no
        // table "041104b0" exists.
        QTest::newRow("no translation table") << twoLanguages({}) << ""
                                              << "";
        QTest::newRow("no table for the translation") << twoLanguages({{0x0411, 0x04B0}}) << ""
                                                      << "";
        VersionResource noProduct = oneString("Orvellin developers");
        // pop_back drops ProductVersion, the second of the two strings that oneString writes, and
        // leaves CompanyName.
        noProduct.stringTables[0].strings.pop_back();
        QTest::newRow("no ProductVersion") << noProduct << "Orvellin developers"
                                           << "";
    }
    void missingStringsStayEmpty() {
        QFETCH(VersionResource, resource);
        QFETCH(QString, company);
        QFETCH(QString, product);
        // Starting from kStale makes an empty result prove that the stale strings were cleared,
        // not just never set.
        VersionInfo info = kStale;
        QCOMPARE(ReadVersionInfo(&resource, info), 0);
        QCOMPARE(QString::fromStdString(info.companyName), company);
        QCOMPARE(QString::fromStdString(info.productVersion), product);
        QCOMPARE(windowTitle("orvellin", info), windowTitle("orvellin", {2, 0, 1, 7, {}, {}}));
    }

    void withoutResourceNothingIsRead() {
        VersionInfo info = kStale;
        // A null resource yields kErrorResourceTypeNotFound and leaves every field of info as it
        // was.
        QCOMPARE(ReadVersionInfo(nullptr, info), kErrorResourceTypeNotFound);
        QCOMPARE(info.major, std::uint16_t{9});
        QCOMPARE(info.companyName, kStale.companyName);
        QCOMPARE(info.productVersion, kStale.productVersion);

        VersionInfo fresh;
        // With a third argument, the null-resource call returns that value, here 1814, and a
        // default VersionInfo stays all zero and empty.
        QCOMPARE(ReadVersionInfo(nullptr, fresh, 1814), 1814);
        QCOMPARE(fresh.major + fresh.minor + fresh.build + fresh.revision, 0);
        QVERIFY(fresh.companyName.empty() && fresh.productVersion.empty());
    }

    // Strings are held in 260 characters: 259 bytes, never half a UTF-8
    // sequence.
    void longStringsAreCut_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("kept");
        // 258 bytes leave room for exactly one more byte within the 259 that are kept.
        const QByteArray a258(258, 'a');
        QTest::newRow("259 fit") << a258 + "b" << a258 + "b";
        QTest::newRow("300 cut") << QByteArray(300, 'c') << QByteArray(259, 'c');
        // The two-byte é would take bytes 259 and 260; only its first byte fits, so the whole
        // character is dropped and 258 bytes remain.
        QTest::newRow("two bytes across the cut") << a258 + "\xC3\xA9" << a258;
        // 257 bytes plus the three-byte euro sign would end at byte 260, so the euro sign is
        // dropped and 257 bytes remain.
        QTest::newRow("three bytes across the cut")
            << a258.left(257) + "\xE2\x82\xAC" << a258.left(257);
        // 256 bytes plus the euro sign end exactly at byte 259, so the euro sign is kept and only
        // the trailing z is cut.
        QTest::newRow("three bytes ending at the cut")
            << a258.left(256) + "\xE2\x82\xAC" + "z" << a258.left(256) + "\xE2\x82\xAC";
    }
    void longStringsAreCut() {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, kept);
        const VersionResource resource = oneString(value.toStdString());
        VersionInfo info;
        QCOMPARE(ReadVersionInfo(&resource, info), 0);
        QCOMPARE(QByteArray::fromStdString(info.companyName), kept);
        QCOMPARE(QByteArray::fromStdString(info.productVersion), kept);
    }

    // The root, the translation list and a complete string path are found. An empty path, a bare
    // block, a bare table, a name that is cut short or too long, a shortened table key and a table
    // that does not exist are not found.
    void queryAnswersWholePathsOnly_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");
        QTest::newRow("root") << "\\" << true;
        QTest::newRow("translations") << "\\VarFileInfo\\Translation" << true;
        QTest::newRow("string") << "\\StringFileInfo\\040904b0\\CompanyName" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("block only") << "\\VarFileInfo" << false;
        QTest::newRow("table only") << "\\StringFileInfo\\040904b0" << false;
        QTest::newRow("name prefix") << "\\StringFileInfo\\040904b0\\Company" << false;
        QTest::newRow("name longer") << "\\StringFileInfo\\040904b0\\CompanyNames" << false;
        QTest::newRow("table prefix") << "\\StringFileInfo\\040904b\\CompanyName" << false;
        // 040704e4 exists only in twoLanguages; oneString has no such table.
        QTest::newRow("other table") << "\\StringFileInfo\\040704e4\\CompanyName" << false;
    }
    void queryAnswersWholePathsOnly() {
        QFETCH(QString, path);
        QFETCH(bool, found);
        const VersionResource resource = oneString("Orvellin developers");
        VersionValue value;
        QCOMPARE(QueryVersionValue(resource, path.toStdString(), value), found);
    }

    // This reads the test executable's own resource. Its file words 0x00010001 and 0x00000003 mean
    // 1.1.0.3.
    void ownResourceIsTheProjectVersion() {
        const VersionResource* resource = ownVersionResource();
        QVERIFY(resource != nullptr);
        QCOMPARE(resource->fixed.fileVersionMS, 0x00010001u);
        QCOMPARE(resource->fixed.fileVersionLS, 0x00000003u);
        QCOMPARE(resource->translations.size(), std::size_t{1});
        QCOMPARE(resource->translations[0].language, std::uint16_t{0x0409});
        QCOMPARE(resource->translations[0].codePage, std::uint16_t{0x04B0});

        VersionInfo info;
        QCOMPARE(ReadVersionInfo(resource, info), 0);
        QCOMPARE(windowTitle("orvellin", info), std::string("orvellin v1.1.0.3"));
        QCOMPARE(info.companyName, std::string("Orvellin developers"));
        const QString product = QString::fromStdString(info.productVersion);
        QVERIFY2(QRegularExpression(R"(^1\.1\.0\.3_\d{8}_\d{4}$)").match(product).hasMatch(),
                 qPrintable(product));
        const QDateTime built = QDateTime::fromString(product.mid(8), "yyyyMMdd_HHmm");
        QVERIFY2(built.isValid(), qPrintable(product));
        QVERIFY(built <= QDateTime::currentDateTime().addDays(1));
    }

    void displayNameIsTheExecutableWithoutExtension() {
        // The executable of this suite is test_version, so the display name is that name without
        // an extension.
        QCOMPARE(executableDisplayName(), std::string("test_version"));
    }

    void aboutShowsVersionAndNotice_data() {
        QTest::addColumn<VersionInfo>("info");
        QTest::addColumn<QString>("versionLine");
        QTest::addColumn<QString>("noticeLine");
        QTest::newRow("read")
            << VersionInfo{1, 1, 0, 3, "Orvellin developers", "1.1.0.3_20260101_1200"}
            << "AP Version : 1.1.0.3_20260101_1200"
            << "Copyright (C) 2026 Orvellin developers";
        // With nothing read, both lines keep their fixed text followed by an empty value.
        QTest::newRow("nothing read") << VersionInfo{} << "AP Version : "
                                      << "Copyright (C) 2026 ";
        // The version line holds 258 characters.
        QTest::newRow("long version")
            << VersionInfo{1, 0, 0, 0, "A&B <b>", std::string(259, 'v')}
            << "AP Version : " + QString(245, 'v') << "Copyright (C) 2026 A&B <b>";
    }
    void aboutShowsVersionAndNotice() {
        QFETCH(VersionInfo, info);
        QFETCH(QString, versionLine);
        QFETCH(QString, noticeLine);
        CAboutDlg about(info);
        QCOMPARE(about.windowTitle(), QString("About Orvellin"));
        const auto* version = about.findChild<QLabel*>("versionLine");
        const auto* notice = about.findChild<QLabel*>("noticeLine");
        QVERIFY(version && notice);
        QCOMPARE(version->text(), versionLine);
        QCOMPARE(notice->text(), noticeLine);
        // Plain text keeps markup in the company name from being interpreted.
        QCOMPARE(version->textFormat(), Qt::PlainText);
        QCOMPARE(notice->textFormat(), Qt::PlainText);
    }

    void aboutControlsAreNamedAndInside() {
        CAboutDlg about(VersionInfo{});
        const QList<QWidget*> controls = about.findChildren<QWidget*>();
        // The dialog has exactly five child widgets. Each needs an accessible name and must lie
        // entirely inside the dialog.
        QCOMPARE(controls.size(), 5);
        for (const QWidget* control : controls) {
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
            QVERIFY2(about.rect().contains(control->geometry()), qPrintable(control->objectName()));
        }
    }

    void aboutCloses_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Return") << int{Qt::Key_Return} << int{QDialog::Accepted};
        QTest::newRow("Enter") << int{Qt::Key_Enter} << int{QDialog::Accepted};
        QTest::newRow("Escape") << int{Qt::Key_Escape} << int{QDialog::Rejected};
        // A key of 0 stands for clicking okButton instead of pressing a key.
        QTest::newRow("OK clicked") << 0 << int{QDialog::Accepted};
    }
    void aboutCloses() {
        QFETCH(int, key);
        QFETCH(int, result);
        CAboutDlg about(VersionInfo{});
        // Presetting -1 means a close that sets no result would fail the comparison below.
        about.setResult(-1);
        about.show();
        // The test waits until the window is exposed so that the key or click reaches a dialog
        // that is actually shown.
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        if (key == 0) {
            QTest::mouseClick(about.findChild<QPushButton*>("okButton"), Qt::LeftButton);
        } else {
            QTest::keyClick(&about, static_cast<Qt::Key>(key));
        }
        QVERIFY(!about.isVisible());
        QCOMPARE(about.result(), result);
    }
};

}  // namespace

// QTEST_MAIN gives this suite its own main and its own executable.
QTEST_MAIN(VersionTest)
#include "test_version.moc"
