// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cerrno>
#include <optional>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "bytes.h"
#include "file_size_limit.h"
#include "folder_state.h"
#include "profile/profile_file.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::profile;
using orv::test::bytes;
using orv::test::contentOf;
using orv::test::snapshot;
using orv::test::toBytes;
using orv::test::toStd;
using orv::test::writeFile;

namespace {

// Tests saveProfileFile and readProfileFile against real files in temporary folders. The tests
// cover saving and reading back, merging into a hand-edited file while keeping its permissions,
// writing through a symbolic link, the size limit and refusals of folders and FIFOs. A failed save
// must leave the folder exactly as it was, which the tests check by comparing snapshots taken
// before and after. The refusals must name the file and the cause. Paths reach the functions under
// test as UTF-8 std::string.
constexpr ProfileRegisters kFirst = {0x01, 0x18, 0x27, 0xF0, 0xE1, 0x00,
                                     0x4B, 0x7F, 0x80, 0xAB, 0xFF};
// Every byte differs from kFirst, so a second save that did not land would show in every register.
constexpr ProfileRegisters kSecond = {0x10, 0x81, 0x72, 0x0F, 0x1E, 0xFF,
                                      0xB4, 0xF7, 0x08, 0xBA, 0x00};

std::string utf8(const QString& path) {
    return path.toUtf8().toStdString();
}

// Each case is a way to make a save fail that must leave the folder unchanged.
enum class Obstacle { kMissingFolder, kReadOnlyFile, kFolderAtPath, kOversizedFile };

class ProfileFileTest final : public QObject {
    Q_OBJECT
private slots:
    void savesAndReadsBack() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The name has multi-byte UTF-8 characters, so saving and reading check that the UTF-8
        // path reaches the file system intact.
        const QString path =
            folder.filePath(QString::fromUtf8("pr\xC3\xB6"
                                              "file \xE2\x82\xAC.ini"));
        QVERIFY(saveProfileFile(utf8(path), kFirst));
        QCOMPARE(contentOf(path), toBytes(writeProfile("", kFirst)));
        QVERIFY(saveProfileFile(utf8(path), kSecond));
        const files::FileReading read = readProfileFile(utf8(path));
        QVERIFY(read.bytes);
        QCOMPARE(readProfile(*read.bytes).registers, std::optional(kSecond));
        // Only the profile remains in the folder, hidden entries included, so saving leaves no
        // extra file behind.
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QFileInfo(path).fileName()});
    }

    void keepsAHandEditedFile() {
        QTemporaryDir folder;
        const QString path = folder.filePath("bench.ini");
        const QByteArray existing = bytes("; mine\r\n[Notes]\r\nx=1\r\n\r\n[reg]\r\nMux=3\r\n");
        QVERIFY(writeFile(path, existing));
        const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path, permissions));
        QVERIFY(saveProfileFile(utf8(path), kFirst));
        // The file on disk matches writeProfile applied to the old text, so saving merges into the
        // hand-edited file rather than replacing it.
        QCOMPARE(contentOf(path), toBytes(writeProfile(toStd(existing), kFirst)));
        // ReadUser and WriteUser describe the running user's access and are masked out, so only
        // the owner and group bits set above are compared.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), permissions);
    }

    void writesThroughASymbolicLink() {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("real"));
        const QString target = folder.filePath("real/profile.ini");
        const QString link = folder.filePath("link.ini");
        QVERIFY(writeFile(target, bytes("; kept\n")));
        // The link target is relative and resolves against the link's own folder.
        if (!QFile::link("real/profile.ini", link)) {
            QSKIP("symbolic links cannot be made here");
        }
        QVERIFY(saveProfileFile(utf8(link), kFirst));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contentOf(target), toBytes(writeProfile("; kept\n", kFirst)));
        // The link stays a link, the real file gets the new text, and nothing else appears beside
        // it.
        QCOMPARE(QDir(folder.filePath("real")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"profile.ini"});
    }

    // A file is read whole or refused with its name and the cause; a FIFO
    // is refused without waiting for a writer.
    void readsWholeOrNamesTheCause_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cause");  // empty: read
        QTest::newRow("at the limit") << "full.ini"
                                      << "";
        QTest::newRow("beyond the limit") << "big.ini"
                                          << "it is larger than 1048576 bytes";
        QTest::newRow("missing") << "missing.ini"
                                 << QString::fromStdString(std::generic_category().message(ENOENT));
        QTest::newRow("a folder") << "folder.ini"
                                  << QString::fromStdString(
                                         std::generic_category().message(EISDIR));
#ifdef Q_OS_UNIX
        QTest::newRow("a FIFO") << "fifo.ini"
                                << "it is a FIFO, not a file";
#endif
    }
    void readsWholeOrNamesTheCause() {
        QFETCH(QString, name);
        QFETCH(QString, cause);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        // Exactly kMaxProfileBytes bytes; "big.ini" gets one byte more.
        const QByteArray full(qsizetype(kMaxProfileBytes), 'x');
        if (name == "full.ini") {
            QVERIFY(writeFile(path, full));
        } else if (name == "big.ini") {
            QVERIFY(writeFile(path, full + "x"));
        } else if (name == "folder.ini") {
            QVERIFY(QDir(folder.path()).mkdir(name));
        }
#ifdef Q_OS_UNIX
        if (name == "fifo.ini") {
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
#endif
        const files::FileReading read = readProfileFile(utf8(path));
        if (cause.isEmpty()) {
            QVERIFY2(read.bytes, read.error.c_str());
            QCOMPARE(toBytes(*read.bytes), full);
            return;
        }
        QVERIFY(!read.bytes);
        // The whole message is fixed: the quoted path, a colon, the cause and a final full stop.
        QCOMPARE(QString::fromStdString(read.error),
                 QString("Cannot read the file \"%1\": %2.").arg(path, cause));
    }

    void failedSaveLeavesTheFolderAsItWas_data() {
        QTest::addColumn<Obstacle>("obstacle");
        QTest::newRow("missing folder") << Obstacle::kMissingFolder;
        QTest::newRow("read-only file") << Obstacle::kReadOnlyFile;
        QTest::newRow("folder at the path") << Obstacle::kFolderAtPath;
        QTest::newRow("file beyond the limit") << Obstacle::kOversizedFile;
    }
    void failedSaveLeavesTheFolderAsItWas() {
        QFETCH(Obstacle, obstacle);
        QTemporaryDir folder;
        QString path = folder.filePath("profile.ini");
        // A valid profile with a comment, so it is clear that a failed save rewrote nothing.
        const QByteArray old = toBytes(writeProfile("; old\n", kFirst));
        switch (obstacle) {
            case Obstacle::kMissingFolder:
                path = folder.filePath("missing/profile.ini");
                break;
            case Obstacle::kReadOnlyFile:
                QVERIFY(writeFile(path, old));
                QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser));
                // If the file still opens for appending despite its read-only permissions, this
                // case cannot fail, so it is skipped.
                if (QFile(path).open(QIODevice::Append)) {
                    QSKIP("this process may write read-only files");
                }
                break;
            case Obstacle::kFolderAtPath:
                QVERIFY(QDir(folder.path()).mkdir("profile.ini"));
                // A file inside the folder means the snapshot also catches the folder being
                // removed or replaced.
                QVERIFY(writeFile(folder.filePath("profile.ini/inside"), old));
                break;
            case Obstacle::kOversizedFile:
                // An existing file over the limit is refused rather than overwritten.
                QVERIFY(writeFile(path, old + QByteArray(qsizetype(kMaxProfileBytes), ';')));
                break;
        }
        const QMap<QString, QByteArray> before = snapshot(QDir(folder.path()));
        // The save must fail, and the snapshot comparison then shows that no file was created,
        // changed or left behind.
        QVERIFY(!saveProfileFile(utf8(path), kSecond));
        QCOMPARE(snapshot(QDir(folder.path())), before);
    }

    // What the command line says of a failed save: the file and the cause.
    void failedSaveNamesTheFileAndTheCause_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("cause");
        const auto system = [](int code) {
            return QString::fromStdString(std::generic_category().message(code));
        };
        QTest::newRow("missing folder") << "missing folder" << system(ENOENT);
        QTest::newRow("read-only folder") << "read-only folder" << system(EACCES);
        // The full-disk case is added only where test::FileSizeLimit can be used, and is expected
        // to fail with EFBIG.
        if (test::FileSizeLimit::kAvailable) {
            QTest::newRow("full disk") << "full disk" << system(EFBIG);
        }
        QTest::newRow("file beyond the limit") << "file beyond the limit"
                                               << "it is larger than 1048576 bytes";
        QTest::newRow("UTF-16 file") << "UTF-16 file"
                                     << "UTF-16 text is not read";
    }
    void failedSaveNamesTheFileAndTheCause() {
        QFETCH(QString, obstacle);
        QFETCH(QString, cause);
        QTemporaryDir folder;
        QString path = folder.filePath("profile.ini");
        std::optional<test::FileSizeLimit> limit;
        if (obstacle == "missing folder") {
            path = folder.filePath("missing/profile.ini");
        } else if (obstacle == "read-only folder") {
            const std::optional<QString> unwritable = test::unwritableFolder(folder);
            if (!unwritable) {
                QSKIP("no folder here refuses this process");
            }
            path = *unwritable + "/profile.ini";
        } else if (obstacle == "full disk") {
            limit.emplace(10);
        } else if (obstacle == "file beyond the limit") {
            QVERIFY(writeFile(path, QByteArray(qsizetype(kMaxProfileBytes) + 1, ';')));
        } else if (obstacle == "UTF-16 file") {
            // An existing UTF-16 file is refused, not overwritten.
            QVERIFY(writeFile(path, bytes("\xFF\xFE[\0E\0V\0M\0]\0")));
        }
        const QMap<QString, QByteArray> before = snapshot(QDir(folder.path()));
        const ProfileSaving saving = saveProfileFile(utf8(path), kSecond);
        // Lifted right after the save, so the checks that follow run without the limit.
        limit.reset();
        QVERIFY(!saving);
        const QString error = QString::fromStdString(saving.error);
        // The error must quote the full path and include the cause.
        QVERIFY2(error.contains("\"" + path + "\"") && error.contains(cause), qPrintable(error));
        QCOMPARE(snapshot(QDir(folder.path())), before);
    }
};

}  // namespace

ORV_REGISTER_TEST(ProfileFileTest);
#include "test_profile_file.moc"
