#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// The only way native code reaches the Java side: whole texts in, whole texts out. The message
// format, ids and tables stay in C++ (the game's NativeInvoker); a peer only carries texts.
// Every call may run on any thread. A missing class or method gives false (or nothing) and calls
// nothing.
class JavaPeer {
public:
    using Arg = std::variant<int, std::string>;
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // The class whose singleton receives the bridge's texts.
    static constexpr const char* kBridgeClass = "com/quandrel/component/jni/NativeInvoker";

    virtual ~JavaPeer() = default;

    // Replaces the installed peer (null: none, every call then fails). Calls in flight keep theirs.
    static void install(std::shared_ptr<JavaPeer> peer);
    static std::shared_ptr<JavaPeer> installed();

    // invokeAsyncByCpp(String) on the bridge's singleton.
    virtual bool invokeAsync(const std::string& text) = 0;
    // invokeSyncByCpp(String) → String; nothing when Java gives null or the call fails.
    virtual std::optional<std::string> invokeSync(const std::string& text) = 0;
    // invokeCppAsyncCallback(String): the native answer to a Java message.
    virtual bool answerAsync(const std::string& text) = 0;
    // A static method of signature "(Ljava/util/Map;)V" given a java.util.HashMap filled in pair order.
    virtual bool callStaticWithMap(const std::string& cls, const std::string& method, const Pairs& pairs) = 0;
    // A static method with int ("I") and text ("Ljava/lang/String;") arguments; the signature must
    // match the arguments, its result is dropped.
    virtual bool callStatic(const std::string& cls, const std::string& method, const std::string& signature,
                            const std::vector<Arg>& args) = 0;

    // The argument kinds of a JNI method signature, 'I' for int and 'S' for java.lang.String, with
    // its result type after a ')'; nothing when it holds other arguments or is malformed.
    static std::optional<std::string> argumentKinds(const std::string& signature);
    // The arguments are exactly what the signature takes.
    static bool argumentsMatch(const std::string& signature, const std::vector<Arg>& args);
};

// Java strings are UTF-16; JNI's own "UTF" functions speak modified UTF-8, which mangles
// characters outside the BMP, so texts convert through UTF-16 here. Invalid input becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// The peer of the host and the tests: plays the Java side in-process. It records every call with
// its kind, in order, unless told to keep none, answers synchronous calls from a table keyed by the
// message's "eventName", and can hide a class so that calls to it fail.
class InProcessJavaPeer : public JavaPeer {
public:
    enum class Kind { Async, Sync, Answer, StaticWithMap, Static };

    struct Record {
        Kind kind;
        std::string text;  // the message for Async, Sync and Answer
        std::string cls;
        std::string method;
        std::string signature;
        Pairs pairs;
        std::vector<Arg> args;
        // For Async and Sync, the message's "eventName" as eventNameOf reads it: read once, for the
        // answers' table and for an observer that acts on some messages.
        std::string eventName;
    };

    // The answer Java gives to synchronous messages of this event name; nothing means Java's null.
    void setSyncAnswer(const std::string& eventName, std::optional<std::string> answer);
    // Asked for a synchronous message whose event name has no table entry.
    void setSyncFallback(std::function<std::optional<std::string>(const std::string& text)> fallback);
    void hideClass(const std::string& cls, bool hidden = true);
    // Called after each recorded call, outside the peer's lock (the host prints what crosses).
    void setObserver(std::function<void(const Record&)> observer);
    // On by default, for the tests that read the calls back; a peer that plays for a whole run and
    // only observes keeps none. Turning it off forgets what was kept.
    void keepRecords(bool keep);

    // The message's "eventName" as the first member of that name in its document gives it: "" when
    // the text does not read as a JSON object or that member is no string. No document is built.
    static std::string eventNameOf(std::string_view text);

    std::vector<Record> records() const;
    std::vector<std::string> texts(Kind kind) const;
    void clear();

    bool invokeAsync(const std::string& text) override;
    std::optional<std::string> invokeSync(const std::string& text) override;
    bool answerAsync(const std::string& text) override;
    bool callStaticWithMap(const std::string& cls, const std::string& method, const Pairs& pairs) override;
    bool callStatic(const std::string& cls, const std::string& method, const std::string& signature,
                    const std::vector<Arg>& args) override;

private:
    bool record(const Record& r);

    mutable std::mutex mutex_;
    std::vector<Record> records_;
    bool keepRecords_ = true;
    std::vector<std::pair<std::string, std::optional<std::string>>> syncAnswers_;
    std::function<std::optional<std::string>(const std::string&)> fallback_;
    std::set<std::string> hidden_;
    // Shared, not copied, by each call that runs it.
    std::shared_ptr<const std::function<void(const Record&)>> observer_;
};

}  // namespace engine
