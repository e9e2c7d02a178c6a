// A tower save holding one value out of its table's range, launched and played on the host as the
// own save and visited as a friend's: the game keeps running, the value is mended with one log
// line naming its member, and the next store holds the mended value (the own tower, after a
// visit, what it was).
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "PlayThrough.h"

namespace {

using e2e::HostOutput;
using e2e::json;
using e2e::Lines;
using e2e::quote;

rapidjson::Value parsed(const std::string& text, rapidjson::Document::AllocatorType& a) {
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    EXPECT_FALSE(doc.HasParseError()) << text;
    return rapidjson::Value(doc, a);
}

void set(rapidjson::Document& save, const std::string& pointer, const std::string& text) {
    rapidjson::Pointer(pointer.c_str()).Set(save, parsed(text, save.GetAllocator()));
}

// The largest values of the JSON number types the game reads as integers.
const std::string kIntMax = "2147483647";
const std::string kInt64Max = "9223372036854775807";
const std::string kHuge = "1e308";

// A resident that hires at random, housed on floor 3 and staffing the bakery of the fixtures, and a
// VIP guest of the elevator.
constexpr int kResident = 10001;
constexpr int kGuest = 30004;

// The played new game with a fifth floor, so that the elevator draws tasks: rough, or a bakery
// whose seller is the resident housed on floor 3 (ready to sell, or selling), or a decoration.
enum class Tower { Rough, StaffedShop, SellingShop, Decorating };

void buildTower(rapidjson::Document& save, Tower kind) {
    auto& a = save.GetAllocator();
    auto& floors = save["building"]["floors"];
    floors.PushBack(e2e::rough(5, a), a);
    save["building"]["floorTotal"] = 5;
    // Members named by numbers are object members, not array places.
    set(save, "/hr", R"({"residents":{}})");
    if (kind == Tower::Rough) return;
    const std::string id = std::to_string(kResident);
    set(save, "/building/floors/2/employers", "[" + id + ",null]");
    if (kind == Tower::Decorating) {
        set(save, "/hr", R"({"residents":{")" + id + R"(":{"cfgId":)" + id + R"(,"houseNumber":3,"houseIndex":0}}})");
        set(save, "/building/floors/4",
            R"({"number":5,"cfgId":50001,"isActivated":true,"costTime":10,"totalTime":120,"targetFloorCfgId":10002,"floorTotal":3})");
        return;
    }
    set(save, "/hr",
        R"({"residents":{")" + id + R"(":{"cfgId":)" + id +
            R"(,"houseNumber":3,"houseIndex":0,"shopNumber":5,"shopIndex":1}}})");
    set(save, "/building/floors/4",
        R"({"number":5,"cfgId":10001,"isActivated":true,"workers":{"0":null,"1":)" + id +
            R"(},"shopLv":1,"shopPropLv":[0,0,0,0]})");
    if (kind == Tower::SellingShop) {
        set(save, "/building/floors/4/orderRoot",
            R"({"sellReceiveGoldCount":30,"sellCostGoodsCount":10,"sellCostTime":10,"sellTotalTime":100})");
    }
}

// One hostile value: where it goes, what the next store holds (at `storedAt`, when the mend
// moves it elsewhere; "" for a member the store no longer has), and the text of the log line
// that names the mend ("" for a value in range, which no line names).
struct Hostile {
    std::string pointer;
    std::string value;
    std::string stored;
    std::string logged;
    std::string storedAt = {};
};

struct MemberClass {
    const char* name;
    Tower tower;
    std::vector<Hostile> values;
};

// Every member class of the tower's save that selects a record, indexes a table or counts against
// one, with its table's range: the elevator's weight rows have 10 entries and its table 5 levels,
// the warehouse table 10 levels, the bakery 3 levels and 4 exhibition slots of levels 0 to 3; the
// building stages run from 0 to 60, the longest taking 2730 s; the new-game
// house holds 2 to 5 beds and the VIP room 1 to 4 slots.
std::vector<MemberClass> memberClasses() {
    const std::string floor5 = "/building/floors/4";
    const std::string order = floor5 + "/orderRoot";
    const std::string resident = "/hr/residents/" + std::to_string(kResident);
    const std::string rid = std::to_string(kResident);
    return {
        {"ElevatorFinishedCount",
         Tower::Rough,
         {{"/building/elevator/finishedCount", "50", "9", "saved elevator finishedCount 50 out of [0, 9]; set to 9"},
          {"/building/elevator/finishedCount", "-1", "0", "saved elevator finishedCount -1"},
          {"/building/elevator/finishedCount", "0", "0", ""},
          {"/building/elevator/finishedCount", "10", "9", "saved elevator finishedCount 10"},
          {"/building/elevator/finishedCount", kIntMax, "9", "saved elevator finishedCount 2147483647"},
          {"/building/elevator/finishedCount", kHuge, "9", "saved elevator finishedCount 1e+308"}}},
        {"ElevatorLevel",
         Tower::Rough,
         {{"/building/elevator/level", "-1", "1", "saved elevator level -1 not in its table; set to 1"},
          {"/building/elevator/level", "0", "1", "saved elevator level 0"},
          {"/building/elevator/level", "6", "5", "saved elevator level 6 not in its table; set to 5"},
          {"/building/elevator/level", kIntMax, "5", "saved elevator level 2147483647"},
          {"/building/elevator/level", kHuge, "5", "saved elevator level 1e+308"},
          {"/building/elevator/level", "\"3\"", "1", "saved elevator level missing or not a number; set to 1"}}},
        {"WarehouseLevel",
         Tower::Rough,
         {{"/building/floors/0/level", "-1", "1", "saved warehouse level -1"},
          {"/building/floors/0/level", "0", "1", "saved warehouse level 0"},
          {"/building/floors/0/level", "11", "10", "saved warehouse level 11 not in its table; set to 10"},
          {"/building/floors/0/level", kIntMax, "10", "saved warehouse level 2147483647"},
          {"/building/floors/0/level", kHuge, "10", "saved warehouse level 1e+308"}}},
        {"ShopLevel",
         Tower::StaffedShop,
         {{floor5 + "/shopLv", "99", "3", "saved shopLv 99 out of [1, 3]; set to 3"},
          {floor5 + "/shopLv", "-1", "1", "saved shopLv -1"},
          {floor5 + "/shopLv", "0", "1", "saved shopLv 0"},
          {floor5 + "/shopLv", "4", "3", "saved shopLv 4"},
          {floor5 + "/shopLv", kIntMax, "3", "saved shopLv 2147483647"},
          {floor5 + "/shopLv", kHuge, "3", "saved shopLv 1e+308"}}},
        {"ShopExhibitionLevels",
         Tower::StaffedShop,
         {{floor5 + "/shopPropLv", "[-1,0,4,2]", "[0,0,3,2]", "saved shopPropLv 4 out of [0, 3]; set to 3"},
          {floor5 + "/shopPropLv", "[" + kIntMax + "," + kHuge + ",-" + kHuge + ",3]", "[3,3,0,3]",
           "saved shopPropLv -1e+308"},
          {floor5 + "/shopPropLv", "[1,1,1,1,1,1]", "[1,1,1,1]", "shopPropLv holds 6 levels: the first 4 kept"}}},
        {"ShopWorkers",
         Tower::StaffedShop,
         {{floor5 + "/workers", R"({"0":99999,"1":)" + rid + "}", R"({"0":null,"1":)" + rid + "}",
           "workers post 0: resident 99999 not hired"},
          {floor5 + "/workers", R"({"7":)" + rid + "}", R"({"0":null,"1":null})", "workers post \"7\" is no post"},
          {floor5 + "/workers", R"({"0":)" + rid + R"(,"1":)" + rid + "}", R"({"0":)" + rid + R"(,"1":null})",
           "works elsewhere"},
          {floor5 + "/workers", R"({"0":-1,"1":)" + kHuge + "}", R"({"0":null,"1":null})",
           "resident 1e+308 not hired"}}},
        {"SaleTimes",
         Tower::SellingShop,
         // A sale of no time left is finished at once, and the tap on its floor collects it.
         {{order + "/sellTotalTime", "-1", "", "saved sellTotalTime -1 out of [0, 9223372036854775807]; set to 0"},
          {order + "/sellTotalTime", "-" + kHuge, "", "saved sellTotalTime -1e+308"},
          {order + "/sellTotalTime", "0", "", ""},
          // The time run goes on running: the sale's length shows it was read.
          {order + "/sellCostTime", "-" + kInt64Max, "100", "saved sellCostTime -9223372036854775807",
           order + "/sellTotalTime"},
          {order + "/sellCostTime", kHuge, "", "saved sellCostTime 1e+308 out of [0, 9223372036854775807]"}}},
        {"SaleCounts",
         Tower::SellingShop,
         {{order + "/sellReceiveGoldCount", "-1", "0", "saved sellReceiveGoldCount -1"},
          {order + "/sellReceiveGoldCount", "-" + kHuge, "0", "saved sellReceiveGoldCount -1e+308"},
          {order + "/sellReceiveGoldCount", "0", "0", ""},
          {order + "/sellCostGoodsCount", "-" + kInt64Max, "0", "saved sellCostGoodsCount -9223372036854775807"}}},
        {"DecorationTimesAndStage",
         Tower::Decorating,
         // A decoration of no time left is finished at once: the bakery's boutique stands there.
         {{floor5 + "/totalTime", "-1", "10002", "saved decoration totalTime -1", floor5 + "/cfgId"},
          {floor5 + "/totalTime", "2731", "2730", "saved decoration totalTime 2731 out of [0, 2730]; set to 2730"},
          {floor5 + "/totalTime", kHuge, "2730", "saved decoration totalTime 9223372036854775807"},
          {floor5 + "/costTime", "-" + kInt64Max, "120", "saved decoration costTime -9223372036854775807",
           floor5 + "/totalTime"},
          {floor5 + "/floorTotal", "-1", "0", "saved decoration floorTotal -1 not in its table; set to 0"},
          {floor5 + "/floorTotal", kIntMax, "60", "saved decoration floorTotal 2147483647"}}},
        {"HouseBeds",
         Tower::StaffedShop,
         {{"/building/floors/2/employers", "[" + rid + ",99999]", "[" + rid + ",null]", "resident 99999 not hired"},
          {"/building/floors/2/employers", "[null," + rid + "]", "[" + rid + ",null]", ""},
          {"/building/floors/2/employers", "[" + rid + "," + rid + "]", "[" + rid + ",null]", "has a bed already"},
          {"/building/floors/2/employers", "[" + rid + ",null,null,null,null,null,null]",
           "[" + rid + ",null,null,null,null]", "saved house employers 7 out of [0, 5]; set to 5"},
          {"/building/floors/2/employers", "[-1," + kHuge + "]", "[null,null]", "resident -1 not hired"},
          // Fewer beds than the design starts with: its next enlargement costs the first price.
          {"/building/floors/2/employers", "[]", "[]",
           "saved resident " + rid + " houseNumber 3 houseIndex 0 shopNumber 5 shopIndex 1; set to 0 -1 5 1"}}},
        {"VIPRoomSlots",
         Tower::Rough,
         {{"/building/floors/1/vips", "[99999]", "[null]", "resident 99999 not in the resident table"},
          {"/building/floors/1/vips", "[-1]", "[null]", "resident -1 not in the resident table"},
          {"/building/floors/1/vips", "[" + kHuge + "]", "[null]", "resident 1e+308 not in"},
          {"/building/floors/1/vips", "[" + std::to_string(kGuest) + "]", "[" + std::to_string(kGuest) + "]", ""},
          {"/building/floors/1/vips", "[null,null,null,null,null]", "[null,null,null,null]",
           "saved VIP room vips 5 out of [0, 4]; set to 4"}}},
        {"FloorNumbers",
         Tower::StaffedShop,
         {{"/building/floors/2/number", "-1", "3", "saved floor number -1 at place 3; set to 3"},
          {"/building/floors/2/number", "0", "3", "saved floor number 0 at place 3"},
          {"/building/floors/2/number", "6", "3", "saved floor number 6 at place 3"},
          {"/building/floors/2/number", kIntMax, "3", "saved floor number 2147483647 at place 3"},
          {"/building/floors/2/number", kHuge, "3", "saved floor number 2147483647 at place 3"}}},
        {"Basement",
         Tower::Rough,
         {{"/building/basementId", "-1", "0", "saved basementId -1 out of [0, 1]; set to 0"},
          {"/building/basementId", "2", "1", "saved basementId 2"},
          {"/building/basementId", kIntMax, "1", "saved basementId 2147483647"},
          {"/building/basementId", kHuge, "1", "saved basementId 1e+308"}}},
        {"ResidentPlaces",
         Tower::StaffedShop,
         {{resident + "/houseNumber", "4", "3", "saved resident " + rid + " houseNumber 4 houseIndex 0"},
          {resident + "/houseNumber", kHuge, "3", "houseNumber 2147483647"},
          {resident + "/houseIndex", "-1", "0", "houseIndex -1 shopNumber 5"},
          {resident + "/shopNumber", "-" + kIntMax, "5", "shopNumber -2147483647"},
          {resident + "/shopIndex", "7", "1", "shopNumber 5 shopIndex 3; set to 3 0 5 1"}}},
        {"Residents",
         Tower::Rough,
         {{"/hr/residents/99999", R"({"cfgId":99999})", "",
           "saved residents: resident 99999 not in the resident table"},
          {"/hr/residents/1", R"({"cfgId":-1})", "", "saved residents: resident -1 not in the resident table"},
          {"/hr/employingResidents", R"([{"cfgId":)" + kHuge + R"(},{"cfgId":)" + rid + "}]",
           R"([{"cfgId":)" + rid + "}]", "saved employingResidents: resident 2147483647 not in the resident table"}}},
    };
}

std::string label(const MemberClass& c, const Hostile& h) {
    return std::string(c.name) + " " + h.pointer + " = " + h.value;
}

// Taps the house's box open and shut and the fifth floor's open, and plays on.
const Lines kPlay = {"wait 2", "tap floor_3", "wait 2",  "tap CloseButton", "wait 1", "tap floor_5",
                     "wait 2", "state",       "wait 30", "state",           "quit"};

class HostileTowerSave : public e2e::PlayThrough {
protected:
    // The played new game (its tutorial finished) built as KIND, holding the hostile value.
    static rapidjson::Document hostileSave(Tower kind, const Hostile& value) {
        rapidjson::Document save = playedSave();
        buildTower(save, kind);
        set(save, value.pointer, value.value);
        return save;
    }

    // The save enciphered into the player's writable folder, as the game stores it.
    void writeOwnSave(const std::string& who, const rapidjson::Document& save) {
        const std::filesystem::path dir = player(who);
        std::filesystem::create_directories(dir);
        const std::filesystem::path plain = root_ / (who + "-save.json");
        std::ofstream(plain, std::ios::trunc) << json(save);
        ASSERT_EQ(std::system((quote(e2e::kDataTool) + " encipher " + quote(plain.string()) + " " +
                               quote((dir / "qv.t1").string()))
                                  .c_str()),
                  0);
    }

    // The save last stored in the player's folder.
    rapidjson::Document storedSave(const std::string& who) {
        rapidjson::Document doc;
        const std::filesystem::path plain = root_ / (who + "-stored.json");
        EXPECT_EQ(std::system((quote(e2e::kDataTool) + " decipher " + quote((player(who) / "qv.t1").string()) + " " +
                               quote(plain.string()))
                                  .c_str()),
                  0);
        std::ifstream in(plain);
        std::stringstream text;
        text << in.rdbuf();
        doc.Parse(text.str().c_str());
        EXPECT_TRUE(doc.IsObject()) << text.str();
        return doc;
    }

    static std::string member(const rapidjson::Document& doc, const std::string& pointer) {
        const rapidjson::Value* v = rapidjson::Pointer(pointer.c_str()).Get(doc);
        return v ? json(*v) : std::string();
    }

    // The save launched offline as the own save and played for 40 game seconds.
    HostOutput launchOwn(const std::string& who, const rapidjson::Document& save) {
        writeOwnSave(who, save);
        return e2e::runHost(player(who), e2e::writeScript(player(who), who, kPlay), "none");
    }

    // Each value of the class as the own save: it plays on, logs the mend and stores it.
    void playOwn(const MemberClass& c) {
        int n = 0;
        for (const Hostile& h : c.values) {
            SCOPED_TRACE(label(c, h));
            const std::string who = "own" + std::to_string(n++);
            const HostOutput run = launchOwn(who, hostileSave(c.tower, h));
            if (HasFatalFailure()) return;
            ASSERT_EQ(run.status, 0) << run.out;
            const auto states = run.states();
            ASSERT_EQ(states.size(), 2u) << run.out;
            EXPECT_NE(states[1].find("scene: own tower"), std::string::npos) << states[1];
            if (h.logged.empty()) {
                EXPECT_FALSE(run.has("WARN tower: saved")) << run.out;
            } else {
                EXPECT_TRUE(run.has(h.logged)) << run.out;
            }
            const rapidjson::Document stored = storedSave(who);
            EXPECT_EQ(member(stored, h.storedAt.empty() ? h.pointer : h.storedAt), h.stored);
        }
    }

    // Each value of the class as a friend's tower, visited from the friends list: the visit shows
    // it, and back home the own tower is what it was and plays on.
    void visitEach(const MemberClass& c) {
        int n = 0;
        for (const Hostile& h : c.values) {
            SCOPED_TRACE(label(c, h));
            const std::string who = "visitor" + std::to_string(n);
            pastTheTutorial(who);
            if (HasFatalFailure()) return;
            const long long uid = friendOf(who, "Hostile" + std::to_string(n++), [&](rapidjson::Document& save) {
                buildTower(save, c.tower);
                set(save, h.pointer, h.value);
            });
            Lines lines = {"wait 8", "state"};
            for (const std::string& l : visit(uid)) lines.push_back(l);
            for (const char* l : {"wait 30", "state", "tap btn_friend", "wait 5", "wait 20", "state", "quit"})
                lines.push_back(l);
            const HostOutput run = play(who, "visit", lines);
            ASSERT_EQ(run.status, 0) << run.out;
            const auto s = run.states();
            ASSERT_EQ(s.size(), 3u) << run.out;
            EXPECT_NE(s[1].find("visiting: tower_" + std::to_string(uid)), std::string::npos) << s[1];
            EXPECT_NE(s[1].find("tower: 5 floors"), std::string::npos) << s[1];
            EXPECT_NE(s[2].find("scene: own tower"), std::string::npos) << s[2];
            EXPECT_EQ(e2e::towerOf(s[2]), e2e::towerOf(s[0])) << s[2];
        }
    }
};

const MemberClass& memberClass(const char* name) {
    static const std::vector<MemberClass> classes = memberClasses();
    for (const MemberClass& c : classes)
        if (std::string(c.name) == name) return c;
    ADD_FAILURE() << name;
    return classes.front();
}

#define HOSTILE_MEMBER_CLASS(Name)                                                                        \
    TEST_F(HostileTowerSave, Name##InTheOwnSavePlaysOnAndIsStoredMended) { playOwn(memberClass(#Name)); } \
    TEST_F(HostileTowerSave, Name##InAFriendsSaveLeavesTheOwnTowerIntact) { visitEach(memberClass(#Name)); }

HOSTILE_MEMBER_CLASS(ElevatorFinishedCount)
HOSTILE_MEMBER_CLASS(ElevatorLevel)
HOSTILE_MEMBER_CLASS(WarehouseLevel)
HOSTILE_MEMBER_CLASS(ShopLevel)
HOSTILE_MEMBER_CLASS(ShopExhibitionLevels)
HOSTILE_MEMBER_CLASS(ShopWorkers)
HOSTILE_MEMBER_CLASS(SaleTimes)
HOSTILE_MEMBER_CLASS(SaleCounts)
HOSTILE_MEMBER_CLASS(DecorationTimesAndStage)
HOSTILE_MEMBER_CLASS(HouseBeds)
HOSTILE_MEMBER_CLASS(VIPRoomSlots)
HOSTILE_MEMBER_CLASS(FloorNumbers)
HOSTILE_MEMBER_CLASS(Basement)
HOSTILE_MEMBER_CLASS(ResidentPlaces)
HOSTILE_MEMBER_CLASS(Residents)

// The new-game save with a fifth rough floor and an elevator that has finished 50 tasks in a row,
// past its weight rows' 10 entries, played for 600 frames offline: before, the first task drawn
// ended the game, at every launch.
TEST_F(HostileTowerSave, AFinishedCountPastTheWeightRowsPlaysSixHundredFrames) {
    rapidjson::Document save = playedSave();
    auto& a = save.GetAllocator();
    save["building"]["floors"].PushBack(e2e::rough(5, a), a);
    save["building"]["elevator"]["finishedCount"] = 50;
    writeOwnSave("player", save);
    if (HasFatalFailure()) return;
    const HostOutput run = e2e::runHost(
        player("player"), e2e::writeScript(player("player"), "frames", {"wait 10", "state", "quit"}), "none");
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.states().size(), 1u) << run.out;
    EXPECT_NE(run.states()[0].find("scene: own tower"), std::string::npos) << run.out;
    EXPECT_TRUE(run.has("WARN tower: saved elevator finishedCount 50 out of [0, 9]; set to 9")) << run.out;
}

}  // namespace
