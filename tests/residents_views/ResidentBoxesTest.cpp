/*
 * Drives the resident boxes through the real controllers: a test puts residents and shops into the
 * models, opens a box by a controller click or showBox, taps widgets by simulated input, and then
 * reads the box, its rows and the models. The fixture and its models, controllers and GameView
 * singleton are shared state, set up before each test and taken down after it. Opening needs the
 * box and resident controllers made in SetUp, and time-dependent effects need frames() or
 * seconds() to pass before they are checked. Ads and stamina are replaced through scoped ports, so
 * a test decides when an ad ends and what the countdown reads. Two further tests check the tower's
 * figure port and that the layouts contain the widget names looked up.
 */
#include <gmock/gmock.h>

#include <functional>
#include <list>

#include "ResidentViewsFixture.h"
#include "engine/Input.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ScrollView.h"
#include "framework/AdsService.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/LightEffectView.h"
#include "framework/Utils.h"
#include "residents/ResidentController.h"
#include "residents/boxes/EmployResultBox.h"
#include "residents/boxes/EmployTypeBoxView.h"
#include "residents/boxes/HiringStamina.h"
#include "residents/boxes/ResidentInfoBox.h"
#include "residents/boxes/ResidentListBox.h"
#include "residents/boxes/ResidentSorter.h"
#include "residents/boxes/ShopEmployBox.h"
#include "residents/boxes/ShopListBox.h"
#include "residents/views/ResidentView.h"
#include "residents/views/ResidentViewsRegistry.h"
#include "tower/ShopController.h"
#include "tower/views/TowerFigures.h"

using ::testing::ElementsAre;

namespace {

// Builds on the shared resident fixture and adds what boxes need: fixed talk settings, the
// registered views, the GameView and two controllers. Tests that go through the shop controller
// must create it themselves.
class ResidentBoxesTest : public ResidentViewsTest {
protected:
    // The base comes first because the settings changed here and the models used later belong to
    // its setup. The views are registered before the controllers exist, so that a box opened by a
    // click finds its registration.
    void SetUp() override {
        ResidentViewsTest::SetUp();
        fakes.set(Configures::residentTalk->randomTime[0], 0);
        fakes.set(Configures::residentTalk->randomWindow[0], 0);
        registerResidentViews();
        GameView::getInstance();
        controllers.create(Controllers::box);
        controllers.make(Controllers::resident);
    }
    // Runs in the reverse direction of SetUp: open boxes go while the controllers and models they
    // refer to still exist, and the base, which was set up first, goes last.
    void TearDown() override {
        GameView::getInstance()->removeAllBox();
        controllers.clear();
        fakes.clear();
        ResidentViewsTest::TearDown();
    }

    // Registered straight into the register (and owned by it).
    ResidentInfo* hire(int cfgId) {
        // A reference to the map slot, so the assignment stores the new record in the register
        // itself. A second hire of the same id frees the earlier record, and pointers to it then
        // dangle. No employment notice is posted from here; a test that needs an open box to react
        // must post one itself.
        auto& r = Models::hr->residents[cfgId];
        r = std::make_unique<ResidentInfo>(Configures::residents->at(cfgId));
        return r.get();
    }
    // Reduces records to configuration ids, in list order, so a failed comparison prints readable
    // numbers instead of pointers. Entries must not be null.
    static std::vector<int> ids(const std::vector<ResidentInfo*>& list) {
        std::vector<int> out;
        for (ResidentInfo* r : list) out.push_back(r->getCfgId());
        return out;
    }
    static std::vector<int> ids(const std::list<ResidentInfo*>& list) {
        return ids(std::vector<ResidentInfo*>(list.begin(), list.end()));
    }
    // Taps the middle of the node, computed in its own coordinates and then turned into world
    // coordinates. The input goes through the normal touch path, so the node has to be on screen
    // at that spot. A null node is not allowed.
    static void tapAt(engine::Node* node) {
        const engine::Size size = node->contentSize();
        const engine::Vec2 p = node->toWorld({size.width / 2, size.height / 2});
        engine::Input::tap(p.x, p.y);
    }
    // Null when the table has no cell at that index, or when the cell's tagged child is not a
    // widget. Take the row anew after a tab or sort change, since the index then refers to the new
    // list.
    static engine::ui::Widget* rowOf(ResidentTableBox* box, int index) {
        engine::TableCell* cell = box->getTable()->cellAt(index);
        return cell ? dynamic_cast<engine::ui::Widget*>(cell->childByTag(ResidentTableBox::kRowTag)) : nullptr;
    }
    // Looks the name up below the given parent, which matters where several branches hold a widget
    // of the same name. The type defaults to a plain widget.
    template <class T = engine::ui::Widget>
    static T* in(engine::Node* parent, const char* name) {
        return engine::findByName<T>(parent, name);
    }
};

// The starting order is a = 10002, b = 10003, c = 10001, with b alone in a post. Sorting by HasJob
// moves b to the front and leaves a before c, as they stood.
TEST_F(ResidentBoxesTest, SorterAppliesItsKeysMostSignificantFirstAndKeepsTies) {
    ResidentInfo* a = resident(10002);
    ResidentInfo* b = resident(10003);
    b->setShop(7, ShopWorkerPostion_Buyer);
    ResidentInfo* c = resident(10001);
    ResidentSorter* sorter = ResidentSorter::getInstance();
    // CfgId alone puts the larger id first. NoJob followed by CfgId ranks idleness above the id,
    // so 10003 comes last in spite of its larger id. The unknown key 9 gives equal values, which
    // leaves the input order 10002, 10003, 10001.
    struct Case {
        std::vector<ResidentSorterType> keys;
        std::vector<int> order;
    } cases[] = {
        {{ResidentSorterType_HasJob}, {10003, 10002, 10001}},
        {{ResidentSorterType_CfgId}, {10003, 10002, 10001}},
        {{ResidentSorterType_NoJob}, {10002, 10001, 10003}},
        {{ResidentSorterType_NoJob, ResidentSorterType_CfgId}, {10002, 10001, 10003}},
        {{static_cast<ResidentSorterType>(9)}, {10002, 10003, 10001}},
    };
    for (const auto& k : cases) {
        // Filled afresh for each case, since sort rearranges the list in place and the tie checks
        // depend on the starting order.
        std::list<ResidentInfo*> list{a, b, c};
        sorter->sort(list, k.keys, nullptr, nullptr);
        EXPECT_EQ(ids(list), k.order);
    }
    // Key 1 with a floor asks about that floor, whatever the resident's post; without one, its post.
    ResidentInfo* bakerElsewhere = resident(10001);  // dream job 10001
    // Posting this resident at shop 7 separates the two readings of the dream key: asked about the
    // bakery it gives 1, asked without a floor it gives 0 because the present post is not the
    // dream job.
    bakerElsewhere->setShop(7, ShopWorkerPostion_Buyer);
    FloorCfg* bakery = shop(5)->getFloorCfg();
    EXPECT_EQ(ResidentSorter::sortValue(bakerElsewhere, {ResidentSorterType_DreamJob}, bakery, nullptr), 1);
    EXPECT_EQ(ResidentSorter::sortValue(bakerElsewhere, {ResidentSorterType_DreamJob}, nullptr, nullptr), 0);
    IndustryType foods = IndustryType_Foods;
    // Packs the keys into one number, the first key highest. The three yes-or-no keys take four
    // bits each: 256 + 16 + 1 = 273. The id key shifts that by 32 bits and adds 10001, so an id
    // cannot outweigh an earlier key. The result is 273 * 2^32 + 10001 = 1172526081809.
    EXPECT_EQ(ResidentSorter::sortValue(c,
                                        {ResidentSorterType_NoJob, ResidentSorterType_DreamJob,
                                         ResidentSorterType_DreamIndustry, ResidentSorterType_CfgId},
                                        bakery, &foods),
              ((1LL << 8) + (1LL << 4) + 1) * (1LL << 32) + 10001);
    std::list<ResidentInfo*> empty;
    sorter->sort(empty, {ResidentSorterType_CfgId}, nullptr, nullptr);
    EXPECT_TRUE(empty.empty());
}

// Three residents cover the competing claims: 10017 has the dream job but is busy, 10005 is idle
// with the matching industry, and 10002 is idle with neither. Below ten floors idleness weighs
// more; from ten floors the dream job does.
TEST_F(ResidentBoxesTest, ShopEmployListPutsIdleFirstInALowTowerAndDreamJobsFirstFromTenFloors) {
    ResidentInfo* busyBaker = hire(10017);  // dream job 10001, foods
    shop(7)->hireWorker(busyBaker, ShopWorkerPostion_Buyer);
    hire(10002);  // idle, clothes
    hire(10005);  // idle, foods: dream industry of the bakery
    // Box arguments are passed by address, so both values need variables of their own.
    int uid = shop(5)->getUid(), post = 1;
    auto* box = dynamic_cast<ShopEmployBox*>(Controllers::box->showBox(GameView::BOX_SHOP_EMPLOY, &uid, &post));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getShop(), shop(5));
    EXPECT_EQ(box->getPost(), 1);
    EXPECT_EQ(box->getTab()->name(), "check_all");
    // Both idle residents precede the busy baker, and among the idle ones the foods dreamer 10005
    // wins over 10002.
    EXPECT_THAT(ids(box->getShown()), ElementsAre(10005, 10002, 10017));
    // Ten floors.
    for (int i = 0; i < 3; ++i) Models::building->createRough();
    // Guards the next check: with fewer than ten floors the old order would still be right, and a
    // failure there would point at the sorter instead of at the setup.
    ASSERT_GE(Models::building->getFloorCount(), 10);
    // The box stayed open while the floors were added, so the floor count has to be read at each
    // sort and not once when the box opens.
    EXPECT_THAT(ids(box->sortResidentList()), ElementsAre(10017, 10005, 10002));

    // "check_foods" keeps the foods dreamers; a tap on it again keeps it selected.
    engine::ui::CheckBox* foods = in<engine::ui::CheckBox>(box->getRoot(), "check_foods");
    tapAt(foods);
    EXPECT_EQ(box->getTab(), foods);
    EXPECT_FALSE(in<engine::ui::CheckBox>(box->getRoot(), "check_all")->isSelected());
    EXPECT_THAT(ids(box->getShown()), ElementsAre(10017, 10005));
    tapAt(foods);
    EXPECT_TRUE(foods->isSelected());
    // The smallest content offset is the position that shows the first row, so a tab tap also
    // undoes earlier scrolling.
    EXPECT_FLOAT_EQ(box->getTable()->contentOffset().y, box->getTable()->minOffset()) << "back at the top";

    // Row 0 is 10017, the busy baker: its working text names the shop it is posted in and its
    // dream text the one it wants. As the two differ in floor and in industry, neither crown
    // shows.
    engine::ui::Widget* row = rowOf(box, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(in(row, "item_free")->isVisible());
    EXPECT_FALSE(in(row, "icoOfCrownGold")->isVisible()) << "working in clothes, dreaming of the bakery";
    EXPECT_FALSE(in(row, "icoOfCrownSilver")->isVisible());
    EXPECT_EQ(in<engine::ui::Text>(row, "txt_dreamJob")->text(), "Bakery");
    EXPECT_EQ(in<engine::ui::Text>(row, "txt_workingJob")->text(), "Boutique");
    EXPECT_NE(dynamic_cast<ResidentView*>(in<engine::Node>(row, "ico_employee")->children().at(0)), nullptr);
    // Row 1 is 10005, which has no post: the text falls back to a configured message and the icon
    // holder stays empty.
    engine::ui::Widget* idle = rowOf(box, 1);
    EXPECT_EQ(in<engine::ui::Text>(idle, "txt_workingJob")->text(), Configures::infos->at(static_cast<InfoKey>(20001)));
    EXPECT_TRUE(in<engine::Node>(idle, "ico_workingJob")->children().empty());
    EXPECT_FLOAT_EQ(in<engine::ui::LoadingBar>(idle, "ico_star_sellOut")->percent(), 40.0f) << "2 of 5 stars";
}

// Follows the whole path from the shop side: a click on a post opens the box, a row tap fills that
// very post, and the box then goes away.
TEST_F(ResidentBoxesTest, ATappedRowOfTheShopPostBoxPutsThatResidentOnThePost) {
    hire(10002);
    ResidentInfo* baker = hire(10001);
    // SetUp makes no shop controller, and this test needs one for the click that opens the box.
    controllers.create(Controllers::shop);
    Controllers::shop->clickResident(nullptr, shop(5), ShopWorkerPostion_Seller);
    auto* box = dynamic_cast<ShopEmployBox*>(GameView::getInstance()->getBoxByType(GameView::BOX_SHOP_EMPLOY));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getShown().front(), baker) << "idle, and the bakery is its dream job";
    tapAt(rowOf(box, 0));
    EXPECT_EQ(shop(5)->getWorker(ShopWorkerPostion_Seller), baker);
    // The posting is visible at once, but the closing is given two frames to finish before the box
    // is looked up again.
    frames(2);
    EXPECT_EQ(GameView::getInstance()->getBoxByType(GameView::BOX_SHOP_EMPLOY), nullptr) << "closed once posted";
}

// The baker's dream shop has both posts taken on purpose. It still leads the shops, which shows
// that a matching dream job ranks above free posts.
TEST_F(ResidentBoxesTest, ShopListOrdersDreamShopsFirstAndTheLiftedFingerPicksThePost) {
    ResidentInfo* baker = hire(10001);  // dream job 10001 (floor 5), foods
    hire(10002);
    shop(5)->hireWorker(Models::hr->getResident(10002), ShopWorkerPostion_Buyer);
    ResidentInfo* other = hire(10003);
    shop(5)->hireWorker(other, ShopWorkerPostion_Seller);  // the dream shop is full
    Controllers::resident->clickWorkList(nullptr, baker);
    auto* box = dynamic_cast<ShopListBox*>(GameView::getInstance()->getBoxByType(GameView::BOX_SHOP_LIST));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->name(), "TabView");
    // One more than the three shops, because a null entry stands for the free row. Code that walks
    // this list must allow for null.
    ASSERT_EQ(box->getShown().size(), 4u);
    EXPECT_EQ(box->getShown()[0], nullptr) << "the free row";
    EXPECT_EQ(box->getShown()[1], shop(5)) << "full but the dream job";
    EXPECT_EQ(box->getShown()[2], shop(6)) << "dream industry";
    EXPECT_EQ(box->getShown()[3], shop(7));

    engine::ui::Widget* full = rowOf(box, 1);
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(in(full, "item_normal")->isVisible());
    EXPECT_EQ(in<engine::ui::Text>(full, "lb_name")->text(), "Bakery");
    // The seller's holder is searched within the row and its children within the holder, because
    // the buyer's side uses the same widget names.
    engine::Node* sell = in<engine::Node>(full, "container_sell");
    EXPECT_EQ(sell->tag(), 1);
    EXPECT_TRUE(in<engine::Node>(sell, "case_worker")->isVisible());
    // The star bar counts out of five, so one star fills 1 / 5 = 20%.
    EXPECT_FLOAT_EQ(in<engine::ui::LoadingBar>(sell, "bar_star")->percent(), 20.0f) << "Cleo sells with 1 star";

    // The clothes tab: the free row and the Boutique.
    tapAt(in(box->getRoot(), "check_clothes"));
    // A tab filters the shops but keeps the free row, so positions in the shown list still match
    // the table's row numbers.
    ASSERT_EQ(box->getShown().size(), 2u);
    EXPECT_EQ(box->getShown()[0], nullptr);
    EXPECT_EQ(box->getShown()[1], shop(7));
    EXPECT_TRUE(in(rowOf(box, 0), "item_free")->isVisible());
    // Lifted over the Boutique's sell-out holder.
    tapAt(in(rowOf(box, 1), "container_sell"));
    EXPECT_EQ(shop(7)->getWorker(ShopWorkerPostion_Seller), baker);
    EXPECT_EQ(baker->shopIndex, ShopWorkerPostion_Seller);
}

// Calls the sorting alone, without opening a box. Shop 7 leads through the clothes industry; shops
// 5 and 6 are equal in that, and 5 comes before 6 because 6 has a buyer already.
TEST_F(ResidentBoxesTest, ShopListSortKeepsFloorOrderForEqualShops) {
    for (int i = 0; i < 2; ++i) Models::building->createRough();
    ResidentInfo* r = resident(10002);  // clothes
    std::vector<ShopInfo*> shops = {shop(7), shop(5), shop(6)};
    ResidentInfo* w = resident(10003);
    shop(6)->hireWorker(w, ShopWorkerPostion_Buyer);
    auto sorted = ShopListBox::sortShopList(shops, r);
    EXPECT_THAT(sorted, ElementsAre(shop(7), shop(5), shop(6))) << "dream job and industry, then free posts";
    // Takes the worker off again so that shop 6 does not carry this posting into the teardown.
    shop(6)->fireWorker(ShopWorkerPostion_Buyer);
}

// One resident is hired beforehand so that the bed figures are not zero: one of two beds gives the
// text 1/2 and a bar at 50%.
TEST_F(ResidentBoxesTest, CandidatesStartTickedAndOnlyTheTickedOnesAreHired) {
    hire(10040);
    for (int id : {10006, 10001})
        Models::hr->employingResidents.push_back(std::make_unique<ResidentInfo>(Configures::residents->at(id)));
    // With candidates waiting, the recruitment click leads to them instead of offering the
    // recruitment types again.
    Controllers::resident->clickEmploy(nullptr);  // pending candidates open the candidates box
    auto* box = dynamic_cast<EmployResultBox*>(GameView::getInstance()->getBoxByType(GameView::BOX_EMPLOY_RESULT));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getList()->itemCount(), 2);
    EXPECT_THAT(box->getTickedPositions(), ElementsAre(0, 1));
    // Items follow the order in which the candidates were added, so item 0 is 10006 and item 1 is
    // 10001.
    engine::ui::Widget* first = box->getList()->item(0);
    EXPECT_FLOAT_EQ(in<engine::ui::LoadingBar>(first, "ico_star_in")->percent(), 60.0f) << "3 of 5 buyer stars";
    EXPECT_EQ(in<engine::ui::Text>(first, "lb_name")->text(), Configures::floors->at(10006)->name);
    EXPECT_EQ(in<engine::ui::Text>(first, "lb_name_employee")->text(), "Finn");
    EXPECT_FALSE(in<engine::Node>(first, "ico_store")->children().empty());
    EXPECT_EQ(in<engine::ui::Text>(box->getWidgetRoot(), "lb_num_bed")->text(), "1/2");
    EXPECT_FLOAT_EQ(in<engine::ui::LoadingBar>(box->getWidgetRoot(), "bar_bed")->percent(), 50.0f);
    EXPECT_EQ(in<engine::ui::Text>(box->getWidgetRoot(), "lb_num_bed2")->text(), "1");

    tapAt(first);
    EXPECT_FALSE(in(first, "tick_select")->isVisible());
    EXPECT_FALSE(in(first, "bg_select")->isVisible());
    // The list holds positions, not resident ids. Position 1 keeps its number although position 0
    // was unticked, and the confirmation has to map it back to 10001.
    EXPECT_THAT(box->getTickedPositions(), ElementsAre(1));
    tapAt(in(box->getWidgetRoot(), "btn_sure"));
    EXPECT_TRUE(Models::hr->getIsEmployedResident(10001));
    EXPECT_FALSE(Models::hr->getIsEmployedResident(10006));
    EXPECT_EQ(GameView::getInstance()->getBoxByType(GameView::BOX_EMPLOY_RESULT), nullptr);
}

// Every point offers an ad; the last show's call-back is kept for the test to answer.
class AnsweredAds final : public AdsService {
public:
    // Keeps a reference to the test's variable, which must therefore outlive this object. Tests
    // declare the variable before the scoped port, so it is destroyed after it.
    explicit AnsweredAds(std::function<void(AdsEvent)>& answer) : answer_(answer) {}
    bool enabled(AdPoint, bool) override { return true; }
    // Hands the call-back over without calling it. An empty variable thus means that no ad was
    // asked for, and the test can answer at a moment of its choice.
    void show(AdPoint, const std::function<void(AdsEvent)>& onEvent) override { answer_ = onEvent; }
    void showReportingPoint(AdPoint, const std::function<void(AdPoint, AdsEvent)>&) override {}
    void listen(void*, const std::function<void(AdsEvent)>&) override {}
    void stopListening(void*) override {}

private:
    std::function<void(AdsEvent)>& answer_;
};

// The player's stamina as a test sets it: a cap and a countdown that drops at every read.
class FakeStamina final : public HiringStamina {
public:
    FakeStamina(int cap, std::int64_t& countdown) : cap_(cap), countdown_(countdown) {}
    int maxCount() const override { return cap_; }
    // Returns the current value and then lowers it: starting at 90, the first read gives 90 and
    // the second 89. The reference allows this in a const method. An extra read by the box would
    // shift the shown time and fail the test.
    std::int64_t secondsToNextUnit() const override { return countdown_--; }

private:
    int cap_;
    std::int64_t& countdown_;
};

TEST_F(ResidentBoxesTest, TypesBoxShowsPricesAndSinewEverySecondThenAnimatesIntoTheCandidates) {
    std::int64_t countdown = 90;
    // Twice the configured maximum, so a bar filled against the wrong cap would show double the
    // expected percentage.
    const int cap = 2 * Configures::system->employSinewMaxCount;
    HiringStaminaPort::Scoped stamina(std::make_unique<FakeStamina>(cap, countdown));
    Controllers::resident->clickEmploy(nullptr);
    auto* box = dynamic_cast<EmployTypeBoxView*>(GameView::getInstance()->getBoxByType(GameView::BOX_EMPLOY_TYPE));
    ASSERT_NE(box, nullptr);
    // The three price buttons use the same label name, so each label is searched for within its
    // own button.
    for (int type = 1; type <= 3; ++type) {
        const std::string name = "btn_case" + std::to_string(type);
        auto* price = in<engine::ui::Text>(in<engine::Node>(box->getWidgetRoot(), name.c_str()), "lb_num");
        EXPECT_EQ(price->text(), Utils::currencySplit(Models::hr->getEmployCost(static_cast<EmployType>(type)), "kmb"));
    }
    const float expected =
        static_cast<float>(Models::user->getResourceCount(ResourceId_Sinew) * 100) / static_cast<float>(cap);
    EXPECT_FLOAT_EQ(box->getSinewBar()->percent(), expected) << "the player's cap, not the configured one";
    // This is the first read, 90 seconds. The later text of 1m29s needs exactly one more read,
    // made by the box's one-second tick.
    EXPECT_EQ(box->getSinewTime()->text(), "1m30s");
    // Slightly more than a second, so that the tick has surely happened but a second one has not.
    seconds(1.05);
    EXPECT_EQ(box->getSinewTime()->text(), "1m29s") << "the countdown follows every second";

    std::function<void(AdsEvent)> answer;
    AdsServicePort::Scoped ads(std::make_unique<AnsweredAds>(answer));
    // With an ad on offer this click asks for the ad first; the recruitment waits for the answer.
    Controllers::resident->clickEmployType(box, EmployType(2));
    ASSERT_TRUE(answer);
    answer(AdsEvent_Complete);  // the ad watched to its end
    // The content is hidden while the box itself lives on as the parent of the effect, which is
    // why the effect is looked for among the box's own children and not below the widget root.
    EXPECT_FALSE(box->getWidgetRoot()->isVisible());
    LightEffectView* effect = nullptr;
    for (engine::Node* n : box->children())
        if (auto* e = dynamic_cast<LightEffectView*>(n)) effect = e;
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getName(), "recruitment_mov");
    EXPECT_EQ(effect->z(), 100);
    // Long enough for the effect to finish; then the types box gives way to the candidates box.
    seconds(1.5);
    EXPECT_EQ(GameView::getInstance()->getBoxByType(GameView::BOX_EMPLOY_TYPE), nullptr);
    EXPECT_NE(GameView::getInstance()->getBoxByType(GameView::BOX_EMPLOY_RESULT), nullptr);
}

// An ad that ends after the player closed the types box recruits, and the candidates wait for the
// next recruitment tap instead of animating a box that is gone.
TEST_F(ResidentBoxesTest, AnAdEndingAfterTheTypesBoxClosedRecruitsWithoutItsAnimation) {
    std::function<void(AdsEvent)> answer;
    AdsServicePort::Scoped ads(std::make_unique<AnsweredAds>(answer));
    Controllers::resident->clickEmploy(nullptr);
    auto* box = dynamic_cast<EmployTypeBoxView*>(GameView::getInstance()->getBoxByType(GameView::BOX_EMPLOY_TYPE));
    ASSERT_NE(box, nullptr);
    Controllers::resident->clickEmployType(box, EmployType(2));
    ASSERT_TRUE(answer);
    Controllers::box->closeBox(box);
    // Lets the closing run to its end, so that the answer really arrives without a box.
    seconds(0.5);
    ASSERT_EQ(GameView::getInstance()->getBoxByType(GameView::BOX_EMPLOY_TYPE), nullptr);
    answer(AdsEvent_Complete);
    // The recruits are stored in the model, which is how they survive until the next recruitment
    // click opens them.
    EXPECT_FALSE(Models::hr->employingResidents.empty());
    seconds(1.5);
    EXPECT_TRUE(GameView::getInstance()->getBoxList().empty()) << "no candidates box opens by itself";
    Controllers::resident->clickEmploy(nullptr);
    EXPECT_NE(GameView::getInstance()->getBoxByType(GameView::BOX_EMPLOY_RESULT), nullptr);
}

// Without the player's stamina the bar fills against the configured cap and no countdown runs.
TEST_F(ResidentBoxesTest, TypesBoxWithoutThePlayersStaminaShowsTheConfiguredCapAndNoCountdown) {
    // The update takes a difference, not a target: half the maximum minus the present count leaves
    // exactly half, rounded down. The bar then stands clear of both ends, where a wrong cap could
    // go unnoticed.
    Models::user->updateResourceCount({{ResourceId_Sinew, Configures::system->employSinewMaxCount / 2 -
                                                              Models::user->getResourceCount(ResourceId_Sinew)}});
    Controllers::resident->clickEmploy(nullptr);
    auto* box = dynamic_cast<EmployTypeBoxView*>(GameView::getInstance()->getBoxByType(GameView::BOX_EMPLOY_TYPE));
    ASSERT_NE(box, nullptr);
    const float expected = static_cast<float>(Models::user->getResourceCount(ResourceId_Sinew) * 100) /
                           static_cast<float>(Configures::system->employSinewMaxCount);
    EXPECT_FLOAT_EQ(box->getSinewBar()->percent(), expected);
    EXPECT_EQ(box->getSinewTime()->text(), Utils::timeSplit(0, "hms"));
    seconds(1.05);
    // A second look after a tick shows that the text stays at zero and does not start counting.
    EXPECT_EQ(box->getSinewTime()->text(), Utils::timeSplit(0, "hms"));
}

// A post box or a shop choice whose subject went while it was open (its shop redecorated, its
// resident expelled) closes itself at the next tap instead of reading what went.
TEST_F(ResidentBoxesTest, ABoxWhoseShopOrResidentWentClosesAtTheNextTap) {
    // Each case gives the box to open, the way its subject disappears and the tab to tap
    // afterwards. The steps are functions so that they run inside the loop, one case after the
    // other.
    struct Case {
        const char* name;
        GameView::enum_BoxType type;
        std::function<void()> open;
        std::function<void()> remove;
        const char* tab;
    };
    // Declared ahead of the table because two lambdas share it by reference: opening sets it and
    // removal reads it, so open must run before remove.
    ResidentInfo* mover = nullptr;
    const Case cases[] =
        {
            {"the post box of a redecorated shop", GameView::BOX_SHOP_EMPLOY,
             [this] {
        hire(10002);
        // These variables end with the lambda while the box stays open, so the box must not keep
        // their addresses.
        int uid = shop(5)->getUid(), post = ShopWorkerPostion_Seller;
        Controllers::box->showBox(GameView::BOX_SHOP_EMPLOY, &uid, &post);
             },
             [this] { Models::building->redecorateFloor(shop(5), nullptr); }, "check_foods"},
            {"the shop choice of an expelled resident", GameView::BOX_SHOP_LIST,
             [&] {
        mover = hire(10001);
        Controllers::resident->clickWorkList(nullptr, mover);
             },
             [&] { Models::hr->expelResident(mover); }, "check_clothes"},
               };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        auto* box = dynamic_cast<ResidentTableBox*>(GameView::getInstance()->getBoxByType(c.type));
        ASSERT_NE(box, nullptr);
        // Found before the subject is removed, so the tap afterwards is the first thing the box
        // has to deal with.
        engine::ui::CheckBox* tab = in<engine::ui::CheckBox>(box->getRoot(), c.tab);
        ASSERT_NE(tab, nullptr);
        c.remove();
        tapAt(tab);
        EXPECT_EQ(GameView::getInstance()->getBoxByType(c.type), nullptr);
        // Also leaves the screen empty for the next case.
        EXPECT_EQ(GameView::getInstance()->getBoxList().size(), 0u);
    }
}

// The detail box of a resident whose record an expel freed meanwhile: each of its buttons closes
// it and reaches nothing of the record.
TEST_F(ResidentBoxesTest, TheDetailBoxOfAnExpelledResidentClosesAtItsNextTap) {
    for (const char* button : {"btn_layoff", "btn_allot", "btn_expel"}) {
        SCOPED_TRACE(button);
        // Hired anew in each round, since the expulsion at the end of the round before freed the
        // record.
        ResidentInfo* gone = hire(10007);
        Controllers::resident->clickResident(nullptr, gone);
        auto* box = dynamic_cast<ResidentInfoBox*>(GameView::getInstance()->getBoxByType(GameView::BOX_RESIDENT_INFO));
        ASSERT_NE(box, nullptr);
        engine::Node* target = in(box->getWidgetRoot(), button);
        ASSERT_NE(target, nullptr);
        // From here on the pointer dangles and must not be read. The box's own getter has to
        // answer null, which the next check confirms before a button is tapped.
        Models::hr->expelResident(gone);
        EXPECT_EQ(box->getResident(), nullptr);
        tapAt(target);
        EXPECT_EQ(GameView::getInstance()->getBoxByType(GameView::BOX_RESIDENT_INFO), nullptr);
        EXPECT_EQ(GameView::getInstance()->getBoxList().size(), 0u) << "no confirm and no shop list";
    }
}

// Levels and ids are chosen to show three ranks at once: idleness, then level, then the larger id.
// 10004 and 10014 share level 2 to bring out the last one.
TEST_F(ResidentBoxesTest, ResidentListPutsIdleFirstInEitherDirectionAndFollowsHiring) {
    ResidentInfo* working = hire(10009);  // level 5, foods
    shop(5)->hireWorker(working, ShopWorkerPostion_Buyer);
    hire(10004);  // level 2, idle
    hire(10014);  // level 2, idle
    hire(10006);  // level 3, idle
    Controllers::resident->clickShowAllResident();
    auto* box = dynamic_cast<ResidentListBox*>(GameView::getInstance()->getBoxByType(GameView::BOX_RESIDENT_LIST));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->getDirection());
    // The highest level goes first among the idle: 10006 at level 3, then 10014 before 10004. The
    // working 10009 is last in spite of level 5.
    EXPECT_THAT(ids(box->getShown()), ElementsAre(10006, 10014, 10004, 10009));
    tapAt(in(box->getRoot(), "btn_sort"));
    // The button turns the level order alone. Ties still put 10014 before 10004, and the working
    // resident stays at the end, so this is not the first list reversed.
    EXPECT_THAT(ids(box->getShown()), ElementsAre(10014, 10004, 10006, 10009));
    tapAt(in(box->getRoot(), "btn_sort"));
    EXPECT_THAT(ids(box->getShown()), ElementsAre(10006, 10014, 10004, 10009));
    tapAt(in(box->getRoot(), "check_foods"));
    EXPECT_THAT(ids(box->getShown()), ElementsAre(10009));
    engine::ui::Widget* row = rowOf(box, 0);
    EXPECT_FALSE(in(row, "icoOfCrownGold")->isVisible()) << "Ivy dreams of floor 10009, not the bakery";
    // The silver crown marks the matching industry: posted in a foods shop and dreaming of foods,
    // though of another floor.
    EXPECT_TRUE(in(row, "icoOfCrownSilvery")->isVisible());
    EXPECT_EQ(in<engine::ui::Text>(row, "txt_workingJob")->text(), "Bakery");

    // A hiring while the box is open refreshes the list and the beds.
    tapAt(in(box->getRoot(), "check_all"));
    hire(10001);
    // Posted by hand, because the hire helper writes to the register without telling the
    // observers. The box has to pick up the fifth resident from this notice, keeping the chosen
    // tab.
    NotificationManager::getInstance()->getImpl(HRStatus_Employed)->post(HRStatus_Employed, Models::hr);
    EXPECT_EQ(box->getShown().size(), 5u);
    EXPECT_EQ(in<engine::ui::Text>(box->getRoot(), "lb_num_bed")->text(),
              "5/" + std::to_string(Models::hr->getResidentCapacity()));
    EXPECT_EQ(box->getTab()->name(), "check_all");
}

// Opens the box for an idle resident first and then posts her, so both the first drawing and the
// redrawing are covered.
TEST_F(ResidentBoxesTest, ResidentInfoShowsBonusesJobAndDreamsAndFollowsPostChanges) {
    ResidentInfo* gia = hire(10007);  // 2 buyer and 3 seller stars, dream job 10007, recreation
    Controllers::resident->clickResident(nullptr, gia);
    auto* box = dynamic_cast<ResidentInfoBox*>(GameView::getInstance()->getBoxByType(GameView::BOX_RESIDENT_INFO));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getResident(), gia);
    engine::Node* root = box->getWidgetRoot();
    EXPECT_EQ(in<engine::ui::Text>(root, "lb_num_goodsOut")->text(), "-6%");
    EXPECT_EQ(in<engine::ui::Text>(root, "lb_num_goodsIn")->text(), "+15%");
    EXPECT_EQ(in<engine::ui::Text>(root, "txt_workingJob")->text(), Configures::infos->at(static_cast<InfoKey>(20001)));
    // Without a post both dream panels are in their unfulfilled form; the matching pair of store
    // panels shows one side at a time.
    EXPECT_TRUE(in(root, "case_wrongStore")->isVisible());
    EXPECT_FALSE(in(root, "case_rightStore")->isVisible());
    EXPECT_TRUE(in(root, "case_wrongJob")->isVisible());
    // The dream text has the same name in several panels, so it is searched for inside the panel
    // in question; from the root another panel's text could be found.
    EXPECT_EQ(in<engine::ui::Text>(in(root, "case_wrongJob"), "txt_dreamJob")->text(),
              Configures::infos->at(static_cast<InfoKey>(21003)));
    EXPECT_EQ(in<engine::ui::Text>(in(root, "case_wrongStore"), "txt_dreamJob")->text(),
              Configures::floors->at(10007)->name);
    auto* figure = dynamic_cast<ResidentView*>(in<engine::Node>(root, "ico_employee")->children().at(0));
    ASSERT_NE(figure, nullptr);
    EXPECT_FLOAT_EQ(figure->scaleX(), 1.2f);
    EXPECT_EQ(figure->getState(), ResidentView::STATE_BOX);

    // Goes through the shop rather than the box, so the new text proves that the open box follows
    // the change by itself.
    shop(7)->hireWorker(gia, ShopWorkerPostion_Buyer);
    EXPECT_EQ(in<engine::ui::Text>(root, "txt_workingJob")->text(), "Boutique") << "redrawn on the post change";
    EXPECT_FALSE(in<engine::Node>(root, "ico_workingJob")->children().empty());
    tapAt(in(root, "btn_allot"));
    EXPECT_NE(GameView::getInstance()->getBoxByType(GameView::BOX_SHOP_LIST), nullptr);
}

// Works through the abstract port as tower code does, and casts to ResidentView merely to look at
// the effects.
TEST_F(ResidentBoxesTest, TowerViewsReachTheFiguresThroughTheirPort) {
    ASSERT_TRUE(TowerFiguresPort::installed());
    TowerFigures& figures = TowerFiguresPort::get();
    ResidentInfo* r = resident(10002);
    engine::Node* node = figures.create(r);
    auto* view = dynamic_cast<ResidentView*>(node);
    ASSERT_NE(view, nullptr);
    // Joins the scene before its states change, so the figure is handled as a live node.
    scene->addChild(view);
    figures.setWalkWidth(view, -5.0f);
    // A negative width is held at zero, so a figure on too narrow a floor has no room to walk.
    EXPECT_EQ(view->getMaxOffsetX(), 0.0f);
    // Entering a state builds the armature, and disabling the figure further down drops it again.
    // Callers must allow for a figure without one.
    figures.setState(view, FigureState::Elevator);
    EXPECT_NE(view->getArmature(), nullptr);
    figures.addFloorTips(view, 12);
    EXPECT_NE(view->getTipsView(), nullptr);
    figures.removeTips(view);
    EXPECT_EQ(view->getTipsView(), nullptr);
    figures.setEnabled(view, false);
    EXPECT_EQ(view->getArmature(), nullptr);
    figures.initPool();
    EXPECT_TRUE(ResidentViewPool::getInstance()->isInitialised());
    // No resident gives no figure, so callers need to check the result.
    EXPECT_EQ(figures.create(nullptr), nullptr);
}

// Ties the names used in code to the layout files, where a missing widget would otherwise surface
// as a null result when its box opens. Names are matched as spelled: cotainer_list and
// icoOfCrownSilvery stand as they are, and a rename has to be made in the layout and the code
// together.
TEST_F(ResidentBoxesTest, EveryLayoutHoldsTheWidgetsItsBoxLooksUp) {
    struct Lookup {
        const char* layout;
        std::vector<const char*> names;
    } lookups[] = {
        {"chooseOfRecurit.csb", {"root", "btn_case1", "btn_case2", "btn_case3", "lb_num", "bar_point", "lb_time"}},
        {"resultOfRecurit.csb",
         {"root", "btn_sure", "btn_cancel", "cotainer_list", "item", "lb_num_bed", "bar_bed", "lb_num_bed2",
          "tick_select", "bg_select", "ico_star_in", "ico_star_out", "ico_employee", "lb_name_employee", "ico_store",
          "lb_name"}},
        {"imformationOfEmployee.csb",
         {"root", "btn_layoff", "btn_allot", "btn_expel", "ico_employee", "lb_name_employee", "ico_star_buyIn",
          "ico_star_sellOut", "lb_num_goodsOut", "lb_num_goodsIn", "ico_workingJob", "txt_workingJob",
          "case_rightStore", "case_wrongStore", "case_rightJob", "case_wrongJob", "txt_dreamJob", "ico_dreamJob"}},
        {"allEmployee.csb",
         {"root",
          "item",
          "bar_bed",
          "lb_num_bed",
          "check_all",
          "check_clothes",
          "check_foods",
          "check_recreation",
          "check_merchandise",
          "container_list",
          "btn_sort",
          "btn_recurit",
          "ico_employee",
          "lb_name",
          "icoOfCrownGold",
          "icoOfCrownSilvery",
          "ico_star_buyIn",
          "ico_star_sellOut",
          "ico_dreamJob",
          "txt_dreamJob",
          "ico_workingJob",
          "txt_workingJob"}},
        {"jobAllot.csb",
         {"root", "item", "container_list", "check_all", "check_merchandise", "item_free", "item_normal",
          "ico_employee", "lb_name", "icoOfCrownGold", "icoOfCrownSilver", "ico_star_buyIn", "ico_star_sellOut",
          "ico_dreamJob", "txt_dreamJob", "ico_workingJob", "txt_workingJob"}},
        {"storeAllot.csb",
         {"root", "item", "container_list", "check_all", "check_recreation", "item_free", "item_normal",
          "container_size", "ico_name_store", "lb_name", "container_buy", "container_sell", "case_worker",
          "ico_employee", "bar_star", "icoOfCrownGold", "icoOfCrownSilver"}},
        {"talk.csb", {"root", "word"}},
    };
    for (const auto& l : lookups) {
        // Keeps the loaded tree alive for the checks and lets it go at the end of each round.
        engine::Retained<engine::Node> root(engine::ui::LayoutLoader::load(l.layout));
        // Stops before the loop searches a tree that did not load.
        ASSERT_TRUE(root) << l.layout;
        for (const char* name : l.names)
            EXPECT_NE(engine::findByName(root.get(), name), nullptr) << l.layout << " " << name;
    }
    // Each of these box types needs a registry entry whose factory really yields a box. The entry
    // is asserted because it is used on the next line, and the type number is printed to tell the
    // cases apart.
    for (int type : {1007, 1008, 1009, 1010, 1013, 1014}) {
        const BoxRegistry::Entry* entry = BoxRegistry::find(type);
        ASSERT_NE(entry, nullptr) << type;
        engine::Retained<BoxViewBase> box(entry->create());
        EXPECT_TRUE(box) << type;
    }
}

}  // namespace
