// SPDX-License-Identifier: GPL-3.0-or-later
// The register commands: regs, write, set and the profiles.

#include "commands/commands.h"
#include "commands/evm_actions.h"
#include "converter/register_io.h"

using namespace orv::converter;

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
    if (!saveProfile(session, path, image)) {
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
// key, which the window would load as eleven zeros.
Outcome runProfileLoad(Session& session, const ProfileOptions& options) {
    const std::optional<ProfileToLoad> profile = profileToLoad(session, options.file);
    if (!profile) {
        return failure(exit_code::kFileFailed);
    }
    if (!session.options().json) {
        for (const std::string& warning : profile->warnings) {
            session.note("warning: " + warning);
        }
    }
    if (!session.findEvm()) {
        return failure(exit_code::kNoEvm);
    }
    Outcome outcome = writtenOutcome(session, profile->writes);
    if (session.options().json) {
        if (!outcome.json.is_object()) {
            outcome.json = Json::object();
        }
        outcome.json["warnings"] = profile->warnings;
    }
    return outcome;
}

}  // namespace orv::commands
