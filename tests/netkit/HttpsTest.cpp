/*
 * Starts a TLS server with a self-signed certificate and posts to it through the engine's client,
 * which must report failure and pass on no body although the server has an answer ready.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <thread>

#include "LoopbackServer.h"
#include "SelfSigned.h"
#include "engine/HttpClient.h"
#include "engine/TestHooks.h"

namespace {

TEST(HttpsTest, APeerWithoutATrustedCertificateIsRefused) {
    engine::test::resetEngine();
    netkit_test::SelfSigned identity;
    httplib::SSLServer server(identity.cert, identity.key);
    ASSERT_TRUE(server.is_valid());
    server.Post("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"__state\":200}", "application/json");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();

    // Each starts at the opposite of what is expected, so a completion that never runs fails all
    // three checks at the end.
    bool called = false, succeeded = true;
    std::string body = "unset";
    auto* req = engine::HttpRequest::make();
    req->setType(engine::HttpRequest::Type::Post);
    req->setUrl("https://127.0.0.1:" + std::to_string(port) + "/");
    req->setBody("x");
    req->setCompletion([&](engine::HttpClient*, engine::HttpResponse* r) {
        called = true;
        succeeded = r->succeeded();
        body = r->body();
    });
    engine::HttpClient::instance().send(req);
    req->release();
    // The completion captures these locals by reference, so it has to run before the test returns.
    EXPECT_TRUE(netkit_test::drainHttp());
    netkit_test::closeClientConnections();
    server.stop();
    serving.join();

    EXPECT_TRUE(called);
    EXPECT_FALSE(succeeded);
    EXPECT_TRUE(body.empty());
}

}  // namespace
