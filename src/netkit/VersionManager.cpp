/*
 * Settles at start-up which app and resource version the client holds. init resolves two paths and
 * runs initFromVersionFile, which weighs the packaged JSON file against the pair in the settings
 * and keeps the winner in _version. A packaged winner is written to the settings at once, so the
 * stored pair matches it from then on. updateResVersion later changes the held and the stored pair
 * together.
 */
#include "netkit/VersionManager.h"

#include <rapidjson/document.h>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "kit/JsonLoader.h"
#include "kit/JsonUtils.h"
#include "kit/periphery/CommonUtils.h"

namespace {

const char* kTag = "VersionManager";

}  // namespace

VersionManager* VersionManager::getInstance() {
    static VersionManager* instance = new VersionManager;
    return instance;
}

void VersionManager::init(const std::string& file) {
    auto& files = engine::Files::instance();
    _rawPath = files.fullPath(file);
    // An unresolved path falls back to the plain name, so the exists test and the warning still
    // have something to work with.
    if (_rawPath.empty()) _rawPath = file;
    _buildPath = files.fullPath("buildv");
    if (_buildPath.empty()) _buildPath = "buildv";
    initFromVersionFile();
    engine::logTag(engine::LogLevel::Info, kTag, "local version : app=%d ,res=%d, build=%d", _version.app, _version.res,
                   _build);
}

void VersionManager::initFromVersionFile() {
    auto& files = engine::Files::instance();
    Version packaged;
    if (!files.exists(_rawPath)) {
        engine::logTag(engine::LogLevel::Warn, kTag, "raw version file [%s] not found, please put it in \"Resources\".",
                       _rawPath.c_str());
    } else {
        packaged = readVersionFile(_rawPath);
    }
    Version stored = readUpVersion();
    // App numbers decide first, and the stored pair wins a tie: stored 3/12 beats packaged 3/10,
    // but packaged 4/1 beats stored 3/12. With nothing stored, -1/-1 loses even to the 0/0 of a
    // missing or unparsable file.
    if (packaged.app < stored.app || (packaged.app == stored.app && stored.res >= packaged.res)) {
        _version = stored;
        _rawTaken = false;
    } else {
        _version = packaged;
        _rawTaken = true;
        writeUpVersion(packaged);
    }
    if (files.exists(_buildPath)) {
        _build = QD::CommonUtils::strToInt(files.readText(_buildPath));
    } else {
        engine::logTag(engine::LogLevel::Info, kTag, "build version file [%s] not found, ignore it.",
                       _buildPath.c_str());
        _build = -1;
    }
}

Version VersionManager::readVersionFile(const std::string& path) {
    rapidjson::Document doc;
    if (!JsonLoader::parseText(doc, engine::Files::instance().readText(path)) || !doc.IsObject()) {
        engine::logTag(engine::LogLevel::Warn, kTag, "parse version file occur error [%s]", path.c_str());
        return {};
    }
    return {JsonUtils::getInt(doc, "appVersion", 0), JsonUtils::getInt(doc, "resVersion", 0)};
}

Version VersionManager::readUpVersion() {
    auto& settings = engine::Settings::instance();
    return {settings.getInt("appVersion", -1), settings.getInt("resVersion", -1)};
}

void VersionManager::writeUpVersion(const Version& version) {
    auto& settings = engine::Settings::instance();
    settings.setInt("appVersion", version.app);
    settings.setInt("resVersion", version.res);
}

void VersionManager::updateResVersion(int32_t res) {
    _version.res = res;
    writeUpVersion(_version);
}
