// What the server's fuzz targets share: one database in memory, filled once with two
// players who are friends (one with a save), a gift code and a compensation, and put back
// as it was before every input, so no input sees what another left. The service serving
// them stays for the whole run (opening one costs more than the input it serves): between
// inputs it holds nothing but its prepared statements and its random picker, which orders
// the random players of a reply and goes on from where the last input left it.
#pragma once

#include <rapidjson/document.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "server/GameService.h"
#include "server/UrlCodec.h"

namespace wareloft::server::fuzz {

// SQLite's memdb: every connection in the process that names it sees the one database.
inline constexpr const char* kStore = "file:/wareloft-fuzz?vfs=memdb";

struct World {
    ServiceOptions options;
    std::string token;      // the first player's
    std::string friendUid;  // the second player's, who has a save and is the first one's friend
    std::string gift = "CODE";
    // Holds the database beside the service, and puts it back.
    std::unique_ptr<Connection> keeper;
    std::unique_ptr<GameService> service;
    std::vector<std::string> restore;  // statements, in order, that make the database as it was

    int64_t version = -1;  // the database's data version as the last reset left it

    // Only an input that wrote anything costs the copying back.
    void reset() {
        if (dataVersion() == version) return;
        for (const std::string& sql : restore) keeper->query(sql.c_str()).run();
        version = dataVersion();
    }
    // The keeper's own writes do not move the version it reads.
    void changed() { version = -1; }
    int64_t dataVersion() {
        auto q = keeper->query("PRAGMA data_version");
        return q.step() ? q.integer(0) : -1;
    }
};

inline std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

[[noreturn]] inline void setupFailed(const char* what) {
    std::fprintf(stderr, "server fuzz set-up: %s\n", what);
    std::abort();
}

inline World& world() {
    static World w = [] {
        // Before SQLite starts: the store is named by a URI.
        if (sqlite3_config(SQLITE_CONFIG_URI, 1) != SQLITE_OK) setupFailed("SQLite would not take URIs");
        World w;
        w.options.dbPath = kStore;
        w.options.connections = 1;
        w.options.clock = [] { return int64_t{1'800'000'000}; };
        w.options.randomSeed = 1;
        w.options.maxBody = 256 * 1024;
        w.options.maxSave = 64 * 1024;
        w.keeper = std::make_unique<Connection>(kStore);
        {
            GameService service(w.options);
            auto call = [&](const std::string& json) {
                rapidjson::Document d;
                d.Parse(service.handle(urlEncode(json)).c_str());
                if (!d.IsObject() || !d.HasMember("__state") || d["__state"] != 200) setupFailed(json.c_str());
                return d;
            };
            auto signIn = [&](const char* did, std::string& uid) {
                rapidjson::Document d =
                    call(std::string("{\"did\":\"") + did + "\",\"__action\":\"auth.signIn\",\"__clientVersion\":1}");
                uid = std::to_string(d["uid"].GetInt64());
                return std::string(d["token"].GetString());
            };
            std::string myUid;
            w.token = signIn("fuzz-me", myUid);
            std::string friendToken = signIn("fuzz-friend", w.friendUid);
            call(
                "{\"snapshot\":{\"score\":1,\"profile\":{}},\"saveStr\":\"{\\\"mining\\\":{\\\"deep\\\":3}}\","
                "\"__action\":\"user.uploadSave\",\"__token\":\"" +
                friendToken + "\",\"__clientVersion\":1}");
            call("{\"friendId\":" + w.friendUid + ",\"__action\":\"friends.addFriend\",\"__token\":\"" + w.token +
                 "\",\"__clientVersion\":1}");
            w.keeper->exec(("INSERT INTO gifts (code, rewards) VALUES ('" + w.gift +
                            "', '[{\"type\":1,\"cfgid\":1,\"count\":5}]');"
                            "INSERT INTO compensations (uid, rewards) VALUES (" +
                            myUid + ", '[{\"type\":2,\"cfgid\":3,\"count\":1}]')")
                               .c_str());
        }
        // A copy of every table beside it, in a database of the keeper's own.
        w.keeper->exec("ATTACH ':memory:' AS base");
        std::vector<std::string> tables;
        {
            auto q = w.keeper->query("SELECT name FROM main.sqlite_schema WHERE type = 'table'");
            while (q.step()) tables.push_back(q.text(0));
        }
        w.restore.push_back("BEGIN IMMEDIATE");
        for (const std::string& t : tables) {
            w.keeper->exec(("CREATE TABLE base." + t + " AS SELECT * FROM main." + t).c_str());
            w.restore.push_back("DELETE FROM main." + t);
            w.restore.push_back("INSERT INTO main." + t + " SELECT * FROM base." + t);
        }
        w.restore.push_back("COMMIT");
        w.service = std::make_unique<GameService>(w.options);
        return w;
    }();
    return w;
}

}  // namespace wareloft::server::fuzz
