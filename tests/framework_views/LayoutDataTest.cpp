/*
 * Checks that the shipped layouts, pictures and sounds provide what the framework asks for by
 * name. A table of widget lookups is run against freshly loaded layouts, a list of paths is
 * resolved, and finally the real boxes are built while failed lookups are counted. A renamed
 * widget or a dropped file therefore fails here.
 */
#include "ViewsFixture.h"

#include <gmock/gmock.h>

#include "engine/Files.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widgets.h"
#include "framework/ConfirmBoxView.h"
#include "framework/GameView.h"
#include "framework/LoadingBox.h"
#include "framework/WaitingBox.h"

namespace {

class LayoutDataTest : public ViewsTest {};

// Every widget the framework's boxes look up, under the parent it is looked up in.
TEST_F(LayoutDataTest, ShippedLayoutsHoldEveryWidgetTheBoxesLookUp) {
    struct Lookup {
        const char* layout;
        const char* parent;  // "" = the layout root, direct child; else searched at any depth below it
        const char* name;
        // A direct row fails if the widget is moved into a nested panel, even though a search at
        // any depth would still find it.
        bool direct;
    } lookups[] = {
        {"confirm.csb", "", "txt_confirm", true},
        {"confirm.csb", "", "oneBtn", true},
        {"confirm.csb", "", "twoBtn", true},
        {"confirm.csb", "oneBtn", "btn_sure", false},
        {"confirm.csb", "twoBtn", "btn_sure", false},
        {"confirm.csb", "twoBtn", "btn_cancel", false},
        {"loading.csb", "", "root", true},
        {"loading.csb", "root", "bgOfLoading", false},
        {"loading.csb", "root", "bar_loading", false},
    };
    for (const auto& l : lookups) {
        SCOPED_TRACE(std::string(l.layout) + " " + l.name);
        // Holds a reference for the whole loop body, because the lookups below return plain
        // pointers into this tree.
        engine::Retained<engine::Node> root(engine::ui::LayoutLoader::load(l.layout));
        ASSERT_TRUE(root);
        // The parent matters because btn_sure appears under both oneBtn and twoBtn: a search from
        // the root could find one and hide that the other is absent.
        engine::Node* parent = *l.parent ? engine::findByName(root.get(), l.parent) : root.get();
        ASSERT_NE(parent, nullptr);
        engine::Node* found = l.direct ? parent->childByName(l.name) : engine::findByName(parent, l.name);
        EXPECT_NE(found, nullptr);
    }
    // The table checks names alone. These two lookups also require the widget class, since a node
    // of another type under the same name would be of no use to the box.
    EXPECT_NE(engine::ui::LayoutLoader::load("confirm.csb")->childByName<engine::ui::Text>("txt_confirm"), nullptr);
    EXPECT_NE(engine::findByName<engine::ui::LoadingBar>(engine::ui::LayoutLoader::load("loading.csb"), "bar_loading"),
              nullptr);
}

TEST_F(LayoutDataTest, ThePicturesAndSoundsTheFrameworkNamesAreShipped) {
    // An empty full path means that the file was not found.
    for (const char* file :
         {"login/loading.png", "other/btn_close.png", "other/btn_close2.png", "shader/greyScale.fsh",
          "shader/blur_gassian.fsh", "light_effect/loading2.png", "light_effect/loading2.plist",
          "light_effect/loading2.xml", "sound/effect/btn_normal.mp3", "sound/music/bg_1.ogg", "sound/music/bg_2.ogg"})
        EXPECT_FALSE(engine::Files::instance().fullPath(file).empty()) << file;
}

TEST_F(LayoutDataTest, FrameworkBoxesBuildFromTheShippedDataWithoutMisses) {
    // Taken before GameView is created, because creating it already loads the picture. Comparing
    // two readings allows for misses counted earlier.
    const auto misses = engine::test::lookupMisses();
    GameView* view = GameView::getInstance();
    EXPECT_NE(view->getNormalImg(), nullptr);
    EXPECT_NE(dynamic_cast<ConfirmBoxView*>(view->createBoxView(GameView::BOX_CONFIRM, GameView::BOX_ZORDER_NORMAL)),
              nullptr);
    EXPECT_NE(dynamic_cast<LoadingBox*>(view->createBoxView(GameView::BOX_LOADING, GameView::BOX_ZORDER_NORMAL)),
              nullptr);
    WaitingBox* waiting = view->getWaittingBox();
    bool spinner = false;
    // The animation is recognised by its depth of 10 among the children. The flag stays set once
    // one match is seen.
    for (engine::Node* n : waiting->children()) spinner = spinner || n->z() == 10;
    EXPECT_TRUE(spinner) << "the loading animation is there";
    EXPECT_EQ(engine::test::lookupMisses(), misses);
}

}  // namespace
