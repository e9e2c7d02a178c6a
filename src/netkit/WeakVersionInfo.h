#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>

// One version record of the resource package or of the app package, as the record files and the
// update server's check reply give it.
struct WeakVersionInfo {
    std::string versionName;
    int32_t versionCode = 0;
    // printf-style template of the update check (the "release" text of "checkURL").
    std::string checkURL;
    std::string downloadURL;
    // As announced; a downloaded package of another size is refused.
    int32_t packageSize = 0;
    bool forceUpdate = false;
    // SHA-256 of the package in hex, where the record gives one ("sha256"); a download that does
    // not match it is refused.
    std::string sha256;

    // Members missing or of another type leave their field as it was; forceUpdate is true only
    // for the literal true. Nothing is read from a value that is not an object.
    void initWithJson(const rapidjson::Value& value);
};
