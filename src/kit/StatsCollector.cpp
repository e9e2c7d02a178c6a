/*
 * Turns each statistics call into a small JSON object and sends it to the Java side under a
 * "stats." event name. The public methods build their message from emptyObject, add named members
 * and pass it to send, the one place that touches the bridge. Calls with the same shape share a
 * helper: sendItemCount for rewards and uses, mission for the three mission reports. Nothing is
 * stored between calls, so the reports need no particular order here.
 */
#include "kit/StatsCollector.h"

#include "kit/JsonUtils.h"
#include "kit/NativeInvoker.h"

namespace {

// A rapidjson::Document cannot be copied; returning the local one by value works because it is
// moved or built in place.
rapidjson::Document emptyObject() {
    rapidjson::Document doc;
    doc.SetObject();
    return doc;
}

void send(const char* eventName, const rapidjson::Document& doc) {
    NativeInvoker::getInstance()->invokeNativeSync(eventName, &doc);
}

// "stats.reward" and "stats.use" carry the same two members.
void sendItemCount(const char* eventName, const std::string& item, int count) {
    // In the add helpers the first argument is the document and the second the object that
    // receives the member; here they are the same, while onEvent also fills a nested object.
    auto doc = emptyObject();
    JsonUtils::addString(doc, doc, "item", item);
    JsonUtils::addInt(doc, doc, "num", count);
    send(eventName, doc);
}

}  // namespace

StatsCollector* StatsCollector::getInstance() {
    // Built on the first call and kept for the rest of the process; the language makes this
    // initialisation happen once even if threads race for it.
    static StatsCollector* instance = new StatsCollectorAndroidImpl();
    return instance;
}

void StatsCollectorAndroidImpl::setUserInfo(const std::string& account, const std::string& accountType) {
    auto doc = emptyObject();
    JsonUtils::addString(doc, doc, "account", account);
    JsonUtils::addString(doc, doc, "accountType", accountType);
    send("stats.setAccount", doc);
}

void StatsCollectorAndroidImpl::setLevel(int level) {
    auto doc = emptyObject();
    JsonUtils::addInt(doc, doc, "level", level);
    send("stats.setLevel", doc);
}

void StatsCollectorAndroidImpl::onEvent(const std::string& eventId, int action, int arg, int arg2, int arg3) {
    auto doc = emptyObject();
    JsonUtils::addString(doc, doc, "eventId", eventId);
    rapidjson::Value data(rapidjson::kObjectType);
    // The numbers go as text, 3 as "3", so that both onEvent forms send a data object whose values
    // are strings.
    JsonUtils::addString(doc, data, "action", std::to_string(action));
    JsonUtils::addString(doc, data, "arg", std::to_string(arg));
    JsonUtils::addString(doc, data, "arg2", std::to_string(arg2));
    JsonUtils::addString(doc, data, "arg3", std::to_string(arg3));
    JsonUtils::addNode(doc, doc, "data", data);
    send("stats.event", doc);
}

void StatsCollectorAndroidImpl::onEvent(const std::string& eventId, const std::map<std::string, std::string>& map) {
    auto doc = emptyObject();
    JsonUtils::addString(doc, doc, "eventId", eventId);
    rapidjson::Value data(rapidjson::kObjectType);
    // The keys come in sorted order, as std::map keeps them; an empty map adds no members, and the
    // event is still sent.
    for (const auto& [key, value] : map) JsonUtils::addString(doc, data, key.c_str(), value);
    JsonUtils::addNode(doc, doc, "data", data);
    send("stats.event", doc);
}

void StatsCollectorAndroidImpl::onReward(const std::string& item, int count) {
    sendItemCount("stats.reward", item, count);
}

void StatsCollectorAndroidImpl::buyItem(const std::string& item, int itemCount, double price) {
    auto doc = emptyObject();
    JsonUtils::addString(doc, doc, "item", item);
    // The count is called "itemNumber" here, not "num" as in sendItemCount, so the two messages
    // cannot share that helper.
    JsonUtils::addInt(doc, doc, "itemNumber", itemCount);
    JsonUtils::addDouble(doc, doc, "price", price);
    send("stats.purchase", doc);
}

void StatsCollectorAndroidImpl::useItem(const std::string& item, int count) { sendItemCount("stats.use", item, count); }

void StatsCollectorAndroidImpl::finishBill(const std::string& orderId, const std::string& iapId, double currencyAmount,
                                           const std::string& currencyType, double virtualCurrencyAmount,
                                           const std::string& channel) {
    auto doc = emptyObject();
    JsonUtils::addString(doc, doc, "orderId", orderId);
    JsonUtils::addString(doc, doc, "iapId", iapId);
    JsonUtils::addString(doc, doc, "currencyType", currencyType);
    JsonUtils::addString(doc, doc, "channel", channel);
    JsonUtils::addDouble(doc, doc, "currencyAmount", currencyAmount);
    JsonUtils::addDouble(doc, doc, "virtualCurrencyAmount", virtualCurrencyAmount);
    send("stats.chargeSuccess", doc);
}

// The type tells the three mission reports apart: 0 for begin, 1 for end, -1 for failure. Begin
// and end pass an empty cause, so the message has the same three members each time.
void StatsCollectorAndroidImpl::onMissionBegin(const std::string& missionId) { mission(0, missionId, ""); }

void StatsCollectorAndroidImpl::onMissionEnd(const std::string& missionId) { mission(1, missionId, ""); }

void StatsCollectorAndroidImpl::onMissionFalied(const std::string& missionId, const std::string& cause) {
    mission(-1, missionId, cause);
}

void StatsCollectorAndroidImpl::mission(int type, const std::string& missionId, const std::string& cause) {
    auto doc = emptyObject();
    JsonUtils::addInt(doc, doc, "type", type);
    JsonUtils::addString(doc, doc, "missionId", missionId);
    JsonUtils::addString(doc, doc, "cause", cause);
    send("stats.mission", doc);
}
