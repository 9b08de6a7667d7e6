// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cerrno>
#include <system_error>

#include "acquisition_fixture.h"
#include "capture/data_files.h"
#include "file_size_limit.h"
#include "folder_state.h"
#include "test_registry.h"
#include "working_folder.h"

using namespace orv;
using namespace orv::converter;
using test::AcquisitionFixture;

namespace {

constexpr seams::LocalTime kFirstSave{2025, 3, 7, 9, 5, 41};
constexpr seams::LocalTime kSecondSave{2025, 3, 7, 9, 6, 2};

// Returns an empty array when the file cannot be opened, so a file that was never written compares
// equal to an empty one; the tests that expect a file also check its size or the folder's listing.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the text file the panel should write for `samples` by joining capture::textLine for each
// value. As writesEachSampleOnItsOwnLine shows, each value is right-aligned in nine characters and
// followed by CRLF, so every sample takes 11 bytes: 45 samples give 495.
QByteArray textOf(const SampleList& samples) {
    QByteArray text;
    for (const std::int32_t sample : samples) {
        text += QByteArray::fromStdString(capture::textLine(sample));
    }
    return text;
}

// Copies the raw block byte for byte, which is what the .bin file must hold. The 16 bytes given
// for four results in writesEachSampleOnItsOwnLine show four bytes per result, so 45 results make
// 180 bytes.
QByteArray bytesOf(const RawBlock& block) {
    return QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size()));
}

// A collected block and a folder to save it in; `save` answers the save
// dialog with a path in that folder (native separators, as the dialog
// gives it) and presses "Save File".
struct SaveFixture : AcquisitionFixture {
    SaveFixture() {
        clock.setLocalTime(kFirstSave);
        // An empty fault lets every later collection succeed until a test sets another one.
        evm.setFault({});
    }
    QString path(const QString& name) const {
        return QDir::toNativeSeparators(folder.filePath(name));
    }
    void save(const QString& name) {
        prompts.fileAnswers.push_back(path(name).toStdString());
        click("saveFileButton");
    }
    // No answer is queued, so the recording prompts cancel the dialog.
    void cancelSave() { click("saveFileButton"); }
    QString logField() { return field("logFilePath"); }
    // Lists only regular files, sorted by name, so subfolders such as "taken.txt" or "data.v2"
    // never show up here.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir folder;
};

class DataFilesTest final : public QObject {
    Q_OBJECT
private slots:
    void savesTheBlockInBothFiles() {
        SaveFixture f;
        f.collect("45");
        f.save("run1.txt");

        QVERIFY(f.prompts.messages.empty());
        QCOMPARE(f.files(), QStringList({"run1.bin", "run1.txt"}));
        const QByteArray raw = contents(f.path("run1.bin"));
        // 45 results at four bytes each.
        QCOMPARE(raw.size(), 180);
        QCOMPARE(raw, bytesOf(f.data().block.items));
        const QByteArray text = contents(f.path("run1.txt"));
        // 45 lines at 11 bytes each.
        QCOMPARE(text.size(), 495);
        QCOMPARE(text, textOf(f.data().block.capture.codes));
        QCOMPARE(f.logField(), f.path("run1.txt"));

        const seams::FileRequest& request = f.prompts.fileChoices.at(0).request;
        QCOMPARE(f.prompts.fileChoices.at(0).owner, f.panel());
        QVERIFY(request.kind == seams::FileRequest::Kind::Save);
        // With no earlier save, the proposed name is the working folder plus a stamp of the local
        // time when the button was pressed.
        QCOMPARE(request.initialPath, test::workingFolder() + "ADC_20250307_09_05_41");
        QCOMPARE(request.filters.size(), std::size_t(2));
        QCOMPARE(request.filters[0].description, std::string("Normal text file(*.txt)"));
        QCOMPARE(request.filters[0].pattern, std::string("*.txt"));
        QCOMPARE(request.filters[1].description, std::string("All Format(*.*)"));
        QCOMPARE(request.filters[1].pattern, std::string("*.*"));
        QCOMPARE(request.defaultExtension, std::string("txt"));
        QVERIFY(request.confirmOverwrite);

        // The next save proposes the folder of this one.
        f.clock.setLocalTime(kSecondSave);
        f.cancelSave();
        // The proposal keeps the folder of the last save but takes a fresh stamp from the new
        // clock time.
        QCOMPARE(QString::fromStdString(f.prompts.fileChoices.at(1).request.initialPath),
                 f.path("ADC_20250307_09_06_02"));
    }

    // The sample values as the text file spells them, through the panel.
    void writesEachSampleOnItsOwnLine() {
        SaveFixture f;
        // The block is set directly, with no collection, so the test controls both extremes of the
        // 24-bit range and the raw bytes that go with them.
        f.data().block.capture.codes = {5, -123, 8388607, -8388608};
        f.data().block.items = {0x00, 0x00, 0x05, 0x05, 0xFF, 0xFF, 0x85, 0x83,
                                0x7F, 0xFF, 0xFF, 0x7D, 0x80, 0x00, 0x00, 0x80};
        f.save("values.txt");
        QCOMPARE(contents(f.path("values.txt")),
                 QByteArray("        5\r\n     -123\r\n  8388607\r\n -8388608\r\n"));
        QCOMPARE(contents(f.path("values.bin")), bytesOf(f.data().block.items));
    }

    // A raw file of the chosen name never gets overwritten: the pair goes
    // to the stamp of the save, then to the stamp with a counter.
    void aNameClashGoesToNewStampedFiles() {
        SaveFixture f;
        f.collect("45");
        f.save("run1.txt");
        const QByteArray firstRaw = contents(f.path("run1.bin"));
        const QByteArray firstText = contents(f.path("run1.txt"));

        f.collect("10");
        f.clock.setLocalTime(kSecondSave);
        // This save clashes with run1.bin and goes to the plain stamp. The next save at the same
        // second finds that stamp taken too and adds "_2".
        f.save("run1.txt");
        f.save("run1.txt");

        QVERIFY(f.prompts.messages.empty());
        QCOMPARE(contents(f.path("run1.bin")), firstRaw);
        QCOMPARE(contents(f.path("run1.txt")), firstText);
        QCOMPARE(f.files(), QStringList({"ADC_20250307_09_06_02.bin", "ADC_20250307_09_06_02.txt",
                                         "ADC_20250307_09_06_02_2.bin",
                                         "ADC_20250307_09_06_02_2.txt", "run1.bin", "run1.txt"}));
        for (const char* stamp : {"ADC_20250307_09_06_02", "ADC_20250307_09_06_02_2"}) {
            const QString name = QString::fromLatin1(stamp);
            QCOMPARE(contents(f.path(name + ".bin")), bytesOf(f.data().block.items));
            // Each stamped pair holds the second collection of 10 results, 10 × 11 bytes.
            QCOMPARE(contents(f.path(name + ".txt")).size(), 110);
        }
        QCOMPARE(f.logField(), f.path("ADC_20250307_09_06_02_2.txt"));
    }

    void namesWithoutATextExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("written");
        // The raw file's name replaces only the last extension with ".bin", so "run.3.txt" gives
        // "run.3.bin".
        QTest::newRow("another extension") << "run2.csv" << QStringList({"run2.bin", "run2.csv"});
        QTest::newRow("several dots") << "run.3.txt" << QStringList({"run.3.bin", "run.3.txt"});
        // This name has no extension of its own; nothing is written, no message appears, and the
        // log field still takes the chosen path.
        QTest::newRow("a dot in the folder only") << "data.v2/run" << QStringList();
    }
    void namesWithoutATextExtension() {
        QFETCH(QString, name);
        QFETCH(QStringList, written);
        SaveFixture f;
        QVERIFY(QDir(f.folder.path()).mkdir("data.v2"));
        f.collect("45");
        f.save(name);
        QCOMPARE(f.files(), written);
        QCOMPARE(QDir(f.folder.filePath("data.v2")).entryList(QDir::Files), QStringList());
        QCOMPARE(f.logField(), f.path(name));
        QVERIFY(f.prompts.messages.empty());
    }

    void nothingToSave() {
        SaveFixture f;
        f.save("early.txt");
        QCOMPARE(f.files(), QStringList());
        QVERIFY(f.prompts.messages.empty());
        QCOMPARE(f.logField(), f.path("early.txt"));
    }

    void cancellingForgetsTheLastSave() {
        SaveFixture f;
        f.collect("45");
        f.save("run1.txt");
        f.cancelSave();
        // Cancelling clears the remembered paths but does not touch the files already saved.
        QCOMPARE(f.logField(), QString());
        QVERIFY(f.data().textFilePath.empty());
        QVERIFY(f.data().binaryFilePath.empty());
        QCOMPARE(f.files(), QStringList({"run1.bin", "run1.txt"}));
    }

    // Both files or neither: a failure at either leaves the folder as it
    // was, nothing beside the names, and "Log File Path" on the file last
    // written. One box tells it: the panel's own message for that file,
    // then the file and the system's cause.
    void filesThatCannotBeWritten_data() {
        QTest::addColumn<QString>("name");    // "@": the unwritable folder
        QTest::addColumn<QString>("failed");  // the file the message names
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder")
            << "missing/run1.txt"
            << "missing/run1.bin" << ENOENT << "Save ADC Raw Data Failed !";
        QTest::newRow("unwritable folder")
            << "@/run1.txt"
            << "@/run1.bin" << EACCES << "Save ADC Raw Data Failed !";
        QTest::newRow("text file is a folder") << "taken.txt"
                                               << "taken.txt" << EISDIR << "Save ADC Data Failed !";
        QTest::newRow("disk full at the text file")
            << "run1.txt"
            << "run1.txt" << EFBIG << "Save ADC Data Failed !";
    }
    void filesThatCannotBeWritten() {
        QFETCH(QString, name);
        QFETCH(QString, failed);
        QFETCH(int, cause);
        QFETCH(QString, message);
        SaveFixture f;
        // Made for every row, but only "taken.txt" refers to it. It stays in the folder's snapshot
        // and is ignored by files().
        QVERIFY(QDir(f.folder.path()).mkdir("taken.txt"));
        f.collect("45");
        // A successful save first, so that the log field has a value the failed save must leave
        // unchanged.
        f.save("good.txt");
        QVERIFY(f.prompts.messages.empty());
        QSignalSpy said(f.panel(), &device::ZN410Dlg::said);
        QString chosen = f.path(name);
        if (name.startsWith('@')) {
            const std::optional<QString> unwritable = test::unwritableFolder(f.folder);
            // Some platforms or users have no folder this process is denied, and then the row
            // cannot be run.
            if (!unwritable) {
                QSKIP("no folder here refuses this process");
            }
            chosen = QDir::toNativeSeparators(*unwritable + name.mid(1));
            failed = QDir::toNativeSeparators(*unwritable + failed.mid(1));
        } else {
            failed = f.path(failed);
        }
        if (cause == EFBIG && !test::FileSizeLimit::kAvailable) {
            QSKIP("no file size limit here");
        }
        // Taken after the good save, so any file left behind by the failed attempt, such as a raw
        // file written before the text file failed, makes the later comparison fail.
        const auto before = test::snapshot(QDir(f.folder.path()));
        std::optional<test::FileSizeLimit> limit;
        if (cause == EFBIG) {
            limit.emplace(200);  // the raw file of 45 results fits, not the text file
        }
        f.prompts.fileAnswers.push_back(chosen.toStdString());
        f.click("saveFileButton");
        // Lifted straight after the click, so that reading files and taking the snapshot
        // afterwards are not limited.
        limit.reset();

        QCOMPARE(f.prompts.messages.size(), std::size_t(1));
        const auto& error = f.prompts.messages[0];
        QCOMPARE(error.caption, std::string("Error occured !"));
        QCOMPARE(error.owner, f.panel());
        const QStringList lines = QString::fromStdString(error.text).split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], message);
        const QString reason = QString::fromStdString(std::generic_category().message(cause));
        // Only the end is checked: it must be the failed file quoted, a colon, the system's text
        // for the cause, and a full stop.
        QVERIFY2(lines[1].endsWith('"' + failed + "\": " + reason + "."), qPrintable(lines[1]));
        QCOMPARE(test::snapshot(QDir(f.folder.path())), before);
        QCOMPARE(f.logField(), f.path("good.txt"));
        // A failed save sends no status line.
        QCOMPARE(said.size(), 0);
    }

    // The status line names both files written and the results in them.
    void aSaveSaysWhatItWrote() {
        SaveFixture f;
        f.collect("45");
        QSignalSpy said(f.panel(), &device::ZN410Dlg::said);
        f.save("run1.txt");
        QCOMPARE(said.size(), 1);
        QCOMPARE(said[0][0].toString(),
                 "Saved " + f.path("run1.txt") + " and " + f.path("run1.bin") + " (45 results)");
    }

    // The text and the raw file always hold one block: the one on the
    // chart, whatever the last collection left in its raw block.
    void bothFilesHoldTheBlockShown() {
        SaveFixture f;
        f.collect("45");
        const SampleList shown = f.data().block.capture.codes;
        const RawBlock shownItems = f.data().block.items;
        // The bad checksum at item 3 makes the 20-result collection fail with one message. The
        // chart keeps the 45-result block, while the raw block may hold what the failed collection
        // left.
        f.evm.setFault({.kind = sim::FaultKind::BadChecksum, .items = {3}});
        f.collect("20");
        QCOMPARE(f.prompts.messages.size(), std::size_t(1));
        f.prompts.messages.clear();
        // Saving while a collection is running must still write the block shown on the chart.
        f.during([&] { f.save("during.txt"); });
        f.evm.setFault({});
        f.collect("30");
        f.save("after.txt");

        QVERIFY(f.duringCollection);
        QCOMPARE(contents(f.path("during.txt")), textOf(shown));
        QCOMPARE(contents(f.path("during.bin")), bytesOf(shownItems));
        QCOMPARE(contents(f.path("after.txt")), textOf(f.data().block.capture.codes));
        QCOMPARE(contents(f.path("after.bin")), bytesOf(f.data().block.items));
        // 30 results at four bytes each: the raw file follows the new block once a collection
        // succeeds.
        QCOMPARE(contents(f.path("after.bin")).size(), 120);
    }
};

// Registered inside the unnamed namespace, so the fixture types stay local to this file.
ORV_REGISTER_TEST(DataFilesTest);

}  // namespace

#include "test_data_files.moc"
