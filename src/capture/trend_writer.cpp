// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/trend_writer.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "files/whole_file.h"

namespace orv::capture {

using files::causeText;
using files::fileError;
using files::pathOf;
using files::WholeFile;

namespace {

std::string systemCause() {
    return causeText(errno);
}

// How much of a long trend readTrendEnd reads at either end.
constexpr std::uintmax_t kEndBytes = 64 * 1024;

// Whether the byte before `offset` of the file `path` is an LF; true at 0.
bool lineEndedAt(const std::string& path, std::uintmax_t offset) {
    if (offset == 0) {
        return true;
    }
    std::ifstream in(pathOf(path), std::ios::binary);
    char last = 0;
    return in.seekg(static_cast<std::streamoff>(offset - 1)) && in.get(last) && last == '\n';
}

}  // namespace

// The file appears only once its header is on the disk, whole (WholeFile):
// a write that fails (a full disk) creates nothing and leaves a file of that
// name as it was. The rows then go on at its end.
bool TrendWriter::create(const std::string& path, std::string_view header) {
    intervalColumns_ = true;
    close();
    path_ = path;
    rows_ = 0;
    error_.clear();
    WholeFile file(path);
    if (!file.write(header) || !file.commit()) {
        error_ = file.error();
        return false;
    }
    return open(path, std::ios::app, header.size());
}

bool TrendWriter::join(const std::string& path, std::uintmax_t wholeBytes,
                       std::string_view joinLine, bool intervalColumns) {
    close();
    intervalColumns_ = intervalColumns;
    const std::filesystem::path file = pathOf(path);
    std::error_code error;
    if (std::filesystem::file_size(file, error) > wholeBytes && !error) {
        std::filesystem::resize_file(file, wholeBytes, error);
    }
    if (error) {
        path_ = path;
        error_ = fileError("Cannot write", path, error.message());
        return false;
    }
    const bool lineEnded = lineEndedAt(path, wholeBytes);
    return open(path, std::ios::app, wholeBytes) &&
           put(lineEnded ? std::string(joinLine) : '\n' + std::string(joinLine));
}

bool TrendWriter::append(const TrendRow& row) {
    if (!put(trendRowText(row, intervalColumns_))) {
        return false;
    }
    ++rows_;
    return true;
}

bool TrendWriter::mark(std::string_view line) {
    return put(line);
}

// Without a buffer of its own the stream hands every write to the system
// as it comes.
bool TrendWriter::open(const std::string& path, std::ios::openmode mode,
                       std::uintmax_t wholeBytes) {
    close();
    path_ = path;
    rows_ = 0;
    error_.clear();
    wholeBytes_ = wholeBytes;
    stream_.clear();
    stream_.rdbuf()->pubsetbuf(nullptr, 0);
    errno = 0;
    stream_.open(pathOf(path), std::ios::binary | std::ios::out | mode);
    if (!stream_.is_open()) {
        fail("Cannot write");
        return false;
    }
    return true;
}

// After a failure the file is cut back to its last whole line and closed,
// and nothing more is written, so the rows before stay whole.
bool TrendWriter::put(std::string_view text) {
    if (!isOpen()) {
        if (error_.empty()) {
            error_ = fileError("Cannot write", path_, "it is not open");
        }
        return false;
    }
    errno = 0;
    if (!stream_.write(text.data(), static_cast<std::streamsize>(text.size()))) {
        fail("Cannot write");
        stream_.close();
        const std::filesystem::path file = pathOf(path_);
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error)) {
            std::filesystem::resize_file(file, wholeBytes_, error);
            if (error) {
                error_ +=
                    " What was cut short of it could not be cut off: " + error.message() + ".";
            }
        }
        return false;
    }
    wholeBytes_ += text.size();
    return true;
}

bool TrendWriter::close() {
    if (!isOpen()) {
        return error_.empty();
    }
    errno = 0;
    stream_.close();
    if (stream_.fail()) {
        fail("Cannot write");
        return false;
    }
    return true;
}

void TrendWriter::fail(const char* what) {
    error_ = fileError(what, path_, systemCause());
}

TrendEndReading readTrendEnd(const std::string& path) {
    const auto unreadable = [&path](const std::string& cause) {
        return TrendEndReading{std::nullopt, fileError("Cannot read", path, cause), true};
    };
    errno = 0;
    std::ifstream in(pathOf(path), std::ios::binary);
    if (!in.is_open()) {
        return unreadable(systemCause());
    }
    const std::streamoff end = in.seekg(0, std::ios::end) ? std::streamoff(in.tellg()) : -1;
    if (end < 0) {
        return unreadable(systemCause());
    }
    const auto size = static_cast<std::uintmax_t>(end);
    const auto piece = [&in](std::uintmax_t from, std::uintmax_t bytes) {
        std::string text(bytes, '\0');
        in.seekg(static_cast<std::streamoff>(from));
        in.read(text.data(), static_cast<std::streamsize>(bytes));
        return static_cast<std::uintmax_t>(in.gcount()) == bytes ? std::optional(text)
                                                                 : std::nullopt;
    };
    // A short trend is read whole; a long one as its first bytes (the head,
    // its last line cut wherever they end) and its last lines.
    const bool inPart = size > 2 * kEndBytes;
    const std::optional<std::string> head = piece(0, inPart ? kEndBytes : size);
    if (!head) {
        return unreadable(systemCause());
    }
    TrendReading reading = readTrend(*head);
    if (!reading.trend) {
        return {std::nullopt, reading.error, false};
    }
    TrendEnd trendEnd{std::move(*reading.trend), size, {}};
    std::vector<TrendRow>& rows = trendEnd.trend.rows;
    std::optional<std::string> tail;
    std::string_view last = *head;  // the text whose end is the file's
    if (inPart) {
        tail = piece(size - kEndBytes, kEndBytes);
        if (!tail) {
            return unreadable(systemCause());
        }
        last = *tail;
        last.remove_prefix(std::min(last.size(), last.find('\n') + 1));  // a line's end
        reading = readTrendRows(last, trendEnd.trend.intervalColumns);
        if (!reading.trend) {
            return {std::nullopt, reading.error, false};
        }
        if (!reading.trend->rows.empty()) {
            rows = std::move(reading.trend->rows);
        }
    }
    if (!rows.empty()) {
        rows.erase(rows.begin(), rows.end() - 1);
    }
    if (!reading.warning.empty()) {
        // A last row whole but for its line end is kept, to be joined after
        // the line end it lacks; one cut short is cut off.
        const std::size_t lineStart = last.rfind('\n') + 1;  // 0 when there is none
        const std::optional<TrendRow> row = wholeRowButItsLineEnd(
            last.substr(lineStart), trendEnd.trend.info.scale, trendEnd.trend.intervalColumns);
        if (row && (rows.empty() || rows.back().start <= row->start)) {
            rows.assign(1, *row);
            const std::string_view place =
                std::string_view(reading.warning)
                    .substr(0, reading.warning.size() - kRowCutShort.size());
            trendEnd.warning =
                std::string(place) + ": the last row has no line end; it is kept, and one is added";
        } else {
            trendEnd.warning = std::move(reading.warning);
            trendEnd.wholeBytes = size - (last.size() - lineStart);
        }
    }
    return {std::move(trendEnd), {}, false};
}

}  // namespace orv::capture
