#pragma once

#include "engine/JavaPeer.h"

#include <jni.h>

#include <string>

namespace jnibridge {

// The Java peer over a real JVM. Threads are attached on first use and detached when they end.
// After every Java call a pending exception is logged and cleared, and the call counts as failed.
class JniJavaPeer : public engine::JavaPeer {
public:
    // Looks up the bridge class now, on the loading thread, whose class loader knows the app's
    // classes (a natively attached thread later only sees the system loader).
    explicit JniJavaPeer(JavaVM* vm);
    ~JniJavaPeer() override;

    bool invokeAsync(const std::string& text) override;
    std::optional<std::string> invokeSync(const std::string& text) override;
    bool answerAsync(const std::string& text) override;
    bool callStaticWithMap(const std::string& cls, const std::string& method, const Pairs& pairs) override;
    bool callStatic(const std::string& cls, const std::string& method, const std::string& signature,
                    const std::vector<Arg>& args) override;

    // The calling thread's environment, attaching it when needed; null when that fails.
    JNIEnv* env();
    JavaVM* vm() const { return _vm; }

private:
    bool callBridge(const char* method, const char* signature, const std::string& text,
                    std::optional<std::string>* result);
    jclass findClass(JNIEnv* env, const std::string& cls);

    JavaVM* _vm;
    jclass _bridgeClass = nullptr;  // global reference
};

// A Java string as UTF-8 (through UTF-16, so characters outside the BMP survive); "" for null.
std::string toUtf8(JNIEnv* env, jstring text);
// A new local Java string; null when the JVM cannot make one.
jstring toJava(JNIEnv* env, const std::string& text);
// Logs and clears a pending exception; true when there was one.
bool clearException(JNIEnv* env, const char* what);

}  // namespace jnibridge
