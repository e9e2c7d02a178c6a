#include <gtest/gtest.h>

#include "ServerHarness.h"
#include "server/ResultCodes.h"

using namespace wareloft::server;
using namespace wareloft::server::test;

// The database ends the server's sessions (a restart, a fail-over): requests fail with the
// server's own code until each pooled connection has made its link again, then all is served.
TEST(Storage, ALostPostgresLinkIsMadeAgain) {
    if (!TestDatabase::postgres()) GTEST_SKIP() << "runs on PostgreSQL (scripts/with-postgres)";
    ServerHarness h("link");
    h.start();
    Player p = h.playerWithSave("dev-link");
    std::string members = "{\"uid\":" + std::to_string(p.uid) + "}";
    ASSERT_EQ(h.status("user.getSave", members, p), kOk);
    {
        Connection admin(h.database().server());
        auto q = admin.query(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = ? AND pid <> "
            "pg_backend_pid()");
        q.bind(1, h.database().schema());
        int ended = 0;
        while (q.step()) ended += q.text(0) == "t";
        ASSERT_GT(ended, 0);
    }
    int failed = 0;
    int state = 0;
    for (int i = 0; i <= h.service().options().connections && state != kOk; ++i) {
        state = h.status("user.getSave", members, p);
        if (state != kOk) {
            EXPECT_EQ(state, kServerError);
            ++failed;
        }
    }
    EXPECT_EQ(state, kOk);
    // Once made again, every link serves.
    for (int i = 0; i < 2 * h.service().options().connections; ++i) EXPECT_EQ(h.status("user.getSave", members, p), kOk);
    EXPECT_LE(failed, h.service().options().connections);
}
