/*
 * Checks the kit services that sit between the game and Java by playing the Java side. Tests set
 * the synchronous answers, call a service, then read the recorded messages; in the other direction
 * they feed in events and watch listeners and call-backs. The services are singletons, and some
 * keep what Java told them, so a test that needs a second first use resets the instance and
 * fetches it again. Splash and payment delays are checked by running the engine's time to just
 * before and just after the expected moment.
 */
#include "StartupFixture.h"

#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "kit/ComponentManager.h"
#include "kit/SplashAgent.h"
#include "kit/StatsCollector.h"

#include <gmock/gmock.h>

#include <tuple>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// --- components ---------------------------------------------------------------------------------

class ComponentManagerTest : public StartupFixture {};

TEST_F(ComponentManagerTest, FirstUseFillsTheFourComponentsInOrderAndOnlyTheUserCentreActsOnLaunch) {
    // Set before the manager is first fetched, because filling the components already asks Java
    // for the channel name.
    java->setSyncAnswer("payChannelName", std::string("gp"));
    auto* manager = QD::ComponentManager::getInstance();
    EXPECT_THAT(manager->components(), ElementsAre(static_cast<QD::LifeCycle*>(PlatFormInfo::getInstance()),
                                                   static_cast<QD::LifeCycle*>(StatsCollector::getInstance()),
                                                   static_cast<QD::LifeCycle*>(QD::UserCenter::getInstance()),
                                                   static_cast<QD::LifeCycle*>(Pay::getInstance())));
    // Drops the messages sent while the components were made, so the next check sees those of the
    // launch event alone.
    java->clear();

    manager->applicationDidFinishLaunching();
    EXPECT_THAT(sentNames(Kind::Sync), ElementsAre("userCenterGetUid"));
    EXPECT_THAT(sentNames(Kind::Async), IsEmpty());

    java->clear();
    manager->applicationDidEnterBackground();
    manager->applicationWillEnterForeground();
    manager->applicationWillExit();
    EXPECT_TRUE(java->records().empty()) << "no component acts on the other events";

    manager->initPlugin();
    // Compares the whole text, so the spaces after the commas and the fixed invokeId 0 are part of
    // what is checked.
    EXPECT_THAT(java->texts(Kind::Async),
                ElementsAre(R"({"eventName":"componentSync","state":0, "data":{}, "invokeId":0})"));
}

// With the statistics collector added again the list holds five entries, the collector second and
// last. One removal takes the second place and leaves four, with the late entry still at the end;
// a removal of all equal entries would leave three.
TEST_F(ComponentManagerTest, RemoveTakesOnlyTheFirstOfADoubleEntry) {
    auto* manager = QD::ComponentManager::getInstance();
    QD::LifeCycle* stats = StatsCollector::getInstance();
    manager->addComponent(stats);
    ASSERT_EQ(manager->components().size(), 5u);
    manager->removeComponent(stats);
    EXPECT_THAT(manager->components(), ElementsAre(static_cast<QD::LifeCycle*>(PlatFormInfo::getInstance()),
                                                   static_cast<QD::LifeCycle*>(QD::UserCenter::getInstance()),
                                                   static_cast<QD::LifeCycle*>(Pay::getInstance()), stats));
    manager->removeComponent(reinterpret_cast<QD::LifeCycle*>(this));
    EXPECT_EQ(manager->components().size(), 4u) << "an absent component changes nothing";
}

// --- user centre --------------------------------------------------------------------------------

struct RecordingUserListener : UserCenterListener {
    std::vector<std::string> calls;
    // A start value no event delivers, so a login that never arrived differs from one with an
    // empty id.
    std::string idSeenOnLogin = "<unset>";
    void onInited(bool ok) override { calls.push_back(std::string("inited:") + (ok ? "1" : "0")); }
    void onLogin(std::string uid) override {
        // Reads the id from the centre rather than from the argument, which shows whether the
        // centre stored it before telling the listener.
        idSeenOnLogin = QD::UserCenter::getInstance()->getUserMarketId();
        calls.push_back("login:" + uid);
    }
    void onLoginCancel() override { calls.push_back("cancel"); }
    // Appends the id the centre holds at that moment. The expected "logout:" with nothing behind
    // it shows that the id was emptied before the call.
    void onLogout() override { calls.push_back("logout:" + QD::UserCenter::getInstance()->getUserMarketId()); }
    void onLoginError(std::string msg) override { calls.push_back("loginError:" + msg); }
    void onLogoutError(std::string msg) override { calls.push_back("logoutError:" + msg); }
};

// The listener is a member so that the pointer handed to the centre stays valid for the whole test
// body.
class UserCenterTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        center = QD::UserCenter::getInstance();
    }
    QD::UserCenter* center = nullptr;
    RecordingUserListener listener;
};

TEST_F(UserCenterTest, LaunchTakesJavasIdOrTheEmptyText) {
    java->setSyncAnswer("userCenterGetUid", std::string("m-77"));
    center->applicationDidFinishLaunching();
    EXPECT_EQ(center->getUserMarketId(), "m-77");

    // The second half needs a centre that has not launched yet. The fixture's pointer belongs to
    // the instance just reset, so from here on the centre is fetched anew.
    UserCenterJavaStdImpl::resetInstance();
    NativeInvoker::getInstance()->reset();
    java->setSyncAnswer("userCenterGetUid", std::nullopt);
    QD::UserCenter::getInstance()->applicationDidFinishLaunching();
    EXPECT_EQ(QD::UserCenter::getInstance()->getUserMarketId(), "");
}

TEST_F(UserCenterTest, EventsReachTheListenerWithTheIdAlreadyCurrentAndJavaGetsNoAnswer) {
    center->applicationDidFinishLaunching();
    center->setListener(&listener);
    // Forgets the launch messages; what is recorded after this comes from the events.
    java->clear();

    fromJava("userCenterOnLogin", R"({"uid":"u1"})");
    EXPECT_EQ(listener.idSeenOnLogin, "u1");
    EXPECT_EQ(center->getUserMarketId(), "u1");
    // Only the text "true" in lower case counts as success. The three messages give 1, then 0 for
    // "TRUE", then 0 for a JSON boolean, which is not a text.
    fromJava("userCenterOnInited", R"({"isSuccess":"true"})");
    fromJava("userCenterOnInited", R"({"isSuccess":"TRUE"})");
    fromJava("userCenterOnInited", R"({"isSuccess":true})");
    fromJava("userCenterOnLoginCancel", "{}");
    fromJava("userCenterOnLoginError", R"({"msg":"boom"})");
    // A missing member reads as the empty text, hence "logoutError:" here and "login:" for the
    // last event without a uid.
    fromJava("userCenterOnLogoutError", "{}");
    fromJava("userCenterOnLogout", "{}");
    EXPECT_EQ(center->getUserMarketId(), "");
    fromJava("userCenterOnLogin", "{}");

    EXPECT_THAT(listener.calls, ElementsAre("login:u1", "inited:1", "inited:0", "inited:0", "cancel", "loginError:boom",
                                            "logoutError:", "logout:", "login:"));
    // These events are one-way: Java gets no reply message for them.
    EXPECT_TRUE(java->texts(Kind::Answer).empty());
}

TEST_F(UserCenterTest, EventsWithoutAListenerOrWithoutDataAreSafe) {
    center->applicationDidFinishLaunching();
    // The id is stored even when nobody listens, so a listener set later can still ask the centre
    // for it.
    fromJava("userCenterOnLogin", R"({"uid":"u2"})");
    EXPECT_EQ(center->getUserMarketId(), "u2");
    NativeInvoker::getInstance()->handleJavaMessage(R"({"eventName":"userCenterOnLoginError","state":1,"invokeId":0})");

    center->setListener(&listener);
    // A state other than 0 brings no data. The event still reaches the listener, with an empty
    // message.
    NativeInvoker::getInstance()->handleJavaMessage(R"({"eventName":"userCenterOnLoginError","state":3,"invokeId":0})");
    EXPECT_THAT(listener.calls, ElementsAre("loginError:"));

    // Overrides nothing, so the events fall to the default bodies of the listener. The centre's
    // own work, here emptying the id, goes on regardless.
    struct Silent : UserCenterListener {
    } silent;
    center->setListener(&silent);
    fromJava("userCenterOnLogout", "{}");
    EXPECT_EQ(center->getUserMarketId(), "");
}

TEST_F(UserCenterTest, FlagsAreTrueOnlyForExactlyTrue) {
    // The comparison is exact and case-sensitive. An empty answer and a null one both mean no;
    // value_or only makes the null row printable when a check fails.
    for (auto [answer, expected] : std::vector<std::pair<std::optional<std::string>, bool>>{
             {"true", true}, {"True", false}, {"1", false}, {"", false}, {std::nullopt, false}}) {
        java->setSyncAnswer("userCenterIsLogin", answer);
        java->setSyncAnswer("userCenterIsSupport", answer);
        EXPECT_EQ(center->isLogin(), expected) << answer.value_or("<null>");
        EXPECT_EQ(center->isSupport(), expected) << answer.value_or("<null>");
    }
    java->clear();
    center->showLogin();
    center->loginout();
    EXPECT_THAT(sentNames(Kind::Async), ElementsAre("userCenterShowLogin", "userCenterLogout"));
}

// --- QQ login state -----------------------------------------------------------------------------

class MobileQQCenterTest : public StartupFixture {
protected:
    // The cast holds because this platform's getInstance hands out the Android implementation,
    // whose extra methods the tests call.
    void SetUp() override {
        StartupFixture::SetUp();
        qq = static_cast<MobileQQCenterAndroidImpl*>(MobileQQCenter::getInstance());
    }
    MobileQQCenterAndroidImpl* qq = nullptr;
};

TEST_F(MobileQQCenterTest, NeverSupportedAndTalksToNoOne) {
    struct Loud : MobileQQCenterListener {
        int calls = 0;
        void onQQLogin(std::string) override { ++calls; }
        void onQQAutoAuth(bool, std::string) override { ++calls; }
    } listener;
    qq->setListener(&listener);
    EXPECT_EQ(qq->getUserType(), QQ_USER_MQQ);
    EXPECT_EQ(qq->getUserMarketName(), "mqq");
    EXPECT_FALSE(qq->isSupport());
    EXPECT_FALSE(qq->isLogin());
    // The stored type is set to visitor before the automatic login. Were it taken over there, the
    // user type checked below would no longer be QQ_USER_MQQ.
    engine::Settings::instance().setString("q_u_t", "visitor");
    qq->autoAuth();
    qq->showLogin(QQ_USER_VISITOR);
    EXPECT_FALSE(qq->isLogin());
    EXPECT_EQ(qq->getUserType(), QQ_USER_MQQ) << "the visitor login does nothing here";
    EXPECT_EQ(listener.calls, 0);
    EXPECT_TRUE(java->records().empty());
}

TEST_F(MobileQQCenterTest, UserTypeAndStoredSetting) {
    qq->setLocalUserType();
    // The default "x" tells a missing setting from a stored one. It matters most after the logout
    // below, where the expected result is a stored empty text.
    EXPECT_EQ(engine::Settings::instance().getString("q_u_t", "x"), "mqq");
    qq->setUserMarketName("weixin");
    EXPECT_EQ(qq->getUserMarketName(), "weixin");
    // A name that matches no known type leaves the type alone: "qq" is unknown and "Visitor" has
    // the wrong case, so the user stays with weixin from the call before.
    qq->setUserMarketName("qq");
    qq->setUserMarketName("Visitor");
    EXPECT_EQ(qq->getUserType(), QQ_USER_WEIXIN);
    qq->setUserMarketName("visitor");
    EXPECT_EQ(qq->getUserMarketName(), "visitor");
    qq->loginout();
    EXPECT_EQ(engine::Settings::instance().getString("q_u_t", "x"), "");
    EXPECT_EQ(qq->getUserMarketId(), "");
}

// --- payment ------------------------------------------------------------------------------------

class PayTest : public StartupFixture {
protected:
    // Fetches the instance on each call, since some tests reset it halfway and an older pointer
    // would then be stale.
    PayJavaStdImpl* pay() { return static_cast<PayJavaStdImpl*>(Pay::getInstance()); }
};

TEST_F(PayTest, ChannelNameIsJavasAnswerExactly) {
    for (auto [answer, expected] :
         std::vector<std::pair<std::optional<std::string>, std::string>>{{"gp", "gp"}, {"", ""}, {std::nullopt, ""}}) {
        // Each row needs a payment object that has not asked yet. The answer is set before
        // getInstance, because the channel name may be asked for as soon as the object is made.
        Pay::resetInstance();
        NativeInvoker::getInstance()->reset();
        java->setSyncAnswer("payChannelName", answer);
        EXPECT_EQ(Pay::getInstance()->getChannelName(), expected);
    }
}

TEST_F(PayTest, ReadyCallBackRunsASecondAfterEachNotReadyInitAndNeverAfterReady) {
    Pay* p = pay();
    std::vector<bool> seen;
    // Records the readiness at the moment the call-back runs, a second after the message, not at
    // the moment the message arrives.
    p->setInitCB([&] { seen.push_back(Pay::getInstance()->isInitPay()); });
    fromJava("payOnIsInit", R"({"isInit":"false"})");
    // Stops at 0.9 s and then at 1.1 s, one step on each side of the one-second delay.
    engine::test::runFor(0.9);
    EXPECT_TRUE(seen.empty()) << "not within the second";
    engine::test::runFor(0.2);
    EXPECT_THAT(seen, ElementsAre(false));

    // The change to ready still earns one call, also a second later. It is the last one a message
    // causes.
    fromJava("payOnIsInit", R"({"isInit":"true"})");
    engine::test::runFor(1.5);
    EXPECT_THAT(seen, ElementsAre(false, true));

    fromJava("payOnIsInit", R"({"isInit":"true"})");
    engine::test::runFor(1.5);
    EXPECT_THAT(seen, ElementsAre(false, true)) << "after ready the message is ignored";

    // Setting a call-back when payment is already ready schedules it by itself, without a message.
    // It runs a second later and never inside setInitCB, so the caller can finish its own work
    // first.
    p->setInitCB([&] { seen.push_back(true); });
    EXPECT_EQ(seen.size(), 2u) << "not within the call";
    engine::test::runFor(1.1);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(PayTest, JsonBooleanIsNotReadyAndTwoMessagesInASecondShareOneCall) {
    Pay* p = pay();
    int calls = 0;
    p->setInitCB([&] { ++calls; });
    // A JSON boolean is not the text "true", so this counts as not ready and starts the second.
    // The next message falls into the same second and adds no further call, which makes one call
    // in the three seconds run.
    fromJava("payOnIsInit", R"({"isInit":true})");
    EXPECT_FALSE(p->isInitPay());
    fromJava("payOnIsInit", R"({"isInit":"false"})");
    engine::test::runFor(3);
    EXPECT_EQ(calls, 1) << "one schedule per key";
    // A message without data (state not 0) counts as not ready and reads nothing.
    NativeInvoker::getInstance()->handleJavaMessage(R"({"eventName":"payOnIsInit","state":2,"invokeId":0})");
    engine::test::runFor(1.1);
    // Once the earlier call has run, a new message can schedule again, so the count goes from 1 to
    // 2.
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(p->isInitPay());
}

TEST_F(PayTest, DetailsAreAskedOnceAndServedFromTheCacheAfterASuccess) {
    // Must be in place before the first question, because that answer is kept for the life of the
    // instance.
    java->setSyncAnswer("payIsNeedRequestDetails", std::string("true"));
    PayJavaStdImpl* p = pay();
    EXPECT_TRUE(p->isNeedRequestDetails());
    EXPECT_TRUE(p->isNeedRequestDetails());
    EXPECT_TRUE(p->isNeedRequestDetails());
    int asked = 0;
    // Counts by name, since the record also holds other synchronous messages, such as the one for
    // the channel name. The comparison adds 1 for a match and 0 otherwise.
    for (const auto& name : sentNames(Kind::Sync)) asked += name == "payIsNeedRequestDetails";
    EXPECT_EQ(asked, 1);

    std::vector<std::tuple<bool, std::vector<std::string>>> calls;
    // Turns the products into text inside the call. The list holds pointers that a later reply may
    // replace, so keeping them for the checks below would be risky.
    auto cb = [&](bool ok, const std::list<ProductInfo*>& products) {
        std::vector<std::string> ids;
        for (auto* info : products) ids.push_back(info->productId + "/" + info->price + "/" + info->title);
        calls.emplace_back(ok, ids);
    };
    std::vector<std::string> ids{"d1", "d2", "d3"};
    p->queryProductDetails(ids, cb);
    EXPECT_EQ(sentData(Kind::Async, "payQueryProductDetails"), R"({"lst":["d1","d2","d3"]})");
    // The query only sends the request; the call-back waits for Java's reply.
    EXPECT_TRUE(calls.empty());

    fromJava("payOnQueryProductDetails",
             R"({"isSuccess":"true","infos":[{"productId":"d2","price":"0.99","title":"a","title":"b","x":1},)"
             R"(7,{"productId":"d1","price":5}]})");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(std::get<0>(calls[0]));
    // Of the doubled title the last one wins, the unknown x is ignored and the bare 7 is skipped.
    // The price 5 is a number, so d1 gets an empty price and, having no title, becomes "d1//". The
    // order is that of the reply, not of the request.
    EXPECT_THAT(std::get<1>(calls[0]), ElementsAre("d2/0.99/b", "d1//")) << "non-texts and non-objects are not read";

    java->clear();
    // The same ids are now answered inside the call and without a message. Product d3 was asked
    // for and never came, yet that does not lead to a new request.
    p->queryProductDetails(ids, cb);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_THAT(std::get<1>(calls[1]), ElementsAre("d2/0.99/b", "d1//"));
    EXPECT_TRUE(java->records().empty());

    // A failed reply keeps the list; a reply with no call-back waiting only updates it.
    fromJava("payOnQueryProductDetails", R"({"isSuccess":"false","infos":[]})");
    EXPECT_EQ(p->products().size(), 2u);
    // A success whose infos is not an array counts as an empty list and replaces the two products
    // kept so far.
    fromJava("payOnQueryProductDetails", R"({"isSuccess":"true","infos":"none"})");
    EXPECT_TRUE(p->products().empty());
    // Still two calls: a call-back is used up by the first reply, so the later replies find none
    // waiting.
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(PayTest, DetailsNotNeededCallsBackAtOnceAndAFailedReplyReportsFalse) {
    // Anything but the exact text "true" means that no details are needed. The query then reports
    // false with an empty list at once and sends nothing.
    java->setSyncAnswer("payIsNeedRequestDetails", std::string("yes"));
    PayJavaStdImpl* p = pay();
    std::vector<bool> results;
    std::vector<std::string> ids{"a"};
    p->queryProductDetails(ids, [&](bool ok, const std::list<ProductInfo*>& l) {
        results.push_back(ok);
        EXPECT_TRUE(l.empty());
    });
    EXPECT_THAT(results, ElementsAre(false));
    EXPECT_EQ(sentData(Kind::Async, "payQueryProductDetails"), "");

    // The answer "yes" is kept by the old instance, so a new one is needed before "true" can take
    // effect.
    Pay::resetInstance();
    java->setSyncAnswer("payIsNeedRequestDetails", std::string("true"));
    p = pay();
    p->queryProductDetails(ids, [&](bool ok, const std::list<ProductInfo*>&) { results.push_back(ok); });
    // This call-back stores the opposite value, which tells the two apart. The failed reply gives
    // true here; a false in its place would mean that the first call-back had run.
    p->queryProductDetails(ids, [&](bool ok, const std::list<ProductInfo*>&) { results.push_back(!ok); });
    fromJava("payOnQueryProductDetails", R"({"isSuccess":"false"})");
    fromJava("payOnQueryProductDetails", R"({"isSuccess":"false"})");
    EXPECT_THAT(results, ElementsAre(false, true)) << "only the replacing call-back, once";
}

TEST_F(PayTest, PayOrderCarriesTheTenMembersAndTheResultIsPassedOn) {
    PayJavaStdImpl* p = pay();
    PayInfo order;
    order.uid = "u";
    order.tradeId = "t-1";
    order.productId = "p";
    order.productName = "Gems";
    // The values 0.5 and 7.25 are exact in binary, so their text in the message has no rounding
    // digits.
    order.price = 0.5f;
    order.count = 3;
    order.extension = "e";
    order.roleLevel = 12;
    order.roleBalance = 7.25;
    order.serverId = "s";
    p->pay(&order);
    // The order goes out as a synchronous message, and its members follow a fixed sequence that is
    // not the one in which they were set above. The comparison is on the text, so moving a member
    // breaks it.
    EXPECT_EQ(sentData(Kind::Sync, "payPay"),
              R"({"productId":"p","tradeId":"t-1","productName":"Gems","price":0.5,"count":3,"uid":"u",)"
              R"("roleLevel":12,"roleBalance":7.25,"serverId":"s","extension":"e"})");

    fromJava("payOnPayFinish", R"({"isSuccess":"true","tradeId":"t-1"})");  // no call-back yet: dropped
    std::vector<std::string> results;
    // Packs one result into one text: the two flags as digits, then trade, product and info. A
    // successful payment that is no recovery starts with "10".
    p->setPayCallback(
        [&](bool ok, bool rec, const std::string& trade, const std::string& product, const std::string& info) {
        results.push_back(std::to_string(ok) + std::to_string(rec) + "|" + trade + "|" + product + "|" + info);
    });
    fromJava("payOnPayFinish",
             R"({"isSuccess":"true","bIsRecovery":"false","productId":"p9","info":"i9","tradeId":"t9"})");
    // The JSON boolean does not count as success, while the text "true" does count as recovery.
    // The texts are missing and stay empty, which gives "01|||".
    fromJava("payOnPayFinish", R"({"isSuccess":true,"bIsRecovery":"true"})");
    EXPECT_THAT(results, ElementsAre("10|t9|p9|i9", "01|||"));
    EXPECT_TRUE(java->texts(Kind::Answer).empty());
}

// --- ads ----------------------------------------------------------------------------------------

class AdsTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        ads = QD::AdsHelper::getInstance();
    }
    QD::AdsHelper* ads = nullptr;
};

// The invoke id ties an answer to its call. The answers arrive mixed, and the first id gets three
// of them, so a call-back has to stay registered after it has run once.
TEST_F(AdsTest, EveryAnswerReachesItsOwnCallWithItsTag) {
    std::vector<std::pair<int, int>> first, second;
    ads->showAds(
        2, [&](int action, int tag) { first.emplace_back(action, tag); }, 7);
    // Read directly after the call, because the second showAds sends a message of the same name
    // with another id.
    const int id1 = sentInvokeId(Kind::Async, "showAds");
    EXPECT_EQ(sentData(Kind::Async, "showAds"), R"({"type":2})");
    ads->showAds(
        1, [&](int action, int tag) { second.emplace_back(action, tag); }, 9);
    const int id2 = sentInvokeId(Kind::Async, "showAds");
    ASSERT_NE(id1, id2);

    answer("showAds", id1, R"({"action":1,"msg":"x"})");
    answer("showAds", id2, R"({"action":2})");
    answer("showAds", id1, R"({"action":3})");
    // An action sent as text is not read as a number and arrives as 0, still with the tag of its
    // own call.
    answer("showAds", id1, R"({"action":"2"})");
    EXPECT_THAT(first, ElementsAre(std::pair(1, 7), std::pair(3, 7), std::pair(0, 7)));
    EXPECT_THAT(second, ElementsAre(std::pair(2, 9)));

    java->clear();
    ads->showAds(2, nullptr, 1);
    EXPECT_TRUE(java->records().empty()) << "an empty call-back sends nothing";
}

TEST_F(AdsTest, CheckEnableAndVersionCode) {
    for (auto [answer, expected] : std::vector<std::pair<std::optional<std::string>, bool>>{
             {"true", true}, {"TRUE", false}, {"1", false}, {"", false}, {std::nullopt, false}}) {
        // Each row replaces the answer for the same question and asks again, so the helper must
        // not keep an earlier answer.
        java->setSyncAnswer("checkEnable", answer);
        EXPECT_EQ(ads->checkEnable(2), expected) << answer.value_or("<null>");
    }
    EXPECT_EQ(sentData(Kind::Sync, "checkEnable"), R"({"type":2})");

    int calls = 0;
    ads->initVersionCode([&] { ++calls; });
    const int id = sentInvokeId(Kind::Async, "getCode");
    // Before Java answers the code is 0. An answer sets it, here to 205, and one without the
    // member sets it to 10000, so 0 means that no answer has come yet. The call-back runs for both
    // answers.
    EXPECT_EQ(ads->getVersionCode(), 0);
    answer("getCode", id, R"({"versionCode":205})");
    EXPECT_EQ(ads->getVersionCode(), 205);
    answer("getCode", id, "{}");
    EXPECT_EQ(ads->getVersionCode(), 10000);
    EXPECT_EQ(calls, 2);

    // Neither call does anything here: the channel name gives 0 and addData refuses even with a
    // call-back.
    EXPECT_EQ(ads->initChannelName(), 0);
    EXPECT_FALSE(ads->addData([](int, int) {}, 1));
}

// --- splash -------------------------------------------------------------------------------------

class SplashTest : public StartupFixture {
protected:
    // The pictures are stretched to the design size, so a screen of known size must exist before a
    // splash is shown; the expected scales below rest on 1080 × 1920.
    void SetUp() override {
        StartupFixture::SetUp();
        auto* view = engine::View::create("test");
        view->setFrameSize(1080, 1920);
        view->setDesignSize(1080, 1920);
        engine::Director::instance().setView(view);
    }

    // Gives null unless the running scene has exactly one child and that child is a sprite. A
    // picture left behind when the next one comes would therefore fail the test too.
    engine::Sprite* shownPicture() const {
        auto* scene = engine::Director::instance().runningScene();
        if (!scene || scene->children().size() != 1) return nullptr;
        return dynamic_cast<engine::Sprite*>(scene->children().front());
    }
};

TEST_F(SplashTest, ChannelPictureForTheDurationThenStartUpForOneAndAHalfSeconds) {
    // Both pictures differ from the screen size on purpose. The first needs 1080/540 = 2 and
    // 1920/960 = 2; the second needs 1 across and 1920/1080, about 1.78, down, which shows that
    // each axis is scaled by itself.
    writePng("channel.png", 540, 960);
    writePng("start_up.png", 1080, 1080);
    QD::MarketChannelConfMgr::getInstance()->setConfig("market.channel.splash.img", "channel.png");
    int calls = 0;
    SplashAgent::getInstance()->showSplash([&] { ++calls; }, 2000);
    engine::test::runFrames(1);
    ASSERT_NE(shownPicture(), nullptr);
    EXPECT_EQ(shownPicture()->file().find("channel.png") != std::string::npos, true);
    EXPECT_FLOAT_EQ(shownPicture()->scaleX(), 2.0f);
    EXPECT_FLOAT_EQ(shownPicture()->scaleY(), 2.0f);

    // The duration is in milliseconds: at 1.9 s the channel picture still stands, at 2.1 s the
    // start-up picture has replaced it.
    engine::test::runFor(1.9);
    EXPECT_NE(shownPicture()->file().find("channel.png"), std::string::npos);
    engine::test::runFor(0.2);
    ASSERT_NE(shownPicture(), nullptr);
    EXPECT_NE(shownPicture()->file().find("start_up.png"), std::string::npos);
    EXPECT_FLOAT_EQ(shownPicture()->scaleX(), 1.0f);
    EXPECT_NEAR(shownPicture()->scaleY(), 1920.0f / 1080.0f, 1e-4);
    // The start-up picture came at about 2.0 s and ends at about 3.5 s. The clock stands at 3.4 s
    // here and at 3.7 s after the next step, so the call falls between the two.
    engine::test::runFor(1.3);
    EXPECT_EQ(calls, 0);
    engine::test::runFor(0.3);
    EXPECT_EQ(calls, 1);
    // A long further run shows that the call-back is not repeated.
    engine::test::runFor(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(SplashTest, WithoutTheSettingTheStartUpPictureStaysOneAndAHalfSecondsWhateverTheDuration) {
    writePng("start_up.png", 1080, 1920);
    int calls = 0;
    // The nine seconds belong to the channel picture. Without one they have no effect, and the end
    // comes between 1.4 and 1.6 s.
    SplashAgent::getInstance()->showSplash([&] { ++calls; }, 9000);
    engine::test::runFor(1.4);
    EXPECT_EQ(calls, 0);
    ASSERT_NE(shownPicture(), nullptr);
    engine::test::runFor(0.2);
    EXPECT_EQ(calls, 1);
}

TEST_F(SplashTest, MissingPicturesAreLoggedAndSkipped) {
    QD::MarketChannelConfMgr::getInstance()->setConfig("market.channel.splash.img", "gone.png");
    // Has to be in place before the call, since both messages are logged during it.
    engine::test::LogCapture log;
    int calls = 0;
    SplashAgent::getInstance()->showSplash([&] { ++calls; }, 2000);
    EXPECT_EQ(calls, 1) << "both missing: the callback runs within the call";
    EXPECT_EQ(engine::Director::instance().runningScene(), nullptr);
    // Joins all lines, because the log may hold others and their order does not matter here.
    std::string all;
    for (const auto& line : log.lines()) all += line.text + "\n";
    EXPECT_NE(all.find("splash img can not found: gone.png"), std::string::npos) << all;
    EXPECT_NE(all.find("start up img can not found: start_up.png"), std::string::npos) << all;
}

TEST_F(SplashTest, ChannelPictureWithoutStartUpEndsWhenItsTimeIsUp) {
    writePng("channel.png", 100, 100);
    QD::MarketChannelConfMgr::getInstance()->setConfig("market.channel.splash.img", "channel.png");
    int calls = 0;
    SplashAgent::getInstance()->showSplash([&] { ++calls; }, 2000);
    // Only the two seconds of the channel picture count. The missing start-up picture adds no
    // second and a half, so the call comes between 1.9 and 2.1 s.
    engine::test::runFor(1.9);
    EXPECT_EQ(calls, 0);
    engine::test::runFor(0.2);
    EXPECT_EQ(calls, 1);
}

TEST_F(SplashTest, StartUpFileByChannelName) {
    // Only the whole names "gp" and "ios" in lower case choose the other file. The rows with
    // another case, a longer name and a shorter one guard against a loose or prefix comparison.
    for (auto [channel, file] : std::vector<std::pair<std::string, std::string>>{{"", "start_up.png"},
                                                                                 {"gp", "start_up_none.png"},
                                                                                 {"ios", "start_up_none.png"},
                                                                                 {"GP", "start_up.png"},
                                                                                 {"gpx", "start_up.png"},
                                                                                 {"io", "start_up.png"},
                                                                                 {"dev", "start_up.png"}}) {
        QD::MarketChannelConfMgr::getInstance()->clear();
        // The empty row sets nothing at all, so it covers a channel name that was never
        // configured. The clearing before it keeps a row from seeing the name of the row above.
        if (!channel.empty()) QD::MarketChannelConfMgr::getInstance()->setConfig("market.channel.name", channel);
        EXPECT_EQ(SplashAgent::startUpFile(), file) << channel;
    }
}

}  // namespace
