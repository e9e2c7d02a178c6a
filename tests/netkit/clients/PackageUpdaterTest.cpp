/*
 * Takes the package manager through its whole cycle against a loopback server: loading version
 * records, asking for updates, downloading, verifying, unpacking and swapping resources, and
 * handing an app package to the installer. Each test works in its own temporary folder, with
 * shipped records under "res" and downloaded state under "w". Work runs on worker threads and ends
 * in callbacks, so tests start an operation and pump the engine until the callback has set a
 * local. The manager is a singleton, so it is reset around each test and its workers must be
 * finished before the folder is deleted.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "SelfSigned.h"
#include "ZipMaker.h"
#include "engine/Clock.h"
#include "engine/Files.h"
#include "engine/JavaPeer.h"
#include "engine/TestHooks.h"
#include "kit/JsonLoader.h"
#include "kit/MarketChannelConfMgr.h"
#include "netkit/CurlSupport.h"
#include "netkit/NetkitRegistry.h"
#include "netkit/WeakClient.h"
#include "netkit/WeakPackageManger.h"
#include "tests/common/TestFolders.h"

using netkit_test::LoopbackServer;
using netkit_test::sha256Hex;
namespace fs = std::filesystem;

namespace {

// A missing file reads as empty text, so comparing with expected content also proves that the file
// exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates missing parent folders and replaces old content. The temporary stream closes at the end
// of its statement, so the bytes are on file when this returns.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// What the test server answers; set by the test, read by the server's thread.
struct Answers {
    std::mutex mutex;
    int checkStatus = 200;
    // Pieces of one reply body, sent in this order.
    std::vector<std::string> checkChunks;
    std::string lastQuery;
    int checks = 0;
    int packStatus = 200;
    std::string pack;
};

class PackageUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        static std::atomic<int> counter{0};
        // The process id and a counter keep folders apart between parallel runs and between tests
        // in one run.
        dir_ = fs::temp_directory_path() /
               ("wareloft-packages-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        writable_ = dir_ / "w";
        res_ = dir_ / "res";
        fs::create_directories(writable_);
        fs::create_directories(res_ / "configures");
        auto& files = engine::Files::instance();
        files.setWritablePath(writable_.string());
        // Downloaded resources come first in the search, so they hide shipped files of the same
        // name.
        files.setSearchPaths({writable_.string() + "/updateRes/", res_.string() + "/"});
        QD::MarketChannelConfMgr::getInstance()->clear();
        mgr()->resetForTest();

        server_.http().Get("/check", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(answers_.mutex);
            ++answers_.checks;
            std::string query;
            for (const auto& [k, v] : req.params) query += k + "=" + v + ";";
            answers_.lastQuery = query;
            res.status = answers_.checkStatus;
            // Copied while the lock is held: the content provider runs after this handler has
            // returned and released it.
            auto chunks = answers_.checkChunks;
            // Each chunk goes out as its own block, so the client sees the reply in pieces.
            res.set_chunked_content_provider("application/json", [chunks](size_t offset, httplib::DataSink& sink) {
                std::lock_guard<std::mutex> one(chunkedWrites());
                for (const auto& c : chunks) sink.write(c.data(), c.size());
                sink.done();
                return true;
            });
        });
        server_.http().Get("/pack.zip", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(answers_.mutex);
            res.status = answers_.packStatus;
            res.set_content(answers_.pack, "application/zip");
        });
        server_.http().Get("/slow.zip", [this](const httplib::Request&, httplib::Response& res) {
            // Sleeps before taking the lock, so the other routes can answer in the meantime.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::lock_guard<std::mutex> lock(answers_.mutex);
            res.set_content(answers_.pack, "application/zip");
        });
        // A chunked reply carries no Content-Length, which leaves the client without a total from
        // the transfer.
        server_.http().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
                std::lock_guard<std::mutex> one(chunkedWrites());
                std::string bytes(50, 'x');
                sink.write(bytes.data(), bytes.size());
                sink.done();
                return true;
            });
        });
        server_.start();
    }

    // The order matters: workers finish first, the frames then deliver callbacks still queued, and
    // the folder goes last, when nothing writes to it any more.
    void TearDown() override {
        EXPECT_TRUE(WeakPackageManger::waitForWorkers(20));
        engine::test::runFrames(2);
        mgr()->resetForTest();
        testfolders::remove(dir_);
    }

    static WeakPackageManger* mgr() { return WeakPackageManger::getInstance(); }
    // The HTTP library's chunked writer shares a buffer between its server threads, so two
    // chunked replies at once race inside the library: the test server sends one at a time.
    static std::mutex& chunkedWrites() {
        static std::mutex m;
        return m;
    }

    // The placeholders take the package version, the resource version, the channel and the
    // platform, in that order.
    std::string checkTemplate() const { return server_.url("/check") + "?pkg=%d&res=%d&channel=%s&platform=%d"; }

    // Writes through JsonLoader::store because a record in plain text is not accepted by init. A
    // failed ASSERT leaves this helper but not the test that called it.
    void writeRecord(const char* name, int code, const std::string& checkUrl) {
        rapidjson::Document doc(rapidjson::kObjectType);
        auto& a = doc.GetAllocator();
        doc.AddMember("versionName", "1.0", a);
        doc.AddMember("versionCode", code, a);
        rapidjson::Value check(rapidjson::kObjectType);
        check.AddMember("release", rapidjson::Value(checkUrl.c_str(), a), a);
        doc.AddMember("checkURL", check, a);
        bool written = false;
        JsonLoader::store(doc, (res_ / "configures" / name).string(), &written);
        ASSERT_TRUE(written);
    }

    // Package record 4, resource record 7, both checking at the test server.
    void initManager() {
        writeRecord("config_package.json", 4, checkTemplate());
        writeRecord("config_res.json", 7, checkTemplate());
        ASSERT_EQ(mgr()->init("configures/config_package.json", writable_.string() + "/updateRes/",
                              "configures/config_res.json"),
                  0);
    }

    // Without a value the "pkg" member is left out, which differs from having no file at all.
    void writeUpdateJson(std::optional<int> pkg) {
        rapidjson::Document doc(rapidjson::kObjectType);
        if (pkg) doc.AddMember("pkg", *pkg, doc.GetAllocator());
        doc.AddMember("time", 1, doc.GetAllocator());
        bool written = false;
        JsonLoader::store(doc, (writable_ / "update.json").string(), &written);
        ASSERT_TRUE(written);
    }

    // Takes the lock because the server's threads may be reading the answers.
    void setCheck(int status, std::vector<std::string> chunks) {
        std::lock_guard<std::mutex> lock(answers_.mutex);
        answers_.checkStatus = status;
        answers_.checkChunks = std::move(chunks);
    }
    void setPack(int status, std::string bytes) {
        std::lock_guard<std::mutex> lock(answers_.mutex);
        answers_.packStatus = status;
        answers_.pack = std::move(bytes);
    }

    // Runs a check to its call-back; the record's copy, or nothing.
    std::optional<WeakVersionInfo> check() {
        bool called = false;
        std::optional<WeakVersionInfo> got;
        mgr()->checkResUpdate([&](WeakVersionInfo* record) {
            called = true;
            // Copies the record, so the caller does not hold on to the pointer passed to the
            // callback.
            if (record) got = *record;
        });
        EXPECT_TRUE(engine::test::pumpUntil([&] { return called; }, 20));
        return got;
    }

    // An empty result means that the callback never came, so comparing with false tells a reported
    // failure from silence.
    std::optional<bool> update(const WeakVersionInfo& record, WeakPackageManger::ProgressCallback progress = nullptr) {
        std::optional<bool> result;
        mgr()->updateRes(
            record, [&](bool ok) { result = ok; }, std::move(progress));
        EXPECT_TRUE(engine::test::pumpUntil([&] { return result.has_value(); }, 20));
        return result;
    }

    // Version 8 is one above the installed resource record. A size of 0 means that none was
    // announced, and the digest is left for the test to fill in.
    WeakVersionInfo packageRecord(const std::string& url, int size = 0) const {
        WeakVersionInfo r;
        r.versionCode = 8;
        r.versionName = "1.1";
        r.downloadURL = url;
        r.packageSize = size;
        return r;
    }

    fs::path target() const { return writable_ / "updateRes"; }

    fs::path dir_, writable_, res_;
    Answers answers_;
    // Declared after answers_ so that it is destroyed before the data its handlers read.
    LoopbackServer server_;
};

TEST_F(PackageUpdaterTest, InitDropsResourcesMadeForAnOlderAppPackage) {
    struct Case {
        const char* name;
        bool hasUpdateJson;
        std::optional<int> pkg;
        bool dropped;
    };
    // Applied resources are kept only while update.json names the current package, 4. A record for
    // 3, or one without "pkg", drops both the folder and update.json; with no update.json the
    // folder is left alone.
    const Case cases[] = {
        {"older package", true, 3, true},
        {"same package", true, 4, false},
        {"no pkg member", true, std::nullopt, true},
        {"no update.json", false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, since the one before may have dropped the folder.
        writeFile(target() / "configures" / "a.json", "applied");
        fs::remove(writable_ / "update.json");
        if (c.hasUpdateJson) writeUpdateJson(c.pkg);
        initManager();
        EXPECT_EQ(fs::exists(target() / "configures" / "a.json"), !c.dropped);
        EXPECT_EQ(fs::exists(writable_ / "update.json"), c.hasUpdateJson && !c.dropped);
        EXPECT_EQ(mgr()->getPackageInfo().versionCode, 4);
        EXPECT_EQ(mgr()->getResInfo().versionCode, 7);
    }
}

TEST_F(PackageUpdaterTest, InitKeepsARecordWhoseFileCannotBeRead) {
    initManager();
    fs::remove(res_ / "configures" / "config_res.json");
    // One record's file is gone and the other's cannot be decoded; both must keep the values of
    // the first init.
    writeFile(res_ / "configures" / "config_package.json", "not enciphered");
    mgr()->init("configures/config_package.json", writable_.string() + "/updateRes/", "configures/config_res.json");
    EXPECT_EQ(mgr()->getPackageInfo().versionCode, 4);
    EXPECT_EQ(mgr()->getResInfo().versionCode, 7);
    EXPECT_EQ(mgr()->getResInfo().checkURL, checkTemplate());
}

TEST_F(PackageUpdaterTest, CheckReadsTheWholeReplyWhateverBlocksItCameIn) {
    initManager();
    // The first break falls inside the key "versionCode", so parsing block by block would fail;
    // the reply has to be joined first.
    setCheck(200, {R"({"versionName":"1.1","version)", R"(Code":8,"downloadURL":"http://x/p.zip",)",
                   R"("packageSize":12,"forceUpdate":"true"})"});
    auto record = check();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->versionName, "1.1");
    EXPECT_EQ(record->versionCode, 8);
    EXPECT_EQ(record->downloadURL, "http://x/p.zip");
    EXPECT_EQ(record->packageSize, 12);
    EXPECT_FALSE(record->forceUpdate);  // a string, not the literal true
    // The manager is free again once the callback has run.
    EXPECT_FALSE(mgr()->isBusy());
    std::lock_guard<std::mutex> lock(answers_.mutex);
    // The parameters are listed by key, not in the template's order.
    EXPECT_EQ(answers_.lastQuery, "channel=dev;pkg=4;platform=2;res=7;");
}

TEST_F(PackageUpdaterTest, CheckGivesNoRecordForAnythingButAnObjectUnder200) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool refused;
    };
    // The status and the body must both be right: an object under 500 gives no record, and neither
    // does an array under 200.
    const Case cases[] = {
        {"server error with an object", 500, R"({"versionCode":9})", false},
        {"not JSON", 200, "<html>", false},
        {"not an object", 200, "[1,2]", false},
        {"empty", 200, "", false},
        {"refused connection", 200, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The refused address has a single placeholder, which is a valid template, so this case
        // fails at the connection and not at the filling.
        std::string url =
            c.refused ? "http://127.0.0.1:" + std::to_string(netkit_test::closedPort()) + "/check?%d" : checkTemplate();
        writeRecord("config_package.json", 4, url);
        writeRecord("config_res.json", 7, url);
        mgr()->init("configures/config_package.json", writable_.string() + "/updateRes/", "configures/config_res.json");
        setCheck(c.status, {c.body});
        EXPECT_FALSE(check());
    }
}

TEST_F(PackageUpdaterTest, CheckTemplateIsFilledNeverFormatted) {
    struct Case {
        const char* pattern;
        bool ok;
        const char* url;
    };
    // Placeholders must follow the order %d, %d, %s, %d, though a template may stop early.
    // "h?c=%s" fails because the first slot is a number; a width, an unknown letter, a fifth
    // placeholder and a lone "%" fail too. "%%" becomes one "%" and uses up no slot.
    const Case cases[] = {
        {"h?p=%d&r=%d&c=%s&o=%d", true, "h?p=4&r=7&c=dev&o=2"},
        {"h?p=%d", true, "h?p=4"},
        {"h?%%=%d", true, "h?%=4"},
        {"h?c=%s", false, ""},
        {"h?%n", false, ""},
        {"h?%5d", false, ""},
        {"h?%d%d%s%d%d", false, ""},
        {"h?%", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string out;
        EXPECT_EQ(WeakPackageManger::formatCheckUrl(c.pattern, 4, 7, "dev", 2, out), c.ok);
        // On a refusal only the return value is compared, not what is left in out.
        if (c.ok) {
            EXPECT_EQ(out, c.url);
        }
    }
    std::string out;
    // 1023 characters are the longest accepted here; the added "%d" would fill to 1024 and is
    // refused.
    EXPECT_TRUE(WeakPackageManger::formatCheckUrl(std::string(1023, 'a'), 4, 7, "dev", 2, out));
    EXPECT_FALSE(WeakPackageManger::formatCheckUrl(std::string(1023, 'a') + "%d", 4, 7, "dev", 2, out));

    initManager();
    // The template now has more placeholders than there are values. The callback still comes, with
    // no record, and the server is never asked.
    writeRecord("config_res.json", 7, checkTemplate() + "%s%s%n");
    mgr()->init("configures/config_package.json", writable_.string() + "/updateRes/", "configures/config_res.json");
    EXPECT_FALSE(check());
    std::lock_guard<std::mutex> lock(answers_.mutex);
    EXPECT_EQ(answers_.checks, 0);
}

TEST_F(PackageUpdaterTest, TwoChecksStartedBackToBackBothCallBack) {
    initManager();
    setCheck(200, {R"({"versionCode":8})"});
    int calls = 0;
    // Adds 1 only for a record with version 8, so reaching 2 needs both callbacks to carry the
    // reply.
    mgr()->checkResUpdate([&](WeakVersionInfo* r) { calls += r && r->versionCode == 8; });
    mgr()->checkPackageUpdate([&](WeakVersionInfo* r) { calls += r && r->versionCode == 8; });
    EXPECT_TRUE(engine::test::pumpUntil([&] { return calls == 2; }, 20));
}

TEST_F(PackageUpdaterTest, AGoodPackageIsSwappedIn) {
    // Fixes the time in milliseconds; update.json is expected to hold it in seconds, 1700000000.
    engine::Clock::install(std::make_shared<engine::ManualClock>(1700000000000LL));
    initManager();
    // This file is not in the package, so its absence afterwards shows that the folder is replaced
    // and not merged.
    writeFile(target() / "configures" / "old.json", "old");
    std::string zip = netkit_test::makeZip(
        (dir_ / "scratch.zip").string(),
        {{"configures/", ""}, {"configures/new.json", "new"}, {"img_en/", ""}, {"img_en/a.png", "png"}});
    setPack(200, zip);
    std::vector<std::pair<int, int>> reports;
    WeakVersionInfo record = packageRecord(server_.url("/pack.zip"), static_cast<int>(zip.size()));
    record.sha256 = sha256Hex(zip);
    auto ok = update(record, [&](int bytes, int percent) { reports.emplace_back(bytes, percent); });
    // Restored before the first ASSERT, which could otherwise leave the fixed clock in place for
    // later tests.
    engine::Clock::install(nullptr);
    ASSERT_EQ(ok, true);
    EXPECT_EQ(readFile(target() / "configures" / "new.json"), "new");
    EXPECT_EQ(readFile(target() / "img_en" / "a.png"), "png");
    EXPECT_FALSE(fs::exists(target() / "configures" / "old.json"));
    // The engine's file search must find the new file too, not just the disk.
    EXPECT_EQ(engine::Files::instance().fullPath("configures/new.json"),
              (target() / "configures" / "new.json").string());
    // The download, the unpacking folder and the set-aside folder are all cleared away after a
    // success.
    EXPECT_FALSE(fs::exists(writable_ / "pack.zip"));
    EXPECT_FALSE(fs::exists(writable_ / "resTmp"));
    EXPECT_FALSE(fs::exists(writable_ / "resOld"));
    // The resource record in memory moves to the downloaded version.
    EXPECT_EQ(mgr()->getResInfo().versionCode, 8);
    auto update = JsonLoader::parse((writable_ / "update.json").string());
    ASSERT_TRUE(update);
    EXPECT_EQ((*update)["pkg"].GetInt(), 4);
    EXPECT_EQ((*update)["time"].GetInt64(), 1700000000);
    ASSERT_FALSE(reports.empty());
    // The last report covers the whole file: its byte count and 100 percent.
    EXPECT_EQ(reports.back(), std::make_pair(static_cast<int>(zip.size()), 100));
}

TEST_F(PackageUpdaterTest, ABadPackageLeavesTheCurrentResourcesAsTheyWere) {
    const std::string good = netkit_test::makeZip((dir_ / "scratch.zip").string(),
                                                  {{"configures/", ""}, {"configures/new.json", "new content here"}});
    std::string corrupt = good;
    // The text can be found in the archive because the entry is held uncompressed. One changed
    // letter keeps the size right and breaks just the checksum.
    corrupt[corrupt.find("new content here")] = 'N';  // the stored bytes no longer match their CRC
    const std::string outside = (dir_ / "outside.txt").string();
    struct Case {
        const char* name;
        int status;
        std::string bytes;
        int announced;  // 0: not announced
        bool refused;
    };
    // The truncated archive loses its last 30 bytes, and with them the zip's 22-byte end record.
    // The climbing names would land one and two levels above the unpacking folder, in writable_
    // and in dir_, which is where the loop looks for evil.txt.
    const Case cases[] = {
        {"error page", 404, "<html>not found</html>", 0, false},
        {"truncated", 200, good.substr(0, good.size() - 30), 0, false},
        {"corrupt", 200, corrupt, 0, false},
        {"size differs from the announced", 200, good, static_cast<int>(good.size()) + 1, false},
        {"climbs out of its folder", 200,
         netkit_test::makeZip((dir_ / "scratch.zip").string(),
                              {{"a.txt", "a"}, {"../evil.txt", "evil"}, {"../../evil.txt", "evil"}}),
         0, false},
        {"absolute name", 200, netkit_test::makeZip((dir_ / "scratch.zip").string(), {{outside, "evil"}}), 0, false},
        {"refused connection", 200, good, 0, true},
    };
    initManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored for each case, so that a loss in one does not carry over to the next.
        writeFile(target() / "configures" / "old.json", "old");
        setPack(c.status, c.bytes);
        std::string url = c.refused ? "http://127.0.0.1:" + std::to_string(netkit_test::closedPort()) + "/pack.zip"
                                    : server_.url("/pack.zip");
        EXPECT_EQ(update(packageRecord(url, c.announced)), false);
        EXPECT_EQ(readFile(target() / "configures" / "old.json"), "old");
        EXPECT_FALSE(fs::exists(target() / "configures" / "new.json"));
        // With no update.json written, a later init does not take the failed package for an
        // applied one.
        EXPECT_FALSE(fs::exists(writable_ / "update.json"));
        EXPECT_FALSE(fs::exists(writable_ / "pack.zip"));
        EXPECT_FALSE(fs::exists(writable_ / "resTmp"));
        EXPECT_FALSE(fs::exists(writable_ / "evil.txt"));
        EXPECT_FALSE(fs::exists(dir_ / "evil.txt"));
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_EQ(mgr()->getResInfo().versionCode, 7);
    }
    // Size and content are good here, so the digest alone causes the refusal, and the log line
    // confirms that reason.
    WeakVersionInfo otherDigest = packageRecord(server_.url("/pack.zip"), static_cast<int>(good.size()));
    otherDigest.sha256 = sha256Hex(good + "x");
    setPack(200, good);
    engine::test::LogCapture log;
    EXPECT_EQ(update(otherDigest), false);
    EXPECT_TRUE(log.contains("download refused: its digest is not the announced one"));
    EXPECT_FALSE(fs::exists(target() / "configures" / "new.json"));
    EXPECT_EQ(readFile(target() / "configures" / "old.json"), "old");
}

TEST_F(PackageUpdaterTest, ASwapThatCannotCompletePutsTheCurrentResourcesBack) {
    const std::string zip =
        netkit_test::makeZip((dir_ / "scratch.zip").string(), {{"configures/", ""}, {"configures/new.json", "new"}});
    struct Case {
        const char* name;
        const char* failingRename;  // the path suffix whose rename fails
        bool hadResources;
    };
    // A swap moves the current folder aside to resOld, then moves resTmp into its place. If the
    // second rename fails, resOld has to go back; if there was nothing before, the target must be
    // absent again; if the first fails, the current folder must stay where it is.
    const Case cases[] = {
        {"the new folder cannot move in", "resTmp", true},
        {"the new folder cannot move in, nothing applied before", "resTmp", false},
        {"the current folder cannot step aside", "resOld", true},
    };
    initManager();
    setPack(200, zip);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Starts each case from an empty target, since the previous one may have left resources
        // there.
        fs::remove_all(target(), ec);
        if (c.hadResources) writeFile(target() / "configures" / "old.json", "old");
        // Armed again in each case, because it makes just the next matching rename fail.
        engine::Files::instance().failNext("rename", c.failingRename);
        EXPECT_EQ(update(packageRecord(server_.url("/pack.zip"), static_cast<int>(zip.size()))), false);
        // The folder must exist exactly when it did before: an empty one left behind would also be
        // wrong.
        EXPECT_EQ(fs::exists(target()), c.hadResources);
        if (c.hadResources) {
            EXPECT_EQ(readFile(target() / "configures" / "old.json"), "old");
        }
        EXPECT_FALSE(fs::exists(target() / "configures" / "new.json"));
        EXPECT_FALSE(fs::exists(writable_ / "resTmp"));
        EXPECT_FALSE(fs::exists(writable_ / "resOld"));
        EXPECT_FALSE(fs::exists(writable_ / "pack.zip"));
        EXPECT_FALSE(fs::exists(writable_ / "update.json"));
        EXPECT_EQ(mgr()->getResInfo().versionCode, 7);
    }
    // The next download swaps in as if nothing had failed.
    EXPECT_EQ(update(packageRecord(server_.url("/pack.zip"), static_cast<int>(zip.size()))), true);
    EXPECT_EQ(readFile(target() / "configures" / "new.json"), "new");
}

TEST_F(PackageUpdaterTest, ProgressWithNoAnnouncedTotalCountsItAsOne) {
    initManager();
    std::vector<std::pair<int, int>> reports;
    std::optional<bool> done;
    const std::string path = (writable_ / "plain.bin").string();
    // Calls download directly, which saves the bytes at the given path and does not unpack them.
    mgr()->download(
        path, mgr()->getResInfo(), packageRecord(server_.url("/chunked")), [&](bool ok) { done = ok; },
        [&](int bytes, int percent) { reports.emplace_back(bytes, percent); });
    ASSERT_TRUE(engine::test::pumpUntil([&] { return done.has_value(); }, 20));
    EXPECT_TRUE(*done);
    EXPECT_EQ(readFile(path), std::string(50, 'x'));
    ASSERT_FALSE(reports.empty());
    // With the total taken as 1, 50 bytes give 50 * 100 / 1 = 5000, so a progress display cannot
    // count on a ceiling of 100.
    EXPECT_EQ(reports.back(), std::make_pair(50, 5000));
}

TEST_F(PackageUpdaterTest, ADownloadAskedForDuringAnotherIsRefused) {
    initManager();
    setPack(200, netkit_test::makeZip((dir_ / "scratch.zip").string(), {{"a.txt", "a"}}));
    std::vector<std::string> order;
    std::optional<bool> first, second, third;
    // The slow route holds its reply back for 300 ms, which keeps this download running while the
    // next two are asked for.
    mgr()->updateRes(
        packageRecord(server_.url("/slow.zip")),
        [&](bool ok) {
        first = ok;
        order.push_back("first");
        },
        nullptr);
    // The flag is set before updateRes returns, so the requests that follow already see a download
    // in progress.
    EXPECT_TRUE(mgr()->isDownloading());
    mgr()->updateRes(
        packageRecord(server_.url("/pack.zip")),
        [&](bool ok) {
        second = ok;
        order.push_back("second");
        },
        nullptr);
    mgr()->download(
        (writable_ / "other.bin").string(), mgr()->getResInfo(), packageRecord(server_.url("/pack.zip")),
        [&](bool ok) {
        third = ok;
        order.push_back("third");
        },
        nullptr);
    // Tests that each optional holds a value, not that the value is true.
    ASSERT_TRUE(engine::test::pumpUntil([&] { return first && second && third; }, 20));
    // The refusals are reported without waiting for the running download, in the order they were
    // asked.
    EXPECT_EQ(order, (std::vector<std::string>{"second", "third", "first"}));
    EXPECT_TRUE(*first);
    EXPECT_FALSE(*second);
    EXPECT_FALSE(*third);
    EXPECT_EQ(readFile(target() / "a.txt"), "a");
    // A refused download must not create its target file.
    EXPECT_FALSE(fs::exists(writable_ / "other.bin"));
}

// Serves "/pack.apk" over https with a certificate the kit's transfers are told to trust.
class TrustedHttps {
public:
    // The certificate is written out and trusted before the server starts. The port is bound here,
    // ahead of the listening thread, so url() is valid as soon as construction ends; the wait
    // makes sure that the server is running before stop() can be called.
    TrustedHttps(const fs::path& folder, std::string body) : server_(identity_.cert, identity_.key) {
        const std::string pem = (folder / "trusted.pem").string();
        trusted_ = identity_.writeCertificate(pem);
        netkit::setTrustedCertificates(pem);
        server_.Get("/pack.apk", [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/vnd.android.package-archive");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    // Withdraws the trust, closes the client's connections, then stops the server and joins its
    // thread. A std::thread destroyed while still joinable would end the process.
    ~TrustedHttps() {
        netkit::setTrustedCertificates("");
        netkit_test::closeClientConnections();
        server_.stop();
        thread_.join();
    }
    bool trusted() const { return trusted_; }
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }

private:
    // Must stay ahead of server_, whose initializer uses its certificate and key.
    netkit_test::SelfSigned identity_;
    httplib::SSLServer server_;
    bool trusted_ = false;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(PackageUpdaterTest, AnAppPackageGoesToTheInstallerOnlyOverHttpsAsAnnounced) {
    // Records the calls meant for Java, so the test can look for the installer call without a
    // device.
    auto peer = std::make_shared<engine::InProcessJavaPeer>();
    engine::JavaPeer::install(peer);
    initManager();
    // Nine bytes, which is the size announced in the matching cases below.
    const std::string apk = "apk bytes";
    setPack(200, apk);
    TrustedHttps https(dir_, apk);
    ASSERT_TRUE(https.trusted());
    std::string upper = sha256Hex(apk);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* name;
        std::string url;
        int announced;
        std::string sha256;
        bool installs;
    };
    // Installing needs https and an announced size that matches. A digest is optional, but one
    // that is given must match in full, in either letter case: 63 of its 64 digits are refused.
    // The http case serves the same nine bytes, so it differs from the first in its scheme alone.
    const Case cases[] = {
        {"arrives", https.url("/pack.apk"), 9, "", true},
        {"arrives with its digest", https.url("/pack.apk"), 9, sha256Hex(apk), true},
        {"digest in capitals", https.url("/pack.apk"), 9, upper, true},
        {"digest differs", https.url("/pack.apk"), 9, sha256Hex("other bytes"), false},
        {"digest cut short", https.url("/pack.apk"), 9, sha256Hex(apk).substr(0, 63), false},
        {"size not announced", https.url("/pack.apk"), 0, "", false},
        {"size differs", https.url("/pack.apk"), 10, "", false},
        {"over http, even from this machine", server_.url("/pack.zip"), 9, "", false},
        {"refused", "https://127.0.0.1:" + std::to_string(netkit_test::closedPort()) + "/pack.apk", 9, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer->clear();
        // Removes the previous case's file, so that it cannot pass for this one's download.
        fs::remove(writable_ / "pack.apk");
        engine::test::LogCapture log;
        std::optional<bool> done;
        WeakVersionInfo record = packageRecord(c.url, c.announced);
        record.sha256 = c.sha256;
        mgr()->updatePackage(
            record, [&](bool ok) { done = ok; }, nullptr);
        if (c.installs) {
            // A success gives no callback, so the end of the download is awaited instead.
            ASSERT_TRUE(engine::test::pumpUntil([&] { return !mgr()->isDownloading(); }, 20));
            engine::test::runFrames(1);
            EXPECT_FALSE(done);  // the installer takes over
            EXPECT_EQ(readFile(writable_ / "pack.apk"), apk);
        } else {
            ASSERT_TRUE(engine::test::pumpUntil([&] { return done.has_value(); }, 20));
            EXPECT_FALSE(*done);
            // Either message will do, because some cases are turned away by a rule and others fail
            // in the transfer.
            EXPECT_TRUE(log.contains("refused") || log.contains("download failed")) << c.name;
        }
        auto texts = peer->texts(engine::InProcessJavaPeer::Kind::Async);
        ASSERT_FALSE(texts.empty());
        // The browser call with the package's URL comes first in every case, including those that
        // never reach the installer.
        EXPECT_NE(texts.front().find("openBrowser"), std::string::npos);
        EXPECT_NE(texts.front().find(c.url), std::string::npos);
        bool installed = false;
        for (const auto& t : texts) installed = installed || t.find("installPackage") != std::string::npos;
        EXPECT_EQ(installed, c.installs);
    }
    // Takes the recording peer out of its global slot, so later tests do not send their calls to
    // it.
    engine::JavaPeer::install(nullptr);
}

TEST_F(PackageUpdaterTest, AResourcePackageComesOverHttpsOrFromThisMachine) {
    struct Case {
        const char* url;
        bool fetched;
    };
    const Case cases[] = {
        {"https://updates.example/pack.zip", true},
        {"HTTPS://updates.example/pack.zip", true},
        {"http://127.0.0.1:8080/pack.zip", true},
        {"http://127.4.5.6/pack.zip", true},
        {"http://localhost/pack.zip", true},
        {"http://[::1]:9/pack.zip", true},
        {"http://updates.example/pack.zip", false},
        {"http://127.0.0.1.updates.example/pack.zip", false},
        {"http://127.0.0.1@updates.example/pack.zip", false},
        {"http://localhost.updates.example/pack.zip", false},
        {"ftp://127.0.0.1/pack.zip", false},
        {"file:///tmp/pack.zip", false},
        {"127.0.0.1/pack.zip", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(netkit::isHttpsOrLoopbackUrl(c.url), c.fetched);
    }

    initManager();
    writeFile(target() / "configures" / "old.json", "old");
    engine::test::LogCapture log;
    // Refused by its URL: the callback still reports false, and the manager is not left marked as
    // downloading.
    EXPECT_EQ(update(packageRecord("http://updates.example/pack.zip")), false);
    EXPECT_FALSE(mgr()->isDownloading());
    EXPECT_TRUE(log.contains("resource package refused"));
    EXPECT_EQ(readFile(target() / "configures" / "old.json"), "old");
    EXPECT_EQ(mgr()->getResInfo().versionCode, 7);
}

TEST_F(PackageUpdaterTest, TheRequestClientSendsThePackageVersionOnceLoaded) {
    registerNetkit();
    auto* client = WeakClient::getInstance();
    // Nothing creates this file, so the client starts without a table.
    const std::string noTable = (dir_ / "none.json").string();
    client->init(noTable);
    // The manager was reset in SetUp and has loaded no record yet, so the version is 0.
    EXPECT_EQ(client->getClientVersion(), 0);
    initManager();
    client->init(noTable);
    // This is the package record's version, 4, and not the resource record's 7.
    EXPECT_EQ(client->getClientVersion(), 4);
    // The source is static and would otherwise stay set for the tests that follow.
    WeakClient::setVersionSource(nullptr);
}

}  // namespace
