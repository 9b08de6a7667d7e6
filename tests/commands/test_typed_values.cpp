// SPDX-License-Identifier: GPL-3.0-or-later
// The command layer as the faces without words use it: values handed over
// typed (whole and real numbers, texts, named values) are taken as the
// command line's words would be, or refused in its words; and every row
// carries what those faces describe it by.

#include <QObject>
#include <QTest>
#include <set>

#include "commands/command_table.h"
#include "converter/registers.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::commands;

Q_DECLARE_METATYPE(orv::commands::Value)

namespace {

// The options of `command` with the option keyed `key` set to `given`,
// shown as `shown`; the refusal's text instead when it is refused.
struct Taken {
    CommandOptions options;
    std::string refusal;
};

Taken take(std::string_view command, std::string_view key, const Value& given,
           std::string_view shown) {
    const CommandRow* row = commandNamed(command);
    Taken taken{row->runner.start(), {}};
    try {
        if (key.empty()) {
            setChecked(*row, taken.options, given, shown);
        } else {
            setChecked(*optionKeyed(*row, key), taken.options, given, shown);
        }
    } catch (const Refusal& refusal) {
        taken.refusal = refusal.text;
    }
    return taken;
}

std::vector<NamedValue> named(std::string name, NamedValue::Held value) {
    return {NamedValue{std::move(name), std::move(value)}};
}

class TypedValueTest : public QObject {
    Q_OBJECT

private slots:
    // A value of a kind the command line never hands over (a real number
    // where a count is due, a whole number out of a byte's range) is
    // refused in the words the command line uses for that option, with the
    // value as the face showed it.
    void refusedInTheCommandLinesWords_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Value>("given");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("real count") << "collect"
                                    << "count" << Value(3.0) << "3.0"
                                    << "bad -n '3.0' (a count from 1 to 65535)";
        QTest::newRow("count over") << "collect"
                                    << "count" << Value(std::int64_t{65536}) << "65536"
                                    << "bad -n '65536' (a count from 1 to 65535)";
        QTest::newRow("text count") << "log"
                                    << "count" << Value(std::string("9")) << "9"
                                    << "bad -n '9' (a count from 1 to 65535)";
        QTest::newRow("blocks none") << "log"
                                     << "blocks" << Value(std::int64_t{0}) << "0"
                                     << "bad --blocks '0' (a count from 1)";
        QTest::newRow("gain 3") << "analyze"
                                << "gain" << Value(std::int64_t{3}) << "3"
                                << "bad --gain '3' (1, 2, 4, 8, 16, 32, 64)";
        QTest::newRow("vref 0") << "collect"
                                << "vref" << Value(std::int64_t{0}) << "0"
                                << "bad --vref '0' (a positive number)";
        QTest::newRow("nan rate") << "analyze"
                                  << "rate" << Value(std::nan("")) << "nan"
                                  << "bad --rate 'nan' (a positive number)";
        QTest::newRow("for 0 s") << "log"
                                 << "for" << Value(0.0) << "0"
                                 << "bad --for '0' (a time such as 90s, 30m, 1.5h or 2d)";
        QTest::newRow("window") << "analyze"
                                << "window" << Value(std::string("hamming")) << "hamming"
                                << "bad --window 'hamming' (hann, blackman-harris or flat-top)";
        QTest::newRow("block file") << "collect"
                                    << "output" << Value(std::string("x.bin")) << "x.bin"
                                    << "-o takes a .csv file (a capture) or a .txt file (the "
                                       "text and raw files): 'x.bin'";
        QTest::newRow("byte 256")
            << "write"
            << "" << Value(named("ADCON", std::int64_t{256})) << ""
            << "bad value for ADCON: '256' (two hexadecimal digits, 00 to FF)";
        QTest::newRow("no register") << "write"
                                     << "" << Value(named("GAIN", std::int64_t{1})) << ""
                                     << "no register 'GAIN' (STATUS, MUX, ADCON, DRATE, IO, "
                                        "OFC0, OFC1, OFC2, FSC0, FSC1, FSC2)";
        QTest::newRow("no writes") << "write"
                                   << "" << Value(std::vector<NamedValue>{}) << ""
                                   << "write takes NAME=HEX..., NAME one of STATUS, MUX, "
                                      "ADCON, DRATE, IO, OFC0, OFC1, OFC2, FSC0, FSC1, FSC2";
        QTest::newRow("rate 3")
            << "set"
            << "" << Value(named("rate", 3.0)) << ""
            << "bad rate '3' (SPS of the data-rate list: 2.5, 5, 10, 15, 25, 30, "
               "50, 60, 100, 500, 1000, 2000, 3750, 7500, 15000, 30000)";
        QTest::newRow("calibration") << "calibrate"
                                     << "" << Value(std::string("offset")) << "offset"
                                     << "calibrate takes one of self, self-offset, self-gain, "
                                        "system-offset, system-gain, not 'offset'";
    }
    void refusedInTheCommandLinesWords() {
        QFETCH(QString, command);
        QFETCH(QString, key);
        QFETCH(Value, given);
        QFETCH(QString, shown);
        QFETCH(QString, refusal);
        const Taken taken =
            take(command.toStdString(), key.toStdString(), given, shown.toStdString());
        QCOMPARE(QString::fromStdString(taken.refusal), refusal);
    }

    // Numbers handed over as numbers are taken as their words would be: a
    // whole number where volts are due, seconds for --for, a field's number
    // for its word, a register's byte.
    void numbersTakenAsTheirWords() {
        const Taken vref = take("collect", "vref", std::int64_t{5}, "5");
        QCOMPARE(std::get<CollectOptions>(vref.options).vref, std::optional(5.0));

        const Taken time = take("log", "for", 1.5 * 3600, "5400");
        QCOMPARE(std::get<LogOptions>(time.options).plan.duration,
                 std::optional(std::chrono::milliseconds(5'400'000)));

        const Taken written = take("write", "", named("adcon", std::int64_t{0x27}), "");
        const auto& writes = std::get<WriteOptions>(written.options).writes;
        QCOMPARE(writes.size(), std::size_t{1});
        QCOMPARE(int(writes[0].address), int(converter::ADCON));
        QCOMPARE(int(writes[0].value), 0x27);

        // gain=8 and rate=2.5 as numbers set what "gain=8 rate=2.5" sets.
        const Taken byNumbers =
            take("set", "", std::vector<NamedValue>{{"gain", std::int64_t{8}}, {"rate", 2.5}}, "");
        const Taken byWords = take(
            "set", "",
            std::vector<NamedValue>{{"gain", std::string("8")}, {"rate", std::string("2.5")}}, "");
        QVERIFY2(byNumbers.refusal.empty(), byNumbers.refusal.c_str());
        QVERIFY(std::get<SetOptions>(byNumbers.options).fields.codes ==
                std::get<SetOptions>(byWords.options).fields.codes);
        QCOMPARE(std::count_if(std::get<SetOptions>(byNumbers.options).fields.codes.begin(),
                               std::get<SetOptions>(byNumbers.options).fields.codes.end(),
                               [](const std::optional<int>& code) { return code.has_value(); }),
                 2);
    }

    // What the faces without words describe a command by: a summary, each
    // option and argument with a type, a setter and a line of help, each
    // option's key unique in its row; and the faces that gate writes know
    // which rows change the board.
    void everyRowDescribesItself() {
        std::set<std::string> changing;
        for (const CommandRow& row : commandTable()) {
            const std::string name(row.name);
            QVERIFY2(!row.summary.empty(), name.c_str());
            std::set<std::string> keys;
            for (const OptionUse& use : row.options) {
                const std::string what = name + " " + use.key();
                QVERIFY2(use.type && use.type->check && use.set, what.c_str());
                QVERIFY2(!use.help.empty(), what.c_str());
                QVERIFY2(keys.insert(use.key()).second, what.c_str());
            }
            if (row.argument) {
                QVERIFY2(row.argument->type && row.argument->type->check && row.argument->set,
                         name.c_str());
                QVERIFY2(!row.argument->help.empty() && !row.argument->key.empty(), name.c_str());
                QVERIFY2(!keys.contains(std::string(row.argument->key)), name.c_str());
            }
            if (row.changesBoard) {
                changing.insert(name);
            }
        }
        const std::set<std::string> expected{"scan",         "write",  "set",        "calibrate",
                                             "standby",      "wakeup", "power-down", "reset",
                                             "profile load", "sweep"};
        QCOMPARE(changing, expected);
    }
};

}  // namespace

ORV_REGISTER_TEST(TypedValueTest);
#include "test_typed_values.moc"
