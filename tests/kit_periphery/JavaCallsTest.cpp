/*
 * Checks the calls that the native side makes into Java, using an in-process peer that records
 * class, method, signature and arguments instead of running Java. A test calls a component and
 * then compares the peer's records in order. Answers travel the other way: QDJniHelper::call
 * stores one pending target and method, and QDJniHelper::cb hands it the text, possibly from
 * another thread. The stored target is kept alive until then, and its release waits for the main
 * thread's queue, which the tests run by hand. Because pending call-back, peer and queue are
 * shared by the process, the fixture clears them after its tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <memory>
#include <thread>

#include "engine/JavaPeer.h"
#include "engine/MainThread.h"
#include "engine/TestHooks.h"
#include "kit/periphery/LocalNotification.h"
#include "kit/periphery/UserFeedback.h"
#include "kit/periphery/ViewComponent.h"

namespace {

using Kind = engine::InProcessJavaPeer::Kind;
using Pairs = engine::JavaPeer::Pairs;

// Gives its tests a fresh recording peer and makes the test thread the main thread before any
// helper thread can claim that role.
class JavaCalls : public ::testing::Test {
protected:
    void SetUp() override {
        engine::JavaPeer::install(peer);
        // The first thread to ask is the main thread: this one, not a helper thread of a test.
        ASSERT_TRUE(engine::MainThread::isMainThread());
    }
    void TearDown() override {
        // The stored call-back is replaced before the queue runs, so that a release queued by the
        // replacement is still carried out within this test.
        QDJniHelper::call(nullptr, nullptr, nullptr, nullptr, {});  // nothing stays pending
        engine::MainThread::runPending();
        engine::JavaPeer::install(nullptr);
    }

    // The fixture holds its own share of the peer, so the records stay readable after a test has
    // uninstalled it.
    std::shared_ptr<engine::InProcessJavaPeer> peer = std::make_shared<engine::InProcessJavaPeer>();
};

// Stands in for an object waiting for an answer, counting the calls and keeping the last text. Its
// type name is the key under which live objects are counted.
class Receiver : public engine::Object {
public:
    const char* typeName() const override { return "PeripheryReceiver"; }
    void onText(const std::string& text) {
        ++calls;
        last = text;
    }
    int calls = 0;
    std::string last;
};

// Keeps a receiver to the end of the test, as its owner would.
Receiver* owned(Receiver* receiver) {
    // Being static, the holders last until the process ends. Receivers of earlier tests therefore
    // stay alive, which is why the lifetime test compares with a count taken at its start.
    static std::vector<engine::Retained<Receiver>> owners;
    // The holder takes its own reference before the one from new is given up: the count goes from
    // 1 to 2 and back to 1. Releasing first would destroy the object.
    owners.emplace_back(receiver);
    receiver->release();
    return receiver;
}

// The cast turns a pointer to a Receiver method into one for the base class. That is valid only
// while the target passed along with it really is a Receiver.
QDJniHelper::Callback onText() { return static_cast<QDJniHelper::Callback>(&Receiver::onText); }

TEST_F(JavaCalls, ViewComponentCallsStaticMethodsWithAMapOfTexts) {
    QD::ViewComponent* view = QD::ViewComponent::getInstance();
    ASSERT_EQ(view, QD::ViewComponent::INSTANCE);
    view->showToastMessage("hi");
    view->showWebBrowser("https://example.org/page?x=1");
    EXPECT_EQ(view->addPushTask("Title", "Info", "3600"), 0);
    EXPECT_EQ(view->addAlarmTask("T2", "I2", "60"), 0);
    EXPECT_EQ(view->cancelAllTask(), 0);
    ViewComponentIntf().showMarket("com.example.app");

    struct Expected {
        std::string cls, method;
        Pairs pairs;
    };
    // Pairs are listed in key order, not in the order of the parameters: addPushTask takes title,
    // info and time but is recorded as info, time, title.
    const std::vector<Expected> expected = {
        {"com/quandrel/component/view/MessageShower", "showToastMessage", {{"message", "hi"}}},
        {"com/quandrel/component/view/WebBrowser", "showWebBrowser", {{"url", "https://example.org/page?x=1"}}},
        {"com/quandrel/component/notice/LocalPush",
         "addPushTask",
         {{"info", "Info"}, {"time", "3600"}, {"title", "Title"}}},
        {"com/quandrel/component/notice/LocalPush", "addAlarmTask", {{"info", "I2"}, {"time", "60"}, {"title", "T2"}}},
        {"com/quandrel/component/notice/LocalPush", "cancelAll", {}},
        {"com/quandrel/component/view/WebBrowser", "showMarket", {{"package", "com.example.app"}}},
    };
    const auto records = peer->records();
    // A fatal check, because the loop below indexes the records by the expected count.
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(records[i].kind, Kind::StaticWithMap);
        EXPECT_EQ(records[i].cls, expected[i].cls);
        EXPECT_EQ(records[i].method, expected[i].method);
        EXPECT_EQ(records[i].pairs, expected[i].pairs) << expected[i].method;
    }
}

TEST_F(JavaCalls, MissingClassOrPeerIsReportedAndCallsNothing) {
    // Hiding one class makes its calls return -1 and leave no record, while the toast, which uses
    // another class, still goes through.
    peer->hideClass(ViewComponentIntf::kLocalPush);
    QD::ViewComponent* view = QD::ViewComponent::getInstance();
    EXPECT_EQ(view->addPushTask("a", "b", "c"), -1);
    EXPECT_EQ(view->cancelAllTask(), -1);
    view->showToastMessage("still shown");
    ASSERT_EQ(peer->records().size(), 1u);
    EXPECT_EQ(peer->records()[0].method, "showToastMessage");

    // With no peer installed the result is the same -1, and the count of 1 on the fixture's peer
    // shows that nothing reached it.
    engine::JavaPeer::install(nullptr);
    EXPECT_EQ(view->addAlarmTask("a", "b", "c"), -1);
    EXPECT_EQ(peer->records().size(), 1u);
}

TEST_F(JavaCalls, PostedDataIsNeitherSentNorLogged) {
    engine::test::LogCapture log;
    // The log may name the address up to the query and the size of the body, which is 24
    // characters here. The query, the fragment and the body carry the marker words that must not
    // appear.
    QD::ViewComponent::getInstance()->showWebBrowserWithPost("https://pay.example.org/order?token=SECRET1#frag",
                                                             "session=SECRET2&amount=5");
    EXPECT_TRUE(peer->records().empty());
    ASSERT_TRUE(log.contains("showWebBrowserWithPost"));
    EXPECT_TRUE(log.contains("url=https://pay.example.org/order"));
    EXPECT_TRUE(log.contains("24 bytes"));
    EXPECT_FALSE(log.contains("SECRET"));
    EXPECT_FALSE(log.contains("token"));
}

TEST_F(JavaCalls, BrowserLogsItsAddress) {
    engine::test::LogCapture log;
    QD::ViewComponent::getInstance()->showWebBrowser("https://example.org/a");
    EXPECT_TRUE(log.contains("show browser, url=https://example.org/a"));
}

TEST_F(JavaCalls, PendingCallbackRunsOnceWithTheText) {
    Receiver& receiver = *owned(new Receiver);
    // The arguments are given as b, a and recorded as a, b, because the map orders them by key.
    EXPECT_EQ(QDJniHelper::call(&receiver, onText(), "com/example/Picker", "pick", {{"b", "2"}, {"a", "1"}}), 0);
    ASSERT_EQ(peer->records().size(), 1u);
    EXPECT_EQ(peer->records()[0].cls, "com/example/Picker");
    EXPECT_EQ(peer->records()[0].pairs, (Pairs{{"a", "1"}, {"b", "2"}}));
    EXPECT_TRUE(QDJniHelper::hasPendingCallback());

    QDJniHelper::cb("chosen");
    // The first answer used up the pending call-back, so this one finds nothing to call.
    QDJniHelper::cb("again");
    EXPECT_EQ(receiver.calls, 1);
    EXPECT_EQ(receiver.last, "chosen");
    EXPECT_FALSE(QDJniHelper::hasPendingCallback());
}

TEST_F(JavaCalls, NothingPendingAndReplacedCallbacks) {
    QDJniHelper::cb("nobody listens");

    Receiver& first = *owned(new Receiver);
    Receiver& second = *owned(new Receiver);
    QDJniHelper::call(&first, onText(), "com/example/Picker", "pick", {});
    // There is room for one pending call-back; storing the second drops the first, which never
    // hears an answer.
    QDJniHelper::call(&second, onText(), "com/example/Picker", "pick", {});
    QDJniHelper::cb("to the second");
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);

    // Any view-component call stores an empty call-back, dropping a pending one.
    QDJniHelper::call(&first, onText(), "com/example/Picker", "pick", {});
    QD::ViewComponent::getInstance()->showToastMessage("x");
    QDJniHelper::cb("dropped");
    EXPECT_EQ(first.calls, 0);

    // A hidden class calls nothing but still leaves the call-back pending.
    peer->hideClass("com/example/Hidden");
    EXPECT_EQ(QDJniHelper::call(&first, onText(), "com/example/Hidden", "pick", {}), -1);
    QDJniHelper::cb("late");
    EXPECT_EQ(first.calls, 1);
}

TEST_F(JavaCalls, PendingTargetStaysAliveUntilItsAnswer) {
    const size_t before = engine::Object::liveCount("PeripheryReceiver");
    auto* receiver = new Receiver;
    QDJniHelper::call(receiver, onText(), "com/example/Picker", "pick", {});
    // One reference belongs to the creator and one to the pending call, so the release that
    // follows leaves the receiver alive.
    EXPECT_EQ(receiver->referenceCount(), 2);
    receiver->release();  // its owner lets it go while Java has not answered yet
    ASSERT_EQ(engine::Object::liveCount("PeripheryReceiver"), before + 1);

    // The method runs directly on the answering thread: the call is counted before the main queue
    // has run. Joining first makes reading the plain fields safe from a race.
    std::thread java([] { QDJniHelper::cb("late answer"); });
    java.join();
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_EQ(receiver->last, "late answer");
    // Released on the main thread, not on Java's.
    EXPECT_EQ(engine::Object::liveCount("PeripheryReceiver"), before + 1);
    engine::MainThread::runPending();
    EXPECT_EQ(engine::Object::liveCount("PeripheryReceiver"), before);

    // Replacing a pending call must give up its target just as an answer does, or a receiver whose
    // answer never comes would leak.
    auto* replaced = new Receiver;
    QDJniHelper::call(replaced, onText(), "com/example/Picker", "pick", {});
    replaced->release();
    QDJniHelper::call(nullptr, nullptr, "com/example/Picker", "pick", {});
    engine::MainThread::runPending();
    EXPECT_EQ(engine::Object::liveCount("PeripheryReceiver"), before);
}

TEST_F(JavaCalls, CallAndCallbackFromTwoThreadsRunEachCallbackAtMostOnce) {
    Receiver& receiver = *owned(new Receiver);
    std::atomic<bool> stop{false};
    // Answers as fast as it can while the main thread keeps storing call-backs. The counter needs
    // no lock because the main thread neither calls nor reads the receiver until after the join.
    std::thread java([&] {
        while (!stop) QDJniHelper::cb("answer");
    });
    for (int i = 0; i < 2000; ++i) QDJniHelper::call(&receiver, onText(), "com/example/Picker", "pick", {});
    stop = true;
    java.join();
    // If the helper thread stopped before taking the last stored call-back, this takes it, so at
    // least one call is certain. The upper limit holds because 2000 were stored and each may run
    // once.
    QDJniHelper::cb("answer");
    EXPECT_GE(receiver.calls, 1);
    EXPECT_LE(receiver.calls, 2000);
}

TEST_F(JavaCalls, WebViewDrivesItsActivityClass) {
    QD_WebView* view = QD_WebView::create("com/example/WebActivity");
    ASSERT_NE(view, nullptr);
    // This extra reference keeps the view independent of the autorelease pool; it is given back at
    // the end, before the pool is drained.
    view->retain();
    EXPECT_EQ(view->getActivityName(), "com/example/WebActivity");
    view->showWebView("https://example.org/", 10.9f, -20.7f, 300.2f, 400.0f);
    view->showWebViewWithPost("https://example.org/post", "k=v", 1, 2, 3, 4);
    view->updateURL("https://example.org/next");
    view->removeWebView();

    struct Expected {
        std::string method, signature;
        std::vector<engine::JavaPeer::Arg> args;
    };
    using S = std::string;
    // Showing a page takes two Java calls, first the frame and then the address. The frame's
    // floats lose their fraction towards zero, so 10.9 becomes 10 and -20.7 becomes -20. A
    // signature such as (IIII)V means four ints and no result.
    const std::vector<Expected> expected = {
        {"displayWebView", "(IIII)V", {10, -20, 300, 400}},
        {"updateURL", "(Ljava/lang/String;)V", {S("https://example.org/")}},
        {"displayWebView", "(IIII)V", {1, 2, 3, 4}},
        {"updateURLWithPost", "(Ljava/lang/String;Ljava/lang/String;)V", {S("https://example.org/post"), S("k=v")}},
        {"updateURL", "(Ljava/lang/String;)V", {S("https://example.org/next")}},
        {"removeWebView", "()V", {}},
    };
    const auto records = peer->records();
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(records[i].kind, Kind::Static);
        EXPECT_EQ(records[i].cls, "com/example/WebActivity");
        EXPECT_EQ(records[i].method, expected[i].method);
        EXPECT_EQ(records[i].signature, expected[i].signature);
        EXPECT_EQ(records[i].args, expected[i].args) << expected[i].method;
    }
    view->release();
    engine::AutoreleasePool::drain();
}

TEST_F(JavaCalls, WebViewSkipsOnlyTheCallsThatFail) {
    QD_WebView* unnamed = QD_WebView::create();
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->getActivityName(), "");
    // Without an activity name there is no class to call, so showing and removing leave no record.
    unnamed->showWebView("https://example.org/", 0, 0, 10, 10);
    unnamed->removeWebView();
    EXPECT_TRUE(peer->records().empty());

    // Out-of-range and NaN sizes are kept inside the int range.
    QD_WebView* named = QD_WebView::create("com/example/WebActivity");
    // Converting a float beyond the int range, or NaN, directly to int is undefined in C++. The
    // expected frame is therefore the two int limits for the huge values, 0 for NaN, and 0 for 0.5
    // after truncation.
    named->showWebView("u", 1e20f, -1e20f, std::nanf(""), 0.5f);
    ASSERT_EQ(peer->records().size(), 2u);
    EXPECT_EQ(peer->records()[0].args, (std::vector<engine::JavaPeer::Arg>{INT_MAX, INT_MIN, 0, 0}));
    engine::AutoreleasePool::drain();
}

TEST_F(JavaCalls, OfferWallCallsItsTwoStaticMethods) {
    EXPECT_TRUE(OfferWallCommon::refreshPoints());
    // The text includes a three-byte UTF-8 character and must arrive with its bytes unchanged.
    EXPECT_TRUE(OfferWallCommon::openWall("wall \xE4\xB8\xAD"));
    const auto records = peer->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].cls, "com/quandrel/wareloft/addons/offerwall/OfferWallCommon");
    // The Java method has a different name from the native one, so renaming either side must keep
    // this pair together.
    EXPECT_EQ(records[0].method, "consumeAllBalance");
    EXPECT_EQ(records[0].signature, "()V");
    EXPECT_TRUE(records[0].args.empty());
    EXPECT_EQ(records[1].method, "openWall");
    EXPECT_EQ(records[1].signature, "(Ljava/lang/String;)V");
    EXPECT_EQ(records[1].args, (std::vector<engine::JavaPeer::Arg>{std::string("wall \xE4\xB8\xAD")}));

    // With the class hidden both calls return false, and the record count stays at 2.
    peer->hideClass(OfferWallCommon::kJavaClass);
    EXPECT_FALSE(OfferWallCommon::refreshPoints());
    EXPECT_FALSE(OfferWallCommon::openWall("x"));
    EXPECT_EQ(peer->records().size(), 2u);
}

TEST_F(JavaCalls, RemindersAndRatingDoNothingOnThisPlatform) {
    LocalNotification* notifications = LocalNotification::getInstance();
    ASSERT_EQ(notifications, LocalNotification::getInstance());
    notifications->addNotification({});
    // Both an empty list and a filled one are passed, and neither may lead to a Java call.
    notifications->addNotification({{"a", "b", "c", "ic_notice_large", "ic_notice_small", 60},
                                    {"d", "e", "f", "ic_notice_large", "ic_notice_small", 7200}});
    notifications->removeAllNotifications();
    notifications->registerNotification();
    AppRate* rate = AppRate::getInstance();
    ASSERT_EQ(rate, AppRate::m_pInstance);
    rate->openRate();
    EXPECT_TRUE(peer->records().empty());
}

}  // namespace

namespace {

TEST_F(JavaCalls, FeedbackComponentDoesNothing) {
    UserFeedback* feedback = UserFeedback::getInstance();
    ASSERT_EQ(feedback, UserFeedback::INSTANCE);
    // The life-cycle methods are called through the base type, the way a caller that knows just
    // LifeCycle would reach them.
    QD::LifeCycle* component = feedback;
    component->applicationDidFinishLaunching();
    component->applicationDidEnterBackground();
    feedback->openFeedbackPage(BaseUserInfo{"u", "n", "d"});
    EXPECT_TRUE(peer->records().empty());
}

}  // namespace
