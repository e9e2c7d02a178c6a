#pragma once

#include <functional>
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "framework/ControllerBase.h"

// Loads saves into the models: the player's own save (or the new-game save), brought up to the
// program's version, with the time away applied and the game's timers started; a visited
// player's save; and follows the application into the background and back.
class SaveController : public ControllerBase {
public:
    static constexpr const char* kMainSave = "qv.t1";
    static constexpr const char* kBackupSave = "qv.t2";
    static constexpr const char* kNewGameSave = "configures/config_default.json";
    static constexpr int kUnreadableText = 10054;
    static constexpr int kVisitFailedText = 10040;
    // The version of a document without an integer "version".
    static constexpr int kDefaultVersion = 100;

    static int saveVersion(const rapidjson::Value& doc);
    // Its version is above the program's (the system table's, 100 before the tables load).
    static bool isNewerThanProgram(const rapidjson::Value& doc);

    SaveController() = default;
    // Loads the own save. When it cannot be loaded the notice 10054 is shown, its OK ends the
    // application, and done is never called. A player without a server id then signs in.
    void init(const std::function<void(int)>& done) override;

    // The own save, else (when neither file can be read, which are then moved aside) the
    // new-game save. False when nothing could be loaded; nothing is written then.
    bool loadUserModels();
    // Migrates the document in place and builds the models from it; false leaves no new models.
    bool loadModels(rapidjson::Document& doc, int uid);
    // A visited player's save. On failure the own models are loaded again, the notice 10040 is
    // shown and the visit is over (false).
    bool loadFriendModels(rapidjson::Document& doc, int uid);

    static bool makeSaveCompatible(rapidjson::Document& doc);
    static void from100To101(rapidjson::Document& doc);
    static void from101To102(rapidjson::Document& doc);

    static void startTimers();
    // Applies now minus the player's last play time to the floors, human resources and the
    // player, then makes now the last play time so the same time is never counted twice.
    static void applyTimeAway();

    // Stores the own save when it is dirty (not while visiting); true when nothing was left
    // unstored. For a logout, before the models go.
    static bool storeIfDirty();
    // The same while the models loaded are the own ones, whatever the visiting flag says.
    bool storeOwnIfDirty();

    void applicationDidEnterBackground();
    // Nothing while no models exist.
    void applicationWillEnterForeground();
    void enterBackground() { applicationDidEnterBackground(); }
    void enterForeground() { applicationWillEnterForeground(); }
    static void removeLocalSave();

    // Where the document came from ("" before init), and the document itself.
    const std::string& getLoadedFrom() const { return _loadedFrom; }
    const rapidjson::Document* getSaveDocument() const { return _document.get(); }

    struct Links {
        std::function<bool(const rapidjson::Document&)> buildModels;
        std::function<bool()> hasModels;
        std::function<void()> applyTimeAway;
        // The finished tutorial's "guideStep" object for a save from before the tutorial was
        // stored; without it the migration leaves the member as it is.
        std::function<rapidjson::Value(rapidjson::MemoryPoolAllocator<>&)> finishedTutorial;
        // AchievementInfo::startGenerateRandomTask, after every load of the own save.
        std::function<void()> startRandomTasks;
    };
    static Links& links();

private:
    void signInIfNeeded();

    std::unique_ptr<rapidjson::Document> _document;
    std::string _loadedFrom;
    // The models hold the own save (not a visited one).
    bool _ownLoaded = false;
};
