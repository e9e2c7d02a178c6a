#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "tower/TowerLinks.h"

class BuildingInfo;
class UserInfo;
class BagInfo;
class HumanResourceInfo;
class ItemsInfo;

// The registry of the loaded save's models. The tower is the one the tower library sees through
// TowerLinks::building; linkTower gives the tower models their view of the player, the bag, the
// items and the residents.
class Models {
public:
    static inline BuildingInfo*& building = TowerLinks::building;
    static inline UserInfo* user = nullptr;
    static inline BagInfo* bag = nullptr;
    static inline HumanResourceInfo* hr = nullptr;
    static inline ItemsInfo* items = nullptr;

    static inline bool isVisiting = false;
    // During a visit: 0 the visited player is no friend, 1 a friend, 2 a stranger added on the visit.
    static inline int isFriend = 0;
    static inline int _nAutoSaveTimer = 0;

    // The members of the save document in the order they are written. Members the registry has
    // no model for are kept as they were read and written back in their place, so nothing the
    // player earned in them is lost by a save.
    static const std::vector<const char*>& memberOrder();

    static void linkTower();
    // Builds the models of a save document's members ("items", "hr", "building", "user", "bag",
    // read in that order) in place of the current ones; false, with nothing replaced, when a
    // member cannot be read.
    static bool init(const rapidjson::Value& document);
    // Deletes the models held here, forgets the kept members and stops the auto-save.
    static void clear();

    // A new document of the current models, members in the order of memberOrder.
    static std::unique_ptr<rapidjson::Document> getSaveDoc();
    static std::string getSaveStr();
    // Stores the document in the main file, the previous main file becoming the backup; the JSON
    // text written. ok (when given) tells whether every step succeeded.
    static std::string storeSave(const rapidjson::Document& doc, bool* ok = nullptr);
    static std::string getSaveFilePath();
    static std::string getSaveBakFilePath();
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

    // The public snapshot of the player uploaded for friends.
    static rapidjson::Value getSnapshot(rapidjson::MemoryPoolAllocator<>& allocator);
    // Whether the tutorial is finished, for the snapshot's profile on the channel "uc"; without
    // a tutorial model it counts as unfinished.
    static inline std::function<bool()> tutorialFinished;

    // The account's market id made safe for a file name: only [A-Za-z0-9_-]; any byte but
    // [A-Za-z0-9-] becomes '_' and two hex digits.
    static std::string safeFileId(const std::string& id);

private:
    static inline std::unique_ptr<rapidjson::Document> _kept;
};
