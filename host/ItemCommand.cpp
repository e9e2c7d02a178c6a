// The main UI's items by number, sent as its buttons send them: also the ones no button of the
// game sends (the bag, the friends).
#include <charconv>
#include <ostream>
#include <sstream>
#include <string>

#include "framework/Controllers.h"
#include "host/Commands.h"
#include "host/SceneQuery.h"
#include "player/UIController.h"

namespace {

struct Item {
    int id;
    const char* name;
    // The game's own buttons that send it, blank-separated; none for an item no button sends.
    const char* buttons = "";
};

// What each item does, as "help" shows it; items that do nothing are left out.
constexpr Item kItems[] = {
    {UIController::ITEM_COIN, "the mall's recharge page (\"coin\")", "coin"},
    {UIController::ITEM_DIAMOND, "the mall's recharge page (\"diamond\")", "diamond"},
    {UIController::ITEM_GOODS, "the warehouse (\"btn_goods\")", "btn_goods"},
    {UIController::ITEM_SETTING, "the settings (\"btn_setBig\")", "btn_setBig"},
    {UIController::ITEM_FRIENDS, "the friends list (no button sends it)"},
    {UIController::ITEM_SHOP, "the mall (\"btn_shopBig\")", "btn_shopBig"},
    {UIController::ITEM_PAY, "the mall's recharge page (\"btn_pay\")", "btn_pay"},
    {UIController::ITEM_GIFT, "the novice gift (\"btn_gift\")", "btn_gift"},
    {UIController::ITEM_DAILY, "the daily reward (\"btn_daily\")", "btn_daily"},
    {UIController::ITEM_BAG, "the bag (no button sends it)"},
    {UIController::ITEM_FIRST_RECHARGE, "the mall's recharge page (\"btn_first\")", "btn_first"},
    {UIController::ITEM_ELEVATOR, "the elevator (\"btn_elevator\", \"btn_vip\")", "btn_elevator btn_vip"},
    {UIController::ITEM_ELEVATOR_CLOSE, "cancel the elevator's task (\"btn_close_elevtor\")", "btn_close_elevtor"},
    {UIController::ITEM_ELEVATOR_UP_STOP, "stop the car going up (\"btn_up_elevtor\" released)", "btn_up_elevtor"},
    {UIController::ITEM_ELEVATOR_UP, "move the car up (\"btn_up_elevtor\" pressed)", "btn_up_elevtor"},
    {UIController::ITEM_ELEVATOR_DOWN_STOP, "stop the car going down (\"btn_down_elevtor\" released)",
     "btn_down_elevtor"},
    {UIController::ITEM_ELEVATOR_DOWN, "move the car down (\"btn_down_elevtor\" pressed)", "btn_down_elevtor"},
    {UIController::ITEM_TODO, "the next thing to do (\"btn_mark\")", "btn_mark"},
    {UIController::ITEM_ACHIEVEMENT, "the achievements (\"btn_achievement\")", "btn_achievement"},
    {UIController::ITEM_TASK, "a task group's tasks: item 24 GROUP (a task icon)"},
    {UIController::ITEM_ALL_RESIDENTS, "all residents (\"btn_allEmployee\")", "btn_allEmployee"},
    {UIController::ITEM_USER_INFO, "the profile card (\"btn_ownImformationBig\")", "btn_ownImformationBig"},
    {UIController::ITEM_ELEVATOR_LEVEL, "the elevator's upgrade (\"btn_levelOfElevator\")", "btn_levelOfElevator"},
    {UIController::ITEM_WAREHOUSE, "the warehouse (\"btn_warehouse\")", "btn_warehouse"},
    {UIController::ITEM_FLY, "the newbie speed-up (\"btn_fly\")", "btn_fly"},
    {UIController::ITEM_ADS, "the daily reward (no button sends it)"},
    {UIController::ITEM_BACK, "the back key: \"backClick\" to the Java side"},
    {UIController::ITEM_MORE_GAMES, "\"moreGames\" to the Java side (settings \"btn_moreGames\")", "btn_moreGames"},
    {UIController::ITEM_NOTICE, "reminders on or off (the settings' check box)", "cotainer_select3"},
    {UIController::ITEM_RATE, "rate the app (settings \"btn_rate\")", "btn_rate"},
};

bool wholeNumber(const std::string& a, int& out) {
    auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), out);
    return ec == std::errc() && end == a.data() + a.size();
}

// Why a finger could not press the item's button now, "" when it can: one of its buttons is shown
// but disabled or covered by what lies in front of its own view (a box, the open menu). Covered by
// a neighbour in its own view (a task icon over a button's middle) a finger still finds the rest of
// it. An item no button sends, or whose button is not shown, goes as before: that is the host's way
// to reach it.
std::string whyNotNow(const Item* item) {
    if (!item) return "";
    std::string why;
    std::istringstream names(item->buttons);
    for (std::string name; names >> name;) {
        const host::Pick p = host::pick(name);
        if (p.node) return "";
        if (p.blocked == host::Pick::NotBlocked) continue;
        if (p.blocked == host::Pick::Covered) {
            const std::string front = host::ownerOf(p.coveredBy);
            if (front.empty() || front == host::ownerOf(p.blockedNode)) return "";
        }
        if (why.empty()) why = "its button " + p.error;
    }
    return why;
}

const Item* itemOf(int id) {
    for (const Item& item : kItems)
        if (item.id == id) return &item;
    return nullptr;
}

host::CommandRegistrar item("item", "item N [GROUP]: the main UI's item N, as its button sends it (listed below)",
                            [](const host::CommandLine& cmd, host::Context& ctx) {
    int n = 0;
    const bool task = cmd.args.size() == 2 && wholeNumber(cmd.args[0], n) && n == UIController::ITEM_TASK;
    if ((cmd.args.size() != 1 && !task) || !wholeNumber(cmd.args[0], n) || n < 0 || n > UIController::kLastItem) {
        ctx.err << "item: usage: item N (0 to " << UIController::kLastItem << ", \"help\" lists them), item "
                << UIController::ITEM_TASK << " GROUP\n";
        return false;
    }
    int group = 0;
    if (n == UIController::ITEM_TASK && (!task || !wholeNumber(cmd.args[1], group))) {
        ctx.err << "item: item " << UIController::ITEM_TASK << " wants a task group: item " << UIController::ITEM_TASK
                << " GROUP\n";
        return false;
    }
    if (!Controllers::ui) {
        ctx.err << "item: the game has no UI controller yet\n";
        return false;
    }
    const Item* known = itemOf(n);
    // As a player could press it: not through a box or the open menu above its button.
    if (const std::string why = whyNotNow(known); !why.empty()) {
        ctx.err << "item " << n << ": refused, " << why << "\n";
        return false;
    }
    ctx.out << "item " << n << ": " << (known ? known->name : "does nothing") << "\n";
    Controllers::ui->clickItem(n, group);
    return true;
});

host::HelpSectionRegistrar items([](std::ostream& out) {
    out << "main-UI items (item N):\n";
    for (const Item& i : kItems) out << "  " << i.id << "  " << i.name << "\n";
});

}  // namespace
