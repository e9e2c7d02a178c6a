#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "EngineFixture.h"
#include "engine/Files.h"
#include "engine/MemoryFiles.h"

using namespace engine;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

// Search paths are tried in the order given: a.json comes from updateRes although the packaged
// folder holds one too, and b.json falls through to the second path. An absolute entry stays as it
// is, a relative one goes below the resource root, and both are stored with a trailing slash.
TEST_F(FilesTest, SearchPathsResolveAgainstTheRootAndUpdateResComesFirst) {
    auto& f = Files::instance();
    f.keepReadLog(true);
    put(res + "img_en/ui/a.json", "packaged");
    put(res + "img_en/ui/b.json", "packaged b");
    put(writable + "updateRes/a.json", "update");
    f.setSearchPaths({writable + "updateRes", "img_en/ui"});
    EXPECT_THAT(f.searchPaths(), ElementsAre(writable + "updateRes/", res + "img_en/ui/"));
    EXPECT_EQ(f.fullPath("a.json"), writable + "updateRes/a.json");
    EXPECT_EQ(f.readText("a.json"), "update");
    EXPECT_EQ(f.readText("b.json"), "packaged b");
    // A name longer than every search path, found only through the second.
    const std::string longName = "a-name-longer-than-either-search-path-" + std::string(200, 'n') + ".json";
    put(res + "img_en/ui/" + longName, "long");
    EXPECT_EQ(f.fullPath(longName), res + "img_en/ui/" + longName);
    EXPECT_EQ(f.readText(longName), "long");
    // A name found nowhere gives an empty path and an empty text. The fixture expects no engine
    // errors in this test, so a plain miss must not count as one.
    EXPECT_EQ(f.fullPath("c.json"), "");
    EXPECT_FALSE(f.exists("c.json"));
    EXPECT_EQ(f.readText("c.json"), "");
    // Only the reads that found a file are logged, by full path. The fullPath and exists calls and
    // the fruitless read of c.json leave no entry.
    EXPECT_THAT(f.readLog(),
                ElementsAre(writable + "updateRes/a.json", res + "img_en/ui/b.json", res + "img_en/ui/" + longName));
}

// The game keeps no log of its reads; a test that asks for one gets the latest, until a reset.
TEST_F(FilesTest, TheReadLogIsKeptOnlyWhenAskedForAndOnlyTheLatestReads) {
    auto& f = Files::instance();
    put(res + "one.json", "1");
    put(res + "two.json", "2");
    for (int i = 0; i < 10; ++i) f.readText("one.json");
    EXPECT_TRUE(f.readLog().empty()) << "not asked for";
    f.keepReadLog(true);
    // Three times the log's size overfills it, so the size check below shows that old entries are
    // dropped. The single read of two.json comes last and must therefore sit at the back.
    for (std::size_t i = 0; i < Files::kReadLogSize * 3; ++i) f.readText("one.json");
    f.readText("two.json");
    const auto log = f.readLog();
    ASSERT_EQ(log.size(), Files::kReadLogSize);
    EXPECT_EQ(log.back(), res + "two.json");
    EXPECT_EQ(log.front(), res + "one.json");
    f.reset();
    EXPECT_TRUE(f.readLog().empty());
    // An absolute name needs neither root nor search path, so this read does not depend on what
    // the reset left of them.
    f.readText(res + "two.json");
    EXPECT_TRUE(f.readLog().empty()) << "a reset stops the log";
}

// An earlier answer must not stick: conf.json is found in the resource root, then in updateRes
// once it is written there, then in the root again after the removal. If found paths are ever
// cached, writes and removals have to drop them.
TEST_F(FilesTest, AFileJustWrittenToUpdateResIsFoundAtOnce) {
    auto& f = Files::instance();
    put(res + "conf.json", "old");
    // The updateRes folder does not exist yet at this point, and the path must still be kept as a
    // place to look.
    f.setSearchPaths({writable + "updateRes/", ""});
    EXPECT_EQ(f.readText("conf.json"), "old");
    // Relative names given to createDirectory and writeText mean places in the writable folder,
    // whatever the search paths are.
    ASSERT_TRUE(f.createDirectory("updateRes"));
    ASSERT_TRUE(f.writeText("updateRes/conf.json", "new"));
    EXPECT_EQ(f.readText("conf.json"), "new");
    ASSERT_TRUE(f.removeFile(writable + "updateRes/conf.json"));
    EXPECT_EQ(f.readText("conf.json"), "old");
}

// The file lies outside both the resource root and the writable folder, so it is found only if an
// absolute name bypasses the search paths.
TEST_F(FilesTest, AbsoluteNamesAreTakenAsTheyAre) {
    auto& f = Files::instance();
    put(dir + "/elsewhere.txt", "x");
    EXPECT_EQ(f.fullPath(dir + "/elsewhere.txt"), dir + "/elsewhere.txt");
    EXPECT_TRUE(f.exists(dir + "/elsewhere.txt"));
    EXPECT_EQ(f.readText(dir + "/elsewhere.txt"), "x");
}

TEST_F(FilesTest, NamesThatClimbOrHoldEmptySegmentsAreRefused) {
    auto& f = Files::instance();
    // Lies one level above the resource root, so "../secret.txt" would reach a real file if the
    // dots were followed. A refusal therefore cannot be mistaken for a missing file.
    put(dir + "/secret.txt", "secret");
    put(res + "a/b.txt", "fine");
    put(writable + "keep.txt", "keep");
    // Dots within a segment or at its start are ordinary characters. Only a segment of exactly two
    // dots climbs, so a search of the name for ".." would refuse too much.
    put(res + "a..b/c.txt", "dots in a name");
    put(res + ".hidden/d.txt", "a dot first");
    struct Case {
        const char* name;
        bool ok;
    };
    // A two-dot segment is refused even where the result would stay inside the root, as in
    // "a/b.txt/..", and so is an empty segment, as in "a//b.txt". A single dot segment and one
    // trailing slash are allowed.
    const Case cases[] = {
        {"a/b.txt", true},
        {"a..b/c.txt", true},
        {".hidden/d.txt", true},
        {"a..b/../../secret.txt", false},
        {"a/b.txt//", false},
        {"./a/b.txt", true},
        {"../secret.txt", false},
        {"a/../../secret.txt", false},
        {"a//b.txt", false},
        {"a/b.txt/..", false},
        {"", false},
        {"a/", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.exists(c.name), c.ok) << c.name;
        // "a/" exists as a folder but has no text, so the link between existing and having a text
        // holds only for names without a trailing slash.
        if (!std::string_view(c.name).ends_with('/')) {
            EXPECT_EQ(!f.readText(c.name).empty(), c.ok) << c.name;
        }
    }
    EXPECT_TRUE(f.isDirectory("a/"));
    EXPECT_FALSE(f.writeText("../escape.txt", "x"));
    EXPECT_FALSE(fs::exists(dir + "/escape.txt"));
    // This name begins with the writable folder and still leaves it, so comparing prefixes is not
    // enough: the segments after it have to be looked at too.
    EXPECT_FALSE(f.writeText(writable + "../escape.txt", "x"));
    EXPECT_FALSE(fs::exists(dir + "/escape.txt"));
    EXPECT_FALSE(f.removeFile("../secret.txt"));
    EXPECT_FALSE(f.removeDirectory(".."));
    EXPECT_FALSE(f.rename("keep.txt", "../moved.txt"));
    // A refused change must also have done nothing: the file the removals could have reached and
    // the source of the rename are both still there.
    EXPECT_TRUE(fs::exists(dir + "/secret.txt"));
    EXPECT_TRUE(fs::exists(writable + "keep.txt"));
}

TEST_F(FilesTest, WritesReplaceTheWholeFileAndLeaveNoTemporaryBehind) {
    auto& f = Files::instance();
    // The first text is longer than the second, so a write that did not shorten the file would
    // leave a tail after "v2".
    ASSERT_TRUE(f.writeText("save.json", "a much longer first version"));
    ASSERT_TRUE(f.writeBytes("save.json", {'v', '2'}));
    EXPECT_EQ(slurp(writable + "save.json"), "v2");
    EXPECT_THAT(f.readBytes(writable + "save.json"), ElementsAre('v', '2'));
    // The folder is listed from the disk itself, where a temporary file that outlived its write
    // would show up as a second entry.
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(writable)) left.push_back(e.path().filename().string());
    EXPECT_THAT(left, ElementsAre("save.json"));
}

TEST_F(FilesTest, ConcurrentWritersOfOneFileNeverMixTheirTexts) {
    auto& f = Files::instance();
    // Each text is 64 KiB of one letter, so a mixture or a cut shows in a plain comparison. All
    // 100 writes must succeed as well, which means that two writers may not trip over each other's
    // temporary files.
    const std::string a(64 * 1024, 'a'), b(64 * 1024, 'b');
    std::thread other([&] {
        for (int i = 0; i < 50; ++i) EXPECT_TRUE(f.writeText("shared.json", b));
    });
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(f.writeText("shared.json", a));
    // The join comes before the read so that no write is still under way. Which writer came last
    // is open, hence either text is accepted.
    other.join();
    const std::string last = slurp(writable + "shared.json");
    EXPECT_TRUE(last == a || last == b) << "a whole text of one writer";
}

TEST_F(FilesTest, InPlaceWritesReplaceTheWholeFileAndReportInjectedFailures) {
    auto& f = Files::instance();
    ASSERT_TRUE(f.writeSyncedInPlace("save.tmp", "a much longer first text"));
    ASSERT_TRUE(f.writeSyncedInPlace("save.tmp", "short"));
    EXPECT_EQ(slurp(writable + "save.tmp"), "short");
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(writable)) left.push_back(e.path().filename().string());
    EXPECT_THAT(left, ElementsAre("save.tmp")) << "no file of its own beside it";
    test::LogCapture capture;
    // Arms one failure for a write of a file whose name ends in save.tmp. The capture has to exist
    // before the write, or it would miss the error that the write reports.
    test::failNext("write", "save.tmp");
    // Only the false answer and the logged error are checked here, not what save.tmp holds
    // afterwards; keeping the old text is checked for writeText, in the test of injected failures.
    EXPECT_FALSE(f.writeSyncedInPlace("save.tmp", "new"));
    EXPECT_GE(capture.countLevel(LogLevel::Error), 1u);
    EXPECT_FALSE(f.writeSyncedInPlace("../outside.tmp", "x")) << "names stay inside the writable folder";
}

// Only a mount known to write a replacing file's data before its rename may skip that file's sync.
TEST(FilesMounts, OnlyExt4InOrderedModeKeepsARenameAfterItsData) {
    // The lines have the form of Linux's /proc/self/mountinfo: the third field is the device as
    // major:minor, and after a lone dash come the file system type, the source and that file
    // system's own options. The number of fields before the dash varies ("shared:1 master:2" or
    // none), so the dash has to be searched for.
    struct Case {
        const char* line;
        bool ordered;
    };
    // Ordered is ext4's default data mode, so a line that names no data= option passes. The option
    // noauto_da_alloc rules a mount out in either option list. The 254:2 line belongs to another
    // device than the 254:1 asked for, and a line without a dash or an empty text gives no ground
    // for a yes.
    const Case cases[] = {
        {"29 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw,errors=remount-ro", true},
        {"29 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw,data=ordered", true},
        // Made without a journal: no ordered mode, whatever the options say.
        {"29 1 254:1 / / rw,relatime - ext4 /dev/unjournaled rw,data=ordered", false},
        {"29 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw,data=writeback", false},
        {"29 1 254:1 / / rw,noauto_da_alloc - ext4 /dev/vda1 rw", false},
        {"29 1 254:1 / / rw - ext4 /dev/vda1 rw,noauto_da_alloc", false},
        {"29 1 254:1 / / rw,relatime shared:1 master:2 - ext2 /dev/vda1 rw", false},
        {"29 1 254:1 / / rw - xfs /dev/vda1 rw", false},
        {"29 1 254:1 / /data rw - f2fs /dev/vda1 rw", false},
        {"29 1 254:1 / / rw - tmpfs tmpfs rw", false},
        {"29 1 254:2 / / rw - ext4 /dev/vda2 rw", false},
        {"29 1 254:1 / / rw", false},
        {"", false},
    };
    // Takes the place of a look at a real device, so the table runs on a machine that has none of
    // these. It answers no for just one source.
    const auto journaled = [](std::string_view source) { return source != "/dev/unjournaled"; };
    for (const auto& c : cases) EXPECT_EQ(Files::mountKeepsRenameOrder(c.line, 254, 1, journaled), c.ordered) << c.line;
    // The device's last mount decides.
    EXPECT_FALSE(Files::mountKeepsRenameOrder("1 0 254:1 / / rw - ext4 a rw\n2 1 254:1 / /x rw - xfs a rw\n", 254, 1,
                                              journaled));
    // The same device with the two types swapped turns the answer around. The text also ends
    // without a newline, so an unterminated last line has to be read too.
    EXPECT_TRUE(
        Files::mountKeepsRenameOrder("1 0 254:1 / / rw - xfs a rw\n2 1 254:1 / /x rw - ext4 a rw", 254, 1, journaled));
    // The journal is asked of that mount's source; nothing to ask means no order.
    std::vector<std::string> asked;
    // The result is dropped because the call is made for its callback, which notes each source it
    // is asked about. The comparison that follows allows exactly one question.
    Files::mountKeepsRenameOrder("1 0 254:1 / / rw - ext4 /dev/vdb2 rw", 254, 1, [&asked](std::string_view source) {
        asked.emplace_back(source);
        return true;
    });
    EXPECT_EQ(asked, std::vector<std::string>{"/dev/vdb2"});
    EXPECT_FALSE(Files::mountKeepsRenameOrder("1 0 254:1 / / rw - ext4 /dev/vdb2 rw", 254, 1, nullptr));
    // No journal runs for a device that does not exist.
    EXPECT_FALSE(Files::ext4HasJournal("/dev/wareloft-no-such-device"));
    EXPECT_FALSE(Files::ext4HasJournal(""));
}

TEST_F(FilesTest, InjectedFailuresKeepTheOldFileAndReportFalse) {
    auto& f = Files::instance();
    ASSERT_TRUE(f.writeText("save.json", "old"));
    struct Case {
        const char* op;
        const char* suffix;
    };
    // A replacing write can be made to fail at the write or at the rename. At either step the name
    // must go on holding "old", which is what separates writeText from a write in place.
    for (Case c : {Case{"write", "save.json"}, Case{"rename", "save.json"}}) {
        test::LogCapture capture;
        test::failNext(c.op, c.suffix);
        EXPECT_FALSE(f.writeText("save.json", "new")) << c.op;
        EXPECT_EQ(slurp(writable + "save.json"), "old") << c.op;
        std::vector<std::string> left;
        for (auto& e : fs::directory_iterator(writable)) left.push_back(e.path().filename().string());
        EXPECT_THAT(left, ElementsAre("save.json")) << c.op << ": no temporary file is left";
        EXPECT_GE(capture.countLevel(LogLevel::Error), 1u) << c.op;
        // This also leaves the file at "old" again, so the next round starts from the same state.
        EXPECT_TRUE(f.writeText("save.json", "old")) << "an injection fails only once";
    }
    // The suffix is compared with the end of the file's name, so a failure armed for other.json
    // must let the write of save.json pass.
    test::failNext("write", "other.json");
    EXPECT_TRUE(f.writeText("save.json", "untouched by the other suffix"));
    // A removal that answers false must have left the file in place; the repeated call then finds
    // it and takes it away.
    test::failNext("remove", "save.json");
    EXPECT_FALSE(f.removeFile("save.json"));
    EXPECT_TRUE(f.exists(writable + "save.json"));
    EXPECT_TRUE(f.removeFile("save.json"));
    EXPECT_FALSE(f.exists(writable + "save.json"));
}

TEST_F(FilesTest, AWriteIntoAMissingFolderFails) {
    test::LogCapture capture;
    // writeText makes no folders on the way to its file. A caller has to use createDirectory
    // first.
    EXPECT_FALSE(Files::instance().writeText("no/such/folder/x.txt", "x"));
    EXPECT_TRUE(capture.contains("cannot write"));
}

TEST_F(FilesTest, FoldersAreCreatedRenamedAndRemovedWithoutFollowingLinks) {
    auto& f = Files::instance();
    // This file is outside the writable folder and is tied to pkg only by the link made below, so
    // a removal that followed links would delete it.
    put(dir + "/outside/precious.txt", "precious");
    // One call makes all three levels and accepts the trailing slash.
    ASSERT_TRUE(f.createDirectory("pkg/a/b/"));
    ASSERT_TRUE(f.writeText("pkg/a/b/file.txt", "x"));
    fs::create_directory_symlink(dir + "/outside", writable + "pkg/a/link");
    ASSERT_TRUE(f.rename("pkg", "pkg2"));
    EXPECT_TRUE(f.exists(writable + "pkg2/a/b/file.txt"));
    EXPECT_FALSE(f.removeFile("pkg2")) << "removeFile leaves folders alone";
    ASSERT_TRUE(f.removeDirectory("pkg2"));
    EXPECT_FALSE(fs::exists(writable + "pkg2"));
    EXPECT_EQ(slurp(dir + "/outside/precious.txt"), "precious");
    EXPECT_FALSE(f.removeDirectory("pkg2")) << "a missing folder";
    ASSERT_TRUE(f.writeText("one.txt", "1"));
    // Source and target may be given in different forms: the absolute name and the relative one
    // both mean places in the writable folder.
    ASSERT_TRUE(f.rename(writable + "one.txt", "two.txt"));
    EXPECT_EQ(slurp(writable + "two.txt"), "1");
    EXPECT_FALSE(f.exists(writable + "one.txt"));
    EXPECT_FALSE(f.rename("one.txt", "three.txt")) << "a missing source";
}

// Turns an outcome into a text that can be compared between two runs, so that the wording of an
// error has to match too and not just the failure. The reason is taken by reference because
// callers write said(f.link(..., &e), e), whose arguments may be evaluated in any order: the body
// reads e only after the call has filled it, while a copy could be made too early.
std::string said(bool ok, const std::string& why) { return ok ? std::string("ok") : "failed: " + why; }

// Every call of the files, done once on the disk and once in memory, answers the same and leaves
// the same tree; the memory run leaves the disk untouched.
TEST_F(FilesTest, TheMemoryLayerAnswersAsTheDiskDoes) {
    using Step = std::function<std::string(Files&)>;
    auto read = [](const char* name) { return [name](Files& f) { return "read " + f.readText(name); }; };
    struct Case {
        const char* what;
        Step step;
    };
    const std::string w = writable;
    // The steps run in order on one tree and build on each other: b.tmp is linked as c.txt and
    // then renamed onto a.txt, and d becomes g. Adding, dropping or moving a step changes what the
    // later ones meet. No expected results are written down; the two runs only have to agree.
    const Case cases[] =
        {
            {"a first write", [](Files& f) { return said(f.writeText("a.txt", "one"), ""); }},
            {"read back", read("a.txt")},
            {"replaced", [](Files& f) { return said(f.writeText("a.txt", "two, longer"), ""); }},
            {"in place",
             [&](Files& f) {
        std::string e;
        return said(f.writeInPlace("b.tmp", "bee", &e), e);
             }},
            {"shorter in place",
             [&](Files& f) {
        std::string e;
        return said(f.writeInPlace("b.tmp", "b", &e), e);
             }},
               {"synced",
                [&](Files& f) {
        std::string e;
        return said(f.syncFile("b.tmp", &e), e);
                }},
        {"sync of a missing file",
         [&](Files& f) {
        std::string e;
        return said(f.syncFile("none", &e), e);
         }},
        {"into a missing folder",
         [&](Files& f) {
        std::string e;
        return said(f.writeInPlace("no/x", "x", &e), e);
         }},
        {"below a file",
         [&](Files& f) {
        std::string e;
        return said(f.writeInPlace("a.txt/x", "x", &e), e);
         }},
        {"a folder", [](Files& f) { return said(f.createDirectory("d/e/"), ""); }},
        {"a folder below a file", [](Files& f) { return said(f.createDirectory("a.txt/d"), ""); }},
        {"a write over a folder",
         [&](Files& f) {
        std::string e;
        return said(f.writeInPlace("d", "x", &e), e);
         }},
        {"is a folder", [](Files& f) { return said(f.isDirectory("d/e") && !f.isDirectory("a.txt"), ""); }},
        {"size",
         [](Files& f) {
        std::uint64_t n = 0;
        return said(f.fileSize("a.txt", n), "") + std::to_string(n);
         }},
        {"no size of a folder",
         [](Files& f) {
        std::uint64_t n = 0;
        return said(f.fileSize("d", n), "");
         }},
        {"a link",
         [&](Files& f) {
        std::string e;
        return said(f.link("b.tmp", "c.txt", &e), e);
         }},
        {"a write through the link",
         [&](Files& f) {
        // A write in place changes the data that both names share, which the next step checks
        // through b.tmp. A write that put a new file under c.txt would cut the link instead.
        std::string e;
        return said(f.writeInPlace("c.txt", "both", &e), e);
         }},
        {"seen through the other name", read("b.tmp")},
        {"a link over a file",
         [&](Files& f) {
        std::string e;
        return said(f.link("b.tmp", "a.txt", &e), e);
         }},
        {"a link of a folder",
         [&](Files& f) {
        std::string e;
        return said(f.link("d", "d2", &e), e);
         }},
        {"a link of a missing file",
         [&](Files& f) {
        std::string e;
        return said(f.link("none", "n2", &e), e);
         }},
        {"a rename over a file",
         [&](Files& f) {
        std::string e;
        return said(f.rename("b.tmp", "a.txt", &e), e);
         }},
        {"the renamed text", read("a.txt")},
        {"the old name is gone", [](Files& f) { return said(!f.exists("b.tmp"), ""); }},
        {"a file over a folder",
         [&](Files& f) {
        std::string e;
        return said(f.rename("a.txt", "d", &e), e);
         }},
        {"a folder over a file",
         [&](Files& f) {
        std::string e;
        return said(f.rename("d", "c.txt", &e), e);
         }},
        {"into itself",
         [&](Files& f) {
        std::string e;
        return said(f.rename("d", "d/e/f", &e), e);
         }},
        {"a file into the folder",
         [&](Files& f) {
        std::string e;
        return said(f.rename("c.txt", "d/e/c.txt", &e), e);
         }},
        {"a full folder over an empty one",
         [&](Files& f) {
        // The folder g is made empty just before, so that d is renamed onto an empty folder. The
        // next step looks for d's contents below g.
        std::string e;
        return said(f.createDirectory("g") && f.rename("d", "g", &e), e);
         }},
        {"moved with it", read("g/e/c.txt")},
        {"over a full folder",
         [&](Files& f) {
        std::string e;
        return said(f.createDirectory("h/i") && f.rename("h", "g", &e), e);
         }},
        {"a rename to a missing folder",
         [&](Files& f) {
        std::string e;
        return said(f.rename("h", "no/h", &e), e);
         }},
        {"the folder's sync",
         [&](Files& f) {
        // syncFolder takes the path of an entry and syncs the folder that holds it, here g/e.
        std::string e;
        return said(f.syncFolder("g/e/c.txt", &e), e);
         }},
        {"the sync of a missing folder",
         [&](Files& f) {
        std::string e;
        return said(f.syncFolder("no/x", &e), e);
         }},
        {"a file removed",
         [&](Files& f) {
        std::string e;
        return said(f.removeFile("g/e/c.txt", &e), e);
         }},
        {"a missing file removed",
         [&](Files& f) {
        std::string e;
        return said(f.removeFile("g/e/c.txt", &e), e);
         }},
        {"a folder by removeFile",
         [&](Files& f) {
        std::string e;
        return said(f.removeFile("g", &e), e);
         }},
        {"a folder removed", [](Files& f) { return said(f.removeDirectory("h"), ""); }},
        {"a file by removeDirectory",
         [](Files& f) { return said(f.writeText("k", "k") && f.removeDirectory("k"), ""); }},
        {"bytes",
         [](Files& f) {
        return said(f.writeBytes("bin", {0, 1, 2}) && f.readBytes("bin").size() == 3, "");
         }},
        {"found through the search paths",
         [w](Files& f) {
        f.setSearchPaths({w + "g", ""});
        return f.fullPath("e") + " " + f.readText("bin");
         }},
        };
    auto run = [&] {
        test::LogCapture quiet;
        std::vector<std::string> out;
        for (const Case& c : cases) out.push_back(c.step(Files::instance()));
        // The last case leaves other search paths set. They are put back so that the tree check
        // and the second run start from the same ones.
        Files::instance().setSearchPaths({""});
        return out;
    };
    // What the tree holds, below the writable folder, by the files' own calls.
    const std::vector<std::string> names = {"a.txt", "b.tmp", "c.txt", "d",   "g",  "g/e", "g/e/c.txt",
                                            "h",     "h/i",   "k",     "bin", "no", "d2",  "n2"};
    // Looks at the tree through Files and not at the disk, so the same walk serves both layers.
    // The list also holds names that only failing steps aim at, such as no, d2 and n2, so that
    // anything such a step left behind would show.
    auto tree = [&] {
        std::vector<std::string> out;
        auto& f = Files::instance();
        for (const std::string& name : names)
            out.push_back(name + (f.isDirectory(w + name) ? " folder"
                                  : f.exists(w + name)    ? " " + f.readText(w + name)
                                                          : ""));
        return out;
    };

    MemoryFiles memory;
    std::string error;
    // A new memory tree does not know the writable folder, which SetUp has made on the disk, so it
    // is added before the steps run.
    ASSERT_TRUE(memory.createFolder(w, error)) << error;
    Files::instance().setLayer(&memory);
    const auto inMemory = run();
    const auto memoryTree = tree();
    const std::size_t held = memory.size();
    Files::instance().setLayer(nullptr);
    // The memory run goes first for two reasons: the folder is still empty now, which makes this
    // check possible, and the disk run then starts from nothing.
    EXPECT_TRUE(fs::is_empty(writable)) << "nothing reached the disk";

    const auto onDisk = run();
    ASSERT_EQ(inMemory.size(), onDisk.size());
    for (std::size_t i = 0; i < onDisk.size(); ++i) EXPECT_EQ(inMemory[i], onDisk[i]) << cases[i].what;
    EXPECT_EQ(memoryTree, tree());
    std::size_t onDiskEntries = 0;
    for (auto it = fs::recursive_directory_iterator(writable); it != fs::recursive_directory_iterator(); ++it)
        ++onDiskEntries;
    // "/" and the folders down to the writable one besides.
    const std::size_t above = static_cast<std::size_t>(std::count(w.begin(), w.end(), '/'));
    // The memory tree also counts its root and each folder on the way down, which the walk below
    // the writable folder does not see. For a path such as "/t/w/" that is three slashes and three
    // entries: "/", "/t" and "/t/w".
    EXPECT_EQ(held, onDiskEntries + above);
}

// A header's reader gets the first bytes of a file and no more, the same on the disk, in memory and
// through a layer that reads only whole files; what cannot be read gives nothing.
TEST_F(FilesTest, TheFirstBytesOfAFileAreItsStartOnEveryLayer) {
    // Only whole reads: what every stand-in gets unless it says otherwise.
    class WholeReadsOnly final : public ForwardingFileLayer {
    public:
        using ForwardingFileLayer::ForwardingFileLayer;
        // The qualified call picks FileLayer's own readFirst and not that of ForwardingFileLayer,
        // so the bytes come by way of a whole read.
        bool readFirst(const std::string& path, std::size_t count, std::string& bytes) override {
            return FileLayer::readFirst(path, count, bytes);
        }
    };
    const std::string text = "0123456789";
    // The counts lie below, at and past the ten bytes of the file. The value npos is the largest
    // size_t, so code that added to the count would wrap around, and code that reserved that much
    // memory would fail.
    struct Case {
        std::string name;
        std::size_t count;
        std::string first;
    } cases[] = {
        {"ten.txt", 0, ""},    {"ten.txt", 4, "0123"}, {"ten.txt", 9, "012345678"},
        {"ten.txt", 10, text}, {"ten.txt", 11, text},  {"ten.txt", std::string::npos, text},
        {"empty.txt", 4, ""},  {"missing.txt", 4, ""}, {"folder", 4, ""},
    };
    auto readAll = [&] {
        std::vector<std::string> out;
        for (const Case& c : cases) out.push_back(Files::instance().readFirst(c.name, c.count));
        return out;
    };
    put(res + "ten.txt", text);
    put(res + "empty.txt", "");
    fs::create_directories(res + "folder");
    // A file far bigger than the first read's guess, read to its end all the same.
    const std::string big(100000, 'x');
    put(res + "big.txt", big);

    MemoryFiles memory;
    // The tree takes its own copy of the folder, so each file has to be on the disk before this
    // call.
    ASSERT_TRUE(memory.putFromDisk(res));
    WholeReadsOnly whole;
    for (FileLayer* layer : std::initializer_list<FileLayer*>{nullptr, &memory, &whole}) {
        Files::instance().setLayer(layer);
        const auto got = readAll();
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(got[i], cases[i].first) << cases[i].name << " " << cases[i].count << " layer " << layer;
        // Into one buffer that held a longer read before each: nothing of the last may be left.
        std::string into;
        for (const Case& c : cases) {
            // The buffer holds 100000 bytes before each read, so anything left over would show. It
            // must be emptied even by a read that fails, since the expected text is then empty
            // too.
            into = big;
            const bool read = Files::instance().readFirst(c.name, c.count, into);
            EXPECT_EQ(into, c.first) << c.name << " " << c.count << " layer " << layer;
            // A count of 0 and an empty file are successful reads of nothing. Only the missing
            // name and the folder answer false, which the form that returns a string cannot tell
            // apart.
            EXPECT_EQ(read, c.name != "missing.txt" && c.name != "folder") << c.name << " layer " << layer;
        }
        EXPECT_EQ(Files::instance().readFirst("big.txt", big.size() + 1), big);
        EXPECT_EQ(Files::instance().readFirst("big.txt", 70000), big.substr(0, 70000));
        EXPECT_EQ(Files::instance().readText("big.txt"), big);
    }
    Files::instance().setLayer(nullptr);
}

// A folder's sync handed aside runs on the worker while its caller goes on, is waited for by a
// settle and by a change of layer, and one that failed is tried again at the settle through the
// layer installed then, kept while it keeps failing.
TEST_F(FilesTest, AFolderSyncHandedAsideIsWaitedForAndTriedAgainWhenItFailed) {
    // Holds each folder sync until release is called and then fails as many of them as failures
    // says. The mutex guards the fields that the worker and the test both touch.
    class HeldFolder final : public ForwardingFileLayer {
    public:
        bool syncFolder(const std::string& path, std::string& error) override {
            std::unique_lock lock(mutex);
            calls.push_back(std::this_thread::get_id());
            // Announces the call before waiting, because the test sleeps on the same condition
            // variable until it sees an entry in calls.
            changed.notify_all();
            // The wait gives up the mutex while it sleeps, or neither the test nor release could
            // get in. Once released, held stays false and later syncs pass straight through.
            changed.wait(lock, [this] { return !held; });
            ++finished;
            if (failures > 0) {
                --failures;
                error = "held folder";
                return false;
            }
            return ForwardingFileLayer::syncFolder(path, error);
        }
        bool syncsAside() const override { return true; }
        void release() {
            std::lock_guard lock(mutex);
            held = false;
            changed.notify_all();
        }
        std::mutex mutex;
        std::condition_variable changed;
        bool held = true;
        int failures = 0;
        int finished = 0;
        std::vector<std::thread::id> calls;
    };
    auto& f = Files::instance();
    // This file is not on the disk and need not be, since the sync is for the folder around it.
    const std::string file = writable + "save";
    HeldFolder folder;
    f.setLayer(&folder);
    // This has to return while the sync is still held. If it waited, the test would hang here,
    // because the release comes later.
    f.syncFolderAside(file);
    {
        std::unique_lock lock(folder.mutex);
        // Makes sure that the worker is inside syncFolder, so that the change of layer below meets
        // a sync in progress.
        folder.changed.wait(lock, [&] { return !folder.calls.empty(); });
        EXPECT_NE(folder.calls[0], std::this_thread::get_id()) << "on a worker";
    }
    // setLayer is expected to block this thread, so another one has to do the release. The pause
    // lets setLayer be called first; if it did not wait, finished would still be 0 in the check
    // after it.
    std::thread releaser([&folder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        folder.release();
    });
    f.setLayer(&folder);
    {
        std::lock_guard lock(folder.mutex);
        EXPECT_EQ(folder.finished, 1) << "a layer is not replaced while a sync runs through it";
    }
    releaser.join();
    EXPECT_TRUE(f.settleFolderSync());

    // The worker's try uses up the first failure and the settle's own try the second, so the next
    // settle succeeds. With the sync from the start that makes 1 + 2 + 1 = 4 calls.
    folder.failures = 2;
    f.syncFolderAside(file);
    std::string error;
    EXPECT_FALSE(f.settleFolderSync(&error)) << "failed on the worker and again here";
    EXPECT_NE(error.find("held folder"), std::string::npos) << error;
    EXPECT_EQ(folder.calls.size(), 3u);
    EXPECT_EQ(folder.calls.back(), std::this_thread::get_id()) << "tried again by the caller";
    EXPECT_TRUE(f.settleFolderSync()) << "the third try goes through";
    EXPECT_TRUE(f.settleFolderSync()) << "nothing left to settle";
    EXPECT_EQ(folder.calls.size(), 4u);

    // A stand-in that may go at any time leaves the sync to the settle, through the layer then.
    f.setLayer(nullptr);
    MemoryFiles memory;
    ASSERT_TRUE(memory.put(file, "x"));
    f.setLayer(&memory);
    f.syncFolderAside(writable + "missing/save");
    f.setLayer(nullptr);
    // The sync outlives the layer it was asked through and is now tried on the disk. It fails and
    // stays pending, which is why only the reset lets the next settle answer true.
    EXPECT_FALSE(f.settleFolderSync(&error)) << "the folder is missing from the disk too";
    f.reset();
    EXPECT_TRUE(f.settleFolderSync()) << "a reset forgets it";
}

// A path is found in its normal form whatever its dots and slashes, and one that climbs finds nothing.
TEST(MemoryFiles, APathIsFoundByItsNormalForm) {
    MemoryFiles memory;
    ASSERT_TRUE(memory.put("/d/.hidden", "h"));
    ASSERT_TRUE(memory.put("/d/..x", "x"));
    using Kind = FileStatus::Kind;
    struct Case {
        const char* path;
        Kind kind;
    };
    // Empty segments, single dots and a trailing slash are dropped, so "/d//.hidden" means
    // "/d/.hidden". Two dots are not worked out, even where the result would exist: "/d/.." is
    // missing although "/" is there. "/d/.hidde" shows that the beginning of a name is no match.
    const std::vector<Case> cases = {
        {"/d/.hidden", Kind::File},  {"/d/./.hidden", Kind::File}, {"/d//.hidden", Kind::File},
        {"/d/.hidden/", Kind::File}, {"/d/..x", Kind::File},       {"/d/x/../.hidden", Kind::Missing},
        {"/d/.", Kind::Folder},      {"/d/", Kind::Folder},        {"/", Kind::Folder},
        {"//d", Kind::Folder},       {"/d/..", Kind::Missing},     {"/d/.hidde", Kind::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(memory.status(c.path).kind, c.kind);
        std::string bytes;
        EXPECT_EQ(memory.read(c.path, bytes), c.kind == Kind::File);
    }
}

// The base comes back whole after writes, links, renames and removals, its files' data included.
TEST(MemoryFiles, RestoringTheBaseUndoesAllThatWasDoneSince) {
    MemoryFiles memory;
    std::string e;
    ASSERT_TRUE(memory.put("/pkg/table.json", "packaged"));
    ASSERT_TRUE(memory.createFolder("/save", e));
    ASSERT_TRUE(memory.put("/save/kept", "kept"));
    memory.keepAsBase();
    const std::size_t base = memory.size();
    const std::vector<std::string> basePaths = memory.paths();
    // A repeated round shows that a restore leaves nothing in the way of the next one: the link
    // and the exclusive write succeed again only if /save/linked and /save/new are gone.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(memory.link("/pkg/table.json", "/save/linked", e)) << e;
        // With the first flag false, the write changes data that is already there, and through the
        // link that is the base's own table.json. The restore therefore has to bring back contents
        // and not only names.
        ASSERT_TRUE(memory.write("/save/linked", "changed through a link", false, false, e)) << e;
        std::string text;
        ASSERT_TRUE(memory.read("/pkg/table.json", text));
        EXPECT_EQ(text, "changed through a link") << "a link shares the data";
        ASSERT_TRUE(memory.write("/save/new", "new", true, false, e));
        EXPECT_FALSE(memory.write("/save/new", "again", true, false, e)) << "an exclusive write of a taken name";
        // Both folders of the base are taken away, one by a move and one by a removal, so the
        // restore has to rebuild them with their files and drop /moved.
        ASSERT_TRUE(memory.rename("/pkg", "/moved", e)) << e;
        ASSERT_TRUE(memory.removeFolder("/save", e));
        memory.restoreBase();
        EXPECT_EQ(memory.size(), base);
        EXPECT_EQ(memory.paths(), basePaths);
        ASSERT_TRUE(memory.read("/pkg/table.json", text));
        EXPECT_EQ(text, "packaged");
        EXPECT_EQ(memory.status("/save").kind, FileStatus::Kind::Folder);
        ASSERT_TRUE(memory.read("/save/kept", text)) << "a removed folder's files come back";
        EXPECT_EQ(text, "kept");
        EXPECT_EQ(memory.status("/save/new").kind, FileStatus::Kind::Missing);
        EXPECT_EQ(memory.status("/moved").kind, FileStatus::Kind::Missing);
    }
}

// Names made, linked, moved and removed again and again between restores each hold their own bytes:
// what an erased name leaves for the next one is never data another name still reads.
TEST(MemoryFiles, NamesMadeAgainAfterARestoreHoldOnlyTheirOwnBytes) {
    MemoryFiles memory;
    std::string e;
    ASSERT_TRUE(memory.put("/save/kept", "kept"));
    memory.keepAsBase();
    const std::vector<std::string> basePaths = memory.paths();
    auto text = [&memory](const std::string& path) {
        std::string bytes;
        return memory.read(path, bytes) ? bytes : "(none)";
    };
    // Strings commonly keep short texts inside the object itself. This one needs memory of its
    // own, so bytes carried over or shared by a reused entry would come to light.
    const std::string first = "the first bytes, longer than a short text's own room";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(memory.write("/save/a", first, true, false, e)) << e;
        ASSERT_TRUE(memory.link("/save/a", "/save/b", e)) << e;
        ASSERT_TRUE(memory.removeFile("/save/a", e)) << e;
        // Comes right after the removal of /save/a, whose data /save/b still reads. If that data
        // were reused for the new name, /save/b would turn into "c".
        ASSERT_TRUE(memory.write("/save/c", "c", true, false, e)) << e;
        EXPECT_EQ(text("/save/b"), first) << "a removed name's data lives on in its link";
        ASSERT_TRUE(memory.rename("/save/c", "/save/d", e)) << e;
        ASSERT_TRUE(memory.write("/save/b", "b written", false, false, e)) << e;
        ASSERT_TRUE(memory.removeFile("/save/d", e)) << e;
        // /save/d was the last name of its data, so here a reuse does no harm, provided that
        // /save/e ends up with just its own byte.
        ASSERT_TRUE(memory.write("/save/e", "e", true, false, e)) << e;
        EXPECT_EQ(text("/save/b"), "b written");
        EXPECT_EQ(text("/save/e"), "e");
        EXPECT_EQ(text("/save/d"), "(none)");
        ASSERT_TRUE(memory.rename("/save/b", "/save/e", e)) << e;
        EXPECT_EQ(text("/save/e"), "b written") << "a rename replaces its target";
        EXPECT_EQ(text("/save/b"), "(none)");
        ASSERT_TRUE(memory.link("/save/kept", "/save/f", e)) << e;
        // /save/f is a second name for data of the base. Its removal must not release that data to
        // the /save/g written next.
        ASSERT_TRUE(memory.removeFile("/save/f", e)) << e;
        ASSERT_TRUE(memory.write("/save/g", "g", true, false, e)) << e;
        EXPECT_EQ(text("/save/kept"), "kept") << "the base's data is never a spare's";
        memory.restoreBase();
        EXPECT_EQ(memory.paths(), basePaths);
        EXPECT_EQ(text("/save/kept"), "kept");
    }
}

// The root is emptied, never removed: what is made after finds it.
TEST(MemoryFiles, RemovingTheRootKeepsTheRoot) {
    MemoryFiles memory;
    std::string e;
    ASSERT_TRUE(memory.put("/save/kept", "kept"));
    ASSERT_TRUE(memory.removeFolder("/", e)) << e;
    EXPECT_EQ(memory.paths(), std::vector<std::string>{"/"});
    EXPECT_EQ(memory.status("/").kind, FileStatus::Kind::Folder);
    // An exclusive write directly below the root, which needs the root to be there as a folder.
    EXPECT_TRUE(memory.write("/top", "top", true, false, e)) << e;
}

// A tree read from the disk holds its files at the same paths, folders included.
TEST_F(FilesTest, AMemoryTreeTakesAFolderFromTheDisk) {
    put(res + "configures/a.json", "a");
    put(res + "img/ui/b.png", "b");
    MemoryFiles memory;
    // The files keep their absolute disk paths in the tree, so the same resource root and search
    // paths work once the tree is installed.
    ASSERT_TRUE(memory.putFromDisk(res));
    auto& f = Files::instance();
    f.setLayer(&memory);
    f.setSearchPaths({"img/ui", "configures"});
    EXPECT_EQ(f.readText("a.json"), "a");
    EXPECT_EQ(f.readText("b.png"), "b");
    EXPECT_TRUE(f.isDirectory(res + "img"));
    fs::remove_all(res);
    EXPECT_EQ(f.readText("b.png"), "b") << "read from memory";
    f.setLayer(nullptr);
    EXPECT_FALSE(memory.putFromDisk(res)) << "a folder gone";
}

}  // namespace

namespace {

// Bytes are read as the text is, by each layer: the disk and the memory tree read them themselves,
// and a stand-in that changes only the text's read changes theirs too.
TEST_F(FilesTest, BytesAreReadAsTheTextIsThroughEveryLayer) {
    class Upper final : public ForwardingFileLayer {
    public:
        bool read(const std::string& path, std::string& bytes) override {
            if (!ForwardingFileLayer::read(path, bytes)) return false;
            // toupper is undefined for negative values other than EOF, which a plain char can
            // hold, hence the cast to unsigned char.
            for (char& c : bytes) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return true;
        }
    };
    // The length is given because of the zero byte: without it the string would end after "ab". A
    // layer that stopped at a zero would return two bytes and not four.
    put(res + "data/a.bin", std::string("ab\0c", 4));
    fs::create_directories(res + "data/folder");
    MemoryFiles memory;
    ASSERT_TRUE(memory.putFromDisk(res));
    Upper upper;
    struct Case {
        const char* layer;
        FileLayer* installed;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"the disk", nullptr, std::string("ab\0c", 4)},
        {"the memory tree", &memory, std::string("ab\0c", 4)},
        {"a stand-in changing the text's read", &upper, std::string("AB\0C", 4)},
    };
    auto& f = Files::instance();
    f.setSearchPaths({"data"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        f.setLayer(c.installed);
        const std::vector<std::uint8_t> bytes = f.readBytes("a.bin");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.expected);
        EXPECT_EQ(f.readText("a.bin"), c.expected);
        // The absolute name is read despite its empty segment, while a relative one such as
        // "a//b.txt" is refused.
        EXPECT_EQ(f.readBytes(res + "data//./a.bin").size(), c.expected.size()) << "a path not in normal form";
        EXPECT_TRUE(f.readBytes("folder").empty()) << "a folder reads as nothing";
        EXPECT_TRUE(f.readBytes("missing.bin").empty());
    }
    f.setLayer(nullptr);
}

}  // namespace

namespace {

// Counts what the layer is asked, and fails reads of one path, as a disk that cannot read it.
class CountingLayer final : public ForwardingFileLayer {
public:
    FileStatus status(const std::string& path, bool followLinks) override {
        ++statuses;
        return ForwardingFileLayer::status(path, followLinks);
    }
    bool read(const std::string& path, std::string& bytes) override {
        ++reads;
        // Fails only after the counting, so the attempt still shows as one read, as the row for
        // bad.json expects.
        if (path == unreadable) return false;
        return ForwardingFileLayer::read(path, bytes);
    }
    int statuses = 0;
    int reads = 0;
    std::string unreadable;
};

// A file within a size limit is found and read with one look-up through the search paths, into the
// caller's buffer; whatever is not such a file reads as nothing, the buffer's memory kept for later.
TEST_F(FilesTest, AFileWithinALimitIsFoundAndReadWithOneLookUp) {
    put(res + "first/a.json", "in the first");
    put(res + "second/b.json", "in the second");
    put(res + "second/empty.json", "");
    put(res + "second/ten.json", "0123456789");
    put(res + "second/bad.json", "cannot be read");
    fs::create_directories(res + "second/folder");
    auto& f = Files::instance();
    f.setSearchPaths({"first", "second"});
    CountingLayer counting;
    // The layer is handed resolved paths, so this has to be the full path and not the name a
    // caller uses.
    counting.unreadable = res + "second/bad.json";
    f.setLayer(&counting);
    f.keepReadLog(true);
    struct Case {
        const char* what;
        std::string name;
        std::uint64_t limit;
        bool read;
        std::string bytes;
        int statuses;
        int reads;
    };
    // Each search path tried costs one status: 1 for a file in the first, 2 for one in the second
    // or nowhere. An absolute name costs 1, and a climbing one 0 because it is refused before the
    // layer is asked. The limit is inclusive: the ten bytes pass at 10, and at 9 they are turned
    // down by size without a read, as the empty file is.
    const std::vector<Case> cases = {
        {"in the first path", "a.json", 100, true, "in the first", 1, 1},
        {"in the second path", "b.json", 100, true, "in the second", 2, 1},
        {"an absolute name", res + "second/b.json", 100, true, "in the second", 1, 1},
        {"at the limit", "ten.json", 10, true, "0123456789", 2, 1},
        {"past the limit", "ten.json", 9, false, "", 2, 0},
        {"an empty file", "empty.json", 100, false, "", 2, 0},
        {"a folder", "folder", 100, false, "", 2, 0},
        {"missing", "missing.json", 100, false, "", 2, 0},
        {"a name that climbs", "../b.json", 100, false, "", 0, 0},
        {"a file that cannot be read", "bad.json", 100, false, "", 2, 1},
    };
    std::string bytes = "what the buffer held";
    std::vector<std::string> logged;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set back right before the call, since the fullPath at the end of the loop looks up files
        // through the same layer.
        counting.statuses = counting.reads = 0;
        bytes = "what the buffer held";
        EXPECT_EQ(f.readWithin(c.name, c.limit, bytes), c.read);
        if (c.read) {
            EXPECT_EQ(bytes, c.bytes);
        }
        EXPECT_EQ(counting.statuses, c.statuses);
        EXPECT_EQ(counting.reads, c.reads);
        // The log follows the attempts, not the successes: bad.json is expected in it although its
        // read fails, while files turned down before a read are not.
        if (c.reads) logged.push_back(f.fullPath(c.name));
    }
    EXPECT_EQ(f.readLog(), logged) << "each file read is in the log, as readText puts it";
    f.setLayer(nullptr);
}

}  // namespace
