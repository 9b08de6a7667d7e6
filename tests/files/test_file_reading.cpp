// SPDX-License-Identifier: GPL-3.0-or-later
// A whole file read, or refused naming the file and the cause.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <system_error>

#include "files/whole_file.h"
#include "folder_state.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::files;
using test::nativePath;

namespace {

// The limit is 1 MiB, or 1048576 bytes, for the reads where size does not matter.
constexpr std::size_t kMostBytes = 1 << 20;

class FileReadingTest final : public QObject {
    Q_OBJECT
private slots:
    void readsAWholeFile() {
        QTemporaryDir folder;
        const QString path = folder.filePath("block.csv");
        // The explicit length keeps the NUL. With CR LF, a lone LF and 200000 'x' added, the file
        // holds 200007 bytes, read back unchanged.
        QByteArray bytes("a\r\nb\n\0c", 7);
        bytes += QByteArray(200000, 'x');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        // A limit equal to the file's size is accepted.
        const FileReading reading = readWholeFile(nativePath(path), bytes.size());
        QVERIFY2(reading.bytes, reading.error.c_str());
        QCOMPARE(QByteArray::fromStdString(*reading.bytes), bytes);

        // One byte less is refused, and the message gives that limit.
        const FileReading tooLarge = readWholeFile(nativePath(path), bytes.size() - 1);
        QVERIFY(!tooLarge.bytes);
        QCOMPARE(QString::fromStdString(tooLarge.error),
                 QString("Cannot read the file \"%1\": it is larger than %2 bytes.")
                     .arg(QString::fromStdString(nativePath(path)))
                     .arg(bytes.size() - 1));
    }

    void fileErrorsNameTheFileAndTheCause() {
        QTemporaryDir folder;
        const std::string missing = nativePath(folder.filePath("missing.csv"));
        const FileReading reading = readWholeFile(missing, kMostBytes);
        QVERIFY(!reading.bytes);
        // The cause is the standard text for ENOENT, matched exactly.
        const auto cause = std::generic_category().message(ENOENT);
        QCOMPARE(reading.error, "Cannot read the file \"" + missing + "\": " + cause + ".");

        // Reading a folder is refused too. Only the message's start is checked, since the cause
        // text is not fixed here.
        const FileReading folderRead = readWholeFile(nativePath(folder.path()), kMostBytes);
        QVERIFY(!folderRead.bytes);
        QVERIFY2(QString::fromStdString(folderRead.error).startsWith("Cannot read the file \""),
                 folderRead.error.c_str());
    }
};

// The suite is registered with the test runner.
ORV_REGISTER_TEST(FileReadingTest);

}  // namespace

#include "test_file_reading.moc"
