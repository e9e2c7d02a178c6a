/*
 * Turns names into real paths and does file work on them through a replaceable layer, with the
 * disk as the default. Relative names are looked up along the search paths when read, and joined
 * to the writable folder when written; the resolved path then goes to the current layer.
 * Whole-file writes go to a temporary file that is renamed over the target, while in-place writes
 * touch the target directly. One worker thread can take a folder sync aside, and its result is
 * collected by a later settle. Settings, the read log and planned failures share one mutex, while
 * the worker's state and the spare path strings have their own.
 */
#include "engine/Files.h"

#include <algorithm>
#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <type_traits>

#include "engine/Log.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

// An empty folder stays empty, so a name appended to it stays relative instead of turning into one
// under "/".
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

bool isAbsolute(const std::string& name) { return !name.empty() && name.front() == '/'; }

// Whether the character comes twice in a row somewhere: only where it comes once is looked at
// again, so a name costs a search for each of its few dots or slashes.
bool doubled(const std::string& name, char c) {
    // For "a.b..c" the first dot is found at 1 and its neighbour is no dot, so the search goes on
    // from 2, finds the dot at 3 with another at 4 and answers true.
    const char* const end = name.data() + name.size();
    for (const char* at = name.data(); at < end; ++at) {
        at = static_cast<const char*>(std::memchr(at, c, static_cast<std::size_t>(end - at)));
        if (!at) return false;
        if (at + 1 < end && at[1] == c) return true;
    }
    return false;
}

// Relative names may not climb out or hold empty segments; absolute ones may not climb either.
bool safeName(const std::string& name, bool directory) {
    // Nearly every name holds neither a ".." nor an empty segment anywhere: no need to walk it.
    if (!name.empty() && !doubled(name, '.') && !doubled(name, '/') &&
        (directory || isAbsolute(name) || name.back() != '/'))
        return true;
    // The slow walk judges whole segments: "a..b/c" passes because no segment equals "..", while
    // "a/../b" is refused. An empty segment refuses the relative "a//b" but not the absolute
    // "/a//b".
    std::string_view rest(name);
    const bool absolute = isAbsolute(name);
    if (absolute) rest.remove_prefix(1);
    // One trailing slash is dropped for folders, or the walk would see an empty last segment:
    // "a//" as a folder still has one and is refused.
    if (directory && !rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    // Nothing left means the name was "" (refused) or only the root (accepted).
    if (rest.empty()) return absolute;
    std::size_t start = 0;
    while (true) {
        std::size_t end = rest.find('/', start);
        std::string_view seg = rest.substr(start, end == std::string_view::npos ? end : end - start);
        if (seg == "..") return false;
        if (seg.empty() && !absolute) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// The whole file in one buffer, read in large blocks (a stream iterator goes byte by byte), or its
// first limit bytes: a header needs no more than its own.
template <class Buffer>
bool readWhole(const std::string& path, Buffer& out, std::size_t limit = std::string::npos) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The open descriptor is asked, not the path, so the answer is about the very file that is
    // read even if the path is replaced meanwhile. Folders are turned away here because opening
    // one read-only succeeds.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // The size is a first guess: a file that grows meanwhile is read to its end all the same.
    out.resize(std::min(static_cast<std::size_t>(st.st_size) + 1, limit));
    std::size_t done = 0;
    for (;;) {
        // A full buffer means either the limit is reached or more may follow. A file of 100 bytes
        // gets 101, so the read that reports the end still has room and nothing grows. A file that
        // reports size 0 but has content starts at 1 byte and doubles. With limit 0 the loop ends
        // here at once, giving an empty success.
        if (done == out.size()) {
            if (done >= limit) break;
            out.resize(std::min(out.size() * 2, limit));
        }
        ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + done, out.size() - done);
        // A signal that interrupts the read is no failure; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Cuts off the part of the buffer that was sized but not filled. The failure path above skips
    // this, so after false the content of out means nothing and callers clear it.
    out.resize(done);
    return true;
}

// Opens, writes all, fsyncs (unless told not to) and closes; false (errno kept) on any failure.
bool writeAndSync(const std::string& path, int flags, std::string_view bytes, bool sync) {
    // The caller's flags decide what happens to an existing file; the mode 0644 counts only when
    // the file is created, and the process umask applies to it.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        // A write may take fewer bytes than offered, so the loop goes on from done. Zero bytes
        // taken counts as failure, which keeps the loop from spinning.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    ok = ok && (!sync || ::fsync(fd) == 0);
    // Saved before close, which could overwrite the errno of a failed write or fsync that the
    // caller turns into a message.
    const int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) errno = err;
    return ok;
}

// fsync of the folder holding path; false (errno kept) when it cannot be opened or synced.
bool syncFolderOf(const std::string& path) {
    // A bare "a.sav" has an empty parent and means the current folder; "/data/a.sav" gives
    // "/data".
    const std::string dir = fs::path(path).parent_path().string();
    const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return false;
    const bool ok = ::fsync(dfd) == 0;
    const int err = errno;
    ::close(dfd);
    if (!ok) errno = err;
    return ok;
}

// The false result lets callers write "ok || failedWith(error, errno)": the right side runs only
// on failure, so error stays untouched on success.
bool failedWith(std::string& error, int err) {
    error = std::strerror(err);
    return false;
}

bool failedWith(std::string& error, const std::error_code& ec) {
    error = ec.message();
    return false;
}

// The layer that talks to the operating system. It takes finished paths: names are checked and
// resolved in Files before they get here. Apart from the per-device answers in
// renameKeepsDataOrder it keeps no state between calls.
class DiskFiles final : public FileLayer {
public:
    FileStatus status(const std::string& path, bool followLinks) override {
        struct stat st {};
        FileStatus out;
        // A failing stat, whatever the reason, gives the default FileStatus. With followLinks a
        // link is reported as what it points at, so Kind::Link comes up only without it.
        if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return out;
        if (S_ISREG(st.st_mode)) {
            // Whole seconds and the rest in one number: 2 s and 5 ns become 2000000005. The cast
            // to 64 bits comes before the multiplication.
            auto nanos = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
            out.kind = FileStatus::Kind::File;
            out.size = static_cast<std::uint64_t>(st.st_size);
            // Device and inode tell a file replaced by a rename from the old one even at equal
            // times; the modification and change times tell an edit in place. Size is kept beside
            // the version, and folders and links get neither.
            out.version = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                           nanos(st.st_mtim), nanos(st.st_ctim)};
        } else if (S_ISDIR(st.st_mode)) {
            out.kind = FileStatus::Kind::Folder;
        } else {
            out.kind = S_ISLNK(st.st_mode) ? FileStatus::Kind::Link : FileStatus::Kind::Other;
        }
        return out;
    }
    bool read(const std::string& path, std::string& bytes) override { return readWhole(path, bytes); }
    bool readFirst(const std::string& path, std::size_t count, std::string& bytes) override {
        return readWhole(path, bytes, count);
    }
    bool readBytes(const std::string& path, std::vector<std::uint8_t>& bytes) override {
        return readWhole(path, bytes);
    }
    bool write(const std::string& path, std::string_view bytes, bool exclusive, bool sync,
               std::string& error) override {
        // Never through a link at the path itself: an unpacked archive entry must not reach outside.
        return writeAndSync(path, (exclusive ? O_EXCL : O_TRUNC) | O_NOFOLLOW, bytes, sync) || failedWith(error, errno);
    }
    bool sync(const std::string& path, std::string& error) override {
        // Read-only is enough for fsync, which flushes the file's data whichever descriptor wrote
        // it.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && ::fsync(fd) == 0;
        // Holds the errno of open or fsync, whichever failed, past the close below.
        const int err = errno;
        if (fd >= 0) ::close(fd);
        return ok || failedWith(error, err);
    }
    bool rename(const std::string& from, const std::string& to, std::string& error) override {
        std::error_code ec;
        fs::rename(fs::path(from), fs::path(to), ec);
        return !ec || failedWith(error, ec);
    }
    bool link(const std::string& from, const std::string& to, std::string& error) override {
        return ::link(from.c_str(), to.c_str()) == 0 || failedWith(error, errno);
    }
    bool removeFile(const std::string& path, std::string& error) override {
        return ::unlink(path.c_str()) == 0 || failedWith(error, errno);
    }
    bool syncFolder(const std::string& path, std::string& error) override {
        return syncFolderOf(path) || failedWith(error, errno);
    }
    bool createFolder(const std::string& path, std::string& error) override {
        std::error_code ec;
        fs::create_directories(fs::path(path), ec);
        if (ec) return failedWith(error, ec);
        // An existing folder is no error to create_directories, so success is judged by what
        // stands at the path afterwards. A link to a folder passes as well, since is_directory
        // follows links.
        if (!fs::is_directory(fs::path(path), ec)) return failedWith(error, ENOTDIR);
        return true;
    }
    bool removeFolder(const std::string& path, std::string& error) override {
        // remove_all deletes symbolic links themselves, never what they point at.
        std::error_code ec;
        // A path that does not exist is no error to remove_all, so this succeeds then too.
        fs::remove_all(fs::path(path), ec);
        return !ec || failedWith(error, ec);
    }
    bool syncsAside() const override { return true; }
    bool renameKeepsDataOrder(const std::string& path) override {
        struct stat st {};
        const std::string dir = fs::path(path).parent_path().string();
        // The device is taken from the folder, so the file itself need not exist yet. A failing
        // stat answers false, the careful answer, and is not remembered.
        if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return false;
        // One answer per device: the save's folder asks at every store.
        static std::mutex mutex;
        static std::vector<std::pair<dev_t, bool>> known;
        // Held through the reading of the mount table too, so two threads asking first about one
        // device do not both work it out.
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [dev, ordered] : known)
            if (dev == st.st_dev) return ordered;
        std::string mountinfo;
        // If the table cannot be opened the text stays empty, no mount matches and the answer is
        // false.
        if (std::FILE* in = std::fopen("/proc/self/mountinfo", "re")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) mountinfo.append(buffer, n);
            std::fclose(in);
        }
        const bool ordered =
            Files::mountKeepsRenameOrder(mountinfo, major(st.st_dev), minor(st.st_dev), &Files::ext4HasJournal);
        known.emplace_back(st.st_dev, ordered);
        return ordered;
    }
};

}  // namespace

// Fallback for layers that can only read whole files: everything is read and then cut, so the
// result is right but the cost is that of the full file. DiskFiles overrides it to stop reading
// early.
bool FileLayer::readFirst(const std::string& path, std::size_t count, std::string& bytes) {
    if (!read(path, bytes)) return false;
    if (bytes.size() > count) bytes.resize(count);
    return true;
}

// Goes through read, so a layer that replaces read alone serves byte reads with the same content.
bool FileLayer::readBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::string text;
    if (!read(path, text)) return false;
    bytes.assign(text.begin(), text.end());
    return true;
}

// The target is bound once as a reference: it must outlive this object, and a later
// Files::setLayer does not change it. Null stands for the disk.
ForwardingFileLayer::ForwardingFileLayer(FileLayer* to) : to_(to ? *to : Files::disk()) {}

FileStatus ForwardingFileLayer::status(const std::string& path, bool followLinks) {
    return to_.status(path, followLinks);
}
bool ForwardingFileLayer::read(const std::string& path, std::string& bytes) { return to_.read(path, bytes); }
bool ForwardingFileLayer::readFirst(const std::string& path, std::size_t count, std::string& bytes) {
    return to_.readFirst(path, count, bytes);
}
bool ForwardingFileLayer::write(const std::string& path, std::string_view bytes, bool exclusive, bool sync,
                                std::string& error) {
    return to_.write(path, bytes, exclusive, sync, error);
}
bool ForwardingFileLayer::sync(const std::string& path, std::string& error) { return to_.sync(path, error); }
bool ForwardingFileLayer::rename(const std::string& from, const std::string& to, std::string& error) {
    return to_.rename(from, to, error);
}
bool ForwardingFileLayer::link(const std::string& from, const std::string& to, std::string& error) {
    return to_.link(from, to, error);
}
bool ForwardingFileLayer::removeFile(const std::string& path, std::string& error) {
    return to_.removeFile(path, error);
}
bool ForwardingFileLayer::syncFolder(const std::string& path, std::string& error) {
    return to_.syncFolder(path, error);
}
bool ForwardingFileLayer::createFolder(const std::string& path, std::string& error) {
    return to_.createFolder(path, error);
}
bool ForwardingFileLayer::removeFolder(const std::string& path, std::string& error) {
    return to_.removeFolder(path, error);
}
bool ForwardingFileLayer::renameKeepsDataOrder(const std::string& path) { return to_.renameKeepsDataOrder(path); }

Files& Files::instance() {
    static Files f;
    return f;
}

FileLayer& Files::disk() {
    // Never destroyed: a folder sync handed aside may still be under way while statics go at exit.
    static DiskFiles& files = *new DiskFiles;
    return files;
}

FileLayer* Files::setLayer(FileLayer* layer) {
    // A sync handed aside runs through the layer it was handed to, which may go once replaced.
    std::unique_lock lock(asideMutex_);
    // The mutex stays held from the end of this wait through the exchange, so no new sync can be
    // handed over in between. The previous pointer is returned, null meaning the disk, and the
    // caller keeps ownership of both layers.
    waitAside(lock);
    return layer_.exchange(layer);
}

FileLayer& Files::layer() const {
    FileLayer* layer = layer_.load();
    return layer ? *layer : disk();
}

// One empty entry in both lists, which is what resolveEntries makes of "" while the root is empty:
// until a root is set, relative names are looked up from the current folder.
Files::Files() : searchPaths_(std::make_shared<const std::vector<std::string>>(1)), unresolved_{""} {}

Files::~Files() {
    {
        // A sync under way is finished before the stop flag goes up. The join must come after the
        // lock is released, since the worker needs the mutex to wake and see the flag.
        std::unique_lock lock(asideMutex_);
        waitAside(lock);
        asideStop_ = true;
    }
    asideChanged_.notify_all();
    if (asideWorker_.joinable()) asideWorker_.join();
}

// Call with asideMutex_ held; it is released during the wait and held again on return.
// asideQueued_ stays true until the worker has finished, so this waits for a running sync as well
// as for one not yet started.
void Files::waitAside(std::unique_lock<std::mutex>& lock) {
    asideChanged_.wait(lock, [this] { return !asideQueued_; });
}

void Files::runAside() {
    std::unique_lock lock(asideMutex_);
    for (;;) {
        asideChanged_.wait(lock, [this] { return asideQueued_ || asideStop_; });
        // Queued work goes first: the worker leaves only when stopped with nothing queued.
        if (!asideQueued_) return;
        const std::string path = asidePath_;
        // The sync runs without the mutex, because it may take long and the waiters must be able
        // to get in. asideQueued_ is still true meanwhile, so asidePath_ is not replaced and the
        // layer is not exchanged.
        lock.unlock();
        // Told to whoever settles it: nothing is logged from this thread.
        std::string ignored;
        const bool synced = syncFolder(path, &ignored);
        lock.lock();
        asideQueued_ = false;
        asideFailed_ = !synced;
        asideChanged_.notify_all();
    }
}

// There is a single slot: a second call waits until the first sync is done. asidePath_ and
// asideFailed_ describe the latest call only.
void Files::syncFolderAside(const std::string& path) {
    {
        std::unique_lock lock(asideMutex_);
        waitAside(lock);
        asidePath_ = path;
        // A stand-in that may go at any time leaves it to the settle, as if it had failed here.
        asideFailed_ = !layer().syncsAside();
        if (asideFailed_) return;
        asideQueued_ = true;
        // The thread starts at the first sync that needs it and then serves later ones until the
        // destructor. It blocks on the mutex held here, so it sees the slot already filled.
        if (!asideWorker_.joinable()) asideWorker_ = std::thread([this] { runAside(); });
    }
    asideChanged_.notify_all();
}

// Waits for the sync handed aside and returns true if it worked. If it failed, or the layer does
// not sync aside, the sync is done here on the caller's thread, and that result counts.
bool Files::settleFolderSync(std::string* error) {
    std::unique_lock lock(asideMutex_);
    waitAside(lock);
    if (!asideFailed_) return true;
    // Copied into memory kept for the next settle: a layer that cannot sync aside settles at every
    // store.
    thread_local std::string path;
    path.assign(asidePath_);
    // Released for the disk work, which is why the path was copied first: another thread may fill
    // the slot meanwhile.
    lock.unlock();
    const bool synced = syncFolder(path, error);
    lock.lock();
    // After another failure the flag stays up, so the next settle tries again.
    if (synced) asideFailed_ = false;
    return synced;
}

// Call with mutex_ held. Builds a new list and swaps the pointer instead of changing the old one,
// so a lookup that already holds the old list goes on with it undisturbed.
void Files::resolveEntries() {
    auto resolved = std::make_shared<std::vector<std::string>>();
    resolved->reserve(unresolved_.size());
    for (auto& e : unresolved_) {
        // With the root "/app/", the entry "" gives "/app/", "res" gives "/app/res/", "/data"
        // gives "/data/" and "/" stays as it is. Results end in a slash, or are empty with an
        // empty root, so a name can be appended directly.
        if (e.empty() || e == "/") resolved->push_back(isAbsolute(e) ? e : root_);
        else resolved->push_back(isAbsolute(e) ? withSlash(e) : withSlash(root_ + e));
    }
    searchPaths_ = std::move(resolved);
}

void Files::setResourceRoot(const std::string& dir) {
    std::lock_guard lock(mutex_);
    root_ = withSlash(dir);
    // Relative entries are kept as given in unresolved_, so they follow the new root.
    resolveEntries();
}

std::string Files::resourceRoot() const {
    std::lock_guard lock(mutex_);
    return root_;
}

void Files::setSearchPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> accepted;
    for (const auto& p : paths) {
        // Only relative entries are checked; "" stands for the root. A refused entry is skipped
        // and the rest keep their order, which is the order of lookup.
        if (!isAbsolute(p) && !p.empty() && !safeName(p, true)) {
            logTag(LogLevel::Warn, "files", "search path \"%s\" refused", p.c_str());
            continue;
        }
        accepted.push_back(p);
    }
    std::lock_guard lock(mutex_);
    unresolved_ = std::move(accepted);
    resolveEntries();
}

void Files::addSearchPath(const std::string& path, bool front) {
    if (!isAbsolute(path) && !path.empty() && !safeName(path, true)) {
        logTag(LogLevel::Warn, "files", "search path \"%s\" refused", path.c_str());
        return;
    }
    std::lock_guard lock(mutex_);
    // Front means tried first. Duplicates are kept.
    unresolved_.insert(front ? unresolved_.begin() : unresolved_.end(), path);
    resolveEntries();
}

std::vector<std::string> Files::searchPaths() const {
    std::lock_guard lock(mutex_);
    return *searchPaths_;
}

void Files::setWritablePath(const std::string& dir) {
    std::lock_guard lock(mutex_);
    writable_ = withSlash(dir);
}

std::string Files::writablePath() const {
    std::lock_guard lock(mutex_);
    return writable_;
}

void Files::writablePathOf(std::string_view name, std::string& out) const {
    std::lock_guard lock(mutex_);
    // writable_ ends in a slash or is empty, so plain joining is enough: "/data/" and "a.sav" give
    // "/data/a.sav". The caller's string is reused to spare an allocation.
    out.assign(writable_);
    out.append(name);
}

// Finds the path for reading. An absolute name is taken as it is and gives true even if nothing is
// there; a relative one needs a hit on some search path. On false out is empty. Since out is
// cleared first, it must not be the same string as name.
bool Files::resolveWithStatus(const std::string& name, std::string& out, FileStatus* status) const {
    out.clear();
    if (name.empty()) return false;
    if (!safeName(name, true)) {
        logTag(LogLevel::Warn, "files", "name \"%s\" refused", name.c_str());
        return false;
    }
    FileLayer& files = layer();
    if (isAbsolute(name)) {
        out = name;
        // Asked only when wanted: a plain resolve of an absolute name never touches the disk.
        if (status) *status = files.status(out);
        return true;
    }
    std::shared_ptr<const std::vector<std::string>> paths;
    {
        std::lock_guard lock(mutex_);
        // Only the pointer is copied under the lock; the lookups below run without it, so slow
        // disk calls do not hold up other threads.
        paths = searchPaths_;
    }
    // Each candidate is built in out itself, made as long as the longest at once: a miss costs no
    // string of its own, and a name longer than the search path needs no second growth.
    if (!paths->empty()) {
        std::size_t longest = 0;
        for (const auto& sp : *paths) longest = std::max(longest, sp.size());
        out.reserve(longest + name.size());
    }
    for (const auto& sp : *paths) {
        out.assign(sp).append(name);
        // The first hit wins: with "/patch/" before "/app/", a file in both comes from "/patch/".
        // The status found here is handed on, which saves the caller a second query.
        const FileStatus found = files.status(out);
        if (found.kind != FileStatus::Kind::Missing) {
            if (status) *status = found;
            return true;
        }
    }
    out.clear();
    return false;
}

bool Files::resolveForRead(const std::string& name, std::string& out) const {
    return resolveWithStatus(name, out, nullptr);
}

// Nothing is looked up: a relative path goes under the writable folder whether or not it exists
// there, and the search paths play no part. Only with directory set may a relative path end in a
// slash. As out is cleared first, it must not be path itself.
bool Files::resolveForWrite(const std::string& path, std::string& out, bool directory) const {
    out.clear();
    if (path.empty() || !safeName(path, directory)) {
        logTag(LogLevel::Warn, "files", "path \"%s\" refused", path.c_str());
        return false;
    }
    if (isAbsolute(path)) {
        out = path;
    } else {
        std::lock_guard lock(mutex_);
        out.assign(writable_).append(path);
    }
    return true;
}

std::string Files::fullPath(const std::string& name) const {
    std::string out;
    resolveForRead(name, out);
    return out;
}

bool Files::exists(const std::string& name) const { return status(name).kind != FileStatus::Kind::Missing; }

bool Files::isDirectory(const std::string& name) const { return status(name).kind == FileStatus::Kind::Folder; }

bool Files::fileSize(const std::string& name, std::uint64_t& size) const {
    const FileStatus st = status(name);
    // Set in every case, so on false it holds whatever size the status carries, not the caller's
    // old value.
    size = st.size;
    return st.kind == FileStatus::Kind::File;
}

// Borrows a path string from a pool in Files and gives it back on destruction, so repeated calls
// reuse memory that has already grown. Each object has a string to itself, which lets threads and
// nested calls work side by side; the pool grows to the largest number in use at once. A reference
// to the string must not outlive the object.
class Files::Scratch {
public:
    explicit Scratch(const Files& files) : files_(files) {
        std::lock_guard lock(files_.sparesMutex_);
        if (files_.spares_.empty()) return;
        path_ = std::move(files_.spares_.back());
        files_.spares_.pop_back();
    }
    ~Scratch() {
        // Clearing keeps the capacity, which is the point of the pool, and the next borrower gets
        // an empty string.
        path_.clear();
        std::lock_guard lock(files_.sparesMutex_);
        files_.spares_.push_back(std::move(path_));
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string& operator*() { return path_; }

private:
    const Files& files_;
    std::string path_;
};

FileStatus Files::status(const std::string& name) const {
    Scratch p(*this);
    FileStatus st;
    if (!resolveWithStatus(name, *p, &st)) return {};
    return st;
}

template <class Out>
bool Files::readInto(const std::string& name, std::size_t count, Out& bytes) const {
    Scratch resolved(*this);
    std::string& p = *resolved;
    if (!resolveForRead(name, p)) {
        logTag(LogLevel::Warn, "files", "\"%s\" not found", name.c_str());
        bytes.clear();
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // Logged before the read, so a file that resolves but cannot be read is in the log too,
        // under its full path.
        if (readLog_.keeping()) readLog_.add(p);
    }
    bool read;
    // Text can stop early through the layer's readFirst; other buffers are read whole and then cut
    // to count. The default count, npos, means the whole file.
    if constexpr (std::is_same_v<Out, std::string>)
        read = count == std::string::npos ? layer().read(p, bytes) : layer().readFirst(p, count, bytes);
    else if ((read = layer().readBytes(p, bytes)) && bytes.size() > count) bytes.resize(count);
    if (!read) {
        logTag(LogLevel::Warn, "files", "cannot read \"%s\"", p.c_str());
        // A failed read may have left a sized or half-filled buffer, so callers get an empty one.
        bytes.clear();
        return false;
    }
    return true;
}

template <class Out>
Out Files::readAs(const std::string& name, std::size_t count) const {
    Out bytes;
    readInto(name, count, bytes);
    return bytes;
}

std::string Files::readText(const std::string& name) const { return readAs<std::string>(name); }

bool Files::readWithin(const std::string& name, std::uint64_t maxBytes, std::string& bytes) const {
    Scratch resolved(*this);
    std::string& p = *resolved;
    FileStatus st;
    // No warning for a file that is absent, empty or too large: these are ordinary answers here,
    // and bytes is left untouched. Unlike readInto, folders are ruled out before reading.
    if (!resolveWithStatus(name, p, &st) || st.kind != FileStatus::Kind::File || st.size == 0 || st.size > maxBytes)
        return false;
    {
        std::lock_guard lock(mutex_);
        if (readLog_.keeping()) readLog_.add(p);
    }
    if (!layer().read(p, bytes)) {
        logTag(LogLevel::Warn, "files", "cannot read \"%s\"", p.c_str());
        bytes.clear();
        return false;
    }
    // The file may have been emptied since its status was taken; true promises at least one byte.
    return !bytes.empty();
}

std::vector<std::uint8_t> Files::readBytes(const std::string& name) const {
    return readAs<std::vector<std::uint8_t>>(name);
}

std::string Files::readFirst(const std::string& name, std::size_t count) const {
    return readAs<std::string>(name, count);
}

bool Files::readFirst(const std::string& name, std::size_t count, std::string& bytes) const {
    return readInto(name, count, bytes);
}

// Uses up a planned failure: the first entry with this operation whose text ends the path is
// erased, so it strikes once. An entry "write" with "a.sav" hits "/data/a.sav", and the next write
// goes through. An empty suffix matches every path.
bool Files::injected(const char* op, const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (it->first == op && path.size() >= it->second.size() &&
            path.compare(path.size() - it->second.size(), it->second.size(), it->second) == 0) {
            failures_.erase(it);
            return true;
        }
    }
    return false;
}

namespace {

// A failure logged, or told to the caller that asked for it instead.
bool failedAs(std::string* error, LogLevel level, std::string text) {
    if (error) *error = std::move(text);
    else logTag(level, "files", "%s", text.c_str());
    return false;
}

// resolveForWrite has logged the refusal already.
bool refusedAs(std::string* error, const std::string& path) {
    if (error) *error = "path \"" + path + "\" refused";
    return false;
}

}  // namespace

// Takes a resolved path. The new content is written and synced under another name before it is
// renamed over the target, so readers find either the old file or the complete new one.
bool Files::writeRaw(const std::string& path, std::string_view bytes) {
    if (injected("write", path)) {
        logTag(LogLevel::Error, "files", "write of \"%s\" failed (injected)", path.c_str());
        return false;
    }
    // One temporary name per write, so two writers of the same file never share a half-written one.
    static std::atomic<unsigned> serial{0};
    // Made in place: the settings are written whole at every flush.
    thread_local std::string tmp;
    char number[24];
    tmp.assign(path).append(".tmp.");
    // For "/d/a.txt", process 120 and serial 3 the name is "/d/a.txt.tmp.120.3": the process id
    // keeps processes apart, the serial keeps threads apart. It lies in the target's folder, as a
    // rename cannot cross file systems.
    tmp.append(number, std::to_chars(number, number + sizeof number, ::getpid()).ptr).append(".");
    tmp.append(number, std::to_chars(number, number + sizeof number, serial++).ptr);
    FileLayer& files = layer();
    std::string why;
    // Exclusive, so an existing file of that name is not written into, and synced, so the content
    // is on the disk before the rename can make it the target.
    if (!files.write(tmp, bytes, true, true, why)) {
        logTag(LogLevel::Error, "files", "cannot write \"%s\": %s", tmp.c_str(), why.c_str());
        files.removeFile(tmp, why);
        return false;
    }
    // The planned failure is matched against the final path, not the temporary one, and when it
    // strikes the real rename is not run. Either way the temporary file is removed.
    if (injected("rename", path) || !files.rename(tmp, path, why)) {
        logTag(LogLevel::Error, "files", "cannot rename \"%s\" over \"%s\"", tmp.c_str(), path.c_str());
        files.removeFile(tmp, why);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    files.syncFolder(path, why);
    return true;
}

bool Files::writeSyncedInPlace(const std::string& path, std::string_view bytes, std::string* error) {
    return writeInPlaceAs(path, bytes, true, error);
}

bool Files::writeInPlace(const std::string& path, std::string_view bytes, std::string* error) {
    return writeInPlaceAs(path, bytes, false, error);
}

// Writes straight into the target, emptying it first: there is no temporary file, so a write that
// breaks off can leave it cut short. Without sync the data may reach the disk later, and syncFile
// can force it.
bool Files::writeInPlaceAs(const std::string& path, std::string_view bytes, bool sync, std::string* error) {
    Scratch resolved(*this);
    std::string& p = *resolved;
    if (!resolveForWrite(path, p)) return refusedAs(error, path);
    if (injected("write", p)) return failedAs(error, LogLevel::Error, "cannot write \"" + p + "\" (injected)");
    std::string why;
    if (!layer().write(p, bytes, false, sync, why))
        return failedAs(error, LogLevel::Error, "cannot write \"" + p + "\": " + why);
    return true;
}

bool Files::syncFile(const std::string& path, std::string* error) {
    Scratch resolved(*this);
    std::string& p = *resolved;
    if (!resolveForWrite(path, p)) return refusedAs(error, path);
    if (injected("sync", p)) return failedAs(error, LogLevel::Error, "cannot sync \"" + p + "\" (injected)");
    std::string why;
    if (!layer().sync(p, why)) return failedAs(error, LogLevel::Error, "cannot sync \"" + p + "\": " + why);
    return true;
}

bool Files::renameKeepsDataOrder(const std::string& path) const { return layer().renameKeepsDataOrder(path); }

bool Files::ext4HasJournal(std::string_view source) {
    // The last part of the source, "sda1" for "/dev/sda1", is the start of the journal's folder
    // name.
    const std::string name = fs::path(std::string(source)).filename().string();
    if (name.empty()) return false;
    std::error_code ec;
    // If the folder cannot be opened, ec is set, the loop does not run and the answer is false.
    for (fs::directory_iterator it("/proc/fs/jbd2", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // The dash must follow directly: "sda1-8" belongs to "sda1", while "sda10-8" does not.
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '-')
            return true;
    }
    return false;
}

bool Files::mountKeepsRenameOrder(std::string_view mountinfo, unsigned major, unsigned minor,
                                  const std::function<bool(std::string_view source)>& journaled) {
    const std::string device = std::to_string(major) + ":" + std::to_string(minor);
    // Later lines mount over earlier ones: the last mount of the device decides.
    bool found = false, ordered = false;
    // Points into the caller's text, which stays put while the view mountinfo is shortened, so it
    // is still valid after the loop.
    std::string_view source;
    while (!mountinfo.empty()) {
        const std::size_t end = mountinfo.find('\n');
        std::string_view line = mountinfo.substr(0, end);
        mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);
        // ID parent major:minor root mount-point options [optional...] - type source super-options
        std::vector<std::string_view> fields;
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t space = line.find(' ', at);
            fields.push_back(line.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at));
            if (space == std::string_view::npos) break;
            at = space + 1;
        }
        if (fields.size() < 3 || fields[2] != device) continue;
        // Six fixed fields come first, then any number of optional ones up to a lone "-". In "36
        // 35 8:1 / /data rw shared:1 - ext4 /dev/sda1 rw,data=writeback" the dash is field 7, so
        // the type is field 8, the source 9 and the super-options 10.
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        if (dash + 1 >= fields.size()) continue;
        const std::string_view type = fields[dash + 1];
        // Mount options and super-options joined, here "rw,rw,data=writeback". Field 5 exists,
        // because a dash was found at 6 or later.
        const std::string options = std::string(fields[5]) + "," +
                                    std::string(dash + 3 < fields.size() ? fields[dash + 3] : std::string_view());
        // Compares whole options between commas, so a longer option that merely contains the text
        // does not match.
        auto has = [&options](std::string_view option) {
            for (std::size_t at = 0; at <= options.size();) {
                const std::size_t comma = options.find(',', at);
                const std::string_view one(options.data() + at,
                                           (comma == std::string::npos ? options.size() : comma) - at);
                if (one == option) return true;
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
            return false;
        };
        found = true;
        // Overwritten by each matching line. In the example data=writeback makes it false: that
        // mode lets a rename reach the disk before the file's data, and noauto_da_alloc turns off
        // the early flush on replacing a file.
        ordered = type == "ext4" && !has("data=writeback") && !has("noauto_da_alloc");
        source = dash + 2 < fields.size() ? fields[dash + 2] : std::string_view();
    }
    // The journal is asked about only once the type and options fit; without a function to ask,
    // the answer is false.
    return found && ordered && journaled && journaled(source);
}

bool Files::writeText(const std::string& path, std::string_view text) {
    Scratch resolved(*this);
    std::string& p = *resolved;
    return resolveForWrite(path, p) && writeRaw(p, text);
}

bool Files::writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    Scratch resolved(*this);
    std::string& p = *resolved;
    return resolveForWrite(path, p) && writeRaw(p, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

bool Files::removeFile(const std::string& path, std::string* error) {
    Scratch resolved(*this);
    std::string& p = *resolved;
    if (!resolveForWrite(path, p)) return refusedAs(error, path);
    FileLayer& files = layer();
    // Links are not followed: a dangling link counts as present, and a link to a folder is removed
    // as a link instead of being refused as a folder.
    const FileStatus::Kind kind = files.status(p, false).kind;
    if (kind == FileStatus::Kind::Missing) return failedAs(error, LogLevel::Warn, "remove of missing \"" + p + "\"");
    if (kind == FileStatus::Kind::Folder)
        return failedAs(error, LogLevel::Warn, "removeFile of the folder \"" + p + "\"");
    std::string why;
    if (injected("remove", p) || !files.removeFile(p, why))
        return failedAs(error, LogLevel::Error, "cannot remove \"" + p + "\"");
    return true;
}

bool Files::rename(const std::string& from, const std::string& to, std::string* error) {
    Scratch fromPath(*this), toPath(*this);
    std::string &a = *fromPath, &b = *toPath;
    // Both ends are resolved as folders, so a trailing slash is allowed and folders can be renamed
    // too.
    if (!resolveForWrite(from, a, true)) return refusedAs(error, from);
    if (!resolveForWrite(to, b, true)) return refusedAs(error, to);
    if (injected("rename", a) || injected("rename", b))
        return failedAs(error, LogLevel::Error, "rename of \"" + a + "\" failed (injected)");
    std::string why;
    if (!layer().rename(a, b, why))
        return failedAs(error, LogLevel::Error, "cannot rename \"" + a + "\" to \"" + b + "\": " + why);
    return true;
}

// Makes a second name for the same file, not a copy. On the disk layer an existing target makes it
// fail, where rename would replace it.
bool Files::link(const std::string& from, const std::string& to, std::string* error) {
    Scratch fromPath(*this), toPath(*this);
    std::string &a = *fromPath, &b = *toPath;
    if (!resolveForWrite(from, a)) return refusedAs(error, from);
    if (!resolveForWrite(to, b)) return refusedAs(error, to);
    if (injected("link", a) || injected("link", b))
        return failedAs(error, LogLevel::Error, "link of \"" + a + "\" failed (injected)");
    std::string why;
    if (!layer().link(a, b, why))
        return failedAs(error, LogLevel::Error, "cannot link \"" + a + "\" as \"" + b + "\": " + why);
    return true;
}

// Takes the path of something inside the folder, not the folder itself: for "a/b.sav" the disk
// layer syncs "a". This makes a rename or a new name in it last.
bool Files::syncFolder(const std::string& path, std::string* error) {
    Scratch resolved(*this);
    std::string& p = *resolved;
    if (!resolveForWrite(path, p)) return refusedAs(error, path);
    if (injected("syncFolder", p))
        return failedAs(error, LogLevel::Error, "cannot sync the folder of \"" + p + "\" (injected)");
    std::string why;
    if (!layer().syncFolder(p, why))
        return failedAs(error, LogLevel::Error, "cannot sync the folder of \"" + p + "\": " + why);
    return true;
}

bool Files::createDirectory(const std::string& path) {
    Scratch resolved(*this);
    std::string& p = *resolved;
    if (!resolveForWrite(path, p, true)) return false;
    std::string why;
    if (!layer().createFolder(p, why)) {
        logTag(LogLevel::Error, "files", "cannot create the folder \"%s\"", p.c_str());
        return false;
    }
    return true;
}

bool Files::removeDirectory(const std::string& path) {
    Scratch resolved(*this);
    std::string& p = *resolved;
    if (!resolveForWrite(path, p, true)) return false;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    FileLayer& files = layer();
    // Asked without following links, so a link to a folder is refused. The trailing slashes had to
    // go first, as "x/" would make the system follow a link x; a lone "/" is kept.
    if (files.status(p, false).kind != FileStatus::Kind::Folder) {
        logTag(LogLevel::Warn, "files", "\"%s\" is no folder", p.c_str());
        return false;
    }
    if (injected("remove", p)) {
        logTag(LogLevel::Error, "files", "cannot remove \"%s\" (injected)", p.c_str());
        return false;
    }
    std::string why;
    if (!files.removeFolder(p, why)) {
        logTag(LogLevel::Error, "files", "cannot remove \"%s\": %s", p.c_str(), why.c_str());
        return false;
    }
    return true;
}

void Files::keepReadLog(bool keep) {
    std::lock_guard lock(mutex_);
    readLog_.keep(keep);
}

std::vector<std::string> Files::readLog() const {
    std::lock_guard lock(mutex_);
    return readLog_.entries();
}

void Files::failNext(const std::string& op, const std::string& pathSuffix) {
    std::lock_guard lock(mutex_);
    // Entries add up: two calls with the same arguments make two matching operations fail, one
    // each.
    failures_.emplace_back(op, pathSuffix);
}

void Files::reset() {
    {
        std::unique_lock aside(asideMutex_);
        waitAside(aside);
        // A sync still owed is dropped, so the next settle has nothing to redo. This block ends
        // before mutex_ is taken, so the two locks are never held together here.
        asideFailed_ = false;
    }
    std::lock_guard lock(mutex_);
    // Back to the single entry that stands for the resource root. The root itself, the writable
    // folder and the layer stay as they are.
    unresolved_ = {""};
    resolveEntries();
    readLog_.keep(false);
    failures_.clear();
}

}  // namespace engine
