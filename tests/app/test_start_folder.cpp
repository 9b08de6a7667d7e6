// SPDX-License-Identifier: GPL-3.0-or-later
// Where the file dialogs start: the program's folder only where the user can
// make a file in it.
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/start_folder.h"
#include "test_registry.h"

using namespace orv::app;

class TestStartFolder : public QObject {
    Q_OBJECT
private slots:
    void programFolderOnlyWhenWritable_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("programFolderKept");
        QTest::newRow("writable folder") << "writable" << true;
        QTest::newRow("read-only folder") << "read-only" << false;
        QTest::newRow("missing folder") << "missing" << false;
        QTest::newRow("a file, not a folder") << "file" << false;
        // A pseudo file system no user can create files in, root included.
        QTest::newRow("read-only file system") << "proc" << false;
    }
    void programFolderOnlyWhenWritable() {
        QFETCH(QString, kind);
        QFETCH(bool, programFolderKept);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QString folder = root.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(folder));
        if (kind == QLatin1String("read-only")) {
            if (geteuid() == 0) {
                QSKIP("permissions do not stop root");
            }
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        } else if (kind == QLatin1String("missing")) {
            folder = root.filePath(QStringLiteral("gone"));
        } else if (kind == QLatin1String("file")) {
            folder = root.filePath(QStringLiteral("plain"));
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("proc")) {
            folder = QStringLiteral("/proc");
        }
        const std::string programFolder = (folder + QLatin1Char('/')).toStdString();
        const std::string fallback = "/home/user/Documents/";
        QCOMPARE(startFolder(programFolder, fallback),
                 programFolderKept ? programFolder : fallback);
        // Nothing is left behind by the probe.
        if (programFolderKept) {
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList());
        }
        QFile::setPermissions(root.filePath(QStringLiteral("bin")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The user's own folder: documents, made when missing, with a separator.
    void fallsBackToTheUsersDocuments() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
        const std::string chosen = startFolder("/proc/");
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        QCOMPARE(QString::fromStdString(chosen), home.filePath(QStringLiteral("Documents")) + '/');
        QVERIFY(QDir(home.filePath(QStringLiteral("Documents"))).exists());
    }
};

ORV_REGISTER_TEST(TestStartFolder);
#include "test_start_folder.moc"
