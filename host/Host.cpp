/*
 * Runs the game from the command line: parses the options, sets up folders and view, calls the
 * start hooks, then drives the game in one of three modes: a number of frames, a script, or
 * commands from standard input. Options and hooks are kept in registries that run() reads, so they
 * have to be registered before it starts. The exit status is 2 for bad arguments and 1 for a
 * failed set-up, start hook or script; otherwise the director gives it. Once set-up has succeeded,
 * each way out of run() goes through stop().
 */
#include "host/Host.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Node.h"
#include "host/Commands.h"

namespace fs = std::filesystem;

namespace host {
namespace {

struct Option {
    // When false, the handler is called with an empty string.
    bool takesValue;
    std::string usage;
    std::function<bool(const std::string&, std::ostream&)> handler;
};

// A function-local static is built on first use, so a static object in another file can register
// here whatever the order of initialisation. The map also lists the options by name in the usage
// text.
std::map<std::string, Option>& options() {
    static std::map<std::string, Option> o;
    return o;
}

std::vector<std::function<bool(Context&)>>& startHooks() {
    static std::vector<std::function<bool(Context&)>> h;
    return h;
}

std::vector<std::function<void()>>& stopHooks() {
    static std::vector<std::function<void()>> h;
    return h;
}

struct Settings {
    // -1 means not given; 0 is a valid count that runs no frame and reads no commands either.
    long frames = -1;
    std::string script;
    std::string writable;
    std::string res;
};

void usage(std::ostream& os) {
    os << "usage: wareloft [--frames N | --script FILE] [--writable DIR] [--res DIR]";
    for (const auto& [name, o] : options()) os << " [" << o.usage << "]";
    os << "\n  without --frames or --script: commands from standard input (\"help\" lists them)\n";
}

std::string defaultWritable() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return "";
    return std::string(home) + "/.local/share/wareloft";
}

// build/host/wareloft -> build/res
std::string defaultRes() {
    // The error_code overload reports a failure instead of throwing; the fallback is then relative
    // to the current directory.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "res";
    return (exe.parent_path().parent_path() / "res").string();
}

bool parseArgs(int argc, char** argv, Settings& s, std::ostream& err) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument whatever it looks like and moves i past it, so the loop does not
        // read it again as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                err << "wareloft: " << a << " needs a value\n";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            usage(std::cout);
            std::exit(0);
        } else if (a == "--frames") {
            if (!value(v)) return false;
            long n = -1;
            // from_chars stops at the first character that is no digit, so the end has to be
            // checked too: "60x" parses as 60 but stops at "x" and is refused.
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec != std::errc() || end != v.data() + v.size() || n < 0) {
                err << "wareloft: --frames wants a whole number of frames, not \"" << v << "\"\n";
                return false;
            }
            s.frames = n;
        } else if (a == "--script") {
            if (!value(s.script)) return false;
        } else if (a == "--writable") {
            if (!value(s.writable)) return false;
        } else if (a == "--res") {
            if (!value(s.res)) return false;
        } else if (auto it = options().find(a); it != options().end()) {
            if (it->second.takesValue && !value(v)) return false;
            // Handlers run while parsing, in command-line order, before the engine is set up and
            // before any start hook.
            if (!it->second.handler(v, err)) return false;
        } else {
            err << "wareloft: unknown option \"" << a << "\"\n";
            usage(err);
            return false;
        }
    }
    // Tested after the loop, so the order of the two options does not matter.
    if (s.frames >= 0 && !s.script.empty()) {
        err << "wareloft: --frames and --script exclude each other\n";
        return false;
    }
    return true;
}

bool setUpEngine(const Settings& s, std::ostream& err) {
    std::string writable = s.writable.empty() ? defaultWritable() : s.writable;
    if (writable.empty()) {
        err << "wareloft: no HOME for the default writable folder; give --writable DIR\n";
        return false;
    }
    std::error_code ec;
    fs::create_directories(writable, ec);
    if (ec || !fs::is_directory(writable)) {
        err << "wareloft: cannot create the writable folder " << writable << ": " << ec.message() << "\n";
        return false;
    }
    auto& files = engine::Files::instance();
    // Absolute paths keep both folders fixed if the working directory changes later.
    files.setWritablePath(fs::absolute(writable).string());
    files.setResourceRoot(fs::absolute(s.res.empty() ? defaultRes() : s.res).string());
    files.setSearchPaths({""});
    auto& director = engine::Director::instance();
    director.setView(engine::View::create("wareloft"));
    director.setFrameInterval(1.0f / 60.0f);
    return true;
}

// Commands from a stream; in a script the first failure ends it with status 1.
int runStream(std::istream& in, Context& ctx, bool script, bool prompt, const std::string& source) {
    std::string line;
    int lineNo = 0;
    auto& director = engine::Director::instance();
    while (!ctx.quit && !director.hasEnded()) {
        if (prompt) ctx.out << "wareloft> " << std::flush;
        if (!std::getline(in, line)) break;
        // Counted before parsing, so skipped lines keep the reported number in step with the
        // script.
        ++lineNo;
        CommandLine cmd;
        if (!parseLine(line, cmd)) continue;
        // runCommand() stands first so that it runs in both modes; outside a script its failure is
        // passed over and the next line is read.
        if (!runCommand(cmd, ctx) && script) {
            ctx.err << source << ":" << lineNo << ": " << cmd.name << " failed\n";
            return 1;
        }
    }
    if (prompt && !ctx.quit) ctx.out << "\n";
    return 0;
}

// Stop hooks run last registered first, and before engine::shutdown(), so they still find the
// engine up. Moving the list out leaves the registry empty, so a hook added meanwhile does not
// disturb the loop.
void stop() {
    auto hooks = std::move(stopHooks());
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
    engine::shutdown();
}

}  // namespace

void registerOption(std::string name, bool takesValue, std::string usage,
                    std::function<bool(const std::string&, std::ostream&)> handler) {
    // A second registration under the same name replaces the first. The built-in names are
    // compared earlier in parseArgs(), so they win over a registered one.
    options()[std::move(name)] = Option{takesValue, std::move(usage), std::move(handler)};
}

void addStartHook(std::function<bool(Context&)> fn) { startHooks().push_back(std::move(fn)); }

void addStopHook(std::function<void()> fn) { stopHooks().push_back(std::move(fn)); }

int run(int argc, char** argv) {
    Settings s;
    if (!parseArgs(argc, argv, s, std::cerr)) return 2;
    if (!setUpEngine(s, std::cerr)) return 1;
    Context ctx{std::cout, std::cerr};
    for (auto& hook : startHooks()) {
        if (!hook(ctx)) {
            // All stop hooks run here, also when later start hooks were never called, so a stop
            // hook must cope with a start that did not happen.
            stop();
            return 1;
        }
    }
    int status = 0;
    if (s.frames >= 0) {
        auto& director = engine::Director::instance();
        // The step is fixed, not measured: 120 frames pass 120 / 60 = 2 seconds to the game
        // however long they take.
        for (long i = 0; i < s.frames && !director.hasEnded(); ++i) director.mainLoop(1.0f / 60.0f);
    } else if (!s.script.empty()) {
        std::ifstream in(s.script);
        if (!in) {
            std::cerr << "wareloft: cannot read the script " << s.script << "\n";
            stop();
            return 1;
        }
        status = runStream(in, ctx, true, false, s.script);
    } else {
        // The prompt is printed only on a terminal, which keeps it out of the output when commands
        // are piped in.
        status = runStream(std::cin, ctx, false, isatty(STDIN_FILENO) != 0, "stdin");
    }
    // Read before stop() shuts the engine down; a failed script keeps its own status 1.
    if (status == 0) status = engine::Director::instance().exitStatus();
    stop();
    return status;
}

}  // namespace host
