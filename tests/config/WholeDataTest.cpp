#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>

#include "TestJson.h"
#include "config/CfgJson.h"
#include "config/Configures.h"
#include "config/PlayWithFile.h"
#include "engine/Files.h"
#include "kit/JsonLoader.h"
#include "server/ResultCodes.h"

// Loads the packaged resource root the build made from data/ through the real loader and checks
// that every id one table names exists where it points, and that the texts the code shows exist
// with the printf conversions the code passes.
namespace {

namespace fs = std::filesystem;

const std::string kRes = std::string(WARELOFT_BINARY_DIR) + "/res";

class WholeData : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto& files = engine::Files::instance();
        savedRoot = files.resourceRoot();
        savedPaths = files.searchPaths();
        files.setResourceRoot(kRes);
        files.setSearchPaths({"config_en/"});
        Configures::clear();
        try {
            Configures::initInfos();
            Configures::init();
        } catch (const std::exception& e) {
            loadError = std::string(e.what()) + " in " + Configures::lastLoadingFile();
        }
    }
    static void TearDownTestSuite() {
        Configures::clear();
        engine::Files::instance().setResourceRoot(savedRoot);
        engine::Files::instance().setSearchPaths(savedPaths);
    }
    void SetUp() override { ASSERT_TRUE(loadError.empty()) << loadError; }

    static Configures::DocumentPtr file(const std::string& name) {
        return Configures::parseConfigure("configures/" + name);
    }

    static inline std::string savedRoot;
    static inline std::vector<std::string> savedPaths;
    static inline std::string loadError;
};

std::vector<std::string> conversions(const std::string& text) { return Configures::printfConversions(text); }

TEST_F(WholeData, EveryDataFileIsPackaged) {
    std::set<std::string> sources, packaged;
    for (const auto& e : fs::directory_iterator(std::string(WARELOFT_DATA_DIR) + "/configures"))
        sources.insert(e.path().filename());
    for (const auto& e : fs::directory_iterator(kRes + "/config_en/configures")) packaged.insert(e.path().filename());
    EXPECT_EQ(sources, packaged);
    for (const auto& name : sources) EXPECT_TRUE(file(name)) << name << " does not decipher to JSON";
}

// A Chinese file replaces the English one whole on a Chinese device, so it must hold every member,
// and every text the same printf conversions.
TEST_F(WholeData, ChineseFilesMatchTheEnglishOnes) {
    const fs::path zh = fs::path(WARELOFT_DATA_DIR) / "config_zh" / "configures";
    if (!fs::exists(zh)) GTEST_SKIP() << "no Chinese texts";
    auto& files = engine::Files::instance();
    for (const auto& e : fs::directory_iterator(zh)) {
        const std::string name = "configures/" + e.path().filename().string();
        files.setSearchPaths({"config_zh/"});
        auto chinese = Configures::parseConfigure(name);
        files.setSearchPaths({"config_en/"});
        auto english = Configures::parseConfigure(name);
        ASSERT_TRUE(chinese) << name;
        ASSERT_TRUE(english) << name << " has no English original";
        for (const auto& m : english->GetObject()) {
            ASSERT_TRUE(chinese->HasMember(m.name)) << name << ": " << m.name.GetString();
            const auto& c = (*chinese)[m.name];
            if (m.value.IsString() && c.IsString()) {
                EXPECT_EQ(conversions(c.GetString()), conversions(m.value.GetString()))
                    << name << ": " << m.name.GetString();
            }
        }
    }
}

// The checks a downloaded set must pass before it is used: the packaged set passes them too.
TEST_F(WholeData, TheTablesPassTheChecksOfADownloadedSet) {
    const std::vector<std::string> problems = Configures::checkTables();
    for (const std::string& p : problems) ADD_FAILURE() << p;
}

// The name check's pattern compiles under RE2, refuses what it is meant to, and never a drawn name
// (the checks include that).
TEST_F(WholeData, TheWordsPatternCompilesUnderRe2) {
    EXPECT_EQ(Configures::sensitiveWordsError(*Configures::sensitiveWords), "");
    EXPECT_TRUE(Configures::matchesSensitiveWords("the admin"));
    EXPECT_FALSE(Configures::matchesSensitiveWords("Ada Lovelace"));
}

TEST_F(WholeData, ServerCodesCoverEveryCodeTheServerSends) {
    for (const auto& code : wareloft::server::kResultCodes)
        EXPECT_TRUE(Configures::serverCodes->count(code.code)) << "code " << code.code;
    for (int code : {200, 505, 511, 512}) EXPECT_TRUE(Configures::serverCodes->count(code)) << code;
}

// Every design a floor can take, the mall's included, has its tower pictures: a frame in the
// bottom sheet (what the rough, decorating, warehouse and VIP floors draw), a name frame in the top
// sheet, and for shops and houses the picture file their floor view loads and the name their box
// shows as its title.
TEST_F(WholeData, EveryDesignHasAFloorPictureAndANameFrame) {
    const std::string floors = kRes + "/img_en/floors/";
    auto sheet = [&](const char* name) {
        std::ifstream in(floors + name);
        std::stringstream text;
        text << in.rdbuf();
        return json(text.str());
    };
    const auto bottom = sheet("floor_bottom_batch.plist"), top = sheet("floor_top_batch.plist");
    ASSERT_TRUE(bottom->IsObject() && bottom->HasMember("frames"));
    ASSERT_TRUE(top->IsObject() && top->HasMember("frames"));
    for (const auto& [id, f] : *Configures::floors) {
        const std::string picture = "floor_" + std::to_string(id) + ".png";
        EXPECT_TRUE((*bottom)["frames"].HasMember(picture.c_str())) << id << ": " << picture;
        const std::string name = "floor_name_" + std::to_string(id) + ".png";
        EXPECT_TRUE((*top)["frames"].HasMember(name.c_str())) << id << ": " << name;
        if (f->kind == 1 || f->kind == 2) {
            EXPECT_TRUE(fs::exists(floors + picture)) << id << ": " << picture;
            const std::string title = "floor_box_name/floor_box_name_" + std::to_string(id) + ".png";
            EXPECT_TRUE(fs::exists(kRes + "/img_en/" + title)) << id << ": " << title;
        }
    }
}

TEST_F(WholeData, FilesOutsideTheTables) {
    auto service = file("config_service.json");
    ASSERT_TRUE(service);
    std::set<std::string> modules;
    for (const auto& url : (*service)["release"].GetObject())
        for (const auto& m : url.value.GetArray()) modules.insert(m.GetString());
    for (const char* m : {"auth", "user", "friends", "compensate", "gift", "mining"})
        EXPECT_TRUE(modules.count(m)) << m;

    for (const char* name : {"config_package.json", "config_res.json"}) {
        auto v = file(name);
        ASSERT_TRUE(v) << name;
        EXPECT_TRUE((*v)["versionCode"].IsInt());
        EXPECT_EQ(conversions((*v)["checkURL"]["release"].GetString()), (std::vector<std::string>{"d", "d", "s", "d"}));
    }
}

// Each file of the set read alone over the packaged tables, as it is, edited so that the set no
// longer checks, and as no JSON: the tables in use are the same ones afterwards, their records
// untouched, and what the file made is gone (the sanitizers' leak check sees it). Only a set that
// checks is handed over for use, with the file's own tables standing in.
TEST_F(WholeData, OneFileReadOverTheTablesInUseLeavesThemAsTheyWere) {
    auto inUse = [] {
        return std::vector<const void*>{Configures::floors,         Configures::fasciaFloors,   Configures::decorates,
                                        Configures::residents,      Configures::achievements,   Configures::infos,
                                        Configures::sensitiveWords, Configures::mineralCfgs[0], Configures::system,
                                        Configures::items,          Configures::exhibitions};
    };
    const auto before = inUse();
    const int weights[2] = {Configures::mineralTotalWeight[0], Configures::mineralTotalWeight[1]};
    const std::string floorName = Configures::floors->begin()->second->name;
    std::string replaced, text;
    Configures::setDocumentSource([&](const std::string& name) -> Configures::DocumentPtr {
        if (name != replaced || text.empty()) return Configures::parseConfigure(name);
        auto doc = std::make_unique<rapidjson::Document>();
        doc->Parse(text.c_str());
        return doc->HasParseError() ? nullptr : std::move(doc);
    });
    struct Case {
        const char* file;
        // "" reads the packaged file.
        const char* text;
        bool problems;
        bool throws;
        // Inside the call for a set that checks: the name words match "zzz".
        bool zzzInUse = false;
    };
    const Case cases[] = {
        {"configures/config_floor.json", "", false, false},
        {"configures/config_shop.json", "", false, false},
        {"configures/config_achievement.json", "", false, false},
        {"configures/config_stone.json", "", false, false},
        {"configures/config_info.json", "", false, false},
        {"configures/config_words.json", "", false, false},
        {"configures/config_default.json", "", false, false},
        {"configures/config_words.json", R"({"words": ".*zzz.*"})", false, false, true},
        {"configures/config_item.json", R"({"1": {"id": 1, "effect": 99, "time": 1}})", true, false},
        {"configures/config_recruit.json", R"({"1": {"id": 2}})", false, true},
        {"configures/config_shop.json", "[1, 2]", false, true},
        {"configures/config_task.json", "{", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.text);
        replaced = c.file;
        text = c.text;
        std::vector<std::string> problems;
        bool threw = false;
        int used = 0;
        bool zzz = false;
        std::vector<const void*> during;
        try {
            problems = Configures::checkWithFile(c.file, [&] {
                ++used;
                zzz = Configures::matchesSensitiveWords("zzz");
                during = inUse();
            });
        } catch (const std::out_of_range&) {
            threw = true;
        } catch (const ConfigFileError&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws);
        EXPECT_EQ(used, c.problems || c.throws ? 0 : 1);
        EXPECT_EQ(zzz, c.zzzInUse);
        if (used && std::string(c.file) == "configures/config_floor.json") {
            EXPECT_NE(during[0], before[0]) << "the file's own floor table stands in";
        }
        EXPECT_EQ(!problems.empty(), c.problems) << (problems.empty() ? "" : problems.front());
        EXPECT_EQ(inUse(), before);
        EXPECT_EQ(Configures::mineralTotalWeight[0], weights[0]);
        EXPECT_EQ(Configures::mineralTotalWeight[1], weights[1]);
        EXPECT_EQ(Configures::floors->begin()->second->name, floorName);
        EXPECT_TRUE(Configures::matchesSensitiveWords("admin")) << "the words in use";
        EXPECT_FALSE(Configures::matchesSensitiveWords("zzz"));
    }
    Configures::setDocumentSource({});
    EXPECT_TRUE(Configures::checkTables().empty());
}

void setNumbers(rapidjson::Value& v, int to) {
    if (v.IsInt()) v.SetInt(to);
    else if (v.IsArray())
        for (auto& e : v.GetArray()) setNumbers(e, to);
    else if (v.IsObject())
        for (auto& m : v.GetObject()) setNumbers(m.value, to);
}

void setFirstRecordsNumbers(rapidjson::Document& d, int to) {
    if (d.IsObject() && d.MemberCount() > 0) setNumbers(d.MemberBegin()->value, to);
}

// Every file of the set changed so that links break, into its tables (a record others name gone)
// and out of them (a record naming what no table holds), read alone over the packaged tables: the
// verdict, found by the checks that read what the file changed, is the one every check gives on the
// set loaded whole with that file in it.
TEST_F(WholeData, OneChangedFileHasTheVerdictOfTheWholeSetWithIt) {
    using Edit = void (*)(rapidjson::Document&);
    struct Case {
        const char* what;
        Edit edit;
    };
    static const Case edits[] =
        {
            {"as packaged", [](rapidjson::Document&) {}},
            {"without its first record",
             [](rapidjson::Document& d) {
        if (d.IsObject() && d.MemberCount() > 0) d.RemoveMember(d.MemberBegin());
             }},
            {"without its last record",
             [](rapidjson::Document& d) {
        if (d.IsObject() && d.MemberCount() > 0) d.RemoveMember(d.MemberEnd() - 1);
             }},
                      {"its first record naming what no table holds",
                       [](rapidjson::Document& d) { setFirstRecordsNumbers(d, 987654); }},
                      {"its first record's numbers nought",
                       [](rapidjson::Document& d) { setFirstRecordsNumbers(d, 0); }},
                      {"its first record's numbers the largest integer",
                       [](rapidjson::Document& d) { setFirstRecordsNumbers(d, std::numeric_limits<int>::max()); }},
                      {"every industry the largest integer",
                       [](rapidjson::Document& d) {
        if (!d.IsObject()) return;
        for (auto& record : d.GetObject())
            if (record.value.IsObject() && record.value.HasMember("industry"))
                record.value["industry"].SetInt(std::numeric_limits<int>::max());
                       }},
        {"with no records",
         [](rapidjson::Document& d) {
        if (d.IsObject()) d.RemoveAllMembers();
         }},
        {"every text of it formatting a number",
         [](rapidjson::Document& d) {
        std::function<void(rapidjson::Value&)> format = [&format, &d](rapidjson::Value& v) {
            if (v.IsString()) v.SetString((std::string(v.GetString()) + " %d").c_str(), d.GetAllocator());
            else if (v.IsArray())
                for (auto& e : v.GetArray()) format(e);
            else if (v.IsObject())
                for (auto& m : v.GetObject()) format(m.value);
        };
        format(d);
         }},
        };
    struct Verdict {
        bool threw = false;
        std::vector<std::string> problems;
        bool operator==(const Verdict&) const = default;
    };
    std::string replaced;
    Edit edit = nullptr;
    Configures::setDocumentSource([&](const std::string& name) {
        Configures::DocumentPtr doc = Configures::parseConfigure(name);
        if (doc && name == replaced) edit(*doc);
        return doc;
    });
    auto each = [&](const std::function<Verdict()>& verdictOf) {
        std::vector<Verdict> out;
        for (const std::string& file : Configures::setFiles())
            for (const Case& c : edits) {
                replaced = file;
                edit = c.edit;
                try {
                    out.push_back(verdictOf());
                } catch (const std::exception&) {
                    out.push_back({true, {}});
                }
            }
        replaced.clear();
        return out;
    };
    const std::vector<Verdict> alone = each([&] { return Verdict{false, Configures::checkWithFile(replaced)}; });
    const std::vector<Verdict> whole = each([] {
        Configures::clear();
        Configures::initInfos();
        Configures::init();
        return Verdict{false, Configures::checkTables()};
    });
    Configures::setDocumentSource({});
    Configures::clear();
    Configures::initInfos();
    Configures::init();
    ASSERT_EQ(alone.size(), whole.size());
    std::size_t refused = 0;
    for (std::size_t i = 0; i < alone.size(); ++i) {
        const std::size_t perFile = std::size(edits);
        EXPECT_EQ(alone[i], whole[i]) << Configures::setFiles()[i / perFile] << " " << edits[i % perFile].what << ": "
                                      << (alone[i].problems.empty() ? "" : alone[i].problems.front()) << " / "
                                      << (whole[i].problems.empty() ? "" : whole[i].problems.front());
        refused += whole[i].threw || !whole[i].problems.empty();
    }
    // Most edits break the set: the comparison is not one of empty verdicts.
    EXPECT_GT(refused, alone.size() / 2);
    EXPECT_TRUE(Configures::checkTables().empty());
}

}  // namespace
