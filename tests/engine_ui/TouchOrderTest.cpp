#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/EventDispatcher.h"
#include "engine/Input.h"
#include "engine/ui/Widgets.h"

using namespace engine;
using ::testing::ElementsAre;

// The dispatcher keeps the nodes that take touches in offer order as the tree changes, instead of
// walking the tree on each touch. These tests hold that order to the tree's own: the children of z
// 0 and up from the front (highest z, then latest added), the node itself (its latest listener
// first), then its children below z 0 from the front.
namespace {

class TouchOrderTest : public UiTest {
protected:
    Node* node(Node* parent, const std::string& name, int z = 0) {
        Node* n = Node::create();
        n->setName(name);
        n->setContentSize(1080, 1920);
        if (parent) parent->addChild(n, z);
        return n;
    }
    ui::Button* button(Node* parent, const std::string& name, float x, float y, int z = 0) {
        auto* b = ui::Button::create();
        b->setName(name);
        b->setContentSize(50, 50);
        b->setPosition(x, y);
        logged(b);
        if (parent) parent->addChild(b, z);
        return b;
    }
    // A widget that claims a touch logs its name.
    void logged(ui::Widget* w) {
        w->setTouchHandler([this](ui::Widget* w, TouchPhase p) {
            if (p == TouchPhase::Began) log.push_back(w->name());
        });
    }
    // Takes nothing: every listener behind it is still offered the touch.
    TouchListener* listener(Node* n, const std::string& name) {
        auto* l = TouchListener::create();
        l->onBegan = [this, name](const Touch&) {
            log.push_back(name);
            return false;
        };
        names[l] = name;
        EventDispatcher::instance().add(l, n);
        return l;
    }
    // Whom the tree says a touch at the point is offered to, up to and with the first widget that
    // takes it (a widget's claim swallows).
    void expected(Node* n, Vec2 point, std::vector<std::string>& out, bool& stopped) {
        const auto& kids = n->treeChildren();
        std::size_t negative = 0;
        while (negative < kids.size() && kids[negative]->z() < 0) ++negative;
        for (std::size_t i = kids.size(); i > negative && !stopped; --i) expected(kids[i - 1], point, out, stopped);
        if (stopped) return;
        auto* w = dynamic_cast<ui::Widget*>(n);
        if (w && w->acceptsTouches() && EventDispatcher::instance().hitsVisibly(w, point)) {
            out.push_back(w->name());
            stopped = true;
            return;
        }
        auto ls = EventDispatcher::instance().listenersOf(n);
        for (auto it = ls.rbegin(); it != ls.rend(); ++it) out.push_back(names[*it]);
        for (std::size_t i = negative; i > 0 && !stopped; --i) expected(kids[i - 1], point, out, stopped);
    }
    std::vector<std::string> expected(Vec2 point) {
        std::vector<std::string> out;
        bool stopped = false;
        expected(scene, point, out, stopped);
        return out;
    }
    std::vector<std::string> tapped(Vec2 point) {
        log.clear();
        Input::tap(point.x, point.y);
        return log;
    }
    // What reachAt lists, named as the log names them: a node's listeners come latest first.
    std::vector<std::string> reached(Vec2 point) {
        std::vector<std::string> out;
        std::map<const Node*, std::size_t> used;
        for (const auto& r : EventDispatcher::instance().reachAt(point)) {
            if (r.widget) {
                out.push_back(r.node->name());
                break;
            }
            auto ls = EventDispatcher::instance().listenersOf(r.node);
            out.push_back(names[ls[ls.size() - 1 - used[r.node]++]]);
        }
        return out;
    }
    std::vector<std::string> log;
    std::map<TouchListener*, std::string> names;
};

// Random changes of every kind the order depends on, each followed by taps compared with the tree:
// nodes and subtrees added, removed with and without clean-up, moved to another parent, destroyed
// (their addresses come back for new nodes), re-ordered by z, hidden and shown, listeners added and
// removed, widgets switched on and off, clipping panels that cut their children off.
TEST_F(TouchOrderTest, TheOfferFollowsTheTreeThroughEveryKindOfChange) {
    std::mt19937 random(20261228);
    auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    std::vector<Retained<Node>> nodes;  // every node still alive, in the tree or not
    int made = 0;
    // Mostly a node of the scene (or the scene), so the scene stays full; now and then one outside.
    auto anyNode = [&](bool mostlyInScene) -> Node* {
        std::vector<Node*> in{scene}, out;
        for (auto& n : nodes) (n->root() == scene ? in : out).push_back(n.get());
        if (!out.empty() && (!mostlyInScene || pick(5) == 0)) return out[pick(out.size())];
        return in[pick(in.size())];
    };
    auto make = [&](Node* parent) {
        // Appended, not "n" + ...: gcc 12 at -O3 reports a false overlap in that operator+.
        std::string name = "n";
        name += std::to_string(++made);
        Node* n;
        switch (pick(4)) {
        case 0: {
            ui::Button* b = button(nullptr, name, float(pick(5) * 60), float(pick(5) * 60));
            b->setContentSize(float(60 + pick(120)), float(60 + pick(120)));
            n = b;
            break;
        }
        case 1: {
            auto* p = ui::Panel::create();
            p->setName(name);
            p->setContentSize(float(60 + pick(200)), float(60 + pick(200)));
            p->setPosition(float(pick(3) * 30), float(pick(3) * 30));
            p->setClipping(pick(2) == 0);
            logged(p);
            n = p;
            break;
        }
        default:
            n = node(nullptr, name);
            n->setPosition(float(pick(3) * 30), float(pick(3) * 30));
            break;
        }
        if (pick(2) == 0) listener(n, name + "/l" + std::to_string(made));
        parent->addChild(n, int(pick(5)) - 2);
        nodes.emplace_back(n);
    };
    for (int i = 0; i < 20; ++i) make(anyNode(true));

    const Vec2 points[] = {{30, 30}, {90, 150}, {150, 90}, {210, 210}, {270, 120}};
    std::size_t offers = 0, claims = 0, detachedMade = 0, died = 0;
    for (int round = 0; round < 800; ++round) {
        Node* n = anyNode(true);
        const bool root = n == scene;
        switch (pick(12)) {
        case 0:
        case 1: make(n); break;
        case 2:
            // A subtree built outside the scene, to come in later in one piece.
            make(anyNode(false));
            detachedMade += anyNode(false)->root() != scene;
            break;
        case 3:
            if (!root) n->removeFromParent(pick(2) == 0);
            break;
        case 4: {
            // Moved under another parent, one not inside it.
            Node* to = anyNode(pick(3) != 0);
            bool inside = false;
            for (Node* p = to; p; p = p->parent()) inside = inside || p == n;
            if (!root && !inside) {
                Retained<Node> hold(n);
                n->removeFromParent(false);
                to->addChild(n, int(pick(5)) - 2);
            }
            break;
        }
        case 5:
            if (!root) n->setZ(int(pick(5)) - 2);
            break;
        case 6:
            // Shown again at once, hidden now and then: most of the tree stays in sight.
            if (!root) n->setVisible(!n->isVisible() || pick(3) != 0);
            break;
        case 7: listener(anyNode(pick(4) != 0), "l" + std::to_string(++made)); break;
        case 8: {
            auto ls = EventDispatcher::instance().listenersOf(n);
            if (!ls.empty()) EventDispatcher::instance().remove(ls[pick(ls.size())]);
            break;
        }
        case 9:
            if (auto* w = dynamic_cast<ui::Widget*>(n)) w->setTouchEnabled(!w->isTouchEnabled() || pick(3) != 0);
            break;
        case 10: {
            // A node outside the tree is let go: it dies (what it held stays, parentless).
            Node* gone = anyNode(false);
            if (gone != scene && !gone->parent() && gone->root() != scene) {
                std::erase_if(nodes, [&](const Retained<Node>& r) { return r.get() == gone; });
                test::runFrames(1);
                ++died;
            }
            break;
        }
        default:
            if (!root) n->setPosition(float(pick(5) * 30), float(pick(5) * 30));
            break;
        }
        for (Vec2 p : points) {
            const auto want = expected(p);
            ASSERT_EQ(reached(p), want) << "round " << round << " at " << p.x << "," << p.y;
            ASSERT_EQ(tapped(p), want) << "round " << round << " at " << p.x << "," << p.y;
            offers += want.size();
            claims += !want.empty() && want.back().find('/') == std::string::npos && want.back().front() == 'n';
        }
    }
    // The run went through what it means to: widgets that claim, many listeners, deaths.
    EXPECT_GT(claims, 1000u);
    EXPECT_GT(offers, 10000u);
    EXPECT_GT(died, 10u);
    EXPECT_GT(detachedMade, 10u);
}

// Clipping panels inside clipping panels, shown or hidden, clipping or not: each cuts off the part
// of its children outside it, and a listener among them is offered the touch all the same.
TEST_F(TouchOrderTest, NestedClippingPanelsCutOffWhatLiesOutsideEachOfThem) {
    auto panel = [&](Node* parent, const char* name, float x, float y, float size) {
        auto* p = ui::Panel::create();
        p->setName(name);
        p->setPosition(x, y);
        p->setContentSize(size, size);
        p->setClipping(true);
        parent->addChild(p);
        return p;
    };
    ui::Panel* outer = panel(scene, "outer", 0, 0, 200);    // 0..200
    button(outer, "C", 180, 180)->setContentSize(80, 80);   // 140..220
    ui::Panel* inner = panel(outer, "inner", 50, 50, 100);  // 50..150, in front of C
    listener(inner, "inner");
    button(inner, "A", 50, 50)->setContentSize(80, 80);    // 60..140
    button(inner, "B", 100, 100)->setContentSize(80, 80);  // 110..190, in front of A
    // 150..250, in front of the inner panel, with E at 190..230.
    button(panel(outer, "edge", 150, 150, 100), "E", 60, 60)->setContentSize(40, 40);
    struct Case {
        bool innerShown, innerClips, outerClips;
        Vec2 point;
        std::vector<std::string> expected;
    } cases[] = {
        {true, true, true, {120, 120}, {"B"}},
        {true, true, true, {100, 100}, {"A"}},
        {true, true, true, {170, 170}, {"inner", "C"}},  // B is cut off by the inner panel
        {true, true, true, {210, 210}, {"inner"}},       // C and E are cut off by the outer one
        {true, true, true, {195, 195}, {"E"}},
        {true, false, true, {170, 170}, {"B"}},
        {true, false, true, {185, 185}, {"B"}},
        {true, false, true, {205, 205}, {"inner"}},
        {false, true, true, {120, 120}, {"inner"}},  // hidden: neither it nor its widgets take it
        {false, true, false, {215, 145}, {"inner", "C"}},
        {true, true, false, {210, 210}, {"E"}},
        {true, true, false, {225, 225}, {"E"}},
        {true, true, false, {235, 235}, {"inner"}},
    };
    for (auto& c : cases) {
        inner->setVisible(c.innerShown);
        inner->setClipping(c.innerClips);
        outer->setClipping(c.outerClips);
        EXPECT_EQ(reached(c.point), c.expected) << c.point.x << "," << c.point.y;
        EXPECT_EQ(tapped(c.point), c.expected) << c.point.x << "," << c.point.y;
    }
}

// What a handler changes reaches the next touch, and not the touch it runs in, except that a widget
// it hides, moves away or shows is tested where it then stands.
TEST_F(TouchOrderTest, ChangesMadeDuringATouchReachTheRestOfItAsTheyAlwaysHave) {
    struct Case {
        const char* what;
        std::function<void(Node* front, Node* back, ui::Button* behind, ui::Button* hidden)> change;
        std::vector<std::string> during, after;
    } cases[] =
        {
            {"nothing", [](Node*, Node*, ui::Button*, ui::Button*) {}, {"front", "behind"}, {"front", "behind"}},
            {"the widget behind hidden",
             [](Node*, Node*, ui::Button* b, ui::Button*) { b->setVisible(false); },
             {"front", "back"},
             {"front", "back"}},
            {"a hidden widget shown",
             [](Node*, Node*, ui::Button*, ui::Button* h) { h->setVisible(true); },
             {"front", "hidden"},
             {"front", "hidden"}},
            {"the widget behind removed",
             [](Node*, Node*, ui::Button* b, ui::Button*) { b->removeFromParent(); },
             {"front", "back"},
             {"front", "back"}},
            // Removal without clean-up keeps a node's bindings: moved to the front, it is tested where it
            // then stands and, from the next touch on, offered there.
            {"the widget behind moved in front of the listener",
             [](Node* front, Node*, ui::Button* b, ui::Button*) {
        Retained<Node> hold(b);
        b->removeFromParent(false);
        front->parent()->addChild(b, 10);
             },
             {"front", "behind"},
             {"behind"}},
            {"the widget behind moved off the point",
             [](Node*, Node*, ui::Button* b, ui::Button*) { b->setPosition(500, 500); },
             {"front", "back"},
             {"front", "back"}},
            {"a node added in front with a listener",
             [this](Node* front, Node*, ui::Button*,
                    ui::Button*) { listener(node(front->parent(), "late", 9), "added"); },
             {"front", "behind"},
             {"added", "front", "behind"}},
            {"the back layer brought in front",
             [](Node*, Node* back, ui::Button*, ui::Button*) { back->setZ(20); },
             {"front", "behind"},
             {"behind"}},
    };
    for (auto& c : cases) {
        Node* layer = node(scene, c.what);
        Node* back = node(layer, "back-layer");
        listener(back, "back");
        ui::Button* behind = button(back, "behind", 100, 100);
        ui::Button* hidden = button(back, "hidden", 100, 100, 1);
        hidden->setVisible(false);
        Node* front = node(layer, "front-layer", 5);
        auto* l = listener(front, "front");
        bool once = true;
        l->onBegan = [&](const Touch&) {
            log.push_back("front");
            if (once) c.change(front, back, behind, hidden);
            once = false;
            return false;
        };
        EXPECT_EQ(tapped({100, 100}), c.during) << c.what;
        EXPECT_EQ(tapped({100, 100}), c.after) << c.what;
        layer->removeFromParent();
    }
}

// Moved to another parent between touches, a node is offered once, where it now stands; moved to
// another scene's tree and back, the same.
TEST_F(TouchOrderTest, AMovedNodeIsOfferedOnceWhereItNowStands) {
    Node* a = node(scene, "a");
    Node* b = node(scene, "b");
    Node* moved = node(a, "moved");
    listener(moved, "moved");
    listener(a, "a");
    listener(b, "b");
    EXPECT_THAT(tapped({10, 10}), ElementsAre("b", "moved", "a"));
    Retained<Node> hold(moved);
    moved->removeFromParent(false);
    b->addChild(moved);
    EXPECT_THAT(tapped({10, 10}), ElementsAre("moved", "b", "a"));
    moved->removeFromParent(false);
    a->addChild(moved, -1);
    EXPECT_THAT(tapped({10, 10}), ElementsAre("b", "a", "moved"));
    Node* away = node(nullptr, "away");
    moved->removeFromParent(false);
    away->addChild(moved);
    EXPECT_THAT(tapped({10, 10}), ElementsAre("b", "a"));
    scene->addChild(away, 1);
    EXPECT_THAT(tapped({10, 10}), ElementsAre("moved", "b", "a"));
}

TEST_F(TouchOrderTest, OnlyTheRunningScenesNodesAreOffered) {
    Node* held = node(scene, "held");
    listener(held, "old scene");
    Retained<Node> keep(held);
    Scene* next = Scene::create();
    Director::instance().replaceRunning(next);
    listener(node(next, "new"), "new scene");
    EXPECT_THAT(tapped({10, 10}), ElementsAre("new scene"));
    // Moved into the running scene with its listener (no clean-up took it off the old one's tree).
    held->removeFromParent(false);
    next->addChild(held, -1);
    EXPECT_THAT(tapped({10, 10}), ElementsAre("new scene"));
    listener(held, "moved");
    EXPECT_THAT(tapped({10, 10}), ElementsAre("new scene", "moved"));
    scene = next;
}

}  // namespace
