#include "SaveFixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "engine/TestHooks.h"

using savetest::marked;
using savetest::markOf;

namespace {

namespace fs = std::filesystem;

// Plain files whose n-th write, sync or rename (counted together) fails. In crash mode that
// operation and every later one do nothing, as if the power went there, and a crash at a sync
// leaves only the first half of what the last write put down.
class FailingFiles final : public engine::ForwardingFileLayer {
public:
    enum class Mode { Fail, Crash };
    FailingFiles(int failAt, Mode mode) : failAt_(failAt), mode_(mode) {}

    bool write(const std::string& path, std::string_view bytes, bool exclusive, bool sync,
               std::string& error) override {
        if (hit("write", path)) return false;
        lastWrite_ = path;
        return ForwardingFileLayer::write(path, bytes, exclusive, sync, error);
    }
    // Counted, never done: the disk's own syncs would only slow the many stores down.
    bool sync(const std::string& path, std::string&) override {
        if (hit("sync", path)) {
            if (mode_ == Mode::Crash && path == lastWrite_) {
                std::error_code ec;
                fs::resize_file(path, fs::file_size(path, ec) / 2, ec);
            }
            return false;
        }
        return true;
    }
    bool rename(const std::string& from, const std::string& to, std::string& error) override {
        return !hit("rename", to, from) && ForwardingFileLayer::rename(from, to, error);
    }
    bool removeFile(const std::string& path, std::string& error) override {
        return !crashed_ && ForwardingFileLayer::removeFile(path, error);
    }
    bool link(const std::string& from, const std::string& to, std::string& error) override {
        return !hit("link", to) && links_ && ForwardingFileLayer::link(from, to, error);
    }
    bool syncFolder(const std::string& path, std::string&) override { return !hit("syncFolder", path); }

    bool renameKeepsDataOrder(const std::string&) override { return ordered_; }
    // As the disk's: every test puts the disk back before the stand-in goes.
    bool syncsAside() const override { return true; }

    // A file system without links: the backup is then a synced copy.
    void withoutLinks() { links_ = false; }
    // One that orders a replacing rename after its file's data: that file is not synced.
    void ordered() { ordered_ = true; }

    // Counts again from here, the n-th operation after this one failing.
    void arm(int failAt) {
        count_ = 0;
        failAt_ = failAt;
        log_.clear();
    }

    int ops() const { return count_; }
    bool crashed() const { return crashed_; }
    // "op path" of every counted operation, in order.
    const std::vector<std::string>& log() const { return log_; }
    // The path of the operation that failed ("" while none has), and the one a failed rename moved.
    const std::string& failedPath() const { return failedPath_; }
    const std::string& failedFrom() const { return failedFrom_; }
    const std::string& failedOp() const { return failedOp_; }

private:
    bool hit(const char* op, const std::string& path, const std::string& from = {}) {
        if (crashed_) return true;
        log_.push_back(std::string(op) + " " + path);
        if (++count_ != failAt_) return false;
        failedOp_ = op;
        failedPath_ = path;
        failedFrom_ = from;
        if (mode_ == Mode::Crash) crashed_ = true;
        return true;
    }

    int failAt_;
    Mode mode_;
    int count_ = 0;
    bool crashed_ = false;
    bool links_ = true;
    bool ordered_ = false;
    std::string lastWrite_;
    std::string failedOp_;
    std::string failedPath_;
    std::string failedFrom_;
    std::vector<std::string> log_;
};

class SaveStorageTest : public SaveFixture {
protected:
    bool store(int mark) { return SaveStorage::store(*marked(mark), mainPath(), backupPath()); }
    int loaded() { return markOf(SaveStorage::readLocal(mainPath(), backupPath()).get()); }
    int markIn(const std::string& path) { return markOf(SaveStorage::read(path).get()); }
};

TEST_F(SaveStorageTest, StoringTwiceKeepsThePreviousSaveAsTheBackup) {
    ASSERT_TRUE(store(1));
    EXPECT_EQ(markIn(mainPath()), 1);
    EXPECT_FALSE(exists(backupPath())) << "nothing to rotate yet";
    ASSERT_TRUE(store(2));
    EXPECT_EQ(markIn(mainPath()), 2);
    EXPECT_EQ(markIn(backupPath()), 1);
    EXPECT_FALSE(exists(mainPath() + SaveStorage::kTempSuffix));
}

// After this process's own stores the backup before last is written over as the new save: the
// main file and the backup take turns on two files, and a store makes and frees none.
TEST_F(SaveStorageTest, StoresTakeTurnsOnTwoFiles) {
    auto inode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    ASSERT_TRUE(store(1));
    ASSERT_TRUE(store(2));
    const std::set<ino_t> two{inode(mainPath()), inode(backupPath())};
    ASSERT_EQ(two.size(), 2u);
    for (int mark = 3; mark <= 6; ++mark) {
        ASSERT_TRUE(store(mark));
        EXPECT_EQ(markIn(mainPath()), mark);
        EXPECT_EQ(markIn(backupPath()), mark - 1);
        EXPECT_EQ((std::set<ino_t>{inode(mainPath()), inode(backupPath())}), two) << "store " << mark;
        EXPECT_FALSE(exists(mainPath() + SaveStorage::kTempSuffix));
    }
}

// A store that fails after the backup was made leaves it a second name of the main file's data:
// the next store writes a new file instead of over that one.
TEST_F(SaveStorageTest, ABackupSharingTheMainFilesDataIsNotWrittenOver) {
    ASSERT_TRUE(store(1));
    ASSERT_TRUE(store(2));
    engine::test::LogCapture quiet;
    engine::Files::instance().failNext("write", std::string("qv.t1") + SaveStorage::kTempSuffix);
    ASSERT_FALSE(store(3));
    EXPECT_EQ(markIn(mainPath()), 2);
    EXPECT_EQ(markIn(backupPath()), 2);
    ASSERT_TRUE(store(4));
    EXPECT_EQ(markIn(mainPath()), 4);
    EXPECT_EQ(markIn(backupPath()), 2) << "the previous save stays the backup";
    EXPECT_FALSE(exists(mainPath() + SaveStorage::kTempSuffix));
}

TEST_F(SaveStorageTest, WithoutAMainFileTheBackupIsLeftAlone) {
    savetest::writeFile(backupPath(), savetest::enciphered(*marked(7)));
    ASSERT_TRUE(store(8));
    EXPECT_EQ(markIn(mainPath()), 8);
    EXPECT_EQ(markIn(backupPath()), 7);
}

TEST_F(SaveStorageTest, ABrokenMainIsReplacedNeverRotatedOverAGoodBackup) {
    savetest::writeFile(backupPath(), savetest::enciphered(*marked(1)));
    savetest::writeFile(mainPath(), "not a save at all, and not a multiple of sixteen");
    EXPECT_EQ(loaded(), 1) << "reading falls back to the backup";
    ASSERT_TRUE(store(2));
    EXPECT_EQ(markIn(mainPath()), 2);
    EXPECT_EQ(markIn(backupPath()), 1) << "the good backup survives";
}

// The main file this process stored last, changed by nothing since, is not read again; a change
// of any kind has it read as before, so that what another hand left there is never taken for the
// last store's save: a broken file stays out of the backup, a good one becomes it.
TEST_F(SaveStorageTest, OnlyAMainFileChangedSinceTheLastStoreIsReadAgain) {
    class CountingReads final : public engine::ForwardingFileLayer {
    public:
        explicit CountingReads(std::string path) : path_(std::move(path)) {}
        bool read(const std::string& path, std::string& bytes) override {
            if (path == path_) ++reads;
            return ForwardingFileLayer::read(path, bytes);
        }
        bool syncsAside() const override { return true; }
        int reads = 0;

    private:
        std::string path_;
    };
    const std::string sameSizeSave = savetest::enciphered(*marked(7));
    const std::string sameSizeJunk(sameSizeSave.size(), 'j');
    struct Change {
        const char* name;
        std::function<void()> change;
        int mainReads;
        int backup;
    };
    const Change changes[] =
        {
            {"nothing", [] {}, 0, 2},
            {"junk of the same size written over it", [&] { savetest::writeFile(mainPath(), sameSizeJunk); }, 1, 1},
            {"another save of the same size written over it", [&] { savetest::writeFile(mainPath(), sameSizeSave); }, 1,
             7},
            {"junk renamed over it",
             [&] {
        savetest::writeFile(dir + "junk", sameSizeJunk);
        fs::rename(dir + "junk", mainPath());
             },
             1, 1},
            {"cut short", [this] { fs::resize_file(mainPath(), fs::file_size(mainPath()) - 16); }, 1, 1},
            {"removed", [this] { fs::remove(mainPath()); }, 0, 1},
    };
    engine::test::LogCapture quiet;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {"", ".tmp"}) {
            std::error_code ec;
            fs::remove(mainPath() + suffix, ec);
            fs::remove(backupPath() + suffix, ec);
        }
        CountingReads files(mainPath());
        engine::Files::instance().setLayer(&files);
        ASSERT_TRUE(store(1));
        ASSERT_TRUE(store(2));
        ASSERT_TRUE(SaveStorage::settle());
        c.change();
        files.reads = 0;
        ASSERT_TRUE(store(3));
        ASSERT_TRUE(SaveStorage::settle());
        EXPECT_EQ(files.reads, c.mainReads);
        engine::Files::instance().setLayer(nullptr);
        EXPECT_EQ(markIn(mainPath()), 3);
        EXPECT_EQ(markIn(backupPath()), c.backup);
    }
}

// The backup's temporary name taken by a folder: every store still replaces the main file, the
// failure is logged once, and the backup is made again once the folder has gone.
TEST_F(SaveStorageTest, ABackupThatCannotBeMadeNeverHoldsUpTheMainFile) {
    ASSERT_TRUE(store(1));
    ASSERT_TRUE(store(2));
    fs::create_directory(backupPath() + SaveStorage::kTempSuffix);
    {
        engine::test::LogCapture log;
        EXPECT_TRUE(store(3));
        EXPECT_TRUE(store(4));
        EXPECT_EQ(markIn(mainPath()), 4);
        EXPECT_EQ(markIn(backupPath()), 1) << "the backup as it was";
        EXPECT_EQ(log.count("cannot back"), 1u) << "logged when failing starts";
    }
    fs::remove(backupPath() + SaveStorage::kTempSuffix);
    ASSERT_TRUE(store(5));
    EXPECT_EQ(markIn(backupPath()), 4);
}

// The folder's sync goes on after the store returns; one that fails is tried again before the
// next store touches a file, and while it keeps failing that store fails and says why.
TEST_F(SaveStorageTest, AFolderSyncThatKeepsFailingHoldsUpTheNextStore) {
    auto& files = engine::Files::instance();
    ASSERT_TRUE(store(1));
    ASSERT_TRUE(SaveStorage::settle());
    files.failNext("syncFolder", "qv.t1");
    files.failNext("syncFolder", "qv.t1");
    EXPECT_TRUE(store(2)) << "the player does not wait for the folder";
    std::string failure;
    EXPECT_FALSE(SaveStorage::store(*marked(3), mainPath(), backupPath(), nullptr, &failure));
    EXPECT_NE(failure.find("cannot sync the folder of the last save"), std::string::npos) << failure;
    EXPECT_EQ(markIn(mainPath()), 2);
    EXPECT_EQ(markIn(backupPath()), 1) << "nothing touched by the store held up";
    ASSERT_TRUE(store(4));
    ASSERT_TRUE(SaveStorage::settle());
    EXPECT_EQ(markIn(mainPath()), 4);
    EXPECT_EQ(markIn(backupPath()), 2);
}

TEST_F(SaveStorageTest, MovingAsideKeepsEveryUnreadableFile) {
    savetest::writeFile(mainPath(), "first");
    ASSERT_TRUE(SaveStorage::moveAside(mainPath()));
    savetest::writeFile(mainPath(), "second");
    ASSERT_TRUE(SaveStorage::moveAside(mainPath()));
    EXPECT_FALSE(exists(mainPath()));
    EXPECT_EQ(savetest::readFile(mainPath() + ".bad"), "first");
    EXPECT_EQ(savetest::readFile(mainPath() + ".bad.1"), "second");
    EXPECT_FALSE(SaveStorage::moveAside(mainPath())) << "nothing there";
}

// Every failure point of a store, in every starting state: the save read afterwards is the old
// one or the new one, and a later store works again.
TEST_F(SaveStorageTest, AFailureAtAnyStepLeavesTheOldOrTheNewSave) {
    struct Start {
        const char* name;
        bool main;
        bool backup;
        bool brokenMain;
        bool storedHere;  // main and backup left by this process's last two stores
    };
    const Start starts[] = {
        {"nothing", false, false, false, false},       {"main only", true, false, false, false},
        {"main and backup", true, true, false, false}, {"broken main, good backup", false, true, true, false},
        {"stored here", true, true, false, true},
    };
    engine::test::LogCapture quiet;
    struct Kind {
        const char* name;
        bool links;
        bool ordered;
    };
    for (const Kind kind : {Kind{"", true, false}, Kind{"no links, ", false, false}, Kind{"ordered, ", true, true}}) {
        const bool links = kind.links;
        auto layer = [&kind](FailingFiles& files) {
            if (!kind.links) files.withoutLinks();
            if (kind.ordered) files.ordered();
        };
        // Count the operations of a full store once, of one after this process's own stores, which
        // has the most.
        int steps = 0;
        {
            FailingFiles counter(1 << 30, FailingFiles::Mode::Fail);
            layer(counter);
            engine::Files::instance().setLayer(&counter);
            ASSERT_TRUE(store(1));
            ASSERT_TRUE(store(2));
            ASSERT_TRUE(SaveStorage::settle());
            counter.arm(1 << 30);
            ASSERT_TRUE(store(3));
            // The folder's sync, on its worker, counts as a step of the store.
            ASSERT_TRUE(SaveStorage::settle());
            steps = counter.ops();
            engine::Files::instance().setLayer(nullptr);
            const auto& log = counter.log();
            ASSERT_FALSE(log.empty());
            // The renames reach the disk before the store says it is done.
            EXPECT_EQ(log.back(), "syncFolder " + mainPath());
            EXPECT_EQ(log[log.size() - 2], "rename " + mainPath());
            // With links the previous save becomes the backup without a second copy being written.
            const auto writes =
                std::count_if(log.begin(), log.end(), [](const std::string& op) { return op.rfind("write ", 0) == 0; });
            EXPECT_EQ(writes, links ? 1 : 2);
            // Where the rename keeps the order, the folder's sync is the only one of a store.
            const auto syncs =
                std::count_if(log.begin(), log.end(), [](const std::string& op) { return op.rfind("sync ", 0) == 0; });
            EXPECT_EQ(syncs, kind.ordered ? 0 : links ? 1 : 2);
        }
        ASSERT_GE(steps, 4) << "write, rotation, rename and the folder's sync";

        for (const Start& start : starts) {
            for (auto mode : {FailingFiles::Mode::Fail, FailingFiles::Mode::Crash}) {
                for (int n = 1; n <= steps; ++n) {
                    SCOPED_TRACE(std::string(kind.name) + start.name +
                                 (mode == FailingFiles::Mode::Crash ? " crash" : " fail") + " at step " +
                                 std::to_string(n));
                    for (const char* suffix : {"", ".tmp", ".bad"}) {
                        std::error_code ec;
                        fs::remove(mainPath() + suffix, ec);
                        fs::remove(backupPath() + suffix, ec);
                    }
                    FailingFiles files(1 << 30, mode);
                    layer(files);
                    if (start.storedHere) {
                        engine::Files::instance().setLayer(&files);
                        ASSERT_TRUE(store(10));
                        ASSERT_TRUE(store(11));
                        ASSERT_TRUE(SaveStorage::settle());
                    } else {
                        if (start.backup) savetest::writeFile(backupPath(), savetest::enciphered(*marked(10)));
                        if (start.main) savetest::writeFile(mainPath(), savetest::enciphered(*marked(11)));
                        if (start.brokenMain) savetest::writeFile(mainPath(), std::string(64, '\x7f'));
                    }
                    const int old = start.main ? 11 : start.backup ? 10 : -1;
                    const int oldBackup = start.backup ? 10 : -1;

                    files.arm(n);
                    engine::Files::instance().setLayer(&files);
                    std::string failure;
                    const bool stored = SaveStorage::store(*marked(20), mainPath(), backupPath(), nullptr, &failure);
                    std::string unsettled;
                    const bool settled = SaveStorage::settle(&unsettled);
                    engine::Files::instance().setLayer(nullptr);
                    // A backup that cannot be made does not hold up the main file.
                    const bool backupStep = files.failedPath().rfind(backupPath(), 0) == 0 ||
                                            files.failedFrom().rfind(backupPath(), 0) == 0;
                    if (files.failedOp() == "syncFolder") {
                        // The player does not wait for the folder's sync; one that fails is
                        // tried again before anything else happens in the folder.
                        EXPECT_TRUE(stored) << failure;
                        EXPECT_EQ(settled, mode == FailingFiles::Mode::Fail) << unsettled;
                        if (!settled) {
                            EXPECT_NE(unsettled.find("cannot sync the folder"), std::string::npos) << unsettled;
                        }
                        EXPECT_EQ(loaded(), 20);
                    } else if (files.ops() >= n && !(backupStep && mode == FailingFiles::Mode::Fail)) {
                        EXPECT_FALSE(stored) << "a failed step is reported";
                        EXPECT_NE(failure.find("cannot "), std::string::npos) << "and named: " << failure;
                    } else {
                        EXPECT_TRUE(stored) << failure;
                        EXPECT_EQ(loaded(), 20);
                        if (backupStep) {
                            // A copy stands in for a link that fails; otherwise the backup stays.
                            const int backup = markIn(backupPath());
                            EXPECT_TRUE(backup == oldBackup || backup == 11) << "the backup holds " << backup;
                        } else if (start.main) {
                            EXPECT_EQ(markIn(backupPath()), 11) << "the previous save is the backup";
                        }
                    }

                    const int now = loaded();
                    if (old == -1) {
                        EXPECT_TRUE(now == -1 || now == 20) << now;
                    } else {
                        EXPECT_TRUE(now == old || now == 20) << "loaded " << now << ", old " << old;
                    }
                    // A good main file is replaced in one step: it is never missing, so nothing
                    // is read from the backup.
                    if (start.main) {
                        const int inMain = markIn(mainPath());
                        EXPECT_TRUE(inMain == old || inMain == 20) << "main holds " << inMain;
                    }

                    // The game itself starts from it, not from a new game.
                    {
                        SaveController probe;
                        ASSERT_TRUE(probe.loadUserModels());
                        if (old != -1) {
                            EXPECT_NE(probe.getLoadedFrom(), SaveController::kNewGameSave);
                        }
                        Models::clear();
                    }

                    // The next second's try goes through, and the backup then holds a real save.
                    ASSERT_TRUE(store(21));
                    EXPECT_EQ(markIn(mainPath()), 21);
                    if (start.main || start.backup) {
                        EXPECT_NE(markIn(backupPath()), -1);
                    }
                }
            }
        }
    }
}

// Every cut of a valid main file and flips in its first, middle and last cipher block.
TEST_F(SaveStorageTest, DamagedMainFilesFallBackToTheBackup) {
    savetest::writeFile(backupPath(), savetest::enciphered(*marked(1)));
    const std::string good = savetest::enciphered(*marked(2));
    ASSERT_GE(good.size(), 48u);
    for (std::size_t length = 0; length < good.size(); ++length) {
        savetest::writeFile(mainPath(), good.substr(0, length));
        ASSERT_EQ(loaded(), 1) << "cut at " << length;
    }
    const std::size_t blocks = good.size() / 16;
    for (std::size_t block : {std::size_t{0}, blocks / 2, blocks - 1}) {
        for (int bit : {0, 5}) {
            std::string flipped = good;
            flipped[block * 16 + 3] = static_cast<char>(flipped[block * 16 + 3] ^ (1 << bit));
            savetest::writeFile(mainPath(), flipped);
            const int now = loaded();
            // A flip inside the padded text can leave valid JSON with a damaged value; the
            // mark itself sits in the first block.
            if (block == 0 || block == blocks - 1) {
                EXPECT_EQ(now, 1) << "block " << block << " bit " << bit;
            } else {
                EXPECT_TRUE(now == 1 || now == 2) << "block " << block << " bit " << bit;
            }
            SaveController probe;
            EXPECT_TRUE(probe.loadUserModels());
            EXPECT_NE(probe.getLoadedFrom(), SaveController::kNewGameSave);
            Models::clear();
        }
    }
}

}  // namespace
