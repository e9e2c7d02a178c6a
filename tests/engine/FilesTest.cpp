#include <gmock/gmock.h>

#include <filesystem>
#include <thread>

#include "EngineFixture.h"
#include "engine/Files.h"

using namespace engine;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

TEST_F(FilesTest, SearchPathsResolveAgainstTheRootAndUpdateResComesFirst) {
    auto& f = Files::instance();
    put(res + "img_en/ui/a.json", "packaged");
    put(res + "img_en/ui/b.json", "packaged b");
    put(writable + "updateRes/a.json", "update");
    f.setSearchPaths({writable + "updateRes", "img_en/ui"});
    EXPECT_THAT(f.searchPaths(), ElementsAre(writable + "updateRes/", res + "img_en/ui/"));
    EXPECT_EQ(f.fullPath("a.json"), writable + "updateRes/a.json");
    EXPECT_EQ(f.readText("a.json"), "update");
    EXPECT_EQ(f.readText("b.json"), "packaged b");
    EXPECT_EQ(f.fullPath("c.json"), "");
    EXPECT_FALSE(f.exists("c.json"));
    EXPECT_EQ(f.readText("c.json"), "");
    EXPECT_THAT(f.readLog(), ElementsAre(writable + "updateRes/a.json", res + "img_en/ui/b.json"));
}

TEST_F(FilesTest, TheReadLogKeepsOnlyTheLatestReads) {
    auto& f = Files::instance();
    put(res + "one.json", "1");
    put(res + "two.json", "2");
    for (std::size_t i = 0; i < Files::kReadLogSize * 3; ++i) f.readText("one.json");
    f.readText("two.json");
    const auto log = f.readLog();
    ASSERT_EQ(log.size(), Files::kReadLogSize);
    EXPECT_EQ(log.back(), res + "two.json");
    EXPECT_EQ(log.front(), res + "one.json");
}

TEST_F(FilesTest, AFileJustWrittenToUpdateResIsFoundAtOnce) {
    auto& f = Files::instance();
    put(res + "conf.json", "old");
    f.setSearchPaths({writable + "updateRes/", ""});
    EXPECT_EQ(f.readText("conf.json"), "old");
    ASSERT_TRUE(f.createDirectory("updateRes"));
    ASSERT_TRUE(f.writeText("updateRes/conf.json", "new"));
    EXPECT_EQ(f.readText("conf.json"), "new");
    ASSERT_TRUE(f.removeFile(writable + "updateRes/conf.json"));
    EXPECT_EQ(f.readText("conf.json"), "old");
}

TEST_F(FilesTest, AbsoluteNamesAreTakenAsTheyAre) {
    auto& f = Files::instance();
    put(dir + "/elsewhere.txt", "x");
    EXPECT_EQ(f.fullPath(dir + "/elsewhere.txt"), dir + "/elsewhere.txt");
    EXPECT_TRUE(f.exists(dir + "/elsewhere.txt"));
    EXPECT_EQ(f.readText(dir + "/elsewhere.txt"), "x");
}

TEST_F(FilesTest, NamesThatClimbOrHoldEmptySegmentsAreRefused) {
    auto& f = Files::instance();
    put(dir + "/secret.txt", "secret");
    put(res + "a/b.txt", "fine");
    put(writable + "keep.txt", "keep");
    struct Case {
        const char* name;
        bool ok;
    };
    const Case cases[] = {
        {"a/b.txt", true},        {"./a/b.txt", true},       {"../secret.txt", false},
        {"a/../../secret.txt", false}, {"a//b.txt", false},  {"a/b.txt/..", false},
        {"", false},              {"a/", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.exists(c.name), c.ok) << c.name;
        if (!std::string_view(c.name).ends_with('/')) {
            EXPECT_EQ(!f.readText(c.name).empty(), c.ok) << c.name;
        }
    }
    EXPECT_TRUE(f.isDirectory("a/"));
    EXPECT_FALSE(f.writeText("../escape.txt", "x"));
    EXPECT_FALSE(fs::exists(dir + "/escape.txt"));
    EXPECT_FALSE(f.writeText(writable + "../escape.txt", "x"));
    EXPECT_FALSE(fs::exists(dir + "/escape.txt"));
    EXPECT_FALSE(f.removeFile("../secret.txt"));
    EXPECT_FALSE(f.removeDirectory(".."));
    EXPECT_FALSE(f.rename("keep.txt", "../moved.txt"));
    EXPECT_TRUE(fs::exists(dir + "/secret.txt"));
    EXPECT_TRUE(fs::exists(writable + "keep.txt"));
}

TEST_F(FilesTest, WritesReplaceTheWholeFileAndLeaveNoTemporaryBehind) {
    auto& f = Files::instance();
    ASSERT_TRUE(f.writeText("save.json", "a much longer first version"));
    ASSERT_TRUE(f.writeBytes("save.json", {'v', '2'}));
    EXPECT_EQ(slurp(writable + "save.json"), "v2");
    EXPECT_THAT(f.readBytes(writable + "save.json"), ElementsAre('v', '2'));
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(writable)) left.push_back(e.path().filename().string());
    EXPECT_THAT(left, ElementsAre("save.json"));
}

TEST_F(FilesTest, ConcurrentWritersOfOneFileNeverMixTheirTexts) {
    auto& f = Files::instance();
    const std::string a(64 * 1024, 'a'), b(64 * 1024, 'b');
    std::thread other([&] {
        for (int i = 0; i < 50; ++i) EXPECT_TRUE(f.writeText("shared.json", b));
    });
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(f.writeText("shared.json", a));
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
    test::failNext("write", "save.tmp");
    EXPECT_FALSE(f.writeSyncedInPlace("save.tmp", "new"));
    EXPECT_GE(capture.countLevel(LogLevel::Error), 1u);
    EXPECT_FALSE(f.writeSyncedInPlace("../outside.tmp", "x")) << "names stay inside the writable folder";
}

// Only a mount known to write a replacing file's data before its rename may skip that file's sync.
TEST(FilesMounts, OnlyExt4InOrderedModeKeepsARenameAfterItsData) {
    struct Case {
        const char* line;
        bool ordered;
    };
    const Case cases[] = {
        {"29 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw,errors=remount-ro", true},
        {"29 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw,data=ordered", true},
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
    for (const auto& c : cases) EXPECT_EQ(Files::mountKeepsRenameOrder(c.line, 254, 1), c.ordered) << c.line;
    // The device's last mount decides.
    EXPECT_FALSE(Files::mountKeepsRenameOrder("1 0 254:1 / / rw - ext4 a rw\n2 1 254:1 / /x rw - xfs a rw\n", 254, 1));
    EXPECT_TRUE(Files::mountKeepsRenameOrder("1 0 254:1 / / rw - xfs a rw\n2 1 254:1 / /x rw - ext4 a rw", 254, 1));
}

TEST_F(FilesTest, InjectedFailuresKeepTheOldFileAndReportFalse) {
    auto& f = Files::instance();
    ASSERT_TRUE(f.writeText("save.json", "old"));
    struct Case {
        const char* op;
        const char* suffix;
    };
    for (Case c : {Case{"write", "save.json"}, Case{"rename", "save.json"}}) {
        test::LogCapture capture;
        test::failNext(c.op, c.suffix);
        EXPECT_FALSE(f.writeText("save.json", "new")) << c.op;
        EXPECT_EQ(slurp(writable + "save.json"), "old") << c.op;
        std::vector<std::string> left;
        for (auto& e : fs::directory_iterator(writable)) left.push_back(e.path().filename().string());
        EXPECT_THAT(left, ElementsAre("save.json")) << c.op << ": no temporary file is left";
        EXPECT_GE(capture.countLevel(LogLevel::Error), 1u) << c.op;
        EXPECT_TRUE(f.writeText("save.json", "old")) << "an injection fails only once";
    }
    test::failNext("write", "other.json");
    EXPECT_TRUE(f.writeText("save.json", "untouched by the other suffix"));
    test::failNext("remove", "save.json");
    EXPECT_FALSE(f.removeFile("save.json"));
    EXPECT_TRUE(f.exists(writable + "save.json"));
    EXPECT_TRUE(f.removeFile("save.json"));
    EXPECT_FALSE(f.exists(writable + "save.json"));
}

TEST_F(FilesTest, AWriteIntoAMissingFolderFails) {
    test::LogCapture capture;
    EXPECT_FALSE(Files::instance().writeText("no/such/folder/x.txt", "x"));
    EXPECT_TRUE(capture.contains("cannot write"));
}

TEST_F(FilesTest, FoldersAreCreatedRenamedAndRemovedWithoutFollowingLinks) {
    auto& f = Files::instance();
    put(dir + "/outside/precious.txt", "precious");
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
    ASSERT_TRUE(f.rename(writable + "one.txt", "two.txt"));
    EXPECT_EQ(slurp(writable + "two.txt"), "1");
    EXPECT_FALSE(f.exists(writable + "one.txt"));
    EXPECT_FALSE(f.rename("one.txt", "three.txt")) << "a missing source";
}

}  // namespace
