/*
 * Looks members up by name with a default for missing or mistyped ones, adds members to objects,
 * and passes text conversion on to JsonLoader. All getters go through findMember, so they share
 * its first-match rule, and the adders go through copyName, so names are stored in the document's
 * own memory.
 */
#include "kit/JsonUtils.h"

#include "kit/JsonLoader.h"

#include <cstring>

const rapidjson::Value* JsonUtils::findMember(const rapidjson::Value& value, const char* name) {
    if (!value.IsObject() || !name) return nullptr;
    const std::size_t length = std::strlen(name);
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
        const auto& key = it->name;
        // Lengths are compared first, so a key that contains a NUL does not match a name that
        // equals only its beginning.
        if (key.GetStringLength() == length && std::memcmp(key.GetString(), name, length) == 0) return &it->value;
    }
    return nullptr;
}

int JsonUtils::getInt(const rapidjson::Value& value, const char* name, int def) {
    const auto* member = findMember(value, name);
    // IsInt accepts only whole numbers that fit 32 bits: 5000000000, 1.0 and "7" in quotes all
    // give def.
    return member && member->IsInt() ? member->GetInt() : def;
}

std::string JsonUtils::getString(const rapidjson::Value& value, const char* name, const std::string& def) {
    const auto* member = findMember(value, name);
    if (!member || !member->IsString()) return def;
    return std::string(member->GetString());  // up to the first NUL, as the text is read on the phone
}

double JsonUtils::getDouble(const rapidjson::Value& value, const char* name, double def) {
    const auto* member = findMember(value, name);
    // IsDouble looks at how the number is stored, so 2.5 and 5.0 are returned but a plain 5 gives
    // def.
    return member && member->IsDouble() ? member->GetDouble() : def;
}

// The pointer overloads accept a findMember result directly, so nested lookups need no null check
// in between.
int JsonUtils::getInt(const rapidjson::Value* value, const char* name, int def) {
    return value ? getInt(*value, name, def) : def;
}

std::string JsonUtils::getString(const rapidjson::Value* value, const char* name, const std::string& def) {
    return value ? getString(*value, name, def) : def;
}

double JsonUtils::getDouble(const rapidjson::Value* value, const char* name, double def) {
    return value ? getDouble(*value, name, def) : def;
}

namespace {

rapidjson::Value copyName(rapidjson::Document& doc, const char* name) {
    // Copying lets the caller's name go away after the call. A null name is stored as the empty
    // key.
    return rapidjson::Value(name ? name : "", doc.GetAllocator());
}

}  // namespace

void JsonUtils::addInt(rapidjson::Document& doc, rapidjson::Value& object, const char* name, int value) {
    if (!object.IsObject()) return;
    // AddMember appends without looking for the name: adding "a" twice keeps both, and findMember
    // goes on returning the first. The object must use this document's allocator, because its
    // member storage grows from there.
    object.AddMember(copyName(doc, name), rapidjson::Value(value), doc.GetAllocator());
}

void JsonUtils::addDouble(rapidjson::Document& doc, rapidjson::Value& object, const char* name, double value) {
    if (!object.IsObject()) return;
    object.AddMember(copyName(doc, name), rapidjson::Value(value), doc.GetAllocator());
}

void JsonUtils::addString(rapidjson::Document& doc, rapidjson::Value& object, const char* name,
                          const std::string& value) {
    if (!object.IsObject()) return;
    // The explicit size keeps text behind a NUL in the document, although getString reads only up
    // to the first one.
    object.AddMember(
        copyName(doc, name),
        rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), doc.GetAllocator()),
        doc.GetAllocator());
}

void JsonUtils::addNode(rapidjson::Document& doc, rapidjson::Value& object, const char* name, rapidjson::Value& value) {
    if (!object.IsObject()) return;
    // AddMember moves the value in and leaves the caller's variable null. Memory it refers to must
    // live as long as the document, as it does when built with the document's allocator.
    object.AddMember(copyName(doc, name), value, doc.GetAllocator());
}

bool JsonUtils::parseFromString(rapidjson::Document& doc, const std::string& text) {
    return JsonLoader::parseText(doc, text);
}

std::string JsonUtils::parseToString(const rapidjson::Value& doc) { return JsonLoader::jsonToStr(doc); }
