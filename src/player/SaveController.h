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
    // Where a save restored from the server came from (getLoadedFrom).
    static constexpr const char* kServerSave = "user.getSave";
    // The server's answer to user.getSave for an account that has uploaded nothing.
    static constexpr int kServerHasNoSave = 606;
    static constexpr int kUnreadableText = 10054;
    static constexpr int kVisitFailedText = 10040;
    static constexpr int kCannotStoreText = 10090;
    static constexpr int kKeptAsideText = 10091;
    static constexpr int kRestoreOfferText = 10092;
    // Set while a new game stands in for a save that could not be read and the player has not
    // chosen between it and the server's copy of the account's save.
    static constexpr const char* kKeptAsideSetting = "saveKeptAside";
    // The digest of the server's save that was taken and could not be built; it is not offered
    // again, and the choice stays open for a different one.
    static constexpr const char* kUnbuildableServerSaveSetting = "saveServerUnbuildable";
    // The version of a document without an integer "version".
    static constexpr int kDefaultVersion = 100;

    static int saveVersion(const rapidjson::Value& doc);
    // Its version is above the program's (the system table's, 100 before the tables load).
    static bool isNewerThanProgram(const rapidjson::Value& doc);

    SaveController() = default;
    // The application's end: what changed since the last tick is stored.
    ~SaveController() override;
    // Loads the own save. When nothing can be loaded (or the save is a newer program's) the
    // notice 10054 is shown, its OK ends the application, and done is never called. A player without a server id then signs in. When
    // a new game replaced a save that could not be read, the player is told so and offered the
    // server's copy of the account's save before done is called.
    void init(const std::function<void(int)>& done) override;
    // Nothing may be uploaded over the server's save while this holds.
    static bool restoreChoicePending();

    // The own save, else its backup, else (the files that could not be read or built are then
    // moved aside) the new-game save. False when nothing could be loaded or a file is a newer
    // program's; nothing is written then.
    bool loadUserModels();
    // Migrates the document in place and builds the models from it in place of the loaded ones,
    // after taking down everything that points into those; false leaves no new models.
    bool loadModels(rapidjson::Document& doc, int uid);
    // A visited player's save. On failure the own models are loaded again with the own tower's
    // scene, the notice 10040 is shown and the visit is over (false).
    bool loadFriendModels(rapidjson::Document& doc, int uid);
    // Removes what points into the loaded models: the pending scene switch, every box, the
    // scene (with its pooled figures, waiting drops and resource request) and the UI view (with
    // its queued drops and rewards). Nothing while no models are loaded.
    static void takeDownModelViews();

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
    // That, and until the store is durable: for the pause and the way out, after which the
    // process may end unannounced.
    bool storeOwnDurably();
    // Storing started failing: logged with the reason, and the player is told that progress
    // cannot be saved (the notice 10090).
    static void noticeStoreFailed(const std::string& reason);
    // A store went through again: logged, and the notice 10090 closed if it is still open.
    static void noticeStoreRecovered();

    void applicationDidEnterBackground();
    // Nothing while no models exist.
    void applicationWillEnterForeground();
    void enterBackground() { applicationDidEnterBackground(); }
    void enterForeground() { applicationWillEnterForeground(); }
    static void removeLocalSave();

    // Where the document came from ("" before init), and the document itself.
    const std::string& getLoadedFrom() const { return _loadedFrom; }
    const rapidjson::Document* getSaveDocument() const { return _document.get(); }
    // Lets go of the document once what it built is gone, so nothing of one load outlives it.
    void forgetSaveDocument() { _document.reset(); }

private:
    void signInIfNeeded();
    // Asks the server for the account's save and offers it; done(0) once that is settled.
    void offerServerSave(const std::function<void(int)>& done);
    void askForServerSave(int uid, const std::function<void(int)>& done);
    // Loads the server's save in place of the new game and stores it at once; when it cannot be
    // built, the game is built again as it stood (false).
    bool restoreServerSave(rapidjson::Document& doc);
    static void settleRestoreChoice();

    // Builds the models from a document at the program's version: loadModels past the migration.
    bool buildModels(const rapidjson::Document& doc, int uid);

    std::shared_ptr<const rapidjson::Document> _document;
    std::string _loadedFrom;
    // The models hold the own save (not a visited one).
    bool _ownLoaded = false;
    // This launch found the save unreadable and kept it aside.
    bool _keptAsideNow = false;
    // The open notice 10090's box tag (0: none), looked up when the store goes through again.
    static inline int _storeNoticeTag = 0;
    // Tells a server reply whether the controller that asked still runs.
    std::shared_ptr<SaveController*> _self = std::make_shared<SaveController*>(this);
};
