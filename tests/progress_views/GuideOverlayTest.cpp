#include "ProgressViewsFixture.h"

#include "config/AchievementCfg.h"
#include "engine/RenderTexture.h"
#include "engine/ui/Widgets.h"
#include "framework/LightEffectView.h"
#include "player/UIController.h"
#include "player/views/PlayerViewsRegistry.h"
#include "player/views/UserMainUIView.h"
#include "progress/GuideController.h"
#include "progress/GuideInfo.h"
#include "progress/views/TaskBoxView.h"

namespace {

// A step on a widget of the task box, found by the given path of names.
std::unique_ptr<GuideStepCfg> boxStep(const std::vector<std::string>& path) {
    auto step = std::make_unique<GuideStepCfg>();
    step->type = 4;
    step->typeArg = GameView::BOX_TASK;
    int level = 1;
    for (const std::string& name : path) {
        auto* w = new WidgetCfg();
        w->widgetname = name;
        step->widget[level++] = w;
    }
    return step;
}

}  // namespace

// The task box open with a probe button of the test's own in its layout, and the overlay.
class GuideOverlayTest : public ProgressViewsTest {
protected:
    void SetUp() override {
        ProgressViewsTest::SetUp();
        group = -1;
        for (auto& [key, r] : Models::achievements->getRecords())
            if (r.cfg->group != 0 && r.cfg->group != kRandomTaskGroup) {
                group = r.cfg->group;
                break;
            }
        ASSERT_GT(group, 0);
        Controllers::box->showBox(GameView::BOX_TASK, &group);
        box = openBox<TaskBoxView>(GameView::BOX_TASK);
        ASSERT_NE(box, nullptr);
        engine::Node* root = seek(box->getWidgetRoot(), "root");
        probe = engine::ui::Button::create("other/btn_ok.png");
        probe->setName("probe");
        probe->setPosition(450, 1000);
        root->addChild(probe);
        ViewHelper::btnAddClickEventListener(
            probe, [this](engine::ui::Widget*) { ++probeClicks; }, "", false);
        overlay = GuideViewBase::getInstance();
    }
    void TearDown() override {
        if (Models::guide) Models::guide->executing = nullptr;
        tutorial.clear();
        ProgressViewsTest::TearDown();
    }
    void show(GuideStepCfg* step) {
        overlay->showGuide(step, 0);
        engine::test::runFor(1.5);
    }
    // The tutorial controller running a sequence of the given steps; the sequence is the test's.
    void runSequence(std::vector<GuideStepCfg*> steps) {
        for (std::size_t i = 0; i + 1 < steps.size(); ++i) steps[i]->next = steps[i + 1];
        sequence.cfg = steps.front();
        tutorial.create(Controllers::guide);
        Models::guide->startGuide(&sequence);
    }
    static void tapAt(engine::Vec2 p) { engine::Input::tap(p.x, p.y); }

    int group = -1;
    TaskBoxView* box = nullptr;
    engine::ui::Button* probe = nullptr;
    int probeClicks = 0;
    GuideViewBase* overlay = nullptr;
    GuideStepInfo sequence;
    // Made by the tests, let go of before the fixture's own controllers.
    OwnedControllers tutorial;
};

TEST_F(GuideOverlayTest, ArrowPointsAtTheTargetsNearEdgeFromTheScreensMiddle) {
    struct Case {
        const char* target;
        bool upper;
    };
    for (const Case& c : {Case{"probe", true}, Case{"btn_get", false}}) {
        auto step = boxStep({c.target});
        step->arrow = true;
        show(step.get());
        engine::Node* target = seek(box->getWidgetRoot(), c.target);
        ASSERT_EQ(overlay->getTargetNode(), target);
        const engine::Rect rect = ViewHelper::getNodeWorldRect(target);
        EXPECT_EQ(rect.origin.y + rect.size.height / 2 > 960, c.upper);
        LightEffectView* arrow = overlay->getArrow();
        ASSERT_NE(arrow, nullptr);
        EXPECT_TRUE(arrow->isVisible());
        EXPECT_NEAR(arrow->position().x, rect.origin.x + rect.size.width / 2, 0.01);
        EXPECT_NEAR(arrow->position().y, c.upper ? rect.minY() : rect.maxY(), 0.01) << c.target;
        EXPECT_NEAR(arrow->rotation(), c.upper ? 0 : 180, 0.01) << c.target;
        EXPECT_TRUE(overlay->isReady());
        overlay->closeGuide();
    }
}

TEST_F(GuideOverlayTest, NonModalStepLetsTapsBesideTheTargetThroughAndPassesTheTargetsTapOn) {
    auto first = boxStep({"probe"});
    auto second = std::make_unique<GuideStepCfg>();
    second->type = 1;
    runSequence({first.get(), second.get()});
    show(first.get());
    ASSERT_EQ(overlay->getRootNode()->parent(), box);

    // Beside the target: the game has the tap, the tutorial stays.
    finish(box->getRecord());
    ads.enabled[TaskBoxView::kAdPoint] = true;
    box->updateBtnEnabled();
    press(seek(box->getWidgetRoot(), "btn_get_ads"));
    EXPECT_EQ(ads.shows.size(), 1u);
    EXPECT_EQ(sequence.cfg, first.get());
    EXPECT_EQ(probeClicks, 0);

    // On the target: the game hears the tap once and the tutorial moves on once it has.
    press(probe);
    EXPECT_EQ(probeClicks, 1);
    engine::test::runFrames(1);
    EXPECT_EQ(sequence.cfg, second.get());
    EXPECT_EQ(overlay->getStep(), second.get());
}

// A step is shown once its target stands still, and hidden again whenever it moves, by itself or
// with its container (a tower scrolling, a box sliding): a tap where it pointed meanwhile is the
// game's, never the step's; settled again, the step points where the target is now.
TEST_F(GuideOverlayTest, AStepWaitsForItsTargetToSettleAndATapOnAMovingTargetIsNotTakenForIt) {
    auto first = boxStep({"probe"});
    auto second = std::make_unique<GuideStepCfg>();
    second->type = 1;
    runSequence({first.get(), second.get()});
    engine::test::runFor(1.0);  // the box has opened
    const auto centreOf = [](engine::Node* n) {
        const engine::Rect r = ViewHelper::getNodeWorldRect(n);
        return engine::Vec2{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    };
    const auto settle = [] { engine::test::runFor(GuideViewBase::kSettleSeconds + 0.7); };

    overlay->showGuide(first.get(), 0);
    for (int frame = 0; frame < 60; ++frame) {
        probe->setPosition(probe->position().x, probe->position().y + 2);
        engine::test::runFrames(1);
        ASSERT_FALSE(overlay->getRootNode()->isVisible()) << "shown while its target moves, frame " << frame;
    }
    settle();
    ASSERT_TRUE(overlay->isReady());
    ASSERT_TRUE(overlay->getRootNode()->isVisible());
    EXPECT_NEAR(overlay->getTargetCentreOnScreen().y, centreOf(probe).y, 0.5);

    struct Move {
        const char* what;
        engine::Node* node;
    };
    for (const Move& m : {Move{"the target", probe}, Move{"its container", box}}) {
        SCOPED_TRACE(m.what);
        const int clicks = probeClicks;
        m.node->setPosition(m.node->position().x, m.node->position().y - 300);
        // At once, before a frame has looked: the game has the tap and the step stays.
        tapAt(centreOf(probe));
        EXPECT_EQ(probeClicks, clicks + 1);
        EXPECT_FALSE(overlay->getRootNode()->isVisible());
        EXPECT_FALSE(overlay->isReady());
        engine::test::runFrames(1);
        EXPECT_EQ(sequence.cfg, first.get()) << "a tap on the moving target moved the tutorial on";
        settle();
        ASSERT_TRUE(overlay->isReady());
        EXPECT_NEAR(overlay->getTargetCentreOnScreen().x, centreOf(probe).x, 0.5);
        EXPECT_NEAR(overlay->getTargetCentreOnScreen().y, centreOf(probe).y, 0.5);
    }
    const int clicks = probeClicks;
    tapAt(centreOf(probe));
    EXPECT_EQ(probeClicks, clicks + 1);
    engine::test::runFrames(1);
    EXPECT_EQ(sequence.cfg, second.get()) << "the tap on the settled target moved the tutorial on";
}

TEST_F(GuideOverlayTest, NextStepFindsTheBoxTheTappedTargetOpened) {
    // The probe opens the achievement box; the next step points into it.
    ViewHelper::btnAddClickEventListener(
        probe, [](engine::ui::Widget*) { Controllers::box->showBox(GameView::BOX_ACHIEVEMENT); }, "", false);
    auto first = boxStep({"probe"});
    first->modal = true;
    first->force = true;
    auto second = boxStep({"list_achievement"});
    second->typeArg = GameView::BOX_ACHIEVEMENT;
    second->force = true;
    runSequence({first.get(), second.get()});
    show(first.get());
    press(probe);
    engine::test::runFor(0.5);
    auto* opened = openBox(GameView::BOX_ACHIEVEMENT);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(sequence.cfg, second.get());
    EXPECT_TRUE(overlay->isActive());
    EXPECT_EQ(overlay->getTargetNode(), seek(opened->getWidgetRoot(), "list_achievement"));
}

TEST_F(GuideOverlayTest, ModalStepTakesOneTapOnlyOnceReadyAndOnlyOnTheTarget) {
    auto step = boxStep({"probe"});
    step->modal = true;
    step->arrow = true;
    step->black = true;
    overlay->showGuide(step.get(), 0);
    engine::test::runFor(0.25 + GuideViewBase::kSettleSeconds);
    // The box has opened but the hole and the arrow are still moving.
    ASSERT_TRUE(overlay->getRootNode()->isVisible());
    ASSERT_FALSE(overlay->isReady());
    press(probe);
    EXPECT_EQ(probeClicks, 0);

    engine::test::runFor(1.0);
    ASSERT_TRUE(overlay->isReady());
    // Beside the target a modal step swallows the tap.
    press(seek(box->getWidgetRoot(), "btn_get"));
    EXPECT_FALSE(box->isAnimating());
    press(probe);
    EXPECT_EQ(probeClicks, 1);
    press(probe);
    EXPECT_EQ(probeClicks, 1);
}

TEST_F(GuideOverlayTest, ModalStepWithADelayIgnoresTaps) {
    auto step = boxStep({"probe"});
    step->modal = true;
    step->delay = 3;
    show(step.get());
    press(probe);
    EXPECT_EQ(probeClicks, 0);
}

TEST_F(GuideOverlayTest, ModalStepWithoutTargetAdvancesOnATapAnywhere) {
    auto first = boxStep({"no_such_widget"});
    first->modal = true;
    auto second = boxStep({"probe"});
    runSequence({first.get(), second.get()});
    show(first.get());
    EXPECT_EQ(overlay->getTargetNode(), nullptr);
    EXPECT_EQ(overlay->getTargetRect().size.width, 0);
    tapAt({20, 20});
    EXPECT_EQ(sequence.cfg, second.get());
}

TEST_F(GuideOverlayTest, StepWithoutTargetThatIsNotModalLetsEveryTapThrough) {
    auto step = boxStep({"no_such_widget"});
    runSequence({step.get()});
    show(step.get());
    press(probe);
    EXPECT_EQ(probeClicks, 1);
    EXPECT_EQ(Models::guide->getExecuting(), &sequence);
}

// A box opened over a step (one that opened by itself, or one no button opens there) takes the taps
// until it goes: a tap where the step points reaches that box, and the tutorial stays where it is
// instead of moving on to a step whose target the tap never made.
TEST_F(GuideOverlayTest, ABoxOpenedOverTheStepTakesTheTapsAndTheStepWaitsForItToGo) {
    auto first = boxStep({"probe"});
    first->modal = true;
    first->force = true;
    auto second = std::make_unique<GuideStepCfg>();
    second->type = 1;
    runSequence({first.get(), second.get()});
    show(first.get());
    EXPECT_FALSE(overlay->isCovered());
    Controllers::box->showBox(GameView::BOX_ACHIEVEMENT);
    engine::test::runFor(0.5);
    BoxViewBase* over = openBox(GameView::BOX_ACHIEVEMENT);
    ASSERT_NE(over, nullptr);
    EXPECT_TRUE(overlay->isCovered());
    press(probe);
    engine::test::runFrames(1);
    EXPECT_EQ(probeClicks, 0);
    EXPECT_EQ(sequence.cfg, first.get()) << "the tutorial moved on though its target was covered";
    EXPECT_EQ(overlay->getStep(), first.get());

    Controllers::box->closeBox(over);
    engine::test::runFor(0.5);
    EXPECT_FALSE(overlay->isCovered());
    press(probe);
    EXPECT_EQ(probeClicks, 1);
    engine::test::runFrames(1);
    EXPECT_EQ(sequence.cfg, second.get());
}

TEST_F(GuideOverlayTest, BoxTargetWithoutItsBoxClosesTheOverlayAndEndsTheStep) {
    auto step = boxStep({"probe"});
    step->typeArg = GameView::BOX_ACHIEVEMENT;
    step->force = true;
    runSequence({step.get()});
    overlay->showGuide(step.get(), 0);
    EXPECT_FALSE(overlay->isActive());
    EXPECT_EQ(overlay->getRootNode()->parent(), nullptr);
    EXPECT_EQ(Models::guide->getExecuting(), nullptr) << "nothing left on screen to tap";
    EXPECT_EQ(sequence.repeat, 1);
}

TEST_F(GuideOverlayTest, ForcedStepIsShownInTheOverlaysOwnLayer) {
    auto step = boxStep({"probe"});
    step->force = true;
    show(step.get());
    EXPECT_EQ(overlay->getRootNode()->parent(), overlay);
    EXPECT_EQ(overlay->parent(), GameView::getInstance()->getTopLayer());
    EXPECT_EQ(overlay->getTargetNode(), probe);
}

TEST_F(GuideOverlayTest, MaskHoleGrowsPastTheTargetAndSettlesOnIt) {
    auto step = boxStep({"probe"});
    step->black = true;
    overlay->showGuide(step.get(), 0);
    engine::test::runFor(0.19 + GuideViewBase::kSettleSeconds + 0.3);
    GuideViewBlackBg* mask = overlay->getMask();
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(mask->getStencil(), nullptr);
    EXPECT_GT(mask->getStencil()->scaleX(), 1.0f);
    EXPECT_TRUE(mask->getClipping()->isInverted());
    EXPECT_EQ(mask->getClipping()->stencil(), mask->getStencil());
    engine::test::runFor(0.5);
    EXPECT_TRUE(mask->isDone());
    EXPECT_FLOAT_EQ(mask->getStencil()->scaleX(), 1.0f);
    const engine::Rect rect = overlay->getTargetRect();
    EXPECT_NEAR(mask->getStencil()->position().x, rect.origin.x + rect.size.width / 2, 0.01);
    overlay->closeGuide();
    EXPECT_EQ(mask->getStencil(), nullptr);
    EXPECT_EQ(mask->getClipping()->stencil(), nullptr);

    // The next dark step builds its hole anew in the same mask.
    auto next = boxStep({"btn_get"});
    next->black = true;
    show(next.get());
    EXPECT_EQ(overlay->getMask(), mask);
    ASSERT_NE(mask->getStencil(), nullptr);
    EXPECT_EQ(mask->getClipping()->stencil(), mask->getStencil());
    EXPECT_TRUE(overlay->isReady());
    show(next.get());
    EXPECT_EQ(mask->getClipping()->stencil(), mask->getStencil());
}

TEST_F(GuideOverlayTest, DialogStylesPlaceTheTextAndAnUnknownStyleIsAConfigurationError) {
    auto step = boxStep({"btn_get"});
    step->talk = true;
    step->arrow = true;
    step->text = "Tap to claim";
    step->talktype = GuideViewBase::DIALOG_NPC;
    show(step.get());
    ASSERT_NE(overlay->getDialog(), nullptr);
    EXPECT_EQ(overlay->getDialog()->name(), "textbox_npc");
    EXPECT_EQ(seek<engine::ui::Text>(overlay->getDialog(), "txt")->text(), "Tap to claim");
    EXPECT_NEAR(overlay->getDialog()->position().y, 0.27 * 1920, 0.01);
    ASSERT_NE(overlay->getCharacter(), nullptr);
    EXPECT_TRUE(overlay->getCharacter()->isVisible());

    step->talktype = GuideViewBase::DIALOG_ARROW;
    show(step.get());
    engine::Node* dialog = overlay->getDialog();
    EXPECT_EQ(dialog->name(), "arrowbox");
    EXPECT_FALSE(overlay->getCharacter()->isVisible());
    // The target is in the lower half: the bubble sits above the arrow.
    const engine::Vec2 arrow = overlay->getArrow()->position();
    EXPECT_NEAR(dialog->position().y, arrow.y + 0.03 * 1080 + dialog->contentSize().height, 0.01);
    EXPECT_NEAR(dialog->position().x, arrow.x - dialog->contentSize().width / 2, 0.01);

    // A step without target shows at once.
    GuideStepCfg plain;
    plain.type = 1;
    plain.talk = true;
    plain.talktype = 7;
    EXPECT_THROW(overlay->showGuide(&plain, 0), std::out_of_range);
}

TEST_F(GuideOverlayTest, ModalStepHoldsTheMainUIsButtonsUntilTheOverlayCloses) {
    registerPlayerViews();
    tutorial.create(Controllers::ui);
    auto* ui = dynamic_cast<UserMainUIView*>(GameView::getInstance()->showUIView(GameView::UI_MAIN));
    ASSERT_NE(ui, nullptr);
    auto* fly = seek<engine::ui::Widget>(ui, "btn_fly");
    ASSERT_NE(fly, nullptr);
    fly->setTouchEnabled(true);
    GuideStepCfg step;
    step.type = 1;
    step.modal = true;
    show(&step);
    EXPECT_FALSE(fly->isTouchEnabled());
    overlay->closeGuide();
    EXPECT_TRUE(fly->isTouchEnabled());
    GameView::getInstance()->removeCurUIView();
}
