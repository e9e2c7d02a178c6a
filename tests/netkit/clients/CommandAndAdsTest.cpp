/*
 * Runs the command client and the ad request against a loopback HTTP server that gives a canned
 * reply and records each request it gets. A test sets the reply, starts a request, waits for the
 * HTTP work to drain, then compares what the callback or the getters give with what the server
 * saw. The server's handler works on another thread, so a mutex guards the reply and the records.
 * The fixtures reset shared engine and kit state before each test, because the clients are reached
 * through singletons.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "engine/HttpClient.h"
#include "engine/MainThread.h"
#include "engine/Random.h"
#include "engine/TestHooks.h"
#include "kit/AdsHelper.h"
#include "kit/JsonLoader.h"
#include "kit/MarketChannelConfMgr.h"
#include "netkit/AdsRequest.h"
#include "netkit/CommanderClient.h"
#include "netkit/WeakClient.h"

using netkit_test::LoopbackServer;

namespace {

// Answers what the test sets and remembers what it was sent.
class Endpoint {
public:
    Endpoint() {
        // One handler serves both routes. httplib also parses a url-encoded form body into params,
        // so a POSTed "cmd" field shows up in queries_ just as a URL parameter does.
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            bodies_.push_back(req.body);
            std::string query;
            // params is a multimap sorted by key, so the text comes out in alphabetical order
            // whatever order was sent: "market=..;name=..;version=..;".
            for (const auto& [k, v] : req.params) query += k + "=" + v + ";";
            queries_.push_back(query);
            contentTypes_.push_back(req.get_header_value("Content-Type"));
            res.status = status_;
            res.set_content(reply_, "application/json");
        };
        server_.http().Post("/cmd", handler);
        server_.http().Get("/view/adSwitch.php", handler);
        server_.start();
    }
    // The reply stays in force for later requests until it is replaced.
    void answer(std::string reply, int status = 200) {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = std::move(reply);
        status_ = status;
    }
    std::vector<std::string> bodies() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bodies_;
    }
    std::vector<std::string> queries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return queries_;
    }
    std::vector<std::string> contentTypes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return contentTypes_;
    }
    std::string url(const std::string& path) const { return server_.url(path); }

private:
    std::mutex mutex_;
    std::string reply_;
    int status_ = 200;
    std::vector<std::string> bodies_, queries_, contentTypes_;
    // Declared last so that it is destroyed first, before the mutex and lists its handler uses.
    LoopbackServer server_;
};

class NetClientsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        engine::HttpClient::instance().setConnectTimeout(5);
        engine::HttpClient::instance().setReadTimeout(5);
        QD::MarketChannelConfMgr::getInstance()->clear();
    }
    // Drains while endpoint_ still exists, since the fixture's members are destroyed after
    // TearDown.
    void TearDown() override { EXPECT_TRUE(netkit_test::drainHttp()); }

    struct Answer {
        int calls = 0;
        int code = 0;
        // Stays empty when the callback gets a null document, which is how tests tell the two
        // outcomes apart.
        std::string json;
        bool onMain = false;
    };

    // Sends doc and returns what the callback got. The callback writes to a local by reference, so
    // the drain and the frame have to come before the return. The request writes its action into
    // doc, so the caller's document changes.
    Answer command(CommanderClient& client, rapidjson::Document& doc) {
        Answer answer;
        client.request("tool.run", doc, [&answer](int code, std::unique_ptr<rapidjson::Document> reply) {
            ++answer.calls;
            answer.code = code;
            answer.onMain = engine::MainThread::isMainThread();
            if (reply) answer.json = JsonLoader::jsonToStr(*reply);
        });
        // The callback must not run inside request() itself, even when the request fails at once.
        EXPECT_EQ(answer.calls, 0);
        EXPECT_TRUE(netkit_test::drainHttp());
        engine::test::runFrames(1);
        return answer;
    }

    Endpoint endpoint_;
};

TEST_F(NetClientsTest, CommandRepliesGiveTheirStateOr401) {
    struct Case {
        const char* name;
        std::string reply;
        int status;
        int code;
        bool document;
    };
    // The code comes from __state in the body and not from the HTTP status: a 500 carrying __state
    // 200 gives 200. A missing state, a text state, -1 and unparsable bodies all give 401 with no
    // document.
    const Case cases[] = {
        {"state 200", R"({"__state":200,"n":1})", 200, 200, true},
        {"other state", R"({"__state":7})", 200, 7, true},
        {"status line not read", R"({"__state":200})", 500, 200, true},
        {"state -1 reads as none", R"({"__state":-1})", 200, 401, false},
        {"no state", R"({"n":1})", 200, 401, false},
        {"state as text", R"({"__state":"200"})", 200, 401, false},
        {"not JSON", "<html>", 200, 401, false},
    };
    auto client = CommanderClient::create(endpoint_.url("/cmd"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        endpoint_.answer(c.reply, c.status);
        engine::test::LogCapture log;
        rapidjson::Document doc(rapidjson::kObjectType);
        auto answer = command(*client, doc);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_TRUE(answer.onMain);
        EXPECT_EQ(answer.code, c.code);
        EXPECT_EQ(!answer.json.empty(), c.document);
        // The missing-field message is expected where the body parsed but held no usable state;
        // "<html>" fails before that, so it is left out.
        if (c.code == 401 && c.reply != "<html>") {
            EXPECT_TRUE(log.contains("commander: not found __state field."));
        }
        EXPECT_FALSE(log.contains(c.reply));  // replies are not logged
    }
    // Transport failures end in the same 401 as a reply without a state.
    auto refused = CommanderClient::create("http://127.0.0.1:" + std::to_string(netkit_test::closedPort()) + "/cmd");
    rapidjson::Document doc(rapidjson::kObjectType);
    EXPECT_EQ(command(*refused, doc).code, 401);
    netkit_test::SilentServer silent;
    // Shortened so that the server that never answers is given up on soon.
    engine::HttpClient::instance().setReadTimeout(1);
    auto stuck = CommanderClient::create(silent.url());
    EXPECT_EQ(command(*stuck, doc).code, 401);
}

TEST_F(NetClientsTest, TheCommandGoesAsAnEncodedFormFieldWithItsActionOnce) {
    endpoint_.answer(R"({"__state":200})");
    auto client = CommanderClient::create(endpoint_.url("/cmd"));
    rapidjson::Document doc(rapidjson::kObjectType);
    // Texts that would end the field, start another or turn into a blank if sent as they are.
    doc.AddMember("who", "a b&c=d+e%20", doc.GetAllocator());
    // The action is added to the caller's own document, after the members already there.
    const std::string sent = R"({"who":"a b&c=d+e%20","__action":"tool.run"})";
    command(*client, doc);
    EXPECT_EQ(JsonLoader::jsonToStr(doc), sent);
    // Sent again, the same document still names its action once; another action replaces it.
    command(*client, doc);
    EXPECT_EQ(JsonLoader::jsonToStr(doc), sent);
    Answer other;
    client->request("tool.stop", doc, [&other](int code, std::unique_ptr<rapidjson::Document>) { other.code = code; });
    EXPECT_TRUE(netkit_test::drainHttp());
    // The old action is overwritten in place, so the member count stays at two.
    EXPECT_EQ(JsonLoader::jsonToStr(doc), R"({"who":"a b&c=d+e%20","__action":"tool.stop"})");

    auto bodies = endpoint_.bodies();
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0], "cmd=" + WeakClient::UrlEncode(sent));
    // The search starts at index 4 to skip the field's own "cmd=".
    EXPECT_EQ(bodies[0].find_first_of(" &=", 4), std::string::npos) << bodies[0];
    EXPECT_EQ(bodies[1], bodies[0]);
    // The endpoint reads one form field holding the whole command.
    auto fields = endpoint_.queries();
    EXPECT_EQ(fields[0], "cmd=" + sent + ";");
    EXPECT_EQ(fields[2], R"(cmd={"who":"a b&c=d+e%20","__action":"tool.stop"};)");

    // An array cannot hold the __action member, so the client answers 401 without sending: the
    // endpoint still has three bodies.
    rapidjson::Document array(rapidjson::kArrayType);
    Answer answer = command(*client, array);
    EXPECT_EQ(answer.code, 401);
    EXPECT_EQ(endpoint_.bodies().size(), 3u);
}

class AdsRequestTest : public NetClientsTest {
protected:
    // Answers the version code at once, as the ad service does without Java.
    class PlainAds : public QD::AdsHelper {};

    // Puts the plain ad service in the global slot and keeps the previous one for TearDown.
    void SetUp() override {
        NetClientsTest::SetUp();
        previous_ = QD::AdsHelper::INSTANCE;
        QD::AdsHelper::INSTANCE = &ads_;
        QD::AdsRequest::getInstance()->clear();
        QD::AdsRequest::setServiceUrl(endpoint_.url("/view/adSwitch.php"));
    }
    void TearDown() override {
        // The base drains first, so requests in flight finish while ads_ is still installed.
        NetClientsTest::TearDown();
        QD::AdsHelper::INSTANCE = previous_;
        QD::AdsRequest::setServiceUrl("");
        engine::Random::install(nullptr);
    }

    void initAndWait(const std::string& name) {
        QD::AdsRequest::getInstance()->init(name);
        EXPECT_TRUE(netkit_test::drainHttp());
    }

    PlainAds ads_;
    QD::AdsHelper* previous_ = nullptr;
};

TEST_F(AdsRequestTest, TheReplySetsSwitchDiscountAndRandomTable) {
    // The switch is read at reply[name][market], here wareloft then dev, giving 150. In the random
    // table "1" and "9" are taken, "x" is no number, and "high" is no percentage, so 2 stays at
    // 40. The "else" group is not used when the name has its own, so 3 stays at 100.
    endpoint_.answer(R"({"discount":true,"wareloft":{"dev":150,"other":3},
                        "rand_android":{"wareloft":{"1":30,"9":5,"x":7,"2":"high"},"else":{"3":1}}})");
    auto* ads = QD::AdsRequest::getInstance();
    initAndWait("wareloft");
    EXPECT_EQ(endpoint_.queries(), std::vector<std::string>{"market=dev;name=wareloft;version=101;"});
    EXPECT_EQ(endpoint_.contentTypes(), std::vector<std::string>{"application/json; charset=utf-8"});
    EXPECT_EQ(ads->getSwitchValue(), 150);
    EXPECT_TRUE(ads->getIsShowDiscount());
    const std::map<int, int> table = {{1, 30}, {2, 40}, {3, 100}, {4, 50}, {5, 50}, {6, 50}, {7, 50}, {8, 0}, {9, 5}};
    EXPECT_EQ(ads->getRandTable(), table);

    // No entry for this market gives -1, and a discount that is text instead of true counts as
    // false.
    endpoint_.answer(R"({"discount":"yes","wareloft":{"other":3}})");
    initAndWait("wareloft");
    EXPECT_EQ(ads->getSwitchValue(), -1);
    EXPECT_FALSE(ads->getIsShowDiscount());
}

TEST_F(AdsRequestTest, TheNamesInTheUrlArriveAsTheyAre) {
    // Sent unescaped, "&" would start another parameter, "#" would cut the URL short, "+" would
    // become a blank and "%41" an "A".
    const std::string name = "ware loft&version=1+2";
    const std::string market = "dev#a=b%41";
    endpoint_.answer(R"({"ware loft&version=1+2":{"dev#a=b%41":77}})");
    auto* ads = QD::AdsRequest::getInstance();
    std::string got;
    ads->request(name, market, 7, [&got](const rapidjson::Value* value) {
        if (value) got = JsonLoader::jsonToStr(*value);
    });
    EXPECT_TRUE(netkit_test::drainHttp());
    EXPECT_EQ(endpoint_.queries(), std::vector<std::string>{"market=" + market + ";name=" + name + ";version=7;"});
    // The callback gets the whole object under the name, not the market's value inside it.
    EXPECT_EQ(got, R"({"dev#a=b%41":77})");
}

TEST_F(AdsRequestTest, AReplyThatIsNotJsonChangesNothing) {
    endpoint_.answer("<html>", 500);
    QD::MarketChannelConfMgr::getInstance()->setConfig("market.channel.name", "ios");
    auto* ads = QD::AdsRequest::getInstance();
    bool called = false;
    ads->request("wareloft", "ios", 7, [&called](const rapidjson::Value*) { called = true; });
    EXPECT_TRUE(netkit_test::drainHttp());
    EXPECT_FALSE(called);
    initAndWait("wareloft");
    EXPECT_EQ(ads->getSwitchValue(), 100);  // until a reply says otherwise
    EXPECT_FALSE(ads->getIsShowDiscount());
}

TEST_F(AdsRequestTest, RandomAdsFollowTheirPercentage) {
    auto* ads = QD::AdsRequest::getInstance();
    endpoint_.answer(R"({"wareloft":{"dev":0}})");
    initAndWait("wareloft");
    rapidjson::Document table;
    table.Parse(R"({"4":25})");
    ads->initRand(table);
    // A fixed seed makes the count below repeatable.
    engine::Random::install(std::make_shared<engine::SeededRandom>(7));
    int shown = 0;
    for (int i = 0; i < 400; ++i) shown += ads->isShowRandAds(4);
    // 25 percent of 400 tries is about 100, so the bounds leave wide room on both sides.
    EXPECT_GT(shown, 50);
    EXPECT_LT(shown, 150);
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(ads->isShowRandAds(8));
    EXPECT_FALSE(ads->isShowRandAds(42));
    // Asking for an unknown place leaves an entry of 0 in the table; at() would throw if there
    // were none.
    EXPECT_EQ(ads->getRandTable().at(42), 0);
    EXPECT_TRUE(ads->getIsShowAds());
}

}  // namespace
