/*
 * Drives SocialController through login, logout, a change of account and the pay log. The fixture
 * puts in account components that record their calls, and the tests themselves make the calls with
 * which such a component would answer. Effects are read from those records, the numbers given to
 * init's callback, the waiting box's count, the confirm boxes and the buttons of the login scene.
 * For init and logout, whether offerQQ ran before decides which login is used, and sceneLoaded has
 * to follow a change of scene before its buttons are compared.
 */
#include "SocialFixture.h"

#include <gmock/gmock.h>

#include <fstream>
#include <memory>
#include <set>

#include "config/CommerceCfg.h"
#include "engine/HttpClient.h"
#include "framework/BoxController.h"
#include "framework/ConfirmBoxView.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/SceneController.h"
#include "framework/SceneViewBase.h"
#include "framework/TimerManager.h"
#include "framework/WaitingBox.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/MobileQQCenter.h"
#include "kit/UserCenter.h"
#include "netkit/WeakClient.h"
#include "player/UserInfo.h"
#include "social/SocialController.h"
#include "social/views/LoginSceneView.h"
#include "social/views/SocialViewFind.h"
#include "tests/netkit/LoopbackServer.h"
#include "tests/common/OfferedQQCenter.h"
#include "tower/BuildingInfo.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The channel's account login, offered or not.
class RecordingUserCenter : public QD::UserCenter {
public:
    void showLogin() override { calls.push_back("showLogin"); }
    void loginout() override { calls.push_back("loginout"); }
    bool isLogin() override { return false; }
    bool isSupport() override { return supported; }
    std::string getUserMarketId() override { return {}; }
    bool supported = true;
    std::vector<std::string> calls;
};

class SocialLoginTest : public SocialFixture {
protected:
    // The base runs first because it resets the engine and sets the search paths, which are
    // replaced below by a list that keeps the writable folder in front and adds the images.
    void SetUp() override {
        SocialFixture::SetUp();
        GameView::registerScene(GameView::SCENE_LOGIN, [] { return LoginSceneView::create(); });
        const std::string data = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en/";
        engine::Files::instance().setSearchPaths({(dir / "writable").string() + "/", data + "ui/", data});
        controllers.create(Controllers::box);
        controllers.create(Controllers::scene);
        UserCenterJavaStdImpl::resetInstance();  // the default one an earlier call made
        fakes.set(QD::UserCenter::INSTANCE, &userCenter);
        fakes.set(Controllers::social, &social);
    }
    // The fakes go first, as they point at members of this fixture. The static QQ pointer is
    // cleared before its object is deleted, so that nothing running later, such as the destructor
    // of the member social, can reach a deleted centre through it. The base comes last because it
    // removes the folder and resets the engine.
    void TearDown() override {
        fakes.clear();
        if (MobileQQCenter::m_sInstance == qq) MobileQQCenter::m_sInstance = nullptr;
        delete qq;
        controllers.clear();
        GameView::destroyInstance();
        WaitingBox::destroyInstance();
        SocialFixture::TearDown();
    }
    void offerQQ() {
        // The default centre some earlier call made is replaced, not leaked.
        delete MobileQQCenter::m_sInstance;
        qq = new OfferedQQCenter();
        MobileQQCenter::m_sInstance = qq;
    }
    // The login scene reports loaded, and the group of buttons it shows then is kept (-1: none).
    void sceneLoaded() {
        GameView::getInstance()->getCurScene()->onLoadComplete();
        groups.push_back(shownGroup());
    }
    static int shownGroup() {
        auto* login = dynamic_cast<LoginSceneView*>(GameView::getInstance()->getCurScene());
        if (!login || !login->getLayout()) return -1;
        // A set folds the buttons of one group into one entry: size 1 means a single group is on
        // show, while none or a mix of two gives -1, the same as no login scene or no layout.
        std::set<int> shown;
        for (const auto& row : LoginSceneView::buttons()) {
            engine::Node* button = socialviews::seek(login->getLayout(), row.name);
            if (button && button->isVisible()) shown.insert(row.group);
        }
        return shown.size() == 1 ? *shown.begin() : -1;
    }
    int waiting() const { return GameView::getInstance()->getWaittingBox()->getCount(); }
    // Boxes of other kinds are skipped, and a confirm box without a label gives "?" so that it
    // still counts in a comparison.
    std::vector<std::string> notices() const {
        std::vector<std::string> out;
        for (BoxViewBase* box : GameView::getInstance()->getBoxList())
            if (auto* c = dynamic_cast<ConfirmBoxView*>(box))
                out.push_back(c->getTextLabel() ? c->getTextLabel()->text() : "?");
        return out;
    }
    // Null when no confirm box is on top, so a test must have opened one before it calls through
    // the result.
    ConfirmBoxView* topConfirm() const { return dynamic_cast<ConfirmBoxView*>(GameView::getInstance()->getTopBox()); }
    static std::string text(int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); }

    SocialController social;
    RecordingUserCenter userCenter;
    OfferedQQCenter* qq = nullptr;
    // Collected over the whole test, so a later expectation repeats the earlier groups, as in 2, 2
    // after a second load.
    std::vector<int> groups;
    std::vector<int> reports;
};

TEST_F(SocialLoginTest, WithoutTheQQLoginTheStepReportsBeforeItReturns) {
    // Without a QQ centre init has nothing to wait for, so the 0 is reported without a single
    // frame being run.
    social.init([&](int r) { reports.push_back(r); });
    EXPECT_THAT(reports, ElementsAre(0));
    EXPECT_TRUE(GameView::getInstance()->getNormalImg()->isVisible());
    EXPECT_FALSE(social.isWaitingToStart());

    // A later login report changes nothing, and leaves the waiting box alone.
    GameView::getInstance()->getWaittingBox()->show();
    // The box shown just above brings the count to 1, so a close by this late report would be seen
    // as 0.
    social.onLogin("market-id");
    EXPECT_THAT(reports, ElementsAre(0));
    EXPECT_EQ(waiting(), 1);
    social.clickLoginWithVisitor();
    EXPECT_THAT(reports, ElementsAre(0));
}

TEST_F(SocialLoginTest, AFailedAutomaticQQLoginShowsTheButtonsAndTheFirstGameNoticeOnce) {
    offerQQ();
    social.init([&](int r) { reports.push_back(r); });
    EXPECT_THAT(reports, IsEmpty()) << "the chain waits for the login";
    EXPECT_THAT(qq->calls, ElementsAre("autoAuth"));
    EXPECT_EQ(waiting(), 1);

    // The answer to autoAuth. A failure gives back the wait and leads to the login scene, but
    // init's callback isn't called yet.
    social.onQQAutoAuth(false, "");
    EXPECT_EQ(waiting(), 0);
    sceneLoaded();
    EXPECT_THAT(groups, ElementsAre(2));
    EXPECT_THAT(notices(), ElementsAre(text(SocialController::kFirstGameText)));
    GameView::getInstance()->removeAllBox();

    // Cancelled: the buttons again, without the notice.
    social.clickLoginWithVisitor();
    EXPECT_EQ(waiting(), 1);
    social.onQQLoginCancel();
    EXPECT_EQ(waiting(), 0);
    sceneLoaded();
    EXPECT_THAT(groups, ElementsAre(2, 2));
    EXPECT_THAT(notices(), IsEmpty());

    social.clickLoginWithVisitor();
    // A finished login is what ends init's wait: 0 is reported once, after a failure and a cancel
    // that reported nothing.
    social.onQQLogin("visitor");
    EXPECT_THAT(reports, ElementsAre(0));
    EXPECT_EQ(waiting(), 0);
    EXPECT_THAT(qq->calls, ElementsAre("autoAuth", "showLogin 2", "showLogin 2"));
}

// The QQ component outlives the controllers: a logout's deleted controller is no longer its
// listener, and the one that goes leaves another's registration alone.
TEST_F(SocialLoginTest, ADeletedControllerIsNoLongerTheQQListener) {
    offerQQ();
    auto gone = std::make_unique<SocialController>();
    gone->init([](int) {});
    ASSERT_EQ(qq->getListener(), gone.get());
    gone.reset();
    EXPECT_EQ(qq->getListener(), nullptr);
    social.init([&](int r) { reports.push_back(r); });
    ASSERT_EQ(qq->getListener(), &social);
    // This controller never ran init, so its end must not clear the listener, which is social.
    std::make_unique<SocialController>().reset();
    EXPECT_EQ(qq->getListener(), &social);
    while (waiting() > 0) GameView::getInstance()->getWaittingBox()->close();
}

TEST_F(SocialLoginTest, TheLoginKindsAskTheirComponents) {
    offerQQ();
    // The recorded number tells the kinds apart: true gives 0, false gives 1 and the visitor login
    // gives 2.
    social.clickLoginWithQQAccount(true);
    social.clickLoginWithQQAccount(false);
    social.clickLoginWithQQVistor();
    EXPECT_THAT(qq->calls, ElementsAre("showLogin 0", "showLogin 1", "showLogin 2"));

    social.clickLoginWithThirdPartyAccount();
    EXPECT_THAT(userCenter.calls, ElementsAre("showLogin"));
    // The logins above may have left waits of their own, so the cancel is measured as a
    // difference: it gives back exactly one.
    const int shown = waiting();
    social.onLoginCancel();
    EXPECT_EQ(waiting(), shown - 1);

    userCenter.supported = false;
    GameView::getInstance()->removeAllBox();
    social.clickLoginWithThirdPartyAccount();
    EXPECT_THAT(notices(), ElementsAre(text(SocialController::kLoginUnsupportedText)));
    EXPECT_THAT(userCenter.calls, ElementsAre("showLogin"));
}

TEST_F(SocialLoginTest, LogoutAsksFirstThenLogsOutOfThePlatformsLogin) {
    social.clickLogout();
    ASSERT_THAT(notices(), ElementsAre(text(SocialController::kLogoutText)));
    topConfirm()->onCancelClick(nullptr);
    EXPECT_THAT(userCenter.calls, IsEmpty());
    social.clickLogout();
    topConfirm()->onOkClick(nullptr);
    EXPECT_THAT(userCenter.calls, ElementsAre("loginout"));
    EXPECT_THAT(notices(), IsEmpty());

    // The channel's logout report shows the start button.
    social.onLogout();
    sceneLoaded();
    EXPECT_THAT(groups, ElementsAre(1));

    // Once the QQ centre is offered, logout goes there alone: the channel's list keeps its one
    // entry from the first half.
    offerQQ();
    social.clickLogout();
    topConfirm()->onOkClick(nullptr);
    EXPECT_THAT(qq->calls, ElementsAre("loginout"));
    EXPECT_THAT(userCenter.calls, ElementsAre("loginout"));
}

TEST_F(SocialLoginTest, ChangingTheAccountAsksFirstThenDropsTheRequestsAndLogsOutOfTheChannel) {
    const std::string saveFile = writable("qv.t1");
    std::ofstream(saveFile, std::ios::binary) << "kept";
    int replies = 0;
    // No frame has run yet, so the request is still open and holds one wait, which a cancelled
    // change of account must leave and a confirmed one must give back.
    social.requestServer(
        "friends.getFriendsSnapshot", rapidjson::Document(rapidjson::kObjectType),
        [&](int, rapidjson::Document*) { ++replies; }, true);
    ASSERT_EQ(waiting(), 1);
    const int generation = WeakClient::getInstance()->getGeneration();

    social.clickChangeAccount();
    ASSERT_THAT(notices(), ElementsAre(text(SocialController::kChangeAccountText)));
    topConfirm()->onCancelClick(nullptr);
    EXPECT_THAT(userCenter.calls, IsEmpty());
    EXPECT_EQ(waiting(), 1);
    EXPECT_EQ(WeakClient::getInstance()->getGeneration(), generation);

    social.clickChangeAccount();
    topConfirm()->onOkClick(nullptr);
    EXPECT_THAT(notices(), IsEmpty());
    EXPECT_THAT(userCenter.calls, ElementsAre("loginout"));
    EXPECT_EQ(waiting(), 0) << "the dropped request's wait is given back";
    EXPECT_GT(WeakClient::getInstance()->getGeneration(), generation);
    // A reply that had survived would get its chance to arrive in these frames; without them the
    // zero would prove little.
    engine::test::runFrames(3);
    EXPECT_EQ(replies, 0) << "the request of the old account is dropped";
    EXPECT_TRUE(std::filesystem::exists(saveFile)) << "the save stays on the device";

    social.onLogout();
    sceneLoaded();
    EXPECT_THAT(groups, ElementsAre(1));
}

TEST_F(SocialLoginTest, ThePayLogCarriesThePurchaseInItsQuery) {
    auto save = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    ASSERT_TRUE(Models::init(*save));
    // In the query uid, floornum and coin come from the loaded models and money from the point's
    // cost, while the arguments 30 and 60 become diamond and get_diamond.
    Models::user->setUId(4321);
    IAPPointCfg point;
    point.cost = 6;
    QD::MarketChannelConfMgr::getInstance()->clear();
    EXPECT_EQ(SocialController::payLogQuery(point, 30, 60),
              "uid=4321&money=6.000000&market=dev&floornum=4&coin=1000&diamond=30&get_diamond=60");
    // A channel name cannot add pairs of its own.
    QD::MarketChannelConfMgr::getInstance()->setConfig("market.channel.name", "a&uid=1");
    EXPECT_THAT(SocialController::payLogQuery(point, 0, 0), ::testing::HasSubstr("market=a%26uid%3D1&floornum"));
    QD::MarketChannelConfMgr::getInstance()->clear();

    netkit_test::LoopbackServer stats;
    std::string path, query, contentType;
    stats.http().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        path = req.path;
        // Cut from the raw target after the question mark, because parsed parameters are already
        // decoded and would not show the text as it was sent.
        query = req.target.substr(req.target.find('?') + 1);
        contentType = req.get_header_value("Content-Type");
        res.set_content("ok", "text/plain");
    });
    stats.start();
    // payLogBase gives a reference to a shared value, so the old one is kept and put back right
    // after the call; the upload has to read it before it returns.
    const std::string base = SocialController::payLogBase();
    SocialController::payLogBase() = stats.url("");
    social.uploadPayLog(point, 30, 60);
    SocialController::payLogBase() = base;
    // The upload returns before the answer is in. The handler fills path, query and contentType,
    // so they are compared only once no request is in flight.
    ASSERT_TRUE(engine::test::pumpUntil([] { return engine::HttpClient::instance().inFlight() == 0; }, 10));
    EXPECT_EQ(path, "/zeph3/zeph3_stat.php");
    EXPECT_EQ(query, "uid=4321&money=6.000000&market=dev&floornum=4&coin=1000&diamond=30&get_diamond=60");
    EXPECT_EQ(contentType, "application/json; charset=utf-8");
}

}  // namespace
