/*
 * Sends synthetic touches, keys and text through engine::Input and compares what the handlers log
 * with the exact sequence expected. The fixture's helpers hang buttons, listeners and full-size
 * nodes under the scene that UiTest starts, and their callbacks append to one shared log, so a
 * single comparison shows both who was reached and in what order. Together the cases fix the path
 * of a touch: candidates are tried from the front, a claim ties a listener to the later phases,
 * and a swallowing claim ends the search.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/EventDispatcher.h"
#include "engine/Input.h"
#include "engine/ui/Widgets.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The helpers' lambdas capture this and write to log, so they must not run once the fixture is
// gone. UiTest::TearDown resets the engine while log still exists.
class TouchTest : public UiTest {
protected:
    // A 50x50 button centred on (x, y) that logs its phases and clicks under its name.
    ui::Button* button(Node* parent, const char* name, float x, float y, int z = 0) {
        auto* b = ui::Button::create();
        b->setName(name);
        b->setContentSize(50, 50);
        b->setPosition(x, y);
        // The phase's numeric value indexes the name table, so the table has to keep the order of
        // TouchPhase, from 0 to 3.
        b->setTouchHandler([this](ui::Widget* w, TouchPhase p) {
            static const char* names[] = {"began", "moved", "ended", "cancelled"};
            log.push_back(w->name() + " " + names[int(p)]);
        });
        b->setClickHandler([this](ui::Widget* w) { log.push_back(w->name() + " click"); });
        parent->addChild(b, z);
        return b;
    }
    // claim is what onBegan returns: a listener that refuses logs its began and hears no more of
    // that touch. With a claim, swallow decides whether nodes further back are still offered it.
    TouchListener* listener(Node* node, const char* name, bool claim, bool swallow) {
        auto* l = TouchListener::create();
        l->setSwallow(swallow);
        std::string n = name;
        l->onBegan = [this, n, claim](const Touch&) {
            log.push_back(n + " began");
            return claim;
        };
        l->onMoved = [this, n](const Touch&) { log.push_back(n + " moved"); };
        l->onEnded = [this, n](const Touch&) { log.push_back(n + " ended"); };
        l->onCancelled = [this, n](const Touch&) { log.push_back(n + " cancelled"); };
        EventDispatcher::instance().add(l, node);
        return l;
    }
    Node* node(Node* parent, const char* name, int z = 0) {
        Node* n = Node::create();
        n->setName(name);
        n->setContentSize(1080, 1920);
        parent->addChild(n, z);
        return n;
    }
    std::vector<std::string> log;
};

// Logs its own destruction, to see when a box really goes.
struct Box : Node {
    static Box* create(std::vector<std::string>* log) {
        auto* b = engine::create<Box>();
        b->log = log;
        return b;
    }
    ~Box() override {
        if (log) log->push_back("box destroyed");
    }
    std::vector<std::string>* log = nullptr;
};

// No move is sent, so the release point alone decides between a click and a cancel. The button
// spans 75 to 125 on both axes: a release at (125, 125) still clicks, one at (200, 100) cancels.
TEST_F(TouchTest, AClickIsATouchThatBeginsAndEndsInside) {
    button(scene, "ok", 100, 100);
    struct Case {
        Vec2 from, to;
        std::vector<std::string> expected;
    } cases[] = {
        {{100, 100}, {100, 100}, {"ok began", "ok ended", "ok click"}},
        {{75, 75}, {125, 125}, {"ok began", "ok ended", "ok click"}},  // edges count as inside
        {{100, 100}, {200, 100}, {"ok began", "ok cancelled"}},        // dragged off
        {{200, 100}, {100, 100}, {}},                                  // began outside
    };
    for (auto& c : cases) {
        log.clear();
        Input::touchBegan(1, c.from.x, c.from.y);
        Input::touchEnded(1, c.to.x, c.to.y);
        EXPECT_EQ(log, c.expected) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    }
    log.clear();
    Input::touchBegan(1, 100, 100);
    Input::touchCancelled(1, 100, 100);
    EXPECT_THAT(log, ElementsAre("ok began", "ok cancelled"));
}

// The button is a child of the layer and drawn in front of it, so at (100, 100) the layer hears
// nothing although it would claim. (500, 500) misses the button and falls through to the layer.
TEST_F(TouchTest, AButtonInFrontOfANonSwallowingListenerTakesTheTapFirstAndSwallowsIt) {
    Node* layer = node(scene, "layer");
    listener(layer, "layer", true, false);
    button(layer, "ok", 100, 100);
    Input::tap(100, 100);
    EXPECT_THAT(log, ElementsAre("ok began", "ok ended", "ok click"));
    log.clear();
    Input::tap(500, 500);
    EXPECT_THAT(log, ElementsAre("layer began", "layer ended"));
}

// The listener behind would claim whatever reached it. Its absence from both logs shows the touch
// was stopped in front of it, first by the button, then by the box's own swallowing listener.
TEST_F(TouchTest, ABoxsSwallowingListenerGetsOnlyWhatItsWidgetsLeave) {
    listener(scene, "behind", true, false);
    Node* box = node(scene, "box", 10);
    listener(box, "box", true, true);
    button(box, "ok", 100, 100);
    Input::tap(100, 100);
    EXPECT_THAT(log, ElementsAre("ok began", "ok ended", "ok click"));
    log.clear();
    Input::tap(600, 600);
    EXPECT_THAT(log, ElementsAre("box began", "box ended"));
}

// Neither listener swallows, so after front claims the search goes on to back. Both claims are
// kept under touch id 3, and the move and the end follow the order of claiming.
TEST_F(TouchTest, ANonSwallowingClaimLetsTheSearchGoOnAndLaterMovesReachEveryClaimerInOrder) {
    listener(scene, "back", true, false);
    listener(node(scene, "front", 1), "front", true, false);
    Input::touchBegan(3, 10, 10);
    Input::touchMoved(3, 20, 20);
    Input::touchEnded(3, 20, 20);
    EXPECT_THAT(log,
                ElementsAre("front began", "back began", "front moved", "back moved", "front ended", "back ended"));
}

// All five listeners refuse, so one tap visits them all and logs the whole order: the z 1
// children, later added first, then the parent's own listeners, then the z -1 child. With no
// claimer, the tap's end reaches nobody.
TEST_F(TouchTest, CandidatesFollowReverseDrawingOrderWithNegativeZChildrenBehindTheirParent) {
    Node* parent = node(scene, "parent");
    listener(parent, "parent", false, false);
    listener(node(parent, "under", -1), "under", false, false);
    listener(node(parent, "over", 1), "over", false, false);
    listener(node(parent, "over2", 1), "over2", false, false);
    // On one node the latest listener comes first.
    listener(parent, "parent2", false, false);
    Input::tap(5, 5);
    EXPECT_THAT(log, ElementsAre("over2 began", "over began", "parent2 began", "parent began", "under began"));
}

// The listener behind catches each tap the button does not take. Its three pairs match three
// separate causes, each undone before the next: button hidden, parent hidden, touch disabled.
TEST_F(TouchTest, HiddenWidgetsAndWidgetsUnderHiddenNodesTakeNoTouches) {
    listener(scene, "behind", true, true);
    Node* panel = node(scene, "panel", 1);
    ui::Button* b = button(panel, "ok", 100, 100);
    b->setVisible(false);
    Input::tap(100, 100);
    b->setVisible(true);
    panel->setVisible(false);
    Input::tap(100, 100);
    panel->setVisible(true);
    b->setTouchEnabled(false);
    Input::tap(100, 100);
    EXPECT_THAT(log, ElementsAre("behind began", "behind ended", "behind began", "behind ended", "behind began",
                                 "behind ended"));
    log.clear();
    b->setTouchEnabled(true);
    Input::tap(100, 100);
    EXPECT_THAT(log, ElementsAre("ok began", "ok ended", "ok click"));
}

// The button spans 75 to 125 in x and the panel ends at 100. A tap at 110 is inside the button but
// outside the panel; 90 is inside both.
TEST_F(TouchTest, AClippingPanelCutsOffTheTouchesOfItsChildren) {
    auto* clip = ui::Panel::create();
    clip->setContentSize(100, 100);
    clip->setClipping(true);
    scene->addChild(clip);
    button(clip, "edge", 100, 50);  // half of it sticks out to the right
    Input::tap(110, 50);
    EXPECT_THAT(log, IsEmpty());
    Input::tap(90, 50);
    EXPECT_THAT(log, ElementsAre("edge began", "edge ended", "edge click"));
}

// The host asks whom a finger would reach before it taps: the answer is the offer's own order and
// nothing is touched by asking.
TEST_F(TouchTest, ReachAtListsWhomATouchWouldBeOfferedToInOrderWithoutOfferingIt) {
    listener(scene, "behind", true, false);
    Node* box = node(scene, "box", 10);
    listener(box, "box", true, true);
    // At (105, 105) low (75 to 125) and high (85 to 135) overlap. The button named off covers the
    // point too, at a higher z, but is disabled and must not be listed.
    ui::Button* low = button(box, "low", 100, 100, 1);
    ui::Button* high = button(box, "high", 110, 110, 2);
    button(box, "off", 100, 100, 3)->setTouchEnabled(false);
    button(box, "far", 600, 600, 4);
    std::vector<std::string> order;
    for (const auto& r : EventDispatcher::instance().reachAt({105, 105}))
        order.push_back(r.node->name() + (r.widget ? " widget" : r.swallows ? " swallowing" : " listener"));
    // The list goes on past entries that would swallow the touch, so low, box and the scene's
    // listener still follow high. The last string begins with a blank because the scene has no
    // name.
    EXPECT_THAT(order, ElementsAre("high widget", "low widget", "box swallowing", " listener"));
    EXPECT_THAT(log, IsEmpty());
    Input::tap(105, 105);
    EXPECT_THAT(log, ElementsAre("high began", "high ended", "high click"));
    high->setVisible(false);
    ASSERT_FALSE(EventDispatcher::instance().reachAt({105, 105}).empty());
    EXPECT_EQ(EventDispatcher::instance().reachAt({105, 105}).front().node, low);
}

// The inner node is 1080 by 1920 and contains both points, so the panel's width of 100 alone makes
// the difference. Null means that no ancestor cuts the point off.
TEST_F(TouchTest, ClippedByNamesTheClippingAncestorThatCutsThePointOff) {
    auto* clip = ui::Panel::create();
    clip->setContentSize(100, 100);
    clip->setClipping(true);
    scene->addChild(clip);
    Node* inside = node(clip, "inside");
    EXPECT_EQ(EventDispatcher::instance().clippedBy(inside, {110, 50}), clip);
    EXPECT_EQ(EventDispatcher::instance().clippedBy(inside, {90, 50}), nullptr);
    clip->setClipping(false);
    EXPECT_EQ(EventDispatcher::instance().clippedBy(inside, {110, 50}), nullptr);
}

TEST_F(TouchTest, TheFrontMostOfOverlappingButtonsWins) {
    button(scene, "low", 100, 100, 1);
    button(scene, "high", 110, 110, 2);
    button(scene, "sameZLater", 400, 400, 0);
    // Added last at the same z, this button would be in front; changing z after adding moves it
    // behind, so the other one gets the tap.
    button(scene, "sameZEarlier", 400, 400, 0)->setZ(-1);
    Input::tap(105, 105);
    Input::tap(400, 400);
    EXPECT_THAT(log, ElementsAre("high began", "high ended", "high click", "sameZLater began", "sameZLater ended",
                                 "sameZLater click"));
}

// The order in the log shows the box dying inside removeFromParent, while the dispatch keeps the
// button alive, without a parent, until its handler is done.
TEST_F(TouchTest, AHandlerThatDestroysItsOwnBoxDuringDispatchKeepsItsWidgetAliveUntilItReturns) {
    listener(scene, "behind", true, false);
    Box* box = Box::create(&log);
    box->setContentSize(1080, 1920);
    scene->addChild(box, 5);
    ui::Button* close = button(box, "close", 100, 100);
    // Replaces the handler set by button(), so no "close click" is logged. After removeFromParent
    // the box pointer dangles, and the handler goes on with w alone.
    close->setClickHandler([this, box](ui::Widget* w) {
        box->removeFromParent();
        // The box is gone; the widget whose handler runs is still held.
        log.push_back(w->name() + (w->parent() ? " attached" : " alive"));
    });
    test::runFrames(1);  // drains the pool: only the scene holds the box now
    Input::tap(100, 100);
    EXPECT_THAT(log, ElementsAre("close began", "close ended", "box destroyed", "close alive"));
    EXPECT_EQ(Object::liveCount("Button"), 0u);
}

// The front listener refuses, so the search would go on to the button behind, but the callback has
// just taken that button's parent out of the scene. It must be skipped.
TEST_F(TouchTest, AListenerThatRemovesAWidgetBehindItKeepsThatWidgetFromTheTouch) {
    Node* back = node(scene, "back");
    button(back, "hidden-behind", 100, 100);
    Node* front = node(scene, "front", 1);
    auto* l = listener(front, "front", false, false);
    l->onBegan = [this, back](const Touch&) {
        log.push_back("front began");
        back->removeFromParent();
        return false;
    };
    test::runFrames(1);
    Input::tap(100, 100);
    EXPECT_THAT(log, ElementsAre("front began"));
}

// Both listeners claim touch 1. Once removed by the first one's move handler, the second gets
// neither that move nor the end. The listener added during began hears nothing of touch 1,
// although it sits on the front node.
TEST_F(TouchTest, MovesSkipClaimersRemovedMeanwhileAndListenersAddedDuringADispatchWaitForTheNextTouch) {
    TouchListener* second = listener(scene, "second", true, false);
    Node* front = node(scene, "front", 1);
    auto* first = listener(front, "first", true, false);
    first->onMoved = [this, second](const Touch&) {
        log.push_back("first moved");
        EventDispatcher::instance().remove(second);
    };
    first->onBegan = [this, front](const Touch&) {
        log.push_back("first began");
        listener(front, "late", true, true);
        return true;
    };
    Input::touchBegan(1, 5, 5);
    Input::touchMoved(1, 6, 6);
    Input::touchEnded(1, 6, 6);
    EXPECT_THAT(log, ElementsAre("first began", "second began", "first moved", "first ended"));
    log.clear();
    // This handler adds no further listener. In the next tap late is the newest on the front node,
    // so it is asked first, claims and swallows, and first is not reached.
    first->onBegan = [this](const Touch&) {
        log.push_back("first began");
        return true;
    };
    Input::tap(5, 5);
    EXPECT_THAT(log, ElementsAre("late began", "late ended"));
}

// "re-sent" is logged before "target began": the Input calls made in the handler return before
// their touch is dispatched. The pair runs after the handler has finished, yet before the outer
// touchEnded returns.
TEST_F(TouchTest, ATapReSentFromAnEndingHandlerWithTheSameIdRunsBeforeTheOuterCallReturns) {
    button(scene, "target", 100, 100);
    Node* front = node(scene, "front", 1);
    auto* l = listener(front, "front", true, true);
    bool resent = false;
    l->onEnded = [&](const Touch& t) {
        log.push_back("front ended");
        if (resent) return;
        resent = true;
        // The front layer steps aside and hands the tap on.
        front->setVisible(false);
        // Hiding the layer and removing its listener come before the re-sent touch; otherwise the
        // front, which claims and swallows, would catch the tap again.
        EventDispatcher::instance().remove(l);
        Input::touchBegan(t.id, t.location.x, t.location.y);
        Input::touchEnded(t.id, t.location.x, t.location.y);
        log.push_back("re-sent");
    };
    Input::touchBegan(7, 100, 100);
    Input::touchEnded(7, 100, 100);
    EXPECT_THAT(log,
                ElementsAre("front began", "front ended", "re-sent", "target began", "target ended", "target click"));
    EXPECT_THAT(EventDispatcher::instance().activeTouches(), IsEmpty());
}

TEST_F(TouchTest, CleanupRemovesNodeBoundListenersButRemovalWithoutCleanupKeepsThem) {
    Node* a = node(scene, "a");
    listener(a, "a", true, true);
    Node* b = node(scene, "b");
    listener(b, "b", true, true);
    Retained<Node> keepA(a), keepB(b);
    a->removeFromParent(true);
    b->removeFromParent(false);
    EXPECT_TRUE(EventDispatcher::instance().listenersOf(a).empty());
    EXPECT_EQ(EventDispatcher::instance().listenersOf(b).size(), 1u);
    scene->addChild(b);
    Input::tap(5, 5);
    EXPECT_THAT(log, ElementsAre("b began", "b ended"));
}

// The frame is twice the design size both ways, so pixels are halved: x 200 becomes 100, and y
// 1720 becomes 860 from the top, which is 100 from the bottom.
TEST_F(TouchTest, TouchesFromTheViewArriveInDesignPoints) {
    auto* view = View::create("test");
    view->setFrameSize(1080, 1920);
    view->setDesignSize(540, 960);
    Director::instance().setView(view);
    button(scene, "ok", 100, 100);
    // Pixels, y down: (200, 1720) is design (100, 960 - 860).
    view->touchesBegan({4}, {200}, {1720});
    view->touchesEnded({4}, {200}, {1720});
    EXPECT_THAT(log, ElementsAre("ok began", "ok ended", "ok click"));
}

TEST_F(TouchTest, ACheckBoxTogglesThenSendsItsEventThenTheClick) {
    auto* box = ui::CheckBox::create();
    box->setContentSize(40, 40);
    box->setPosition(50, 50);
    box->setEventHandler([&](ui::Widget* w, int e) {
        log.push_back(std::string(e == ui::CheckBox::Selected ? "selected" : "unselected") +
                      (static_cast<ui::CheckBox*>(w)->isSelected() ? " on" : " off"));
    });
    box->setClickHandler([&](ui::Widget*) { log.push_back("click"); });
    scene->addChild(box);
    Input::tap(50, 50);
    Input::tap(50, 50);
    // The second tap left the box unselected, so this does change its state, yet the log gains
    // nothing: selecting by code sends neither event nor click.
    box->setSelected(true);
    EXPECT_THAT(log, ElementsAre("selected on", "click", "unselected off", "click"));
}

TEST_F(TouchTest, AButtonZoomsWhileHeldWithoutChangingItsScale) {
    ui::Button* b = button(scene, "zoom", 100, 100);
    b->setZoomOnPress(true);
    Input::touchBegan(1, 100, 100);
    EXPECT_TRUE(b->isZoomed());
    EXPECT_EQ(b->scaleX(), 1.0f);
    Input::touchEnded(1, 100, 100);
    EXPECT_FALSE(b->isZoomed());
}

// The limit of 4 counts characters, not bytes. After "ab" two three-byte characters fit and "z" is
// dropped, but typeText returns true because part of the text was taken. Once the field is full,
// "q" returns false. Deleting removes the last character with all three of its bytes.
TEST_F(TouchTest, AClickOpensATextFieldsKeyboardAndTypedTextRespectsTheLimit) {
    auto* field = ui::TextField::create("name");
    field->setContentSize(200, 40);
    field->setPosition(300, 300);
    field->setMaxLength(4);
    field->setEventHandler([&](ui::Widget*, int e) { log.push_back("event " + std::to_string(e)); });
    scene->addChild(field);
    EXPECT_FALSE(Input::typeText("x"));
    Input::tap(300, 300);
    EXPECT_TRUE(field->isKeyboardOpen());
    EXPECT_TRUE(Input::typeText("ab"));
    EXPECT_TRUE(Input::typeText("\xe4\xb8\xad\xe6\x96\x87z"));  // two characters fit, "z" does not
    EXPECT_FALSE(Input::typeText("q"));
    EXPECT_EQ(field->text(), "ab\xe4\xb8\xad\xe6\x96\x87");
    EXPECT_TRUE(Input::deleteBackward());
    EXPECT_EQ(field->text(), "ab\xe4\xb8\xad");
    field->closeKeyboard();
    // Event 0 comes from opening the keyboard, 2 from each accepted input, 3 from the deletion and
    // 1 from closing. The refused inputs sent none.
    EXPECT_THAT(log, ElementsAre("event 0", "event 2", "event 2", "event 3", "event 1"));
}

struct KeyLayer : Layer {
    static KeyLayer* create(std::vector<std::string>* log, const char* name) {
        auto* l = engine::create<KeyLayer>();
        l->log = log;
        l->setName(name);
        return l;
    }
    void onKeyDown(Key) override { log->push_back(name() + " down"); }
    void onKeyUp(Key k) override { log->push_back(name() + (k == Key::Back ? " back up" : " up")); }
    std::vector<std::string>* log = nullptr;
};

// Two layers must stay silent: off is in the scene without keys enabled, elsewhere has them
// enabled but is not in the scene. The press reaches both other layers before the release goes
// out.
TEST_F(TouchTest, TheBackKeyReachesEveryKeyEnabledLayerFrontMostFirst) {
    auto* back = KeyLayer::create(&log, "back");
    auto* front = KeyLayer::create(&log, "front");
    auto* off = KeyLayer::create(&log, "off");
    auto* elsewhere = KeyLayer::create(&log, "elsewhere");
    Retained<KeyLayer> keep(elsewhere);
    back->setKeysEnabled(true);
    front->setKeysEnabled(true);
    elsewhere->setKeysEnabled(true);
    scene->addChild(back);
    scene->addChild(off);
    scene->addChild(front, 3);
    Input::back();
    EXPECT_THAT(log, ElementsAre("front down", "back down", "front back up", "back back up"));
}

}  // namespace

namespace {

// The touch search works the point into each node's space itself; it must agree with the node's
// own conversion to the last bit, or taps on an edge would be lost or gained.
TEST_F(TouchTest, TheSearchAgreesWithTheNodesOwnConversionOnEdges) {
    // Unequal scales, an ignored anchor and a rotation, mostly with fractions a float cannot hold
    // exactly, give two ways of computing the same point a chance to round apart.
    struct Case {
        Vec2 position, anchor;
        float scaleX, scaleY, rotation;
        bool ignoreAnchor;
    } cases[] = {
        {{100.3f, 200.7f}, {0.5f, 0.5f}, 1, 1, 0, false},
        {{33.3f, 71.1f}, {0.25f, 0.75f}, 0.3f, 1.7f, 0, false},
        {{12.5f, 99.9f}, {0.5f, 0.5f}, 2.5f, 0.4f, 0, true},
        {{300, 300}, {0.5f, 0.5f}, 1.3f, 1.3f, 30, false},
    };
    for (auto& c : cases) {
        Node* holder = Node::create();
        holder->setPosition(7.7f, 3.3f);
        holder->setScale(1.1f, 0.9f);
        scene->addChild(holder);
        auto* b = ui::Button::create();
        b->setContentSize(41.3f, 27.9f);
        b->setPosition(c.position);
        b->setAnchor(c.anchor);
        b->setScale(c.scaleX, c.scaleY);
        b->setRotation(c.rotation);
        b->setIgnoreAnchor(c.ignoreAnchor);
        int clicks = 0;
        b->setClickHandler([&](ui::Widget*) { ++clicks; });
        holder->addChild(b);
        Size s = b->contentSize();
        int hits = 0;
        for (Vec2 local : {Vec2{0, 0}, Vec2{s.width, s.height}, Vec2{s.width / 2, s.height / 2}, Vec2{-1, s.height / 2},
                           Vec2{s.width / 2, s.height + 1}}) {
            Vec2 world = b->toWorld(local);
            // A corner taken to world space and back may round to either side of the edge, so the
            // expected result comes from the node's own conversion and not from a fixed answer.
            bool expected = b->hitTest(world) && EventDispatcher::instance().hitsVisibly(b, world);
            hits += expected;
            clicks = 0;
            Input::tap(world.x, world.y);
            EXPECT_EQ(clicks, expected ? 1 : 0) << "local " << local.x << "," << local.y << " rotation " << c.rotation;
        }
        EXPECT_GE(hits, 1);  // the centre at least
        EXPECT_LE(hits, 3);  // never the points outside
        holder->removeFromParent();
    }
}

}  // namespace
