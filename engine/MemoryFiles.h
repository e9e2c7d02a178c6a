#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Files.h"

namespace engine {

// A file tree in memory behind Files (Files::setLayer), for a fuzz target or a test that must touch
// no disk: folders must exist before files are put in them, an exclusive write of a taken name
// fails, a link shares the data, a rename replaces its target, as on the disk. "/" always exists.
// keepAsBase() marks what it holds now; restoreBase() brings exactly that back, so that each input
// starts from the same tree and leaves nothing behind.
class MemoryFiles final : public FileLayer {
public:
    MemoryFiles();

    // The file with the folders above it, made where missing (set-up of the tree, not a call the
    // game makes); false where a file stands in the way.
    bool put(const std::string& path, std::string_view bytes);
    // Every file below the disk's folder at the same path here; false when it cannot be read.
    bool putFromDisk(const std::string& folder);
    void keepAsBase();
    void restoreBase();
    // Entries (files and folders) held now, "/" included.
    std::size_t size() const;
    // Their paths, in order.
    std::vector<std::string> paths() const;

    FileStatus status(const std::string& path, bool followLinks = true) override;
    bool read(const std::string& path, std::string& bytes) override;
    bool readFirst(const std::string& path, std::size_t count, std::string& bytes) override;
    bool readBytes(const std::string& path, std::vector<std::uint8_t>& bytes) override;
    bool write(const std::string& path, std::string_view bytes, bool exclusive, bool sync, std::string& error) override;
    bool sync(const std::string& path, std::string& error) override;
    bool rename(const std::string& from, const std::string& to, std::string& error) override;
    bool link(const std::string& from, const std::string& to, std::string& error) override;
    bool removeFile(const std::string& path, std::string& error) override;
    bool syncFolder(const std::string& path, std::string& error) override;
    bool createFolder(const std::string& path, std::string& error) override;
    bool removeFolder(const std::string& path, std::string& error) override;

private:
    // Names linked to one another share the data. The base's data is never written in place (a
    // write gives its names new data), so restoring the base is a copy of the map.
    struct Data {
        std::string bytes;
        bool inBase = false;
    };
    // Null data: a folder.
    struct Entry {
        std::shared_ptr<Data> data;
        bool folder() const { return !data; }
    };
    // Hashed, not ordered: a look-up by a long path compares it once instead of a dozen times.
    using Tree = std::unordered_map<std::string, Entry>;

    // "/a/b" for "/a//b/", "/a/./b" and the like; "" for a relative or climbing path.
    static std::string normal(const std::string& path);
    // The path itself when it is normal already (nearly every path asked for), else its normal
    // form kept in spare.
    static const std::string& normalIn(const std::string& path, std::string& spare);
    static std::string parentOf(const std::string& path);
    // parentOf's answer in parent_, whose memory the next call keeps: every write and rename asks.
    const std::string& parentIn(const std::string& path);
    bool folderAt(const std::string& path) const;
    // The data of the file at the path, normal or not; null for a folder or nothing.
    const Data* fileAt(const std::string& path) const;
    bool makeFolders(const std::string& path, std::string& error);
    // The names of the entries below the path.
    std::vector<std::string> below(const std::string& path) const;

    // Marks a name whose entry was set or erased since the base was kept or brought back.
    void touch(const std::string& path);
    // A name not in the tree given its entry, in a node that an erased name left: a fuzz target
    // writes and renames the same few files for every input, and restoreBase erases them again.
    Tree::iterator insert(const std::string& name, Entry entry);
    void erase(Tree::iterator it);

    mutable std::mutex mutex_;
    Tree tree_;
    Tree base_;
    // Bringing the base back puts back only the names touched since, not the whole tree: a fuzz
    // target restores hundreds of packaged files after every input that changed a few.
    bool baseKept_ = false;
    // The names touched, repeats and all, in the first touchedCount_ strings: the strings stay for
    // the next input's names, so that marking one takes no memory.
    std::vector<std::string> touched_;
    std::size_t touchedCount_ = 0;
    std::vector<Tree::node_type> spareNodes_;
    std::string parent_;
};

}  // namespace engine
