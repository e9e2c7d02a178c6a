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

    const Version& getVersion() const { return _version; }
    int32_t getBuild() const { return _build; }
    bool isRawTaken() const { return _rawTaken; }
    const std::string& getRawVersionFilePath() const { return _rawPath; }
    const std::string& getBuildVersionFilePath() const { return _buildPath; }

private:
    VersionManager() = default;
    ~VersionManager() = default;

    Version _version;
    int32_t _build = -1;
    std::string _rawPath;
    std::string _buildPath;
    bool _rawTaken = false;
};
