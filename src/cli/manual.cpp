// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/manual.h"

#include <string_view>
#include <vector>

#include "cli/synopsis.h"

namespace orv::cli {

namespace {

enum class Font { Roman, Bold, Italic };

Font fontOf(char c) {
    if (c >= 'A' && c <= 'Z') {
        return Font::Italic;
    }
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '=' || c == '/') {
        return Font::Bold;
    }
    return Font::Roman;
}

std::string roffPiece(std::string_view piece) {
    std::string text;
    Font font = Font::Roman;
    for (const char c : piece) {
        if (const Font wanted = fontOf(c); wanted != font) {
            text += wanted == Font::Bold ? "\\fB" : wanted == Font::Italic ? "\\fI" : "\\fR";
            font = wanted;
        }
        text += c == '-' ? "\\-" : c == ' ' ? "\\ " : std::string(1, c);
    }
    return font == Font::Roman ? text : text + "\\fR";
}

}  // namespace

std::string roffSynopsis(std::span<const std::string> pieces) {
    std::string text;
    for (const std::string& piece : pieces) {
        text += (text.empty() ? "" : " ") + roffPiece(piece);
    }
    return text;
}

std::string manualSynopsis() {
    return roffSynopsis(programSynopsis()) + '\n';
}

std::string manualCommands() {
    std::string text;
    for (const CommandRow& row : commandTable()) {
        text += ".TP\n" + roffSynopsis(synopsisPieces(row)) + '\n' + std::string(row.manual) + '\n';
    }
    for (const FaceRow& face : faceTable()) {
        const std::string pieces[] = {std::string(face.name), std::string(face.options)};
        text += ".TP\n" + roffSynopsis(pieces) + '\n' + std::string(face.manual) + '\n';
    }
    return text;
}

}  // namespace orv::cli
