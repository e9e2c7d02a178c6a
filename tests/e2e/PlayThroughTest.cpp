#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "PlayThrough.h"
#include "tests/common/DownloadedTables.h"

namespace {

using e2e::awayFor;
using e2e::editSave;
using e2e::floorLine;
using e2e::HostOutput;
using e2e::number;
using e2e::PlayThrough;
using e2e::towerOf;

TEST_F(PlayThrough, ANewGameBootsToTheOwnTowerWithTheMainUi) {
    pastTheTutorial("a");
    const HostOutput run = play("a", "boot",
                                {"wait 8", "state", "tap btn_menu", "wait 0.5", "dump centre", "tap bt_close_menu",
                                 "wait 0.5", "dump centre", "state", "quit"});
    ASSERT_EQ(run.status, 0) << run.out;
    const auto states = run.states();
    ASSERT_EQ(states.size(), 2u) << run.out;
    const std::string& boot = states[0];
    EXPECT_NE(boot.find("(all steps)"), std::string::npos) << boot;
    EXPECT_NE(boot.find("scene: own tower"), std::string::npos) << boot;
    EXPECT_NE(boot.find("boxes: 0"), std::string::npos) << boot;
    EXPECT_GT(number(boot, "uid"), 0) << boot;
    EXPECT_NE(boot.find("tower: 4 floors"), std::string::npos) << boot;
    EXPECT_EQ(floorLine(boot, 4), "rough 40001") << boot;
    EXPECT_EQ(number(boot, "gold"), 1000) << boot;
    EXPECT_FALSE(run.has("nothing took it")) << run.out;
    // The menu opened and closed again: the centre shown, then hidden.
    const auto first = run.out.find("{\"type\":\"Node\",\"name\":\"centre\"");
    ASSERT_NE(first, std::string::npos) << run.out;
    const auto second = run.out.find("{\"type\":\"Node\",\"name\":\"centre\"", first + 1);
    ASSERT_NE(second, std::string::npos);
    auto visibleAt = [&](std::size_t at) {
        const auto v = run.out.find("\"visible\":", at);
        return run.out.compare(v, 14, "\"visible\":true") == 0;
    };
    EXPECT_TRUE(visibleAt(first));
    EXPECT_FALSE(visibleAt(second));
    EXPECT_NE(states[1].find("boxes: 0"), std::string::npos) << states[1];
}

// A shop from a rough floor to its gold, a floor bought at the roof, then the game quit and started
// again on the same folder after two minutes away.
TEST_F(PlayThrough, AShopIsDecoratedStaffedAndPaysAndTheTowerComesBackWithTheTimeAway) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    const HostOutput run = play("a", "shop-play.txt");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto s = run.states();
    ASSERT_EQ(s.size(), 8u) << run.out;

    EXPECT_EQ(floorLine(s[0], 4), "rough 40001") << s[0];
    const long long gold0 = number(s[0], "gold");

    // Decorating: paid, the floor under decoration towards the chosen shop.
    EXPECT_EQ(floorLine(s[1], 4).rfind("decorating 50001 -> 10001, ", 0), 0u) << s[1];
    const long long decorated = number(s[1], "gold");
    EXPECT_LT(decorated, gold0) << s[1];

    // Recruited into the house's two beds, one of them on the shop's post.
    EXPECT_EQ(floorLine(s[2], 3), "house 20001, beds 2/2") << s[2];
    EXPECT_EQ(floorLine(s[2], 4), "shop 10001, level 1, workers 1, ready") << s[2];
    EXPECT_LT(number(s[2], "gold"), decorated) << s[2];
    EXPECT_NE(s[2].find("boxes: 1"), std::string::npos) << s[2];  // the shop box, back on top

    EXPECT_EQ(floorLine(s[3], 4).rfind("shop 10001, level 1, workers 1, selling (", 0), 0u) << s[3];
    EXPECT_EQ(floorLine(s[4], 4).rfind("shop 10001, level 1, workers 1, gold waiting", 0), 0u) << s[4];
    // Collected: the order's gold on the player, the shop ready again.
    const long long orderGold = number(floorLine(s[4], 4), "s left,");
    ASSERT_GT(orderGold, 0) << s[4];
    EXPECT_EQ(number(s[5], "gold"), number(s[4], "gold") + orderGold) << s[5];
    EXPECT_EQ(floorLine(s[5], 4), "shop 10001, level 1, workers 1, ready") << s[5];

    // The floor bought at the roof.
    EXPECT_NE(s[6].find("tower: 5 floors"), std::string::npos) << s[6];
    EXPECT_EQ(floorLine(s[6], 5), "rough 40001") << s[6];
    EXPECT_LT(number(s[6], "gold"), number(s[5], "gold")) << s[6];
    const std::string& quitting = s[7];
    EXPECT_EQ(floorLine(quitting, 4).rfind("shop 10001, level 1, workers 1, selling (", 0), 0u) << quitting;

    awayFor(player("a"), 120);
    if (HasFatalFailure()) return;
    const HostOutput again = play("a", "shop-return.txt");
    ASSERT_EQ(again.status, 0) << again.out;
    const auto r = again.states();
    ASSERT_EQ(r.size(), 1u) << again.out;
    const std::string& back = r[0];
    EXPECT_NE(back.find("scene: own tower"), std::string::npos) << back;
    EXPECT_EQ(number(back, "uid"), number(quitting, "uid"));
    EXPECT_EQ(number(back, "gold"), number(quitting, "gold")) << back;
    for (int floor : {1, 2, 3, 5}) EXPECT_EQ(floorLine(back, floor), floorLine(quitting, floor)) << back;
    // The sale ran on while the player was away.
    EXPECT_EQ(floorLine(back, 4).rfind("shop 10001, level 1, workers 1, gold waiting", 0), 0u) << back;
}

// A staffed shop turned back into a rough floor: its worker goes home, and the house draws both of
// its residents at once, not only after the scene is built again.
TEST_F(PlayThrough, AShopTurnedBackSendsItsWorkerHomeWhereTheHouseDrawsIt) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    // Two rough floors more: a shop is turned back from its upgrade box, which opens from six floors
    // (and the daily reward, shown from five, is closed first).
    editSave(player("a"), [](rapidjson::Document& save) {
        auto& a = save.GetAllocator();
        auto& floors = save["building"]["floors"];
        for (int n : {5, 6}) {
            rapidjson::Value floor(rapidjson::kObjectType);
            floor.AddMember("number", n, a);
            floor.AddMember("cfgId", 40001, a);
            floor.AddMember("isActivated", true, a);
            floors.PushBack(floor, a);
        }
        save["building"]["floorTotal"] = 6;
    });
    if (HasFatalFailure()) return;
    const HostOutput run = play("a", "turn-back", {"wait 8",       "tap CloseButton",
                                                   "wait 1",       "tap floor_4",
                                                   "wait 1",       "tap btn_type_normal",
                                                   "wait 1",       "tap itemOfStore",
                                                   "wait 1",       "tap btn_sure",
                                                   "wait 122",     "tap floor_4",
                                                   "wait 1",       "tap floor_4",
                                                   "wait 1",       "tap btn_nullWorker",
                                                   "wait 1",       "tap btn_sure",
                                                   "wait 1",       "tap btn_case1",
                                                   "wait 2",       "tap btn_sure",
                                                   "wait 2",       "tap item",
                                                   "wait 0.5",     "tap btn_sure",
                                                   "wait 2",       "tap btn_nullWorker",
                                                   "wait 1",       "tap bg_row",
                                                   "wait 1",       "state",
                                                   "dump floor_3", "tap btn_upgrade",
                                                   "wait 1",       "tap btn_decorate",
                                                   "wait 1",       "tap btn_sure",
                                                   "wait 2",       "state",
                                                   "dump floor_3", "quit"});
    ASSERT_EQ(run.status, 0) << run.out;
    const auto s = run.states();
    ASSERT_EQ(s.size(), 2u) << run.out;
    ASSERT_EQ(floorLine(s[0], 3), "house 20001, beds 2/2") << s[0];
    ASSERT_EQ(floorLine(s[0], 4), "shop 10001, level 1, workers 1, ready") << s[0];
    EXPECT_EQ(floorLine(s[1], 4), "rough 40001") << s[1];
    const auto residentsIn = [](const std::string& text) {
        int n = 0;
        for (auto at = text.find("\"type\":\"ResidentView\""); at != std::string::npos;
             at = text.find("\"type\":\"ResidentView\"", at + 1))
            ++n;
        return n;
    };
    const auto second = run.out.find(s[1]);
    ASSERT_NE(second, std::string::npos);
    const std::string before = run.out.substr(0, second);
    const std::string after = run.out.substr(second);
    EXPECT_EQ(residentsIn(before.substr(before.find(s[0]))), 1) << "one resident at home, one at work";
    EXPECT_EQ(residentsIn(after), 2) << after;
}

// The slot machine in the mine, closed while its reels still spin, pull after pull: each pull's win
// is paid at the close, and nothing comes later. The reels are the game's own random ones, so the
// test pulls until some wins were seen at a close (every pair of icons wins, about half the
// pulls); before, a win was lost with the box.
TEST_F(PlayThrough, ClosingTheSlotMachineWhileItsReelsSpinPaysThePullsWinOnce) {
    const std::filesystem::path dir = player("a");
    std::filesystem::create_directories(dir);
    constexpr int kPulls = 30;
    {
        std::ifstream in(std::string(WARELOFT_SOURCE_DIR) + "/tests/mining_views/host/nine-floors.json");
        std::stringstream text;
        text << in.rdbuf();
        rapidjson::Document save;
        save.Parse(text.str().c_str());
        ASSERT_TRUE(save.IsObject());
        save["user"]["resources"]["6001"] = kPulls;
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        save.Accept(writer);
        std::ofstream(dir.parent_path() / "slots-save.json") << buffer.GetString();
    }
    ASSERT_EQ(std::system((e2e::quote(e2e::kDataTool) + " encipher " +
                           e2e::quote((dir.parent_path() / "slots-save.json").string()) + " " +
                           e2e::quote((dir / "qv.t1").string()) + " >/dev/null")
                              .c_str()),
              0);
    // The tenth floor opens the pit; the basement's confirm box leads into the mine, whose HUD
    // opens the slot machine.
    std::vector<std::string> lines = {"wait 8", "tap roof",     "wait 1", "tap btn_sure", "wait 9", "tap 540 300",
                                      "wait 1", "tap btn_sure", "wait 3", "tap btn_bag",  "wait 1"};
    for (int i = 0; i < kPulls; ++i)
        lines.insert(lines.end(), {"state", "tap area_type", "wait 0.3", "tap CloseButton", "wait 0.1", "state",
                                   "wait 8", "state", "tap btn_bag", "wait 1"});
    lines.push_back("quit");
    const HostOutput run = e2e::runHost(dir, e2e::writeScript(dir, "slots", lines), "none", {"--size", "1080x4800"});
    ASSERT_EQ(run.status, 0) << run.out;
    const auto s = run.states();
    ASSERT_EQ(s.size(), 3u * kPulls) << run.out;
    // What a win can pay that nothing else changes meanwhile (goods and stamina grow by themselves).
    const auto paid = [](const std::string& block) {
        return std::vector<long long>{number(block, "gold"), number(block, "diamonds"), number(block, "tickets"),
                                      number(block, "stuff 1001 x"), number(block, "stuff 1002 x")};
    };
    int wonAtClose = 0;
    for (int i = 0; i < kPulls; ++i) {
        SCOPED_TRACE(i);
        const std::string& before = s[3 * i];
        const std::string& closed = s[3 * i + 1];
        const std::string& later = s[3 * i + 2];
        ASSERT_NE(before.find("boxes: 1 (bottom to top: 1037 slots)"), std::string::npos) << before;
        ASSERT_NE(closed.find("boxes: 0"), std::string::npos) << closed;
        EXPECT_EQ(paid(later), paid(closed)) << "nothing is paid after the close\n" << closed << later;
        std::vector<long long> spent = paid(before);
        spent[2] -= 1;  // the pull's ticket
        const std::vector<long long> now = paid(closed);
        for (std::size_t k = 0; k < now.size(); ++k) EXPECT_GE(now[k], spent[k]) << closed;
        if (now != spent) ++wonAtClose;
    }
    EXPECT_GT(wonAtClose, 0) << "no pull's win was paid at its close in " << kPulls << " pulls";
}

// A decoration under way when the game quits is finished by the time away at the next launch.
TEST_F(PlayThrough, ADecorationGoesOnWhileTheGameIsClosed) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    const HostOutput run = play("a", "decorate",
                                {"wait 8", "tap floor_4", "wait 1", "tap btn_type_normal", "wait 1", "tap itemOfStore",
                                 "wait 1", "tap btn_sure", "wait 2", "state", "quit"});
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.states().size(), 1u) << run.out;
    const std::string quitting = run.states()[0];
    ASSERT_EQ(floorLine(quitting, 4).rfind("decorating 50001 -> 10001, ", 0), 0u) << quitting;
    const long long left = number(floorLine(quitting, 4), "10001,");
    ASSERT_GT(left, 0) << quitting;

    // Back after half the time: still decorating, the rest to go; back after the rest: a shop.
    awayFor(player("a"), left / 2);
    if (HasFatalFailure()) return;
    const HostOutput half = play("a", "half", {"wait 2", "state", "quit"});
    ASSERT_EQ(half.status, 0) << half.out;
    ASSERT_EQ(half.states().size(), 1u) << half.out;
    const long long rest = number(floorLine(half.states()[0], 4), "10001,");
    EXPECT_GT(rest, 0) << half.states()[0];
    EXPECT_LE(rest, left - left / 2 + 2) << half.states()[0];

    awayFor(player("a"), rest + 5);
    if (HasFatalFailure()) return;
    const HostOutput done = play("a", "done", {"wait 2", "state", "quit"});
    ASSERT_EQ(done.status, 0) << done.out;
    ASSERT_EQ(done.states().size(), 1u) << done.out;
    EXPECT_EQ(floorLine(done.states()[0], 4).rfind("shop 10001", 0), 0u) << done.states()[0];
    EXPECT_EQ(number(done.states()[0], "gold"), number(quitting, "gold"));
}

// Each box opens from where the player finds it and closes with its close button.
struct BoxCase {
    const char* name;
    std::vector<std::string> open;
    const char* close = "tap CloseButton";
};

// Printed in test names and failures instead of the bytes of the case.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class BoxesOpenAndClose : public PlayThrough, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxesOpenAndClose, FromTheOwnTower) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    std::vector<std::string> lines{"wait 8"};
    for (const auto& l : GetParam().open) lines.push_back(l);
    for (const char* l : {"wait 1", "state", GetParam().close, "wait 1", "state", "quit"}) lines.push_back(l);
    const HostOutput run = play("a", GetParam().name, lines);
    // A box whose subsystem is not in this build yet is said so by the game; nothing to close then.
    if (run.has("is not registered")) GTEST_SKIP() << GetParam().name << ": the box is not in this build";
    ASSERT_EQ(run.status, 0) << run.out;
    const auto s = run.states();
    ASSERT_EQ(s.size(), 2u) << run.out;
    EXPECT_NE(s[0].find("boxes: 1"), std::string::npos) << s[0];
    EXPECT_NE(s[1].find("boxes: 0"), std::string::npos) << s[1];
    EXPECT_NE(s[1].find("scene: own tower"), std::string::npos) << s[1];
}

INSTANTIATE_TEST_SUITE_P(
    MainUi, BoxesOpenAndClose,
    ::testing::Values(BoxCase{"settings", {"tap btn_menu", "wait 0.5", "tap btn_setBig"}},
                      BoxCase{"profile", {"tap btn_menu", "wait 0.5", "tap btn_ownImformationBig"}},
                      BoxCase{"residents", {"tap btn_menu", "wait 0.5", "tap btn_allEmployee"}},
                      BoxCase{"mall", {"tap btn_menu", "wait 0.5", "tap btn_shopBig"}},
                      BoxCase{"recharge", {"tap diamond"}},
                      BoxCase{"achievements", {"tap btn_menu", "wait 0.5", "tap btn_achievement"}},
                      BoxCase{"tasks", {"tap task_build"}},
                      // No button sends the bag's or the friends' item: sent as the view would.
                      BoxCase{"bag", {"item 11"}}, BoxCase{"friends", {"item 5", "wait 2"}, "tap btn_goHome"}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// Two players on one server, each with a tower uploaded from the settings: one adds the other by
// id through the friends box, both see each other's tower there, visit it and go home unchanged.
TEST_F(PlayThrough, TwoPlayersBecomeFriendsVisitEachOtherAndComeHomeUnchanged) {
    const std::vector<std::string> upload{"tap btn_menu",    "wait 0.5", "tap btn_setBig", "wait 1",
                                          "tap btn_archive", "wait 3",   "tap btn_sure",   "wait 0.5",
                                          "tap CloseButton", "wait 0.5"};
    auto add = [](long long uid) {
        return std::vector<std::string>{"item 5", "wait 2", "tap btn_find", "wait 1", "tap lb_in",
                                        "type " + std::to_string(uid), "tap btn_sure", "wait 3", "dump confirm",
                                        // The notice's one button, on top of the search box's own OK.
                                        "tap btn_sure", "wait 1"};
    };
    // The friend's tower in the friends list, under the friend's id.
    auto visit = [](long long uid) {
        return std::vector<std::string>{"tap tower_" + std::to_string(uid),
                                        "wait 1",
                                        "tap btn_enter",
                                        "wait 5",
                                        "state",
                                        "tap btn_friend",
                                        "wait 5",
                                        "state",
                                        "quit"};
    };
    auto script = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> lines;
        for (auto& p : parts) lines.insert(lines.end(), p.begin(), p.end());
        return lines;
    };

    pastTheTutorial("a");
    pastTheTutorial("b");
    if (HasFatalFailure()) return;

    // A: a fifth floor, uploaded.
    const HostOutput a = play(
        "a", "upload", script({{"wait 8", "tap roof", "wait 1", "tap btn_sure", "wait 3"}, upload, {"state", "quit"}}));
    ASSERT_EQ(a.status, 0) << a.out;
    ASSERT_EQ(a.states().size(), 1u) << a.out;
    const std::string towerA = a.states()[0];
    const long long uidA = number(towerA, "uid");
    ASSERT_GT(uidA, 0) << towerA;
    EXPECT_NE(towerA.find("tower: 5 floors"), std::string::npos) << towerA;

    // B: the new game's tower, uploaded; adds A, visits A, goes home.
    const HostOutput b = play("b", "befriend", script({{"wait 8"}, upload, {"state"}, add(uidA), visit(uidA)}));
    if (b.has("box type 1022 is not registered")) GTEST_SKIP() << "the friends box is not in this build";
    ASSERT_EQ(b.status, 0) << b.out;
    EXPECT_TRUE(b.has("Friend added.")) << b.out;
    EXPECT_EQ(server_->count("user.uploadSave", 200), 2);
    EXPECT_EQ(server_->count("friends.addFriend", 200), 1);
    const auto bs = b.states();
    ASSERT_EQ(bs.size(), 3u) << b.out;
    const long long uidB = number(bs[0], "uid");
    EXPECT_GT(uidB, 0) << bs[0];
    EXPECT_NE(uidB, uidA) << "two writable folders are two devices";
    EXPECT_NE(bs[1].find("scene: friend's tower"), std::string::npos) << bs[1];
    EXPECT_EQ(towerOf(bs[1]), towerOf(towerA)) << bs[1];
    // The visit's screen, not the own friends list.
    EXPECT_NE(bs[1].find("visiting: tower_" + std::to_string(uidA) + " "), std::string::npos) << bs[1];
    EXPECT_NE(bs[1].find(", a friend, "), std::string::npos) << bs[1];
    EXPECT_EQ(bs[1].find("friends: "), std::string::npos) << bs[1];
    EXPECT_NE(bs[2].find("friends: 1 (tower_" + std::to_string(uidA)), std::string::npos) << bs[2];
    EXPECT_EQ(bs[2].find("visiting: "), std::string::npos) << bs[2];
    EXPECT_NE(bs[2].find("scene: own tower"), std::string::npos) << bs[2];
    EXPECT_EQ(towerOf(bs[2]), towerOf(bs[0])) << bs[2];
    EXPECT_EQ(number(bs[2], "uid"), uidB);
    EXPECT_EQ(number(bs[2], "gold"), number(bs[0], "gold"));

    // A: adding B again is refused, as they are friends already; A visits B.
    const HostOutput again =
        play("a", "visit", script({{"wait 8", "state"}, add(uidB), {"tap btn_cancel", "wait 1"}, visit(uidB)}));
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_TRUE(again.has("You are already friends.")) << again.out;
    EXPECT_EQ(server_->count("friends.addFriend", 200), 1);
    const auto as = again.states();
    ASSERT_EQ(as.size(), 3u) << again.out;
    EXPECT_EQ(towerOf(as[0]), towerOf(towerA)) << as[0];
    EXPECT_NE(as[1].find("scene: friend's tower"), std::string::npos) << as[1];
    EXPECT_EQ(towerOf(as[1]), towerOf(bs[0])) << as[1];
    EXPECT_NE(as[2].find("scene: own tower"), std::string::npos) << as[2];
    EXPECT_EQ(towerOf(as[2]), towerOf(towerA)) << as[2];
    EXPECT_EQ(number(as[2], "uid"), uidA);
}

// A floor bought in the last moment before quitting, before any auto-save tick, is there at the
// next launch: the game stores on its way out.
TEST_F(PlayThrough, AChangeJustBeforeQuittingIsThereAtTheNextLaunch) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    const HostOutput first = play("a", "buy", {"wait 8", "tap roof", "wait 1", "tap btn_sure", "state", "quit"});
    ASSERT_EQ(first.status, 0) << first.out;
    ASSERT_EQ(first.states().size(), 1u) << first.out;
    const std::string bought = first.states()[0];
    ASSERT_NE(bought.find("tower: 5 floors"), std::string::npos) << bought;

    const HostOutput next = play("a", "again", {"wait 8", "state", "quit"});
    ASSERT_EQ(next.status, 0) << next.out;
    ASSERT_EQ(next.states().size(), 1u) << next.out;
    EXPECT_EQ(towerOf(next.states()[0]), towerOf(bought));
    EXPECT_EQ(number(next.states()[0], "gold"), number(bought, "gold"));
}

// The tutorial's first steps pause the game's timers. With the friends box opened over them, the
// sign-in's server id, and once the box is closed the next tutorial step, are each stored within a
// second: the backup, which only a second store makes, holds the first.
TEST_F(PlayThrough, TheGameIsSavedWhileTheTutorialPausesItsTimers) {
    const HostOutput run = play("a", "paused",
                                {"wait 5", "item 5", "wait 1", "state", "tap btn_goHome", "wait 1", "tap textbox_npc",
                                 "wait 2", "state", "quit"});
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.states().size(), 2u) << run.out;
    const long long uid = number(run.states()[0], "uid");
    ASSERT_GT(uid, 0) << run.states()[0];
    EXPECT_NE(run.states()[1].find("tutorial: sequence 1 at step 2 running"), std::string::npos) << run.states()[1];
    ASSERT_TRUE(std::filesystem::exists(player("a") / "qv.t2")) << "stored twice while paused";
    editSave(player("a"), [&](rapidjson::Document& doc) {
        ASSERT_TRUE(doc.HasMember("user") && doc["user"].HasMember("uid"));
        EXPECT_EQ(doc["user"]["uid"].GetInt64(), uid);
    });
}

// A step of the new game's first tutorial that pauses the game's timers, reached by following the
// tutorial, with the friends list opened over it; then the taps that take the player on: the step
// waits under the list, which is closed, and the player follows the rest of the sequence, which
// decorates the empty floor.
struct PausedStep {
    const char* name;
    int step;
};

void PrintTo(const PausedStep& c, std::ostream* os) { *os << c.name; }

class BoxOverAPausedStep : public PlayThrough, public ::testing::WithParamInterface<PausedStep> {};

// The tutorial gives the timers back while the list covers its step, keeps the step for when it
// goes and gives the timers back once the sequence ends: the decoration runs, and what the game did
// is there at the next launch.
TEST_P(BoxOverAPausedStep, LetsTheGameGoOnAndBeSavedOnceTheStepGoes) {
    const PausedStep& c = GetParam();
    std::vector<std::string> lines{"wait 8"};
    for (int i = 1; i < c.step; ++i) lines.insert(lines.end(), {"tapguide", "wait 2"});
    lines.insert(lines.end(), {"item 5", "wait 2", "state", "tap btn_goHome", "wait 2", "state"});
    // The sequence's last tap, the confirmation, is the fifth; its praise moves on in 3 s.
    for (int i = c.step; i <= 5; ++i) lines.insert(lines.end(), {"tapguide", "wait 2"});
    lines.insert(lines.end(), "wait 2");
    lines.insert(lines.end(), {"wait 1", "state", "wait 30", "state", "quit"});
    const HostOutput run = play("p", c.name, lines);
    ASSERT_EQ(run.status, 0) << run.out;
    const auto s = run.states();
    ASSERT_EQ(s.size(), 4u) << run.out;
    const std::string paused = "tutorial: sequence 1 at step " + std::to_string(c.step) + " running";
    EXPECT_NE(s[0].find(paused), std::string::npos) << s[0];
    EXPECT_NE(s[0].find("1022 friends"), std::string::npos) << s[0];
    EXPECT_NE(s[1].find(paused), std::string::npos) << "the step under the list is kept: " << s[1];
    EXPECT_EQ(s[1].find("1022 friends"), std::string::npos) << s[1];
    EXPECT_NE(s[2].find("boxes: 0"), std::string::npos) << s[2];
    EXPECT_EQ(s[2].find("tutorial: sequence 1 "), std::string::npos) << "the pausing sequence went: " << s[2];
    const std::string decorating = "decorating 50001 -> 10001, ";
    ASSERT_EQ(floorLine(s[2], 4).rfind(decorating, 0), 0u) << s[2];
    ASSERT_EQ(floorLine(s[3], 4).rfind(decorating, 0), 0u) << s[3];
    const long long started = number(floorLine(s[2], 4), "10001,");
    const long long later = number(floorLine(s[3], 4), "10001,");
    EXPECT_LT(later, started) << "the decoration runs: " << floorLine(s[2], 4) << " then " << floorLine(s[3], 4);

    const HostOutput next = play("p", std::string(c.name) + "-next", {"wait 2", "state", "quit"});
    ASSERT_EQ(next.status, 0) << next.out;
    ASSERT_EQ(next.states().size(), 1u) << next.out;
    const std::string again = next.states()[0];
    EXPECT_EQ(number(again, "gold"), number(s[3], "gold")) << again;
    EXPECT_EQ(number(again, "uid"), number(s[3], "uid")) << again;
    const std::string floor = floorLine(again, 4);
    EXPECT_TRUE(floor.rfind(decorating, 0) == 0 || floor.rfind("shop 10001", 0) == 0) << again;
    // Game time runs faster here than the clock the time away is read from: the next launch is at
    // least as far on as the run was when it was last stored, so further than the start.
    if (floor.rfind(decorating, 0) == 0) {
        EXPECT_LT(number(floor, "10001,"), started) << again;
    }
}

INSTANTIATE_TEST_SUITE_P(FirstTutorial, BoxOverAPausedStep,
                         ::testing::Values(PausedStep{"welcome", 1}, PausedStep{"empty_floor", 2},
                                           PausedStep{"shop_type", 3}, PausedStep{"shop", 4}, PausedStep{"confirm", 5}),
                         [](const ::testing::TestParamInfo<PausedStep>& info) { return std::string(info.param.name); });

// Both save files damaged: the new game says the save was kept aside, offers the account's save
// from the server, and the restored tower is stored at once; the new game uploaded nothing.
TEST_F(PlayThrough, AnUnreadableSaveIsKeptAsideAndTheServersCopyRestored) {
    const std::vector<std::string> upload{"tap btn_menu",    "wait 0.5", "tap btn_setBig", "wait 1",
                                          "tap btn_archive", "wait 3",   "tap btn_sure",   "wait 0.5",
                                          "tap CloseButton", "wait 0.5"};
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    std::vector<std::string> lines{"wait 8", "tap roof", "wait 1", "tap btn_sure", "wait 3"};
    lines.insert(lines.end(), upload.begin(), upload.end());
    lines.insert(lines.end(), {"state", "quit"});
    const HostOutput first = play("a", "upload", lines);
    ASSERT_EQ(first.status, 0) << first.out;
    ASSERT_EQ(first.states().size(), 1u) << first.out;
    const std::string uploaded = first.states()[0];
    ASSERT_NE(uploaded.find("tower: 5 floors"), std::string::npos) << uploaded;
    ASSERT_EQ(server_->count("user.uploadSave", 200), 1);

    for (const char* name : {"qv.t1", "qv.t2"}) std::ofstream(player("a") / name, std::ios::trunc) << "damaged";
    const HostOutput restored =
        play("a", "restore",
             {"wait 8", "state", "tap btn_sure", "wait 3", "state", "tap btn_sure", "wait 8", "state", "quit"});
    ASSERT_EQ(restored.status, 0) << restored.out;
    const auto states = restored.states();
    ASSERT_EQ(states.size(), 3u) << restored.out;
    // The start-up waits on the notice, then on the offer.
    EXPECT_NE(states[0].find("boxes: 1"), std::string::npos) << states[0];
    EXPECT_NE(states[1].find("boxes: 1"), std::string::npos) << states[1];
    EXPECT_TRUE(restored.has("save restored from the server")) << restored.out;
    EXPECT_EQ(towerOf(states[2]), towerOf(uploaded)) << states[2];
    EXPECT_EQ(number(states[2], "uid"), number(uploaded, "uid"));
    EXPECT_EQ(server_->count("user.uploadSave", 200), 1) << "the new game never replaced the server's save";
    EXPECT_TRUE(std::filesystem::exists(player("a") / "qv.t1.bad"));

    // Offline at once: the restored tower is the one stored.
    const std::filesystem::path offline = player("a");
    const HostOutput next =
        e2e::runHost(offline, e2e::writeScript(offline, "a-next", {"wait 8", "state", "quit"}), "none");
    ASSERT_EQ(next.status, 0) << next.out;
    ASSERT_EQ(next.states().size(), 1u) << next.out;
    EXPECT_EQ(towerOf(next.states()[0]), towerOf(uploaded));
}

// A resource update whose resident table lost the starting avatar that the packaged system table
// names (the error arises in a packaged file): the launch sets every downloaded table aside, renamed
// beside itself, loads the packaged set and goes on to the running tower; the next launch finds
// nothing left to refuse.
TEST_F(PlayThrough, ADownloadedSetWithABrokenReferenceIsSetAsideAndTheLaunchGoesOn) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    const std::filesystem::path tables = player("a") / "updateRes" / "configures";
    std::filesystem::create_directories(tables);
    auto download = [&](const std::string& file, const downloads::Edit& edit) {
        downloads::storeEdited(tables, std::string(WARELOFT_SOURCE_DIR) + "/data/configures", file, edit);
    };
    download("config_resident.json", [](rapidjson::Document& doc) { ASSERT_TRUE(doc.RemoveMember("20001")); });
    download("config_shop.json", [](rapidjson::Document& doc) { doc["1"]["301"]["cost"].SetInt(1); });
    if (HasFatalFailure()) return;

    const HostOutput run = play("a", "refused", {"wait 8", "state", "quit"});
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.states().size(), 1u) << run.out;
    const std::string state = run.states()[0];
    EXPECT_NE(state.find("(all steps)"), std::string::npos) << state;
    EXPECT_NE(state.find("scene: own tower"), std::string::npos) << state;
    EXPECT_NE(state.find("tower: 4 floors"), std::string::npos) << state;
    std::size_t refusals = 0;
    for (auto at = run.out.find("downloaded tables set aside"); at != std::string::npos;
         at = run.out.find("downloaded tables set aside", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 1u) << run.out;
    EXPECT_TRUE(run.has("downloaded tables set aside (2 of 2 files")) << run.out;
    EXPECT_TRUE(run.has("config_system.json")) << "the error arose in the packaged system table";
    for (const char* file : {"config_resident.json", "config_shop.json"}) {
        EXPECT_FALSE(std::filesystem::exists(tables / file)) << file;
        EXPECT_TRUE(std::filesystem::exists(tables / (std::string(file) + ".refused"))) << file;
    }

    const HostOutput again = play("a", "again", {"wait 8", "state", "quit"});
    ASSERT_EQ(again.status, 0) << again.out;
    ASSERT_EQ(again.states().size(), 1u) << again.out;
    EXPECT_NE(again.states()[0].find("scene: own tower"), std::string::npos) << again.out;
    EXPECT_FALSE(again.has("downloaded tables set aside")) << again.out;
    EXPECT_EQ(towerOf(again.states()[0]), towerOf(state));
}

// The tutorial a new game starts with, followed the way a player follows it: each of its taps goes
// where the overlay points, and the game in between is played by taps too. The save is given gold and
// the warehouse's materials between two runs, as if the player had played a while; the second run
// follows the roof and the warehouse.
TEST_F(PlayThrough, ANewGameFollowsItsTutorialWhereTheOverlayPoints) {
    const HostOutput start = play("t", "tutorial-start.txt");
    ASSERT_EQ(start.status, 0) << start.out;
    EXPECT_FALSE(start.has("nothing took it")) << start.out;
    const auto s = start.states();
    ASSERT_EQ(s.size(), 5u) << start.out;
    auto tutorial = [](const std::string& block) {
        const auto at = block.find("tutorial: ");
        return at == std::string::npos ? std::string() : block.substr(at, block.find('\n', at) - at);
    };
    const long long sequences = number(tutorial(s[0]), "of");
    ASSERT_GT(sequences, 4) << s[0];
    auto usedUp = [&](int n) {
        return ", " + std::to_string(n) + " of " + std::to_string(sequences) + " sequences used up";
    };
    EXPECT_EQ(tutorial(s[0]), "tutorial: sequence 1 at step 1 running" + usedUp(0)) << s[0];
    EXPECT_EQ(floorLine(s[0], 4), "rough 40001") << s[0];
    // The praise shows once the decoration runs.
    EXPECT_EQ(floorLine(s[1], 4).rfind("decorating 50001 -> 10001, ", 0), 0u) << s[1];
    EXPECT_EQ(tutorial(s[1]), "tutorial: sequence 1 at step 6 running" + usedUp(0)) << s[1];
    EXPECT_EQ(tutorial(s[2]), "tutorial: none running" + usedUp(2)) << s[2];
    EXPECT_EQ(floorLine(s[3], 4).rfind("shop 10001, level 1, workers 1, selling (", 0), 0u) << s[3];
    EXPECT_EQ(tutorial(s[3]), "tutorial: none running" + usedUp(3)) << s[3];
    EXPECT_EQ(floorLine(s[4], 4), "shop 10001, level 1, workers 1, ready") << s[4];
    EXPECT_EQ(tutorial(s[4]), "tutorial: none running" + usedUp(4)) << s[4];
    // Each sequence ended by its own last step, not dismissed by what the tap led to.
    for (int id = 1; id <= 4; ++id) {
        EXPECT_TRUE(start.has("\"eventId\":\"" + std::to_string(40000 + id) + "\"")) << "sequence " << id;
    }

    editSave(player("t"), [](rapidjson::Document& doc) {
        auto& resources = doc["user"]["resources"];
        auto& a = doc.GetAllocator();
        resources["2001"].SetInt64(60000);
        for (const char* stuff : {"1001", "1002", "1003"}) {
            if (resources.HasMember(stuff)) resources.RemoveMember(stuff);
            resources.AddMember(rapidjson::Value(stuff, a), rapidjson::Value(2), a);
        }
    });
    if (HasFatalFailure()) return;
    const HostOutput floors = play("t", "tutorial-floors.txt");
    ASSERT_EQ(floors.status, 0) << floors.out;
    EXPECT_FALSE(floors.has("nothing took it")) << floors.out;
    const auto f = floors.states();
    ASSERT_FALSE(f.empty()) << floors.out;
    for (int id : {5, 7}) {
        EXPECT_TRUE(floors.has("\"eventId\":\"" + std::to_string(40000 + id) + "\"")) << "sequence " << id;
    }
    const std::string& last = f.back();
    EXPECT_NE(last.find("tower: 5 floors"), std::string::npos) << last;
    EXPECT_EQ(tutorial(last), "tutorial: none running" + usedUp(6)) << last;
}

}  // namespace
