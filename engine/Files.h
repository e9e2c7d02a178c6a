#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Files in the resource tree (through the search paths) and the writable folder. Relative names
// with a ".." or empty segment are refused: a name from data cannot leave either tree. No caching.
class Files {
public:
    static Files& instance();

    void setResourceRoot(const std::string& dir);
    std::string resourceRoot() const;
    // Replaces the list; relative entries resolve against the root; each gets a trailing '/'.
    void setSearchPaths(const std::vector<std::string>& paths);
    std::vector<std::string> searchPaths() const;
    void addSearchPath(const std::string& path, bool front = false);
    void setWritablePath(const std::string& dir);
    // Ends in '/'.
    std::string writablePath() const;

    // The first search path holding the name + the name; an absolute name as is; "" if none.
    std::string fullPath(const std::string& name) const;
    bool exists(const std::string& name) const;
    bool isDirectory(const std::string& name) const;
    // Empty when missing.
    std::string readText(const std::string& name) const;
    std::vector<std::uint8_t> readBytes(const std::string& name) const;

    // Writes and the rest take absolute paths or names under the writable folder. Writes go to a
    // temporary file beside the target, synced, then renamed over it.
    bool writeText(const std::string& path, std::string_view text);
    bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
    // Writes the file itself and syncs it, with no rename: for a temporary file that its owner
    // renames into place (a reader may see it half written, so never use it for a final name).
    // These three log a failure, or, when error is given, say it there instead: for a caller that
    // retries and logs only when failing starts.
    bool writeSyncedInPlace(const std::string& path, std::string_view bytes, std::string* error = nullptr);
    // The same without the sync, for an owner that syncs it (syncFile) or knows its rename keeps
    // the order (renameKeepsDataOrder).
    bool writeInPlace(const std::string& path, std::string_view bytes, std::string* error = nullptr);
    bool syncFile(const std::string& path, std::string* error = nullptr);
    // True where a file renamed over another reaches the disk with its data before the rename does,
    // so that syncing the folder after the rename makes both durable: ext4 in its default ordered
    // mode, which allocates and writes such a file's data before the rename is committed. False
    // wherever that is not known (the file must be synced before its rename).
    bool renameKeepsDataOrder(const std::string& path) const;
    // The rule above for the mount of device major:minor in a /proc/self/mountinfo text.
    static bool mountKeepsRenameOrder(std::string_view mountinfo, unsigned major, unsigned minor);
    bool removeFile(const std::string& path, std::string* error = nullptr);
    bool rename(const std::string& from, const std::string& to, std::string* error = nullptr);
    // A second name for the file's data, no copy made; fails where the file system has no links.
    bool link(const std::string& from, const std::string& to, std::string* error = nullptr);
    // Makes the renames, links and removals done in the path's folder durable.
    bool syncFolder(const std::string& path, std::string* error = nullptr);
    bool createDirectory(const std::string& path);
    // Recursive; symbolic links are removed, never followed.
    bool removeDirectory(const std::string& path);

    // The last kReadLogSize full paths read, in order (test hook): a game that runs for days reads
    // without end.
    static constexpr std::size_t kReadLogSize = 512;
    std::vector<std::string> readLog() const;
    // The next op ("write", "rename", "remove", "link", "syncFolder") on a path ending in the suffix fails.
    void failNext(const std::string& op, const std::string& pathSuffix);
    // Search paths back to the root alone; logs and injections cleared; root and writable kept.
    void reset();

private:
    Files();
    bool injected(const char* op, const std::string& path);
    bool resolveForRead(const std::string& name, std::string& out) const;
    bool resolveForWrite(const std::string& path, std::string& out, bool directory = false) const;
    template <class Out>
    Out readAs(const std::string& name) const;
    bool writeRaw(const std::string& path, const char* data, std::size_t size);
    bool writeInPlaceAs(const std::string& path, std::string_view bytes, bool sync, std::string* error);
    // Opens, writes all, fsyncs (unless told not to) and closes; false (errno kept) on any failure.
    static bool writeAndSync(const std::string& path, int flags, const char* data, std::size_t size,
                             bool sync = true);
    // fsync of the folder holding path; false (errno kept) when it cannot be opened or synced.
    static bool syncFolderOf(const std::string& path);
    void resolveEntries();

    mutable std::mutex mutex_;
    std::string root_;
    std::string writable_;
    std::vector<std::string> searchPaths_;
    std::vector<std::string> unresolved_;
    mutable std::deque<std::string> readLog_;
    std::vector<std::pair<std::string, std::string>> failures_;
};

}  // namespace engine
