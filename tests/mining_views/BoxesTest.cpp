/*
 * Opens the mining boxes through the box controller and compares their rows, labels and buttons
 * with the model behind them. A test brings the model into the wanted state, shows the box, then
 * finds its nodes by name and presses them. Presses and model changes can rebuild a box's rows, so
 * widgets are looked up again afterwards instead of being kept. Some friend-list tests depend on
 * the opposite: the records are replaced while the old rows still stand.
 */
#include <gtest/gtest.h>

#include "tests/mining_views/MiningViewsFixture.h"

#include "engine/Label.h"
#include "framework/ViewHelper.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"

namespace {

// The callers dynamic_cast the result, and a cast of null gives null, so a single check covers
// both a box that didn't open and one of the wrong class.
BoxViewBase* show(int type) { return Controllers::box->showBox(static_cast<GameView::enum_BoxType>(type)); }

// Returns a snapshot of the row pointers, empty for a null list. It doesn't follow a rebuild, so
// call it again after anything that changes the rows.
std::vector<engine::ui::Widget*> rows(engine::ui::ListView* list) {
    return list ? list->items() : std::vector<engine::ui::Widget*>{};
}

// False for a missing node as well as for a hidden one.
bool shows(engine::Node* row, const char* name) {
    engine::Node* node = engine::findByName(row, name);
    return node && node->isVisible();
}

}  // namespace

TEST_F(MiningViewsTest, MinerSlotsShowMinersFreeSlotsAndTheNextSlotsPrice) {
    const MiningCapacityCfg& capacity = *Configures::miningCapCfg;
    mining->expandMinerCapacity();
    ASSERT_EQ(mining->getMiners().size(), static_cast<std::size_t>(capacity.capacity_init + 1));
    MinerInfo* miner = caught(5001);
    auto* box = dynamic_cast<ManageMinerBox*>(show(GameView::BOX_MANAGE_MINER));
    ASSERT_NE(box, nullptr);
    auto list = rows(box->getList());
    // One row for each slot, plus the row that sells the next one.
    ASSERT_EQ(list.size(), mining->getMiners().size() + 1);
    EXPECT_TRUE(shows(list[0], "case1"));
    EXPECT_FALSE(shows(list[0], "case2"));
    EXPECT_EQ(text(list[0], "lb_name"), miner->profile->getName());
    EXPECT_EQ(text(list[0], "lb_time"), Utils::timeSplit(static_cast<long>(miner->getExpire() - miningtest::now())));
    EXPECT_NE(engine::findByName(list[0], "point_employee")->childCount(), 0u) << "the miner's figure";
    // Starts at 1 because the miner caught above sits in slot 0.
    for (std::size_t i = 1; i < mining->getMiners().size(); ++i) {
        EXPECT_FALSE(shows(list[i], "case1"));
        EXPECT_TRUE(shows(list[i], "case2"));
    }
    // The expansion at the start used up the first price, so the next slot costs entry 1.
    EXPECT_EQ(text(list.back(), "lb_num"), std::to_string(capacity.cost.at(1)));

    // Past its expiry the countdown stops at zero until the model lets the miner go.
    miningtest::advanceClock(static_cast<double>(miner->getExpire() - miningtest::now()) + 5);
    // A little over a second of frames, enough for a countdown that refreshes once a second.
    seconds(1.1);
    EXPECT_EQ(text(rows(box->getList())[0], "lb_time"), "00:00:00");

    // Bought up to the maximum: no add row.
    while (mining->getMiners().size() < static_cast<std::size_t>(capacity.capacity_init) + capacity.cost.size())
        mining->expandMinerCapacity();
    // Each price buys one slot, so the maximum is the initial capacity plus the number of prices.
    // The box has stayed open all along, so its list must have followed the purchases.
    EXPECT_EQ(rows(box->getList()).size(), mining->getMiners().size());
}

TEST_F(MiningViewsTest, OnlyAFreeSlotRowOpensTheFriendList) {
    caught(5001);
    auto* box = dynamic_cast<ManageMinerBox*>(show(GameView::BOX_MANAGE_MINER));
    ASSERT_NE(box, nullptr);
    auto list = rows(box->getList());
    // Two slots and the add row: index 0 is occupied, 1 is free and 2 is the add row.
    ASSERT_EQ(list.size(), 3u);
    // The rows that must do nothing are pressed first, while no friend list is open yet that could
    // hide a wrong reaction.
    press(list[0]);
    press(list[2]);
    EXPECT_EQ(openBox(GameView::BOX_CATCH_FRIENDS), nullptr) << "an occupied slot and the add row";
    press(list[1]);
    EXPECT_NE(openBox(GameView::BOX_CATCH_FRIENDS), nullptr);
}

TEST_F(MiningViewsTest, FriendsHeldElsewhereOrAlreadyCaughtCannotBeCaught) {
    // An expiry ten minutes ahead marks the first friend as held; the other one's expiry of 0
    // marks him as free.
    const long later = static_cast<long>(miningtest::now()) + 600;
    auto doc = gamedata::parse(
        "[{\"uid\":7001,\"deep\":3,\"score\":9,\"profile\":{\"cfgId\":20002,\"name\":\"Held\"},\"expire\":" +
        std::to_string(later) +
        "},"
        "{\"uid\":7002,\"deep\":4,\"score\":11,\"profile\":{\"cfgId\":20002,\"name\":\"Free\"},\"expire\":0}]");
    mining->setFriendsMiner(*doc);
    auto* box = dynamic_cast<CatchFriendsBox*>(show(GameView::BOX_CATCH_FRIENDS));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->getTable(), nullptr);
    const auto& friends = mining->getFriendsMiners();
    ASSERT_EQ(friends.size(), 3u) << "the default miner first";
    // Looks the button up on each call, because a catch rebuilds the table and an older pointer
    // would belong to a dropped row. Gives null for a row that has no cell at the moment.
    auto button = [&](int i) {
        engine::TableCell* c = box->getTable()->cellAt(i);
        return c ? engine::findByName<engine::ui::Widget>(c, "btn_get") : nullptr;
    };
    ASSERT_NE(button(2), nullptr);
    EXPECT_EQ(text(box->getTable()->cellAt(2), "lb_name"), "Free");
    // The score, 11, goes to this label and the depth, 4, to the next; the two values differ so
    // that a swap would show.
    EXPECT_EQ(text(box->getTable()->cellAt(2), "lb_num_floor"), "11");
    EXPECT_EQ(text(box->getTable()->cellAt(2), "lb_name_0_1_0"), "4");
    EXPECT_FALSE(button(1)->isTouchEnabled()) << "held by another player";
    EXPECT_FALSE(button(1)->isBright());
    EXPECT_TRUE(button(0)->isTouchEnabled());
    EXPECT_TRUE(button(2)->isTouchEnabled());

    // Catching the default miner rebuilds the list with its button off.
    press(button(0));
    // The catch may show in either place: as a miner at work or as an occupant of a slot. Empty
    // slots are null and have to be skipped.
    EXPECT_TRUE(mining->getMinerIsWorking(MinerInfo::kDefaultMinerUid) ||
                std::any_of(mining->getMiners().begin(), mining->getMiners().end(),
                            [](auto& m) { return m && m->uid == MinerInfo::kDefaultMinerUid; }));
    ASSERT_NE(button(0), nullptr);
    EXPECT_FALSE(button(0)->isTouchEnabled());
    EXPECT_TRUE(button(2)->isTouchEnabled());
}

TEST_F(MiningViewsTest, ToolRowsShowLevelPriceAndNothingToBuyAtTheTop) {
    // The elements must be the toolkit's own tools, not copies: the level set below has to reach
    // the box, and the purchase is read back through low.
    auto tools = Models::miningToolkit->getTools();
    ASSERT_GE(tools.size(), 2u);
    MiningToolInfo* top = &tools[0];
    top->setLevel(top->maxLevel());
    MiningToolInfo* low = &tools[1];
    auto* box = dynamic_cast<MineralToolUpgradeBox*>(show(GameView::BOX_MINERAL_TOOL_UPGRADE));
    ASSERT_NE(box, nullptr);
    auto list = rows(box->getList());
    ASSERT_EQ(list.size(), tools.size());
    EXPECT_EQ(text(list[0], "num_upgrade"), "");
    EXPECT_FALSE(engine::findByName<engine::ui::Widget>(list[0], "btn_upgrade")->isTouchEnabled());
    EXPECT_FALSE(shows(list[0], "lb_des2"));
    EXPECT_FLOAT_EQ(engine::findByName<engine::ui::LoadingBar>(list[0], "bar_upgrade")->percent(), 100);
    EXPECT_EQ(text(list[1], "lb_level"), "Lv.0");
    // At level 0 the price is entry 0, the cost of going to level 1, while the second description
    // is entry 1, that of the level to be reached.
    EXPECT_EQ(text(list[1], "num_upgrade"), std::to_string(low->getCfg()->cost.at(0)));
    EXPECT_EQ(text(list[1], "lb_des2"), low->getCfg()->des.at(1));

    // An upgrade paid for rebuilds the rows, with the light and the sound.
    user().updateResourceCount({{ResourceId_Diamond, 100000}});
    press(engine::findByName(rows(box->getList())[1], "btn_upgrade"));
    EXPECT_EQ(low->getLevel(), 1);
    EXPECT_EQ(text(rows(box->getList())[1], "lb_level"), "Lv.1");
    EXPECT_EQ(plays("upgrade"), 1);
}

TEST_F(MiningViewsTest, ManualResultLaysOutBoxesThreeARowTopLeftFirst) {
    mining->prepareForManualScoop();
    // The getter gives a const view, and the cast lets the test put rewards straight into the
    // model. This has to happen before the box is shown, as the box lays out what it finds.
    auto& rewards = const_cast<std::vector<std::unique_ptr<RewardCfg>>&>(mining->getManualRewards());
    // The first reward is there after the preparation and is shown as the coin count, not as a
    // cell: five rewards give four cells.
    rewards.front()->count = 321;
    for (int id : {1001, 1002, 1003, 1004}) {
        auto r = std::make_unique<RewardCfg>();
        r->cfgid = id;
        r->count = id - 1000;
        rewards.push_back(std::move(r));
    }
    auto* box = show(GameView::BOX_MINING_MANUAL_REWARD);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(text(box, "coins_num"), "321");
    auto* scroll = seekAs<engine::ui::ScrollView>(box, "reward_scroll");
    ASSERT_NE(scroll, nullptr);
    std::vector<engine::Node*> cells;
    for (engine::Node* child : scroll->children())
        if (child->name() == "item") cells.push_back(child);
    ASSERT_EQ(cells.size(), 4u);
    const float W = scroll->contentSize().width;
    const float w = cells[0]->contentSize().width;
    const float h = cells[0]->contentSize().height;
    // Three cells leave four equal gaps, two between them and one at each side. With W = 400 and w
    // = 100 the gap is 25.
    const float gap = (W - 3 * w) / 4;
    // Four cells need two rows, so two heights and three gaps. With h = 100 and a gap of 25 that
    // is 275.
    const float inner = gap * 3 + h * 2;
    EXPECT_FLOAT_EQ(scroll->innerSize().height, inner);
    // y counts from the bottom, so the first row has the larger one: 275 - 100 - 25 = 150 in the
    // same example, and the fourth cell, opening the second row, is at 275 - 2 * 125 = 25.
    EXPECT_EQ(cells[0]->position(), (engine::Vec2{gap, inner - h - gap}));
    EXPECT_EQ(cells[2]->position(), (engine::Vec2{gap + 2 * (w + gap), inner - h - gap}));
    EXPECT_EQ(cells[3]->position(), (engine::Vec2{gap, inner - 2 * (h + gap)}));
    EXPECT_EQ(text(cells[3], "item_num"), "x4");
}

TEST_F(MiningViewsTest, ManualResultWithoutBoxesShrinksItsGrid) {
    mining->prepareForManualScoop();
    auto* box = show(GameView::BOX_MINING_MANUAL_REWARD);
    auto* scroll = seekAs<engine::ui::ScrollView>(box, "reward_scroll");
    ASSERT_NE(scroll, nullptr);
    const float w = seek(box, "item")->contentSize().width;
    const float gap = (scroll->contentSize().width - 3 * w) / 4;
    // No rows leave no cell heights and a single gap. Here the view itself shrinks, not just its
    // inner area.
    EXPECT_FLOAT_EQ(scroll->contentSize().height, gap);
}

TEST_F(MiningViewsTest, TheTipBoxClosesOnlyByDigging) {
    mining->prepareForManualScoop();
    auto* box = show(GameView::BOX_MINING_MANUAL_TIP);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->getCloseBtn(), nullptr);
    // A tap near the corner of the screen, which must leave the box open.
    engine::Input::tap(20, 20);
    EXPECT_EQ(openBox(GameView::BOX_MINING_MANUAL_TIP), box);
    // An id of 0 means that no manual timer runs; digging both closes the box and starts it.
    EXPECT_EQ(mining->getManualTimerId(), 0);
    press(seek(box, "btn_dig"));
    EXPECT_EQ(openBox(GameView::BOX_MINING_MANUAL_TIP), nullptr);
    EXPECT_NE(mining->getManualTimerId(), 0);
}

TEST_F(MiningViewsTest, ARowOfAFriendListReplacedMeanwhileCatchesNothing) {
    auto list = [](int uid) {
        return gamedata::parse("[{\"uid\":" + std::to_string(uid) +
                               ",\"deep\":1,\"score\":2,\"profile\":{\"cfgId\":20002,\"name\":\"F\"},\"expire\":0}]");
    };
    mining->setFriendsMiner(*list(7101));
    auto* box = dynamic_cast<CatchFriendsBox*>(show(GameView::BOX_CATCH_FRIENDS));
    ASSERT_NE(box, nullptr);
    // Row 1 holds the friend, since the default miner takes row 0.
    auto* stale = engine::findByName<engine::ui::Widget>(box->getTable()->cellAt(1), "btn_get");
    ASSERT_NE(stale, nullptr);
    int catches = 0;
    auto [server, serving] = miningtest::serveMining();
    // Counts the requests and never calls the callback, so no catch is completed and the list
    // changes only where the test changes it.
    server->catching = [&catches](int, int, const std::function<void(UserSnapshotInfo*)>&) { ++catches; };
    // A later reply replaced the list; the shown row's record is gone.
    mining->setFriendsMiner(*list(7102));
    // The old button still exists, as replacing the records didn't touch the table. Pressing it
    // rebuilds the rows, so it must not be used after this.
    press(stale);
    EXPECT_EQ(catches, 0);
    auto* fresh = engine::findByName<engine::ui::Widget>(box->getTable()->cellAt(1), "btn_get");
    ASSERT_NE(fresh, nullptr);
    press(fresh);
    EXPECT_EQ(catches, 1) << "the rebuilt row catches the current record";
}

// A late reply replaces the friend records without a word to the box; rows scrolled into view
// afterwards show the current friends, never a dropped record.
TEST_F(MiningViewsTest, RowsScrolledInAfterTheFriendListWasReplacedShowTheCurrentFriends) {
    auto list = [](int firstUid, const char* name) {
        std::string json = "[";
        // Thirty friends make the list taller than the table, which the check for the last row
        // relies on.
        for (int i = 0; i < 30; ++i)
            json += std::string(i ? "," : "") + "{\"uid\":" + std::to_string(firstUid + i) +
                    ",\"deep\":1,\"score\":2,\"profile\":{\"cfgId\":20002,\"name\":\"" + name + "\"},\"expire\":0}";
        return gamedata::parse(json + "]");
    };
    mining->setFriendsMiner(*list(7200, "Old"));
    auto* box = dynamic_cast<CatchFriendsBox*>(show(GameView::BOX_CATCH_FRIENDS));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->getTable(), nullptr);
    const int last = box->numberOfCellsInTableView(box->getTable()) - 1;
    // The table holds cells only for rows in view, so null here means that the row has yet to be
    // filled.
    ASSERT_EQ(box->getTable()->cellAt(last), nullptr) << "the last row starts out of view";
    mining->setFriendsMiner(*list(7300, "New"));
    // Scrolled a row at a time through the whole list until the last row comes into view.
    engine::TableView* table = box->getTable();
    const float row = box->tableCellSizeForIndex(table, 0).height;
    // The loop below advances by this height and would never end with zero.
    ASSERT_GT(row, 0.0f);
    const float reach = row * static_cast<float>(last + 1);
    // Sweeps from one full list length below zero to one above, so it works whichever sign the
    // table uses for its offset. Steps of one row keep the last row from being jumped over.
    for (float y = -reach; y <= reach && !table->cellAt(last); y += row) table->setContentOffset({0.0f, y});
    engine::TableCell* cell = table->cellAt(last);
    ASSERT_NE(cell, nullptr) << "scrolled into view";
    EXPECT_EQ(text(cell, "lb_name"), "New");
}

// A friend named as long as a name may be: the friend list and a slot a friend works show
// the name cut to their labels, never running past them.
TEST_F(MiningViewsTest, AFriendsLongNameIsCutToTheLabelsOfTheFriendListAndTheSlot) {
    // One byte per letter makes this the longest name allowed, and W is a wide letter, so the text
    // overruns the labels.
    const std::string name(UserInfo::kMaxNameBytes, 'W');
    auto doc = gamedata::parse("[{\"uid\":7002,\"deep\":4,\"score\":11,\"profile\":{\"cfgId\":20002,\"name\":\"" +
                               name + "\"},\"expire\":0}]");
    mining->setFriendsMiner(*doc);
    // Returns void so that ASSERT_ may be used inside; a failed one leaves only the lambda, and
    // the test goes on.
    auto cutToItsLabel = [&](engine::Node* row) {
        auto* label = seekAs<engine::ui::Text>(row, "lb_name");
        ASSERT_NE(label, nullptr);
        const std::string& shown = label->text();
        const std::string cut = ViewHelper::kNameCut;
        // Also keeps the subtraction below from wrapping around, as sizes are unsigned.
        ASSERT_GT(shown.size(), cut.size()) << shown;
        EXPECT_EQ(shown.substr(shown.size() - cut.size()), cut) << shown;
        // Measures the shown text at the label's own font size, so a cut that is still too wide
        // fails as well.
        EXPECT_LE(engine::text::ttfSize(shown, label->fontSize()).width, label->contentSize().width) << shown;
    };
    auto* friends = dynamic_cast<CatchFriendsBox*>(show(GameView::BOX_CATCH_FRIENDS));
    ASSERT_NE(friends, nullptr);
    ASSERT_EQ(mining->getFriendsMiners().size(), 2u) << "the default miner first";
    engine::TableCell* cell = friends->getTable()->cellAt(1);
    ASSERT_NE(cell, nullptr);
    {
        // The braces end this trace before the slot is checked, so a failure there names only its
        // own place.
        SCOPED_TRACE("friend list");
        cutToItsLabel(cell);
    }
    MinerInfo* miner = caught(5001);
    ASSERT_NE(miner->profile, nullptr);
    // Renamed before the box is opened, because the rows take the name when they are built.
    miner->profile->setName(name);
    auto* slots = dynamic_cast<ManageMinerBox*>(show(GameView::BOX_MANAGE_MINER));
    ASSERT_NE(slots, nullptr);
    auto list = rows(slots->getList());
    ASSERT_FALSE(list.empty());
    ASSERT_TRUE(shows(list[0], "case1")) << "the friend works the first slot";
    SCOPED_TRACE("slot");
    cutToItsLabel(list[0]);
}
