#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "config/GameIds.h"
#include "framework/ModelBaseInfo.h"
#include "tower/TowerModel.h"

class BuildingInfo;
class UserInfo;
class BagInfo;
class HumanResourceInfo;
class ItemsInfo;
class MallInfo;
class SocialInfo;
class GuideInfo;
class AchievementInfo;
class MiningInfo;
class MiningToolkitInfo;
class AdsInfo;
class StatsInfo;

// The registry of the loaded save's models. The tower is the one the tower library sees through
// TowerModel::building; installTowerPorts (player/TowerPorts.h) gives the tower models their view
// of the player, the bag, the items and the residents.
class Models {
public:
    static inline BuildingInfo*& building = TowerModel::building;
    static inline UserInfo* user = nullptr;
    static inline BagInfo* bag = nullptr;
    static inline HumanResourceInfo* hr = nullptr;
    static inline ItemsInfo* items = nullptr;
    // The models of the subsystems above the player: set while their member is registered and
    // a save is loaded (registerMember).
    static inline MallInfo* mall = nullptr;
    static inline SocialInfo* social = nullptr;
    static inline GuideInfo* guide = nullptr;
    static inline AchievementInfo* achievements = nullptr;
    static inline MiningInfo* mining = nullptr;  // null until the mining pit exists
    static inline MiningToolkitInfo* miningToolkit = nullptr;
    static inline AdsInfo* ads = nullptr;
    static inline StatsInfo* stats = nullptr;

    static inline bool isVisiting = false;
    static inline FriendState isFriend = FriendState_None;  // during a visit
    static inline int _nAutoSaveTimer = 0;

    // The members of the save document in the order they are written. Members the registry has
    // no model for are kept as they were read and written back in their place, so nothing the
    // player earned in them is lost by a save.
    static const std::vector<const char*>& memberOrder();

    // A player's models are loaded: the save's player and its tower, read and dropped together.
    static bool hasModels() { return user != nullptr && building != nullptr; }

    // A subsystem above the player owns one member of the save document ("mall", "guideStep",
    // "social", "achievement", "mining", "tools", "ads", "stats"). build makes the model from the
    // member, or, given null, the model of a save without the member (defaults, or fresh from
    // the configuration); it gives null (or throws) on data it cannot read. With whenAbsent false
    // ("mining") a save without the member gets no model. The registry owns the models, reads them in the
    // document's read order after the player's own, writes them in memberOrder and deletes them
    // in its clearing order; slot always points at the current one. Register before loading.
    struct MemberModel {
        std::function<ModelBaseInfo*(const rapidjson::Value*)> build;
        std::function<void(ModelBaseInfo*)> install;
        bool whenAbsent = true;
        ModelBaseInfo* model = nullptr;
    };
    static void registerMemberModel(const char* name, MemberModel model);
    // The member is kept as read again; its current model is deleted.
    static void unregisterMember(const char* name);
    template <class T>
    static void registerMember(const char* name, T*& slot, std::function<T*(const rapidjson::Value*)> build,
                               bool whenAbsent = true) {
        MemberModel m;
        m.build = [build = std::move(build)](const rapidjson::Value* v) -> ModelBaseInfo* { return build(v); };
        m.install = [&slot](ModelBaseInfo* p) { slot = static_cast<T*>(p); };
        m.whenAbsent = whenAbsent;
        registerMemberModel(name, std::move(m));
    }
    // Creates the mining model fresh from its configuration when the pit opens; false when it
    // exists already or no mining model is registered.
    static bool generateMining();
    // Builds the models of a save document's members ("items", "hr", "building", "user", "bag",
    // read in that order, then the registered members) in place of the current ones; false,
    // with nothing replaced, when a member cannot be read.
    static bool init(const rapidjson::Value& document);
    // Deletes the models held here, forgets the kept members and stops the auto-save.
    static void clear();

    // The save of the current models, members in the order of memberOrder: written straight into
    // the sink, as a new document, or as the document's compact text (the same bytes).
    static void writeSave(JsonSink& out);
    static std::unique_ptr<rapidjson::Document> getSaveDoc();
    static std::string getSaveStr();
    // Stores the save's JSON text in the main file, the previous main file becoming the backup;
    // true when every step succeeded, else failure (when given) says why; nothing is logged.
    static bool storeSave(std::string_view text, std::string* failure = nullptr);
    // Made again at each call, in place: a path held from an earlier call reads the current one.
    static const std::string& getSaveFilePath();
    static const std::string& getSaveBakFilePath();
    // The main file's document, else the backup's, else null.
    static std::unique_ptr<rapidjson::Document> getLocalSaveDoc();
    // The JSON text of an enciphered file, "" when it cannot be read.
    static std::string getLocalSaveStr(const std::string& path);
    // The local save is never removed.
    static void removeLocalSave() {}

    // Every second: when the save is dirty it is stored, and the flag is cleared only once the
    // store succeeded, so a failed store is tried again at the next tick.
    static void startAutoSave(const std::function<void(const std::string&)>& stored);
    // One auto-save tick; true when it stored.
    static bool autoSaveTick(const std::function<void(const std::string&)>& stored = {});
    // The last store failed; the player was told once, and is told again only after a store
    // went through in between.
    static bool storeFailing() { return _storeFailing; }
    static void resetStoreFailing() { _storeFailing = false; }

    // The public snapshot of the player uploaded for friends.
    static rapidjson::Value getSnapshot(rapidjson::MemoryPoolAllocator<>& allocator);
    // Whether the tutorial is finished, for the snapshot's profile on the channel "uc"; without
    // a tutorial model it counts as unfinished.
    static inline std::function<bool()> tutorialFinished;
    // The achievement model's count of finished achievements; without it the kept member's
    // records in state 1 or 2 are counted.
    static inline std::function<int()> finishedAchievementCount;

    // The account's market id made safe for a file name: only [A-Za-z0-9_-]; any byte but
    // [A-Za-z0-9-] becomes '_' and two hex digits.
    static std::string safeFileId(const std::string& id);

private:
    static MemberModel* memberModel(std::string_view name);

    static inline std::unique_ptr<rapidjson::Document> _kept;
    static inline bool _storeFailing = false;
};
