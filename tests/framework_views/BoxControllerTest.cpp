/*
 * Drives BoxController with registered test boxes and checks which arguments reach a box, when the
 * tutorial is asked and which box an answer closes. The fixture sets up the views, records the
 * tutorial checks and offers helpers that find and tap the buttons of a confirm box. The tests
 * open boxes through the controller and read the effect from GameView's list of open boxes, its
 * top box and the recorded checks. Answers come either from a tap or from a direct call of the
 * box's click handler.
 */
#include "ViewsFixture.h"

#include <gmock/gmock.h>

#include "engine/Input.h"
#include "framework/BoxController.h"
#include "framework/ConfirmBoxView.h"
#include "framework/GameView.h"
#include "tests/common/RecordingTutorial.h"
#include "TestBoxes.h"

namespace {

class BoxControllerTest : public ViewsTest {
protected:
    // The base set-up comes first, since registering the views and fetching GameView build on it.
    void SetUp() override {
        ViewsTest::SetUp();
        registerTestViews();
        view = GameView::getInstance();
        tutorial = recordTutorial(record);
    }
    // Ends the tutorial before the base tears down, the reverse of the set-up order. A test may
    // have ended it already; resetting an empty unique_ptr does nothing.
    void TearDown() override {
        tutorial.reset();
        ViewsTest::TearDown();
    }
    // Gives null when no box is open and also when the top box is of another type.
    ConfirmBoxView* topConfirm() const { return dynamic_cast<ConfirmBoxView*>(view->getTopBox()); }
    // Presses a button of the top box the way a finger does.
    static void press(engine::Node* button) {
        // Takes the middle of the button in its own coordinates and turns it into world
        // coordinates for the tap: a button of 100 by 40 is hit at its local point 50, 20.
        engine::Vec2 p = button->toWorld({button->contentSize().width / 2, button->contentSize().height / 2});
        engine::Input::tap(p.x, p.y);
    }
    // Both panels have a button called btn_sure, so the name is looked up inside one panel. Only
    // the first letter of the panel counts: "one" picks the one-button panel, any other text the
    // two-button one.
    engine::Node* button(ConfirmBoxView* box, const char* panel, const char* name) const {
        engine::Node* holder = panel[0] == 'o' ? box->getOneBtnPanel() : box->getTwoBtnPanel();
        return engine::findByName(holder, name);
    }

    BoxController controller;
    GameView* view = nullptr;
    TutorialRecord record;
    // A reference to the list inside record, not a copy, so clearing it empties the record itself.
    std::vector<void*>& guideChecks = record.checks;
    // Declared after record and therefore destroyed before it. Held by pointer so that a test can
    // end the tutorial early.
    std::unique_ptr<TutorialPort::Scoped> tutorial;
};

TEST_F(BoxControllerTest, InitReportsReadyBeforeItReturns) {
    std::vector<int> codes;
    // The call-back writes to a local of the test, and the check follows at once, so init must
    // have called it exactly once, with 0, by the time it returns.
    controller.init([&](int code) { codes.push_back(code); });
    EXPECT_THAT(codes, testing::ElementsAre(0));
}

// showBox takes up to four untyped pointers, and the box type decides what they mean. Each row
// gives a type, the raw pointers and a check of the typed value made from them.
TEST_F(BoxControllerTest, EveryBoxTypeGetsExactlyItsArguments) {
    using namespace box_args;
    int id = 42, zero = 0;
    // Larger than 2^32, so a value cut to 32 bits on the way would show.
    std::uint64_t price = 12345678901ull;
    std::string text = "a text";
    BoxMaterials materials{{1001, 3}};
    std::vector<int> ints{3, 1, 2};
    int hits = 0;
    // The two call-backs add 1 and 10, so a total of 11 means each ran once; one of them run twice
    // would give 2 or 20.
    BoxCallback first = [&](void*) { hits += 1; };
    BoxCallback second = [&](void*) { hits += 10; };
    char cText[] = "from C";
    // Each id has its own value, so a pointer read as the wrong kind of id shows in the number.
    int floorUid = 1000, shopUid = 2000, residentId = 3000;
    int* floor = &floorUid;
    int* shop = &shopUid;
    int* resident = &residentId;
    // Clears the count first, so that rows do not add up, and skips an empty call-back.
    auto calls = [&](const BoxCallback& a, const BoxCallback& b) {
        hits = 0;
        if (a) a(nullptr);
        if (b) b(nullptr);
        return hits;
    };

    struct Case {
        int type;
        void *a, *b, *c, *d;
        std::function<void(const BoxArgs&)> check;  // empty: plain showBox
    } cases[] =
        {
            {1001, floor, nullptr, nullptr, nullptr,
             [&](const BoxArgs& x) {
        EXPECT_EQ(std::get<Floor>(x).floorUid, 1000);
             }},
            {1002, &materials, &price, &first, &second,
             [&](const BoxArgs& x) {
        auto& m = std::get<Materials>(x);
        // The address is compared, not the content: the box gets the caller's own object, which
        // must outlive its use there.
        EXPECT_EQ(m.materials, &materials);
        EXPECT_EQ(m.value, price);
        EXPECT_EQ(calls(m.first, m.second), 11);
             }},
      {1003, nullptr, nullptr, nullptr, nullptr, nullptr},
      {1004, reinterpret_cast<void*>(3), nullptr, nullptr, nullptr,
       [&](const BoxArgs& x) { EXPECT_EQ(std::get<DecorateType>(x).type, 3) << "the pointer value itself"; }},
      {1005, floor, nullptr, nullptr, nullptr, [&](const BoxArgs& x) { EXPECT_EQ(std::get<Floor>(x).floorUid, 1000); }},
      {1006, &text, &first, &second, nullptr,
       [&](const BoxArgs& x) {
        auto& t = std::get<TextCallbacks>(x);
        EXPECT_EQ(t.text, "a text");
        EXPECT_EQ(calls(t.first, t.second), 11);
       }},
        {1007, &id, nullptr, nullptr, nullptr, [&](const BoxArgs& x) { EXPECT_EQ(std::get<Int>(x).value, 42); }},
        {1008, shop, &id, nullptr, nullptr,
         [&](const BoxArgs& x) {
        EXPECT_EQ(std::get<ShopPost>(x).shopUid, 2000);
        EXPECT_EQ(std::get<ShopPost>(x).post, 42);
         }},
        {1009, nullptr, nullptr, nullptr, nullptr, nullptr},
        {1010, resident, nullptr, nullptr, nullptr,
         [&](const BoxArgs& x) { EXPECT_EQ(std::get<Resident>(x).residentId, 3000); }},
        {1011, nullptr, nullptr, nullptr, nullptr, nullptr}, {1012, nullptr, nullptr, nullptr, nullptr, nullptr},
        {1013, nullptr, nullptr, nullptr, nullptr, nullptr}, {1014, nullptr, nullptr, nullptr, nullptr, nullptr},
        {1015, nullptr, nullptr, nullptr, nullptr, nullptr},
        {1016, shop, nullptr, nullptr, nullptr, [&](const BoxArgs& x) { EXPECT_EQ(std::get<Shop>(x).shopUid, 2000); }},
        {1017, nullptr, nullptr, nullptr, nullptr, nullptr}, {1018, nullptr, nullptr, nullptr, nullptr, nullptr},
        {1019, &id, &zero, nullptr, nullptr,
         [&](const BoxArgs& x) {
        // This row and the next swap the same two ints, which shows that a is the page and b the
        // flag: 42 and 0 give page 42 and false, 0 and 42 give page 0 and true.
        EXPECT_EQ(std::get<Store>(x).page, 42);
        EXPECT_FALSE(std::get<Store>(x).flag);
         }},
        {1019, &zero, &id, nullptr, nullptr,
         [&](const BoxArgs& x) {
        EXPECT_EQ(std::get<Store>(x).page, 0);
        EXPECT_TRUE(std::get<Store>(x).flag) << "the int at b is not 0";
         }},
        {1020, nullptr, nullptr, nullptr, nullptr, nullptr}, {1021, nullptr, nullptr, nullptr, nullptr, nullptr},
        {1022, nullptr, nullptr, nullptr, nullptr, nullptr},
        {1023, &first, &second, nullptr, nullptr,
         [&](const BoxArgs& x) { EXPECT_EQ(calls(std::get<Callbacks>(x).first, std::get<Callbacks>(x).second), 11); }},
        {1024, &id, nullptr, nullptr, nullptr, [&](const BoxArgs& x) { EXPECT_EQ(std::get<Int>(x).value, 42); }},
        {1025, nullptr, nullptr, nullptr, nullptr, nullptr}, {1026, nullptr, nullptr, nullptr, nullptr, nullptr},
        {1028, nullptr, nullptr, nullptr, nullptr, nullptr},
        {1029, cText, &second, &first, nullptr,
         [&](const BoxArgs& x) {
        auto& t = std::get<TextCallbacks>(x);
        EXPECT_EQ(t.text, "from C");
        // The helper calls would give 11 in either order, so the first call-back is run alone. The
        // row passes the one worth 10 first, and 10 is what must come out.
        hits = 0;
        t.first(nullptr);
        EXPECT_EQ(hits, 10);
         }},
        {1030, &id, nullptr, nullptr, nullptr, [&](const BoxArgs& x) { EXPECT_FALSE(std::get<Flag>(x).value); }},
        {1031, &id, nullptr, nullptr, nullptr, [&](const BoxArgs& x) { EXPECT_EQ(std::get<Int>(x).value, 42); }},
        {1032, floor, nullptr, nullptr, nullptr,
         [&](const BoxArgs& x) { EXPECT_EQ(std::get<Floor>(x).floorUid, 1000); }},
        {1033, nullptr, nullptr, nullptr, nullptr, nullptr},
        {1034, &materials, &first, nullptr, nullptr,
         [&](const BoxArgs& x) {
        EXPECT_EQ(std::get<MaterialsCallback>(x).materials, &materials);
        EXPECT_EQ(calls(std::get<MaterialsCallback>(x).callback, nullptr), 1);
         }},
        {1035, nullptr, nullptr, nullptr, nullptr, nullptr}, {1036, nullptr, nullptr, nullptr, nullptr, nullptr},
        {1037, &ints, nullptr, nullptr, nullptr,
         [&](const BoxArgs& x) { EXPECT_THAT(std::get<Ints>(x).values, testing::ElementsAre(3, 1, 2)); }},
        {1038, nullptr, nullptr, nullptr, nullptr, nullptr}, {1039, nullptr, nullptr, nullptr, nullptr, nullptr},
        {1040, nullptr, nullptr, nullptr, nullptr, nullptr}, {1041, nullptr, nullptr, nullptr, nullptr, nullptr},
        {1051, nullptr, nullptr, nullptr, nullptr, nullptr},
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The boxes stay open until the loop ends, so they pile up, and type 1019 is opened twice.
        auto* box = dynamic_cast<RecordingBox*>(
            controller.showBox(static_cast<GameView::enum_BoxType>(c.type), c.a, c.b, c.c, c.d));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        // A box must be shown in one way only: with typed arguments and no plain show, or with one
        // plain show and no typed arguments.
        if (c.check) {
            EXPECT_EQ(box->plainShows, 0);
            ASSERT_TRUE(box->typed.has_value());
            c.check(*box->typed);
        } else {
            EXPECT_EQ(box->plainShows, 1);
            EXPECT_FALSE(box->typed.has_value());
        }
    }
    controller.closeAllBox();
}

TEST_F(BoxControllerTest, BoxesThatAreDrivenElsewhereAreOnlyCreated) {
    for (int type : {1000, 1027, 1050}) {
        // An argument is passed on purpose, to show that it does not make the box appear.
        BoxViewBase* box = controller.showBox(static_cast<GameView::enum_BoxType>(type), &type);
        ASSERT_NE(box, nullptr) << type;
        EXPECT_FALSE(box->isVisible()) << type;
        // The cast may fail, as a box of these types need not be a recording one; the counts are
        // checked where there are any.
        if (auto* rec = dynamic_cast<RecordingBox*>(box)) {
            EXPECT_EQ(rec->plainShows, 0);
            EXPECT_FALSE(rec->typed.has_value());
        }
    }
    EXPECT_FALSE(view->getTopLayer()->isVisible()) << "1027 hides the top layer";
    // No box comes from this type, and the caller gets null.
    EXPECT_EQ(controller.showBox(static_cast<GameView::enum_BoxType>(1045)), nullptr);
    EXPECT_TRUE(guideChecks.empty());
}

// A typed box left hidden would stay in the open list, where the tutorial takes it for the top box.
TEST_F(BoxControllerTest, ABoxThatDoesNotTakeItsArgumentsIsRemovedAndTheCallAnswersNull) {
    int floor = 0, page = 1;
    std::string text = "t";
    // Three types whose arguments reach the box in typed form, so that each of them can be
    // refused.
    struct Case {
        GameView::enum_BoxType type;
        void* a;
    } cases[] = {{GameView::BOX_SHOP, &floor},
                 {static_cast<GameView::enum_BoxType>(1019), &page},
                 {static_cast<GameView::enum_BoxType>(1006), &text}};
    // A static switch that acts on all recording boxes, so it must be off again before the last
    // part, where a box has to take its arguments.
    RecordingBox::refuseTyped = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        // A new capture for each round, so the count of 1 covers this call alone.
        engine::test::LogCapture log;
        EXPECT_EQ(controller.showBox(c.type, c.a), nullptr);
        EXPECT_TRUE(view->getBoxList().empty());
        EXPECT_EQ(view->getTopBox(), nullptr);
        EXPECT_EQ(log.count("did not take its arguments"), 1u);
    }
    RecordingBox::refuseTyped = false;
    EXPECT_TRUE(guideChecks.empty()) << "no box opened, nothing for the tutorial to check";
    frames(1);
    // The same type that was refused before now opens and is the only box in the list, so the
    // refusals left nothing behind.
    ASSERT_NE(controller.showBox(GameView::BOX_SHOP, &floor), nullptr);
    EXPECT_EQ(view->getBoxList().size(), 1u);
    controller.closeAllBox();
}

TEST_F(BoxControllerTest, TheTutorialIsAskedAfterTheBoxesItWaitsFor) {
    int floor = 0;
    controller.showBox(GameView::BOX_SHOP, &floor);
    // The check carries the pointer passed to showBox, here the address of floor.
    EXPECT_THAT(guideChecks, testing::ElementsAre(&floor));
    controller.showBox(GameView::BOX_HOUSE, &floor);
    controller.showBox(GameView::BOX_DECORATING_TYPE, &floor);
    controller.showBox(GameView::BOX_DECORATING, reinterpret_cast<void*>(2));
    // Shop and house pass their floor on. The two decorating types ask with null, although one was
    // given the address of floor and the other the value 2.
    EXPECT_THAT(guideChecks, testing::ElementsAre(&floor, &floor, nullptr, nullptr));
    guideChecks.clear();
    // For this type the question comes on closing: opening records nothing, and closeBox then
    // records one check with null.
    BoxViewBase* list = controller.showBox(GameView::BOX_RESIDENT_LIST);
    EXPECT_TRUE(guideChecks.empty());
    controller.closeBox(list);
    EXPECT_THAT(guideChecks, testing::ElementsAre(nullptr));
    EXPECT_EQ(view->getBoxByType(GameView::BOX_RESIDENT_LIST), nullptr);

    tutorial.reset();  // no tutorial
    // Closing must also work when there is no tutorial to ask.
    controller.closeAllBox();
    EXPECT_TRUE(view->getBoxList().empty());
}

TEST_F(BoxControllerTest, AFreshConfirmBoxShowsPlaceholdersUntilShown) {
    // Made through GameView directly, so the controller's part, closing the box after an answer,
    // is not in play.
    auto* box = dynamic_cast<ConfirmBoxView*>(view->createBoxView(GameView::BOX_CONFIRM, GameView::BOX_ZORDER_NORMAL));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTextLabel()->text(), "##################");
    EXPECT_EQ(box->getCloseBtn(), nullptr);
    EXPECT_EQ(box->getTimerId(), 0);
    int oks = 0;
    // With one call-back the box shows the one-button panel. The form with a third argument, even
    // a null one, switches the same box to the two-button panel.
    box->showBox("notice", [&](void*) {
        ++oks;
        return true;
    });
    EXPECT_TRUE(box->getOneBtnPanel()->isVisible());
    EXPECT_FALSE(box->getTwoBtnPanel()->isVisible());
    press(button(box, "one", "btn_sure"));
    box->showBox(
        "confirm",
        [&](void*) {
        ++oks;
        return true;
        },
        nullptr);
    EXPECT_FALSE(box->getOneBtnPanel()->isVisible());
    EXPECT_TRUE(box->getTwoBtnPanel()->isVisible());
    press(button(box, "two", "btn_sure"));
    EXPECT_EQ(oks, 2) << "both OK buttons reach the OK call-back; the box alone closes nothing";
    // The cancel call-back is null here, so the press has nothing to call and must leave the box
    // as it is.
    press(button(box, "two", "btn_cancel"));
    EXPECT_EQ(view->getTopBox(), box);
}

TEST_F(BoxControllerTest, ConfirmBoxesCloseOnTheirOwnTagWhenTheAnswerIsTrue) {
    std::vector<std::string> answers;
    // The answer of a call-back decides about its box: true closes it, false keeps it open. The
    // second box says false to OK and true to cancel, so both cases are met.
    controller.showConfirmView(
        "first",
        [&](void*) {
        answers.push_back("ok 1");
        return true;
        },
        [&](void*) {
        answers.push_back("cancel 1");
        return true;
    });
    ConfirmBoxView* first = topConfirm();
    ASSERT_NE(first, nullptr);
    controller.showConfirmView(
        "second",
        [&](void*) {
        answers.push_back("ok 2");
        return false;
        },
        [&](void*) {
        answers.push_back("cancel 2");
        return true;
    });
    ConfirmBoxView* second = topConfirm();
    ASSERT_NE(second, first);
    // Kept as a number, because the first box is closed below and its pointer should not be used
    // after that.
    const int firstTag = first->getBoxTag();
    // Tags count up by one for each box, so they tell two boxes of the same type apart.
    EXPECT_EQ(second->getBoxTag(), first->getBoxTag() + 1);
    EXPECT_EQ(second->getTextLabel()->text(), "second");
    EXPECT_TRUE(second->isVisible());

    press(button(second, "two", "btn_sure"));
    EXPECT_EQ(view->getTopBox(), second) << "false keeps the box open";
    guideChecks.clear();
    // Calls the handler directly, with the same answer as the tap before. The box stays open, so
    // the tutorial is not asked.
    second->onOkClick(nullptr);
    EXPECT_TRUE(guideChecks.empty());

    // Pressing the first box's OK closes the first, even under the second.
    first->onOkClick(nullptr);
    EXPECT_EQ(view->getBoxByTag(firstTag), nullptr);
    EXPECT_EQ(view->getBoxList().size(), 1u);
    EXPECT_EQ(view->getTopBox(), second);
    EXPECT_THAT(guideChecks, testing::ElementsAre(nullptr));

    press(button(second, "two", "btn_cancel"));
    frames(1);
    EXPECT_TRUE(view->getBoxList().empty());
    // "ok 2" comes twice, once from the tap and once from the direct call; "cancel 1" is missing
    // because the first box was closed by its OK.
    EXPECT_THAT(answers, testing::ElementsAre("ok 2", "ok 2", "ok 1", "cancel 2"));
}

TEST_F(BoxControllerTest, NoticeWithoutACallBackClosesAndALateAnswerClosesNothing) {
    // Without a call-back there is nobody to say false, so the press closes the box.
    controller.showNoticeView("gone", nullptr);
    ConfirmBoxView* notice = topConfirm();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->getOneBtnPanel()->isVisible());
    press(button(notice, "one", "btn_sure"));
    EXPECT_TRUE(view->getBoxList().empty());

    int late = 0;
    controller.showNoticeView("late", [&](void*) {
        ++late;
        return true;
    });
    ConfirmBoxView* box = topConfirm();
    // Holds the box in memory after removeAllBox, so that the late call on it below is valid.
    engine::Retained<ConfirmBoxView> keep(box);
    BoxViewBase* other = controller.showBox(GameView::BOX_BAG);
    view->removeAllBox();
    // Opened after the removal, so it is the box that a careless close of the top box would hit.
    BoxViewBase* after = controller.showBox(GameView::BOX_BAG);
    // The box is no longer in the list. Its call-back still runs and answers true, but there is no
    // box left to close for it.
    box->onOkClick(nullptr);
    EXPECT_EQ(late, 1) << "the caller still hears the answer";
    EXPECT_EQ(view->getTopBox(), after) << "and nothing else is closed";
    (void)other;
}

// A call-back the caller keeps is copied, not taken: the caller may hand it to the next box too.
// Its captured state (more than fits in the function's own room) reaches the box's answer.
TEST_F(BoxControllerTest, ACallBackTheCallerKeepsIsCopiedIntoEachBox) {
    std::vector<std::string> answers;
    const std::string who(64, 'w');
    // The text is captured by value, so each copy of the call-back carries its own; the list is
    // captured by reference, so all copies add to the same one.
    BoxController::ButtonCallback kept = [&answers, who](void*) {
        answers.push_back(who);
        return true;
    };
    controller.showNoticeView("notice", kept);
    // A call-back that had been moved into the box could be empty by now.
    ASSERT_TRUE(kept);
    ConfirmBoxView* notice = topConfirm();
    ASSERT_NE(notice, nullptr);
    // The same call-back serves as OK and as cancel, so this one call needs two copies.
    controller.showConfirmView("confirm", kept, kept);
    ASSERT_TRUE(kept);
    ConfirmBoxView* confirm = topConfirm();
    ASSERT_NE(confirm, notice);
    // Cancel is pressed here and OK on the notice, so one copy from each box is run. The confirm
    // box lies on top and is answered first.
    press(button(confirm, "two", "btn_cancel"));
    press(button(notice, "one", "btn_sure"));
    frames(1);
    EXPECT_TRUE(view->getBoxList().empty());
    EXPECT_THAT(answers, testing::ElementsAre(who, who));
}

TEST_F(BoxControllerTest, WithoutItsLayoutTheConfirmBoxOpensNothing) {
    privateOnly();
    expectedErrors = 2;  // the engine counts the missing layout each time
    engine::test::LogCapture log;
    // The counter is static and runs on from earlier tests, so the test compares with its starting
    // value and not with a fixed number.
    int tag = BoxController::m_sBoxTag;
    controller.showConfirmView("x", nullptr, nullptr);
    controller.showNoticeView("y", nullptr);
    EXPECT_TRUE(view->getBoxList().empty());
    // A tag is used up even when the box cannot be opened: two failed calls move the counter by 2.
    // Tags can therefore have gaps.
    EXPECT_EQ(BoxController::m_sBoxTag, tag + 2);
    EXPECT_TRUE(log.contains("confirm box cannot be opened"));
    EXPECT_TRUE(log.contains("notice box cannot be opened"));
}

}  // namespace
