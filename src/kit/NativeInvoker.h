#pragma once

#include <rapidjson/document.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

// The JSON message bridge to the Java side. Every message is the text
//   {"eventName":"NAME","state":0, "data":DATA, "invokeId":ID}
// (that exact spacing). Texts cross whole, in both directions, through engine::JavaPeer. Java's
// asynchronous messages and answers are handed to the main thread; listeners and call-backs run
// only there, in arrival order.
class NativeInvoker {
public:
    // Sends one answer to the Java message it was made for; a null document sends "{}".
    using Reply = std::function<void(const rapidjson::Value* doc)>;
    // data is null when the message's "state" was not 0; valid only during the call.
    using Listener = std::function<void(const rapidjson::Value* data, const Reply& reply)>;
    using Callback = std::function<void(const rapidjson::Value* data)>;
    using SyncHandler = std::function<std::string(const rapidjson::Value* data)>;

    static NativeInvoker* getInstance();

    // The first listener of a name stays; a later one is dropped.
    void addAsyncListener(const std::string& eventName, Listener listener);
    void removeAsyncListener(const std::string& eventName);

    // With a call-back the counter rises first and the message carries the new value; without,
    // it carries the counter as it stands. The call-back is kept for every later answer.
    void invokeNativeAsync(const std::string& eventName, const rapidjson::Value* doc, Callback callback = {});
    // Java's answer, or "" when Java gives null or the call fails.
    std::string invokeNativeSync(const std::string& eventName, const rapidjson::Value* doc);
    void invokeAsyncByNativeCallback(const std::string& eventName, int invokeId, const rapidjson::Value* doc);

    static std::string formatJson(const std::string& eventName, const rapidjson::Value* doc, int invokeId);

    // Entered from Java's threads: copied and handed to the main thread.
    void invokeAsyncByNative(std::string text);
    void invokeNativeAsyncCallback(std::string text);
    // Entered from Java's thread and answered there.
    std::string invokeSyncByNative(const std::string& text);

    // What the handed-over tasks run on the main thread.
    void handleJavaMessage(const std::string& text);
    void handleJavaAnswer(const std::string& text);

    int invokeCounter() const;
    // Forgets listeners, pending call-backs and the counter (a fresh process, for tests).
    void reset();

private:
    NativeInvoker() = default;

    // Guards the tables and the counter; never held while a listener or call-back runs.
    mutable std::mutex _mutex;
    std::map<std::string, Listener> _listeners;
    const std::map<std::string, SyncHandler> _syncHandlers{};  // no one registers one; read from Java threads
    std::map<int, Callback> _pending;
    int _invokeCounter = 0;
};
