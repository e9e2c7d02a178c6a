/*
 * Drives the friend boxes as a player would: the street of friends' towers, the search by id, a
 * friend's detail and the walk among random players. Taps go through the boxes to the controller
 * and the fake server, and the reply changes the model, which reloads the lists. For that reason a
 * test waits with repliedAll() or settled() before it reads cells, and fetches the shown cells
 * anew after a change. Other tests call the list view or a box directly to pin down numbers: floor
 * counts, scroll factors, label widths and row heights.
 */
#include "SocialViewsFixture.h"

#include "engine/Label.h"
#include "engine/Sprite.h"
#include "player/ProfileInfo.h"
#include "player/MainUiActions.h"
#include "player/UserInfo.h"
#include "engine/ui/Widgets.h"
#include "framework/BoundlessMap.h"
#include "framework/ViewHelper.h"
#include "social/views/FriendInfoBox.h"
#include "social/views/FriendSearchBox.h"
#include "social/views/FriendsTopBox.h"
#include "social/views/FriendsTopListView.h"
#include "social/views/PlayerListBox.h"

namespace {

// Hidden sprites stay in the batch, so childCount() gives the number ever made while this gives
// the height now drawn. Each visible flag adds 0 or 1.
int visibleSprites(engine::Node* batch) {
    int n = 0;
    for (engine::Node* child : batch->children()) n += child->isVisible();
    return n;
}

// Null when the item has no floor holder or the holder no batch, so callers assert before using
// it.
engine::Node* towerBatch(engine::Node* item) {
    engine::Node* holder = engine::findByName(item, "point_floor");
    return holder ? holder->childByTag(FriendsTopListView::kBatchTag) : nullptr;
}

// Types the text into the box's id field as the keyboard would.
void typeInto(BoxViewBase* box, const std::string& text) {
    auto* field = dynamic_cast<engine::ui::TextField*>(engine::findByName(box, "lb_in"));
    ASSERT_NE(field, nullptr);
    field->openKeyboard();
    ASSERT_TRUE(field->insertText(text));
}

}  // namespace

TEST_F(SocialViewsTest, TowersGrowWithTheScoreUpToAPeakAndCellsKeepTheirFloorSprites) {
    auto* box = FriendsTopBox::create();
    ASSERT_NE(box, nullptr);
    box->updateListView();
    FriendsTopListView* list = box->getListView();
    ASSERT_NE(list, nullptr);
    // One item serves all the cases below, as a reused table cell would, so each score must fully
    // undo the one before.
    engine::ui::Widget* item = list->createItem();
    ASSERT_NE(item, nullptr);
    engine::Node* batch = towerBatch(item);
    ASSERT_NE(batch, nullptr);
    // 0.0407 of the window's width, about 43.96 per floor; three floors put the roof at about
    // 131.87.
    const float floorHeight = 0.0407f * 1080;

    // Three floors are the base and the score adds to them up to 300, then takes away: 100 and 500
    // both give 29, and 0 and 600 both give 3. Past that the extra is negative, so 607 leaves one
    // floor and 700 none.
    const struct {
        int score;
        int floors;
    } cases[] = {{0, 3},    {5, 4},   {10, 6},  {100, 29}, {300, 49},
                 {500, 29}, {600, 3}, {607, 1}, {700, 0},  {2147483647, 0}};
    for (const auto& c : cases) {
        list->updateItemFloorImg(item, c.score);
        EXPECT_EQ(visibleSprites(batch), c.floors) << "score " << c.score;
        EXPECT_NEAR(engine::findByName(item, "rof")->position().y, floorHeight * c.floors, 0.01f) << c.score;
        // The batch also makes room for the roof, so with no floors its height is the roof's
        // alone.
        EXPECT_NEAR(batch->contentSize().height, floorHeight * c.floors + list->getRoofSize().height, 0.01f);
    }
    // Another player's snapshot may claim any score: the count stays within an int instead of
    // converting a float past its range.
    EXPECT_EQ(FriendsTopListView::extraFloors(2147483647), -1000);
    // 46 extra floors on the base of 3 make the peak of 49 in the table. The -1000 above gives a
    // negative sum, which is drawn as no floors.
    EXPECT_EQ(FriendsTopListView::extraFloors(300), 46);
    // The tallest tower made 49 sprites; lower ones since then only hid some.
    EXPECT_EQ(batch->childCount(), 49u);
    list->updateItemFloorImg(item, 10);
    EXPECT_EQ(batch->childCount(), 49u);
    EXPECT_EQ(visibleSprites(batch), 6);
    // Sprite i stands i floor heights up, so the sixth, at index 5, starts at about 219.78.
    EXPECT_NEAR(batch->children()[5]->position().y, floorHeight * 5, 0.01f);
}

TEST_F(SocialViewsTest, TheSearchBoxAddsTheTypedIdAndTheStreetShowsTheFriendWhoseTowerOpensItsDetail) {
    uploadOwn();
    const int uidB = otherPlayer("B", "Bee", 100);

    social->clickShowFriendList();
    auto* street = openBox<FriendsTopBox>(GameView::BOX_FRIENDS_TOP);
    ASSERT_NE(street, nullptr);
    ASSERT_TRUE(settled());
    ASSERT_NE(street->getListView(), nullptr);
    EXPECT_TRUE(street->getListView()->getTable()->shownCells().empty()) << "no friends yet: an empty street";

    press(seek(street, "btn_find"));
    auto* search = openBox<FriendSearchBox>(GameView::BOX_FRIEND_SEARCH);
    ASSERT_NE(search, nullptr);
    press(seek(search, "btn_sure"));
    EXPECT_EQ(WaitingBox::getInstance()->getCount(), 0) << "an empty id sends nothing";
    // The box must also stay open, so that the player can still type an id.
    EXPECT_EQ(openBox(GameView::BOX_FRIEND_SEARCH), search);

    typeInto(search, std::to_string(uidB));
    EXPECT_EQ(search->getText(), std::to_string(uidB));
    press(seek(search, "btn_sure"));
    ASSERT_TRUE(repliedAll());
    EXPECT_EQ(openBox(GameView::BOX_FRIEND_SEARCH), nullptr) << "the controller closes it once added";
    ASSERT_EQ(Models::social->getFriendsSnapshots().size(), 1u);
    ASSERT_EQ(notices(), (std::vector<std::string>{info(SocialController::kFriendAddedText)}));
    // The notice lies over the street and has to be confirmed before the street is the top box
    // again and can take taps.
    dynamic_cast<ConfirmBoxView*>(GameView::getInstance()->getTopBox())->onOkClick(nullptr);
    ASSERT_EQ(GameView::getInstance()->getTopBox(), street);

    // The model's change reloads the street.
    auto cells = street->getListView()->getTable()->shownCells();
    ASSERT_EQ(cells.size(), 1u);
    engine::Node* item = cells[0]->childByTag(FriendsTopListView::kItemTag);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(textOf(item, "lb_name"), "Bee");
    EXPECT_EQ(textOf(item, "lb_num"), "100");
    engine::Node* batch = towerBatch(item);
    ASSERT_NE(batch, nullptr);
    // The friend's score of 100 gives 29 floors, the same as in the table of scores above.
    EXPECT_EQ(visibleSprites(batch), 29);
    EXPECT_EQ(engine::findByName(item, "point_icoFriend")->childCount(), 1u) << "the friend's avatar";

    engine::Rect tower = batch->boundingBox();
    // boundingBox() is in the parent's coordinates while a tap is in the window's, so the origin
    // is converted through the parent.
    tower.origin = batch->parent()->toWorld(tower.origin);
    // Beside the tower, inside its cell: nothing opens.
    tapAt({tower.minX() - 30, tower.minY() + 20});
    EXPECT_EQ(openBox(GameView::BOX_FRIEND_INFO), nullptr);
    tapAt({tower.minX() + tower.size.width / 2, tower.minY() + 20});
    auto* detail = openBox<FriendInfoBox>(GameView::BOX_FRIEND_INFO);
    ASSERT_NE(detail, nullptr);
    // The index is the friend's place in the list, 0 for the single friend.
    EXPECT_EQ(detail->getIndex(), 0);
    EXPECT_EQ(textOf(detail, "lb_name"), "Bee");
    EXPECT_EQ(textOf(detail, "lb_num_floor"), "100");
    EXPECT_EQ(textOf(detail, "lb_num_employee"), "2");
    EXPECT_EQ(textOf(detail, "lb_num_dream"), "1");
    EXPECT_EQ(textOf(detail, "lb_num_achievement"), "3");
    ASSERT_EQ(seek(detail, "point_employee")->childCount(), 1u);
    EXPECT_FLOAT_EQ(seek(detail, "point_employee")->children()[0]->scaleY(), 1.5f);

    // The detail's delete asks first and, on OK, ends the friendship on the server.
    press(seek(detail, "btn_delete"));
    auto* confirm = dynamic_cast<ConfirmBoxView*>(GameView::getInstance()->getTopBox());
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(notices().back(), info(SocialController::kRemoveFriendText));
    confirm->onOkClick(nullptr);
    // The friendship ends only with the server's reply, so the closed detail, the empty model and
    // the empty street are checked after it.
    ASSERT_TRUE(repliedAll());
    EXPECT_EQ(openBox(GameView::BOX_FRIEND_INFO), nullptr);
    EXPECT_TRUE(Models::social->getFriendsSnapshots().empty());
    EXPECT_TRUE(street->getListView()->getTable()->shownCells().empty());

    press(seek(street, "btn_goHome"));
    EXPECT_EQ(openBox(GameView::BOX_FRIENDS_TOP), nullptr);
}

TEST_F(SocialViewsTest, TheMainUIsFriendsItemOpensTheStreetWithItsButtonsOnTheWindowsEdges) {
    ASSERT_TRUE(MainUiActionsPort::installed());
    MainUiActionsPort::get().showFriendList();
    auto* street = openBox<FriendsTopBox>(GameView::BOX_FRIENDS_TOP);
    ASSERT_NE(street, nullptr);
    EXPECT_EQ(street->getWidgetRoot()->position().y, 0) << "on the bottom edge, not centred";
    for (const char* name : {"btn_takeAWalk", "btn_goHome"}) {
        engine::Node* button = seek(street, name);
        // A node's position is relative to its parent, so the parent converts it to the window's
        // coordinates, where 0 is the bottom edge and 1920 the top.
        EXPECT_FLOAT_EQ(button->parent()->toWorld(button->position()).y, 0) << name;
    }
    engine::Node* find = seek(street, "btn_find");
    EXPECT_FLOAT_EQ(find->parent()->toWorld(find->position()).y, 1920);
    // There is no close button on the street; btn_goHome is the way out.
    EXPECT_EQ(street->getCloseBtn(), nullptr);
    ASSERT_TRUE(settled());
}

TEST_F(SocialViewsTest, TheDetailOfAFriendPastTheListIsAnError) {
    auto* detail = FriendInfoBox::create();
    ASSERT_NE(detail, nullptr);
    // Nobody was added as a friend in this test, so index 2 has no entry. Creating the box is fine
    // without one; the lookup in showBox throws.
    EXPECT_THROW(detail->showBox(2), std::out_of_range);
}

TEST_F(SocialViewsTest, DraggingTheStreetMovesTheForegroundFasterAndTheSkySlower) {
    social->clickShowFriendList();
    auto* street = openBox<FriendsTopBox>(GameView::BOX_FRIENDS_TOP);
    ASSERT_NE(street, nullptr);

    // The sky covers the window's height; the strips start where the street does.
    EXPECT_FLOAT_EQ(street->getSkyMap()->contentSize().height * street->getSkyMap()->scaleY(), 1920);
    EXPECT_FLOAT_EQ(street->getForegroundMap()->getContainer()->position().x, 0);
    // Calls the scroll handler directly with an offset of -100: the foreground moves 1.3 times as
    // far, to -130, and the sky 0.2 times, to -20.
    street->onListScroll({-100, 0});
    EXPECT_FLOAT_EQ(street->getForegroundMap()->getContainer()->position().x, -130);
    EXPECT_FLOAT_EQ(street->getSkyMap()->getContainer()->position().x, -20);

    // The same through the table: six friends make a street wider than the window.
    ASSERT_TRUE(settled());
    // These friends go straight into the model without the server, and its change notice makes the
    // street reload them. The scores 0 to 5 keep the towers low.
    for (int i = 0; i < 6; ++i) {
        rapidjson::Document friendSnapshot;
        friendSnapshot.Parse((R"({"uid":)" + std::to_string(9000 + i) + R"(,"score":)" + std::to_string(i) +
                              R"(,"profile":{"cfgId":10001,"name":"N","decorations":{"0":101}}})")
                                 .c_str());
        ASSERT_TRUE(Models::social->addFriendSnapshots(friendSnapshot));
    }
    BoxTableView* table = street->getListView()->getTable();
    // Without cells wider than the window there would be nothing to scroll, and the drag below
    // could not leave the offset negative.
    ASSERT_GT(table->contentSizeOfCells().width, 1080);
    engine::Input::touchBegan(1, 800, 900);
    // The finger goes left in two steps, 800 to 600 to 500, and the offset is then read back from
    // the table instead of being taken as -300.
    engine::Input::touchMoved(1, 600, 900);
    engine::Input::touchMoved(1, 500, 900);
    engine::Input::touchEnded(1, 500, 900);
    const float x = table->contentOffset().x;
    // At offset 0 both strips would match without having moved, so the drag must have had an
    // effect.
    ASSERT_LT(x, 0);
    EXPECT_FLOAT_EQ(street->getForegroundMap()->getContainer()->position().x, x * 1.3f);
    EXPECT_FLOAT_EQ(street->getSkyMap()->getContainer()->position().x, x * 0.2f);
}

// A friend named as long as a name may be: the street and the detail show the name cut to their
// labels, never running past them.
TEST_F(SocialViewsTest, AFriendsLongNameIsCutToTheLabelsOfTheStreetAndTheDetail) {
    uploadOwn();
    // 'W' takes one byte, so the name has exactly as many letters as the byte limit allows, and
    // wide ones at that.
    const std::string name(UserInfo::kMaxNameBytes, 'W');
    befriend(otherPlayer("B", name, 100));
    // Takes the root of either view, since both call their name label lb_name. The assertions
    // inside end only the lambda, and the trace set by the caller tells which view failed.
    auto cutToItsLabel = [&](engine::Node* root) {
        auto* label = dynamic_cast<engine::ui::Text*>(seek(root, "lb_name"));
        ASSERT_NE(label, nullptr);
        const std::string& shown = label->text();
        EXPECT_NE(shown, name);
        const std::string cut = ViewHelper::kNameCut;
        // Longer than the cut mark alone, so at least some of the name is left in front of it.
        ASSERT_GT(shown.size(), cut.size());
        EXPECT_EQ(shown.substr(shown.size() - cut.size()), cut) << shown;
        // Measures the text at the label's own font size, so the check holds for whichever width
        // the layout gives.
        EXPECT_LE(engine::text::ttfSize(shown, label->fontSize()).width, label->contentSize().width) << shown;
    };
    {
        SCOPED_TRACE("detail");
        cutToItsLabel(openBox(GameView::BOX_FRIEND_INFO));
    }
    press(openBox(GameView::BOX_FRIEND_INFO)->getCloseBtn());
    social->clickShowFriendList();
    auto* street = openBox<FriendsTopBox>(GameView::BOX_FRIENDS_TOP);
    ASSERT_NE(street, nullptr);
    ASSERT_TRUE(settled());
    auto cells = street->getListView()->getTable()->shownCells();
    ASSERT_EQ(cells.size(), 1u);
    SCOPED_TRACE("street");
    cutToItsLabel(cells[0]->childByTag(FriendsTopListView::kItemTag));
}

TEST_F(SocialViewsTest, AWalkShowsTheLastRandomPlayersUntilTheReplyRefillsTheListAndARowVisits) {
    uploadOwn();
    otherPlayer("B", "Bee", 7);
    otherPlayer("C", "Cat", 9);
    social->clickShowFriendList();
    auto* street = openBox<FriendsTopBox>(GameView::BOX_FRIENDS_TOP);
    ASSERT_NE(street, nullptr);
    ASSERT_TRUE(settled());

    press(seek(street, "btn_takeAWalk"));
    auto* walk = openBox<PlayerListBox>(GameView::BOX_PLAYER_LIST);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->name(), "TabView");
    ASSERT_NE(walk->getTable(), nullptr);
    EXPECT_TRUE(walk->getTable()->shownCells().empty()) << "the first walk has no earlier players";
    ASSERT_TRUE(repliedAll());
    EXPECT_EQ(openBox(GameView::BOX_FRIENDS_TOP), nullptr) << "the reply closes the friends box";
    const auto& random = Models::social->getRandomSnapshots();
    // Two players at least, because the row heights of index 0 and index 1 are compared below.
    ASSERT_GE(random.size(), 2u);
    auto rows = walk->getTable()->shownCells();
    ASSERT_EQ(rows.size(), random.size());
    engine::Node* first = rows[0]->childByTag(PlayerListBox::kRowTag);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(textOf(first, "lb_name"), random[0]->profile->getName());
    EXPECT_EQ(textOf(first, "lb_num_floor"), std::to_string(random[0]->score));
    EXPECT_EQ(textOf(first, "lb_num_employee"), "2");
    EXPECT_EQ(textOf(first, "lb_num_dream"), "1");
    EXPECT_EQ(seek(first, "ico_employee")->childCount(), 1u);
    // Row 1 is higher than row 0 by the gap between rows, 0.0092 * 1080 = 9.936, so the first row
    // carries none.
    const float gap = walk->tableCellSizeForIndex(walk->getTable(), 1).height -
                      walk->tableCellSizeForIndex(walk->getTable(), 0).height;
    EXPECT_NEAR(gap, 0.0092f * 1080, 0.001f);

    // The next walk shows these players at once.
    const std::string shownName = random[0]->profile->getName();
    press(walk->getCloseBtn());
    EXPECT_EQ(openBox(GameView::BOX_PLAYER_LIST), nullptr);
    social->clickShowRandomPlayers(nullptr);
    walk = openBox<PlayerListBox>(GameView::BOX_PLAYER_LIST);
    ASSERT_NE(walk, nullptr);
    ASSERT_FALSE(walk->getTable()->shownCells().empty());
    // Checked before the reply is waited for, so the name can only come from the players of the
    // last walk.
    EXPECT_EQ(textOf(walk->getTable()->shownCells()[0], "lb_name"), shownName);
    ASSERT_TRUE(repliedAll());

    // A row visits that stranger.
    const int uid = Models::social->getRandomSnapshots()[0]->uid;
    press(walk->getTable()->shownCells()[0]->childByTag(PlayerListBox::kRowTag));
    ASSERT_TRUE(pump([] { return Models::isVisiting; }));
    EXPECT_EQ(Models::user->getUId(), uid);
    EXPECT_EQ(Models::isFriend, FriendState_None);
    EXPECT_EQ(GameView::getInstance()->getCurSceneType(), GameView::SCENE_FRIEND_BUILDING);
}
