#include <gtest/gtest.h>

#include "ServerHarness.h"
#include "server/ResultCodes.h"

using namespace wareloft::server;
using namespace wareloft::server::test;

// The database ends the server's sessions (a restart, a fail-over) while clients keep asking:
// each pooled link is found lost at its next use and made again before its request fails, so
// no request fails once the database is there again.
TEST(Storage, ALostPostgresLinkIsMadeAgainBeforeARequestFails) {
    if (!TestDatabase::postgres()) GTEST_SKIP() << "runs on PostgreSQL (scripts/with-postgres)";
    ServerHarness h("link");
    h.start();
    Player p = h.playerWithSave("dev-link");
    std::string members = "{\"uid\":" + std::to_string(p.uid) + "}";
    ASSERT_EQ(h.status("user.getSave", members, p), kOk);
    auto endSessions = [&] {
        Connection admin(h.database().server());
        auto q = admin.query(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = ? AND pid <> "
            "pg_backend_pid()");
        q.bind(1, h.database().schema());
        int ended = 0;
        while (q.step()) ended += q.text(0) == "t";
        return ended;
    };
    ASSERT_GT(endSessions(), 0);
    for (int i = 0; i < 2 * h.service().options().connections; ++i)
        EXPECT_EQ(h.status("user.getSave", members, p), kOk) << i;

    // Under load: clients of their own keep reading while the sessions are ended again and again
    // (reads, since a write whose COMMIT was under way when its session ended is rightly not
    // run again but answered 650).
    std::atomic<bool> done{false};
    std::atomic<int> served{0}, failed{0};
    std::vector<std::thread> clients;
    std::vector<Player> readers;
    for (int t = 0; t < 6; ++t) readers.push_back(h.signIn("dev-load-" + std::to_string(t)));
    for (const Player& own : readers) {
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", h.port());
            std::string body = envelope("user.getSave", members, &own.token);
            while (!done.load()) {
                auto res = client.Post("/", body, "application/json");
                rapidjson::Document d;
                if (res) d.Parse(res->body.c_str());
                (ServerHarness::state(d) == kOk ? served : failed)++;
            }
        });
    }
    for (int round = 0; round < 5; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        endSessions();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    done = true;
    for (auto& c : clients) c.join();
    EXPECT_GT(served.load(), 0);
    EXPECT_EQ(failed.load(), 0);
}
