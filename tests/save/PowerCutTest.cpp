#include "SaveFixture.h"

#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

using savetest::marked;
using savetest::markOf;

namespace {

// One folder in memory that knows what a power cut may leave of it: each file's data as last
// synced and the names as the folder's last sync left them, with every name changed since. A cut
// keeps any of those changes, in their order, and of data written since its last sync the old,
// the new, none or half; where renames keep the data order, a file renamed over another has its
// data when that rename stays. Before each call that changes something, every state a cut there
// could leave is read as the game would read it.
class PowerCutFiles final : public engine::FileLayer {
public:
    struct Seen {
        std::size_t op;
        int mark;
        std::string from;
    };

    PowerCutFiles(std::string folder, bool links, bool ordered)
        : folder_(std::move(folder)), links_(links), ordered_(ordered) {}

    // A file already durable, as one from an earlier run.
    void put(const std::string& path, const std::string& bytes) {
        std::lock_guard lock(mutex_);
        inodes_.push_back({bytes, bytes});
        names_[path] = durableNames_[path] = static_cast<int>(inodes_.size()) - 1;
    }
    // What every cut read, from the next call on: main and backup paths.
    void watch(std::string mainPath, std::string backupPath) {
        std::lock_guard lock(mutex_);
        main_ = std::move(mainPath);
        backup_ = std::move(backupPath);
        seen_.clear();
    }
    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // The folder's sync waits until released (or two seconds), so that what runs meanwhile shows.
    void holdFolderSync() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            hold_ = false;
        }
        released_.notify_all();
    }
    // Every call made and its end ("synced" after a folder's sync), in order.
    std::vector<std::string> log() {
        std::lock_guard lock(mutex_);
        return log_;
    }
    void note(const std::string& what) {
        std::lock_guard lock(mutex_);
        log_.push_back(what);
    }
    // Every state a cut now could leave.
    void cutHere() {
        std::unique_lock lock(mutex_);
        examine(lock);
    }

    engine::FileStatus status(const std::string& path, bool) override {
        std::lock_guard lock(mutex_);
        engine::FileStatus st;
        if (path == folder_) st.kind = engine::FileStatus::Kind::Folder;
        auto it = names_.find(path);
        if (it != names_.end()) {
            st.kind = engine::FileStatus::Kind::File;
            st.size = inodes_[static_cast<std::size_t>(it->second)].data.size();
        }
        return st;
    }
    bool read(const std::string& path, std::string& bytes) override {
        std::lock_guard lock(mutex_);
        auto it = names_.find(path);
        if (it == names_.end()) return false;
        bytes = inodes_[static_cast<std::size_t>(it->second)].data;
        return true;
    }
    bool write(const std::string& path, std::string_view bytes, bool exclusive, bool sync,
               std::string& error) override {
        std::unique_lock lock(mutex_);
        before(lock, "write " + path);
        auto it = names_.find(path);
        if (it != names_.end() && exclusive) return refuse(error, "exists");
        if (it == names_.end()) {
            inodes_.push_back({});
            it = names_.emplace(path, static_cast<int>(inodes_.size()) - 1).first;
            changes_.push_back({Change::Create, {}, path, it->second, {}});
        }
        Inode& inode = inodes_[static_cast<std::size_t>(it->second)];
        inode.data.assign(bytes);
        if (sync) inode.durable = inode.data;
        return true;
    }
    bool sync(const std::string& path, std::string& error) override {
        std::unique_lock lock(mutex_);
        before(lock, "sync " + path);
        auto it = names_.find(path);
        if (it == names_.end()) return refuse(error, "missing");
        Inode& inode = inodes_[static_cast<std::size_t>(it->second)];
        inode.durable = inode.data;
        return true;
    }
    bool rename(const std::string& from, const std::string& to, std::string& error) override {
        std::unique_lock lock(mutex_);
        before(lock, "rename " + from + " " + to);
        auto it = names_.find(from);
        if (it == names_.end()) return refuse(error, "missing");
        const int inode = it->second;
        const bool over = names_.count(to) > 0;
        names_.erase(it);
        names_[to] = inode;
        changes_.push_back(
            {Change::Rename, from, to, inode,
             ordered_ && over ? std::optional(inodes_[static_cast<std::size_t>(inode)].data) : std::nullopt});
        return true;
    }
    bool link(const std::string& from, const std::string& to, std::string& error) override {
        std::unique_lock lock(mutex_);
        before(lock, "link " + from + " " + to);
        if (!links_) return refuse(error, "no links here");
        auto it = names_.find(from);
        if (it == names_.end() || names_.count(to)) return refuse(error, "missing or taken");
        names_[to] = it->second;
        changes_.push_back({Change::Link, from, to, it->second, {}});
        return true;
    }
    bool removeFile(const std::string& path, std::string& error) override {
        std::unique_lock lock(mutex_);
        before(lock, "remove " + path);
        auto it = names_.find(path);
        if (it == names_.end()) return refuse(error, "missing");
        changes_.push_back({Change::Remove, path, {}, it->second, {}});
        names_.erase(it);
        return true;
    }
    bool syncFolder(const std::string& path, std::string&) override {
        std::unique_lock lock(mutex_);
        before(lock, "syncFolder " + path);
        released_.wait_for(lock, std::chrono::seconds(2), [this] { return !hold_; });
        durableNames_ = names_;
        for (const Change& c : changes_)
            if (c.orderedData) inodes_[static_cast<std::size_t>(c.inode)].durable = *c.orderedData;
        changes_.clear();
        log_.push_back("synced");
        return true;
    }
    bool createFolder(const std::string& path, std::string& error) override {
        return path == folder_ || refuse(error, "one folder only");
    }
    bool removeFolder(const std::string&, std::string& error) override { return refuse(error, "one folder only"); }
    bool renameKeepsDataOrder(const std::string&) override { return ordered_; }
    bool syncsAside() const override { return true; }

private:
    struct Inode {
        std::string data;
        std::string durable;
    };
    struct Change {
        enum Kind { Create, Rename, Link, Remove } kind;
        std::string from;
        std::string to;
        int inode;
        // Written before the rename is, where renames keep the order.
        std::optional<std::string> orderedData;
    };

    static bool refuse(std::string& error, const char* why) {
        error = why;
        return false;
    }

    void before(std::unique_lock<std::mutex>& lock, const std::string& call) {
        log_.push_back(call);
        examine(lock);
    }

    // Each kept subset of the changes since the folder's sync, each choice of data for the files
    // written since their sync, read through SaveStorage with this state put in place for a while.
    void examine(std::unique_lock<std::mutex>& lock) {
        if (main_.empty()) return;
        const std::size_t op = log_.size();
        const auto liveNames = names_;
        std::vector<std::string> liveData;
        for (const Inode& inode : inodes_) liveData.push_back(inode.data);
        const std::size_t n = changes_.size();
        for (std::size_t kept = 0; kept < (std::size_t{1} << n); ++kept) {
            std::map<std::string, int> names = durableNames_;
            std::map<int, std::string> ordered;
            for (std::size_t i = 0; i < n; ++i) {
                if (!(kept >> i & 1)) continue;
                const Change& c = changes_[i];
                switch (c.kind) {
                case Change::Create: names.emplace(c.to, c.inode); break;
                case Change::Link:
                    if (names.count(c.from) && !names.count(c.to)) names[c.to] = c.inode;
                    break;
                case Change::Rename:
                    if (names.count(c.from)) {
                        names.erase(c.from);
                        names[c.to] = c.inode;
                        if (c.orderedData) ordered[c.inode] = *c.orderedData;
                    }
                    break;
                case Change::Remove: names.erase(c.from); break;
                }
            }
            // The files named whose data is not settled, and what each may hold.
            std::vector<std::pair<int, std::vector<std::string>>> open;
            for (const auto& [name, inode] : names) {
                const Inode& f = inodes_[static_cast<std::size_t>(inode)];
                bool listed = false;
                for (const auto& o : open) listed = listed || o.first == inode;
                if (listed || ordered.count(inode) || f.durable == liveData[static_cast<std::size_t>(inode)]) continue;
                const std::string& now = liveData[static_cast<std::size_t>(inode)];
                open.push_back({inode, {f.durable, now, std::string(), now.substr(0, now.size() / 2)}});
            }
            std::size_t choices = 1;
            for (const auto& o : open) choices *= o.second.size();
            for (std::size_t choice = 0; choice < choices; ++choice) {
                for (std::size_t i = 0; i < inodes_.size(); ++i) inodes_[i].data = inodes_[i].durable;
                for (const auto& [inode, data] : ordered) inodes_[static_cast<std::size_t>(inode)].data = data;
                std::size_t rest = choice;
                for (const auto& o : open) {
                    inodes_[static_cast<std::size_t>(o.first)].data = o.second[rest % o.second.size()];
                    rest /= o.second.size();
                }
                names_ = names;
                lock.unlock();
                std::string from;
                const int mark = markOf(SaveStorage::readLocal(main_, backup_, &from).get());
                lock.lock();
                seen_.push_back({op, mark, from});
            }
        }
        names_ = liveNames;
        for (std::size_t i = 0; i < inodes_.size(); ++i) inodes_[i].data = liveData[i];
    }

    std::mutex mutex_;
    std::condition_variable released_;
    const std::string folder_;
    const bool links_;
    const bool ordered_;
    std::vector<Inode> inodes_;
    std::map<std::string, int> names_;
    std::map<std::string, int> durableNames_;
    std::vector<Change> changes_;
    std::string main_;
    std::string backup_;
    std::vector<Seen> seen_;
    std::vector<std::string> log_;
    bool hold_ = false;
};

class PowerCutTest : public SaveFixture {
protected:
    std::string folder() const { return dir.substr(0, dir.size() - 1); }
    bool store(int mark) { return SaveStorage::store(*marked(mark), mainPath(), backupPath()); }
};

// A power cut at any call of a store, its folder's sync on the worker included, and of the next
// store: what the game then reads is the save before or the one under way, from the main file
// whenever there was one, and once a store's sync is done, never the save before it.
TEST_F(PowerCutTest, ACutAtAnyCallLeavesTheOldOrTheNewSaveInTheMainFile) {
    struct Kind {
        const char* name;
        bool links;
        bool ordered;
    };
    struct Start {
        const char* name;
        bool main;
        bool backup;
        bool storedHere;
    };
    const Kind kinds[] = {{"links", true, false}, {"no links", false, false}, {"ordered", true, true}};
    const Start starts[] = {{"nothing", false, false, false},
                            {"main only", true, false, false},
                            {"main and backup", true, true, false},
                            {"stored here", true, true, true}};
    for (const Kind& kind : kinds) {
        for (const Start& start : starts) {
            SCOPED_TRACE(std::string(kind.name) + ", " + start.name);
            engine::Files::instance().reset();
            PowerCutFiles files(folder(), kind.links, kind.ordered);
            engine::Files::instance().setLayer(&files);
            if (start.storedHere) {
                ASSERT_TRUE(store(10));
                ASSERT_TRUE(store(11));
                ASSERT_TRUE(SaveStorage::settle());
            } else {
                if (start.backup) files.put(backupPath(), savetest::enciphered(*marked(10)));
                if (start.main) files.put(mainPath(), savetest::enciphered(*marked(11)));
            }
            const int old = start.main ? 11 : -1;

            files.watch(mainPath(), backupPath());
            ASSERT_TRUE(store(20));
            ASSERT_TRUE(SaveStorage::settle());
            const auto first = files.seen();
            files.watch(mainPath(), backupPath());
            ASSERT_TRUE(store(21));
            ASSERT_TRUE(SaveStorage::settle());
            files.cutHere();
            const auto second = files.seen();
            engine::Files::instance().setLayer(nullptr);

            ASSERT_GE(first.size(), 5u) << "every call of the store was cut at";
            std::set<std::size_t> calls;
            for (const auto& s : first) {
                calls.insert(s.op);
                EXPECT_TRUE(s.mark == old || s.mark == 20) << "cut at call " << s.op << " read " << s.mark;
                if (start.main) {
                    EXPECT_EQ(s.from, mainPath()) << "cut at call " << s.op;
                }
            }
            EXPECT_GE(calls.size(), 4u);
            const std::size_t last = second.back().op;
            for (const auto& s : second) {
                if (s.op == last) {
                    EXPECT_EQ(s.mark, 21) << "after the sync the new save stays";
                } else {
                    EXPECT_TRUE(s.mark == 20 || s.mark == 21) << "cut at call " << s.op << " read " << s.mark;
                }
                EXPECT_EQ(s.from, mainPath()) << "cut at call " << s.op;
            }
        }
    }
}

// The player does not wait for the folder's sync: the store returns while it is under way, and
// the next store touches no file before it is done.
TEST_F(PowerCutTest, TheFolderIsSyncedAfterTheStoreReturnsAndBeforeTheNextStoreBegins) {
    for (const bool ordered : {false, true}) {
        SCOPED_TRACE(ordered ? "ordered" : "synced first");
        engine::Files::instance().reset();
        PowerCutFiles files(folder(), true, ordered);
        engine::Files::instance().setLayer(&files);
        ASSERT_TRUE(store(1));
        ASSERT_TRUE(SaveStorage::settle());

        files.holdFolderSync();
        ASSERT_TRUE(store(2));
        files.note("returned");
        files.release();
        ASSERT_TRUE(SaveStorage::settle());
        auto log = files.log();
        auto at = [&log](const std::string& line) {
            return std::find(log.rbegin(), log.rend(), line).base() - log.begin() - 1;
        };
        EXPECT_LT(at("returned"), at("synced")) << ::testing::PrintToString(log);

        files.holdFolderSync();
        ASSERT_TRUE(store(3));
        files.note("returned");
        std::thread releaser([&files] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            files.note("released");
            files.release();
        });
        ASSERT_TRUE(store(4));
        releaser.join();
        ASSERT_TRUE(SaveStorage::settle());
        engine::Files::instance().setLayer(nullptr);
        log = files.log();
        // Between the first store's return and the end of its sync, only that sync begins.
        const auto returned = std::find(log.rbegin(), log.rend(), "returned").base();
        ASSERT_NE(returned, log.begin()) << ::testing::PrintToString(log);
        const auto released = std::find(returned, log.end(), "released");
        ASSERT_NE(released, log.end()) << ::testing::PrintToString(log);
        EXPECT_EQ(std::find(returned, log.end(), "synced") - released, 1) << ::testing::PrintToString(log);
        for (auto line = returned; line != released; ++line)
            EXPECT_EQ(*line, "syncFolder " + mainPath()) << ::testing::PrintToString(log);
    }
}

}  // namespace
