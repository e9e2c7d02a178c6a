// Commands for the play-through host: the main-UI items that no button of the game sends (the bag,
// the friends), sent as the main UI would.
#include <charconv>
#include <ostream>
#include <string>

#include "framework/Controllers.h"
#include "host/Commands.h"
#include "player/UIController.h"

namespace {

bool wholeNumber(const std::string& a, int& out) {
    auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), out);
    return ec == std::errc() && end == a.data() + a.size();
}

host::CommandRegistrar item("item", "item N: the main UI's item N, as its button would send it",
                            [](const host::CommandLine& cmd, host::Context& ctx) {
    int n = 0;
    if (cmd.args.size() != 1 || !wholeNumber(cmd.args[0], n) || n < 0 || n > UIController::kLastItem) {
        ctx.err << "item: usage: item N (0 to " << UIController::kLastItem << ")\n";
        return false;
    }
    if (!Controllers::ui) {
        ctx.err << "item: the game has no UI controller\n";
        return false;
    }
    Controllers::ui->clickItem(n, nullptr);
    return true;
});

}  // namespace
