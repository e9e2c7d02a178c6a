/*
 * Runs the save controller against real files in a test folder and checks what reaches the models,
 * the disk and the player. A typical test writes a main, backup or new-game save, launches a
 * controller with init, changes the game, lets simulated seconds pass so the auto-save ticks, and
 * reads the stored file back. The models, the dirty flag, the settings, the file layer and the box
 * controller are global, so files must be in place before a launch, and several tests put back the
 * globals they changed. Later tests use a file layer that can be made to fail and a box controller
 * that opens real boxes, to check the notice about a failing store.
 */
#include "SaveFixture.h"

#include <unistd.h>

#include <iostream>

#include "config/Configures.h"
#include "config/SystemCfg.h"
#include "engine/Director.h"
#include "framework/BoxController.h"
#include "framework/BoxViewBase.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "player/PlayerProgress.h"
#include "player/BagInfo.h"
#include "player/PlayerStatus.h"
#include "tower/FloorInfoBase.h"
#include "tower/TowerStatus.h"
#include "tower/ElevatorInfo.h"
#include "tower/VIPRoomInfo.h"
#include "tower/WarehouseInfo.h"

namespace {

class SaveControllerTest : public SaveFixture {
protected:
    // Loads the own save through the start-up step; true when the step reported ready.
    bool start() {
        // Starts at a value that is not success, so a step that never calls back counts as not
        // ready.
        int result = -1;
        // The callback writes to a local through a reference and the result is read straight
        // after, so start() relies on init calling back before it returns.
        save.init([&](int r) { result = r; });
        return result == 0;
    }
    // Gives the file's raw content, where SaveStorage::read gives a parsed document. This lets a
    // test prove that a file was moved or left alone byte for byte, even when it does not parse.
    std::string bytes(const std::string& path) { return savetest::readFile(path); }

    // Destroyed after TearDown but before the members of SaveFixture. That order matters because
    // destroying a controller stores a pending change, as
    // TheEndOfTheApplicationStoresWhatChangedSinceTheLastTick shows.
    SaveController save;
};

TEST_F(SaveControllerTest, ANewGameStartsFromTheNewGameSaveAtTheCurrentVersion) {
    ASSERT_TRUE(start());
    EXPECT_EQ(save.getLoadedFrom(), SaveController::kNewGameSave);
    ASSERT_NE(Models::user, nullptr);
    EXPECT_EQ(SaveController::saveVersion(*save.getSaveDocument()), Configures::system->saveVersion);
    EXPECT_NE(Models::_nAutoSaveTimer, 0) << "the own save is auto-saved";
    EXPECT_NE(Models::user->getGameTimerId(), 0u);
    ASSERT_NE(Models::building->getElevator(), nullptr);
    EXPECT_NE(Models::building->getElevator()->getTimerId(), 0) << "the elevator's tasks come";
}

// A new game built again follows the new-game save as its file stands and the program's version
// at that launch: a downloaded update may replace the file, a newer table the version.
TEST_F(SaveControllerTest, EachNewGameIsBuiltFromTheNewGameFileAndVersionOfItsLaunch) {
    // Configures::system is shared by the whole program, so its own version is kept here and put
    // back after the last step.
    const int version = Configures::system->saveVersion;
    struct Step {
        const char* what;
        long gold;         // written into the file's gold; 0 leaves the file as it stands
        int versionAhead;  // the program's version past the tables' own
        long expectedGold;
    };
    // Read before any step rewrites the file, so the last step can restore exactly this amount.
    const long packaged = (*newGame)["user"]["resources"]["2001"].GetInt64();
    // The steps depend on their order, because a step with gold 0 inherits the file the one before
    // it left. The third writes 4242, the next three still expect 4242 although the version goes
    // up by one and back, and the last writes the packaged amount again.
    const Step steps[] = {
        {"the packaged file", 0, 0, packaged},
        {"the same file again", 0, 0, packaged},
        {"a file an update replaced", 4242, 0, 4242},
        {"that file again", 0, 0, 4242},
        {"a newer program", 0, 1, 4242},
        {"the program as it was", 0, 0, 4242},
        {"the file put back", packaged, 0, packaged},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.gold != 0) {
            rapidjson::Document changed;
            // Works on a copy, since later steps copy newGame again and need it unchanged.
            changed.CopyFrom(*newGame, changed.GetAllocator());
            changed["user"]["resources"]["2001"] = static_cast<int64_t>(step.gold);
            writeSave(dir + "configures/config_default.json", changed);
        }
        Configures::system->saveVersion = version + step.versionAhead;
        {
            // A controller of its own for each step, so every launch goes through the whole
            // start-up and nothing is carried over from the one before.
            SaveController launch;
            int result = -1;
            launch.init([&](int r) { result = r; });
            ASSERT_EQ(result, 0);
            EXPECT_EQ(launch.getLoadedFrom(), SaveController::kNewGameSave);
            ASSERT_NE(Models::user, nullptr);
            // Gold is checked twice, here in the built models and below in the controller's save
            // document, so neither can follow an older new-game file without the test noticing.
            EXPECT_EQ(Models::user->getResourceCount(ResourceId_Gold), step.expectedGold);
            ASSERT_NE(launch.getSaveDocument(), nullptr);
            EXPECT_EQ(SaveController::saveVersion(*launch.getSaveDocument()), version + step.versionAhead);
            EXPECT_EQ((*launch.getSaveDocument())["user"]["resources"]["2001"].GetInt64(), step.expectedGold);
            // A change to the game is the game's, never the next new game's.
            Models::user->updateResourceCount({{ResourceId_Gold, 1}});
            Models::clear();
        }
        // Without this the next step would load this step's save instead of the new-game file. It
        // comes after the block because a controller that goes away may still store a change.
        std::filesystem::remove(mainPath());
        std::filesystem::remove(backupPath());
    }
    Configures::system->saveVersion = version;
}

TEST_F(SaveControllerTest, UnreadableFilesAreMovedAsideBeforeANewGame) {
    // The two files get different contents, so each .bad file can be traced to the file it came
    // from.
    savetest::writeFile(mainPath(), "garbage one");
    savetest::writeFile(backupPath(), std::string(32, '\x01'));
    engine::test::LogCapture log;
    ASSERT_TRUE(start());
    EXPECT_EQ(save.getLoadedFrom(), SaveController::kNewGameSave);
    EXPECT_EQ(bytes(mainPath() + ".bad"), "garbage one");
    EXPECT_EQ(bytes(backupPath() + ".bad"), std::string(32, '\x01'));
    EXPECT_TRUE(log.contains("moved to"));
    // The new game's saves never touch them.
    Models::user->updateResourceCount({{ResourceId_Gold, 1}});
    // The changes are stored on separate ticks, so the check covers a save written over an earlier
    // one and not just the first store of the new game.
    gamedata::runSeconds(1);
    gamedata::runSeconds(1);
    Models::user->updateResourceCount({{ResourceId_Gold, 1}});
    gamedata::runSeconds(1);
    EXPECT_TRUE(exists(mainPath()));
    EXPECT_EQ(bytes(mainPath() + ".bad"), "garbage one");
}

// A save that reads but cannot be built goes the way of one that cannot be read: the backup, then
// a new game in place of both (which waits for the server's copy), and the notice that ends the
// game only when nothing builds, with every file as it was.
TEST_F(SaveControllerTest, AnOwnSaveThatCannotBeBuiltFallsBackToItsBackupThenToANewGame) {
    auto broken = std::make_unique<rapidjson::Document>();
    broken->CopyFrom(*newGame, broken->GetAllocator());
    // A floor naming a design the tables lack.
    (*broken)["building"]["floors"][0]["cfgId"] = 99999999;
    // The same new game with 777 gold. The amount alone tells whether the backup or the new-game
    // save, which has 1000, was loaded.
    rapidjson::Document backup;
    backup.CopyFrom(*newGame, backup.GetAllocator());
    backup["user"]["resources"]["2001"] = 777;
    engine::test::LogCapture quiet;
    struct Case {
        const char* name;
        bool mainBuilds, backupBuilds, newGameBuilds;
        const char* loadedFrom;  // null: nothing loads
    };
    // The main save is unbuildable in every row, and each row takes away one more fallback. The
    // row that ends the game must stay last: nothing in the loop resets the director's ended flag,
    // and the rows that load expect it to be unset.
    const Case cases[] = {
        {"main unbuildable", false, true, true, "qv.t2"},
        {"both unbuildable", false, false, true, SaveController::kNewGameSave},
        {"nothing builds", false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files left by the row before would decide this row's outcome: an old .bad file would
        // satisfy or spoil the checks below.
        for (const char* leftover : {"qv.t1.bad", "qv.t2.bad", "qv.t1", "qv.t2"})
            std::filesystem::remove(dir + leftover);
        // The setting outlives a launch, so a new game in one row would leave the restore choice
        // pending in the next.
        engine::Settings::instance().remove(SaveController::kKeptAsideSetting);
        writeSave(mainPath(), c.mainBuilds ? backup : *broken);
        writeSave(backupPath(), c.backupBuilds ? backup : *broken);
        // The new-game file is rewritten for each row as well, because the last row has to find
        // even this one unbuildable.
        savetest::writeFile(dir + "configures/config_default.json",
                            savetest::enciphered(c.newGameBuilds ? *newGame : *broken));
        // Taken before the launch, because a launch that falls back moves these files away. The
        // copies are compared with the .bad files, or with the untouched files when nothing loads.
        const std::string mainBefore = bytes(mainPath());
        const std::string backupBefore = bytes(backupPath());
        Models::clear();
        SaveController launch;
        int result = -1;
        launch.init([&](int r) { result = r; });
        if (!c.loadedFrom) {
            EXPECT_NE(result, 0);
            EXPECT_TRUE(engine::Director::instance().hasEnded()) << "no box controller: the notice's OK at once";
            // Gives the auto-save two ticks in which it could wrongly write. After a launch that
            // loaded nothing, both files must keep their bytes and no temporary file may appear.
            gamedata::runSeconds(2);
            EXPECT_EQ(bytes(mainPath()), mainBefore);
            EXPECT_EQ(bytes(backupPath()), backupBefore);
            EXPECT_FALSE(exists(mainPath() + ".bad"));
            EXPECT_FALSE(exists(backupPath() + ".bad"));
            EXPECT_FALSE(exists(dir + "qv.t1.tmp"));
            continue;
        }
        ASSERT_EQ(result, 0);
        // A name beginning with q is a file in the test folder and needs the folder in front;
        // kNewGameSave is compared as it is.
        EXPECT_EQ(launch.getLoadedFrom(), c.loadedFrom[0] == 'q' ? dir + c.loadedFrom : std::string(c.loadedFrom));
        EXPECT_FALSE(engine::Director::instance().hasEnded());
        EXPECT_EQ(bytes(mainPath() + ".bad"), mainBefore) << "kept aside as it was";
        EXPECT_EQ(SaveController::restoreChoicePending(), !c.backupBuilds)
            << "only a new game waits for the server's copy";
        if (!c.backupBuilds) {
            EXPECT_EQ(bytes(backupPath() + ".bad"), backupBefore);
        }
        // The game plays on, and what it stores builds.
        EXPECT_EQ(Models::user->getResourceCount(ResourceId_Gold), c.backupBuilds ? 777 : 1000);
        EXPECT_NE(Models::user->getGameTimerId(), 0u);
        Models::user->updateResourceCount({{ResourceId_Gold, 1}});
        gamedata::runSeconds(2);
        auto stored = SaveStorage::read(mainPath());
        ASSERT_TRUE(stored);
        EXPECT_EQ((*stored)["user"]["resources"]["2001"].GetInt64(), c.backupBuilds ? 778 : 1001);
        // Building models from what was just stored proves that the fallback left a loadable save
        // and did not carry the unknown floor design along.
        EXPECT_TRUE(Models::init(*stored));
    }
    engine::Settings::instance().remove(SaveController::kKeptAsideSetting);
}

TEST_F(SaveControllerTest, VersionsAreMigratedInOrderOrRefused) {
    struct Case {
        const char* name;
        std::function<void(rapidjson::Document&)> version;
        bool loads;
    };
    const Case cases[] =
        {
            {"no version", [](rapidjson::Document& d) { d.RemoveMember("version"); }, true},
            {"text version",
             [](rapidjson::Document& d) {
        // RapidJSON's AddMember does not look for an existing name, so without the removal the
        // document would hold two version members and a lookup would find the old one.
        d.RemoveMember("version");
        d.AddMember("version", "101", d.GetAllocator());
             },
             true},
            {"101",
             [](rapidjson::Document& d) {
        d.RemoveMember("version");
        d.AddMember("version", 101, d.GetAllocator());
             },
             true},
               {"current",
                [](rapidjson::Document& d) {
        d.RemoveMember("version");
        d.AddMember("version", Configures::system->saveVersion, d.GetAllocator());
                },
                true},
        {"newer",
         [](rapidjson::Document& d) {
        d.RemoveMember("version");
        // One past the program's version is the smallest version that must be refused, since the
        // program has no step that leads back from it.
        d.AddMember("version", Configures::system->saveVersion + 1, d.GetAllocator());
         },
         false},
        };
    engine::test::LogCapture quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rapidjson::Document doc;
        doc.CopyFrom(*newGame, doc.GetAllocator());
        c.version(doc);
        // Taken after the row's edit and compared again after the migration, which may change the
        // content but has to leave the version member alone, even when the save is refused.
        const int before = SaveController::saveVersion(doc);
        EXPECT_EQ(SaveController::makeSaveCompatible(doc), c.loads);
        EXPECT_EQ(SaveController::saveVersion(doc), before) << "the next save writes the current version";
    }
}

TEST_F(SaveControllerTest, Version100AchievementsMoveToTheTopAndBadEntriesAreSkipped) {
    auto doc = fixture("save_v100.json");
    ASSERT_TRUE(doc);
    engine::test::LogCapture log;
    SaveController::from100To101(*doc);
    EXPECT_FALSE((*doc)["user"].HasMember("achievement"));
    int count = 0;
    // Counts by walking the members, because HasMember and operator[] stop at the first match and
    // would hide a second achievement member.
    for (auto& m : doc->GetObject()) count += std::string_view(m.name.GetString()) == "achievement";
    EXPECT_EQ(count, 1) << "the stale member is replaced, not doubled";
    // Comparing the whole text pins the order of the entries, the numbers kept as they were and
    // the null inside finishedCount, along with the absence of the skipped entries.
    EXPECT_EQ(JsonLoader::jsonToStr((*doc)["achievement"]),
              R"({"30":{"cfgId":30,"state":2,"finishedCount":[4],"progress":7},)"
              R"("25":{"cfgId":25,"state":0,"finishedCount":[null],"progress":0}})");
    EXPECT_EQ(log.count("skipped"), 3u) << "not an object, no type, a state outside the table";

    // The whole load: a version-100 save on the program's version loads, nothing thrown.
    writeSave(mainPath(), *fixture("save_v100.json"));
    ASSERT_TRUE(start());
    EXPECT_EQ(save.getLoadedFrom(), mainPath());
    auto written = Models::getSaveDoc();
    EXPECT_TRUE(written->HasMember("achievement"));
    EXPECT_EQ((*written)["version"].GetInt(), Configures::system->saveVersion);
}

TEST_F(SaveControllerTest, Version101GetsAFinishedTutorialInPlaceOfAnyOld) {
    // Answers the migration with a tutorial already finished, so the test needs no real player
    // progress. The value is built with the allocator it is handed, as RapidJSON requires for a
    // value that is moved into that document.
    struct FinishedTutorial final : PlayerProgress {
        void decorationsObtained() override {}
        std::optional<rapidjson::Value> finishedTutorial(rapidjson::MemoryPoolAllocator<>& a) override {
            rapidjson::Value guide(rapidjson::kObjectType);
            guide.AddMember("finished", true, a);
            return guide;
        }
        void startRandomTasks() override {}
    };
    auto doc = fixture("save_v101.json");
    ASSERT_TRUE(doc);
    {
        // The replacement is installed only while the migration runs; the block ends before the
        // results are checked.
        PlayerProgressPort::Scoped progress(std::make_unique<FinishedTutorial>());
        ASSERT_TRUE(SaveController::makeSaveCompatible(*doc));
    }
    EXPECT_EQ(JsonLoader::jsonToStr((*doc)["guideStep"]), R"({"finished":true})");
    // Running the step from version 100 on this save would replace its achievement member, so the
    // single entry still being there shows that migration starts at the save's own version.
    EXPECT_EQ((*doc)["achievement"].MemberCount(), 1u) << "the 100 step did not run again";
}

TEST_F(SaveControllerTest, Version101WithoutTheTutorialKeepsItsOwnMember) {
    auto doc = fixture("save_v101.json");
    ASSERT_TRUE(doc);
    // The comparison below needs the member: RapidJSON's operator[] asserts on a name that is not
    // there.
    ASSERT_TRUE(doc->HasMember("guideStep"));
    const std::string before = JsonLoader::jsonToStr((*doc)["guideStep"]);
    // With no tutorial offered there is nothing to put in place, and the migration still has to
    // succeed and keep the old member.
    PlayerProgressPort::Scoped none(std::make_unique<NullPlayerProgress>());
    ASSERT_TRUE(SaveController::makeSaveCompatible(*doc));
    EXPECT_EQ(JsonLoader::jsonToStr((*doc)["guideStep"]), before);
}

// The warehouse produces for the whole time away (level 1: 300 goods an hour, and the new
// game's warehouse item adds half); the time is never counted twice.
TEST_F(SaveControllerTest, TimeAwayIsAppliedOnceAtLoadAndAtTheForeground) {
    auto doc = std::make_unique<rapidjson::Document>();
    doc->CopyFrom(*newGame, doc->GetAllocator());
    (*doc)["user"]["latestPlayTime"] = kStart - 1800;
    (*doc)["user"]["goods"] = 200;
    writeSave(mainPath(), *doc);
    ASSERT_TRUE(start());
    // 300 goods an hour plus half is 450 an hour, so the 1800 seconds away bring 225 on top of the
    // 200 in the save.
    EXPECT_EQ(Models::user->getResourceCount(ResourceId_Goods), 425);
    // Moving the play time up to now is what keeps the same half hour from being counted again at
    // the foreground call below.
    EXPECT_EQ(Models::user->getLatestPlayTime(), kStart);
    EXPECT_TRUE(ModelBaseInfo::_bDirty);

    save.applicationWillEnterForeground();
    EXPECT_EQ(Models::user->getResourceCount(ResourceId_Goods), 425) << "no time passed";
    clock().advance(300);
    // 300 seconds at 450 an hour are 37.5 goods, which takes 425 to 462.5 and so to 463.
    save.applicationWillEnterForeground();
    EXPECT_EQ(Models::user->getResourceCount(ResourceId_Goods), 463) << "37.5 rounded up";

    // Stored on the way to the background; loading it again counts nothing more.
    save.applicationDidEnterBackground();
    EXPECT_FALSE(ModelBaseInfo::_bDirty);
    SaveController again;
    // The clock has not moved since the background store, so a second load that counted anything
    // would mean the stored play time was behind the stored goods.
    again.init([](int) {});
    EXPECT_EQ(Models::user->getResourceCount(ResourceId_Goods), 463);
}

// Half an hour away: a decoration of ten minutes finishes during the load, one of an hour has
// run half its time and goes on counting every second.
TEST_F(SaveControllerTest, DecorationsAdvanceByTheWholeTimeAway) {
    auto doc = std::make_unique<rapidjson::Document>();
    doc->CopyFrom(*newGame, doc->GetAllocator());
    auto& a = doc->GetAllocator();
    (*doc)["user"]["latestPlayTime"] = kStart - 1800;
    auto& floors = (*doc)["building"]["floors"];
    // Both floors start at cost time 0 and differ only in their total, 600 against 3600 seconds.
    // With 1800 seconds away the first is over its total and the second exactly halfway.
    for (int number : {5, 6}) {
        rapidjson::Value f(rapidjson::kObjectType);
        f.AddMember("number", number, a);
        f.AddMember("cfgId", 50001, a);
        f.AddMember("isActivated", true, a);
        f.AddMember("costTime", int64_t{0}, a);
        f.AddMember("totalTime", int64_t{number == 5 ? 600 : 3600}, a);
        f.AddMember("targetFloorCfgId", 20001, a);
        f.AddMember("floorTotal", 4, a);
        floors.PushBack(f, a);
    }
    (*doc)["building"]["floorTotal"] = 6;
    writeSave(mainPath(), *doc);
    ASSERT_TRUE(start());
    const auto& list = Models::building->getFloorList();
    // Asserted because the checks below index entries 4 and 5, which are floors number 5 and 6.
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[4]->getFloorType(), FloorType_House) << "finished while loading";
    EXPECT_FALSE(list[4]->getIsActivated()) << "waiting for the first tap";
    // The cast gives null if the floor had stopped being a decoration, so it also checks that the
    // longer one did not finish.
    auto* running = dynamic_cast<DecoratingFloorInfo*>(list[5]);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->getCostTime(), 1800);
    gamedata::runSeconds(3);
    EXPECT_EQ(running->getCostTime(), 1803) << "its timer was started";
}

TEST_F(SaveControllerTest, NoTimeAwayForANewGameOrAPlayTimeInTheFuture) {
    // Taken literally, 0 would mean an absence since the start of the clock's time, and kStart +
    // 600 an absence of minus 600 seconds. Neither may change the goods.
    for (int64_t latest : {int64_t{0}, kStart + 600}) {
        auto doc = std::make_unique<rapidjson::Document>();
        doc->CopyFrom(*newGame, doc->GetAllocator());
        (*doc)["user"]["latestPlayTime"] = latest;
        // Calls loadModels directly, so no file and no migration take part and the play time is
        // the only thing that varies.
        ASSERT_TRUE(save.loadModels(*doc, 0));
        EXPECT_EQ(Models::user->getResourceCount(ResourceId_Goods), 200) << latest;
        EXPECT_EQ(Models::user->getLatestPlayTime(), latest);
    }
}

TEST_F(SaveControllerTest, FriendRewardsReachTheBagAndTheSave) {
    // Rewards wait in a setting outside the save until the next load of the own game takes them
    // in.
    engine::Settings::instance().setString("FriendReward", UserInfo::rewardMapToStr({{900001, 2}}));
    auto doc = std::make_unique<rapidjson::Document>();
    doc->CopyFrom(*newGame, doc->GetAllocator());
    (*doc)["user"]["latestPlayTime"] = kStart - 10;
    writeSave(mainPath(), *doc);
    ASSERT_TRUE(start());
    // The load empties the setting so that the same rewards cannot be handed out at a second
    // launch.
    EXPECT_EQ(engine::Settings::instance().getString("FriendReward"), "");
    EXPECT_TRUE(ModelBaseInfo::_bDirty) << "the setting is gone: only the save holds them now";
    gamedata::runSeconds(1);
    EXPECT_FALSE(ModelBaseInfo::_bDirty);
    // Compares the stored file with the models' own text, so nothing that the load changed, the
    // rewards included, is left in memory only.
    EXPECT_EQ(JsonLoader::jsonToStr(*SaveStorage::read(mainPath())), Models::getSaveStr());
}

TEST_F(SaveControllerTest, AVisitRunsTheTowerTimersButNeverSavesAndAFailedVisitGoesHome) {
    ASSERT_TRUE(start());
    Models::user->updateResourceCount({{ResourceId_Gold, 77}});
    const long gold = Models::user->getResourceCount(ResourceId_Gold);

    auto friendSave = std::make_unique<rapidjson::Document>();
    friendSave->CopyFrom(*newGame, friendSave->GetAllocator());
    // The flag is set by the caller before the friend's models are loaded; a visit that fails
    // clears it again, as checked below.
    Models::isVisiting = true;
    ASSERT_TRUE(save.loadFriendModels(*friendSave, 0));
    EXPECT_EQ(Models::_nAutoSaveTimer, 0) << "no auto-save while visiting";
    EXPECT_NE(Models::user->getGameTimerId(), 0u);
    // The visit replaces the global models, so the 77 gold has to be on disk by then. No second
    // has run since the change, so the visit itself must have stored it.
    auto own = SaveStorage::read(mainPath());
    ASSERT_TRUE(own) << "the own change was stored before the visit replaced it";

    // A visited save that cannot be built (a floor of a design the tables lack): home again with a notice.
    const std::string res = gamedata::sourceDir() + "/data/res/img_en";
    engine::Files::instance().setSearchPaths({dir, res, res + "/ui"});
    BoxController box;
    // This visit is to end with a notice, which needs a box controller. It is a local, so the
    // global pointer is cleared before it goes out of scope.
    Controllers::box = &box;
    auto broken = std::make_unique<rapidjson::Document>();
    broken->CopyFrom(*newGame, broken->GetAllocator());
    (*broken)["hr"].SetArray();
    (*broken)["building"]["floors"][2]["cfgId"] = 99999999;
    engine::test::LogCapture quiet;
    // Starts from a visit that is already running, so the own game can only come back from the
    // save stored before the first visit.
    EXPECT_FALSE(save.loadFriendModels(*broken, 0));
    Controllers::box = nullptr;
    EXPECT_FALSE(Models::isVisiting);
    ASSERT_NE(Models::user, nullptr);
    EXPECT_EQ(Models::user->getResourceCount(ResourceId_Gold), gold) << "the own models are back";
    // The timer was 0 during the visit, so a value here shows that the return restarted the
    // auto-save along with the models.
    EXPECT_NE(Models::_nAutoSaveTimer, 0);
    EXPECT_EQ(GameView::getInstance()->getBoxList().size(), 1u) << "notice 10040";
    GameView::getInstance()->removeAllBox();
}

TEST_F(SaveControllerTest, AFailedFirstVisitBringsBackTheOwnModelsWithTheirTimers) {
    ASSERT_TRUE(start());
    // Stores the new game first, so the 5 gold added next is the only change the disk lacks.
    gamedata::runSeconds(1);
    Models::user->updateResourceCount({{ResourceId_Gold, 5}});
    // Makes the store before the visit fail while the game still holds a change. Going home by
    // reading the file would lose that change, so the own models have to be kept in memory.
    engine::test::failNext("write", "qv.t1.tmp");
    const long gold = Models::user->getResourceCount(ResourceId_Gold);

    auto broken = std::make_unique<rapidjson::Document>();
    broken->CopyFrom(*newGame, broken->GetAllocator());
    (*broken)["building"]["floors"][0]["cfgId"] = 99999999;
    Models::isVisiting = true;
    engine::test::LogCapture quiet;
    EXPECT_FALSE(save.loadFriendModels(*broken, 0));
    EXPECT_FALSE(Models::isVisiting);
    EXPECT_EQ(Models::user->getResourceCount(ResourceId_Gold), gold)
        << "the change the failed store missed is still there";
    // The flag must survive the failed store, or the auto-save would see nothing to do and the 5
    // gold would never reach the disk.
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
    // The auto-save runs again and stores it.
    gamedata::runSeconds(1);
    EXPECT_FALSE(ModelBaseInfo::_bDirty);
    auto stored = SaveStorage::read(mainPath());
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["user"]["resources"]["2001"].GetInt64(), gold);
}

TEST_F(SaveControllerTest, ALogoutStoresWhatChangedSinceTheLastTick) {
    ASSERT_TRUE(start());
    // Registers the controller so that Models::clear can reach it to store the pending change. It
    // is unset afterwards because the fixture's controller does not outlive the test.
    Controllers::save = &save;
    Models::user->updateResourceCount({{ResourceId_Gold, 9}});
    const long gold = Models::user->getResourceCount(ResourceId_Gold);
    Models::clear();
    Controllers::save = nullptr;
    // No second was run after the change, so only clearing the models can have written this
    // amount.
    auto stored = SaveStorage::read(mainPath());
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["user"]["resources"]["2001"].GetInt64(), gold);
    EXPECT_FALSE(ModelBaseInfo::_bDirty);
}

// The engine's files, with every write failing while broken is set.
class BreakableFiles final : public engine::ForwardingFileLayer {
public:
    bool broken = false;

    bool write(const std::string& path, std::string_view bytes, bool exclusive, bool sync,
               std::string& error) override {
        if (broken) error = "broken";
        // The short circuit keeps a broken write from reaching the real layer, so the disk stays
        // as it was.
        return !broken && ForwardingFileLayer::write(path, bytes, exclusive, sync, error);
    }
    bool link(const std::string& from, const std::string& to, std::string& error) override {
        if (broken) error = "broken";
        return !broken && ForwardingFileLayer::link(from, to, error);
    }
};

// The own save loaded with a box controller whose boxes open for real, none open at the start.
class SaveNoticeTest : public SaveControllerTest {
protected:
    // The box controller is registered before the start, so anything the launch wants to tell has
    // somewhere to go. Boxes opened by then are removed, because the tests count boxes from zero.
    void SetUp() override {
        SaveControllerTest::SetUp();
        Controllers::box = &box;
        ASSERT_TRUE(start());
        const std::string res = gamedata::sourceDir() + "/data/res/img_en";
        engine::Files::instance().setSearchPaths({dir, res, res + "/ui"});
        view = GameView::getInstance();
        view->removeAllBox();
    }
    void TearDown() override {
        // The view is still null when SetUp stopped at its assertion, as TearDown runs even then.
        // Boxes are closed while their controller is still registered.
        if (view) view->removeAllBox();
        Controllers::box = nullptr;
        SaveControllerTest::TearDown();
    }

    BoxController box;
    GameView* view = nullptr;
};

// A save that cannot be stored: the player is told once and the failure is logged once, with its
// reason; the game tries again every second; a store that goes through closes the notice and is
// logged once; a later failure is told again.
TEST_F(SaveNoticeTest, AStoreThatFailsIsToldOnceAndTriedUntilItGoesThrough) {
    struct Case {
        const char* name;
        // Runs on the stand-in; the others run on the engine's files.
        bool standIn;
        std::function<void()> breakIt;
        std::function<void()> mend;
        // In the logged reason.
        const char* reason;
        // Breaks nothing for a user who may write anyway (the super-user).
        bool byPermission = false;
    };
    BreakableFiles files;
    // Drops the folder's trailing slash to name a sibling, so a folder x/ becomes x-gone. A
    // sibling lies on the same file system, so renaming there and back works.
    const std::string gone = dir.substr(0, dir.size() - 1) + "-gone";
    const Case cases[] =
        {
            {"the file layer fails", true, [&] { files.broken = true; }, [&] { files.broken = false; }, "cannot write"},
            {"the main file is a folder", false,
             [&] {
        std::filesystem::remove(mainPath());
        // A folder under the save's name cannot be replaced by a file, which gives the logged
        // reason. The mend removes it with a plain remove, which works only while it is empty.
        std::filesystem::create_directory(mainPath());
             },
             [&] { std::filesystem::remove(mainPath()); }, "Is a directory"},
            {"the writable folder is gone", false, [&] { std::filesystem::rename(dir, gone); },
             [&] { std::filesystem::rename(gone, dir); }, "No such file or directory"},
            {"the writable folder is read-only", false,
             [&] {
        // Creating or renaming a file needs write permission on its folder, so taking that away is
        // enough; the save file itself is not touched.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
             },
             [&] {
        std::filesystem::permissions(dir, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
            },
            "Permission denied",
            true},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Files::instance().setLayer(c.standIn ? &files : nullptr);
        // The second round fails after a store has gone through, which shows that the told-once
        // state is reset by success and does not silence the notice for good.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first failure" : "failing again after a store went through");
            view->removeAllBox();
            Models::user->updateResourceCount({{ResourceId_Gold, 3}});
            const long gold = Models::user->getResourceCount(ResourceId_Gold);
            engine::test::LogCapture log;
            c.breakIt();
            // Asked after the folder was made read-only: if the system still allows writing, the
            // failure cannot be produced. The permission is restored before leaving the loop so
            // that the folder can be used again.
            if (c.byPermission && ::access(dir.c_str(), W_OK) == 0) {
                // Whoever may write anyway (the super-user into a read-only folder) cannot fail here.
                c.mend();
                // Said in words ctest does not take for a skipped test: the other cases did run.
                std::cout << "left out: " << c.name << ": the folder stays writable for this user\n";
                break;
            }
            // Five seconds give the auto-save five attempts, and all of them together may open
            // only one notice.
            gamedata::runSeconds(5);
            EXPECT_TRUE(ModelBaseInfo::_bDirty) << "still to be stored";
            // Asserted because back() on an empty list is undefined.
            ASSERT_EQ(view->getBoxList().size(), 1u) << "one notice for five failed seconds";
            EXPECT_EQ(view->getBoxList().back()->getBoxType(), GameView::BOX_CONFIRM);
            EXPECT_TRUE(Models::storeFailing());
            c.mend();
            gamedata::runSeconds(1);
            EXPECT_FALSE(ModelBaseInfo::_bDirty);
            EXPECT_FALSE(Models::storeFailing());
            EXPECT_TRUE(view->getBoxList().empty()) << "the notice is closed once the game is saved again";
            auto stored = SaveStorage::read(mainPath());
            ASSERT_TRUE(stored);
            EXPECT_EQ((*stored)["user"]["resources"]["2001"].GetInt64(), gold);
            // One line when storing starts failing, one when it goes through again. The stand-in's
            // own calls of the engine's files log what they like.
            std::vector<std::string> told;
            // The one line allowed here is the failure. The line about storing again is counted
            // separately and must stay below a warning, or the size check would fail.
            for (const auto& line : log.lines())
                if (line.level >= engine::LogLevel::Warn && (!c.standIn || line.tag == "save"))
                    told.push_back(line.tag + ": " + line.text);
            ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
            EXPECT_NE(told[0].find("the save cannot be stored ("), std::string::npos) << told[0];
            EXPECT_NE(told[0].find(c.reason), std::string::npos) << told[0];
            EXPECT_EQ(log.count("the save is stored again"), 1u);
        }
    }
}

// The player closed the notice and the store still fails: no second notice; one that goes through
// leaves the player's other boxes alone.
TEST_F(SaveNoticeTest, ANoticeClosedByThePlayerIsNotShownAgainNorIsAnotherBoxClosed) {
    BreakableFiles files;
    engine::Files::instance().setLayer(&files);
    Models::user->updateResourceCount({{ResourceId_Gold, 3}});
    files.broken = true;
    {
        engine::test::LogCapture quiet;
        gamedata::runSeconds(2);
        ASSERT_EQ(view->getBoxList().size(), 1u);
        // Closes the notice as the player would while the store is still failing. Another box then
        // takes its place, so closing whichever box is open would be caught at the end.
        view->removeAllBox();
        int confirmed = 0;
        box.showConfirmView("another box", [&](void*) { return ++confirmed > 0; }, {});
        gamedata::runSeconds(3);
    }
    // Three more failed seconds have passed by now, so a second notice would show up as a second
    // box.
    ASSERT_EQ(view->getBoxList().size(), 1u) << "only the player's own box";
    files.broken = false;
    gamedata::runSeconds(1);
    EXPECT_FALSE(Models::storeFailing());
    EXPECT_EQ(view->getBoxList().size(), 1u) << "the other box stays open";
}

// The application's end deletes the controllers: a change of the last second is stored then,
// before the next auto-save tick could.
TEST_F(SaveControllerTest, TheEndOfTheApplicationStoresWhatChangedSinceTheLastTick) {
    auto ending = std::make_unique<SaveController>();
    ending->init([](int) {});
    // Stores the new game, so the 11 gold is the only change still pending when the controller is
    // destroyed.
    gamedata::runSeconds(1);
    Models::user->updateResourceCount({{ResourceId_Gold, 11}});
    const long gold = Models::user->getResourceCount(ResourceId_Gold);
    ending.reset();
    EXPECT_FALSE(ModelBaseInfo::_bDirty);
    auto stored = SaveStorage::read(mainPath());
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["user"]["resources"]["2001"].GetInt64(), gold);
}

// Both files unreadable: the new game holds every upload back and asks the server for the
// account's save before the start-up goes on.
TEST_F(SaveControllerTest, ANewGameInPlaceOfAnUnreadableSaveWaitsForThePlayersChoice) {
    savetest::writeFile(mainPath(), "garbage");
    engine::test::LogCapture quiet;
    int result = -1;
    save.init([&](int r) { result = r; });
    EXPECT_EQ(save.getLoadedFrom(), SaveController::kNewGameSave);
    EXPECT_TRUE(SaveController::restoreChoicePending());
    EXPECT_EQ(result, 0) << "no box controller: nothing to ask, the start-up goes on";
    // Checks the flushed value and not the one in memory, because the program may end before the
    // player is asked, and the next launch has to find the mark.
    EXPECT_TRUE(engine::Settings::instance().flushedValue(SaveController::kKeptAsideSetting).has_value())
        << "a next launch still knows";

    // A readable save at the next launch: still held back until the server was asked.
    Models::user->updateResourceCount({{ResourceId_Gold, 1}});
    gamedata::runSeconds(1);
    // This launch reads a good save written by the new game, so the pending choice can come only
    // from the setting and not from the state of the files.
    SaveController next;
    result = -1;
    next.init([&](int r) { result = r; });
    EXPECT_EQ(next.getLoadedFrom(), mainPath());
    EXPECT_TRUE(SaveController::restoreChoicePending());
    // The settings object is shared, so a mark left behind would hold back uploads in whatever
    // runs next.
    engine::Settings::instance().remove(SaveController::kKeptAsideSetting);
}

TEST_F(SaveControllerTest, TheVipRoomsPurchaseAndEnlargementAreSaved) {
    ASSERT_TRUE(start());
    VIPRoomInfo* vip = nullptr;
    // Keeps the first VIP room found: once vip is set, later floors are not looked at.
    for (FloorInfoBase* f : Models::building->getFloorList()) vip = vip ? vip : dynamic_cast<VIPRoomInfo*>(f);
    ASSERT_NE(vip, nullptr);
    // The flag is cleared by hand before each action, so that a change left from the start or the
    // step before cannot pass for this one.
    ModelBaseInfo::_bDirty = false;
    vip->setAvailable();
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
    ModelBaseInfo::_bDirty = false;
    const std::size_t slots = vip->getSlots().size();
    EXPECT_GE(vip->getExpandCostDiamondCount(), 0);
    vip->expand();
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
    EXPECT_GT(vip->getSlots().size(), slots);
    // Goes on enlarging well past the first time, so the calls also cover a room already at its
    // maximum; the price is then asked once more beyond the end of the price list.
    for (int i = 0; i < 20; ++i) vip->expand();
    EXPECT_TRUE(vip->getIsMaxCapacity());
    EXPECT_NO_THROW((void)vip->getExpandCostDiamondCount()) << "past the last price, the last price";
}

}  // namespace
