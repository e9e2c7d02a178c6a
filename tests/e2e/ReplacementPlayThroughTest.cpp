// Play-throughs of the moments the game replaces its models while something on the screen still
// shows them: a visit, going home, a visit that fails, the mall's offers rebuilt, the friends list
// refreshed, a logout. Each plays on to what the player sees afterwards.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "PlayThrough.h"
#include "server/Cli.h"
#include "server/Records.h"

namespace {

using e2e::editSave;
using e2e::floorLine;
using e2e::has;
using e2e::HostOutput;
using e2e::json;
using e2e::lineOf;
using e2e::number;
using e2e::rough;
using e2e::towerOf;

using Lines = e2e::Lines;

class ReplacementPlayThrough : public e2e::PlayThrough {
protected:
    static Lines join(std::vector<Lines> parts) {
        Lines lines;
        for (auto& p : parts) lines.insert(lines.end(), p.begin(), p.end());
        return lines;
    }

    // A friend with a tower of TOTAL floors: the new game's four and rough floors above them.
    long long tallFriendOf(const std::string& who, const std::string& name, int total) {
        return friendOf(who, name, [total](rapidjson::Document& save) {
            auto& floors = save["building"]["floors"];
            for (int n = static_cast<int>(floors.Size()) + 1; n <= total; ++n)
                floors.PushBack(rough(n, save.GetAllocator()), save.GetAllocator());
            save["building"]["floorTotal"] = total;
        });
    }
};

// The members of the pit, the tools, the friends count, the ads and the mall's pay times, each
// given the same kind of hostile number in one save: that save launched offline and played, the
// game runs on and its next store holds every value mended to the nearest one play can reach.
TEST_F(ReplacementPlayThrough, HostileNumbersInTheOwnSaveAreMendedAndStored) {
    constexpr long long kNow = -2;    // the launch's own time
    constexpr long long kLater = -3;  // a catch made at the launch: its time plus "minerExpireTime"
    constexpr long long kTop = 2147483647;
    constexpr long long kTime = 9223372036854775807;
    struct Row {
        const char* pointer;
        std::vector<std::pair<const char*, long long>> columns;  // (value, mended) per kind below
    };
    // Kinds: below the range, zero, one past the table or range, the type's largest, non-finite's
    // stand-ins (JSON holds no infinity): the largest and the lowest doubles.
    const std::vector<Row> rows = {
        {"/mining/deep",
         {{"-5", 19}, {"0", 19}, {"2147483648", kTop}, {"9223372036854775807", kTop}, {"1e308", kTop}, {"-1e308", 19}}},
        {"/mining/leaveTime",
         {{"-5", 0}, {"0", 0}, {"4102444800", kNow}, {"9223372036854775807", kNow}, {"1e308", kNow}, {"-1e308", 0}}},
        {"/mining/sinew",
         {{"-5", 0}, {"0", 0}, {"2147483648", kTop}, {"9223372036854775807", kTop}, {"1e308", kTop}, {"-1e308", 0}}},
        {"/mining/sinewRecoverLeftSecond",
         {{"-5", 0}, {"0", 0}, {"301", 300}, {"9223372036854775807", 300}, {"1e308", 300}, {"-1e308", 0}}},
        {"/mining/miners/0/expire",
         {{"-5", 0},
          {"0", 0},
          {"4102444800", kLater},
          {"9223372036854775807", kLater},
          {"1e308", kLater},
          {"-1e308", 0}}},
        {"/mining/miners/0/score",
         {{"-5", 0}, {"0", 0}, {"2147483648", kTop}, {"9223372036854775807", kTop}, {"1e308", kTop}, {"-1e308", 0}}},
        {"/mining/miners/0/deep",
         {{"-5", 0}, {"0", 0}, {"2147483648", kTop}, {"9223372036854775807", kTop}, {"1e308", kTop}, {"-1e308", 0}}},
        {"/tools/0/level", {{"-5", 0}, {"0", 0}, {"5", 4}, {"9223372036854775807", 4}, {"1e308", 4}, {"-1e308", 0}}},
        {"/social/friendsCount",
         {{"-5", 0}, {"0", 0}, {"2147483648", kTop}, {"9223372036854775807", kTop}, {"1e308", kTop}, {"-1e308", 0}}},
        {"/ads/total/101",
         {{"-5", 0}, {"0", 0}, {"2147483648", kTop}, {"9223372036854775807", kTop}, {"1e308", kTop}, {"-1e308", 0}}},
        {"/ads/item/1",
         {{"-5", 0}, {"0", 0}, {"2147483648", kTop}, {"9223372036854775807", kTop}, {"1e308", kTop}, {"-1e308", 0}}},
        {"/ads/last_ts/101",
         {{"-5", 0},
          {"0", 0},
          {"4102444800", 4102444800},
          {"9223372036854775807", kTime},
          {"1e308", kTime},
          {"-1e308", 0}}},
        {"/ads/last_day",
         {{"-5", 0},
          {"0", 0},
          {"4102444800", 4102444800},
          {"9223372036854775807", kTime},
          {"1e308", kTime},
          {"-1e308", 0}}},
        {"/mall/payTs/1",
         {{"-5", 0},
          {"0", 0},
          {"4102444800", 4102444800},
          {"9223372036854775807", kTime},
          {"1e308", kTime},
          {"-1e308", 0}}},
    };
    const std::string scaffold =
        R"({"mining":{"deep":0,"miners":[{"uid":5,"expire":0,"score":0,"deep":0,"profile":{"cfgId":10001,"name":"Ann"}}],)"
        R"("leaveTime":0,"sinew":0,"sinewRecoverLeftSecond":0},"tools":[{"id":1001,"level":0}],"social":{"friendsCount":0},)"
        R"("ads":{"last_day":0,"total":{"101":0},"item":{"1":0},"last_ts":{"101":0}},"mall":{"payTs":{"1":0}}})";
    for (std::size_t kind = 0; kind < rows.front().columns.size(); ++kind) {
        const std::string who = "kind" + std::to_string(kind);
        SCOPED_TRACE(who + ": " + rows.front().columns[kind].first);
        pastTheTutorial(who);
        if (HasFatalFailure()) return;
        // The numbers are put in as text, so that each reaches the game as its JSON holds it.
        editSave(player(who), [&](rapidjson::Document& doc) {
            rapidjson::Document extra;
            extra.Parse(scaffold.c_str());
            ASSERT_FALSE(extra.HasParseError());
            for (auto& m : extra.GetObject())
                doc.AddMember(rapidjson::Value(m.name, doc.GetAllocator()),
                              rapidjson::Value(m.value, doc.GetAllocator()), doc.GetAllocator());
            // A placeholder of its own per row, then each replaced by the row's number as text.
            auto placeholder = [](std::size_t i) { return -987654310 - static_cast<int>(i); };
            for (std::size_t i = 0; i < rows.size(); ++i) {
                rapidjson::Pointer pointer(rows[i].pointer);
                ASSERT_NE(pointer.Get(doc), nullptr) << rows[i].pointer;
                pointer.Set(doc, placeholder(i));
            }
            std::string text = json(doc);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const std::string mark = std::to_string(placeholder(i));
                const auto at = text.find(mark);
                ASSERT_NE(at, std::string::npos) << rows[i].pointer;
                text.replace(at, mark.size(), rows[i].columns[kind].first);
            }
            doc.Parse(text.c_str());
            ASSERT_FALSE(doc.HasParseError()) << text;
        });
        if (HasFatalFailure()) return;
        const long long before = static_cast<long long>(std::time(nullptr));
        const HostOutput run =
            e2e::runHost(player(who),
                         e2e::writeScript(player(who), who,
                                          {"wait 8", "tap roof", "wait 1", "tap btn_sure", "wait 32", "state", "quit"}),
                         "none");
        const long long after = static_cast<long long>(std::time(nullptr));
        ASSERT_EQ(run.status, 0) << run.out;
        ASSERT_EQ(run.states().size(), 1u) << run.out;
        EXPECT_TRUE(has(run.states()[0], "scene: own tower")) << run.states()[0];
        EXPECT_TRUE(has(run.states()[0], "tower: 5 floors")) << run.states()[0];
        rapidjson::Document stored;
        editSave(player(who), [&](rapidjson::Document& doc) { stored.CopyFrom(doc, stored.GetAllocator()); });
        if (HasFatalFailure()) return;
        for (const Row& row : rows) {
            const rapidjson::Value* value = rapidjson::Pointer(row.pointer).Get(stored);
            ASSERT_NE(value, nullptr) << row.pointer << " missing from " << json(stored);
            ASSERT_TRUE(value->IsInt64()) << row.pointer << ": " << json(*value);
            const long long mended = row.columns[kind].second;
            const long long v = value->GetInt64();
            if (mended == kNow) {
                EXPECT_GE(v, before) << row.pointer;
                EXPECT_LE(v, after) << row.pointer;
            } else if (mended == kLater) {
                EXPECT_GE(v, before + 14400) << row.pointer;
                EXPECT_LE(v, after + 14400) << row.pointer;
            } else {
                EXPECT_EQ(v, mended) << row.pointer;
            }
        }
    }
}

// A friend's tower whose save and snapshot hold out-of-range numbers everywhere the pit, its
// miners, the tools, the ads and the mall read them: the friends list shows it, the visit plays
// it, and the own tower comes back as it was.
TEST_F(ReplacementPlayThrough, AVisitToAHostileFriendsTowerLeavesTheOwnIntact) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    const long long uidB = friendOf(
        "a", "Odd",
        [](rapidjson::Document& save) {
        rapidjson::Document extra;
        extra.Parse(R"({"mining":{"deep":-1e308,"leaveTime":1e308,"sinew":-9223372036854775807,)"
                    R"("sinewRecoverLeftSecond":1e308,"miners":[null,null,null,null,null,null,null,null,)"
                    R"({"uid":1e308,"expire":-1e308,"score":1e308,"deep":-1e308,"roofId":1e308,)"
                    R"("profile":{"cfgId":10001,"name":"Far"}},{"uid":6,"profile":{"cfgId":99999999}}]},)"
                    R"("tools":[{"id":1e308,"level":1},{"id":1001,"level":1e308},{"id":1002,"level":-1e308}],)"
                    R"("social":{"friendsCount":-1e308},"ads":{"last_day":-1e308,"total":{"101":1e308},)"
                    R"("item":{"1":-1e308},"last_ts":{"101":-9223372036854775808}},"mall":{"payTs":{"1":1e308}}})");
        ASSERT_FALSE(extra.HasParseError());
        for (auto& m : extra.GetObject())
            save.AddMember(rapidjson::Value(m.name, save.GetAllocator()),
                           rapidjson::Value(m.value, save.GetAllocator()), save.GetAllocator());
        },
        [](rapidjson::Value& snapshot, rapidjson::Document::AllocatorType& a) {
        snapshot["score"].SetDouble(1e308);
        snapshot.AddMember("deep", -1e308, a);
        snapshot.AddMember("residentCount", 1e308, a);
        snapshot.AddMember("finishedAchievementCount", -1e308, a);
    });
    const HostOutput run = play(
        "a", "hostile",
        join({{"wait 8", "state"}, visit(uidB), {"state", "wait 20", "tap btn_friend", "wait 5", "state", "quit"}}));
    ASSERT_EQ(run.status, 0) << run.out;
    const auto s = run.states();
    ASSERT_EQ(s.size(), 3u) << run.out;
    EXPECT_TRUE(has(s[1], "scene: friend's tower")) << s[1];
    EXPECT_TRUE(has(s[1], "visiting: tower_" + std::to_string(uidB))) << s[1];
    const std::string& home = s[2];
    EXPECT_TRUE(has(home, "scene: own tower")) << home;
    EXPECT_EQ(number(home, "uid"), number(s[0], "uid"));
    EXPECT_EQ(towerOf(home), towerOf(s[0])) << home;
    EXPECT_EQ(number(home, "gold"), number(s[0], "gold")) << home;
}

// A sale collected: its gold goes to the player and a material drops on the floor, waiting to be
// picked up. A visit now takes the tower down under it; the material is the player's at home.
TEST_F(ReplacementPlayThrough, AVisitWhileADroppedMaterialWaitsOnAShop) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    // The new game's rough floor is a bakery whose sale of 30 gold has finished.
    editSave(player("a"), [](rapidjson::Document& doc) {
        auto& a = doc.GetAllocator();
        rapidjson::Value shop(rapidjson::kObjectType);
        shop.AddMember("number", 4, a);
        shop.AddMember("cfgId", 10001, a);
        shop.AddMember("isActivated", true, a);
        rapidjson::Value order(rapidjson::kObjectType);
        order.AddMember("sellReceiveGoldCount", 30, a);
        order.AddMember("sellCostGoodsCount", 10, a);
        order.AddMember("sellCostTime", 60, a);
        order.AddMember("sellTotalTime", 60, a);
        shop.AddMember("orderRoot", order, a);
        shop.AddMember("shopLv", 1, a);
        doc["building"]["floors"][3] = shop;
    });
    if (HasFatalFailure()) return;
    const long long uidB = tallFriendOf("a", "Bee", 6);
    const HostOutput run = play("a", "material",
                                join({{"wait 8", "state", "tap floor_4", "wait 2", "state"},
                                      visit(uidB),
                                      {"state", "tap btn_friend", "wait 5", "state", "quit"}}));
    ASSERT_EQ(run.status, 0) << run.out;
    const auto s = run.states();
    ASSERT_EQ(s.size(), 4u) << run.out;
    ASSERT_EQ(floorLine(s[0], 4), "shop 10001, level 1, workers 0, gold waiting (0 s left, 30 gold)") << s[0];
    // Collected; the material waits on the floor, not yet the player's.
    EXPECT_EQ(number(s[1], "gold"), number(s[0], "gold") + 30) << s[1];
    EXPECT_EQ(floorLine(s[1], 4), "shop 10001, level 1, workers 0, no workers") << s[1];
    EXPECT_TRUE(has(s[1], "stuff 1001 x0")) << s[1];

    EXPECT_TRUE(has(s[2], "scene: friend's tower")) << s[2];
    EXPECT_TRUE(has(s[2], "tower: 6 floors")) << s[2];
    EXPECT_EQ(floorLine(s[2], 4), "rough 40001") << s[2];

    const std::string& home = s[3];
    EXPECT_TRUE(has(home, "scene: own tower")) << home;
    EXPECT_EQ(number(home, "uid"), number(s[1], "uid"));
    EXPECT_EQ(towerOf(home), towerOf(s[1])) << home;
    EXPECT_EQ(number(home, "gold"), number(s[1], "gold")) << home;
    EXPECT_TRUE(has(home, "stuff 1001 x1")) << "the waiting material went to the player\n" << home;
    EXPECT_EQ(lineOf(home, "boxes: "), "boxes: 1 (bottom to top: 1022 friends)") << home;
}

// Going home while the visited tower still moves from a flick: the own tower comes back, its
// floors answer taps.
TEST_F(ReplacementPlayThrough, GoingHomeWhileTheFriendsTowerScrolls) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    const long long uidB = tallFriendOf("a", "Bee", 30);
    const HostOutput run =
        play("a", "scrolling",
             join({{"wait 8", "state"},
                   visit(uidB),
                   {"state", "drag 540 1700 540 300 0.05 fling", "tap btn_friend", "wait 5", "state", "tap btn_goHome",
                    "wait 1", "drag 540 1300 540 700", "tap floor_4", "wait 1", "state", "quit"}}));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.has("drag 540 1700 to 540 300 in 0.05 s, flung")) << run.out;
    const auto s = run.states();
    ASSERT_EQ(s.size(), 4u) << run.out;
    EXPECT_TRUE(has(s[1], "scene: friend's tower")) << s[1];
    EXPECT_TRUE(has(s[1], "tower: 30 floors")) << s[1];

    const std::string& home = s[2];
    EXPECT_TRUE(has(home, "scene: own tower")) << home;
    EXPECT_EQ(towerOf(home), towerOf(s[0])) << home;
    EXPECT_EQ(number(home, "uid"), number(s[0], "uid"));
    EXPECT_EQ(number(home, "gold"), number(s[0], "gold"));
    EXPECT_EQ(lineOf(home, "boxes: "), "boxes: 1 (bottom to top: 1022 friends)") << home;
    // The own rough floor opens its decoration choice.
    EXPECT_EQ(lineOf(s[3], "boxes: "), "boxes: 1 (bottom to top: 1003 decorating type)") << s[3];
    EXPECT_TRUE(has(s[3], "scene: own tower")) << s[3];
}

// The visited tower finishes a decoration while the visitor looks at it: the tower puts the
// finished shop in its place and the visit shows it. Before, the floor's view went on showing the
// replaced floor, and its next tick read the deleted record (a crash a second later).
TEST_F(ReplacementPlayThrough, AVisitedTowerFinishesADecorationDuringTheVisit) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    const long long uidB = friendOf("a", "Bee", [](rapidjson::Document& save) {
        rapidjson::Document floor;
        floor.Parse(R"({"number":4,"cfgId":50001,"isActivated":true,"costTime":0,"totalTime":5,)"
                    R"("targetFloorCfgId":10002,"floorTotal":3})");
        save["building"]["floors"][3].CopyFrom(floor, save.GetAllocator());
    });
    const HostOutput run = play("a", "decoration",
                                join({{"wait 8", "state"},
                                      visit(uidB),
                                      {"state", "wait 10", "state", "tap btn_friend", "wait 5", "state", "quit"}}));
    ASSERT_EQ(run.status, 0) << run.out;
    const auto s = run.states();
    ASSERT_EQ(s.size(), 4u) << run.out;
    EXPECT_TRUE(has(s[1], "scene: friend's tower")) << s[1];
    EXPECT_EQ(floorLine(s[2], 4), "shop 10002 (not activated), level 1, workers 0, no workers") << s[2];
    EXPECT_TRUE(has(s[2], "scene: friend's tower")) << s[2];
    EXPECT_TRUE(has(s[3], "scene: own tower")) << s[3];
    EXPECT_EQ(towerOf(s[3]), towerOf(s[0])) << s[3];
}

// A friend's save that reads as JSON but names a floor this client has no table for: the visit
// is refused, and the own tower stays, played on as before, and is what the next launch finds.
TEST_F(ReplacementPlayThrough, AVisitToAFriendWhoseSaveThisClientCannotBuild) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    const long long uidB =
        friendOf("a", "Bee", [](rapidjson::Document& save) { save["building"]["floors"][3]["cfgId"] = 99999999; });
    const HostOutput run = play("a", "unbuildable",
                                join({{"wait 8", "state"},
                                      visit(uidB),
                                      {"state", "dump confirm", "tap btn_sure", "wait 1", "state",
                                       "drag 540 1300 540 700", "tap floor_4", "wait 1", "state", "quit"}}));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.has("\"text\":\"This player's tower could not be loaded.\"")) << run.out;
    const auto s = run.states();
    ASSERT_EQ(s.size(), 4u) << run.out;
    const std::string& refused = s[1];
    EXPECT_TRUE(has(refused, "scene: own tower")) << refused;
    EXPECT_EQ(towerOf(refused), towerOf(s[0])) << refused;
    EXPECT_EQ(number(refused, "uid"), number(s[0], "uid"));
    EXPECT_EQ(number(refused, "gold"), number(s[0], "gold"));
    // The notice alone: the boxes of the own tower went with the models they showed.
    EXPECT_EQ(lineOf(refused, "boxes: "), "boxes: 1 (bottom to top: 1000 confirm)") << refused;
    EXPECT_EQ(lineOf(s[2], "boxes: "), "boxes: 0") << s[2];
    EXPECT_EQ(lineOf(s[3], "boxes: "), "boxes: 1 (bottom to top: 1003 decorating type)") << s[3];

    const HostOutput next =
        e2e::runHost(player("a"), e2e::writeScript(player("a"), "a-next", {"wait 8", "state", "quit"}), "none");
    ASSERT_EQ(next.status, 0) << next.out;
    ASSERT_EQ(next.states().size(), 1u) << next.out;
    EXPECT_EQ(towerOf(next.states()[0]), towerOf(s[0])) << next.states()[0];
    EXPECT_EQ(number(next.states()[0], "uid"), number(s[0], "uid"));
}

// The mall opened again on a phone without network, where the store connection never comes up:
// the mall makes its offers again from the tables under the rows that show them, and the rows'
// resident figures play on. Left open for several seconds it still shows them, and closes.
TEST_F(ReplacementPlayThrough, TheMallOpenedOfflineAndLeftOpen) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    const std::filesystem::path dir = player("a");
    const HostOutput run = e2e::runHost(dir,
                                        e2e::writeScript(dir, "a-mall",
                                                         {"wait 8",
                                                          "tap btn_menu",
                                                          "wait 0.5",
                                                          "tap btn_shopBig",
                                                          "wait 1",
                                                          "tap CloseButton",
                                                          "wait 1",
                                                          "tap btn_menu",
                                                          "wait 0.5",
                                                          "tap btn_shopBig",
                                                          "wait 1",
                                                          "state",
                                                          "find ico_employee",
                                                          "wait 8",
                                                          "state",
                                                          "find ico_employee",
                                                          "tap CloseButton",
                                                          "wait 1",
                                                          "state",
                                                          "quit"}),
                                        "none", {"--no-store"});
    ASSERT_EQ(run.status, 0) << run.out;
    const auto s = run.states();
    ASSERT_EQ(s.size(), 3u) << run.out;
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lineOf(s[i], "boxes: "), "boxes: 1 (bottom to top: 1019 store)") << s[i];
        EXPECT_EQ(lineOf(s[i], "pay: "), "pay: channel \"dev\", not ready") << s[i];
    }
    // The resident rows are there when the mall opens and still after the wait.
    const auto first = run.out.find("find: ");
    ASSERT_NE(first, std::string::npos);
    const auto second = run.out.find("find: ", first + 1);
    ASSERT_NE(second, std::string::npos);
    for (auto at : {first, second}) EXPECT_GT(number(run.out.substr(at, 40), "find:"), 0) << run.out.substr(at, 40);
    EXPECT_EQ(lineOf(s[2], "boxes: "), "boxes: 0") << s[2];
    EXPECT_TRUE(has(s[2], "scene: own tower")) << s[2];
}

// A friend's detail box opened from the list the game kept, before the list's refresh comes back:
// the refresh replaces the friends under the box, which still shows the friend and visits them.
TEST_F(ReplacementPlayThrough, TheFriendDetailBoxOpenDuringAFriendsRefresh) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    const long long uidB = tallFriendOf("a", "Bee", 6);
    const std::string tower = "tower_" + std::to_string(uidB);
    // The first opening keeps the list; the second shows it at once and refreshes it quietly.
    const HostOutput run = play("a", "detail",
                                {"wait 8", "item 5", "wait 2", "tap btn_goHome", "wait 1", "item 5", "tap " + tower,
                                 "wait 3", "state", "dump lb_name", "tap btn_enter", "wait 5", "state", "quit"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(server_->count("friends.getFriendsSnapshot", 200), 2);
    const auto s = run.states();
    ASSERT_EQ(s.size(), 2u) << run.out;
    EXPECT_EQ(lineOf(s[0], "boxes: "), "boxes: 2 (bottom to top: 1022 friends, 1024 friend info)") << s[0];
    EXPECT_TRUE(has(s[0], "friends: 1 (" + tower + " \"Bee\")")) << s[0];
    EXPECT_TRUE(run.has("\"text\":\"Bee\"")) << run.out;
    EXPECT_TRUE(has(s[1], "scene: friend's tower")) << s[1];
    EXPECT_TRUE(has(s[1], "tower: 6 floors")) << s[1];
}

// The Java side reports a logout while the own tower still loads at the launch: the login scene
// shows, starting again brings the same tower back, and a second logout is heard as the first. Offline the launch runs the same frames
// every time, so a first run finds the frames in which the tower loads.
TEST_F(ReplacementPlayThrough, ALogoutFromTheJavaSideWhileTheOwnTowerLoads) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    const std::filesystem::path dir = player("a");
    Lines probe;
    for (int i = 0; i < 160; ++i) probe.insert(probe.end(), {"wait 0.05", "state"});
    probe.push_back("quit");
    const HostOutput first = e2e::runHost(dir, e2e::writeScript(dir, "a-probe", probe), "none");
    ASSERT_EQ(first.status, 0) << first.out;
    long long loadingFrame = -1;
    std::string tower;
    for (const std::string& block : first.states()) {
        const bool loading = has(block, "scene: own tower") && has(lineOf(block, "boxes: "), "loading");
        if (loading && loadingFrame < 0) loadingFrame = number(block, "frames:");
        if (has(block, "scene: own tower") && !loading) tower = towerOf(block);
    }
    ASSERT_GT(loadingFrame, 0) << "the own tower was never seen loading\n" << first.out;
    ASSERT_NE(tower, "") << first.out;

    const HostOutput run =
        e2e::runHost(dir,
                     e2e::writeScript(dir, "a-logout",
                                      {"wait " + std::to_string(static_cast<double>(loadingFrame) / 60.0), "state",
                                       "java userCenterOnLogout {}", "wait 3", "state", "tap btn_start", "wait 8",
                                       "state", "java userCenterOnLogout {}", "wait 3", "state", "quit"}),
                     "none");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto s = run.states();
    ASSERT_EQ(s.size(), 4u) << run.out;
    ASSERT_TRUE(has(s[0], "scene: own tower")) << s[0];
    ASSERT_TRUE(has(lineOf(s[0], "boxes: "), "loading")) << s[0];
    EXPECT_TRUE(has(s[1], "scene: login")) << s[1];
    EXPECT_EQ(lineOf(s[1], "boxes: "), "boxes: 0") << s[1];
    EXPECT_TRUE(has(s[2], "scene: own tower")) << s[2];
    EXPECT_EQ(towerOf(s[2]), tower) << s[2];
    EXPECT_EQ(lineOf(s[2], "boxes: "), "boxes: 0") << s[2];
    // The game started again hears the next logout too.
    EXPECT_TRUE(has(s[3], "scene: login")) << s[3];
}

// A friend's save holding values out of their range (counts beyond what they hold, below 0, past
// their tables; an avatar, decorations and items the tables lack) is visited with them mended;
// one that is no tower at all (its player no object) is refused with the notice. The own tower is
// the same after both, played on and at the next launch.
TEST_F(ReplacementPlayThrough, VisitsToFriendsWhoseSavesHoldValuesOutOfRange) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    const long long uidB = friendOf("a", "Bee", [](rapidjson::Document& save) {
        const std::vector<std::pair<const char*, const char*>> hostile = {
            {"/version", "102"},
            {"/user/resources/2001", "30444444444444444440"},
            {"/user/resources/3001", "-5"},
            {"/user/goods", "1e39"},
            {"/user/uid", "-5"},
            {"/user/playedTime", "-1e308"},
            {"/user/profile", R"({"cfgId":4242,"name":"Bee","decorations":{"1":777777},"collected":{"777777":true}})"},
            {"/items/additions",
             R"({"9":{"lastTime":0,"cfgId":101},"2":{"lastTime":1e308,"cfgId":102},"1":{"lastTime":0,"cfgId":0}})"},
            {"/items/receivedItems", "[108]"},
            {"/bag", R"([{"id":900001,"num":1e308}])"},
            {"/achievement", R"({"11":{"state":7,"progress":99,"cfgId":1100,"finishedCount":[1e308]}})"},
            {"/guideStep", R"({"steps":{"2":{"cfgId":2,"repeat":-2}},"execCfgId":2})"},
            {"/stats", R"({"first_ts":-5,"last_ts":1e308,"data":[{"days":1e308,"enter":-5}]})"},
        };
        for (auto& [pointer, text] : hostile) {
            rapidjson::Document value;
            value.Parse(text);
            rapidjson::Value copy(value, save.GetAllocator());
            rapidjson::Pointer(pointer).Set(save, copy, save.GetAllocator());
        }
    });
    const long long uidC =
        friendOf("a", "Cee", [](rapidjson::Document& save) { save["user"].SetString("not a player"); });
    const HostOutput run = play("a", "hostile",
                                join({{"wait 8", "state"},
                                      visit(uidB),
                                      {"state", "tap btn_friend", "wait 5", "state"},
                                      visit(uidC),
                                      {"state", "tap btn_sure", "wait 1", "state", "wait 10", "state", "quit"}}));
    ASSERT_EQ(run.status, 0) << run.out;
    const auto s = run.states();
    ASSERT_EQ(s.size(), 6u) << run.out;
    EXPECT_TRUE(has(s[1], "scene: friend's tower")) << s[1];
    EXPECT_TRUE(has(s[1], "gold 9223372036854775807, diamonds 0, goods 500")) << s[1];
    EXPECT_TRUE(has(s[1], "avatar \"Bee\"")) << s[1];
    for (std::size_t home : {2u, 4u, 5u}) {
        EXPECT_TRUE(has(s[home], "scene: own tower")) << s[home];
        EXPECT_EQ(towerOf(s[home]), towerOf(s[0])) << s[home];
        EXPECT_EQ(number(s[home], "uid"), number(s[0], "uid"));
        EXPECT_EQ(number(s[home], "gold"), number(s[0], "gold"));
    }
    EXPECT_TRUE(has(lineOf(s[3], "boxes: "), "confirm")) << "the notice of the refused visit: " << s[3];
    EXPECT_TRUE(has(s[3], "scene: own tower")) << s[3];

    const HostOutput next =
        e2e::runHost(player("a"), e2e::writeScript(player("a"), "a-next", {"wait 8", "state", "quit"}), "none");
    ASSERT_EQ(next.status, 0) << next.out;
    ASSERT_EQ(next.states().size(), 1u) << next.out;
    EXPECT_EQ(towerOf(next.states()[0]), towerOf(s[0]));
    EXPECT_EQ(number(next.states()[0], "gold"), number(s[0], "gold"));
}

}  // namespace
