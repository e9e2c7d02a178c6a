#pragma once

#include <rapidjson/document.h>

#include <string>

// Typed member access with defaults: a getter looks only into an object value, finds the first
// member of the name, and gives the default for anything else. Bridge messages and platform
// replies are read only through these.
class JsonUtils {
public:
    static int getInt(const rapidjson::Value& value, const char* name, int def);
    static std::string getString(const rapidjson::Value& value, const char* name, const std::string& def);
    // Only a number written with a fraction or an exponent; an integer member gives the default.
    static double getDouble(const rapidjson::Value& value, const char* name, double def);

    // Pointer forms for values that may be absent (a null data pointer gives the default).
    static int getInt(const rapidjson::Value* value, const char* name, int def);
    static std::string getString(const rapidjson::Value* value, const char* name, const std::string& def);
    static double getDouble(const rapidjson::Value* value, const char* name, double def);

    // Append without checking for a member of the same name; names and texts are copied.
    static void addInt(rapidjson::Document& doc, rapidjson::Value& object, const char* name, int value);
    static void addDouble(rapidjson::Document& doc, rapidjson::Value& object, const char* name, double value);
    static void addString(rapidjson::Document& doc, rapidjson::Value& object, const char* name,
                          const std::string& value);
    // Moves the value in; it is left null.
    static void addNode(rapidjson::Document& doc, rapidjson::Value& object, const char* name, rapidjson::Value& value);

    static bool parseFromString(rapidjson::Document& doc, const std::string& text);
    static std::string parseToString(const rapidjson::Value& doc);

    // The first member of that name, or null (no object, no member).
    static const rapidjson::Value* findMember(const rapidjson::Value& value, const char* name);
};
