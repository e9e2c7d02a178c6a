/*
 * Checks what the server does with an uploaded save and its snapshot: what it refuses, what it
 * stores and what other players read back. Each test signs players in, posts user.uploadSave, and
 * reads the result through user.getSave or, for snapshots, through a friend's
 * friends.getFriendsSnapshot. A save travels as a JSON string holding JSON text, so it is escaped
 * once more inside the request, while a snapshot is sent as an object and comes back as text. The
 * refusal tests end by showing that the player still has no save.
 */
#include <gtest/gtest.h>

#include "ServerHarness.h"
#include "server/ResultCodes.h"

using namespace wareloft::server;
using namespace wareloft::server::test;

namespace {

class Saves : public ::testing::Test {
protected:
    // The limits must be set before start(), which builds the service from these options. They are
    // small so that a test can pass them with a few kilobytes.
    void SetUp() override {
        h.options.maxSave = 4096;
        h.options.maxSnapshot = 1024;
        h.start();
    }
    static std::string uid(int64_t u) { return "{\"uid\":" + std::to_string(u) + "}"; }
    // Both arguments are spliced in as raw JSON, so a test can send a member of the wrong type. A
    // proper save has to go through quoted() first.
    static std::string upload(const std::string& snapshot, const std::string& save) {
        return "{\"snapshot\":" + snapshot + ",\"saveStr\":" + save + "}";
    }
    // Turns text into a JSON string literal: {"v":2} becomes "{\"v\":2}". StringRef copies
    // nothing, so text must outlive v, which it does here.
    static std::string quoted(const std::string& text) {
        rapidjson::Value v(rapidjson::StringRef(text.c_str(), text.size()));
        return compact(v);
    }
    ServerHarness h;
};

}  // namespace

TEST_F(Saves, UploadedSaveComesBackAsTextAndOthersMayReadIt) {
    Player a = h.signIn("dev-a");
    Player b = h.signIn("dev-b");
    // The accented letter, the plus and the percent sign would be damaged if the URL encoding of
    // the body were undone wrongly.
    std::string save = "{\"user\":{\"uid\":1},\"mining\":{\"deep\":44},\"name\":\"caf\xc3\xa9 + 100%\"}";
    ASSERT_EQ(h.status("user.uploadSave", upload("{\"score\":3,\"profile\":{\"n\":1}}", quoted(save)), a), kOk);
    // The owner and a player with no tie to the owner get the same text.
    for (const Player* reader : {&a, &b}) {
        auto reply = h.call("user.getSave", uid(a.uid), *reader);
        ASSERT_EQ(ServerHarness::state(reply), kOk);
        ASSERT_TRUE(reply["saveStr"].IsString());
        EXPECT_EQ(reply["saveStr"].GetString(), save);
    }
    // A second upload replaces the first.
    ASSERT_EQ(h.status("user.uploadSave", upload("{\"score\":4,\"profile\":{}}", quoted("{\"v\":2}")), a), kOk);
    EXPECT_STREQ(h.call("user.getSave", uid(a.uid), b)["saveStr"].GetString(), "{\"v\":2}");
}

// The reply to a read is what the server wrote before it kept saves as their JSON strings, byte for
// byte: for a save uploaded now, and for one an older server stored as its bare text.
TEST_F(Saves, ASaveComesBackByteForByteWhetherStoredNowOrByAnOlderServer) {
    Player a = h.signIn("dev-a");
    Player b = h.signIn("dev-b");
    std::string runs;
    // Names of every length before an escape, built piece by piece (GCC 12's -Wrestrict at -O3).
    for (int k = 0; k < 40; ++k) {
        // The first member takes no comma. For k = 2 this adds ,"rr":"\\/" whose value is an
        // escaped backslash and a slash.
        runs += k ? ",\"" : "\"";
        runs.append(static_cast<size_t>(k), 'r');
        runs += "\":\"\\\\/\"";
    }
    // Parsing these and writing them again would lose details such as the spacing, the \/ spelling
    // or the leading byte order mark, so only text kept as it came passes.
    const std::string saves[] = {
        "{}",
        " \t{\n\"a\" : [1, 2.5, true, null],\r\n\"q\":\"say \\\"hi\\\" \\\\ \\/ \\u0001\"}\n",
        "{\"mining\":{\"deep\":3},\"name\":\"caf\xC3\xA9 \xF0\x9D\x84\x9E \xE2\x80\xA8 \x7F\"}",
        "\xEF\xBB\xBF{\"marked\":1}",
        "{" + runs + "}",
    };
    // Builds the whole expected body, __state first, so the order of members and the escaping are
    // compared too.
    auto expected = [](const std::string& save) {
        rapidjson::Document d;
        d.SetObject();
        d.AddMember("__state", kOk, d.GetAllocator());
        d.AddMember("saveStr",
                    rapidjson::Value(save.c_str(), static_cast<rapidjson::SizeType>(save.size()), d.GetAllocator()),
                    d.GetAllocator());
        return compact(d);
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save);
        ASSERT_EQ(h.status("user.uploadSave", upload("{\"profile\":{}}", quoted(save)), a), kOk) << h.lastBody;
        // The parsed reply is ignored because parsing would hide differences in escaping; the raw
        // bytes are left in h.lastBody.
        h.call("user.getSave", uid(a.uid), b);
        EXPECT_EQ(h.lastBody, expected(save));
        {
            // As an older server stored it.
            Connection conn(h.database().target());
            // Overwrites the row the upload just made, since an UPDATE would not create one. The
            // enclosing block closes this connection before the server reads the row.
            auto q = conn.query("UPDATE saves SET save = ? WHERE uid = ?");
            q.bind(1, save).bind(2, a.uid).run();
        }
        h.call("user.getSave", uid(a.uid), b);
        EXPECT_EQ(h.lastBody, expected(save));
    }
}

TEST_F(Saves, MissingPlayerOrSave) {
    Player a = h.signIn("dev-a");
    // An account without a save is told apart from an account that does not exist. Only one player
    // has signed in here, so uid + 50 belongs to nobody, and 0 counts as unknown rather than as a
    // bad member.
    EXPECT_EQ(h.status("user.getSave", uid(a.uid), a), kNoSave);
    EXPECT_EQ(h.status("user.getSave", uid(a.uid + 50), a), kNoSuchPlayer);
    EXPECT_EQ(h.status("user.getSave", uid(0), a), kNoSuchPlayer);
    EXPECT_EQ(h.status("user.getSave", "{}", a), kBadMember);
}

TEST_F(Saves, SnapshotTakesUidFromTheTokenAndDepthFromTheSave) {
    Player a = h.signIn("dev-a");
    Player b = h.signIn("dev-b");
    // A snapshot that claims to be someone else's is stored as the uploader's.
    std::string spoof = "{\"score\":9,\"uid\":" + std::to_string(b.uid) + ",\"deep\":999,\"profile\":{\"n\":\"a\"}}";
    ASSERT_EQ(h.status("user.uploadSave", upload(spoof, quoted("{\"mining\":{\"deep\":27}}")), a), kOk);
    // Snapshots are read through the friend list, so b must add a before a's snapshot shows up.
    ASSERT_EQ(h.status("friends.addFriend", "{\"friendId\":" + std::to_string(a.uid) + "}", b), kOk);
    auto reply = h.call("friends.getFriendsSnapshot", "{}", b);
    ASSERT_EQ(reply["snapshots"].Size(), 1u);
    rapidjson::Document snap;
    // Each entry of snapshots is itself JSON text and needs a parse of its own.
    snap.Parse(reply["snapshots"][0].GetString());
    EXPECT_EQ(snap["uid"].GetInt64(), a.uid);
    EXPECT_EQ(snap["deep"].GetInt(), 27);
    EXPECT_EQ(snap["score"].GetInt(), 9);
    EXPECT_TRUE(snap["profile"].IsObject());
    // A save without a mining pit has depth 0.
    ASSERT_EQ(h.status("user.uploadSave", upload("{\"profile\":{}}", quoted("{}")), a), kOk);
    // The friendship still stands, so only the upload had to be repeated. The reply is a temporary
    // that lives until this statement ends, long enough for Parse, which copies the strings it
    // keeps.
    snap.Parse(h.call("friends.getFriendsSnapshot", "{}", b)["snapshots"][0].GetString());
    EXPECT_EQ(snap["deep"].GetInt(), 0);
}

// The depth a snapshot shows is the save's "mining"."deep" where that is a 32-bit integer, read
// from the first members of those names as the game's reader of the save finds them.
TEST_F(Saves, DepthComesFromTheFirstMiningObjectsFirstIntegerDeep) {
    Player a = h.signIn("dev-a");
    Player b = h.signIn("dev-b");
    ASSERT_EQ(h.status("friends.addFriend", "{\"friendId\":" + std::to_string(a.uid) + "}", b), kOk);
    // The first member named mining decides even when it is no object: 7 followed by {"deep":10}
    // gives 0, not 10. Negative numbers, 35.0 and text also give 0, as does 2147483648, one past
    // the largest accepted value. The numbers differ from case to case, so a wrong pick shows
    // where it came from.
    struct Case {
        const char* save;
        int deep;
    } cases[] = {
        {R"({"mining":{"deep":31}})", 31},
        {R"({"x":{"mining":{"deep":5}},"mining":{"a":[{"deep":6}],"b":{"deep":7},"deep":32}})", 32},
        {R"({"mining":{"deep":33,"deep":8}})", 33},
        {R"({"mining":{"deep":34},"mining":{"deep":9}})", 34},
        {R"({"mining":7,"mining":{"deep":10}})", 0},
        {R"({"mining":[{"deep":11}]})", 0},
        {R"({"mining":{"deep":-12}})", 0},
        {R"({"mining":{"deep":2147483647}})", 2147483647},
        {R"({"mining":{"deep":2147483648}})", 0},
        {R"({"mining":{"deep":-2147483649}})", 0},
        {R"({"mining":{"deep":35.0}})", 0},
        {R"({"mining":{"deep":"36"}})", 0},
        {R"({"mining":{"deep":{"deep":37}}})", 0},
        {R"({"mining":{},"deep":38})", 0},
        {"\xEF\xBB\xBF{\"mining\":{\"deep\":39}}", 39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.save);
        ASSERT_EQ(h.status("user.uploadSave", upload("{\"profile\":{}}", quoted(c.save)), a), kOk);
        auto reply = h.call("friends.getFriendsSnapshot", "{}", b);
        ASSERT_EQ(reply["snapshots"].Size(), 1u);
        rapidjson::Document snap;
        snap.Parse(reply["snapshots"][0].GetString());
        // GetInt64 can also read 2147483648, so a depth wrongly let through fails the comparison
        // instead of tripping RapidJSON's assertion in GetInt.
        EXPECT_EQ(snap["deep"].GetInt64(), c.deep);
    }
}

TEST_F(Saves, InvalidUploadsAreRefusedAndChangeNothing) {
    Player a = h.signIn("dev-a");
    // Forty nested arrays take about 100 bytes, far below maxSnapshot, so it is the nesting that
    // gets this refused and not the size.
    std::string deep = "{\"profile\":{},\"x\":" + std::string(40, '[') + std::string(40, ']') + "}";
    // A missing or wrongly typed member gives kBadMember, unusable content kSaveInvalid, and
    // excess length kSaveTooLarge. The long number is 1 and 199 sevens times 10^222, about
    // 1.8e421, where a double ends near 1.8e308. The 512 arrays sit inside an object, which makes
    // 513 levels in about 1000 bytes, still under maxSave.
    struct Case {
        std::string name;
        std::string members;
        int state;
    } cases[] = {
        {"no snapshot", "{\"saveStr\":\"{}\"}", kBadMember},
        {"no save", "{\"snapshot\":{\"profile\":{}}}", kBadMember},
        {"snapshot as text", upload("\"{}\"", quoted("{}")), kBadMember},
        {"save as object", upload("{\"profile\":{}}", "{}"), kBadMember},
        {"save not json", upload("{\"profile\":{}}", quoted("{not json")), kSaveInvalid},
        {"save not an object", upload("{\"profile\":{}}", quoted("[1]")), kSaveInvalid},
        {"snapshot without profile", upload("{\"score\":1}", quoted("{}")), kSaveInvalid},
        {"profile not an object", upload("{\"profile\":3}", quoted("{}")), kSaveInvalid},
        {"snapshot nested too deep", upload(deep, quoted("{}")), kSaveInvalid},
        // The game could not read these back.
        {"save with a number beyond a double",
         upload("{\"profile\":{}}", quoted("{\"gold\":1" + std::string(199, '7') + "e222}")), kSaveInvalid},
        {"save nested past 512",
         upload("{\"profile\":{}}", quoted("{\"x\":" + std::string(512, '[') + std::string(512, ']') + "}")),
         kSaveInvalid},
        {"save too large", upload("{\"profile\":{}}", quoted("{\"x\":\"" + std::string(5000, 'x') + "\"}")),
         kSaveTooLarge},
        {"snapshot too large", upload("{\"profile\":{\"n\":\"" + std::string(2000, 'n') + "\"}}", quoted("{}")),
         kSaveTooLarge},
    };
    for (const auto& c : cases) EXPECT_EQ(h.status("user.uploadSave", c.members, a), c.state) << c.name;
    // The player never had a valid upload, so a save found here would have come from one of the
    // refused ones.
    EXPECT_EQ(h.status("user.getSave", uid(a.uid), a), kNoSave);
}

// Text that either back end would store otherwise than it came (a NUL, which PostgreSQL cuts a
// text at; a lone surrogate, which JSON's escapes can spell and UTF-8 cannot hold) is refused
// the same way on both, before anything is stored; the escapes of a real character still pass.
TEST_F(Saves, TextEitherBackEndWouldAlterIsRefusedBeforeItIsStored) {
    Player p = h.signIn("dev-text");
    // Sets the baseline for the gift code case below: NONE alone is unknown, so a code cut at its
    // NUL would give this answer instead of kBadMember.
    ASSERT_EQ(h.status("gift.getReward", "{\"saveStr\":\"NONE\"}", p), kGiftCodeUnknown);
    // Writes the request by hand because envelope() parses the members and writes them again,
    // which would not keep escapes and bytes as spelled here.
    auto request = [&](const std::string& action, const std::string& members, bool signedIn) {
        std::string json = "{" + members + ",\"__action\":\"" + action + "\",\"__clientVersion\":1" +
                           (signedIn ? ",\"__token\":\"" + p.token + "\"" : "") + "}";
        return ServerHarness::state(h.postRaw(urlEncode(json)));
    };
    const std::string save = R"("saveStr":"{\"mining\":{\"deep\":4}}")";
    // An escape that spells a NUL or a lone low surrogate gives kBadMember, while a lone high
    // surrogate makes the whole request malformed. The raw bytes ED B0 80 would spell U+DC00, C3
    // lacks its second byte, C0 AF is a two-byte slash, and F4 90 80 80 would be U+110000. In the
    // last case the bad bytes win over the escaped NUL beside them.
    struct Case {
        const char* name;
        const char* action;
        std::string members;
        int state;
    } cases[] = {
        {"NUL in a device id", "auth.signIn", R"("did":"dev-text\u0000x")", kBadMember},
        {"lone low surrogate in a device id", "auth.signIn", R"("did":"\udc00")", kBadMember},
        {"lone high surrogate in a market id", "auth.signIn", R"("mname":"m","mid":"x\ud800")", kMalformedRequest},
        {"lone surrogate in a snapshot name", "user.uploadSave", R"("snapshot":{"profile":{"name":"\udc00"}},)" + save,
         kBadMember},
        {"NUL in a snapshot member's name", "user.uploadSave", R"("snapshot":{"profile":{"na\u0000me":"A"}},)" + save,
         kBadMember},
        {"NUL in the save", "user.uploadSave", R"("snapshot":{"profile":{"name":"A"}},"saveStr":"{}\u0000")",
         kBadMember},
        {"NUL in a gift code", "gift.getReward", R"("saveStr":"NONE\u0000x")", kBadMember},
        // As sent, bytes that are no UTF-8 make the request unreadable, wherever they stand.
        {"a surrogate's bytes in a device id", "auth.signIn", "\"did\":\"\xED\xB0\x80\"", kMalformedRequest},
        {"a cut sequence in the save", "user.uploadSave",
         R"("snapshot":{"profile":{"name":"A"}},"saveStr":"{\"a\":\")"
         "\xC3"
         R"(\"}")",
         kMalformedRequest},
        {"an overlong form in a member's name", "user.uploadSave",
         R"("snapshot":{"profile":{"n)"
         "\xC0\xAF"
         R"(":"A"}},)" +
             save,
         kMalformedRequest},
        {"bytes past U+10FFFF beside an escaped NUL", "auth.signIn", "\"did\":\"\\u0000\xF4\x90\x80\x80\"",
         kMalformedRequest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sign-in goes without a token and the other actions with one. The string_view makes this
        // compare text; two plain char pointers would compare addresses.
        EXPECT_EQ(request(c.action, c.members, std::string_view(c.action) != "auth.signIn"), c.state) << h.lastBody;
    }
    // Nothing was stored: no account beside the first, no save.
    EXPECT_EQ(h.signIn("fresh").uid, p.uid + 1);
    // The refused uploads all carried p's token, so p is the account where a save would have
    // landed.
    EXPECT_EQ(h.status("user.getSave", "{\"uid\":" + std::to_string(p.uid) + "}", p), kNoSave);

    // A character beyond the basic plane, sent as its surrogate pair, is stored and comes back whole.
    ASSERT_EQ(request("user.uploadSave", R"("snapshot":{"profile":{"name":"Cat \ud83d\udc31"}},)" + save, true), kOk)
        << h.lastBody;
    Player friendOfP = h.signIn("friend");
    ASSERT_EQ(h.status("friends.addFriend", "{\"friendId\":" + std::to_string(p.uid) + "}", friendOfP), kOk);
    auto snapshots = h.call("friends.getFriendsSnapshot", "{}", friendOfP);
    ASSERT_EQ(snapshots["snapshots"].Size(), 1u);
    rapidjson::Document snapshot;
    snapshot.Parse(snapshots["snapshots"][0].GetString());
    // The pair d83d dc31 stands for U+1F431, which is F0 9F 90 B1 in UTF-8.
    EXPECT_EQ(std::string(snapshot["profile"]["name"].GetString()), "Cat \xF0\x9F\x90\xB1");
}
