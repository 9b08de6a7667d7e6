// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/capture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>
#include <utility>

#include "capture/settings_header.h"
#include "files/file_text.h"
#include "numbers/format.h"
#include "numbers/parse.h"

namespace orv::capture {

namespace {

using namespace files::text;

// This line ends the settings lines, and the rows start on the next one.
constexpr std::string_view kColumnHeader = "index,code,volts";
// These are the limits of a signed 24-bit number, the same range kCodeRange writes. Both file
// formats refuse codes outside it.
constexpr std::int64_t kLowestCode = -8388608;
constexpr std::int64_t kHighestCode = 8388607;
// This cap applies only to plain text files. A capture's row count comes from its header.
constexpr std::int64_t kMostResults = 65535;
constexpr std::string_view kCodeRange = "out of range -8388608..8388607";

// The reading carries no capture, only the reason with its line number. readCapture passes 1 for
// the first line, so lines count from 1.
CaptureReading refusal(std::size_t line, const std::string& why) {
    return {std::nullopt, "line " + std::to_string(line) + ": " + why};
}

// --- The capture's rows ------------------------------------------------------

// A row's three fields, or nothing when it does not have three.
std::optional<std::array<std::string_view, 3>> fieldsOf(std::string_view row) {
    // Each of the first two fields must have a comma after it, and the last must have none.
    // "1,2,3" gives three fields; "1,2" fails at the second; "1,2,3,4" fails at the third, where a
    // comma remains. Empty fields pass here and are refused by readRow.
    std::array<std::string_view, 3> fields;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const std::size_t comma = row.find(',');
        const bool last = k + 1 == fields.size();
        if (last != (comma == std::string_view::npos)) {
            return std::nullopt;
        }
        fields[k] = row.substr(0, comma);
        row.remove_prefix(last ? row.size() : comma + 1);
    }
    return fields;
}

// One row: the next index, a code in range, and volts that name the same
// code. The volts need only be within half a code of the code's own volts:
// they are there for other programs, but a file cut inside a row, or a
// header edited without its rows, leaves volts that disagree.
std::optional<std::string> readRow(std::string_view row, std::size_t index, double voltsPerCode,
                                   std::int32_t& code) {
    const auto fields = fieldsOf(row);
    if (!fields) {
        return quoted(row) + " is not a row index,code,volts";
    }
    const auto [indexText, codeText, voltsText] = *fields;
    const std::optional<std::int64_t> rowIndex = numbers::wholeNumber(indexText);
    if (!rowIndex) {
        return "index " + quoted(indexText) + " is not a whole number";
    }
    // The index must equal the row's position, so rows run 0, 1, 2 in order. A negative index is
    // refused before the cast could wrap it.
    if (*rowIndex < 0 || static_cast<std::size_t>(*rowIndex) != index) {
        return "index " + quoted(indexText) + " where " + std::to_string(index) + " should be";
    }
    const std::optional<std::int64_t> wide = numbers::wholeNumber(codeText);
    if (!wide) {
        return "code " + quoted(codeText) + " is not a whole number";
    }
    if (*wide < kLowestCode || *wide > kHighestCode) {
        return "code " + quoted(codeText) + " is " + std::string(kCodeRange);
    }
    const std::optional<double> volts = numbers::finiteNumber(voltsText);
    if (!volts) {
        return "volts " + quoted(voltsText) + " is not a number";
    }
    // Example: with 1e-6 volts per code, code 1000 expects 0.001 V; 0.0010004 is within 0.5e-6 and
    // passes, while 0.0010006 is refused. The test is written negated, so a NaN difference is
    // refused too.
    const double expected = static_cast<double>(*wide) * voltsPerCode;
    if (!(std::abs(*volts - expected) <= 0.5 * voltsPerCode)) {
        return "volts " + quoted(voltsText) + " do not match code " + std::to_string(*wide) + " (" +
               numbers::shortestText(expected) + " V)";
    }
    code = static_cast<std::int32_t>(*wide);
    return std::nullopt;
}

// `count` rows after the column header; empty lines may follow them.
std::optional<CaptureReading> readRows(Lines& lines, std::size_t count,
                                       const analysis::Scale& scale,
                                       std::vector<std::int32_t>& codes) {
    const double voltsPerCode = scale.voltsPerCode();
    codes.reserve(count);
    while (const std::optional<std::string_view> line = lines.next()) {
        // Once count rows are read, only blank lines may follow. A line of spaces before that
        // point is not empty, so it goes to readRow and is refused as not a row.
        if (codes.size() == count) {
            if (!trimmed(*line).empty()) {
                return refusal(lines.number(),
                               "more rows than the count of " + std::to_string(count));
            }
            continue;
        }
        if (line->empty()) {
            return refusal(lines.number(), "an empty line where the row of index " +
                                               std::to_string(codes.size()) + " should be");
        }
        std::int32_t code = 0;
        if (const auto why = readRow(*line, codes.size(), voltsPerCode, code)) {
            return refusal(lines.number(), *why);
        }
        codes.push_back(code);
    }
    // At the end of the text, lines.number() is the last line read, so the refusal names where the
    // file stopped.
    if (codes.size() < count) {
        return refusal(lines.number(), "the file ends after " + std::to_string(codes.size()) +
                                           " of the " + std::to_string(count) +
                                           " rows; it is not complete");
    }
    return std::nullopt;
}

// --- Writing -----------------------------------------------------------------

}  // namespace

std::string utcText(const seams::LocalTime& utc) {
    // snprintf stays within the buffer. Every field is zero-padded: the year to four digits, the
    // others to two.
    std::array<char, 96> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.year, utc.month,
                  utc.day, utc.hour, utc.minute, utc.second);
    return text.data();
}

// The header holds the first line, then the settings lines written with the row count, then the
// column header; the rows follow it.
std::string captureHeader(const CaptureInfo& info, std::size_t count) {
    std::string text(kCaptureFirstLine);
    text += '\n';
    text += settingsLines(info, count);
    text += kColumnHeader;
    text += '\n';
    return text;
}

void appendCaptureRow(std::string& rows, std::size_t index, std::int32_t code,
                      const analysis::Scale& scale) {
    rows += std::to_string(index);
    rows += ',';
    rows += std::to_string(code);
    rows += ',';
    // The volts use the shortest text that reads back as the same double, and readRow accepts any
    // value within half a code of it.
    rows += numbers::shortestText(scale.volts(code));
    rows += '\n';
}

std::string captureText(const Capture& capture) {
    // The header's count is codes.size(), and the rows are indexed from 0, which is exactly what
    // readCapture checks when reading the text back.
    std::string text = captureHeader(capture.info, capture.codes.size());
    for (std::size_t index = 0; index < capture.codes.size(); ++index) {
        appendCaptureRow(text, index, capture.codes[index], capture.info.scale);
    }
    return text;
}

CaptureReading readCapture(std::string_view text) {
    if (std::optional<std::string> unreadable = unreadableText(text)) {
        return {std::nullopt, std::move(*unreadable)};
    }
    Lines lines(withoutByteOrderMark(text));
    const std::optional<std::string_view> first = lines.next();
    // The version line is compared after trimming, so whitespace around it still passes.
    if (!first || trimmed(*first) != kCaptureFirstLine) {
        constexpr std::string_view kAnyVersion = "# Orvellin capture ";
        // The untrimmed line is checked for another version's prefix, and the rest of that line is
        // quoted as the version.
        if (first && first->starts_with(kAnyVersion)) {
            return refusal(1, "a capture of version " + quoted(first->substr(kAnyVersion.size())) +
                                  "; this version of the tool reads version 1");
        }
        return refusal(
            1, "not a capture: the first line must be \"" + std::string(kCaptureFirstLine) + "\"");
    }
    SettingsHeader header;
    // readSettingsLines reads through the column header and fills header. header.count is
    // dereferenced below, so a successful read has to set it.
    if (std::optional<std::string> refused = readSettingsLines(lines, kColumnHeader, header)) {
        return {std::nullopt, *refused};
    }
    Capture capture{std::move(header.info), {}};
    if (std::optional<CaptureReading> refused =
            readRows(lines, *header.count, capture.info.scale, capture.codes)) {
        return *refused;
    }
    return {std::move(capture), {}};
}

// An empty line before the last result stands where a result should be:
// "Save File" writes none, so one is a result lost. Empty lines after the
// last result are an editor's.
CaptureReading readTextFile(std::string_view text) {
    if (std::optional<std::string> unreadable = unreadableText(text)) {
        return {std::nullopt, std::move(*unreadable)};
    }
    Lines lines(withoutByteOrderMark(text));
    Capture capture;
    std::optional<std::size_t> emptyLine;
    while (const std::optional<std::string_view> line = lines.next()) {
        // Each line is trimmed, so spaces around a number pass.
        const std::string_view number = trimmed(*line);
        if (number.empty()) {
            emptyLine = emptyLine.value_or(lines.number());
            continue;
        }
        if (emptyLine) {
            return refusal(*emptyLine, "an empty line where a result should be");
        }
        const std::optional<std::int64_t> code = numbers::wholeNumber(number);
        if (!code) {
            return refusal(lines.number(), quoted(number) + " is not a whole number");
        }
        if (*code < kLowestCode || *code > kHighestCode) {
            return refusal(lines.number(), quoted(number) + " is " + std::string(kCodeRange));
        }
        // The check comes before the push, so exactly 65535 results are accepted and a 65536th is
        // refused.
        if (capture.codes.size() == kMostResults) {
            return refusal(lines.number(), "more than 65535 results");
        }
        capture.codes.push_back(static_cast<std::int32_t>(*code));
    }
    // A file that is empty or holds only blank lines is refused.
    if (capture.codes.empty()) {
        return {std::nullopt, "no results: the file holds no numbers"};
    }
    return {std::move(capture), {}};
}

bool isCaptureText(std::string_view text) {
    // Only the first character after a byte order mark decides the format. A plain text file
    // starting with '#' goes to readCapture and is refused there.
    return withoutByteOrderMark(text).starts_with('#');
}

CaptureReading readBlockFile(std::string_view text) {
    return isCaptureText(text) ? readCapture(text) : readTextFile(text);
}

}  // namespace orv::capture
