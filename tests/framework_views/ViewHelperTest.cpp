/*
 * Checks the view helpers and the blur background against a small running scene: picture lookups,
 * the grey effect, button clicks, widget cloning, name colours, reparenting, scaling about a
 * point, and searches through the node tree. The fixture builds on ViewsTest, which resets the
 * engine and gives a private resource folder, and then starts an empty scene. Tests attach nodes
 * to that scene where taps, frames or world positions matter. Pictures whose size is compared are
 * written by the test itself into the private folder.
 */
#include "ViewsFixture.h"

#include <gmock/gmock.h>

#include <stdexcept>

#include "config/ResidentCfg.h"
#include "engine/Audio.h"
#include "engine/Files.h"
#include "engine/Input.h"
#include "engine/RenderTexture.h"
#include "engine/Shader.h"
#include "engine/ui/Widgets.h"
#include "framework/GameMusic.h"
#include "framework/ViewConfig.h"
#include "framework/ViewHelper.h"

namespace {

using engine::ui::Button;
using engine::ui::Text;
using engine::ui::Widget;

// Shaped like the residents' own record holder, which is all the helper reads.
struct ShownResident {
    const ResidentCfg* getResidentCfg() const { return cfg; }
    // Not owned: it points at the test's local config, so a change of level there is seen by the
    // next helper call.
    const ResidentCfg* cfg = nullptr;
};

class ViewHelperTest : public ViewsTest {
protected:
    // The base SetUp has to come first: it resets the engine and installs the view, and a scene
    // started before that would be lost to the reset.
    void SetUp() override {
        ViewsTest::SetUp();
        scene = engine::Scene::create();
        engine::Director::instance().runFirst(scene);
    }
    // A plain pointer that the fixture does not release; the Director is given the scene to run.
    engine::Scene* scene = nullptr;
};

// Runs the same lookups twice, before and after the files exist. The first pass must give null,
// and the second must find the pictures, so a lookup that remembered its earlier miss would fail
// here. The 30 x 20 size shows that the sprite took its size from the written file.
TEST_F(ViewHelperTest, ImageLookupsFormatTheirPatternsAndGiveNullForAMissingFile) {
    struct Case {
        std::function<engine::Sprite*()> lookup;
        std::string file;
    } cases[] = {
        {[] { return ViewHelper::getBoxFloorNameView(3001); }, "floor_box_name/floor_box_name_3001.png"},
        {[] { return ViewHelper::getMaterialIcon(1001, false); }, "stuff/stuff_1001.png"},
        {[] { return ViewHelper::getFloorImg(12); }, "floors/floor_12.png"},
        {[] { return ViewHelper::getIndustryIcon(4); }, "other/industry_icon_4.png"},
        {[] { return ViewHelper::getElevatorImg(2); }, "elevator/elevator_img_2.png"},
        {[] { return ViewHelper::getBuffIcon(5); }, "other/buff5.png"},
        {[] { return ViewHelper::getDiamondIcon(1); }, "other/diamond_icon_1.png"},
    };
    // The project's own pictures would answer some of these: only the private folder counts.
    privateOnly();
    for (const auto& c : cases) EXPECT_EQ(c.lookup(), nullptr) << c.file << " is not there yet";
    for (const auto& c : cases) putPng(c.file, 30, 20);
    for (const auto& c : cases) {
        engine::Sprite* sprite = c.lookup();
        ASSERT_NE(sprite, nullptr) << c.file;
        EXPECT_EQ(sprite->file(), c.file);
        EXPECT_EQ(sprite->contentSize(), (engine::Size{30, 20}));
    }
}

// The plain icon must carry no program state at all, while the grey one must share the very
// program held in ProgramCache under "greyScale"; the check compares pointers, not equal contents.
TEST_F(ViewHelperTest, GreyMaterialIconGetsTheCachedGreyProgramReadOnce) {
    engine::Files::instance().keepReadLog(true);
    putPng("stuff/stuff_1001.png", 10, 10);
    engine::Sprite* plain = ViewHelper::getMaterialIcon(1001, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(engine::programStateOf(plain), nullptr);

    engine::Sprite* grey = ViewHelper::getMaterialIcon(1001, true);
    ASSERT_NE(grey, nullptr);
    engine::ProgramState* state = engine::programStateOf(grey);
    ASSERT_NE(state, nullptr);
    engine::ShaderProgram* program = engine::ProgramCache::instance().get("greyScale");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(state->program(), program);
    EXPECT_THAT(program->fragment(), testing::HasSubstr("gl_FragColor"));
    EXPECT_EQ(program->vertex(), engine::shaders::kTexturedColouredNoMvpVertex);

    // Counts the shader file's entries in the read log. The total before the second use does not
    // matter, only that setGreyEffect on another node leaves it unchanged.
    auto reads = [] {
        auto log = engine::Files::instance().readLog();
        return std::count_if(log.begin(), log.end(),
                             [](const std::string& f) { return f.find("greyScale.fsh") != std::string::npos; });
    };
    auto before = reads();
    engine::Node* other = engine::Node::create();
    ViewHelper::setGreyEffect(other);
    EXPECT_EQ(engine::programStateOf(other)->program(), program);
    EXPECT_EQ(reads(), before) << "the cached program is reused";
}

// With the project's folders dropped from the search paths the shader file cannot be found. This
// also relies on no grey program being left in the cache by an earlier test, since a cached one is
// used without reading the file.
TEST_F(ViewHelperTest, GreyEffectWithoutItsShaderLeavesTheNodeAlone) {
    privateOnly();
    engine::Node* node = engine::Node::create();
    ViewHelper::setGreyEffect(node);
    EXPECT_EQ(engine::programStateOf(node), nullptr);
}

TEST_F(ViewHelperTest, ClickPlaysTheSoundBeforeTheCallBackAndZoomsOnlyChildlessButtons) {
    // Made before the loop, so that anything its creation might add to the audio log comes before
    // callsBefore is taken.
    GameMusic::getInstance();
    // Zoom is expected just where pressed is true and the button has no child. A null sound must
    // leave the audio log untouched and still let the callback run.
    struct Case {
        bool child;
        bool pressed;
        const char* sound;
        bool zoom;
    } cases[] = {
        {false, true, "btn_normal", true},
        {true, true, "btn_normal", false},
        {false, false, "btn_normal", false},
        {false, true, nullptr, true},
    };
    for (const auto& c : cases) {
        Button* button = Button::create("other/btn_ok.png");
        // Zoom starts switched on, so a false result proves that the helper turned it off.
        button->setZoomOnPress(true);
        if (c.child) button->addChild(engine::Node::create());
        // The middle of the 1080 x 1920 design size, and the same point that is tapped below.
        button->setPosition(540, 960);
        scene->addChild(button);
        std::vector<std::string> order;
        Widget* sender = nullptr;
        // The callback compares the log with this count. Exactly one more entry, naming the sound
        // file, means that the sound was started before the callback ran.
        const std::size_t callsBefore = engine::Audio::calls().size();
        ViewHelper::btnAddClickEventListener(
            button,
            [&](Widget* w) {
            sender = w;
            bool played = engine::Audio::calls().size() == callsBefore + 1 &&
                          engine::Audio::calls().back().find("sound/effect/btn_normal.mp3") != std::string::npos;
            order.push_back(played ? "sound, then call" : "call");
            },
            c.sound, c.pressed);
        EXPECT_EQ(button->zoomOnPress(), c.zoom);
        engine::Input::tap(540, 960);
        EXPECT_EQ(sender, button);
        EXPECT_THAT(order, testing::ElementsAre(c.sound ? "sound, then call" : "call"));
        // Without this the next case would place its button on top of this one, at the same tapped
        // point.
        button->removeFromParent();
    }
}

// Children are paired by index. The clone has as many children as its source, so both colours
// carry over.
TEST_F(ViewHelperTest, CloneKeepsTextColoursPairingChildrenUpToTheShorterList) {
    auto* source = engine::ui::Panel::create();
    auto* title = Text::create("a");
    title->setTextColour({1, 2, 3, 255});
    auto* second = Text::create("b");
    second->setTextColour({4, 5, 6, 255});
    source->addChild(title);
    source->addChild(second);

    Widget* copy = ViewHelper::cloneWidget(source);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->children().size(), 2u);
    EXPECT_EQ(dynamic_cast<Text*>(copy->children()[0])->textColour(), (engine::Colour{1, 2, 3, 255}));
    EXPECT_EQ(dynamic_cast<Text*>(copy->children()[1])->textColour(), (engine::Colour{4, 5, 6, 255}));

    // One child against two: the copy stops after the first pair, which gives the colour 1, 2, 3
    // and must not reach for a second child in the target. The target is the first argument, the
    // source the second.
    auto* shorter = engine::ui::Panel::create();
    auto* only = Text::create("c");
    shorter->addChild(only);
    ViewHelper::cloneWidgetTxtClolor(shorter, source);
    EXPECT_EQ(only->textColour(), (engine::Colour{1, 2, 3, 255}));
}

TEST_F(ViewHelperTest, ResidentNameTakesTheQualityColourOfItsLevel) {
    // Six distinct integer keys with 1 as the lowest and 6 as the highest leave no gap, so levels
    // 1 to 6 all have a colour.
    ASSERT_EQ(ViewConfig::RESIDENT_COLOR().size(), 6u);
    EXPECT_EQ(ViewConfig::RESIDENT_COLOR().begin()->first, 1);
    EXPECT_EQ(ViewConfig::RESIDENT_COLOR().rbegin()->first, 6);
    ResidentCfg cfg;
    cfg.name = "Mira";
    cfg.level = 3;
    ShownResident resident{&cfg};
    Text* text = Text::create();
    ViewHelper::setResidentNameTxt(text, &resident);
    EXPECT_EQ(text->text(), "Mira");
    EXPECT_EQ(text->textColour(), (engine::Colour{91, 145, 255, 255}));

    // Level 7 is one past the last key, and the lookup must throw instead of falling back to some
    // colour. The expected text, with its two spaces, is libc++'s wording for a failed map::at, so
    // this check is tied to that standard library.
    cfg.level = 7;
    try {
        ViewHelper::setResidentNameTxt(text, &resident);
        FAIL() << "a level outside the table is a data error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "map::at:  key not found");
    }
}

// The node's world place is (100 + 10, 200 + 20) = (110, 220). Under b, which sits at (300, 50)
// with scale 2, the same place is ((110 - 300) / 2, (220 - 50) / 2) = (-95, 85), and toWorld leads
// back to (110, 220).
TEST_F(ViewHelperTest, ChangeParentKeepsTheScreenPlace) {
    engine::Node* a = engine::Node::create();
    a->setPosition(100, 200);
    engine::Node* b = engine::Node::create();
    b->setPosition(300, 50);
    b->setScale(2);
    scene->addChild(a);
    scene->addChild(b);
    engine::Node* n = engine::Node::create();
    n->setPosition(10, 20);
    a->addChild(n);
    int runs = 0;
    // Interval 0 asks for a call on every frame. A move that cleaned up the node's schedules on
    // removal would leave runs at 0 after the frame.
    n->schedule([&](float) { ++runs; }, 0, "tick");

    ViewHelper::changeParent(n, b, 7);
    EXPECT_EQ(n->parent(), b);
    EXPECT_EQ(n->z(), 7);
    EXPECT_EQ(b->toWorld(n->position()), (engine::Vec2{110, 220}));
    frames(1);
    EXPECT_EQ(runs, 1) << "scheduled calls survive the move";

    // A node without a parent is left as it is: it is not attached to b and its position does not
    // change.
    engine::Node* orphan = engine::Node::create();
    orphan->setPosition(5, 5);
    ViewHelper::changeParent(orphan, b, 0);
    EXPECT_EQ(orphan->parent(), nullptr);
    EXPECT_EQ(orphan->position(), (engine::Vec2{5, 5}));
}

// The expected position is the old one plus the point's offset from the anchor times (1 - scale).
// In the second case the offset is (100, 50), so x = 200 + 100 * (1 - 2) = 100 and y = 100 + 50 *
// (1 - 3) = 0. In the third, (250, -40) is first clamped to (100, 0), so x is again 100 and y
// stays 100.
TEST_F(ViewHelperTest, ScalingAboutAPointKeepsThePointInPlace) {
    struct Case {
        engine::Size size;
        engine::Vec2 anchor, pivot, scale, position;
    } cases[] = {
        {{100, 50}, {0.5f, 0.5f}, {50, 25}, {2, 2}, {200, 100}},  // the anchor: position unchanged
        {{100, 50}, {0, 0}, {100, 50}, {2, 3}, {100, 0}},         // the top-right corner stays
        {{100, 50}, {0, 0}, {250, -40}, {2, 3}, {100, 100}},      // clamped to the nearest edge point
        {{0, 0}, {0.5f, 0.5f}, {10, 10}, {3, 3}, {200, 100}},     // no size: nothing moves
    };
    for (const auto& c : cases) {
        engine::Node* node = engine::Node::create();
        node->setContentSize(c.size);
        node->setAnchor(c.anchor);
        node->setPosition(200, 100);
        scene->addChild(node);
        int called = 0;
        // Duration 0 applies the scale and position and runs the callback before returning; no
        // frame is run between this call and the checks.
        ViewHelper::setScaleActionWithPosition(node, c.pivot, 0, c.scale, [&] { ++called; });
        EXPECT_EQ(node->position(), c.position);
        EXPECT_EQ(node->scaleX(), c.scale.x);
        EXPECT_EQ(node->scaleY(), c.scale.y);
        EXPECT_EQ(called, 1);
    }

    engine::Node* node = engine::Node::create();
    node->setContentSize({100, 50});
    node->setPosition(200, 100);
    scene->addChild(node);
    bool done = false;
    // With a real duration the callback must wait for the action's end. Running 0.6 seconds passes
    // the 0.5 second mark, and the node ends at (200 - 100, 100 - 50) = (100, 50).
    ViewHelper::setScaleActionWithPosition(node, {100, 50}, 0.5f, {2, 2}, [&] { done = true; });
    EXPECT_FALSE(done);
    seconds(0.6);
    EXPECT_TRUE(done);
    EXPECT_EQ(node->position(), (engine::Vec2{100, 50}));
    EXPECT_EQ(node->scaleX(), 2);
}

TEST_F(ViewHelperTest, WorldRectAndNameSearch) {
    engine::Node* parent = engine::Node::create();
    parent->setPosition(100, 100);
    scene->addChild(parent);
    engine::Node* child = engine::Node::create();
    child->setContentSize({40, 20});
    child->setAnchor({0.5f, 0.5f});
    child->setPosition(10, 10);
    child->setScale(3);
    parent->addChild(child);
    // The origin is the parent's place plus the child's position minus the anchor's share of the
    // size: 100 + 10 - 20 = 90 and 100 + 10 - 10 = 100. The child's own scale of 3 is left out, so
    // the size stays 40 x 20.
    EXPECT_EQ(ViewHelper::getNodeWorldRect(child), (engine::Rect{{90, 100}, {40, 20}}));
    child->removeFromParent(false);
    // Without a parent the same sum starts from zero: 10 - 20 = -10 and 10 - 10 = 0.
    EXPECT_EQ(ViewHelper::getNodeWorldRect(child), (engine::Rect{{-10, 0}, {40, 20}}));

    // Two nodes share the name "target": one below the first child, one directly under the root. A
    // search level by level would find the direct child first; depth first finds the grandchild.
    // The root itself can also match, and a null root gives null.
    engine::Node* root = engine::Node::create();
    root->setName("root");
    engine::Node* first = engine::Node::create();
    engine::Node* grandchild = engine::Node::create();
    grandchild->setName("target");
    engine::Node* later = engine::Node::create();
    later->setName("target");
    root->addChild(first);
    first->addChild(grandchild);
    root->addChild(later);
    EXPECT_EQ(ViewHelper::getChildByName(root, "target"), grandchild) << "depth first";
    EXPECT_EQ(ViewHelper::getChildByName(root, "root"), root);
    EXPECT_EQ(ViewHelper::getChildByName(root, ""), first);
    EXPECT_EQ(ViewHelper::getChildByName(root, "none"), nullptr);
    EXPECT_EQ(ViewHelper::getChildByName(nullptr, "root"), nullptr);
}

TEST_F(ViewHelperTest, BlurRefreshRendersTheSceneAndUILayersOnly) {
    engine::Node* sceneLayer = engine::Node::create();
    engine::Node* uiLayer = engine::Node::create();
    engine::Node* boxLayer = engine::Node::create();
    // Order and tag are the same number for these layers: 10, 20 and 30. The last one must not
    // show up in the snapshot.
    scene->addChild(sceneLayer, 10, 10);
    scene->addChild(uiLayer, 20, 20);
    scene->addChild(boxLayer, 30, 30);
    BlurBg* blur = BlurBg::create();
    scene->addChild(blur);
    EXPECT_TRUE(blur->children().empty()) << "no refresh by itself";
    // Called directly instead of through a frame, so that the temporary target is still alive for
    // the walk below.
    blur->update(0);
    // The first, off-screen target holds the snapshot; it lives until the pool drains.
    std::vector<const engine::Node*> visited;
    engine::Object::forEachLive([&](engine::Object* o) {
        auto* rt = dynamic_cast<engine::RenderTexture*>(o);
        // A target with a parent is the one already shown under the blur node; the snapshot has
        // none, which is how it is told apart.
        if (!rt || rt->parent()) return;
        for (const auto& r : rt->records())
            if (r.kind == engine::RenderTexture::Record::Kind::Visit) visited.push_back(r.node);
    });
    // ElementsAre also fixes the order: the scene layer is drawn before the UI layer.
    EXPECT_THAT(visited, testing::ElementsAre(sceneLayer, uiLayer));
    ASSERT_EQ(blur->children().size(), 1u);
    auto* target = dynamic_cast<engine::RenderTexture*>(blur->children()[0]);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->position(), (engine::Vec2{540, 960}));
    blur->update(0);
    EXPECT_EQ(blur->children().size(), 2u) << "each refresh adds one more";
}

}  // namespace
