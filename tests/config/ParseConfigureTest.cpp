/*
 * Writes small JSON tables into a temporary resource tree and checks what
 * Configures::parseConfigure and initInfos make of them. Good tables go through JsonLoader::store,
 * damaged ones are written byte for byte, and both are then looked up by a relative path through
 * the search paths of engine::Files. That object and the tables in Configures are shared by the
 * whole process, so the fixture saves and restores the first and clears the second around each
 * test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "TestJson.h"
#include "config/Configures.h"
#include "engine/Files.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"
#include "tests/common/TestFolders.h"

namespace {

namespace fs = std::filesystem;

// A resource root of its own with both language folders, so the search order decides.
class ParseConfigureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders; a leftover folder under the same id is removed first.
        root = fs::temp_directory_path() / ("wareloft_config_parse_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "config_en" / "configures");
        fs::create_directories(root / "config_zh" / "configures");
        auto& files = engine::Files::instance();
        // Must be read before setResourceRoot below, or TearDown would put back the temporary
        // root.
        savedRoot = files.resourceRoot();
        savedPaths = files.searchPaths();
        files.setResourceRoot(root.string());
    }
    void TearDown() override {
        auto& files = engine::Files::instance();
        files.setResourceRoot(savedRoot);
        files.setSearchPaths(savedPaths);
        Configures::clear();
        testfolders::remove(root);
    }
    // A failed ASSERT_TRUE here leaves only this helper; the calling test is marked failed but
    // runs on.
    void store(const std::string& folder, const std::string& name, const std::string& text) {
        auto doc = json(text);
        bool written = false;
        JsonLoader::store(*doc, (root / folder / "configures" / name).string(), &written);
        ASSERT_TRUE(written);
    }
    void raw(const std::string& folder, const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(engine::Files::instance().writeText((root / folder / "configures" / name).string(), bytes));
    }

    fs::path root;
    std::string savedRoot;
    std::vector<std::string> savedPaths;
};

TEST_F(ParseConfigureTest, ReadsStoredFilesAndGivesNothingForMissingOnes) {
    engine::Files::instance().setSearchPaths({"config_en/"});
    store("config_en", "config_a.json", R"({"1": {"id": 1}, "text": "caf\u00e9"})");
    auto doc = Configures::parseConfigure("configures/config_a.json");
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["1"]["id"].GetInt(), 1);
    EXPECT_STREQ((*doc)["text"].GetString(), "caf\xC3\xA9");
    EXPECT_FALSE(Configures::parseConfigure("configures/config_missing.json"));
}

TEST_F(ParseConfigureTest, DamagedFilesGiveNothing) {
    engine::Files::instance().setSearchPaths({"config_en/"});
    // With the loader's own key, a case enciphered below fails for its content; only otherkey.json
    // fails for its key.
    const std::string key(kit::fileKey());
    // In huge.json, 1 followed by 200 sevens is about 1.8e200; times 1e222 that is about 1.8e422,
    // beyond a double's limit of about 1.8e308.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.json", ""},
        {"short.json", std::string(15, 'x')},
        {"plain.json", std::string("{\"a\": 1}       ")},  // 16 bytes that are not ciphertext
        {"notjson.json", JsonLoader::encipher("this is not json", key)},
        {"twovalues.json", JsonLoader::encipher("{} {}", key)},
        {"otherkey.json", JsonLoader::encipher("{\"a\": 1}", "0123456789abcdef")},
        // A downloaded table is outside input: nesting that would exhaust a recursive parser's
        // stack, and a number that reads as infinity and could never be written back.
        {"deep.json",
         JsonLoader::encipher("{\"a\": " + std::string(1000000, '[') + std::string(1000000, ']') + "}", key)},
        {"huge.json", JsonLoader::encipher("{\"a\": 1" + std::string(200, '7') + "e222}", key)},
    };
    for (const auto& c : cases) {
        raw("config_en", c.name, c.bytes);
        EXPECT_FALSE(Configures::parseConfigure(std::string("configures/") + c.name)) << c.name;
    }
}

TEST_F(ParseConfigureTest, TheFirstLanguageFolderHoldingAFileWins) {
    store("config_zh", "config_info.json", R"({"10048": "zh", "10049": "zh only"})");
    store("config_en", "config_info.json", R"({"10048": "en"})");
    store("config_en", "config_codes.json", R"({"505": "en"})");
    struct Case {
        std::vector<std::string> order;
        const char* text;
    } cases[] = {
        {{"config_zh/", "config_en/"}, "zh"},
        {{"config_en/", "config_zh/"}, "en"},
    };
    for (const auto& c : cases) {
        engine::Files::instance().setSearchPaths(c.order);
        // Empties the shared tables, so the second order is not judged by texts loaded under the
        // first.
        Configures::clear();
        Configures::initInfos();
        EXPECT_EQ(cfgAt(Configures::infos, InfoKey(10048)), c.text);
        // A file only one folder holds comes from that folder in either order.
        auto codes = Configures::parseConfigure("configures/config_codes.json");
        ASSERT_TRUE(codes);
        EXPECT_STREQ((*codes)["505"].GetString(), "en");
    }
}

}  // namespace
