// SPDX-License-Identifier: GPL-3.0-or-later
#include <QByteArray>
#include <QTest>

#include "capture/capture.h"
#include "capture/data_files.h"
#include "capture_samples.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::test;
using namespace orv::capture;

namespace {

// The explicit size keeps embedded zero bytes, such as those in the raw-file row.
CaptureReading readText(const QByteArray& text) {
    return readTextFile(std::string_view(text.constData(), std::size_t(text.size())));
}

class BlockFileReadingTest final : public QObject {
    Q_OBJECT
private slots:
    // What "Save File" writes reads back as its codes, with the settings
    // left at their defaults.
    void readsWhatSaveFileWrites() {
        const std::vector<std::int32_t> codes = spreadCodes(1000, 3);
        std::string text;
        // The sink returns true to keep the writer going, and each piece is appended to text.
        QVERIFY(writeTextLines(codes, [&](std::string_view piece) {
            text += piece;
            return true;
        }));
        const CaptureReading reading = readTextFile(text);
        QVERIFY2(reading.capture, reading.error.c_str());
        // The expected capture has a default info, so no setting is read from a plain text file.
        compareCaptures(*reading.capture, Capture{{}, codes});
    }

    void readsEditedTextFiles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("codes");
        // LF and CR LF line ends, surrounding blanks or tabs, a missing final line break, trailing
        // empty lines, a UTF-8 byte order mark and leading zeros are all accepted; -0 reads as 0.
        QTest::newRow("LF alone") << QByteArray("        5\n     -123\n") << QList<int>{5, -123};
        QTest::newRow("not aligned, tabs")
            << QByteArray("5\r\n\t-123\r\n  7  \r\n") << QList<int>{5, -123, 7};
        QTest::newRow("no final line break")
            << QByteArray("  8388607\r\n -8388608") << QList<int>{8388607, -8388608};
        QTest::newRow("empty lines after the last")
            << QByteArray("5\r\n6\r\n\r\n  \r\n\n") << QList<int>{5, 6};
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF 5\r\n") << QList<int>{5};
        QTest::newRow("leading zeros, minus zero") << QByteArray("007\n-0\n") << QList<int>{7, 0};
    }
    void readsEditedTextFiles() {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, codes);
        const CaptureReading reading = readText(text);
        QVERIFY2(reading.capture, reading.error.c_str());
        QCOMPARE(codesOf(*reading.capture), codes);
    }

    void refusesBrokenTextFiles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        // An empty file and one of blank lines alone both give the same no-results message.
        QTest::newRow("empty") << QByteArray() << "no results: the file holds no numbers";
        QTest::newRow("blank lines only")
            << QByteArray("  \r\n\r\n") << "no results: the file holds no numbers";
        QTest::newRow("not a number")
            << QByteArray("        5\r\n      abc\r\n") << "line 2: \"abc\" is not a whole number";
        QTest::newRow("a fraction")
            << QByteArray("1.5\r\n") << "line 1: \"1.5\" is not a whole number";
        QTest::newRow("two numbers")
            << QByteArray("5 6\r\n") << "line 1: \"5 6\" is not a whole number";
        QTest::newRow("a plus sign")
            << QByteArray("+5\r\n") << "line 1: \"+5\" is not a whole number";
        QTest::newRow("above the range") << QByteArray("1\n2\n  8388608\r\n")
                                         << "line 3: \"8388608\" is out of range -8388608..8388607";
        QTest::newRow("below the range")
            << QByteArray(" -8388609\r\n")
            << "line 1: \"-8388609\" is out of range -8388608..8388607";
        // The quote in the message shows non-printable bytes as '?'.
        QTest::newRow("a raw file")
            << QByteArray("\x00\x12\x34\x56\x7F", 5) << "line 1: \"??4V?\" is not a whole number";
        QTest::newRow("a raw file's bytes that are not UTF-8")
            << QByteArray("\x1F\xBB\x9C\x76\xFF\xFF\xFB\xF9", 8)
            << "line 1: \"???v????\" is not a whole number";
        // The quote stops before the three-byte euro sign, which would cross the cut, and ends
        // with "..." instead of half a character.
        QTest::newRow("UTF-8 kept whole, cut between characters")
            << QByteArray(39, 'x') + "\xE2\x82\xAC\r\n"
            << "line 1: \"" + QString(39, 'x') + "...\" is not a whole number";
        QTest::newRow("an empty line between results")
            << QByteArray("5\r\n6\r\n\r\n7\r\n")
            << "line 3: an empty line where a result should be";
        QTest::newRow("blanks alone between results")
            << QByteArray("5\n \t\n\n7\n") << "line 2: an empty line where a result should be";
        QTest::newRow("an empty first line")
            << QByteArray("\r\n5\r\n") << "line 1: an empty line where a result should be";
        // 65536 lines of "1" pass the limit of 65535 results, and the error is reported on the
        // line that exceeds it.
        QByteArray tooMany;
        for (int k = 0; k < 65536; ++k) {
            tooMany += "1\n";
        }
        QTest::newRow("65536 results") << tooMany << "line 65536: more than 65535 results";
    }
    void refusesBrokenTextFiles() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        const CaptureReading reading = readText(text);
        QVERIFY(!reading.capture);
        QCOMPARE(QString::fromStdString(reading.error), error);
    }

    // Text neither reader takes, refused naming the cause, a capture and a
    // text file alike; a UTF-8 byte order mark is no such thing.
    void refusesTextItCannotRead_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        // Every UTF-16 row, whichever byte order, with or without a mark and for either kind of
        // file, expects this same message.
        const QString utf16 = "UTF-16 text is not read: save it as UTF-8";
        const QString capture = QString::fromLatin1(kExampleText);
        const QString textFile = "  2079397\r\n       -5\r\n";
        const auto littleEndian = [](const QString& text) {
            // This copies the QString's 16-bit units as they lie in memory; bigEndian then swaps
            // each pair of bytes.
            return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        };
        const auto bigEndian = [&](const QString& text) {
            QByteArray bytes = littleEndian(text);
            for (qsizetype k = 0; k < bytes.size(); k += 2) {
                std::swap(bytes[k], bytes[k + 1]);
            }
            return bytes;
        };
        QTest::newRow("capture, UTF-16 LE with its mark")
            << "\xFF\xFE" + littleEndian(capture) << utf16;
        QTest::newRow("capture, UTF-16 BE without a mark") << bigEndian(capture) << utf16;
        QTest::newRow("text file, UTF-16 BE with its mark")
            << "\xFE\xFF" + bigEndian(textFile) << utf16;
        QTest::newRow("text file, UTF-16 LE without a mark") << littleEndian(textFile) << utf16;
        // A CR alone is reported on the line it ends.
        const QString crAlone = "line ends of CR alone: save the file with LF or CR LF line ends";
        QTest::newRow("capture, CR alone")
            << QByteArray(kExampleText).replace('\n', '\r') << "line 1: " + crAlone;
        QTest::newRow("text file, CR alone")
            << QByteArray("  2079397\r       -5\r") << "line 1: " + crAlone;
        QTest::newRow("capture, one CR alone among CR LF")
            << QByteArray(kExampleText)
                   .replace("\n", "\r\n")
                   .replace("# port: /dev/ttyUSB0\r\n", "# port: /dev/ttyUSB0\r")
            << "line 4: " + crAlone;
        QTest::newRow("text file ending in a CR") << QByteArray("5\r\n6\r") << "line 2: " + crAlone;
    }
    void refusesTextItCannotRead() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        // readBlockFile chooses the reader from the first line, while readText always reads a
        // plain text file.
        const CaptureReading reading =
            readBlockFile(std::string_view(text.constData(), std::size_t(text.size())));
        QVERIFY(!reading.capture);
        QCOMPARE(QString::fromStdString(reading.error), error);
    }

    void aBlockFileIsTakenByItsFirstLine_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        // Only the start of the error is compared; rows that read successfully leave it empty,
        // which any message starts with.
        QTest::addColumn<QString>("error");  // its start
        QTest::newRow("capture") << QByteArray(kExampleText) << true << "";
        QTest::newRow("capture after a byte order mark")
            << "\xEF\xBB\xBF" + QByteArray(kExampleText) << true << "";
        QTest::newRow("text file") << QByteArray("  2079397\r\n       -5\r\n") << true << "";
        // A capture of a later version is refused with a message that names that version.
        QTest::newRow("capture of a later version")
            << QByteArray("# Orvellin capture 2\n# count: 1\n") << false
            << "line 1: a capture of version \"2\"";
        // Lines starting with # that are not the capture header are refused as "not a capture".
        QTest::newRow("another file with # lines")
            << QByteArray("# x\n5\n") << false << "line 1: not a capture";
    }
    void aBlockFileIsTakenByItsFirstLine() {
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        QFETCH(QString, error);
        const CaptureReading reading =
            readBlockFile(std::string_view(text.constData(), std::size_t(text.size())));
        QCOMPARE(bool(reading.capture), read);
        QVERIFY2(QString::fromStdString(reading.error).startsWith(error), reading.error.c_str());
        // Text carrying the capture header must match exampleCapture, and anything else must match
        // the two codes with a default info.
        if (reading.capture && text.contains("# Orvellin")) {
            compareCaptures(*reading.capture, exampleCapture());
        } else if (reading.capture) {
            compareCaptures(*reading.capture, Capture{{}, {2079397, -5}});
        }
    }
};

// The suite is registered with ORV_REGISTER_TEST, unlike test_version, which has its own main.
ORV_REGISTER_TEST(BlockFileReadingTest);

}  // namespace

#include "test_block_file_reading.moc"
