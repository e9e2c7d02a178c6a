/*
 * Runs the game's native-side helpers for ads, purchases and plain messages against the Java side
 * the host plays, and checks what comes back and what gets printed. A call goes from a helper
 * through the installed peer, which prints a line starting "java< ". Asynchronous answers reach
 * the game's callbacks only once frames are run, so a test queues its calls, runs frames, then
 * looks at the results. The helpers are singletons, so state has to be reset between tests. The
 * last test covers the device id kept for each writable folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/JavaPeer.h"
#include "engine/TestHooks.h"
#include "host/GameJava.h"
#include "kit/AdsHelper.h"
#include "kit/NativeInvoker.h"
#include "kit/Pay.h"
#include "tests/common/TestFolders.h"

namespace {

using ::testing::ElementsAre;

// Gives each test a fresh engine and a Java side whose printed lines land in a vector, in the
// order they were printed.
class GameJavaTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        NativeInvoker::getInstance()->reset();
        // The printer holds a pointer to the fixture, so the peer must not stay installed beyond
        // the test; TearDown takes it out.
        java = host::makeGameJava([this](const std::string& line) { lines.push_back(line); });
        engine::JavaPeer::install(java);
    }
    void TearDown() override { engine::JavaPeer::install(nullptr); }

    std::shared_ptr<engine::InProcessJavaPeer> java;
    std::vector<std::string> lines;
};

TEST_F(GameJavaTest, AnAdIsShownWatchedAndClosedOnLaterFrames) {
    std::vector<int> actions;
    QD::AdsHelper::getInstance()->showAds(
        2,
        [&](int action, int tag) {
        actions.push_back(action);
        EXPECT_EQ(tag, 4);
        },
        4);
    // Nothing may be called back from inside showAds itself: the caller goes on first and hears of
    // the ad on a later frame.
    EXPECT_TRUE(actions.empty());
    engine::test::runFrames(8);
    // The order counts: 3, the ad watched, has to come before 2, the ad closed.
    EXPECT_THAT(actions, ElementsAre(1, 3, 2));
    EXPECT_TRUE(QD::AdsHelper::getInstance()->checkEnable(2));
    ASSERT_GE(lines.size(), 4u);
    // rfind with position 0 looks only at the start of the line, so this is a prefix test.
    EXPECT_EQ(lines[0].rfind("java< {\"eventName\":\"showAds\"", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("java> ", 0), 0u) << "every answer is printed: " << lines[1];
}

TEST_F(GameJavaTest, APurchaseFinishesForItsOwnTradeId) {
    Pay* pay = Pay::getInstance();
    EXPECT_EQ(pay->getChannelName(), "dev");
    std::vector<std::string> results;
    pay->setPayCallback(
        [&](bool ok, bool recovery, const std::string& trade, const std::string& product, const std::string&) {
        results.push_back(std::to_string(ok) + std::to_string(recovery) + " " + trade + " " + product);
    });
    PayInfo order;
    // The quotes in the trade id must survive the trip out and back as JSON text.
    order.tradeId = "t-\"7\"";
    order.productId = "gems_1";
    pay->pay(&order);
    engine::test::runFrames(3);
    // "10" is two flags run together: ok is 1 and recovery is 0.
    EXPECT_THAT(results, ElementsAre("10 t-\"7\" gems_1"));
    // The callback refers to the local vector, so the singleton holding it is dropped before the
    // test ends.
    Pay::resetInstance();
}

TEST_F(GameJavaTest, TheBackKeysMessageIsAnsweredWithTheQuestionAnAppWouldAsk) {
    NativeInvoker::getInstance()->invokeNativeAsync("backClick", nullptr);
    engine::test::runFrames(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("java< {\"eventName\":\"backClick\"", 0), 0u) << lines[0];
    EXPECT_THAT(lines[1], ::testing::HasSubstr("Quit the game?"));
    EXPECT_THAT(lines[1], ::testing::HasSubstr("java exit {}"));
}

// The host plays the Java side for the whole of a run: what crosses is printed, not kept.
TEST_F(GameJavaTest, ALongRunPrintsEveryCallAndKeepsNone) {
    constexpr int kCalls = 2000;
    for (int i = 0; i < kCalls; ++i) {
        NativeInvoker::getInstance()->invokeNativeAsync("statEvent", nullptr);
        EXPECT_EQ(NativeInvoker::getInstance()->invokeNativeSync("payChannelName", nullptr), "dev");
    }
    // One line for each call, two calls a round: 4000 lines. No frame is run, so no later answer
    // adds to them.
    ASSERT_EQ(lines.size(), 2u * kCalls);
    EXPECT_EQ(lines.front().rfind("java< {\"eventName\":\"statEvent\"", 0), 0u) << lines.front();
    EXPECT_EQ(lines.back().rfind("java< sync {\"eventName\":\"payChannelName\"", 0), 0u) << lines.back();
    EXPECT_TRUE(java->records().empty()) << java->records().size() << " calls kept";
}

// A host that shows nothing gives no printer: the Java side answers all the same.
TEST(GameJavaPrinterTest, WithoutAPrinterTheAnswersAreTheSame) {
    struct Played {
        std::vector<int> adActions;
        std::vector<std::string> purchases;
        std::size_t lines = 0;
    };
    // Plays the same ad, purchase, back key and pushed message with or without a printer. Both
    // runs share one process, so each starts with a reset and ends by removing the peer and the
    // Pay instance, whose callbacks refer to this run's locals.
    auto play = [](bool printed) {
        engine::test::resetEngine();
        NativeInvoker::getInstance()->reset();
        Played played;
        auto java = host::makeGameJava(printed ? host::PrintLine([&](const std::string&) { ++played.lines; })
                                               : host::PrintLine());
        engine::JavaPeer::install(java);
        QD::AdsHelper::getInstance()->showAds(
            2, [&](int action, int) { played.adActions.push_back(action); }, 4);
        Pay* pay = Pay::getInstance();
        pay->setPayCallback(
            [&](bool ok, bool, const std::string& trade, const std::string& product, const std::string&) {
            played.purchases.push_back(std::to_string(ok) + trade + product);
        });
        PayInfo order;
        order.tradeId = "t-1";
        order.productId = "gems_1";
        pay->pay(&order);
        NativeInvoker::getInstance()->invokeNativeAsync("backClick", nullptr);
        // A message the Java side sends unasked takes its own printer, so the empty one is tried
        // here too.
        host::fromJava(printed ? host::PrintLine([&](const std::string&) { ++played.lines; }) : host::PrintLine(),
                       host::javaMessage("payOnIsInit", R"({"isInit":"true"})", 0));
        engine::test::runFrames(8);
        engine::JavaPeer::install(nullptr);
        Pay::resetInstance();
        return played;
    };
    const Played printed = play(true);
    const Played silent = play(false);
    EXPECT_THAT(printed.adActions, ElementsAre(1, 3, 2));
    EXPECT_THAT(printed.purchases, ElementsAre("1t-1gems_1"));
    EXPECT_GT(printed.lines, 6u);
    EXPECT_EQ(silent.adActions, printed.adActions);
    EXPECT_EQ(silent.purchases, printed.purchases);
    EXPECT_EQ(silent.lines, 0u);
}

TEST(GameJavaMessageTest, EventNamesAreQuoted) {
    // The name is escaped, while the data goes in as raw JSON: {} stays an object, not a string.
    EXPECT_EQ(host::javaMessage("a\"b", "{}", 3), R"({"eventName":"a\"b","state":0,"data":{},"invokeId":3})");
}

}  // namespace

namespace {

// Each writable folder is its own device: a kept id, another folder another id, and a folder that was
// saved in before it had one gets one of its own all the same.
TEST(HostDeviceId, BelongsToItsWritableFolder) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    const auto root = std::filesystem::temp_directory_path() / ("host-device-id-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    const testfolders::ScopedFolder removed{root};
    for (const char* name : {"a", "b", "saved"}) std::filesystem::create_directories(root / name);
    const std::string a = host::deviceIdOf((root / "a").string());
    EXPECT_EQ(a.size(), 16u);
    // A trailing slash names the same folder, so it must not lead to a second id.
    EXPECT_EQ(host::deviceIdOf((root / "a").string() + "/"), a);
    EXPECT_NE(host::deviceIdOf((root / "b").string()), a);
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the id is asked for.
    std::ofstream(root / "saved" / "qv.t1") << "x";
    const std::string saved = host::deviceIdOf((root / "saved").string());
    EXPECT_EQ(saved.size(), 16u);
    EXPECT_NE(saved, a);
    EXPECT_EQ(host::deviceIdOf((root / "saved").string()), saved);
}

}  // namespace
