// SPDX-License-Identifier: GPL-3.0-or-later
#include "bytes.h"
#include "profile/profile.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::profile;
using orv::test::bytes;
using orv::test::toBytes;
using orv::test::toStd;

// Tests readProfile and writeProfile, which convert between profile text and ProfileRegisters.
// Reading requires [EVM] Target to equal VXR5307 and takes eleven register keys from [REG].
// readsProfiles compares each row's registers and checks that the refusal text contains `says`, or
// is empty when `says` is. namesTheMissingKeys checks missingKeys and the noRegisterKeys
// explanation for profiles that are read. The write tests check the exact output for new and
// hand-edited files, and that reading it back returns the same registers. The metatype declaration
// and the QTest::toString specialisation let QFETCH carry optional registers and let QCOMPARE
// print them as hex.
Q_DECLARE_METATYPE(std::optional<profile::ProfileRegisters>)

namespace QTest {
template <>
inline char* toString(const std::optional<profile::ProfileRegisters>& registers) {
    if (!registers) {
        return qstrdup("none");
    }
    // Shows exactly eleven bytes as space-separated hex pairs, one per register key.
    return qstrdup(QByteArray(reinterpret_cast<const char*>(registers->data()), 11).toHex(' '));
}
}  // namespace QTest

namespace {

// Listed in key order STATUS, MUX, ADCON, DRAT, IO, OFC0, OFC1, OFC2, FSC0, FSC1, FSC2, as the
// "every register" row maps them.
constexpr ProfileRegisters kSample = {0x01, 0x18, 0x27, 0xF0, 0xE1, 0x00,
                                      0x4B, 0x7F, 0x80, 0xAB, 0xFF};

// All registers are zero except index 1, which holds MUX in that key order.
ProfileRegisters withMux(std::uint8_t mux) {
    ProfileRegisters registers{};
    registers[1] = mux;
    return registers;
}

class ProfileTest final : public QObject {
    Q_OBJECT
private slots:
    // `says` is found in the refusal; empty for a profile read.
    void readsProfiles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<ProfileRegisters>>("expected");
        QTest::addColumn<QString>("says");
        // An empty optional marks rows that readProfile must refuse.
        const std::optional<ProfileRegisters> refused;
        // A valid target and a [REG] header, so rows that append one key line test only that
        // value.
        const QByteArray head = "[EVM]\nTarget=VXR5307\n[REG]\n";
        QTest::newRow("every register")
            << bytes(
                   "[EVM]\r\nTarget=VXR5307\r\n[REG]\r\nSTATUS=0x01\r\nMUX=0x18\r\nADCON=0x27\r\n"
                   "DRAT=0xF0\r\nIO=0xE1\r\nOFC0=0x00\r\nOFC1=0x4B\r\nOFC2=0x7F\r\nFSC0=0x80\r\n"
                   "FSC1=0xAB\r\nFSC2=0xFF\r\n")
            << std::optional(kSample) << "";
        // "mux=18" gives 0x18, so a value without a prefix is read in base 16. Section order and
        // the case of names and the target do not matter.
        QTest::newRow("target without regard to case")
            << bytes("[reg]\nmux=18\n[evm]\ntarget = vxr5307\n") << std::optional(withMux(0x18))
            << "";
        QTest::newRow("other target") << bytes("[EVM]\nTarget=VXR5308\n[REG]\nMUX=1\n") << refused
                                      << "[EVM] Target is \"VXR5308\"";
        // The target must match exactly; VXR5307A is not accepted as having VXR5307 as a prefix.
        QTest::newRow("target with more")
            << bytes("[EVM]\nTarget=VXR5307A\n") << refused << "[EVM] Target is \"VXR5307A\"";
        QTest::newRow("no target")
            << bytes("[EVM]\n[REG]\nMUX=1\n") << refused << "no Target under [EVM]";
        QTest::newRow("target outside [EVM]")
            << bytes("[REG]\nTarget=VXR5307\n") << refused << "no Target under [EVM]";
        QTest::newRow("empty file") << QByteArray() << refused << "no Target under [EVM]";
        // A missing register key reads as 0 and does not refuse the profile.
        QTest::newRow("missing keys read as 0")
            << bytes("[EVM]\nTarget=VXR5307\n") << std::optional(ProfileRegisters{}) << "";
        // Only DRAT names the data-rate register; DRATE is an unknown key, so every register stays
        // 0.
        QTest::newRow("DRATE is not the data-rate key") << head + "DRATE=0x12\n"
                                                        << std::optional(ProfileRegisters{}) << "";
        // Only the low 8 bits are kept: 0x127 becomes 0x27.
        QTest::newRow("low 8 bits") << head + "MUX=0x127\n" << std::optional(withMux(0x27)) << "";
        // -1 wraps to its low byte, 0xFF.
        QTest::newRow("minus one") << head + "MUX=-1\n" << std::optional(withMux(0xFF)) << "";
        // The comment stays in the value at the document level, so readProfile reads the number
        // and ignores what follows it.
        QTest::newRow("a comment after the value") << head + "MUX=0x18 ; AIN1,AIN0\n"
                                                   << std::optional(withMux(0x18)) << "";
        QTest::newRow("quoted value") << bytes("[EVM]\nTarget=\"VXR5307\"\n[REG]\nMUX=\"0x18\"\n")
                                      << std::optional(withMux(0x18)) << "";
        // The value read is its first 15 characters: 13 zeros and "12" fill them exactly, so 0x12
        // is read and the note after them is ignored.
        QTest::newRow("15 characters of digits") << head + "MUX=  000000000000012 ; a note\n"
                                                 << std::optional(withMux(0x12)) << "";
        // With 14 zeros the 15th character is still a digit and the 16th is "2", so the digits run
        // past the window and the value is refused.
        QTest::newRow("digits past the 15 characters read")
            << head + "MUX=  0000000000000012  \n"
            << refused
            << "[REG] MUX value \"0000000000000012\" runs past the 15 characters a value is "
               "read with";
        QTest::newRow("beyond 32 bits")
            << head + "MUX=0xFFFFFFFFFFFFFFFF23\n"
            << refused
            << "[REG] MUX value \"0xFFFFFFFFFFFFFFFF23\" is out of range: beyond 32 bits";
        // "-1FFFFFFFF" fits in the 15 characters, but 0x1FFFFFFFF is over 0xFFFFFFFF. So it is
        // refused, unlike -1, which wraps.
        QTest::newRow("beyond 32 bits in 15 characters")
            << head + "FSC2=-1FFFFFFFF\n"
            << refused << "[REG] FSC2 value \"-1FFFFFFFF\" is out of range";
        QTest::newRow("a value from a binary file shown safely")
            << head + "MUX=1FFFFFFFF\x80\xFF\x01\n"
            << refused << "[REG] MUX value \"1FFFFFFFF???\" is out of range";
        QTest::newRow("UTF-8 byte order mark skipped") << "\xEF\xBB\xBF" + head + "MUX=0x18\n"
                                                       << std::optional(withMux(0x18)) << "";
        QTest::newRow("line ends of CR alone") << bytes("[EVM]\rTarget=VXR5307\r[REG]\rMUX=0x18\r")
                                               << std::optional(withMux(0x18)) << "";
        const QString utf16 = "UTF-16 text is not read: save it as UTF-8";
        const QString profile = "[EVM]\r\nTarget=VXR5307\r\n[REG]\r\nMUX=0x18\r\n";
        // Takes the bytes of QString's UTF-16 storage; the loop below swaps each byte pair to get
        // the other order.
        const auto* little = reinterpret_cast<const char*>(profile.utf16());
        QByteArray littleEndian(little, profile.size() * 2);
        QByteArray bigEndian(littleEndian.size(), '\0');
        for (qsizetype k = 0; k < littleEndian.size(); k += 2) {
            bigEndian[k] = littleEndian[k + 1];
            bigEndian[k + 1] = littleEndian[k];
        }
        QTest::newRow("UTF-16 LE with its mark") << "\xFF\xFE" + littleEndian << refused << utf16;
        QTest::newRow("UTF-16 BE with its mark") << "\xFE\xFF" + bigEndian << refused << utf16;
        // UTF-16 is recognised even without a byte order mark, and gets the same refusal.
        QTest::newRow("UTF-16 LE without a mark") << littleEndian << refused << utf16;
        QTest::newRow("UTF-16 BE without a mark") << bigEndian << refused << utf16;
    }
    void readsProfiles() {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<ProfileRegisters>, expected);
        QFETCH(QString, says);
        const ProfileReading reading = readProfile(toStd(text));
        QCOMPARE(reading.registers, expected);
        QVERIFY2(QString::fromStdString(reading.refusal).contains(says), reading.refusal.c_str());
        // contains("") always passes, so this check is what makes rows with an empty `says`
        // require an empty refusal.
        QCOMPARE(reading.refusal.empty(), says.isEmpty());
    }

    // Which keys a profile lacks under [REG]; and when it lacks them all,
    // where they are not, which the command line says when it refuses it.
    void namesTheMissingKeys_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QString>("noKeys");
        const QByteArray target = "[EVM]\nTarget=VXR5307\n";
        // All eleven keys in register order, the order missingKeys is expected to list them.
        const QStringList all{"STATUS", "MUX",  "ADCON", "DRAT", "IO",  "OFC0",
                              "OFC1",   "OFC2", "FSC0",  "FSC1", "FSC2"};
        // A freshly written profile carries every key, so nothing is missing and there is no
        // explanation.
        QTest::newRow("none missing") << toBytes(writeProfile("", kSample)) << QStringList{} << "";
        QTest::newRow("some missing")
            << target + "[REG]\nMUX=1\nDRAT=0x82\nOFC0=0\nOFC1=0\nOFC2=0\nFSC0=0\nFSC1=0\nFSC2=0\n"
            << QStringList{"STATUS", "ADCON", "IO"} << "";
        // Each row from here lacks every key, and noRegisterKeys says why no register gets
        // written.
        QTest::newRow("no [REG]") << target << all << "no [REG] section, so no register to write";
        QTest::newRow("an empty [REG]")
            << target + "[REG]\n; nothing yet\n"
            << all << "[REG] holds none of the eleven register keys, so no register to write";
        // DRATE is not a register key, so [REG] holds none, and the explanation names the section
        // that does hold them.
        QTest::newRow("keys under another section")
            << target + "[REG]\nDRATE=0x82\n[Registers]\nMUX=1\n"
            << all << "the register keys are under [Registers], not [REG], so no register to write";
        QTest::newRow("keys before any section")
            << "mux=1\n" + target << all
            << "the register keys stand before any section, not under [REG], so no register to "
               "write";
        // The second header is quoted in its own spelling, "[reg]", because only the first match
        // is read.
        QTest::newRow("keys under a second [REG]")
            << target + "[REG]\n[reg]\nMUX=1\n"
            << all
            << "the register keys are under a second [reg], which is not read, so no register to "
               "write";
    }
    void namesTheMissingKeys() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, missing);
        QFETCH(QString, noKeys);
        const ProfileReading reading = readProfile(toStd(text));
        // Missing keys never refuse a profile: every row here still yields registers.
        QVERIFY(reading.registers);
        QStringList keys;
        for (const std::string_view key : reading.missingKeys) {
            keys << QString::fromUtf8(key.data(), qsizetype(key.size()));
        }
        QCOMPARE(keys, missing);
        QCOMPARE(QString::fromStdString(reading.noRegisterKeys), noKeys.isEmpty() ? "" : noKeys);
        // With all eleven keys missing, every register must read as 0.
        if (missing.size() == 11) {
            QCOMPARE(*reading.registers, ProfileRegisters{});
        }
    }

    void writesANewFile() {
        // A new file uses "\r\n" and writes each register as 0x followed by two uppercase hex
        // digits, even 0x00.
        const std::string written = writeProfile("", kSample);
        QCOMPARE(
            toBytes(written),
            bytes("[EVM]\r\nTarget=VXR5307\r\n[REG]\r\nSTATUS=0x01\r\nMUX=0x18\r\nADCON=0x27\r\n"
                  "DRAT=0xF0\r\nIO=0xE1\r\nOFC0=0x00\r\nOFC1=0x4B\r\nOFC2=0x7F\r\nFSC0=0x80\r\n"
                  "FSC1=0xAB\r\nFSC2=0xFF\r\n"));
        QCOMPARE(readProfile(written).registers, std::optional(kSample));
    }

    // A file a user edited: its comments, blank lines, other sections and
    // key spellings stay; the missing keys join their section.
    void writesIntoAHandEditedFile() {
        const QByteArray existing = bytes(
            "; bench setup 3\n\n[evm]\ntarget = other ; was\n\n[REG]\nmux = 0x00\n"
            "Status=7\n; gain notes\n\n[Notes]\nMUX=keep\n");
        // The target value is replaced but its spellings "[evm]" and "target" stay. mux and Status
        // are rewritten in place, and the nine missing keys follow Status, before "; gain notes".
        // MUX under [Notes] is untouched.
        const std::string written = writeProfile(toStd(existing), kSample);
        QCOMPARE(toBytes(written),
                 bytes("; bench setup 3\n\n[evm]\ntarget=VXR5307\n\n[REG]\nmux=0x18\n"
                       "Status=0x01\nADCON=0x27\nDRAT=0xF0\nIO=0xE1\nOFC0=0x00\nOFC1=0x4B\n"
                       "OFC2=0x7F\nFSC0=0x80\nFSC1=0xAB\nFSC2=0xFF\n; gain notes\n\n[Notes]\n"
                       "MUX=keep\n"));
        QCOMPARE(readProfile(written).registers, std::optional(kSample));
        // Writing the same registers into its own output changes nothing.
        QCOMPARE(writeProfile(written, kSample), written);
    }
};

}  // namespace

ORV_REGISTER_TEST(ProfileTest);
#include "test_profile.moc"
