#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

// Member readers shared by every configuration record. A member of the wrong
// type never reads beyond what it holds: numbers convert, others read as 0/empty.
namespace cfgjson {

using Value = rapidjson::Value;

// A member name as a key, read the way a C-locale text stream reads an int:
// leading blanks skipped, optional sign, digits; no number gives 0, out of range the limit.
int key(const char* text);
inline int key(const Value& name) { return name.IsString() ? key(name.GetString()) : 0; }

inline int32_t toInt(const Value& v) {
    if (v.IsInt()) return v.GetInt();
    if (v.IsUint()) return static_cast<int32_t>(v.GetUint());
    if (v.IsInt64()) return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v.GetInt64())));
    if (v.IsUint64()) return static_cast<int32_t>(static_cast<uint32_t>(v.GetUint64()));
    if (v.IsDouble()) {
        const double d = v.GetDouble();
        if (!(d == d)) return 0;
        if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
        if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(d);
    }
    return 0;
}

inline int64_t toInt64(const Value& v) { return static_cast<int64_t>(toInt(v)); }

inline int64_t toInt64Full(const Value& v) {
    if (v.IsInt64()) return v.GetInt64();
    if (v.IsUint64()) return static_cast<int64_t>(v.GetUint64());
    if (v.IsDouble()) {
        const double d = v.GetDouble();
        if (!(d == d)) return 0;
        if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
        if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    }
    return 0;
}

inline double toDouble(const Value& v) { return v.IsNumber() ? v.GetDouble() : 0.0; }
inline float toFloat(const Value& v) { return static_cast<float>(toDouble(v)); }

inline std::string toText(const Value& v) {
    if (!v.IsString()) return {};
    return std::string(v.GetString());  // stops at the first NUL byte
}

// Byte for byte, the whole name: a name with an embedded NUL is not a shorter one.
template <std::size_t N>
inline bool isName(const Value& name, const char (&wanted)[N]) {
    return name.IsString() && name.GetStringLength() == N - 1 && std::memcmp(name.GetString(), wanted, N - 1) == 0;
}
inline bool isName(const Value& name, std::string_view wanted) {
    return name.IsString() && name.GetStringLength() == wanted.size() &&
           std::memcmp(name.GetString(), wanted.data(), wanted.size()) == 0;
}

inline const Value* find(const Value& obj, std::string_view name) {
    if (!obj.IsObject()) return nullptr;
    for (auto it = obj.MemberBegin(); it != obj.MemberEnd(); ++it)
        if (isName(it->name, name)) return &it->value;
    return nullptr;
}

// Room for the elements is made once: the tables read thousands of short lists, and growing each
// by doubling was most of the loader's allocations. Only into an empty list: a list that a file
// appends to again and again (a repeated member) still grows by doubling, never by each append.
template <class T, class Conv>
void appendArray(std::vector<T>& out, const Value& v, Conv conv) {
    if (!v.IsArray()) return;
    if (out.empty()) out.reserve(v.Size());
    for (const auto& e : v.GetArray()) out.push_back(conv(e));
}

template <class T, class Conv>
std::vector<T> readArray(const Value& v, Conv conv) {
    std::vector<T> out;
    appendArray(out, v, conv);
    return out;
}

// Element i of a two-number array; a missing element reads 0.
inline int32_t pairElement(const Value& v, rapidjson::SizeType i) {
    if (!v.IsArray() || v.Size() <= i) return 0;
    return toInt(v[i]);
}

}  // namespace cfgjson
