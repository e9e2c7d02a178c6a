#include "kit/NativeInvoker.h"

#include "engine/JavaPeer.h"
#include "engine/MainThread.h"
#include "kit/BridgeMessage.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <string_view>

NativeInvoker* NativeInvoker::getInstance() {
    static NativeInvoker* instance = new NativeInvoker();
    return instance;
}

void NativeInvoker::addAsyncListener(const std::string& eventName, Listener listener) {
    if (!listener) return;
    std::lock_guard<std::mutex> lock(_mutex);
    _listeners.emplace(eventName, std::move(listener));
}

void NativeInvoker::removeAsyncListener(const std::string& eventName) {
    std::lock_guard<std::mutex> lock(_mutex);
    _listeners.erase(eventName);
}

std::string NativeInvoker::formatJson(const std::string& eventName, const rapidjson::Value* doc, int invokeId) {
    // The whole message in one buffer: the name and the data are written where they go, as
    // JsonLoader::jsonToStr writes them, not each into a text of its own.
    rapidjson::StringBuffer out;
    auto put = [&out](std::string_view raw) { std::memcpy(out.Push(raw.size()), raw.data(), raw.size()); };
    put("{\"eventName\":");
    rapidjson::Writer<rapidjson::StringBuffer> nameWriter(out);
    nameWriter.String(eventName.data(), static_cast<rapidjson::SizeType>(eventName.size()));
    put(",\"state\":0, \"data\":");
    if (doc) {
        rapidjson::Writer<rapidjson::StringBuffer> dataWriter(out);
        doc->Accept(dataWriter);
    } else {
        put("{}");
    }
    put(", \"invokeId\":");
    put(std::to_string(invokeId));
    put("}");
    return std::string(out.GetString(), out.GetSize());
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
    if (auto peer = engine::JavaPeer::installed()) peer->invokeAsync(formatJson(eventName, doc, id));
}

std::string NativeInvoker::invokeNativeSync(const std::string& eventName, const rapidjson::Value* doc) {
    auto peer = engine::JavaPeer::installed();
    if (!peer) return {};
    return peer->invokeSync(formatJson(eventName, doc, -1)).value_or(std::string());
}

void NativeInvoker::invokeAsyncByNativeCallback(const std::string& eventName, int invokeId,
                                                const rapidjson::Value* doc) {
    if (auto peer = engine::JavaPeer::installed()) peer->answerAsync(formatJson(eventName, doc, invokeId));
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
    auto it = _syncHandlers.find(message.eventName());
    if (it == _syncHandlers.end() || !it->second) return {};
    return it->second(message.data());
}

void NativeInvoker::handleJavaMessage(const std::string& text) {
    BridgeMessage message;
    // Without a readable name the text is answered like one that is not JSON at all.
    if (!message.read(text) || !message.hasEventName()) {
        invokeAsyncByNativeCallback(text, -2, nullptr);
        return;
    }
    Listener listener;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _listeners.find(message.eventName());
        if (it != _listeners.end()) listener = it->second;
    }
    if (!listener) {
        invokeAsyncByNativeCallback(message.eventName(), message.invokeId(), nullptr);
        return;
    }
    Reply reply = [this, name = message.eventName(), id = message.invokeId()](const rapidjson::Value* doc) {
        invokeAsyncByNativeCallback(name, id, doc);
    };
    listener(message.data(), reply);
}

void NativeInvoker::handleJavaAnswer(const std::string& text) {
    BridgeMessage message;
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
    _invokeCounter = 0;
}
