#include "engine/JavaPeer.h"

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using engine::InProcessJavaPeer;
using Kind = InProcessJavaPeer::Kind;

TEST(JavaPeerTest, InProcessPeerRecordsEveryCallInOrder) {
    InProcessJavaPeer peer;
    std::vector<std::string> observed;
    peer.setObserver([&](const InProcessJavaPeer::Record& r) { observed.push_back(r.method); });
    EXPECT_TRUE(peer.invokeAsync("a"));
    peer.setSyncAnswer("ask", std::string("42"));
    EXPECT_EQ(peer.invokeSync(R"({"eventName":"ask","state":0, "data":{}, "invokeId":-1})"), "42");
    // Neither an answer for this name nor a fallback is set yet, so there is no answer, but the
    // call is still recorded.
    EXPECT_EQ(peer.invokeSync(R"({"eventName":"other"})"), std::nullopt);
    peer.setSyncFallback([](const std::string& text) { return std::optional<std::string>("fallback:" + text); });
    // The text is not JSON and no set answer fits, so the fallback, which is given the whole text,
    // answers.
    EXPECT_EQ(peer.invokeSync("x"), "fallback:x");
    EXPECT_TRUE(peer.answerAsync("b"));
    EXPECT_TRUE(peer.callStaticWithMap("com/quandrel/component/view/MessageShower", "show", {{"k", "v"}, {"a", "b"}}));
    EXPECT_TRUE(peer.callStatic("com/x/Y", "f", "(Ljava/lang/String;I)V", {std::string("t"), 3}));

    const auto records = peer.records();
    // One async call, three sync ones, one answer and two static calls, in the order made. The
    // indexes below count on this.
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0].kind, Kind::Async);
    EXPECT_EQ(records[4].kind, Kind::Answer);
    EXPECT_EQ(records[5].kind, Kind::StaticWithMap);
    // Pairs keep the order they were given in: "a" stays second although it sorts before "k".
    EXPECT_EQ(records[5].pairs[1].first, "a");
    EXPECT_EQ(records[6].kind, Kind::Static);
    EXPECT_EQ(std::get<int>(records[6].args[1]), 3);
    EXPECT_THAT(observed, ::testing::ElementsAre("invokeAsyncByCpp", "invokeSyncByCpp", "invokeSyncByCpp",
                                                 "invokeSyncByCpp", "invokeCppAsyncCallback", "show", "f"));
}

// A synchronous message is answered by its document's first "eventName" member, which must be a
// string of a text that reads as an object, names escaped and NULs kept as the document has them;
// an observer is shown the same name with each message, synchronous or not.
TEST(JavaPeerTest, ASyncMessageIsAnsweredByItsDocumentsEventName) {
    struct Case {
        const char* what;
        std::string text;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"a bridge message", R"({"eventName":"ask","state":0, "data":{}, "invokeId":-1})", "ask"},
        {"the name last", R"({"data":{"eventName":"inner"},"eventName":"ask"})", "ask"},
        {"the first of two", R"({"eventName":"ask","eventName":"other"})", "ask"},
        {"the first is no string", R"({"eventName":1,"eventName":"ask"})", ""},
        {"the first is an object", R"({"eventName":{"eventName":"ask"}})", ""},
        {"only inside the data", R"({"data":{"eventName":"ask"}})", ""},
        {"inside an array", R"([{"eventName":"ask"}])", ""},
        {"a string root", R"("eventName")", ""},
        {"escaped", R"({"event\u004eame":"a\u0073k"})", "ask"},
        {"a NUL in the name", R"({"eventName":"as\u0000k"})", std::string("as\0k", 4)},
        {"a key that only starts so", R"({"eventNames":"ask"})", ""},
        {"broken after the name", R"({"eventName":"ask",)", ""},
        {"a number past a double", R"({"eventName":"ask","n":1e999})", ""},
        {"a byte order mark", "\xEF\xBB\xBF{\"eventName\":\"ask\"}", "ask"},
        {"ended by a NUL", std::string(R"({"eventName":"ask"})") + '\0' + "garbage", "ask"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(InProcessJavaPeer::eventNameOf(c.text), c.name);
        // A new peer for each case, so an answer set for one name cannot serve a later case.
        InProcessJavaPeer peer;
        peer.setSyncAnswer(c.name, std::string("answer to ") + c.what);
        peer.setSyncFallback([](const std::string&) { return std::optional<std::string>("fallback"); });
        std::vector<std::string> observed;
        peer.setObserver([&](const InProcessJavaPeer::Record& r) { observed.push_back(r.eventName); });
        // The answer is set under the expected name, so the fallback would come through if the
        // peer looked it up under another.
        EXPECT_EQ(peer.invokeSync(c.text), std::string("answer to ") + c.what);
        EXPECT_TRUE(peer.invokeAsync(c.text));
        EXPECT_THAT(observed, ::testing::ElementsAre(c.name, c.name));
        ASSERT_EQ(peer.records().size(), 2u);
        EXPECT_EQ(peer.records()[0].eventName, c.name) << "kept with the name";
        EXPECT_EQ(peer.records()[1].text, c.text);
    }
}

// Only observed: every call is still seen and answered, none is kept, and what was kept goes.
TEST(JavaPeerTest, APeerThatKeepsNoRecordsStillObservesAndAnswers) {
    InProcessJavaPeer peer;
    std::vector<std::string> observed;
    peer.setObserver([&](const InProcessJavaPeer::Record& r) { observed.push_back(r.method); });
    peer.setSyncAnswer("ask", std::string("42"));
    EXPECT_TRUE(peer.invokeAsync("kept"));
    // Switching records off also drops those already made, here the one async call above.
    peer.keepRecords(false);
    EXPECT_TRUE(peer.records().empty()) << "what was kept is forgotten";
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(peer.invokeAsync("a"));
        EXPECT_EQ(peer.invokeSync(R"({"event\u004eame":"a\u0073k"})"), "42");
        EXPECT_TRUE(peer.answerAsync("b"));
        EXPECT_TRUE(peer.callStaticWithMap("com/x/Y", "show", {{"k", "v"}}));
        EXPECT_TRUE(peer.callStatic("com/x/Y", "f", "(I)V", {1}));
    }
    EXPECT_TRUE(peer.records().empty());
    EXPECT_TRUE(peer.texts(Kind::Async).empty());
    // One call before the switch and five in each of the 100 rounds: 501 in all, so the observer
    // missed none.
    EXPECT_EQ(observed.size(), 1u + 5u * 100u);
    peer.hideClass("com/x/Y");
    EXPECT_FALSE(peer.callStatic("com/x/Y", "f", "(I)V", {1})) << "a hidden class still fails";
    // Recording starts again from here; the calls made while it was off do not come back.
    peer.keepRecords(true);
    EXPECT_TRUE(peer.invokeAsync("again"));
    EXPECT_THAT(peer.texts(Kind::Async), ::testing::ElementsAre("again"));
}

// Each call is shown a record of its own, whatever the call before it held (pairs, arguments, a
// name), and one the observer makes while it reads a record leaves that record as it was.
TEST(JavaPeerTest, EveryRecordHoldsOnlyItsOwnCallAndOuterOnesSurviveNestedCalls) {
    InProcessJavaPeer peer;
    peer.keepRecords(false);
    std::vector<std::string> observed;
    // Flattens the fields of a record into one line, so that two readings can be compared and a
    // value left from another call stands out. Integers show only as "int,", strings as they are.
    auto show = [](const InProcessJavaPeer::Record& r) {
        std::string line = r.text + "|" + r.cls + "|" + r.method + "|" + r.signature + "|" + r.eventName + "|";
        for (const auto& [key, value] : r.pairs) line += key + "=" + value + ",";
        for (const auto& arg : r.args) line += std::holds_alternative<int>(arg) ? "int," : std::get<std::string>(arg);
        return line;
    };
    bool nest = true;
    peer.setObserver([&](const InProcessJavaPeer::Record& r) {
        const std::string before = show(r);
        // The inner calls come back into this observer, but being async and static ones they do
        // not pass this test, so the nesting stops there.
        if (nest && r.kind == Kind::Sync) {
            nest = false;
            peer.invokeAsync(R"({"eventName":"inner","data":{}})");
            peer.callStatic("com/x/Inner", "g", "(Ljava/lang/String;)V", {std::string("arg")});
            nest = true;
        }
        // r is read a second time after the inner calls. A peer that reused one record for each
        // call would now show the inner values.
        EXPECT_EQ(show(r), before) << "changed by the calls made while it was read";
        // Stored after the inner calls have finished, so in the expected list both inner lines
        // stand before the line of the outer call that caused them.
        observed.push_back(before);
    });
    peer.setSyncFallback([](const std::string& text) { return std::optional<std::string>(text); });

    EXPECT_TRUE(peer.callStaticWithMap("com/x/Y", "show", {{"k", "v"}, {"a", "b"}}));
    EXPECT_TRUE(peer.callStatic("com/x/Y", "f", "(I)V", {1}));
    // Longer than the inner message, name included, so a buffer overwritten by the inner one would
    // not compare equal.
    const std::string outer = R"({"eventName":"a much longer name than the inner one's","data":{}})";
    EXPECT_EQ(peer.invokeSync(outer), outer) << "the fallback is given the outer text";
    EXPECT_TRUE(peer.answerAsync("b"));
    EXPECT_TRUE(peer.invokeAsync(R"({"eventName":"x"})"));

    const std::string bridge = InProcessJavaPeer::kBridgeClass;
    EXPECT_THAT(observed,
                ::testing::ElementsAre(
                    "|com/x/Y|show|(Ljava/util/Map;)V||k=v,a=b,", "|com/x/Y|f|(I)V||int,",
                    R"({"eventName":"inner","data":{}}|)" + bridge + "|invokeAsyncByCpp|(Ljava/lang/String;)V|inner|",
                    "|com/x/Inner|g|(Ljava/lang/String;)V||arg",
                    outer + "|" + bridge +
                        "|invokeSyncByCpp|(Ljava/lang/String;)Ljava/lang/String;|a much longer "
                        "name than the inner one's|",
                    "b|" + bridge + "|invokeCppAsyncCallback|(Ljava/lang/String;)V||",
                    R"({"eventName":"x"}|)" + bridge + "|invokeAsyncByCpp|(Ljava/lang/String;)V|x|"));
}

// A hidden class, an argument of the wrong type and a missing argument each make the call return
// false, and none of them leaves a record. Hiding can be undone, after which the same call
// succeeds.
TEST(JavaPeerTest, HiddenClassesAndMismatchedArgumentsCallNothing) {
    InProcessJavaPeer peer;
    peer.hideClass("com/quandrel/component/notice/LocalPush");
    EXPECT_FALSE(peer.callStaticWithMap("com/quandrel/component/notice/LocalPush", "push", {}));
    EXPECT_FALSE(peer.callStatic("com/x/Y", "f", "(I)V", {std::string("not an int")}));
    EXPECT_FALSE(peer.callStatic("com/x/Y", "f", "(I)V", {}));
    EXPECT_TRUE(peer.records().empty());
    peer.hideClass("com/quandrel/component/notice/LocalPush", false);
    EXPECT_TRUE(peer.callStaticWithMap("com/quandrel/component/notice/LocalPush", "push", {}));
}

TEST(JavaPeerTest, SignaturesAreReadStrictly) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"()V", ")V"},
        {"(ILjava/lang/String;)Z", "IS)Z"},
        {"(Ljava/lang/String;)Ljava/lang/String;", "S)Ljava/lang/String;"},
        {"(I)[I", "I)[I"},
        {"(J)V", std::nullopt},
        {"(Ljava/util/Map;)V", std::nullopt},
        {"(I", std::nullopt},
        {"I)V", std::nullopt},
        {"(I)", std::nullopt},
        {"(I)VV", std::nullopt},
        {"(I)Lfoo", std::nullopt},
    };
    for (const auto& [signature, kinds] : cases) {
        EXPECT_EQ(engine::JavaPeer::argumentKinds(signature), kinds) << signature;
    }
}

TEST(JavaPeerTest, TextsConvertThroughUtf16) {
    const std::string emoji = "tower \xF0\x9F\x98\x80 \xC3\xA9 \xE4\xB8\xAD";
    const std::u16string wide = engine::utf8ToUtf16(emoji);
    EXPECT_EQ(wide, u"tower \U0001F600 \u00e9 \u4e2d");
    // Six units for "tower ", two for the emoji, then a space, é, a space and the last character:
    // 12.
    EXPECT_EQ(wide.size(), 12u) << "the emoji is a surrogate pair";
    EXPECT_EQ(engine::utf16ToUtf8(wide), emoji);
    // Lengths are given on both sides, so the NUL is converted as a character and does not end the
    // text.
    EXPECT_EQ(engine::utf8ToUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));

    // Each of these malformed sequences gives a single U+FFFD, even when it is four bytes long. In
    // the last row the cut-off sequence does not swallow the z after it.
    const std::pair<std::string, std::u16string> invalid[] = {
        {"\xFF", u"\uFFFD"},
        {"\xC3", u"\uFFFD"},
        {"\xE4\xB8", u"\uFFFD"},
        {"\xC0\x80", u"\uFFFD"},          // overlong NUL, as modified UTF-8 writes it
        {"\xED\xA0\x80", u"\uFFFD"},      // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},  // beyond U+10FFFF
        {"a\xE4\xB8z", u"a\uFFFDz"},
    };
    for (const auto& [in, out] : invalid) EXPECT_EQ(engine::utf8ToUtf16(in), out);
    // A surrogate without its partner becomes the three UTF-8 bytes of U+FFFD, whether it is a
    // high one or, as in the next check, a low one followed by other text, which is kept.
    EXPECT_EQ(engine::utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
    EXPECT_EQ(engine::utf16ToUtf8(u"\xDC00x"), "\xEF\xBF\xBDx");
}

}  // namespace
