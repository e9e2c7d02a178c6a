/*
 * Turns command lines and a seed document into server settings and database changes.
 * parseServerArgs only fills a ServerCommand and touches no database, while applySeed and runAdmin
 * write to one and pass rewards through the same normaliseRewards before storing them. applySeed
 * works on a connection its caller has opened, makes its changes in one transaction and reports
 * bad input by throwing. runAdmin opens its own connection, makes sure the schema is there and
 * reports by exit status: 0 for done, 1 for a change that was refused or failed, 2 for wrong
 * usage.
 */
#include "server/Cli.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "engine/JsonRead.h"
#include "server/Records.h"
#include "server/ResultCodes.h"

namespace wareloft::server {

// The parsers do not read this text: what they accept is decided by kValueFlags and kCommands, so
// a new option or command has to be added here as well.
const char* const kUsage =
    "usage: wareloft-server --listen HOST:PORT --db DB [--port-file F] [--token-ttl S]\n"
    "                       [--find-cooldown S] [--catch-max S] [--random-count N] [--max-friends N]\n"
    "                       [--seed FILE.json] [--max-connections N] [--max-connections-per-address N]\n"
    "                       [--header-timeout S] [--body-timeout S] [--keep-alive S]\n"
    "       wareloft-server --help\n"
    "       wareloft-server admin --db DB [--create] {ban UID | expire-tokens |\n"
    "                                      add-compensation UID JSON | add-gift CODE JSON}\n"
    "DB is an SQLite file, or a PostgreSQL database as postgresql://[USER[:PASSWORD]@]HOST[:PORT]/NAME\n";

namespace {

// Counted in bytes, not characters. Seeding and add-gift share it, so both accept the same
// lengths.
constexpr size_t kMaxGiftCodeLength = 64;

// Every serving option takes a value.
constexpr std::string_view kValueFlags[] = {
    "--listen",          "--db",
    "--port-file",       "--seed",
    "--token-ttl",       "--find-cooldown",
    "--catch-max",       "--max-friends",
    "--max-connections", "--max-connections-per-address",
    "--header-timeout",  "--body-timeout",
    "--keep-alive",      "--random-count",
};

bool isHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// Takes the whole text as one decimal number from min to max, both included. from_chars skips no
// blanks, takes no plus sign and reports overflow, so an empty text, "+5", " 5" and "5s" all fail.
// out is written only on success.
bool parseInt(std::string_view text, int64_t min, int64_t max, int64_t& out) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) return false;
    out = value;
    return true;
}

// Gives compact JSON, so the blanks and line breaks of the source text are not kept.
std::string toJson(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The value must be an object, which callers check first, since FindMember requires one. where
// opens the message, as in: seed player: "did" must be a non-empty string.
std::string stringMember(const rapidjson::Value& obj, const char* name, const std::string& where) {
    auto it = obj.FindMember(name);
    if (it == obj.MemberEnd() || !it->value.IsString() || it->value.GetStringLength() == 0)
        throw std::runtime_error(where + ": \"" + name + "\" must be a non-empty string");
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

// One device id leads to one account wherever it stands in the seed, so a friendship may name a
// player who is not listed under players.
int64_t seededUid(Connection& conn, const std::string& did, int64_t now) {
    return findOrCreateAccount(conn, AccountKind::Device, "", did, now).uid;
}

}  // namespace

std::optional<ServerCommand> parseServerArgs(const std::vector<std::string>& args, std::string& error) {
    ServerCommand cmd;
    // Port 0 is both the default and a value --listen accepts, so the port cannot show whether the
    // option was given.
    bool haveListen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Help ends the parsing at once, so what follows it is not checked, but an error before it
        // is reported first. It counts only where an option is expected: in "--db --help" it is
        // the database name.
        if (isHelp(flag)) {
            cmd.help = true;
            return cmd;
        }
        // Checked before the value is looked for, so an unknown option at the end is reported as
        // unknown and not as lacking a value. A new option needs both an entry in kValueFlags and
        // a branch below, or it ends in the last else.
        if (std::find(std::begin(kValueFlags), std::end(kValueFlags), flag) == std::end(kValueFlags)) {
            error = "unknown option " + flag;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = "missing value after " + flag;
            return std::nullopt;
        }
        const std::string& value = args[++i];
        int64_t number = 0;
        if (flag == "--listen") {
            // The last colon parts host from port, so an IPv6 address keeps its own colons:
            // "[::1]:8080" gives "[::1]" and 8080, and the brackets are then taken off to leave
            // "::1". An empty host is refused.
            auto colon = value.rfind(':');
            if (colon == std::string::npos || colon == 0 ||
                !parseInt(std::string_view(value).substr(colon + 1), 0, 65535, number)) {
                error = "--listen needs HOST:PORT";
                return std::nullopt;
            }
            cmd.host = value.substr(0, colon);
            if (cmd.host.size() > 2 && cmd.host.front() == '[' && cmd.host.back() == ']')
                cmd.host = cmd.host.substr(1, cmd.host.size() - 2);
            cmd.port = static_cast<int>(number);
            haveListen = true;
        } else if (flag == "--db") {
            cmd.options.dbPath = value;
        } else if (flag == "--port-file") {
            cmd.portFile = value;
        } else if (flag == "--seed") {
            cmd.seedFile = value;
        } else if (flag == "--token-ttl" || flag == "--find-cooldown" || flag == "--catch-max") {
            // Only the cooldown may be 0; the other two need at least one second. The upper limit
            // for all three is 2 to the power of 40.
            if (!parseInt(value, flag == "--find-cooldown" ? 0 : 1, int64_t{1} << 40, number)) {
                error = flag + " needs a number of seconds";
                return std::nullopt;
            }
            (flag == "--token-ttl"       ? cmd.options.tokenTtl
             : flag == "--find-cooldown" ? cmd.options.findCooldown
                                         : cmd.options.catchMax) = number;
        } else if (flag == "--max-friends") {
            if (!parseInt(value, 1, 100000, number)) {
                error = "--max-friends needs a number from 1 to 100000";
                return std::nullopt;
            }
            cmd.options.maxFriends = static_cast<int>(number);
        } else if (flag == "--max-connections" || flag == "--max-connections-per-address") {
            // The limit stands here as 1 << 20 and in the message as 1048576, so the two must
            // change together.
            if (!parseInt(value, 1, 1 << 20, number)) {
                error = flag + " needs a number from 1 to 1048576";
                return std::nullopt;
            }
            (flag == "--max-connections" ? cmd.http.maxConnections : cmd.http.maxConnectionsPerAddress) =
                static_cast<int>(number);
        } else if (flag == "--header-timeout" || flag == "--body-timeout" || flag == "--keep-alive") {
            if (!parseInt(value, 1, 3600, number)) {
                error = flag + " needs a number of seconds from 1 to 3600";
                return std::nullopt;
            }
            if (flag == "--keep-alive") cmd.http.keepAliveSeconds = static_cast<int>(number);
            else
                (flag == "--header-timeout" ? cmd.http.headerTimeout : cmd.http.bodyTimeout) =
                    std::chrono::seconds(number);
        } else if (flag == "--random-count") {
            if (!parseInt(value, 0, 100, number)) {
                error = "--random-count needs a number from 0 to 100";
                return std::nullopt;
            }
            cmd.options.randomCount = static_cast<int>(number);
        } else {
            error = "unknown option " + flag;
            return std::nullopt;
        }
    }
    if (!haveListen || cmd.options.dbPath.empty()) {
        error = "--listen and --db are required";
        return std::nullopt;
    }
    return cmd;
}

// Each of the three parts may be absent, but one that is there must be an array. Seeding the same
// document again adds nothing twice, because accounts are looked up first and the inserts pass
// over rows that exist.
void applySeed(Connection& conn, std::string_view json, int64_t now, const ServiceOptions& options) {
    rapidjson::Document doc;
    if (!engine::json::parse<rapidjson::kParseValidateEncodingFlag>(doc, json) || !doc.IsObject())
        throw std::runtime_error("seed: not a JSON object");
    if (!storableStrings(doc)) throw std::runtime_error("seed: a text holds NUL, a lone surrogate or invalid UTF-8");
    const rapidjson::Value& root = doc;
    // Opened after the checks on the document as a whole. A throw further down leaves before
    // commit is reached, so a seed with one bad entry is not applied in part.
    Transaction tx(conn, true);
    if (auto players = root.FindMember("players"); players != root.MemberEnd()) {
        if (!players->value.IsArray()) throw std::runtime_error("seed: \"players\" must be an array");
        for (const auto& p : players->value.GetArray()) {
            if (!p.IsObject()) throw std::runtime_error("seed: every player must be an object");
            std::string did = stringMember(p, "did", "seed player");
            int64_t uid = seededUid(conn, did, now);
            auto snap = p.FindMember("snapshot");
            // Without a snapshot only the account is made, and a save given beside it is not read.
            if (snap == p.MemberEnd()) continue;
            std::string saveText;
            // saveStr comes first and is taken byte for byte. If it is absent or not a string,
            // save is used, written out again as compact JSON.
            if (auto s = p.FindMember("saveStr"); s != p.MemberEnd() && s->value.IsString()) {
                saveText.assign(s->value.GetString(), s->value.GetStringLength());
            } else if (auto o = p.FindMember("save"); o != p.MemberEnd() && o->value.IsObject()) {
                saveText = toJson(o->value);
            } else {
                throw std::runtime_error("seed player " + did + ": a snapshot needs \"save\" or \"saveStr\"");
            }
            std::string stored;
            if (buildSnapshot(snap->value, saveText, uid, options.maxSave, options.maxSnapshot, stored) != kOk)
                throw std::runtime_error("seed player " + did + ": save or snapshot not valid");
            // The entry has been validated by now even for a player who already has a save, so a
            // bad one fails on every start and not just the first. If a did is listed twice, its
            // first save stays.
            auto has = conn.query("SELECT 1 FROM saves WHERE uid = ?");
            has.bind(1, uid);
            if (!has.step()) storeSave(conn, uid, stored, storedSave(saveText), now);
        }
    }
    if (auto friends = root.FindMember("friends"); friends != root.MemberEnd()) {
        if (!friends->value.IsArray()) throw std::runtime_error("seed: \"friends\" must be an array");
        for (const auto& pair : friends->value.GetArray()) {
            if (!pair.IsArray() || pair.Size() != 2 || !pair[0].IsString() || !pair[1].IsString())
                throw std::runtime_error("seed: every friendship is a pair of device ids");
            // GetString without a length would stop at a NUL, but storableStrings has already
            // refused texts that hold one.
            int64_t a = seededUid(conn, pair[0].GetString(), now);
            int64_t b = seededUid(conn, pair[1].GetString(), now);
            if (a == b) throw std::runtime_error("seed: a player cannot befriend themself");
            // A friendship is two rows, one in each direction. A pair that is repeated or turned
            // round conflicts with the rows already there, and just the missing ones are added.
            auto q = conn.query("INSERT INTO friends (uid, friend) VALUES (?1, ?2), (?2, ?1) ON CONFLICT DO NOTHING");
            q.bind(1, a).bind(2, b).run();
        }
    }
    if (auto gifts = root.FindMember("gifts"); gifts != root.MemberEnd()) {
        if (!gifts->value.IsArray()) throw std::runtime_error("seed: \"gifts\" must be an array");
        for (const auto& g : gifts->value.GetArray()) {
            if (!g.IsObject()) throw std::runtime_error("seed: every gift must be an object");
            std::string code = stringMember(g, "code", "seed gift");
            auto value = g.FindMember("value");
            std::string rewards;
            // The order of these tests matters: value must be known not to be the end before
            // normaliseRewards is given its text.
            if (code.size() > kMaxGiftCodeLength || value == g.MemberEnd() ||
                !normaliseRewards(toJson(value->value), rewards))
                throw std::runtime_error("seed gift " + code + ": code too long or rewards not valid");
            // A gift that already exists keeps its rewards, so a restart does not undo what
            // add-gift has set; that command replaces them instead.
            auto q = conn.query("INSERT INTO gifts (code, rewards) VALUES (?, ?) ON CONFLICT DO NOTHING");
            q.bind(1, code).bind(2, rewards).run();
        }
    }
    tx.commit();
}

int runAdmin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty() && isHelp(args[0])) {
        out << kUsage;
        return 0;
    }
    std::string db;
    bool create = false;
    size_t at = 0;
    // Options come before the command: the loop stops at the first word without leading dashes,
    // and all after that word are operands. For "--db g.db ban 7" it stops with at at 2, and rest
    // holds just "7".
    for (; at < args.size() && args[at].rfind("--", 0) == 0; ++at) {
        if (args[at] == "--create") {
            create = true;
        } else if (args[at] == "--db" && at + 1 < args.size()) {
            db = args[++at];
        } else {
            // --db itself gets here only as the last word, with no value behind it, which is why
            // the message has two forms.
            err << "wareloft-server admin: " << (args[at] == "--db" ? "missing value after " : "unknown option ")
                << args[at] << "\n"
                << kUsage;
            return 2;
        }
    }
    if (db.empty() || at >= args.size()) {
        err << kUsage;
        return 2;
    }
    const std::string& command = args[at];
    std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
    auto usage = [&] {
        err << kUsage;
        return 2;
    };
    struct Known {
        const char* name;
        size_t operands;
    };
    // The operand count is checked here, before the database is opened, so a misspelt command
    // creates nothing. A new command needs an entry in this table and a branch below.
    constexpr Known kCommands[] = {{"ban", 1}, {"expire-tokens", 0}, {"add-compensation", 2}, {"add-gift", 2}};
    auto known =
        std::find_if(std::begin(kCommands), std::end(kCommands), [&](const Known& k) { return command == k.name; });
    if (known == std::end(kCommands) || rest.size() != known->operands) return usage();
    // A mistyped path would otherwise be a new, empty database that takes the change.
    std::error_code ec;
    // A PostgreSQL target is not a path and is not looked for on disk. With ec, a path that cannot
    // be examined counts as absent instead of throwing, as this line stands outside the try block.
    if (!isPostgresTarget(db) && !create && !std::filesystem::exists(db, ec)) {
        err << "wareloft-server admin: no database at " << db << " (--create makes one)\n";
        return 1;
    }
    try {
        Connection conn(db);
        // A database just made by --create has no tables yet, so this must come before the
        // statements of the commands.
        createSchema(conn);
        int64_t uid = 0;
        if (command == "ban") {
            if (rest.size() != 1 || !parseInt(rest[0], 1, INT32_MAX, uid)) return usage();
            auto q = conn.query("UPDATE accounts SET banned = 1 WHERE uid = ?");
            q.bind(1, uid).run();
            // An UPDATE that matches no row is not an error in SQL, so the count is what reveals
            // an unknown uid. The statement does not look at the old value, so banning a player
            // twice also succeeds.
            if (conn.changes() == 0) {
                err << "no player " << uid << "\n";
                return 1;
            }
            out << "banned " << uid << "\n";
        } else if (command == "expire-tokens") {
            if (!rest.empty()) return usage();
            conn.query("DELETE FROM tokens").run();
            out << "expired " << conn.changes() << " tokens\n";
        } else if (command == "add-compensation") {
            std::string rewards;
            if (rest.size() != 2 || !parseInt(rest[0], 1, INT32_MAX, uid)) return usage();
            if (!normaliseRewards(rest[1], rewards)) {
                err << "rewards must be an array of objects with integer \"type\", \"cfgid\" and \"count\"\n";
                return 1;
            }
            // The look-up and the insert share one transaction. For an unknown player the return
            // comes before the insert, and nothing is committed.
            Transaction tx(conn, true);
            auto exists = conn.query("SELECT 1 FROM accounts WHERE uid = ?");
            exists.bind(1, uid);
            if (!exists.step()) {
                err << "no player " << uid << "\n";
                return 1;
            }
            auto q = conn.query("INSERT INTO compensations (uid, rewards) VALUES (?, ?)");
            q.bind(1, uid).bind(2, rewards).run();
            tx.commit();
            out << "compensation for " << uid << " added\n";
        } else if (command == "add-gift") {
            std::string rewards;
            // A seed has its texts checked all together by storableStrings; a code from the
            // command line is checked here on its own. The rewards are left to normaliseRewards,
            // whose refusal gives status 1 and not the usage.
            if (rest.size() != 2 || rest[0].empty() || rest[0].size() > kMaxGiftCodeLength || !storableText(rest[0]))
                return usage();
            if (!normaliseRewards(rest[1], rewards)) {
                err << "rewards must be an array of objects with integer \"type\", \"cfgid\" and \"count\"\n";
                return 1;
            }
            auto q = conn.query(
                "INSERT INTO gifts (code, rewards) VALUES (?, ?) ON CONFLICT (code) DO UPDATE SET rewards = "
                "excluded.rewards");
            q.bind(1, rest[0]).bind(2, rewards).run();
            out << "gift " << rest[0] << " set\n";
        } else {
            return usage();
        }
    } catch (const DbError& e) {
        err << "database error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace wareloft::server
