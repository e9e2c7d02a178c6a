#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "engine/Object.h"
#include "engine/TestHooks.h"
#include "framework/NotificationManager.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

enum TestStatus { STATUS_A = 0, STATUS_B = 1 };
enum OtherStatus { OTHER_A = 0 };
// No test makes its channel but through the manager's removal, which must not make it.
enum UnusedStatus { UNUSED_A = 0 };

struct TestPayload {
    int value = 0;
    std::string text;
};

}  // namespace

// Ties the enum to its sender and payload types. The specialisation has to be declared before the
// first use that would instantiate the channel, and outside the unnamed namespace, because the
// primary template lives outside it.
template <>
struct StatusChannel<TestStatus> : ChannelTypes<int*, TestPayload> {};

template <>
struct StatusChannel<OtherStatus> : ChannelTypes<int*, NoPayload> {};

template <>
struct StatusChannel<UnusedStatus> : ChannelTypes<int*, NoPayload> {};

namespace {

using Channel = NotificationImpl<TestStatus>;

// Channels outlive a single test and hold lambdas that capture the fixture, so they are cleared
// before each test and again before the fixture is destroyed.
class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override { NotificationManager::getInstance()->clearAll(); }
    void TearDown() override { NotificationManager::getInstance()->clearAll(); }

    // Looks the channel up on every call, because clearAll drops the instance and a stored pointer
    // would dangle.
    static Channel* channel() { return NotificationManager::getInstance()->getImpl(STATUS_A); }

    // Registers an observer that records its name when called.
    void listen(const std::string& name, PriorityLevels priority, void* observer, int* sender = nullptr,
                TestStatus code = STATUS_A) {
        channel()->addObserver(
            code, [this, name](const TestStatus&, int*, const TestPayload&) { calls.push_back(name); }, observer,
            sender, priority);
    }

    std::vector<std::string> calls;
    // These serve by address alone, as observer identities; no test reads their values.
    int a = 0, b = 0, c = 0, d = 0;
    int sender1 = 0, sender2 = 0;
};

}  // namespace

// B has the highest priority and D, at 4, comes between it and the normal ones. A and C tie, so
// their order of registration decides.
TEST_F(NotificationTest, HighestPriorityFirstThenFirstRegistered) {
    listen("A", PRIORITY_NORMAL, &a);
    listen("B", PRIORITY_MODEL, &b);
    listen("C", PRIORITY_NORMAL, &c);
    listen("D", PriorityLevels(4), &d);
    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("B", "D", "A", "C"));
}

TEST_F(NotificationTest, PostPassesCodeSenderAndPayloadAndOnlyReachesItsCode) {
    const TestPayload data{9, "nine"};
    std::vector<std::string> seen;
    channel()->addObserver(
        STATUS_B,
        [&](const TestStatus& code, int* sender, const TestPayload& payload) {
        seen.push_back(std::to_string(code) + (sender == &sender1 ? " s1 " : " ? ") + std::to_string(payload.value) +
                       " " + payload.text + (&payload == &data ? " (the poster's own)" : " (another)"));
        },
        &a, nullptr, PRIORITY_NORMAL);
    channel()->post(STATUS_A, &sender1, data);
    EXPECT_THAT(seen, IsEmpty());
    channel()->post(STATUS_B, &sender1, data);
    // A post without a payload carries the empty one.
    channel()->post(STATUS_B, &sender1);
    // STATUS_B prints as 1. The first payload has the poster's own address, so it was passed on
    // without a copy. The empty one has value 0 and no text, hence the two blanks.
    EXPECT_THAT(seen, ElementsAre("1 s1 9 nine (the poster's own)", "1 s1 0  (another)"));
}

// A registration without a sender hears every post. One with a sender needs the same pointer, so a
// post with a null sender does not reach it.
TEST_F(NotificationTest, SenderFilter) {
    listen("filtered", PRIORITY_NORMAL, &a, &sender1);
    listen("any", PRIORITY_NORMAL, &b);
    channel()->post(STATUS_A, &sender2);
    EXPECT_THAT(calls, ElementsAre("any"));
    calls.clear();
    channel()->post(STATUS_A, &sender1);
    EXPECT_THAT(calls, ElementsAre("filtered", "any"));
    calls.clear();
    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("any"));
}

TEST_F(NotificationTest, DuplicateRegistrationIsCalledTwice) {
    listen("A", PRIORITY_NORMAL, &a);
    listen("A", PRIORITY_NORMAL, &a);
    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("A", "A"));
}

// When A removes itself the walk already stands on its entry, which is marked and stays, so the
// count is still 2. The next post skips A, frees it in passing and leaves 1.
TEST_F(NotificationTest, RemovalOfSelfDuringPostIsFreedAtTheNextPost) {
    channel()->addObserver(
        STATUS_A,
        [&](const TestStatus&, int*, const TestPayload&) {
        calls.push_back("A");
        channel()->removeObserver(&a);
        },
        &a, nullptr, PRIORITY_NORMAL);
    listen("B", PRIORITY_NORMAL, &b);
    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("A", "B"));
    EXPECT_EQ(channel()->entryCount(STATUS_A), 2u);
    calls.clear();
    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("B"));
    EXPECT_EQ(channel()->entryCount(STATUS_A), 1u);
}

// B is marked before the walk gets to it, so it is skipped and freed in the same post: three
// entries become two.
TEST_F(NotificationTest, RemovalOfALaterObserverPreventsItsCallInThisPost) {
    channel()->addObserver(
        STATUS_A,
        [&](const TestStatus&, int*, const TestPayload&) {
        calls.push_back("A");
        channel()->removeObserver(&b);
        },
        &a, nullptr, PRIORITY_NORMAL);
    listen("B", PRIORITY_NORMAL, &b);
    listen("C", PRIORITY_NORMAL, &c);
    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("A", "C"));
    // Freed by the walk that passed it.
    EXPECT_EQ(channel()->entryCount(STATUS_A), 2u);
}

// Removal goes by observer alone, so A1 is marked despite its sender filter and A2 despite its
// other code. Posting STATUS_B freed A2; B, marked afterwards, is the one entry still counted.
TEST_F(NotificationTest, RemovalMarksEveryCodeButIgnoresTheSenderFilter) {
    listen("A1", PRIORITY_NORMAL, &a, &sender1, STATUS_A);
    listen("A2", PRIORITY_NORMAL, &a, nullptr, STATUS_B);
    listen("B", PRIORITY_NORMAL, &b, nullptr, STATUS_B);
    channel()->removeObserver(&a);
    channel()->post(STATUS_A, &sender1);
    channel()->post(STATUS_B, &sender1);
    EXPECT_THAT(calls, ElementsAre("B"));
    // A code that is not posted keeps its marked entries; nothing else is freed by removal.
    channel()->removeObserver(&b);
    EXPECT_EQ(channel()->entryCount(STATUS_B), 1u);
}

// An entry added behind the current position is still reached by the running walk; one added ahead
// of it waits for the next post.
TEST_F(NotificationTest, ObserverAddedDuringPost) {
    channel()->addObserver(
        STATUS_A,
        [&](const TestStatus&, int*, const TestPayload&) {
        calls.push_back("A");
        // Stops the second post from adding again: "higher" is called first there, so the record
        // already holds two names when A checks.
        if (calls.size() == 1) {
            listen("lower", PriorityLevels(1), &b);
            listen("higher", PRIORITY_MODEL, &c);
        }
        },
        &a, nullptr, PRIORITY_NORMAL);
    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("A", "lower"));
    calls.clear();
    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("higher", "A", "lower"));
}

TEST_F(NotificationTest, NestedPostCallsEveryActiveEntryAgainAndKeepsTheOuterWalkSafe) {
    // A is marked before the nested post walks past it while the outer walk stands on it.
    int depth = 0;
    channel()->addObserver(
        STATUS_A,
        [&](const TestStatus&, int*, const TestPayload&) {
        calls.push_back("A" + std::to_string(depth));
        // At depth 0 A marks itself and posts again. The nested walk skips A and logs B1; depth is
        // then back at 0, so the outer walk logs B0.
        if (depth == 0) {
            channel()->removeObserver(&a);
            ++depth;
            channel()->post(STATUS_A, nullptr);
            --depth;
        }
        },
        &a, nullptr, PRIORITY_MODEL);
    channel()->addObserver(
        STATUS_A, [&](const TestStatus&, int*, const TestPayload&) { calls.push_back("B" + std::to_string(depth)); },
        &b, nullptr, PRIORITY_NORMAL);
    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("A0", "B1", "B0"));
    // The inner walk left the marked entry in place; the outer one, back at depth 0, did not
    // pass it again, so the next post frees it.
    EXPECT_EQ(channel()->entryCount(STATUS_A), 2u);
    calls.clear();
    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("B0"));
    EXPECT_EQ(channel()->entryCount(STATUS_A), 1u);
}

TEST_F(NotificationTest, NestedPostLeavesAMarkedEntryForTheOuterWalkToFree) {
    // B is marked by A; the nested post reaches B first but must not free it, because the outer
    // walk has yet to step over it.
    channel()->addObserver(
        STATUS_A,
        [&](const TestStatus&, int*, const TestPayload&) {
        calls.push_back("A");
        // The nested post calls A a second time, when the record holds two names, so it does not
        // post again.
        if (calls.size() == 1) {
            channel()->removeObserver(&b);
            channel()->post(STATUS_A, nullptr);
        }
        },
        &a, nullptr, PRIORITY_MODEL);
    listen("B", PRIORITY_NORMAL, &b);
    listen("C", PRIORITY_NORMAL, &c);
    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("A", "A", "C", "C"));
    // Of three entries the outer walk freed B, so A and C remain.
    EXPECT_EQ(channel()->entryCount(STATUS_A), 2u);
}

// The manager's removal of one channel's observer marks its entries there and nowhere else, and
// makes no channel that does not exist (a model's destructor runs after the channels were cleared).
TEST_F(NotificationTest, RemovalThroughTheManagerReachesOnlyAnExistingChannel) {
    listen("A", PRIORITY_NORMAL, &a);
    NotificationManager::getInstance()->getImpl(OTHER_A)->addObserver(
        OTHER_A, [this](const OtherStatus&, int*, const NoPayload&) { calls.push_back("other"); }, &a, nullptr,
        PRIORITY_NORMAL);
    NotificationManager::getInstance()->removeObserver(STATUS_A, &a);
    channel()->post(STATUS_A, nullptr);
    NotificationManager::getInstance()->getImpl(OTHER_A)->post(OTHER_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("other"));

    NotificationManager::getInstance()->clearAll();
    NotificationManager::getInstance()->removeObserver(STATUS_A, &a);
    EXPECT_EQ(channel()->entryCount(STATUS_A), 0u);
    NotificationManager::getInstance()->removeObserver(UNUSED_A, &a);
    EXPECT_EQ(NotificationImpl<UnusedStatus>::_pInstance, nullptr);
}

TEST_F(NotificationTest, ChannelsAreSingletonsPerTypeAndClearAllEmptiesThem) {
    Channel* first = channel();
    EXPECT_EQ(first, NotificationManager::getInstance()->getImpl(STATUS_B));
    EXPECT_EQ(Channel::_pInstance, first);
    auto* other = NotificationManager::getInstance()->getImpl(OTHER_A);
    EXPECT_NE(static_cast<void*>(other), static_cast<void*>(first));
    listen("A", PRIORITY_NORMAL, &a);

    other->addObserver(
        OTHER_A, [this](const OtherStatus&, int*, const NoPayload&) { calls.push_back("other"); }, &a, nullptr,
        PRIORITY_NORMAL);

    NotificationManager::getInstance()->clearAll();
    EXPECT_EQ(channel(), first);
    channel()->post(STATUS_A, nullptr);
    other->post(OTHER_A, nullptr);
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_EQ(channel()->entryCount(STATUS_A), 0u);
    EXPECT_EQ(other->entryCount(OTHER_A), 0u);
    // The channel stays registered, so removal through the manager reaches what it holds next.
    listen("A", PRIORITY_NORMAL, &a);
    NotificationManager::getInstance()->removeObserverAll(&a);
    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, IsEmpty());
}

// Once the callback has dropped its own channel, the walk must not go on to B. The count of 0 is
// read from a newly made channel.
TEST_F(NotificationTest, ClearAllFromInsideAPostStopsTheWalkSafely) {
    channel()->addObserver(
        STATUS_A,
        [&](const TestStatus&, int*, const TestPayload&) {
        calls.push_back("A");
        NotificationManager::getInstance()->clearAll();
        },
        &a, nullptr, PRIORITY_NORMAL);
    listen("B", PRIORITY_NORMAL, &b);
    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("A"));
    EXPECT_EQ(channel()->entryCount(STATUS_A), 0u);
}

// Entries added while the walk of a cleared channel is still under way are entries like any other:
// that walk does not reach them, removal through the manager does, and the next clear drops them.
TEST_F(NotificationTest, EntriesAddedDuringTheClearedChannelsWalkAreKept) {
    Channel* remade = nullptr;
    channel()->addObserver(
        STATUS_A,
        [&](const TestStatus&, int*, const TestPayload&) {
        NotificationManager::getInstance()->clearAll();
        remade = channel();
        listen("late", PRIORITY_NORMAL, &b);
        listen("kept", PRIORITY_NORMAL, &c);
        },
        &a, nullptr, PRIORITY_NORMAL);
    channel()->post(STATUS_A, nullptr);
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(channel(), remade);
    NotificationManager::getInstance()->removeObserverAll(&b);
    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("kept"));
    NotificationManager::getInstance()->clearAll();
    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("kept"));
    EXPECT_EQ(channel()->entryCount(STATUS_A), 0u);
}

// A clear from a post nested in another stops both walks, wherever the nested one walks: the same
// code, another code of the channel, or another channel. Nothing is called after the clear, and the
// channels hold only what is added after it.
TEST_F(NotificationTest, ClearAllFromANestedPostStopsEveryWalk) {
    enum class Nested { SameCode, OtherCode, OtherChannel };
    struct Case {
        const char* name;
        Nested nested;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"same code", Nested::SameCode, {"outer", "outer", "clear"}},
        {"other code", Nested::OtherCode, {"outer", "clear"}},
        {"other channel", Nested::OtherChannel, {"outer", "clear"}},
    };
    auto* other = NotificationManager::getInstance()->getImpl(OTHER_A);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        NotificationManager::getInstance()->clearAll();
        calls.clear();
        int depth = 0;
        auto nestedPost = [&] {
            if (test.nested == Nested::OtherChannel) other->post(OTHER_A, nullptr);
            else channel()->post(test.nested == Nested::SameCode ? STATUS_A : STATUS_B, nullptr);
        };
        auto clearing = [&] {
            calls.push_back("clear");
            NotificationManager::getInstance()->clearAll();
            // Added after the clear: neither walk may reach them.
            listen("late A", PRIORITY_NORMAL, &d, nullptr, STATUS_A);
            listen("late B", PRIORITY_NORMAL, &d, nullptr, STATUS_B);
        };
        channel()->addObserver(
            STATUS_A,
            [&](const TestStatus&, int*, const TestPayload&) {
            calls.push_back("outer");
            if (depth++ == 0) nestedPost();
            },
            &a, nullptr, PRIORITY_MODEL);
        if (test.nested == Nested::OtherChannel) {
            other->addObserver(
                OTHER_A, [&](const OtherStatus&, int*, const NoPayload&) { clearing(); }, &b, nullptr, PRIORITY_MODEL);
            other->addObserver(
                OTHER_A, [&](const OtherStatus&, int*, const NoPayload&) { calls.push_back("other after"); }, &c,
                nullptr, PRIORITY_NORMAL);
        } else {
            const TestStatus code = test.nested == Nested::SameCode ? STATUS_A : STATUS_B;
            channel()->addObserver(
                code, [&](const TestStatus&, int*, const TestPayload&) { clearing(); }, &b, nullptr, PRIORITY_NORMAL);
            listen("nested after", PRIORITY_NORMAL, &c, nullptr, code);
        }
        listen("outer after", PRIORITY_NORMAL, &c);

        channel()->post(STATUS_A, nullptr);
        EXPECT_EQ(calls, test.calls);
        EXPECT_EQ(channel()->entryCount(STATUS_A), 1u);
        EXPECT_EQ(channel()->entryCount(STATUS_B), 1u);
        EXPECT_EQ(other->entryCount(OTHER_A), 0u);
        calls.clear();
        channel()->post(STATUS_A, nullptr);
        channel()->post(STATUS_B, nullptr);
        other->post(OTHER_A, nullptr);
        EXPECT_THAT(calls, ElementsAre("late A", "late B"));
    }
}

// A clear frees the call-backs (and what they hold) of a channel no walk stands on at once, and
// those of a channel under a walk when the walk ends: the running call-back keeps its own.
TEST_F(NotificationTest, ClearAllReleasesTheCallBacksOnceNoWalkNeedsThem) {
    auto otherHeld = std::make_shared<int>(1);
    auto runningHeld = std::make_shared<std::string>("running");
    const std::weak_ptr<int> otherWeak = otherHeld;
    const std::weak_ptr<std::string> runningWeak = runningHeld;
    NotificationManager::getInstance()->getImpl(OTHER_A)->addObserver(
        OTHER_A, [otherHeld](const OtherStatus&, int*, const NoPayload&) {}, &b, nullptr, PRIORITY_NORMAL);
    bool otherFreedAtTheClear = false;
    channel()->addObserver(
        STATUS_A,
        [&, runningHeld](const TestStatus&, int*, const TestPayload&) {
        NotificationManager::getInstance()->clearAll();
        otherFreedAtTheClear = otherWeak.expired();
        calls.push_back(*runningHeld);
        },
        &a, nullptr, PRIORITY_NORMAL);
    otherHeld.reset();
    runningHeld.reset();
    ASSERT_FALSE(otherWeak.expired());
    ASSERT_FALSE(runningWeak.expired());

    channel()->post(STATUS_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("running"));
    EXPECT_TRUE(otherFreedAtTheClear);
    EXPECT_TRUE(runningWeak.expired());
}

// Entries made after a clear, or after a post freed marked ones, take the nodes those left: each
// has its own priority, sender filter and state, whatever the node held before.
TEST_F(NotificationTest, EntriesInFreedNodesKeepTheirOwnPriorityFilterAndState) {
    listen("old high", PRIORITY_MODEL, &a, &sender1);
    listen("old low", PriorityLevels(1), &b);
    listen("old removed", PRIORITY_NORMAL, &c);
    channel()->removeObserver(&c);
    channel()->post(STATUS_A, &sender1);
    EXPECT_THAT(calls, ElementsAre("old high", "old low"));
    EXPECT_EQ(channel()->entryCount(STATUS_A), 2u);

    NotificationManager::getInstance()->clearAll();
    calls.clear();
    // More entries than nodes left, in another order.
    listen("low for 2", PriorityLevels(1), &a, &sender2);
    listen("high", PRIORITY_MODEL, &b);
    listen("on B", PRIORITY_NORMAL, &a, nullptr, STATUS_B);
    listen("normal", PRIORITY_NORMAL, &d);
    listen("removed", PRIORITY_MODEL, &c);
    channel()->removeObserver(&c);

    struct Post {
        TestStatus code;
        int* sender;
        std::vector<std::string> calls;
    };
    const Post posts[] = {
        {STATUS_A, &sender1, {"high", "normal"}},
        {STATUS_A, &sender2, {"high", "normal", "low for 2"}},
        {STATUS_B, nullptr, {"on B"}},
    };
    for (const Post& p : posts) {
        calls.clear();
        channel()->post(p.code, p.sender);
        EXPECT_EQ(calls, p.calls) << p.code;
    }
    EXPECT_EQ(channel()->entryCount(STATUS_A), 3u);
    EXPECT_EQ(channel()->entryCount(STATUS_B), 1u);
}

TEST_F(NotificationTest, PostWithoutObserversReachesNobody) {
    channel()->post(STATUS_B, &sender1);
    channel()->removeObserver(&a);
    EXPECT_EQ(channel()->entryCount(STATUS_B), 0u);
}

// An empty callback is accepted at registration; the exception comes from calling it. If the walk
// count stayed raised, the later post would pass for a nested one and leave the marked entry in
// place.
TEST_F(NotificationTest, EmptyCallbackRaisesWhenReached) {
    channel()->addObserver(STATUS_A, Channel::Callback(), &a, nullptr, PRIORITY_NORMAL);
    EXPECT_THROW(channel()->post(STATUS_A, nullptr), std::bad_function_call);
    // The walk count was unwound: a later post still frees marked entries.
    channel()->removeObserver(&a);
    channel()->post(STATUS_A, nullptr);
    EXPECT_EQ(channel()->entryCount(STATUS_A), 0u);
}

namespace {

// An engine object that leaves every channel as it dies, as views and boxes do.
class WatchingObject : public engine::Object {
public:
    explicit WatchingObject(std::vector<std::string>* calls) {
        auto* nm = NotificationManager::getInstance();
        // The object's own address is the observer identity, and the lambda captures just the
        // calls pointer, not the object.
        nm->getImpl(STATUS_A)->addObserver(
            STATUS_A, [calls](const TestStatus&, int*, const TestPayload&) { calls->push_back("status"); }, this,
            nullptr, PRIORITY_NORMAL);
        nm->getImpl(OTHER_A)->addObserver(
            OTHER_A, [calls](const OtherStatus&, int*, const NoPayload&) { calls->push_back("other"); }, this, nullptr,
            PRIORITY_NORMAL);
    }
    // Channels keep a bare observer pointer, so without this call the callbacks would go on
    // running for a dead object.
    ~WatchingObject() override { NotificationManager::getInstance()->removeObserverAll(this); }
};

}  // namespace

// release drops the sole reference, and the destructor marks the entries in both channels. The two
// posts that follow call nobody and free those entries, which is why both counts are 0.
TEST_F(NotificationTest, DestroyedObserverIsGoneFromEveryChannel) {
    engine::test::resetEngine();
    auto* object = new WatchingObject(&calls);
    auto* nm = NotificationManager::getInstance();
    nm->getImpl(STATUS_A)->post(STATUS_A, nullptr);
    nm->getImpl(OTHER_A)->post(OTHER_A, nullptr);
    EXPECT_THAT(calls, ElementsAre("status", "other"));
    calls.clear();
    object->release();
    nm->getImpl(STATUS_A)->post(STATUS_A, nullptr);
    nm->getImpl(OTHER_A)->post(OTHER_A, nullptr);
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_EQ(nm->getImpl(STATUS_A)->entryCount(STATUS_A), 0u);
    EXPECT_EQ(nm->getImpl(OTHER_A)->entryCount(OTHER_A), 0u);
}
