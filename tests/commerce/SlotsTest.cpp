#include <limits>

#include "CommerceFixture.h"
#include "commerce/SlotsViewBox.h"
#include "commerce/WheelView.h"
#include "engine/Armature.h"
#include "engine/Settings.h"

using ::testing::ElementsAre;

namespace {

constexpr int kTicket = ResourceId_SlotsTicket;
constexpr int kDiamonds = ResourceId_Diamond;
constexpr int kGold = ResourceId_Gold;

// The slot machine's table, replaced by the test's own for each case and put back afterwards.
class SlotsTest : public CommerceFixture {
protected:
    void SetUp() override {
        CommerceFixture::SetUp();
        saved = Configures::slots;
        cfg = new SlotsCfg();
        cfg->list = 3;
        cfg->timespan = 0.2f;
        cfg->cost_d = {0, 10, 20, 50};
        cfg->must = {item(3001, {{2, 5}, {3, 20}}), item(2001, {{1, 100}, {2, 500}})};
        cfg->rand = {item(4001, {{2, 50}}), item(3001, {{2, 99}, {1, 7}}), item(1001, {{3, 4}}), item(1002, {{2, 0}}),
                     item(5001, {{2, 1}})};
        cfg->rand_n = 2;
        cfg->maxpseed = {1800, 1800, 1800};
        cfg->speedup = {600, 600, 600};
        cfg->speeddown = {900, 900, 900};
        cfg->duration = {0.2f, 0.3f, 0.4f};
        Configures::slots = cfg;
    }
    void TearDown() override {
        Configures::slots = saved;
        delete cfg;
        CommerceFixture::TearDown();
    }
    static SlotsItemType* item(int id, std::map<int, int> counts) {
        auto* it = new SlotsItemType();
        it->cfgid = id;
        it->count = std::move(counts);
        return it;
    }

    // A pull on a machine of one icon, whose three reels always win, run until the reels stopped
    // and the win animation plays; null when it does not get there.
    SlotsViewBox* winPlaying(long tickets) {
        setResource(kTicket, tickets);
        setResource(kDiamonds, 0);
        std::vector<int> icons{3001};
        Controllers::box->showBox(GameView::BOX_SLOTS, &icons);
        auto* box = dynamic_cast<SlotsViewBox*>(GameView::getInstance()->getBoxByType(GameView::BOX_SLOTS));
        if (!box || !box->pullHandBar()) return nullptr;
        for (int frames = 0; box->getStoppedReels() < 3 && frames < 1000; ++frames) engine::test::runFrames(1);
        return box->getStoppedReels() == 3 && box->getWin() ? box : nullptr;
    }

    SlotsCfg* saved = nullptr;
    SlotsCfg* cfg = nullptr;
};

}  // namespace

TEST_F(SlotsTest, IconsAreTheMustOnesThenDifferentDrawsFromThePool) {
    script({4, 0});  // the pool [4001, 3001, 1001, 1002, 5001]: index 4, then index 0 of what is left
    EXPECT_THAT(SlotsController::buildIconList(), ElementsAre(3001, 2001, 5001, 4001));
    script({3, 3});  // the second draw cannot take the removed id again
    EXPECT_THAT(SlotsController::buildIconList(), ElementsAre(3001, 2001, 1002, 5001));
}

TEST_F(SlotsTest, PayoutTable) {
    struct Case {
        std::vector<int> reels;
        std::map<int, long> won;
    };
    const Case cases[] = {
        {{3001, 3001, 2001}, {{3001, 5}, {2001, 100}}},  // a single icon pays only with the key "1"
        {{3001, 3001, 3001}, {{3001, 20}}},
        {{4001, 4001, 1001}, {{4001, 50}}},  // 1001 has no entry for one reel
        {{1002, 1002, 5001}, {}},            // an amount of 0 pays nothing
        {{1001, 1001, 1001}, {{1001, 4}}},
        {{4001, 1001, 5001}, {}},
        {{3001, 4001, 1001}, {{3001, 7}}},  // "must" has no "1", so the "rand" item pays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.reels));
        EXPECT_EQ(SlotsController::payout(c.reels), c.won);
    }
}

TEST_F(SlotsTest, WinIsPaidIntoTheResources) {
    setResource(kDiamonds, 0);
    setResource(kGold, 0);
    Controllers::slots->gameFinish(nullptr, {3001, 3001, 2001});
    EXPECT_EQ(user().getResourceCount(kDiamonds), 5);
    EXPECT_EQ(user().getResourceCount(kGold), 100);
}

TEST_F(SlotsTest, DiamondPricesRiseThroughTheDayAndTicketsDoNotCount) {
    setResource(kTicket, 0);
    setResource(kDiamonds, 1000);
    std::vector<long> paid;
    auto pull = [&] {
        const long before = user().getResourceCount(kDiamonds);
        Controllers::slots->clickStartGame(nullptr);
        paid.push_back(before - user().getResourceCount(kDiamonds));
    };
    pull();
    pull();
    setResource(kTicket, 1);
    pull();  // paid with the ticket
    EXPECT_EQ(user().getResourceCount(kTicket), 0);
    pull();
    pull();
    EXPECT_THAT(paid, ElementsAre(10, 20, 0, 50, 50));
    clock().advance(86400);
    pull();
    EXPECT_EQ(paid.back(), 10) << "a new day starts at the first price";
    EXPECT_EQ(engine::Settings::instance().getInt("SLOTS_GAME_NUM"), 1);

    setResource(kDiamonds, 5);
    pull();
    EXPECT_EQ(paid.back(), 0) << "a pull that cannot be paid takes nothing";
    EXPECT_EQ(SlotsController::nextDiamondPrice(), 20);
    cfg->cost_d.clear();
    EXPECT_EQ(SlotsController::nextDiamondPrice(), 0);
}

// The day's count is read from the settings file: one at its largest asks the last price, and a
// pull paid then leaves it there.
TEST_F(SlotsTest, ADayCountAtItsLargestAsksTheLastPrice) {
    auto& settings = engine::Settings::instance();
    const int today = static_cast<int>(engine::Clock::instance().nowMillis() / 1000 / 86400);
    for (const int stored : {std::numeric_limits<int>::max() - 1, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(stored);
        settings.setInt("SLOTS_GAME_DATE", today);
        settings.setInt("SLOTS_GAME_NUM", stored);
        EXPECT_EQ(SlotsController::nextDiamondPrice(), 50);
        setResource(kTicket, 0);
        setResource(kDiamonds, 1000);
        Controllers::slots->clickStartGame(nullptr);
        EXPECT_EQ(user().getResourceCount(kDiamonds), 950);
        EXPECT_EQ(settings.getInt("SLOTS_GAME_NUM"), std::numeric_limits<int>::max());
    }
}

TEST(WheelViewTest, SpeedsAreCountedPerFrame) {
    engine::test::resetEngine();
    WheelView* reel = WheelView::create({1, 2, 3, 4, 5, 6}, 270);
    ASSERT_NE(reel, nullptr);
    reel->retain();
    engine::test::runFrames(1);
    EXPECT_FLOAT_EQ(reel->getContainerY(), -45);
    int stopped = 0;
    int icon = 0;
    reel->roll([&](WheelView*, int id) { ++stopped, icon = id; }, 0, 120, 900, 1800, 0.1f);
    EXPECT_FLOAT_EQ(reel->getSpeedUp(), 2);
    EXPECT_FLOAT_EQ(reel->getMaxSpeed(), 30);
    EXPECT_FLOAT_EQ(reel->getSpeedDown(), 15);
    engine::test::runFrames(1);  // the delay call sets it moving
    ASSERT_TRUE(reel->isMoving());
    int frames = 0;
    while (reel->getSpeed() < reel->getMaxSpeed() && frames < 100) {
        reel->update(1.0f / 60);
        ++frames;
    }
    EXPECT_EQ(frames, 15);
    while (reel->isSpeeding()) reel->update(1.0f / 60);
    // Slowing from 30 by 15: one more move of 15, then the snap starts without moving.
    const float y = reel->getContainerY();
    reel->update(1.0f / 60);
    EXPECT_FLOAT_EQ(reel->getContainerY(), y - 15);
    reel->update(1.0f / 60);
    EXPECT_TRUE(reel->isSnapping());
    EXPECT_FLOAT_EQ(reel->getContainerY(), y - 15);
    const float target = reel->getSnapTarget();
    EXPECT_FLOAT_EQ(target, 90 * std::trunc((y - 15) / 90) - 45);
    engine::test::runFor(3);
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(reel->isMoving());
    EXPECT_FLOAT_EQ(reel->getContainerY(), target);
    EXPECT_EQ(icon, reel->iconAtSnap(target));
    reel->release();
}

TEST(WheelViewTest, SnapIndexAndWrapping) {
    engine::test::resetEngine();
    WheelView* reel = WheelView::create({11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 270);
    ASSERT_NE(reel, nullptr);
    reel->retain();
    engine::test::runFrames(1);
    // trunc(|(-1035 - 135) / 90|) = 13, the fourth icon of ten.
    EXPECT_EQ(reel->iconAtSnap(-1035), 14);
    // Three and a half cells below the last wrap: three sprites move from the bottom to the top.
    reel->roll(nullptr, 0, 60 * 315, 0, 60 * 315, 10);
    engine::test::runFrames(1);
    reel->update(1.0f / 60);
    EXPECT_FLOAT_EQ(reel->getContainerY(), -45 - 315);
    EXPECT_EQ(reel->getBottomIndex(), 3);
    EXPECT_EQ(reel->getTopIndex(), 12);
    const auto& icons = reel->getIcons();
    EXPECT_FLOAT_EQ(icons[0]->position().y, 9 * 90 + 45 + 90);
    EXPECT_FLOAT_EQ(icons[2]->position().y, 9 * 90 + 45 + 3 * 90);
    EXPECT_FLOAT_EQ(icons[3]->position().y, 3 * 90 + 45);
    reel->release();
}

TEST_F(SlotsTest, BoxSpinsItsReelsAndPaysWhatTheyShow) {
    setResource(kTicket, 1);
    setResource(kDiamonds, 100);
    Controllers::slots->clickShowSlotsBox();
    auto* box = dynamic_cast<SlotsViewBox*>(GameView::getInstance()->getBoxByType(GameView::BOX_SLOTS));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getReels().size(), 3u);
    EXPECT_EQ(box->getIconIds().size(), 4u);
    auto label = [&](const char* name) { return engine::findByName<engine::ui::Text>(box, name)->text(); };
    EXPECT_EQ(label("token_num"), "1");
    EXPECT_EQ(label("cost_num"), "1");
    EXPECT_TRUE(box->pullHandBar());
    EXPECT_EQ(user().getResourceCount(kTicket), 0);
    EXPECT_EQ(label("cost_num"), "10");
    EXPECT_FALSE(box->pullHandBar()) << "a pull while the reels run does nothing";
    engine::test::runFor(8);
    ASSERT_EQ(box->getStoppedReels(), 3);
    for (int id : box->getResults()) EXPECT_NE(id, 0);
    engine::test::runFor(3);  // the win animation, if any, ends
    long expected = 100;
    for (const auto& [id, amount] : SlotsController::payout(box->getResults()))
        if (id == kDiamonds) expected += amount;
    EXPECT_EQ(user().getResourceCount(kDiamonds), expected);
}

TEST_F(SlotsTest, PullDuringTheWinAnimationStillPaysThatWin) {
    SlotsViewBox* box = winPlaying(2);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getWin()->currentMovement(), "triple");
    EXPECT_EQ(user().getResourceCount(kDiamonds), 0) << "paid when the animation ends";
    ASSERT_TRUE(box->pullHandBar());
    EXPECT_EQ(user().getResourceCount(kDiamonds), 20);
    engine::test::runFor(10);
    EXPECT_EQ(user().getResourceCount(kDiamonds), 40) << "each win paid once";
}

// The pull is paid when it starts: closing the box before the reels stop or during the win
// animation pays its win at once, the one the reels would have shown, and once.
TEST_F(SlotsTest, ClosingTheBoxPaysThePullsWinOnce) {
    const std::vector<int> icons{3001, 2001, 4001, 1001};
    auto held = [&] {
        std::map<int, long> out;
        for (int id : icons) out[id] = user().getResourceCount(id);
        return out;
    };
    auto openAndPull = [&]() -> SlotsViewBox* {
        setResource(kTicket, 1);
        std::vector<int> shown = icons;
        Controllers::box->showBox(GameView::BOX_SLOTS, &shown);
        auto* box = dynamic_cast<SlotsViewBox*>(GameView::getInstance()->getBoxByType(GameView::BOX_SLOTS));
        if (box && !box->pullHandBar()) return nullptr;
        return box;
    };
    struct Case {
        const char* name;
        std::vector<std::int64_t> draws;  // the three reels' extra times at top speed
    };
    for (const Case& c : std::vector<Case>{
             {"short spins", {0, 0, 0}}, {"mixed spins", {999, 10, 517}}, {"long spins", {1000, 1000, 1000}}}) {
        SCOPED_TRACE(c.name);
        for (int id : icons) setResource(id, 0);
        script(c.draws);
        SlotsViewBox* natural = openAndPull();
        ASSERT_NE(natural, nullptr);
        engine::test::runFor(12);
        ASSERT_EQ(natural->getStoppedReels(), 3);
        const std::map<int, long> won = held();
        Controllers::box->closeAllBox();
        engine::test::runFrames(2);
        // The first before the box's first frame, the last before the third reel slows down.
        for (int frames : {0, 20, 60}) {
            SCOPED_TRACE(frames);
            for (int id : icons) setResource(id, 0);
            script(c.draws);
            SlotsViewBox* box = openAndPull();
            ASSERT_NE(box, nullptr);
            engine::test::runFrames(frames);
            ASSERT_LT(box->getStoppedReels(), 3) << "closed while a reel still runs";
            Controllers::box->closeBox(box);
            EXPECT_EQ(held(), won);
            engine::test::runFor(12);
            EXPECT_EQ(held(), won) << "paid once";
            engine::test::runFrames(2);
        }
    }
}

TEST_F(SlotsTest, ClosingTheBoxDuringTheWinAnimationPaysThatWinOnce) {
    SlotsViewBox* box = winPlaying(1);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(user().getResourceCount(kDiamonds), 0) << "the animation still plays";
    Controllers::box->closeBox(box);
    EXPECT_EQ(user().getResourceCount(kDiamonds), 20);
    engine::test::runFor(10);
    EXPECT_EQ(user().getResourceCount(kDiamonds), 20) << "paid once";
}
