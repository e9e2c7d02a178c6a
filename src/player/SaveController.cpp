#include "player/SaveController.h"

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "config/SystemCfg.h"
#include "kit/JsonLoader.h"
#include "kit/JsonUtils.h"

#include <stdexcept>

SaveController::Links& SaveController::links()
{
    static Links links;
    return links;
}

int SaveController::saveVersion(const rapidjson::Value& doc)
{
    const rapidjson::Value* version = JsonUtils::findMember(doc, "version");
    return version && version->IsInt() ? version->GetInt() : kDefaultVersion;
}

bool SaveController::isNewerThanProgram(const rapidjson::Value& doc)
{
    const int current = Configures::system ? Configures::system->saveVersion : kDefaultVersion;
    return saveVersion(doc) > current;
}

void SaveController::init(const std::function<void(int)>& done)
{
    const std::string writable = engine::Files::instance().writablePath();
    for (const std::string& name : {writable + kMainSave, writable + kBackupSave, std::string(kNewGameSave)}) {
        JsonLoader::DocumentPtr doc = JsonLoader::parse(name);
        if (!doc || !doc->IsObject()) continue;
        // A save written by a newer program cannot be read back safely: refuse it, keep it.
        if (isNewerThanProgram(*doc)) {
            engine::logTag(engine::LogLevel::Error, "save", "%s is newer than the program", name.c_str());
            break;
        }
        if (links().buildModels && !links().buildModels(*doc)) continue;
        _document = std::move(doc);
        _loadedFrom = name;
        engine::logTag(engine::LogLevel::Info, "save", "save read from %s", name.c_str());
        done(0);
        return;
    }

    engine::logTag(engine::LogLevel::Error, "save", "no save can be read");
    std::string text = "The game data cannot be read.";
    try {
        text = cfgAt(Configures::infos, static_cast<InfoKey>(kUnreadableText));
    } catch (const std::out_of_range&) {
        engine::logTag(engine::LogLevel::Error, "save", "text %d missing", kUnreadableText);
    }
    BoxController::ButtonCallback quit = [](void*) {
        engine::Director::instance().end();
        return true;
    };
    if (Controllers::box) Controllers::box->showNoticeView(text, quit);
    else quit(nullptr);
}

void SaveController::applicationWillEnterForeground()
{
    if (!links().hasModels || !links().hasModels()) return;
    if (links().applyTimeAway) links().applyTimeAway();
}
