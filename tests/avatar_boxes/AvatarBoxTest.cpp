/*
 * Drives the two avatar boxes as a player would, by pressing their widgets, and checks the
 * figures, the name and the profile that result. The new player's box starts without a profile;
 * the change box gets one before it is opened. Random names are made predictable by scripting the
 * draws just before the press that uses them. The helpers read the three slots back as config ids,
 * to be compared with the configured starting figures.
 */
#include "AvatarBoxesFixture.h"

#include <ostream>
#include <stdexcept>

#include "engine/Input.h"
#include "player/views/avatar/AvatarChoices.h"
#include "player/views/avatar/ChangeAvatarBox.h"
#include "player/views/avatar/SelectAvatarBox.h"

namespace {

using AvatarBoxTest = AvatarBoxesTest;

// An empty slot counts as 0, so the result has three entries in slot order and a missing figure
// shows up in the comparison.
std::vector<int> cfgIds(engine::Node* box) {
    std::vector<int> ids;
    for (const char* slot : {"point1", "point2", "point3"}) {
        ResidentInfo* r = AvatarBoxesTest::residentIn(box, slot);
        ids.push_back(r ? r->getCfgId() : 0);
    }
    return ids;
}

std::vector<int> startIds(int gender) {
    std::vector<int> ids;
    for (auto* entry : AvatarBoxesTest::starts(gender)) ids.push_back(entry->resident->id);
    return ids;
}

// Fewer than three configured figures would be padded with zeros, which cfgIds() also gives for
// empty slots; hence the size check in the first test.
std::vector<int> firstThree(int gender) {
    std::vector<int> ids = startIds(gender);
    ids.resize(3);
    return ids;
}

// The selection is drawn by two nodes, and both have to be visible.
bool marked(engine::Node* item) {
    return AvatarBoxesTest::shown(item, "bg_select") && AvatarBoxesTest::shown(item, "select");
}

TEST_F(AvatarBoxTest, NewPlayerBoxOffersTheFiguresOfTheChosenGender) {
    auto* box = show<SelectAvatarBox>(GameView::BOX_SELECT_AVATAR);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    auto* boy = seekAs<engine::ui::CheckBox>(box, "check_boy");
    auto* girl = seekAs<engine::ui::CheckBox>(box, "check_girl");
    EXPECT_TRUE(boy->isSelected());
    EXPECT_FALSE(girl->isSelected());
    ASSERT_GE(starts(1).size(), 3u);
    EXPECT_EQ(cfgIds(box), firstThree(1));
    // Compares pointers, not ids: a copy of the resident would fail.
    EXPECT_EQ(residentIn(box, "point1"), Models::guide->getUserResidents(GenderType_Boy)[0])
        << "the tutorial model's own figures";

    engine::ui::Widget* first = itemIn(box, "point1");
    EXPECT_EQ(box->getSelectedItem(), first);
    EXPECT_TRUE(marked(first));
    EXPECT_FALSE(marked(itemIn(box, "point2")));
    EXPECT_EQ(first->name(), "item_boy");
    EXPECT_TRUE(first->isVisible());
    ResidentView* figure = figureOf(first);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->getState(), ResidentView::STATE_AVATAR_CHOICE);
    EXPECT_FLOAT_EQ(figure->scale(), 1.4f);
    EXPECT_NE(figure->getArmature(), nullptr);

    press(girl);
    EXPECT_TRUE(girl->isSelected());
    EXPECT_FALSE(boy->isSelected());
    EXPECT_EQ(cfgIds(box), firstThree(2));
    EXPECT_EQ(itemIn(box, "point1")->name(), "item_girl");
    // An item left over from the other gender would make this 2.
    EXPECT_EQ(seek(box, "point1")->childCount(), 1u) << "the slot was emptied first";
    // An ordinary check box would switch off on a second tap; these two behave as a pair with one
    // always on.
    press(girl);
    EXPECT_TRUE(girl->isSelected()) << "a second tap keeps the gender";
    EXPECT_TRUE(marked(itemIn(box, "point1")));
}

TEST_F(AvatarBoxTest, TappingAFigureMovesTheSelection) {
    auto* box = show<SelectAvatarBox>(GameView::BOX_SELECT_AVATAR);
    engine::ui::Widget* first = itemIn(box, "point1");
    engine::ui::Widget* third = itemIn(box, "point3");
    press(third);
    EXPECT_EQ(box->getSelectedItem(), third);
    EXPECT_TRUE(marked(third));
    EXPECT_FALSE(marked(first));
    // Tapping the selected figure again must not take the mark away.
    press(third);
    EXPECT_TRUE(marked(third));
}

TEST_F(AvatarBoxTest, FewerFiguresThanSlotsIsADataError) {
    auto* box = show<SelectAvatarBox>(GameView::BOX_SELECT_AVATAR);
    std::vector<ResidentInfo*> two(Models::guide->getUserResidents(GenderType_Boy).begin(),
                                   Models::guide->getUserResidents(GenderType_Boy).begin() + 2);
    // Two figures for three slots, then none at all: both must throw rather than leave a slot
    // blank.
    EXPECT_THROW(box->setResidentView(two), std::out_of_range);
    EXPECT_THROW(box->setResidentView({}), std::out_of_range);
}

TEST_F(AvatarBoxTest, NewPlayerRandomNameFillsTheField) {
    auto* box = show<SelectAvatarBox>(GameView::BOX_SELECT_AVATAR);
    const auto& names = *Configures::userNames;
    // The script below asks for index 1, so one first name would not do.
    ASSERT_GE(names.firstname.size(), 2u);
    // The first draw picks the first name and the second the other part, which gives firstname[1]
    // + secondname[0].
    script({1, 0});
    press(seek(box, "btn_random"));
    const std::string expected = names.firstname[1] + names.secondname[0];
    EXPECT_EQ(box->getEditedName(), expected);
    EXPECT_EQ(box->getNameField()->text(), expected);
}

// A name asked for with no box to show it in still takes its draws: the game's later draws (and
// the runs recorded on them) stay where they were.
TEST_F(AvatarBoxTest, ANameDrawnWithoutABoxTakesItsDrawsAll) {
    auto* box = show<SelectAvatarBox>(GameView::BOX_SELECT_AVATAR);
    const auto& names = *Configures::userNames;
    ASSERT_GE(names.firstname.size(), 2u);
    ASSERT_GE(names.secondname.size(), 2u);
    // Two pairs of draws. The call without a box must use up 1, 0, so that the button gets 0, 1;
    // had it skipped them, the button would show firstname[1] + secondname[0].
    script({1, 0, 0, 1});
    Controllers::guide->clickRandomName(nullptr);
    // The gender call takes no draw, or the name expected below would shift.
    Controllers::guide->clickGender(nullptr, GenderType_Girl);
    press(seek(box, "btn_random"));
    EXPECT_EQ(box->getEditedName(), names.firstname[0] + names.secondname[1]);
    EXPECT_EQ(cfgIds(box), firstThree(1)) << "the figures went nowhere";
}

TEST_F(AvatarBoxTest, NameAreaOpensTheKeyboardAndTypingEditsTheName) {
    auto* box = show<SelectAvatarBox>(GameView::BOX_SELECT_AVATAR);
    engine::Node* labels = seek(box, "cotainer_lb");
    EXPECT_FALSE(labels->isVisible());
    engine::Node* area = box->getNameTouchNode();
    ASSERT_NE(area, nullptr);
    // The touch area is a sibling of the hidden labels, one step above them and of the same size,
    // so it can take touches while they are invisible.
    EXPECT_EQ(area->parent(), labels->parent());
    EXPECT_EQ(area->tag(), SelectAvatarBox::kNameTouchTag);
    EXPECT_EQ(area->z(), labels->z() + 1);
    EXPECT_EQ(area->contentSize(), labels->contentSize());
    EXPECT_EQ(box->getNameField()->maxLength(), 0) << "no length limit on the field";

    const engine::Rect rect = ViewHelper::getNodeWorldRect(area);
    // The left end of the area, away from the field itself.
    EXPECT_TRUE(engine::Input::tap(rect.minX() + 5, rect.minY() + rect.size.height / 2)) << "swallowed";
    EXPECT_EQ(engine::ui::TextField::focused(), box->getNameField());
    // Typing goes in only because the tap before gave the field the focus.
    ASSERT_TRUE(box->getNameField()->insertText("Kim"));
    EXPECT_EQ(box->getEditedName(), "Kim");
    press(seek(box, "btn_random"));
    // A point to the right of the area and below it.
    engine::Input::tap(rect.maxX() + 40, rect.minY() - 200);
    EXPECT_EQ(engine::ui::TextField::focused(), nullptr) << "a touch elsewhere closes the keyboard";
}

// A name the box must turn down, with the key of the notice it should show.
struct RefusedName {
    const char* name;
    int text;
};
// Printed in test names and failures instead of the bytes of the case.
void PrintTo(const RefusedName& c, std::ostream* os) { *os << "\"" << c.name << "\" refused with text " << c.text; }

class NewPlayerNameTest : public AvatarBoxesTest, public testing::WithParamInterface<RefusedName> {};

TEST_P(NewPlayerNameTest, RefusedNameLeavesTheBoxOpen) {
    auto* box = show<SelectAvatarBox>(GameView::BOX_SELECT_AVATAR);
    box->setName(GetParam().name);
    press(seek(box, "btn_sure"));
    EXPECT_EQ(notice(), Configures::infos->at(static_cast<InfoKey>(GetParam().text)));
    // No profile means that nothing was saved before the refusal.
    EXPECT_EQ(Models::user->getProfile(), nullptr);
    EXPECT_EQ(openBox(GameView::BOX_SELECT_AVATAR), box);
}

// Test names may hold only letters, digits and underscores, so they are built from index and text
// key, as in 0_text10048. The index keeps apart the two cases that share 10049.
INSTANTIATE_TEST_SUITE_P(Names, NewPlayerNameTest,
                         testing::Values(RefusedName{"", 10048}, RefusedName{"admin", 10049},
                                         RefusedName{"stupid cat", 10049}),
                         [](const testing::TestParamInfo<RefusedName>& info) {
    return std::to_string(info.index) + "_text" + std::to_string(info.param.text);
});

TEST_F(AvatarBoxTest, NewPlayerSavesTheNameAndTheChosenFigure) {
    auto* box = show<SelectAvatarBox>(GameView::BOX_SELECT_AVATAR);
    // The gender comes first, because changing it refills the slots; an item looked up earlier
    // would be gone.
    press(seek(box, "check_girl"));
    press(itemIn(box, "point2"));
    box->getNameField()->openKeyboard();
    box->getNameField()->insertText("Robin");
    press(seek(box, "btn_sure"));
    ProfileInfo* profile = Models::user->getProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->getName(), "Robin");
    // The second slot holds the second configured girl, index 1.
    EXPECT_EQ(profile->getCfgId(), startIds(2)[1]);
    EXPECT_EQ(notice(), "");
    ASSERT_NE(GameView::getInstance()->getNormalImg(), nullptr);
    EXPECT_TRUE(GameView::getInstance()->getNormalImg()->isVisible()) << "the loading picture while the tower loads";
}

// Opens the change box for a player who already has an avatar. That avatar is the second
// configured boy, so a test can tell it moving to the head of the list from the plain order.
class ChangeAvatarBoxTest : public AvatarBoxesTest {
protected:
    void SetUp() override {
        AvatarBoxesTest::SetUp();
        // Has to precede the box, which shows the profile's name and figure when it opens.
        user().setProfile("Ada", starts(1)[1]);
        profile = user().getProfile();
        box = show<ChangeAvatarBox>(GameView::BOX_CHANGE_AVATAR);
        ASSERT_NE(box, nullptr);
    }
    ProfileInfo* profile = nullptr;
    ChangeAvatarBox* box = nullptr;
};

TEST_F(ChangeAvatarBoxTest, TheAvatarHeadsTheFiguresOfItsGender) {
    EXPECT_EQ(box->getNameField()->text(), "Ada");
    EXPECT_EQ(box->getEditedName(), "Ada");
    EXPECT_TRUE(seekAs<engine::ui::CheckBox>(box, "check_boy")->isSelected());
    EXPECT_EQ(residentIn(box, "point1"), profile);
    // The avatar, index 1, comes first and the others keep their order: 1, 0, 2.
    std::vector<int> expected = {startIds(1)[1], startIds(1)[0], startIds(1)[2]};
    EXPECT_EQ(cfgIds(box), expected) << "its starting figure is replaced by the avatar itself";
    EXPECT_TRUE(marked(itemIn(box, "point1")));
    EXPECT_TRUE(shown(box, "btn_back"));

    press(seek(box, "check_girl"));
    EXPECT_EQ(cfgIds(box), firstThree(2));
    // Going to the other gender and back must bring the avatar itself again, not its starting
    // figure.
    press(seek(box, "check_boy"));
    EXPECT_EQ(residentIn(box, "point1"), profile);
}

TEST_F(ChangeAvatarBoxTest, ConfirmingTheAvatarItselfOnlyRenamesIt) {
    // Serves as a marker: a newly built avatar would not have this decoration, so finding it later
    // proves the old one was kept.
    profile->addDecorate(cfgAt(Configures::decorates, 102), true);
    box->setName("");
    press(seek(box, "btn_sure"));
    EXPECT_EQ(user().getProfile(), profile) << "the same avatar";
    EXPECT_EQ(profile->getName(), "") << "this box takes an empty name";
    EXPECT_TRUE(profile->getIsCollectedDecoration(102));
    EXPECT_EQ(openBox(GameView::BOX_CHANGE_AVATAR), nullptr);
}

TEST_F(ChangeAvatarBoxTest, ConfirmingAnotherFigureBuildsANewAvatar) {
    press(seek(box, "check_girl"));
    press(itemIn(box, "point3"));
    // Gives firstname[0] + secondname[1].
    script({0, 1});
    press(seek(box, "btn_random"));
    const std::string name = Configures::userNames->firstname[0] + Configures::userNames->secondname[1];
    EXPECT_EQ(box->getNameField()->text(), name);
    press(seek(box, "btn_sure"));
    ASSERT_NE(user().getProfile(), nullptr);
    // The third slot of the other gender is index 2 of its configured figures.
    EXPECT_EQ(user().getProfile()->getCfgId(), startIds(2)[2]);
    EXPECT_EQ(user().getProfile()->getName(), name);
    EXPECT_EQ(openBox(GameView::BOX_CHANGE_AVATAR), nullptr);
}

TEST_F(ChangeAvatarBoxTest, BackClosesWithoutAChange) {
    // Both a new figure and a new name are pending, and going back must drop the two.
    press(itemIn(box, "point2"));
    box->setName("Zed");
    press(seek(box, "btn_back"));
    EXPECT_EQ(openBox(GameView::BOX_CHANGE_AVATAR), nullptr);
    EXPECT_EQ(user().getProfile(), profile);
    EXPECT_EQ(profile->getName(), "Ada");
    EXPECT_EQ(profile->getCfgId(), startIds(1)[1]);
}

TEST_F(ChangeAvatarBoxTest, WithoutTheTutorialTheBoxKeepsItsFiguresAndName) {
    const std::vector<int> before = cfgIds(box);
    // Stands in until the end of the test and offers neither figures nor names, so the presses
    // below must leave the box as it was.
    AvatarChoicesPort::Scoped none(std::make_unique<NullAvatarChoices>());
    press(seek(box, "check_girl"));
    EXPECT_EQ(cfgIds(box), before);
    EXPECT_EQ(residentIn(box, "point1"), profile);
    script({0, 1});
    press(seek(box, "btn_random"));
    EXPECT_EQ(box->getNameField()->text(), "Ada");
    EXPECT_EQ(box->getEditedName(), "Ada");
}

TEST_F(AvatarBoxTest, TheBoxesAreRegistered) {
    for (int type : {GameView::BOX_CHANGE_DRESS, GameView::BOX_SELECT_AVATAR, GameView::BOX_CHANGE_AVATAR})
        EXPECT_NE(BoxRegistry::find(type), nullptr) << type;
    EXPECT_EQ(show<SelectAvatarBox>(GameView::BOX_SELECT_AVATAR)->getRoot()->isVisible(), true);
    BoxViewBase* box = openBox(GameView::BOX_SELECT_AVATAR);
    EXPECT_FALSE(shown(box, "btn_back")) << "a new player has nothing to go back to";
    engine::Node* bg = seek(box, "bg");
    const engine::Size window = engine::Director::instance().windowSize();
    // The picture is stretched, so its size counts only together with its scale.
    EXPECT_FLOAT_EQ(bg->contentSize().width * bg->scaleX(), window.width) << "the background covers the window";
    EXPECT_FLOAT_EQ(bg->contentSize().height * bg->scaleY(), window.height);
}

}  // namespace

// A rename is capped at the new player's limit; the box stays open with the name kept.
TEST_F(ChangeAvatarBoxTest, ARenameLongerThanANewNameIsRefused) {
    // One byte over the limit; the test ends with a name of exactly the limit, which must pass.
    box->setName(std::string(UserInfo::kMaxNameBytes + 1, 'a'));
    press(seek(box, "btn_sure"));
    EXPECT_EQ(profile->getName(), "Ada");
    EXPECT_EQ(user().getProfile(), profile);
    EXPECT_EQ(notice(), cfgAt(Configures::infos, InfoKey(10049)));
    EXPECT_NE(openBox(GameView::BOX_CHANGE_AVATAR), nullptr);
    // Closes the notice, so that the second attempt starts with none open.
    press(seek(GameView::getInstance()->getBoxByType(GameView::BOX_CONFIRM), "btn_sure"));
    ASSERT_EQ(notice(), "");

    const std::string longest(UserInfo::kMaxNameBytes, 'b');
    box->setName(longest);
    press(seek(box, "btn_sure"));
    EXPECT_EQ(profile->getName(), longest);
}
