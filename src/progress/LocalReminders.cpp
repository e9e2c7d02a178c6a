/*
 * Builds lists of delayed notifications from the configuration and the tower's state and hands
 * them to the sink, or to the platform service when no sink is set. enterBackground sends the
 * fixed list first and the tower list second, as separate hand-overs; runLocalNotification sends
 * the tower list alone. Delays are seconds counted from the moment of building, and texts are
 * looked up by id in Configures::infos.
 */
#include "progress/LocalReminders.h"

#include <algorithm>
#include <cmath>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "engine/Clock.h"
#include "framework/TextFormat.h"
#include "framework/Utils.h"
#include "player/Models.h"
#include "player/UserInfo.h"
#include "tower/BuildingInfo.h"
#include "tower/FloorInfoBase.h"
#include "tower/ShopInfo.h"
#include "tower/WarehouseInfo.h"

namespace LocalReminders {

namespace {

constexpr int kTitle = 10067;
constexpr int kIntervalBody = 10066;
constexpr int kIntervalSummary = 10068;
constexpr int kSales = 12000;
constexpr int kBigSales = 12004;
constexpr int kWarehouse = 12001;
constexpr int kShopDecorated = 12002;
constexpr int kFloorDecorated = 12003;
constexpr int kMorning = 12006;

const std::string& text(int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); }

LocalNotificationData reminder(const std::string& body, const std::string& summary, int64_t delay) {
    LocalNotificationData d;
    d.firstText = text(kTitle);
    d.secondText = body;
    d.thirdText = summary;
    d.largeIcon = kLargeIcon;
    d.smallIcon = kSmallIcon;
    d.delay = static_cast<int>(delay);
    return d;
}

// The shops selling with a time left that passes the filter: their summed gold and the longest wait.
struct Sales {
    int64_t gold = 0;
    int64_t longest = 0;
};

// Counts shops that are selling, hold an order and pass the filter. An order with no time left
// still adds its gold but leaves longest at 0, so callers take a longest above 0 as the sign that
// there is something to announce.
Sales sales(const std::vector<ShopInfo*>& shops, bool (*within)(int64_t)) {
    Sales s;
    for (ShopInfo* shop : shops) {
        OrderInfo* order = shop->getOrder();
        if (shop->getState() != ShopState::Selling || !order) continue;
        const int64_t left = order->getSellLeftTime();
        if (!within(left)) continue;
        s.gold += order->receiveGoldCount;
        s.longest = std::max(s.longest, left);
    }
    return s;
}

Sink& sink() {
    static Sink s;
    return s;
}

void hand(const std::vector<LocalNotificationData>& list) {
    if (sink()) sink()(list);
    else LocalNotification::getInstance()->addNotification(list);
}

// The extra text needs more than 10000 gold: 10000 gets an empty second argument, 10001 gets
// kBigSales.
std::string salesText(int64_t gold) {
    return formatText(text(kSales), {static_cast<long long>(gold), gold > 10000 ? text(kBigSales) : std::string()});
}

}  // namespace

// An empty function brings the platform service back.
void setSink(Sink s) { sink() = std::move(s); }

// 115200 is 32 hours, from midnight to 08:00 of the following day: 22:30 gives 115200 - 79200 -
// 1800 = 34200, or 9.5 hours. An early hour still aims at tomorrow: 07:00 gives 25 hours.
int secondsToNextMorning(int hour, int minute) { return 115200 - 3600 * hour - 60 * minute; }

std::vector<LocalNotificationData> buildFixedReminders() {
    std::vector<LocalNotificationData> list;
    for (int delay : Configures::system->localPushIntervals)
        list.push_back(reminder(text(kIntervalBody), text(kIntervalSummary), delay));
    const engine::Clock& clock = engine::Clock::instance();
    const int64_t now = clock.nowMillis() / 1000;
    int64_t local = (now + clock.utcOffsetSeconds(now)) % 86400;
    // The remainder keeps the sign of its left side, so a negative sum is brought back into 0 to
    // 86399.
    if (local < 0) local += 86400;
    const int hour = static_cast<int>(local / 3600);
    const int minute = static_cast<int>(local % 3600 / 60);
    list.push_back(reminder(text(kMorning), text(kMorning), secondsToNextMorning(hour, minute)));
    return list;
}

std::vector<LocalNotificationData> buildTowerReminders() {
    std::vector<LocalNotificationData> list;
    // The models of a visit are the friend's: nothing to tell the player about.
    if (!Models::user || !Models::building || Models::isVisiting) return list;
    const std::vector<ShopInfo*> shops = Models::building->getShopList();

    const Sales soon = sales(shops, [](int64_t left) { return left <= 1800; });
    if (soon.longest > 0) {
        const std::string body = salesText(soon.gold);
        // One reminder covers the whole group, timed after its longest sale. Short waits are
        // raised to 500 seconds first: 120 left gives about 600 to 700, 1500 left about 1600 to
        // 1700.
        list.push_back(reminder(body, body, std::max<int64_t>(soon.longest, 500) + Utils::getRandomNumber(100, 200)));
    }
    const Sales longSales = sales(shops, [](int64_t left) { return left > 3600; });
    if (longSales.longest > 0) {
        const std::string body = salesText(longSales.gold);
        list.push_back(reminder(body, body, longSales.longest + Utils::getRandomNumber(200, 400)));
    }

    // A warehouse that produces nothing never fills: no reminder rather than a division by zero.
    WarehouseInfo* warehouse = Models::building->getWarehouse();
    if (warehouse && warehouse->getLevel() && warehouse->getLevel()->income > 0) {
        const double capacity = static_cast<double>(warehouse->getLevel()->storage);
        const double goods = static_cast<double>(Models::user->getResourceCount(ResourceId_Goods));
        // Income is per hour, hence the 3600: with 1000 storage, 400 goods and 200 income the wait
        // is 3 hours, 10800 seconds. A full store gives 0 and so no reminder.
        const int64_t seconds =
            goods >= capacity
                ? 0
                : static_cast<int64_t>(std::ceil((capacity - goods) / warehouse->getLevel()->income * 3600.0));
        if (seconds > 0) {
            const int64_t delay = seconds <= 1800 ? 1800 : seconds + Utils::getRandomNumber(100, 200);
            list.push_back(reminder(text(kWarehouse), text(kWarehouse), delay));
        }
    }

    // The search ends at the first decorating floor, so at most one such reminder is built.
    for (FloorInfoBase* floor : Models::building->getFloorList()) {
        if (floor->getFloorType() != FloorType_Decorating) continue;
        auto* decorating = dynamic_cast<DecoratingFloorInfo*>(floor);
        if (!decorating) break;
        FloorCfg* target = decorating->getTargetFloorCfg();
        const int body = target && target->kind == FloorType_Shop ? kShopDecorated : kFloorDecorated;
        list.push_back(reminder(text(body), text(body), decorating->getDecorateLeftTime()));
        break;
    }
    return list;
}

void runLocalNotification() {
    if (!Models::user || !Models::user->getIsEnableNotice() || Models::isVisiting) return;
    hand(buildTowerReminders());
}

void enterBackground() {
    // These go out whatever the notice switch says; runLocalNotification checks it for the
    // tower's.
    if (Configures::system) hand(buildFixedReminders());
    runLocalNotification();
}

}  // namespace LocalReminders
