/*
 * Checks the layout loader against small JSON layouts written into test files: what tree a load
 * gives, which message a refused layout gives, and how lookups, taps, copies and dumps behave on
 * the result. The fixture writes one shared confirm layout before each test, and tests load it by
 * bare name through the search paths, overwrite it, or add files of their own. Building from text
 * with the loader's parse call serves as the reference for repeated loads and gives the error text
 * directly. Tests that cause failed loads count them and set expectedErrors at the end, so a new
 * failing case has to be included in that count.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/Dump.h"
#include "engine/Files.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ScrollView.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Many numbers in the tests come from this layout, so a change here changes them too. Both panels
// lie over the same area and each holds a "btn_sure": the one in the visible panel is centred at x
// 450, the one in the hidden panel at x 270. That repeated name is what makes search order and
// hidden panels testable.
const char* kConfirm = R"({ "type": "Node", "name": "confirm", "size": [900, 560], "children": [
  { "type": "Text", "name": "txt_confirm", "position": [450, 340], "font": "font/W9.TTF",
    "fontSize": 38, "colour": [92, 56, 28, 255], "text": "Sure?" },
  { "type": "Panel", "name": "oneBtn", "size": [900, 160], "children": [
    { "type": "Button", "name": "btn_sure", "position": [450, 80], "image": "other/btn_ok.png" } ] },
  { "type": "Panel", "name": "twoBtn", "size": [900, 160], "visible": false, "children": [
    { "type": "Button", "name": "btn_sure", "position": [270, 80], "image": "other/btn_ok.png" },
    { "type": "Button", "name": "btn_cancel", "position": [630, 80], "image": "other/btn_no.png" } ] } ] })";

class LayoutTest : public UiTest {
protected:
    // The picture sizes differ in width on purpose of the checks below: a button without a "size"
    // member is expected to be as large as its picture, so btn_cancel must come out 180 by 90 and
    // btn_sure 200 by 90.
    void SetUp() override {
        UiTest::SetUp();
        putPng("other/btn_ok.png", 200, 90);
        putPng("other/btn_no.png", 180, 90);
        put("ui/confirm.csb", kConfirm);
        // With these two entries "confirm.csb" is found as "ui/confirm.csb", while a path such as
        // "other/btn_ok.png" is found as written. Without the first, loads by bare name would not
        // reach the files the tests write under "ui/".
        Files::instance().setSearchPaths({"ui/", ""});
    }
    // ASSERT_NE can only be used in a function returning void, so the helper records a failure
    // with EXPECT_NE and still returns the null pointer. A test that has to stop at that point
    // must assert on the result itself.
    Node* confirm() {
        Node* n = ui::LayoutLoader::load("confirm.csb");
        EXPECT_NE(n, nullptr);
        return n;
    }
};

TEST_F(LayoutTest, TheLoaderReadsTheProjectsJsonUnderTheNameTheGameAsksFor) {
    Node* root = confirm();
    EXPECT_EQ(root->name(), "confirm");
    EXPECT_EQ(root->contentSize(), (Size{900, 560}));
    // The layout sets no anchor, so this and the text's anchor below pin the defaults: a plain
    // Node hangs by its corner, a Text by its centre.
    EXPECT_EQ(root->anchor(), (Vec2{0, 0}));
    auto* text = findByName<ui::Text>(root, "txt_confirm");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Sure?");
    EXPECT_EQ(text->fontSize(), 38.0f);
    EXPECT_EQ(text->textColour(), (Colour{92, 56, 28, 255}));
    // The text has no "size" member, so its box is measured: five characters at half the font size
    // of 38, 5 * 19 = 95 wide, and one line of 38 high.
    EXPECT_EQ(text->contentSize(), (Size{5 * 19, 38}));
    EXPECT_EQ(text->anchor(), (Vec2{0.5f, 0.5f}));
    auto* ok = findByName<ui::Button>(root, "btn_cancel");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->contentSize(), (Size{180, 90}));
    // Neither node has a "touchEnabled" member. A button takes touches by default and a panel does
    // not, which the clone test relies on as well.
    EXPECT_TRUE(ok->isTouchEnabled());
    EXPECT_FALSE(root->childByName<ui::Panel>("oneBtn")->isTouchEnabled());
    EXPECT_FALSE(root->childByName("twoBtn")->isVisible());
}

// A box builds its layout each time it opens: each load is a tree of its own, made from the file as
// it stands then, a changed file included.
TEST_F(LayoutTest, EachLoadBuildsANewTreeFromTheFileAsItStandsThen) {
    std::string changed = kConfirm;
    // The search is case-sensitive, so it passes over "btn_sure" and lands on the text's value.
    // The new word is two characters longer, so the file changes in length as well as in content.
    changed.replace(changed.find("Sure?"), 5, "Really?");
    struct Case {
        std::string json;  // empty: the file as it is
        const char* text;  // null: no tree
    };
    // The order matters, since each step works on the file the steps before it left. The second
    // load repeats the first with nothing changed, the fourth must still see the changed text, and
    // the last shows that a failed load does not keep a later good file from loading.
    const Case cases[] = {
        {"", "Sure?"}, {"", "Sure?"}, {changed, "Really?"}, {"", "Really?"}, {"{", nullptr}, {kConfirm, "Sure?"},
    };
    Node* last = nullptr;
    int errors = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 20));
        if (!c.json.empty()) put("ui/confirm.csb", c.json);
        Node* root = ui::LayoutLoader::load("confirm.csb");
        if (!c.text) {
            EXPECT_EQ(root, nullptr);
            ++errors;
            continue;
        }
        ASSERT_NE(root, nullptr);
        // Compares with the last load that succeeded, since the failing case leaves the loop
        // before updating it. Two loads of an unchanged file must not hand out the same root.
        EXPECT_NE(root, last);
        last = root;
        auto* text = findByName<ui::Text>(root, "txt_confirm");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), c.text);
        EXPECT_TRUE(ui::LayoutLoader::isLoaded(text));
    }
    expectedErrors = errors;
}

// A layout built again from the same file takes what its first build found of each node: the tree
// must be the one a build from the text makes, until the file changes, to any shape; a layout that
// fails, however late, fails the same way each time.
TEST_F(LayoutTest, ALayoutBuiltAgainIsTheTreeItsTextMakesAsTheFileStandsThen) {
    const std::string other = R"({"type": "Panel", "name": "p", "size": [10, 20], "children": [
      {"type": "Image", "name": "img", "image": "other/btn_no.png", "scale9": true, "size": [4, 4], "z": 2},
      {"type": "Button", "name": "b", "position": [3, 4], "pressed": "x.png", "zoomOnPress": true}]})";
    // The fault sits in the last node, after several sound ones, so the loader has already been
    // through "fine" and the Text when it meets the position with one number instead of two.
    const std::string late = R"({"type": "Node", "children": [{"type": "Node", "name": "fine"},
      {"type": "Node", "children": [{"type": "Text", "text": "t"}, {"type": "Node", "position": [1]}]}]})";
    struct Case {
        std::string json;     // empty: the file as it is
        const char* message;  // null: a tree
    };
    // Each content is loaded twice, first just after it is written and then from the untouched
    // file, so every repeat is held to the same result as its first load. Going from confirm to a
    // different shape, to a failing layout and back shows that nothing found for an earlier
    // content leaks into a later one.
    const Case cases[] = {
        {kConfirm, nullptr},
        {"", nullptr},
        {other, nullptr},
        {"", nullptr},
        {late, "layout confirm.csb: $.children[1].children[1].position: expected 2 numbers"},
        {"", "layout confirm.csb: $.children[1].children[1].position: expected 2 numbers"},
        {kConfirm, nullptr},
        {"", nullptr},
    };
    std::string text;
    int errors = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 30));
        if (!c.json.empty()) {
            // Remembers what the file holds now, because the steps that leave the file alone still
            // need its text for the reference build below.
            text = c.json;
            put("ui/confirm.csb", text);
        }
        test::LogCapture capture;
        Node* root = ui::LayoutLoader::load("confirm.csb");
        if (c.message) {
            EXPECT_EQ(root, nullptr);
            // Has to stop the test when the count is wrong, as the next line reads the first
            // entry. Exactly one line also means that a failure deep in the tree is not reported
            // again by the levels above it.
            ASSERT_EQ(capture.lines().size(), 1u);
            EXPECT_EQ(capture.lines()[0].text, c.message);
            ++errors;
            continue;
        }
        ASSERT_NE(root, nullptr);
        Node* fresh = ui::LayoutLoader::parse(text, nullptr);
        ASSERT_NE(fresh, nullptr);
        // Comparing dumps checks the whole tree at once, but only in what a dump shows; a property
        // missing from the dump could differ here unnoticed.
        EXPECT_EQ(test::dumpJson(root), test::dumpJson(fresh));
        // Covers both the load and the parse, as the capture is alive for both. It holds even for
        // the layout naming "x.png", a picture this test never writes.
        EXPECT_TRUE(capture.lines().empty());
    }
    expectedErrors = errors;
}

// Inside a loaded tree is the loaded root and what hangs below it, as long as it does: not a tree
// parsed from text, not the node it was put under, not a child taken out, not a copy of it.
TEST_F(LayoutTest, ANodeIsInsideALoadedLayoutWhileItHangsBelowALoadedRoot) {
    Node* holder = add(Node::create());
    Node* root = confirm();
    ASSERT_NE(root, nullptr);
    holder->addChild(root);
    auto* button = findByName<ui::Widget>(root, "btn_cancel");
    ASSERT_NE(button, nullptr);
    // Held here because the panel is taken out of its parent further down and is used after that,
    // both for the check and to be put under the second root.
    Retained<Node> taken(root->childByName("oneBtn"));
    Node* parsed = ui::LayoutLoader::parse(R"({"type": "Node", "children": [{"type": "Text"}]})", nullptr);
    ASSERT_NE(parsed, nullptr);
    Retained<ui::Widget> copy(button->clone());
    Node* added = Node::create();
    // The new node did not come from the file; hanging below the loaded root is enough to make it
    // count as inside.
    root->addChild(added);
    struct Case {
        const char* what;
        const Node* node;
        bool inside;
    } before[] = {
        {"the root", root, true},
        {"a button two levels down", button, true},
        {"a panel", taken.get(), true},
        {"a node added later", added, true},
        {"what the root was put under", holder, false},
        {"a parsed tree", parsed, false},
        {"a parsed tree's child", parsed->children().front(), false},
        {"a copy of a button", copy.get(), false},
    };
    for (const Case& c : before) EXPECT_EQ(ui::LayoutLoader::isLoaded(c.node), c.inside) << c.what;
    taken->removeFromParent();
    EXPECT_FALSE(ui::LayoutLoader::isLoaded(taken.get()));
    // Taking out one panel must not affect the rest: this button sits in the other panel, which
    // still hangs below the root.
    EXPECT_TRUE(ui::LayoutLoader::isLoaded(button));
    // A node taken out and put in again under another loaded root is inside once more.
    Node* second = confirm();
    ASSERT_NE(second, nullptr);
    second->addChild(taken.get());
    EXPECT_TRUE(ui::LayoutLoader::isLoaded(taken.get()));
}

TEST_F(LayoutTest, LookupsByNameTakeDirectChildrenOrGoDepthFirstInChildOrder) {
    Node* root = confirm();
    Node* first = findByName(root, "btn_sure");
    ASSERT_NE(first, nullptr);
    // Both panels hold a "btn_sure", and the one in the earlier child wins. The button is a
    // grandchild of the root, so the direct-child lookup on the next line must not find it.
    EXPECT_EQ(first->parent()->name(), "oneBtn");
    EXPECT_EQ(root->childByName("btn_sure"), nullptr);
    // The search by name starts with the node it is given, not with that node's children.
    EXPECT_EQ(findByName(root, "confirm"), root);
    Node* two = root->childByName("twoBtn");
    // Starting at the second panel is the way to reach its button, as a search from the root stops
    // at the one in "oneBtn".
    EXPECT_EQ(findByName(two, "btn_sure")->position(), (Vec2{270, 80}));
}

TEST_F(LayoutTest, LookupsThatMissUnderALoadedLayoutAreLoggedAndCounted) {
    test::LogCapture capture;
    Node* root = confirm();
    EXPECT_NE(findByName(root, "btn_sure"), nullptr);
    EXPECT_EQ(findByName(root, "btn_gone"), nullptr);
    EXPECT_EQ(root->childByName("oneBtn")->childByName("nothing"), nullptr);
    EXPECT_EQ(seekByName(root, "btn_gone_too"), nullptr);
    Node* plain = Node::create();
    EXPECT_EQ(findByName(plain, "anything"), nullptr);  // not a layout: not counted
    EXPECT_EQ(plain->childByName("anything"), nullptr);
    // The three misses are "btn_gone", "nothing" and "btn_gone_too", one for each way of looking
    // up. The lookup that succeeds and the two on the plain node add nothing.
    EXPECT_EQ(test::lookupMisses(), 3u);
    EXPECT_TRUE(capture.contains("btn_gone"));
}

TEST_F(LayoutTest, ButtonsInALoadedLayoutTakeTaps) {
    Node* root = confirm();
    scene->addChild(root);
    int clicks = 0;
    findByName<ui::Button>(root, "btn_sure")->setClickHandler([&](ui::Widget*) { ++clicks; });
    // Adds 10 where the other handler adds 1, so the total tells which buttons fired: 1 is the
    // visible one alone, 11 would be both.
    findByName<ui::Button>(root->childByName("twoBtn"), "btn_sure")->setClickHandler([&](ui::Widget*) {
        clicks += 10;
    });
    Input::tap(450, 80);
    // The visible button is 200 wide around x 450, so it starts at x 350 and this tap cannot hit
    // it. Only the hidden button lies under this point.
    Input::tap(270, 80);  // the hidden panel's button
    EXPECT_EQ(clicks, 1);
}

TEST_F(LayoutTest, EveryKindLoadsWithItsMembers) {
    putPng("bar.png", 300, 20);
    put("font/num.fnt", R"({"lineHeight": 30, "advance": 20})");
    put("ui/all.csb", R"({"type": "Node", "children": [
      {"type": "Sprite", "name": "s", "image": "bar.png", "scale": [2, 3], "rotation": 90, "tag": 5, "z": 2},
      {"type": "Image", "name": "i", "image": "bar.png", "scale9": true, "size": [10, 10], "touchEnabled": true},
      {"type": "LoadingBar", "name": "l", "image": "bar.png", "percent": 140, "direction": "right"},
      {"type": "CheckBox", "name": "c", "image": "bar.png", "selected": true},
      {"type": "TextField", "name": "f", "placeholder": "name", "maxLength": 8, "size": [200, 40]},
      {"type": "BitmapText", "name": "b", "font": "font/num.fnt", "text": "123"},
      {"type": "Button", "name": "btn", "text": "Go", "bright": false, "zoomOnPress": true, "pressed": "p.png"},
      {"type": "Text", "name": "t", "text": "ab", "size": [100, 30], "hAlign": "right"},
      {"type": "ScrollView", "name": "sv", "size": [100, 200], "innerSize": [100, 800], "bounce": true,
       "clipping": true, "children": [{"type": "Node", "name": "content"}]},
      {"type": "ListView", "name": "lv", "size": [100, 200], "itemGap": 5, "children": [
        {"type": "Panel", "name": "row", "size": [100, 40]}, {"type": "Panel", "name": "row2", "size": [100, 40]}]},
      {"type": "PageView", "name": "pv", "size": [300, 200], "children": [{"type": "Panel"}, {"type": "Panel"}]}
    ]})");
    Node* root = ui::LayoutLoader::load("all.csb");
    ASSERT_NE(root, nullptr);
    auto* s = findByName<Sprite>(root, "s");
    EXPECT_EQ(s->contentSize(), (Size{300, 20}));
    EXPECT_EQ(s->scaleY(), 3.0f);
    EXPECT_EQ(s->rotation(), 90.0f);
    EXPECT_EQ(s->tag(), 5);
    EXPECT_EQ(s->z(), 2);
    EXPECT_EQ(findByName<ui::Image>(root, "i")->contentSize(), (Size{10, 10}));
    EXPECT_TRUE(findByName<ui::Image>(root, "i")->isTouchEnabled());
    // The layout asks for 140, so the value is held to the top of its range.
    EXPECT_EQ(findByName<ui::LoadingBar>(root, "l")->percent(), 100.0f);
    EXPECT_EQ(findByName<ui::LoadingBar>(root, "l")->direction(), ui::LoadingBar::Direction::Right);
    EXPECT_TRUE(findByName<ui::CheckBox>(root, "c")->isSelected());
    EXPECT_EQ(findByName<ui::TextField>(root, "f")->maxLength(), 8);
    // Three characters at the font's advance of 20 give 60, and the height is its line height of
    // 30.
    EXPECT_EQ(findByName<ui::BitmapText>(root, "b")->contentSize(), (Size{60, 30}));
    auto* btn = findByName<ui::Button>(root, "btn");
    EXPECT_EQ(btn->title(), "Go");
    EXPECT_FALSE(btn->isBright());
    EXPECT_TRUE(btn->zoomOnPress());
    auto* t = findByName<ui::Text>(root, "t");
    // Giving a "size" fixes the box, where the text in the confirm layout is measured from its
    // characters.
    EXPECT_TRUE(t->isFixedSize());
    EXPECT_EQ(t->contentSize(), (Size{100, 30}));
    EXPECT_EQ(t->alignment(), HAlign::Right);
    auto* sv = findByName<ui::ScrollView>(root, "sv");
    EXPECT_EQ(sv->innerSize(), (Size{100, 800}));
    // The inner area is 800 high in a view of 200, and its top edge starts level with the view's
    // top: 200 - 800 = -600.
    EXPECT_EQ(sv->inner()->position().y, -600.0f);
    EXPECT_TRUE(sv->isBounce());
    // Children listed under a ScrollView go into its inner container, so their parent is not the
    // view itself.
    EXPECT_EQ(findByName(root, "content")->parent(), sv->inner());
    auto* lv = findByName<ui::ListView>(root, "lv");
    EXPECT_EQ(lv->itemCount(), 2);
    // Items are stacked from the top of the 200 high list: the first row of 40, the gap of 5 and
    // the second row of 40 put the second row's lower edge 85 below the top.
    EXPECT_EQ(lv->item(1)->position().y, 200 - 85.0f);
    EXPECT_EQ(findByName<ui::PageView>(root, "pv")->pages().size(), 2u);
}

TEST_F(LayoutTest, AButtonHasThePressedAndDisabledPicturesItsMembersNameAndNoOthers) {
    struct Case {
        const char* members;
        const char* pressed;
        const char* disabled;
    };
    const Case cases[] = {
        {R"("name": "btn")", "", ""},
        {R"("name": "btn", "pressed": "p.png")", "p.png", ""},
        {R"("name": "btn", "disabled": "d.png")", "", "d.png"},
        {R"("name": "btn", "image": "other/btn_ok.png", "pressed": "p.png", "disabled": "d.png")", "p.png", "d.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        put("ui/button.csb", std::string(R"({"type": "Button", )") + c.members + "}");
        // The cast gives null both for a failed load and for a root of another type, so the one
        // assertion below covers both.
        auto* btn = dynamic_cast<ui::Button*>(ui::LayoutLoader::load("button.csb"));
        ASSERT_NE(btn, nullptr);
        EXPECT_EQ(btn->pressedImage(), c.pressed);
        EXPECT_EQ(btn->disabledImage(), c.disabled);
    }
}

TEST_F(LayoutTest, ABrokenLayoutIsAClearErrorNamingTheFileAndTheProblem) {
    // Messages start with the path of the faulty value: "$" is the root, followed by a member name
    // or a child index at each step down, as in "$.children[0].size".
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {"{", "$: not JSON"},
        {"[]", "$: expected an object"},
        {R"({"name": "x"})", "$.type: expected a type name"},
        {R"({"type": "Widget3D"})", "$.type: unknown type \"Widget3D\""},
        {R"({"type": "Node", "colour": [1, 2, 3]})", "$.colour: unknown member for Node"},
        {R"({"type": "Node", "children": [{"type": "Button", "size": [1]}]})",
         "$.children[0].size: expected 2 numbers"},
        {R"({"type": "Node", "children": [{"type": "Text", "colour": [1, 2, 300]}]})",
         "$.children[0].colour: expected [r, g, b, a] from 0 to 255"},
        {R"({"type": "Node", "children": {}})", "$.children: expected an array"},
        {R"({"type": "Node", "children": [{"type": "Node", "children": [{"type": "Node", "tag": 1.5}]}]})",
         "$.children[0].children[0].tag: expected a whole number"},
        {R"({"type": "ListView", "children": [{"type": "Node"}]})", "$.children[0].type: list items must be widgets"},
        {R"({"type": "ScrollView", "direction": "diagonal"})", "$.direction: expected one of none, vertical"},
        {R"({"type": "Sprite", "touchEnabled": true})", "$.touchEnabled: unknown member for Sprite"},
        {R"({"type": "Text", "fontSize": 0})", "$.fontSize: expected a size above 0"},
    };
    int n = 0;
    for (auto& c : cases) {
        std::string name = "bad" + std::to_string(n++) + ".csb";
        put("ui/" + name, c.json);
        // A new capture for each case, so the count below concerns this load alone.
        test::LogCapture capture;
        EXPECT_EQ(ui::LayoutLoader::load(name), nullptr) << c.json;
        ASSERT_EQ(capture.lines().size(), 1u) << c.json;
        EXPECT_THAT(capture.lines()[0].text, HasSubstr("layout " + name + ": " + c.message)) << c.json;
    }
    test::LogCapture capture;
    EXPECT_EQ(ui::LayoutLoader::load("missing.csb"), nullptr);
    EXPECT_TRUE(capture.contains("layout missing.csb: file not found"));
    // By now n is the number of broken layouts, and the missing file adds one more.
    expectedErrors = n + 1;
}

// A member named twice counts as its first; a name holding a NUL is taken by its text up to the
// NUL when it is checked but never read as that member; a child's own "z" is read once the child is
// built, and the root's is not read at all.
TEST_F(LayoutTest, MembersAreReadAsTheFirstOfTheirWholeName) {
    // A case with an error expects no tree, and its name and z are then not looked at. The '\\'
    // and the "u0000" after it join into a JSON escape, so the NUL appears only once the JSON is
    // read. In the case with both "z" and "tag" wrong, the error must name "tag", because z is
    // read later.
    struct Case {
        std::string json;
        std::string error;
        std::string name;
        int z;
    } cases[] = {
        {R"({"type": "Node", "children": [{"type": "Node", "name": "a", "name": "b", "z": 4, "z": "no"}]})", "", "a",
         4},
        {std::string(R"({"type": "Node", "children": [{"type": "Node", "name": "a", "name)") + '\\' +
             R"(u0000x": 1, "z": 1}]})",
         "", "a", 1},
        {std::string(R"({"type": "Node", "children": [{"type": "Node", "name)") + '\\' + R"(u0000": "a"}]})", "", "",
         0},
        {std::string(R"({"type": "Node", "children": [{"type": "Node", "colour)") + '\\' + R"(u0000": 1}]})",
         "$.children[0].colour", "", 0},
        {R"({"type": "Node", "children": [{"type": "Node", "z": 1.5, "tag": "x"}]})", "$.children[0].tag: expected", "",
         0},
        {R"({"type": "Node", "children": [{"type": "Node", "z": 1.5}]})", "$.children[0].z: expected a whole number",
         "", 0},
        {R"({"type": "Node", "z": "root", "children": [{"type": "Node", "name": "c"}]})", "", "c", 0},
    };
    for (const Case& c : cases) {
        std::string error;
        Node* root = ui::LayoutLoader::parse(c.json, &error);
        if (!c.error.empty()) {
            EXPECT_EQ(root, nullptr) << c.json;
            EXPECT_THAT(error, HasSubstr(c.error)) << c.json;
            continue;
        }
        ASSERT_NE(root, nullptr) << c.json << ": " << error;
        ASSERT_EQ(root->treeChildren().size(), 1u) << c.json;
        EXPECT_EQ(root->treeChildren()[0]->name(), c.name) << c.json;
        EXPECT_EQ(root->treeChildren()[0]->z(), c.z) << c.json;
    }
}

TEST_F(LayoutTest, LayoutsOverTheLimitsAreRefused) {
    std::string deep = R"({"type": "Node")";
    // Each turn adds one level below the root, so 64 turns make 65 levels, one more than allowed.
    // The second loop closes them again to keep the text valid JSON, so that depth is the only
    // reason to refuse it.
    for (int i = 0; i < 64; ++i) deep += R"(, "children": [{"type": "Node")";
    for (int i = 0; i < 64; ++i) deep += "}]";
    deep += "}";
    std::string error;
    EXPECT_EQ(ui::LayoutLoader::parse(deep, &error), nullptr);
    EXPECT_THAT(error, HasSubstr("nested deeper than 64 levels"));

    std::string wide = R"({"type": "Node", "children": [)";
    // The children alone are exactly 10000, and the root makes 10001. The comma is left out before
    // the first.
    for (int i = 0; i < 10000; ++i) wide += std::string(i ? "," : "") + R"({"type": "Node"})";
    wide += "]}";
    EXPECT_EQ(ui::LayoutLoader::parse(wide, &error), nullptr);
    EXPECT_THAT(error, HasSubstr("more than 10000 nodes"));

    std::string big = R"({"type": "Node", "name": ")" + std::string(1 << 20, 'x') + R"("})";
    EXPECT_EQ(ui::LayoutLoader::parse(big, &error), nullptr);
    // The name alone is 1048576 characters, so the JSON around it takes the text over the limit.
    // An exact match also shows that a reused error string is replaced, not added to.
    EXPECT_EQ(error, "$: file over 1 MiB");

    // Deep nesting inside a member value must not exhaust the stack either.
    std::string nested = R"({"type": "Node", "name": )" + std::string(200000, '[') + std::string(200000, ']') + "}";
    // At a little over 400000 bytes the text is well under the size limit, so the refusal has to
    // come from reading the brackets.
    EXPECT_EQ(ui::LayoutLoader::parse(nested, &error), nullptr);
}

TEST_F(LayoutTest, CloneCopiesWidgetsAndTheirStateButNotHandlersOrTextColours) {
    put("ui/row.csb", R"({"type": "Panel", "name": "item", "size": [300, 80], "children": [
      {"type": "Text", "name": "txt", "text": "hello", "colour": [10, 20, 30, 255], "position": [5, 6]},
      {"type": "CheckBox", "name": "tick", "selected": true, "visible": false},
      {"type": "Node", "name": "plain"},
      {"type": "ListView", "name": "list", "size": [100, 100], "itemGap": 3, "children": [
        {"type": "Panel", "name": "a", "size": [100, 20]}, {"type": "Panel", "name": "b", "size": [100, 20]}]}]})");
    // The cast is not checked, so the root of this layout has to stay a widget type.
    auto* item = static_cast<ui::Widget*>(ui::LayoutLoader::load("row.csb"));
    int clicks = 0;
    item->setClickHandler([&](ui::Widget*) { ++clicks; });
    item->setUserPointer(&clicks);
    ui::Widget* copy = item->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "item");
    EXPECT_EQ(copy->contentSize(), (Size{300, 80}));
    EXPECT_EQ(copy->userPointer(), nullptr);
    auto* txt = findByName<ui::Text>(copy, "txt");
    ASSERT_NE(txt, nullptr);
    EXPECT_NE(txt, findByName<ui::Text>(item, "txt"));
    EXPECT_EQ(txt->text(), "hello");
    EXPECT_EQ(txt->position(), (Vec2{5, 6}));
    // The source text is coloured 10, 20, 30; the copy goes back to white while keeping its string
    // and position.
    EXPECT_EQ(txt->textColour(), (Colour{255, 255, 255, 255}));
    auto* tick = findByName<ui::CheckBox>(copy, "tick");
    EXPECT_TRUE(tick->isSelected());
    EXPECT_FALSE(tick->isVisible());
    // Only widgets are copied, so a plain Node under a widget is missing from the copy. Code that
    // looks such a node up in a clone gets null.
    EXPECT_EQ(findByName(copy, "plain"), nullptr);
    auto* list = findByName<ui::ListView>(copy, "list");
    ASSERT_EQ(list->itemCount(), 2);
    EXPECT_EQ(list->itemGap(), 3.0f);
    EXPECT_EQ(list->item(1)->name(), "b");
    scene->addChild(copy);
    // Panels take no touches by default. Without this line the tap would pass the copy by, and a
    // count of 0 would not show that the handler was left behind.
    copy->setTouchEnabled(true);
    Input::tap(150, 40);
    EXPECT_EQ(clicks, 0);
}

TEST_F(LayoutTest, TheDumpListsTypeNameTagZGeometryVisibilityAndWhatEachKindShows) {
    Node* root = confirm();
    scene->addChild(root);
    std::string dump = test::dumpJson(root->childByName("oneBtn"));
    // An exact match, so the order of the members and the form of the numbers are fixed too;
    // adding a member to the dump means changing this text.
    EXPECT_EQ(dump, R"({"type":"Panel","name":"oneBtn","tag":-1,"z":0,"position":[0,0],"size":[900,160],)"
                    R"("visible":true,"children":[{"type":"Button","name":"btn_sure","tag":-1,"z":0,)"
                    R"("position":[450,80],"size":[200,90],"visible":true,"image":"other/btn_ok.png"}]})");
    auto* bar = ui::LoadingBar::create("", 42.5f);
    bar->setName("hp");
    scene->addChild(bar, 3);
    std::string all = test::dumpJson();
    EXPECT_THAT(all, HasSubstr(R"({"type":"Scene")"));
    EXPECT_THAT(all, HasSubstr(R"("text":"Sure?")"));
    EXPECT_THAT(all,
                HasSubstr(R"("name":"hp","tag":-1,"z":3,"position":[0,0],"size":[0,0],"visible":true,"percent":42.5)"));
    // The child handed in is a plain Node, yet the first child dumped is a Panel: the dump walks
    // the real tree, including the container a scroll view puts its children in.
    auto* sv = ui::ScrollView::create();
    sv->addChild(Node::create());
    EXPECT_THAT(test::dumpJson(sv), HasSubstr(R"("children":[{"type":"Panel")"));
}

TEST_F(LayoutTest, TheDumpCanGiveEachNodesScreenRectangleAndBeIndented) {
    Node* holder = Node::create();
    holder->setPosition(100, 200);
    holder->setScale(2);
    scene->addChild(holder);
    Node* child = Node::create();
    child->setName("c");
    child->setContentSize(10, 20);
    child->setPosition(5, 5);
    holder->addChild(child);
    EXPECT_THAT(test::dumpJson(child), Not(HasSubstr("screen")));
    test::DumpOptions options;
    options.screenRects = true;
    // The holder's position and scale are applied to the child: 100 + 2 * 5 = 110, 200 + 2 * 5 =
    // 210, and the size 10 by 20 doubles to 20 by 40.
    EXPECT_THAT(test::dumpJson(child, options),
                HasSubstr(R"("position":[5,5],"size":[10,20],"screen":[110,210,20,40])"));
    const std::string flat = test::dumpJson(holder, options);
    options.pretty = true;
    const std::string pretty = test::dumpJson(holder, options);
    // Six spaces are three levels of two: the holder's object, its array of children and the
    // child's own object.
    EXPECT_THAT(pretty, HasSubstr("\n      \"name\": \"c\",\n"));
    std::string squeezed;
    bool quoted = false;
    // Drops spaces and line breaks outside quotes, which must turn the indented dump back into the
    // flat one. Every quote flips the state, so this works only while no dumped string contains an
    // escaped quote.
    for (char ch : pretty) {
        if (ch == '"') quoted = !quoted;
        if (quoted || (ch != ' ' && ch != '\n')) squeezed += ch;
    }
    EXPECT_EQ(squeezed, flat);
}

}  // namespace
