/*
 * Runs the native side of the JNI bridge against a real Java VM inside the test process. The suite
 * starts the VM and has a Java driver class load the JNI library, whose load hook installs the
 * peer that the bridge talks through. Tests then send messages from either side: the driver
 * helpers make Java call native code, and javaRecords reads back what native code sent to Java.
 * Messages from Java threads wait for runFrames before listeners see them. The VM and its
 * environment are shared by all tests here.
 */
#include "engine/JavaPeer.h"
#include "engine/TestHooks.h"
#include "framework/Controllers.h"
#include "kit/IDGenerator.h"
#include "kit/JsonLoader.h"
#include "kit/JsonUtils.h"
#include "kit/MD5.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/NativeInvoker.h"
#include "kit/PlatFormInfo.h"

#include <gmock/gmock.h>
#include <jni.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAre;

const std::string kEmoji = "\xF0\x9F\x98\x80";  // outside the BMP: a surrogate pair in Java

// Set once and kept for the rest of the process; a non-null value also tells SetUpTestSuite that
// the work is done.
JavaVM* vm = nullptr;
// Belongs to the thread that created the VM. The helpers below use it, so they must be called on
// that thread and not from a worker.
JNIEnv* env = nullptr;

// Fails the test on a pending Java exception instead of letting it leak into the next call.
void checkJava(const char* what) {
    // Few JNI calls are allowed while an exception is pending, so it is printed and cleared before
    // the test goes on.
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        ADD_FAILURE() << "Java exception in " << what;
    }
}

// Goes through UTF-16 because NewStringUTF expects Java's modified UTF-8, which has no four-byte
// form; kEmoji becomes two jchars here. The caller owns the returned local reference.
jstring jstr(const std::string& s) {
    const std::u16string wide = engine::utf8ToUtf16(s);
    return env->NewString(reinterpret_cast<const jchar*>(wide.data()), static_cast<jsize>(wide.size()));
}

// A Java null becomes "<null>", so tests can tell it from an empty string. The length counts
// UTF-16 units, so an emoji counts as two.
std::string cstr(jstring s) {
    if (!s) return "<null>";
    const jsize n = env->GetStringLength(s);
    std::u16string wide(static_cast<std::size_t>(n), u'\0');
    env->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(wide.data()));
    return engine::utf16ToUtf8(wide);
}

// A class that is not found fails the test, and the pending exception is cleared; the result is
// then null.
jclass cls(const char* name) {
    jclass c = env->FindClass(name);
    checkJava(name);
    return c;
}

constexpr const char* kDriver = "com/quandrel/wareloft/jvmtest/Driver";
constexpr const char* kInvoker = "com/quandrel/component/jni/NativeInvoker";

// The caller must delete the returned reference. This thread does not return into Java, so local
// references are not freed by themselves and would pile up across the tests.
jobject javaInvoker() {
    jclass c = cls(kInvoker);
    jmethodID get = env->GetStaticMethodID(c, "getInstance", "()Lcom/quandrel/component/jni/NativeInvoker;");
    jobject o = env->CallStaticObjectMethod(c, get);
    checkJava("getInstance");
    env->DeleteLocalRef(c);
    return o;
}

// What Java recorded since the last call, each "kind text".
std::vector<std::string> javaRecords() {
    jobject invoker = javaInvoker();
    jclass c = env->GetObjectClass(invoker);
    jmethodID take = env->GetMethodID(c, "takeRecords", "()[Ljava/lang/String;");
    auto array = static_cast<jobjectArray>(env->CallObjectMethod(invoker, take));
    checkJava("takeRecords");
    std::vector<std::string> out;
    // A null array, as after a failed call, gives no records instead of a crash.
    for (jsize i = 0; array && i < env->GetArrayLength(array); ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        out.push_back(cstr(s));
        env->DeleteLocalRef(s);
    }
    env->DeleteLocalRef(array);
    env->DeleteLocalRef(c);
    env->DeleteLocalRef(invoker);
    return out;
}

// A null answer is handed on as a Java null, not as an empty string.
void setJavaSyncAnswer(const std::string& event, const char* answer) {
    jobject invoker = javaInvoker();
    jclass c = env->GetObjectClass(invoker);
    jmethodID set = env->GetMethodID(c, "setSyncAnswer", "(Ljava/lang/String;Ljava/lang/String;)V");
    jstring e = jstr(event);
    jstring a = answer ? jstr(answer) : nullptr;
    env->CallVoidMethod(invoker, set, e, a);
    checkJava("setSyncAnswer");
    env->DeleteLocalRef(e);
    if (a) env->DeleteLocalRef(a);
    env->DeleteLocalRef(c);
    env->DeleteLocalRef(invoker);
}

jobjectArray stringArray(const std::vector<std::string>& texts) {
    jclass stringClass = cls("java/lang/String");
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(texts.size()), stringClass, nullptr);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        jstring s = jstr(texts[i]);
        env->SetObjectArrayElement(array, static_cast<jsize>(i), s);
        // The array keeps its own reference to the string, so the local one can go at once.
        env->DeleteLocalRef(s);
    }
    env->DeleteLocalRef(stringClass);
    return array;
}

// Calls a static Driver method taking one String[] (sendFromThread, answerFromThread).
void driverWithTexts(const char* method, const std::vector<std::string>& texts) {
    // The tests run a frame right after this call, so the Java method must not return before its
    // thread has sent everything.
    jclass c = cls(kDriver);
    jmethodID m = env->GetStaticMethodID(c, method, "([Ljava/lang/String;)V");
    jobjectArray array = stringArray(texts);
    env->CallStaticVoidMethod(c, m, array);
    checkJava(method);
    env->DeleteLocalRef(array);
    env->DeleteLocalRef(c);
}

// All arguments are passed as strings, and their number must match the signature. The result is
// empty for a void method and "<null>" when Java returns null.
std::string driverString(const char* method, const char* signature, const std::vector<std::string>& args) {
    jclass c = cls(kDriver);
    jmethodID m = env->GetStaticMethodID(c, method, signature);
    std::vector<jvalue> values(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) values[i].l = jstr(args[i]);
    // The last character of the signature gives the return type: "()Ljava/lang/String;" ends in
    // ';' and is read as a string, while "(Ljava/lang/String;)V" ends in 'V' and takes the void
    // call. A method returning a number would wrongly take the void path, so it does not fit this
    // helper.
    const bool returnsString = std::string(signature).back() == ';';
    std::string out;
    if (returnsString) {
        auto s = static_cast<jstring>(env->CallStaticObjectMethodA(c, m, values.data()));
        checkJava(method);
        out = cstr(s);
        if (s) env->DeleteLocalRef(s);
    } else {
        env->CallStaticVoidMethodA(c, m, values.data());
        checkJava(method);
    }
    for (auto& v : values) env->DeleteLocalRef(v.l);
    env->DeleteLocalRef(c);
    return out;
}

class JvmBridgeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A process can hold just one Java VM, so a repeated suite run must reuse the first.
        if (vm) return;
        std::string classPath = std::string("-Djava.class.path=") + WARELOFT_JAVA_JAR;
        JavaVMOption options[3];
        // The option points into classPath, which therefore has to live until the VM has been
        // created.
        options[0].optionString = classPath.data();
        // Makes the VM check JNI use, such as calls made with an exception pending; -Xrs below
        // reduces its use of operating system signals.
        options[1].optionString = const_cast<char*>("-Xcheck:jni");
        options[2].optionString = const_cast<char*>("-Xrs");
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 3;
        args.options = options;
        // An option the VM does not know makes its creation fail instead of being skipped.
        args.ignoreUnrecognized = JNI_FALSE;
        ASSERT_EQ(JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args), JNI_OK);
        // Java does the loading, which runs the library's load hook; SetUp depends on the peer it
        // installs.
        driverString("load", "(Ljava/lang/String;)V", {WARELOFT_JNI_LIBRARY});
    }

    void SetUp() override {
        // Still null if the VM could not be created; stopping here keeps the helpers from using
        // it.
        ASSERT_TRUE(env);
        ASSERT_TRUE(engine::JavaPeer::installed()) << "the library's load hook installs the JNI peer";
        engine::test::resetEngine();
        // Restarts the callback numbering, which the tests rely on when they expect the first
        // callback to have invokeId 1.
        bridge->reset();
        // The result is dropped on purpose: this empties Java's list of what an earlier test left.
        javaRecords();
    }

    NativeInvoker* bridge = NativeInvoker::getInstance();
};

// The load hook registers the game as the host does before it starts: every controller of the
// chain can be made.
TEST_F(JvmBridgeTest, TheLoadHookRegistersTheGame) {
    // Walks the chain order and not the table of factories, so a slot that was never filled is
    // caught and named.
    const auto& factories = Controllers::factories();
    for (const auto slot : Controllers::chainOrder()) EXPECT_TRUE(factories[slot]) << Controllers::slotName(slot);
}

// A call without a callback carries invokeId 0, and the first one with a callback carries 1.
// Quotes in the event name are escaped while the emoji stays plain UTF-8, and the 10000 characters
// show that long text is not cut.
TEST_F(JvmBridgeTest, NativeCallsReachJavaWholeAndExact) {
    rapidjson::Document doc;
    doc.SetObject();
    JsonUtils::addString(doc, doc, "text", "smile " + kEmoji + " \xC3\xA9");
    const std::string longText(10000, 'x');
    JsonUtils::addString(doc, doc, "long", longText);
    bridge->invokeNativeAsync("componentSync", nullptr);
    bridge->invokeNativeAsync("with \"quote\"", &doc, [](const rapidjson::Value*) {});
    const auto records = javaRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], R"(async {"eventName":"componentSync","state":0, "data":{}, "invokeId":0})");
    EXPECT_EQ(records[1], "async {\"eventName\":\"with \\\"quote\\\"\",\"state\":0, \"data\":{\"text\":\"smile " +
                              kEmoji + " \xC3\xA9\",\"long\":\"" + longText + "\"}, \"invokeId\":1}");
}

// Sync calls carry invokeId -1, as their answer comes back as the return value. A Java null
// reaches the caller as an empty string.
TEST_F(JvmBridgeTest, SyncCallsGiveJavasAnswerOrNothing) {
    setJavaSyncAnswer("ask", ("yes " + kEmoji).c_str());
    EXPECT_EQ(bridge->invokeNativeSync("ask", nullptr), "yes " + kEmoji);
    EXPECT_EQ(bridge->invokeNativeSync("unanswered", nullptr), "") << "Java's null";
    EXPECT_THAT(javaRecords(), ElementsAre(R"(sync {"eventName":"ask","state":0, "data":{}, "invokeId":-1})",
                                           R"(sync {"eventName":"unanswered","state":0, "data":{}, "invokeId":-1})"));
}

// Sends 22 texts: 20 for the listener, one that is not JSON and one whose event has no listener.
// The listener echoes its data, so message i must come back with invokeId 100 + i. All 22 get an
// answer, in the order sent.
TEST_F(JvmBridgeTest, JavaThreadMessagesArriveAtTheNextFrameInOrderAndAreAnswered) {
    std::vector<std::string> seen;
    bridge->addAsyncListener("tick", [&](const rapidjson::Value* data, const NativeInvoker::Reply& reply) {
        seen.push_back(JsonUtils::getString(data, "n", "?"));
        reply(data);
    });
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i) {
        texts.push_back(R"({"eventName":"tick","state":0,"data":{"n":")" + std::to_string(i) + kEmoji +
                        R"("},"invokeId":)" + std::to_string(100 + i) + "}");
    }
    texts.push_back("not json " + kEmoji);
    texts.push_back(R"({"eventName":"nobody","state":0,"data":{},"invokeId":5})");
    driverWithTexts("sendFromThread", texts);
    // Nothing may reach the listener on the Java thread; delivery waits for the frame run below.
    EXPECT_TRUE(seen.empty());
    engine::test::runFrames(1);
    ASSERT_EQ(seen.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], std::to_string(i) + kEmoji);

    const auto records = javaRecords();
    ASSERT_EQ(records.size(), 22u);
    EXPECT_EQ(records[0],
              "answer {\"eventName\":\"tick\",\"state\":0, \"data\":{\"n\":\"0" + kEmoji + "\"}, \"invokeId\":100}");
    // Text that cannot be parsed is answered with the whole text as the event name and invokeId
    // -2.
    EXPECT_EQ(records[20],
              "answer {\"eventName\":\"not json " + kEmoji + "\",\"state\":0, \"data\":{}, \"invokeId\":-2}");
    // An event nobody listens to is answered with empty data under its own invokeId.
    EXPECT_EQ(records[21], R"(answer {"eventName":"nobody","state":0, "data":{}, "invokeId":5})");
}

// The callback stays registered after its first answer, so invokeId 1 is served twice. State 1
// reaches it as null data even though the message holds an object, and the answer for invokeId 2,
// which no call was given, is dropped.
TEST_F(JvmBridgeTest, JavaAnswersFromAnotherThreadReachTheCallbackEachTime) {
    std::vector<std::string> answers;
    bridge->invokeNativeAsync("pay", nullptr, [&](const rapidjson::Value* data) {
        answers.push_back(data ? JsonLoader::jsonToStr(*data) : "<null>");
    });
    javaRecords();
    driverWithTexts("answerFromThread", {R"({"state":0,"data":{"ok":")" + kEmoji + R"("},"invokeId":1})",
                                         R"({"state":1,"data":{},"invokeId":1})", R"({"state":0,"invokeId":2})"});
    engine::test::runFrames(1);
    EXPECT_THAT(answers, ElementsAre("{\"ok\":\"" + kEmoji + "\"}", "<null>"));
}

// No frame is run here: the answer is given at once to the waiting Java caller. It is an empty
// string and not null, which would read "<null>".
TEST_F(JvmBridgeTest, JavaSyncMessagesAreAnsweredEmptyOnTheirThread) {
    EXPECT_EQ(driverString("syncFromThread", "(Ljava/lang/String;)Ljava/lang/String;",
                           {R"({"eventName":"x","state":0,"data":{}})"}),
              "");
}

TEST_F(JvmBridgeTest, JavaExceptionsFailTheCallAndAreCleared) {
    // Java throws for this event although an answer is set, so an empty result shows that the
    // exception decided the outcome.
    setJavaSyncAnswer("throw", "never seen");
    EXPECT_EQ(bridge->invokeNativeSync("throw", nullptr), "");
    bridge->invokeNativeAsync("throw", nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
    // A call after the throwing ones still gets through, and it is the sole record: the calls that
    // threw left none.
    bridge->invokeNativeAsync("fine", nullptr);
    EXPECT_THAT(javaRecords(), ElementsAre(R"(async {"eventName":"fine","state":0, "data":{}, "invokeId":0})"));
}

TEST_F(JvmBridgeTest, StaticCallsFindTheirClassOrFail) {
    auto peer = engine::JavaPeer::installed();
    EXPECT_TRUE(peer->callStaticWithMap(kDriver, "takeMap", {{"title", "hi " + kEmoji}, {"url", "http://x"}}));
    EXPECT_EQ(driverString("lastMapValue", "(Ljava/lang/String;)Ljava/lang/String;", {"title"}), "hi " + kEmoji);
    // The number is the count of entries that reached Java in the map.
    EXPECT_EQ(driverString("lastStatic", "()Ljava/lang/String;", {}), "map 2");

    EXPECT_TRUE(peer->callStatic(kDriver, "takeArgs", "(Ljava/lang/String;I)V", {std::string("n") + kEmoji, 42}));
    EXPECT_EQ(driverString("lastStatic", "()Ljava/lang/String;", {}), "n" + kEmoji + "|42");

    // Four ways to fail, all reported as false: a missing class, a missing method, a signature
    // that matches no method, and a method that throws. The check after them shows that no
    // exception stays pending on this thread.
    EXPECT_FALSE(peer->callStaticWithMap("com/quandrel/component/view/NoSuchShower", "show", {}));
    EXPECT_FALSE(peer->callStaticWithMap(kDriver, "noSuchMethod", {}));
    EXPECT_FALSE(peer->callStatic(kDriver, "takeArgs", "(I)V", {1}));
    EXPECT_FALSE(peer->callStatic(kDriver, "throwing", "(Ljava/lang/String;)V", {std::string("boom")}));
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(JvmBridgeTest, ChannelAndPlatformEntriesFillTheTables) {
    // These tables are singletons that outlive a test, so old entries are removed first; a channel
    // name already present would win over the one set here.
    QD::MarketChannelConfMgr::getInstance()->clear();
    PlatFormInfo::getInstance()->clear();
    driverString("setupConfig", "(Ljava/lang/String;Ljava/lang/String;)V", {"market.channel.name", "q360"});
    // A second value for the same channel key does not replace the first, so the name stays
    // "q360".
    driverString("setupConfig", "(Ljava/lang/String;Ljava/lang/String;)V", {"market.channel.name", "other"});
    driverString("setInfo", "(Ljava/lang/String;Ljava/lang/String;)V", {"other_id", "x"});
    driverString("setInfo", "(Ljava/lang/String;Ljava/lang/String;)V", {"other_id", "abc"});
    EXPECT_EQ(QD::MarketChannelConfMgr::getInstance()->getMarketChannelName(), "q360");
    EXPECT_EQ(QD::IDGenerator::getInstance()->getDeviceUUID(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(JvmBridgeTest, NativeThreadsAttachThemselves) {
    // The new thread is unknown to the VM, so the bridge has to attach it before it can call Java.
    // The lambda must not touch env, which belongs to the main thread, and the join makes sure the
    // record exists before it is read.
    std::thread worker([this] { bridge->invokeNativeAsync("from native thread " + kEmoji, nullptr); });
    worker.join();
    EXPECT_THAT(javaRecords(), ElementsAre("async {\"eventName\":\"from native thread " + kEmoji +
                                           "\",\"state\":0, \"data\":{}, \"invokeId\":0}"));
}

}  // namespace
