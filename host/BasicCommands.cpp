/*
 * Registers the wait, quit and help commands at start-up; wait and quit refuse bad arguments on
 * ctx.err, while help ignores any it gets.
 */
#include <charconv>
#include <cmath>
#include <ostream>

#include "host/Commands.h"

namespace {

host::CommandRegistrar wait("wait", "wait SECONDS: frames at 1/60 s of game time",
                            [](const host::CommandLine& cmd, host::Context& ctx) {
    if (cmd.args.size() != 1) {
        ctx.err << "wait: usage: wait SECONDS\n";
        return false;
    }
    const std::string& a = cmd.args[0];
    double seconds = 0;
    auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), seconds);
    // from_chars accepts "inf" and "nan", hence the test for a finite value. The end must also be
    // the text's end: "1.5s" reads 1.5, stops at the s and is refused.
    if (ec != std::errc() || end != a.data() + a.size() || !std::isfinite(seconds) || seconds < 0) {
        ctx.err << "wait: \"" << a << "\" is no number of seconds\n";
        return false;
    }
    host::advance(seconds);
    return true;
});

host::CommandRegistrar quit("quit", "quit: ends the host", [](const host::CommandLine& cmd, host::Context& ctx) {
    if (!cmd.args.empty()) {
        ctx.err << "quit: takes no arguments\n";
        return false;
    }
    ctx.quit = true;
    return true;
});

host::CommandRegistrar help("help", "help: lists the commands", [](const host::CommandLine&, host::Context& ctx) {
    host::printHelp(ctx.out);
    return true;
});

}  // namespace
