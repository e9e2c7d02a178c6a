#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Object.h"

namespace engine {

// A picture's recorded state: where it came from and its size in pixels (= points).
class Texture : public Object {
public:
    Texture(std::string path, Size size) : path_(std::move(path)), size_(size) {}
    const char* typeName() const override { return "Texture"; }
    const std::string& path() const { return path_; }
    Size size() const { return size_; }
    bool aliased() const { return aliased_; }
    void setAliased(bool on) { aliased_ = on; }

private:
    // The cache keys each texture by this path, and takes it for its record of drops.
    friend class Textures;
    std::string path_;
    Size size_;
    bool aliased_ = false;
};

// The texture cache, keyed by full path.
class Textures {
public:
    static Textures& instance();

    // Null (logged) when the file is not found.
    Texture* load(const std::string& name);
    // The same for a path Files::fullPath gave, which is not looked up again; a path handed over
    // becomes a new texture's own.
    Texture* loadResolved(const std::string& path);
    Texture* loadResolved(std::string&& path);
    // fn(texture or null) on a later frame via the queue, cached or not. Returns the wait's id.
    std::uint64_t loadAsync(const std::string& name, std::function<void(Texture*)> fn);
    // Drops the pending call-backs of that name.
    void cancelAsync(const std::string& name);
    // Drops that one pending call-back (none once it ran); other waits for the same name stay.
    void cancelAsyncWait(std::uint64_t wait);
    Texture* find(const std::string& name) const;
    // Drops one texture from the cache; holders keep theirs alive.
    void remove(const std::string& name);
    // Drops every texture only the cache holds.
    void removeUnused();
    void removeAll();

    std::size_t count() const { return cache_.size(); }
    std::vector<std::string> cachedPaths() const;
    int removeUnusedCalls() const { return removeUnusedCalls_; }
    // Full paths dropped by removeUnused, in order.
    std::vector<std::string> unusedDrops() const { return {unusedDrops_.begin(), unusedDrops_.end()}; }
    // Loads that read the file (cache misses).
    int fileLoads() const { return fileLoads_; }

    // PNG IHDR size, else a JSON {"size": [w, h]}, else 0x0.
    static Size sizeOf(const std::vector<std::uint8_t>& bytes);
    static Size sizeOf(std::string_view bytes);
    // The bytes a PNG's size needs: its signature and its header chunk up to the height.
    static constexpr std::size_t kPngHeadBytes = 24;

    void reset();

private:
    Textures();
    Texture* loadResolved(const std::string& path, std::string* take);
    // Where a texture of that path stands or would stand in the cache.
    std::vector<Texture*>::iterator slot(std::string_view path);
    std::vector<Texture*>::const_iterator slot(std::string_view path) const;
    struct AsyncWait {
        std::uint64_t id;
        std::string name;
        std::function<void(Texture*)> fn;
    };

    // In order of path, keyed by each texture's own: a picture's path is held once, and a box that
    // opens and closes makes and frees no node for each of its pictures.
    std::vector<Texture*> cache_;
    std::vector<AsyncWait> waits_;
    std::uint64_t nextWait_ = 0;
    int removeUnusedCalls_ = 0;
    std::deque<std::string> unusedDrops_;
    int fileLoads_ = 0;
    // Each miss's header, in memory kept for the next: a box opened loads a few pictures.
    std::string head_;
};

}  // namespace engine
