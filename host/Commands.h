#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace host {

// One line of input: the command name, its words and the raw text (for arguments with spaces,
// such as a JSON message).
struct CommandLine {
    std::string name;
    std::vector<std::string> args;
    std::string text;
    // The raw text from the i-th argument on ("" past the end).
    std::string restFrom(std::size_t i) const;
};

struct Context {
    std::ostream& out;
    std::ostream& err;
    bool quit = false;
};

// True when the command did its work; false after printing why not to ctx.err.
using Handler = std::function<bool(const CommandLine&, Context&)>;

// Commands live in their own files and register themselves at start-up:
//   static host::CommandRegistrar tap("tap", "tap X Y | tap NAME", [](auto& cmd, auto& ctx) {...});
void registerCommand(std::string name, std::string usage, Handler handler);
struct CommandRegistrar {
    CommandRegistrar(std::string name, std::string usage, Handler handler) {
        registerCommand(std::move(name), std::move(usage), std::move(handler));
    }
};

// Further text for "help" after the command list (the main-UI items), in registration order.
void addHelpSection(std::function<void(std::ostream&)> print);
struct HelpSectionRegistrar {
    explicit HelpSectionRegistrar(std::function<void(std::ostream&)> print) { addHelpSection(std::move(print)); }
};
void printHelp(std::ostream& out);

// Splits on blanks; null when the line is blank or a # comment.
bool parseLine(const std::string& line, CommandLine& out);
// Runs a parsed line; an unknown command prints an error and gives false.
bool runCommand(const CommandLine& cmd, Context& ctx);
// Registered commands in name order, with their usage.
std::vector<std::pair<std::string, std::string>> commands();

// Frames of 1/60 s of game time until the seconds passed or the director ended; the frames run.
int advance(double seconds);

// Command-line options ("--server URL"); a handler gets the value (or "" without one) and returns
// false after printing why it is refused.
void registerOption(std::string name, bool takesValue, std::string usage,
                    std::function<bool(const std::string& value, std::ostream& err)> handler);
struct OptionRegistrar {
    OptionRegistrar(std::string name, bool takesValue, std::string usage,
                    std::function<bool(const std::string&, std::ostream&)> handler) {
        registerOption(std::move(name), takesValue, std::move(usage), std::move(handler));
    }
};

// Run once the engine is set up (writable folder, resources, view), before the first frame, in
// registration order; a false stops the host with status 1. Stop hooks run at exit, last first.
void addStartHook(std::function<bool(Context&)> fn);
void addStopHook(std::function<void()> fn);

}  // namespace host
