/*
 * Checks the two tables that Java fills through the kit::java entries and native code reads. They
 * differ in what a second write does: the channel table keeps the first value of a key, the
 * platform table the last. The last test writes both from another thread while the main thread
 * reads, and its final expectations depend on that difference.
 */
#include "KitFixture.h"

#include "kit/JavaEntries.h"

#include <atomic>
#include <thread>

namespace {

class PlatformTest : public KitFixture {};

TEST_F(PlatformTest, ChannelKeepsTheFirstValueAndDefaultsToDev) {
    auto* channel = QD::MarketChannelConfMgr::getInstance();
    EXPECT_EQ(channel->getMarketChannelName(), "dev");
    kit::java::marketChannelSetupConfig("market.channel.name", "");
    EXPECT_EQ(channel->getMarketChannelName(), "dev");
    // The empty value already holds the key, so "b" is refused. The name still reads as "dev"
    // because an empty channel name falls back to it.
    kit::java::marketChannelSetupConfig("market.channel.name", "b");
    EXPECT_EQ(channel->getMarketChannelName(), "dev") << "an empty first value still wins";

    // Without this, the empty value from above would keep its place and "a" would be refused too.
    channel->clear();
    kit::java::marketChannelSetupConfig("market.channel.name", "a");
    kit::java::marketChannelSetupConfig("market.channel.name", "b");
    EXPECT_EQ(channel->getMarketChannelName(), "a");
    kit::java::marketChannelSetupConfig("market.channel.splash.img", "splash/q360.png");
    EXPECT_EQ(channel->getConfig("market.channel.splash.img"), "splash/q360.png");
    EXPECT_EQ(channel->getConfig("absent"), "");
}

TEST_F(PlatformTest, PlatformInfoKeepsTheLastValue) {
    auto* info = PlatFormInfo::getInstance();
    EXPECT_EQ(info->getInfo("other_id"), "");
    kit::java::platformInfoSetInfo("other_id", "first");
    kit::java::platformInfoSetInfo("other_id", "second");
    EXPECT_EQ(info->getInfo("other_id"), "second");
    EXPECT_EQ(info->getInfo("absent"), "");
}

TEST_F(PlatformTest, JavaWritesWhileTheMainThreadReads) {
    std::atomic<bool> done{false};
    std::atomic<bool> reading{false};
    std::thread javaThread([&] {
        // The writes start only once the main thread reads, so the two overlap however the threads are scheduled.
        while (!reading) std::this_thread::yield();
        for (int i = 0; i < 2000; ++i) {
            const std::string number = std::to_string(i);
            // There are only 50 different keys, so each is written 40 times and later writes meet
            // an existing entry.
            const std::string key = std::to_string(i % 50);
            kit::java::platformInfoSetInfo("other_id", "v" + number);
            kit::java::marketChannelSetupConfig("key" + key, number);
        }
        done = true;
    });
    // The body runs at least once, which matters because it sets the flag the writer waits for.
    do {
        const std::string v = PlatFormInfo::getInstance()->getInfo("other_id");
        // The read may come before the first write, giving an empty string; after that it must see
        // a whole value starting with "v".
        EXPECT_TRUE(v.empty() || v[0] == 'v');
        QD::MarketChannelConfMgr::getInstance()->getMarketChannelName();
        reading = true;
    } while (!done);
    // Joining first makes the last writes certain to be visible. The platform value is then that
    // of i = 1999, while key7 still has "7" from i = 7, not "57" or a later number.
    javaThread.join();
    EXPECT_EQ(PlatFormInfo::getInstance()->getInfo("other_id"), "v1999");
    EXPECT_EQ(QD::MarketChannelConfMgr::getInstance()->getConfig("key7"), "7");
}

}  // namespace
