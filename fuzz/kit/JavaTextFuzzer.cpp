// Texts from the Java side, through the entry points the library exports to Java, with the game's
// own listeners for login, purchases and ads waiting for them. The first byte picks the entry and
// how the rest becomes the Java string: UTF-8 text, or raw UTF-16 units (lone surrogates and all).
// With a JDK's jni.h the library's own JNI entries run, on a JNIEnv that serves just the string
// calls they make; without one the same strings go through the conversion those entries use into
// the functions they call. Every input starts from fresh components with their listeners and
// pending asks, and leaves nothing behind.
#include "engine/JavaPeer.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/TestHooks.h"
#include "kit/AdsHelper.h"
#include "kit/BridgeMessage.h"
#include "kit/JavaEntries.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/NativeInvoker.h"
#include "kit/Pay.h"
#include "kit/PlatFormInfo.h"
#include "kit/UserCenter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#if WARELOFT_FUZZ_JNI
#include <jni.h>

// The library's exported entries (src/jni), declared as Java sees them.
extern "C" {
void Java_com_quandrel_component_jni_NativeInvoker_javaInvokeCppAsync(JNIEnv*, jobject, jstring);
void Java_com_quandrel_component_jni_NativeInvoker_cppInvokeJavaAsyncCallback(JNIEnv*, jobject, jstring);
jstring Java_com_quandrel_component_jni_NativeInvoker_javaInvokeCppSync(JNIEnv*, jobject, jstring);
void Java_com_quandrel_component_marketchannel_MarketChannelJniIniter_setupConfig(JNIEnv*, jobject, jstring, jstring);
void Java_com_quandrel_component_common_AndroidPlatformInfo_setInfo(JNIEnv*, jobject, jstring, jstring);
}
#endif

namespace {

// What the game hears from the components; only counted, so that nothing outlives an input.
struct Heard final : UserCenterListener {
    void onInited(bool) override { ++calls; }
    void onLogin(std::string uid) override { calls += 1 + static_cast<int>(uid.size() % 2); }
    void onLoginCancel() override { ++calls; }
    void onLogout() override { ++calls; }
    void onLoginError(std::string) override { ++calls; }
    void onLogoutError(std::string) override { ++calls; }
    int calls = 0;
};

Heard heard;
std::shared_ptr<engine::InProcessJavaPeer> peer;

void quiet() {
    engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
}

// A process as the game has it after its start-up: the login and purchase listeners in place, the
// product details, the ads' version code and a rewarded video asked for, each answer still open.
void freshComponents() {
    engine::test::resetEngineKeepingSeams();
    quiet();
    NativeInvoker::getInstance()->reset();
    PlatFormInfo::getInstance()->clear();
    QD::MarketChannelConfMgr::getInstance()->clear();
    Pay::resetInstance();
    UserCenterJavaStdImpl::resetInstance();
    QD::AdsHelper::resetInstance();
    engine::JavaPeer::install(peer);
    peer->clear();
    heard.calls = 0;

    QD::UserCenter* center = QD::UserCenter::getInstance();
    center->setListener(&heard);
    center->applicationDidFinishLaunching();

    Pay* pay = Pay::getInstance();
    pay->setPayCallback([](bool, bool, const std::string& tradeId, const std::string& productId, const std::string&) {
        heard.calls += static_cast<int>((tradeId.size() + productId.size()) % 3);
    });
    pay->setInitCB([] { ++heard.calls; });
    std::vector<std::string> ids{"tower.gems.1", "tower.gems.2"};
    pay->queryProductDetails(ids, [](bool ok, const std::list<ProductInfo*>& products) {
        for (const ProductInfo* p : products)
            if (!p) std::abort();
        heard.calls += ok ? static_cast<int>(products.size()) : 0;
    });

    QD::AdsHelper* ads = QD::AdsHelper::getInstance();
    ads->initVersionCode([] { ++heard.calls; });
    ads->showAds(
        2,
        [](QD::AdsActionType action, int tag) {
        if (tag != 7) std::abort();
        heard.calls += action % 2;
        },
        7);
    peer->clear();
}

void tearDown() {
    engine::MainThread::clear();
    NativeInvoker::getInstance()->reset();
    Pay::resetInstance();
    UserCenterJavaStdImpl::resetInstance();
    QD::AdsHelper::resetInstance();
    PlatFormInfo::getInstance()->clear();
    QD::MarketChannelConfMgr::getInstance()->clear();
    engine::test::resetEngineKeepingSeams();
}

// The Java string of the input: its UTF-16 units as they come, or its bytes read as UTF-8.
std::u16string javaString(const std::uint8_t* data, std::size_t size, bool units) {
    if (!units) return engine::utf8ToUtf16({reinterpret_cast<const char*>(data), size});
    std::u16string chars(size / 2, u'\0');
    for (std::size_t i = 0; i < chars.size(); ++i)
        chars[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return chars;
}

#if WARELOFT_FUZZ_JNI
// A Java string as the stand-in JNIEnv hands it out.
struct FakeString {
    std::u16string chars;
};
std::vector<std::unique_ptr<FakeString>> strings;

jstring newString(const std::u16string& chars) {
    strings.push_back(std::make_unique<FakeString>(FakeString{chars}));
    return reinterpret_cast<jstring>(strings.back().get());
}

const FakeString& stringOf(jstring text) { return *reinterpret_cast<const FakeString*>(text); }

JNINativeInterface_ makeFunctions() {
    JNINativeInterface_ f{};
    f.GetStringLength = [](JNIEnv*, jstring text) { return static_cast<jsize>(stringOf(text).chars.size()); };
    f.GetStringRegion = [](JNIEnv*, jstring text, jsize start, jsize length, jchar* out) {
        const auto& chars = stringOf(text).chars;
        if (start < 0 || length < 0 ||
            static_cast<std::size_t>(start) + static_cast<std::size_t>(length) > chars.size())
            std::abort();
        std::copy_n(chars.data() + start, length, reinterpret_cast<char16_t*>(out));
    };
    f.NewString = [](JNIEnv*, const jchar* chars, jsize length) {
        if (length < 0) std::abort();
        return newString(std::u16string(reinterpret_cast<const char16_t*>(chars), static_cast<std::size_t>(length)));
    };
    f.ExceptionCheck = [](JNIEnv*) -> jboolean { return JNI_FALSE; };
    f.DeleteLocalRef = [](JNIEnv*, jobject) {};
    return f;
}

const JNINativeInterface_ functions = makeFunctions();
JNIEnv env{&functions};
#endif

// One entry, as Java calls it; the name and value entries take the string cut at its first NUL.
void enter(unsigned entry, const std::u16string& chars) {
    const auto cut = chars.find(u'\0');
    const std::u16string name = chars.substr(0, cut);
    const std::u16string value = cut == std::u16string::npos ? std::u16string() : chars.substr(cut + 1);
#if WARELOFT_FUZZ_JNI
    switch (entry) {
    case 0: Java_com_quandrel_component_jni_NativeInvoker_javaInvokeCppAsync(&env, nullptr, newString(chars)); break;
    case 1:
        Java_com_quandrel_component_jni_NativeInvoker_cppInvokeJavaAsyncCallback(&env, nullptr, newString(chars));
        break;
    case 2: {
        // Nobody handles a synchronous call in this game: Java hears "".
        jstring answer =
            Java_com_quandrel_component_jni_NativeInvoker_javaInvokeCppSync(&env, nullptr, newString(chars));
        if (!answer || !stringOf(answer).chars.empty()) std::abort();
        break;
    }
    case 3:
        Java_com_quandrel_component_marketchannel_MarketChannelJniIniter_setupConfig(&env, nullptr, newString(name),
                                                                                     newString(value));
        break;
    default:
        // Java may hand a null for either string.
        Java_com_quandrel_component_common_AndroidPlatformInfo_setInfo(&env, nullptr, newString(name),
                                                                       value.empty() ? nullptr : newString(value));
        break;
    }
    strings.clear();
#else
    switch (entry) {
    case 0: kit::java::javaInvokeCppAsync(engine::utf16ToUtf8(chars)); break;
    case 1: kit::java::cppInvokeJavaAsyncCallback(engine::utf16ToUtf8(chars)); break;
    case 2:
        if (!kit::java::javaInvokeCppSync(engine::utf16ToUtf8(chars)).empty()) std::abort();
        break;
    case 3: kit::java::marketChannelSetupConfig(engine::utf16ToUtf8(name), engine::utf16ToUtf8(value)); break;
    default: kit::java::platformInfoSetInfo(engine::utf16ToUtf8(name), engine::utf16ToUtf8(value)); break;
    }
#endif
    (void)QD::MarketChannelConfMgr::getInstance()->getMarketChannelName();
}

// The Java string an answer becomes, and back: text that is UTF-8 survives whole.
void toJavaAndBack(const std::string& text) {
    const std::string back = engine::utf16ToUtf8(engine::utf8ToUtf16(text));
    if (engine::utf16ToUtf8(engine::utf8ToUtf16(back)) != back) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet();
    peer = std::make_shared<engine::InProcessJavaPeer>();
    peer->setSyncAnswer("payIsNeedRequestDetails", std::string("true"));
    peer->setSyncAnswer("userCenterGetUid", std::string("market-7"));
    peer->setSyncAnswer("payChannelName", std::string("dev"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned selector = data[0];
    const std::u16string chars = javaString(data + 1, size - 1, (selector & 0x08) != 0);
    freshComponents();
    enter(selector % 5, chars);
    // The handed-over messages and answers run in the next frame's first step.
    engine::MainThread::runPending();

    // Every answer the bridge sent back is one message with an object.
    for (const auto& answer : peer->texts(engine::InProcessJavaPeer::Kind::Answer)) {
        BridgeMessage sent;
        if (!sent.read(answer) || !sent.hasEventName() || sent.state() != 0 || !sent.data()) std::abort();
        toJavaAndBack(answer);
    }
    tearDown();
    return 0;
}
