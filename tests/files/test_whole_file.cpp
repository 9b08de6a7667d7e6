// SPDX-License-Identifier: GPL-3.0-or-later
// Files written whole or not at all: what a reader of the folder sees before
// and after commit, what a failure leaves (the old file byte for byte and
// nothing beside it), what a killed run left and the next write removes,
// and what cannotWriteFile says before any writing.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "file_size_limit.h"
#include "files/whole_file.h"
#include "folder_state.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::files;
using test::contentOf;
using test::FileSizeLimit;
using test::namesFileAndCause;
using test::nativePath;
using test::snapshot;
using test::writeFile;

namespace {

const QByteArray kOld("old,whole\n");

// What a reader of `folder` sees: a folder of the test's own with every
// file's bytes, a system's folder (/dev, /sys) by its names alone.
QMap<QString, QByteArray> stateOf(const QString& folder, const QTemporaryDir& own) {
    if (folder.startsWith(own.path())) {
        return snapshot(QDir(folder));
    }
    QMap<QString, QByteArray> names;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot)) {
        names.insert(name, {});
    }
    return names;
}

// Where a failing case writes: the folder a reader looks at, the file, and
// the cause the system gives.
enum class Obstacle {
    MissingFolder,
    FolderAtPath,
    UnwritableFolder,
    ReadOnlyFile,
    FileSizeLimit,
    FullDevice
};

class WholeFileTest final : public QObject {
    Q_OBJECT
private slots:
    // Until commit the old file is read as it was, the new bytes waiting
    // beside it in the same folder; after it, the new bytes are the file and
    // nothing else is left. An existing file keeps its permissions; a link
    // stays a link, its target replaced in the target's own folder.
    // A flush first puts the bytes on the disk without the name: the old
    // file stays until the commit.
    void replacesTheFileAtCommit_data() {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<bool>("flushFirst");
        QTest::newRow("new file") << false << false << false;
        QTest::newRow("existing file") << true << false << false;
        QTest::newRow("through a symbolic link") << true << true << false;
        QTest::newRow("existing file, flushed first") << true << false << true;
    }
    void replacesTheFileAtCommit() {
        QFETCH(bool, existing);
        QFETCH(bool, throughLink);
        QFETCH(bool, flushFirst);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("real"));
        const QString target = folder.filePath("real/run.csv");
        const QString named = throughLink ? folder.filePath("link.csv") : target;
        const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        if (existing) {
            QVERIFY(writeFile(target, kOld));
            QVERIFY(QFile::setPermissions(target, permissions));
        }
        if (throughLink && !QFile::link("real/run.csv", named)) {
            QSKIP("symbolic links cannot be made here");
        }
        const QDir real(folder.filePath("real"));
        const auto before = snapshot(real);

        WholeFile file(nativePath(named));
        QVERIFY2(file.isOpen(), file.error().c_str());
        QVERIFY(file.write("new,"));
        QVERIFY(file.write("bytes\n"));
        QCOMPARE(contentOf(target), existing ? kOld : QByteArray());
        QCOMPARE(snapshot(real).size(), before.size() + 1);
        if (flushFirst) {
            QVERIFY2(file.flush(), file.error().c_str());
            QVERIFY(!file.isOpen());
            QCOMPARE(contentOf(target), kOld);
            QCOMPARE(snapshot(real).size(), before.size() + 1);
        }
        QVERIFY(file.commit());
        QVERIFY(!file.isOpen());

        QCOMPARE(contentOf(target), QByteArray("new,bytes\n"));
        QCOMPARE(snapshot(real).keys(), QStringList{"run.csv"});
        QCOMPARE(QFileInfo(named).isSymLink(), throughLink);
        if (existing) {
            QCOMPARE(QFile::permissions(target) & ~(QFile::ReadUser | QFile::WriteUser),
                     permissions);
        }
    }

    // Discarded, or gone before its commit: the folder is as it was.
    void uncommittedLeavesNothing_data() {
        QTest::addColumn<bool>("discarded");
        QTest::newRow("discarded") << true;
        QTest::newRow("destroyed") << false;
    }
    void uncommittedLeavesNothing() {
        QFETCH(bool, discarded);
        QTemporaryDir folder;
        QVERIFY(writeFile(folder.filePath("run.csv"), kOld));
        const auto before = snapshot(QDir(folder.path()));
        {
            WholeFile file(nativePath(folder.filePath("run.csv")));
            QVERIFY(file.write("new"));
            if (discarded) {
                file.discard();
                QVERIFY(!file.isOpen());
                QVERIFY(!file.commit());
            }
        }
        QCOMPARE(snapshot(QDir(folder.path())), before);
    }

    // Each failure names the file and the system's cause, leaves the folder
    // as it was (an old file byte for byte, nothing beside it), and is told
    // by cannotWriteFile beforehand where it can be: everything but the disk
    // filling up.
    void failuresLeaveTheFolderAsItWas_data() {
        QTest::addColumn<Obstacle>("obstacle");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("toldBefore");
        QTest::newRow("missing folder") << Obstacle::MissingFolder << ENOENT << true;
        QTest::newRow("folder at the path") << Obstacle::FolderAtPath << EISDIR << true;
        QTest::newRow("unwritable folder") << Obstacle::UnwritableFolder << EACCES << true;
        QTest::newRow("read-only file") << Obstacle::ReadOnlyFile << EACCES << true;
        QTest::newRow("file size limit") << Obstacle::FileSizeLimit << EFBIG << false;
        QTest::newRow("full device") << Obstacle::FullDevice << ENOSPC << false;
    }
    void failuresLeaveTheFolderAsItWas() {
        QFETCH(Obstacle, obstacle);
        QFETCH(int, number);
        QFETCH(bool, toldBefore);
        QTemporaryDir temporary;
        QString folder = temporary.path();
        QString path = temporary.filePath("run.csv");
        QVERIFY(writeFile(path, kOld));
        std::optional<FileSizeLimit> limit;
        switch (obstacle) {
            case Obstacle::MissingFolder:
                path = temporary.filePath("missing/run.csv");
                break;
            case Obstacle::FolderAtPath:
                QVERIFY(QFile::remove(path));
                QVERIFY(QDir(folder).mkpath("run.csv"));
                QVERIFY(writeFile(temporary.filePath("run.csv/inside"), kOld));
                break;
            case Obstacle::UnwritableFolder: {
                const std::optional<QString> unwritable = test::unwritableFolder(temporary);
                if (!unwritable) {
                    QSKIP("no folder here refuses this process");
                }
                folder = *unwritable;
                path = folder + "/orvellin-run.csv";
                break;
            }
            case Obstacle::ReadOnlyFile:
                QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser));
                if (QFile(path).open(QIODevice::Append)) {
                    QSKIP("this process may write read-only files");
                }
                break;
            case Obstacle::FileSizeLimit:
                if (!FileSizeLimit::kAvailable) {
                    QSKIP("no file size limit here");
                }
                break;
            case Obstacle::FullDevice:
                if (!QFile::exists("/dev/full")) {
                    QSKIP("no /dev/full here");
                }
                folder = "/dev";
                path = "/dev/full";
                break;
        }
        const auto before = stateOf(folder, temporary);
        const std::string name = nativePath(path);
        const std::optional<std::string> told = cannotWriteFile(name);
        QCOMPARE(told.has_value(), toldBefore);
        if (told) {
            QVERIFY(namesFileAndCause(*told, name, number));
        }
        QCOMPARE(stateOf(folder, temporary), before);

        if (obstacle == Obstacle::FileSizeLimit) {
            limit.emplace(std::uint64_t(kOld.size()));
        }
        WholeFile file(name);
        const bool written = file.write(std::string(4096, 'x')) && file.commit();
        limit.reset();
        QVERIFY(!written);
        QVERIFY(!file.isOpen());
        QVERIFY(namesFileAndCause(file.error(), name, number));
        QCOMPARE(stateOf(folder, temporary), before);
    }

    // A run killed while saving leaves its temporary file beside the file
    // it was writing. The next write to that folder removes it: one of
    // ours, of this host, whose process is gone. It leaves a live
    // process's, another host's, and every name that is not one of ours.
    // Whatever writes names its own temporary file after its process.
    void removesWhatAKilledRunLeft() {
#ifdef Q_OS_UNIX
        QTemporaryDir folder;
        const QString host = QSysInfo::machineHostName();
        const pid_t gone = ::fork();
        if (gone == 0) {
            ::_exit(0);
        }
        QVERIFY(gone > 0 && ::waitpid(gone, nullptr, 0) == gone);
        QProcess live;
        live.start("sleep", {"60"});
        QVERIFY(live.waitForStarted());
        const auto ours = [&host](const QString& file, qint64 pid) {
            return "." + file + "." + host + "." + QString::number(pid) + "-0.tmp";
        };
        const QString left = ours("run.csv", gone);
        const QString goneId = QString::number(gone);
        const QStringList notOurs{
            ours("run.csv", live.processId()),            // a live process's
            ".run.csv.elsewhere." + goneId + "-0.tmp",    // another host's
            ".run.csv." + goneId + "-0.tmp",              // no host
            "run.csv." + host + "." + goneId + "-0.tmp",  // not hidden
            ours("run.csv", gone) + ".bak",
        };
        const QStringList written = QStringList(notOurs) << left;
        for (const QString& name : written) {
            QVERIFY(writeFile(folder.filePath(name), kOld));
        }
        QVERIFY(QDir(folder.path()).mkdir(ours("folder", gone)));
        auto expected = snapshot(QDir(folder.path()));
        expected.remove(left);

        WholeFile file(nativePath(folder.filePath("new.csv")));
        QVERIFY(file.isOpen());
        const QString own = ".new.csv." + host + "." +
                            QString::number(QCoreApplication::applicationPid()) + "-*.tmp";
        QCOMPARE(QDir(folder.path()).entryList({own}, QDir::Hidden | QDir::Files).size(), 1);
        QVERIFY(file.write("new") && file.commit());
        expected.insert("new.csv", "new");
        QCOMPARE(snapshot(QDir(folder.path())), expected);
        live.kill();
        live.waitForFinished();
#else
        QSKIP("process ids are looked up on UNIX alone");
#endif
    }

    // What can be written is told so, and the probe is gone.
    void cannotWriteFileLeavesNothing() {
        QTemporaryDir folder;
        QVERIFY(writeFile(folder.filePath("old.csv"), kOld));
        const auto before = snapshot(QDir(folder.path()));
        QVERIFY(!cannotWriteFile(nativePath(folder.filePath("new.csv"))));
        QVERIFY(!cannotWriteFile(nativePath(folder.filePath("old.csv"))));
        QCOMPARE(snapshot(QDir(folder.path())), before);
    }
};

}  // namespace

ORV_REGISTER_TEST(WholeFileTest);

#include "test_whole_file.moc"
