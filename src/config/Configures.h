#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "config/AchievementCfg.h"
#include "config/CheckedMap.h"
#include "config/CommerceCfg.h"
#include "config/MiningCfg.h"
#include "config/ResidentCfg.h"
#include "config/SystemCfg.h"
#include "config/TowerCfg.h"

enum InfoKey : int {};
enum ElevatorTaskAdsEffectType : int {};

// The read-only configuration tables, loaded once from "configures/" through the
// engine's search paths and kept until the process ends. Look records and texts
// up with cfgAt (config/CheckedMap.h): a missing key is a data error.
namespace Configures {

extern std::map<int, FloorCfg*>* floors;
extern std::map<int, DecorateCfg*>* decorates;
extern std::map<int, ResidentCfg*>* residents;
extern SystemCfg* system;
extern std::map<int, BuildingCfg*>* building;
extern std::map<EmployType, EmployCfg*>* employs;
extern std::map<InfoKey, std::string>* infos;
extern std::map<int, ShopCooperationCfg*>* shopCooperations;
extern std::map<int, WarehouseCfg*>* warehouses;
extern std::map<ElevatorTaskType, ElevatorTaskCfg*>* elevatorTasks;
extern std::map<int, ElevatorCfg*>* elevator;
extern std::map<int, StuffCfg*>* stuffs;
extern std::map<int, std::vector<AchievementCfg*>>* achievements;
extern std::vector<AchievementCfg*>* achievementTemplates;
extern std::map<int, FasciaFloorCfg*>* fasciaFloors;
extern std::map<int, FasciaResidentCfg*>* fasciaResidents;
extern std::map<int, FasciaDecorateCfg*>* fasciaDecorates;
extern std::map<int, BuildNewFloorCfg*>* buildNewFloor;
extern IAPCfg* iap;
extern std::map<int, std::string>* serverCodes;
extern std::map<int, std::vector<GuideStepCfg*>>* guide;
extern UserNamesCfg* userNames;
extern std::map<int, ItemCfg*>* items;
extern std::string* sensitiveWords;
extern std::map<int, MineralCfg*>* mineralCfgs[2];
extern MiningCfg* mining;
extern ResidentTalkCfg* residentTalk;
extern std::map<int, MiningRewardCfg*>* miningRewards;
extern std::vector<PropCfg*>* exhibitions;
extern std::map<int, PropCfg*>* prop;
extern MiningCapacityCfg* miningCapCfg;
extern SlotsCfg* slots;
extern std::map<int, MiningToolCfg*>* miningTools;
extern std::map<int, AdsPointCfg*>* adsPoint;
extern std::map<ElevatorTaskAdsEffectType, ElevatorAdsEffectCfg*>* elevatorAdsEffect;
extern std::map<int, DailyRewardCfg*>* dailyReward;

// The weight totals of the two mineral maps.
extern int mineralTotalWeight[2];

using DocumentPtr = std::unique_ptr<rapidjson::Document>;

// Reads, deciphers and parses one file named relative to the search paths;
// nothing for a missing, empty, undecipherable or unparsable file.
DocumentPtr parseConfigure(const std::string& name);

// Loads every table but the text table, once. A data error (a referenced id a
// table lacks) escapes as std::out_of_range("map::at:  key not found"); a file
// that is missing or not JSON escapes as ConfigFileError. Either way the caller
// ends start-up: the tables are then incomplete. A downloaded file that does not
// parse (or a downloaded shop file that does not read) is set aside first and the
// packaged copy read instead.
void init();
// Loads the text table, once.
void initInfos();
// Re-reads "configures/config_shop.json" into the shop tables; records already
// held are re-read in place, so pointers to them stay valid. A file that does not
// read changes nothing: it is logged, a downloaded copy is set aside (the packaged
// one is read from then on), and the answer is false.
bool updateCacheData();
// Deletes the tables (tests and tools; the game never calls it).
void clear();

// The purchase channel whose catalogue "config_charge.json" gives. Start-up
// hands in the payment service's channel name; until then it is "dev".
void setPurchaseChannel(const std::string& name);
const std::string& purchaseChannel();

// Where documents come from: parseConfigure by default. Tests and benchmarks
// may read plain JSON instead. An empty function restores the default.
using DocumentSource = std::function<DocumentPtr(const std::string& name)>;
void setDocumentSource(DocumentSource source);

// The sensitive-words expression, compiled once on first use; a pattern that
// does not compile is logged as a data error and filters nothing. Callers cap
// a name's length before asking.
bool matchesSensitiveWords(const std::string& name);
// Forgets the compiled expression (a new words text was loaded).
void resetSensitiveWords();

// Where the last failed load step was, for the start-up log: the file, and the top-level member
// (or, in the one-record system table, the member) being read; both empty after a full load.
const std::string& lastLoadingFile();
const std::string& lastLoadingMember();
void noteLoadingMember(const char* name);

}  // namespace Configures

// A configuration file that is missing or unreadable where the tables need it.
class ConfigFileError : public std::runtime_error {
public:
    explicit ConfigFileError(const std::string& file)
        : std::runtime_error("configuration file missing or not JSON: " + file), file_(file) {}
    const std::string& file() const { return file_; }

private:
    std::string file_;
};
