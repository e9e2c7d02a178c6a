/*
 * Drives the auto and manual mining HUDs through GameView and reads their widgets by name. A test
 * sets values on the mining model, posts the matching status code where the HUD has to hear of it,
 * and then compares texts, bars and visibility. Touches go through the engine's input, so a button
 * press runs the path from the widget to the box or port behind it. Tests that change the
 * configuration create a CfgRestore before they do so.
 */
#include <gtest/gtest.h>

#include <memory>

#include "mining/views/MiningSlots.h"
#include "player/PlayerStatus.h"
#include "tests/common/FingerReach.h"
#include "tests/mining_views/MiningViewsFixture.h"

namespace {

// Gives -1 when no bar has that name, a value no expectation here uses, so a renamed widget fails
// the comparison instead of crashing.
float percent(engine::Node* root, const char* name) {
    auto* bar = engine::findByName<engine::ui::LoadingBar>(root, name);
    return bar ? bar->percent() : -1.0f;
}

// The code picks the notification channel and is also the code posted on it, so the two cannot
// differ.
void postMining(MiningStatus code, int value) {
    NotificationManager::getInstance()->getImpl(code)->post(code, Models::mining, {.value = value});
}

}  // namespace

TEST_F(MiningViewsTest, MiningHudShowsStaminaItsRefillAndTheResources) {
    miningtest::CfgRestore restore;
    Configures::system->miningManualSinewMax = 5;
    mining->setSinew(5);
    mining->setSinewRecoverLeftSecond(0);
    // The update takes a change, not a total. Passing 12345 minus the present count leaves exactly
    // 12345, for example 12000 added to 345.
    user().updateResourceCount({{ResourceId_Gold, 12345 - user().getResourceCount(ResourceId_Gold)}});
    auto* ui = dynamic_cast<MiningUIView*>(GameView::getInstance()->showUIView(GameView::UI_MINING));
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(text(ui, "num_total"), "/5");
    EXPECT_FLOAT_EQ(percent(ui, "bar_power"), 100);
    EXPECT_EQ(text(ui, "num_current"), "5");
    EXPECT_FALSE(seek(ui, "toucn_tips")->isVisible());
    EXPECT_EQ(text(ui, "lb_num_coin"), Utils::currencySplit(12345, "kmb"));
    // Anchored by its top edge and placed at 1920, the button hangs from the top of the screen.
    EXPECT_FLOAT_EQ(seek(ui, "btn_man")->anchor().y, 1);
    EXPECT_FLOAT_EQ(seek(ui, "btn_man")->position().y, 1920);
    EXPECT_TRUE(seek(ui, "btn_bag")->isVisible());

    mining->setSinew(2);
    // 75 seconds read as 01:15 on the refill clock, and a stamina of 2 out of 5 fills the bar to
    // 40 percent.
    mining->setSinewRecoverLeftSecond(75);
    int sinew = 2;
    postMining(MiningStatus_SinewChanged, sinew);
    EXPECT_FLOAT_EQ(percent(ui, "bar_power"), 40);
    EXPECT_TRUE(seek(ui, "toucn_tips")->isVisible());
    EXPECT_EQ(text(ui, "time"), "01:15");
    mining->setSinewRecoverLeftSecond(0);
    postMining(MiningStatus_SinewChanged, sinew);
    EXPECT_FALSE(seek(ui, "toucn_tips")->isVisible());
    EXPECT_EQ(text(ui, "time"), "01:15") << "hidden, not rewritten";

    // Only the change is given here, so the expected text is built from the resulting count, which
    // need not be 7.
    user().updateResourceCount({{ResourceId_Diamond, 7}});
    EXPECT_EQ(text(ui, "lb_num_diamond"),
              Utils::currencySplit(static_cast<long>(user().getResourceCount(ResourceId_Diamond)), "kmb"));
}

TEST_F(MiningViewsTest, MiningHudButtonsReachTheControllerAndTheSlotMachine) {
    // Counts calls in the test's own variable through a reference. That variable is declared
    // before the holder of the fake and so is destroyed after it.
    struct CountingSlots final : MiningSlots {
        explicit CountingSlots(int& n) : count(n) {}
        void showSlotsBox() override { ++count; }
        int& count;
    };
    int slots = 0;
    MiningSlotsPort::Scoped fake(std::make_unique<CountingSlots>(slots));
    auto* ui = GameView::getInstance()->showUIView(GameView::UI_MINING);
    ASSERT_NE(ui, nullptr);
    press(seek(ui, "btn_man"));
    EXPECT_NE(openBox(GameView::BOX_MANAGE_MINER), nullptr);
    // Clears the box so that the next button is pressed on a HUD with nothing open over it.
    GameView::getInstance()->removeAllBox();
    press(seek(ui, "btn_levelUp"));
    EXPECT_NE(openBox(GameView::BOX_MINERAL_TOOL_UPGRADE), nullptr);
    GameView::getInstance()->removeAllBox();
    press(seek(ui, "btn_bag"));
    EXPECT_EQ(slots, 1);
    EXPECT_GE(plays("btn_normal"), 3);
}

TEST_F(MiningViewsTest, ManualHudFollowsTimeEnergyAndCrazyTimeAndHandsOverAtTheEnd) {
    miningtest::CfgRestore restore;
    Configures::mining->timeEnergy = 1;
    // Each level needs 2 energy and timeEnergy is 1, so the 2.05 seconds waited below are enough
    // to fill the bar.
    for (int& need : Configures::mining->needEnergy) need = 2;
    auto* ui = dynamic_cast<MiningManualUIView*>(GameView::getInstance()->showUIView(GameView::UI_MINING_MANUAL));
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(text(ui, "box_num"), "0");
    EXPECT_TRUE(seek(ui, "bt_close_menu")->isVisible());
    mining->prepareForManualScoop();
    mining->startManualScoop();
    const long total = static_cast<long>(mining->getManualLeftSecond());
    // The test lets about 3 seconds of manual time pass, 2.05 and then 1.0, and the clock must not
    // run out before its own checks.
    ASSERT_GT(total, 3);
    // The HUD leaves out the first three characters of the split time.
    EXPECT_EQ(text(ui, "time_num"), Utils::timeSplit(total).substr(3));
    EXPECT_FLOAT_EQ(percent(ui, "bar_power"), 0);

    engine::Node* power = seek(ui, "power");
    const engine::Vec2 p = power->toWorld({power->contentSize().width / 2, power->contentSize().height / 2});
    // The finger is down before the energy is full; moving and lifting it later enter nothing.
    engine::Input::touchBegan(1, p.x, p.y);
    seconds(2.05);
    ASSERT_TRUE(mining->isAbleToEnterCrazy());
    EXPECT_FLOAT_EQ(percent(ui, "bar_power"), 100);
    EXPECT_NE(ui->getFullEnergyArmature(), nullptr);
    engine::Input::touchMoved(1, p.x + 5, p.y);
    engine::Input::touchEnded(1, p.x + 5, p.y);
    EXPECT_NE(mining->getOwnMiner()->getScoopState(), MinerScoopState_Crazy);
    // A second finger makes a whole tap that begins after the bar is full, and this one does enter
    // crazy time. From here the bar shows the crazy time left instead of the energy.
    engine::Input::touchBegan(2, p.x, p.y);
    engine::Input::touchEnded(2, p.x, p.y);
    EXPECT_EQ(mining->getOwnMiner()->getScoopState(), MinerScoopState_Crazy);
    EXPECT_FLOAT_EQ(percent(ui, "bar_power"), 100) << "crazy time full";

    const std::string before = text(ui, "time_num");
    seconds(1.0);
    const float crazy = percent(ui, "bar_power");
    EXPECT_LT(crazy, 100);
    EXPECT_NE(text(ui, "time_num"), before) << "the manual clock runs on";
    // An energy of 0 would empty the bar if the manual tick still drove it, so an unchanged bar
    // shows that the tick is ignored during crazy time.
    int energy = 0;
    postMining(MiningStatus_ManualTicked, energy);
    EXPECT_FLOAT_EQ(percent(ui, "bar_power"), crazy) << "the manual tick leaves the crazy bar alone";

    EXPECT_EQ(openBox(GameView::BOX_MINING_MANUAL_REWARD), nullptr);
    postMining(MiningStatus_ManualEnded, energy);
    EXPECT_NE(openBox(GameView::BOX_MINING_MANUAL_REWARD), nullptr);
    EXPECT_EQ(GameView::getInstance()->getBoxList().size(), 1u) << "handed over once";
    EXPECT_EQ(GameView::getInstance()->getCurUIView(), ui) << "the view closes nothing itself";
}

// The screen heights the game sets up for (its shortest and two taller phones): both displays keep
// every button within a finger's reach, their panels (stamina, its refill, the manual time and
// boxes) on the screen.
TEST_F(MiningViewsTest, BothHudsKeepTheirPanelsAndButtonsOnEveryScreenHeight) {
    for (const float height : {ResolutionManager::designHeight(1080, 1080 * 1.5f), 1920.0f, 2400.0f}) {
        SCOPED_TRACE(height);
        // The height is set before either HUD is shown, so both are laid out for it.
        engine::Director::instance().view()->setDesignSize(1080, height);
        const engine::Rect screen{{0, 0}, {1080, height}};
        const auto onScreen = [&](engine::Node* n) {
            // Touching an edge of the screen still counts as being on it.
            const engine::Rect r = n->worldBoundingBox();
            return r.minX() >= 0 && r.minY() >= 0 && r.maxX() <= screen.maxX() && r.maxY() <= screen.maxY();
        };
        // Time left on the refill makes its panel visible, which the panel checks below depend on.
        mining->setSinewRecoverLeftSecond(75);
        auto* ui = GameView::getInstance()->showUIView(GameView::UI_MINING);
        ASSERT_NE(ui, nullptr);
        ASSERT_TRUE(seek(ui, "toucn_tips")->isVisible());
        for (const char* panel : {"container_power", "toucn_tips", "btn_add"})
            EXPECT_TRUE(onScreen(seek(ui, panel)))
                << panel << " at " << finger::rectText(seek(ui, panel)->worldBoundingBox());
        // Without a minimum count, a HUD where no button was found would have no faults to report
        // and would pass.
        EXPECT_GE(finger::tappables(ui).size(), 6u);
        for (const std::string& fault : finger::faults(ui)) ADD_FAILURE() << fault;

        auto* manual = GameView::getInstance()->showUIView(GameView::UI_MINING_MANUAL);
        ASSERT_NE(manual, nullptr);
        EXPECT_TRUE(onScreen(seek(manual, "box"))) << finger::rectText(seek(manual, "box")->worldBoundingBox());
        EXPECT_GE(finger::tappables(manual).size(), 2u);
        for (const std::string& fault : finger::faults(manual)) ADD_FAILURE() << fault;
        // Takes the HUD away so that the next height does not start with one laid out for this
        // height.
        GameView::getInstance()->removeCurUIView();
    }
}
