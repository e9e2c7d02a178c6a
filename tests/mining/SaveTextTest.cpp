/*
 * Loads a series of saves into the models and checks that the text written straight from them
 * equals the text of the document built from the same models. The text is then read back, compared
 * with that document, loaded again and written once more, so a value lost or changed on the way
 * shows up. Models keeps its state statically, so each Models::init replaces what the previous
 * case left. A further test registers a member model that writes nothing and checks that both
 * outputs leave its key out.
 */
#include <gtest/gtest.h>

#include <string>

#include "MiningFixture.h"
#include "kit/JsonLoader.h"
#include "player/Models.h"

namespace {

// Members put over the new-game save (a null removes one); each case a tower the writer must give
// exactly as a document of the same models would be written.
struct Case {
    const char* name;
    // Comma-separated JSON members without the outer braces, which save() adds. An empty string
    // leaves the new-game save as it is; nullptr selects kEveryFloorKind and kResidents joined,
    // since two pointers can't be pasted together like adjacent literals.
    const char* members;
};

// Covers a resident with a house, one with a shop post, one with neither, and two waiting in the
// queue.
constexpr const char* kResidents = R"("hr":{"residents":{"10001":{"cfgId":10001,"houseNumber":3,"houseIndex":0},)"
                                   R"("10002":{"cfgId":10002,"shopNumber":6,"shopIndex":1},"10003":{"cfgId":10003}},)"
                                   R"("employingResidents":[{"cfgId":10004},{"cfgId":10005}]})";

// Seats are saved in two shapes: vips and employers are arrays, workers an object keyed by slot
// number, and a null marks an empty seat in both. The seated ids 10001 to 10003 are residents in
// kResidents, so the joined case has both sides of each link.
constexpr const char* kEveryFloorKind =
    R"("building":{"roofId":2,"basementId":1,"elevator":{"level":2,"finishedCount":1,"generateLeftTime":17},)"
    R"("floors":[{"number":1,"cfgId":60001,"isActivated":true,"level":1},)"
    R"({"number":2,"cfgId":70001,"isActivated":true,"vips":[null,10003],"isAvailabable":true},)"
    R"({"number":3,"cfgId":20001,"isActivated":true,"employers":[10001,null]},)"
    R"({"number":4,"cfgId":40001,"isActivated":false},)"
    R"({"number":5,"cfgId":50001,"isActivated":true,"costTime":100,"totalTime":7300,"targetFloorCfgId":10002,)"
    R"("floorTotal":3},)"
    R"({"number":6,"cfgId":10001,"isActivated":true,"workers":{"0":null,"1":10002},"orderRoot":)"
    R"({"sellReceiveGoldCount":50,"sellCostGoodsCount":7,"sellCostTime":3,"sellTotalTime":60},"shopLv":2,)"
    R"("shopPropLv":[1,0]},)"
    R"({"number":7,"cfgId":10005,"isActivated":true,"workers":{"0":null,"1":null}}],"floorTotal":7})";

constexpr const char* kMining =
    R"("mining":{"deep":42,"miners":[null,{"score":9,"residentCount":3,"dreamJobCount":1,)"
    R"("profile":{"cfgId":10002,"name":"Ann \"the\" \\ miner","decorations":{}},"roofId":2,"uid":123456,)"
    R"("finishedAchievementCount":4,"version":102,"deep":77,"expire":1700003600}],"leaveTime":1699990000,)"
    R"("sinew":3,"sinewRecoverLeftSecond":120},"tools":[{"level":3,"id":1002}])";

// The finishedCount lists have one, none and three entries, with the largest int and a negative
// among them. Keys such as "14" before "2" are in string order, not number order.
constexpr const char* kProgressAndShop =
    R"("achievement":{"11":{"state":0,"progress":2,"cfgId":1102,"finishedCount":[7]},)"
    R"("12":{"state":1,"progress":1,"cfgId":1201,"finishedCount":[2147483647]},)"
    R"("13":{"state":2,"progress":3,"cfgId":1303,"finishedCount":[-5]},"14":{"state":3,"progress":0,)"
    R"("cfgId":1400,"finishedCount":[]},"2":{"state":0,"progress":9,"cfgId":2004,"finishedCount":[1,2,3]}},)"
    R"("guideStep":{"steps":{"1":{"cfgId":1,"repeat":0},"2":{"cfgId":2,"repeat":1},"99":{"cfgId":99,"repeat":2}},)"
    R"("execCfgId":1},)"
    R"("mall":{"isPurchasedNoviceGift":true,"payTs":{"3":1700000000,"12":9223372036854775807},)"
    R"("grantedOrders":["order-1","q\"\\\u00e9\u2028"]},)"
    R"("ads":{"last_day":1700000000,"total":{"101":4,"102":2147483647},)"
    R"("last_ts":{"101":1699999999,"7":9223372036854775807},"day_count":{"101":2},"item":{"1":1}})";

// The new game must stay first, because the second test takes it as kCases[0]. The goods value
// 9007199254740993 is 2^53 + 1, which a double would round to ...992, while the next case gives
// goods a fraction.
const Case kCases[] = {
    {"the new game", ""},
    {"an empty tower", R"("building":{"roofId":0,"basementId":0,"floors":[],"floorTotal":0})"},
    {"every floor kind", kEveryFloorKind},
    {"residents in beds, posts and the hiring queue", kResidents},
    {"floors and residents", nullptr},
    {"the largest values",
     R"("building":{"roofId":2147483647,"basementId":0,"elevator":{"level":1,"finishedCount":0,)"
     R"("generateLeftTime":9223372036854775807},"floors":[{"number":1,"cfgId":10001,"isActivated":true,)"
     R"("workers":{"0":null,"1":null},"orderRoot":{"sellReceiveGoldCount":9223372036854775807,)"
     R"("sellCostGoodsCount":9223372036854775807,"sellCostTime":9223372036854775807,)"
     R"("sellTotalTime":9223372036854775807}},{"number":2,"cfgId":50001,"isActivated":true,)"
     R"("costTime":9223372036854775807,"totalTime":9223372036854775807,"targetFloorCfgId":10002,)"
     R"("floorTotal":3}],"floorTotal":2},)"
     R"("user":{"latestPlayTime":1700000000,"playedTime":9223372036854775807,"goods":9007199254740993,)"
     R"("isEnableNotice":false,"uid":2147483647,"miningGuidFished":true,"resources":{"2001":9223372036854775807,)"
     R"("3001":0},"payCount":{"7":2147483647},"dailyRewardLast":-9223372036854775808,"dailyRewardCounts":-1})"},
    {"strings that need escapes",
     R"("user":{"latestPlayTime":0,"playedTime":0,"goods":1.5,"isEnableNotice":true,"uid":0,)"
     R"("miningGuidFished":false,"profile":{"cfgId":10001,"name":"q\"b\\s/\u0001\t\n\u007f é 𝄞 </x>\u2028",)"
     R"("decorations":{"0":101}},"resources":{},"payCount":{},"dailyRewardLast":0,"dailyRewardCounts":0})"},
    {"the mining pit", kMining},
    {"achievements, the tutorial, the mall and the ads", kProgressAndShop},
    {"members of a newer program",
     R"("zzz":{"n":null,"t":true,"f":false,"d":1.5,"e":1e300,"tiny":5e-324,"neg":-0.0,)"
     R"("u":18446744073709551615,"i":-9223372036854775808,"s":"a\u0000b\"\\\u001f","a":[[],{},[1,[2]]]},)"
     R"("mall":{"x":[1,2,3]},"guideStep":[1,2],"achievement":{"30":{"state":2}},"": "an empty name")"},
};

class SaveTextTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        miningtest::useDataSetDefaultMiner();
        registerMining();
    }

    // The new-game save with the case's members put over it.
    std::unique_ptr<rapidjson::Document> save(const Case& c) {
        // Read afresh for each case, so members put in by one case can't reach the next.
        auto doc = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        auto& a = doc->GetAllocator();
        const std::string members =
            c.members ? std::string(c.members) : std::string(kEveryFloorKind) + "," + kResidents;
        auto extra = gamedata::parse("{" + members + "}");
        // An ASSERT_ can't stand here, as it returns without a value and this function returns
        // one.
        EXPECT_FALSE(extra->HasParseError()) << c.name;
        for (auto& m : extra->GetObject()) {
            // AddMember doesn't look for an existing name, so without the removal the object would
            // hold the key twice. For a name the save lacks, such as "zzz", the removal does
            // nothing.
            doc->RemoveMember(m.name);
            // Both name and value are deep-copied into the save's allocator, because extra and its
            // memory are gone when the function returns.
            doc->AddMember(rapidjson::Value(m.name, a), rapidjson::Value(m.value, a), a);
        }
        return doc;
    }
};

// The auto-save writes the text straight from the models; what reads the save as a document
// (a visit keeping the own models, the tests) builds it from the same writer.
TEST_F(SaveTextTest, TheTextIsTheDocumentsTextAndReadsBackToItself) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Models::init(*save(c)));
        const std::string text = Models::getSaveStr();
        auto doc = Models::getSaveDoc();
        // Comparing text also pins the member order and the way numbers and escapes are written.
        EXPECT_EQ(text, JsonLoader::jsonToStr(*doc));
        auto read = JsonLoader::stringToJson(text);
        ASSERT_TRUE(read && read->IsObject()) << text;
        // RapidJSON's == ignores the order of object members, so this checks the values alone.
        EXPECT_TRUE(*read == *doc) << "the document holds what the text says";
        // Loads the parsed text over the models it came from; the string compared below is a copy
        // of its own and stays unchanged.
        ASSERT_TRUE(Models::init(*read));
        EXPECT_EQ(Models::getSaveStr(), text) << "read and written again: the same text";
    }
}

// A member model with nothing to save leaves no key behind it: the text stays JSON, and a kept
// member of that name is not lost.
TEST_F(SaveTextTest, AMemberWithNothingToSaveLeavesNoKey) {
    struct Silent : ModelBaseInfo {};
    // Starts as null so that the check after init proves the registered factory has run and its
    // model was stored here.
    Silent* slot = nullptr;
    ASSERT_TRUE(Models::init(*save(kCases[0])));
    Models::registerMember<Silent>("ads", slot, [](const rapidjson::Value*) { return new Silent(); });
    // Unregisters even when an ASSERT_ leaves the test early. Being declared after slot, it is
    // destroyed first, so the registration ends while slot still exists.
    struct Unregister {
        ~Unregister() { Models::unregisterMember("ads"); }
    } unregister;
    for (const char* members : {"", R"("zzz":1)"}) {
        SCOPED_TRACE(members);
        ASSERT_TRUE(Models::init(*save({"silent", members})));
        ASSERT_NE(slot, nullptr);
        const std::string text = Models::getSaveStr();
        auto read = JsonLoader::stringToJson(text);
        ASSERT_TRUE(read && read->IsObject()) << text;
        EXPECT_FALSE(read->HasMember("ads")) << text;
        EXPECT_EQ(text, JsonLoader::jsonToStr(*Models::getSaveDoc()));
        // *members is the first character: zero for the empty string, so "zzz" must be absent in
        // the first round and present in the second.
        EXPECT_EQ(read->HasMember("zzz"), *members != 0) << text;
    }
}

}  // namespace
