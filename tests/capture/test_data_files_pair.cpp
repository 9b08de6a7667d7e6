// SPDX-License-Identifier: GPL-3.0-or-later
// The text and raw pair of a block, written both or neither.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

#include "capture/data_files.h"
#include "file_size_limit.h"
#include "folder_state.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::capture;
using test::contentOf;
using test::FileSizeLimit;
using test::namesFileAndCause;
using test::nativePath;
using test::snapshot;
using test::writeFile;

namespace {

// Both files start with this content, so a failed write can be shown to leave them unchanged.
const QByteArray kOld("old,whole\n");

class DataFilesPairTest final : public QObject {
    Q_OBJECT
private slots:
    // The text file and the raw file of a block: both replaced, or neither
    // changed and nothing left beside them, the failure naming its file.
    void dataFilesBothOrNeither_data() {
        QTest::addColumn<QString>("folderNamed");  // made a folder; empty for none
        QTest::addColumn<bool>("limited");         // room for the raw file only
        QTest::addColumn<int>("failed");           // 0 none, 1 raw, 2 text
        QTest::addColumn<int>("number");
        QTest::newRow("both written") << QString() << false << 0 << 0;
        // A folder where the raw file goes makes its write fail with EISDIR; the same holds for
        // the text file on the next row.
        QTest::newRow("raw file is a folder") << "run.bin" << false << 1 << EISDIR;
        QTest::newRow("text file is a folder") << "run.txt" << false << 2 << EISDIR;
        // The limit is items.size(), 16 bytes: enough for the 16-byte raw file, but the text file
        // needs 4 * 11 = 44 bytes, so it fails with EFBIG.
        QTest::newRow("disk full at the text file") << QString() << true << 2 << EFBIG;
    }
    void dataFilesBothOrNeither() {
        QFETCH(QString, folderNamed);
        QFETCH(bool, limited);
        QFETCH(int, failed);
        QFETCH(int, number);
        if (limited && !FileSizeLimit::kAvailable) {
            QSKIP("no file size limit here");
        }
        QTemporaryDir folder;
        // Each of the two names becomes either a folder, when the row names it, or a file holding
        // kOld.
        for (const char* name : {"run.txt", "run.bin"}) {
            if (folderNamed == name) {
                QVERIFY(QDir(folder.path()).mkdir(name));
            } else {
                QVERIFY(writeFile(folder.filePath(name), kOld));
            }
        }
        CollectedBlock block;
        block.capture.codes = {5, -123, 8388607, -8388608};
        // Four raw bytes per code, all 0xA5. On success the raw file must hold exactly these
        // bytes.
        block.items.assign(4 * block.capture.codes.size(), 0xA5);
        const std::vector<std::int32_t>& samples = block.capture.codes;
        const std::vector<std::uint8_t>& items = block.items;
        const std::string textPath = nativePath(folder.filePath("run.txt"));
        const std::string rawPath = nativePath(folder.filePath("run.bin"));
        // Taken before the write, so a failure can be checked to leave the folder exactly as it
        // was, with nothing added beside the files.
        const auto before = snapshot(QDir(folder.path()));

        std::optional<FileSizeLimit> limit;
        if (limited) {
            limit.emplace(items.size());
        }
        const std::optional<DataFilesFailure> failure = writeDataFiles(textPath, rawPath, block);
        // The limit object is destroyed right after the write, before the checks read the files.
        limit.reset();

        QCOMPARE(failure.has_value(), failed != 0);
        if (!failure) {
            QCOMPARE(contentOf(folder.filePath("run.bin")),
                     QByteArray(reinterpret_cast<const char*>(items.data()), items.size()));
            QCOMPARE(contentOf(folder.filePath("run.txt")).size(),
                     qsizetype(samples.size() * kTextLineSize));
            // Exactly two entries afterwards means nothing was left beside the pair.
            QCOMPARE(snapshot(QDir(folder.path())).size(), 2);
            return;
        }
        // rawFile tells which of the pair failed. The error must name that file's path and the
        // expected errno.
        QCOMPARE(failure->rawFile, failed == 1);
        QVERIFY(namesFileAndCause(failure->error, failed == 1 ? rawPath : textPath, number));
        QCOMPARE(QString::fromUtf8(failure->message()),
                 failed == 1 ? "Save ADC Raw Data Failed !" : "Save ADC Data Failed !");
        // On failure, both files and the folder listing must match the state before the write.
        QCOMPARE(snapshot(QDir(folder.path())), before);
    }
};

}  // namespace

ORV_REGISTER_TEST(DataFilesPairTest);

#include "test_data_files_pair.moc"
