/*
 * Checks the actions that change a node over time: moves, scales, rotations, jumps, and the
 * sequences, groups and loops built from them. A test attaches an action with runAction, steps
 * frames of known length, and reads the node's properties or the calls that were made. Attaching
 * changes nothing by itself; the first step comes with a later frame. Most steps are quarters of a
 * second so that positions can be compared exactly. The last tests cover how actions end: by tag,
 * by cleanup, or with their node.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/Actions.h"
#include "engine/Scheduler.h"

using namespace engine;
using ::testing::ElementsAre;

namespace {

class ActionsTest : public UiTest {
protected:
    // Returns a fresh node that the scene keeps alive, so tests may use the raw pointer until they
    // remove it.
    Node* node() {
        Node* n = Node::create();
        scene->addChild(n);
        return n;
    }
    std::vector<std::string> log;
};

TEST_F(ActionsTest, AnActionFirstStepsOnTheNextFrameAndEndsExactlyAtItsEnd) {
    Node* n = node();
    runAction(n, action::moveTo(1.0f, {100, 40}));
    EXPECT_EQ(n->position(), (Vec2{0, 0}));
    struct Step {
        // A quarter of the way to (100, 40) per step. The fifth step comes after the end and must
        // change nothing, as the action has been dropped by then.
        float x, y;
    } expected[] = {{25, 10}, {50, 20}, {75, 30}, {100, 40}, {100, 40}};
    for (auto& e : expected) {
        test::runFrames(1, kQuarter);
        EXPECT_EQ(n->position(), (Vec2{e.x, e.y}));
    }
    EXPECT_TRUE(runningActions(n).empty());
}

TEST_F(ActionsTest, StartValuesAreTakenWhenTheActionRuns) {
    Node* n = node();
    n->setPosition(10, 10);
    n->setScale(2);
    // The start is read inside runAction, here (10, 10), so the end is (20, 0). Had it been read
    // at the first step, after the later setPosition, the end would be (30, 10).
    runAction(n, action::moveBy(0.5f, {10, -10}));
    runAction(n, action::scaleTo(0.5f, 1, 3));
    n->setPosition(20, 20);  // before the first step: not the start any more
    test::runFrames(2, kQuarter);
    EXPECT_EQ(n->position(), (Vec2{20, 0}));
    EXPECT_EQ(n->scaleX(), 1.0f);
    EXPECT_EQ(n->scaleY(), 3.0f);
}

TEST_F(ActionsTest, AZeroDelayAndACallRunOnALaterFrameOutsideTheCall) {
    Node* n = node();
    int calls = 0;
    // Neither member takes any time, yet runAction must not make the call itself. Both pass in the
    // first step, after which the sequence is finished and does not fire again.
    runAction(n, action::sequence({action::delay(0), action::call([&] { ++calls; })}));
    EXPECT_EQ(calls, 0);
    test::runFrames(1);
    EXPECT_EQ(calls, 1);
    test::runFrames(3);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionsTest, AnActionStartedDuringAFrameWaitsForTheNextFrame) {
    Node* n = node();
    int calls = 0;
    Scheduler::instance().scheduleOnce([&](float) { runAction(n, action::call([&] { ++calls; })); },
                                       static_cast<Object*>(n), 0, "start");
    test::runFrames(1);  // the entry runs in step 2; the action is not stepped in that frame's step 3
    EXPECT_EQ(calls, 0);
    test::runFrames(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionsTest, OneStepMayPassSeveralSequenceMembersFiringEachInstantOnceInOrder) {
    Node* n = node();
    runAction(n, action::sequence({action::call([&] { log.push_back("a"); }), action::moveTo(0.25f, {8, 0}),
                                   action::call([&] { log.push_back("b"); }), action::delay(0.5f),
                                   action::call([&] { log.push_back("c"); }), action::hide()}));
    // The step of 0.5 is used up in order: "a" at once, 0.25 for the move, then "b", and the
    // remaining 0.25 goes into the delay. The next step supplies the missing 0.25, so "c" and
    // hide() follow in it.
    test::runFrames(1, 0.5f);
    EXPECT_THAT(log, ElementsAre("a", "b"));
    EXPECT_EQ(n->position(), (Vec2{8, 0}));
    EXPECT_TRUE(n->isVisible());
    test::runFrames(1, 0.25f);
    EXPECT_THAT(log, ElementsAre("a", "b", "c"));
    EXPECT_FALSE(n->isVisible());
}

TEST_F(ActionsTest, TogetherLastsAsLongAsItsLongestMember) {
    Node* n = node();
    Action* both = action::together({action::moveTo(0.5f, {10, 0}), action::scaleTo(1.0f, 3)});
    // The duration is known before the action runs; a sequence needs it to decide when its next
    // member starts.
    EXPECT_EQ(both->duration(), 1.0f);
    runAction(n, action::sequence({both, action::call([&] { log.push_back("done"); })}));
    test::runFrames(2, kQuarter);
    EXPECT_EQ(n->position().x, 10.0f);
    // Halfway from scale 1 to 3, while the shorter move has already arrived and holds its end
    // position.
    EXPECT_EQ(n->scaleX(), 2.0f);
    EXPECT_TRUE(log.empty());
    test::runFrames(2, kQuarter);
    EXPECT_EQ(n->scaleX(), 3.0f);
    EXPECT_THAT(log, ElementsAre("done"));
}

TEST_F(ActionsTest, RotateToTakesTheShorterWay) {
    struct Case {
        // half is the rotation midway. From 350 to 10 the short way is +20, so midway is 360,
        // which is not wrapped to 0. From 10 to 350 it is -20, giving 0. Exactly half a turn, from
        // 90 to -90, goes downwards through 0.
        float from, to, half;
    } cases[] = {{350, 10, 360}, {10, 350, 0}, {0, 90, 45}, {90, -90, 0}};
    for (auto& c : cases) {
        Node* n = node();
        n->setRotation(c.from);
        runAction(n, action::rotateTo(0.5f, c.to));
        test::runFrames(1, kQuarter);
        EXPECT_FLOAT_EQ(n->rotation(), c.half) << c.from << " -> " << c.to;
    }
}

TEST_F(ActionsTest, JumpByRisesAndLandsOncePerJump) {
    Node* n = node();
    // The position is a straight line to the offset plus an arc of height 40 for each of the two
    // jumps. At t = 0.75 the line gives (75, 15) and the second jump is at its top, which adds 40.
    runAction(n, action::jumpBy(1.0f, {100, 20}, 40, 2));
    std::vector<Vec2> seen;
    for (int i = 0; i < 4; ++i) {
        test::runFrames(1, kQuarter);
        seen.push_back(n->position());
    }
    // t = 0.25: f = 0.5, top of the first jump; t = 0.5: landed; t = 1: exactly at the end.
    EXPECT_EQ(seen[0], (Vec2{25, 5 + 40}));
    EXPECT_EQ(seen[1], (Vec2{50, 10}));
    EXPECT_EQ(seen[2], (Vec2{75, 15 + 40}));
    EXPECT_EQ(seen[3], (Vec2{100, 20}));
}

TEST_F(ActionsTest, ElasticOutOvershootsYetEndsExactly) {
    Node* n = node();
    runAction(n, action::elasticOut(action::moveTo(1.0f, {100, 0})));
    // The easing passes 1 before it settles, so x goes beyond 100 on the way. The peak is tracked
    // because the final position alone would not show that.
    double peak = 0;
    for (int i = 0; i < 8; ++i) {
        test::runFrames(1, 0.125f);
        peak = std::max(peak, double(n->position().x));
    }
    EXPECT_GT(peak, 100.0);
    EXPECT_EQ(n->position().x, 100.0f);
}

TEST_F(ActionsTest, ForeverRepeatsItsBodyAcrossSteps) {
    Node* n = node();
    int calls = 0;
    // One round lasts 0.5, so six quarter steps make three rounds. The action never finishes by
    // itself and stays listed as running.
    runAction(n, action::forever(action::sequence({action::delay(0.5f), action::call([&] { ++calls; })})));
    test::runFrames(6, kQuarter);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(runningActions(n).size(), 1u);
}

TEST_F(ActionsTest, ActionsStopOnCleanupAndSurviveRemovalWithoutIt) {
    Node* kept = node();
    Node* cleaned = node();
    // Without these references the nodes would be destroyed on removal, and there would be no
    // position left to read.
    Retained<Node> holdKept(kept), holdCleaned(cleaned);
    runAction(kept, action::moveTo(1.0f, {100, 0}));
    runAction(cleaned, action::moveTo(1.0f, {100, 0}));
    // With false the actions stay, and they go on stepping although the node is no longer in a
    // scene. With true they are stopped before the first step.
    kept->removeFromParent(false);
    cleaned->removeFromParent(true);
    test::runFrames(4, kQuarter);
    EXPECT_EQ(kept->position().x, 100.0f);
    EXPECT_EQ(cleaned->position().x, 0.0f);
}

TEST_F(ActionsTest, ADyingNodeStopsItsActionsAndARemoveActionEndsItsNode) {
    Node* n = node();
    int calls = 0;
    // The node disappears in the middle of its own sequence. The step under way still has to
    // finish, so the call behind the removal runs once.
    runAction(n, action::sequence({action::delay(0.25f), action::removeFromParent(), action::call([&] { ++calls; })}));
    Node* other = node();
    runAction(other, action::sequence({action::delay(1.0f), action::call([&] { ++calls; })}));
    test::runFrames(1, kQuarter);
    EXPECT_EQ(Object::liveCount("Node"), 1u);  // n went; the rest of its sequence ran in that step
    EXPECT_EQ(calls, 1);
    other->removeFromParent();  // destroyed: its pending call never runs
    test::runFrames(8, kQuarter);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(runningActionCount(), 0u);
}

TEST_F(ActionsTest, StopByTagAndLookupByTag) {
    Node* n = node();
    Action* a = action::moveTo(1, {10, 0});
    a->setTag(7);
    Action* b = action::scaleTo(1, 2);
    b->setTag(8);
    runAction(n, a);
    runAction(n, b);
    // The lookup returns the very object that was started, not a copy, so pointers can be compared
    // here and in the list below.
    EXPECT_EQ(actionByTag(n, 7), a);
    stopActionsByTag(n, 7);
    EXPECT_EQ(actionByTag(n, 7), nullptr);
    EXPECT_EQ(runningActions(n), std::vector<Action*>{b});
    stopAction(n, b);
    EXPECT_TRUE(runningActions(n).empty());
    // The third way to stop: after a tag and a single action, everything on the node at once.
    runAction(n, action::delay(1));
    stopActions(n);
    EXPECT_TRUE(runningActions(n).empty());
}

}  // namespace
