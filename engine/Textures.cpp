#include "engine/JsonRead.h"
#include "engine/Textures.h"

#include <rapidjson/document.h>

#include "engine/AsyncLoads.h"
#include "engine/Files.h"
#include "engine/Hooks.h"
#include "engine/Log.h"

namespace engine {

Textures& Textures::instance() {
    static Textures* t = new Textures;
    return *t;
}

Textures::Textures() {
    detail::addResetHook([this] { reset(); });
}

namespace {

// The size in a PNG's header, when the bytes start with one.
bool pngSize(std::string_view b, Size& size) {
    static constexpr std::string_view sig("\x89PNG\r\n\x1a\n", 8);
    auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(b[i]); };
    if (b.size() < Textures::kPngHeadBytes || b.substr(0, 8) != sig || b.substr(12, 4) != "IHDR") return false;
    auto be32 = [&](std::size_t i) {
        return (std::uint32_t(at(i)) << 24) | (std::uint32_t(at(i + 1)) << 16) | (std::uint32_t(at(i + 2)) << 8) |
               std::uint32_t(at(i + 3));
    };
    size = {float(be32(16)), float(be32(20))};
    return true;
}

}  // namespace

Size Textures::sizeOf(const std::vector<std::uint8_t>& b) {
    return sizeOf(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

Size Textures::sizeOf(std::string_view b) {
    if (Size size; pngSize(b, size)) return size;
    if (b.empty() || b.size() > (1u << 20)) return {};
    rapidjson::Document d;
    if (!json::parse(d, b) || !d.IsObject()) return {};
    auto it = d.FindMember("size");
    if (it == d.MemberEnd() || !it->value.IsArray() || it->value.Size() != 2 || !it->value[0].IsNumber() ||
        !it->value[1].IsNumber())
        return {};
    float w = it->value[0].GetFloat(), h = it->value[1].GetFloat();
    if (!(w >= 0) || !(h >= 0)) return {};
    return {w, h};
}

Texture* Textures::find(const std::string& name) const {
    std::string path = Files::instance().fullPath(name);
    auto it = cache_.find(path.empty() ? name : path);
    return it == cache_.end() ? nullptr : it->second;
}

Texture* Textures::load(const std::string& name) {
    std::string path = Files::instance().fullPath(name);
    if (path.empty()) {
        logTag(LogLevel::Warn, "engine", "texture not found: %s", name.c_str());
        return nullptr;
    }
    return loadResolved(path);
}

Texture* Textures::loadResolved(const std::string& path) {
    auto it = cache_.find(path);
    if (it != cache_.end()) return it->second;
    ++fileLoads_;
    // A PNG's size is in its first bytes: the rest of a picture is never read for it.
    auto& files = Files::instance();
    std::string head = files.readFirst(path, kPngHeadBytes);
    Size size;
    if (!pngSize(head, size)) size = sizeOf(head.size() < kPngHeadBytes ? head : files.readText(path));
    auto* t = new Texture(path, size);
    cache_.emplace(path, t);
    return t;
}

std::uint64_t Textures::loadAsync(const std::string& name, std::function<void(Texture*)> fn) {
    std::uint64_t id = nextWait_++;
    waits_.push_back({id, name, std::move(fn)});
    detail::startAsyncLoad(name, [this, id](bool ok) {
        for (auto it = waits_.begin(); it != waits_.end(); ++it) {
            if (it->id != id) continue;
            auto wait = std::move(*it);
            waits_.erase(it);
            Texture* t = ok ? load(wait.name) : nullptr;
            if (!ok) logTag(LogLevel::Warn, "engine", "texture load failed: %s", wait.name.c_str());
            Retained<Texture> hold(t);
            wait.fn(t);
            return;
        }
    });
    return id;
}

void Textures::cancelAsync(const std::string& name) {
    std::erase_if(waits_, [&](const AsyncWait& w) { return w.name == name; });
}

void Textures::cancelAsyncWait(std::uint64_t wait) {
    std::erase_if(waits_, [&](const AsyncWait& w) { return w.id == wait; });
}

void Textures::remove(const std::string& name) {
    std::string path = Files::instance().fullPath(name);
    auto it = cache_.find(path.empty() ? name : path);
    if (it == cache_.end()) return;
    Texture* t = it->second;
    cache_.erase(it);
    t->release();
}

namespace {

// The record of drops keeps the latest: every scene the game leaves drops its textures, for as long
// as it runs.
constexpr std::size_t kDropLogSize = 256;

}  // namespace

void Textures::removeUnused() {
    ++removeUnusedCalls_;
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second->referenceCount() == 1) {
            // The path goes to the record as it is, not copied: every box closed drops its pictures.
            auto dropped = cache_.extract(it++);
            if (unusedDrops_.size() >= kDropLogSize) unusedDrops_.pop_front();
            unusedDrops_.push_back(std::move(dropped.key()));
            dropped.mapped()->release();
        } else {
            ++it;
        }
    }
}

std::vector<std::string> Textures::cachedPaths() const {
    std::vector<std::string> out;
    for (auto& [k, v] : cache_) out.push_back(k);
    return out;
}

void Textures::removeAll() {
    auto old = std::move(cache_);
    cache_.clear();
    for (auto& [k, t] : old) t->release();
}

void Textures::reset() {
    removeAll();
    waits_.clear();
    removeUnusedCalls_ = 0;
    unusedDrops_.clear();
    fileLoads_ = 0;
}

}  // namespace engine
