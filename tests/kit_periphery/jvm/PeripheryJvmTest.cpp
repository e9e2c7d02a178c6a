/*
 * Runs the native notification, web view and offer wall code against a real Java VM and compares
 * what reached Java with expected lines. The first test starts the VM and loads the JNI library
 * through a Java driver class, and later tests reuse both. Calls made into Java are recorded in
 * CallLog, and takeCalls fetches what has gathered since the last fetch, so SetUp discards old
 * lines before each test. One test also follows the way back, from a Java thread into a native
 * callback.
 */
#include <gtest/gtest.h>

#include <jni.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/JavaPeer.h"
#include "engine/MainThread.h"
#include "kit/periphery/LocalNotification.h"
#include "kit/periphery/ViewComponent.h"

namespace {

using Lines = std::vector<std::string>;

// Set once and kept for the rest of the process, because a process cannot simply create a second
// VM.
JavaVM* g_vm = nullptr;

// A JNIEnv belongs to one thread, so it is looked up on each use instead of being stored. On a
// thread not attached to the VM the result is null.
JNIEnv* env() {
    JNIEnv* e = nullptr;
    g_vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    return e;
}

// Text goes through UTF-16 because NewStringUTF expects Java's modified UTF-8, which encodes
// characters above U+FFFF differently. The four bytes F0 9F 98 80 become the two units D83D DE00.
// The result is a local reference.
jstring javaText(JNIEnv* e, const std::string& text) {
    const std::u16string chars = engine::utf8ToUtf16(text);
    return e->NewString(reinterpret_cast<const jchar*>(chars.data()), static_cast<jsize>(chars.size()));
}

// GetStringRegion copies into a buffer sized beforehand, so no string characters have to be
// released afterwards. The text must not be null.
std::string nativeText(JNIEnv* e, jstring text) {
    std::u16string chars(static_cast<size_t>(e->GetStringLength(text)), u'\0');
    e->GetStringRegion(text, 0, static_cast<jsize>(chars.size()), reinterpret_cast<jchar*>(chars.data()));
    return engine::utf16ToUtf8(chars);
}

// A failed ASSERT only returns from this function, possibly with g_vm already set. SetUp therefore
// checks both the VM and the installed peer before a test runs.
void startJvm() {
    // The option stores just a pointer to this text, so the string has to stay alive until
    // JNI_CreateJavaVM returns.
    std::string classPath = std::string("-Djava.class.path=") + WARELOFT_JAVA_JAR;
    JavaVMOption options[1];
    options[0].optionString = classPath.data();
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_6;
    args.nOptions = 1;
    args.options = options;
    JNIEnv* e = nullptr;
    ASSERT_EQ(JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&e), &args), JNI_OK);

    // System.load runs the library's JNI_OnLoad, which installs the JNI peer.
    jclass driver = e->FindClass("com/quandrel/wareloft/jvmtest/Driver");
    ASSERT_NE(driver, nullptr);
    jmethodID load = e->GetStaticMethodID(driver, "load", "(Ljava/lang/String;)V");
    ASSERT_NE(load, nullptr);
    e->CallStaticVoidMethod(driver, load, javaText(e, WARELOFT_JNI_LIBRARY));
    ASSERT_FALSE(e->ExceptionCheck());
}

// What the project's Java classes were called with since the last time.
Lines takeCalls() {
    JNIEnv* e = env();
    jclass log = e->FindClass("com/quandrel/wareloft/jvmtest/CallLog");
    jmethodID take = e->GetStaticMethodID(log, "take", "()[Ljava/lang/String;");
    auto calls = static_cast<jobjectArray>(e->CallStaticObjectMethod(log, take));
    Lines out;
    // A null array counts as no calls and gives an empty list.
    for (jsize i = 0; calls && i < e->GetArrayLength(calls); ++i) {
        auto line = static_cast<jstring>(e->GetObjectArrayElement(calls, i));
        out.push_back(nativeText(e, line));
        // The test thread does not return to Java between calls, so local references would pile up
        // if they were not deleted here.
        e->DeleteLocalRef(line);
    }
    e->DeleteLocalRef(calls);
    e->DeleteLocalRef(log);
    return out;
}

// The signature has to fit the text argument: one String parameter when text is given, none when
// it is null. JNI does not check this. A failed ASSERT leaves this helper but not the calling
// test.
void callJavaStatic(const char* cls, const char* method, const char* signature, const std::string* text = nullptr) {
    JNIEnv* e = env();
    jclass c = e->FindClass(cls);
    ASSERT_NE(c, nullptr) << cls;
    jmethodID m = e->GetStaticMethodID(c, method, signature);
    ASSERT_NE(m, nullptr) << method;
    if (text) e->CallStaticVoidMethod(c, m, javaText(e, *text));
    else e->CallStaticVoidMethod(c, m);
    ASSERT_FALSE(e->ExceptionCheck());
    e->DeleteLocalRef(c);
}

class PeripheryJvm : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!g_vm) startJvm();
    }
    void SetUp() override {
        ASSERT_NE(g_vm, nullptr);
        ASSERT_NE(engine::JavaPeer::installed(), nullptr);
        takeCalls();
    }
    void TearDown() override {
        EXPECT_FALSE(env()->ExceptionCheck()) << "a Java exception was left pending";
        QDJniHelper::call(nullptr, nullptr, nullptr, nullptr, {});
        engine::MainThread::runPending();
    }
};

class Receiver : public engine::Object {
public:
    // The two lists grow together, so threads[i] is the thread that delivered texts[i].
    void onText(const std::string& text) {
        texts.push_back(text);
        threads.push_back(std::this_thread::get_id());
    }
    Lines texts;
    std::vector<std::thread::id> threads;
};

// The cast drops the Receiver type, so the object passed along with this callback has to be a
// Receiver.
QDJniHelper::Callback onText() { return static_cast<QDJniHelper::Callback>(&Receiver::onText); }

TEST_F(PeripheryJvm, ViewComponentReachesTheJavaClassesWithAHashMap) {
    QD::ViewComponent* view = QD::ViewComponent::getInstance();
    // The snowman takes three bytes in UTF-8 and one UTF-16 unit, the face four bytes and two
    // units, so both conversions are covered.
    view->showToastMessage("hi \xE2\x98\x83 \xF0\x9F\x98\x80");
    view->showWebBrowser("https://example.org/a?b=c");
    EXPECT_EQ(view->addPushTask("Tower", "Shop done", "3600"), 0);
    EXPECT_EQ(view->addAlarmTask("Alarm", "Wake", "60"), 0);
    EXPECT_EQ(view->cancelAllTask(), 0);
    ViewComponentIntf().showMarket("com.example.app");
    // The expected lines list the map's keys alphabetically, info, time, title, and not in the
    // order of the arguments. An empty map leaves just the blank after the method name.
    EXPECT_EQ(takeCalls(), (Lines{
                               "MessageShower.showToastMessage message=hi \xE2\x98\x83 \xF0\x9F\x98\x80",
                               "WebBrowser.showWebBrowser url=https://example.org/a?b=c",
                               "LocalPush.addPushTask info=Shop done;time=3600;title=Tower",
                               "LocalPush.addAlarmTask info=Wake;time=60;title=Alarm",
                               "LocalPush.cancelAll ",
                               "WebBrowser.showMarket package=com.example.app",
                           }));
}

TEST_F(PeripheryJvm, AJavaExceptionFailsThatCallOnlyAndIsCleared) {
    QD::ViewComponent* view = QD::ViewComponent::getInstance();
    // The text "throw" makes the Java side throw. That shows as -1 here, while showToastMessage
    // returns nothing and can be judged only by the cleared exception. Neither call leaves a line
    // in the log.
    EXPECT_EQ(view->addPushTask("throw", "x", "1"), -1);
    EXPECT_FALSE(env()->ExceptionCheck());
    view->showToastMessage("throw");
    EXPECT_FALSE(env()->ExceptionCheck());
    EXPECT_EQ(view->addPushTask("after", "y", "2"), 0);
    EXPECT_EQ(takeCalls(), (Lines{"LocalPush.addPushTask info=y;time=2;title=after"}));
}

TEST_F(PeripheryJvm, MissingClassesCallNothing) {
    engine::Retained<Receiver> receiver(new Receiver);
    // Gives up the reference that came with new, leaving Retained as the owner that keeps the
    // object alive.
    receiver->release();
    EXPECT_EQ(QDJniHelper::call(receiver.get(), onText(), "com/quandrel/none/Missing", "echo", {{"text", "x"}}), -1);
    QD_WebView* missing = QD_WebView::create("com/quandrel/none/Missing");
    missing->showWebView("https://example.org/", 1, 2, 3, 4);
    missing->removeWebView();
    QD_WebView::create()->showWebView("https://example.org/", 1, 2, 3, 4);
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_FALSE(env()->ExceptionCheck());
    engine::AutoreleasePool::drain();
}

TEST_F(PeripheryJvm, WebViewDrivesTheNamedActivity) {
    QD_WebView* view = QD_WebView::create("com/quandrel/wareloft/webview/WebViewActivity");
    // The expected numbers show fractions cut off toward zero: 10.8 becomes 10, -2.5 becomes -2
    // and 480.9 becomes 480. One call here makes two in Java, first placing the view and then
    // loading the address.
    view->showWebView("https://example.org/", 10.8f, -2.5f, 640.0f, 480.9f);
    view->showWebViewWithPost("https://example.org/post", "k=v", 0, 0, 1, 1);
    view->updateURL("https://example.org/\xE4\xB8\xAD");
    view->removeWebView();
    EXPECT_EQ(takeCalls(), (Lines{
                               "WebViewActivity.displayWebView 10,-2,640,480",
                               "WebViewActivity.updateURL https://example.org/",
                               "WebViewActivity.displayWebView 0,0,1,1",
                               "WebViewActivity.updateURLWithPost https://example.org/post k=v",
                               "WebViewActivity.updateURL https://example.org/\xE4\xB8\xAD",
                               "WebViewActivity.removeWebView",
                           }));
    engine::AutoreleasePool::drain();
}

TEST_F(PeripheryJvm, JavaAnswersThePendingCallbackOnItsOwnThread) {
    engine::Retained<Receiver> owner(new Receiver);
    owner->release();
    Receiver& receiver = *owner;
    ASSERT_EQ(QDJniHelper::call(&receiver, onText(), "com/quandrel/wareloft/QDJniHelper", "echo",
                                {{"text", "answer \xE2\x9C\x93 \xF0\x9F\x8E\x89"}}),
              0);
    // Nothing waits here, so the answer must have arrived by the time call returns, although
    // another thread delivers it. The ASSERT also guards the index into threads below.
    ASSERT_EQ(receiver.texts, (Lines{"answer \xE2\x9C\x93 \xF0\x9F\x8E\x89"}));
    EXPECT_NE(receiver.threads[0], std::this_thread::get_id());
    EXPECT_EQ(takeCalls(), (Lines{"QDJniHelper.echo text=answer \xE2\x9C\x93 \xF0\x9F\x8E\x89"}));

    // A second answer finds nothing pending.
    const std::string late = "late";
    // The first answer used up the callback, so this one must leave the count at 1.
    callJavaStatic("com/quandrel/wareloft/QDJniHelper", "answerFromThread", "(Ljava/lang/String;)V", &late);
    EXPECT_EQ(receiver.texts.size(), 1u);
}

TEST_F(PeripheryJvm, OfferWall) {
    EXPECT_TRUE(OfferWallCommon::refreshPoints());
    EXPECT_TRUE(OfferWallCommon::openWall("wall \xF0\x9F\x98\x80"));
    EXPECT_EQ(takeCalls(),
              (Lines{"OfferWallCommon.consumeAllBalance", "OfferWallCommon.openWall wall \xF0\x9F\x98\x80"}));
    // The failure is reported as false and must not disturb the refreshPoints call that follows.
    EXPECT_FALSE(OfferWallCommon::openWall("throw"));
    EXPECT_FALSE(env()->ExceptionCheck());
    EXPECT_TRUE(OfferWallCommon::refreshPoints());
    EXPECT_EQ(takeCalls(), (Lines{"OfferWallCommon.consumeAllBalance"}));
    // Java's own call into the library returns at once.
    callJavaStatic("com/quandrel/wareloft/addons/offerwall/OfferWallCommon", "consumePoints", "()V");
    EXPECT_TRUE(takeCalls().empty());
}

}  // namespace
