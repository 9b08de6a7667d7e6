// SPDX-License-Identifier: GPL-3.0-or-later
// The block commands: collect and analyze.

#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/figures.h"
#include "capture/capture.h"
#include "capture/data_files.h"
#include "cli/commands.h"
#include "cli/progress.h"
#include "cli/words.h"
#include "converter/collect.h"
#include "converter/samples.h"
#include "converter/settling.h"
#include "link/commands.h"
#include "numbers/format.h"

using namespace orv::capture;
using namespace orv::converter;

namespace orv::cli {

namespace {

constexpr double kDefaultRate = 30000.0;
constexpr int kDefaultGain = 1;
constexpr double kMicro = 1e6;

// A block collected as the panel collects it, and its capture's rows, made
// while the collection ran.
struct Collected {
    CollectedBlock block;
    std::string rows;

    std::string captureText() const {
        return captureHeader(block.capture.info, block.codes().size()) + rows;
    }
};

// Makes each result's capture row as soon as the result has arrived, while
// the next one is still on the wire, so that the capture is ready when the
// last result is; the rest is the view it wraps. The first `settling`
// results (collectSettledBlock drops them) make none: in the block's first
// items when they share its data command, else in a data command of their
// own before it. A stopped block's results, discarded as they come, make
// none.
class RowMakingView final : public CollectionView {
public:
    RowMakingView(CollectionView& inner, Collected& collected, int settling, bool shared)
        : inner_(inner),
          collected_(collected),
          settling_(static_cast<std::size_t>(settling)),
          shared_(shared) {}

    void showProgress(int position) override { inner_.showProgress(position); }

    // Runs once after every item: result `seen_` of all the data commands.
    bool keepGoing() override {
        if (!stopped_ && seen_ >= settling_) {
            const std::size_t index = shared_ ? seen_ : seen_ - settling_;
            const std::uint8_t* item = collected_.block.items.data() + kItemSize * index;
            appendCaptureRow(collected_.rows, seen_ - settling_,
                             sampleValue(item[0], item[1], item[2]),
                             collected_.block.capture.info.scale);
        }
        ++seen_;
        return inner_.keepGoing();
    }

    bool stopAsked() override {
        stopped_ = inner_.stopAsked();
        return stopped_;
    }
    void showWaiting(int resultsLeft, double secondsLeft) override {
        inner_.showWaiting(resultsLeft, secondsLeft);
    }

private:
    CollectionView& inner_;
    Collected& collected_;
    std::size_t settling_;
    bool shared_;
    std::size_t seen_ = 0;
    bool stopped_ = false;
};

// The panel's collection: the registers read first (the capture records
// them, and gain and rate come from them), then the block, which records
// its start and the port; unlike the panel's, its data command asks for
// the results of the filter's settling first and drops them (settling.h),
// since a `set` just before may have changed MUX, gain or rate. The progress bar clears its line
// before any message. Ctrl-C before the data command sends none; after it, the block is waited out
// (ProgressView).
int collectFromEvm(Session& session, int count, double vref, Collected& collected) {
    if (!session.findEvm()) {
        return exit_code::kNoEvm;
    }
    RegisterImage image{};
    if (!session.readRegisters(image)) {
        return exit_code::kEvmFailed;
    }
    ProgressView view = session.progressView();
    if (view.stopAsked()) {
        session.note("stopped; nothing was written");
        return exit_code::kInterrupted;
    }
    session.prompts().setBeforeLine([&view] { view.clear(); });
    constexpr std::size_t kRowChars = 36;  // most rows are about as long
    collected.rows.reserve(kRowChars * static_cast<std::size_t>(count));
    const BlockSettings settings = settingsOf(image, vref);
    const int settling = settlingResults(settings.scale.rateHz.value_or(0.0));
    RowMakingView rowMaking(view, collected, settling, count + settling <= kMaxDataCount);
    const int status = collectSettledBlock(session.link(), session.prompts(), settings, count,
                                           rowMaking, collected.block);
    collected.block.capture.info.tool = Session::tool();
    view.clear();
    session.prompts().setBeforeLine({});
    if (status == kCollectionStopped) {
        session.note("stopped; nothing was written");
        return exit_code::kInterrupted;
    }
    if (status != link::link_status::kSuccess) {
        return exit_code::kEvmFailed;
    }
    return exit_code::kDone;
}

Json orNull(const std::optional<double>& value) {
    return value && std::isfinite(*value) ? Json(*value) : Json(nullptr);
}

// Whether the files of -o can be made, asked before anything is collected
// (a block is not collected to be lost); told as the writing would tell it.
bool outputCanBeWritten(Session& session, const BlockOutput& output) {
    switch (output.kind) {
        case OutputKind::Stdout:
            return true;
        case OutputKind::Capture:
            if (const auto refusal = cannotWriteFile(output.path)) {
                session.error(*refusal);
                return false;
            }
            return true;
        case OutputKind::TextPair: {
            const std::optional<std::string> rawPath = rawPathFor(output.path);
            if (!rawPath) {
                return false;
            }
            for (const bool raw : {true, false}) {
                if (const auto refusal = cannotWriteFile(raw ? *rawPath : output.path)) {
                    reportDataFiles(session.prompts(), {raw, *refusal});
                    return false;
                }
            }
            return true;
        }
    }
    return false;
}

// The capture file, whole or not at all; a failure is reported with the
// file's name and cause.
bool writeCapture(Session& session, const std::string& path, const Collected& collected) {
    WholeFile file(path);
    const Capture& capture = collected.block.capture;
    if (!file.write(captureHeader(capture.info, capture.codes.size())) ||
        !file.write(collected.rows) || !file.commit()) {
        session.error(file.error());
        return false;
    }
    return true;
}

// The text file and the raw file beside it, both or neither, as the panel's
// "Save File" writes them and with its messages; the files named are
// replaced.
bool writeTextPair(Session& session, const std::string& textPath, const std::string& rawPath,
                   const Collected& collected) {
    if (const auto failure = writeDataFiles(textPath, rawPath, collected.block)) {
        reportDataFiles(session.prompts(), *failure);
        return false;
    }
    return true;
}

// The figures under `scale`, keyed as the usage text lists them; `warnings`
// are the settings' and the figures' own.
Json figuresJson(const analysis::BlockFigures& figures, const analysis::Scale& scale,
                 const std::vector<std::string>& warnings) {
    const analysis::NoiseFigures& noise = figures.noise;
    const bool any = noise.count > 0;
    const double volts = scale.voltsPerCode();
    const auto some = [any](double value) { return any ? std::optional(value) : std::nullopt; };
    using Spectral = analysis::ToneFigures::Spectral;
    const Spectral* spectral =
        figures.tone && figures.tone->spectral ? &*figures.tone->spectral : nullptr;
    const auto spectralFigure = [spectral](double Spectral::*figure) {
        return spectral ? std::optional(spectral->*figure) : std::nullopt;
    };
    const auto& fit = figures.fit;
    const auto fitFigure = [&fit](double analysis::SineFit::*figure) {
        return fit ? std::optional((*fit).*figure) : std::nullopt;
    };
    const auto inHz = [&scale](std::optional<double> cyclesPerSample) {
        return cyclesPerSample && scale.rateHz ? std::optional(*cyclesPerSample * *scale.rateHz)
                                               : std::nullopt;
    };
    const auto& fundamental = figures.fundamental;
    return {
        {"count", noise.count},
        {"gain", scale.gain},
        {"vref_v", scale.vref},
        {"rate_sps", orNull(scale.rateHz)},
        {"mean_code", orNull(some(noise.mean))},
        {"mean_v", orNull(some(noise.mean * volts))},
        {"min_code", any ? Json(noise.minimum) : Json(nullptr)},
        {"max_code", any ? Json(noise.maximum) : Json(nullptr)},
        {"rms_noise_codes", orNull(some(noise.rms))},
        {"rms_noise_uv", orNull(some(noise.rms * volts * kMicro))},
        {"pp_noise_codes", orNull(some(noise.peakToPeak))},
        {"pp_noise_uv", orNull(some(noise.peakToPeak * volts * kMicro))},
        {"over_range_count", noise.overRangeCount},
        {"effective_resolution_bits", orNull(noise.effectiveBits)},
        {"noise_free_resolution_bits", orNull(noise.noiseFreeBits)},
        {"fundamental_hz",
         orNull(inHz(fundamental ? std::optional(fundamental->frequency) : std::nullopt))},
        {"fundamental_dbfs",
         orNull(fundamental ? std::optional(fundamental->dbfs()) : std::nullopt)},
        {"snr_db", orNull(spectralFigure(&Spectral::snr))},
        {"thd_db", orNull(spectral ? spectral->thd : std::nullopt)},
        {"sinad_db", orNull(spectralFigure(&Spectral::sinad))},
        {"sfdr_db", orNull(spectralFigure(&Spectral::sfdr))},
        {"enob_bits", orNull(spectralFigure(&Spectral::enob))},
        {"sine_fit_hz", orNull(inHz(fitFigure(&analysis::SineFit::frequency)))},
        {"sine_fit_amplitude_v",
         orNull(fit ? std::optional(fit->amplitude * volts) : std::nullopt)},
        {"sine_fit_sinad_db", orNull(fitFigure(&analysis::SineFit::sinad))},
        {"sine_fit_enob_bits", orNull(fitFigure(&analysis::SineFit::enob))},
        {"warnings", warnings},
    };
}

// A raw file by its name: ".bin", as "Save File" names it beside the text
// file.
bool isRawFileName(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    return dot != std::string::npos && path.find_first_of("/\\", dot) == std::string::npos &&
           sameWord(std::string_view(path).substr(dot), ".bin");
}

// The raw file "Save File" writes beside the text file: the block's items
// exactly as they arrived, four bytes each (converter/samples.h), every
// check byte verified as the collection verifies it. Refused with the item
// at fault: no item, a last item cut short, more items than a block holds,
// a wrong check byte.
CaptureReading readRawFile(std::string_view bytes) {
    const auto refused = [](std::string why) {
        return CaptureReading{std::nullopt, std::move(why)};
    };
    if (bytes.empty()) {
        return refused("no results: the file holds no items");
    }
    const std::size_t items = bytes.size() / kItemSize;
    if (bytes.size() % kItemSize != 0) {
        return refused("item " + std::to_string(items) + " (from byte " +
                       std::to_string(items * kItemSize) + ") is cut short: the file ends after " +
                       std::to_string(bytes.size() % kItemSize) + " of its 4 bytes");
    }
    if (items > static_cast<std::size_t>(kMaxDataCount)) {
        return refused("more than 65535 items of 4 bytes");
    }
    const std::span<const std::uint8_t> block(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              bytes.size());
    if (const int bad = link::firstBadItem(block); bad >= 0) {
        const std::size_t at = kItemSize * static_cast<std::size_t>(bad);
        const std::uint8_t* item = block.data() + at;
        char why[128];
        std::snprintf(why, sizeof why,
                      "item %d (bytes %zu to %zu): its check byte is %02X where its data bytes "
                      "sum to %02X",
                      bad, at, at + kItemSize - 1, unsigned(item[3]),
                      unsigned((item[0] + item[1] + item[2]) & 0xFF));
        return refused(why);
    }
    Capture capture;
    BuildSampleList(block, static_cast<int>(items), capture.codes);
    return {std::move(capture), {}};
}

// What a block's source recorded of its settings: a capture its gain, Vref
// and rate (none when unknown), a fresh collection the registers' gain and
// rate; a text file nothing. `says` names the source for a warning.
struct Recorded {
    std::optional<int> gain;
    std::optional<double> vref;
    std::optional<double> rate;
    std::string says;  // "the file says", "the registers say"
};

// The settings a block is measured with: each flag given, else what its
// source recorded, else gain 1, 2.5 V and 30000 SPS. A flag that differs
// from what the source recorded wins with a warning that names both:
// "--vref 4.096 V used; the file says 2.5 V".
analysis::Scale settingsFor(const AnalyzeOptions& options, const Recorded& recorded,
                            std::vector<std::string>& warnings) {
    const auto chosen = [&](const auto& flag, const auto& own, auto fallback, const char* name,
                            const char* unit) {
        const auto text = [unit](double value) {
            return numbers::shortestText(value) + (*unit != '\0' ? std::string(" ") + unit : "");
        };
        if (flag && own && *flag != *own) {
            warnings.push_back(std::string(name) + ' ' + text(*flag) + " used; " + recorded.says +
                               ' ' + text(*own));
        }
        return flag ? *flag : own.value_or(fallback);
    };
    analysis::Scale scale;
    scale.gain = chosen(options.gain, recorded.gain, kDefaultGain, "--gain", "");
    scale.vref = chosen(options.vref, recorded.vref, analysis::kDefaultVref, "--vref", "V");
    scale.rateHz = chosen(options.rate, recorded.rate, kDefaultRate, "--rate", "SPS");
    return scale;
}

}  // namespace

Outcome runCollect(Session& session, const CollectOptions& options) {
    if (!outputCanBeWritten(session, options.output)) {
        return failure(exit_code::kFileFailed);
    }
    Collected collected;
    if (const int code = collectFromEvm(session, options.count,
                                        options.vref.value_or(analysis::kDefaultVref), collected);
        code != exit_code::kDone) {
        return failure(code);
    }
    const Capture& capture = collected.block.capture;
    std::optional<std::string> rawPath;
    switch (options.output.kind) {
        case OutputKind::Stdout:
            break;
        case OutputKind::Capture:
            if (!writeCapture(session, options.output.path, collected)) {
                return failure(exit_code::kFileFailed);
            }
            break;
        case OutputKind::TextPair:
            rawPath = rawPathFor(options.output.path);
            if (!rawPath || !writeTextPair(session, options.output.path, *rawPath, collected)) {
                return failure(exit_code::kFileFailed);
            }
            break;
    }
    const CaptureInfo& info = capture.info;
    const bool toFile = options.output.kind != OutputKind::Stdout;
    Outcome outcome;
    // Only what is printed is made: a whole block as JSON or as a capture
    // is the last thing a script waits for.
    if (session.options().json) {
        outcome.json = {
            {"port", info.port},
            {"created", utcText(*info.created)},
            {"tool", info.tool},
            {"registers", registersJson(*info.registers)},
            {"gain", info.scale.gain},
            {"vref_v", info.scale.vref},
            {"rate_sps", orNull(info.scale.rateHz)},
            {"count", capture.codes.size()},
            {"file", toFile ? Json(options.output.path) : Json(nullptr)},
            {"raw_file", rawPath ? Json(*rawPath) : Json(nullptr)},
            {"codes", capture.codes},
        };
    } else if (!toFile) {
        outcome.text = collected.captureText();
    } else {
        outcome.text = std::to_string(capture.codes.size()) + " results from " + info.port +
                       " written to " + options.output.path + (rawPath ? " and " + *rawPath : "") +
                       "\n";
    }
    return outcome;
}

Outcome runAnalyze(Session& session, const AnalyzeOptions& options) {
    std::vector<std::int32_t> codes;
    std::vector<std::string> warnings;
    analysis::Scale scale;
    if (options.file.empty()) {
        Collected collected;
        const double vref = options.vref.value_or(analysis::kDefaultVref);
        if (const int code = collectFromEvm(session, options.count, vref, collected);
            code != exit_code::kDone) {
            return failure(code);
        }
        // The registers give gain and rate, not the board's reference.
        const analysis::Scale& read = collected.block.capture.info.scale;
        scale = settingsFor(options, {read.gain, std::nullopt, read.rateHz, "the registers say"},
                            warnings);
        codes = std::move(collected.block.capture.codes);
    } else {
        const FileReading file = readWholeFile(options.file, kMostBlockFileBytes);
        if (!file.bytes) {
            session.error(file.error);
            return failure(exit_code::kFileFailed);
        }
        const bool raw = isRawFileName(options.file);
        CaptureReading reading = raw ? readRawFile(*file.bytes) : readBlockFile(*file.bytes);
        if (!reading.capture) {
            session.note(fileError("Cannot read", options.file, reading.error));
            return failure(exit_code::kFileFailed);
        }
        Recorded recorded;
        if (!raw && isCaptureText(*file.bytes)) {
            const analysis::Scale& own = reading.capture->info.scale;
            recorded = {own.gain, own.vref, own.rateHz, "the file says"};
        }
        scale = settingsFor(options, recorded, warnings);
        codes = std::move(reading.capture->codes);
    }
    analysis::SpectrumAnalyser analyser;
    const analysis::BlockFigures figures = analysis::analyseBlock(analyser, codes);
    if (session.options().json) {
        const std::vector<std::string> found = analysis::figureWarnings(figures, scale);
        warnings.insert(warnings.end(), found.begin(), found.end());
        return {exit_code::kDone, figuresJson(figures, scale, warnings), {}};
    }
    const analysis::FigureTexts texts = analysis::figureTexts(figures, scale);
    warnings.insert(warnings.end(), texts.warnings.begin(), texts.warnings.end());
    for (const std::string& warning : warnings) {
        session.note("warning: " + warning);
    }
    return {exit_code::kDone, {}, analysis::figuresTable(texts, scale)};
}

}  // namespace orv::cli
