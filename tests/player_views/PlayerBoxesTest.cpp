/*
 * Opens the player's popup boxes as the game does, through a controller call or a menu click, then
 * presses widgets found by name and compares labels, visibility and model state. After a press the
 * tests look the box up again by its id, and a null result means that it has closed. Models,
 * controllers, configuration tables and the market channel settings are shared globals, so a test
 * that changes a table or the channel puts it back. What a box reads on opening, such as the
 * channel or the friend count, is set up before the click.
 */
#include <memory>
#include <ostream>

#include "PlayerViewsFixture.h"

#include <gmock/gmock.h>

#include "engine/Label.h"
#include "engine/Settings.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widgets.h"
#include "framework/GameMusic.h"
#include "framework/ViewHelper.h"
#include "kit/MarketChannelConfMgr.h"
#include "player/BagInfo.h"
#include "player/PlayerSocial.h"
#include "player/PlayerStatus.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"
#include "player/views/BagBoxView.h"
#include "player/views/FriendCount.h"
#include "player/views/MaterialTipsBox.h"
#include "player/views/SettingBox.h"
#include "player/views/UserInfoBox.h"
#include "tower/BuildingInfo.h"

#include "config/CommerceCfg.h"
#include "config/Configures.h"

using testing::ElementsAre;

namespace {

using PlayerBoxesTest = PlayerViewsTest;

// The box gets the addresses of this function's arguments in the order materials, price, confirm,
// cancel. They are valid only while the call runs: the callbacks are by-value parameters, and a
// braced list at the call site is a temporary. The cast gives null for a box of another type,
// which callers check first.
MaterialTipsBox* showTips(const BoxMaterials& missing, std::uint64_t price, BoxCallback ok = {},
                          BoxCallback cancel = {}) {
    return dynamic_cast<MaterialTipsBox*>(Controllers::box->showBox(
        GameView::BOX_MATERIAL_TIPS, const_cast<BoxMaterials*>(&missing), &price, &ok, &cancel));
}

// Items stand at equal steps with a gap at both ends: item i of n, counted from 1, is at width * i
// / (n + 1). With width 300 and two items that is 100 and 200, and the height of 120 puts them at
// 60.
TEST_F(PlayerBoxesTest, MissingMaterialsStandEvenlyAcrossTheRegion) {
    MaterialTipsBox* box = showTips({{1001, 12}, {1002, 3}}, 57);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    engine::Node* region = box->getRegion();
    // The region gets a known size first, and the second showBox lays the items out again for it.
    // Without that call the positions would still belong to the size the region had on opening.
    region->setContentSize(300, 120);
    box->showBox({{1001, 12}, {1002, 3}}, 57, nullptr, nullptr);
    // Two children after two calls with two materials each: a repeated showBox replaces the
    // earlier items instead of adding to them.
    ASSERT_EQ(region->children().size(), 2u);
    EXPECT_FLOAT_EQ(region->children()[0]->position().x, 100);
    EXPECT_FLOAT_EQ(region->children()[1]->position().x, 200);
    EXPECT_FLOAT_EQ(region->children()[0]->position().y, 60);
    EXPECT_EQ(seekAs<engine::ui::Text>(region->children()[0], "lb_num_item")->text(), "x12");
    EXPECT_EQ(seek(region->children()[0], "point_item")->children().size(), 1u);
    EXPECT_EQ(seekAs<engine::ui::Text>(box, "lb_num_diamond")->text(), "57");
}

// An empty list is valid input. The region stays without children while the price label is still
// filled in.
TEST_F(PlayerBoxesTest, EmptyShortfallShowsOnlyThePrice) {
    MaterialTipsBox* box = showTips({}, 9);
    EXPECT_TRUE(box->getRegion()->children().empty());
    EXPECT_EQ(seekAs<engine::ui::Text>(box, "lb_num_diamond")->text(), "9");
}

TEST_F(PlayerBoxesTest, ButtonsRunTheCallbacksWhichCloseTheBox) {
    std::vector<std::string> calls;
    // Declared apart from the call because the confirm callback captures it by reference. It is
    // null while showTips runs and holds the box by the time a button is pressed.
    MaterialTipsBox* box = nullptr;
    box = showTips(
        {{1001, 1}}, 5,
        [&](void*) {
        calls.push_back("ok");
        // The callback closes the box, not the button. That is why the box is still open after the
        // cancel press, whose callback only records its name, and can then take the confirm press.
        Controllers::box->closeBox(box);
        },
        [&](void*) { calls.push_back("cancel"); });
    press(seek(box, "btn_cancel"));
    EXPECT_NE(openBox(GameView::BOX_MATERIAL_TIPS), nullptr);
    press(seek(box, "btn_sure"));
    EXPECT_THAT(calls, ElementsAre("cancel", "ok"));
    EXPECT_EQ(openBox(GameView::BOX_MATERIAL_TIPS), nullptr);
}

// Runs the whole path: a payment that gold can't cover opens the box, and confirming it takes
// diamonds and then runs the payment's own callback. Floors are added first until the tower
// reaches the count that unlocks the exchange.
TEST_F(PlayerBoxesTest, PaymentShortfallIsPaidThroughTheBox) {
    while (Models::building->getFloorCount() < Configures::system->unlockExchange) Models::building->createRough();
    // No gold against a cost of 100 forces the shortfall, while 1000 diamonds leave enough to
    // cover it.
    setResource(ResourceId_Gold, 0);
    setResource(ResourceId_Diamond, 1000);
    bool paid = false;
    Controllers::user->updateResourceCount([&] { paid = true; }, ResourceId_Gold, 100, -1);
    auto* box = openBox<MaterialTipsBox>(GameView::BOX_MATERIAL_TIPS);
    ASSERT_NE(box, nullptr);
    // Copied before the press, since confirming closes the box and the label goes with it. The
    // last check uses this text, so the diamonds taken must equal the price the player saw.
    const std::string price = seekAs<engine::ui::Text>(box, "lb_num_diamond")->text();
    press(seek(box, "btn_sure"));
    EXPECT_TRUE(paid);
    EXPECT_EQ(openBox(GameView::BOX_MATERIAL_TIPS), nullptr);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 1000 - std::stol(price));
}

TEST_F(PlayerBoxesTest, SpeedUpBoxShowsTheOfferAndClosesItself) {
    Controllers::ui->clickItem(UIController::ITEM_FLY);
    auto* box = openBox(GameView::BOX_NEWBIES_ACCELERATION);
    ASSERT_NE(box, nullptr);
    // Two alternative parts of one layout: while the offer stands, the gift part shows and the
    // other is hidden.
    EXPECT_TRUE(seek(box, "gift")->isVisible());
    EXPECT_FALSE(seek(box, "buffOver")->isVisible());
    press(box->getCloseBtn());
    EXPECT_EQ(openBox(GameView::BOX_NEWBIES_ACCELERATION), nullptr);
}

// A number of owned props and the rows expected for it. Rows hold four cells and the grid never
// has fewer than three, so rows = max(3, props / 4 rounded up): 13 props need 4 rows.
struct BagCase {
    int props;
    int rows;
};
// Printed in test names and failures instead of the bytes of the case.
void PrintTo(const BagCase& c, std::ostream* os) { *os << c.props << " props"; }

// The data set has fewer exhibitions than a full grid: the test adds its own to the prop table.
class BagBoxTest : public PlayerViewsTest, public testing::WithParamInterface<BagCase> {
protected:
    void SetUp() override {
        PlayerViewsTest::SetUp();
        for (int i = 0; i < 16; ++i) {
            auto cfg = std::make_unique<PropCfg>();
            cfg->id = 999000 + i;
            cfg->name = "test prop " + std::to_string(i);
            // The table stores a bare pointer, so the object is kept in extra to stay alive. If
            // the id is already taken, emplace changes nothing, the new object is dropped here,
            // and TearDown won't erase an entry the data set owns.
            if (Configures::prop->emplace(cfg->id, cfg.get()).second) extra.push_back(std::move(cfg));
        }
        // The bag is built anew after the table has grown, so that its prop list can take in the
        // added entries.
        delete Models::bag;
        Models::bag = new BagInfo();
    }
    void TearDown() override {
        // The order matters: the entries leave the table first, then the base fixture takes its
        // state down, and only then are the objects freed. Freeing them earlier could leave
        // pointers to dead configuration during the base teardown.
        for (auto& cfg : extra) Configures::prop->erase(cfg->id);
        PlayerViewsTest::TearDown();
        extra.clear();
    }
    std::vector<std::unique_ptr<PropCfg>> extra;
};

// Gives the bag the wanted number of props, opens the box and goes through the grid cell by cell,
// counting filled and empty ones.
TEST_P(BagBoxTest, RowsAndCells) {
    const BagCase c = GetParam();
    std::map<int, long> gains;
    int added = 0;
    for (const ExhibitionInfo& prop : Models::bag->getProps()) {
        if (added == c.props) break;
        // Amounts run 1, 2, 3 and so on, so the number on a cell also tells which prop stands
        // there: the thirteenth prop has the amount 13.
        gains[prop.getId()] = added + 1;
        ++added;
    }
    ASSERT_EQ(added, c.props) << "the data set has too few props";
    Models::bag->updateCount(gains);
    Controllers::ui->clickItem(UIController::ITEM_BAG);
    auto* box = openBox<BagBoxView>(GameView::BOX_BAG);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getListView()->itemCount(), c.rows);
    // What the player sees: a part shows only when it and every holder up to the box do.
    const auto showing = [box](const engine::Node* n) {
        // The climb ends at the box, which gives true, or past the root, which gives false for a
        // node that isn't inside the box. The box's own visibility isn't looked at.
        for (; n && n != box; n = n->parent())
            if (!n->isVisible()) return false;
        return n == box;
    };
    int filled = 0;
    int empty = 0;
    for (int r = 0; r < c.rows; ++r) {
        for (int k = 0; k < 4; ++k) {
            // The cells of a row carry the tags 1000 to 1003 from first to last.
            engine::Node* cell = box->getListView()->item(r)->childByTag(1000 + k);
            ASSERT_NE(cell, nullptr);
            const bool full = showing(seek(cell, "case_normal"));
            filled += full;
            empty += showing(seek(cell, "case_null"));
            // A cell shows exactly one of its two faces. The totals below could still add up if
            // one cell showed both and another none, so this is checked per cell.
            EXPECT_NE(full, showing(seek(cell, "case_null"))) << "row " << r << " cell " << k;
        }
    }
    EXPECT_EQ(filled, c.props);
    // The remainder of the grid: 13 props in 4 rows leave 16 - 13 = 3 empty cells, and no props in
    // 3 rows leave 12.
    EXPECT_EQ(empty, 4 * c.rows - c.props);
    if (c.props > 0) {
        engine::Node* first = seek(box->getListView()->item(0)->childByTag(1000), "case_normal");
        EXPECT_EQ(seek(first, "point_thing")->children().size(), 1u);
        EXPECT_EQ(seekAs<engine::ui::Text>(first, "lb_number")->text(), "1");
    }
    if (c.props == 13) {
        // The thirteenth prop has index 12, which is row 12 / 4 = 3 and cell 12 % 4 = 0. The cell
        // after it must be empty.
        engine::Node* last = box->getListView()->item(3)->childByTag(1000);
        EXPECT_EQ(seekAs<engine::ui::Text>(seek(last, "case_normal"), "lb_number")->text(), "13");
        EXPECT_TRUE(seek(box->getListView()->item(3)->childByTag(1001), "case_null")->isVisible());
    }
}

// The values sit on the edges: an empty bag still gets the minimum grid, 12 props fill it exactly,
// and one more opens a new row.
INSTANTIATE_TEST_SUITE_P(Bag, BagBoxTest, testing::Values(BagCase{0, 3}, BagCase{12, 3}, BagCase{13, 4}));

// The list depends on the channel name alone, so no box or fixture is needed. Vectors are compared
// in order, and that order decides which slot a button goes to.
TEST(SettingChannels, ExtraButtonsByChannel) {
    using V = std::vector<std::string>;
    EXPECT_EQ(SettingBox::channelButtons("dianxin"), (V{"btn_giftID", "btn_about", "btn_moreGames"}));
    EXPECT_EQ(SettingBox::channelButtons("mqq"), (V{"btn_giftID", "btn_archive", "btn_logout"}));
    EXPECT_TRUE(SettingBox::channelButtons("ios").empty());
    EXPECT_TRUE(SettingBox::channelButtons("gp").empty());
    EXPECT_EQ(SettingBox::channelButtons("dev"), (V{"btn_giftID", "btn_archive"}));
}

class SettingBoxTest : public PlayerViewsTest {
protected:
    // Goes through the menu click, so a test that needs another channel has to configure it before
    // calling this.
    SettingBox* open() {
        Controllers::ui->clickItem(UIController::ITEM_SETTING);
        return openBox<SettingBox>(GameView::BOX_SETTING);
    }
};

// Slots are named n_<count>_<position>. With no channel set by the test there are two buttons, so
// they go to n_2_1 and n_2_2.
TEST_F(SettingBoxTest, DefaultChannelFillsTheTwoSlots) {
    SettingBox* box = open();
    ASSERT_NE(box, nullptr);
    // The search starts inside the slot and the parent is checked too, so the button must hang
    // directly on the slot and not on some deeper node.
    EXPECT_EQ(seek(seek(box, "n_2_1"), "btn_giftID")->parent()->name(), "n_2_1");
    EXPECT_EQ(seek(seek(box, "n_2_2"), "btn_archive")->parent()->name(), "n_2_2");
    EXPECT_FALSE(seek(box, "bottom")->isVisible());
}

TEST_F(SettingBoxTest, ChannelsPlaceTheirButtonsInTheSlotsOfTheirCount) {
    auto* channel = QD::MarketChannelConfMgr::getInstance();
    channel->clear();
    channel->setConfig("market.channel.name", "dianxin");
    SettingBox* box = open();
    ASSERT_NE(box, nullptr);
    int k = 1;
    for (const char* name : {"btn_giftID", "btn_about", "btn_moreGames"}) {
        const std::string slot = "n_3_" + std::to_string(k++);
        EXPECT_EQ(seek(seek(box, slot.c_str()), name)->parent()->name(), slot);
    }
    // One button sends an event out of the box, the other opens a panel inside it. The event list
    // is matched whole, so opening the panel must not add an entry.
    press(seek(seek(box, "n_3_3"), "btn_moreGames"));
    press(seek(seek(box, "n_3_2"), "btn_about"));
    EXPECT_TRUE(seek(box, "about")->isVisible());
    EXPECT_THAT(asyncEvents(), ElementsAre("moreGames"));
    // Closed before the channel changes, so that the next open() doesn't meet a box laid out for
    // the earlier channel.
    Controllers::box->closeBox(box);

    channel->clear();
    channel->setConfig("market.channel.name", "ios");
    box = open();
    // This channel has no extra buttons, so the slots of both layouts must stay empty.
    for (const char* slot : {"n_2_1", "n_2_2", "n_3_1", "n_3_2", "n_3_3"})
        EXPECT_TRUE(seek(box, slot)->children().empty());
    // The settings object is a singleton that outlives the test; a channel left in it would change
    // the slots later tests expect.
    channel->clear();
}

TEST_F(SettingBoxTest, MusicSwitchTwiceIsAsBefore) {
    SettingBox* box = open();
    GameMusic* music = GameMusic::getInstance();
    const bool before = music->getMusicSwitch();
    engine::Node* container = seek(box, "cotainer_select1");
    EXPECT_EQ(seek(container, "ico_select")->isVisible(), before);
    press(container);
    EXPECT_EQ(music->getMusicSwitch(), !before);
    EXPECT_EQ(seek(container, "ico_select")->isVisible(), !before);
    press(container);
    EXPECT_EQ(music->getMusicSwitch(), before);
    // The fallback passed is the opposite of the expected value, so the check fails if the switch
    // was never written to the settings.
    EXPECT_EQ(engine::Settings::instance().getBool("GameMusicConfig_MusicSwitch", !before), before);
}

TEST_F(SettingBoxTest, ReminderSwitchTogglesTheNotice) {
    SettingBox* box = open();
    const bool before = user().getIsEnableNotice();
    press(seek(box, "cotainer_select3"));
    EXPECT_EQ(user().getIsEnableNotice(), !before);
}

// The close button works in two stages: while the gift panel is open it closes just the panel, and
// the next press closes the box.
TEST_F(SettingBoxTest, GiftPanelClosesBeforeTheBox) {
    SettingBox* box = open();
    press(seek(seek(box, "n_2_1"), "btn_giftID"));
    engine::Node* panel = seek(box, "giftID");
    ASSERT_TRUE(panel->isVisible());
    auto* field = seekAs<engine::ui::TextField>(box, "lb_in");
    // The node that opens the keyboard is found by its tag, beside the named container rather than
    // inside it.
    engine::Node* holder = seek(panel, "cotainer_lb")->parent()->childByTag(100);
    ASSERT_NE(holder, nullptr);
    press(holder);
    EXPECT_TRUE(field->isKeyboardOpen());
    engine::Input::typeText("CODE42");
    press(seek(panel, "btn_sure"));
    // Confirming a code neither closes the panel nor clears the field.
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(field->text(), "CODE42");

    press(box->getCloseBtn());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(openBox(GameView::BOX_SETTING), box);
    press(box->getCloseBtn());
    EXPECT_EQ(openBox(GameView::BOX_SETTING), nullptr);
}

TEST_F(SettingBoxTest, AccountButtonsReachTheSocialSubsystem) {
    // Stands in for the social subsystem and writes calls into the test's vector. It holds a
    // reference because the recorder itself is handed over to the port.
    struct Recorder final : PlayerSocial {
        std::vector<std::string>& calls;
        explicit Recorder(std::vector<std::string>& c) : calls(c) {}
        void logout() override { calls.push_back("logout"); }
        void uploadSave() override { calls.push_back("upload"); }
    };
    struct Case {
        const char* channel;
        const char* slot;
        const char* button;
        const char* call;
    };
    // The same button sits in another slot when the channel has three buttons: archive is second
    // of two in n_2_2 and second of three in n_3_2.
    const Case cases[] = {
        {"", "n_2_2", "btn_archive", "upload"},
        {"mqq", "n_3_2", "btn_archive", "upload"},
        {"mqq", "n_3_3", "btn_logout", "logout"},
    };
    auto* channel = QD::MarketChannelConfMgr::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " " + c.button);
        std::vector<std::string> calls;
        // Declared after the vector it writes to, so it is destroyed first at the end of each
        // round and the recorder never outlives its target.
        PlayerSocialPort::Scoped social(std::make_unique<Recorder>(calls));
        channel->clear();
        if (*c.channel) channel->setConfig("market.channel.name", c.channel);
        SettingBox* box = open();
        ASSERT_NE(box, nullptr);
        press(seek(seek(box, c.slot), c.button));
        Controllers::box->closeBox(box);
        EXPECT_THAT(calls, ElementsAre(c.call));
    }
    channel->clear();
}

// The sign comes from the kind, not from the value: kinds 1 and 3 give a minus, 2 and 4 a plus,
// and kind 2 with -4 reads +4%. Kind 4 is the one without a percent sign.
TEST(UserInfoBonus, TextsByKind) {
    EXPECT_EQ(UserInfoBox::bonusText(1, 5), "-5%");
    EXPECT_EQ(UserInfoBox::bonusText(4, 3), "+3");
    EXPECT_EQ(UserInfoBox::bonusText(2, -4), "+4%");
    EXPECT_EQ(UserInfoBox::bonusText(3, 10), "-10%");
}

TEST_F(PlayerBoxesTest, UserInfoCardShowsTheTowerAndFollowsARename) {
    // Must come before the next line, which reads the first entry of this map; doing so on an
    // empty map is undefined.
    ASSERT_FALSE(Configures::system->userInitResidentIds.empty());
    user().setProfile("Avatar", Configures::system->userInitResidentIds.begin()->second.at(0));
    struct SevenFriends final : FriendCount {
        int friendsCount() const override { return 7; }
    };
    // Set before the box opens and kept to the end of the test, so the label shows this fixed 7
    // and not a real count.
    FriendCountPort::Scoped friends(std::make_unique<SevenFriends>());
    Controllers::ui->clickItem(UIController::ITEM_USER_INFO);
    auto* box = openBox<UserInfoBox>(GameView::BOX_USER_INFO);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(seekAs<engine::ui::Text>(box, "lb_num_floor")->text(), std::to_string(Models::building->getFloorCount()));
    EXPECT_EQ(seekAs<engine::ui::Text>(box, "lb_num_friend")->text(), "7");
    EXPECT_EQ(seekAs<engine::ui::Text>(box, "lb_id")->text(), "id:" + std::to_string(user().getUId()));
    EXPECT_EQ(seekAs<engine::ui::Text>(box, "lb_name")->text(), "Avatar");
    engine::Node* figure = seek(box, "ico_employee");
    ASSERT_EQ(figure->children().size(), 1u);
    EXPECT_FLOAT_EQ(figure->children()[0]->scale(), 1.2f);
    // The box stays open during the rename, so the label has to follow the change without being
    // opened again.
    user().changeProfile("Renamed", nullptr);
    EXPECT_EQ(seekAs<engine::ui::Text>(box, "lb_name")->text(), "Renamed");
    // The longest name a rename lets through is cut to the label.
    user().changeProfile(std::string(UserInfo::kMaxNameBytes, 'W'), nullptr);
    auto* name = seekAs<engine::ui::Text>(box, "lb_name");
    const std::string cut = ViewHelper::kNameCut;
    // Longer than the cut mark alone, so at least part of the name is still readable in front of
    // it.
    ASSERT_GT(name->text().size(), cut.size());
    EXPECT_EQ(name->text().substr(name->text().size() - cut.size()), cut) << name->text();
    // The width is measured with the label's own font size, as the number of characters says
    // little about whether the text fits.
    EXPECT_LE(engine::text::ttfSize(name->text(), name->fontSize()).width, name->contentSize().width) << name->text();
}

}  // namespace
