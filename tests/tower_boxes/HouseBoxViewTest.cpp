/*
 * Opens the house box on the tower's first house and checks that its list keeps up with the
 * residents model. The box stays open while residents are hired or expelled and beds are added,
 * and rows turns the current list into a short string to compare. Bed rows stand in the order of
 * the house's beds, with the expansion item after them, so a bed's index is also its row's index.
 */
#include "BoxTestHelpers.h"
#include "tests/tower_controllers/TowerControllerFixture.h"

#include "engine/ui/ScrollView.h"
#include "engine/ui/Widgets.h"
#include "residents/HumanResourceInfo.h"
#include "tower/HouseInfo.h"
#include "tower/boxes/HouseBoxView.h"
#include "tower/boxes/TowerBoxesRegistry.h"

namespace {

using boxtest::find;
using boxtest::shownIn;

class HouseBoxViewTest : public TowerControllerFixture {
protected:
    void SetUp() override {
        static const bool registered = (registerTowerBoxes(), true);
        (void)registered;
        TowerControllerFixture::SetUp();
        house = firstFloor<HouseInfo>();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use house
        // without checking it.
        ASSERT_NE(house, nullptr);
    }
    HouseBoxView* open() {
        int uid = house->getUid();
        Controllers::box->showBox(GameView::BOX_HOUSE, &uid);
        return dynamic_cast<HouseBoxView*>(boxOf(GameView::BOX_HOUSE));
    }
    // The list as letters: 'r' resident, 'f' free bed, 'x' the expansion item.
    static std::string rows(HouseBoxView* box) {
        // A house with one resident, two free beds and room to grow reads "rffx". The first match
        // decides the letter, and an item of no known kind gives '?', which makes a comparison
        // fail.
        std::string out;
        for (engine::ui::Widget* item : box->getList()->items()) {
            if (find(item, "btn_expandBed")) out += 'x';
            else if (find(item, "lb_free")) out += 'f';
            else if (find(item, "ico_employee")) out += 'r';
            else out += '?';
        }
        return out;
    }
    bool hintShown(HouseBoxView* box) const {
        auto* recruit = find(box, "btn_recurit");
        return recruit && recruit->childByTag(HouseBoxView::kHintTag) != nullptr;
    }
    HouseInfo* house = nullptr;
};

TEST_F(HouseBoxViewTest, TheListFollowsHiringExpellingAndNewBeds) {
    // Goes over a copy of the beds, because expelling a resident changes the house's own while the
    // loop runs.
    for (ResidentInfo* r : std::vector<ResidentInfo*>(house->getBeds().begin(), house->getBeds().end()))
        if (r) Models::hr->expelResident(r);
    HouseBoxView* box = open();
    ASSERT_NE(box, nullptr);
    const std::size_t beds = house->getBeds().size();
    ASSERT_GT(beds, 0u);
    const std::string expandable = house->getIsAbleToExpandCapacity() ? "x" : "";
    EXPECT_EQ(rows(box), std::string(beds, 'f') + expandable);
    EXPECT_TRUE(hintShown(box)) << "a free bed somewhere: the recruitment hint";

    ResidentInfo* resident = hire();
    ASSERT_NE(resident, nullptr);
    EXPECT_EQ(rows(box).substr(0, 1), "r");
    EXPECT_EQ(box->getList()->items()[0]->tag(), 0);

    Models::hr->expelResident(resident);
    EXPECT_EQ(rows(box), std::string(beds, 'f') + expandable);

    if (!expandable.empty()) {
        engine::Node* item = box->getList()->items().back();
        EXPECT_EQ(dynamic_cast<engine::ui::Text*>(find(item, "lb_num_diamond"))->text(),
                  std::to_string(house->getExpandCostDiamondCount()));
        house->expandCapacity();
        // The new bed comes before the expansion item: from 2 beds, the first 3 rows must read
        // "fff". What follows isn't compared, since the house may or may not have room for more.
        EXPECT_EQ(rows(box).substr(0, beds + 1), std::string(beds + 1, 'f'));
    }
    while (house->getIsAbleToExpandCapacity()) house->expandCapacity();
    EXPECT_EQ(rows(box).find('x'), std::string::npos) << "a full house offers no more beds";
}

TEST_F(HouseBoxViewTest, TheHintGoesWhenTheLastBedIsFilled) {
    HouseBoxView* box = open();
    ASSERT_NE(box, nullptr);
    int guard = 0;
    // The guard ends the loop after 100 hires at most; the assertion below then tells whether the
    // beds were really filled.
    while (Models::hr->residents.size() < Models::hr->getResidentCapacity() && guard++ < 100) {
        if (!hire()) break;
    }
    ASSERT_EQ(Models::hr->residents.size(), Models::hr->getResidentCapacity());
    EXPECT_FALSE(hintShown(box));
    EXPECT_EQ(rows(box).find('f'), std::string::npos);
}

TEST_F(HouseBoxViewTest, ADreamJobShowsOnlyTheGoldCrown) {
    ResidentInfo* worker = hire();
    ASSERT_NE(worker, nullptr);
    ShopInfo* shop = makeShop();
    ASSERT_NE(shop, nullptr);
    shop->hireWorker(worker, ShopWorkerPostion_Seller);
    ResidentCfg* cfg = worker->getResidentCfg();
    // The configuration record outlives this test's changes, so a copy is kept to put back at the
    // end.
    const ResidentCfg saved = *cfg;
    // Job and industry are both made to match the shop, so the worker qualifies on either count
    // and the gold crown has to win over the silver one.
    cfg->dream_job = shop->getFloorCfg()->id;
    cfg->dream_industry = shop->getFloorCfg()->industry;
    // Opened after the changes, so that the rows are built from the altered record.
    HouseBoxView* box = open();
    ASSERT_NE(box, nullptr);
    engine::Node* row = nullptr;
    for (std::size_t i = 0; i < house->getBeds().size(); ++i)
        if (house->getBeds()[i] == worker) row = box->getList()->items()[i];
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(shownIn(row, "icoOfCrownGold"));
    EXPECT_FALSE(shownIn(row, "icoOfCrownSilvery"));
    EXPECT_EQ(dynamic_cast<engine::ui::Text*>(find(row, "txt_workingJob"))->text(), shop->getFloorCfg()->name);
    *cfg = saved;
}

}  // namespace
