#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <string>
#include <thread>

#include "LoopbackServer.h"
#include "engine/HttpClient.h"
#include "engine/TestHooks.h"

namespace {

// A certificate for 127.0.0.1 that no authority signed.
struct SelfSigned {
    SelfSigned() {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(cert, san, -1);
        X509_EXTENSION_free(san);
        X509_sign(cert, key, EVP_sha256());
    }
    ~SelfSigned() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

TEST(HttpsTest, APeerWithoutATrustedCertificateIsRefused) {
    engine::test::resetEngine();
    SelfSigned identity;
    httplib::SSLServer server(identity.cert, identity.key);
    ASSERT_TRUE(server.is_valid());
    server.Post("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"__state\":200}", "application/json");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();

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
    EXPECT_TRUE(netkit_test::drainHttp());
    server.stop();
    serving.join();

    EXPECT_TRUE(called);
    EXPECT_FALSE(succeeded);
    EXPECT_TRUE(body.empty());
}

}  // namespace
