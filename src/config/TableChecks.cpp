/*
 * Cross-checks a loaded set of configuration tables and returns one line of text per problem. Both
 * checkTables overloads go through runChecks, which takes the list from checks(), leaves out the
 * entries whose files did not change when a list of changed files is given, and hands one Problems
 * object to the rest in turn. The checks read the tables through the global pointers of
 * Configures, so the tables and the texts must be loaded first. They report and carry on instead
 * of throwing, so one run can show many problems. The new-game save and the friend miner are no
 * loaded tables: their check reads the two documents itself.
 */
#include <algorithm>
#include <climits>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <re2/re2.h>

#include "config/CfgJson.h"
#include "config/Configures.h"
#include "config/GameIds.h"

// What a set of tables must hold beyond reading: every id one table names exists where it points,
// the rows the game indexes have their lengths, and the texts the code formats have their
// conversions. The packaged set is checked by the data test; a downloaded set before it is used.
namespace Configures {

namespace {

class Problems {
public:
    // The parts are joined into text only on failure, but the caller evaluates the arguments on
    // success and failure alike. An argument that follows a pointer or iterator therefore has to
    // be valid in both cases, which is why a failed lookup is reported with a literal false and
    // followed by continue before its record is used. require(false, "text ", 10005, " missing")
    // stores "text 10005 missing".
    template <class... Parts>
    void require(bool ok, const Parts&... parts) {
        if (ok) return;
        std::ostringstream text;
        (text << ... << parts);
        list.push_back(text.str());
    }
    std::vector<std::string> list;
};

// The id arrives as 64 bits and is narrowed to the int that keys both tables; being in either one
// is enough.
bool resourceOrProp(int64_t id) { return stuffs->count(static_cast<int>(id)) || prop->count(static_cast<int>(id)); }

// Shared by the achievements, task templates, daily rewards, novice pack and mining boxes. The
// where text opens each message and also decides whether the id 9999 is accepted, so its wording
// is part of the rules. An unknown type is reported and the count is still checked after it.
void checkReward(Problems& p, const RewardCfg& r, const std::string& where) {
    switch (r.type) {
    case RewardType_Resource:
    case RewardType_Stuff:
        // rfind with position 0 tests whether where starts with "deep". Id 9999 then passes
        // without being in a table: "deep 0" accepts it, while "daily reward 3" needs it in stuffs
        // or prop. checkMining builds the matching prefix, so the two must change together.
        p.require(resourceOrProp(r.cfgid) || (r.cfgid == 9999 && where.rfind("deep", 0) == 0), where, ": reward id ",
                  r.cfgid);
        break;
    case RewardType_Resident:
        p.require(residents->count(static_cast<int>(r.cfgid)), where, ": resident ", r.cfgid);
        break;
    case RewardType_Decorations:
        // An empty map would pass the loop below without a word, so emptiness has its own test.
        p.require(!r.decorationMap().empty(), where, ": decorations reward without decorations");
        for (const auto& [id, n] : r.decorationMap()) p.require(decorates->count(id), where, ": decoration ", id);
        break;
    default: p.require(false, where, ": reward type ", r.type);
    }
    p.require(r.count > 0, where, ": reward count ", r.count);
}

// The texts the code shows, with the printf conversions it passes them (none when not listed).
void checkTexts(Problems& p) {
    using C = std::vector<std::string>;
    // Order and length modifier both count: "%d" where "lld" is listed is reported, because printf
    // would read an argument of another size. An id added only here is not checked, since the loop
    // below walks ids; it must be in both.
    const std::map<int, C> formats = {
        {10000, {"lld"}}, {10043, {"lld", "lld", "f"}}, {10055, {"lld"}},
        {10062, {"d"}},   {10070, {"d", "s"}},          {10083, {"d"}},
        {10086, {"d"}},   {12000, {"d", "s"}},          {21206, {"lld"}},
        {21210, {"f"}},
    };
    // The ids that must exist and be non-empty. The gaps between the ranges are ids this check
    // does not ask for, so widening a range makes a text compulsory in every set that is checked.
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
    // The first range brings 10002 in and this takes it out again, so a set without that text is
    // not refused.
    ids.erase(std::remove(ids.begin(), ids.end(), 10002), ids.end());
    for (int id : ids) {
        auto it = infos->find(InfoKey(id));
        if (it == infos->end()) {
            p.require(false, "text ", id, " missing");
            continue;
        }
        p.require(!it->second.empty(), "text ", id, " empty");
        auto f = formats.find(id);
        // An id without an entry in formats must have no conversion at all. "50%% off" passes, as
        // a doubled sign is none, but "100% sure" is reported: the pattern takes the space as a
        // flag and reads "% s" as a string conversion.
        p.require(printfConversions(it->second) == (f == formats.end() ? C{} : f->second), "text ", id,
                  " has other conversions: ", it->second);
    }
    // The avatar box and others show floor and industry names: every industry in use has one.
    for (const auto& [id, floor] : *floors)
        if (floor->kind == 1 || floor->kind == 2) {
            // Summed wide: an industry near the integer's limit names no text, it does not overflow.
            const long long name = 21000LL + floor->industry;
            p.require(name <= INT_MAX && infos->count(InfoKey(static_cast<int>(name))), "floor ", id,
                      ": no industry name");
        }
    // Server texts may hold no conversion of any kind; the message gives the code but not the
    // text.
    for (const auto& [code, text] : *serverCodes)
        p.require(printfConversions(text).empty(), "server code ", code, " text has conversions");
}

void checkFloors(Problems& p) {
    std::set<int> kinds;
    for (const auto& [id, f] : *floors) {
        kinds.insert(f->kind);
        p.require(stuffs->count(f->cost_type), "floor ", id, ": cost type ", f->cost_type);
        if (f->kind == 1) {
            // Stops before the subtraction below: sizes are unsigned, so a shop with one goods
            // entry would turn size minus 2 into a huge number. The kind was already recorded, so
            // such a floor still counts as a shop for the test of kinds after the loop.
            if (f->goods.size() < 2) {
                p.require(false, "floor ", id, ": a shop without levels");
                continue;
            }
            p.require(f->goods.size() == f->time.size() && f->goods.size() == f->gold.size(), "floor ", id,
                      ": goods, time and gold of different lengths");
            // A shop with five goods entries needs exactly three prices, and one with two entries
            // needs an empty price list.
            p.require(f->cost.size() == f->goods.size() - 2, "floor ", id, ": one upgrade price per level above 1");
            p.require(f->industry >= 1 && f->industry <= 4, "floor ", id, ": industry ", f->industry);
            for (int e : f->exhibition) p.require(prop->count(e), "floor ", id, ": exhibition ", e);
        }
        if (f->kind == 2 || f->kind == 7)
            p.require(f->capacity_init > 0 && !f->cost.empty(), "floor ", id, ": no capacity or enlargement prices");
    }
    // Comparing whole sets works both ways: a kind missing from the table is reported, and so is
    // one outside the list, such as 3.
    p.require(kinds == std::set<int>{1, 2, 4, 5, 6, 7}, "floors: not every kind of floor");
    // Despite their names these members are pointers to floor records, not ids, so each is tested
    // for null before its kind is read.
    p.require(system->roughCfgId && system->roughCfgId->kind == 4, "system: roughCfgId is no rough floor");
    p.require(system->decoratingFloorCfgId && system->decoratingFloorCfgId->kind == 5,
              "system: decoratingFloorCfgId is no decorating floor");
    p.require(system->warehouseCfgId && system->warehouseCfgId->kind == 6, "system: warehouseCfgId is no warehouse");
    p.require(system->vipRoomCfgId && system->vipRoomCfgId->kind == 7, "system: vipRoomCfgId is no VIP room");
    p.require(!fasciaFloors->empty(), "shop: no floors");
    for (const auto& [id, f] : *fasciaFloors) {
        auto main = floors->find(id);
        // Compares addresses, not contents: the shop table must point at the very record the floor
        // table holds. A copy with equal values would be reported.
        p.require(main != floors->end() && main->second == f, "shop floor ", id, ": the floor table holds another");
    }
}

void checkStages(Problems& p) {
    int expected = 0;
    for (const auto& [k, b] : *building) {
        // The map is walked in ascending key order, so matching a counter proves that the keys run
        // without gaps. With keys 0, 1, 3, 4 the counter stands at 2 when 3 comes and at 3 when 4
        // comes, so one gap is reported for each key after it.
        p.require(k == expected++, "stage ", k, ": stages are keyed by the count of finished floors, from 0");
        p.require(cfgRateUsable(b->exchange_gold) && cfgRateUsable(b->exchange_goods) && cfgRateUsable(b->completion) &&
                      cfgRateUsable(b->hurry),
                  "stage ", k, ": a rate that gives no price");
        p.require(b->time > 0 && b->recruit > 0, "stage ", k, ": no time or recruitment price");
    }
    // The counter has gone up once per record whatever its key, so here it is the number of
    // stages.
    p.require(expected >= 40, "stages: fewer than 40");
    expected = 0;
    // Starting from 0 makes the first price positive as well; after it each price must be strictly
    // higher, and an equal one is reported.
    int64_t last = 0;
    for (const auto& [k, f] : *buildNewFloor) {
        p.require(k == expected++, "floor price ", k, ": out of order");
        p.require(f->gold > last, "floor price ", k, ": not above the one before");
        last = f->gold;
    }
    p.require(expected >= 40, "floor prices: fewer than 40");
}

// Goes from the residents to what is drawn from or built on them: decorations, hiring types,
// starting avatars, generated names and talk lines. The sums and counts are judged only after
// their loops, because they are rules about a whole table and not about one record.
void checkResidents(Problems& p) {
    int drawable = 0;
    for (const auto& [id, r] : *residents) {
        p.require(r->sex == GenderType_Boy || r->sex == GenderType_Girl, "resident ", id, ": sex ", r->sex);
        p.require(r->level >= 1 && r->level <= 6, "resident ", id, ": level ", r->level);
        // A dream job of 0 stands for none and is skipped; any other value must be the id of a
        // floor of kind 1.
        if (r->dream_job) {
            auto job = floors->find(r->dream_job);
            p.require(job != floors->end() && job->second->kind == 1, "resident ", id, ": dream job ", r->dream_job);
        }
        p.require(r->buyer <= system->residentMaxLevel && r->seller <= system->residentMaxLevel, "resident ", id,
                  ": more stars than a bar holds");
        drawable += r->random;
    }
    // The random fields were added up over all residents, so one with 0 there does not help to
    // reach the 20.
    p.require(drawable >= 20, "residents: fewer than 20 to draw");
    for (const auto& [id, d] : *decorates) {
        p.require(d->sex == GenderType_Boy || d->sex == GenderType_Girl, "decoration ", id, ": sex ", d->sex);
        p.require(d->effect >= 0 && d->effect <= 5, "decoration ", id, ": effect ", d->effect);
        p.require(d->type >= 1 && d->type <= 5, "decoration ", id, ": type ", d->type);
        for (const auto& [bone, skin] : d->dress) p.require(bone >= 0 && bone < 7, "decoration ", id, ": bone ", bone);
    }
    for (int type = 1; type <= 3; ++type) {
        auto e = employs->find(EmployType(type));
        if (e == employs->end()) {
            p.require(false, "hiring type ", type, " missing");
            continue;
        }
        // Summed in a wider type, so weights near the integer's limit end up as a wrong total
        // instead of overflowing. The weights must make exactly 1000: 700, 250 and 50 pass, while
        // 700, 250 and 40 are reported with their sum of 990.
        long long sum = 0;
        for (int w : e->second->probability) sum += w;
        p.require(sum == 1000, "hiring type ", type, ": weights sum to ", sum);
        p.require(stuffs->count(e->second->cost_type), "hiring type ", type, ": cost type ", e->second->cost_type);
        p.require(system->employResidentCount.count(EmployType(type)), "system: no candidate count for hiring type ",
                  type);
    }
    // Both sexes need at least one starting avatar. The avatar's resident must match the key it is
    // listed under, and each decoration must match both that sex and the slot number it is stored
    // under.
    for (GenderType gender : {GenderType_Boy, GenderType_Girl}) {
        auto avatars = system->userInitResidentIds.find(gender);
        if (avatars == system->userInitResidentIds.end() || avatars->second.empty()) {
            p.require(false, "system: no starting avatar of sex ", gender);
            continue;
        }
        for (const auto* a : avatars->second) {
            p.require(a->resident && a->resident->sex == gender, "system: a starting avatar of the other sex");
            for (const auto& [type, d] : a->decorations)
                p.require(d->type == type && d->sex == gender, "system: avatar decoration ", d->id,
                          " not of its slot or sex");
        }
    }
    for (const auto& [id, r] : *fasciaResidents) p.require(r->cost > 0, "shop resident ", id, ": no price");
    for (const auto& [id, d] : *fasciaDecorates) p.require(d->cost > 0, "shop decoration ", id, ": no price");
    p.require(!userNames->firstname.empty() && !userNames->secondname.empty(), "names: no parts to draw");
    // Tries every pairing, so the work grows with the product of the lists: 200 first parts and
    // 300 second parts mean 60,000 matches. matchesSensitiveWords keeps its compiled expression,
    // so after a new words text is loaded resetSensitiveWords has to run before this, or the names
    // are judged by the earlier pattern.
    for (const auto& a : userNames->firstname)
        for (const auto& b : userNames->secondname)
            p.require(!matchesSensitiveWords(a + b), "names: a drawn name is refused: ", a + b);
    for (int type = 1; type <= 10; ++type) {
        // The entry can be absent, hold a null pointer or point to an empty list; the tests run in
        // that order so that nothing null is followed.
        auto talk = residentTalk->talks.find(ResidentTalkType(type));
        p.require(talk != residentTalk->talks.end() && talk->second && !talk->second->empty(),
                  "talk: no lines of kind ", type);
    }
}

void checkTowerParts(Problems& p) {
    int level = 1;
    for (const auto& [k, w] : *warehouses) {
        p.require(k == level++, "warehouse ", k, ": levels run from 1");
        p.require(w->income > 0, "warehouse ", k, ": no income");
        for (const auto& [id, n] : w->stuff) p.require(stuffs->count(id), "warehouse ", k, ": material ", id);
        // A level with a next one must say what the upgrade costs; the last level may have no
        // materials.
        if (w->next) p.require(!w->stuff.empty(), "warehouse ", k, ": no upgrade price");
    }
    // Collects the floors named by the cooperations so that the loop further down can ask the
    // opposite question, whether each shop is in at least one of them. The set holds addresses, so
    // a cooperation has to refer to the floor table's own records.
    std::set<FloorCfg*> cooperating;
    for (const auto& [k, g] : *shopCooperations) {
        p.require(g->floor_coop.size() >= 2 && g->buff > 0, "cooperation ", k, ": fewer than two shops or no bonus");
        for (FloorCfg* f : g->floor_coop) {
            p.require(f->kind == 1, "cooperation ", k, ": floor ", f->id, " is no shop");
            cooperating.insert(f);
        }
    }
    for (const auto& [id, f] : *floors)
        if (f->kind == 1) p.require(cooperating.count(f), "shop ", id, " belongs to no cooperation");

    // Every row of the weights sums to 100 and the last row forces a VIP guest, which starts the row
    // count again, so a run of visitors never walks off the end.
    std::size_t rows = 0;
    for (const auto& [t, task] : *elevatorTasks) {
        // The first task that has weights sets the row count, and each later task is compared with
        // it.
        if (!rows) rows = task->p.size();
        p.require(task->p.size() == rows, "elevator task ", t, ": a row count of its own");
        p.require(system->elevatorTaskResidentCfgIds.count(t) && system->elevatorTaskDelaySecondSection.count(t),
                  "system: no resident or delay for elevator task ", t);
    }
    p.require(rows > 0, "elevator tasks: no weights");
    // The weights are stored per task, so row n is gathered across the tasks: 30, 30, 20, 10, 5
    // and 5 in position n of six tasks make the required 100. A task with fewer rows counts as 0
    // there, so uneven tables are reported without reading past an end.
    for (std::size_t n = 0; n < rows; ++n) {
        // Wide enough for any table's weights: a weight near the integer's limit is refused, not summed past it.
        long long sum = 0;
        for (const auto& [t, task] : *elevatorTasks) sum += n < task->p.size() ? task->p[n] : 0;
        p.require(sum == 100, "elevator tasks: row ", n, " sums to ", sum);
    }
    // Relies on the order of the enum: the three plain visitors are 1 to 3 and the VIP guests come
    // after them. With a 0 for each plain visitor in the last row, its whole 100 falls to the
    // tasks above 3.
    for (const auto& [t, task] : *elevatorTasks)
        if (t <= ElevatorTaskType_DiamondVisitor && !task->p.empty())
            p.require(task->p.back() == 0, "elevator task ", t, ": drawn in the last row");
    // The loop needs the enum values to stay consecutive from the first to the last name used
    // here.
    for (int t = ElevatorTaskType_GoldVisitor; t <= ElevatorTaskType_VIPStartSell; ++t)
        p.require(elevatorTasks->count(ElevatorTaskType(t)), "elevator task ", t, " missing");
    for (const auto& [t, range] : system->elevatorTaskDelaySecondSection)
        p.require(range.first <= range.second, "system: delay of elevator task ", t, " ends before it starts");
    level = 1;
    for (const auto& [k, e] : *elevator) p.require(k == level++, "elevator level ", k, ": levels run from 1");
    // Counts from 1 to 5 and so takes in 4, which has no name in the enum: the table must hold
    // that entry too, with a known ad point and a condition.
    for (int t = ElevatorTaskAdsEffectType_FillWarehouse; t <= ElevatorTaskAdsEffectType_ShortenDecoration; ++t) {
        auto e = elevatorAdsEffect->find(ElevatorTaskAdsEffectType(t));
        if (e == elevatorAdsEffect->end()) {
            p.require(false, "elevator ad effect ", t, " missing");
            continue;
        }
        p.require(adsPoint->count(e->second->adsID), "elevator ad effect ", t, ": ad point ", e->second->adsID);
        p.require(!e->second->condition.empty(), "elevator ad effect ", t, ": no threshold");
    }
    for (int point : {AdsPointId_ElevatorDiamonds, AdsPointId_AchievementReward, AdsPointId_TaskReward,
                      AdsPointId_Employ, AdsPointId_DailyReward, AdsPointId_AfterDecorate})
        p.require(adsPoint->count(point), "ad point ", point, " missing");
    auto diamondAd = adsPoint->find(AdsPointId_ElevatorDiamonds);
    // Passes when the ad point is absent, because the loop above has already reported that; the
    // test keeps end() from being followed and avoids a second message.
    p.require(diamondAd == adsPoint->end() || diamondAd->second->arg > 0, "ad point 101 grants no diamonds");
}

void checkProgress(Problems& p) {
    // The list is used in both directions. An event outside it is refused, and after the loop each
    // one in it must have been seen in some achievement or task, so a number added here also needs
    // a table entry that uses it.
    const std::set<int> events = {10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 86, 87};
    std::set<int> seenEvents, rewardTypes;
    // Group 0 marks an achievement and any other group a task; the loop sets one of the two flags
    // for each entry, and both must be set at the end.
    bool anyAchievement = false, anyTask = false;
    for (const auto& [group, chain] : *achievements) {
        for (const AchievementCfg* a : chain) {
            (a->group == 0 ? anyAchievement : anyTask) = true;
            const std::string where = "achievement " + std::to_string(a->cfgid);
            p.require(!a->condition.empty() && !a->reward.empty(), where, ": no condition or reward");
            for (const auto* c : a->condition) {
                // Recorded before the test for unknown events. An unknown one in this set does no
                // harm, since the later comparison only asks whether the expected events are all
                // there.
                seenEvents.insert(c->type);
                if (!events.count(c->type)) {
                    p.require(false, where, ": event ", c->type);
                    continue;
                }
                // Floor events report a floor configuration id, the warehouse its level, the rest deltas.
                const bool floorEvent = c->type == 10 || c->type == 20 || c->type == 87;
                // Events 10, 20 and 87 need kind 3, event 35 needs kind 4, and the other known
                // events need 1 or 2. Event 20 with kind 1 is therefore reported.
                const std::set<int> kinds = floorEvent      ? std::set<int>{3}
                                            : c->type == 35 ? std::set<int>{4}
                                                            : std::set<int>{1, 2};
                p.require(kinds.count(c->conditiontype), where, ": event ", c->type, " kind ", c->conditiontype);
                p.require(printfConversions(c->des).empty(), where, ": shown as configured: ", c->des);
                if (floorEvent) {
                    // A floor of kind 1 suits all three floor events; one of kind 2 is accepted
                    // for event 10 only.
                    auto f = floors->find(c->condition);
                    p.require(f != floors->end() && (f->second->kind == 1 || (c->type == 10 && f->second->kind == 2)),
                              where, ": floor ", c->condition);
                }
                // The boxes show a target as a count: never an id of a floor, decoration or resident.
                const int shown = c->shownTarget();
                // The test goes by value alone, so a true count that happens to equal the id of a
                // floor, decoration or resident is refused too. A new id in those tables can thus
                // make an unchanged achievement fail.
                p.require(shown > 0 && !floors->count(shown) && !decorates->count(shown) && !residents->count(shown),
                          where, ": shows ", shown, " as its target");
            }
            for (const auto* r : a->reward) {
                checkReward(p, *r, where);
                rewardTypes.insert(r->type);
            }
        }
    }
    p.require(anyAchievement && anyTask, "achievements: no achievement or no task");
    // std::includes needs both ranges sorted, which std::set provides.
    p.require(std::includes(seenEvents.begin(), seenEvents.end(), events.begin(), events.end()),
              "achievements: an event nothing counts");
    p.require(!achievementTemplates->empty(), "task templates: none");
    for (const auto* t : *achievementTemplates) {
        const std::string where = "task template " + std::to_string(t->cfgid);
        p.require(t->unlock <= 10, where, ": unlocks at ", t->unlock);
        for (const auto* c : t->condition) {
            p.require(c->type != 10, where, ": counts decorations, which no template can");
            // Event 20 is worded with a single "%s" and the others with a single "%d", whose
            // number has a two-value range in param. "Serve %d guests" passes; "Serve %lld guests"
            // does not. An entry with event 10 is reported above and then still held to the second
            // form.
            if (c->type == 20) {
                p.require(printfConversions(c->des) == std::vector<std::string>{"s"}, where, ": text ", c->des);
            } else {
                p.require(c->param.size() == 2U, where, ": a range of two numbers");
                p.require(printfConversions(c->des) == std::vector<std::string>{"d"}, where, ": text ", c->des);
            }
        }
        // Only resource rewards need a range of two numbers. The types found here are not added to
        // rewardTypes, so a template cannot stand in for a type that is granted nowhere else.
        for (const auto* r : t->reward) {
            checkReward(p, *r, where);
            if (r->type == RewardType_Resource)
                p.require(r->param.size() == 2U, where, ": a reward range of two numbers");
        }
    }
    int day = 1;
    for (const auto& [k, d] : *dailyReward) {
        p.require(k == day++, "daily reward ", k, ": days run from 1");
        p.require(!d->rewards.empty(), "daily reward ", k, ": nothing");
        for (const auto* r : d->rewards) {
            checkReward(p, *r, "daily reward " + std::to_string(k));
            rewardTypes.insert(r->type);
        }
    }
    // The message names the purchase channel because the catalogue read depends on it: the same
    // file can hold a novice pack for one channel and none for another.
    if (!iap->novice) {
        p.require(false, "purchases: no novice pack for channel ", purchaseChannel());
    } else {
        for (const auto* r : iap->novice->reward) {
            checkReward(p, *r, "novice pack");
            rewardTypes.insert(r->type);
        }
    }
    // Each of the four reward types must turn up at least once among the achievements and tasks,
    // the daily rewards and the novice pack taken together. Removing the last reward of a type
    // from these makes the set fail even if every single record is sound.
    p.require(rewardTypes == std::set<int>{0, 2, 3, 4}, "rewards: a reward type granted nowhere");
}

void checkGuide(Problems& p) {
    // Used in both directions like the achievement events: a step may only use these numbers, and
    // each of them must be used by some step. An unknown number is therefore reported at its step
    // and again at the end.
    const std::set<int> conditions = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                      12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 30};
    std::set<int> seen;
    for (const auto& [seq, steps] : *guide) {
        p.require(!steps.empty(), "tutorial ", seq, ": no steps");
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const GuideStepCfg* s = steps[i];
            const std::string where = "tutorial " + std::to_string(seq) + " step " + std::to_string(i + 1);
            // Steps are numbered from 1 while the vector counts from 0: the third step of sequence
            // 5 must carry cfgId 5 and index 3.
            p.require(s->cfgId == seq && s->index == static_cast<int>(i + 1), where, ": numbered ", s->cfgId, "/",
                      s->index);
            p.require(s->times >= 1, where, ": times ", s->times);
            p.require(s->type >= 1 && s->type <= 4, where, ": type ", s->type);
            if (s->type == 4) p.require(s->typeArg >= 1000, where, ": box ", s->typeArg);
            if (s->type == 3 || s->type == 4) p.require(!s->widget.empty(), where, ": no target");
            // The tower's part is the path's first level, whatever follows it.
            if (s->type == 2) p.require(s->widget.count(1), where, ": no part of the tower");
            // The dialog's styles: with a character, or a bubble at the arrow.
            if (s->talk) p.require(s->talktype == 1 || s->talktype == 2, where, ": dialog style ", s->talktype);
            for (const auto& [type, value] : s->condition) {
                p.require(conditions.count(type), where, ": condition ", type);
                seen.insert(type);
                // For condition types 4 and 5 the value is itself a sequence number and must be a
                // key of the guide table.
                if (type == 4 || type == 5) p.require(guide->count(value), where, ": sequence ", value);
            }
            // A step that stops the game's timers waits for a tap: it needs a target to tap, or to
            // take a tap anywhere.
            if (s->stoptimer && s->delay < 1)
                p.require(s->modal || (s->type >= 2 && !s->widget.empty()), where,
                          ": stops the game with nothing to tap");
        }
    }
    p.require(seen == conditions, "tutorial: a condition no step uses");
}

void checkCommerce(Problems& p) {
    p.require(!iap->diamond.empty(), "purchases: no diamond packs for channel ", purchaseChannel());
    // Only the first reward of a pack has to be diamonds; further ones are not looked at here. The
    // test for an empty list stands first because the next one reads element 0.
    for (const auto& [id, point] : iap->diamond)
        p.require(!point->reward.empty() && point->reward[0]->cfgid == ResourceId_Diamond && !point->code.empty() &&
                      !point->priceText.empty(),
                  "diamond pack ", id, ": no diamonds, code or price");
    for (const auto& [id, n] : iap->addition)
        p.require(iap->diamond.count(id), "first-purchase bonus ", id, ": no pack");
    p.require(!iap->free.empty(), "purchases: no free diamonds");
    // The code of a free offer is the id of an ad point written as text, so it is turned into a
    // number before the lookup.
    for (const auto& [id, point] : iap->free)
        p.require(adsPoint->count(cfgjson::key(point->code.c_str())) && point->interval > 0, "free diamonds ", id,
                  ": no ad point or interval");
    const SlotsCfg* s = slots;
    // Held at 0 or above before the conversion, since a negative column count would become a huge
    // unsigned number.
    const auto columns = static_cast<std::size_t>(std::max(s->list, 0));
    p.require(s->maxpseed.size() == columns && s->speedup.size() == columns && s->speeddown.size() == columns &&
                  s->duration.size() == columns,
              "slots: rows of another length than ", s->list, " columns");
    // Drawing exactly as many as the list holds is allowed.
    p.require(s->rand_n <= static_cast<int>(s->rand.size()), "slots: draws more than it holds");
    // At least two prices are needed: a 0 for the first play and one or more for the plays after
    // it.
    p.require(s->cost_d.size() >= 2U && s->cost_d[0] == 0, "slots: the first play is not free");
    for (const auto* list : {&s->must, &s->rand})
        for (const auto* item : *list)
            p.require(stuffs->count(item->cfgid) && !item->count.empty(), "slots: item ", item->cfgid);
    auto diamonds = stuffs->find(ResourceId_Diamond);
    p.require(diamonds != stuffs->end() && !diamonds->second->name.empty(), "stuff ", ResourceId_Diamond,
              ": the diamonds have no name");
    for (const auto& [id, item] : *items)
        p.require(item->effect >= 1 && item->effect <= 5 && item->time > 0, "item ", id, ": effect or time");
}

void checkMining(Problems& p) {
    for (int which : {0, 1}) {
        p.require(!mineralCfgs[which]->empty() && mineralTotalWeight[which] > 0, "minerals: none of kind ", which);
        // A draw sums the weights in an int.
        long long total = 0;
        // Adds the weights up again in a wider type, because an int total cannot itself show that
        // the sum went past its limit. Two weights of 2,000,000,000 give 4,000,000,000 here and
        // are refused.
        for (const auto& [id, m] : *mineralCfgs[which]) total += m->p;
        p.require(total <= INT_MAX, "minerals of kind ", which, ": weights sum to ", total);
    }
    const MiningCfg* m = mining;
    p.require(m->mineralRowCount > 0, "mining: no rows");
    // The scoop values set the length that the other three miner rows must match, so that one
    // index is valid in all four.
    p.require(!m->minerScoopValue.empty() && m->minerRestProbability.size() == m->minerScoopValue.size() &&
                  m->minerSleepProbability.size() == m->minerScoopValue.size() &&
                  m->minerAutoSpeed.size() == m->minerScoopValue.size(),
              "mining: miner rows of different lengths");
    p.require(m->p_box.count(0), "mining: no box chance from depth 0");
    for (const auto& [depth, range] : m->p_box) p.require(range.size() == 2U, "mining: box chance ", depth);
    p.require(!m->needEnergy.empty(), "mining: no energy amounts");
    p.require(miningRewards->count(0), "mining rewards: none from depth 0");
    bool randomProp = false;
    for (const auto& [deep, r] : *miningRewards) {
        // The word "deep" at the start is what lets checkReward accept the reward id 9999 in these
        // boxes.
        const std::string where = "deep " + std::to_string(deep);
        long long weights = 0;
        for (const auto& [w, reward] : r->box) {
            weights += w;
            checkReward(p, *reward, where);
            randomProp |= reward->cfgid == 9999;
        }
        p.require(weights == 1000, where, ": box weights sum to ", weights);
        // Together with the loops below, this makes the keys of box_auto exactly the ids of
        // mineral map 0 and those of box_tip exactly the ids of map 1. A mineral added to the
        // table thus needs a chance at each depth listed. The gold list only has to be non-empty
        // and name known minerals.
        for (const auto& [id, n] : r->box_auto) p.require(mineralCfgs[0]->count(id), where, ": mineral ", id);
        for (const auto& [id, n] : r->gold) p.require(mineralCfgs[0]->count(id), where, ": mineral ", id);
        for (const auto& [id, n] : r->box_tip) p.require(mineralCfgs[1]->count(id), where, ": box ", id);
        // Every mineral placed at this depth looks its box chance up.
        for (const auto& [id, mineral] : *mineralCfgs[0])
            p.require(r->box_auto.count(id), where, ": no chance of ", id);
        for (const auto& [id, mineral] : *mineralCfgs[1]) p.require(r->box_tip.count(id), where, ": no chance of ", id);
        p.require(!r->gold.empty(), where, ": no gold");
    }
    p.require(randomProp, "mining rewards: no random prop");
    for (int id : {1001, 1002, 1003}) {
        auto t = miningTools->find(id);
        if (t == miningTools->end() || t->second->num.empty()) {
            p.require(false, "mining tool ", id, " missing");
            continue;
        }
        const MiningToolCfg* tool = t->second;
        // The cost list is one shorter than the others: a tool with five values in num needs five
        // texts, promotions and icons but four prices.
        p.require(tool->des.size() == tool->num.size() && tool->promote.size() == tool->num.size() &&
                      tool->icon.size() == tool->num.size() && tool->cost.size() + 1 == tool->num.size(),
                  "mining tool ", id, ": rows of different lengths");
    }
    // Crazy runs back to back through the longest manual period, each as short as the dynamite
    // allows: every run that can start has its own energy amount.
    auto manual = miningTools->find(1001), crazy = miningTools->find(1002);
    // Missing or empty tools were reported in the loop above; here they are skipped, since the
    // longest and shortest times cannot be read from an empty list.
    if (manual != miningTools->end() && crazy != miningTools->end() && !manual->second->num.empty() &&
        !crazy->second->num.empty()) {
        const int longest = *std::max_element(manual->second->num.begin(), manual->second->num.end());
        const int shortest = *std::min_element(crazy->second->num.begin(), crazy->second->num.end());
        p.require(shortest > 0, "mining tool 1002: a run of no time");
        // Guards the division, then asks for longest divided by shortest, rounded up. With a
        // longest period of 60 and a shortest run of 25, (60 + 25 - 1) / 25 gives 3, for runs
        // starting at 0, 25 and 50. The sum is made in a wider type, as two large times could
        // overflow an int.
        if (shortest > 0)
            p.require(static_cast<long long>(m->needEnergy.size()) >=
                          (static_cast<long long>(longest) + shortest - 1) / shortest,
                      "mining: fewer energy amounts than runs");
    }
    p.require(miningCapCfg->capacity_init > 0 && !miningCapCfg->cost.empty(), "mining capacity: none or no price");
    p.require(system->mineralHPSection > 0 && system->miningManualSinewRecoverSec > 0,
              "system: no mineral strength step or stamina time");
}

// Answers null for a value that is no object as well as for a name it lacks, so the callers can
// step down through a damaged document and test for null at each level.
const cfgjson::Value* member(const cfgjson::Value& v, const char* name) {
    return v.IsObject() ? cfgjson::find(v, name) : nullptr;
}

// Missing, null and non-integer values, 1.0 included, all become -1. The callers use the result
// directly as a key, which works as long as no table has a record with the id -1.
int intOf(const cfgjson::Value* v) { return v && v->IsInt() ? v->GetInt() : -1; }

// The save version this program writes and reads, the last of its save migrations. A set naming
// another would have the player's own save refused as newer than the program (a lower one), or
// would mark the saves so that the packaged set, read again once a later download is set aside,
// refuses them (a higher one): either way the game no longer starts.
constexpr int kProgramSaveVersion = 102;

// Asks for equality, not a minimum. When the program's save version moves on, the constant and the
// system table must change together, or each set is refused.
void checkSaveVersion(Problems& p) {
    p.require(system->saveVersion == kProgramSaveVersion, "system: save version ", system->saveVersion,
              ", this program's saves are ", kProgramSaveVersion);
}

// The new-game save and the friend miner: what they name must be in the tables.
void checkDefaultSaves(Problems& p) {
    const DocumentPtr save = readDocument("configures/config_default.json");
    // These pointers lead into the document held by save, which must live as long as they are
    // used. The local name hides the stage table, hence the qualified Configures::building further
    // down.
    const cfgjson::Value* building = save ? member(*save, "building") : nullptr;
    const cfgjson::Value* list = building ? member(*building, "floors") : nullptr;
    // Without the floors the function ends here, so the rest of the save and the friend miner are
    // looked at only once this is in order.
    if (!list || !list->IsArray()) {
        p.require(false, "config_default.json: no floors");
        return;
    }
    int finished = 0, warehouseFloors = 0, vipRooms = 0;
    for (const auto& f : list->GetArray()) {
        auto cfg = floors->find(intOf(member(f, "cfgId")));
        if (cfg == floors->end()) {
            p.require(false, "config_default.json: floor ", intOf(member(f, "cfgId")));
            continue;
        }
        const FloorCfg* floor = cfg->second;
        // Kind 4, the rough floor, is the one kind not counted as finished. A save with five known
        // floors, one of them rough, gives 4: the stage table must then have key 4, while the
        // price of the next floor is looked up under 5, the length of the list.
        finished += floor->kind != 4;
        warehouseFloors += floor->kind == 6;
        vipRooms += floor->kind == 7;
        if (floor->kind == 6)
            p.require(warehouses->count(intOf(member(f, "level"))), "config_default.json: warehouse level");
        // Floors of kind 2 keep their occupants under "employers" and those of kind 7 under
        // "vips"; the other kinds have no such list to check. The array must have exactly
        // capacity_init entries, so a list that is too short is refused as well as one that is too
        // long.
        const char* occupants = floor->kind == 2 ? "employers" : floor->kind == 7 ? "vips" : nullptr;
        if (occupants) {
            const cfgjson::Value* beds = member(f, occupants);
            p.require(beds && beds->IsArray() && beds->Size() == static_cast<rapidjson::SizeType>(floor->capacity_init),
                      "config_default.json: floor ", floor->id, " ", occupants, " other than its capacity");
        }
    }
    p.require(warehouseFloors == 1 && vipRooms == 1, "config_default.json: not one warehouse and one VIP room");
    p.require(Configures::building->count(finished), "config_default.json: no stage for ", finished, " floors");
    p.require(buildNewFloor->count(static_cast<int>(list->Size())), "config_default.json: no price of the next floor");
    // building and save are known to be non-null from here on, since the floor list was reached
    // through them.
    const cfgjson::Value* lift = member(*building, "elevator");
    p.require(lift && elevator->count(intOf(member(*lift, "level"))), "config_default.json: elevator level");
    const cfgjson::Value* user = member(*save, "user");
    // Member names in JSON are strings, so the resource id is written out as "5001" for the
    // lookup.
    const cfgjson::Value* resources = user ? member(*user, "resources") : nullptr;
    p.require(resources && member(*resources, std::to_string(ResourceId_Sinew).c_str()),
              "config_default.json: no hiring stamina for the game timer");
    p.require(!member(*save, "version"), "config_default.json: a version, which the loader adds");
    const cfgjson::Value* saved = member(*save, "items");
    if (const cfgjson::Value* additions = saved ? member(*saved, "additions") : nullptr;
        additions && additions->IsObject())
        for (const auto& kind : additions->GetObject()) {
            // Running items are optional, and a null marks a kind with none running. For the
            // others the member name must be the number of the item's effect.
            if (kind.value.IsNull()) continue;
            auto item = items->find(intOf(member(kind.value, "cfgId")));
            p.require(item != items->end() && item->second->effect == cfgjson::key(kind.name),
                      "config_default.json: a running item not under its own kind");
        }
    if (const cfgjson::Value* received = saved ? member(*saved, "receivedItems") : nullptr;
        received && received->IsArray())
        for (const auto& id : received->GetArray())
            p.require(items->count(id.IsInt() ? id.GetInt() : -1), "config_default.json: received item");

    // The spelling of the file name has to agree with the entry in checks(), which decides whether
    // a changed file makes this check run.
    const DocumentPtr miner = readDocument("configures/config_defualt_miner.json");
    const cfgjson::Value* profile = miner ? member(*miner, "profile") : nullptr;
    if (!profile) {
        p.require(false, "config_defualt_miner.json: no profile");
        return;
    }
    p.require(intOf(member(*miner, "uid")) == 19910424, "config_defualt_miner.json: uid");
    p.require(residents->count(intOf(member(*profile, "cfgId"))), "config_defualt_miner.json: resident");
    // A miner without decorations passes. When there are some, each member name is the slot and
    // must equal the type of the decoration it holds.
    if (const cfgjson::Value* worn = member(*profile, "decorations"); worn && worn->IsObject())
        for (const auto& d : worn->GetObject()) {
            auto decoration = decorates->find(intOf(&d.value));
            p.require(decoration != decorates->end() && decoration->second->type == cfgjson::key(d.name),
                      "config_defualt_miner.json: decoration not in its slot");
        }
}

}  // namespace

std::vector<std::string> printfConversions(const std::string& text) {
    // Compiled once, on the first call, and shared by all later ones.
    static const RE2 conversion(kPrintfConversion);
    std::vector<std::string> out;
    re2::StringPiece rest(text);
    std::string length, kind;
    // Each match moves rest past itself, so the loop ends when no conversion is left. The pattern
    // has to match "%%" too, although it is dropped: otherwise the second sign in "%%d" would be
    // read as the start of "%d". "Floor %d: %lld gold, 5%%" gives "d" and "lld".
    while (RE2::FindAndConsume(&rest, conversion, &length, &kind))
        if (kind != "%") out.push_back(length + kind);
    return out;
}

namespace {

// Each check with the files whose tables (or, for the new-game saves, whose documents) it reads,
// in the order their problems are listed. A check reading none of the files a download changed
// finds what it found in the packaged set, which ships clean.
struct Check {
    void (*run)(Problems&);
    std::vector<std::string> files;
};

// Pairs each check with the short names of its files and expands them once: "floor" becomes
// "configures/config_floor.json". A check that starts to read another table needs that file added
// here. Without it the full run still finds the problem, but a run for changed files skips the
// check when only that file changed.
const std::vector<Check>& checks() {
    static const std::vector<Check> list = [] {
        const std::vector<std::pair<void (*)(Problems&), std::vector<const char*>>> named = {
            {checkTexts, {"info", "floor", "codes"}},
            {checkFloors, {"floor", "shop", "stuff", "exhibition", "system"}},
            {checkStages, {"newfloor", "floor_gold"}},
            {checkResidents,
             {"resident", "dress", "shop", "floor", "system", "recruit", "stuff", "name", "words", "talk"}},
            {checkTowerParts,
             {"warehouse", "stuff", "cooperation", "floor", "shop", "elevator", "system", "e_upgrade", "elevatorAds",
              "adsPoint"}},
            {checkProgress,
             {"task", "achievement", "randtask", "daily_reward", "charge", "floor", "dress", "resident", "shop",
              "stuff", "exhibition"}},
            {checkGuide, {"guide"}},
            {checkCommerce, {"charge", "info", "adsPoint", "bandit", "stuff", "item"}},
            {checkMining,
             {"stone", "mining", "deep", "tool", "capacity", "system", "stuff", "exhibition", "resident", "dress",
              "shop"}},
            {checkSaveVersion, {"system"}},
            {checkDefaultSaves,
             {"default", "defualt_miner", "floor", "shop", "warehouse", "newfloor", "floor_gold", "e_upgrade", "item",
              "resident", "dress"}},
        };
        std::vector<Check> out;
        for (const auto& [run, files] : named) {
            Check check{run, {}};
            for (const char* file : files) check.files.push_back(std::string("configures/config_") + file + ".json");
            out.push_back(std::move(check));
        }
        return out;
    }();
    return list;
}

// A null pointer means that all checks run, while an empty list runs none and returns no problems.
// A list with only "configures/config_guide.json" runs checkGuide alone; one with only the system
// file runs the five checks that name it.
std::vector<std::string> runChecks(const std::vector<std::string>* changed) {
    Problems p;
    // The texts are loaded by initInfos and the other tables by init, so testing floors, system
    // and infos covers both steps. The checks follow the remaining table pointers without a test
    // of their own.
    if (!floors || !system || !infos) {
        p.require(false, "tables not loaded");
        return p.list;
    }
    auto reads = [changed](const Check& check) {
        if (!changed) return true;
        // File names are compared as whole strings, so changed names must have the same
        // "configures/config_..." form as the list; one match is enough to run the check.
        return std::any_of(check.files.begin(), check.files.end(), [changed](const std::string& file) {
            return std::find(changed->begin(), changed->end(), file) != changed->end();
        });
    };
    for (const Check& check : checks())
        if (reads(check)) check.run(p);
    return p.list;
}

}  // namespace

std::vector<std::string> checkTables() { return runChecks(nullptr); }

std::vector<std::string> checkTables(const std::vector<std::string>& changedFiles) { return runChecks(&changedFiles); }

}  // namespace Configures
