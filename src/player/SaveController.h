#pragma once

#include <functional>
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "framework/ControllerBase.h"

// Loads the player's save at start-up and follows the application into the background and back.
class SaveController : public ControllerBase {
public:
    static constexpr const char* kMainSave = "qv.t1";
    static constexpr const char* kBackupSave = "qv.t2";
    static constexpr const char* kNewGameSave = "configures/config_default.json";
    static constexpr int kUnreadableText = 10054;
    // The version of a document without an integer "version".
    static constexpr int kDefaultVersion = 100;

    static int saveVersion(const rapidjson::Value& doc);
    // Its version is above the program's (the system table's, 100 before the tables load).
    static bool isNewerThanProgram(const rapidjson::Value& doc);

    SaveController() = default;
    // Ready once a save document can be read: the main save, its backup, or the new-game save.
    // With none, or with a save newer than the program, the notice 10054 is shown, its OK ends
    // the application, and done is never called.
    void init(const std::function<void(int)>& done) override;

    void applicationDidEnterBackground() {}
    // Nothing while no models exist.
    void applicationWillEnterForeground();

    // Where the document came from ("" before init), and the document itself.
    const std::string& getLoadedFrom() const { return _loadedFrom; }
    const rapidjson::Document* getSaveDocument() const { return _document.get(); }

    // The models built from the document, once the player subsystem links them.
    struct Links {
        std::function<bool(const rapidjson::Document&)> buildModels;
        std::function<bool()> hasModels;
        std::function<void()> applyTimeAway;
    };
    static Links& links();

private:
    std::unique_ptr<rapidjson::Document> _document;
    std::string _loadedFrom;
};
