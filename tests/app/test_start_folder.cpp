// SPDX-License-Identifier: GPL-3.0-or-later
// Where the file dialogs start: the folder the program was started in,
// unless that is the program's own folder, else the user's documents; once
// a dialog has chosen a file, that file's folder.
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/start_folder.h"
#include "main_window_fixture.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::app;

namespace {

// A home of its own for the guard's life: its documents folder is
// HOME/Documents (made when missing), and nothing of the user's is touched.
class HomeGuard {
public:
    explicit HomeGuard(const QString& home)
        : oldHome_(qgetenv("HOME")), oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    }
    ~HomeGuard() {
        qputenv("HOME", oldHome_);
        qputenv("XDG_CONFIG_HOME", oldConfig_);
    }

private:
    QByteArray oldHome_;
    QByteArray oldConfig_;
};

std::string withSeparator(const QString& folder) {
    return QDir::toNativeSeparators(folder + QLatin1Char('/')).toStdString();
}

}  // namespace

class TestStartFolder : public QObject {
    Q_OBJECT
private slots:
    void workingFolderUnlessItIsTheProgramsOwn_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("workingFolderKept");
        QTest::newRow("another folder") << "other" << true;
        QTest::newRow("the program's folder") << "program" << false;
        QTest::newRow("the program's folder without its separator") << "program bare" << false;
        QTest::newRow("the program's folder through a link") << "link" << false;
        QTest::newRow("a read-only folder") << "read-only" << false;
        QTest::newRow("a missing folder") << "missing" << false;
        // A pseudo file system no user can create files in, root included.
        QTest::newRow("a read-only file system") << "proc" << false;
    }
    void workingFolderUnlessItIsTheProgramsOwn() {
        QFETCH(QString, kind);
        QFETCH(bool, workingFolderKept);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString program = root.filePath(QStringLiteral("bin"));
        QString working = root.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(program));
        QVERIFY(QDir().mkpath(working));
        if (kind == QLatin1String("program")) {
            working = program + QLatin1Char('/');
        } else if (kind == QLatin1String("program bare")) {
            working = program;
        } else if (kind == QLatin1String("link")) {
            working = root.filePath(QStringLiteral("linked"));
            QVERIFY(QFile::link(program, working));
        } else if (kind == QLatin1String("read-only")) {
            if (geteuid() == 0) {
                QSKIP("permissions do not stop root");
            }
            QVERIFY(QFile::setPermissions(working, QFile::ReadOwner | QFile::ExeOwner));
        } else if (kind == QLatin1String("missing")) {
            working = root.filePath(QStringLiteral("gone"));
        } else if (kind == QLatin1String("proc")) {
            working = QStringLiteral("/proc");
        }
        const QString home = root.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        const HomeGuard guard(home);

        const std::string chosen = startFolder(withSeparator(program), working.toStdString());
        QCOMPARE(chosen, workingFolderKept ? withSeparator(working)
                                           : withSeparator(home + QStringLiteral("/Documents")));
        // The documents folder is made for a fresh account; the probe of a
        // folder leaves nothing behind.
        QCOMPARE(QDir(home + QStringLiteral("/Documents")).exists(), !workingFolderKept);
        if (workingFolderKept) {
            QCOMPARE(
                QDir(working).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList());
        }
        QFile::setPermissions(root.filePath(QStringLiteral("work")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Through the main window: its first dialog (Save Profile, with no
    // board, which saves nothing) starts in the working folder, or in the
    // documents when the program was started in its own folder; the next
    // dialog (Open Capture) starts where the first chose its file.
    void theWindowsDialogsStartThereThenFollowTheUser_data() {
        QTest::addColumn<bool>("inProgramFolder");
        QTest::newRow("started elsewhere") << false;
        QTest::newRow("started in the program's folder") << true;
    }
    void theWindowsDialogsStartThereThenFollowTheUser() {
        QFETCH(bool, inProgramFolder);
        QTemporaryDir home;
        QTemporaryDir chosenFolder;
        const HomeGuard guard(home.path());
        const QString before = QDir::currentPath();
        if (inProgramFolder) {
            QVERIFY(QDir::setCurrent(QCoreApplication::applicationDirPath()));
        }
        const std::string start = inProgramFolder ? withSeparator(home.filePath("Documents"))
                                                  : withSeparator(QDir::currentPath());
        test::Window w;
        QDir::setCurrent(before);

        const std::string saved =
            QDir::toNativeSeparators(chosenFolder.filePath(QStringLiteral("mine.ini")))
                .toStdString();
        w.prompts.fileAnswers.push_back(saved);
        w.window.OnSysCommand(kSysSaveProfile);
        w.window.OnSysCommand(kSysOpenCapture);

        QCOMPARE(w.prompts.fileChoices.size(), std::size_t(2));
        QCOMPARE(w.prompts.fileChoices[0].request.initialPath, start + "Orvellin.ini");
        QCOMPARE(w.prompts.fileChoices[1].request.initialPath, withSeparator(chosenFolder.path()));
        QVERIFY(!QFile::exists(QString::fromStdString(saved)));
        QVERIFY(w.prompts.messages.empty());
    }
};

ORV_REGISTER_TEST(TestStartFolder);
#include "test_start_folder.moc"
