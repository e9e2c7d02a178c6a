/*
 * Opens the dress-changing box in the game view, presses its tabs, slots and buttons, and reads
 * back the preview, the item widgets and the profile. The fixture copies the worn decorations and
 * bones before each test, so a test can tell what is only previewed from what has been saved.
 * Decorations a test needs are put into the global table and the profile's collection before the
 * box opens. The parameterised tests run the same steps over page counts and bonus texts.
 */
#include "AvatarBoxesFixture.h"

#include <ostream>
#include <stdexcept>

#include "config/CheckedMap.h"
#include "config/TowerCfg.h"
#include "engine/ui/ScrollView.h"
#include "player/views/avatar/ChangeDressBox.h"
#include "residents/views/ResidentBoneView.h"

namespace {

// A boy avatar (the first starting figure, wearing a head and clothes) and decorations of the
// test's own in the decoration table.
class DressBoxTest : public AvatarBoxesTest {
protected:
    // The profile must exist before anything is copied from it. Sex is asserted because the tests
    // add decorations with sex 1 and count on the box showing them; a failure here keeps the test
    // body from running.
    void SetUp() override {
        AvatarBoxesTest::SetUp();
        user().setProfile("Ada", starts(1)[0]);
        profile = user().getProfile();
        ASSERT_EQ(profile->getCfg()->sex, 1);
        worn = profile->getDecorations();
        bones = profile->getBones();
    }
    // Order matters: the boxes go first because their items point at the configs, then the table
    // entries. The configs themselves are freed last, since the profile may still hold pointers to
    // them while the base teardown runs.
    void TearDown() override {
        GameView::getInstance()->removeAllBox();
        for (auto& cfg : extra) Configures::decorates->erase(cfg->id);
        AvatarBoxesTest::TearDown();
        extra.clear();
    }

    // Registers a decoration in the table and in the profile's collection. Both work with the raw
    // pointer while extra owns the object. Ids count up from 990000, so the second one added gets
    // 990001. The keys of dress are bone indices and its values the skins put there: {{0, 900},
    // {6, 906}} sets bones 0 and 6. Type 1 is a head, type 4 clothes.
    DecorateCfg* add(int type, int sex, int effect, int num, bool percent, std::map<int, int> dress,
                     bool isNew = false) {
        auto cfg = std::make_unique<DecorateCfg>();
        cfg->id = 990000 + static_cast<int>(extra.size());
        cfg->type = type;
        cfg->sex = sex;
        cfg->effect = effect;
        cfg->num = num;
        cfg->percent = percent;
        cfg->dress = std::move(dress);
        DecorateCfg* raw = cfg.get();
        Configures::decorates->emplace(raw->id, raw);
        extra.push_back(std::move(cfg));
        profile->addDecorate(raw, isNew);
        return raw;
    }
    ChangeDressBox* open() { return show<ChangeDressBox>(GameView::BOX_CHANGE_DRESS); }
    // The item in slot n (1 to 8) of a page.
    static engine::ui::Widget* item(ChangeDressBox* box, int page, int slot) {
        // Pages count from 0 but slots from 1. A page past the end gives nullptr, so the caller's
        // assertion fails instead of the index leaving the vector.
        auto pages = box->getPageView()->pages();
        if (page >= static_cast<int>(pages.size())) return nullptr;
        return itemIn(pages[static_cast<std::size_t>(page)], ("point" + std::to_string(slot)).c_str());
    }
    // An empty slot carries no user pointer, so this gives nullptr for it; the page test counts
    // filled slots that way.
    static DecorateCfg* decorationOf(engine::Node* item) { return static_cast<DecorateCfg*>(item->userPointer()); }
    static int dotCount(ChangeDressBox* box) {
        int n = 0;
        // Hidden children of the container are not dots in use, so only visible ones are counted.
        for (engine::Node* dot : seek(box, "container_page_size")->children()) n += dot->isVisible() ? 1 : 0;
        return n;
    }

    // Taken once in SetUp. After changeProfile the user has another profile object, and this
    // pointer is then good only for comparing.
    ProfileInfo* profile = nullptr;
    // Keyed by decoration type: 1 for the head, 4 for the clothes. It is a copy, so later changes
    // to the profile do not reach it.
    std::map<int, DecorateCfg*> worn;
    std::vector<int> bones;
    // Owns the configs that the table, the profile and the box items point to.
    std::vector<std::unique_ptr<DecorateCfg>> extra;
};

TEST_F(DressBoxTest, OpensOnTheHeadsWithThePreviewOfTheAvatar) {
    ChangeDressBox* box = open();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->getSelectedTab(), seek(box, "check_head"));
    EXPECT_TRUE(seekAs<engine::ui::CheckBox>(box, "check_head")->isSelected());
    EXPECT_EQ(box->getPreviewBones(), bones);
    EXPECT_EQ(box->getPreviewDecorations(), worn);
    ASSERT_NE(box->getPreviewFigure(), nullptr);
    EXPECT_EQ(box->getPreviewFigure()->getResident(), profile);
    EXPECT_EQ(box->getPreviewFigure()->getState(), ResidentView::STATE_BOX);
    EXPECT_FLOAT_EQ(box->getPreviewFigure()->scale(), 1.2f);

    // The starting head is the only boy's head collected.
    ASSERT_EQ(box->getShownDecorations().size(), 1u);
    engine::ui::Widget* head = item(box, 0, 1);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(decorationOf(head), worn.at(1));
    EXPECT_TRUE(shown(head, "ico_select")) << "what the preview wears is marked";
    EXPECT_EQ(box->getSelectedItem(), head);
    EXPECT_FALSE(shown(head, "item_null"));
    EXPECT_TRUE(shown(head, "bgOfitem"));
    // The portrait has to be the first child of the background. at(0) throws if there is none, and
    // the cast gives nullptr for a child of another kind.
    auto* portrait = dynamic_cast<ResidentBoneView*>(seek(head, "bgOfitem")->children().at(0));
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait->getArmatureId(), profile->getCfg()->bone);
    EXPECT_EQ(portrait->getDecoration(), worn.at(1));

    engine::ui::Widget* empty = item(box, 0, 2);
    ASSERT_NE(empty, nullptr);
    // Tags number the slots from 0 across all pages, so slot 2 of the first page has tag 1 even
    // though it is empty.
    EXPECT_EQ(empty->tag(), 1);
    EXPECT_TRUE(shown(empty, "item_null"));
    for (const char* name : {"bgOfitem", "ico_metrial", "lb_num", "ico_new", "ico_select", "lbOfItem"})
        EXPECT_FALSE(shown(empty, name)) << name;
    press(empty);
    EXPECT_EQ(box->getSelectedItem(), head) << "an empty slot does nothing";

    // The starting head and clothes give goods-use 5% and goods recovery 5.
    EXPECT_EQ(seekAs<engine::ui::Text>(seek(box, "dpoint1"), "lb_num_buff")->text(), "-5%");
    EXPECT_EQ(seekAs<engine::ui::Text>(seek(box, "dpoint2"), "lb_num_buff")->text(), "+5");
    // Two bonuses fill the first two points in order, which leaves the third without a child.
    EXPECT_EQ(seek(box, "dpoint3")->childCount(), 0u);
}

// One tab with its expected page count. The starting head counts too: 7 extra heads make 8 and
// fill one page, while 8 extra make 9, which takes a second page holding a single decoration.
struct PageCase {
    const char* tab;
    int extraHeads;
    int pages;
    int lastPageDecorations;
};
// Printed in test names and failures instead of the bytes of the case.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.tab << " with " << c.extraHeads << " extra heads"; }

class DressPagesTest : public DressBoxTest, public testing::WithParamInterface<PageCase> {};

TEST_P(DressPagesTest, PagesHoldEightSlots) {
    const PageCase c = GetParam();
    for (int i = 0; i < c.extraHeads; ++i) add(1, 1, 2, 1, true, {{0, 500 + i}});
    add(1, 2, 2, 1, true, {{0, 600}});  // a girl's head: never shown on a boy
    ChangeDressBox* box = open();
    press(seek(box, c.tab));
    engine::ui::PageView* pages = box->getPageView();
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(pages->isVisible());
    ASSERT_EQ(static_cast<int>(pages->pages().size()), c.pages);
    EXPECT_EQ(dotCount(box), c.pages);
    // With no pages there is no last page to look into: c.pages - 1 would be -1, an index item()
    // must not be given.
    if (c.pages == 0) return;
    int decorated = 0;
    for (int slot = 1; slot <= 8; ++slot) {
        engine::ui::Widget* it = item(box, c.pages - 1, slot);
        ASSERT_NE(it, nullptr) << slot;
        // On the second page slot 1 must have tag (2 - 1) * 8 + 1 - 1 = 8, following on from tag 7
        // at the end of the first page.
        EXPECT_EQ(it->tag(), (c.pages - 1) * 8 + slot - 1);
        decorated += decorationOf(it) ? 1 : 0;
    }
    EXPECT_EQ(decorated, c.lastPageDecorations);
}

INSTANTIATE_TEST_SUITE_P(Tabs, DressPagesTest,
                         testing::Values(PageCase{"check_eyes", 0, 0, 0}, PageCase{"check_head", 7, 1, 8},
                                         PageCase{"check_head", 8, 2, 1}, PageCase{"check_clothes", 0, 1, 1}),
                         [](const testing::TestParamInfo<PageCase>& info) {
    // Skips the six characters of "check_", so the cases are called head_7, head_8 and so on. The
    // count is needed because the head tab appears twice and test names must differ.
    return std::string(info.param.tab + 6) + "_" + std::to_string(info.param.extraHeads);
});

TEST_F(DressBoxTest, PageDotsFollowTheCurrentPage) {
    for (int i = 0; i < 8; ++i) add(1, 1, 2, 1, true, {{0, 500 + i}});
    ChangeDressBox* box = open();
    std::vector<engine::Node*> dots;
    for (engine::Node* dot : seek(box, "container_page_size")->children())
        if (dot->isVisible()) dots.push_back(dot);
    ASSERT_EQ(dots.size(), 2u);
    const float w = dots[0]->contentSize().width;
    // The row of two dots with a gap of 5 is centred on zero. With a width of 10 the row is 25
    // long and half is 12.5, which puts the dots at -12.5 and 2.5.
    const float half = (5 + w * 2) * 0.5f;
    EXPECT_FLOAT_EQ(dots[0]->position().x, -half);
    EXPECT_FLOAT_EQ(dots[1]->position().x, w + 5 - half);
    EXPECT_TRUE(shown(dots[0], "point_scroll"));
    EXPECT_FALSE(shown(dots[1], "point_scroll"));
    box->getPageView()->turnToPage(1);
    // The dots are collected again after the page turn, so the check does not depend on the
    // earlier pointers still being the dots in use.
    std::vector<bool> current;
    for (engine::Node* dot : seek(box, "container_page_size")->children())
        if (dot->isVisible()) current.push_back(shown(dot, "point_scroll"));
    EXPECT_EQ(current, (std::vector<bool>{false, true}));
}

// A new figure chosen while the box is open replaces the profile and deletes its decoration
// records; the shown items still dress the preview.
TEST_F(DressBoxTest, ItemsStillDressThePreviewAfterTheProfileWasReplaced) {
    DecorateCfg* hat = add(1, 1, 5, 7, false, {{0, 900}, {6, 906}});
    ChangeDressBox* box = open();
    engine::ui::Widget* chosen = item(box, 0, 2);
    ASSERT_EQ(decorationOf(chosen), hat);
    // The item's user pointer leads to the config owned by this test, not to a record of the old
    // profile, so pressing it afterwards still finds the bones to set.
    user().changeProfile("Ada", starts(1)[1]);
    ASSERT_NE(user().getProfile(), profile);
    press(chosen);
    EXPECT_EQ(box->getPreviewDecorations().at(1), hat);
    EXPECT_EQ(box->getPreviewBones().at(0), 900);
}

TEST_F(DressBoxTest, ChoosingADecorationDressesThePreviewOnly) {
    DecorateCfg* hat = add(1, 1, 5, 7, false, {{0, 900}, {6, 906}}, true);
    ChangeDressBox* box = open();
    engine::ui::Widget* old = item(box, 0, 1);
    engine::ui::Widget* chosen = item(box, 0, 2);
    ASSERT_EQ(decorationOf(chosen), hat);
    EXPECT_TRUE(shown(chosen, "ico_new"));
    EXPECT_FALSE(shown(chosen, "ico_select"));
    press(chosen);
    // Starting from the worn bones and changing only 0 and 6 also proves that the hat leaves every
    // other bone alone.
    std::vector<int> expected = bones;
    expected[0] = 900;
    expected[6] = 906;
    EXPECT_EQ(box->getPreviewBones(), expected);
    EXPECT_EQ(box->getPreviewDecorations().at(1), hat);
    EXPECT_EQ(box->getPreviewDecorations().at(4), worn.at(4)) << "the clothes stay";
    EXPECT_TRUE(shown(chosen, "ico_select"));
    EXPECT_FALSE(shown(old, "ico_select"));
    EXPECT_EQ(profile->getBones(), bones) << "nothing is worn before saving";
    EXPECT_EQ(profile->getDecorations(), worn);
    // Clothes' goods recovery 5, then the hat's elevator reward 7 (no percent sign).
    EXPECT_EQ(seekAs<engine::ui::Text>(seek(box, "dpoint1"), "lb_num_buff")->text(), "+5");
    EXPECT_EQ(seekAs<engine::ui::Text>(seek(box, "dpoint2"), "lb_num_buff")->text(), "+7%");
    EXPECT_EQ(seek(box, "dpoint3")->childCount(), 0u);

    press(box->getCloseBtn());
    EXPECT_EQ(openBox(GameView::BOX_CHANGE_DRESS), nullptr);
    EXPECT_EQ(profile->getDecorations(), worn) << "closing saves nothing";
    EXPECT_EQ(profile->getBones(), bones);
    // Trying a decoration on does not clear its new mark; the saving test below sees the mark go.
    EXPECT_TRUE(profile->getCollected().at(hat->id)->isNew);
}

TEST_F(DressBoxTest, SavingWearsThePreviewSet) {
    DecorateCfg* hat = add(1, 1, 2, 3, true, {{2, 777}}, true);
    ChangeDressBox* box = open();
    press(item(box, 0, 2));
    // Copied before saving, because the press closes the box and its preview can't be read after
    // that.
    const std::vector<int> preview = box->getPreviewBones();
    // Cleared here because the setup may already have set it; a true value at the end then comes
    // from the save.
    ModelBaseInfo::_bDirty = false;
    press(seek(box, "btn_save"));
    EXPECT_EQ(openBox(GameView::BOX_CHANGE_DRESS), nullptr);
    EXPECT_EQ(profile->getDecorations().at(1), hat);
    EXPECT_EQ(profile->getBones(), preview);
    EXPECT_FALSE(profile->getCollected().at(hat->id)->isNew);
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
}

// The sign in the text follows the effect, not the number: effects 1 and 3 show a minus, 2 and 4 a
// plus. So effect 3 with 10 reads "-10" and effect 4 with -2 reads "+2". Effect 0 means no bonus,
// and its text is not compared.
struct BonusCase {
    int effect;
    int num;
    bool percent;
    const char* text;
};
// Printed in test names and failures instead of the bytes of the case.
void PrintTo(const BonusCase& c, std::ostream* os) {
    *os << "effect " << c.effect << ", " << c.num << (c.percent ? "%" : "");
}

class DressItemBonusTest : public DressBoxTest, public testing::WithParamInterface<BonusCase> {};

TEST_P(DressItemBonusTest, ItemShowsItsBonus) {
    const BonusCase c = GetParam();
    add(1, 1, c.effect, c.num, c.percent, {{0, 1}});
    ChangeDressBox* box = open();
    // Slot 1 holds the starting head, so the added one is in slot 2.
    engine::ui::Widget* it = item(box, 0, 2);
    EXPECT_EQ(shown(it, "lbOfItem"), c.effect != 0);
    engine::Node* icon = seek(it, "ico_metrial");
    if (c.effect == 0) {
        EXPECT_EQ(icon->childCount(), 0u);
        return;
    }
    EXPECT_EQ(seekAs<engine::ui::Text>(it, "lb_num")->text(), c.text);
    ASSERT_EQ(icon->childCount(), 1u);
    engine::Node* buff = icon->children()[0];
    // The buff picture is scaled on each axis to fill its holder: a picture 80 wide in a holder 40
    // wide needs a scale of 0.5.
    EXPECT_FLOAT_EQ(buff->contentSize().width * buff->scaleX(), icon->contentSize().width);
    EXPECT_FLOAT_EQ(buff->contentSize().height * buff->scaleY(), icon->contentSize().height);
    EXPECT_FLOAT_EQ(buff->position().x, icon->contentSize().width / 2);
}

INSTANTIATE_TEST_SUITE_P(Effects, DressItemBonusTest,
                         testing::Values(BonusCase{1, -5, true, "-5%"}, BonusCase{3, 10, false, "-10"},
                                         BonusCase{2, 4, true, "+4%"}, BonusCase{4, -2, false, "+2"},
                                         BonusCase{0, 10, false, ""}),
                         [](const testing::TestParamInfo<BonusCase>& info) {
    // Named by effect alone, so each case in the list needs an effect of its own.
    return "effect" + std::to_string(info.param.effect);
});

TEST_F(DressBoxTest, ADressBoneBeyondTheSkinsIsADataError) {
    // The other tests dress bones up to index 6. Index 7 must end in an exception, not in a write
    // past the bones, and opening the box must still work because the bones are only set on a
    // click.
    add(1, 1, 2, 1, true, {{7, 1}});
    ChangeDressBox* box = open();
    engine::ui::Widget* it = item(box, 0, 2);
    // Straight to the handler: a throw through the touch dispatcher would leave its touch down.
    EXPECT_THROW(box->onItemClick(it), std::out_of_range);
}

TEST_F(DressBoxTest, TabsShowTheirTypeAndTheSelectedTabStays) {
    ChangeDressBox* box = open();
    auto* clothes = seekAs<engine::ui::CheckBox>(box, "check_clothes");
    press(clothes);
    EXPECT_TRUE(clothes->isSelected());
    EXPECT_FALSE(seekAs<engine::ui::CheckBox>(box, "check_head")->isSelected());
    ASSERT_EQ(box->getShownDecorations().size(), 1u);
    EXPECT_EQ(box->getShownDecorations()[0]->cfg, worn.at(4));
    // A plain check box would switch off at a second press; used as a tab it has to stay on and
    // keep its list.
    press(clothes);
    EXPECT_TRUE(clothes->isSelected());
    EXPECT_EQ(box->getShownDecorations().size(), 1u);
}

}  // namespace
