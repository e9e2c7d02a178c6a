/*
 * Runs the engine's HTTP client against servers on the loopback address and pins down when
 * completions run, what they are given and what happens to connections. makeRequest wires a
 * completion that copies the outcome into a Seen, and sendAndDrop hands the request to the client.
 * The test then runs frames, by pumpUntil, drainHttp or runFrames, until the completion has been
 * called. Server handlers run on threads of their own, so state they share with a test is atomic.
 * The last test swaps the network for an in-process transport and then gives it back.
 */
#include "engine/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "engine/Director.h"
#include "engine/MainThread.h"
#include "engine/TestHooks.h"

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using netkit_test::LoopbackServer;

namespace {

// What a completion saw, copied out because the response is looked at only inside the callback.
// The status starts at -1, so a completion that never ran differs from a failed transfer, which
// can report 0.
struct Seen {
    bool called = false;
    bool onMain = false;
    bool inFrame = false;
    bool succeeded = false;
    long status = -1;
    std::string body;
    std::string error;
    void* userData = nullptr;
    int calls = 0;
};

// The completion holds the Seen by reference. The Seen must stay in place until the completion has
// run or the client has dropped the request, so a test drains, pumps or resets the engine before
// its locals go. The caller owns the returned reference.
HttpRequest* makeRequest(HttpRequest::Type type, const std::string& url, Seen& seen) {
    auto* req = HttpRequest::make();
    req->setType(type);
    req->setUrl(url);
    req->setCompletion([&seen](HttpClient*, HttpResponse* response) {
        ++seen.calls;
        seen.called = true;
        seen.onMain = engine::MainThread::isMainThread();
        seen.inFrame = engine::Director::instance().inFrame();
        seen.succeeded = response->succeeded();
        seen.status = response->status();
        seen.body = response->body();
        seen.error = response->errorText();
        seen.userData = response->request()->userData();
    });
    return req;
}

// The order matters: send makes the client hold the request, and only then may the test's own
// reference go.
void sendAndDrop(HttpRequest* req) {
    HttpClient::instance().send(req);
    req->release();
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        // Set anew for each test, because some of them shorten or lengthen the read time-out.
        HttpClient::instance().setConnectTimeout(5);
        HttpClient::instance().setReadTimeout(10);
        // Joins two headers and the body with bars, so one string comparison covers everything the
        // request carried.
        server.http().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(
                req.get_header_value("Content-Type") + "|" + req.get_header_value("X-Extra") + "|" + req.body,
                "text/plain");
        });
        server.http().Get("/get", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("got " + req.path, "text/plain");
        });
        // The HTTP status says 500 while the body says 200, so a client that mixed up the two
        // would be noticed.
        server.http().Post("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("{\"__state\":200}", "application/json");
        });
        server.http().Get("/redirect",
                          [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/get"); });
        server.http().Post("/slow", [this](const httplib::Request& req, httplib::Response& res) {
            int now = ++active;
            int prev = most.load();
            // Raises the recorded maximum without a lock. When the exchange fails, prev is
            // reloaded: a handler with now = 1 that finds 2 already stored leaves the loop and
            // cannot overwrite the 2.
            while (now > prev && !most.compare_exchange_weak(prev, now)) {}
            // Keeps the handler busy long enough for an overlapping transfer to show up in the
            // count.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --active;
            res.set_content(req.body, "text/plain");
        });
        // Holds the transfer until the test lets it go, so what was queued behind it is surely
        // still queued.
        server.http().Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            // Arrival is announced before the wait, since the test releases the transfer only
            // after seeing it. The wait itself gives up after 5 s, so a failed test does not block
            // the server thread for good.
            holdArrived = true;
            waitFor([this] { return holdRelease.load(); });
            res.set_content("held", "text/plain");
        });
        server.http().Get("/peer", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::to_string(req.remote_port), "text/plain");
        });
        server.http().Get("/big", [](const httplib::Request& req, httplib::Response& res) {
            // Without the parameter the body is exactly at the limit; with it, one byte over.
            std::size_t n = HttpClient::kMaxBodyBytes + (req.has_param("over") ? 1 : 0);
            res.set_content(std::string(n, 'x'), "text/plain");
        });
        server.http().Post("/secret", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"token\":\"reply-secret-42\"}", "application/json");
        });
        server.start();
    }
    void TearDown() override {
        // Draining comes first, so an error caused by a transfer still under way is included in
        // the count checked next.
        EXPECT_TRUE(netkit_test::drainHttp());
        EXPECT_EQ(engine::test::engineErrors(), 0u);
    }

    // Polls for up to 5 s: a test that never sees it fails instead of hanging.
    static bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    }

    // Handlers reach these through the fixture. Standing before the server, they are destroyed
    // after it.
    std::atomic<int> active{0}, most{0};
    std::atomic<bool> holdArrived{false}, holdRelease{false};
    LoopbackServer server;
};

TEST_F(HttpClientTest, PostDeliversBodyHeadersAndUserDataOnTheMainThreadInAFrame) {
    Seen seen;
    int marker = 0;
    auto* req = makeRequest(HttpRequest::Type::Post, server.url("/echo"), seen);
    req->setHeaders({"Content-Type: application/json; charset=utf-8", "X-Extra: 7"});
    // The length is given because the body contains a zero byte, at which a plain C string would
    // end. The plus sign and %7B must arrive as they are, without any URL coding.
    req->setBody(std::string("a+b%7B\0z", 8));
    req->setUserData(&marker);
    sendAndDrop(req);
    EXPECT_FALSE(seen.called) << "never inside send";
    ASSERT_TRUE(engine::test::pumpUntil([&] { return seen.called; }, 10));
    EXPECT_TRUE(seen.onMain);
    EXPECT_TRUE(seen.inFrame);
    EXPECT_TRUE(seen.succeeded);
    EXPECT_EQ(seen.status, 200);
    EXPECT_EQ(seen.body, "application/json; charset=utf-8|7|" + std::string("a+b%7B\0z", 8));
    EXPECT_EQ(seen.userData, &marker);
    EXPECT_EQ(seen.calls, 1);
}

TEST_F(HttpClientTest, StatusLineIsNotAFailureAndRedirectsAreNotFollowed) {
    Seen error, redirect, get;
    sendAndDrop(makeRequest(HttpRequest::Type::Post, server.url("/fail"), error));
    sendAndDrop(makeRequest(HttpRequest::Type::Get, server.url("/redirect"), redirect));
    sendAndDrop(makeRequest(HttpRequest::Type::Get, server.url("/get"), get));
    ASSERT_TRUE(netkit_test::drainHttp());
    // Succeeded means that a reply came back. A 500 or a 302 is still a reply, and judging its
    // status is left to the caller.
    EXPECT_TRUE(error.succeeded);
    EXPECT_EQ(error.status, 500);
    EXPECT_EQ(error.body, "{\"__state\":200}");
    EXPECT_TRUE(redirect.succeeded);
    EXPECT_EQ(redirect.status, 302);
    EXPECT_EQ(get.body, "got /get");
}

TEST_F(HttpClientTest, OneTransferAtATimeCompletingInSendOrder) {
    std::vector<std::string> order;
    for (int i = 0; i < 6; ++i) {
        auto* req = HttpRequest::make();
        req->setType(HttpRequest::Type::Post);
        req->setUrl(server.url("/slow"));
        // Each body is the request's number and the server sends it back, so the collected replies
        // spell out the order of completion.
        req->setBody(std::to_string(i));
        req->setCompletion([&order](HttpClient*, HttpResponse* r) { order.push_back(r->body()); });
        sendAndDrop(req);
    }
    ASSERT_TRUE(netkit_test::drainHttp());
    EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
    // Six requests were queued at once, yet the server never had two of them in hand together.
    EXPECT_EQ(most.load(), 1);
}

TEST_F(HttpClientTest, FailedTransfersGiveNoBodyAndAnErrorText) {
    struct Case {
        const char* what;
        std::string url;
    };
    // One address that refuses the connection, one that is empty and two with a scheme other than
    // HTTP. All must fail the same way: through the completion, later, with an error text and no
    // body.
    const std::vector<Case> cases = {
        {"refused", "http://127.0.0.1:" + std::to_string(netkit_test::closedPort()) + "/"},
        {"empty url", ""},
        {"not http", "file:///etc/hostname"},
        {"ftp", "ftp://127.0.0.1/"},
    };
    // Sized once and not grown afterwards, because the completions hold references to its
    // elements.
    std::vector<Seen> seen(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        sendAndDrop(makeRequest(HttpRequest::Type::Get, cases[i].url, seen[i]));
        EXPECT_FALSE(seen[i].called) << cases[i].what << ": never inside send";
    }
    ASSERT_TRUE(netkit_test::drainHttp());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_TRUE(seen[i].called);
        EXPECT_FALSE(seen[i].succeeded);
        EXPECT_TRUE(seen[i].body.empty());
        EXPECT_FALSE(seen[i].error.empty());
    }
}

TEST_F(HttpClientTest, BodiesOverSixteenMebibytesFail) {
    Seen exact, over;
    // The limit is inclusive: a body of exactly kMaxBodyBytes arrives whole, while one byte more
    // fails the transfer and leaves no part of the body.
    sendAndDrop(makeRequest(HttpRequest::Type::Get, server.url("/big"), exact));
    sendAndDrop(makeRequest(HttpRequest::Type::Get, server.url("/big?over=1"), over));
    ASSERT_TRUE(netkit_test::drainHttp(20));
    EXPECT_TRUE(exact.succeeded);
    EXPECT_EQ(exact.body.size(), HttpClient::kMaxBodyBytes);
    EXPECT_FALSE(over.succeeded);
    EXPECT_TRUE(over.body.empty());
}

TEST_F(HttpClientTest, ReadTimeoutEndsATransferTheServerNeverAnswers) {
    netkit_test::SilentServer silent;
    // Has to be set before the request is sent, so that this transfer runs under it.
    HttpClient::instance().setReadTimeout(1);
    Seen seen;
    auto start = std::chrono::steady_clock::now();
    sendAndDrop(makeRequest(HttpRequest::Type::Post, silent.url(), seen));
    ASSERT_TRUE(engine::test::pumpUntil([&] { return seen.called; }, 10));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(seen.succeeded);
    EXPECT_TRUE(seen.body.empty());
    // The lower bound leaves 100 ms of tolerance under the one-second time-out. The upper bound
    // lies well below the 10 s from SetUp, so passing shows that the shorter value was used.
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::seconds(5));
}

// While the main thread sleeps between frames, a transfer still moves on and its time-out still
// fires; a post from another thread wakes the sleep while a transfer is on the wire.
TEST_F(HttpClientTest, TheSleepBetweenFramesCarriesTransfersAndWakesForPosts) {
    netkit_test::SilentServer silent;
    const auto waitForPost = [] { return engine::MainThread::waitForPost(std::chrono::seconds(30)); };

    HttpClient::instance().setReadTimeout(1);
    Seen timedOut;
    sendAndDrop(makeRequest(HttpRequest::Type::Post, silent.url(), timedOut));
    ASSERT_TRUE(waitForPost()) << "the time-out ends the sleep";
    // The wait only ends the sleep. The completion itself is left for the next frame.
    EXPECT_FALSE(timedOut.called);
    engine::test::runFrames(1);
    EXPECT_TRUE(timedOut.called);
    EXPECT_FALSE(timedOut.succeeded);

    Seen answered;
    sendAndDrop(makeRequest(HttpRequest::Type::Get, server.url("/get"), answered));
    ASSERT_TRUE(waitForPost()) << "the reply ends the sleep";
    engine::test::runFrames(1);
    EXPECT_EQ(answered.body, "got /get");

    // Refused before it reaches the wire, inside send: the sleep must not wait for it at all (the
    // bound only keeps a broken client from hanging the run).
    Seen refused;
    const auto start = std::chrono::steady_clock::now();
    sendAndDrop(makeRequest(HttpRequest::Type::Get, "ftp://127.0.0.1/", refused));
    ASSERT_TRUE(waitForPost()) << "an ended transfer ends the sleep";
    // Below the 30 s the wait may last, so a sleep that ran to its limit would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(refused.called);
    engine::test::runFrames(1);
    EXPECT_TRUE(refused.called);
    EXPECT_FALSE(refused.succeeded);

    // Far longer than the 100 ms before the post, so the transfer cannot time out first and end
    // the sleep itself.
    HttpClient::instance().setReadTimeout(20);
    Seen waiting;
    sendAndDrop(makeRequest(HttpRequest::Type::Post, silent.url(), waiting));
    // A plain bool will do: the other thread only queues the function, and the value is read after
    // the frame that runs it.
    bool posted = false;
    std::thread poster([&posted] {
        // Most likely after the sleep began; the checks hold either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        engine::MainThread::post([&posted] { posted = true; });
    });
    ASSERT_TRUE(waitForPost());
    poster.join();
    engine::test::runFrames(1);
    EXPECT_TRUE(posted);
    EXPECT_FALSE(waiting.called) << "woken by the post, not by the transfer";
    EXPECT_EQ(HttpClient::instance().inFlight(), 1u);
    // The transfer is still on the wire and its completion refers to a local of this test. The
    // reset drops it before that local goes out of scope.
    engine::test::resetEngine();
}

// The main thread carries its own transfers: sending, waiting and completing hand nothing to
// another thread while the game draws.
TEST_F(HttpClientTest, TransfersAreCarriedWithoutAThreadOfTheirOwn) {
    // Linux lists one directory entry here for each thread of the process, the test's server
    // threads included.
    const auto threads = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
        return n;
    };
    Seen warm;
    sendAndDrop(makeRequest(HttpRequest::Type::Get, server.url("/get"), warm));
    ASSERT_TRUE(netkit_test::drainHttp());
    // One transfer and a shutdown come before the count, so threads started by first use are not
    // blamed on the four transfers that follow.
    HttpClient::instance().shutdown();
    const std::size_t before = threads();
    std::size_t most = before;
    std::vector<Seen> seen(4);
    for (auto& s : seen) sendAndDrop(makeRequest(HttpRequest::Type::Get, server.url("/get"), s));
    while (HttpClient::instance().inFlight() > 0) {
        most = std::max(most, threads());
        // If nothing is posted within 10 s the loop ends, and the body checks below report the
        // transfers that did not finish.
        if (!engine::MainThread::waitForPost(std::chrono::seconds(10))) break;
        most = std::max(most, threads());
        engine::test::runFrames(1);
    }
    for (const auto& s : seen) EXPECT_EQ(s.body, "got /get");
    // The maximum starts at the earlier count and can only rise, so equality means that no sample
    // found an extra thread.
    EXPECT_EQ(most, before);
}

TEST_F(HttpClientTest, RequestIsHeldUntilItsCompletionHasRun) {
    Seen seen;
    std::size_t before = engine::Object::liveCount("HttpRequest");
    auto* req = makeRequest(HttpRequest::Type::Get, server.url("/get"), seen);
    HttpClient::instance().send(req);
    req->release();
    // The test has released its reference by now, so the one object still alive is held by the
    // client.
    EXPECT_EQ(engine::Object::liveCount("HttpRequest"), before + 1);
    EXPECT_EQ(HttpClient::instance().inFlight(), 1u);
    ASSERT_TRUE(netkit_test::drainHttp());
    EXPECT_TRUE(seen.called);
    EXPECT_EQ(engine::Object::liveCount("HttpRequest"), before);
    EXPECT_EQ(engine::Object::liveCount("HttpResponse"), 0u);
}

// The body is far more than the socket buffers hold: the server has it all only if the transfer
// goes on while no frame runs.
TEST_F(HttpClientTest, ATransferGoesOnWhileDrawingIsStoppedAndItsCompletionWaits) {
    std::atomic<bool> arrived{false};
    // The server library calls the handler once it has read the whole body, so the flag means that
    // all of it arrived and not just its first part.
    server.http().Post("/size", [&arrived](const httplib::Request& req, httplib::Response& res) {
        arrived = true;
        res.set_content(std::to_string(req.body.size()), "text/plain");
    });
    // 48 MiB, which is 50331648 bytes. The server sends this number back as text.
    const std::size_t size = std::size_t{48} * 1024 * 1024;
    Seen seen;
    auto* req = makeRequest(HttpRequest::Type::Post, server.url("/size"), seen);
    req->setHeaders({"Content-Type: application/octet-stream"});
    req->setBody(std::string(size, 'b'));
    sendAndDrop(req);
    engine::Director::instance().stopDrawing();
    // The frames asked for here do nothing while drawing is stopped.
    ASSERT_TRUE(engine::test::pumpUntil([&arrived] { return arrived.load(); }, 30));
    // Gives the completion five chances to run although drawing is stopped. It has to wait for
    // startDrawing.
    engine::test::runFrames(5);
    EXPECT_FALSE(seen.called);
    engine::Director::instance().startDrawing();
    ASSERT_TRUE(engine::test::pumpUntil([&] { return seen.called; }, 10));
    EXPECT_TRUE(seen.inFrame);
    EXPECT_EQ(seen.body, std::to_string(size));
}

// The client's source port tells the connection: kept between transfers to one server, a new
// one for each with keep-alive off or after a reset, and a kept one the server closed is replaced
// without failing the transfer.
TEST_F(HttpClientTest, ConnectionsAreKeptForTheNextTransferToTheServer) {
    // Makes one complete transfer and returns the source port the server saw. Draining before the
    // return matters twice: the completion writes to a local, and the next call must find the
    // connection free.
    auto peer = [this] {
        Seen seen;
        sendAndDrop(makeRequest(HttpRequest::Type::Get, server.url("/peer"), seen));
        EXPECT_TRUE(netkit_test::drainHttp());
        EXPECT_TRUE(seen.succeeded) << seen.error;
        return seen.body;
    };
    const std::string first = peer();
    EXPECT_EQ(peer(), first) << "kept";
    EXPECT_EQ(peer(), first);

    HttpClient::instance().setKeepAlive(false);
    // With keep-alive off, neither the connection kept from before nor the one just used may serve
    // again.
    const std::string own = peer();
    EXPECT_NE(own, first);
    EXPECT_NE(peer(), own) << "one connection each";
    HttpClient::instance().setKeepAlive(true);

    const std::string kept = peer();
    EXPECT_EQ(peer(), kept);
    // The two calls before this show that the connection was being kept, so a new port afterwards
    // can be put down to the reset.
    engine::test::resetEngine();
    EXPECT_NE(peer(), kept) << "a reset lets go of the connections";

    // The server closes every connection after one request: the next transfer reconnects.
    server.http().set_keep_alive_max_count(1);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(peer().empty());
}

// One handle carries every transfer of the worker: nothing one transfer set may reach the next,
// whatever the order of methods, headers and bodies, sent back to back.
TEST_F(HttpClientTest, EachTransferCarriesOnlyItsOwnMethodHeadersAndBody) {
    auto what = [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.method + "|" + req.get_header_value("X-Extra") + "|" +
                            req.get_header_value("Content-Type") + "|" + req.body,
                        "text/plain");
    };
    server.http().Get("/what", what);
    server.http().Post("/what", what);
    struct Case {
        HttpRequest::Type type;
        std::vector<std::string> headers;
        std::string body;
        std::string seen;
    };
    // The order makes leftovers visible. The second case would show headers of the first, and its
    // own body must not go out with a GET. The third would show an old body or content type; with
    // none set, a POST gets the form type by default.
    const std::vector<Case> cases = {
        {HttpRequest::Type::Post, {"X-Extra: 1", "Content-Type: text/x-a"}, "first", "POST|1|text/x-a|first"},
        {HttpRequest::Type::Get, {}, "not sent", "GET|||"},
        {HttpRequest::Type::Post, {}, "", "POST||application/x-www-form-urlencoded|"},
        {HttpRequest::Type::Post, {"X-Extra: 2"}, "second", "POST|2|application/x-www-form-urlencoded|second"},
        {HttpRequest::Type::Get, {"X-Extra: 3"}, "", "GET|3||"},
        {HttpRequest::Type::Post,
         {},
         std::string("a\0b", 3),
         "POST||application/x-www-form-urlencoded|" + std::string("a\0b", 3)},
    };
    // Sized up front, since completions refer to the elements while all six requests are queued.
    std::vector<Seen> seen(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto* req = makeRequest(cases[i].type, server.url("/what"), seen[i]);
        req->setHeaders(cases[i].headers);
        req->setBody(cases[i].body);
        sendAndDrop(req);
    }
    ASSERT_TRUE(netkit_test::drainHttp());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(seen[i].succeeded) << seen[i].error;
        EXPECT_EQ(seen[i].body, cases[i].seen);
    }
}

// A kept connection ends without the client knowing: the server closes it while it idles, or a
// transfer on it runs past the read time-out. Either way the next transfer opens a new one and
// its body reaches the server once.
TEST_F(HttpClientTest, AKeptConnectionThatEndedIsReplacedForTheNextTransfer) {
    // Counts the posts that reach the server, so a body sent twice during a reconnect would show.
    // Declared before the server whose handler uses it, so it outlives that server.
    std::atomic<int> posts{0};
    LoopbackServer closing;
    // The server drops an idle connection after 1 s. The first case sleeps 1.8 s to be past that
    // moment.
    closing.http().set_keep_alive_timeout(1);
    closing.http().Get("/peer", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::to_string(req.remote_port), "text/plain");
    });
    closing.http().Post("/count", [&posts](const httplib::Request& req, httplib::Response& res) {
        ++posts;
        res.set_content(req.body + "|" + std::to_string(req.remote_port), "text/plain");
    });
    closing.http().Get("/hang", [](const httplib::Request&, httplib::Response& res) {
        // Longer than the one-second read time-out of the second case, so the client gives up
        // while the server is still busy.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        res.set_content("late", "text/plain");
    });
    closing.start();
    auto transfer = [](HttpRequest::Type type, const std::string& url) {
        Seen seen;
        auto* req = makeRequest(type, url, seen);
        req->setBody("once");
        sendAndDrop(req);
        EXPECT_TRUE(netkit_test::drainHttp());
        return seen;
    };
    // Takes what follows the bar: "once|40312" gives "40312". In a body without a bar, find
    // returns npos, adding 1 wraps to 0, and the whole text is returned.
    auto port = [](const Seen& seen) { return seen.body.substr(seen.body.find('|') + 1); };

    struct Case {
        const char* what;
        std::function<void()> end;  // ends the kept connection
    };
    const std::vector<Case> cases =
        {
            {"closed by the server while idle", [] { std::this_thread::sleep_for(std::chrono::milliseconds(1800)); }},
            {"timed out in a transfer",
             [&] {
        HttpClient::instance().setReadTimeout(1);
        Seen hung = transfer(HttpRequest::Type::Get, closing.url("/hang"));
        EXPECT_FALSE(hung.succeeded);
        EXPECT_TRUE(hung.body.empty());
        // Back to the fixture's value, so the transfer that has to reconnect is not cut short as
        // well.
        HttpClient::instance().setReadTimeout(10);
             }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Seen first = transfer(HttpRequest::Type::Get, closing.url("/peer"));
        ASSERT_TRUE(first.succeeded) << first.error;
        // Two equal ports prove that a connection is being kept. Without that, ending it and
        // finding a new port would show nothing.
        ASSERT_EQ(transfer(HttpRequest::Type::Get, closing.url("/peer")).body, first.body) << "kept";
        c.end();
        // The counter runs on through both cases, so each one measures from its own start.
        const int before = posts.load();
        Seen next = transfer(HttpRequest::Type::Post, closing.url("/count"));
        EXPECT_TRUE(next.succeeded) << next.error;
        EXPECT_EQ(next.status, 200);
        EXPECT_EQ(next.body.substr(0, 5), "once|");
        EXPECT_NE(port(next), first.body) << "a new connection";
        // Exactly one more: the reconnect neither lost the post nor delivered it twice.
        EXPECT_EQ(posts.load(), before + 1);
    }
}

TEST_F(HttpClientTest, EngineResetAndShutdownRunNoCompletion) {
    Seen beforeReset;
    sendAndDrop(makeRequest(HttpRequest::Type::Get, server.url("/get"), beforeReset));
    engine::test::resetEngine();
    // Frames are run on purpose, since a completion that outlived the reset would be called in one
    // of them.
    engine::test::runFrames(3);
    ASSERT_TRUE(netkit_test::drainHttp());
    EXPECT_FALSE(beforeReset.called);

    // The same scene twice: first the client is shut down directly, then through the engine's own
    // shutdown.
    for (bool throughEngine : {false, true}) {
        SCOPED_TRACE(throughEngine);
        Seen a, b;
        bool gameHookRan = false;
        engine::onShutdown([&] { gameHookRan = true; });
        // The round before left both flags set. Without clearing them, the next hold would be let
        // go at once.
        holdArrived = false;
        holdRelease = false;
        sendAndDrop(makeRequest(HttpRequest::Type::Get, server.url("/hold"), a));
        sendAndDrop(makeRequest(HttpRequest::Type::Get, server.url("/get"), b));
        // a is on the wire and b waits behind it; a is let go only once b was dropped, as the
        // shutdown must do before it waits for a to end.
        ASSERT_TRUE(engine::test::pumpUntil([this] { return holdArrived.load(); }, 5));
        // Needs a thread of its own, as the main thread is busy in the shutdown while a is held.
        // It releases a once at most one transfer remains, which means b is gone. waitFor gives up
        // after 5 s, so a shutdown that kept b would still get its release and then fail the
        // checks.
        std::thread release([this] {
            waitFor([] { return HttpClient::instance().inFlight() <= 1; });
            holdRelease = true;
        });
        if (throughEngine) {
            engine::shutdown();
        } else {
            HttpClient::instance().shutdown();
            engine::shutdown();  // leaves no hook of this round behind
        }
        release.join();
        EXPECT_TRUE(gameHookRan);
        // One may remain, as a can still be ending. The drain below takes care of it.
        EXPECT_LE(HttpClient::instance().inFlight(), 1u) << "the queued transfer is dropped at once";
        ASSERT_TRUE(netkit_test::drainHttp());
        EXPECT_FALSE(a.called);
        EXPECT_FALSE(b.called);
        // Dropped requests must be released too, although their completions did not run.
        EXPECT_EQ(engine::Object::liveCount("HttpRequest"), 0u);
    }

    // Usable again afterwards.
    Seen after;
    sendAndDrop(makeRequest(HttpRequest::Type::Get, server.url("/get"), after));
    ASSERT_TRUE(netkit_test::drainHttp());
    EXPECT_TRUE(after.called);
}

TEST_F(HttpClientTest, LogsNeverCarryHeadersOrBodies) {
    engine::test::LogCapture log;
    Seen seen;
    auto* req = makeRequest(HttpRequest::Type::Post, server.url("/secret"), seen);
    req->setHeaders({"X-Token: header-secret-17"});
    req->setBody("body-secret-99");
    sendAndDrop(req);
    ASSERT_TRUE(netkit_test::drainHttp());
    ASSERT_TRUE(seen.called);
    // These two checks show that the transfer was logged at all; otherwise the absence checks
    // below would pass on an empty log. The 14 bytes are the length of "body-secret-99", so the
    // size may be logged but not the content.
    EXPECT_TRUE(log.contains("/secret"));
    EXPECT_TRUE(log.contains("14 bytes"));
    EXPECT_FALSE(log.contains("header-secret-17"));
    EXPECT_FALSE(log.contains("body-secret-99"));
    EXPECT_FALSE(log.contains("reply-secret-42"));
}

}  // namespace

TEST_F(HttpClientTest, AnInProcessTransportAnswersInALaterFrameUntilTheWireIsGivenBack) {
    // Pairs what the transport gives back, in the order success, status, body and error text, with
    // what the completion should then see.
    struct Case {
        HttpClient::Answer answer;
        bool succeeded;
        long status;
        std::string body;
    } cases[] = {
        {{true, 200, "{\"__state\":200}", ""}, true, 200, "{\"__state\":200}"},
        {{true, 500, "down", ""}, true, 500, "down"},
        // A failed transfer has no body, whatever the transport left in it.
        {{false, 0, "partial", "refused"}, false, 0, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        // The lambda refers to this round's list and case, so it must be replaced before they go.
        // The next round does that, and after the last one the empty transport does.
        HttpClient::instance().setTransport([&](const HttpRequest& request) {
            asked.push_back(request.url() + " " + request.body());
            return c.answer;
        });
        Seen seen;
        // Names under .invalid do not resolve, so an answer can come only from the transport.
        auto* req = makeRequest(HttpRequest::Type::Post, "http://nowhere.invalid/x", seen);
        req->setBody("cmd=1");
        sendAndDrop(req);
        EXPECT_FALSE(seen.called) << "never inside send";
        // The request counts as in flight although the answer needs no network, and it takes one
        // frame to complete.
        EXPECT_EQ(HttpClient::instance().inFlight(), 1u);
        engine::test::runFrames(1);
        // The transport was asked once, with the address and body as they were set.
        EXPECT_EQ(asked, std::vector<std::string>{"http://nowhere.invalid/x cmd=1"});
        EXPECT_EQ(seen.calls, 1);
        EXPECT_TRUE(seen.inFrame);
        EXPECT_EQ(seen.succeeded, c.succeeded);
        EXPECT_EQ(seen.status, c.status);
        EXPECT_EQ(seen.body, c.body);
        EXPECT_EQ(seen.error, c.answer.error);
        EXPECT_EQ(HttpClient::instance().inFlight(), 0u);
    }
    // An empty transport puts the network back in use, which the request to the real server then
    // confirms.
    HttpClient::instance().setTransport({});
    Seen wire;
    sendAndDrop(makeRequest(HttpRequest::Type::Get, server.url("/get"), wire));
    ASSERT_TRUE(netkit_test::drainHttp());
    EXPECT_EQ(wire.body, "got /get");
}
