/*
 * Tests the tutorial's progress model by itself, without controller or overlay, mostly on the data
 * set's own tables. A model is set up fresh or from JSON, moved through a sequence, written out
 * and read back. It keeps one entry per sequence, a pointer to the running one and a count of
 * those used up; the tests check that these three stay in step. Expected ids and lengths are
 * mostly taken from the tables, so the data may change without breaking them.
 */
#include <gtest/gtest.h>

#include "ProgressFixture.h"
#include "kit/JsonLoader.h"
#include "kit/JsonSink.h"
#include "progress/GuideInfo.h"
#include "tower/ResidentInfo.h"

class GuideModelTest : public ProgressFixture {
protected:
    // The parsed document is gone when the statement ends, so the model returned must not depend
    // on it.
    static std::unique_ptr<GuideInfo> read(const std::string& json) {
        auto guide = std::make_unique<GuideInfo>();
        guide->initWithJson(*gamedata::parse(json));
        return guide;
    }
    static int sequenceCount() { return static_cast<int>(Configures::guide->size()); }
    // The first sequence whose first step is (or is not) forced and that has three steps or more.
    static int sequenceWith(bool force) {
        // The length matters only for a forced sequence; an unforced one is accepted with fewer
        // steps. 0 means none was found, which the callers assert against.
        for (auto& [id, steps] : *Configures::guide)
            if (steps.front()->force == force && (!force || steps.size() >= 3)) return id;
        return 0;
    }
};

TEST_F(GuideModelTest, FreshModelHasEverySequenceAtItsFirstStep) {
    GuideInfo guide;
    guide.initWithConfigure();
    EXPECT_EQ(static_cast<int>(guide.steps.size()), sequenceCount());
    for (auto& [id, step] : guide.steps) {
        // Compares pointers: the model refers to the table's own first step, not to a copy.
        EXPECT_EQ(step.cfg, Configures::guide->at(id).front());
        EXPECT_EQ(step.repeat, 0);
    }
    EXPECT_EQ(guide.finished, 0);
    EXPECT_EQ(guide.executing, nullptr);
    EXPECT_FALSE(guide.getIsFinished());
}

TEST_F(GuideModelTest, SavedSequencesAreReadAndMissingOnesAddedFresh) {
    const int id = Configures::guide->begin()->first;
    const int times = Configures::guide->begin()->second.front()->times;
    // A repeat equal to the first step's times makes the sequence used up. The text has no
    // finished count, so the 1 expected below has to be worked out from the steps that were read.
    auto guide = read("{\"steps\": {\"" + std::to_string(id) + "\": {\"cfgId\": " + std::to_string(id) +
                      ", \"repeat\": " + std::to_string(times) + "}}}");
    EXPECT_EQ(static_cast<int>(guide->steps.size()), sequenceCount());
    EXPECT_EQ(guide->finished, 1);
    EXPECT_TRUE(guide->getSequence(id)->getIsUsedUp());
}

// A resource update that drops a sequence must not cost the player the save.
TEST_F(GuideModelTest, ASavedSequenceTheTablesLackIsDroppedAndTheRestIsRead) {
    const int id = Configures::guide->begin()->first;
    const int times = Configures::guide->begin()->second.front()->times;
    std::unique_ptr<GuideInfo> guide;
    // 4242 appears both as a saved sequence and as the running one. The entry is dropped, and with
    // it the running sequence, while its repeat of 1 does not enter the finished count.
    ASSERT_NO_THROW(guide = read("{\"steps\": {\"4242\": {\"cfgId\": 4242, \"repeat\": 1}, \"" + std::to_string(id) +
                                 "\": {\"cfgId\": " + std::to_string(id) + ", \"repeat\": " + std::to_string(times) +
                                 "}}, \"execCfgId\": 4242}"));
    EXPECT_EQ(guide->getSequence(4242), nullptr);
    EXPECT_EQ(static_cast<int>(guide->steps.size()), sequenceCount());
    EXPECT_EQ(guide->finished, 1);
    EXPECT_EQ(guide->executing, nullptr);
    EXPECT_TRUE(guide->getSequence(id)->getIsUsedUp());
}

TEST_F(GuideModelTest, RunningSequenceComesBackAtItsFirstStepAndRunsOnlyWhenForced) {
    for (bool force : {true, false}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        const int id = sequenceWith(force);
        ASSERT_NE(id, 0);
        GuideInfo guide;
        guide.initWithConfigure();
        GuideStepInfo* sequence = guide.getSequence(id);
        guide.startGuide(sequence);
        // A forced sequence has at least three steps by the choice above; an unforced one may be
        // shorter and then stays at its first step.
        const bool more = Configures::guide->at(id).size() >= 3;
        if (more) {
            // The same entry is returned each time, moved on in place: two calls take it from step
            // 1 to step 3.
            ASSERT_EQ(guide.executeNextStep(), sequence);
            ASSERT_EQ(guide.executeNextStep(), sequence);
            EXPECT_EQ(sequence->cfg->index, 3);
        }
        // Provides the memory for the value, so it has to outlive it.
        rapidjson::Document doc;
        auto value = guide.getJsonValue(doc.GetAllocator());
        ASSERT_TRUE(value->HasMember("execCfgId"));
        EXPECT_EQ((*value)["execCfgId"].GetInt(), id);

        GuideInfo back;
        back.initWithJson(*value);
        EXPECT_EQ(back.getSequence(id)->cfg, Configures::guide->at(id).front());
        // execCfgId is written in both cases, so it is the reading that decides: a forced sequence
        // runs again, an unforced one is only put back at its start.
        EXPECT_EQ(back.executing == back.getSequence(id), force);
    }
}

TEST_F(GuideModelTest, EndingOrDismissingASequenceCountsOneRun) {
    GuideInfo guide;
    guide.initWithConfigure();
    // A sequence run to its end.
    auto first = guide.steps.begin();
    guide.startGuide(&first->second);
    const std::size_t length = Configures::guide->at(first->first).size();
    // A sequence of three steps gives two successful moves; the third call ends it, returns null
    // and counts the run.
    for (std::size_t i = 1; i < length; ++i) ASSERT_NE(guide.executeNextStep(), nullptr);
    EXPECT_EQ(guide.executeNextStep(), nullptr);
    EXPECT_EQ(first->second.repeat, 1);
    EXPECT_EQ(guide.executing, nullptr);
    // A sequence dismissed on its first step.
    auto second = std::next(first);
    guide.startGuide(&second->second);
    guide.removeExecutingStep();
    EXPECT_EQ(second->second.repeat, 1);
    // One run uses a sequence up only if its times allow no more, so the expected count is taken
    // from the two entries instead of assumed to be 2.
    int usedUp = 0;
    for (auto* s : {&first->second, &second->second}) usedUp += s->getIsUsedUp();
    EXPECT_EQ(guide.finished, usedUp);
    EXPECT_TRUE(ModelBaseInfo::_bDirty);

    guide.setAllFinished();
    EXPECT_TRUE(guide.getIsFinished());
}

TEST_F(GuideModelTest, RandomNamesJoinAFirstAndASecondName) {
    UserNamesCfg names;
    names.firstname = {"A", "B"};
    names.secondname = {"x"};
    progresstest::Swap<UserNamesCfg> swap(Configures::userNames, &names);
    GuideInfo guide;
    // Two draws per name, first name then second: 1 and 0 give B and x, 0 and 0 give A and x. The
    // last 0 is left for the call that throws.
    script({1, 0, 0, 0, 0});
    EXPECT_EQ(guide.getRandomUserName(), "Bx");
    EXPECT_EQ(guide.getRandomUserName(), "Ax");
    // The swapped-in table is this very object, so clearing it takes effect for the next call.
    names.secondname.clear();
    EXPECT_THROW(guide.getRandomUserName(), std::out_of_range);
}

TEST_F(GuideModelTest, StartingAvatarsAreBuiltOnce) {
    GuideInfo guide;
    std::vector<ResidentInfo*> first = guide.getUserResidents(GenderType_Boy);
    ASSERT_EQ(first.size(), Configures::system->userInitResidentIds.at(GenderType_Boy).size());
    EXPECT_EQ(first[0]->getResidentCfg(), Configures::system->userInitResidentIds.at(GenderType_Boy)[0]->resident);
    // Equality of the vectors compares pointers, so the second call has to hand out the same
    // residents, not new ones that look alike.
    EXPECT_EQ(guide.getUserResidents(GenderType_Boy), first);
    EXPECT_THROW(guide.getUserResidents(static_cast<GenderType>(9)), std::out_of_range);
}

TEST_F(GuideModelTest, NothingRunsWithoutARunningSequenceInTheSave) {
    const int forced = sequenceWith(true);
    ASSERT_NE(forced, 0);
    // Stored under a key of 0, which is also what an absent "execCfgId" reads as.
    auto guide = read("{\"steps\": {\"0\": {\"cfgId\": " + std::to_string(forced) + ", \"repeat\": 0}}}");
    EXPECT_EQ(guide->executing, nullptr);
    // Looked up by its key 0, although its cfgId is that of a forced sequence.
    guide->startGuide(guide->getSequence(0));
    rapidjson::Document doc;
    auto value = guide->getJsonValue(doc.GetAllocator());
    // Shows that the key is saved and not the cfgId, which is known not to be 0 here.
    EXPECT_EQ((*value)["execCfgId"].GetInt(), 0) << "the key it is stored under";
}

// An older save is given the tutorial of a player past it: written from the tables, it must be what
// a model of them set all finished saves, and read back as finished.
TEST_F(GuideModelTest, TheFinishedTutorialFromTheTablesIsWhatAModelSetFinishedSaves) {
    struct Case {
        const char* name;
        bool emptySequence;
        // A negative value leaves the table's own times in place.
        int times;
    };
    const Case cases[] = {
        {"the data set's tables", false, -1},
        {"a sequence without steps", true, -1},
        {"a first step run three times", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& table = *Configures::guide;
        GuideStepCfg* first = table.begin()->second.front();
        const int savedTimes = first->times;
        if (c.times >= 0) first->times = c.times;
        // Indexing a missing key inserts an empty list, which is the sequence without steps.
        if (c.emptySequence) table[4242];
        GuideInfo model;
        model.initWithConfigure();
        model.setAllFinished();
        JsonTextSink text;
        ASSERT_TRUE(model.writeJson(text));
        rapidjson::Document doc;
        const rapidjson::Value value = GuideInfo::allFinishedValue(doc.GetAllocator());
        ASSERT_TRUE(value.IsObject());
        // Compares the texts, so the order of the members has to agree as well as their values.
        EXPECT_EQ(JsonLoader::jsonToStr(value), std::string(text.text()));
        GuideInfo back;
        back.initWithJson(value);
        EXPECT_TRUE(back.getIsFinished());
        // The table is shared with the other cases and tests, so both changes are undone. Erasing
        // does nothing where 4242 was not added.
        table.erase(4242);
        first->times = savedTimes;
    }
}
