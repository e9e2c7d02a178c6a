/*
 * Checks three parts of the player's model: the avatar with its decorations, the bag of
 * exhibitions and the timed item bonuses. Most tests build a model from a table entry or a small
 * JSON save, change it, then compare its getters, its posts and the JSON it writes. PostLog counts
 * the posts made after its construction, and the static ModelBaseInfo::_bDirty tells whether
 * something needs storing, so both are set up just before the step under test. The last tests use
 * the shared Models objects and the ports through which the tower reaches the player.
 */
#include <gmock/gmock.h>

#include <limits>
#include <stdexcept>
#include <vector>

#include "kit/JsonLoader.h"
#include "PlayerFixture.h"
#include "player/PlayerStatus.h"
#include "player/TowerPorts.h"
#include "tower/PlayerAccount.h"
#include "tower/ResidentRegister.h"

using gamedata::PostLog;

namespace {

using ProfileTest = PlayerFixture;
using BagTest = PlayerFixture;
using ItemsTest = PlayerFixture;

}  // namespace

TEST_F(ProfileTest, WritesAndReadsBackItsAvatar) {
    auto* choice = Configures::system->userInitResidentIds.begin()->second.front();
    ProfileInfo p;
    p.initWithConfigure("Dee", choice);
    // The table's last entry. The table must not be empty, since std::prev of an empty container's
    // end is undefined.
    DecorateCfg* extra = std::prev(Configures::decorates->end())->second;
    p.addDecorate(extra, true);
    // The document only lends its allocator. The written values live in that memory, so it has to
    // outlast them.
    rapidjson::Document doc;
    auto written = p.getJsonValue(doc.GetAllocator());
    ProfileInfo back;
    back.initWithJson(*written);
    EXPECT_EQ(back.getName(), "Dee");
    EXPECT_EQ(back.getDecorations(), p.getDecorations());
    EXPECT_EQ(back.getBones(), p.getBones());
    EXPECT_EQ(back.getCollected().size(), p.getCollected().size());
    // The mark of a decoration not yet worn is part of the save, not just the id.
    EXPECT_TRUE(back.getCollected().at(extra->id)->isNew);

    // The short form leaves the collection out, and reading it back gives an empty one instead of
    // failing.
    auto pithy = p.getPithyJsonValue(doc.GetAllocator());
    EXPECT_FALSE(pithy->HasMember("collected"));
    ProfileInfo shortForm;
    shortForm.initWithJson(*pithy);
    EXPECT_TRUE(shortForm.getCollected().empty());
}

TEST_F(ProfileTest, WearingClearsNewFlagsAndSumsBonuses) {
    auto* choice = Configures::system->userInitResidentIds.begin()->second.front();
    ProfileInfo p;
    p.initWithConfigure("Eve", choice);
    DecorateCfg* worn = nullptr;
    // A gold bonus above 0 is needed: with num 0 the sum checked below would look the same as no
    // bonus at all.
    for (auto& [id, d] : *Configures::decorates) {
        if (d->effect == ProfileAdditionType_Gold && d->num > 0) {
            worn = d;
            break;
        }
    }
    ASSERT_NE(worn, nullptr);
    PostLog<ProfileStatus> added({0});
    p.addDecorate(worn, true);
    p.addDecorate(worn, false);  // already collected: flag kept, still posted
    EXPECT_EQ(added.count(0), 2);
    EXPECT_TRUE(p.getCollected().at(worn->id)->isNew);
    // A worn set is keyed by decoration type, so it holds at most one decoration of each type.
    std::map<int, DecorateCfg*> set{{worn->type, worn}};
    EXPECT_THROW(ProfileInfo().updateDecoration(set), std::out_of_range);  // not collected there
    p.updateDecoration(set);
    EXPECT_FALSE(p.getCollected().at(worn->id)->isNew);
    // The sum equals the worn decoration's num alone, so nothing the avatar started with adds to
    // the gold bonus here.
    EXPECT_EQ(p.getDecorationAddition(ProfileAdditionType_Gold), worn->num);
    EXPECT_EQ(p.getDecorationAddition(ProfileAdditionType_Elevator), worn->effect == 5 ? worn->num : 0);
    // The static overload sums a set without any profile, so a choice can be previewed before it
    // is worn. Its result has 6 entries though one decoration is in the set: kinds without a bonus
    // are listed too.
    auto preview = ProfileInfo::getDecorationAddition(set);
    EXPECT_EQ(preview.size(), 6u);
    EXPECT_EQ(preview[ProfileAdditionType_Gold], worn->num);
}

TEST_F(ProfileTest, TheAvatarsBonusesReachTheTower) {
    auto* choice = Configures::system->userInitResidentIds.begin()->second.front();
    user().setProfile("Fay", choice);
    EXPECT_EQ(PlayerAccountPort::get().decorationAddition(ProfileAdditionType_Gold),
              user().getProfile()->getDecorationAddition(ProfileAdditionType_Gold));
    // The port hands out the user's own profile object, not a copy, so the pointers are equal.
    EXPECT_EQ(PlayerAccountPort::get().profile(), user().getProfile());
    EXPECT_EQ(PlayerAccountPort::get().resourceCount(ResourceId_Gold), user().getResourceCount(ResourceId_Gold));
}

TEST_F(BagTest, CountsOnlyExhibitionsAndWritesWhatIsHeld) {
    // The save repeats 900001, holds 900002 with a count of 0 and has 12, which is no exhibition.
    auto doc =
        gamedata::parse(R"([{"id":900001,"num":3},{"id":900001,"num":5},{"id":900002,"num":0},{"id":12,"num":4}])");
    BagInfo bag;
    PostLog<BagStatus> log({0});
    // The flag is static and shared by the models, so it is cleared here to make sure that only
    // the reading could set it.
    ModelBaseInfo::_bDirty = false;
    bag.initWithJson(*doc);
    EXPECT_EQ(log.count(0), 2);
    EXPECT_FALSE(ModelBaseInfo::_bDirty) << "reading a save changes nothing to store";
    // The second entry for 900001 neither adds nor replaces: the count is 3, not 8 or 5.
    EXPECT_EQ(bag.getCount(900001), 3);
    EXPECT_EQ(bag.getCount(12), 0);
    EXPECT_EQ(bag.getProp(12), nullptr);
    // A change to an id that is no exhibition is dropped without an error and without marking the
    // save.
    bag.updateCount({{12, 4}});
    EXPECT_FALSE(ModelBaseInfo::_bDirty) << "no entry of the bag changed";
    // 900001 goes from 3 to 2 and 900002 from 0 to 2. Each change posts once, which brings the log
    // from 2 to 4.
    bag.updateCount({{900001, -1}, {900002, 2}});
    EXPECT_EQ(log.count(0), 4);
    EXPECT_TRUE(ModelBaseInfo::_bDirty) << "a props-only change is stored like any other";
    rapidjson::Document out;
    auto written = bag.getJsonValue(out.GetAllocator());
    // The written text, member order included (RapidJSON's == ignores the order of members).
    EXPECT_EQ(JsonLoader::jsonToStr(*written), R"([{"id":900001,"num":2},{"id":900002,"num":2}])");
    BagInfo empty;
    // Exhibitions with a count of 0 are not written, so an untouched bag gives an empty array.
    EXPECT_EQ(empty.getJsonValue(out.GetAllocator())->Size(), 0u);
    EXPECT_EQ(ExhibitionInfo::getIncome(900001, 0), 0);
    // The income list starts at a count of one: count n reads entry n - 1, and a count of 0 earns
    // nothing.
    EXPECT_EQ(ExhibitionInfo::getIncome(900001, 1), Configures::prop->at(900001)->income.at(0));
    const std::vector<int>& income = Configures::prop->at(900001)->income;
    ASSERT_FALSE(income.empty());
    EXPECT_EQ(ExhibitionInfo::getIncome(900001, static_cast<int>(income.size()) + 1), income.back())
        << "past the list an exhibition keeps its highest income";
}

// The bag finds an entry by a search of its list: every exhibition of the table is found as
// itself, in id order, and an id before, between or past them is not.
TEST_F(BagTest, FindsEveryExhibitionOfTheTableAndNoOtherId) {
    std::vector<int> table;
    // The table is walked in key order, so the ids collected here ascend. The front, back and gap
    // steps below rely on that.
    for (auto& [id, cfg] : *Configures::prop)
        if (ExhibitionInfo::isExhibitionId(id)) table.push_back(id);
    ASSERT_GE(table.size(), 2u) << "the data set has too few exhibitions";
    BagInfo bag;
    std::vector<int> listed;
    for (const ExhibitionInfo& e : bag.getProps()) listed.push_back(e.getId());
    // A new bag already lists every exhibition of the table, held or not.
    EXPECT_EQ(listed, table);
    for (int id : table) {
        SCOPED_TRACE(id);
        PropBaseInfo* prop = bag.getProp(id);
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->getId(), id);
        EXPECT_EQ(prop->getPropCfg(), Configures::prop->at(id));
    }
    std::vector<int> absent = {0, table.front() - 1, table.back() + 1, std::numeric_limits<int>::max()};
    // Takes one id from each gap: neighbours 900001 and 900004 would add 900003. Ids that follow
    // each other directly have nothing between them.
    for (std::size_t i = 1; i < table.size(); ++i)
        if (table[i] - table[i - 1] > 1) absent.push_back(table[i] - 1);
    for (int id : absent) {
        SCOPED_TRACE(id);
        EXPECT_EQ(bag.getProp(id), nullptr);
        EXPECT_EQ(bag.getCount(id), 0);
    }
    // One call changes the last entry and an id just past it. The 9 must not land on the last
    // entry, which a search stopping at the nearest id would do.
    bag.updateCount({{table.back(), 7}, {table.back() + 1, 9}});
    EXPECT_EQ(bag.getCount(table.back()), 7);
    EXPECT_EQ(bag.getProps().back().getCount(), 7) << "the change is the listed entry's";
}

TEST_F(ItemsTest, RunningItemsGiveTheirBonusAndEnd) {
    auto doc = gamedata::parse(R"({"additions":{"1":null,"2":{"lastTime":10,"cfgId":102}},"receivedItems":[103]})");
    ItemsInfo items;
    items.initWithJson(*doc);
    EXPECT_EQ(items.getAddition(ItemAdditionType_SellTime), Configures::items->at(102)->num);
    EXPECT_EQ(items.getAddition(ItemAdditionType_Decoration), 0);
    rapidjson::Document out;
    auto written = items.getJsonValue(out.GetAllocator());
    // All five slots are written, an idle one as null, though the save read above named only two.
    EXPECT_EQ(
        JsonLoader::jsonToStr(*written),
        R"({"additions":{"1":null,"2":{"lastTime":10,"cfgId":102},"3":null,"4":null,"5":null},"receivedItems":[103]})")
        << "the written text, member order included";

    PostLog<ItemsStatus> log({1, 3});
    // lastTime is the time already run, not the time left: at 10 the item has its full time less
    // 10 still to go.
    const int left = Configures::items->at(102)->time - 10;
    // Stops one second short of the end, so no post may come yet. The next second ends the bonus
    // and posts once.
    items.updateWithLeftTime(left - 1);
    EXPECT_EQ(log.count(1), 0);
    items.updateWithLeftTime(1);
    EXPECT_EQ(log.count(1), 1);
    EXPECT_FALSE(items.getIsHaveAddtion(ItemAdditionType_SellTime));

    // A kind outside 1 to 5 and an item the tables lack are skipped, the rest of the member read.
    auto bad = gamedata::parse(
        R"({"additions":{"9":{"lastTime":0,"cfgId":101},"1":{"lastTime":0,"cfgId":99999},"2":{"lastTime":-4,"cfgId":102}},"receivedItems":[99999,103]})");
    ItemsInfo mended;
    EXPECT_NO_THROW(mended.initWithJson(*bad));
    EXPECT_FALSE(mended.getIsHaveAddtion(ItemAdditionType_Decoration));
    ASSERT_TRUE(mended.getIsHaveAddtion(ItemAdditionType_SellTime));
    // The negative lastTime of -4 is taken as 0, and the unknown 99999 is gone from both the slots
    // and the received items.
    EXPECT_EQ(
        JsonLoader::jsonToStr(*mended.getJsonValue(out.GetAllocator())),
        R"({"additions":{"1":null,"2":{"lastTime":0,"cfgId":102},"3":null,"4":null,"5":null},"receivedItems":[103]})");
}

// Every kind of bonus from the first to the last runs in a slot of its own; a kind past either end
// has none, and using an item of such a kind is the data error.
TEST_F(ItemsTest, EachKindRunsInItsOwnSlot) {
    // Warehouse is the last kind, so its value is also the number of kinds.
    const int kinds = ItemAdditionType_Warehouse;
    // The extra entry is for the kind past the end. The vector gets its full size at once because
    // the items keep pointers into it, which growth would break.
    std::vector<ItemCfg> cfgs(static_cast<std::size_t>(kinds) + 1);
    for (int kind = 1; kind <= kinds + 1; ++kind) {
        ItemCfg& cfg = cfgs[static_cast<std::size_t>(kind - 1)];
        cfg.id = 700 + kind;
        cfg.effect = kind;
        // Each kind has its own amount, so a bonus read from the wrong slot shows: kind 3 must
        // give 30.
        cfg.num = 10 * kind;
        cfg.time = 100;
    }
    ItemsInfo items;
    for (int kind = 1; kind <= kinds; ++kind) {
        items.receiveItem(&cfgs[static_cast<std::size_t>(kind - 1)]);
        items.useItem(&cfgs[static_cast<std::size_t>(kind - 1)]);
    }
    for (int kind = 1; kind <= kinds; ++kind) {
        SCOPED_TRACE(kind);
        ItemAddition* running = items.getRunning(ItemAdditionType(kind));
        ASSERT_NE(running, nullptr);
        EXPECT_EQ(running->cfg, &cfgs[static_cast<std::size_t>(kind - 1)]);
        EXPECT_EQ(items.getAddition(ItemAdditionType(kind)), 10 * kind);
    }
    // Asking about a kind out of range is allowed and answers null or 0. Only using such an item
    // throws.
    for (int kind : {-1, 0, kinds + 1}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(items.getRunning(ItemAdditionType(kind)), nullptr);
        EXPECT_EQ(items.getAddition(ItemAdditionType(kind)), 0);
    }
    // The item is received first, so the throw comes from its kind and not from the item being
    // absent.
    items.receiveItem(&cfgs.back());
    EXPECT_THROW(items.useItem(&cfgs.back()), std::out_of_range);

    // Removing one kind must leave the other slots running.
    items.forceRemoveAddition(ItemAdditionType_Gold);
    for (int kind = 1; kind <= kinds; ++kind)
        EXPECT_EQ(items.getIsHaveAddtion(ItemAdditionType(kind)), kind != ItemAdditionType_Gold) << kind;
}

TEST_F(ItemsTest, NoviceItemsEndWithTheirFloorCount) {
    auto doc = gamedata::parse(
        R"({"additions":{"1":{"lastTime":0,"cfgId":101},"2":{"lastTime":0,"cfgId":102},"3":{"lastTime":0,"cfgId":103},"5":{"lastTime":0,"cfgId":105}}})");
    Models::items->initWithJson(*doc);
    EXPECT_TRUE(Models::items->getIsHaveNoviceAddition());
    PostLog<ItemsStatus> log({1, 3});
    Models::items->removeNoviceAddition();
    // Four items run and three of them end, each with its own post, while the list of novice items
    // as a whole posts once. The gold bonus stays.
    EXPECT_EQ(log.count(1), 3);
    EXPECT_EQ(log.count(3), 1);
    EXPECT_TRUE(Models::items->getIsHaveAddtion(ItemAdditionType_Gold));
    EXPECT_FALSE(Models::items->getIsHaveAddtion(ItemAdditionType_Warehouse));
    // Relies on each createRough adding a floor, otherwise the loop would not end.
    while (Models::building->getFloorCount() < Configures::system->noviceItemExpireFloorCount)
        Models::building->createRough();
    EXPECT_FALSE(Models::items->getIsHaveNoviceAddition());
}

TEST_F(PlayerFixture, TheRegistryLinksTheFloorControllersToItsHumanResources) {
    // Takes out the register installed before, so what get() returns below was put there by
    // installTowerPorts.
    ResidentRegisterPort::install(nullptr);
    installTowerPorts();
    const ResidentRegister& residents = ResidentRegisterPort::get();
    EXPECT_EQ(residents.humanResources(), Models::hr);
    // Two null pointers would also pass the comparison above, so the model must exist.
    ASSERT_NE(Models::hr, nullptr);
    EXPECT_EQ(residents.hasIdleResident(), Models::hr->getIsHaveIdelResident());
    // The register stays installed while the models go away: it has to answer null and false
    // instead of reaching into a deleted object.
    Models::clear();
    EXPECT_EQ(residents.humanResources(), nullptr) << "read at each call, never kept";
    EXPECT_FALSE(residents.hasIdleResident());
    EXPECT_FALSE(residents.hasPendingCandidates());
}
