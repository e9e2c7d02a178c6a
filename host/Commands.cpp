/*
 * Keeps the host's commands by name and runs them a line at a time: parseLine cuts the text into a
 * CommandLine, and runCommand finds its name and hands it to the registered handler. Registrars
 * fill two shared tables, commands and help sections, which have no lock. Handlers let game time
 * pass through advance, which runs the director's frames on the calling thread.
 */
#include "host/Commands.h"

#include <chrono>
#include <thread>

#include <cctype>
#include <cmath>
#include <map>
#include <ostream>

#include "engine/Director.h"
#include "engine/HttpClient.h"
#include "engine/TestHooks.h"

namespace host {
namespace {

struct Command {
    std::string usage;
    Handler handler;
};

// Built on first call, because registrars in other source files run during static initialisation
// in no fixed order and may come before this file's own globals.
std::map<std::string, Command>& registry() {
    static std::map<std::string, Command> r;
    return r;
}

std::vector<std::function<void(std::ostream&)>>& helpSections() {
    static std::vector<std::function<void(std::ostream&)>> s;
    return s;
}

}  // namespace

// With i = 1, "java ping {"a": 1} " gives "{"a": 1}": inner blanks stay, those at the end go.
std::string CommandLine::restFrom(std::size_t i) const {
    // Walk the raw text past the name and i words, keeping the rest exactly.
    std::size_t pos = 0;
    auto skipBlank = [&] {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    };
    auto skipWord = [&] {
        while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    };
    skipBlank();
    skipWord();
    for (std::size_t w = 0; w < i; ++w) {
        skipBlank();
        skipWord();
    }
    skipBlank();
    std::size_t end = text.size();
    while (end > pos && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return pos < end ? text.substr(pos, end - pos) : std::string();
}

void registerCommand(std::string name, std::string usage, Handler handler) {
    // A name registered twice keeps the later handler.
    registry()[std::move(name)] = Command{std::move(usage), std::move(handler)};
}

bool parseLine(const std::string& line, CommandLine& out) {
    out = CommandLine{};
    out.text = line;
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has no promised content, so it is emptied before the next word.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    // Only a # that starts the first word makes a comment; "tap #3" is a command with the argument
    // "#3".
    if (words.empty() || words.front().front() == '#') return false;
    out.name = words.front();
    out.args.assign(words.begin() + 1, words.end());
    return true;
}

bool runCommand(const CommandLine& cmd, Context& ctx) {
    auto it = registry().find(cmd.name);
    if (it == registry().end()) {
        ctx.err << "unknown command \"" << cmd.name << "\" (try \"help\")\n";
        return false;
    }
    return it->second.handler(cmd, ctx);
}

std::vector<std::pair<std::string, std::string>> commands() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [name, c] : registry()) out.emplace_back(name, c.usage);
    return out;
}

void addHelpSection(std::function<void(std::ostream&)> print) { helpSections().push_back(std::move(print)); }

void printHelp(std::ostream& out) {
    out << "commands:\n";
    for (const auto& [name, usage] : commands()) out << "  " << usage << "\n";
    for (const auto& section : helpSections()) section(out);
}

int advance(double seconds) {
    auto& d = engine::Director::instance();
    // Part frames round up: 0.02 s is 1.2 frames, so 2 run. The small slack keeps a quotient just
    // above a whole number, left by rounding, from costing another frame; 0 s runs none.
    const int n = static_cast<int>(std::ceil(seconds / static_cast<double>(engine::test::kFrame) - 1e-6));
    int run = 0;
    for (; run < n && !d.hasEnded(); ++run) {
        // Game-server replies come in real time while frames run as fast as the machine goes:
        // while one is awaited, frames are paced to about a phone's, so a script's game seconds
        // see it arrive.
        if (engine::HttpClient::instance().inFlight() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        d.mainLoop(engine::test::kFrame);
    }
    return run;
}

}  // namespace host
