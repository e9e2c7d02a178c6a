#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <rapidjson/document.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/common/Figures.h"
#include "bench/netkit/LoopServer.h"
#include "engine/Director.h"
#include "engine/HttpClient.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/TestHooks.h"
#include "kit/JsonLoader.h"
#include "kit/PlatFormInfo.h"
#include "netkit/WeakClient.h"
#include "server/GameService.h"

namespace {

using Clock = std::chrono::steady_clock;

// The game service behind a server that answers on its own loop: the figures measure the clients,
// not the game server's hand-off of each request to a worker.
struct Server {
    explicit Server(const std::string& db) : service(options(db)), http(service) {}
    static wareloft::server::ServiceOptions options(const std::string& db) {
        wareloft::server::ServiceOptions o;
        o.dbPath = db;
        return o;
    }
    std::string url() const { return http.url(); }

    wareloft::server::GameService service;
    wareloft::netkit::bench::LoopServer http;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The host's frame loop without the wait for the next vsync: asleep until a reply has come or
// something was posted, then a frame that delivers it. Polling frames instead would take a core
// from the server's thread.
template <class Done>
void waitFrames(const Done& done) {
    while (!done()) {
        engine::MainThread::waitForPost(std::chrono::milliseconds(100));
        engine::Director::instance().mainLoop(1.0f / 60.0f);
    }
}

// One request of the body on the handle, with the same header, the reply read but not parsed.
void post(CURL* curl, const std::string& url, const std::string& body, curl_slist* headers) {
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_perform(curl);
}

// One request the way an app without the client would send it: a fresh handle, the same header
// and the same encoded body.
double plainRoundTrip(const std::string& url, const std::string& body, curl_slist* headers) {
    auto start = Clock::now();
    CURL* curl = curl_easy_init();
    post(curl, url, body, headers);
    curl_easy_cleanup(curl);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The same request on one handle kept from request to request: what libcurl itself does on a kept
// connection to this server, the least a kept connection can cost here.
double keptRoundTrip(CURL* curl, const std::string& url, const std::string& body, curl_slist* headers) {
    auto start = Clock::now();
    post(curl, url, body, headers);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The engine's HTTP client alone, with the same body.
double engineRoundTrip(const std::string& url, const std::string& body) {
    auto start = Clock::now();
    bool done = false;
    auto* req = engine::HttpRequest::make();
    req->setType(engine::HttpRequest::Type::Post);
    req->setUrl(url);
    req->setHeaders({"Content-Type: application/json; charset=utf-8"});
    req->setBody(body);
    req->setCompletion([&done](engine::HttpClient*, engine::HttpResponse*) { done = true; });
    engine::HttpClient::instance().send(req);
    req->release();
    waitFrames([&done] { return done; });
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// One action through the whole client: envelope, transfer, delivery in a frame.
// Negative when the reply was not a success: the run then stops instead of measuring failures.
double clientRoundTrip(const rapidjson::Document& members) {
    auto start = Clock::now();
    bool replied = false;
    int result = 0;
    WeakClient::getInstance()->send("friends.getFriendsSnapshot", members, [&](int code, rapidjson::Document*) {
        replied = true;
        result = code;
    });
    waitFrames([&replied] { return replied; });
    if (result != 200) return -1;
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// 1,000 sequential requests of one small action each way, interleaved in blocks so that drift in
// the machine's load hits both alike.
void BM_RoundTrip(benchmark::State& state) {
    engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
    auto dir = std::filesystem::temp_directory_path() / ("wareloft-netkit-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        Server server((dir / "game.db").string());
        if (server.http.port() < 0) state.SkipWithError("the loopback server could not listen");
        rapidjson::Document table;
        table.Parse(("{\"release\":{\"" + server.url() + "\":[\"auth\",\"friends\"]}}").c_str());
        std::string tablePath = (dir / "config_service.json").string();
        JsonLoader::store(table, tablePath);
        auto* client = WeakClient::getInstance();
        client->init(tablePath);

        // The server signs in no device without an id of its own.
        PlatFormInfo::getInstance()->setInfo("other_id", "bench-device");
        rapidjson::Document members(rapidjson::kObjectType);
        // Signs in; after an error the measuring loop below runs no iteration.
        if (clientRoundTrip(members) < 0) state.SkipWithError("the client's first request failed");
        rapidjson::Document envelope(rapidjson::kObjectType);
        envelope.Parse(("{\"__action\":\"friends.getFriendsSnapshot\",\"__token\":\"" + client->getToken() +
                        "\",\"__clientVersion\":0}")
                           .c_str());
        WeakClient::RequestData plain;
        plain.document = std::make_unique<rapidjson::Document>();
        plain.document->CopyFrom(envelope, plain.document->GetAllocator());
        std::string body = WeakClient::UrlEncode(WeakClient::stringifyBodyData(plain));
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
        headers = curl_slist_append(headers, "Expect:");

        constexpr int kRequests = 1000;
        constexpr int kBlock = 50;
        auto& http = engine::HttpClient::instance();
        double clientTotal = 0, plainTotal = 0, engineTotal = 0, freshTotal = 0, plainKeptTotal = 0;
        CURL* kept = curl_easy_init();
        for (auto _ : state) {
            clientTotal = plainTotal = engineTotal = freshTotal = plainKeptTotal = 0;
            for (int done = 0; done < kRequests; done += kBlock) {
                for (int i = 0; i < kBlock; ++i) {
                    const double us = clientRoundTrip(members);
                    if (us < 0) {
                        state.SkipWithError("a request through the client failed");
                        break;
                    }
                    clientTotal += us;
                }
                if (state.error_occurred()) break;
                for (int i = 0; i < kBlock; ++i) plainTotal += plainRoundTrip(server.url(), body, headers);
                for (int i = 0; i < kBlock; ++i) engineTotal += engineRoundTrip(server.url(), body);
                for (int i = 0; i < kBlock; ++i) plainKeptTotal += keptRoundTrip(kept, server.url(), body, headers);
                // The same work as the plain baseline: a connection of its own for every request.
                http.setKeepAlive(false);
                for (int i = 0; i < kBlock; ++i) freshTotal += engineRoundTrip(server.url(), body);
                http.setKeepAlive(true);
            }
        }
        curl_easy_cleanup(kept);
        curl_slist_free_all(headers);
        client->reset();
        double clientMean = clientTotal / kRequests, plainMean = plainTotal / kRequests;
        state.counters["client_us"] = clientMean;
        state.counters["plain_curl_us"] = plainMean;
        state.counters["engine_http_us"] = engineTotal / kRequests;
        state.counters["engine_fresh_us"] = freshTotal / kRequests;
        state.counters["plain_kept_us"] = plainKeptTotal / kRequests;
        state.counters["added_pct"] = 100.0 * (clientMean - plainMean) / plainMean;
        // Goals: a fresh connection each at most 1.05x plain libcurl; kept connections at most 0.5x.
        state.counters["fresh_over_plain"] = freshTotal / plainTotal;
        state.counters["kept_over_plain"] = engineTotal / plainTotal;
        figures::report(state, "request on a fresh connection over plain libcurl", freshTotal / plainTotal, "x",
                        figures::atMost(1.05));
        figures::report(state, "request on a kept connection over plain libcurl", engineTotal / plainTotal, "x",
                        figures::atMost(0.5));
        // Without a goal: libcurl's own kept connection over its fresh one (the floor the figure above
        // has on this server), and what the client's threads add on a kept connection.
        figures::report(state, "plain libcurl kept over fresh", plainKeptTotal / plainTotal, "x");
        figures::report(state, "request on a kept connection over plain libcurl kept", engineTotal / plainKeptTotal,
                        "x");
    }
    std::filesystem::remove_all(dir);
    engine::Log::setSink(nullptr);
}
BENCHMARK(BM_RoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

// The envelope alone: members copied, the three added, compact JSON and URL encoding.
void BM_EnvelopeEncode(benchmark::State& state) {
    WeakClient::RequestData request;
    request.document = std::make_unique<rapidjson::Document>();
    request.document->Parse(R"({"friendId":100042,"snapshot":{"profile":{"name":"Ana Lee","level":12}},)"
                            R"("__action":"user.uploadSave","__token":"0123456789abcdef0123456789abcdef",)"
                            R"("__clientVersion":3})");
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string body = WeakClient::UrlEncode(WeakClient::stringifyBodyData(request));
        bytes += body.size();
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_EnvelopeEncode);

}  // namespace

WARELOFT_BENCHMARK_MAIN();
