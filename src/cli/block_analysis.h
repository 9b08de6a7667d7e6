// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/scale.h"
#include "capture/capture.h"
#include "cli/arguments.h"
#include "cli/register_report.h"

namespace orv::analysis {
class SpectrumAnalyser;
}  // namespace orv::analysis

namespace orv::cli {

// What `analyze` does with a block, for the command and for every other
// caller that must give the same settings, refusals and document: the
// Python module's load(), analyze() and Block.figures().

// A number, or null when there is none or it is not finite.
Json orNull(const std::optional<double>& value);

// What a block's source recorded of its settings: a capture its gain, Vref
// and rate (none when unknown), a fresh collection the registers' gain and
// rate; a text file nothing. `says` names the source for a warning.
struct Recorded {
    std::optional<int> gain;
    std::optional<double> vref;
    std::optional<double> rate;
    std::string says;  // "the file says", "the registers say"
};

// The settings a block is measured with: each flag of `options` given, else
// what its source recorded, else gain 1, 2.5 V and 30000 SPS. A flag that
// differs from what the source recorded wins with a warning that names
// both: "--vref 4.096 V used; the file says 2.5 V".
analysis::Scale settingsFor(const AnalyzeOptions& options, const Recorded& recorded,
                            std::vector<std::string>& warnings);

// The block file `options.file` as analyze reads it: a raw file by its
// ".bin" name (every check byte verified), else a capture or a text file
// of "Save File" (capture::readBlockFile). Settings as settingsFor gives
// them from the flags of `options` and what a capture records.
struct AnalyzedFile {
    std::optional<capture::Capture> capture;  // info.scale: the settings chosen
    bool isCapture = false;                   // a capture, with settings of its own
    std::vector<std::uint8_t> items;          // a raw file's bytes; empty otherwise
    std::vector<std::string> warnings;        // flags that override the file
    // Why there is none, naming the file: it could not be read
    // (`unreadable`, "Cannot read the file ...: No such file or directory.")
    // or it is refused ("Cannot read the file \"x.bin\": item 2 ...").
    // Either way the command exits kFileFailed.
    std::string error;
    bool unreadable = false;
};
AnalyzedFile readAnalyzedFile(const AnalyzeOptions& options);

// analyze's whole document for `codes` under `scale`, measured with
// `analyser`: the figures, keyed as the usage text lists them, with
// `warnings` (the settings') followed by the figures' own.
Json analysisJson(analysis::SpectrumAnalyser& analyser, std::span<const std::int32_t> codes,
                  const analysis::Scale& scale, std::vector<std::string> warnings);

}  // namespace orv::cli
