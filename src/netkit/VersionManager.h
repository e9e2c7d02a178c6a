#pragma once

#include <cstdint>
#include <string>

#include "kit/LifeCycle.h"

struct Version {
    int32_t app = 0;
    int32_t res = 0;

    bool operator>(const Version& other) const { return app > other.app || (app == other.app && res > other.res); }
    bool operator==(const Version& other) const { return app == other.app && res == other.res; }
};

// The local app and resource versions: the packaged "version.json" or, when it is not newer, the
// version stored in the settings by the last applied update.
class VersionManager : public QD::LifeCycle {
public:
    static VersionManager* getInstance();

    void applicationDidFinishLaunching() override { init("version.json"); }

    void init(const std::string& file);
    void initFromVersionFile();
    // {"appVersion", "resVersion"} of a plain JSON file, missing members 0; 0 and 0 when it does
    // not parse.
    Version readVersionFile(const std::string& path);
    // The stored version, -1 where unset.
    Version readUpVersion();
    // Stored without a flush.
    void writeUpVersion(const Version& version);
    void updateResVersion(int32_t res);

    const Version& getVersion() const { return version_; }
    int32_t getBuild() const { return build_; }
    bool isRawTaken() const { return rawTaken_; }
    const std::string& getRawVersionFilePath() const { return rawPath_; }
    const std::string& getBuildVersionFilePath() const { return buildPath_; }

private:
    VersionManager() = default;
    ~VersionManager() = default;

    Version version_;
    int32_t build_ = -1;
    std::string rawPath_;
    std::string buildPath_;
    bool rawTaken_ = false;
};
