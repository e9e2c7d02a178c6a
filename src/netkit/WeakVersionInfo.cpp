/*
 * Lays one JSON record over an existing WeakVersionInfo, field by field, so a second record can
 * update a first without clearing what it leaves out.
 */
#include "netkit/WeakVersionInfo.h"

namespace {

// The result points into the object, so it holds only while that JSON stays unchanged.
const rapidjson::Value* member(const rapidjson::Value& object, const char* name) {
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

}  // namespace

void WeakVersionInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    if (auto* v = member(value, "versionName"); v && v->IsString())
        versionName.assign(v->GetString(), v->GetStringLength());
    if (auto* v = member(value, "versionCode"); v && v->IsInt()) versionCode = v->GetInt();
    if (auto* v = member(value, "checkURL"); v && v->IsObject()) {
        if (auto* r = member(*v, "release"); r && r->IsString()) checkURL.assign(r->GetString(), r->GetStringLength());
    }
    if (auto* v = member(value, "downloadURL"); v && v->IsString())
        downloadURL.assign(v->GetString(), v->GetStringLength());
    // IsInt takes 32-bit integers only: 3000000000 keeps the earlier size.
    if (auto* v = member(value, "packageSize"); v && v->IsInt()) packageSize = v->GetInt();
    // Any value present overwrites here, so 1 or "true" clears an earlier true.
    if (auto* v = member(value, "forceUpdate")) forceUpdate = v->IsTrue();
    if (auto* v = member(value, "sha256"); v && v->IsString()) sha256.assign(v->GetString(), v->GetStringLength());
}
