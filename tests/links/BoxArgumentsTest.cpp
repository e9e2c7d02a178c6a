/*
 * Opens each registered box type once, with the kind of arguments its callers pass, and checks
 * that it appears alone, on top and without logged errors. Arguments travel as void pointers, so
 * the compiler cannot catch a caller and a box that disagree about a type; running them together
 * does. SetUp builds a complete game world from the project's data, and the test adds a resident
 * and a friend so that the ids and rows it passes lead to something real. Each box is closed
 * before the next one opens.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tower/GameData.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/TestHooks.h"
#include "framework/BoxArgs.h"
#include "framework/BoxController.h"
#include "framework/BoxViewBase.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/ViewResourceManage.h"
#include "player/Models.h"
#include "residents/HumanResourceInfo.h"
#include "social/GameRegistry.h"
#include "social/SocialInfo.h"
#include "tower/BuildingInfo.h"
#include "tower/boxes/ElevatorBoxes.h"
#include "tower/HouseInfo.h"
#include "tower/ResidentInfo.h"
#include "tower/ShopInfo.h"
#include "tests/common/OwnedControllers.h"
#include "tests/common/TestFolders.h"

namespace {

// The game as registered, on the project's tables and pictures, a new game's save with a shop
// added, and the box controller.
class BoxArgumentsTest : public ::testing::Test {
protected:
    // Old singletons and engine state go first, so nothing from an earlier test leaks in. The
    // models are then filled before the game view starts, and the box controller comes last.
    void SetUp() override {
        engine::test::resetEngine();
        GameView::destroyInstance();
        ViewResourceManage::destroyInstance();
        gamedata::load();
        gamedata::resetWorld();
        registerGame();
        const std::string res = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en/";
        auto& files = engine::Files::instance();
        files.setResourceRoot(res);
        files.setSearchPaths({res, res + "ui/"});
        const auto made = testfolders::make("wareloft-boxargs");
        ASSERT_FALSE(made.empty());
        writable = made.string() + "/";
        files.setWritablePath(writable);
        engine::test::restartSettings();
        auto* view = engine::View::create("boxes");
        view->setFrameSize(1080, 1920);
        view->setDesignSize(1080, 1920);
        engine::Director::instance().setView(view);

        auto save = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        ASSERT_TRUE(save);
        rapidjson::Value& floors = (*save)["building"]["floors"];
        auto shop = gamedata::parse(R"({"number":5,"cfgId":10001,"isActivated":true})");
        // The shop belongs to a separate document with its own allocator. Copying it with the
        // save's allocator gives the save its own data, which stays valid when that document is
        // destroyed at the end of SetUp.
        floors.PushBack(rapidjson::Value(*shop, save->GetAllocator()), save->GetAllocator());
        (*save)["building"]["floorTotal"] = 5;
        ASSERT_TRUE(Models::init(*save));
        GameView::getInstance()->init();
        controllers.create(Controllers::box);
    }

    void TearDown() override {
        // Boxes are removed while the controllers and models they may use still exist. The models
        // are cleared after the view, and the folder is deleted last.
        GameView::getInstance()->removeAllBox();
        controllers.clear();
        GameView::destroyInstance();
        ViewResourceManage::destroyInstance();
        Models::clear();
        gamedata::resetWorld();
        engine::test::resetEngine();
        testfolders::remove(writable);
    }

    std::string writable;
    OwnedControllers controllers;
};

// The arguments each caller of showBox passes, of the types it passes them in.
struct Args {
    // Places not given stay null, so {&shopUid} passes one pointer and three nulls. Apart from
    // BOX_DECORATING, which sends the number 1 itself cast to a pointer, the values are addresses,
    // and what they point to has to outlive the call to showBox.
    void* a = nullptr;
    void* b = nullptr;
    void* c = nullptr;
    void* d = nullptr;
};

TEST_F(BoxArgumentsTest, EveryRegisteredBoxTakesWhatItsCallersPass) {
    // Floor 5 is the shop that SetUp appended to the default save.
    ShopInfo* shop = Models::building->getShop(5);
    ASSERT_NE(shop, nullptr);
    // Floor 3 of the default save has to be a house; any other kind of floor makes the cast give
    // null.
    auto* house = dynamic_cast<HouseInfo*>(Models::building->getFloor(3));
    ASSERT_NE(house, nullptr);
    // A resident living in the house, as the resident boxes' callers find one.
    std::vector<std::unique_ptr<ResidentInfo>> hiring;
    hiring.push_back(std::make_unique<ResidentInfo>());
    hiring.back()->initWithConfigure(cfgAt(*Configures::residents, 10001));
    Models::hr->employResidents(hiring);
    // The resident is looked up in the model after hiring, because the vector's own pointer may
    // have been handed over by then.
    ResidentInfo* resident = Models::hr->getResident(10001);
    ASSERT_NE(resident, nullptr);

    // A friend, as the friend boxes' callers pass its row.
    ASSERT_NE(Models::social, nullptr);
    auto friendSnapshot =
        gamedata::parse(R"({"uid":9001,"score":3,"profile":{"cfgId":10001,"name":"N","decorations":{"0":101}}})");
    ASSERT_TRUE(Models::social->addFriendSnapshots(*friendSnapshot));

    // These are declared as BoxCallback and not auto because their addresses are passed. The
    // address of a bare lambda would convert to a void pointer just as well, but would point at an
    // object of another type.
    BoxCallback first = [](void*) {}, second = [](void*) {};
    BoxMaterials shortfall = {{ResourceId_Gold, 100}};
    std::uint64_t diamonds = 3;
    std::string text = "a text";
    // This prompt is passed as a pointer to its characters, while text above is passed as the
    // address of the string object. Both become void pointers, so mixing them up would still
    // compile.
    std::string cText = "a prompt";
    int residentCfg = 10001, post = 1, tab = 0, flag = 0, friendIndex = 0, taskGroup = 1;
    // Floors and residents travel as their ids.
    int shopUid = shop->getUid(), houseUid = house->getUid(), residentId = resident->getCfgId();
    BoxMaterials reward = {{ResourceId_Gold, 50}};
    std::vector<int> icons = {1, 2, 3};

    // By caller: the shop, house, resident, decorating, elevator, mall, social, achievement,
    // slots and user controllers.
    const std::map<int, Args> typed = {
        {GameView::BOX_SHOP, {&shopUid}},
        {GameView::BOX_MATERIAL_TIPS, {&shortfall, &diamonds, &first, &second}},
        {GameView::BOX_DECORATING, {reinterpret_cast<void*>(static_cast<std::intptr_t>(1))}},
        {GameView::BOX_HOUSE, {&houseUid}},
        {GameView::BOX_VIP_TIPS, {&text, &first, &second}},
        {GameView::BOX_RESIDENT_INFO, {&residentCfg}},
        {GameView::BOX_SHOP_EMPLOY, {&shopUid, &post}},
        {GameView::BOX_SHOP_LIST, {&residentId}},
        {GameView::BOX_COOPERATE_SHOP, {&shopUid}},
        {GameView::BOX_STORE, {&tab, &flag}},
        {GameView::BOX_FRIEND_SEARCH, {&first, &second}},
        {GameView::BOX_FRIEND_INFO, {&friendIndex}},
        {GameView::BOX_RECHARGE_TIPS, {cText.data(), &first, &second}},
        {GameView::BOX_NEWBIES_ACCELERATION, {}},
        {GameView::BOX_TASK, {&taskGroup}},
        {GameView::BOX_SHOP_UPGRADE, {&shopUid}},
        {GameView::BOX_FRIEND_GAME_REWARD, {&reward, &first}},
        {GameView::BOX_SLOTS, {&icons}},
    };
    // Opened by their own callers, as those open them: showBox only creates these.
    const std::map<int, std::function<BoxViewBase*()>> outside =
        {
            {GameView::BOX_CONFIRM,
             [] {
        Controllers::box->showConfirmView(
            "a question", [](void*) { return true; }, [](void*) { return true; });
        // The box is taken from the top of the view, where showConfirmView has just put it.
        return GameView::getInstance()->getTopBox();
             }},
            {GameView::BOX_LOADING,
             [] {
        BoxViewBase* box = GameView::getInstance()->createBoxView(GameView::BOX_LOADING, GameView::BOX_ZORDER_NORMAL);
        // createBoxView does not show the box, so that happens here. A null result is passed on
        // and stops the test at the check in the loop.
        if (box) box->showBox();
        return box;
             }},
                                                       {GameView::BOX_CONFIRM_ELEVATOR_EFFECT,
                                                        [shop] {
        BoxViewBase* box =
            GameView::getInstance()->createBoxView(GameView::BOX_CONFIRM_ELEVATOR_EFFECT, GameView::BOX_ZORDER_NORMAL);
        ConfirmElevatorEffectBoxView::showOn(
            box, shop, 1, "an effect", [] {}, [] {});
        return box;
                                                        }},
        };

    GameView* view = GameView::getInstance();
    int opened = 0;
    // The range covers 52 numbers. Those without a registered box are skipped, which leaves 44 to
    // open.
    for (int type = 1000; type <= 1051; ++type) {
        if (!BoxRegistry::find(type)) continue;
        SCOPED_TRACE(type);
        const auto type_ = static_cast<GameView::enum_BoxType>(type);
        // A new capture per box, started before it opens, ties the counted errors to that type.
        engine::test::LogCapture log;
        BoxViewBase* box = nullptr;
        if (auto own = outside.find(type); own != outside.end()) {
            box = own->second();
        } else {
            const auto it = typed.find(type);
            // A type missing from both tables must be one the controller knows as plain. Otherwise
            // this is reported, and the box is still opened with four nulls.
            // BOX_NEWBIES_ACCELERATION has an empty entry, so it counts as listed.
            EXPECT_TRUE(it != typed.end() || BoxController::isPlain(type_)) << "a type no caller opens";
            const Args args = it == typed.end() ? Args{} : it->second;
            box = Controllers::box->showBox(type_, args.a, args.b, args.c, args.d);
        }
        // Stops the whole test on null, since the checks below use the box.
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(view->getTopBox(), box);
        EXPECT_EQ(box->getBoxType(), type);
        // A size of 1 also proves that the previous box has left the list.
        EXPECT_EQ(view->getBoxList().size(), 1u);
        EXPECT_EQ(log.countLevel(engine::LogLevel::Error), 0u);
        ++opened;
        Controllers::box->closeAllBox();
        // One frame runs after closing, so work put off until the next frame is done before
        // another box opens.
        engine::test::runFrames(1);
    }
    // A box registered outside the range would not be visited, and the count would then fall short
    // of the registry size.
    EXPECT_EQ(opened, static_cast<int>(BoxRegistry::size()));
    // The fixed number catches a registration that gets lost, which would lower both sides of the
    // check above alike. It has to change whenever a box type is added or removed.
    EXPECT_EQ(opened, 44);
}

}  // namespace
