// SPDX-License-Identifier: GPL-3.0-or-later
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "acquisition_fixture.h"
#include "converter/registers.h"
#include "test_registry.h"
#include "working_folder.h"

using namespace orv;
using namespace orv::app;
using namespace orv::converter;
using test::AcquisitionFixture;

// Registers RegisterImage with Qt's meta-type system so that it can be a QFETCH column in
// loadReadsEachRegisterAsItsKeySays_data.
Q_DECLARE_METATYPE(converter::RegisterImage)

namespace {

// A profile as a new file holds it, for the EVM's power-on registers.
const QByteArray kPowerOnProfile =
    "[EVM]\r\nTarget=VXR5307\r\n[REG]\r\nSTATUS=0x30\r\nMUX=0x01\r\nADCON=0x20\r\nDRAT=0xF0\r\n"
    "IO=0xE1\r\nOFC0=0x00\r\nOFC1=0x00\r\nOFC2=0x00\r\nFSC0=0x3E\r\nFSC1=0x5A\r\nFSC2=0x45\r\n";

// A file that cannot be opened reads as an empty array. A missing file therefore compares equal to
// an empty expectation, which the missing-folder row of aFailedSaveKeepsTheOldFile relies on.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates, so the file holds exactly `bytes`. A failed open fails the test and returns from this
// helper only, so the caller goes on.
void putFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The panel after its opening Read, with a block collected, and a folder
// for profiles; `load` and `save` answer the window menu's file dialog.
struct ProfileFixture : AcquisitionFixture {
    // The collected block lets tests see a load empty the chart and statistics. Clearing the
    // frames afterwards leaves evm.frames() holding only what the profile commands send.
    ProfileFixture() {
        collect("45");
        evm.clearFrames();
    }
    // The path sits inside the temporary folder and uses the platform's native separators. Both
    // the queued dialog answers and the file checks use it.
    QString path(const QString& name) const {
        return QDir::toNativeSeparators(folder.filePath(name));
    }
    void load(const QString& name) { command(kSysLoadProfile, name); }
    void save(const QString& name) { command(kSysSaveProfile, name); }
    // The answer is queued before the command so that the file dialog opened by OnSysCommand
    // receives it. Each command pushes exactly one answer.
    void command(int id, const QString& name) {
        prompts.fileAnswers.push_back(path(name).toStdString());
        window.OnSysCommand(id);
    }
    // Texts follow kRegisterNames order, so index i belongs to the register at address i. The MUX
    // and ADCON lookups in loadReadsEachRegisterAsItsKeySays depend on this.
    QStringList writeColumn() {
        QStringList texts;
        for (const char* name : kRegisterNames) {
            texts << writeField(name)->text();
        }
        return texts;
    }

    // The folder is removed with its contents when the fixture is destroyed, so every test starts
    // with an empty folder.
    QTemporaryDir folder;
};

// Every address not listed stays zero, and a repeated address keeps its last value. For example,
// imageOf({{MUX, 0x18}}) is all zero except MUX = 0x18, which is what loading a file that names
// only MUX should give.
RegisterImage imageOf(std::initializer_list<std::pair<int, std::uint8_t>> values) {
    RegisterImage image{};
    for (const auto& [address, value] : values) {
        image[address] = value;
    }
    return image;
}

class ProfilesTest final : public QObject {
    Q_OBJECT
private slots:
    void saveThenLoadGivesTheSameImage() {
        ProfileFixture f;
        f.save("p.ini");
        // The saved file matches kPowerOnProfile byte for byte, with CRLF line ends and the
        // registers in address order.
        QCOMPARE(contents(f.path("p.ini")), kPowerOnProfile);
        const RegisterImage saved = f.data().image;

        // Zeroing the image first proves that the load, not the earlier state, set the values
        // compared below.
        f.data().image = RegisterImage{};
        f.load("p.ini");
        QCOMPARE(f.data().image, saved);
        QCOMPARE(f.data().allRegs.writeValues, saved);
        // The write fields show the loaded values as two-digit upper-case hex, in address order:
        // STATUS 0x30 becomes "30", and so on through FSC2.
        QCOMPARE(f.writeColumn(),
                 QStringList({"30", "01", "20", "F0", "E1", "00", "00", "00", "3E", "5A", "45"}));
        QVERIFY(f.prompts.messages.empty());
        QVERIFY(f.evm.frames().empty());

        // The first dialog starts in the working folder, the second where
        // the first chose its file.
        QCOMPARE(f.prompts.fileChoices[0].request.initialPath,
                 test::workingFolder() + "Orvellin.ini");
        // The second dialog proposes the default name Orvellin.ini in the folder the save used,
        // not the name p.ini that was chosen there.
        QCOMPARE(f.prompts.fileChoices[1].request.initialPath,
                 f.path("Orvellin.ini").toStdString());
        for (const auto& choice : f.prompts.fileChoices) {
            QCOMPARE(choice.owner, &f.window);
            QCOMPARE(choice.request.filters.size(), std::size_t(2));
            QCOMPARE(choice.request.filters[0].description, std::string("Profile Format(*.ini)"));
            QCOMPARE(choice.request.filters[0].pattern, std::string("*.ini"));
            QCOMPARE(choice.request.filters[1].description, std::string("All Format(*.*)"));
            QCOMPARE(choice.request.defaultExtension, std::string("ini"));
            QVERIFY(choice.request.confirmOverwrite);
        }
        // The save dialog is first because save ran before load.
        QVERIFY(f.prompts.fileChoices[0].request.kind == seams::FileRequest::Kind::Save);
        QVERIFY(f.prompts.fileChoices[1].request.kind == seams::FileRequest::Kind::Open);
    }

    // Section and key names match without regard to case. Values read as hex with or without 0x
    // ("27" gives 0x27), only the low byte is kept (0x127 gives 0x27), and -1 gives 0xFF. DRATE is
    // not the key for the data rate, and a bare DRAT line without '=' sets nothing. Spaces around
    // '=' are allowed.
    void loadReadsEachRegisterAsItsKeySays_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<RegisterImage>("image");
        QTest::newRow("only MUX, lower-case target")
            << QByteArray("[evm]\ntarget=vxr5307\n[REG]\nMUX=0x18\n") << imageOf({{MUX, 0x18}});
        const QByteArray head = "[EVM]\r\nTarget=VXR5307\r\n[REG]\r\n";
        QTest::newRow("ADCON 0x27") << head + "ADCON=0x27\r\n" << imageOf({{ADCON, 0x27}});
        QTest::newRow("ADCON 27") << head + "ADCON=27\r\n" << imageOf({{ADCON, 0x27}});
        QTest::newRow("ADCON 0x127") << head + "ADCON=0x127\r\n" << imageOf({{ADCON, 0x27}});
        QTest::newRow("ADCON -1") << head + "ADCON=-1\r\n" << imageOf({{ADCON, 0xFF}});
        QTest::newRow("DRATE is not the key") << head + "DRATE=0x82\r\nDRAT\r\n" << imageOf({});
        QTest::newRow("DRAT") << head + "drat = 0x82\r\n" << imageOf({{DRATE, 0x82}});
    }
    void loadReadsEachRegisterAsItsKeySays() {
        QFETCH(QByteArray, file);
        QFETCH(RegisterImage, image);
        ProfileFixture f;
        // The read column is captured before loading, to show that a load changes only the write
        // side.
        const RegisterBytes readColumn = f.data().allRegs.readValues;
        putFile(f.path("p.ini"), file);
        f.load("p.ini");
        QVERIFY(f.prompts.messages.empty());
        QCOMPARE(f.data().image, image);
        QCOMPARE(f.data().allRegs.writeValues, image);
        // Fields use two upper-case hex digits, so the -1 row's 0xFF shows as "FF".
        QCOMPARE(f.writeColumn().at(MUX), QString::asprintf("%02X", image[MUX]));
        QCOMPARE(f.writeColumn().at(ADCON), QString::asprintf("%02X", image[ADCON]));
        QCOMPARE(f.data().allRegs.readValues, readColumn);
        QCOMPARE(f.readField("MUX"), QString::asprintf("%02X", readColumn[MUX]));
        QVERIFY(f.evm.frames().empty());
    }

    // Every page shows the loaded image, and a Write sends it.
    void aWriteSendsWhatTheLoadSet() {
        ProfileFixture f;
        putFile(f.path("p.ini"),
                "[EVM]\r\nTarget=VXR5307\r\n[REG]\r\nMUX=0x23\r\nADCON=0x2D\r\n"
                "DRAT=0x82\r\nIO=0x01\r\n");
        f.load("p.ini");
        // DRAT 0x82 selects the "100 SPS" entry. Trimming is needed because the table's names are
        // padded with leading blanks.
        QCOMPARE(f.control<QComboBox>("dataRateList")->currentText().trimmed(), QString("100 SPS"));
        QCOMPARE(f.data().dataRateCode, std::uint8_t(0x82));
        QCOMPARE(f.data().mux.value, std::uint8_t(0x23));
        // A Write from the MUX page also sends ADCON and DRATE, so all three loaded values reach
        // the EVM model.
        f.selectTab(device::ZN410Dlg::kMuxTab);
        f.write();
        QCOMPARE(f.evm.registers()[MUX], std::uint8_t(0x23));
        QCOMPARE(f.evm.registers()[ADCON], std::uint8_t(0x2D));
        QCOMPARE(f.evm.registers()[DRATE], std::uint8_t(0x82));
    }

    void loadEmptiesTheChartAndTheStatistics() {
        ProfileFixture f;
        // This precondition comes from the fixture's collect("45"); without it, the emptying
        // checked below would prove nothing.
        QVERIFY(!f.data().block.capture.codes.empty());
        putFile(f.path("p.ini"), kPowerOnProfile);
        f.load("p.ini");
        QVERIFY(f.data().block.capture.codes.empty());
        QVERIFY(f.data().block.items.empty());
        for (const char* name : {"minimum", "maximum", "average"}) {
            QCOMPARE(f.field(name), QString());
        }
        // expectedChart(0) is the picture of a chart with no samples.
        QCOMPARE(f.chart()->picture(), f.expectedChart(0));
    }

    // Three files that fail the target check: a wrong target, a missing EVM section, and an empty
    // file.
    void aProfileForAnotherEvmChangesNothing_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("other target")
            << QByteArray("[EVM]\r\nTarget=VXR5308\r\n[REG]\r\nMUX=0x18\r\n");
        QTest::newRow("no EVM section") << QByteArray("[REG]\r\nMUX=0x18\r\n");
        QTest::newRow("empty file") << QByteArray();
    }
    void aProfileForAnotherEvmChangesNothing() {
        QFETCH(QByteArray, file);
        ProfileFixture f;
        // The whole panel state is copied so that image, write column and captured codes can each
        // be compared after the refused load.
        const device::PanelData before = f.data();
        putFile(f.path("p.ini"), file);
        f.load("p.ini");
        QCOMPARE(f.prompts.messages.size(), std::size_t(1));
        QCOMPARE(f.prompts.messages[0].text, std::string("The profile is invalid for \"VXR5307\""));
        QCOMPARE(f.prompts.messages[0].caption, std::string("Error !"));
        // This message is owned by the panel, unlike "Unsupport EVM", which is owned by the
        // window.
        QCOMPARE(f.prompts.messages[0].owner, f.panel());
        QCOMPARE(f.data().image, before.image);
        QCOMPARE(f.data().allRegs.writeValues, before.allRegs.writeValues);
        QCOMPARE(f.data().block.capture.codes, before.block.capture.codes);
        // The statistics still hold text, so the collected block survived the refused load.
        QVERIFY(f.field("minimum") != QString());
    }

    // Comments, other sections and blank lines are kept, and the target value is replaced. An
    // existing key is rewritten in place with its own spelling, without the surrounding spaces.
    // Missing keys are appended after it in address order.
    void savingKeepsAHandEditedFile() {
        ProfileFixture f;
        putFile(f.path("p.ini"),
                "; bench 3\r\n[Notes]\r\nwho = me\r\n\r\n[evm]\r\ntarget=x\r\n"
                "[reg]\r\n; offsets below\r\nmux = 0x99\r\n");
        f.save("p.ini");
        QCOMPARE(contents(f.path("p.ini")),
                 QByteArray("; bench 3\r\n[Notes]\r\nwho = me\r\n\r\n[evm]\r\ntarget=VXR5307\r\n"
                            "[reg]\r\n; offsets below\r\nmux=0x01\r\nSTATUS=0x30\r\nADCON=0x20\r\n"
                            "DRAT=0xF0\r\nIO=0xE1\r\nOFC0=0x00\r\nOFC1=0x00\r\nOFC2=0x00\r\n"
                            "FSC0=0x3E\r\nFSC1=0x5A\r\nFSC2=0x45\r\n"));
        // Only p.ini is left, so no temporary or backup file stays behind.
        QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files), QStringList({"p.ini"}));
    }

    // The old profile stays whole, and the user is told.
    void aFailedSaveKeepsTheOldFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("existing");
        QTest::newRow("missing folder") << "missing/p.ini" << QByteArray();
        // The file is 1 << 20 = 1048576 bytes plus one, just over the size the save will rewrite.
        QTest::newRow("too large to rewrite") << "big.ini" << QByteArray((1 << 20) + 1, ';');
    }
    void aFailedSaveKeepsTheOldFile() {
        QFETCH(QString, name);
        QFETCH(QByteArray, existing);
        ProfileFixture f;
        // The missing-folder row writes no file first; putFile would fail there.
        if (!existing.isEmpty()) {
            putFile(f.path(name), existing);
        }
        f.save(name);
        QCOMPARE(f.prompts.messages.size(), std::size_t(1));
        QCOMPARE(f.prompts.messages[0].text, std::string("Save profile failed !"));
        QCOMPARE(f.prompts.messages[0].caption, std::string("Error !"));
        // For the missing folder, contents() of the absent file is empty, matching the empty
        // `existing`.
        QCOMPARE(contents(f.path(name)), existing);
        // entryList sees only the top of the temporary folder, so the missing-folder row expects
        // no files at all.
        QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files),
                 existing.isEmpty() ? QStringList() : QStringList({name}));
    }
};

// When the window menu's commands reach the panel, and when they stop.
class ProfileCommandsTest final : public QObject {
    Q_OBJECT
private slots:
    // Without detect() there is no EVM. Both dialogs still open, but nothing is loaded or saved
    // and no message appears.
    void withoutAnEvmNothingHappens() {
        test::PanelFixture f;
        QTemporaryDir folder;
        const QString path = folder.filePath("p.ini");
        putFile(path, kPowerOnProfile);
        f.prompts.fileAnswers = {path.toStdString(), folder.filePath("q.ini").toStdString()};
        f.window.OnSysCommand(kSysLoadProfile);
        f.window.OnSysCommand(kSysSaveProfile);
        QCOMPARE(f.prompts.fileChoices.size(), std::size_t(2));
        QVERIFY(f.prompts.messages.empty());
        QVERIFY(!QFile::exists(folder.filePath("q.ini")));
    }

    // With no answers queued, the first two dialogs get none. The third names a file that does not
    // exist.
    void cancelledOrMissingFilesDoNothing() {
        ProfileFixture f;
        f.window.OnSysCommand(kSysSaveProfile);
        f.window.OnSysCommand(kSysLoadProfile);
        f.load("absent.ini");
        // Three dialogs opened, yet the block was kept and no file was written.
        QCOMPARE(f.prompts.fileChoices.size(), std::size_t(3));
        QVERIFY(f.prompts.messages.empty());
        QVERIFY(!f.data().block.capture.codes.empty());
        QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files), QStringList());
    }

    void anotherEvmTypeIsNotSupported_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("load") << int(kSysLoadProfile);
        QTest::newRow("save") << int(kSysSaveProfile);
    }
    void anotherEvmTypeIsNotSupported() {
        QFETCH(int, command);
        ProfileFixture f;
        putFile(f.path("p.ini"), kPowerOnProfile);
        const QByteArray before = contents(f.path("p.ini"));
        // Changing the link's EVM type makes both commands refuse before touching the file, with
        // the message owned by the window.
        f.link.setEvmType(2);
        f.command(command, "p.ini");
        QCOMPARE(f.prompts.messages.size(), std::size_t(1));
        QCOMPARE(f.prompts.messages[0].text, std::string("Unsupport EVM"));
        QCOMPARE(f.prompts.messages[0].caption, std::string("Error !"));
        QCOMPARE(f.prompts.messages[0].owner, &f.window);
        QCOMPARE(contents(f.path("p.ini")), before);
        QVERIFY(!f.data().block.capture.codes.empty());
    }

    // A file dialog would hold up the collection until it closed.
    void refusedDuringACollection() {
        // The callback passed to `during` runs while the block is being collected. Commands given
        // then open no file dialog.
        AcquisitionFixture f;
        f.during([&] {
            f.window.OnSysCommand(kSysLoadProfile);
            f.window.OnSysCommand(kSysSaveProfile);
        });
        f.collect("45");
        // This checks that the callback really ran mid-collection, so the empty fileChoices means
        // something.
        QVERIFY(f.duringCollection);
        QVERIFY(f.prompts.fileChoices.empty());
    }
};

// Adds both classes to the runner's registry; each one runs as its own test object.
ORV_REGISTER_TEST(ProfilesTest);
ORV_REGISTER_TEST(ProfileCommandsTest);

}  // namespace

#include "test_profiles.moc"
