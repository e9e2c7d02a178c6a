/*
 * Runs the mall's resource update end to end against a loopback HTTP server. SetUp serves a check
 * and a package from the fixture's members, stores two enciphered records that point back at that
 * server and starts the mall. The test then sets the answers for each case, runs update() and
 * looks at the record the package manager holds. The request handlers read the members that the
 * test changes, so both sides take the mutex.
 */
#include <filesystem>
#include <mutex>
#include <string>

#include "CommerceFixture.h"
#include "engine/Files.h"
#include "engine/TestHooks.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"
#include "kit/MarketChannelConfMgr.h"
#include "netkit/WeakPackageManger.h"
#include "tests/common/DownloadedTables.h"
#include "tests/netkit/LoopbackServer.h"
#include "tests/netkit/clients/ZipMaker.h"

namespace fs = std::filesystem;

using netkit_test::sha256Hex;

namespace {

// The address goes into the JSON unescaped, so it must hold no quote or backslash.
std::string recordJson(const char* name, int code, const std::string& checkUrl) {
    return std::string("{\"versionName\":\"") + name + "\",\"versionCode\":" + std::to_string(code) +
           ",\"checkURL\":{\"release\":\"" + checkUrl + "\"}}";
}

// The mall's resource update against an update server on this machine, its package records in the
// resource root and the update folder searched first, as the game has them.
class MallUpdateTest : public CommerceFixture {
protected:
    void SetUp() override {
        CommerceFixture::SetUp();
        // These managers are singletons that outlive a test, so what an earlier one left is
        // dropped before the mall reads the records.
        QD::MarketChannelConfMgr::getInstance()->clear();
        WeakPackageManger::getInstance()->resetForTest();
        server.http().Get("/check", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            res.status = checkStatus;
            res.set_content(checkReply, "application/json");
        });
        server.http().Get("/pack.zip", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            res.status = packStatus;
            res.set_content(pack, "application/zip");
        });
        server.start();
        // Stored before init(), which reads them. The codes differ, 4 and 7, so the 7 asserted
        // below can only be the resource record's.
        downloads::store(fs::path(root) / "configures", "config_package.json",
                         recordJson("packaged", 4, checkTemplate()));
        downloads::store(fs::path(root) / "configures", "config_res.json", recordJson("packaged", 7, checkTemplate()));
        auto& files = engine::Files::instance();
        std::vector<std::string> paths = files.searchPaths();
        // First in the order, so an updated file is found ahead of the one of the same name in the
        // root.
        paths.insert(paths.begin(), writable + "updateRes/");
        files.setSearchPaths(paths);
        Controllers::mall->init([](int) {});
        ASSERT_EQ(packages().getResInfo().versionCode, 7) << "the mall's start-up reads the records";
    }
    void TearDown() override {
        // The workers end first, then frames run for anything they left to the main thread; a
        // reset before that could be undone by late work.
        EXPECT_TRUE(WeakPackageManger::waitForWorkers(20));
        engine::test::runFrames(2);
        WeakPackageManger::getInstance()->resetForTest();
        QD::MarketChannelConfMgr::getInstance()->clear();
        CommerceFixture::TearDown();
    }

    static WeakPackageManger& packages() { return *WeakPackageManger::getInstance(); }
    std::string checkTemplate() const { return server.url("/check") + "?pkg=%d&res=%d&channel=%s&platform=%d"; }

    // The check answers a resource record 8 whose package is this archive.
    void offer(const std::string& zip) {
        // Size and hash come from the very bytes served, and reply and archive change under one
        // lock.
        std::lock_guard<std::mutex> lock(mutex);
        checkReply = std::string("{\"versionName\":\"offered\",\"versionCode\":8,\"downloadURL\":\"") +
                     server.url("/pack.zip") + "\",\"packageSize\":" + std::to_string(zip.size()) + ",\"sha256\":\"" +
                     sha256Hex(zip) + "\"}";
        pack = zip;
    }

    // Runs the update to the mall's call-back; how many times it called back.
    int update() {
        int calls = 0;
        Controllers::mall->updateRes([&calls] { ++calls; });
        EXPECT_TRUE(engine::test::pumpUntil([&] { return calls > 0; }, 20));
        // Stopping at the first call would miss a second one, so the workers finish and two more
        // frames run before the count is returned.
        EXPECT_TRUE(WeakPackageManger::waitForWorkers(20));
        engine::test::runFrames(2);
        return calls;
    }

    netkit_test::LoopbackServer server;
    std::mutex mutex;
    int checkStatus = 200;
    std::string checkReply = "{}";
    int packStatus = 200;
    std::string pack;
};

}  // namespace

// Whatever the check and the download come to, the mall calls back once; only a package swapped in
// has the records read again, from the package itself.
TEST_F(MallUpdateTest, TheUpdateAlwaysCallsBackOnceAndRereadsTheRecordsOnlyAfterASwap) {
    // The name tells the sources apart: the check's answer also says 8 but is named "offered", so
    // "from the package" shows that the archive's own file was read.
    const std::string zip = netkit_test::makeZip(
        writable + "scratch.zip",
        {{"configures/", ""},
         {"configures/config_res.json",
          JsonLoader::encipher(recordJson("from the package", 8, checkTemplate()), kit::fileKey())}});
    ASSERT_FALSE(zip.empty());
    struct Case {
        const char* name;
        int checkStatus;
        bool offered;
        int packStatus;
        const char* recordAfter;
        int codeAfter;
    };
    // The cases share one fixture, so the swap comes last: the first two expect the record still
    // at 7.
    const Case cases[] = {
        {"the check finds nothing", 404, false, 200, "packaged", 7},
        {"the package does not arrive", 200, true, 404, "packaged", 7},
        {"the package is swapped in", 200, true, 200, "from the package", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The block releases the mutex before offer() locks it again; std::mutex is not
            // recursive, and the handlers need it during update().
            std::lock_guard<std::mutex> lock(mutex);
            checkStatus = c.checkStatus;
            packStatus = c.packStatus;
        }
        if (c.offered) offer(zip);
        EXPECT_EQ(update(), 1);
        EXPECT_EQ(packages().getResInfo().versionName, c.recordAfter);
        EXPECT_EQ(packages().getResInfo().versionCode, c.codeAfter);
    }
    EXPECT_TRUE(fs::exists(fs::path(writable) / "updateRes" / "configures" / "config_res.json"));
}
