// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/data_files.h"

#include <cstdio>

#include "files/whole_file.h"

namespace orv::capture {

using files::pathSeparator;
using files::WholeFile;

std::string fileNameStamp(const seams::LocalTime& time) {
    char text[64];
    std::snprintf(text, sizeof text, "ADC_%d%02d%02d_%02d_%02d_%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return text;
}

std::string textLine(std::int32_t sample) {
    char text[kTextLineSize + 1];
    std::snprintf(text, sizeof text, "%9d\r\n", static_cast<int>(sample));
    return text;
}

bool writeTextLines(std::span<const std::int32_t> samples,
                    const std::function<bool(std::string_view)>& write) {
    std::string piece;
    piece.reserve(kLinesPerWrite * kTextLineSize);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        piece += textLine(samples[i]);
        const bool last = i + 1 == samples.size();
        if ((i + 1) % kLinesPerWrite == 0 || last) {
            if (!write(piece)) {
                return false;
            }
            piece.clear();
        }
    }
    return true;
}

std::optional<std::string> rawPathFor(const std::string& textPath) {
    const std::size_t separator = textPath.find_last_of(pathSeparator());
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t dot = textPath.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) {
        return std::nullopt;
    }
    return textPath.substr(0, dot) + ".bin";
}

std::optional<std::string> folderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of(pathSeparator());
    if (separator == std::string::npos) {
        return std::nullopt;
    }
    return path.substr(0, separator + 1);
}

std::optional<DataFilesFailure> writeDataFiles(const std::string& textPath,
                                               const std::string& rawPath,
                                               const CollectedBlock& block) {
    WholeFile raw(rawPath);
    if (!raw.write({reinterpret_cast<const char*>(block.items.data()), block.items.size()})) {
        return DataFilesFailure{true, raw.error()};
    }
    WholeFile text(textPath);
    if (!writeTextLines(block.codes(),
                        [&text](std::string_view piece) { return text.write(piece); })) {
        return DataFilesFailure{false, text.error()};
    }
    // Everything that can fail late (a full disk found at the sync) fails
    // before either file takes its name.
    if (!raw.flush()) {
        return DataFilesFailure{true, raw.error()};
    }
    if (!text.flush()) {
        return DataFilesFailure{false, text.error()};
    }
    if (!raw.commit()) {
        return DataFilesFailure{true, raw.error()};
    }
    if (!text.commit()) {
        return DataFilesFailure{false, text.error()};
    }
    return std::nullopt;
}

void reportDataFiles(seams::Prompts& prompts, const DataFilesFailure& failure) {
    prompts.message(failure.error, "Error", seams::MessageIcon::Error);
    prompts.message(std::string(failure.message()), kDataFilesCaption);
}

std::string dataFilesMessage(const DataFilesFailure& failure) {
    return std::string(failure.message()) + "\n" + failure.error;
}

}  // namespace orv::capture
