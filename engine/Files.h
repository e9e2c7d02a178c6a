#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/RecentLog.h"

namespace engine {

// What an absolute path names, links followed unless asked otherwise.
struct FileStatus {
    enum class Kind { Missing, File, Folder, Link, Other };
    Kind kind = Kind::Missing;
    std::uint64_t size = 0;
    // What tells this version of a file from every other one: its node, and when its data and its
    // inode (its names too) last changed, in nanoseconds. All 0 where the layer cannot tell: a file
    // is then never taken for unchanged.
    struct Version {
        std::uint64_t device = 0;
        std::uint64_t node = 0;
        std::int64_t modified = 0;
        std::int64_t changed = 0;
        bool known() const { return node != 0; }
        bool operator==(const Version&) const = default;
    };
    Version version;
};

// The operations Files comes down to, on absolute paths: the disk's (Files::disk()), or a stand-in
// installed with Files::setLayer, so that a test can fail or stop at any one call and a fuzz target
// can run without touching the disk (MemoryFiles). A failure returns false and says why in error.
class FileLayer {
public:
    virtual ~FileLayer() = default;
    virtual FileStatus status(const std::string& path, bool followLinks = true) = 0;
    // The whole file; false when it is missing, a folder or cannot be read.
    virtual bool read(const std::string& path, std::string& bytes) = 0;
    // Its first count bytes (all of a shorter file), on the same terms; by default read() cut short.
    virtual bool readFirst(const std::string& path, std::size_t count, std::string& bytes);
    // The whole file into bytes of another kind; by default read() and copied, so that a stand-in
    // that changes read() changes this too. A layer holding the bytes copies them once.
    virtual bool readBytes(const std::string& path, std::vector<std::uint8_t>& bytes);
    // Creates or truncates the file (exclusive: only creates) and writes it, synced when told.
    virtual bool write(const std::string& path, std::string_view bytes, bool exclusive, bool sync,
                       std::string& error) = 0;
    virtual bool sync(const std::string& path, std::string& error) = 0;
    // Replaces the target when it exists.
    virtual bool rename(const std::string& from, const std::string& to, std::string& error) = 0;
    // A second name for the file's data, no copy made; fails where the file system has no links.
    virtual bool link(const std::string& from, const std::string& to, std::string& error) = 0;
    // A file or a link itself, never a folder.
    virtual bool removeFile(const std::string& path, std::string& error) = 0;
    // Makes the renames, links and removals done in the path's folder durable.
    virtual bool syncFolder(const std::string& path, std::string& error) = 0;
    // With the folders above it.
    virtual bool createFolder(const std::string& path, std::string& error) = 0;
    // With all it holds; links are removed, never followed.
    virtual bool removeFolder(const std::string& path, std::string& error) = 0;
    // See Files::renameKeepsDataOrder.
    virtual bool renameKeepsDataOrder(const std::string&) { return false; }
    // Whether a folder's sync may go on after its caller returns (Files::syncFolderAside): the
    // disk's may, a stand-in only where it is replaced (Files::setLayer) before it goes.
    virtual bool syncsAside() const { return false; }
};

// Hands every call to another layer (the disk by default): a stand-in overrides only the calls it
// changes.
class ForwardingFileLayer : public FileLayer {
public:
    explicit ForwardingFileLayer(FileLayer* to = nullptr);
    FileStatus status(const std::string& path, bool followLinks = true) override;
    bool read(const std::string& path, std::string& bytes) override;
    bool readFirst(const std::string& path, std::size_t count, std::string& bytes) override;
    bool write(const std::string& path, std::string_view bytes, bool exclusive, bool sync, std::string& error) override;
    bool sync(const std::string& path, std::string& error) override;
    bool rename(const std::string& from, const std::string& to, std::string& error) override;
    bool link(const std::string& from, const std::string& to, std::string& error) override;
    bool removeFile(const std::string& path, std::string& error) override;
    bool syncFolder(const std::string& path, std::string& error) override;
    bool createFolder(const std::string& path, std::string& error) override;
    bool removeFolder(const std::string& path, std::string& error) override;
    bool renameKeepsDataOrder(const std::string& path) override;

protected:
    FileLayer& to_;
};

// Files in the resource tree (through the search paths) and the writable folder. Relative names
// with a ".." or empty segment are refused: a name from data cannot leave either tree. No caching.
class Files {
public:
    static Files& instance();

    // The layer every call goes through; null puts the disk back. The previous one is returned.
    FileLayer* setLayer(FileLayer* layer);
    FileLayer& layer() const;
    static FileLayer& disk();

    void setResourceRoot(const std::string& dir);
    std::string resourceRoot() const;
    // Replaces the list; relative entries resolve against the root; each gets a trailing '/'.
    void setSearchPaths(const std::vector<std::string>& paths);
    std::vector<std::string> searchPaths() const;
    void addSearchPath(const std::string& path, bool front = false);
    void setWritablePath(const std::string& dir);
    // Ends in '/'.
    std::string writablePath() const;
    // out becomes the writable path followed by name, in the memory out holds.
    void writablePathOf(std::string_view name, std::string& out) const;

    // The first search path holding the name + the name; an absolute name as is; "" if none.
    std::string fullPath(const std::string& name) const;
    bool exists(const std::string& name) const;
    bool isDirectory(const std::string& name) const;
    // Empty when missing.
    std::string readText(const std::string& name) const;
    std::vector<std::uint8_t> readBytes(const std::string& name) const;
    // The first count bytes (all of a shorter file), for a reader that needs only a header; empty
    // when missing.
    std::string readFirst(const std::string& name, std::size_t count) const;
    // The same into bytes, whose memory is used again: a texture reads each header for its size.
    bool readFirst(const std::string& name, std::size_t count, std::string& bytes) const;
    // The file the name resolves to into bytes (whose memory is used again) when it holds 1 to
    // maxBytes bytes, found and read with one look-up; false, and nothing read, when there is no
    // such file (without a word) or when it cannot be read (logged as readText does).
    bool readWithin(const std::string& name, std::uint64_t maxBytes, std::string& bytes) const;
    // The size of the file the name resolves to; false when there is none.
    bool fileSize(const std::string& name, std::uint64_t& size) const;
    // What the name resolves to (Kind::Missing for nothing), links followed.
    FileStatus status(const std::string& name) const;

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
    // The rule above for the mount of device major:minor in a /proc/self/mountinfo text. Ordered
    // mode is a journal's: an ext4 made without one orders nothing, so `journaled` is asked of the
    // mount's source (e.g. "/dev/vda1").
    static bool mountKeepsRenameOrder(std::string_view mountinfo, unsigned major, unsigned minor,
                                      const std::function<bool(std::string_view source)>& journaled);
    // Whether the kernel runs a journal for the ext4 on that source: jbd2 lists each journal it
    // runs under /proc/fs/jbd2 as "NAME-INODE".
    static bool ext4HasJournal(std::string_view source);
    bool removeFile(const std::string& path, std::string* error = nullptr);
    bool rename(const std::string& from, const std::string& to, std::string* error = nullptr);
    // A second name for the file's data, no copy made; fails where the file system has no links.
    bool link(const std::string& from, const std::string& to, std::string* error = nullptr);
    // Makes the renames, links and removals done in the path's folder durable.
    bool syncFolder(const std::string& path, std::string* error = nullptr);
    // The same on a worker of its own, returning at once (where the layer syncsAside, else at the
    // settle): for a rename that may become durable after its caller returns, so long as what
    // comes next in the folder waits for it (settleFolderSync). One still under way is waited for
    // first; a failure not yet settled is dropped, so settle before.
    void syncFolderAside(const std::string& path);
    // Waits for the sync handed aside. One that failed is tried again here, through the layer
    // installed now; false (with why, logged when error is null) while it keeps failing, and it
    // stays to be tried at the next call.
    bool settleFolderSync(std::string* error = nullptr);
    bool createDirectory(const std::string& path);
    // Recursive; symbolic links are removed, never followed.
    bool removeDirectory(const std::string& path);

    // The last kReadLogSize full paths read, in order, while a test keeps the log (test hook; reset
    // stops it): the game itself keeps none.
    static constexpr std::size_t kReadLogSize = 512;
    void keepReadLog(bool keep);
    std::vector<std::string> readLog() const;
    // The next op ("write", "rename", "remove", "link", "syncFolder") on a path ending in the suffix fails.
    void failNext(const std::string& op, const std::string& pathSuffix);
    // Search paths back to the root alone; logs and injections cleared and the read log stopped; a
    // folder sync handed aside waited for and its failure forgotten; root, writable and layer kept.
    void reset();

    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

private:
    Files();
    ~Files();
    // Until no folder sync handed aside is waiting or under way.
    void waitAside(std::unique_lock<std::mutex>& lock);
    void runAside();
    bool injected(const char* op, const std::string& path);
    bool resolveForRead(const std::string& name, std::string& out) const;
    // resolveForRead's work; status, when given, gets what the layer found there, so that the
    // look-up that found a relative name is not made a second time.
    bool resolveWithStatus(const std::string& name, std::string& out, FileStatus* status) const;
    bool resolveForWrite(const std::string& path, std::string& out, bool directory = false) const;
    // Into bytes, whose memory is used again; false, and bytes empty, when missing or unreadable.
    template <class Out>
    bool readInto(const std::string& name, std::size_t count, Out& bytes) const;
    template <class Out>
    Out readAs(const std::string& name, std::size_t count = std::string::npos) const;
    bool writeRaw(const std::string& path, std::string_view bytes);
    bool writeInPlaceAs(const std::string& path, std::string_view bytes, bool sync, std::string* error);
    void resolveEntries();
    // A path resolved only to be handed to the layer, in memory kept from an earlier call: a
    // save's store resolves a dozen of them. A call made inside another takes one of its own.
    class Scratch;

    mutable std::mutex mutex_;
    std::string root_;
    std::string writable_;
    // Replaced whole, never changed in place: a look-up holds the list it started with, without a
    // copy of its strings, while another thread sets a new one.
    std::shared_ptr<const std::vector<std::string>> searchPaths_;
    std::vector<std::string> unresolved_;
    std::atomic<FileLayer*> layer_{nullptr};
    mutable RecentLog readLog_{kReadLogSize};
    std::vector<std::pair<std::string, std::string>> failures_;
    mutable std::mutex sparesMutex_;
    mutable std::vector<std::string> spares_;

    // The folder sync handed aside: its folder's path, kept while it is waiting, under way or failed.
    std::mutex asideMutex_;
    std::condition_variable asideChanged_;
    std::string asidePath_;
    bool asideQueued_ = false;
    bool asideFailed_ = false;
    bool asideStop_ = false;
    std::thread asideWorker_;
};

}  // namespace engine
