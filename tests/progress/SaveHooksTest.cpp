/*
 * Checks how tutorial and achievement progress pass into and out of a save. A fixture save is
 * enciphered to the main save path and loaded through the SaveController, which fills the shared
 * Models; the tests then read or alter those models and compare them with the save document or the
 * snapshot built from them. The load has to come first, as the guide and the achievements are read
 * straight afterwards.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ProgressFixture.h"
#include "kit/FileKey.h"
#include "kit/MarketChannelConfMgr.h"
#include "player/SaveController.h"
#include "progress/GuideInfo.h"

namespace {

std::unique_ptr<rapidjson::Document> fixture(const std::string& name) {
    return gamedata::readJson(std::string(WARELOFT_FIXTURES) + "/" + name);
}

}  // namespace

class SaveHooksTest : public ProgressFixture {
protected:
    // Binary mode keeps newline translation from altering the enciphered text, and truncation
    // leaves no tail when a shorter save follows a longer one.
    void writeMain(const rapidjson::Value& doc) {
        std::ofstream out(Models::getSaveFilePath(), std::ios::binary | std::ios::trunc);
        out << JsonLoader::encipher(JsonLoader::jsonToStr(doc), kit::fileKey());
    }
    void loadOwn(const std::string& name) {
        auto doc = fixture(name);
        ASSERT_TRUE(doc) << name;
        writeMain(*doc);
        ASSERT_TRUE(save.loadUserModels()) << name;
        ASSERT_NE(Models::guide, nullptr);
        ASSERT_NE(Models::achievements, nullptr);
    }
    SaveController save;
};

TEST_F(SaveHooksTest, SavesFromBeforeTheStoredTutorialCountItAsFinished) {
    for (const char* name : {"save_v100.json", "save_v101.json"}) {
        SCOPED_TRACE(name);
        loadOwn(name);
        EXPECT_TRUE(Models::guide->getIsFinished());
        EXPECT_EQ(Models::guide->executing, nullptr);
        for (auto& [id, step] : Models::guide->steps) EXPECT_TRUE(step.getIsUsedUp()) << id;
        EXPECT_TRUE(Models::tutorialFinished());
        const rapidjson::Document* doc = save.getSaveDocument();
        ASSERT_TRUE(doc && doc->HasMember("guideStep"));
        EXPECT_FALSE((*doc)["guideStep"].HasMember("stale")) << "the old member is replaced, not shadowed";
        // The next save in the loop starts from empty models, so nothing finished here can make
        // its checks pass.
        Models::clear();
    }
}

TEST_F(SaveHooksTest, CurrentSaveKeepsItsOwnTutorialAndRecords) {
    loadOwn("save_v102.json");
    EXPECT_FALSE(Models::guide->getIsFinished());
    EXPECT_FALSE(Models::tutorialFinished());
    // Sequence 2 has run once and sequence 5 not at all, so a load that treated all sequences
    // alike would fail one of these checks.
    EXPECT_EQ(Models::guide->getSequence(2)->repeat, 1);
    EXPECT_EQ(Models::guide->getSequence(5)->repeat, 0);
    AchievementProgressInfo* record = Models::achievements->getRecord(25);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->progress, 1u);
    // Index 1 is the second level of chain 25: the record resumes there, not at the chain's start.
    EXPECT_EQ(record->cfg, Configures::achievements->at(25)[1]);
}

TEST_F(SaveHooksTest, OwnSaveStartsTheRandomTaskTimerAndAVisitDoesNot) {
    loadOwn("save_v102.json");
    EXPECT_NE(Models::achievements->getRandomTaskTimer(), 0);
    // The same save is loaded again as a friend's, so the missing timer comes from the visit and
    // not from different data.
    auto visited = fixture("save_v102.json");
    Models::isVisiting = true;
    ASSERT_TRUE(save.loadFriendModels(*visited, 77));
    EXPECT_EQ(Models::achievements->getRandomTaskTimer(), 0);
}

TEST_F(SaveHooksTest, ProgressMembersRoundTripThroughTheSaveDocument) {
    loadOwn("save_v102.json");
    // The record and the guide are both changed first, so the round trip carries more than what
    // the fixture held.
    Models::achievements->getRecord(25)->updateProgress(0, 3, true);
    GuideInfo& guide = *Models::guide;
    guide.startGuide(guide.getSequence(1));
    guide.executeNextStep();
    auto doc = Models::getSaveDoc();
    const std::string achievement = JsonLoader::jsonToStr((*doc)["achievement"]);
    const std::string tutorial = JsonLoader::jsonToStr((*doc)["guideStep"]);
    EXPECT_NE(tutorial.find("\"execCfgId\":1"), std::string::npos);
    ASSERT_TRUE(Models::init(*doc));
    auto again = Models::getSaveDoc();
    EXPECT_EQ(JsonLoader::jsonToStr((*again)["achievement"]), achievement);
    EXPECT_EQ(JsonLoader::jsonToStr((*again)["guideStep"]), tutorial);
    EXPECT_EQ(Models::guide->executing, Models::guide->getSequence(1)) << "its first step is forced";
}

TEST_F(SaveHooksTest, SnapshotCountsTheAchievementsWhoseRewardWasReceived) {
    loadOwn("save_v102.json");
    // One record is received and one only finished; a count of 1 shows that finishing without
    // claiming does not count.
    auto records = Models::achievements->getRecords().begin();
    records->second.state = AchievementState_Received;
    std::next(records)->second.state = AchievementState_Finished;
    rapidjson::Document doc;
    rapidjson::Value snapshot = Models::getSnapshot(doc.GetAllocator());
    EXPECT_EQ(snapshot["finishedAchievementCount"].GetInt(), Models::achievements->getFinishedAchievementCount());
    EXPECT_EQ(snapshot["finishedAchievementCount"].GetInt(), 1);
}

TEST_F(SaveHooksTest, OnTheUcChannelTheSnapshotShowsTheAvatarOnlyAfterTheTutorial) {
    loadOwn("save_v101.json");
    Models::user->setProfile("Kim", Configures::system->userInitResidentIds.at(GenderType_Boy).front());
    auto* channel = QD::MarketChannelConfMgr::getInstance();
    channel->clear();
    channel->setConfig("market.channel.name", "uc");
    rapidjson::Document doc;
    EXPECT_TRUE(Models::getSnapshot(doc.GetAllocator()).HasMember("profile")) << "an older save skipped the tutorial";
    // The step's repeat and the finished counter are lowered together, so that they agree on one
    // unfinished sequence.
    Models::guide->getSequence(Models::guide->steps.begin()->first)->repeat = 0;
    Models::guide->finished -= 1;
    EXPECT_FALSE(Models::getSnapshot(doc.GetAllocator()).HasMember("profile"));
    channel->clear();
    // The tutorial is still unfinished here; without the channel setting the profile shows all the
    // same.
    EXPECT_TRUE(Models::getSnapshot(doc.GetAllocator()).HasMember("profile"));
}
