/*
 * Sends messages both ways between the C++ bridge and an in-process Java side and compares the
 * exact JSON text that crosses. Outgoing calls reach the Java side at once and are listed there by
 * kind: async, sync or answer. Incoming ones go in through the kit::java entry functions, and the
 * async kinds act only when a frame runs, so those tests send, run one frame and then look. The
 * expected ids start from the same counter value in each test, so the bridge has to begin each one
 * with a fresh counter and no listeners. The table at the end reads message texts without the
 * bridge.
 */
#include "KitFixture.h"

#include "kit/BridgeMessage.h"
#include "kit/JavaEntries.h"
#include "kit/JsonLoader.h"
#include "kit/JsonUtils.h"

#include <gmock/gmock.h>

#include <thread>
#include <vector>

namespace {

using Kind = engine::InProcessJavaPeer::Kind;
using ::testing::ElementsAre;

class BridgeTest : public KitFixture {
protected:
    // Set when gtest builds the test object, which is before SetUp runs.
    NativeInvoker* bridge = NativeInvoker::getInstance();

    // Calls such as json(...).get() pass a pointer into a temporary that dies at the end of the
    // full expression, so the bridge can use that data only during the call itself.
    static JsonLoader::DocumentPtr json(const std::string& text) { return JsonLoader::stringToJson(text); }
    // A null pointer prints as "<null>" and a JSON null as "null", which lets the tests tell data
    // that was not delivered from data that is null.
    static std::string str(const rapidjson::Value* v) { return v ? JsonLoader::jsonToStr(*v) : "<null>"; }
};

// The counter goes up only for a call that has a callback; a call without one carries the current
// value. The four calls therefore carry 0, 1, 1 and 2. Null data is framed as {}, and given data
// is written again without its spaces, while the frame keeps its own blanks before "data" and
// "invokeId".
TEST_F(BridgeTest, AsyncCallsCarryTheCounterExactlyFramed) {
    bridge->invokeNativeAsync("componentSync", nullptr);
    bridge->invokeNativeAsync("pay.start", json(R"({"id": "p1", "n": 2})").get(), [](const rapidjson::Value*) {});
    bridge->invokeNativeAsync("after", nullptr);
    bridge->invokeNativeAsync("second", nullptr, [](const rapidjson::Value*) {});
    EXPECT_THAT(java->texts(Kind::Async),
                ElementsAre(R"({"eventName":"componentSync","state":0, "data":{}, "invokeId":0})",
                            R"({"eventName":"pay.start","state":0, "data":{"id":"p1","n":2}, "invokeId":1})",
                            R"({"eventName":"after","state":0, "data":{}, "invokeId":1})",
                            R"({"eventName":"second","state":0, "data":{}, "invokeId":2})"));
}

TEST_F(BridgeTest, EventNamesAreEscaped) {
    bridge->invokeNativeAsync("say \"hi\" \\ \n", nullptr);
    const auto texts = java->texts(Kind::Async);
    ASSERT_EQ(texts.size(), 1u);
    // In a raw literal the backslashes are characters of the text, so this is the escaped JSON
    // form. Parsing it again below must give back the quote, the backslash and the newline.
    EXPECT_EQ(texts[0], R"({"eventName":"say \"hi\" \\ \n","state":0, "data":{}, "invokeId":0})");
    auto parsed = json(texts[0]);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(JsonUtils::getString(*parsed, "eventName", ""), "say \"hi\" \\ \n");
}

// Sync calls leave the counter alone and carry -1, and a missing answer comes back as an empty
// string.
TEST_F(BridgeTest, SyncCallsCarryMinusOneAndGiveJavasAnswer) {
    java->setSyncAnswer("ask", std::string("yes"));
    java->setSyncAnswer("nothing", std::nullopt);
    EXPECT_EQ(bridge->invokeNativeSync("ask", json(R"({"q":1})").get()), "yes");
    EXPECT_EQ(bridge->invokeNativeSync("nothing", nullptr), "");
    EXPECT_THAT(java->texts(Kind::Sync), ElementsAre(R"({"eventName":"ask","state":0, "data":{"q":1}, "invokeId":-1})",
                                                     R"({"eventName":"nothing","state":0, "data":{}, "invokeId":-1})"));

    // With the bridge class hidden a sync call gives an empty string and an async one is dropped,
    // so the record count stays at the two sync calls made above.
    java->hideClass(engine::JavaPeer::kBridgeClass);
    EXPECT_EQ(bridge->invokeNativeSync("ask", nullptr), "");
    bridge->invokeNativeAsync("lost", nullptr, [](const rapidjson::Value*) {});
    EXPECT_EQ(java->records().size(), 2u) << "nothing reaches a missing class";

    // With no peer installed at all the result is the same empty string.
    engine::JavaPeer::install(nullptr);
    EXPECT_EQ(bridge->invokeNativeSync("ask", nullptr), "");
}

TEST_F(BridgeTest, LongTextsCrossWhole) {
    rapidjson::Document doc;
    doc.SetObject();
    const std::string lst(20000, 'L');
    JsonUtils::addString(doc, doc, "lst", lst);
    bridge->invokeNativeAsync("big", &doc);
    auto sent = json(java->texts(Kind::Async).at(0));
    ASSERT_TRUE(sent);
    EXPECT_EQ(JsonUtils::getString((*sent)["data"], "lst", ""), lst);

    std::string seen;
    bridge->addAsyncListener("bigIn", [&](const rapidjson::Value* data, const NativeInvoker::Reply&) {
        seen = JsonUtils::getString(data, "lst", "");
    });
    // The listener runs in the next frame, so seen is still empty until runFrames returns.
    kit::java::javaInvokeCppAsync(R"({"eventName":"bigIn","state":0,"data":{"lst":")" + lst + R"("},"invokeId":3})");
    engine::test::runFrames(1);
    EXPECT_EQ(seen, lst);
}

// Each text is exactly its own message, after a longer one or one of a deeply nested document, and a
// message sent while a synchronous one waits for its answer leaves the waiting one's text whole.
TEST_F(BridgeTest, EachMessageIsWholeAndAWaitingOnesTextSurvivesTheMessagesSentMeanwhile) {
    // Builds a document of 100 nested rounds and, beside it, the text it must give. After each
    // round level points at the new innermost object. Each object gets one member and each array
    // one element, so nothing is appended later that could move a value level has passed through.
    rapidjson::Document deep;
    rapidjson::Value* level = &deep.SetObject();
    std::string deepText = "{\"v\":";
    for (int i = 0; i < 100; ++i) {
        level->AddMember("v", rapidjson::Value(rapidjson::kArrayType), deep.GetAllocator());
        level = &(*level)["v"];
        level->PushBack(rapidjson::Value(rapidjson::kObjectType), deep.GetAllocator());
        level = &(*level)[0];
        // The last round's object stays empty and is written closed as {}; the 99 before it are
        // left open for the next round.
        deepText += i < 99 ? "[{\"v\":" : "[{}";
    }
    // Closes from the inside out: 99 times an array with the object around it, then the outermost
    // array. The root's brace follows. With two rounds the whole text would be {"v":[{"v":[{}]}]}.
    for (int i = 0; i < 100; ++i) deepText += i < 99 ? "]}" : "]";
    deepText += "}";
    ASSERT_EQ(JsonLoader::jsonToStr(deep), deepText);

    std::vector<std::string> sentMeanwhile;
    // Runs while the outer sync call is still waiting, and sends an async message, an answer and
    // another sync message from there. The nested sync call enters this function again, but its
    // text lacks the quoted "outer", so the nesting ends after one level.
    java->setSyncFallback([&](const std::string& text) {
        if (text.find("\"outer\"") != std::string::npos) {
            bridge->invokeNativeAsync("inner", nullptr);
            bridge->invokeAsyncByNativeCallback("answer", 7, json(R"({"a":1})").get());
            sentMeanwhile.push_back(bridge->invokeNativeSync("nested", nullptr));
        }
        // Echoes the text as it stands after the inner messages. Had they written over the waiting
        // one's buffer, the comparison with outer below would fail.
        return std::optional<std::string>(text);
    });
    const std::string outer =
        R"({"eventName":"outer","state":0, "data":{"long":"a long text for the outer message"}, "invokeId":-1})";
    EXPECT_EQ(bridge->invokeNativeSync("outer", json(R"({"long":"a long text for the outer message"})").get()), outer);
    EXPECT_THAT(sentMeanwhile, ElementsAre(R"({"eventName":"nested","state":0, "data":{}, "invokeId":-1})"));
    // A very long text followed by a very short one: anything left over from the first would show
    // in the second.
    bridge->invokeNativeAsync("deep", &deep);
    bridge->invokeNativeAsync("s", nullptr);
    // Formats with the id it is given and sends nothing, so no message with id 12 appears among
    // the async texts.
    EXPECT_EQ(NativeInvoker::formatJson("s", nullptr, 12), R"({"eventName":"s","state":0, "data":{}, "invokeId":12})");

    EXPECT_THAT(java->texts(Kind::Async),
                ElementsAre(R"({"eventName":"inner","state":0, "data":{}, "invokeId":0})",
                            R"({"eventName":"deep","state":0, "data":)" + deepText + R"(, "invokeId":0})",
                            R"({"eventName":"s","state":0, "data":{}, "invokeId":0})"));
    EXPECT_THAT(java->texts(Kind::Answer),
                ElementsAre(R"({"eventName":"answer","state":0, "data":{"a":1}, "invokeId":7})"));
    // The outer message comes first because it is recorded before its answer is asked for.
    EXPECT_THAT(java->texts(Kind::Sync),
                ElementsAre(outer, R"({"eventName":"nested","state":0, "data":{}, "invokeId":-1})"));
}

TEST_F(BridgeTest, JavaMessagesWaitForTheNextFrameAndKeepTheirOrder) {
    std::vector<std::string> seen;
    bridge->addAsyncListener("tick", [&](const rapidjson::Value* data, const NativeInvoker::Reply&) {
        EXPECT_TRUE(engine::MainThread::isMainThread());
        seen.push_back(JsonUtils::getString(data, "n", "?"));
    });
    engine::test::runFrames(1);  // this thread runs the frames
    std::thread javaThread([] {
        for (int i = 0; i < 50; ++i) {
            kit::java::javaInvokeCppAsync(R"({"eventName":"tick","state":0,"data":{"n":")" + std::to_string(i) +
                                          R"("}})");
        }
    });
    // After the join no other thread is left to touch seen, so it can be read here without a lock.
    javaThread.join();
    EXPECT_TRUE(seen.empty()) << "nothing runs on Java's thread";
    // One frame delivers the whole backlog, all 50 messages and not one per frame.
    engine::test::runFrames(1);
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], std::to_string(i));
}

// A reply is bound to the event name and id of the message it came with. It may be called several
// times, and a copy still works after the listener has returned and the frame is over; each call
// sends one more answer with id 7. Null data is answered as {}.
TEST_F(BridgeTest, ListenersAnswerThroughTheReplyAsOftenAsTheyLike) {
    NativeInvoker::Reply kept;
    bridge->addAsyncListener("login", [&](const rapidjson::Value* data, const NativeInvoker::Reply& reply) {
        EXPECT_EQ(JsonUtils::getString(data, "user", ""), "u1");
        auto answer = json(R"({"ok":"true"})");
        reply(answer.get());
        reply(nullptr);
        kept = reply;
    });
    // A second listener for a name already taken is ignored, so this one must not run.
    bridge->addAsyncListener("login", [](const rapidjson::Value*, const NativeInvoker::Reply&) {
        ADD_FAILURE() << "the first listener stays";
    });
    kit::java::javaInvokeCppAsync(R"({"eventName":"login","state":0,"data":{"user":"u1"},"invokeId":7})");
    engine::test::runFrames(1);
    ASSERT_TRUE(kept);
    kept(nullptr);
    EXPECT_THAT(java->texts(Kind::Answer),
                ElementsAre(R"({"eventName":"login","state":0, "data":{"ok":"true"}, "invokeId":7})",
                            R"({"eventName":"login","state":0, "data":{}, "invokeId":7})",
                            R"({"eventName":"login","state":0, "data":{}, "invokeId":7})"));
}

// If the empty listener were stored it would hold the name, since the first one stays, and the
// counting listener added next would never run.
TEST_F(BridgeTest, AnEmptyListenerIsNeverStoredNorCalled) {
    bridge->addAsyncListener("exit", NativeInvoker::Listener());
    int calls = 0;
    bridge->addAsyncListener("exit", [&](const rapidjson::Value*, const NativeInvoker::Reply&) { ++calls; });
    kit::java::javaInvokeCppAsync(R"({"eventName":"exit","state":0,"data":{},"invokeId":1})");
    engine::test::runFrames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(java->texts(Kind::Answer).empty()) << "a listener that never replies sends nothing";

    // With the listener gone the same event counts as unhandled, and the bridge itself answers it
    // with empty data and id 2. Removing a name that was never added does nothing.
    bridge->removeAsyncListener("exit");
    bridge->removeAsyncListener("never-added");
    kit::java::javaInvokeCppAsync(R"({"eventName":"exit","state":0,"data":{},"invokeId":2})");
    engine::test::runFrames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_THAT(java->texts(Kind::Answer), ElementsAre(R"({"eventName":"exit","state":0, "data":{}, "invokeId":2})"));
}

// A message nobody listens for is answered under its own name and id with empty data; its own data
// is not sent back. One that cannot be read as an object with an event name is answered with id -2
// and its whole text, escaped, as the name. That holds even where an id could be read, as with the
// 4 in the third message. These answers wait for the frame too.
TEST_F(BridgeTest, UnhandledAndUnreadableMessagesAreAnswered) {
    kit::java::javaInvokeCppAsync(R"({"eventName":"nobody","state":0,"data":{"x":1},"invokeId":12})");
    kit::java::javaInvokeCppAsync(R"(not "json")");
    kit::java::javaInvokeCppAsync(R"({"state":0,"invokeId":4})");
    kit::java::javaInvokeCppAsync(R"(["eventName"])");
    EXPECT_TRUE(java->texts(Kind::Answer).empty());
    engine::test::runFrames(1);
    EXPECT_THAT(java->texts(Kind::Answer),
                ElementsAre(R"({"eventName":"nobody","state":0, "data":{}, "invokeId":12})",
                            R"({"eventName":"not \"json\"","state":0, "data":{}, "invokeId":-2})",
                            R"({"eventName":"{\"state\":0,\"invokeId\":4}","state":0, "data":{}, "invokeId":-2})",
                            R"({"eventName":"[\"eventName\"]","state":0, "data":{}, "invokeId":-2})"));
}

// The first call gets id 1 and the second id 2, and an answer is matched by id alone, whatever
// event name it carries. A callback stays registered after use, so both run several times. State 0
// or no state delivers the data, with JSON null for missing data; state 1 or the string "0"
// delivers a null pointer. An unknown id, an unreadable text and the id 1.0, which is not an
// integer, reach no callback.
TEST_F(BridgeTest, AnswersReachTheirCallbackEveryTime) {
    std::vector<std::string> first, second;
    bridge->invokeNativeAsync("a", nullptr, [&](const rapidjson::Value* data) { first.push_back(str(data)); });
    bridge->invokeNativeAsync("b", nullptr, [&](const rapidjson::Value* data) { second.push_back(str(data)); });
    kit::java::cppInvokeJavaAsyncCallback(R"({"eventName":"ignored","state":0,"data":{"r":1},"invokeId":1})");
    kit::java::cppInvokeJavaAsyncCallback(R"({"state":0,"data":[2],"invokeId":1})");
    kit::java::cppInvokeJavaAsyncCallback(R"({"state":1,"data":{"r":3},"invokeId":2})");
    kit::java::cppInvokeJavaAsyncCallback(R"({"invokeId":2})");
    kit::java::cppInvokeJavaAsyncCallback(R"({"state":"0","data":{},"invokeId":2})");
    kit::java::cppInvokeJavaAsyncCallback(R"({"state":0,"data":{},"invokeId":9})");
    kit::java::cppInvokeJavaAsyncCallback(R"(garbage)");
    kit::java::cppInvokeJavaAsyncCallback(R"({"state":0,"data":{},"invokeId":1.0})");
    EXPECT_TRUE(first.empty());
    engine::test::runFrames(1);
    EXPECT_THAT(first, ElementsAre(R"({"r":1})", "[2]"));
    EXPECT_THAT(second, ElementsAre("<null>", "null", "<null>"));
    EXPECT_TRUE(java->texts(Kind::Answer).empty()) << "answers are never answered";
}

// Java's sync entry gives an empty string for readable and unreadable texts alike, and sends
// nothing back over the bridge.
TEST_F(BridgeTest, SyncMessagesFromJavaAreAnsweredEmpty) {
    for (const char* text : {R"({"eventName":"x","state":0,"data":{}})", "nonsense", "", R"({"eventName":5})"}) {
        EXPECT_EQ(kit::java::javaInvokeCppSync(text), "") << text;
    }
    EXPECT_TRUE(java->records().empty());
}

TEST(BridgeMessageTest, ReadsByTheBridgeRules) {
    // One row holds a text and what reading it must give; the columns after ok count only when ok
    // is true.
    struct Case {
        const char* text;
        bool ok;
        bool named;
        int state;
        int id;
        const char* data;  // nullptr: no data delivered
    } cases[] = {
        {R"({"eventName":"e","state":0,"data":{"a":1},"invokeId":5})", true, true, 0, 5, R"({"a":1})"},
        {R"({"eventName":"e"})", true, true, 0, 0, "null"},
        {R"({"eventName":"e","state":2,"data":1})", true, true, 2, 0, nullptr},
        {R"({"eventName":"e","state":0.0,"data":1})", true, true, 1, 0, nullptr},
        {R"({"eventName":"e","invokeId":"3"})", true, true, 0, 0, "null"},
        {R"({"eventName":"e","invokeId":99999999999})", true, true, 0, 0, "null"},
        {R"({"eventName":1,"data":2})", true, false, 0, 0, "2"},
        {R"({"eventName":"first","eventName":"second","data":"x"})", true, true, 0, 0, R"("x")"},
        {R"([])", false, false, 0, 0, nullptr},
        {R"({)", false, false, 0, 0, nullptr},
    };
    // A missing state reads as 0, but one that is not an integer, such as 0.0, reads as 1 and so
    // holds the data back. An id that is a string or does not fit an int, such as 99999999999,
    // reads as 0. Data is given only for state 0, as JSON null when absent. A name that is not a
    // string leaves the message readable but unnamed, while a root that is not an object fails.
    for (const auto& c : cases) {
        BridgeMessage m;
        EXPECT_EQ(m.read(c.text), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(m.hasEventName(), c.named) << c.text;
        EXPECT_EQ(m.state(), c.state) << c.text;
        EXPECT_EQ(m.invokeId(), c.id) << c.text;
        if (c.data) {
            ASSERT_NE(m.data(), nullptr) << c.text;
            EXPECT_EQ(JsonLoader::jsonToStr(*m.data()), c.data) << c.text;
        } else {
            EXPECT_EQ(m.data(), nullptr) << c.text;
        }
    }
    // The table checks only that a name is there; this checks which of two wins.
    BridgeMessage named;
    ASSERT_TRUE(named.read(R"({"eventName":"first","eventName":"second"})"));
    EXPECT_EQ(named.eventName(), "first");
}

}  // namespace
