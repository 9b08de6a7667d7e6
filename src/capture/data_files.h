// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "capture/collected_block.h"
#include "seams/clock.h"
#include "seams/prompts.h"

namespace orv::capture {

// The two files a block is saved in: the text file, one sample per line,
// and the raw file, the block's items exactly as they arrived. Paths are
// UTF-8 with the platform's separators.

// A data file's default name from the local time: ADC_20250307_09_05_41.
std::string fileNameStamp(const seams::LocalTime& time);

// One line of the text file: the sample right-aligned in nine characters,
// then CR LF on every platform. No sample needs more than eight characters,
// so every line has the same size.
inline constexpr std::size_t kTextLineSize = 11;
std::string textLine(std::int32_t sample);

// The text file is handed to `write` in pieces of eight lines, the rest at
// the end. Stops at the first piece `write` refuses and returns false.
inline constexpr std::size_t kLinesPerWrite = 8;
bool writeTextLines(std::span<const std::int32_t> samples,
                    const std::function<bool(std::string_view)>& write);

// The raw file beside the text file at `textPath`: everything from the last
// "." of its file name on replaced by ".bin". Empty when the file name has
// no ".", also when one of its folders has.
std::optional<std::string> rawPathFor(const std::string& textPath);

// `path` up to and including its last separator; empty when it has none.
std::optional<std::string> folderOf(const std::string& path);

// A block's text file and raw file as "Save File" writes them, both whole
// or neither changed: both are written and flushed beside their names, the
// raw file first, and only then take their names. Only a rename refused
// between the two (which a folder that has just taken both new files hardly
// does) could leave the raw file replaced alone.
struct DataFilesFailure {
    bool rawFile = false;  // the raw file failed, else the text file
    std::string error;     // names the file and the cause
    // What "Save File" says after the error, captioned kDataFilesCaption.
    std::string_view message() const {
        return rawFile ? "Save ADC Raw Data Failed !" : "Save ADC Data Failed !";
    }
};
inline constexpr const char* kDataFilesCaption = "Error occured !";
// The block's items go to the raw file, its codes to the text file.
std::optional<DataFilesFailure> writeDataFiles(const std::string& textPath,
                                               const std::string& rawPath,
                                               const CollectedBlock& block);

// How "Save File" tells a failure, and the command line after it: the error
// (naming the file and the cause) under "Error", then the failure's own
// message under kDataFilesCaption.
void reportDataFiles(seams::Prompts& prompts, const DataFilesFailure& failure);

// The panel's one box for a failure, captioned kDataFilesCaption: the
// failure's own message on the first line, then the error naming the file
// and the cause.
std::string dataFilesMessage(const DataFilesFailure& failure);

}  // namespace orv::capture
