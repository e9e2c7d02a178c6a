/*
 * Checks the shop's upgrade box, with its level panel and exhibition slots, and the cooperation
 * box that lists the shops of a group. The tests change the shop model directly, or call the box's
 * click handlers, and read the widgets that follow. A fake account answers for exhibition income
 * and prop counts, so the expected totals come from numbers set in the test. That account lives
 * inside the base fixture's lifetime: it is made after the base SetUp and dropped before the base
 * TearDown.
 */
#include "BoxTestHelpers.h"
#include "tests/tower_controllers/TowerControllerFixture.h"

#include <optional>

#include "config/SystemCfg.h"
#include "engine/TestHooks.h"
#include "tests/tower/AccountFakes.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widgets.h"
#include "framework/LightEffectView.h"
#include "tower/boxes/ShopUpgradeBoxes.h"
#include "tower/boxes/TowerBoxesRegistry.h"

namespace {

using boxtest::find;
using boxtest::shownIn;
using boxtest::textOf;

class ShopUpgradeBoxesTest : public TowerControllerFixture {
protected:
    void SetUp() override {
        static const bool registered = (registerTowerBoxes(), true);
        (void)registered;
        TowerControllerFixture::SetUp();
        shop = makeShop();
        ASSERT_NE(shop, nullptr);
        // emplace() builds the scoped account and operator-> reaches the fake inside it. The raw
        // pointer is good until TearDown resets the optional.
        account = scopedAccount.emplace().operator->();
    }
    void TearDown() override {
        scopedAccount.reset();
        TowerControllerFixture::TearDown();
    }
    ShopUpgradeBoxView* open() {
        int uid = shop->getUid();
        Controllers::box->showBox(GameView::BOX_SHOP_UPGRADE, &uid);
        return dynamic_cast<ShopUpgradeBoxView*>(boxOf(GameView::BOX_SHOP_UPGRADE));
    }
    // The shop's design with exhibitions, so the slots have props.
    void needExhibitions() const { ASSERT_GE(shop->getFloorCfg()->exhibition.size(), 2u); }
    // Looks at direct children of the box only, and counts those that are light effects with the
    // given name.
    static int lights(engine::Node* box, const std::string& name) {
        int n = 0;
        for (engine::Node* c : box->children())
            if (auto* l = dynamic_cast<LightEffectView*>(c); l && l->getName() == name) ++n;
        return n;
    }
    ShopInfo* shop = nullptr;
    // After the fixture's own ports: the answers not set here are the game's.
    std::optional<ScopedAccount> scopedAccount;
    FakeAccount* account = nullptr;
};

TEST_F(ShopUpgradeBoxesTest, UpgradePanelShowsBothLevelsAndDimsAtTheTop) {
    ShopUpgradeBoxView* box = open();
    ASSERT_NE(box, nullptr);
    FloorCfg* cfg = shop->getFloorCfg();
    // The lists are indexed differently. At level 1 the panel shows goods[1] for now, gold[2] and
    // time[2] for the next level, and cost[0] as the price of the step.
    const int level = shop->getShopLevel();
    ASSERT_FALSE(shop->getIsMaxLevel());
    EXPECT_EQ(textOf(box, "Text_goods"), std::to_string(cfg->goods.at(level)));
    EXPECT_EQ(textOf(box, "Text_coin_up"), std::to_string(cfg->gold.at(level + 1)));
    EXPECT_EQ(textOf(box, "Text_time_up"), Utils::timeSplit(static_cast<long>(cfg->time.at(level + 1))));
    EXPECT_EQ(textOf(box, "cost_upgrade"), std::to_string(cfg->cost.at(level - 1)));
    EXPECT_TRUE(shownIn(box, "btn_upgrade"));
    EXPECT_FALSE(shownIn(box, "btn_upgrade_free"));

    int upgrades = 0;
    // The model is upgraded while the box stays open, so the texts below show what the box made of
    // the changes.
    while (!shop->getIsMaxLevel()) {
        shop->upgradeLevel();
        ++upgrades;
    }
    ASSERT_GT(upgrades, 0);
    const std::string lastUp = textOf(box, "Text_goods_up");
    EXPECT_EQ(textOf(box, "Text_goods"), std::to_string(cfg->goods.at(shop->getShopLevel())));
    EXPECT_EQ(textOf(box, "Text_goods_up"), lastUp) << "the next-level texts keep their last values";
    EXPECT_FALSE(shownIn(box, "cost_upgrade"));
    EXPECT_FALSE(shownIn(box, "container_lb"));
    auto* button = dynamic_cast<engine::ui::Widget*>(find(box, "btn_upgrade"));
    // The OR is false only when both parts are, so this one check asks for a dimmed button that
    // also takes no touch.
    EXPECT_FALSE(button->isBright() || button->isTouchEnabled());
    // A lower bound, since several upgrades ran and the number of effects still attached is not
    // what matters here.
    EXPECT_GE(lights(box, "cksj"), 1);
}

TEST_F(ShopUpgradeBoxesTest, ExhibitionTotalsAndTheTapRules) {
    needExhibitions();
    // The slot argument is ignored: level 0 earns 0, level 1 earns 10 and higher levels earn 25.
    account->income = [](int, int level) { return level == 0 ? 0 : level == 1 ? 10 : 25; };
    account->props = [](int) -> long { return 1; };
    // The system configuration is shared, so the old value is kept and put back once the texts
    // that depend on it have been read.
    const int addition = Configures::system->exhibitionIncomeAddition;
    Configures::system->exhibitionIncomeAddition = 50;
    shop->exhibitionUpgrade(0);  // level 1: 10
    shop->exhibitionUpgrade(1);
    shop->exhibitionUpgrade(1);  // level 2: 25
    ShopUpgradeBoxView* box = open();
    ASSERT_NE(box, nullptr);
    // Slot 0 at level 1 gives 10 and slot 1 at level 2 gives 25, together 35 of 100. With an
    // addition of 50 the result is 35 * 50 / 100 = 17.5, shown as 17 because the fraction is
    // dropped.
    EXPECT_EQ(textOf(box, "num_percent"), "35");
    EXPECT_EQ(textOf(box, "percent_bg"), "/100");
    EXPECT_FLOAT_EQ(dynamic_cast<engine::ui::LoadingBar*>(find(box, "bar_complete"))->percent(), 35.0f);
    EXPECT_EQ(textOf(box, "num_result"), "17%");
    Configures::system->exhibitionIncomeAddition = addition;

    // A level-1 slot opens the panel with the bag's count in red below the need.
    box->onItemClick(0);
    engine::Node* panel = find(box, "levelUp");
    ASSERT_TRUE(panel->isVisible());
    PropCfg* prop = cfgAt(*Configures::prop, shop->getFloorCfg()->exhibition[0]);
    // A slot at level 1 reads its need from entry 0, so the list starts with the step from level 1
    // to level 2.
    const long need = prop->upgarde.at(0);
    EXPECT_EQ(textOf(panel, "lb_num3"), std::to_string(need));
    EXPECT_EQ(textOf(panel, "lb_num1"), "1");
    const engine::Colour c = dynamic_cast<engine::ui::Text*>(find(panel, "lb_num1"))->textColour();
    // Compares two truth values: the count must be pure red exactly when the need is above the
    // single prop in the bag, and must not be red otherwise.
    EXPECT_EQ(c.r == 255 && c.g == 0 && c.b == 0, need > 1);
    // The button carries the index of the tapped slot as its tag.
    EXPECT_EQ(find(box, "btn_levelUp")->tag(), 0);

    // The close button first hides the panel.
    box->onCloseClick(nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(boxOf(GameView::BOX_SHOP_UPGRADE), box);

    // A full slot does nothing.
    shop->exhibitionUpgrade(1);
    ASSERT_EQ(shop->getExhibitionLevel(1), 3);
    box->onItemClick(1);
    EXPECT_FALSE(panel->isVisible());
    // The panel is already hidden, so the same handler that hid it before now closes the box
    // itself.
    box->onCloseClick(nullptr);
    EXPECT_EQ(boxOf(GameView::BOX_SHOP_UPGRADE), nullptr);
}

TEST_F(ShopUpgradeBoxesTest, ASecondExhibitionLevelPlaysTheEffectThenClosesThePanel) {
    needExhibitions();
    account->props = [](int) -> long { return 99; };
    // The first level is reached before the box opens, so the effect counted below can only come
    // from the second upgrade.
    shop->exhibitionUpgrade(0);
    ShopUpgradeBoxView* box = open();
    ASSERT_NE(box, nullptr);
    box->onItemClick(0);
    engine::Node* panel = find(box, "levelUp");
    ASSERT_TRUE(panel->isVisible());
    shop->exhibitionUpgrade(0);  // 1 -> 2
    EXPECT_EQ(lights(box, "chenliesj"), 1);
    // The button is locked while the effect plays, so another tap cannot reach it in between.
    EXPECT_FALSE(dynamic_cast<engine::ui::Widget*>(find(box, "btn_levelUp"))->isTouchEnabled());
    EXPECT_TRUE(panel->isVisible()) << "the panel waits for the effect";
    // Runs the engine's clock past the end of the effect, which is when the panel is hidden.
    engine::test::runFor(3.0);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(ShopUpgradeBoxesTest, CooperationRowsMarkEachMembersState) {
    std::vector<CooperateShopInfo> members = Models::building->getShopCooperateShops(shop);
    ASSERT_FALSE(members.empty()) << "the first shop design belongs to a cooperation group";
    int uid = shop->getUid();
    Controllers::box->showBox(GameView::BOX_COOPERATE_SHOP, &uid);
    auto* box = dynamic_cast<CooperateShopBox*>(boxOf(GameView::BOX_COOPERATE_SHOP));
    ASSERT_NE(box, nullptr);
    auto* list = dynamic_cast<engine::ui::ListView*>(find(box, "list_item"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items().size(), members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(i);
        engine::Node* row = list->items()[i];
        const int s = members[i].state;
        EXPECT_EQ(textOf(row, "lb_name"), members[i].cfg->name);
        EXPECT_EQ(shownIn(row, "ico_case2"), s == 0);
        // States 1 and 2 share an icon, so for a state from 0 to 3 exactly one of the three icons
        // is visible.
        EXPECT_EQ(shownIn(row, "ico_case1"), s == 1 || s == 2);
        EXPECT_EQ(shownIn(row, "ico_case3"), s == 3);
    }
    // The buff is a fraction: 0.25 is shown as "25%". A shop without a cooperation configuration
    // is expected to show "0%".
    const float buff = shop->getCooperationCfg() ? shop->getCooperationCfg()->buff : 0.0f;
    EXPECT_EQ(textOf(box, "lb_num_buff"), std::to_string(static_cast<int>(buff * 100.0f)) + "%");
}

}  // namespace
