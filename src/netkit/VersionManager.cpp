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
    rawPath_ = files.fullPath(file);
    if (rawPath_.empty()) rawPath_ = file;
    buildPath_ = files.fullPath("buildv");
    if (buildPath_.empty()) buildPath_ = "buildv";
    initFromVersionFile();
    engine::logTag(engine::LogLevel::Info, kTag, "local version : app=%d ,res=%d, build=%d", version_.app,
                   version_.res, build_);
}

void VersionManager::initFromVersionFile() {
    auto& files = engine::Files::instance();
    Version packaged;
    if (!files.exists(rawPath_)) {
        engine::logTag(engine::LogLevel::Warn, kTag, "raw version file [%s] not found, please put it in \"Resources\".",
                       rawPath_.c_str());
    } else {
        packaged = readVersionFile(rawPath_);
    }
    Version stored = readUpVersion();
    if (packaged.app < stored.app || (packaged.app == stored.app && stored.res >= packaged.res)) {
        version_ = stored;
        rawTaken_ = false;
    } else {
        version_ = packaged;
        rawTaken_ = true;
        writeUpVersion(packaged);
    }
    if (files.exists(buildPath_)) {
        build_ = QD::CommonUtils::strToInt(files.readText(buildPath_));
    } else {
        engine::logTag(engine::LogLevel::Info, kTag, "build version file [%s] not found, ignore it.",
                       buildPath_.c_str());
        build_ = -1;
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
    version_.res = res;
    writeUpVersion(version_);
}
