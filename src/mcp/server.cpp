// SPDX-License-Identifier: GPL-3.0-or-later
#include "mcp/server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "commands/command_table.h"
#include "commands/session.h"
#include "commands/stored.h"
#include "mcp/tools.h"

namespace orv::mcp {

using namespace orv::commands;

namespace {

// JSON-RPC's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;

// How often a wait for the next line looks whether a signal asked to stop.
constexpr std::chrono::milliseconds kStopLook{100};

// The lines of the input, read on a thread of their own, and the
// cancellations among them, which reach the call they name at once.
class Inbox {
public:
    explicit Inbox(std::istream& in) : in_(in) {}

    // The reading thread's work, until the input ends.
    void read() {
        for (std::string line; std::getline(in_, line);) {
            noteCancellation(line);
            const std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
            ready_.notify_one();
        }
        const std::lock_guard lock(mutex_);
        ended_ = true;
        stop_ = true;
        ready_.notify_one();
    }

    // The next line, waited for; none once the input has ended and every
    // line is taken, or when `stopped` holds.
    std::optional<std::string> next(const std::function<bool()>& stopped) {
        std::unique_lock lock(mutex_);
        while (lines_.empty() && !ended_) {
            if (stopped()) {
                return std::nullopt;
            }
            ready_.wait_for(lock, kStopLook);
        }
        if (lines_.empty() || stopped()) {
            return std::nullopt;
        }
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        return line;
    }

    // The call `id` starts: false when it was cancelled already.
    bool starting(const Json& id) {
        const std::lock_guard lock(mutex_);
        if (const auto early = std::find(cancelled_.begin(), cancelled_.end(), id);
            early != cancelled_.end()) {
            cancelled_.erase(early);
            return false;
        }
        running_ = id;
        stop_ = ended_;
        return true;
    }

    // The call running has ended: true when it was cancelled meanwhile.
    bool finished() {
        const std::lock_guard lock(mutex_);
        running_.reset();
        return stop_ && !ended_;
    }

    // Whether the call running is to stop: cancelled, or the input ended.
    bool stopAsked() const { return stop_; }

private:
    void noteCancellation(const std::string& line) {
        const Json message = Json::parse(line, nullptr, false);
        if (!message.is_object() || message.value("method", Json()) != "notifications/cancelled" ||
            !message.contains("params") || !message["params"].is_object() ||
            !message["params"].contains("requestId")) {
            return;
        }
        const Json& id = message["params"]["requestId"];
        const std::lock_guard lock(mutex_);
        if (running_ && *running_ == id) {
            stop_ = true;
        } else {
            cancelled_.push_back(id);
        }
    }

    std::istream& in_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> lines_;
    bool ended_ = false;
    std::optional<Json> running_;
    std::vector<Json> cancelled_;  // before they ran
    std::atomic<bool> stop_{false};
};

// A tool's result: its text, its document, and whether it failed.
Json toolResult(const std::string& text, Json document, bool failed) {
    Json result{{"content", Json::array({{{"type", "text"}, {"text", text}}})}};
    if (!document.is_null()) {
        result["structuredContent"] = std::move(document);
    }
    result["isError"] = failed;
    return result;
}

Json toolRefusal(const std::string& text) {
    return toolResult(text, nullptr, true);
}

// Eight hexadecimal digits, for the name of the capture folder.
std::string folderSuffix() {
    std::random_device entropy;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(entropy()));
    return text;
}

class Server {
public:
    Server(const McpOptions& options, Environment& outer, std::ostream& out, std::ostream& log,
           Inbox& inbox)
        : options_(options),
          global_(jsonOf(options.global)),
          out_(out),
          notes_(log),
          inbox_(inbox),
          environment_{
              .systemPorts = outer.systemPorts,
              .devices = outer.devices,
              .simulator = outer.simulator,
              .clock = outer.clock,
              .out = discarded_,
              .err = log,
              .errIsTerminal = false,
              .progress = [this](const std::string& label,
                                 int percent) { tellProgress(label, percent); },
              .stopRequested =
                  [this, &outer] {
                      return inbox_.stopAsked() || (outer.stopRequested && outer.stopRequested());
                  },
              .stopExitCode = outer.stopExitCode,
              .secondStopSays = outer.secondStopSays,
              .configFolder = outer.configFolder,
              .simulatorFolder = outer.simulatorFolder,
              .simulateOption = outer.simulateOption,
          },
          session_(global_, environment_) {}

    void handle(const std::string& line);

private:
    static GlobalOptions jsonOf(GlobalOptions global) {
        global.json = true;
        return global;
    }

    void send(const Json& message) {
        const std::lock_guard lock(writing_);
        out_ << message.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
    }
    void reply(const Json& id, Json result) {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
    }
    void fail(const Json& id, int code, const std::string& message) {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
    }

    void request(const Json& id, const std::string& method, const Json& params);
    Json initialize(const Json& params) const;
    void callTool(const Json& id, const Json& params);
    Json run(const CommandRow& row, CommandOptions options);
    std::optional<std::string> newCaptureFile(std::string& why);
    void tellProgress(const std::string& label, int percent);

    const McpOptions& options_;
    const GlobalOptions global_;
    std::ostream& out_;
    std::mutex writing_;
    StreamPrompts notes_;
    Inbox& inbox_;
    std::ostringstream discarded_;  // the command line's standard output
    Environment environment_;
    Session session_;
    // The call running's progress token, and the progress told so far: a
    // run of several blocks (sweep, log) counts on past 100 from its second
    // block, without a total.
    std::optional<Json> progressToken_;
    int lastPercent_ = -1;
    int passed_ = 0;
    std::string captureFolder_;  // made when first needed
    int captures_ = 0;
};

void Server::handle(const std::string& line) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
        return;
    }
    const Json message = Json::parse(line, nullptr, false);
    if (message.is_discarded()) {
        fail(nullptr, kParseError, "Parse error: the line is not JSON");
        return;
    }
    if (!message.is_object()) {
        fail(nullptr, kInvalidRequest, "Invalid request: not a JSON-RPC request object");
        return;
    }
    const bool hasId = message.contains("id");
    const Json id = hasId ? message["id"] : Json();
    if (hasId && !id.is_string() && !id.is_number_integer()) {
        fail(nullptr, kInvalidRequest, "Invalid request: an id is a string or an integer");
        return;
    }
    if (!message.contains("method") && hasId &&
        (message.contains("result") || message.contains("error"))) {
        return;  // an answer, though the server asks nothing
    }
    if (message.value("jsonrpc", Json()) != "2.0" || !message.contains("method") ||
        !message["method"].is_string()) {
        fail(id, kInvalidRequest, "Invalid request: needs \"jsonrpc\": \"2.0\" and a method");
        return;
    }
    const Json params = message.value("params", Json::object());
    if (!params.is_object()) {
        if (hasId) {
            fail(id, kInvalidParams, "Invalid params: params are an object");
        }
        return;
    }
    if (hasId) {
        request(id, message["method"].get<std::string>(), params);
    }
    // Notifications: initialized needs nothing; a cancellation reached its
    // call as it was read.
}

void Server::request(const Json& id, const std::string& method, const Json& params) {
    if (method == "initialize") {
        reply(id, initialize(params));
    } else if (method == "ping") {
        reply(id, Json::object());
    } else if (method == "tools/list") {
        reply(id, {{"tools", toolList(options_.allowWrites)}});
    } else if (method == "tools/call") {
        callTool(id, params);
    } else {
        fail(id, kMethodNotFound, "Method not found: " + method);
    }
}

Json Server::initialize(const Json& params) const {
    const Json asked = params.value("protocolVersion", Json());
    const char* agreed = kProtocolVersions[0];
    for (const char* version : kProtocolVersions) {
        if (asked == version) {
            agreed = version;
        }
    }
    // "orvellin <version>", as the files this program writes name it.
    const std::string tool = Session::tool();
    const std::size_t blank = tool.find(' ');
    return {{"protocolVersion", agreed},
            {"capabilities", {{"tools", Json::object()}}},
            {"serverInfo", {{"name", tool.substr(0, blank)}, {"version", tool.substr(blank + 1)}}}};
}

void Server::callTool(const Json& id, const Json& params) {
    const Json name = params.value("name", Json());
    if (!name.is_string()) {
        fail(id, kInvalidParams, "Invalid params: tools/call needs the name of a tool");
        return;
    }
    const CommandRow* row = rowOfTool(name.get<std::string>());
    if (!row) {
        fail(id, kInvalidParams, "Invalid params: unknown tool " + name.dump());
        return;
    }
    if (row->changesBoard && !options_.allowWrites) {
        reply(id, toolRefusal(toolName(*row) +
                              " changes the board, which this server does only when started "
                              "with --allow-writes (orvellin-cli mcp --allow-writes)"));
        return;
    }
    CommandOptions options;
    try {
        options = readArguments(*row, params.value("arguments", Json()));
    } catch (const BadArguments& bad) {
        fail(id, kInvalidParams, "Invalid params: " + bad.text);
        return;
    } catch (const Refusal& refusal) {
        reply(id, toolRefusal(refusal.text));
        return;
    }
    const Json meta = params.value("_meta", Json::object());
    const Json token = meta.is_object() ? meta.value("progressToken", Json()) : Json();
    if (!inbox_.starting(id)) {
        return;  // cancelled before it ran
    }
    if (token.is_string() || token.is_number_integer()) {
        progressToken_ = token;
    }
    lastPercent_ = -1;
    passed_ = 0;
    Json result = run(*row, std::move(options));
    progressToken_.reset();
    if (!inbox_.finished()) {
        reply(id, std::move(result));
    }
}

// The command's document as the tool's structured content, its messages
// and the document as its text; a failure adds the command line's "error"
// member. A collection goes to a capture file (one the server names when
// the call gives none) and its codes are left out for the figures of that
// file.
Json Server::run(const CommandRow& row, CommandOptions options) {
    auto* collect = std::get_if<CollectOptions>(&options);
    if (collect && collect->output.kind == OutputKind::Stdout) {
        std::string why;
        const std::optional<std::string> path = newCaptureFile(why);
        if (!path) {
            return toolRefusal(why);
        }
        collect->output = blockOutputOf(*path);
    }
    const std::size_t before = session_.prompts().shown().size();
    Outcome outcome = runRow(row, session_, options);
    Json document = outcome.json.is_object() ? std::move(outcome.json) : Json::object();
    if (collect && outcome.exitCode == exit_code::kDone) {
        document.erase("codes");
        AnalyzeOptions analyze;
        analyze.file = document.value("file", std::string());
        Outcome figures = runRow(*commandNamed("analyze"), session_, analyze);
        document["figures"] = std::move(figures.json);
    }
    const std::vector<std::string>& shown = session_.prompts().shown();
    const std::vector<std::string> messages(shown.begin() + std::ptrdiff_t(before), shown.end());
    if (outcome.exitCode != exit_code::kDone) {
        document["error"] = {{"exit_code", outcome.exitCode}, {"messages", messages}};
    }
    std::string text;
    for (const std::string& message : messages) {
        text += message + '\n';
    }
    text += document.dump(2, ' ', false, Json::error_handler_t::replace);
    return toolResult(text, std::move(document), outcome.exitCode != exit_code::kDone);
}

std::optional<std::string> Server::newCaptureFile(std::string& why) {
    namespace fs = std::filesystem;
    if (captureFolder_.empty()) {
        std::error_code error;
        const fs::path base = options_.captureFolder.empty() ? fs::temp_directory_path(error)
                                                             : fs::path(options_.captureFolder);
        fs::create_directories(base, error);
        for (int attempt = 0; attempt < 16 && captureFolder_.empty(); ++attempt) {
            const fs::path folder = base / ("mcp-" + folderSuffix());
            if (fs::create_directory(folder, error)) {
                captureFolder_ = folder.string();
            }
        }
        if (captureFolder_.empty()) {
            why = "Cannot make a folder for the captures in \"" + base.string() +
                  "\": " + (error ? error.message() : "every name tried is taken") + ".";
            return std::nullopt;
        }
        notes_.note("captures go to " + captureFolder_);
    }
    char name[32];
    std::snprintf(name, sizeof name, "collect-%04d.csv", ++captures_);
    return (fs::path(captureFolder_) / name).string();
}

// Nothing is told of a call cancelled: its client has forgotten it.
void Server::tellProgress(const std::string& label, int percent) {
    if (!progressToken_ || inbox_.stopAsked()) {
        return;
    }
    if (percent <= lastPercent_) {
        passed_ += 100;  // the next block of a run of several
    }
    lastPercent_ = percent;
    Json params{{"progressToken", *progressToken_}, {"progress", passed_ + percent}};
    if (passed_ == 0) {
        params["total"] = 100;
    }
    params["message"] = label;
    send({{"jsonrpc", "2.0"}, {"method", "notifications/progress"}, {"params", params}});
}

}  // namespace

int serveMcp(const McpOptions& options, Environment& environment, std::istream& in,
             std::ostream& out, std::ostream& log) {
    Inbox inbox(in);
    Server server(options, environment, out, log, inbox);
    StreamPrompts(log).note(
        std::string("mcp: serving the commands as tools on standard input and output") +
        (options.allowWrites ? ", those that change the board too"
                             : "; those that change the board need --allow-writes"));
    const auto signalled = [&environment] {
        return environment.stopRequested && environment.stopRequested();
    };
    std::thread reader([&inbox] { inbox.read(); });
    while (const std::optional<std::string> line = inbox.next(signalled)) {
        server.handle(*line);
    }
    if (signalled()) {
        // The reading thread waits on the input, which may never end: the
        // process ends without it.
        reader.detach();
        return environment.stopExitCode ? environment.stopExitCode() : exit_code::kInterrupted;
    }
    reader.join();
    return exit_code::kDone;
}

}  // namespace orv::mcp
