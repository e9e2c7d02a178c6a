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

// Saves are compressed with LZ4 where the database has it: its default method cost an upload
// several times the rest of its work in the database.
TEST(Storage, SavesAreCompressedWithLz4WhereTheDatabaseHasIt) {
    if (!TestDatabase::postgres()) GTEST_SKIP() << "runs on PostgreSQL (scripts/with-postgres)";
    ServerHarness h("lz4");
    h.start();
    Connection admin(h.database().target());
    {
        auto q =
            admin.query("SELECT 1 FROM pg_settings WHERE name = 'default_toast_compression' AND 'lz4' = ANY(enumvals)");
        if (!q.step()) GTEST_SKIP() << "this PostgreSQL has no LZ4";
    }
    Player p = h.signIn("dev-lz4");
    std::string save = "{\"mining\":{\"deep\":3},\"floors\":[";
    for (int i = 0; i < 2000; ++i) {
        save += i ? ",{\"id\":" : "{\"id\":";
        save += std::to_string(i);
        save += ",\"level\":4}";
    }
    save += "]}";
    rapidjson::Document members;
    members.SetObject();
    auto& a = members.GetAllocator();
    rapidjson::Value snapshot(rapidjson::kObjectType);
    snapshot.AddMember("profile", rapidjson::Value(rapidjson::kObjectType), a);
    members.AddMember("snapshot", snapshot, a);
    members.AddMember("saveStr", rapidjson::Value(save.c_str(), a), a);
    ASSERT_EQ(h.status("user.uploadSave", compact(members), p), kOk);
    auto q = admin.query("SELECT pg_column_compression(save) FROM saves WHERE uid = ?");
    q.bind(1, p.uid);
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0), "lz4");
    std::string reply =
        h.postRaw(envelope("user.getSave", "{\"uid\":" + std::to_string(p.uid) + "}", &p.token))["saveStr"].GetString();
    EXPECT_EQ(reply, save);
}
