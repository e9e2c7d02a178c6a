/*
 * Keeps a tree of files and folders in memory and answers file calls with the error codes a disk
 * would give. Paths are first brought to one normal form, which is the key into a flat table of
 * names; a folder's contents are the names that begin with its path. File data is shared by
 * pointer, so links and the saved base cost no copy of the bytes. Once a base is kept, each change
 * to the table notes the names it touched, and restoring puts back just those. Public calls take
 * the mutex, while the helpers that use the tree expect it to be held already.
 */
#include "engine/MemoryFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace engine {
namespace {

// The disk's words for the same failure, so that a message reads the same on either layer.
bool failed(std::string& error, int err) {
    // The constant false lets a caller set the error and fail in one expression.
    error = std::strerror(err);
    return false;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Nodes kept for names to come: more than a store and its backup make at once.
constexpr std::size_t kSpareNodes = 16;

}  // namespace

// The root exists from the start: every other entry needs a parent folder, and makeFolders climbs
// until it meets one.
MemoryFiles::MemoryFiles() { tree_["/"] = Entry{}; }

// Callers have found the name absent before they come here; for a name already present neither
// branch would store the entry. A spare node is given the new key and entry, which saves
// allocating a node.
MemoryFiles::Tree::iterator MemoryFiles::insert(const std::string& name, Entry entry) {
    if (spareNodes_.empty()) return tree_.emplace(name, std::move(entry)).first;
    Tree::node_type node = std::move(spareNodes_.back());
    spareNodes_.pop_back();
    node.key().assign(name);
    node.mapped() = std::move(entry);
    return tree_.insert(std::move(node)).position;
}

void MemoryFiles::erase(Tree::iterator it) {
    Tree::node_type node = tree_.extract(it);
    // With the spares full, the node is freed as it goes out of scope.
    if (spareNodes_.size() >= kSpareNodes) return;
    // A spare keeps no data: data kept would meet the next names in another order and another
    // size, so a round of writes made again would not give back what it took.
    node.mapped().data.reset();
    spareNodes_.push_back(std::move(node));
}

// Drops empty and "." segments, so "/a//./b/" gives "/a/b" and "//" gives "/". A relative path or
// one with ".." gives an empty string, which is the name of no entry, so callers treat it as not
// found.
std::string MemoryFiles::normal(const std::string& path) {
    if (path.empty() || path.front() != '/') return {};
    std::string out;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string_view seg(path.data() + at, end - at);
        if (seg == "..") return {};
        if (!seg.empty() && seg != ".") {
            out += '/';
            out += seg;
        }
        at = end + 1;
    }
    return out.empty() ? "/" : out;
}

// Returns path itself when it is normal already, else spare filled with the normal form. The
// result refers to one of the two, so both must outlive it.
const std::string& MemoryFiles::normalIn(const std::string& path, std::string& spare) {
    // A path without "//" or "/." anywhere, nor a '/' at its end, has only plain segments. One
    // pass over it: every call of the layer asks this of its path.
    if (!path.empty() && path.front() == '/' && (path.size() == 1 || path.back() != '/')) {
        const char* c = path.data();
        const char* const end = c + path.size() - 1;
        while (c < end && (c[0] != '/' || (c[1] != '/' && c[1] != '.'))) ++c;
        if (c == end) return path;
    }
    // Reached also by names that merely begin with a dot: "/a/.b" stops the pass above, yet is
    // normal and is returned as it is.
    bool already = !path.empty() && path.front() == '/';
    for (std::size_t at = 1; already && at < path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string_view seg(path.data() + at, end - at);
        already = !seg.empty() && seg != "." && seg != "..";
        at = end + 1;
    }
    // A path ending in '/' has an empty last segment, which the loop above does not reach.
    if (already && (path.size() == 1 || path.back() != '/')) return path;
    spare = normal(path);
    return spare;
}

// "/a/b" gives "/a", "/a" gives "/", and "/" gives an empty string, which ends the climb in
// makeFolders.
std::string MemoryFiles::parentOf(const std::string& path) {
    if (path == "/") return {};
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// As parentOf, but into a member whose room is used again. The next call overwrites the result, so
// it holds only until then and only under the mutex.
const std::string& MemoryFiles::parentIn(const std::string& path) {
    parent_.clear();
    if (path != "/") {
        const std::size_t slash = path.rfind('/');
        parent_.assign(path, 0, slash == 0 ? 1 : slash);
    }
    return parent_;
}

bool MemoryFiles::folderAt(const std::string& path) const {
    auto it = tree_.find(path);
    return it != tree_.end() && it->second.folder();
}

bool MemoryFiles::makeFolders(const std::string& path, std::string& error) {
    if (path.empty()) return failed(error, ENOENT);
    // Collected from the deepest up: for "/a/b/c" in an empty tree, that name, then "/a/b", then
    // "/a". Nothing is inserted until the climb has met a folder, so a file in the way leaves the
    // tree unchanged.
    std::vector<std::string> missing;
    for (std::string at = path; !at.empty(); at = parentOf(at)) {
        auto it = tree_.find(at);
        if (it == tree_.end()) {
            missing.push_back(at);
            continue;
        }
        if (!it->second.folder()) return failed(error, ENOTDIR);
        break;
    }
    for (const std::string& folder : missing) {
        insert(folder, Entry{});
        touch(folder);
    }
    return true;
}

// The slash at the end of the prefix keeps "/ab" from counting as inside "/a". Names are returned
// as copies, so a caller can erase entries while going through them.
std::vector<std::string> MemoryFiles::below(const std::string& path) const {
    // Folders are moved and removed seldom: a walk over the tree is cheap beside them.
    const std::string prefix = path == "/" ? path : path + "/";
    std::vector<std::string> names;
    for (const auto& [name, entry] : tree_)
        if (name != "/" && startsWith(name, prefix)) names.push_back(name);
    return names;
}

bool MemoryFiles::put(const std::string& path, std::string_view bytes) {
    std::string error;
    {
        // This lock ends before write, which takes the mutex itself.
        std::lock_guard lock(mutex_);
        if (!makeFolders(parentOf(normal(path)), error)) return false;
    }
    return write(path, bytes, false, false, error);
}

// Files keep their absolute disk paths as names here. A failure part of the way leaves what was
// copied so far, and entries that are neither folder nor regular file are passed over.
bool MemoryFiles::putFromDisk(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string top = normal(fs::absolute(folder, ec).string());
    if (ec || top.empty()) return false;
    {
        std::string error;
        std::lock_guard lock(mutex_);
        if (!makeFolders(top, error)) return false;
    }
    for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        std::string bytes, error;
        if (it->is_directory(ec)) {
            std::lock_guard lock(mutex_);
            if (!makeFolders(normal(path), error)) return false;
        } else if (it->is_regular_file(ec)) {
            if (!Files::disk().read(path, bytes) || !put(path, bytes)) return false;
        }
    }
    // An error while walking ends the loop through ec instead of an exception, so it has to be
    // told apart here from a finished walk.
    return !ec;
}

// Notes a name whose entry may now differ from the base. Before a base is kept there is nothing to
// compare with. The strings past touchedCount_ are old ones, written over to reuse their room; a
// name noted twice does no harm, since restoring it again changes nothing.
void MemoryFiles::touch(const std::string& path) {
    if (!baseKept_) return;
    if (touchedCount_ < touched_.size()) touched_[touchedCount_].assign(path);
    else touched_.push_back(path);
    ++touchedCount_;
}

void MemoryFiles::keepAsBase() {
    std::lock_guard lock(mutex_);
    // The copy below shares the data by pointer, so the mark tells write to replace this data
    // instead of changing it in place, which would change the base too.
    for (auto& [path, entry] : tree_)
        if (entry.data) entry.data->inBase = true;
    base_ = tree_;
    baseKept_ = true;
    touchedCount_ = 0;
}

void MemoryFiles::restoreBase() {
    std::lock_guard lock(mutex_);
    if (!baseKept_) {
        // Without a base, restoring means an empty tree with just its root.
        tree_ = {{"/", Entry{}}};
        return;
    }
    for (std::size_t i = 0; i < touchedCount_; ++i) {
        const std::string& path = touched_[i];
        auto kept = base_.find(path);
        auto now = tree_.find(path);
        // A name the base lacks was added since and goes; one it has gets its old entry back,
        // whether it was changed or removed.
        if (kept == base_.end()) {
            if (now != tree_.end()) erase(now);
        } else if (now != tree_.end()) {
            now->second = kept->second;
        } else {
            insert(path, kept->second);
        }
    }
    touchedCount_ = 0;
}

// Counts folders and the root as well as files.
std::size_t MemoryFiles::size() const {
    std::lock_guard lock(mutex_);
    return tree_.size();
}

std::vector<std::string> MemoryFiles::paths() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(tree_.size());
    for (const auto& [path, entry] : tree_) out.push_back(path);
    std::sort(out.begin(), out.end());
    return out;
}

FileStatus MemoryFiles::status(const std::string& path, bool) {
    std::lock_guard lock(mutex_);
    std::string spare;
    auto it = tree_.find(normalIn(path, spare));
    FileStatus out;
    if (it == tree_.end()) return out;
    if (it->second.folder()) {
        out.kind = FileStatus::Kind::Folder;
    } else {
        out.kind = FileStatus::Kind::File;
        out.size = it->second.data->bytes.size();
    }
    return out;
}

bool MemoryFiles::read(const std::string& path, std::string& bytes) {
    return readFirst(path, std::string::npos, bytes);
}

bool MemoryFiles::readFirst(const std::string& path, std::size_t count, std::string& bytes) {
    std::lock_guard lock(mutex_);
    const Data* data = fileAt(path);
    if (!data) return false;
    // A count beyond the end takes what there is, which is how read gets the whole file with npos.
    bytes.assign(data->bytes, 0, count);
    return true;
}

bool MemoryFiles::readBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    const Data* data = fileAt(path);
    if (!data) return false;
    bytes.assign(data->bytes.begin(), data->bytes.end());
    return true;
}

// Null for a missing name and for a folder alike. The pointer is good only while the caller holds
// the mutex, as a later write may change or replace the data.
const MemoryFiles::Data* MemoryFiles::fileAt(const std::string& path) const {
    std::string spare;
    auto it = tree_.find(normalIn(path, spare));
    return it == tree_.end() || it->second.folder() ? nullptr : it->second.data.get();
}

bool MemoryFiles::write(const std::string& path, std::string_view bytes, bool exclusive, bool, std::string& error) {
    std::lock_guard lock(mutex_);
    std::string spare;
    const std::string& name = normalIn(path, spare);
    if (name.empty()) return failed(error, ENOENT);
    const std::string& parent = parentIn(name);
    // ENOTDIR when the parent is a file, ENOENT when it does not exist; folders are not made on
    // the way.
    if (!folderAt(parent)) return failed(error, tree_.count(parent) ? ENOTDIR : ENOENT);
    auto it = tree_.find(name);
    if (it == tree_.end()) {
        insert(name, Entry{std::make_shared<Data>(Data{std::string(bytes)})});
        touch(name);
        return true;
    }
    if (it->second.folder()) return failed(error, EISDIR);
    if (exclusive) return failed(error, EEXIST);
    std::shared_ptr<Data> data = it->second.data;
    // Data outside the base can change in place, and every link to it sees the new bytes. No touch
    // is needed: its names were noted when they were given this data.
    if (!data->inBase) {
        data->bytes.assign(bytes);
        return true;
    }
    // Every name of the base's data gets the new data, as a write through one of two links is
    // seen through both.
    auto fresh = std::make_shared<Data>(Data{std::string(bytes)});
    for (auto& [other, entry] : tree_)
        if (entry.data == data) {
            entry.data = fresh;
            touch(other);
        }
    return true;
}

bool MemoryFiles::sync(const std::string& path, std::string& error) {
    std::lock_guard lock(mutex_);
    std::string spare;
    return tree_.count(normalIn(path, spare)) > 0 || failed(error, ENOENT);
}

bool MemoryFiles::rename(const std::string& from, const std::string& to, std::string& error) {
    std::lock_guard lock(mutex_);
    std::string spareA, spareB;
    const std::string& a = normalIn(from, spareA);
    const std::string& b = normalIn(to, spareB);
    auto source = tree_.find(a);
    if (source == tree_.end() || b.empty()) return failed(error, ENOENT);
    if (a == "/" || b == "/") return failed(error, EBUSY);
    const std::string& parent = parentIn(b);
    if (!folderAt(parent)) return failed(error, tree_.count(parent) ? ENOTDIR : ENOENT);
    // Renaming to itself succeeds, but only after the checks above.
    if (a == b) return true;
    auto target = tree_.find(b);
    if (!source->second.folder()) {
        if (target != tree_.end() && target->second.folder()) return failed(error, EISDIR);
        touch(a);
        touch(b);
        if (target != tree_.end()) {
            // Replacing a file takes over the target's node, and the source's goes to the spares.
            target->second = std::move(source->second);
            erase(source);
        } else {
            // The file's own node moves to the new name.
            Tree::node_type node = tree_.extract(source);
            node.key().assign(b);
            tree_.insert(std::move(node));
        }
        return true;
    }
    // A folder cannot move into itself, as "/a" to "/a/b".
    if (startsWith(b, a + "/")) return failed(error, EINVAL);
    if (target != tree_.end()) {
        if (!target->second.folder()) return failed(error, ENOTDIR);
        if (!below(b).empty()) return failed(error, ENOTEMPTY);
    }
    // Built apart from the tree and merged at the end. Moving "/a" to "/x" turns "/a/f" into "/x"
    // + "/f"; the entry's data pointer is copied, not the bytes.
    Tree moved;
    for (const std::string& name : below(a)) {
        touch(name);
        moved[b + name.substr(a.size())] = tree_[name];
        tree_.erase(name);
    }
    tree_.erase(a);
    touch(a);
    moved[b] = Entry{};
    for (const auto& [name, entry] : moved) touch(name);
    // Where the target was already there as an empty folder, merge leaves that entry in place,
    // which comes to the same.
    tree_.merge(moved);
    return true;
}

bool MemoryFiles::link(const std::string& from, const std::string& to, std::string& error) {
    std::lock_guard lock(mutex_);
    std::string spareA, spareB;
    const std::string& a = normalIn(from, spareA);
    const std::string& b = normalIn(to, spareB);
    auto source = tree_.find(a);
    if (source == tree_.end() || b.empty()) return failed(error, ENOENT);
    if (source->second.folder()) return failed(error, EPERM);
    if (tree_.count(b)) return failed(error, EEXIST);
    const std::string& parent = parentIn(b);
    if (!folderAt(parent)) return failed(error, tree_.count(parent) ? ENOTDIR : ENOENT);
    // Both names now share one data, so a later write through either shows in both.
    insert(b, source->second);
    touch(b);
    return true;
}

bool MemoryFiles::removeFile(const std::string& path, std::string& error) {
    std::lock_guard lock(mutex_);
    std::string spare;
    auto it = tree_.find(normalIn(path, spare));
    if (it == tree_.end()) return failed(error, ENOENT);
    if (it->second.folder()) return failed(error, EISDIR);
    // Noted before the erase, since it->first lives in the node that erase takes out.
    touch(it->first);
    erase(it);
    return true;
}

bool MemoryFiles::syncFolder(const std::string& path, std::string& error) {
    std::lock_guard lock(mutex_);
    // The folder a path ending in '/' names, else the one holding it.
    std::string spare;
    const std::string& name = normalIn(path, spare);
    const bool itself = name == "/" || (!path.empty() && path.back() == '/');
    // For "/a/b" this asks after "/a", for "/a/b/" after "/a/b" itself. There is nothing to flush,
    // so being there is enough.
    return folderAt(itself ? name : parentIn(name)) || failed(error, ENOENT);
}

bool MemoryFiles::createFolder(const std::string& path, std::string& error) {
    std::lock_guard lock(mutex_);
    return makeFolders(normal(path), error);
}

bool MemoryFiles::removeFolder(const std::string& path, std::string& error) {
    std::lock_guard lock(mutex_);
    const std::string name = normal(path);
    auto it = tree_.find(name);
    if (it == tree_.end()) return failed(error, ENOENT);
    if (!it->second.folder()) return failed(error, ENOTDIR);
    for (const std::string& inside : below(name)) {
        touch(inside);
        tree_.erase(inside);
    }
    // Removing the root only empties it.
    if (name != "/") {
        tree_.erase(name);
        touch(name);
    }
    return true;
}

}  // namespace engine
