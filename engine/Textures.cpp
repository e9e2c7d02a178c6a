/*
 * Keeps one shared object per picture file, which records the picture's path and size and not its
 * pixels. A name is turned into a full path, looked up by binary search in a list sorted by path,
 * and the file is read only on a miss. The cache owns one reference to each texture it lists,
 * given back when the texture is dropped. Asynchronous loads park their call-back in a list of
 * waits and find it again by id, so cancelling is just erasing the wait.
 */
#include "engine/JsonRead.h"
#include "engine/Textures.h"

#include <algorithm>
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
    // The length test comes first, since the reads below go up to byte 23. The type of the first
    // chunk stands at byte 12, after 8 signature bytes and a 4-byte length.
    if (b.size() < Textures::kPngHeadBytes || b.substr(0, 8) != sig || b.substr(12, 4) != "IHDR") return false;
    auto be32 = [&](std::size_t i) {
        return (std::uint32_t(at(i)) << 24) | (std::uint32_t(at(i + 1)) << 16) | (std::uint32_t(at(i + 2)) << 8) |
               std::uint32_t(at(i + 3));
    };
    // Width is at byte 16 and height at 20, high byte first: 00 00 01 40 gives 1 * 256 + 64 = 320.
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

std::vector<Texture*>::iterator Textures::slot(std::string_view path) {
    // Gives the first entry not below the path, which may be another texture or the end: callers
    // compare path_ before using it, or insert there to keep the order.
    return std::lower_bound(cache_.begin(), cache_.end(), path,
                            [](const Texture* t, std::string_view p) { return t->path_ < p; });
}

std::vector<Texture*>::const_iterator Textures::slot(std::string_view path) const {
    return std::lower_bound(cache_.begin(), cache_.end(), path,
                            [](const Texture* t, std::string_view p) { return t->path_ < p; });
}

Texture* Textures::find(const std::string& name) const {
    std::string path = Files::instance().fullPath(name);
    const std::string& key = path.empty() ? name : path;
    // A name that resolves to no file is tried as the key itself, so a texture can still be found
    // by its full path after its file has gone.
    auto it = slot(key);
    return it != cache_.end() && (*it)->path_ == key ? *it : nullptr;
}

Texture* Textures::load(const std::string& name) {
    std::string path = Files::instance().fullPath(name);
    if (path.empty()) {
        logTag(LogLevel::Warn, "engine", "texture not found: %s", name.c_str());
        return nullptr;
    }
    return loadResolved(path);
}

Texture* Textures::loadResolved(const std::string& path) { return loadResolved(path, nullptr); }

Texture* Textures::loadResolved(std::string&& path) { return loadResolved(path, &path); }

Texture* Textures::loadResolved(const std::string& path, std::string* take) {
    if (auto it = slot(path); it != cache_.end() && (*it)->path_ == path) return *it;
    ++fileLoads_;
    // A PNG's size is in its first bytes: the rest of a picture is never read for it.
    auto& files = Files::instance();
    files.readFirst(path, kPngHeadBytes, head_);
    Size size;
    // Fewer bytes than asked for means head_ already holds the whole file, so a tiny one is not
    // read twice; a longer file that is no PNG is read in full.
    if (!pngSize(head_, size)) size = head_.size() < kPngHeadBytes ? sizeOf(head_) : sizeOf(files.readText(path));
    // Placed before the path is taken: take may hold path itself.
    const auto at = slot(path);
    auto* t = take ? new Texture(std::move(*take), size) : new Texture(path, size);
    // The texture's first reference becomes the cache's own, which is why a count of 1 in
    // removeUnused means nobody else holds it.
    cache_.insert(at, t);
    return t;
}

std::uint64_t Textures::loadAsync(const std::string& name, std::function<void(Texture*)> fn) {
    std::uint64_t id = nextWait_++;
    waits_.push_back({id, name, std::move(fn)});
    detail::startAsyncLoad(name, [this, id](bool ok) {
        for (auto it = waits_.begin(); it != waits_.end(); ++it) {
            if (it->id != id) continue;
            // The wait leaves the list before fn runs, because fn may start or cancel loads and so
            // change waits_; the return then keeps the loop off the dead iterator. A cancelled
            // wait is not found, and its load ends without a call.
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
    const std::string& key = path.empty() ? name : path;
    auto it = slot(key);
    if (it == cache_.end() || (*it)->path_ != key) return;
    Texture* t = *it;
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
    // The kept ones close up in place, in their order; a texture only the cache holds goes as it is
    // reached.
    auto kept = cache_.begin();
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        Texture* t = *it;
        if (t->referenceCount() == 1) {
            // The path goes to the record as it is, not copied: every box closed drops its pictures.
            if (unusedDrops_.size() >= kDropLogSize) unusedDrops_.pop_front();
            unusedDrops_.push_back(std::move(t->path_));
            t->release();
        } else {
            *kept++ = t;
        }
    }
    cache_.erase(kept, cache_.end());
}

std::vector<std::string> Textures::cachedPaths() const {
    std::vector<std::string> out;
    for (const Texture* t : cache_) out.push_back(t->path_);
    return out;
}

void Textures::removeAll() {
    auto old = std::move(cache_);
    cache_.clear();
    for (Texture* t : old) t->release();
}

void Textures::reset() {
    removeAll();
    // nextWait_ is not set back: a load begun before the reset then finds no wait with its id,
    // where counting again from 0 could match it to a new one.
    waits_.clear();
    removeUnusedCalls_ = 0;
    unusedDrops_.clear();
    fileLoads_ = 0;
}

}  // namespace engine
