/*
 * Sends requests through the client to an HTTP server on the loopback address and checks what its
 * call-backs report. The fixture resets the engine, registers the routes and sets the client's
 * filters and timeouts. A test then queues requests and pumps engine frames until none is pending,
 * which is when call-backs run on the main thread. Route handlers run on the server's threads, so
 * what they share with the tests is atomic or behind a mutex. Teardown destroys the client and
 * checks that no request or response object is left alive.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "engine/Director.h"
#include "engine/MainThread.h"
#include "engine/TestHooks.h"
#include "netkit/QDHttpClient.h"

using netkit_test::LoopbackServer;

namespace {

// What one call-back saw. The strings are copies, so a test can still check them after the
// response has been freed.
struct Seen {
    int calls = 0;
    bool onMain = false;
    bool succeeded = false;
    int64_t code = 0;
    std::string body;
    std::string header;
    std::string error;
    QDHttpClient* client = nullptr;
};

// A response target of the kind the kit's callers use: an engine object with member selectors.
class Target : public engine::Object {
public:
    // Fills in four fields; code, header, error and onMain keep their defaults when a Target is
    // used.
    void onResponse(QDHttpClient* client, QDHttpResponse* response) {
        ++seen.calls;
        seen.succeeded = response->isSucceed();
        seen.body = response->getResponseData();
        seen.client = client;
    }
    // Keeps the reports in order of arrival, expected size first, so a test can look at the last
    // one.
    void onProgress(double expected, double received) { progress.emplace_back(expected, received); }
    Seen seen;
    std::vector<std::pair<double, double>> progress;
};

class QDHttpClientTest : public ::testing::Test {
protected:
    // Routes are registered before the server starts, so no request can arrive while one is still
    // missing.
    void SetUp() override {
        engine::test::resetEngine();
        auto& http = server_.http();
        http.Get("/hello",
                 [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        http.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("broken", "text/plain");
        });
        // The client must follow this redirect by itself: a test expects code 200 and the body of
        // /hello, not the redirect.
        http.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        http.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(200000, 'b'), "application/octet-stream");
        });
        // Answers with a description of the request, so a test can check what was really sent.
        // POST with a=1&b=2 gives "POST len=7 body=a=1&b=2". A missing Content-Length leaves the
        // length blank, which differs from len=0.
        auto echo = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            std::string seen = req.method + " len=" + req.get_header_value("Content-Length") + " body=" + req.body;
            for (const auto& [name, file] : req.files) {
                seen += " part " + name + " file=" + file.filename + " type=" + file.content_type + " " + file.content;
            }
            res.set_content(seen, "text/plain");
        };
        http.Post("/echo", echo);
        http.Put("/echo", echo);
        http.Delete("/echo", echo);
        // Holds each request for 100 ms, so that two running side by side would overlap and raise
        // most_ above 1.
        http.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
            int now = ++active_;
            if (now > most_) most_ = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            {
                // The inner block frees the mutex before the answer is filled in. The number is
                // stored after the sleep, so order_ shows the order of finishing.
                std::lock_guard<std::mutex> lock(mutex_);
                order_.push_back(req.get_param_value("n"));
            }
            --active_;
            res.set_content("slow", "text/plain");
        });
        server_.start();
        // Tests start without filters and with timeouts in seconds; one that needs other values
        // sets them in its own body.
        client()->setRequestFilter(nullptr);
        client()->setResponseFilter(nullptr);
        client()->setTimeoutForConnect(5);
        client()->setTimeoutForRead(5);
    }

    // The order matters: requests must finish before the client is destroyed, and objects are
    // counted last, when nothing should hold one any more.
    void TearDown() override {
        EXPECT_TRUE(drain());
        QDHttpClient::destroyInstance();
        EXPECT_EQ(engine::Object::liveCount("QDHttpResponse"), 0u);
        EXPECT_EQ(engine::Object::liveCount("QDHttpRequest"), 0u);
    }

    static QDHttpClient* client() { return QDHttpClient::getInstance(); }
    // Returns false if requests are still pending when the time is up. The limit of 10 seconds is
    // longer than the read timeout from SetUp, so one stalled answer fails by itself first.
    static bool drain(double seconds = 10) {
        return engine::test::pumpUntil([] { return QDHttpClient::pendingCount() == 0; }, seconds);
    }

    // Sends a request whose call-back records into seen, and drops the local reference.
    void send(int type, const std::string& path, Seen& seen, const std::string& data = "") {
        auto* request = QDHttpRequest::make();
        request->setRequestType(type);
        // A full address is used as it stands and a path such as /hello is put on the test server.
        request->setUrl(path.rfind("http", 0) == 0 ? path : server_.url(path));
        request->setRequestData(data.data(), data.size());
        // Captures seen by reference, so the caller's Seen must live until drain has returned.
        request->setResponseCallback([&seen](QDHttpClient* c, QDHttpResponse* response) {
            ++seen.calls;
            seen.onMain = engine::MainThread::isMainThread();
            seen.succeeded = response->isSucceed();
            seen.code = response->getResponseCode();
            seen.body = response->getResponseData();
            seen.header = response->getResponseHeader();
            seen.error = response->getErrorBuffer();
            seen.client = c;
        });
        client()->send(request);
        request->release();
    }

    LoopbackServer server_;
    std::mutex mutex_;
    // Number of /slow handlers running now; most_ keeps the highest number reached.
    std::atomic<int> active_{0};
    std::atomic<int> most_{0};
    std::vector<std::string> order_;
};

TEST_F(QDHttpClientTest, ResponsesOfEveryKindArriveOnTheMainThread) {
    struct Case {
        const char* name;
        int type;
        std::string path;
        std::string data;
        bool succeeded;
        int64_t code;
        std::string body;
        std::string error;
    };
    const std::string refused = "http://127.0.0.1:" + std::to_string(netkit_test::closedPort()) + "/";
    // A 500 answer counts as failed but keeps its code and body, while type 7 gets code -1 and
    // still one call-back. An empty POST must announce length 0; an empty DELETE sends no length.
    const Case cases[] = {
        {"GET", QDHttpRequest::GET, "/hello", "", true, 200, "hello", ""},
        {"GET answered 500", QDHttpRequest::GET, "/fail", "", false, 500, "broken", "HTTP status 500"},
        {"GET redirected", QDHttpRequest::GET, "/moved", "", true, 200, "hello", ""},
        {"POST with no data", QDHttpRequest::POST, "/echo", "", true, 200, "POST len=0 body=", ""},
        {"POST with data", QDHttpRequest::POST, "/echo", "a=1&b=2", true, 200, "POST len=7 body=a=1&b=2", ""},
        {"PUT", QDHttpRequest::PUT, "/echo", "put", true, 200, "PUT len=3 body=put", ""},
        {"DELETE", QDHttpRequest::DELETE, "/echo", "", true, 200, "DELETE len= body=", ""},
        {"unknown type", 7, "/hello", "", false, -1, "", "unsupported request type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        send(c.type, c.path, seen, c.data);
        EXPECT_EQ(seen.calls, 0);  // never inside send
        ASSERT_TRUE(drain());
        EXPECT_EQ(seen.calls, 1);
        EXPECT_TRUE(seen.onMain);
        EXPECT_EQ(seen.succeeded, c.succeeded);
        EXPECT_EQ(seen.code, c.code);
        EXPECT_EQ(seen.body, c.body);
        EXPECT_EQ(seen.error, c.error);
        EXPECT_EQ(seen.client, client());
    }
    // The header text includes the status line, which is where the 200 is found.
    Seen seen;
    send(QDHttpRequest::GET, "/hello", seen);
    ASSERT_TRUE(drain());
    EXPECT_NE(seen.header.find("200"), std::string::npos);
}

TEST_F(QDHttpClientTest, TransportFailuresCarryLibcurlsMessage) {
    Seen refused;
    // Nothing listens on this port, so no HTTP status exists and the code is -1.
    send(QDHttpRequest::GET, "http://127.0.0.1:" + std::to_string(netkit_test::closedPort()) + "/", refused);
    ASSERT_TRUE(drain());
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.code, -1);
    EXPECT_FALSE(refused.error.empty());

    netkit_test::SilentServer silent;
    client()->setTimeoutForRead(1);
    Seen timedOut;
    auto start = std::chrono::steady_clock::now();
    send(QDHttpRequest::GET, silent.url(), timedOut);
    ASSERT_TRUE(drain());
    // The limit of 4 seconds is below the 5 set in SetUp, so passing shows that the new timeout of
    // 1 second was used.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(timedOut.calls, 1);
    EXPECT_FALSE(timedOut.succeeded);
    EXPECT_FALSE(timedOut.error.empty());
    EXPECT_NE(timedOut.error, refused.error);  // each transfer its own message
}

TEST_F(QDHttpClientTest, FormPartsGoAsAMultipartForm) {
    auto* request = QDHttpRequest::make();
    request->setRequestType(QDHttpRequest::POST);
    request->setUrl(server_.url("/echo"));
    // The last argument makes the part a file. The echo then shows the file name "data" for it,
    // while the plain part has an empty name and type text/html.
    request->addFormPart("upload", "file bytes", true);
    request->addFormPart("note", "text", false);
    std::string body;
    request->setResponseCallback([&body](QDHttpClient*, QDHttpResponse* r) { body = r->getResponseData(); });
    client()->send(request);
    request->release();
    ASSERT_TRUE(drain());
    EXPECT_NE(body.find("part note file= type=text/html text"), std::string::npos) << body;
    EXPECT_NE(body.find("part upload file=data"), std::string::npos) << body;
    EXPECT_NE(body.find("file bytes"), std::string::npos) << body;
}

TEST_F(QDHttpClientTest, TargetAndSelectorReceiveResponseAndProgress) {
    auto* target = new Target;
    auto* request = QDHttpRequest::make();
    // No type is set, so this also relies on GET being the default: /big is registered for GET
    // alone.
    request->setUrl(server_.url("/big"));
    request->setResponseCallback(target, httpresponse_selector(Target::onResponse));
    request->setProgressCallback(target, httpprogress_selector(Target::onProgress));
    EXPECT_EQ(target->referenceCount(), 3);  // held twice by the request
    client()->send(request);
    request->release();
    ASSERT_TRUE(drain());
    EXPECT_EQ(target->seen.calls, 1);
    EXPECT_TRUE(target->seen.succeeded);
    EXPECT_EQ(target->seen.body.size(), 200000u);
    ASSERT_FALSE(target->progress.empty());
    // How many reports come before depends on how the data arrives, so just the last is compared,
    // with both numbers at the full body size.
    EXPECT_EQ(target->progress.back(), std::make_pair(200000.0, 200000.0));
    EXPECT_EQ(target->referenceCount(), 1);  // the request let it go
    target->release();
}

TEST_F(QDHttpClientTest, FiltersDropRequestsAndResponses) {
    int asked = 0;
    // Returning false drops the request inside send.
    client()->setRequestFilter([&asked](QDHttpRequest* r) {
        ++asked;
        return r->getTag() != "drop";
    });
    auto* dropped = QDHttpRequest::make();
    dropped->setTag("drop");
    dropped->setUrl(server_.url("/hello"));
    int droppedCalls = 0;
    dropped->setResponseCallback([&droppedCalls](QDHttpClient*, QDHttpResponse*) { ++droppedCalls; });
    client()->send(dropped);
    // A dropped request is not counted as pending, and the client keeps no reference to it.
    EXPECT_EQ(QDHttpClient::pendingCount(), 0);
    EXPECT_EQ(dropped->referenceCount(), 1);
    dropped->release();

    // Drops the "hello" answer and lets "broken" through, so a failed response still reaches its
    // call-back.
    client()->setResponseFilter([](QDHttpRequest*, QDHttpResponse* r) { return r->getResponseData() != "hello"; });
    Seen filtered, passed;
    send(QDHttpRequest::GET, "/hello", filtered);
    send(QDHttpRequest::GET, "/fail", passed);
    ASSERT_TRUE(drain());
    // One dropped request plus the two sent afterwards.
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(droppedCalls, 0);
    EXPECT_EQ(filtered.calls, 0);
    EXPECT_EQ(passed.calls, 1);
    EXPECT_EQ(engine::Object::liveCount("QDHttpResponse"), 0u);
}

TEST_F(QDHttpClientTest, RequestsRunOneAfterAnotherInSendOrder) {
    Seen a, b, c;
    send(QDHttpRequest::GET, "/slow?n=1", a);
    send(QDHttpRequest::GET, "/slow?n=2", b);
    send(QDHttpRequest::GET, "/slow?n=3", c);
    ASSERT_TRUE(drain());
    EXPECT_EQ(most_.load(), 1);
    // order_ is written on server threads, so it is read under the same mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_EQ(order_, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(QDHttpClientTest, ANewClientAfterDestroyWorksAgain) {
    Seen first;
    send(QDHttpRequest::GET, "/hello", first);
    ASSERT_TRUE(drain());
    // Nothing is pending here; the next client() call creates a new instance.
    QDHttpClient::destroyInstance();
    Seen second;
    send(QDHttpRequest::GET, "/hello", second);
    ASSERT_TRUE(drain());
    EXPECT_EQ(second.calls, 1);
    EXPECT_TRUE(second.succeeded);
}

TEST_F(QDHttpClientTest, ParsingAResponseNeedsASuccessAndJson) {
    rapidjson::Document doc;
    EXPECT_FALSE(QDHttpUtils::parseResponseToJsonDoc(nullptr, doc));
    auto* request = QDHttpRequest::make();
    auto* response = new QDHttpResponse(request);
    // The body is written by hand without a transfer, and valid JSON is still refused until
    // setResult marks success.
    response->responseData() = R"({"a":1})";
    EXPECT_FALSE(QDHttpUtils::parseResponseToJsonDoc(response, doc));  // not succeeded
    response->setResult(true, 200, "");
    EXPECT_TRUE(QDHttpUtils::parseResponseToJsonDoc(response, doc));
    EXPECT_EQ(doc["a"].GetInt(), 1);
    response->responseData() = "{oops";
    EXPECT_FALSE(QDHttpUtils::parseResponseToJsonDoc(response, doc));
    response->release();
    request->release();
}

}  // namespace

namespace {

TEST_F(QDHttpClientTest, EngineShutdownCutsATransferShortAndCallsNothing) {
    netkit_test::SilentServer silent;
    // With a 30 second read timeout, finishing within 3 seconds can only come from the shutdown.
    client()->setTimeoutForRead(30);
    Seen stuck, queued;
    send(QDHttpRequest::GET, silent.url(), stuck);
    send(QDHttpRequest::GET, "/hello", queued);
    // Gives the first transfer time to start, so shutdown meets one request in progress and one
    // waiting behind it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto start = std::chrono::steady_clock::now();
    engine::shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // Runs a few frames so that a call-back posted late would still show up in the counts.
    engine::test::runFrames(3);
    EXPECT_EQ(stuck.calls, 0);
    EXPECT_EQ(queued.calls, 0);
}

}  // namespace
