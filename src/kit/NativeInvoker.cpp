#include "kit/NativeInvoker.h"

#include "engine/JavaPeer.h"
#include "engine/MainThread.h"
#include "kit/BridgeMessage.h"

#include <rapidjson/writer.h>

#include <cstddef>
#include <string>

NativeInvoker* NativeInvoker::getInstance() {
    static NativeInvoker* instance = new NativeInvoker();
    return instance;
}

void NativeInvoker::addAsyncListener(const std::string& eventName, Listener listener) {
    // An empty listener must not take the name, because emplace would then refuse a real one
    // later.
    if (!listener) return;
    std::lock_guard<std::mutex> lock(_mutex);
    _listeners.emplace(eventName, std::move(listener));
}

void NativeInvoker::removeAsyncListener(const std::string& eventName) {
    std::lock_guard<std::mutex> lock(_mutex);
    _listeners.erase(eventName);
}

namespace {

// Writes where the message's text ends.
struct TextEnd {
    using Ch = char;
    std::string* text;
    void Put(char c) { text->push_back(c); }
    void Flush() {}
};

// The message written into text in place of what it held, as JsonLoader::jsonToStr writes the name
// and the data, so that the text of the last message lends its memory to this one.
void writeMessage(std::string& text, const std::string& eventName, const rapidjson::Value* doc, int invokeId) {
    text.assign("{\"eventName\":");
    TextEnd end{&text};
    // The writer's stack of open levels (a few hundred bytes for any document we send) on this one.
    alignas(std::max_align_t) char levels[1024];
    rapidjson::MemoryPoolAllocator<> pool(levels, sizeof levels);
    rapidjson::Writer<TextEnd, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>> writer(end,
                                                                                                              &pool);
    writer.String(eventName.data(), static_cast<rapidjson::SizeType>(eventName.size()));
    text.append(",\"state\":0, \"data\":");
    if (doc) {
        writer.Reset(end);
        doc->Accept(writer);
    } else {
        text.append("{}");
    }
    text.append(", \"invokeId\":");
    text.append(std::to_string(invokeId));
    text.push_back('}');
}

// The text a message of this thread is written into: it keeps its memory from one message to the
// next. A message sent while another waits on its text (a synchronous one whose peer sends one
// before it answers) is written into a text of its own.
class MessageText {
public:
    MessageText() : _shared(!held()) {
        if (_shared) held() = true;
    }
    MessageText(const MessageText&) = delete;
    MessageText& operator=(const MessageText&) = delete;
    ~MessageText() {
        if (_shared) held() = false;
    }
    std::string& text() { return _shared ? shared() : _own; }

private:
    static std::string& shared() {
        thread_local std::string text;
        return text;
    }
    static bool& held() {
        thread_local bool taken = false;
        return taken;
    }

    bool _shared;
    std::string _own;
};

}  // namespace

std::string NativeInvoker::formatJson(const std::string& eventName, const rapidjson::Value* doc, int invokeId) {
    MessageText message;
    writeMessage(message.text(), eventName, doc, invokeId);
    return message.text();
}

void NativeInvoker::invokeNativeAsync(const std::string& eventName, const rapidjson::Value* doc, Callback callback) {
    int id;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (callback) {
            ++_invokeCounter;
            _pending[_invokeCounter] = std::move(callback);
        }
        id = _invokeCounter;
    }
    if (auto peer = engine::JavaPeer::installed()) {
        MessageText message;
        writeMessage(message.text(), eventName, doc, id);
        peer->invokeAsync(message.text());
    }
}

std::string NativeInvoker::invokeNativeSync(const std::string& eventName, const rapidjson::Value* doc) {
    auto peer = engine::JavaPeer::installed();
    if (!peer) return {};
    MessageText message;
    writeMessage(message.text(), eventName, doc, -1);
    return peer->invokeSync(message.text()).value_or(std::string());
}

void NativeInvoker::invokeAsyncByNativeCallback(const std::string& eventName, int invokeId,
                                                const rapidjson::Value* doc) {
    if (auto peer = engine::JavaPeer::installed()) {
        MessageText message;
        writeMessage(message.text(), eventName, doc, invokeId);
        peer->answerAsync(message.text());
    }
}

void NativeInvoker::invokeAsyncByNative(std::string text) {
    engine::MainThread::post([this, text = std::move(text)] { handleJavaMessage(text); });
}

void NativeInvoker::invokeNativeAsyncCallback(std::string text) {
    engine::MainThread::post([this, text = std::move(text)] { handleJavaAnswer(text); });
}

std::string NativeInvoker::invokeSyncByNative(const std::string& text) {
    BridgeMessage message;
    if (!message.read(text) || !message.hasEventName()) return {};
    // Runs on Java's thread without the lock, which the table's being const allows.
    auto it = _syncHandlers.find(message.eventName());
    if (it == _syncHandlers.end() || !it->second) return {};
    return it->second(message.data());
}

void NativeInvoker::handleJavaMessage(const std::string& text) {
    BridgeMessage message;
    // Without a readable name the text is answered like one that is not JSON at all.
    if (!message.read(text) || !message.hasEventName()) {
        // The whole text goes back as the event name: oops is answered with "eventName":"oops",
        // empty data and id -2.
        invokeAsyncByNativeCallback(text, -2, nullptr);
        return;
    }
    Listener listener;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _listeners.find(message.eventName());
        // Copied under the lock and called after it, so a listener may add or remove listeners,
        // even itself.
        if (it != _listeners.end()) listener = it->second;
    }
    if (!listener) {
        invokeAsyncByNativeCallback(message.eventName(), message.invokeId(), nullptr);
        return;
    }
    // Name and id are held by value, so a copy of the reply still works after the message is gone.
    Reply reply = [this, name = message.eventName(), id = message.invokeId()](const rapidjson::Value* doc) {
        invokeAsyncByNativeCallback(name, id, doc);
    };
    listener(message.data(), reply);
}

void NativeInvoker::handleJavaAnswer(const std::string& text) {
    BridgeMessage message;
    // Unlike an unreadable message, an unreadable answer is dropped without a reply, as is one
    // whose id is not pending.
    if (!message.read(text)) return;
    Callback callback;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _pending.find(message.invokeId());
        if (it == _pending.end()) return;
        callback = it->second;  // kept: Java may answer the same id again
    }
    if (callback) callback(message.data());
}

int NativeInvoker::invokeCounter() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _invokeCounter;
}

void NativeInvoker::reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    _listeners.clear();
    _pending.clear();
    // Restarting the ids goes together with emptying _pending; otherwise a new id could meet an
    // old call-back.
    _invokeCounter = 0;
}
