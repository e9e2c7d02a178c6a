/*
 * Opens the login scene through the controller and checks which buttons show, what a tap on them
 * does and how the layout fills the window. The scene starts with its buttons hidden; once it has
 * loaded, the controller asks for a group, and showBtn() later replaces one group with another.
 * Whether a tap started the game is read from the view's normal image, which the test hides
 * beforehand.
 */
#include "SocialViewsFixture.h"

#include "social/views/LoginSceneView.h"

class LoginSceneTest : public SocialViewsTest {
protected:
    LoginSceneView* openLogin() {
        social->initLoginButton();
        auto* login = dynamic_cast<LoginSceneView*>(GameView::getInstance()->getCurScene());
        // EXPECT, not ASSERT, because an ASSERT may not be used in a function that returns a
        // value; callers check for null themselves.
        EXPECT_NE(login, nullptr);
        return login;
    }
    static std::vector<std::string> visibleButtons(LoginSceneView* login) {
        std::vector<std::string> out;
        // Follows the order of the button table, so the expected lists must be written in that
        // order.
        for (const auto& row : LoginSceneView::buttons())
            if (shown(seek(login->getLayout(), row.name))) out.push_back(row.name);
        return out;
    }
};

TEST_F(LoginSceneTest, NoButtonShowsUntilTheControllerAsksAndThenOnlyItsGroup) {
    LoginSceneView* login = openLogin();
    ASSERT_NE(login, nullptr);
    ASSERT_NE(login->getLayout(), nullptr);
    EXPECT_TRUE(visibleButtons(login).empty()) << "before the scene has loaded";
    ASSERT_TRUE(pump([&] { return !visibleButtons(login).empty(); }));
    EXPECT_EQ(visibleButtons(login), (std::vector<std::string>{"btn_start"}));
    ASSERT_TRUE(pump([] { return !GameView::getInstance()->getBoxByType(GameView::BOX_LOADING); }));

    // A view no one has asked to show buttons yet: a tap where the visitor's button lies reaches
    // nobody.
    auto* bare = LoginSceneView::create();
    GameView::getInstance()->getTopLayer()->addChild(bare);
    bare->initView();
    // Hidden by hand so that it can serve as a signal: it must stay hidden after the taps that do
    // nothing and show after the visitor's button.
    GameView::getInstance()->setNormalImgVisible(false);
    press(seek(bare->getLayout(), "btn_tourist"));
    EXPECT_FALSE(GameView::getInstance()->getNormalImg()->isVisible());
    bare->removeFromParent();

    login->showBtn(LoginSceneView::BTN_LOGIN_CHOICE);
    EXPECT_EQ(visibleButtons(login), (std::vector<std::string>{"btn_weixin", "btn_qq", "btn_tourist"}));
    press(seek(login->getLayout(), "btn_qq"));
    EXPECT_FALSE(GameView::getInstance()->getNormalImg()->isVisible()) << "QQ starts nothing";
    press(seek(login->getLayout(), "btn_tourist"));
    EXPECT_TRUE(GameView::getInstance()->getNormalImg()->isVisible()) << "the visitor's game starts";

    login->showBtn(LoginSceneView::BTN_ACCOUNT);
    EXPECT_EQ(visibleButtons(login), (std::vector<std::string>{"btn_change", "btn_360"}));
}

TEST_F(LoginSceneTest, TheLayoutIsStretchedToTheWholeWindow) {
    LoginSceneView* login = openLogin();
    ASSERT_NE(login, nullptr);
    engine::Node* layout = login->getLayout();
    ASSERT_NE(layout, nullptr);
    const engine::Size size = layout->contentSize();
    // With equal aspects a uniform scale would reach both edges too, and the test could not tell
    // it from stretching.
    ASSERT_NE(size.width / size.height, 1080.0f / 1920.0f) << "the layout's aspect differs from the window's";
    const engine::Vec2 top = layout->toWorld({size.width, size.height});
    EXPECT_FLOAT_EQ(top.x, 1080);
    EXPECT_FLOAT_EQ(top.y, 1920);
    EXPECT_FLOAT_EQ(layout->toWorld({0, 0}).x, 0);
    EXPECT_FLOAT_EQ(layout->toWorld({0, 0}).y, 0);
}
