/*
 * Reads sprite sheets from JSON and registers their frames by name for Sprite to look up.
 * addSheet() finds and reads the file, skips content it has already taken from that path, settles
 * the texture name, checks all frames, and only then registers them. A failure at any step returns
 * false and leaves the registered frames and sheets untouched. reset() empties everything and also
 * runs as a reset hook.
 */
#include "engine/JsonRead.h"
#include "engine/SpriteFrames.h"

#include <rapidjson/document.h>

#include <functional>

#include "engine/Files.h"
#include "engine/Hooks.h"
#include "engine/Log.h"

namespace engine {
namespace {

bool readPair(const rapidjson::Value& v, float& a, float& b) {
    // Checked in full before writing, so a and b keep their values on failure.
    if (!v.IsArray() || v.Size() != 2 || !v[0].IsNumber() || !v[1].IsNumber()) return false;
    a = v[0].GetFloat();
    b = v[1].GetFloat();
    return true;
}

std::string folderOf(const std::string& name) {
    auto slash = name.rfind('/');
    // Keeps the slash: "ui/menu.json" gives "ui/", and a name without a folder gives an empty
    // string.
    return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

}  // namespace

SpriteFrames& SpriteFrames::instance() {
    static SpriteFrames* s = new SpriteFrames;
    return *s;
}

SpriteFrames::SpriteFrames() {
    detail::addResetHook([this] { reset(); });
}

bool SpriteFrames::addSheet(const std::string& sheet, const std::string& texture) {
    auto& files = Files::instance();
    std::string path = files.fullPath(sheet);
    if (path.empty()) {
        logTag(LogLevel::Warn, "engine", "sprite sheet not found: %s", sheet.c_str());
        return false;
    }
    std::string text = files.readText(path);
    // The limit is 8388608 bytes; a text of exactly that size still passes.
    if (text.size() > (8u << 20)) {
        logTag(LogLevel::Warn, "engine", "sprite sheet %s: too big", sheet.c_str());
        return false;
    }
    const std::size_t digest = std::hash<std::string>{}(text);
    // This iterator is used again at the end, so read_ must not change in between.
    const auto known = read_.find(path);
    if (known != read_.end() && known->second == digest) return true;
    rapidjson::Document d;
    if (!json::parse(d, text) || !d.IsObject()) {
        logTag(LogLevel::Warn, "engine", "sprite sheet %s: not a JSON object", sheet.c_str());
        return false;
    }
    std::string tex = texture;
    // A texture given by the caller wins over the sheet's own member.
    if (tex.empty()) {
        auto t = d.FindMember("texture");
        if (t == d.MemberEnd() || !t->value.IsString()) {
            logTag(LogLevel::Warn, "engine", "sprite sheet %s: $.texture: expected a file name", sheet.c_str());
            return false;
        }
        tex = t->value.GetString();
        // A bare name sits beside the sheet.
        std::string beside = folderOf(sheet) + tex;
        // For sheet "ui/menu.json" the name "menu.png" becomes "ui/menu.png" if that file exists;
        // otherwise, or if it already has a folder, it stays as written.
        if (tex.find('/') == std::string::npos && files.exists(beside)) tex = beside;
    }
    auto fr = d.FindMember("frames");
    if (fr == d.MemberEnd() || !fr->value.IsObject()) {
        logTag(LogLevel::Warn, "engine", "sprite sheet %s: $.frames: expected an object", sheet.c_str());
        return false;
    }
    // Gathered here first, so a bad frame late in the sheet does not leave the earlier ones
    // registered.
    std::vector<SpriteFrame> read;
    for (auto& m : fr->value.GetObject()) {
        SpriteFrame f;
        f.name = m.name.GetString();
        f.texture = tex;
        const auto& v = m.value;
        bool ok = v.IsObject();
        if (ok) {
            auto r = v.FindMember("rect");
            ok = r != v.MemberEnd() && r->value.IsArray() && r->value.Size() == 4;
            // Stops at the first entry that is not a number, and does not index at all unless the
            // size was 4.
            for (unsigned i = 0; ok && i < 4; ++i) ok = r->value[i].IsNumber();
            if (ok) {
                f.rect = {{r->value[0].GetFloat(), r->value[1].GetFloat()},
                          {r->value[2].GetFloat(), r->value[3].GetFloat()}};
            }
        }
        if (ok) {
            auto rot = v.FindMember("rotated");
            // Optional, like offset and sourceSize: absent keeps the default, but a wrong type
            // rejects the whole sheet.
            if (rot != v.MemberEnd()) {
                ok = rot->value.IsBool();
                if (ok) f.rotated = rot->value.GetBool();
            }
        }
        if (ok) {
            auto off = v.FindMember("offset");
            if (off != v.MemberEnd()) ok = readPair(off->value, f.offset.x, f.offset.y);
        }
        // Set before the optional member is read, so a frame without sourceSize counts as
        // untrimmed.
        f.sourceSize = f.rect.size;
        if (ok) {
            auto src = v.FindMember("sourceSize");
            if (src != v.MemberEnd()) ok = readPair(src->value, f.sourceSize.width, f.sourceSize.height);
        }
        if (!ok) {
            logTag(LogLevel::Warn, "engine",
                   "sprite sheet %s: $.frames.%s: expected {rect, rotated, offset, sourceSize}", sheet.c_str(),
                   f.name.c_str());
            return false;
        }
        read.push_back(std::move(f));
    }
    // The first frame under a name wins. A changed sheet read again adds new names but does not
    // alter known ones.
    for (auto& f : read) frames_.try_emplace(f.name, f);
    if (known == read_.end()) {
        // Noted only after success, so a sheet that failed is parsed again on the next call. A
        // known path updates its digest and is not listed twice.
        read_.emplace(path, digest);
        sheets_.push_back(sheet);
    } else {
        known->second = digest;
    }
    return true;
}

const SpriteFrame* SpriteFrames::find(const std::string& name) const {
    auto it = frames_.find(name);
    // Points at the stored frame, so it must not be used after reset().
    return it == frames_.end() ? nullptr : &it->second;
}

void SpriteFrames::reset() {
    frames_.clear();
    sheets_.clear();
    // Must go together with frames_: a digest left behind would make addSheet() report success
    // without registering anything.
    read_.clear();
    animationCacheClears_ = 0;
}

}  // namespace engine
