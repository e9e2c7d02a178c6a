/*
 * Turns each report into a small JSON document on the stack and passes it to Java through
 * NativeInvoker, under a name that begins with "stats.". The methods fill an Event's document and
 * give it to send, directly or through a helper where several reports share a shape. Nothing is
 * queued or kept between calls, so the calling thread waits for Java each time.
 */
#include "kit/StatsCollector.h"

#include <cstddef>

#include "kit/JsonUtils.h"
#include "kit/NativeInvoker.h"

namespace {

// An event is a few hundred bytes: its document takes them from a buffer of its own, not from the
// 64 KiB first block a document's pool allocates by default, for every event sent.
class Event {
public:
    Event() = default;
    // A copy's pool would still point into the first object's buffer, so copying is ruled out.
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    rapidjson::Document& doc() { return _doc; }

private:
    static constexpr std::size_t kBytes = 1024;
    // Buffer, pool and document must stay in this order: members are built top down and destroyed
    // in reverse, and each uses the one above it. The pool keeps its own chunk header in the
    // buffer, hence the alignment.
    alignas(std::max_align_t) char _buffer[kBytes]{};
    // The last argument is the size of later chunks: an event that outgrows the buffer still
    // works, with further blocks from the heap.
    rapidjson::MemoryPoolAllocator<> _pool{_buffer, kBytes, kBytes};
    rapidjson::Document _doc{rapidjson::kObjectType, &_pool};
};

// The call returns before the caller's Event goes out of scope, so a pointer to its document is
// enough. A failed call goes unnoticed here and is not repeated.
void send(const char* eventName, const rapidjson::Document& doc) {
    NativeInvoker::getInstance()->invokeNativeSync(eventName, &doc);
}

// "stats.reward" and "stats.use" carry the same two members.
void sendItemCount(const char* eventName, const std::string& item, int count) {
    Event event;
    rapidjson::Document& doc = event.doc();
    JsonUtils::addString(doc, doc, "item", item);
    JsonUtils::addInt(doc, doc, "num", count);
    send(eventName, doc);
}

// These overloads let sendEvent take both a map's string keys and a Member's plain ones. The
// pointer borrows the key's own text, so the loop there binds its pairs by reference.
const char* keyOf(const std::string& key) { return key.c_str(); }
const char* keyOf(const char* key) { return key; }

// An event of named texts, written in the order the members come.
template <class Members>
void sendEvent(const std::string& eventId, const Members& members) {
    Event event;
    rapidjson::Document& doc = event.doc();
    JsonUtils::addString(doc, doc, "eventId", eventId);
    // The members sit in an object of their own: id "e" with a = "1" becomes
    // {"eventId":"e","data":{"a":"1"}}.
    rapidjson::Value data(rapidjson::kObjectType);
    for (const auto& [key, value] : members) JsonUtils::addString(doc, data, keyOf(key), value);
    JsonUtils::addNode(doc, doc, "data", data);
    send("stats.event", doc);
}

}  // namespace

StatsCollector* StatsCollector::getInstance() {
    // Never deleted, so a report made while statics are destroyed at exit still finds the object.
    static StatsCollector* instance = new StatsCollectorAndroidImpl();
    return instance;
}

void StatsCollectorAndroidImpl::setUserInfo(const std::string& account, const std::string& accountType) {
    Event event;
    rapidjson::Document& doc = event.doc();
    JsonUtils::addString(doc, doc, "account", account);
    JsonUtils::addString(doc, doc, "accountType", accountType);
    send("stats.setAccount", doc);
}

void StatsCollectorAndroidImpl::setLevel(int level) {
    Event event;
    rapidjson::Document& doc = event.doc();
    JsonUtils::addInt(doc, doc, "level", level);
    send("stats.setLevel", doc);
}

void StatsCollectorAndroidImpl::onEvent(const std::string& eventId, int action, int arg, int arg2, int arg3) {
    Event event;
    rapidjson::Document& doc = event.doc();
    JsonUtils::addString(doc, doc, "eventId", eventId);
    rapidjson::Value data(rapidjson::kObjectType);
    // Numbers travel as texts so that this form has the same shape as sendEvent's: action 3 goes
    // out as "3".
    JsonUtils::addString(doc, data, "action", std::to_string(action));
    JsonUtils::addString(doc, data, "arg", std::to_string(arg));
    JsonUtils::addString(doc, data, "arg2", std::to_string(arg2));
    JsonUtils::addString(doc, data, "arg3", std::to_string(arg3));
    JsonUtils::addNode(doc, doc, "data", data);
    send("stats.event", doc);
}

void StatsCollectorAndroidImpl::onEvent(const std::string& eventId, const std::map<std::string, std::string>& map) {
    sendEvent(eventId, map);
}

void StatsCollectorAndroidImpl::onEventInOrder(const std::string& eventId, std::span<const Member> data) {
    sendEvent(eventId, data);
}

void StatsCollectorAndroidImpl::onReward(const std::string& item, int count) {
    sendItemCount("stats.reward", item, count);
}

void StatsCollectorAndroidImpl::buyItem(const std::string& item, int itemCount, double price) {
    Event event;
    rapidjson::Document& doc = event.doc();
    JsonUtils::addString(doc, doc, "item", item);
    // The count's key is itemNumber here, not the num of sendItemCount; the price goes out as
    // given, not multiplied by the count.
    JsonUtils::addInt(doc, doc, "itemNumber", itemCount);
    JsonUtils::addDouble(doc, doc, "price", price);
    send("stats.purchase", doc);
}

void StatsCollectorAndroidImpl::useItem(const std::string& item, int count) { sendItemCount("stats.use", item, count); }

void StatsCollectorAndroidImpl::finishBill(const std::string& orderId, const std::string& iapId, double currencyAmount,
                                           const std::string& currencyType, double virtualCurrencyAmount,
                                           const std::string& channel) {
    Event event;
    rapidjson::Document& doc = event.doc();
    JsonUtils::addString(doc, doc, "orderId", orderId);
    JsonUtils::addString(doc, doc, "iapId", iapId);
    JsonUtils::addString(doc, doc, "currencyType", currencyType);
    JsonUtils::addString(doc, doc, "channel", channel);
    JsonUtils::addDouble(doc, doc, "currencyAmount", currencyAmount);
    JsonUtils::addDouble(doc, doc, "virtualCurrencyAmount", virtualCurrencyAmount);
    send("stats.chargeSuccess", doc);
}

void StatsCollectorAndroidImpl::onMissionBegin(const std::string& missionId) { mission(0, missionId, ""); }

void StatsCollectorAndroidImpl::onMissionEnd(const std::string& missionId) { mission(1, missionId, ""); }

void StatsCollectorAndroidImpl::onMissionFalied(const std::string& missionId, const std::string& cause) {
    mission(-1, missionId, cause);
}

// The type tells the three reports apart: 0 for begin, 1 for end, -1 for failure. Only a failure
// passes on a cause from its caller.
void StatsCollectorAndroidImpl::mission(int type, const std::string& missionId, const std::string& cause) {
    Event event;
    rapidjson::Document& doc = event.doc();
    JsonUtils::addInt(doc, doc, "type", type);
    JsonUtils::addString(doc, doc, "missionId", missionId);
    JsonUtils::addString(doc, doc, "cause", cause);
    send("stats.mission", doc);
}
