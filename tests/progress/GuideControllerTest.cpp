#include <gtest/gtest.h>

#include "ProgressFixture.h"
#include "framework/BoxController.h"
#include "framework/ConfirmBoxView.h"
#include "framework/TimerManager.h"
#include "progress/GuideController.h"
#include "progress/GuideInfo.h"
#include "player/ProfileInfo.h"

using namespace progresstest;

namespace {

// Tutorial sequences written in JSON, {"id": [step, ...]}, numbered and linked as the loader does.
class Sequences {
public:
    explicit Sequences(const std::string& json) {
        auto doc = gamedata::parse(json);
        for (auto& m : doc->GetObject()) {
            auto& list = map[std::atoi(m.name.GetString())];
            for (auto& e : m.value.GetArray()) {
                auto* step = new GuideStepCfg();
                step->initWithJson(e);
                step->index = static_cast<int>(list.size()) + 1;
                if (!list.empty()) {
                    list.back()->next = step;
                    step->prev = list.back();
                }
                list.push_back(step);
            }
        }
    }
    ~Sequences() {
        for (auto& [id, list] : map)
            for (GuideStepCfg* s : list) delete s;
    }
    std::map<int, std::vector<GuideStepCfg*>> map;
};

const char* kSequences = R"({
  "1": [{"cfgId": 1, "times": 1, "condition": {"17": 0}}],
  "2": [{"cfgId": 2, "times": 1, "condition": {"2": 0}}],
  "3": [{"cfgId": 3, "times": 1, "condition": {"17": 0}}, {"cfgId": 3, "times": 1, "delay": 2}],
  "4": [{"cfgId": 4, "times": 2, "force": true, "stoptimer": true, "condition": {"4": 3}},
        {"cfgId": 4, "times": 2}]
})";

}  // namespace

class GuideControllerTest : public ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        sequences = std::make_unique<Sequences>(kSequences);
        swap = std::make_unique<Swap<std::map<int, std::vector<GuideStepCfg*>>>>(Configures::guide, &sequences->map);
        loadNewGame();
        Models::guide->getSequence(1)->repeat = 1;
        Models::guide->finished = 1;
        auto& l = GuideController::links();
        saved = l;
        l.showGuide = [this](GuideStepCfg* step, int) { shown.push_back(step->cfgId * 10 + step->index); };
        l.closeGuide = [this] { ++closed; };
        Controllers::guide = new GuideController();
    }
    void TearDown() override {
        delete Controllers::guide;
        Controllers::guide = nullptr;
        GuideController::links() = saved;
        TimerManager::getInstance()->resumeAll();
        Models::clear();
        swap.reset();
        sequences.reset();
        ProgressFixture::TearDown();
    }
    GuideController& controller() { return *Controllers::guide; }
    static void tick() { TimerManager::getInstance()->onTimer(1.0f / 60); }
    static int executing() {
        GuideStepInfo* s = Models::guide->getExecuting();
        return s ? s->getSequenceId() : 0;
    }

    std::unique_ptr<Sequences> sequences;
    std::unique_ptr<Swap<std::map<int, std::vector<GuideStepCfg*>>>> swap;
    GuideController::Links saved;
    std::vector<int> shown;
    int closed = 0;
};

TEST_F(GuideControllerTest, OneCheckAFrameStartsTheFirstSequenceThatMayRunAndWhoseConditionsHold)
{
    controller().checkGuide(nullptr);
    EXPECT_FALSE(GuideController::isCheckPending()) << "nothing before the main scene is up";
    controller().mainSceneLoaded();
    EXPECT_TRUE(GuideController::isCheckPending());
    controller().checkGuide(nullptr);
    EXPECT_TRUE(shown.empty()) << "deferred to the next frame";
    tick();
    EXPECT_FALSE(GuideController::isCheckPending());
    EXPECT_EQ(shown, (std::vector<int>{31})) << "1 is used up, 2 does not hold";
    EXPECT_EQ(executing(), 3);
}

TEST_F(GuideControllerTest, AnotherActionDismissesAStepThatIsNotForced)
{
    controller().mainSceneLoaded();
    tick();
    ASSERT_EQ(executing(), 3);
    const int closedBefore = closed;
    controller().checkGuide(nullptr);
    EXPECT_EQ(executing(), 0);
    EXPECT_EQ(Models::guide->getSequence(3)->repeat, 1);
    EXPECT_GT(closed, closedBefore);
    tick();
    EXPECT_EQ(executing(), 4) << "the next sequence whose conditions hold";
}

TEST_F(GuideControllerTest, DelayedStepAdvancesByItselfAndTheEndIsReported)
{
    controller().mainSceneLoaded();
    tick();
    controller().clickNextStep();
    EXPECT_EQ(shown.back(), 32);
    gamedata::runSeconds(1);
    EXPECT_EQ(executing(), 3);
    gamedata::runSeconds(1);
    EXPECT_EQ(eventCount("40003"), 1);
    EXPECT_TRUE(Models::guide->getSequence(3)->getIsUsedUp());
    tick();
    EXPECT_EQ(executing(), 4) << "a following sequence starts at once";
}

TEST_F(GuideControllerTest, ForcedStepSurvivesChecksAndItsPauseLastsUntilAStepWithoutIt)
{
    Models::guide->getSequence(3)->repeat = 1;
    Models::guide->finished = 2;
    controller().mainSceneLoaded();
    tick();
    ASSERT_EQ(executing(), 4);
    EXPECT_EQ(TimerManager::getInstance()->getState(), TimerManager::STATE_PAUSED);
    controller().checkGuide(nullptr);
    EXPECT_EQ(executing(), 4);
    EXPECT_FALSE(GuideController::isCheckPending());
    controller().clickNextStep();
    EXPECT_EQ(shown.back(), 42);
    EXPECT_EQ(TimerManager::getInstance()->getState(), TimerManager::STATE_RUNNING);
}

TEST_F(GuideControllerTest, RestartResumesTheForcedSequenceAtItsFirstStep)
{
    Models::guide->startGuide(Models::guide->getSequence(4));
    Models::guide->executeNextStep();
    auto doc = Models::getSaveDoc();
    ASSERT_TRUE(Models::init(*doc));
    ASSERT_EQ(executing(), 4);
    controller().mainSceneLoaded();
    EXPECT_EQ(shown, (std::vector<int>{41}));
    EXPECT_FALSE(GuideController::isCheckPending());
}

TEST_F(GuideControllerTest, NoTutorialWhileVisiting)
{
    controller().mainSceneLoaded();
    tick();
    Models::isVisiting = true;
    controller().checkGuide(nullptr);
    EXPECT_EQ(executing(), 3) << "a running step is not dismissed";
    EXPECT_FALSE(GuideController::isCheckPending());
}

TEST_F(GuideControllerTest, NewPlayerGetsAStartingAvatarAtStartUp)
{
    ASSERT_EQ(Models::user->getProfile(), nullptr);
    const auto& avatars = Configures::system->userInitResidentIds.at(static_cast<GenderType>(1));
    script({static_cast<std::int64_t>(avatars.size()) - 1});
    int reported = -1;
    controller().init([&](int result) { reported = result; });
    ASSERT_NE(Models::user->getProfile(), nullptr);
    EXPECT_EQ(Models::user->getProfile()->getResidentCfg(), avatars.back()->resident);
    EXPECT_EQ(reported, 1) << "no scene controller to bring up the tower";
}

TEST_F(GuideControllerTest, WithoutTheOverlayNoStepStartsAndTheTimersRun)
{
    GuideController::links().showGuide = nullptr;
    Models::guide->getSequence(3)->repeat = 1;
    Models::guide->finished = 2;
    controller().mainSceneLoaded();
    tick();
    EXPECT_EQ(executing(), 0);
    EXPECT_EQ(TimerManager::getInstance()->getState(), TimerManager::STATE_RUNNING);
}

TEST_F(GuideControllerTest, ConditionChecksReadTheGameState)
{
    const int floors = Models::building->getFloorCount();
    const long gold = Models::user->getResourceCount(2001);
    const int houses = Models::building->getFloorCount(FloorType_House);
    struct Case {
        int type;
        int value;
        bool holds;
    };
    const std::vector<Case> cases = {
        {0, 1, false},  // no own-tower scene is shown here
        {0, 0, true},
        {1, 0, true},  // no box: the top box type is 0
        {1, 1001, false},
        {2, floors + 1, true},
        {2, floors, false},
        {3, floors - 1, true},
        {3, floors, false},
        {4, 1, true},
        {4, 3, false},
        {5, 3, true},
        {5, 1, false},
        {7, 1, true},  // nobody works yet
        {8, 0, false},
        {12, houses + 1, true},
        {13, houses, false},
        {14, 0, true},  // no sale has finished
        {15, static_cast<int>(gold) + 1, true},
        {16, static_cast<int>(gold), false},
        {17, 0, true},
        {19, 0, false},  // no mining scene
        {30, 0, false},  // no main UI
    };
    for (const Case& c : cases) {
        Sequences one("{\"9\": [{\"cfgId\": 9, \"times\": 1, \"condition\": {\"" + std::to_string(c.type) + "\": " +
                      std::to_string(c.value) + "}}]}");
        GuideStepInfo step;
        step.initWithConfigure(one.map[9]);
        EXPECT_EQ(controller().checkCondition(&step, nullptr), c.holds) << "type " << c.type << " value " << c.value;
    }
    Sequences unknown("{\"9\": [{\"cfgId\": 9, \"times\": 1, \"condition\": {\"22\": 0}}]}");
    GuideStepInfo step;
    step.initWithConfigure(unknown.map[9]);
    EXPECT_THROW(controller().checkCondition(&step, nullptr), std::out_of_range);
    Sequences missing("{\"9\": [{\"cfgId\": 9, \"times\": 1, \"condition\": {\"4\": 42}}]}");
    step.initWithConfigure(missing.map[9]);
    EXPECT_THROW(controller().checkCondition(&step, nullptr), std::out_of_range);
}

TEST_F(GuideControllerTest, ProfileNamesAreCheckedBeforeTheAvatarIsMade)
{
    const std::string res = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en/";
    engine::Files::instance().setSearchPaths({dir, res, res + "ui/"});
    BoxController box;
    Controllers::box = &box;
    auto* entry = Configures::system->userInitResidentIds.at(static_cast<GenderType>(1)).front();
    ResidentInfo avatar(entry->resident);
    auto notice = [] {
        auto* top = dynamic_cast<ConfirmBoxView*>(GameView::getInstance()->getTopBox());
        return top ? top->getTextLabel()->text() : std::string();
    };
    auto text = [](int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); };
    controller().clickSaveProfile("", &avatar);
    EXPECT_EQ(notice(), text(10048));
    GameView::getInstance()->removeAllBox();
    controller().clickSaveProfile(std::string(GuideController::kMaxNameBytes + 1, 'a'), &avatar);
    EXPECT_EQ(notice(), text(10049));
    GameView::getInstance()->removeAllBox();
    EXPECT_EQ(Models::user->getProfile(), nullptr);
    controller().clickSaveProfile("Kim", &avatar);
    ASSERT_NE(Models::user->getProfile(), nullptr);
    EXPECT_EQ(Models::user->getProfile()->getResidentCfg(), entry->resident);
    Controllers::box = nullptr;
}
