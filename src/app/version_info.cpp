// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/version_info.h"

namespace orv::app {

namespace {

// Every string path begins with this prefix. queryString strips it, then splits what remains at
// the first backslash.
constexpr std::string_view kStringFileInfo = "\\StringFileInfo\\";

std::uint16_t highWord(std::uint32_t value) {
    return static_cast<std::uint16_t>(value >> 16);
}

std::uint16_t lowWord(std::uint32_t value) {
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

// Example: "\\StringFileInfo\\040904b0\\CompanyName" splits into the table "040904b0" and the name
// "CompanyName". A name with further backslashes stays whole and must equal a key exactly. Tables
// are searched in order, and the first match wins.
bool queryString(const VersionResource& resource, std::string_view path, VersionValue& value) {
    if (!path.starts_with(kStringFileInfo)) {
        return false;
    }
    path.remove_prefix(kStringFileInfo.size());
    const std::size_t separator = path.find('\\');
    if (separator == std::string_view::npos) {
        return false;
    }
    const std::string_view tableName = path.substr(0, separator);
    const std::string_view name = path.substr(separator + 1);
    for (const StringTable& table : resource.stringTables) {
        if (table.name != tableName) {
            continue;
        }
        for (const auto& [key, text] : table.strings) {
            if (key == name) {
                // The data points into the table's own std::string, so it lives as long as the
                // resource does; c_str also supplies the trailing NUL that VersionValue promises.
                value = {text.c_str(), text.size()};
                return true;
            }
        }
    }
    return false;
}

// The string at `path`, or empty when the resource does not hold it.
std::string readString(const VersionResource& resource, const std::string& path) {
    VersionValue value;
    if (!QueryVersionValue(resource, path, value)) {
        return {};
    }
    // The result is built as a new std::string through link::fitBuffer with link::kTextBuffer, so
    // it no longer points into the resource.
    return link::fitBuffer({static_cast<const char*>(value.data), value.size}, link::kTextBuffer);
}

}  // namespace

bool QueryVersionValue(const VersionResource& resource, std::string_view path,
                       VersionValue& value) {
    // Both fixed paths are compared whole. "\\VarFileInfo" alone, or either path with a trailing
    // backslash, falls through to queryString and is refused.
    if (path == "\\") {
        value = {&resource.fixed, sizeof resource.fixed};
        return true;
    }
    if (path == "\\VarFileInfo\\Translation") {
        // The size is in bytes: two translations give 8. An empty list gives 0, which
        // ReadVersionInfo treats as having no translation.
        value = {resource.translations.data(), resource.translations.size() * sizeof(Translation)};
        return true;
    }
    return queryString(resource, path, value);
}

int ReadVersionInfo(const VersionResource* resource, VersionInfo& info, int missingError) {
    if (resource == nullptr) {
        return missingError;
    }
    // The fields are filled in a local and moved into info only at the end. So when there is a
    // resource, any part it lacks comes out zero or empty rather than keeping info's old value.
    VersionInfo read;
    VersionValue value;
    // Example: productVersionMS 0x00020005 and productVersionLS 0x00070000 give 2.5.7.0.
    if (QueryVersionValue(*resource, "\\", value) && value.size >= sizeof(FixedVersion)) {
        const auto* fixed = static_cast<const FixedVersion*>(value.data);
        read.major = highWord(fixed->productVersionMS);
        read.minor = lowWord(fixed->productVersionMS);
        read.build = highWord(fixed->productVersionLS);
        read.revision = lowWord(fixed->productVersionLS);
    }
    if (QueryVersionValue(*resource, "\\VarFileInfo\\Translation", value) &&
        value.size >= sizeof(Translation)) {
        const Translation first = *static_cast<const Translation*>(value.data);
        // Only the first translation names the table. Language 0x0409 with code page 0x04b0 gives
        // "040904b0": four lower-case hex digits each, as StringTable names are spelled.
        const auto path = [&first](const char* name) {
            return link::printfText("\\StringFileInfo\\%04x%04x\\%s", unsigned{first.language},
                                    unsigned{first.codePage}, name);
        };
        read.companyName = readString(*resource, path("CompanyName"));
        read.productVersion = readString(*resource, path("ProductVersion"));
    }
    info = std::move(read);
    return 0;
}

std::string windowTitle(const std::string& displayName, const VersionInfo& info) {
    return link::printfText("%s v%d.%d.%d.%d", displayName.c_str(), int{info.major},
                            int{info.minor}, int{info.build}, int{info.revision});
}

}  // namespace orv::app
