#include "PrintfText.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "TestJson.h"
#include "config/CfgJson.h"
#include "config/Configures.h"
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

    static bool resourceOrProp(int64_t id) {
        return Configures::stuffs->count(static_cast<int>(id)) || Configures::prop->count(static_cast<int>(id));
    }

    static void checkReward(const RewardCfg& r, const std::string& where) {
        switch (r.type) {
        case 0:
        case 4:
            EXPECT_TRUE(resourceOrProp(r.cfgid) || (r.cfgid == 9999 && where.rfind("deep", 0) == 0))
                << where << ": reward id " << r.cfgid;
            break;
        case 2: EXPECT_TRUE(Configures::residents->count(static_cast<int>(r.cfgid))) << where << ": resident " << r.cfgid; break;
        case 3:
            EXPECT_FALSE(r.decorationMap().empty()) << where;
            for (const auto& [id, n] : r.decorationMap()) EXPECT_TRUE(Configures::decorates->count(id)) << where << ": decoration " << id;
            break;
        default: ADD_FAILURE() << where << ": reward type " << r.type;
        }
        EXPECT_GT(r.count, 0) << where;
    }

    static inline std::string savedRoot;
    static inline std::vector<std::string> savedPaths;
    static inline std::string loadError;
};

// The printf conversions of a text, in order ("lld", "d", "s", "f" ...); "%%" is not one.
std::vector<std::string> conversions(const std::string& text) {
    const std::regex& conversion = printfConversion();
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it) {
        if ((*it)[2] == "%") continue;
        out.push_back((*it)[1].str() + (*it)[2].str());
    }
    return out;
}

TEST_F(WholeData, EveryDataFileIsPackaged) {
    std::set<std::string> sources, packaged;
    for (const auto& e : fs::directory_iterator(std::string(WARELOFT_DATA_DIR) + "/configures")) sources.insert(e.path().filename());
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
                EXPECT_EQ(conversions(c.GetString()), conversions(m.value.GetString())) << name << ": " << m.name.GetString();
            }
        }
    }
}

TEST_F(WholeData, TextsTheCodeShowsExistWithTheirConversions) {
    using C = std::vector<std::string>;
    const std::map<int, C> formats = {
        {10000, {"lld"}}, {10043, {"lld", "lld", "f"}}, {10055, {"lld"}}, {10062, {"d"}}, {10070, {"d", "s"}},
        {10083, {"d"}},   {10086, {"d"}},                {12000, {"d", "s"}}, {21206, {"lld"}}, {21210, {"f"}},
    };
    std::vector<int> ids;
    for (int id = 10000; id <= 10006; ++id) ids.push_back(id);
    for (int id = 10008; id <= 10022; ++id) ids.push_back(id);
    for (int id = 10025; id <= 10031; ++id) ids.push_back(id);
    for (int id = 10033; id <= 10046; ++id) ids.push_back(id);
    for (int id : {10048, 10049, 10050}) ids.push_back(id);
    for (int id = 10054; id <= 10070; ++id) ids.push_back(id);
    for (int id : {10072, 10080, 10081, 10083, 10084, 10085, 10086, 10099, 11100}) ids.push_back(id);
    for (int id = 12000; id <= 12007; ++id) ids.push_back(id);
    for (int id : {20001, 21201, 21202, 21203, 21204, 21205, 21206, 21210, 30003}) ids.push_back(id);
    for (int industry = 1; industry <= 5; ++industry) ids.push_back(21000 + industry);  // industry names
    ids.erase(std::remove(ids.begin(), ids.end(), 10002), ids.end());
    ids.erase(std::remove(ids.begin(), ids.end(), 10007), ids.end());
    for (int id : ids) {
        auto it = Configures::infos->find(InfoKey(id));
        if (it == Configures::infos->end()) {
            ADD_FAILURE() << "text " << id << " missing";
            continue;
        }
        EXPECT_FALSE(it->second.empty()) << id;
        auto f = formats.find(id);
        EXPECT_EQ(conversions(it->second), f == formats.end() ? C{} : f->second) << "text " << id << ": " << it->second;
    }
    // The avatar box and others show floor and industry names: every industry in use has one.
    for (const auto& [id, floor] : *Configures::floors)
        if (floor->kind == 1 || floor->kind == 2) {
            EXPECT_TRUE(Configures::infos->count(InfoKey(21000 + floor->industry))) << id;
        }
}

TEST_F(WholeData, ServerCodesCoverEveryCodeTheServerSends) {
    for (const auto& code : wareloft::server::kResultCodes)
        EXPECT_TRUE(Configures::serverCodes->count(code.code)) << "code " << code.code;
    for (int code : {200, 505, 511, 512}) EXPECT_TRUE(Configures::serverCodes->count(code)) << code;
    for (const auto& [code, text] : *Configures::serverCodes) EXPECT_TRUE(conversions(text).empty()) << code;
}

TEST_F(WholeData, FloorsOfEveryKind) {
    std::set<int> kinds;
    for (const auto& [id, f] : *Configures::floors) {
        EXPECT_EQ(f->id, id);
        kinds.insert(f->kind);
        EXPECT_TRUE(Configures::stuffs->count(f->cost_type)) << id;
        if (f->kind == 1) {
            ASSERT_GE(f->goods.size(), 2u) << id;
            EXPECT_EQ(f->goods.size(), f->time.size()) << id;
            EXPECT_EQ(f->goods.size(), f->gold.size()) << id;
            EXPECT_EQ(f->cost.size(), f->goods.size() - 2) << id << ": one upgrade price per level above 1";
            EXPECT_GE(f->industry, 1);
            EXPECT_LE(f->industry, 4);
            for (int p : f->exhibition) EXPECT_TRUE(Configures::prop->count(p)) << id << ": exhibition " << p;
        }
        if (f->kind == 2 || f->kind == 7) {
            EXPECT_GT(f->capacity_init, 0) << id;
            EXPECT_FALSE(f->cost.empty()) << id;
        }
    }
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 4, 5, 6, 7}));
    EXPECT_EQ(Configures::system->roughCfgId->kind, 4);
    EXPECT_EQ(Configures::system->decoratingFloorCfgId->kind, 5);
    EXPECT_EQ(Configures::system->warehouseCfgId->kind, 6);
    EXPECT_EQ(Configures::system->vipRoomCfgId->kind, 7);
    EXPECT_FALSE(Configures::fasciaFloors->empty());
    for (const auto& [id, f] : *Configures::fasciaFloors) {
        EXPECT_EQ(cfgAt(Configures::floors, id), f) << id << ": a mall design has a key of its own";
        EXPECT_EQ(f->id, id);
    }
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

TEST_F(WholeData, StagesAndPricesReachDozensOfFloors) {
    int expected = 0;
    for (const auto& [k, b] : *Configures::building) {
        EXPECT_EQ(k, expected++) << "stages are keyed by the count of finished floors, from 0";
        EXPECT_TRUE(cfgRateUsable(b->exchange_gold) && cfgRateUsable(b->exchange_goods)) << k;
        EXPECT_TRUE(cfgRateUsable(b->completion) && cfgRateUsable(b->hurry)) << k;
        EXPECT_GT(b->time, 0);
        EXPECT_GT(b->recruit, 0);
    }
    EXPECT_GE(expected, 40);
    expected = 0;
    int64_t last = 0;
    for (const auto& [k, p] : *Configures::buildNewFloor) {
        EXPECT_EQ(k, expected++);
        EXPECT_GT(p->gold, last) << k;
        last = p->gold;
    }
    EXPECT_GE(expected, 40);
    EXPECT_EQ(Configures::building->rbegin()->second->next, nullptr);
    EXPECT_EQ(Configures::building->begin()->second->prev, nullptr);
}

TEST_F(WholeData, ResidentsDecorationsAndHiring) {
    int drawable = 0;
    for (const auto& [id, r] : *Configures::residents) {
        EXPECT_EQ(r->id, id);
        EXPECT_TRUE(r->sex == 1 || r->sex == 2) << id;
        EXPECT_GE(r->level, 1);
        EXPECT_LE(r->level, 6);
        if (r->dream_job) {
            EXPECT_EQ(cfgAt(Configures::floors, r->dream_job)->kind, 1) << id;
        }
        EXPECT_LE(r->buyer, Configures::system->residentMaxLevel) << id;
        EXPECT_LE(r->seller, Configures::system->residentMaxLevel) << id;
        drawable += r->random;
    }
    EXPECT_GE(drawable, 20);
    for (const auto& [id, d] : *Configures::decorates) {
        EXPECT_TRUE(d->sex == 1 || d->sex == 2) << id;
        EXPECT_GE(d->effect, 0);
        EXPECT_LE(d->effect, 5) << id;
        EXPECT_GE(d->type, 1);
        EXPECT_LE(d->type, 5) << id;
        for (const auto& [bone, skin] : d->dress) EXPECT_LT(bone, 7) << id << ": bone types run 0 to 6";
    }
    for (int type = 1; type <= 3; ++type) {
        const EmployCfg* e = cfgAt(Configures::employs, EmployType(type));
        int sum = 0;
        for (int p : e->probability) sum += p;
        EXPECT_EQ(sum, 1000) << "hiring type " << type;
        EXPECT_TRUE(Configures::stuffs->count(e->cost_type));
        EXPECT_TRUE(Configures::system->employResidentCount.count(EmployType(type)));
    }
    for (int gender : {1, 2}) {
        const auto& avatars = Configures::system->userInitResidentIds.at(GenderType(gender));
        ASSERT_FALSE(avatars.empty()) << gender;
        for (const auto* a : avatars) {
            EXPECT_EQ(a->resident->sex, gender);
            for (const auto& [type, d] : a->decorations) {
                EXPECT_EQ(d->type, type) << "an avatar wears each decoration in its own slot";
                EXPECT_EQ(d->sex, gender);
            }
        }
    }
    for (const auto& [id, r] : *Configures::fasciaResidents) EXPECT_GT(r->cost, 0) << id;
    for (const auto& [id, d] : *Configures::fasciaDecorates) EXPECT_GT(d->cost, 0) << id;
    ASSERT_FALSE(Configures::userNames->firstname.empty());
    ASSERT_FALSE(Configures::userNames->secondname.empty());
    for (const auto& a : Configures::userNames->firstname)
        for (const auto& b : Configures::userNames->secondname)
            EXPECT_FALSE(Configures::matchesSensitiveWords(a + b)) << "a random name is refused: " << a + b;
    EXPECT_TRUE(Configures::matchesSensitiveWords("the admin"));
    for (int type = 1; type <= 10; ++type)
        EXPECT_FALSE(cfgAt(Configures::residentTalk->talks, ResidentTalkType(type))->empty()) << type;
}

TEST_F(WholeData, WarehouseCooperationAndElevator) {
    int level = 1;
    for (const auto& [k, w] : *Configures::warehouses) {
        EXPECT_EQ(k, level++);
        EXPECT_GT(w->income, 0);
        for (const auto& [id, n] : w->stuff) EXPECT_TRUE(Configures::stuffs->count(id)) << "warehouse " << k;
        if (w->next) {
            EXPECT_FALSE(w->stuff.empty()) << "level " << k << " can be upgraded";
        }
    }
    std::set<FloorCfg*> cooperating;
    for (const auto& [k, g] : *Configures::shopCooperations) {
        EXPECT_GE(g->floor_coop.size(), 2u) << k;
        EXPECT_GT(g->buff, 0);
        for (FloorCfg* f : g->floor_coop) {
            EXPECT_EQ(f->kind, 1) << "group " << k;
            cooperating.insert(f);
        }
    }
    for (const auto& [id, f] : *Configures::floors)
        if (f->kind == 1) {
            EXPECT_TRUE(cooperating.count(f)) << "shop " << id << " belongs to no group";
        }

    // Every row of the weights sums to 100 and the last row forces a VIP guest, which starts the row
    // count again, so a run of visitors never walks off the end.
    std::size_t rows = 0;
    for (const auto& [t, task] : *Configures::elevatorTasks) {
        if (!rows) rows = task->p.size();
        EXPECT_EQ(task->p.size(), rows) << t;
        EXPECT_TRUE(Configures::system->elevatorTaskResidentCfgIds.count(t)) << t;
        EXPECT_TRUE(Configures::system->elevatorTaskDelaySecondSection.count(t)) << t;
    }
    ASSERT_GT(rows, 0u);
    for (std::size_t n = 0; n < rows; ++n) {
        int sum = 0;
        for (const auto& [t, task] : *Configures::elevatorTasks) sum += task->p[n];
        EXPECT_EQ(sum, 100) << "row " << n;
    }
    for (const auto& [t, task] : *Configures::elevatorTasks)
        if (t <= 3) {
            EXPECT_EQ(task->p.back(), 0) << t;
        }
    for (int t = 1; t <= 6; ++t) EXPECT_TRUE(Configures::elevatorTasks->count(ElevatorTaskType(t))) << t;
    for (const auto& [t, range] : Configures::system->elevatorTaskDelaySecondSection) EXPECT_LE(range.first, range.second);
    level = 1;
    for (const auto& [k, e] : *Configures::elevator) EXPECT_EQ(k, level++);
    for (int t = 1; t <= 5; ++t) {
        const ElevatorAdsEffectCfg* e = cfgAt(Configures::elevatorAdsEffect, ElevatorTaskAdsEffectType(t));
        EXPECT_TRUE(Configures::adsPoint->count(e->adsID)) << t;
        EXPECT_FALSE(e->condition.empty()) << t;
    }
    EXPECT_GT(cfgAt(Configures::adsPoint, 101)->arg, 0) << "the elevator's diamond ad grants diamonds";
    for (int point : {101, 102, 103, 104, 116, 201}) EXPECT_TRUE(Configures::adsPoint->count(point)) << point;
}

TEST_F(WholeData, AchievementsTasksAndTemplates) {
    const std::set<int> events = {10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 86, 87};
    std::set<int> seenEvents, rewardTypes;
    bool achievements = false, tasks = false;
    for (const auto& [group, chain] : *Configures::achievements) {
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const AchievementCfg* a = chain[i];
            (a->group == 0 ? achievements : tasks) = true;
            EXPECT_EQ(a->next, i + 1 < chain.size() ? chain[i + 1] : nullptr);
            EXPECT_FALSE(a->condition.empty()) << a->cfgid;
            EXPECT_FALSE(a->reward.empty()) << a->cfgid;
            for (const auto* c : a->condition) {
                EXPECT_TRUE(events.count(c->type)) << a->cfgid << ": event " << c->type;
                seenEvents.insert(c->type);
                // Floor events report a floor configuration id, the warehouse its level, the rest deltas.
                const std::set<int> kinds = (c->type == 10 || c->type == 20 || c->type == 87) ? std::set<int>{3}
                                            : c->type == 35                                  ? std::set<int>{4}
                                                                                             : std::set<int>{1, 2};
                EXPECT_TRUE(kinds.count(c->conditiontype)) << a->cfgid << ": event " << c->type << " kind " << c->conditiontype;
                EXPECT_TRUE(conversions(c->des).empty()) << a->cfgid << ": shown as configured: " << c->des;
                if (c->type == 10 || c->type == 20 || c->type == 87) {
                    const int kind = cfgAt(Configures::floors, c->condition)->kind;
                    EXPECT_TRUE(kind == 1 || (c->type == 10 && kind == 2)) << a->cfgid << ": floor kind " << kind;
                }
                // The boxes show a target as a count: never an id of a floor, decoration or resident.
                const int shown = c->shownTarget();
                EXPECT_GT(shown, 0) << a->cfgid;
                EXPECT_FALSE(Configures::floors->count(shown) || Configures::decorates->count(shown) ||
                             Configures::residents->count(shown))
                    << a->cfgid << ": " << c->des << " shows the id " << shown << " as its target";
            }
            for (const auto* r : a->reward) {
                checkReward(*r, "achievement " + std::to_string(a->cfgid));
                rewardTypes.insert(r->type);
            }
        }
    }
    EXPECT_TRUE(achievements);
    EXPECT_TRUE(tasks);
    EXPECT_EQ(seenEvents, events) << "every event can be counted";
    ASSERT_FALSE(Configures::achievementTemplates->empty());
    for (const auto* t : *Configures::achievementTemplates) {
        EXPECT_LE(t->unlock, 10);
        for (const auto* c : t->condition) {
            EXPECT_NE(c->type, 10) << "a template counting decorations is never usable";
            if (c->type == 20) {
                EXPECT_EQ(conversions(c->des), std::vector<std::string>{"s"}) << c->des;
            } else {
                EXPECT_EQ(c->param.size(), 2u) << t->cfgid;
                EXPECT_EQ(conversions(c->des), std::vector<std::string>{"d"}) << c->des;
            }
        }
        for (const auto* r : t->reward) {
            checkReward(*r, "template");
            if (r->type == 0) {
                EXPECT_EQ(r->param.size(), 2u) << t->cfgid;
            }
        }
    }
    for (const auto& [day, d] : *Configures::dailyReward) {
        EXPECT_FALSE(d->rewards.empty());
        for (const auto* r : d->rewards) {
            checkReward(*r, "daily");
            rewardTypes.insert(r->type);
        }
    }
    int day = 1;
    for (const auto& [k, d] : *Configures::dailyReward) EXPECT_EQ(k, day++);
    const IAPCfg* iap = Configures::iap;
    ASSERT_TRUE(iap->novice);
    for (const auto* r : iap->novice->reward) {
        checkReward(*r, "novice");
        rewardTypes.insert(r->type);
    }
    EXPECT_EQ(rewardTypes, (std::set<int>{0, 2, 3, 4})) << "every reward type is granted somewhere";
}

TEST_F(WholeData, PurchasesAndSlots) {
    const IAPCfg* iap = Configures::iap;
    ASSERT_FALSE(iap->diamond.empty()) << "the catalogue of channel " << Configures::purchaseChannel();
    for (const auto& [id, p] : iap->diamond) {
        ASSERT_FALSE(p->reward.empty());
        EXPECT_EQ(p->reward[0]->cfgid, 3001) << id;
        EXPECT_FALSE(p->code.empty());
        EXPECT_FALSE(p->priceText.empty());
    }
    for (const auto& [id, n] : iap->addition) EXPECT_TRUE(iap->diamond.count(id)) << id;
    ASSERT_FALSE(iap->free.empty());
    for (const auto& [id, p] : iap->free) {
        EXPECT_TRUE(Configures::adsPoint->count(cfgjson::key(p->code.c_str()))) << "free point " << id;
        EXPECT_GT(p->interval, 0);
    }
    const SlotsCfg* s = Configures::slots;
    EXPECT_EQ(s->maxpseed.size(), static_cast<std::size_t>(s->list));
    EXPECT_EQ(s->speedup.size(), static_cast<std::size_t>(s->list));
    EXPECT_EQ(s->speeddown.size(), static_cast<std::size_t>(s->list));
    EXPECT_EQ(s->duration.size(), static_cast<std::size_t>(s->list));
    EXPECT_LE(s->rand_n, static_cast<int>(s->rand.size()));
    ASSERT_GE(s->cost_d.size(), 2u);
    EXPECT_EQ(s->cost_d[0], 0);
    for (const auto* list : {&s->must, &s->rand})
        for (const auto* item : *list) {
            EXPECT_TRUE(Configures::stuffs->count(item->cfgid)) << item->cfgid;
            EXPECT_FALSE(item->count.empty());
        }
    EXPECT_FALSE(cfgAt(Configures::stuffs, 3001)->name.empty()) << "the diamonds' display name";
}

TEST_F(WholeData, TutorialSequences) {
    const std::set<int> conditions = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 30};
    std::set<int> seen;
    for (const auto& [seq, steps] : *Configures::guide) {
        ASSERT_FALSE(steps.empty());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const GuideStepCfg* s = steps[i];
            EXPECT_EQ(s->cfgId, seq);
            EXPECT_EQ(s->index, static_cast<int>(i + 1));
            EXPECT_GE(s->times, 1) << seq;
            EXPECT_TRUE(s->type >= 1 && s->type <= 4) << seq;
            if (s->type == 4) {
                EXPECT_GE(s->typeArg, 1000) << seq;
            }
            if (s->type == 3 || s->type == 4) {
                EXPECT_FALSE(s->widget.empty()) << seq;
            }
            for (const auto& [type, value] : s->condition) {
                EXPECT_TRUE(conditions.count(type)) << seq << ": condition " << type;
                seen.insert(type);
                if (type == 4 || type == 5) {
                    EXPECT_TRUE(Configures::guide->count(value)) << seq << ": sequence " << value;
                }
            }
            // A step that stops the game's timers waits for a tap: it needs a target to tap, or to take
            // a tap anywhere.
            if (s->stoptimer && s->delay < 1) {
                EXPECT_TRUE(s->modal || (s->type >= 2 && !s->widget.empty())) << seq << " step " << i + 1;
            }
        }
    }
    EXPECT_EQ(seen, conditions) << "every tutorial condition is used";
}

TEST_F(WholeData, MiningTables) {
    for (int which : {0, 1}) {
        ASSERT_FALSE(Configures::mineralCfgs[which]->empty());
        EXPECT_GT(Configures::mineralTotalWeight[which], 0);
    }
    const MiningCfg* m = Configures::mining;
    EXPECT_GT(m->mineralRowCount, 0);
    ASSERT_FALSE(m->minerScoopValue.empty());
    EXPECT_EQ(m->minerRestProbability.size(), m->minerScoopValue.size());
    EXPECT_EQ(m->minerSleepProbability.size(), m->minerScoopValue.size());
    EXPECT_EQ(m->minerAutoSpeed.size(), m->minerScoopValue.size());
    EXPECT_TRUE(m->p_box.count(0));
    for (const auto& [depth, range] : m->p_box) EXPECT_EQ(range.size(), 2u) << depth;
    EXPECT_FALSE(m->needEnergy.empty());
    ASSERT_TRUE(Configures::miningRewards->count(0)) << "a reward for every depth from 0";
    bool randomProp = false;
    for (const auto& [deep, r] : *Configures::miningRewards) {
        int weights = 0;
        for (const auto& [w, reward] : r->box) {
            weights += w;
            checkReward(*reward, "deep " + std::to_string(deep));
            randomProp |= reward->cfgid == 9999;
        }
        EXPECT_EQ(weights, 1000) << deep;
        for (const auto& [id, n] : r->box_auto) EXPECT_TRUE(Configures::mineralCfgs[0]->count(id)) << deep;
        for (const auto& [id, n] : r->gold) EXPECT_TRUE(Configures::mineralCfgs[0]->count(id)) << deep;
        for (const auto& [id, n] : r->box_tip) EXPECT_TRUE(Configures::mineralCfgs[1]->count(id)) << deep;
        // Every mineral placed at this depth looks its box chance up.
        for (const auto& [id, m] : *Configures::mineralCfgs[0]) EXPECT_TRUE(r->box_auto.count(id)) << deep << ": " << id;
        for (const auto& [id, m] : *Configures::mineralCfgs[1]) EXPECT_TRUE(r->box_tip.count(id)) << deep << ": " << id;
        EXPECT_FALSE(r->gold.empty()) << deep;
    }
    EXPECT_TRUE(randomProp);
    for (int id : {1001, 1002, 1003}) {
        const MiningToolCfg* t = cfgAt(Configures::miningTools, id);
        ASSERT_FALSE(t->num.empty());
        EXPECT_EQ(t->des.size(), t->num.size()) << id;
        EXPECT_EQ(t->promote.size(), t->num.size()) << id;
        EXPECT_EQ(t->icon.size(), t->num.size()) << id;
        EXPECT_EQ(t->cost.size() + 1, t->num.size()) << id;
    }
    // Crazy runs back to back through the longest manual period, each as short as the dynamite allows:
    // every run that can start has its own energy amount.
    const std::vector<int>& manual = cfgAt(Configures::miningTools, 1001)->num;
    const std::vector<int>& crazy = cfgAt(Configures::miningTools, 1002)->num;
    const int longest = *std::max_element(manual.begin(), manual.end());
    const int shortest = *std::min_element(crazy.begin(), crazy.end());
    ASSERT_GT(shortest, 0);
    EXPECT_GE(static_cast<int>(m->needEnergy.size()), (longest + shortest - 1) / shortest);
    EXPECT_GT(Configures::miningCapCfg->capacity_init, 0);
    EXPECT_FALSE(Configures::miningCapCfg->cost.empty());
    EXPECT_GT(Configures::system->mineralHPSection, 0);
    EXPECT_GT(Configures::system->miningManualSinewRecoverSec, 0);
}

TEST_F(WholeData, FilesOutsideTheTables) {
    auto service = file("config_service.json");
    ASSERT_TRUE(service);
    std::set<std::string> modules;
    for (const auto& url : (*service)["release"].GetObject())
        for (const auto& m : url.value.GetArray()) modules.insert(m.GetString());
    for (const char* m : {"auth", "user", "friends", "compensate", "gift", "mining"}) EXPECT_TRUE(modules.count(m)) << m;

    auto save = file("config_default.json");
    ASSERT_TRUE(save);
    const auto& building = (*save)["building"];
    int finished = 0, warehouses = 0, vipRooms = 0;
    for (const auto& f : building["floors"].GetArray()) {
        const FloorCfg* cfg = cfgAt(Configures::floors, f["cfgId"].GetInt());
        finished += cfg->kind != 4;
        warehouses += cfg->kind == 6;
        vipRooms += cfg->kind == 7;
        if (cfg->kind == 6) {
            EXPECT_TRUE(Configures::warehouses->count(f["level"].GetInt()));
        }
        if (cfg->kind == 2) {
            EXPECT_EQ(f["employers"].Size(), static_cast<rapidjson::SizeType>(cfg->capacity_init));
        }
        if (cfg->kind == 7) {
            EXPECT_EQ(f["vips"].Size(), static_cast<rapidjson::SizeType>(cfg->capacity_init));
        }
    }
    EXPECT_EQ(warehouses, 1);
    EXPECT_EQ(vipRooms, 1);
    EXPECT_TRUE(Configures::building->count(finished));
    EXPECT_TRUE(Configures::buildNewFloor->count(static_cast<int>(building["floors"].Size())));
    EXPECT_TRUE(Configures::elevator->count(building["elevator"]["level"].GetInt()));
    EXPECT_TRUE((*save)["user"]["resources"].HasMember("5001")) << "the game timer needs hiring stamina";
    EXPECT_FALSE(save->HasMember("version")) << "the loader adds the current version";
    for (const auto& kind : (*save)["items"]["additions"].GetObject()) {
        if (kind.value.IsNull()) continue;
        const ItemCfg* item = cfgAt(Configures::items, kind.value["cfgId"].GetInt());
        EXPECT_EQ(item->effect, cfgjson::key(kind.name)) << "a running item sits under its own kind";
    }
    for (const auto& id : (*save)["items"]["receivedItems"].GetArray()) EXPECT_TRUE(Configures::items->count(id.GetInt()));
    for (const auto& [id, item] : *Configures::items) {
        EXPECT_GE(item->effect, 1) << id;
        EXPECT_LE(item->effect, 5) << id;
        EXPECT_GT(item->time, 0) << id;
    }

    auto miner = file("config_defualt_miner.json");
    ASSERT_TRUE(miner);
    EXPECT_EQ((*miner)["uid"].GetInt(), 19910424);
    const auto& profile = (*miner)["profile"];
    EXPECT_TRUE(Configures::residents->count(profile["cfgId"].GetInt()));
    for (const auto& d : profile["decorations"].GetObject())
        EXPECT_EQ(cfgAt(Configures::decorates, d.value.GetInt())->type, cfgjson::key(d.name));

    for (const char* name : {"config_package.json", "config_res.json"}) {
        auto v = file(name);
        ASSERT_TRUE(v) << name;
        EXPECT_TRUE((*v)["versionCode"].IsInt());
        EXPECT_EQ(conversions((*v)["checkURL"]["release"].GetString()), (std::vector<std::string>{"d", "d", "s", "d"}));
    }
}

}  // namespace
