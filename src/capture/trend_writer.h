// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "capture/trend.h"

namespace orv::capture {

// A trend file being written: created with its header, or an existing trend
// joined, then one row at a time, each handed to the system in one write
// before append returns (the file keeps no buffer of its own), so that a
// crash or an unplugged board loses at most the block in flight. A write
// that fails part way (a full disk) is cut off again: the file ends with its
// last whole line, the rows before stay, and nothing more is written.
class TrendWriter {
public:
    // Creates `path` (replacing a file of that name) with `header`, which
    // is on the disk before the file takes the name: after a failure,
    // with error() saying why, false and nothing made.
    bool create(const std::string& path, std::string_view header);
    // Joins the trend `path` whose whole lines take its first `wholeBytes`
    // (TrendEnd's): cuts off what follows them, a row a crash cut short,
    // then writes `joinLine` (trendJoinLine), after an LF when the last line
    // kept has none; its rows then have the columns `intervalColumns` says
    // (the trend's: an older one's rows go on without the interval). False
    // after a failure, with error() saying why.
    bool join(const std::string& path, std::uintmax_t wholeBytes, std::string_view joinLine,
              bool intervalColumns = true);
    // Appends one row, with the interval's columns unless the trend joined
    // has none; false when it could not be written whole (a full
    // disk), with error() saying why: the rows written before stay.
    bool append(const TrendRow& row);
    // Appends a "#" line among the rows (trendReconnectLine), as append
    // does a row: whole or not at all.
    bool mark(std::string_view line);
    // Closes the file; false when that failed.
    bool close();

    bool isOpen() const { return stream_.is_open(); }
    const std::string& path() const { return path_; }
    std::size_t rowsWritten() const { return rows_; }
    // "Cannot write the file \"/tmp/t.csv\": No space left on device."
    const std::string& error() const { return error_; }

private:
    bool open(const std::string& path, std::ios::openmode mode, std::uintmax_t wholeBytes);
    bool put(std::string_view text);
    void fail(const char* what);

    std::ofstream stream_;
    std::string path_;
    std::string error_;
    std::uintmax_t wholeBytes_ = 0;  // the file up to its last whole line
    std::size_t rows_ = 0;
    bool intervalColumns_ = true;
};

// An existing trend as appending to it needs it, read from its first and
// last 64 KiB only, however long the run that wrote it: its header (every
// row of the first 64 KiB read as readTrend reads them), its last row, and
// how many bytes its whole lines take. A last row without its line end is
// kept when it is whole but for it (wholeRowButItsLineEnd), joining then
// adds the line end; else it is cut short, and joining cuts it off.
struct TrendEnd {
    Trend trend;  // the header; rows: the last one, if any
    std::uintmax_t wholeBytes = 0;
    // A last row without its line end: kept, "line 14: the last row has no
    // line end; it is kept, and one is added", or cut off (readTrend's
    // warning); empty when none.
    std::string warning;
};

struct TrendEndReading {
    std::optional<TrendEnd> end;
    // Why not: the file could not be read ("Cannot read the file ..."), or
    // it is not a trend (readTrend's error, "line 1: ...").
    std::string error;
    bool unreadable = false;
};

TrendEndReading readTrendEnd(const std::string& path);

}  // namespace orv::capture
