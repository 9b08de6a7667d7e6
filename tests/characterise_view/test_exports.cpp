// SPDX-License-Identifier: GPL-3.0-or-later
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cerrno>
#include <system_error>

#include "file_size_limit.h"
#include "folder_state.h"
#include "noise_table_fixture.h"
#include "test_registry.h"

using namespace orv;
using characterise::TableFigure;
using test::NoiseTableFixture;

namespace {

std::string fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(none)");
}

// After the small plan's run, started at 2026-12-11 12:00:00 UTC by a tool
// named "orvellin 9.8.7.6", with a folder for the files.
struct ExportFixture : NoiseTableFixture {
    ExportFixture() {
        clock.setUtcTime({2026, 12, 11, 12, 0, 0});
        window->setTool("orvellin 9.8.7.6");
        run(plan);
    }
    QString pathIn(const QString& name) { return QDir::toNativeSeparators(folder.filePath(name)); }
    // Presses `button` and answers the save dialog with `path`.
    void exportAs(const QString& button, const QString& path) {
        prompts.fileAnswers.push_back(path.toStdString());
        press(button);
    }

    // The "#" lines the files start with: the run's start, the tool, the
    // port, the registers as the run found them, and the plan's reference,
    // results per cell and calibration.
    std::string header() const {
        std::string registers;
        for (const std::uint8_t value : found) {
            registers +=
                QString::asprintf(registers.empty() ? "%02X" : " %02X", value).toStdString();
        }
        return "# Orvellin noise table 1\n# created: 2026-12-11T12:00:00Z\n"
               "# tool: orvellin 9.8.7.6\n# port: /dev/ttyS0\n# registers: " +
               registers + "\n# vref_v: 2.5\n# count: 32\n# calibration: on\n";
    }

    const characterise::SweepPlan plan = test::smallPlan();
    const characterise::SweepOutcome core = test::coreOutcome(plan);
    const sim::Registers found = evm.registers();
    QTemporaryDir folder;
};

class ExportTest final : public QObject {
    Q_OBJECT
private slots:
    // The files hold what the core makes of the run's cells, under the
    // "#" lines of where and how they were measured: the CSV of every cell,
    // the Markdown table of the figure shown (the RMS noise's with its
    // interval's), the lines fenced in it. Each is proposed in the folder of
    // the last export.
    void exportsWriteTheCoreText_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("figureCode");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<std::string>("extension");
        QTest::newRow("CSV") << "Export CSV\u2026" << int(TableFigure::RmsNoiseUv)
                             << "noise-table.csv" << std::string("csv");
        QTest::newRow("Markdown, µV") << "Export Markdown\u2026" << int(TableFigure::RmsNoiseUv)
                                      << "noise-table.md" << std::string("md");
        QTest::newRow("Markdown, noise-free bits")
            << "Export Markdown\u2026" << int(TableFigure::NoiseFreeBits) << "noise-table.md"
            << std::string("md");
    }
    void exportsWriteTheCoreText() {
        QFETCH(QString, button);
        QFETCH(int, figureCode);
        QFETCH(QString, proposed);
        QFETCH(std::string, extension);
        const auto figure = TableFigure(figureCode);
        ExportFixture f;
        f.show(figure);
        const QString first = f.pathIn("first." + QString::fromStdString(extension));
        const QString second = f.pathIn("second." + QString::fromStdString(extension));
        f.exportAs(button, first);
        f.exportAs(button, second);

        // The RMS noise's table is followed by its interval's.
        const std::string intervals =
            figure == TableFigure::RmsNoiseUv
                ? "\n" + std::string(characterise::kIntervalTableTitle) + ":\n\n" +
                      characterise::markdownIntervalTable(f.plan, f.core.cells)
                : std::string();
        const std::string expected =
            extension == "csv"
                ? f.header() + characterise::cellsCsv(f.core.cells)
                : "```\n" + f.header() + "```\n\n" +
                      characterise::markdownTable(f.plan, f.core.cells, figure) + intervals;
        QCOMPARE(fileText(first), expected);
        QCOMPARE(fileText(second), expected);
        QCOMPARE(f.prompts.fileChoices.size(), std::size_t(2));
        const seams::FileRequest& request = f.prompts.fileChoices[0].request;
        QVERIFY(request.kind == seams::FileRequest::Kind::Save);
        QCOMPARE(request.initialPath, proposed.toStdString());
        QCOMPARE(request.defaultExtension, extension);
        QCOMPARE(request.filters.at(0).pattern, "*." + extension);
        QVERIFY(request.confirmOverwrite);
        QCOMPARE(f.prompts.fileChoices[1].request.initialPath, f.pathIn(proposed).toStdString());
        QVERIFY(f.prompts.messages.empty());
    }

    void copyPutsTheTableShownOnTheClipboard() {
        ExportFixture f;
        f.show(TableFigure::EffectiveBits);
        QGuiApplication::clipboard()->clear();
        f.press("Copy");
        QCOMPARE(QGuiApplication::clipboard()->text().toStdString(),
                 characterise::markdownTable(f.plan, f.core.cells, TableFigure::EffectiveBits));
    }

    // A file that cannot be written is named with the system's reason and
    // leaves its folder as it was: an old file of its name byte for byte,
    // nothing beside it. A cancelled dialog writes nothing.
    void aFailedExportSaysWhy_data() {
        QTest::addColumn<QString>("name");  // "@": the unwritable folder
        QTest::addColumn<int>("cause");
        QTest::newRow("missing folder") << "missing/table.csv" << ENOENT;
        QTest::newRow("a folder") << "folder.csv" << EISDIR;
        QTest::newRow("unwritable folder") << "@/table.csv" << EACCES;
        QTest::newRow("full disk") << "old.csv" << EFBIG;
        QTest::newRow("full device") << "/dev/full" << ENOSPC;
    }
    void aFailedExportSaysWhy() {
        QFETCH(QString, name);
        QFETCH(int, cause);
        ExportFixture f;
        QVERIFY(QDir(f.folder.path()).mkdir("folder.csv"));
        QFile old(f.folder.filePath("old.csv"));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old,kept\n") == 9);
        old.close();
        QString path = name;
        if (name.startsWith('@')) {
            const std::optional<QString> unwritable = test::unwritableFolder(f.folder);
            if (!unwritable) {
                QSKIP("no folder here refuses this process");
            }
            path = *unwritable + name.mid(1);
        } else if (name.startsWith('/')) {
            if (!QFile::exists(name)) {
                QSKIP("no such device here");
            }
        } else {
            path = f.pathIn(name);
            if (cause == EFBIG && !test::FileSizeLimit::kAvailable) {
                QSKIP("no file size limit here");
            }
        }
        const auto before = test::snapshot(QDir(f.folder.path()));
        std::optional<test::FileSizeLimit> limit;
        if (cause == EFBIG) {
            limit.emplace(100);  // less than the header
        }
        f.exportAs("Export CSV\u2026", path);
        limit.reset();

        QCOMPARE(f.prompts.messages.size(), std::size_t(1));
        const test::RecordedMessage& message = f.prompts.messages[0];
        QVERIFY2(message.text.find('"' + path.toStdString() +
                                   "\": " + std::generic_category().message(cause) + ".") !=
                     std::string::npos,
                 message.text.c_str());
        QCOMPARE(message.caption, std::string("Noise Table"));
        QVERIFY(message.icon == seams::MessageIcon::Error);
        QCOMPARE(test::snapshot(QDir(f.folder.path())), before);

        f.press("Export Markdown\u2026");
        QCOMPARE(f.prompts.fileChoices.size(), std::size_t(2));
        QCOMPARE(f.prompts.messages.size(), std::size_t(1));
        QCOMPARE(test::snapshot(QDir(f.folder.path())), before);
    }
};

}  // namespace

ORV_REGISTER_TEST(ExportTest);
#include "test_exports.moc"
