#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "config/AchievementCfg.h"
#include "config/CheckedMap.h"
#include "config/CommerceCfg.h"
#include "config/GameIds.h"
#include "config/MiningCfg.h"
#include "config/ResidentCfg.h"
#include "config/SystemCfg.h"
#include "config/TowerCfg.h"

enum InfoKey : int {};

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
// table lacks, a record whose id is not its member name) escapes as
// std::out_of_range; a file that is missing or not JSON escapes as
// ConfigFileError. Either way the caller ends start-up: the tables are then
// incomplete. Downloaded tables are used as one set: when any file fails to load
// with downloaded tables present, or the set fails checkTables, the whole set is
// set aside and the packaged tables (the texts too) are loaded instead.
void init();
// Loads the text table, once.
void initInfos();
// After a resource update: the downloaded set as the next launch reads it is
// loaded and checked aside from the tables in use; a set that does not load or
// check is set aside (the packaged tables are read from then on) and the answer
// is false. Otherwise "configures/config_shop.json" is re-read into the shop
// tables; records already held are re-read in place, so pointers to them stay
// valid. A shop file that does not read changes nothing either.
bool updateCacheData();
// One file of the set read over the tables in use, as a download replacing it alone would be
// read: the tables it makes (with those read along with it: the tower's with the shop, the two
// achievement files) stand in for the ones in use while the set is checked, then are deleted and
// the ones in use are back. The problems checkTables finds; a file that does not load escapes as
// from init. For fuzz targets: one table against the rest, loaded once.
std::vector<std::string> checkWithFile(const std::string& file);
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

// The sensitive-words expression (RE2, matched byte for byte over the whole
// name, in time linear in it), compiled once on first use; a pattern that does
// not compile is logged as a data error and filters nothing. The loader refuses
// such a pattern, so the tables in use always hold one that compiles.
bool matchesSensitiveWords(const std::string& name);
// Forgets the compiled expression (a new words text was loaded).
void resetSensitiveWords();
// Why RE2 cannot take the pattern; empty when it can.
std::string sensitiveWordsError(const std::string& pattern);

// What the loaded tables hold that the game cannot use (an id one table names
// that another lacks, rows of the wrong length, texts with other printf
// conversions than the code passes), one line each; empty when sound.
std::vector<std::string> checkTables();
// checkTables over a set that differs from the packaged one (checked before it ships) only in the
// tables read from changedFiles ("configures/..."): only the checks that read one of them run, so
// a link from any table into a changed one, or out of it, is checked, and the links among the
// unchanged tables are not checked again. The same problems as checkTables when the rest is
// packaged.
std::vector<std::string> checkTables(const std::vector<std::string>& changedFiles);
// One printf conversion: group 1 its length modifier, group 2 its kind ("%" for "%%").
inline constexpr const char* kPrintfConversion = "%[-+ #0]*[0-9]*(?:\\.[0-9]+)?(hh|h|ll|l|L|z|j|t)?([diouxXeEfgGcsp%])";
// The printf conversions of a text in order ("lld", "d", "s"...); "%%" is none.
std::vector<std::string> printfConversions(const std::string& text);
// The tables init() reads, in the order it reads them ("configures/...").
const std::vector<std::string>& tableFiles();
// The texts, which initInfos() reads.
inline constexpr const char* kInfoFile = "configures/config_info.json";
// The files of a table set: the tables, the texts and the new-game saves that
// checkTables reads, as a download may replace them.
const std::vector<std::string>& setFiles();
// One file of the set, read as the loader reads it (from the document source
// when one is set); nothing when it is missing or not JSON.
DocumentPtr readDocument(const std::string& name);

// Where the last failed load step was, for the start-up log: the file, and the top-level member
// (or, in the one-record system table, the member) being read; both empty after a full load.
const std::string& lastLoadingFile();
const std::string& lastLoadingMember();
void noteLoadingMember(const char* name);

}  // namespace Configures

// A table that reads but holds what the game cannot use: the file, the member and what is wrong.
class ConfigDataError : public std::out_of_range {
public:
    ConfigDataError(const std::string& file, const std::string& member, const std::string& what)
        : std::out_of_range("data error in " + file + " at " + member + ": " + what) {}
};

// A configuration file that is missing or unreadable where the tables need it.
class ConfigFileError : public std::runtime_error {
public:
    explicit ConfigFileError(const std::string& file)
        : std::runtime_error("configuration file missing or not JSON: " + file), _file(file) {}
    const std::string& file() const { return _file; }

private:
    std::string _file;
};
