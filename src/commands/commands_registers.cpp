// SPDX-License-Identifier: GPL-3.0-or-later
// The register commands: regs, write, set and the profiles.

#include <algorithm>

#include "commands/commands.h"
#include "commands/evm_actions.h"
#include "converter/register_io.h"
#include "profile/profile.h"
#include "profile/profile_file.h"

using namespace orv::converter;
using namespace orv::profile;

namespace orv::commands {

namespace {

// The registers as read, with the writes that came before when there were
// any: {"written": {...}, "registers": {...}, "fields": {...}}.
Outcome registersOutcome(const RegisterImage& image, std::span<const RegisterWrite> writes) {
    Outcome outcome;
    outcome.json = Json::object();
    if (!writes.empty()) {
        outcome.json["written"] = writesJson(writes);
        outcome.text = "Written:";
        for (const RegisterWrite& write : writes) {
            outcome.text +=
                std::string(" ") + kRegisterNames[write.address] + "=" + registerText(write.value);
        }
        outcome.text += "\n\n";
    }
    outcome.json["registers"] = registersJson(image);
    outcome.json["fields"] = fieldsJson(image);
    outcome.text += registersText(image);
    return outcome;
}

// The writes and the registers read back (evm_actions.h), as the outcome.
Outcome writtenOutcome(Session& session, std::span<const RegisterWrite> writes) {
    RegisterImage image{};
    if (!writeAndReadBack(session, writes, image)) {
        return failure(exit_code::kEvmFailed);
    }
    return registersOutcome(image, writes);
}

}  // namespace

Outcome runRegs(Session& session) {
    if (!session.findEvm()) {
        return failure(exit_code::kNoEvm);
    }
    RegisterImage image{};
    if (!session.readRegisters(image)) {
        return failure(exit_code::kEvmFailed);
    }
    return registersOutcome(image, {});
}

Outcome runWrite(Session& session, const WriteOptions& options) {
    if (!session.findEvm()) {
        return failure(exit_code::kNoEvm);
    }
    return writtenOutcome(session, options.writes);
}

// The fields' registers are read first, so that each keeps the bits no
// field given names.
Outcome runSet(Session& session, const SetOptions& options) {
    if (!session.findEvm()) {
        return failure(exit_code::kNoEvm);
    }
    RegisterImage read{};
    if (!session.readRegisters(read)) {
        return failure(exit_code::kEvmFailed);
    }
    return writtenOutcome(session, fieldWrites(options.fields, read));
}

// As the window's "Save Profile", with the registers read from the EVM just
// now rather than the panel's image. A failure says the window's message
// and then the file and the cause.
Outcome runProfileSave(Session& session, const ProfileOptions& options) {
    if (!session.findEvm()) {
        return failure(exit_code::kNoEvm);
    }
    RegisterImage image{};
    if (!session.readRegisters(image)) {
        return failure(exit_code::kEvmFailed);
    }
    const std::string& path = options.file;
    if (const ProfileSaving saving = saveProfileFile(path, image); !saving) {
        session.prompts().message("Save profile failed ! " + saving.error, "Error !");
        return failure(exit_code::kFileFailed);
    }
    Outcome outcome = registersOutcome(image, {});
    outcome.json = Json{{"file", path},
                        {"registers", outcome.json["registers"]},
                        {"fields", outcome.json["fields"]}};
    outcome.text = "Saved to " + path + ":\n\n" + outcome.text;
    return outcome;
}

// The file is read and checked before any port is opened: a profile the
// window would refuse sends nothing, and so does one without any register
// key, which the window would load as eleven zeros. A missing key, and a
// value without a hexadecimal digit to read ("zz"), is written as 0, with a
// warning. The eleven registers are written in address
// order, as the all-registers page writes them.
Outcome runProfileLoad(Session& session, const ProfileOptions& options) {
    const std::string& path = options.file;
    const files::FileReading file = readProfileFile(path);
    if (!file.bytes) {
        session.error(file.error);
        return failure(exit_code::kFileFailed);
    }
    const ProfileReading profile = readProfile(*file.bytes);
    const std::string& refusal = profile.registers ? profile.noRegisterKeys : profile.refusal;
    if (!refusal.empty()) {
        session.prompts().message("The profile is invalid for \"" + std::string(kProfileTarget) +
                                      "\": \"" + path + "\": " + refusal + ".",
                                  "Error !");
        return failure(exit_code::kFileFailed);
    }
    // In address order, what each register written as 00 lacked.
    std::vector<std::string> warnings;
    for (std::size_t a = 0; a < kProfileKeys.size(); ++a) {
        const std::string key(kProfileKeys[a]);
        const std::string writtenAs = std::string(kRegisterNames[a]) + " is written as 00";
        const auto missing = std::find(profile.missingKeys.begin(), profile.missingKeys.end(), key);
        const auto unreadable = std::find_if(
            profile.unreadableValues.begin(), profile.unreadableValues.end(),
            [&key](const ProfileReading::Unreadable& value) { return value.key == key; });
        if (missing != profile.missingKeys.end()) {
            warnings.push_back("\"" + path + "\" has no " + key + " under [REG]: " + writtenAs);
        } else if (unreadable != profile.unreadableValues.end()) {
            warnings.push_back("\"" + path + "\" has no hexadecimal number in " + key + "=" +
                               unreadable->shownValue + " under [REG]: " + writtenAs);
        }
    }
    if (!session.options().json) {
        for (const std::string& warning : warnings) {
            session.note("warning: " + warning);
        }
    }
    if (!session.findEvm()) {
        return failure(exit_code::kNoEvm);
    }
    std::vector<RegisterWrite> writes;
    for (std::size_t a = 0; a < profile.registers->size(); ++a) {
        writes.push_back({static_cast<std::uint8_t>(a), (*profile.registers)[a]});
    }
    Outcome outcome = writtenOutcome(session, writes);
    if (session.options().json) {
        if (!outcome.json.is_object()) {
            outcome.json = Json::object();
        }
        outcome.json["warnings"] = warnings;
    }
    return outcome;
}

}  // namespace orv::commands
