// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/session.h"

#include <algorithm>

#include "analysis/scale.h"
#include "cli/option_values.h"
#include "cli/remembered_port.h"
#include "cli/simulated_state.h"
#include "converter/register_io.h"
#include "link/detect.h"
#include "link/port_catalog.h"
#include "link/routed_devices.h"

using namespace orv::converter;
using namespace orv::link;

#ifndef ORVELLIN_VERSION
#error "ORVELLIN_VERSION must name the project's version"
#endif

namespace orv::cli {

Session::Session(const GlobalOptions& options, CliEnvironment& environment)
    : options_(options), environment_(environment), prompts_(environment.err) {}

Session::~Session() = default;

namespace {

bool hasIdentity(const PortInfo& port, const UsbIdentity& identity) {
    return port.usbVendorId == identity.vendorId && port.usbProductId == identity.productId &&
           (!identity.serialNumber || port.usbSerialNumber == identity.serialNumber);
}

}  // namespace

const std::string& Session::remembered() {
    if (!remembered_) {
        RememberedPort kept = readRememberedPort(environment_.configFolder);
        if (!kept.problem.empty()) {
            note(kept.problem);
        }
        remembered_ = kept.name.value_or(std::string());
    }
    return *remembered_;
}

std::vector<PortInfo> Session::candidates() {
    const auto given = [this](const std::string& name) {
        return name == simulatorPort_ || std::find(options_.ports.begin(), options_.ports.end(),
                                                   name) != options_.ports.end();
    };
    std::vector<PortInfo> ports;
    if (listing_ == Listing::KnownOnly) {
        // The remembered port's identity needs the system's list.
        const std::string kept = options_.usb ? std::string() : remembered();
        ports = preferredPorts(kHostPlatform, options_.ports, simulatorPort_, kept, {});
        std::erase_if(ports,
                      [&](const PortInfo& port) { return !given(port.name) && port.name != kept; });
    } else {
        const std::vector<PortInfo> listed =
            environment_.systemPorts ? environment_.systemPorts() : std::vector<PortInfo>{};
        ports = preferredPorts(kHostPlatform, options_.ports, simulatorPort_, remembered(), listed);
        if (const auto& usb = options_.usb) {
            if (!usbMissingNoted_ &&
                std::none_of(listed.begin(), listed.end(),
                             [&](const PortInfo& port) { return hasIdentity(port, *usb); })) {
                usbMissingNoted_ = true;
                note("no port the system lists has the USB identity " +
                     usbIdentityText(usb->vendorId, usb->productId, usb->serialNumber));
            }
            std::erase_if(ports, [&](const PortInfo& port) {
                return !given(port.name) && !hasIdentity(port, *usb);
            });
        }
    }
    std::erase_if(ports, [this](const PortInfo& port) { return silent_.contains(port.name); });
    return ports;
}

Link& Session::link() {
    if (link_) {
        return *link_;
    }
    SerialDeviceFactory devices = environment_.devices;
    if (options_.simulate && environment_.simulator) {
        SimulatedEvmPort simulated = environment_.simulator(options_.simulator);
        simulatorPort_ = simulated.name;
        startSimulator(simulated);
        devices = routedDevices(simulated.name, std::move(simulated.factory), std::move(devices));
    }
    link_ = std::make_unique<Link>([this] { return candidates(); }, std::move(devices),
                                   environment_.clock);
    return *link_;
}

// The simulated EVM starts from the registers the last run left, unless
// --simulate-fresh asks for the power-on values; a file not this program's
// costs a note and the power-on values.
void Session::startSimulator(const SimulatedEvmPort& simulated) {
    const std::string& folder = environment_.simulatorFolder;
    if (folder.empty() || !simulated.registers || !simulated.setRegisters) {
        return;
    }
    simulatorRegisters_ = simulated.registers;
    if (options_.simulateFresh) {
        return;
    }
    const KeptRegisters kept = readSimulatorState(folder);
    if (!kept.problem.empty()) {
        note(kept.problem);
    }
    if (kept.registers) {
        simulated.setRegisters(*kept.registers);
    }
}

void Session::keepSimulator() {
    if (!simulatorRegisters_) {
        return;
    }
    if (const auto problem =
            keepSimulatorState(environment_.simulatorFolder, simulatorRegisters_())) {
        note(*problem);
    }
}

void Session::rememberPort(int port) {
    const std::string name = link().portName(port);
    if (environment_.configFolder.empty() || name.empty() || name == simulatorPort_ ||
        name == remembered()) {
        return;
    }
    if (const auto problem = cli::rememberPort(environment_.configFolder, name)) {
        note(*problem);
        return;
    }
    remembered_ = name;
}

namespace {

// The first round's prompts: of what a handshake-only scan says, "Can't
// find" waits for the second round; a busy board is said at once, since it
// ends the search.
class NoPrompts final : public seams::Prompts {
public:
    explicit NoPrompts(seams::Prompts& shown) : shown_(shown) {}
    void message(const std::string& text, const std::string& caption,
                 seams::MessageIcon icon) override {
        if (text == busyBoardText()) {
            shown_.message(text, caption, icon);
        }
    }
    std::optional<std::uint32_t> chooseColour(std::uint32_t) override { return std::nullopt; }
    std::optional<std::string> chooseFile(const seams::FileRequest&) override {
        return std::nullopt;
    }

private:
    seams::Prompts& shown_;
};

}  // namespace

std::optional<int> Session::findEvm() {
    Link& scanning = link();
    // Every port a round tried before the one that answered, or all of them,
    // stays silent for the rest of the run.
    const auto round = [&](seams::Prompts& prompts) {
        const int port = FindEvm(scanning, prompts, kEvmTypeCode, busyWait());
        const int tried = port < 0 ? scanning.portCount() : port - 1;
        for (int n = 1; n <= tried; ++n) {
            silent_.insert(scanning.portName(n));
        }
        return port;
    };
    listing_ = Listing::KnownOnly;
    NoPrompts quiet(prompts_);
    int port = round(quiet);
    listing_ = Listing::Everything;
    if (port < 0 && port != kEvmBusy) {
        port = round(prompts_);
    }
    if (port < 0) {
        evmBusy_ = evmBusy_ || port == kEvmBusy;
        return std::nullopt;
    }
    rememberPort(port);
    return port;
}

link::BusyWait Session::busyWait() {
    return {.limit = options_.busyWait,
            .onWaiting = [this](const std::string& text) { note(text); }};
}

bool Session::readRegisters(RegisterImage& image) {
    return orv::converter::readRegisters(link(), prompts_, image);
}

capture::CaptureInfo Session::captureInfo(int port, const RegisterImage& image, double vref) {
    capture::CaptureInfo info;
    info.created = clock().utcTime();
    info.tool = tool();
    info.port = link().portName(port);
    info.registers = image;
    info.scale = analysis::scaleOf(image[ADCON], image[DRATE], vref);
    return info;
}

std::string Session::tool() {
    return std::string("orvellin ") + ORVELLIN_VERSION;
}

ProgressView Session::progressView() {
    return ProgressView(environment_, prompts_);
}

}  // namespace orv::cli
