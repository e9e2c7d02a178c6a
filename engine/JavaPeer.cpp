/*
 * Carries texts and static calls to the Java side and plays that side in-process. A signature is
 * reduced to a short string of argument kinds, which decides whether a static call's arguments fit
 * before anything is recorded. Each in-process call fills a per-thread record and passes it
 * through one gate, which refuses hidden classes, keeps a copy if asked to, and runs the observer
 * once the lock is released. Synchronous calls then look up their answer by the event name found
 * in the message, and turn to the fallback only when the table has no entry. Two converters
 * between UTF-8 and UTF-16 stand apart from this and hold no state.
 */
#include "engine/JsonRead.h"
#include "engine/JavaPeer.h"

#include "engine/Log.h"

#include <rapidjson/document.h>

namespace engine {

namespace {

std::mutex installMutex;
std::shared_ptr<JavaPeer> installedPeer;

constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

void JavaPeer::install(std::shared_ptr<JavaPeer> peer) {
    std::lock_guard<std::mutex> lock(installMutex);
    installedPeer = std::move(peer);
}

// Returns a copy of the pointer taken under the lock, so the caller's peer stays alive even if
// another thread installs a new one meanwhile. Null when none is installed.
std::shared_ptr<JavaPeer> JavaPeer::installed() {
    std::lock_guard<std::mutex> lock(installMutex);
    return installedPeer;
}

// Walks the arguments up to ')' and then checks the result type on its own. For example,
// "(ILjava/lang/String;)V" gives "IS)V". Before the ')' there is one letter per argument, so its
// position is the argument count.
std::optional<std::string> JavaPeer::argumentKinds(const std::string& signature) {
    if (signature.empty() || signature[0] != '(') return std::nullopt;
    std::string kinds;
    std::size_t i = 1;
    for (;;) {
        if (i >= signature.size()) return std::nullopt;
        if (signature[i] == ')') break;
        if (signature[i] == 'I') {
            kinds += 'I';
            ++i;
        } else if (signature.compare(i, 18, "Ljava/lang/String;") == 0) {
            // The class descriptor is 18 characters long; compare stops at the end of the text, so
            // a cut-off descriptor simply does not match.
            kinds += 'S';
            i += 18;
        } else {
            return std::nullopt;
        }
    }
    const std::string result = signature.substr(i + 1);
    // One result type: a primitive, void, or one object or array type.
    if (result.empty()) return std::nullopt;
    if (result.size() == 1) {
        if (std::string_view("VZBCSIJFD").find(result[0]) == std::string_view::npos) return std::nullopt;
    } else {
        // Strips the array dimensions: "[[I" leaves "I" with j = 2. A result of brackets alone
        // leaves rest empty, and the size tests below must come before front() and back() are
        // read.
        std::size_t j = 0;
        while (j < result.size() && result[j] == '[') ++j;
        const std::string_view rest = std::string_view(result).substr(j);
        // Void is missing from this list because there is no array of void, so "[V" is refused.
        const bool primitiveArray =
            j > 0 && rest.size() == 1 && std::string_view("ZBCSIJFD").find(rest[0]) != std::string_view::npos;
        // The first ';' must also be the last character, so that two types in a row, such as
        // "La;Lb;", do not pass as one. The size test refuses "L;", which has no class name.
        const bool object =
            rest.size() > 2 && rest.front() == 'L' && rest.back() == ';' && rest.find(';') == rest.size() - 1;
        if (!primitiveArray && !object) return std::nullopt;
    }
    return kinds + ')' + result;
}

bool JavaPeer::argumentsMatch(const std::string& signature, const std::vector<Arg>& args) {
    const auto kinds = argumentKinds(signature);
    if (!kinds) return false;
    const std::size_t count = kinds->find(')');
    if (count != args.size()) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const bool isInt = std::holds_alternative<int>(args[i]);
        // Arg holds either an int or a string, so "not an int" is enough to match an 'S'.
        if (((*kinds)[i] == 'I') != isInt) return false;
    }
    return true;
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes (four bytes
    // give at most two units).
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        char32_t cp;
        std::size_t extra;
        // The smallest code point that needs a sequence of this length; anything below it is an
        // overlong encoding and is refused after decoding.
        char32_t min;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
            min = 0x10000;
        } else {
            // A continuation byte with no lead, or a byte from 0xF8 up, which starts no valid
            // sequence. Only this byte is skipped.
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = 1;
        for (; j <= extra; ++j) {
            if (i + j >= n || (s[i + j] & 0xC0) != 0x80) break;
            cp = cp << 6 | (s[i + j] & 0x3F);
        }
        if (j <= extra) {
            // Truncated sequence: one replacement for the bytes taken so far.
            out.push_back(kReplacement);
            // The byte that broke the sequence is not consumed and is read again as a new start:
            // E2 82 41 gives one replacement and then 'A'.
            i += j;
            continue;
        }
        i += extra + 1;
        // Well formed in its bits but not a legal character: overlong (C0 80), past the Unicode
        // range, or a surrogate (ED A0 80). The whole sequence becomes one replacement.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
        } else if (cp >= 0x10000) {
            // Splits the 20 bits left after the subtraction: U+1F600 leaves 0xF600, giving 0xD83D
            // and 0xDC00 + 0x200 = 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins the pair and skips its second half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600, written below as F0 9F 98 80.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner; it comes out as the three bytes EF BF BD.
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | cp >> 6));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | cp >> 12));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | cp >> 18));
            out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Replaces an existing entry in place, so each event name has at most one and the lookup can stop
// at the first match.
void InProcessJavaPeer::setSyncAnswer(const std::string& eventName, std::optional<std::string> answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : syncAnswers_) {
        if (entry.first == eventName) {
            entry.second = std::move(answer);
            return;
        }
    }
    syncAnswers_.emplace_back(eventName, std::move(answer));
}

void InProcessJavaPeer::setSyncFallback(std::function<std::optional<std::string>(const std::string&)> fallback) {
    std::lock_guard<std::mutex> lock(mutex_);
    fallback_ = std::move(fallback);
}

void InProcessJavaPeer::hideClass(const std::string& cls, bool hide) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (hide) {
        hidden_.insert(cls);
    } else {
        hidden_.erase(cls);
    }
}

void InProcessJavaPeer::setObserver(std::function<void(const Record&)> observer) {
    // An empty function is stored as null, so record has only the pointer to test.
    auto shared = observer ? std::make_shared<const std::function<void(const Record&)>>(std::move(observer)) : nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(shared);
}

void InProcessJavaPeer::keepRecords(bool keep) {
    std::lock_guard<std::mutex> lock(mutex_);
    keepRecords_ = keep;
    if (!keep) records_.clear();
}

std::vector<InProcessJavaPeer::Record> InProcessJavaPeer::records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

std::vector<std::string> InProcessJavaPeer::texts(Kind kind) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& r : records_) {
        if (r.kind == kind) out.push_back(r.text);
    }
    return out;
}

void InProcessJavaPeer::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
}

// The gate for every call. False means the class is hidden, and then the call is neither kept nor
// observed.
bool InProcessJavaPeer::record(const Record& r) {
    std::shared_ptr<const std::function<void(const Record&)>> observer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (hidden_.count(r.cls) != 0) return false;
        // Taking a share of the observer lets it run after the lock is released, so it may call
        // this peer again, and it survives being replaced while it runs.
        observer = observer_;
        if (keepRecords_) records_.push_back(r);
    }
    if (observer) (*observer)(r);
    return true;
}

namespace {

// Finds the first "eventName" member of the root object as the reader goes.
struct EventNameOf : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, EventNameOf> {
    std::string& name;
    std::size_t depth = 0;
    bool rootIsObject = false;
    bool next = false;
    bool seen = false;

    bool Default() {
        next = false;
        return true;
    }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        if (next) name.assign(s, n);
        return Default();
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        // Depth 1 means a member of the root object; nested ones are ignored. Since seen stays
        // set, {"eventName":1,"eventName":"b"} gives "" and not "b".
        if (depth == 1 && !seen && std::string_view(s, n) == "eventName") seen = next = true;
        return true;
    }
    bool StartObject() {
        if (depth++ == 0) rootIsObject = true;
        // Opening a container also clears next, so a string inside an object or array given as the
        // event name is not mistaken for it.
        return Default();
    }
    bool EndObject(rapidjson::SizeType) {
        --depth;
        return Default();
    }
    bool StartArray() {
        ++depth;
        return Default();
    }
    bool EndArray(rapidjson::SizeType) {
        --depth;
        return Default();
    }
};

// Reads the message's "eventName" into name, "" as eventNameOf gives it.
void readEventName(std::string_view text, std::string& name) {
    EventNameOf handler{{}, name};
    name.clear();
    // The reader may have stored a name before meeting an error further on, so a failed read must
    // clear it again.
    if (json::read(text, handler).IsError() || !handler.rootIsObject) name.clear();
}

// The record of a call of this thread: made again in place for each call, so that its texts keep
// their memory. A call made while the observer reads one (an observer that calls the peer) is
// recorded in one of its own.
class ThreadRecord {
public:
    using Record = InProcessJavaPeer::Record;

    // The first record on this thread's stack takes the shared one; a nested one finds it held and
    // makes its own, so the outer call's record is not overwritten while still in use.
    ThreadRecord() : shared_(!held()) {
        if (shared_) held() = true;
        else own_.emplace();
    }
    ThreadRecord(const ThreadRecord&) = delete;
    ThreadRecord& operator=(const ThreadRecord&) = delete;
    ~ThreadRecord() {
        if (shared_) held() = false;
    }

    // Every member given again; pairs and args only where the call has them.
    Record& fill(InProcessJavaPeer::Kind kind, std::string_view text, std::string_view cls, std::string_view method,
                 std::string_view signature, const JavaPeer::Pairs* pairs = nullptr,
                 const std::vector<JavaPeer::Arg>* args = nullptr) {
        // The shared record is refilled by the thread's next call, so an observer must copy
        // whatever it wants to keep.
        Record& r = shared_ ? shared() : *own_;
        r.kind = kind;
        r.text.assign(text);
        r.cls.assign(cls);
        r.method.assign(method);
        r.signature.assign(signature);
        if (pairs) r.pairs = *pairs;
        else r.pairs.clear();
        if (args) r.args = *args;
        else r.args.clear();
        r.eventName.clear();
        return r;
    }

private:
    static Record& shared() {
        thread_local Record record;
        return record;
    }
    static bool& held() {
        thread_local bool taken = false;
        return taken;
    }

    bool shared_;
    std::optional<Record> own_;
};

}  // namespace

std::string InProcessJavaPeer::eventNameOf(std::string_view text) {
    std::string name;
    readEventName(text, name);
    return name;
}

bool InProcessJavaPeer::invokeAsync(const std::string& text) {
    ThreadRecord slot;
    Record& r = slot.fill(Kind::Async, text, kBridgeClass, "invokeAsyncByCpp", "(Ljava/lang/String;)V");
    readEventName(text, r.eventName);
    return record(r);
}

std::optional<std::string> InProcessJavaPeer::invokeSync(const std::string& text) {
    ThreadRecord slot;
    Record& r = slot.fill(Kind::Sync, text, kBridgeClass, "invokeSyncByCpp", "(Ljava/lang/String;)Ljava/lang/String;");
    // Read once: for the table below and for the observer.
    readEventName(text, r.eventName);
    if (!record(r)) return std::nullopt;
    std::function<std::optional<std::string>(const std::string&)> fallback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : syncAnswers_) {
            // An entry that holds nothing is still an answer, Java's null, and does not reach the
            // fallback.
            if (entry.first == r.eventName) return entry.second;
        }
        fallback = fallback_;
    }
    // Runs without the lock, so the fallback may itself use the peer.
    return fallback ? fallback(text) : std::nullopt;
}

bool InProcessJavaPeer::answerAsync(const std::string& text) {
    ThreadRecord slot;
    return record(slot.fill(Kind::Answer, text, kBridgeClass, "invokeCppAsyncCallback", "(Ljava/lang/String;)V"));
}

bool InProcessJavaPeer::callStaticWithMap(const std::string& cls, const std::string& method, const Pairs& pairs) {
    ThreadRecord slot;
    return record(slot.fill(Kind::StaticWithMap, {}, cls, method, "(Ljava/util/Map;)V", &pairs));
}

bool InProcessJavaPeer::callStatic(const std::string& cls, const std::string& method, const std::string& signature,
                                   const std::vector<Arg>& args) {
    if (!argumentsMatch(signature, args)) {
        logTag(LogLevel::Warn, "java", "callStatic %s.%s: arguments do not match %s", cls.c_str(), method.c_str(),
               signature.c_str());
        return false;
    }
    ThreadRecord slot;
    return record(slot.fill(Kind::Static, {}, cls, method, signature, nullptr, &args));
}

}  // namespace engine
