#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/Configures.h"
#include "engine/Files.h"
#include "engine/TestHooks.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"

// The packaged tables the build made, with a writable folder whose "updateRes/" is searched first,
// as on the phone after a resource update.
namespace {

namespace fs = std::filesystem;

const std::string kRes = std::string(WARELOFT_BINARY_DIR) + "/res";
constexpr int kDecoration = 301;  // a mall decoration of the packaged shop file

class DownloadedTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& files = engine::Files::instance();
        savedRoot = files.resourceRoot();
        savedPaths = files.searchPaths();
        savedWritable = files.writablePath();
        writable = fs::temp_directory_path() / ("wareloft_downloaded_" + std::to_string(::getpid()));
        fs::remove_all(writable);
        fs::create_directories(writable / "updateRes" / "configures");
        files.setResourceRoot(kRes);
        files.setWritablePath(writable.string());
        files.setSearchPaths({(writable / "updateRes").string() + "/", "config_en/"});
        Configures::clear();
    }
    void TearDown() override {
        Configures::clear();
        auto& files = engine::Files::instance();
        files.setResourceRoot(savedRoot);
        files.setSearchPaths(savedPaths);
        files.setWritablePath(savedWritable);
        fs::remove_all(writable);
    }

    fs::path downloaded() const { return writable / "updateRes" / "configures" / "config_shop.json"; }
    fs::path setAside() const { return writable / "updateRes" / "configures" / "config_shop.json.refused"; }

    void download(const std::string& text) {
        const std::string bytes = JsonLoader::encipher(text, {kit::kFileKey, kit::kFileKeyBytes});
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(engine::Files::instance().writeText(downloaded().string(), bytes));
    }

    void launch() {
        Configures::clear();
        ASSERT_NO_THROW(Configures::init());
    }

    FasciaDecorateCfg* decoration() { return cfgAt(Configures::fasciaDecorates, kDecoration); }

    fs::path writable;
    std::string savedRoot;
    std::string savedWritable;
    std::vector<std::string> savedPaths;
};

// What a broken download may look like: not enciphered, not JSON, nested past the limit, holding a
// number beyond a double, or not an object.
std::vector<std::string> brokenShopFiles() {
    return {"{\"1\": {\"301\": {\"cost\": 5}", "[1, 2]",
            "{\"1\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
            "{\"1\": {\"301\": {\"cost\": 1" + std::string(200, '9') + "e222}}}"};
}

TEST_F(DownloadedTablesTest, AGoodDownloadIsMergedIntoTheRecordsInUse) {
    launch();
    FasciaDecorateCfg* held = decoration();
    download(R"({"1": {"301": {"cost": 12345, "name": "Updated"}}})");
    EXPECT_TRUE(Configures::updateCacheData());
    EXPECT_EQ(decoration(), held) << "re-read in place";
    EXPECT_EQ(held->cost, 12345);
    EXPECT_EQ(held->name, "Updated");
    EXPECT_TRUE(fs::exists(downloaded()));
}

TEST_F(DownloadedTablesTest, ABrokenDownloadIsRefusedSetAsideAndTheRelaunchReadsThePackagedCopy) {
    for (const std::string& broken : brokenShopFiles()) {
        SCOPED_TRACE(broken.substr(0, 30));
        launch();
        FasciaDecorateCfg* held = decoration();
        const FasciaDecorateCfg packaged = *held;
        // A good download first, so that the tables in use differ from the packaged ones.
        download(R"({"1": {"301": {"cost": 777, "name": "In use"}}})");
        ASSERT_TRUE(Configures::updateCacheData());

        download(broken);
        engine::test::LogCapture capture;
        EXPECT_FALSE(Configures::updateCacheData());
        EXPECT_EQ(capture.count("shop tables not updated"), 1u);
        EXPECT_EQ(decoration(), held);
        EXPECT_EQ(held->cost, 777) << "the tables in use stay as they were";
        EXPECT_EQ(held->name, "In use");
        EXPECT_FALSE(fs::exists(downloaded()));
        EXPECT_TRUE(fs::exists(setAside()));

        launch();
        EXPECT_EQ(decoration()->cost, packaged.cost) << "the next launch reads the packaged copy";
        EXPECT_EQ(decoration()->name, packaged.name);
    }
}

// A broken download already in place at launch (the game ended before it could be refused) does
// not end every launch: it is set aside and the packaged copy is read.
TEST_F(DownloadedTablesTest, ABrokenDownloadFoundAtLaunchIsSetAsideAndTheGameStarts) {
    launch();
    const FasciaDecorateCfg packaged = *decoration();
    const std::string broken = brokenShopFiles().front();
    download(broken);
    launch();
    EXPECT_EQ(decoration()->cost, packaged.cost);
    EXPECT_FALSE(fs::exists(downloaded()));
    EXPECT_TRUE(fs::exists(setAside()));

    // Any other downloaded table likewise.
    const std::string bytes = JsonLoader::encipher("not json", {kit::kFileKey, kit::kFileKeyBytes});
    const fs::path floors = writable / "updateRes" / "configures" / "config_floor.json";
    ASSERT_TRUE(engine::Files::instance().writeText(floors.string(), bytes));
    launch();
    EXPECT_FALSE(fs::exists(floors));
    EXPECT_FALSE(Configures::floors->empty());

    // One that parses but names what no table holds, too; the texts loaded before stay.
    const fs::path system = writable / "updateRes" / "configures" / "config_system.json";
    ASSERT_TRUE(engine::Files::instance().writeText(
        system.string(), JsonLoader::encipher(R"({"roughCfgId": 12345})", {kit::kFileKey, kit::kFileKeyBytes})));
    Configures::clear();
    Configures::initInfos();
    const auto* texts = Configures::infos;
    engine::test::LogCapture capture;
    ASSERT_NO_THROW(Configures::init());
    EXPECT_TRUE(capture.contains("config_system.json does not read; set aside"));
    EXPECT_FALSE(fs::exists(system));
    EXPECT_EQ(Configures::infos, texts);
    EXPECT_NE(Configures::system, nullptr);
    EXPECT_NE(Configures::system->roughCfgId, nullptr);
}

// A packaged table that does not read still ends start-up: there is nothing to fall back on.
TEST_F(DownloadedTablesTest, ABrokenPackagedTableStillEscapes) {
    // Outside the writable folder, where a packaged copy lies.
    const fs::path root = writable.string() + "-res";
    fs::remove_all(root);
    fs::create_directories(root / "config_en");
    fs::copy(kRes + "/config_en/configures", root / "config_en" / "configures", fs::copy_options::recursive);
    const std::string bytes = JsonLoader::encipher("not json", {kit::kFileKey, kit::kFileKeyBytes});
    ASSERT_TRUE(engine::Files::instance().writeText((root / "config_en" / "configures" / "config_shop.json").string(),
                                                    bytes));
    engine::Files::instance().setResourceRoot(root.string());
    Configures::clear();
    EXPECT_THROW(Configures::init(), ConfigFileError);
    EXPECT_TRUE(fs::exists(root / "config_en" / "configures" / "config_shop.json"));
    fs::remove_all(root);
}

}  // namespace
