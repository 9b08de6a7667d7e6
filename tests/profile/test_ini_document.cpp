// SPDX-License-Identifier: GPL-3.0-or-later
#include "bytes.h"
#include "profile/ini_document.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::profile;
using orv::test::bytes;
using orv::test::toBytes;
using orv::test::toStd;

namespace {

// Tests IniDocument's reading and writing rules through two data-driven Qt tests.
// readsByTheProfileRules builds a document from raw bytes, looks up one section and key, and
// checks two things: the value is present exactly when `expected` is non-null, and text() still
// returns the input byte for byte. writesByTheProfileRules calls setValue("REG", key, "0x18") and
// compares the whole resulting text. It then parses that text again to confirm the new value reads
// back. The rows cover ASCII-only case folding, trimming, comments, quoting, first-match rules,
// line-ending styles, raw bytes and a leading UTF-8 byte order mark.
class IniDocumentTest final : public QObject {
    Q_OBJECT
private slots:
    // `expected` is null when the key is not found.
    void readsByTheProfileRules_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected");
        // Default-constructed, so isNull() is true, which readsByTheProfileRules takes as "no
        // value". The "empty value" row instead expects a present empty string.
        const QByteArray missing;
        QTest::newRow("names without regard to case")
            << bytes("[reg]\r\nmux=1\r\n") << bytes("REG") << bytes("Mux") << bytes("1");
        // Spaces and tabs are stripped around the brackets, the section name, the key and the
        // value, so the value is exactly 0x18 with no trailing tab.
        QTest::newRow("blanks trimmed") << bytes(" \t[ REG ] \n \t MUX \t=  0x18 \t\n")
                                        << bytes("REG") << bytes("MUX") << bytes("0x18");
        QTest::newRow("text after the bracket ignored")
            << bytes("[REG]junk]\nMUX=1\n") << bytes("REG") << bytes("MUX") << bytes("1");
        // A line is a comment when its first non-blank character is ';', even if indented, so the
        // first real key line is MUX=3.
        QTest::newRow("comments") << bytes("[REG]\n;MUX=1\n \t;MUX=2\nMUX=3\n") << bytes("REG")
                                  << bytes("MUX") << bytes("3");
        // A ';' after the value is not a comment, and the value keeps it along with the space
        // before it.
        QTest::newRow("semicolon inside a value kept")
            << bytes("[REG]\nMUX=1 ; note\n") << bytes("REG") << bytes("MUX") << bytes("1 ; note");
        QTest::newRow("line without equals is no key")
            << bytes("[REG]\nMUX\nMUX=4\n") << bytes("REG") << bytes("MUX") << bytes("4");
        QTest::newRow("first equals splits")
            << bytes("[REG]\nMUX = a = b\n") << bytes("REG") << bytes("MUX") << bytes("a = b");
        QTest::newRow("empty value")
            << bytes("[REG]\nMUX=\n") << bytes("REG") << bytes("MUX") << bytes("");
        QTest::newRow("quotation marks dropped")
            << bytes("[REG]\nMUX= \"0x18\" \n") << bytes("REG") << bytes("MUX") << bytes("0x18");
        QTest::newRow("single quotation marks dropped")
            << bytes("[REG]\nMUX='a b'\n") << bytes("REG") << bytes("MUX") << bytes("a b");
        // Quotes are dropped only when the first and last characters are the same mark; here '"'
        // and '\'' differ, so all six characters stay.
        QTest::newRow("unpaired quotation mark kept")
            << bytes("[REG]\nMUX=\"0x18'\n") << bytes("REG") << bytes("MUX") << bytes("\"0x18'");
        QTest::newRow("first key wins")
            << bytes("[REG]\nMUX=1\nmux=2\n") << bytes("REG") << bytes("MUX") << bytes("1");
        // The second header matches REG without regard to case but is never searched, so IO=3
        // loses to IO=1.
        QTest::newRow("first section wins") << bytes("[REG]\nIO=1\n[reg]\nMUX=2\nIO=3\n")
                                            << bytes("REG") << bytes("IO") << bytes("1");
        // MUX exists only under the second matching header, which lookup ignores, so no value is
        // found.
        QTest::newRow("later duplicate section unread")
            << bytes("[REG]\nIO=1\n[reg]\nMUX=2\n") << bytes("REG") << bytes("MUX") << missing;
        QTest::newRow("key before any section")
            << bytes("MUX=1\n[REG]\n") << bytes("REG") << bytes("MUX") << missing;
        QTest::newRow("key of another section")
            << bytes("[EVM]\nMUX=1\n[REG]\nIO=2\n") << bytes("REG") << bytes("MUX") << missing;
        QTest::newRow("missing section")
            << bytes("[EVM]\nMUX=1\n") << bytes("REG") << bytes("MUX") << missing;
        // A header needs its closing ']'; without it MUX=1 sits under no section.
        QTest::newRow("unclosed bracket is no section")
            << bytes("[REG\nMUX=1\n") << bytes("REG") << bytes("MUX") << missing;
        // A CR on its own ends a line just as LF does.
        QTest::newRow("lone CR") << bytes("[REG]\rIO=1\rMUX=2\r") << bytes("REG") << bytes("MUX")
                                 << bytes("2");
        QTest::newRow("LF") << bytes("[REG]\nIO=1\nMUX=2\n") << bytes("REG") << bytes("MUX")
                            << bytes("2");
        // "\r\n" and "\r\r" end lines here, with an empty line between the two CRs. The last line
        // has no break and is still read.
        QTest::newRow("mixed, no final break")
            << bytes("[EVM]\r\n[REG]\r\rIO=1\nMUX=2") << bytes("REG") << bytes("MUX") << bytes("2");
        // Embedded NUL bytes and bytes of 0x80 and above pass unchanged through the section name,
        // the key and the value.
        QTest::newRow("NUL and high bytes")
            << bytes("[R\0\xE9]\nK\xFF=\0v\x80\n") << bytes("R\0\xE9") << bytes("K\xFF")
            << bytes("\0v\x80");
        // Bytes above 0x7F compare exactly, even where they differ by the 0x20 that separates
        // ASCII upper and lower case.
        QTest::newRow("no ASCII folding of high bytes")
            << bytes("[REG]\n\xE9=1\n") << bytes("REG") << bytes("\xC9") << missing;
        QTest::newRow("byte order mark before the first section")
            << bytes("\xEF\xBB\xBF[REG]\nMUX=1\n") << bytes("REG") << bytes("MUX") << bytes("1");
    }
    void readsByTheProfileRules() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        const IniDocument document(toStd(text));
        const std::optional<std::string> value = document.value(toStd(section), toStd(key));
        // Comparing presence first tells a missing key apart from a key with an empty value.
        QCOMPARE(value.has_value(), !expected.isNull());
        if (value) {
            QCOMPARE(toBytes(*value), expected);
        }
        // Reading must not touch the document: CRs, NULs and the byte order mark all come back
        // unchanged.
        QCOMPARE(toBytes(document.text()), text);
    }

    void writesByTheProfileRules_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("after");
        // The found line is rewritten as key=value in the key's own spelling ("mux"). Its
        // indentation, spacing and trailing comment go, but its "\r\n" stays. The header spelling
        // "[ reg ]" and MUX under [EVM] are untouched.
        QTest::newRow("replaced in its line, spelling kept")
            << bytes("; head\r\n[ reg ]\r\n\t mux  = 0x01 ; old\r\n\r\n[EVM]\r\nMUX=3\r\n")
            << bytes("MUX") << bytes("; head\r\n[ reg ]\r\nmux=0x18\r\n\r\n[EVM]\r\nMUX=3\r\n");
        QTest::newRow("first of duplicates replaced")
            << bytes("[REG]\nMUX=1\n[REG]\nMUX=2\n") << bytes("MUX")
            << bytes("[REG]\nMUX=0x18\n[REG]\nMUX=2\n");
        // A new key goes directly after the section's last key=value line, ahead of the non-key
        // line, the comment and the blank line that follow it.
        QTest::newRow("added after the last key line")
            << bytes("[REG]\nIO=1\nnot a key\n; c\n\n[EVM]\n") << bytes("MUX")
            << bytes("[REG]\nIO=1\nMUX=0x18\nnot a key\n; c\n\n[EVM]\n");
        // With no key lines in the section, the new key goes directly under the header.
        QTest::newRow("added under a section without keys")
            << bytes("[REG]\n; c\n[EVM]\n") << bytes("MUX")
            << bytes("[REG]\nMUX=0x18\n; c\n[EVM]\n");
        // An unterminated last line first gets the document's line break, and the added line ends
        // with one too.
        QTest::newRow("added after an unterminated last line")
            << bytes("[REG]\r\nIO=1") << bytes("MUX") << bytes("[REG]\r\nIO=1\r\nMUX=0x18\r\n");
        // Without a [REG] section, a header spelled as passed and the key are appended after
        // everything else.
        QTest::newRow("section appended")
            << bytes("[EVM]\r\nT=x\r\n\r\n; end\r\n") << bytes("MUX")
            << bytes("[EVM]\r\nT=x\r\n\r\n; end\r\n[REG]\r\nMUX=0x18\r\n");
        QTest::newRow("line break before an appended section")
            << bytes("[EVM]\nT=x") << bytes("MUX") << bytes("[EVM]\nT=x\n[REG]\nMUX=0x18\n");
        // A key above the first header belongs to no section, so it is left alone and a [REG]
        // section is appended.
        QTest::newRow("key before any section is not the key")
            << bytes("MUX=1\r\n") << bytes("MUX") << bytes("MUX=1\r\n[REG]\r\nMUX=0x18\r\n");
        QTest::newRow("lone CR file")
            << bytes("[REG]\rIO=1\r") << bytes("MUX") << bytes("[REG]\rIO=1\rMUX=0x18\r");
        // Added lines use the first line break found in the text: "\n" after "; a", although every
        // later line ends in "\r\n".
        QTest::newRow("first line ending decides")
            << bytes("; a\n[REG]\r\nIO=1\r\n") << bytes("MUX")
            << bytes("; a\n[REG]\r\nIO=1\r\nMUX=0x18\n");
        // Text with no line break at all, including empty text, gets "\r\n" for the lines it adds.
        QTest::newRow("new file") << QByteArray() << bytes("MUX") << bytes("[REG]\r\nMUX=0x18\r\n");
        QTest::newRow("file without a line break")
            << bytes("; only") << bytes("MUX") << bytes("; only\r\n[REG]\r\nMUX=0x18\r\n");
        QTest::newRow("section found after a byte order mark")
            << bytes("\xEF\xBB\xBF[REG]\nIO=1\n") << bytes("MUX")
            << bytes("\xEF\xBB\xBF[REG]\nIO=1\nMUX=0x18\n");
        // The mark stays in front, and no line break is put between it and the new header.
        QTest::newRow("a byte order mark alone is no line")
            << bytes("\xEF\xBB\xBF") << bytes("MUX") << bytes("\xEF\xBB\xBF[REG]\r\nMUX=0x18\r\n");
        // The key is written as passed ("mux"). The NUL-only line after IO is not a key line, so
        // the insertion comes before it.
        QTest::newRow("other bytes kept") << bytes("\xFF\0\n[REG]\nIO=\x80\0\n\0\n") << bytes("mux")
                                          << bytes("\xFF\0\n[REG]\nIO=\x80\0\nmux=0x18\n\0\n");
    }
    void writesByTheProfileRules() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, after);
        IniDocument document(toStd(before));
        document.setValue("REG", toStd(key), "0x18");
        QCOMPARE(toBytes(document.text()), after);
        // A fresh parse of the written text must find the value, so the edit is readable as well
        // as present.
        QCOMPARE(IniDocument(document.text()).value("REG", toStd(key)), std::string("0x18"));
    }
};

}  // namespace

ORV_REGISTER_TEST(IniDocumentTest);
#include "test_ini_document.moc"
