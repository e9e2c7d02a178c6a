/*
 * Carries strings and simple arguments from C++ into a running JVM, and converts text both ways.
 * Each outgoing call gets the thread's environment from env, opens a local frame, resolves class
 * and method, converts its arguments and makes the call. No Java reference leaves the frame, so
 * results come out as a bool or a std::string. The three text calls share callBridge, which first
 * fetches Java's own singleton, while the two static calls take the class name from the caller.
 */
#include "jni/JniJavaPeer.h"

#include "engine/Log.h"

#include <memory>

namespace jnibridge {

namespace {

// Detaches a thread this peer attached when the thread ends, so that the JVM never waits for it.
struct AttachedThread {
    // Stays null on threads that Java started or attached itself, so those are not detached here.
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) vm->DetachCurrentThread();
    }
};

thread_local AttachedThread attachedThread;

// Deletes a local reference when it goes out of scope.
struct LocalRef {
    JNIEnv* env;
    jobject ref;
    LocalRef(JNIEnv* e, jobject r) : env(e), ref(r) {}
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    ~LocalRef() {
        if (ref) env->DeleteLocalRef(ref);
    }
    explicit operator bool() const { return ref != nullptr; }
};

// Runs body inside a local frame of the calling thread, so every local reference it makes goes
// with the frame; false when the thread has no environment or the frame cannot be made.
template <typename Body>
bool inLocalFrame(JNIEnv* e, jint capacity, Body body) {
    if (!e) return false;
    // A failed push leaves an OutOfMemoryError pending, which has to be cleared before the thread
    // makes further JNI calls.
    if (e->PushLocalFrame(capacity) != 0) {
        clearException(e, "PushLocalFrame");
        return false;
    }
    const bool ok = body(e);
    // Null means no reference is carried out of the frame; body must copy what it wants to keep
    // into C++ values first.
    e->PopLocalFrame(nullptr);
    return ok;
}

}  // namespace

// Builds the log text by calling toString on the exception. JNI allows very few calls while an
// exception is pending, so it is fetched and cleared before the lookup starts. If Throwable cannot
// be found or toString itself throws, that second exception is cleared as well and the message
// stays empty.
bool clearException(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return false;
    jthrowable error = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string message;
    if (error) {
        jclass throwable = env->FindClass("java/lang/Throwable");
        if (throwable) {
            jmethodID toString = env->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
            if (toString) {
                auto text = static_cast<jstring>(env->CallObjectMethod(error, toString));
                if (env->ExceptionCheck()) {
                    env->ExceptionClear();
                } else if (text) {
                    // toUtf8 calls clearException in turn, but the region it reads lies within the
                    // string, so the recursion does not go on.
                    message = toUtf8(env, text);
                    env->DeleteLocalRef(text);
                }
            }
            env->DeleteLocalRef(throwable);
        } else {
            env->ExceptionClear();
        }
        // References are deleted by hand because this also runs outside a local frame, for example
        // from the constructor.
        env->DeleteLocalRef(error);
    }
    engine::logTag(engine::LogLevel::Warn, "java", "%s: Java exception %s", what, message.c_str());
    return true;
}

std::string toUtf8(JNIEnv* env, jstring text) {
    if (!text) return {};
    const jsize length = env->GetStringLength(text);
    // The length counts UTF-16 units, not characters: one emoji outside the BMP takes two.
    // GetStringRegion copies into this buffer, so there is nothing to release afterwards.
    std::u16string chars(static_cast<std::size_t>(length), u'\0');
    if (length > 0) env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(chars.data()));
    if (clearException(env, "GetStringRegion")) return {};
    return engine::utf16ToUtf8(chars);
}

jstring toJava(JNIEnv* env, const std::string& text) {
    const std::u16string chars = engine::utf8ToUtf16(text);
    // NewString takes an explicit length, so the text needs no terminator.
    jstring out = env->NewString(reinterpret_cast<const jchar*>(chars.data()), static_cast<jsize>(chars.size()));
    if (clearException(env, "NewString")) return nullptr;
    return out;
}

// A missing environment or class is not fatal: _bridgeClass stays null and findClass looks the
// class up by name at each call.
JniJavaPeer::JniJavaPeer(JavaVM* vm) : _vm(vm) {
    JNIEnv* e = env();
    if (!e) return;
    jclass cls = e->FindClass(kBridgeClass);
    if (clearException(e, "FindClass") || !cls) return;
    // A local reference is valid only on this thread and until the native call returns; the global
    // one can be used later from other threads.
    _bridgeClass = static_cast<jclass>(e->NewGlobalRef(cls));
    e->DeleteLocalRef(cls);
}

// The class reference is left to the VM: a peer lives as long as the process, and at exit the VM
// may already be gone, when touching it would crash.
JniJavaPeer::~JniJavaPeer() = default;

JNIEnv* JniJavaPeer::env() {
    if (!_vm) return nullptr;
    JNIEnv* e = nullptr;
    const jint got = _vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_4);
    if (got == JNI_OK) return e;
    // Only a detached thread can be helped by attaching; another code, such as an unsupported
    // version, gives null.
    if (got != JNI_EDETACHED) return nullptr;
    if (_vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) != JNI_OK) return nullptr;
    // Recorded only after an attach made here, which is what makes the thread detach itself when
    // it ends.
    attachedThread.vm = _vm;
    return e;
}

jclass JniJavaPeer::findClass(JNIEnv* e, const std::string& cls) {
    // Hands out a fresh local reference, so both paths give the caller the same kind and the
    // cached global one is never released along with a frame.
    if (cls == kBridgeClass && _bridgeClass) return static_cast<jclass>(e->NewLocalRef(_bridgeClass));
    jclass found = e->FindClass(cls.c_str());
    if (clearException(e, cls.c_str()) || !found) {
        engine::logTag(engine::LogLevel::Warn, "java", "class %s not found", cls.c_str());
        return nullptr;
    }
    return found;
}

// A null result selects a void Java method, a non-null one a method returning String, so signature
// must agree with it. The call is true once Java returns without an exception; if Java answers
// null, it is still true and *result is left untouched.
bool JniJavaPeer::callBridge(const char* method, const char* signature, const std::string& text,
                             std::optional<std::string>* result) {
    // Class, instance, argument and answer make four references, which leaves room for those
    // clearException creates while logging.
    return inLocalFrame(env(), 8, [&](JNIEnv* e) {
        jclass cls = findClass(e, kBridgeClass);
        if (!cls) return false;
        jmethodID getInstance =
            e->GetStaticMethodID(cls, "getInstance", "()Lcom/quandrel/component/jni/NativeInvoker;");
        if (clearException(e, "getInstance") || !getInstance) return false;
        jobject instance = e->CallStaticObjectMethod(cls, getInstance);
        if (clearException(e, "getInstance") || !instance) return false;
        jmethodID target = e->GetMethodID(cls, method, signature);
        if (clearException(e, method) || !target) return false;
        jstring argument = toJava(e, text);
        if (!argument) return false;
        if (result) {
            auto answer = static_cast<jstring>(e->CallObjectMethod(instance, target, argument));
            if (clearException(e, method)) return false;
            if (answer) *result = toUtf8(e, answer);
        } else {
            e->CallVoidMethod(instance, target, argument);
            if (clearException(e, method)) return false;
        }
        return true;
    });
}

bool JniJavaPeer::invokeAsync(const std::string& text) {
    return callBridge("invokeAsyncByCpp", "(Ljava/lang/String;)V", text, nullptr);
}

// An empty optional stands for a failed call as well as for a null answer from Java; an empty
// string is a real answer.
std::optional<std::string> JniJavaPeer::invokeSync(const std::string& text) {
    std::optional<std::string> answer;
    if (!callBridge("invokeSyncByCpp", "(Ljava/lang/String;)Ljava/lang/String;", text, &answer)) return std::nullopt;
    return answer;
}

bool JniJavaPeer::answerAsync(const std::string& text) {
    return callBridge("invokeCppAsyncCallback", "(Ljava/lang/String;)V", text, nullptr);
}

// Copies the pairs into a new HashMap and passes it to a static void method. If a key comes twice,
// the later value replaces the earlier one. The target runs only after every pair is in, so Java
// does not see a half-filled map.
bool JniJavaPeer::callStaticWithMap(const std::string& clsName, const std::string& method, const Pairs& pairs) {
    return inLocalFrame(env(), 16, [&](JNIEnv* e) {
        jclass cls = findClass(e, clsName);
        if (!cls) return false;
        jmethodID target = e->GetStaticMethodID(cls, method.c_str(), "(Ljava/util/Map;)V");
        if (clearException(e, method.c_str()) || !target) return false;
        jclass mapClass = e->FindClass("java/util/HashMap");
        if (clearException(e, "java/util/HashMap") || !mapClass) return false;
        jmethodID init = e->GetMethodID(mapClass, "<init>", "()V");
        jmethodID put = e->GetMethodID(mapClass, "put", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;");
        if (clearException(e, "HashMap") || !init || !put) return false;
        jobject map = e->NewObject(mapClass, init);
        if (clearException(e, "HashMap") || !map) return false;
        bool filled = true;
        for (const auto& [key, value] : pairs) {
            jstring k = toJava(e, key);
            jstring v = toJava(e, value);
            if (!k || !v) {
                filled = false;
                break;
            }
            jobject previous = e->CallObjectMethod(map, put, k, v);
            if (clearException(e, "HashMap.put")) {
                filled = false;
                break;
            }
            // put returns the value it replaced, which is one more local reference. Freeing all
            // three in each round keeps the frame small: 100 pairs would otherwise pile up at
            // least 200 references against a capacity of 16.
            if (previous) e->DeleteLocalRef(previous);
            e->DeleteLocalRef(k);
            e->DeleteLocalRef(v);
        }
        if (!filled) return false;
        e->CallStaticVoidMethod(cls, target, map);
        if (clearException(e, method.c_str())) return false;
        return true;
    });
}

bool JniJavaPeer::callStatic(const std::string& clsName, const std::string& method, const std::string& signature,
                             const std::vector<Arg>& args) {
    // Checked before any JNI call, because the JVM reads each jvalue as the signature says and
    // cannot notice a wrong kind.
    if (!argumentsMatch(signature, args)) {
        engine::logTag(engine::LogLevel::Warn, "java", "callStatic %s.%s: arguments do not match %s", clsName.c_str(),
                       method.c_str(), signature.c_str());
        return false;
    }
    // Each string argument needs one reference, and 8 more cover the class, an object result and
    // logging; three arguments ask for 11.
    return inLocalFrame(env(), static_cast<jint>(args.size()) + 8, [&](JNIEnv* e) {
        jclass cls = findClass(e, clsName);
        if (!cls) return false;
        jmethodID target = e->GetStaticMethodID(cls, method.c_str(), signature.c_str());
        if (clearException(e, method.c_str()) || !target) return false;
        std::vector<jvalue> values(args.size());
        bool made = true;
        for (std::size_t i = 0; i < args.size(); ++i) {
            // An int goes into the union's i member and a string into l, matching what the
            // signature declares at that position.
            if (const int* n = std::get_if<int>(&args[i])) {
                values[i].i = *n;
            } else {
                values[i].l = toJava(e, std::get<std::string>(args[i]));
                if (!values[i].l) made = false;
            }
        }
        if (!made) return false;
        // The character after the closing bracket is the return type and selects the JNI call:
        // "(I)Z" gives Z, the boolean one. Objects and arrays, L and [, take the default branch.
        // The returned value is dropped; the caller learns only whether the call went through.
        const char result = signature[signature.find(')') + 1];
        switch (result) {
        case 'V': e->CallStaticVoidMethodA(cls, target, values.data()); break;
        case 'Z': e->CallStaticBooleanMethodA(cls, target, values.data()); break;
        case 'B': e->CallStaticByteMethodA(cls, target, values.data()); break;
        case 'C': e->CallStaticCharMethodA(cls, target, values.data()); break;
        case 'S': e->CallStaticShortMethodA(cls, target, values.data()); break;
        case 'I': e->CallStaticIntMethodA(cls, target, values.data()); break;
        case 'J': e->CallStaticLongMethodA(cls, target, values.data()); break;
        case 'F': e->CallStaticFloatMethodA(cls, target, values.data()); break;
        case 'D': e->CallStaticDoubleMethodA(cls, target, values.data()); break;
        default: e->CallStaticObjectMethodA(cls, target, values.data()); break;  // local ref goes with the frame
        }
        if (clearException(e, method.c_str())) return false;
        return true;
    });
}

}  // namespace jnibridge
