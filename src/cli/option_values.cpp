// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/option_values.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

#include "cli/fields.h"
#include "cli/words.h"
#include "files/whole_file.h"
#include "numbers/parse.h"

using namespace orv::converter;
using namespace orv::link;

namespace orv::cli {

namespace {

// The most blocks --blocks takes: what a 32-bit long holds.
constexpr long kMostBlocks = 2147483647;
// The longest --for, in milliseconds: far beyond any run, well within the
// doubles that hold whole milliseconds exactly.
constexpr double kLongestDurationMs = 1e15;

// The calibration commands, in the order of calibrate's words in its row:
// "self|self-offset|self-gain|system-offset|system-gain".
constexpr Command kCalibrationCommands[] = {Command::SelfCal, Command::SelfOffsetCal,
                                            Command::SelfGainCal, Command::SysOffsetCal,
                                            Command::SysGainCal};

int countIn(const std::string& text, int least, int most) {
    const auto count = numbers::digitsValue(text, most);
    if (!count || *count < least) {
        throw Refusal("bad -n '" + text + "' (a count from " + std::to_string(least) + " to " +
                      std::to_string(most) + ")");
    }
    return static_cast<int>(*count);
}

double positiveNumber(const std::string& text, std::string_view name) {
    const auto value = numbers::finiteNumber(text);
    if (numbers::beyondDoubles(text)) {
        throw Refusal("bad " + std::string(name) + " '" + text + "' (out of range)");
    }
    if (!value || *value <= 0.0) {
        throw Refusal("bad " + std::string(name) + " '" + text + "' (a positive number)");
    }
    return *value;
}

// The gains and the data rates as refusals list them: "1, 2, 4, 8, 16, 32,
// 64" and "2.5, 5, 10 ... 30000".
std::string gainChoices() {
    return joined(valueWords(fieldOf(FieldKind::Gain)), ", ");
}

std::string rateChoices() {
    const std::vector<std::string> rates = valueWords(fieldOf(FieldKind::DataRate));
    return rates[0] + ", " + rates[1] + ", " + rates[2] + " ... " + rates.back();
}

// The items of a comma-separated list, each one there: "1,8,64".
std::vector<std::string_view> listItems(std::string_view text, std::string_view name,
                                        std::string_view example) {
    std::vector<std::string_view> items;
    for (std::string_view rest = text;;) {
        const std::size_t comma = rest.find(',');
        items.push_back(rest.substr(0, comma));
        if (items.back().empty()) {
            throw Refusal("bad " + std::string(name) + " '" + std::string(text) +
                          "' (a list such as " + std::string(example) + ")");
        }
        if (comma == std::string_view::npos) {
            return items;
        }
        rest.remove_prefix(comma + 1);
    }
}

// The words a row's arguments offer, "self|self-offset" as {"self",
// "self-offset"}.
std::vector<std::string_view> choices(std::string_view arguments) {
    std::vector<std::string_view> words;
    for (std::size_t start = 0;;) {
        const std::size_t bar = arguments.find('|', start);
        words.push_back(arguments.substr(start, bar - start));
        if (bar == std::string_view::npos) {
            return words;
        }
        start = bar + 1;
    }
}

// One to four hexadecimal digits, nothing else.
std::optional<std::uint16_t> usbId(std::string_view text) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
        return std::nullopt;
    }
    return numbers::hexValue<std::uint16_t>(text);
}

}  // namespace

UsbIdentity usbIdentity(const std::string& text) {
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    const std::string_view whole(text);
    const auto vendor = usbId(whole.substr(0, first));
    const auto product = first == std::string::npos
                             ? std::nullopt
                             : usbId(whole.substr(first + 1, second - first - 1));
    const bool serialGiven = second != std::string::npos;
    if (!vendor || !product || (serialGiven && second + 1 == text.size())) {
        throw Refusal("bad --usb '" + text +
                      "' (VID:PID or VID:PID:SERIAL, the ids in hexadecimal as 0451:BC01)");
    }
    UsbIdentity identity{*vendor, *product, std::nullopt};
    if (serialGiven) {
        identity.serialNumber = text.substr(second + 1);
    }
    return identity;
}

std::string portName(const std::string& text) {
    if (text.empty()) {
        throw Refusal("bad --port '' (a port's name: ttyUSB0, /dev/ttyACM0, COM3)");
    }
    return text;
}

std::chrono::milliseconds busyWaitLimit(const std::string& text) {
    const auto seconds = numbers::finiteNumber(text);
    if (!seconds || *seconds < 0.0 || *seconds * 1000.0 > kLongestDurationMs) {
        throw Refusal("bad --busy-wait '" + text + "' (seconds from 0, such as 60 or 2.5)");
    }
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(*seconds * 1000.0)));
}

std::uint32_t noiseSeed(const std::string& text) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::uint32_t>::max();
    const auto seed = numbers::digitsValue(text, kLargest);
    if (!seed) {
        throw Refusal("bad --seed '" + text + "' (a whole number from 0 to " +
                      std::to_string(kLargest) + ")");
    }
    return static_cast<std::uint32_t>(*seed);
}

int dataCount(const std::string& text) {
    return countIn(text, 1, kMaxDataCount);
}

int sweepCount(const std::string& text) {
    return countIn(text, characterise::kLeastSweepCount, characterise::kMostSweepCount);
}

double referenceVolts(const std::string& text) {
    const double vref = positiveNumber(text, "--vref");
    // As a capture's vref_v: the volts of the largest codes need twice Vref
    // finite.
    if (!std::isfinite(2.0 * vref)) {
        throw Refusal("bad --vref '" + text + "' (out of range)");
    }
    return vref;
}

int analysisGain(const std::string& text) {
    const auto gain = numbers::digitsValue(text, kGainCodes.back().gain);
    if (!gain || !gainCodeOf(static_cast<int>(*gain))) {
        throw Refusal("bad --gain '" + text + "' (" + gainChoices() + ")");
    }
    return static_cast<int>(*gain);
}

double analysisRate(const std::string& text) {
    return positiveNumber(text, "--rate");
}

std::vector<int> gainList(const std::string& text) {
    std::vector<int> gains;
    for (const std::string_view item : listItems(text, "--gain", "1,8,64")) {
        const auto gain = numbers::digitsValue(item, std::numeric_limits<int>::max());
        if (!gain) {
            throw Refusal("bad --gain '" + text + "' (a list of " + gainChoices() + ")");
        }
        gains.push_back(static_cast<int>(*gain));
    }
    return gains;
}

std::vector<double> rateList(const std::string& text) {
    std::vector<double> rates;
    for (const std::string_view item : listItems(text, "--rate", "10,100,1000")) {
        const auto rate = numbers::finiteNumber(item);
        if (!rate) {
            throw Refusal("bad --rate '" + text + "' (a list of SPS: " + rateChoices() + ")");
        }
        rates.push_back(*rate);
    }
    return rates;
}

BlockOutput blockOutput(const std::string& text) {
    const std::size_t separator = text.find_last_of(std::string("/") + files::pathSeparator());
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t dot = text.find_last_of('.');
    if (dot != std::string::npos && dot >= nameStart) {
        const std::string_view extension = std::string_view(text).substr(dot);
        if (sameWord(extension, ".csv")) {
            return {OutputKind::Capture, text};
        }
        if (sameWord(extension, ".txt")) {
            return {OutputKind::TextPair, text};
        }
    }
    throw Refusal("-o takes a .csv file (a capture) or a .txt file (the text and raw files): '" +
                  text + "'");
}

std::string outputFile(const std::string& text) {
    if (text.empty()) {
        throw Refusal("-o needs a file name");
    }
    return text;
}

std::size_t blockCount(const std::string& text) {
    const auto blocks = numbers::digitsValue(text, kMostBlocks);
    if (!blocks || *blocks < 1) {
        throw Refusal("bad --blocks '" + text + "' (a count from 1)");
    }
    return static_cast<std::size_t>(*blocks);
}

std::chrono::milliseconds duration(const std::string& text) {
    constexpr std::pair<char, double> kUnits[] = {
        {'s', 1.0}, {'m', 60.0}, {'h', 3600.0}, {'d', 86400.0}};
    std::string_view number = text;
    double secondsPerUnit = 1.0;
    for (const auto& [unit, seconds] : kUnits) {
        if (number.ends_with(unit)) {
            number.remove_suffix(1);
            secondsPerUnit = seconds;
            break;
        }
    }
    const auto value = numbers::finiteNumber(number);
    const double ms = value ? std::ceil(*value * secondsPerUnit * 1000.0) : 0.0;
    if (!value || *value <= 0.0 || ms > kLongestDurationMs) {
        throw Refusal("bad --for '" + text + "' (a time such as 90s, 30m, 1.5h or 2d)");
    }
    return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

std::string keepFolder(const std::string& text) {
    if (text.empty()) {
        throw Refusal("--keep-blocks needs a folder name");
    }
    return text;
}

bool cleared(const std::string&) {
    return false;
}

bool raised(const std::string&) {
    return true;
}

std::size_t densitySegment(const std::string& text) {
    const auto count = numbers::digitsValue(text, kMaxDataCount);
    if (!count || *count < static_cast<std::int64_t>(analysis::kLeastSegment)) {
        throw Refusal("bad --segment '" + text + "' (a count from " +
                      std::to_string(analysis::kLeastSegment) + " to " +
                      std::to_string(kMaxDataCount) + ")");
    }
    return static_cast<std::size_t>(*count);
}

analysis::DensityWindow densityWindow(const std::string& text) {
    const std::optional<analysis::DensityWindow> window = analysis::densityWindowNamed(text);
    if (!window) {
        throw Refusal("bad --window '" + text + "' (hann, blackman-harris or flat-top)");
    }
    return *window;
}

void noArguments(const CommandRow& row, std::span<const std::string> words, CommandOptions&) {
    if (!words.empty()) {
        throw Refusal(std::string(row.firstWord()) + " takes no arguments");
    }
}

void registerWrites(const CommandRow& row, std::span<const std::string> words,
                    CommandOptions& options) {
    if (words.empty()) {
        throw Refusal(
            std::string(row.name) + " takes " + std::string(row.arguments) + ", NAME one of " +
            joined(std::vector<std::string>(kRegisterNames.begin(), kRegisterNames.end()), ", "));
    }
    for (const std::string& word : words) {
        if (auto error = parseRegisterWrite(word, std::get<WriteOptions>(options).writes);
            !error.empty()) {
            throw Refusal(error);
        }
    }
}

void fieldSettings(const CommandRow& row, std::span<const std::string> words,
                   CommandOptions& options) {
    if (words.empty()) {
        throw Refusal(std::string(row.name) + " takes " + std::string(row.arguments) +
                      ", FIELD one of " + joined(settableKeys(), ", "));
    }
    for (const std::string& word : words) {
        if (auto error = parseFieldSetting(word, std::get<SetOptions>(options).fields);
            !error.empty()) {
            throw Refusal(error);
        }
    }
}

void calibration(const CommandRow& row, std::span<const std::string> words,
                 CommandOptions& options) {
    const std::vector<std::string_view> names = choices(row.arguments);
    std::string offered;
    for (const std::string_view name : names) {
        offered += (offered.empty() ? "" : ", ") + std::string(name);
    }
    const std::string refusal = std::string(row.name) + " takes one of " + offered;
    if (words.size() != 1) {
        throw Refusal(refusal);
    }
    for (std::size_t i = 0; i < names.size() && i < std::size(kCalibrationCommands); ++i) {
        if (words[0] == names[i]) {
            std::get<CalibrateOptions>(options).calibration = kCalibrationCommands[i];
            return;
        }
    }
    throw Refusal(refusal + ", not '" + words[0] + "'");
}

void optionalFile(const CommandRow& row, std::span<const std::string> words,
                  CommandOptions& options) {
    if (words.size() > 1) {
        throw Refusal(std::string(row.name) + " takes at most one file");
    }
    if (!words.empty()) {
        if (words[0].empty()) {
            throw Refusal(std::string(row.name) + " needs a file name");
        }
        std::get<AnalyzeOptions>(options).file = words[0];
    }
}

void profileFile(const CommandRow& row, std::span<const std::string> words,
                 CommandOptions& options) {
    if (words.size() != 1) {
        throw familyRefusal(row.firstWord());
    }
    if (words[0].empty()) {
        throw Refusal(std::string(row.name) + " needs a file name");
    }
    std::get<ProfileOptions>(options).file = words[0];
}

bool analyzesAFile(const CommandOptions& options) {
    return !std::get<AnalyzeOptions>(options).file.empty();
}

void sweepPlanRuns(const CommandOptions& options) {
    if (const auto error = characterise::planError(std::get<SweepOptions>(options).plan)) {
        throw Refusal(*error);
    }
}

std::string calibrationName(Command calibration) {
    for (const CommandRow& row : commandTable()) {
        if (row.readArguments != &cli::calibration) {
            continue;
        }
        const std::vector<std::string_view> names = choices(row.arguments);
        for (std::size_t i = 0; i < names.size() && i < std::size(kCalibrationCommands); ++i) {
            if (kCalibrationCommands[i] == calibration) {
                return std::string(names[i]);
            }
        }
    }
    return {};
}

}  // namespace orv::cli
