#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "config/Configures.h"
#include "tests/common/DownloadedTables.h"
#include "engine/Files.h"
#include "engine/TestHooks.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"
#include "tests/common/TestFolders.h"

// The packaged tables the build made, with a writable folder whose "updateRes/" is searched first,
// as on the phone after a resource update.
namespace {

namespace fs = std::filesystem;

const std::string kRes = std::string(WARELOFT_BINARY_DIR) + "/res";
constexpr int kDecoration = 301;      // a mall decoration of the packaged shop file
constexpr InfoKey kTextShown{10000};  // a text the code formats with one %lld
constexpr const char* kSetAside = "downloaded tables set aside";

using downloads::Edit;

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
        testfolders::remove(writable);
    }

public:
    fs::path downloaded(const std::string& file) const { return writable / "updateRes" / "configures" / file; }
    fs::path setAside(const std::string& file) const { return downloaded(file + ".refused"); }

    void download(const std::string& file, const std::string& text) { downloads::store(downloaded(""), file, text); }
    // The project's own file, edited, as an update would ship it.
    void downloadEdited(const std::string& file, const Edit& edit) {
        downloads::storeEdited(downloaded(""), std::string(WARELOFT_DATA_DIR) + "/configures", file, edit);
    }
    // A good shop file whose decoration 301 costs the given price.
    void downloadShop(int cost) {
        downloadEdited("config_shop.json", [cost](rapidjson::Document& doc) { doc["1"]["301"]["cost"].SetInt(cost); });
    }

    void launch() {
        Configures::clear();
        ASSERT_NO_THROW(Configures::initInfos());
        ASSERT_NO_THROW(Configures::init());
    }

    FasciaDecorateCfg* decoration() { return cfgAt(Configures::fasciaDecorates, kDecoration); }
    static int64_t packagedCost() {
        auto doc = Configures::parseConfigure("configures/config_shop.json");  // before any download
        return (*doc)["1"]["301"]["cost"].GetInt64();
    }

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
    downloadEdited("config_shop.json", [](rapidjson::Document& doc) {
        doc["1"]["301"]["cost"].SetInt(12345);
        doc["1"]["301"]["name"].SetString("Updated");
    });
    engine::test::LogCapture capture;
    EXPECT_TRUE(Configures::updateCacheData());
    EXPECT_FALSE(capture.contains(kSetAside));
    EXPECT_EQ(decoration(), held) << "re-read in place";
    EXPECT_EQ(held->cost, 12345);
    EXPECT_EQ(held->name, "Updated");
    EXPECT_TRUE(fs::exists(downloaded("config_shop.json")));

    // And the next launch uses it.
    launch();
    EXPECT_EQ(decoration()->cost, 12345);
    EXPECT_TRUE(fs::exists(downloaded("config_shop.json")));
}

// A download that does not load or does not check, whichever of its files is at fault, is refused
// whole while the game runs: the tables in use stay, every downloaded table is renamed aside, and
// the next launch reads the packaged ones.
TEST_F(DownloadedTablesTest, ABrokenDownloadIsRefusedWholeAndTheRelaunchReadsThePackagedSet) {
    std::vector<std::function<void()>> breakages;
    for (const std::string& broken : brokenShopFiles())
        breakages.push_back([this, broken] { download("config_shop.json", broken); });
    // A good shop file, but a resident table without the avatar the system table names.
    breakages.push_back([this] {
        downloadShop(999);
        downloadEdited("config_resident.json", [](rapidjson::Document& doc) { doc.RemoveMember("20001"); });
    });
    // Every file reads, but a text the code formats lost its conversion.
    breakages.push_back([this] {
        downloadShop(999);
        downloadEdited("config_info.json", [](rapidjson::Document& doc) { doc["10000"].SetString("no number"); });
    });
    const int64_t packaged = packagedCost();
    for (std::size_t i = 0; i < breakages.size(); ++i) {
        SCOPED_TRACE("breakage " + std::to_string(i));
        fs::remove_all(writable / "updateRes" / "configures");
        fs::create_directories(writable / "updateRes" / "configures");
        launch();
        FasciaDecorateCfg* held = decoration();
        // A good download first, so that the tables in use differ from the packaged ones.
        downloadShop(777);
        ASSERT_TRUE(Configures::updateCacheData());
        ASSERT_EQ(held->cost, 777);

        breakages[i]();
        downloadEdited("config_floor.json", [](rapidjson::Document&) {});  // sound itself, refused with the set
        engine::test::LogCapture capture;
        EXPECT_FALSE(Configures::updateCacheData());
        EXPECT_EQ(capture.count(kSetAside), 1u);
        EXPECT_EQ(decoration(), held);
        EXPECT_EQ(held->cost, 777) << "the tables in use stay as they were";
        for (const char* file : {"config_shop.json", "config_floor.json"}) {
            EXPECT_FALSE(fs::exists(downloaded(file))) << file;
            EXPECT_TRUE(fs::exists(setAside(file))) << file;
        }

        launch();
        EXPECT_EQ(decoration()->cost, packaged) << "the next launch reads the packaged set";
    }
}

// A broken download already in place at launch (the game ended before it could be refused) does
// not end the launch, whichever file the error arises in: the whole set is set aside, once, and the
// packaged set, texts included, is read.
TEST_F(DownloadedTablesTest, ABrokenDownloadFoundAtLaunchIsSetAsideWholeAndThePackagedSetLoads) {
    struct Case {
        const char* name;
        std::function<void(DownloadedTablesTest&)> download;
        const char* why;
    };
    auto edited = [](const char* file, Edit edit) {
        return [file, edit](DownloadedTablesTest& t) { t.downloadEdited(file, edit); };
    };
    const std::vector<Case> cases =
        {
            {"a shop file that is not JSON",
             [](DownloadedTablesTest& t) { t.download("config_shop.json", brokenShopFiles().front()); },
             "configures/config_shop.json"},
            {"a floor table that is not JSON",
             [](DownloadedTablesTest& t) { t.download("config_floor.json", "not json"); },
             "configures/config_floor.json"},
            // The error arises while the packaged system table is read.
            {"a resident table without a starting avatar",
             edited("config_resident.json", [](rapidjson::Document& doc) { doc.RemoveMember("20001"); }),
             "configures/config_system.json"},
            {"a system table naming a floor no table holds",
             edited("config_system.json", [](rapidjson::Document& doc) { doc["roughCfgId"].SetInt(12345); }),
             "configures/config_system.json roughCfgId"},
            {"a record named other than its id",
             edited(
                 "config_item.json",
                 [](rapidjson::Document& doc) {
        auto& first = doc.MemberBegin()->value;
        first["id"].SetInt(first["id"].GetInt() + 1000);
                 }),
             "record id"},
            {"a words pattern RE2 cannot take",
             edited("config_words.json", [](rapidjson::Document& doc) { doc["words"].SetString("(a)\\1"); }),
             "config_words.json at words"},
            {"elevator weights that no longer sum to 100",
             edited("config_elevator.json", [](rapidjson::Document& doc) { doc["1"]["p"][0].SetInt(99); }),
             "does not check: elevator tasks: row 0"},
            {"elevator weights whose sum passes the integer's range",
             edited("config_elevator.json", [](rapidjson::Document& doc) { doc["1"]["p"][0].SetInt(INT_MAX); }),
             "does not check: elevator tasks: row 0"},
            {"mineral weights whose sum passes the integer's range",
             edited(
                 "config_stone.json",
                 [](rapidjson::Document& doc) {
        doc["n1"]["p"].SetInt(INT_MAX);
        doc["n2"]["p"].SetInt(INT_MAX);
                 }),
             "does not check: minerals of kind 0: weights sum to "},
                            {"pit box weights whose sum passes the integer's range",
                             edited(
                                 "config_deep.json",
                                 [](rapidjson::Document& doc) {
        rapidjson::Value& box = doc["d0"]["box"];
        rapidjson::Value reward(box.MemberBegin()->value, doc.GetAllocator());
        box.AddMember("2147483647", reward, doc.GetAllocator());
                                 }),
                             "does not check: deep 0: box weights sum to "},
        {"a text the code formats without its conversion",
         edited("config_info.json", [](rapidjson::Document& doc) { doc["10000"].SetString("no number"); }),
         "does not check: text 10000"},
        };
    const int64_t packaged = packagedCost();
    Configures::initInfos();
    const std::string packagedText = cfgAt(Configures::infos, kTextShown);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(writable / "updateRes" / "configures");
        fs::create_directories(writable / "updateRes" / "configures");
        downloadShop(777);
        c.download(*this);
        download("config_res.json", R"({"versionCode": 7})");  // the updater's record is no table

        engine::test::LogCapture capture;
        launch();
        EXPECT_EQ(capture.count(kSetAside), 1u);
        for (const auto& line : capture.lines())
            if (line.text.find(kSetAside) != std::string::npos) {
                EXPECT_NE(line.text.find(c.why), std::string::npos) << line.text;
            }
        EXPECT_FALSE(fs::exists(downloaded("config_shop.json")));
        EXPECT_TRUE(fs::exists(setAside("config_shop.json")));
        EXPECT_TRUE(fs::exists(downloaded("config_res.json")));
        EXPECT_EQ(decoration()->cost, packaged) << "the packaged set is in use";
        EXPECT_EQ(cfgAt(Configures::infos, kTextShown), packagedText);
        EXPECT_TRUE(Configures::checkTables().empty());
    }
}

// The player's save was written at the save version of the packaged set: a downloaded system table
// naming another would have it refused as newer than the program, at once or once the packaged set
// is read again, and the game would not start.
TEST_F(DownloadedTablesTest, ASystemTableNamingAnotherSaveVersionIsSetAsideAtLaunch) {
    launch();
    const int packagedVersion = Configures::system->saveVersion;
    const int packagedSinew = Configures::system->employSinewMaxCount;
    ASSERT_GT(packagedVersion, 101);
    struct Case {
        const char* name;
        Edit edit;
        std::string why;
    };
    auto version = [](int v) { return [v](rapidjson::Document& doc) { doc["saveVersion"]["value"].SetInt(v); }; };
    const std::vector<Case> cases = {
        {"no save version", [](rapidjson::Document& doc) { doc.RemoveMember("saveVersion"); },
         "system: save version 100,"},
        {"a save version without its value", [](rapidjson::Document& doc) { doc["saveVersion"].SetObject(); },
         "system: save version 0,"},
        {"an older save version", version(packagedVersion - 1),
         "system: save version " + std::to_string(packagedVersion - 1) + ","},
        {"a newer save version", version(packagedVersion + 1),
         "system: save version " + std::to_string(packagedVersion + 1) + ","},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(writable / "updateRes" / "configures");
        downloadEdited("config_system.json", [&c](rapidjson::Document& doc) {
            c.edit(doc);
            doc["employSinewMaxCount"]["value"].SetInt(doc["employSinewMaxCount"]["value"].GetInt() + 1);
        });
        engine::test::LogCapture capture;
        launch();
        EXPECT_EQ(capture.count(kSetAside), 1u);
        EXPECT_EQ(capture.count(c.why), 1u);
        EXPECT_TRUE(fs::exists(setAside("config_system.json")));
        EXPECT_EQ(Configures::system->saveVersion, packagedVersion);
        EXPECT_EQ(Configures::system->employSinewMaxCount, packagedSinew) << "the packaged set is in use";
    }

    // The same download naming the program's save version is used.
    fs::remove_all(writable / "updateRes" / "configures");
    downloadEdited("config_system.json", [](rapidjson::Document& doc) {
        doc["employSinewMaxCount"]["value"].SetInt(doc["employSinewMaxCount"]["value"].GetInt() + 1);
    });
    engine::test::LogCapture capture;
    launch();
    EXPECT_EQ(capture.count(kSetAside), 0u);
    EXPECT_EQ(Configures::system->employSinewMaxCount, packagedSinew + 1);
    EXPECT_EQ(Configures::system->saveVersion, packagedVersion);
}

// What the tutorial shows of a step must be there: the part of the tower a step points at, named
// in its path's first level, and the style of its dialog. A step without either would end the
// game once the tutorial reaches it.
TEST_F(DownloadedTablesTest, ATutorialStepTheGuideCannotShowIsSetAsideAtLaunch) {
    struct Case {
        const char* name;
        Edit edit;
        const char* why;
    };
    auto fromLevelTwo = [](rapidjson::Document& doc) {
        auto& widget = doc["1"][1]["widget"];
        widget.AddMember("2", rapidjson::Value(widget["1"], doc.GetAllocator()), doc.GetAllocator());
        widget.RemoveMember("1");
    };
    const std::vector<Case> cases = {
        {"a step turned to the tower with no path", [](rapidjson::Document& doc) { doc["1"][0]["type"].SetInt(2); },
         "does not check: tutorial 1 step 1: no part of the tower"},
        {"a tower step whose path starts at level 2", fromLevelTwo,
         "does not check: tutorial 1 step 2: no part of the tower"},
        {"a dialog without its style", [](rapidjson::Document& doc) { doc["1"][0].RemoveMember("talktype"); },
         "does not check: tutorial 1 step 1: dialog style 0"},
        {"a dialog of a style the tutorial lacks", [](rapidjson::Document& doc) { doc["1"][1]["talktype"].SetInt(3); },
         "does not check: tutorial 1 step 2: dialog style 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(writable / "updateRes" / "configures");
        downloadEdited("config_guide.json", c.edit);
        engine::test::LogCapture capture;
        launch();
        EXPECT_EQ(capture.count(kSetAside), 1u);
        EXPECT_EQ(capture.count(c.why), 1u);
        EXPECT_TRUE(fs::exists(setAside("config_guide.json")));
        EXPECT_TRUE(Configures::checkTables().empty()) << "the packaged set is in use";
    }
}

// Texts are loaded at launch before the other tables: a downloaded text table that is read then
// and refused with its set later is replaced by the packaged texts in the same map, so a reader
// holding a text keeps a valid one.
TEST_F(DownloadedTablesTest, TextsReadBeforeTheSetIsRefusedAreReplacedInPlace) {
    Configures::initInfos();
    const std::string packagedText = cfgAt(Configures::infos, kTextShown);
    Configures::clear();
    downloadEdited("config_info.json", [](rapidjson::Document& doc) {
        doc["10000"].SetString("Downloaded %lld");
        doc.AddMember("99999", "only downloaded", doc.GetAllocator());
    });
    downloadEdited("config_resident.json", [](rapidjson::Document& doc) { doc.RemoveMember("20001"); });
    Configures::initInfos();
    const auto* texts = Configures::infos;
    const std::string& held = cfgAt(Configures::infos, kTextShown);
    ASSERT_EQ(held, "Downloaded %lld");
    ASSERT_NO_THROW(Configures::init());
    EXPECT_EQ(Configures::infos, texts);
    EXPECT_EQ(held, packagedText);
    EXPECT_FALSE(Configures::infos->count(InfoKey(99999)));

    // A downloaded text table that does not read at all is refused with its set at once.
    Configures::clear();
    fs::remove_all(writable / "updateRes" / "configures");
    fs::create_directories(writable / "updateRes" / "configures");
    download("config_info.json", "not json");
    downloadShop(777);
    engine::test::LogCapture capture;
    ASSERT_NO_THROW(Configures::initInfos());
    EXPECT_EQ(capture.count(kSetAside), 1u);
    EXPECT_EQ(cfgAt(Configures::infos, kTextShown), packagedText);
    EXPECT_TRUE(fs::exists(setAside("config_shop.json")));
}

// A packaged table that does not read still ends start-up: there is nothing to fall back on.
TEST_F(DownloadedTablesTest, ABrokenPackagedTableStillEscapes) {
    // Outside the writable folder, where a packaged copy lies.
    const fs::path root = writable.string() + "-res";
    fs::remove_all(root);
    const testfolders::ScopedFolder removed{root};
    fs::create_directories(root / "config_en");
    fs::copy(kRes + "/config_en/configures", root / "config_en" / "configures", fs::copy_options::recursive);
    const std::string bytes = JsonLoader::encipher("not json", kit::fileKey());
    ASSERT_TRUE(
        engine::Files::instance().writeText((root / "config_en" / "configures" / "config_shop.json").string(), bytes));
    engine::Files::instance().setResourceRoot(root.string());
    Configures::clear();
    EXPECT_THROW(Configures::init(), ConfigFileError);
    EXPECT_TRUE(fs::exists(root / "config_en" / "configures" / "config_shop.json"));
}

}  // namespace
