/*
 * Exercises the node tree: the order of children, lookups, adding and removing, cleanup, enter and
 * exit, and the mapping of points between a node, its parent and the world. Most tests hang
 * children under a retained root, change the tree and compare names, live counts or a log with
 * what is wanted. New nodes belong to the autorelease pool, so one that must outlast a drain needs
 * a parent or a Retained. Scheduled entries tick only when a test runs frames, and a test that
 * provokes engine errors states their number in expectedErrors.
 */
#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Director.h"
#include "engine/Hooks.h"
#include "engine/Node.h"

using namespace engine;
using ::testing::ElementsAre;

namespace {

std::vector<std::string> names(const std::vector<Node*>& nodes) {
    std::vector<std::string> out;
    for (Node* n : nodes) out.push_back(n->name());
    return out;
}

// The caller gets no reference of its own: the node lasts until the pool drains unless it is added
// to a parent or retained.
Node* named(const char* name) {
    Node* n = Node::create();
    n->setName(name);
    return n;
}

class NodeTest : public EngineTest {
protected:
    // Counts as one live node in the tests that check live counts.
    Retained<Node> root{named("root")};
};

TEST_F(NodeTest, ChildOrderIsByZThenByAddition) {
    root->addChild(named("a"), 1);
    root->addChild(named("b"), -1);
    root->addChild(named("c"), 1);
    root->addChild(named("d"), 0);
    root->addChild(named("e"), -1);
    // z -1 holds b and e, z 0 holds d, z 1 holds a and c; within one z the earlier addition comes
    // first.
    EXPECT_THAT(names(root->children()), ElementsAre("b", "e", "d", "a", "c"));
}

TEST_F(NodeTest, SetZMovesAChildInFrontOfTheOthersOfItsNewZ) {
    root->addChild(named("a"), 0);
    root->addChild(named("b"), 0);
    root->addChild(named("c"), 0);
    // The z stays 0, yet a moves behind b and c in the list. An early return for an unchanged z
    // would break this.
    root->childByName("a")->setZ(0);
    EXPECT_THAT(names(root->children()), ElementsAre("b", "c", "a"));
    root->childByName("c")->setZ(-5);
    EXPECT_THAT(names(root->children()), ElementsAre("c", "b", "a"));
}

// Wherever a child stands and whatever z it takes (lower, the same, higher, past every other), it
// ends after the others of its new z and before those of a higher one, the rest in their order.
TEST_F(NodeTest, SetZPlacesTheChildAfterTheOthersOfItsNewZFromAnyPlace) {
    const std::vector<std::pair<std::string, int>> start = {{"a", 0}, {"b", 0}, {"c", 1}, {"d", 1},
                                                            {"e", 1}, {"f", 2}, {"g", 2}};
    // Seven children times five z values make 35 moves, each on a new parent so that no move
    // builds on an earlier one.
    for (std::size_t moved = 0; moved < start.size(); ++moved) {
        for (int z : {-1, 0, 1, 2, 3}) {
            SCOPED_TRACE(start[moved].first + " to z " + std::to_string(z));
            Retained<Node> parent(named("parent"));
            for (const auto& [name, at] : start) parent->addChild(named(name.c_str()), at);
            parent->childByName(start[moved].first)->setZ(z);
            std::vector<std::string> want;
            // Builds the wanted order without sorting: for each z from the lowest, the unmoved
            // children in their starting order, then the moved child if this is its new z. Moving
            // a to 1 gives b, c, d, e, a, f, g. The levels must span every z used above, or names
            // would be missing from the wanted list.
            for (int level = -1; level <= 3; ++level) {
                for (std::size_t i = 0; i < start.size(); ++i)
                    if (i != moved && start[i].second == level) want.push_back(start[i].first);
                if (level == z) want.push_back(start[moved].first);
            }
            EXPECT_EQ(names(parent->children()), want);
            EXPECT_EQ(parent->childByName(start[moved].first)->z(), z);
        }
    }
}

TEST_F(NodeTest, AddChildRefusesNullParentedSelfAndAncestors) {
    Node* child = named("child");
    Node* grandchild = named("grandchild");
    root->addChild(child);
    child->addChild(grandchild);
    Retained<Node> other(named("other"));

    struct Case {
        const char* what;
        Node* parent;
        Node* child;
    };
    // The last three rows would close a loop in the tree. The grandparent row shows that the check
    // has to climb the whole chain of parents, not just one step.
    const Case cases[] = {
        {"null", root.get(), nullptr},     {"already parented", other.get(), grandchild}, {"itself", child, child},
        {"its parent", child, root.get()}, {"its grandparent", grandchild, root.get()},
    };
    for (const auto& c : cases) {
        const auto before = test::engineErrors();
        // The new name is there to catch an add that renames the child before it refuses it; the
        // grandchild's name is checked below.
        c.parent->addChild(c.child, 0, std::string("renamed"));
        EXPECT_EQ(test::engineErrors(), before + 1) << c.what;
    }
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(grandchild->parent(), child);
    EXPECT_EQ(grandchild->name(), "grandchild") << "a refused add changes nothing";
    EXPECT_TRUE(other->children().empty());
    // One error per row, five in all; taking the size of the table keeps the number right when
    // rows are added.
    expectedErrors = std::size(cases);
}

TEST_F(NodeTest, LookupsFindTheFirstDirectChildInChildOrder) {
    Node* a = named("x");
    Node* b = named("x");
    // a is added first but has the higher z, so b comes first in child order and wins both
    // lookups, although name and tag are the same.
    root->addChild(a, 2, 7);
    root->addChild(b, 1, 7);
    b->addChild(named("deep"));
    EXPECT_EQ(root->childByName("x"), b);
    EXPECT_EQ(root->childByTag(7), b);
    // A grandchild is out of reach for these lookups; findByName is the one that descends.
    EXPECT_EQ(root->childByName("deep"), nullptr);
    EXPECT_EQ(root->childByTag(8), nullptr);
    EXPECT_EQ(a->tag(), 7);
    // A node that was never given a tag reports -1.
    EXPECT_EQ(Node::create()->tag(), -1);
}

TEST_F(NodeTest, FindByNameSearchesDepthFirstPreOrderRootFirst) {
    Node* left = named("left");
    Node* right = named("right");
    root->addChild(left, 0);
    root->addChild(right, 1);
    Node* deepLeft = named("target");
    left->addChild(deepLeft);
    right->addChild(named("target"));
    EXPECT_EQ(findByName(root.get(), "target"), deepLeft);
    EXPECT_EQ(findByName(root.get(), "root"), root.get());
    EXPECT_EQ(findByName(root.get(), "nothing"), nullptr);
    EXPECT_EQ(findByName(nullptr, "root"), nullptr);
    // Going from 0 to 5 puts left behind right, which has z 1. The search follows the child order
    // of the moment, so it now meets the target under right first.
    left->setZ(5);
    EXPECT_EQ(findByName(root.get(), "target"), right->children()[0]);
}

TEST_F(NodeTest, RemovalWithCleanupStopsEntriesWithoutItKeepsThem) {
    struct Case {
        bool cleanup;
        int ticksAfterRemoval;
    };
    // Without cleanup, child and grandchild each tick once in the single frame, which makes 2.
    // With cleanup both entries are gone, so the removal has to reach the grandchild too.
    for (Case c : {Case{true, 0}, Case{false, 2}}) {
        Node* child = named("child");
        Node* grandchild = named("grandchild");
        child->addChild(grandchild);
        root->addChild(child);
        // Once root lets go, this keeps the child alive past the frame, and the child keeps the
        // grandchild.
        Retained<Node> keep(child);
        int ticks = 0;
        child->schedule([&](float) { ++ticks; }, 0, "k");
        grandchild->schedule([&](float) { ++ticks; }, 0, "k");
        child->removeFromParent(c.cleanup);
        EXPECT_EQ(child->parent(), nullptr);
        test::runFrames(1);
        EXPECT_EQ(ticks, c.ticksAfterRemoval) << "cleanup " << c.cleanup;
        // The entries left by the case without cleanup refer to ticks, which ends with this turn
        // of the loop, so they must go first.
        child->unscheduleAll();
        grandchild->unscheduleAll();
    }
}

TEST_F(NodeTest, CleanupRunsTheHooksForTheWholeSubtree) {
    std::vector<std::string> seen;
    // The hook stays registered after the test, so it can't refer to seen directly. It reaches the
    // list through this static pointer and does nothing while the pointer is null.
    static std::vector<std::string>* sink = nullptr;
    sink = &seen;
    static bool registered = false;
    // When the tests are repeated in one process, a second registration would log each name twice.
    if (!registered) {
        registered = true;
        detail::addNodeCleanupHook([](Node* n, bool dying) {
            if (sink && !dying) sink->push_back(n->name());
        });
    }
    Node* child = named("child");
    child->addChild(named("grandchild"));
    root->addChild(child);
    root->removeChild(child, true);
    // This child leaves without cleanup, so its name must not show up in the log.
    root->addChild(named("kept"));
    root->removeChildByName("kept", false);
    // Has to happen before seen goes out of scope, because later cleanups still call the hook.
    sink = nullptr;
    EXPECT_THAT(seen, ElementsAre("child", "grandchild"));
}

TEST_F(NodeTest, AHookMayRegisterMoreHooksWhileItRuns) {
    // These outlive the test, as the hooks do. The bound on added means 64 hooks are added once
    // per process, not at each cleanup.
    static int added = 0;
    static int calls = 0;
    static bool armed = false;
    if (!armed) {
        armed = true;
        detail::addNodeCleanupHook([](Node*, bool) {
            // Enough to make a vector move its elements, the running one among them.
            for (; added < 64; ++added) detail::addNodeCleanupHook([](Node*, bool) { ++calls; });
        });
    }
    // On a repeated run the added hooks are already there and calls is above zero, so the test
    // compares with the value at its start.
    const int before = calls;
    Node* child = named("child");
    root->addChild(child);
    root->removeChild(child, true);
    EXPECT_GT(calls, before) << "hooks added during the walk run in the same walk";
}

TEST_F(NodeTest, RemovalReleasesTheChild) {
    root->addChild(named("a"), 0, 3);
    root->addChild(named("b"));
    root->addChild(named("c"));
    // Takes away the pool's references, leaving each child held by root alone. Otherwise the
    // removed nodes would stay alive and the counts below would not drop; the 4 are root, a, b and
    // c.
    AutoreleasePool::drain();
    EXPECT_EQ(Object::liveCount("Node"), 4u);
    root->removeChildByTag(3);
    EXPECT_EQ(Object::liveCount("Node"), 3u);
    root->removeAllChildren();
    EXPECT_EQ(Object::liveCount("Node"), 1u);
}

TEST_F(NodeTest, RemoveAllChildrenWithoutCleanupKeepsTheirEntriesAndFreesTheParentLink) {
    std::vector<std::string> ticks;
    std::vector<Retained<Node>> kept;
    for (const char* n : {"a", "b"}) {
        Node* c = named(n);
        root->addChild(c);
        // Removal gives up the parent's reference, so the nodes need another owner to live through
        // the frame and be asked for their parent.
        kept.emplace_back(c);
        // n is copied as a pointer to a string literal, which outlasts the loop; ticks is held by
        // reference, hence the unscheduling at the end.
        c->schedule([&ticks, n](float) { ticks.push_back(n); }, 0, "k");
    }
    root->removeAllChildren(false);
    EXPECT_TRUE(root->children().empty());
    for (auto& c : kept) EXPECT_EQ(c->parent(), nullptr);
    test::runFrames(1);
    // Each entry ran once, in the order in which they were scheduled.
    EXPECT_THAT(ticks, ElementsAre("a", "b"));
    for (auto& c : kept) c->unscheduleAll();
}

TEST_F(NodeTest, DestructionReleasesChildrenAndUserObject) {
    Retained<Node> survivor(named("survivor"));
    Retained<Object> user(new Object);
    user->release();  // the Retained holds the only reference
    {
        Retained<Node> parent(named("parent"));
        parent->addChild(survivor.get());
        parent->addChild(named("dies"));
        parent->setUserObject(user.get());
        // One reference is held by user and one by the parent.
        EXPECT_EQ(user->referenceCount(), 2);
        // Drained while the parent still lives, so that the child named "dies" depends on the
        // parent alone and goes with it.
        AutoreleasePool::drain();
    }
    // A child that outlives its parent must not be left pointing at it.
    EXPECT_EQ(survivor->parent(), nullptr);
    EXPECT_EQ(user->referenceCount(), 1);
    EXPECT_EQ(Object::liveCount("Node"), 2u) << "root and survivor";
}

// Logs enter and exit without calling the versions in Node. The test expects inner to be entered
// and running all the same, so neither the walk to the children nor the running state may rely on
// an override calling its base. The log is held by reference and must outlast the last enter or
// exit.
class Watcher : public Node {
public:
    explicit Watcher(std::vector<std::string>& log) : log_(log) {}
    void onEnter() override { log_.push_back("enter " + name()); }
    void onExit() override { log_.push_back("exit " + name()); }
    std::vector<std::string>& log_;
};

TEST_F(NodeTest, EnterAndExitFollowTheRunningSceneTree) {
    std::vector<std::string> log;
    Scene* scene = Scene::create();
    Watcher* w = create<Watcher>(log);
    w->setName("w");
    Watcher* inner = create<Watcher>(log);
    inner->setName("inner");
    w->addChild(inner);
    scene->addChild(w);
    // The scene is not running yet, so adding to it enters nothing.
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(inner->isRunning());
    Director::instance().runFirst(scene);
    EXPECT_TRUE(inner->isRunning());
    Retained<Watcher> keep(w);
    w->removeFromParent(false);
    EXPECT_FALSE(inner->isRunning());
    // Enter goes from parent to child and exit from child to parent, so a node is inside its
    // parent's running time from start to end.
    EXPECT_THAT(log, ElementsAre("enter w", "enter inner", "exit inner", "exit w"));
}

// The fields down to ignoreAnchor set up a node. local is a point in that node, inParent the same
// point seen from its parent, and box the upright rectangle around the node in the parent's space.
// A positive rotation turns clockwise, in degrees.
struct GeometryCase {
    const char* what;
    Vec2 position;
    Vec2 anchor;
    Size size;
    float scaleX, scaleY, rotation;
    bool ignoreAnchor;
    Vec2 local;
    Vec2 inParent;
    Rect box;
};
// Printed in test names and failures instead of the bytes of the case.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.what; }

class NodeGeometry : public EngineTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(NodeGeometry, MapsPointsToTheParentAndBack) {
    const auto& c = GetParam();
    Retained<Node> parent(Node::create());
    Node* n = Node::create();
    parent->addChild(n);
    // The parent stands away from the origin so that parent and world coordinates differ; a mix-up
    // of the two would show as an error of (10, 20).
    parent->setPosition(10, 20);
    n->setPosition(c.position);
    n->setAnchor(c.anchor);
    n->setContentSize(c.size);
    n->setScale(c.scaleX, c.scaleY);
    n->setRotation(c.rotation);
    n->setIgnoreAnchor(c.ignoreAnchor);
    const Vec2 p = n->toParent(c.local);
    // Sine and cosine leave small rounding errors, so the results are compared with a tolerance.
    EXPECT_NEAR(p.x, c.inParent.x, 1e-3) << c.what;
    EXPECT_NEAR(p.y, c.inParent.y, 1e-3) << c.what;
    const Vec2 w = n->toWorld(c.local);
    EXPECT_NEAR(w.x, c.inParent.x + 10, 1e-3) << c.what;
    EXPECT_NEAR(w.y, c.inParent.y + 20, 1e-3) << c.what;
    // Starts from the world point, so it has to undo the parent's offset as well as the node's own
    // transform.
    const Vec2 back = n->toLocal(w);
    EXPECT_NEAR(back.x, c.local.x, 1e-3) << c.what;
    EXPECT_NEAR(back.y, c.local.y, 1e-3) << c.what;
    const Rect box = n->boundingBox();
    EXPECT_NEAR(box.origin.x, c.box.origin.x, 1e-3) << c.what;
    EXPECT_NEAR(box.origin.y, c.box.origin.y, 1e-3) << c.what;
    EXPECT_NEAR(box.size.width, c.box.size.width, 1e-3) << c.what;
    EXPECT_NEAR(box.size.height, c.box.size.height, 1e-3) << c.what;
}

// In the scaled case the anchor point is (20, 10), so the local point (40, 20) lies (20, 10) from
// it; scaled by 2 and 3 that is (40, 30), and the position makes it (140, 130). The quarter turn
// takes (x, y) to (y, -x): (10, 0) becomes (0, -10), and the 40 by 20 box becomes 20 wide and 40
// high, below the position.
INSTANTIATE_TEST_SUITE_P(Cases, NodeGeometry,
                         ::testing::Values(GeometryCase{"centre anchor",
                                                        {100, 100},
                                                        {0.5f, 0.5f},
                                                        {40, 20},
                                                        1,
                                                        1,
                                                        0,
                                                        false,
                                                        {0, 0},
                                                        {80, 90},
                                                        {{80, 90}, {40, 20}}},
                                           GeometryCase{"scaled about the anchor",
                                                        {100, 100},
                                                        {0.5f, 0.5f},
                                                        {40, 20},
                                                        2,
                                                        3,
                                                        0,
                                                        false,
                                                        {40, 20},
                                                        {140, 130},
                                                        {{60, 70}, {80, 60}}},
                                           GeometryCase{"ignore anchor puts the bottom-left at the position",
                                                        {100, 100},
                                                        {0.5f, 0.5f},
                                                        {40, 20},
                                                        1,
                                                        1,
                                                        0,
                                                        true,
                                                        {0, 0},
                                                        {100, 100},
                                                        {{100, 100}, {40, 20}}},
                                           GeometryCase{"a quarter turn clockwise about the anchor",
                                                        {0, 0},
                                                        {0, 0},
                                                        {40, 20},
                                                        1,
                                                        1,
                                                        90,
                                                        false,
                                                        {10, 0},
                                                        {0, -10},
                                                        {{0, -40}, {20, 40}}},
                                           GeometryCase{"half turn about the centre",
                                                        {50, 50},
                                                        {0.5f, 0.5f},
                                                        {20, 20},
                                                        1,
                                                        1,
                                                        180,
                                                        false,
                                                        {20, 20},
                                                        {40, 40},
                                                        {{40, 40}, {20, 20}}}),
                         [](const ::testing::TestParamInfo<GeometryCase>& info) { return testName(info.param.what); });

TEST_F(NodeTest, ScenesAndLayersFillTheWindowWithTheirBottomLeftAtThePosition) {
    View* v = View::create("t");
    v->setDesignSize(720, 1280);
    // The view must be in place before the layer is created, because the layer takes its size from
    // the design size.
    Director::instance().setView(v);
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->contentSize(), (Size{720, 1280}));
    EXPECT_TRUE(layer->ignoresAnchor());
    EXPECT_EQ(layer->boundingBox(), (Rect{{0, 0}, {720, 1280}}));
    ColourLayer* c = ColourLayer::create({1, 2, 3, 4}, 50, 60);
    EXPECT_EQ(c->contentSize(), (Size{50, 60}));
    EXPECT_EQ(c->colour(), (Colour{1, 2, 3, 4}));
    EXPECT_FALSE(Node::create()->ignoresAnchor());
    // With the anchor honoured again, the middle of the 50 by 60 layer sits at its position (0,
    // 0), so the box starts at (-25, -30).
    c->setIgnoreAnchor(false);
    c->setAnchor({0.5f, 0.5f});
    EXPECT_EQ(c->boundingBox().origin, (Vec2{-25, -30}));
}

}  // namespace
