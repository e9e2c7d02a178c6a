/*
 * Runs the updater against files placed on a test host and checks the version that results, the
 * files unpacked and the events a listener hears. A test first calls versions(), which writes the
 * packaged version file and the stored settings and has the version manager read them; checked()
 * then asks the host and waits for a state, and runUpdate() fetches and unpacks what the check
 * listed. That order matters, because the check compares the host's answer with the version the
 * manager holds. The manager, settings, file paths and HTTP client are shared by the whole
 * process, so SetUp and TearDown reset or redirect them around each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileHost.h"
#include "ZipMaker.h"
#include "engine/Files.h"
#include "engine/Settings.h"
#include "engine/TestHooks.h"
#include "kit/MarketChannelConfMgr.h"
#include "netkit/QDHttpClient.h"
#include "netkit/Updater.h"
#include "netkit/VersionManager.h"
#include "tests/common/TestFolders.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk. A missing file reads as an empty string, so
// comparing with non-empty text also proves that the file exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An ofstream does not create folders, hence the first step. An existing file is overwritten,
// which lets a loop write version.json anew for each case.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Copies the values out during the call, so that assertions made later do not depend on the
// updater's info and progress objects still being there.
class Recorder : public UpdaterListener {
public:
    void onVersionStateNotify(Updater*, VersionUpdateInfo* info) override { states.push_back(info->state); }
    void onProgressNotify(Updater*, UpdateProgress* progress) override {
        progressStates.push_back(progress->state);
        last = *progress;
    }
    std::vector<int> states;
    std::vector<int> progressStates;
    UpdateProgress last;
};

class VersionUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        // The process id separates test programs running side by side and the counter separates
        // tests within one: process 812 uses wareloft-versions-812-0, then
        // wareloft-versions-812-1.
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("wareloft-versions-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        writable_ = dir_ / "w";
        res_ = dir_ / "res";
        fs::create_directories(writable_);
        fs::create_directories(res_);
        auto& files = engine::Files::instance();
        // The paths are set before the settings restart, so the restart already happens with this
        // test's writable folder in force.
        files.setWritablePath(writable_.string());
        files.setSearchPaths({res_.string() + "/"});
        engine::test::restartSettings();
        QD::MarketChannelConfMgr::getInstance()->clear();
    }
    void TearDown() override {
        // Pending requests are drained and two more frames run before the client is destroyed, so
        // callbacks still queued find it alive. The search path is emptied before the folder it
        // names is removed.
        EXPECT_TRUE(engine::test::pumpUntil([] { return QDHttpClient::pendingCount() == 0; }, 10));
        engine::test::runFrames(2);
        QDHttpClient::destroyInstance();
        engine::Files::instance().setSearchPaths({});
        testfolders::remove(dir_);
    }

    // Packaged (app, res) and, when given, the stored version; then the manager reads them.
    void versions(Version packaged, std::optional<Version> stored = std::nullopt) {
        writeFile(res_ / "version.json", "{\"appVersion\":" + std::to_string(packaged.app) +
                                             ",\"resVersion\":" + std::to_string(packaged.res) + "}");
        auto& settings = engine::Settings::instance();
        // Nothing stored is written as -1 and not just left out, because an earlier case of the
        // same test may have stored a real version.
        settings.setInt("appVersion", stored ? stored->app : -1);
        settings.setInt("resVersion", stored ? stored->res : -1);
        // The name is relative and is found through the search path set in SetUp; the file and
        // both settings must be written by now.
        VersionManager::getInstance()->init("version.json");
    }

    std::unique_ptr<Updater> updater() {
        // The caller owns the updater. Its listener is a fixture member and so outlives an updater
        // held in a test's local variable.
        std::unique_ptr<Updater> u(Updater::createInstance(host_.base(), "res_update", 5));
        u->setListener(&recorder_);
        return u;
    }

    std::unique_ptr<Updater> checked() {
        auto u = updater();
        u->checkVersionState();
        // The wait ends as soon as the recorder holds a state. A test that checks twice must clear
        // the states in between, or this returns at once on the old one.
        EXPECT_TRUE(engine::test::pumpUntil([this] { return !recorder_.states.empty(); }, 10));
        return u;
    }

    bool runUpdate(Updater& u) {
        u.performUpdate();
        // Relies on the order of the state values: FAILED lies above COMPLETE, so both end the
        // wait. True therefore means finished, not succeeded, and the caller still has to look at
        // the state.
        return engine::test::pumpUntil([&u] { return u.getProgress().state >= UpdateProgress::COMPLETE; }, 10);
    }

    std::string zip(const std::vector<std::pair<std::string, std::string>>& entries) {
        // One scratch name serves for all archives of a test, since makeZip returns the bytes and
        // deletes the file.
        return netkit_test::makeZip((dir_ / "scratch.zip").string(), entries);
    }

    fs::path dir_, writable_, res_;
    netkit_test::FileHost host_;
    Recorder recorder_;
};

TEST_F(VersionUpdaterTest, TheNewerOfPackagedAndStoredVersionHolds) {
    struct Case {
        const char* name;
        Version packaged;
        std::optional<Version> stored;
        Version expected;
        bool rawTaken;
    };
    // The app number decides before the res number: a stored {4, 0} beats a packaged {3, 9}
    // although 9 is above 0. On a tie the stored version holds, so isRawTaken() is true just where
    // the packaged one is strictly newer or nothing is stored.
    const Case cases[] = {
        {"stored res newer", {3, 5}, Version{3, 7}, {3, 7}, false},
        {"stored equal", {3, 7}, Version{3, 7}, {3, 7}, false},
        {"packaged app newer", {4, 0}, Version{3, 7}, {4, 0}, true},
        {"stored app newer", {3, 9}, Version{4, 0}, {4, 0}, false},
        {"nothing stored", {2, 9}, std::nullopt, {2, 9}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        versions(c.packaged, c.stored);
        auto* vm = VersionManager::getInstance();
        EXPECT_EQ(vm->getVersion(), c.expected);
        EXPECT_EQ(vm->isRawTaken(), c.rawTaken);
        EXPECT_EQ(vm->readUpVersion(), c.expected);
    }
    // Without a buildv file the build is -1. The later init() picks up 123 despite the line break
    // after it and despite the malformed version file, which itself reads as {0, 0}.
    EXPECT_EQ(VersionManager::getInstance()->getBuild(), -1);
    writeFile(res_ / "buildv", "123\n");
    writeFile(res_ / "broken.json", "{oops");
    VersionManager::getInstance()->init("broken.json");
    EXPECT_EQ(VersionManager::getInstance()->getBuild(), 123);
    EXPECT_EQ(VersionManager::getInstance()->readVersionFile((res_ / "broken.json").string()), (Version{0, 0}));
}

TEST_F(VersionUpdaterTest, CheckerAsksForTheListOnlyWhenSomethingIsNewer) {
    versions({2, 9});
    host_.put("/dev/meta/latest.json", R"({"app":2,"res":9})");
    auto up = checked();
    ASSERT_EQ(recorder_.states, std::vector<int>{VersionUpdateInfo::UP_TO_DATE});
    EXPECT_FALSE(up->getUpdateInfo()->needUpdate());
    // The exact list of requests shows that list.json was not fetched when latest.json names the
    // version already held.
    EXPECT_EQ(host_.asked(), std::vector<std::string>{"/dev/meta/latest.json"});

    recorder_.states.clear();
    host_.put("/dev/meta/latest.json", R"({"app":2,"res":10})");
    // Out of order on purpose, with an entry that is not newer than 9 and one that is no object.
    // What remains is sorted to 10, 11, 12; 10 has no url and gets the one built from the host's
    // base, while 12 keeps its own. App 2 equals the held app, so the state is NEW_RES.
    host_.put("/dev/meta/list.json",
              R"({"app":{"ver":2,"url":"http://x/app"},"res":[{"ver":12,"s":5,"url":"http://x/12.zip"},
                 {"ver":10},{"ver":11,"s":7},{"ver":9},"junk"]})");
    up = checked();
    ASSERT_EQ(recorder_.states, std::vector<int>{VersionUpdateInfo::NEW_RES});
    const auto* info = up->getUpdateInfo();
    ASSERT_EQ(info->downloads.size(), 3u);
    EXPECT_EQ(info->downloads[0].version, 10);
    EXPECT_EQ(info->downloads[0].url, host_.base() + "/dev/data/res-10.zip");
    EXPECT_EQ(info->downloads[1].size, 7);
    EXPECT_EQ(info->downloads[2].url, "http://x/12.zip");
    EXPECT_EQ(info->resVersion, 12);
    EXPECT_EQ(up->getProgress().packageCount, 3);

    recorder_.states.clear();
    // App 3 is above the held 2 and takes precedence, although resource version 12 is newer too.
    host_.put("/dev/meta/list.json", R"({"app":{"ver":3,"url":"http://x/app"},"res":[{"ver":12}]})");
    up = checked();
    ASSERT_EQ(recorder_.states, std::vector<int>{VersionUpdateInfo::NEW_APP});
    EXPECT_EQ(up->getUpdateInfo()->appVersion, 3);
    EXPECT_EQ(up->getUpdateInfo()->url, "http://x/app");

    // Text that is not JSON and valid JSON that is not an object must both end in FAILED.
    for (const char* bad : {"not json", "[1]"}) {
        SCOPED_TRACE(bad);
        recorder_.states.clear();
        host_.put("/dev/meta/latest.json", bad);
        up = checked();
        EXPECT_EQ(recorder_.states, std::vector<int>{VersionUpdateInfo::FAILED});
    }
}

TEST_F(VersionUpdaterTest, PackagesAreUnpackedInOrderOverTheTarget) {
    versions({2, 9});
    const std::string ten = zip({{"a.txt", "10"}, {"sub/", ""}, {"sub/b.txt", "10"}});
    host_.put("/dev/meta/latest.json", R"({"app":2,"res":11})");
    // Version 11 is listed first, yet 10 must be unpacked first: both hold sub/b.txt, which reads
    // "11" at the end only in that order. Only 10 announces a size, its true one.
    host_.put("/dev/meta/list.json", R"({"res":[{"ver":11},{"ver":10,"s":)" + std::to_string(ten.size()) + "}]}");
    host_.put("/dev/data/res-10.zip", ten);
    host_.put("/dev/data/res-11.zip", zip({{"sub/", ""}, {"sub/b.txt", "11"}}));
    // Present before the update, this file shows that packages are laid over the folder and do not
    // replace it.
    writeFile(writable_ / "res_update" / "keep.txt", "kept");
    auto up = checked();
    ASSERT_TRUE(runUpdate(*up));
    EXPECT_EQ(up->getProgress().state, UpdateProgress::COMPLETE) << up->getProgress().message;
    const fs::path target = writable_ / "res_update";
    EXPECT_EQ(up->getTargetFolder(), target.string() + "/");
    EXPECT_EQ(readFile(target / "a.txt"), "10");
    EXPECT_EQ(readFile(target / "sub" / "b.txt"), "11");
    EXPECT_EQ(readFile(target / "keep.txt"), "kept");
    EXPECT_EQ(VersionManager::getInstance()->getVersion(), (Version{2, 11}));
    EXPECT_EQ(VersionManager::getInstance()->readUpVersion(), (Version{2, 11}));
    EXPECT_FALSE(fs::exists(writable_ / "updater" / "download" / "10.zip"));
    EXPECT_FALSE(fs::exists(writable_ / "updater" / "download" / "11.zip"));
    EXPECT_EQ(recorder_.progressStates.front(), UpdateProgress::DOWNLOADING);
    EXPECT_EQ(recorder_.progressStates.back(), UpdateProgress::COMPLETE);
    EXPECT_EQ(up->getProgress().currentIndex, 2);
}

TEST_F(VersionUpdaterTest, AFailedPackageLeavesTheTargetAsItWas) {
    const std::string good = zip({{"a.txt", "10"}});
    const std::string bad = zip({{"b.txt", "11"}});
    struct Case {
        const char* name;
        std::string second;
        int status;
        int listedSize;
        const char* message;
    };
    // The first package is good in each case, so its a.txt must not reach the target when the
    // second fails. A listed size of 0 is not compared, or the truncated archive would report a
    // size mismatch. Cutting an archive in half loses the directory at its end.
    const Case cases[] = {
        {"missing", bad, 404, 0, "network error!"},
        {"truncated", bad.substr(0, bad.size() / 2), 200, 0, "uncompress error!"},
        {"size differs", bad, 200, static_cast<int>(bad.size()) - 1, "package size mismatch"},
        {"unsafe name", zip({{"../../escape.txt", "x"}}), 200, 0, "uncompress error!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, and a state left from the previous case would end the wait
        // in checked() too early.
        recorder_ = Recorder();
        versions({2, 9});
        host_.put("/dev/meta/latest.json", R"({"app":2,"res":11})");
        host_.put("/dev/meta/list.json", R"({"res":[{"ver":10},{"ver":11,"s":)" + std::to_string(c.listedSize) + "}]}");
        host_.put("/dev/data/res-10.zip", good);
        host_.put("/dev/data/res-11.zip", c.second, c.status);
        writeFile(writable_ / "res_update" / "keep.txt", "kept");
        auto up = checked();
        ASSERT_TRUE(runUpdate(*up));
        EXPECT_EQ(up->getProgress().state, UpdateProgress::FAILED);
        EXPECT_EQ(up->getProgress().message, c.message);
        EXPECT_EQ(readFile(writable_ / "res_update" / "keep.txt"), "kept");
        EXPECT_FALSE(fs::exists(writable_ / "res_update" / "a.txt"));
        EXPECT_FALSE(fs::exists(writable_ / "escape.txt"));
        EXPECT_FALSE(fs::exists(writable_ / "updater" / "download" / "10.zip"));
        EXPECT_EQ(VersionManager::getInstance()->getVersion(), (Version{2, 9}));
    }
}

TEST_F(VersionUpdaterTest, AnEmptyListCompletesWithoutLoweringTheVersion) {
    versions({2, 9});
    host_.put("/dev/meta/latest.json", R"({"app":2,"res":10})");
    // The host promises 10 but lists only 9, which is not newer than the held version, so nothing
    // is left to download and resVersion stays 0. Completing must not write that 0 over the 9.
    host_.put("/dev/meta/list.json", R"({"res":[{"ver":9}]})");
    auto up = checked();
    EXPECT_EQ(up->getUpdateInfo()->resVersion, 0);
    ASSERT_TRUE(runUpdate(*up));
    EXPECT_EQ(up->getProgress().state, UpdateProgress::COMPLETE);
    EXPECT_EQ(VersionManager::getInstance()->getVersion(), (Version{2, 9}));
}

TEST_F(VersionUpdaterTest, ProgressIsReportedOnlyWhenItChanges) {
    auto up = updater();
    // Calls the observer directly, with no host involved. The repeated 10 of 100 raises no event,
    // so three calls give two.
    up->getObserver()->traceDownloadProgress(100, 10);
    up->getObserver()->traceDownloadProgress(100, 10);
    up->getObserver()->traceDownloadProgress(100, 20);
    EXPECT_EQ(recorder_.progressStates.size(), 2u);
    EXPECT_EQ(recorder_.last.bytesReceived, 20);
}

TEST_F(VersionUpdaterTest, AnUpdaterGoneBeforeItsAnswerHearsNothing) {
    versions({2, 9});
    host_.put("/dev/meta/latest.json", R"({"app":2,"res":9})");
    auto up = updater();
    up->checkVersionState();
    // The updater goes while its request is under way. The client is then pumped until nothing is
    // pending, so the answer has had its chance to arrive; a delivered one would have left a state
    // in the recorder.
    up.reset();
    EXPECT_TRUE(engine::test::pumpUntil([] { return QDHttpClient::pendingCount() == 0; }, 10));
    engine::test::runFrames(2);
    EXPECT_TRUE(recorder_.states.empty());
}

}  // namespace
