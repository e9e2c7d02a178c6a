/*
 * Checks the payment channel chooser, a single shared box that sits on the running scene.
 * showBox() builds the panel and stores a call-back, and a button press only reports a choice
 * through it; the box goes away when closeBox() is called. Because the instance is static, the
 * scene must exist first and the box must be closed between tests.
 */
#include "BoxesFixture.h"
#include "commerce/boxes/SelectPayChannelBox.h"

namespace {

class SelectPayChannelBoxTest : public BoxesTest {
protected:
    void SetUp() override {
        BoxesTest::SetUp();
        GameView::getInstance();  // the running scene the box joins
        ASSERT_NE(engine::Director::instance().runningScene(), nullptr);
    }
    void TearDown() override {
        // Drops the shared instance even when a test stopped early, so the next test does not
        // start with this one's box and call-back.
        SelectPayChannelBox::closeBox();
        BoxesTest::TearDown();
    }
};

}  // namespace

TEST_F(SelectPayChannelBoxTest, ButtonsReportTheirChoiceAndTheBoxStaysUntilClosed) {
    SelectPayChannelBox* box = SelectPayChannelBox::getInstance();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(SelectPayChannelBox::getInstance(), box) << "one instance";
    EXPECT_EQ(box->parent(), engine::Director::instance().runningScene());
    // The largest 32-bit int as draw order, so no sibling can have a higher one.
    EXPECT_EQ(box->z(), 2147483647);

    std::vector<SelectPayType> choices;
    box->showBox([&choices](SelectPayType type) { choices.push_back(type); });
    ASSERT_NE(box->getPanel(), nullptr);
    EXPECT_EQ(box->getPanel()->contentSize().width, 720);
    EXPECT_EQ(box->getPanel()->contentSize().height, 480);
    for (const char* name : {"Normal", "Weixin", "CloseButton"}) press(seek(box->getPanel(), name));
    EXPECT_EQ(choices, (std::vector<SelectPayType>{SelectPayType_Normal, SelectPayType_Weixin, SelectPayType_Closed}));
    EXPECT_TRUE(SelectPayChannelBox::hasInstance());

    // A second show replaces the call-back and the view; the old call-back hears nothing.
    std::vector<SelectPayType> later;
    box->showBox([&later](SelectPayType type) { later.push_back(type); });
    EXPECT_EQ(box->getPanel()->parent()->treeChildren().size(), 2u) << "dimming layer and one panel";
    press(seek(box->getPanel(), "Weixin"));
    EXPECT_EQ(later, (std::vector<SelectPayType>{SelectPayType_Weixin}));
    EXPECT_EQ(choices.size(), 3u);

    SelectPayChannelBox::closeBox();
    EXPECT_FALSE(SelectPayChannelBox::hasInstance());
    SelectPayChannelBox::closeBox();  // closing twice is harmless
    // hasInstance() turns false at once, but the object's destruction is only checked after a
    // frame has run.
    engine::test::runFrames(1);
    EXPECT_EQ(engine::Object::liveCount("SelectPayChannelBox"), 0u);
}

TEST_F(SelectPayChannelBoxTest, ChoiceMayCloseTheBoxFromItsCallBack) {
    SelectPayChannelBox* box = SelectPayChannelBox::getInstance();
    ASSERT_NE(box, nullptr);
    int calls = 0;
    box->showBox([&calls](SelectPayType) {
        ++calls;
        // Closes the box while its own button press is still being handled, so the object must
        // last until the handler returns. Afterwards the test uses only static calls, as the
        // pointer may no longer be valid.
        SelectPayChannelBox::closeBox();
    });
    press(seek(box->getPanel(), "Normal"));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(SelectPayChannelBox::hasInstance());
    engine::test::runFrames(1);
    EXPECT_EQ(engine::Object::liveCount("SelectPayChannelBox"), 0u);
}
