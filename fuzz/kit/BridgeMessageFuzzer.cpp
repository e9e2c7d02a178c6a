// Arbitrary texts from the Java side: messages, answers and synchronous calls. Every answer the
// bridge sends back must itself be one JSON object.
#include "engine/JavaPeer.h"
#include "kit/BridgeMessage.h"
#include "kit/JsonLoader.h"
#include "kit/JsonUtils.h"
#include "kit/NativeInvoker.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Runs once: the peer, the listeners and the calls made here are shared by all inputs.
std::shared_ptr<engine::InProcessJavaPeer> setUp() {
    auto peer = std::make_shared<engine::InProcessJavaPeer>();
    engine::JavaPeer::install(peer);
    auto* bridge = NativeInvoker::getInstance();
    bridge->addAsyncListener("userCenterOnLogin", [](const rapidjson::Value* data, const NativeInvoker::Reply& reply) {
        JsonUtils::getString(data, "uid", "");
        JsonUtils::getInt(data, "code", 0);
        JsonUtils::getDouble(data, "amount", 0.0);
        // Answers twice, with the message's own data and then with none, so both kinds reach the
        // check on sent answers.
        reply(data);
        reply(nullptr);
    });
    bridge->addAsyncListener("exit", [](const rapidjson::Value*, const NativeInvoker::Reply&) {});
    // Calls made up front give an answer in the input a callback it could reach.
    for (int i = 0; i < 3; ++i) {
        bridge->invokeNativeAsync("pay", nullptr, [](const rapidjson::Value* data) {
            if (data) JsonLoader::jsonToStr(*data);
        });
    }
    peer->clear();
    return peer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto peer = setUp();
    const std::string text(reinterpret_cast<const char*>(data), size);

    BridgeMessage message;
    // State 0 promises data; a message with another state may come without it.
    if (message.read(text) && message.data() == nullptr && message.state() == 0) std::abort();

    auto* bridge = NativeInvoker::getInstance();
    bridge->handleJavaMessage(text);
    bridge->handleJavaAnswer(text);
    // Only asynchronous listeners are registered, so a synchronous call must return an empty text.
    if (!bridge->invokeSyncByNative(text).empty()) std::abort();

    // Even the answer made from a null reply must read back with an event name, state 0 and data.
    for (const auto& answer : peer->texts(engine::InProcessJavaPeer::Kind::Answer)) {
        BridgeMessage sent;
        if (!sent.read(answer) || !sent.hasEventName() || sent.state() != 0 || !sent.data()) std::abort();
    }
    // The peer outlives the input, and answers left in it would be checked again with the next.
    peer->clear();
    return 0;
}
