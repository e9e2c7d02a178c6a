/*
 * Calls the reporting methods of StatsCollector and reads back the message each one handed to the
 * in-process Java peer. The fixture supplies the peer, lastSent picks its newest synchronous text,
 * and frame builds the envelope expected around the event's data. Messages are compared as exact
 * text, so member order, blanks and number formats are part of what is checked.
 */
#include "KitFixture.h"

#include "kit/JsonLoader.h"
#include "kit/StatsCollector.h"

#include <gmock/gmock.h>

namespace {

using Kind = engine::InProcessJavaPeer::Kind;

class StatsCollectorTest : public KitFixture {
protected:
    // Gives an empty string when nothing was sent, because calling back on an empty list would be
    // undefined behaviour.
    std::string lastSent() const {
        auto texts = java->texts(Kind::Sync);
        return texts.empty() ? std::string() : texts.back();
    }
    // Puts data into the envelope as raw JSON, so callers pass an object and not a quoted string.
    // The blanks before data and invokeId belong to the expected text, while the payloads
    // themselves are compact.
    static std::string frame(const std::string& event, const std::string& data) {
        return R"({"eventName":")" + event + R"(","state":0, "data":)" + data + R"(, "invokeId":-1})";
    }
    // Set while the fixture is constructed, after KitFixture's constructor and before any SetUp
    // runs.
    StatsCollector* stats = StatsCollector::getInstance();
};

TEST_F(StatsCollectorTest, EachReportIsOneSynchronousMessage) {
    // Each case pairs a call with its event name and exact payload. The numeric arguments of
    // onEvent become strings, while levels, counts and prices stay numbers, and 6.0 keeps its
    // fraction. The three mission calls share one event and differ in type: 0, 1 and -1.
    struct Case {
        std::function<void(StatsCollector*)> call;
        std::string event;
        std::string data;
    } cases[] =
        {
            {[](StatsCollector* s) { s->setUserInfo("default", ""); }, "stats.setAccount",
             R"({"account":"default","accountType":""})"},
            {[](StatsCollector* s) { s->setLevel(-2); }, "stats.setLevel", R"({"level":-2})"},
            {[](StatsCollector* s) { s->onEvent("10404", 3, 25, 0, 0); }, "stats.event",
             R"({"eventId":"10404","data":{"action":"3","arg":"25","arg2":"0","arg3":"0"}})"},
            {[](StatsCollector* s) { s->onEvent("10100", 7, -1, 0, 2); }, "stats.event",
             R"({"eventId":"10100","data":{"action":"7","arg":"-1","arg2":"0","arg3":"2"}})"},
            {[](StatsCollector* s) { s->onEvent("daily", {{"b", "2"}, {"a", "1"}}); }, "stats.event",
             R"({"eventId":"daily","data":{"a":"1","b":"2"}})"},
            {[](StatsCollector* s) { s->onEvent("daily", {}); }, "stats.event", R"({"eventId":"daily","data":{}})"},
            {[](StatsCollector* s) {
        // In sorted order the result equals that of the map overload, where std::map sorts b and a
        // by key.
        const StatsCollector::Member members[] = {{"a", "1"}, {"b", "2"}};
        s->onEventInOrder("daily", members);
             },
             "stats.event", R"({"eventId":"daily","data":{"a":"1","b":"2"}})"},
            {[](StatsCollector* s) {
        // Out of sorted order, the members must stay as given, which is where this call differs
        // from the map overload.
        const StatsCollector::Member members[] = {{"b", "2"}, {"a", "1"}};
        s->onEventInOrder("daily", members);
             },
             "stats.event", R"({"eventId":"daily","data":{"b":"2","a":"1"}})"},
      {[](StatsCollector* s) { s->onEventInOrder("daily", {}); }, "stats.event", R"({"eventId":"daily","data":{}})"},
      {[](StatsCollector* s) { s->onReward("gold", 5); }, "stats.reward", R"({"item":"gold","num":5})"},
      {[](StatsCollector* s) { s->buyItem("pack", 2, 6.0); }, "stats.purchase",
       R"({"item":"pack","itemNumber":2,"price":6.0})"},
      {[](StatsCollector* s) { s->useItem("key", 1); }, "stats.use", R"({"item":"key","num":1})"},
      {[](StatsCollector* s) { s->finishBill("o1", "iap.6", 6.0, "CNY", 60.5, "dev"); }, "stats.chargeSuccess",
       R"({"orderId":"o1","iapId":"iap.6","currencyType":"CNY","channel":"dev","currencyAmount":6.0,"virtualCurrencyAmount":60.5})"},
      {[](StatsCollector* s) { s->onMissionBegin("12"); }, "stats.mission",
       R"({"type":0,"missionId":"12","cause":""})"},
      {[](StatsCollector* s) { s->onMissionEnd("11"); }, "stats.mission", R"({"type":1,"missionId":"11","cause":""})"},
      {[](StatsCollector* s) { s->onMissionFalied("3", "no \"gold\""); }, "stats.mission",
       R"({"type":-1,"missionId":"3","cause":"no \"gold\""})"},
      };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        c.call(stats);
        ++sent;
        // The count must grow by exactly one per call. This is an ASSERT because without a new
        // message lastSent would return the one from the previous case.
        ASSERT_EQ(java->texts(Kind::Sync).size(), sent) << c.event;
        EXPECT_EQ(lastSent(), frame(c.event, c.data));
    }
    EXPECT_TRUE(java->texts(Kind::Async).empty());
}

TEST_F(StatsCollectorTest, LongMapsAreNeverCut) {
    // 500 distinct names, from counter0 with 0 to counter499 with 499000, make the message far
    // longer than an ordinary report.
    std::map<std::string, std::string> counters;
    for (int i = 0; i < 500; ++i) counters["counter" + std::to_string(i)] = std::to_string(i * 1000);
    stats->onEvent("daily", counters);
    auto doc = JsonLoader::stringToJson(lastSent());
    ASSERT_TRUE(doc) << "valid JSON however long";
    // The first data is the envelope's member and the second is the event's own map inside it.
    // Counting its members shows that none was lost, which valid JSON alone would not prove.
    EXPECT_EQ((*doc)["data"]["data"].MemberCount(), 500u);
}

}  // namespace
