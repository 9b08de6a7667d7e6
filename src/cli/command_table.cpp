// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_table.h"

#include "cli/commands.h"
#include "cli/option_values.h"
#include "cli/usage.h"

namespace orv::cli {

namespace {

using characterise::LongRunPlan;
using characterise::SweepPlan;

// The options of the commands. A name means the same option for every
// command that takes it; its value is checked by the reader each command
// gives it.
constexpr OptionName kCount{"--count", "-n"};
// Has a short name, so synopses and refusals show it as "-o" while the table rows that use it give
// the value name, "FILE".
constexpr OptionName kOutput{"--output", "-o"};
// An empty short name makes shown() fall back to the long name, so synopses read "[--gain N]" for
// analyze and "[--gain LIST]" for sweep from this one entry.
constexpr OptionName kGain{"--gain", ""};
constexpr OptionName kVref{"--vref", ""};
constexpr OptionName kRate{"--rate", ""};
// The third field, takesValue, is false: a flag with no value word after it, so the rows using it
// leave `value` empty and the synopsis shows just "[--no-calibrate]".
constexpr OptionName kNoCalibrate{"--no-calibrate", "", false};
// Used only by log, where it is marked OrNext and so pairs with the entry after it in kLogOptions,
// which is kFor.
constexpr OptionName kBlocks{"--blocks", ""};
constexpr OptionName kFor{"--for", ""};
constexpr OptionName kKeepBlocks{"--keep-blocks", ""};
// A flag like kNoCalibrate: its row stores what `raised` returns into AnalyzeOptions::psd, with no
// value word shown.
constexpr OptionName kPsd{"--psd", "", false};
constexpr OptionName kSegment{"--segment", ""};
constexpr OptionName kWindow{"--window", ""};

// Every entry here is Need::Optional by default, so synopsisPieces makes "collect", "[-n COUNT]",
// "[-o FILE]", "[--vref V]". Each apply is sets<reader, member>, which std::gets CollectOptions
// out of the CommandOptions variant; it works only while collect's runner starts from
// CollectOptions, and otherwise std::get throws std::bad_variant_access.
constexpr OptionUse kCollectOptions[] = {
    {.name = &kCount, .value = "COUNT", .apply = sets<dataCount, &CollectOptions::count>},
    {.name = &kOutput, .value = "FILE", .apply = sets<blockOutput, &CollectOptions::output>},
    {.name = &kVref, .value = "V", .apply = sets<referenceVolts, &CollectOptions::vref>},
};

// The -n entry alone carries `refused`: analyzesAFile decides from the options already read
// whether a count still applies, and the row's refusalNote "with a file" completes the refusal's
// sentence.
constexpr OptionUse kAnalyzeOptions[] = {
    {.name = &kGain, .value = "N", .apply = sets<analysisGain, &AnalyzeOptions::gain>},
    {.name = &kVref, .value = "V", .apply = sets<referenceVolts, &AnalyzeOptions::vref>},
    {.name = &kRate, .value = "SPS", .apply = sets<analysisRate, &AnalyzeOptions::rate>},
    {.name = &kCount,
     .value = "COUNT",
     .apply = sets<dataCount, &AnalyzeOptions::count>,
     .refused = analyzesAFile},
    {.name = &kPsd, .apply = sets<raised, &AnalyzeOptions::psd>},
    {.name = &kSegment, .value = "N", .apply = sets<densitySegment, &AnalyzeOptions::segment>},
    {.name = &kWindow, .value = "NAME", .apply = sets<densityWindow, &AnalyzeOptions::window>},
};

// The appliers reach two levels down, SweepOptions::plan and then a SweepPlan member, through
// memberOf's recursion over the chain. The count reader is sweepCount rather than dataCount, which
// is how the help's range, 2 to 65532, differs from collect's 1 to 65535.
constexpr OptionUse kSweepOptions[] = {
    {.name = &kGain,
     .value = "LIST",
     .apply = sets<gainList, &SweepOptions::plan, &SweepPlan::gains>},
    {.name = &kRate,
     .value = "LIST",
     .apply = sets<rateList, &SweepOptions::plan, &SweepPlan::rates>},
    {.name = &kCount,
     .value = "COUNT",
     .apply = sets<sweepCount, &SweepOptions::plan, &SweepPlan::count>},
    {.name = &kNoCalibrate, .apply = sets<cleared, &SweepOptions::plan, &SweepPlan::calibrate>},
    {.name = &kVref,
     .value = "V",
     .apply = sets<referenceVolts, &SweepOptions::plan, &SweepPlan::vref>},
    {.name = &kOutput, .value = "FILE", .apply = sets<outputFile, &SweepOptions::outputPath>},
};

// Order matters here: --blocks is OrNext, so synopsisPieces joins it with the entry right after
// it. That gives "log", "-o FILE", "[-n COUNT]", "[--blocks K | --for TIME]", "[--keep-blocks
// DIR]", "[--vref V]"; putting another entry between the two would pair --blocks with that one
// instead.
constexpr OptionUse kLogOptions[] = {
    {.name = &kOutput,
     .value = "FILE",
     .apply = sets<outputFile, &LogOptions::outputPath>,
     .need = Need::Required,
     .purpose = "the trend it writes"},
    {.name = &kCount,
     .value = "COUNT",
     .apply = sets<dataCount, &LogOptions::plan, &LongRunPlan::count>},
    {.name = &kBlocks,
     .value = "K",
     .apply = sets<blockCount, &LogOptions::plan, &LongRunPlan::blocks>,
     .need = Need::OrNext},
    {.name = &kFor,
     .value = "TIME",
     .apply = sets<duration, &LogOptions::plan, &LongRunPlan::duration>},
    {.name = &kKeepBlocks,
     .value = "DIR",
     .apply = sets<keepFolder, &LogOptions::plan, &LongRunPlan::keepFolder>},
    {.name = &kVref, .value = "V", .apply = sets<referenceVolts, &LogOptions::vref>},
};

// The commands. Each row: the name and arguments, the options, the --help
// text (column 30 on, up to column 81) and the manual page's paragraph,
// and the function that runs it.
constexpr CommandRow kCommands[] = {
    {
        .name = "scan",
        .readArguments = noArguments,
        .help = "every candidate port (the named ones alone, if\n"
                "any), and whether the EVM answers there (each EVM\n"
                "found is reset); one that cannot be opened says why",
        .manual = R"(Every candidate port (the ports named alone, when any is named), and
whether the EVM answers there; each EVM found is reset. A port that cannot
be opened says why (in use by another program, missing).)",
        .runner = runner<runScan>,
    },
    {
        .name = "regs",
        .readArguments = noArguments,
        .help = "read the eleven registers and show their fields",
        .manual = R"(The eleven registers and their fields.)",
        .runner = runner<runRegs>,
    },
    {
        .name = "write",
        .arguments = "NAME=HEX...",
        .readArguments = registerWrites,
        .helpLines = registerWriteHelp,
        .manual = R"(Write registers by name (STATUS, MUX, ADCON, DRATE, IO, OFC0 to FSC2) in
the order given, then read all eleven back.)",
        .runner = runner<runWrite>,
    },
    {
        .name = "set",
        .arguments = "FIELD=VALUE...",
        .readArguments = fieldSettings,
        .helpLines = fieldSettingHelp,
        .help = "writes only the registers the fields lie in, their\n"
                "other bits as read, then reads all back",
        .manual = R"(.BR mux= AIN0,AIN1
(AIN0 to AIN7, AINCOM),
.BR gain= 1|2|4|8|16|32|64,
.BI rate= SPS
(2.5, 5, 10, 15, 25, 30, 50, 60, 100, 500, 1000, 2000, 3750, 7500, 15000
or 30000),
.BR buffer= on|off,
.BR clock\-out= off|clkin|clkin/2|clkin/4,
.BR sensor= off|0.5|2|10
(\(mcA). Writes only the registers the fields touch, keeping their other
bits as read, then reads all eleven back.)",
        .runner = runner<runSet>,
    },
    {
        .name = "calibrate",
        .arguments = "self|self-offset|self-gain|system-offset|system-gain",
        .readArguments = calibration,
        .manual = R"(Run a calibration, then wait until the converter is done with it at its
data rate, which DRATE is read for first: 8 conversion periods for the self
calibration (3.2 s at 2.5 SPS), 4 for the others. A command run next, a
collection, finds the converter free.)",
        .runner = runner<runCalibrate>,
    },
    {
        .name = "standby",
        .readArguments = noArguments,
        .manual = R"(Send the converter the standby command.)",
        .runner = runner<runStandby>,
    },
    {
        .name = "wakeup",
        .readArguments = noArguments,
        .manual = R"(Send the converter the wakeup command.)",
        .runner = runner<runWakeup>,
    },
    {
        .name = "power-down",
        .readArguments = noArguments,
        .manual = R"(Send the converter the power-down command.)",
        .runner = runner<runPowerDown>,
    },
    {
        .name = "reset",
        .readArguments = noArguments,
        .help = "find the EVM and reset the converter",
        .manual = R"(Find the EVM and reset the converter to its power-on values.)",
        .runner = runner<runReset>,
    },
    {
        .name = "collect",
        .readArguments = noArguments,
        .options = kCollectOptions,
        .help = "COUNT results (1 to 65535, default 45), after the\n"
                "filter's settling, dropped: to FILE.csv\n"
                "as a capture, to FILE.txt as the text file with the\n"
                "raw file FILE.bin beside it, else as a capture on\n"
                "standard output; the capture records Vref V\n"
                "(default 2.5) and gives its volts with it",
        .manual = R"(Collect
.I COUNT
results (1 to 65535, default 45) into a capture
.RI ( FILE .csv),
after the 3 results of the digital filter's settling, which the data
command asks for first and which are dropped,
or the text and raw pair
.RI ( FILE .txt
and
.IR FILE .bin);
without
.BR \-o ,
the capture goes to standard output. Any other extension is a bad value.
The capture records the reference
.I V
(default 2.5) and its volts are computed with it.
.B \-\-count
and
.B \-\-output
are the long forms of
.B \-n
and
.BR \-o .)",
        .runner = runner<runCollect>,
    },
    {
        .name = "analyze",
        .arguments = "[FILE]",
        .readArguments = optionalFile,
        .options = kAnalyzeOptions,
        .refusalNote = "with a file",
        .help = "the figures of a capture, a text file or a raw\n"
                "file (FILE.bin, every check byte verified);\n"
                "without FILE, of a fresh collection of COUNT\n"
                "results.\n"
                "The flags win, then what the block's source\n"
                "records (a capture's gain, Vref and rate, the\n"
                "registers' gain and rate), then gain 1, 2.5 V\n"
                "and 30000 SPS, each assumed one named in a\n"
                "warning; a recorded rate none of the converter's\n"
                "stays unknown. With --psd, the noise density\n"
                "(Welch, --segment N, --window NAME) as CSV\n"
                "rows \"frequency_hz,density_nv_rthz\".\n"
                "A flag that differs from what the source\n"
                "records is used with a warning naming\n"
                "both (\"--vref 4.096 V used; the file says\n"
                "2.5 V\"). Warnings, these and the figures' own\n"
                "(results over range, a tone too close to DC),\n"
                "go to standard error as \"orvellin-cli: warning:\n"
                "...\", or with --json into \"warnings\"",
        .manual = R"(The figures of a capture or of a text file: the settings come from the
options, else from the file, else gain 1, 2.5 V and 30000 SPS; an option
that differs from what a capture records is used, with a warning naming
both values. Without
.IR FILE ,
of a fresh collection of
.B \-n
results, whose gain and data rate come from the registers unless an option
says otherwise (again with a warning). A figure that cannot be had is
n/a (null in JSON) and a warning on standard error says why: results over
range, a tone whose lobe overlaps DC's or a harmonic's (with the fewest
results that would separate them), too few cycles, no harmonic above the
noise, a harmonic folded onto the tone, noise under one code. A setting
neither an option nor the file gives is assumed and named in a warning (and
in the JSON's "assumed"); a capture whose rate is none of the converter's
is measured in cycles per result.
.PP
With
.BR \-\-psd ,
the noise spectral density instead, averaged over half-overlapping segments
of
.B \-\-segment
results (default: the largest power of two giving at least 8 segments),
each less its straight line, under the window
.B \-\-window
(hann, blackman-harris or flat-top): "frequency_hz,density_nv_rthz" and a
row a frequency, or with
.B \-\-json
the two arrays. It needs the data rate.)",
        .runner = runner<runAnalyze>,
    },
    {
        .name = "profile save",
        .arguments = "FILE",
        .readArguments = profileFile,
        .help = "read the registers and save them as a profile",
        .manual = R"(Save the registers to a profile.)",
        .runner = runner<runProfileSave>,
    },
    {
        .name = "profile load",
        .arguments = "FILE",
        .readArguments = profileFile,
        .help = "write the profile's eleven registers in address\n"
                "order, then read all back; a key missing from\n"
                "[REG], or one whose value has no hexadecimal\n"
                "digit, is written as 00 with a warning, and a\n"
                "profile without any of them is refused",
        .manual = R"(Write a profile's eleven registers in address order and read them back.)",
        .runner = runner<runProfileLoad>,
    },
    {
        .name = "sweep",
        .readArguments = noArguments,
        .options = kSweepOptions,
        .check = sweepPlanRuns,
        .help = "the noise table: for each gain and data rate\n"
                "(LIST comma-separated: --gain 1,8,64 --rate\n"
                "10,100,1000; default all gains at 10, 100, 1000\n"
                "and 30000 SPS) set ADCON's gain and DRATE, self\n"
                "calibrate (unless --no-calibrate), drop the\n"
                "filter's settling, measure COUNT results (2 to\n"
                "65532, default 256); at the end, on Ctrl-C and\n"
                "on a failure write back the registers found.\n"
                "The least time it takes is told first. Prints\n"
                "the tables of RMS noise, effective and noise-free\n"
                "resolution as Markdown, volts with Vref V\n"
                "(default 2.5); a cell with any result at the\n"
                "extreme codes reads \"over range\". FILE gets one\n"
                "CSV row per cell",
        .manual = R"(The noise table. For each data rate of
.B \-\-rate
and each gain of
.B \-\-gain
(comma-separated lists such as
.B \-\-gain 1,8,64 \-\-rate 10,100,1000;
by default all seven gains at 10, 100, 1000 and 30000 SPS), write the gain
into ADCON (its other bits as read) and the rate into DRATE, run the self
calibration (unless
.BR \-\-no\-calibrate ),
drop the results of the digital filter's settling and measure
.I COUNT
results (2 to 65532, default 256): the input-referred RMS and peak-to-peak
noise, the effective and noise-free resolution and the mean. The least time
the run takes is shown on standard error before it starts; the registers it
changed are written back at the end, after Ctrl-C and after a failure.
Standard output gets the tables of the RMS noise and the two resolutions in
Markdown, rows data rates and columns gains;
.I FILE
one CSV row per cell, with the columns gain, rate_sps, rms_noise_uv,
pp_noise_uv, effective_resolution_bits, noise_free_resolution_bits,
mean_v and over_range_count. A cell with any result at the extreme codes
reads "over range" in the tables, its resolutions empty in the CSV. Cells
measured before Ctrl-C or a failure are printed and written.)",
        .runner = runner<runSweep>,
    },
    {
        .name = "log",
        .readArguments = noArguments,
        .options = kLogOptions,
        .help = "blocks of COUNT results (1 to 65535, default\n"
                "256), one row each appended to the trend FILE\n"
                "(CSV: start_utc, mean_v, rms_noise_uv, min_v,\n"
                "max_v under a capture's \"#\" header, which\n"
                "records Vref V, default 2.5), until K\n"
                "blocks, TIME (90s, 30m, 1.5h, 2d; a number alone\n"
                "is seconds) or Ctrl-C; DIR (made if missing)\n"
                "gets each block as a capture, numbered on\n"
                "from the highest block-NNNNNN.csv there. An\n"
                "existing trend FILE of the same count, Vref,\n"
                "gain, rate and input registers gets the rows\n"
                "under a \"# appended: <UTC>\" line; any other\n"
                "file is refused (exit 2)",
        .manual = R"(Collect blocks of
.I COUNT
results (1 to 65535, default 256) and append one row for each to the trend
.IR FILE ,
each row written whole as soon as the block is measured: its start in UTC
and its mean, RMS noise, minimum and maximum, under a capture's header of
the run's settings. An existing trend of the same count, Vref, gain, data
rate and input registers gets the rows under a "# appended:" line; any
other file is refused (exit 2) before a data command is sent. The run ends after
.I K
blocks, once
.I TIME
has passed (90s, 30m, 1.5h, 2d; a number alone is seconds), or at Ctrl-C;
A board on a USB adapter that goes away is waited for once, up to 60 s, on
any port: found by the handshake alone, it gets the run's registers written
back and read back, and the rows go on under a "# reconnected: <UTC> <port>"
line. Ctrl-C and a board lost for good leave the rows written so far in the
file. The first block may follow a change of MUX, gain or data rate: its
data command asks for the results of the digital filter's settling too, and
drops them.
.I DIR
is made if missing and gets every block as a capture, numbered on from
the highest block\-NNNNNN.csv already there.)",
        .runner = runner<runLog>,
    },
};

// The appliers are captureless lambdas, so each converts to the plain function pointer `apply`
// holds, which a constexpr array needs. The row order is the order programSynopsis shows the
// options in.
constexpr GlobalOptionRow kGlobalOptions[] = {
    {.name = {"--port", ""},
     .value = "NAME",
     .repeats = true,
     .apply = [](GlobalOptions& options,
                 const std::string& text) { options.ports.push_back(portName(text)); },
     .help = "the port to use (ttyUSB0, /dev/pts/3, COM3); may repeat, tried\n"
             "in order. Ports named (--port, --simulate, --usb) are the only\n"
             "ones tried; without any: the port that answered last time, the\n"
             "system's USB ports, the others. The first that answers the\n"
             "handshake is used; a port another program holds is not"},
    {.name = {"--usb", ""},
     .value = "VID:PID[:SERIAL]",
     .apply = [](GlobalOptions& options,
                 const std::string& text) { options.usb = usbIdentity(text); },
     .help = "of the system's ports, try only those of this USB adapter\n"
             "(the ids in hexadecimal: 0451:BC01); the --port names and\n"
             "--simulate's port are tried as well"},
    {.name = {"--simulate", "", false},
     .apply = [](GlobalOptions& options, const std::string&) { options.simulate = true; },
     .help = "use an in-memory simulated EVM (port SIM), as slow as a board;\n"
             "its registers stay from one run to the next, as a board's do\n"
             "while powered"},
    {.name = {"--simulate-fresh", "", false},
     .apply =
         [](GlobalOptions& options, const std::string&) {
             // --simulate-fresh turns on simulation itself, so it works without --simulate also
             // being given.
             options.simulate = true;
             // Set together with `simulate`, so the fresh flag is only ever seen with simulation
             // on.
             options.simulateFresh = true;
         },
     .help = "--simulate from the power-on registers (then kept as well)"},
    {.name = {"--simulate-instant", "", false},
     .apply =
         [](GlobalOptions& options, const std::string&) {
             // --simulate-instant likewise turns on simulation by itself; only the simulator's
             // `instant` setting is added.
             options.simulate = true;
             // Only this flag sets `instant`; plain --simulate keeps the board's pacing.
             options.simulator.instant = true;
         },
     .help = "--simulate in virtual time, for tests and quick trials: a\n"
             "board's pacing is counted but not waited"},
    {.name = {"--seed", ""},
     .value = "N",
     .apply =
         [](GlobalOptions& options, const std::string& text) {
             // Giving a seed also turns on simulation, so "--seed 7" alone runs the simulated EVM.
             options.simulate = true;
             // noiseSeed checks the text; a bad value throws a Refusal out of this lambda before
             // anything is stored.
             options.simulator.seed = noiseSeed(text);
         },
     .help = "--simulate with its noise from seed N (0 to 4294967295): two\n"
             "runs of one seed give the same results; without it every run's\n"
             "noise is new"},
    {.name = {"--busy-wait", ""},
     .value = "SECONDS",
     .apply = [](GlobalOptions& options,
                 const std::string& text) { options.busyWait = busyWaitLimit(text); },
     .help = "how long to wait, at most, for an EVM still sending the results\n"
             "of a block an earlier run asked for (default 60)"},
    {.name = {"--json", "", false},
     .apply = [](GlobalOptions& options, const std::string&) { options.json = true; },
     .help = "print one JSON document on standard output"},
};

// "[-n COUNT]", "-o FILE", "[--no-calibrate]".
std::string optionText(const OptionUse& use) {
    // shown() picks the short name when there is one: kCount gives "-n" and kVref gives "--vref".
    std::string text(use.name->shown());
    // A flag has no value name, so its text is the name alone, "--psd". The caller adds any
    // brackets.
    if (!use.value.empty()) {
        text += " " + std::string(use.value);
    }
    // "-n COUNT" for kCount with value "COUNT", bare and unbracketed, since the need decides the
    // brackets.
    return text;
}

}  // namespace

// The arrays have static storage, so the span returned stays valid for the whole run, and callers
// may keep it.
std::span<const CommandRow> commandTable() {
    // The constexpr array converts implicitly to a span of all its rows, in the order they are
    // written above.
    return kCommands;
}

// Same lifetime as commandTable's span: the array is a namespace-scope constant.
std::span<const GlobalOptionRow> globalOptionTable() {
    return kGlobalOptions;
}

// One piece per global option, so a layout may wrap between them; the header shows the joined
// result.
std::vector<std::string> programSynopsis() {
    std::vector<std::string> pieces{"orvellin-cli"};
    // Example: the --port row, value "NAME" with repeats set, gives "[--port NAME]..."; the --json
    // row, a flag, gives "[--json]".
    for (const GlobalOptionRow& option : kGlobalOptions) {
        pieces.push_back("[" + std::string(option.name.shown()) +
                         (option.value.empty() ? "" : " " + std::string(option.value)) + "]" +
                         (option.repeats ? "..." : ""));
    }
    // The closing words are two pieces, so a wrapped synopsis may break between "COMMAND" and
    // "[ARGUMENTS]".
    pieces.insert(pieces.end(), {"COMMAND", "[ARGUMENTS]"});
    return pieces;
}

// The name and arguments share the first piece: "write NAME=HEX..." or "analyze [FILE]". A row
// with empty arguments keeps only its name, "collect".
std::vector<std::string> synopsisPieces(const CommandRow& row) {
    std::vector<std::string> pieces{std::string(row.name)};
    if (!row.arguments.empty()) {
        pieces[0] += " " + std::string(row.arguments);
    }
    // An index loop rather than a range-for, because an OrNext entry consumes its partner by
    // advancing i inside the body.
    for (std::size_t i = 0; i < row.options.size(); ++i) {
        const OptionUse& use = row.options[i];
        // A required option is shown unbracketed, as log's "-o FILE".
        if (use.need == Need::Required) {
            pieces.push_back(optionText(use));
        } else if (use.need == Need::OrNext && i + 1 < row.options.size()) {
            // ++i moves past the partner so the next round does not show it again; the partner's
            // own `need` is never looked at.
            pieces.push_back("[" + optionText(use) + " | " + optionText(row.options[++i]) + "]");
        } else {
            pieces.push_back("[" + optionText(use) + "]");
        }
    }
    // Pieces keep the table's option order; for a two-word family name the first piece holds both
    // words, "profile save FILE".
    return pieces;
}

// Joins the forms of every row whose first word matches. For "profile" that gives "save FILE" and
// "load FILE", joined by " or ".
Refusal familyRefusal(std::string_view firstWord) {
    std::string forms;
    for (const CommandRow& row : commandTable()) {
        // The second test leaves out a one-word row whose whole name equals the word, since it has
        // no second word to list.
        if (row.firstWord() == firstWord && row.name != firstWord) {
            // substr skips the first word and its space: "profile save" with firstWord "profile"
            // (7 characters) starts at 8 and gives "save", then " " and the row's arguments.
            forms += (forms.empty() ? "" : " or ") +
                     std::string(row.name.substr(firstWord.size() + 1)) + " " +
                     std::string(row.arguments);
        }
    }
    // The braces build the Refusal through its one-string constructor: "profile takes save FILE or
    // load FILE".
    return {std::string(firstWord) + " takes " + forms};
}

}  // namespace orv::cli
