/*
 * Checks how the static Models turn a save document into live models and back into a document, a
 * snapshot and stored files. The tests build the models through load, change them by their own
 * methods, then compare what getSaveDoc, getSnapshot or the save files hold. The models,
 * ModelBaseInfo::_bDirty and the fixture's folder are shared state. A test that watches the
 * auto-save therefore lowers the flag, starts the timer, makes its change and lets
 * gamedata::runSeconds bring the tick, in that order.
 */
#include "SaveFixture.h"

#include "config/Configures.h"
#include "config/SystemCfg.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"
#include "kit/MarketChannelConfMgr.h"
#include "player/BagInfo.h"
#include "player/PlayerStatus.h"
#include "player/ProfileInfo.h"
#include "residents/HumanResourceInfo.h"
#include "tower/HouseInfo.h"
#include "tower/TowerStatus.h"

namespace {

// Gives the names in the order rapidjson stores them, which is the order they were added in.
// Comparing the whole vector thus checks order and duplicates as well as presence.
std::vector<std::string> memberNames(const rapidjson::Value& doc) {
    std::vector<std::string> names;
    for (auto& m : doc.GetObject()) names.emplace_back(m.name.GetString());
    return names;
}

class ModelsSaveTest : public SaveFixture {
protected:
    // ASSERT_TRUE needs a function that returns void; when it fails it ends load, and the calling
    // test runs on.
    void load(const rapidjson::Value& doc) { ASSERT_TRUE(Models::init(doc)); }
};

// Loads, changes, writes, loads what was written and writes again. Equal text after the second
// write shows that neither direction loses or reorders anything, without comparing the models
// field by field.
TEST_F(ModelsSaveTest, EveryModelComesBackEqualAndInTheDocumentsOrder) {
    load(*newGame);
    // Fill the models: resources, a resident in a house bed (the house reads the register, so
    // "hr" must be read before "building").
    Models::user->updateResourceCount({{ResourceId_Gold, 123}, {ResourceId_Diamond, 4}});
    ResidentCfg* cfg = nullptr;
    for (auto& [id, c] : *Configures::residents) {
        // An entry of the table may be null, so c is tested before its random flag is read.
        if (c && c->random) {
            cfg = c;
            break;
        }
    }
    ASSERT_NE(cfg, nullptr);
    // The hire alone must fill a bed: nothing else here assigns one, and the bed is looked for
    // after the reload.
    ASSERT_NE(Models::hr->employTargetCfgResident(cfg), nullptr);
    auto first = Models::getSaveDoc();
    const std::string text = JsonLoader::jsonToStr(*first);

    // The models are built anew here, so the resident is looked up again by id afterwards. cfg
    // belongs to the configuration tables and stays usable.
    load(*first);
    ASSERT_NE(Models::hr->residents.count(cfg->id), 0u);
    bool inBed = false;
    for (FloorInfoBase* f : Models::building->getFloorList()) {
        if (auto* house = dynamic_cast<HouseInfo*>(f)) {
            // Compares addresses, not ids: a house that made its own copy of the resident would
            // fail even with equal data. With residents.count asserted first, two null pointers
            // cannot pass for a match.
            for (ResidentInfo* r : house->getBeds()) inBed = inBed || r == Models::hr->findResident(cfg->id);
        }
    }
    EXPECT_TRUE(inBed) << "the bed points at the registered resident";
    EXPECT_EQ(Models::getSaveStr(), text) << "written, read, written again: the same text";

    const auto names = memberNames(*first);
    EXPECT_EQ(names, (std::vector<std::string>{"items", "user", "hr", "building", "version", "bag"}));
    EXPECT_EQ((*first)["version"].GetInt(), Configures::system->saveVersion);
}

TEST_F(ModelsSaveTest, MembersWithoutAModelAreKeptInTheirPlace) {
    auto doc = std::make_unique<rapidjson::Document>();
    // A deep copy in the document's own allocator: the edits below leave the fixture's newGame
    // alone, and the added values live as long as doc.
    doc->CopyFrom(*newGame, doc->GetAllocator());
    auto& a = doc->GetAllocator();
    // The members go in as zzz, stats, achievement, guideStep and come out as guideStep,
    // achievement, stats, zzz, so the order of reading does not decide the order of writing.
    doc->AddMember("zzz", "from a newer layout", a);
    doc->AddMember("stats", rapidjson::Value(rapidjson::kObjectType), a);
    rapidjson::Value achievement(rapidjson::kObjectType);
    achievement.AddMember("30", rapidjson::Value(rapidjson::kObjectType).AddMember("state", 2, a), a);
    // AddMember moves achievement into doc and leaves the local value null, so it has to be
    // complete by now.
    doc->AddMember("achievement", achievement, a);
    doc->AddMember("guideStep", rapidjson::Value(rapidjson::kArrayType).PushBack(1, a), a);
    load(*doc);

    auto saved = Models::getSaveDoc();
    EXPECT_EQ(memberNames(*saved), (std::vector<std::string>{"items", "user", "hr", "building", "guideStep", "version",
                                                             "achievement", "bag", "stats", "zzz"}));
    EXPECT_EQ(JsonLoader::jsonToStr((*saved)["achievement"]), R"({"30":{"state":2}})");
    EXPECT_FALSE(saved->HasMember("mining")) << "no mining model, no member";
}

// Takes the snapshot of the same models in four states: a new game, with a profile set, on the uc
// channel, and on uc with the tutorial finished.
TEST_F(ModelsSaveTest, TheSnapshotDescribesThePlayer) {
    load(*newGame);
    rapidjson::Document doc;
    rapidjson::Value snap = Models::getSnapshot(doc.GetAllocator());
    EXPECT_EQ(memberNames(snap), (std::vector<std::string>{"score", "version", "residentCount", "dreamJobCount",
                                                           "roofId", "finishedAchievementCount"}))
        << "the new game has no avatar yet";
    EXPECT_EQ(snap["score"].GetInt(), Models::building->getFloorCount());
    EXPECT_EQ(snap["version"].GetInt(), Configures::system->snapshotVersion);
    EXPECT_EQ(snap["roofId"].GetInt(), 0) << "the one roof style there is";

    SystemCfg::UserInitResidentCfg* profileCfg = nullptr;
    for (auto& [gender, list] : Configures::system->userInitResidentIds) {
        // The last list that is not empty wins; which resident it gives does not matter, but
        // front() on an empty list would be undefined.
        if (!list.empty()) profileCfg = list.front();
    }
    ASSERT_NE(profileCfg, nullptr);
    Models::user->setProfile("Ann", profileCfg);
    snap = Models::getSnapshot(doc.GetAllocator());
    ASSERT_TRUE(snap.HasMember("profile"));
    EXPECT_FALSE(snap["profile"].HasMember("collected"));

    auto* channels = QD::MarketChannelConfMgr::getInstance();
    channels->setConfig("market.channel.name", "uc");
    ASSERT_EQ(channels->getMarketChannelName(), "uc");
    snap = Models::getSnapshot(doc.GetAllocator());
    // Six is the count of the members without profile, as listed in the first check. Between this
    // snapshot and the next only the tutorialFinished hook changes, so the hook is what lets the
    // profile in.
    EXPECT_EQ(snap.MemberCount(), 6u) << "on uc the avatar waits for the finished tutorial";
    Models::tutorialFinished = [] { return true; };
    EXPECT_TRUE(Models::getSnapshot(doc.GetAllocator()).HasMember("profile"));
    // The hook is static and the channel manager a singleton: both outlive this test and are put
    // back for the ones that follow.
    Models::tutorialFinished = {};
    channels->clear();
}

TEST_F(ModelsSaveTest, AutoSaveClearsTheFlagOnlyAfterAStoreSucceeded) {
    load(*newGame);
    // Lowered by hand so that whatever loading did to the flag cannot cause the store that the
    // next check rules out.
    ModelBaseInfo::_bDirty = false;
    Models::startAutoSave({});
    gamedata::runSeconds(2);
    EXPECT_FALSE(exists(mainPath())) << "nothing changed, nothing written";

    Models::user->updateResourceCount({{ResourceId_Gold, 5}});
    ASSERT_TRUE(ModelBaseInfo::_bDirty);
    // One write fails, once: the tick that meets it leaves no main file and keeps the flag raised,
    // and the following tick stores.
    engine::test::failNext("write", "qv.t1.tmp");
    {
        engine::test::LogCapture quiet;
        gamedata::runSeconds(1);
    }
    EXPECT_FALSE(exists(mainPath()));
    EXPECT_TRUE(ModelBaseInfo::_bDirty) << "a failed store is tried again";
    gamedata::runSeconds(1);
    EXPECT_FALSE(ModelBaseInfo::_bDirty);
    auto stored = SaveStorage::read(mainPath());
    ASSERT_TRUE(stored);
    EXPECT_EQ(JsonLoader::jsonToStr(*stored), Models::getSaveStr());

    // One change, two ticks: one store (the second would have rotated the first into the backup).
    Models::user->updateResourceCount({{ResourceId_Gold, 5}});
    gamedata::runSeconds(2);
    EXPECT_EQ(JsonLoader::jsonToStr(*SaveStorage::read(mainPath())), Models::getSaveStr());
    EXPECT_EQ(JsonLoader::jsonToStr(*SaveStorage::read(backupPath())), JsonLoader::jsonToStr(*stored));

    Models::clear();
    // Zero means that no auto-save is running; a timer left behind would tick on models that are
    // gone.
    EXPECT_EQ(Models::_nAutoSaveTimer, 0);
}

// "hr" and "user" are read even when missing, so such a save still gets a hire pool and the
// player still receives the warehouse's goods.
TEST_F(ModelsSaveTest, ASaveWithoutHrOrUserBuildsThemAsFromNull) {
    for (const char* missing : {"hr", "user"}) {
        SCOPED_TRACE(missing);
        auto doc = std::make_unique<rapidjson::Document>();
        doc->CopyFrom(*newGame, doc->GetAllocator());
        // RemoveMember tells whether the member was there, so the case cannot pass on a save that
        // lacked it anyway. It fills the gap with the last member, so this load also meets a
        // changed member order.
        ASSERT_TRUE(doc->RemoveMember(missing));
        load(*doc);
        EXPECT_FALSE(Models::hr->hirePool.empty()) << "candidates can be drawn";
        // Read before the post, as a user built from nothing need not hold the new game's goods;
        // only the difference of 10 counts.
        const long goods = Models::user->getResourceCount(ResourceId_Goods);
        NotificationManager::getInstance()
            ->getImpl(WarehouseStatus_Produced)
            ->post(WarehouseStatus_Produced, nullptr, {.goods = 10.0f});
        EXPECT_EQ(Models::user->getResourceCount(ResourceId_Goods), goods + 10) << "the goods reach the player";
    }
}

// Rewards of props only, such as a compensation, are stored like every other change.
TEST_F(ModelsSaveTest, APropsOnlyChangeIsStoredByTheAutoSave) {
    load(*newGame);
    ModelBaseInfo::_bDirty = false;
    Models::startAutoSave({});
    const int prop = Configures::exhibitions->front()->id;
    Models::bag->updateCount({{prop, 2}});
    gamedata::runSeconds(1);
    auto stored = SaveStorage::read(mainPath());
    ASSERT_TRUE(stored) << "the change was stored";
    // The exact text also shows that the new game's bag was empty: with a prop id of 7 it would be
    // [{"id":7,"num":2}].
    EXPECT_EQ(JsonLoader::jsonToStr((*stored)["bag"]), "[{\"id\":" + std::to_string(prop) + ",\"num\":2}]");
}

// The tutorial pauses the game's timers at some steps; the save goes on all the same.
TEST_F(ModelsSaveTest, TheAutoSaveStoresWhileTheGameTimersArePaused) {
    load(*newGame);
    ModelBaseInfo::_bDirty = false;
    Models::startAutoSave({});
    // Paused after startAutoSave, so the auto-save's timer already exists when the game's timers
    // stop.
    TimerManager::getInstance()->pauseAll();
    Models::user->updateResourceCount({{ResourceId_Gold, 5}});
    gamedata::runSeconds(1);
    // Resumed before the checks: a failing ASSERT leaves the test at once and would keep the
    // shared timers paused for later tests.
    TimerManager::getInstance()->resumeAll();
    EXPECT_FALSE(ModelBaseInfo::_bDirty);
    auto stored = SaveStorage::read(mainPath());
    ASSERT_TRUE(stored);
    EXPECT_EQ(JsonLoader::jsonToStr(*stored), Models::getSaveStr());
}

// In these cases letters, digits and the hyphen stay, while other characters become an underscore
// and their two hex digits: "/" is 2f and a space is 20, so "a/b c" gives a_2fb_20c. The
// underscore is escaped as well, which keeps the id "a_2fb" (a_5f2fb) apart from "a/b" (a_2fb).
TEST_F(ModelsSaveTest, MarketIdsBecomeSafeFileNames) {
    struct Case {
        const char* id;
        const char* name;
    };
    const Case cases[] = {{"abcXYZ09-", "abcXYZ09-"},
                          {"../../etc", "_2e_2e_2f_2e_2e_2fetc"},
                          {"a_b", "a_5fb"},
                          {"a/b c", "a_2fb_20c"},
                          {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(Models::safeFileId(c.id), c.name) << c.id;
    EXPECT_EQ(Models::getSaveFilePath(), dir + "qv.t1");
    EXPECT_EQ(Models::getSaveBakFilePath(), dir + "qv.t2");
}

}  // namespace
