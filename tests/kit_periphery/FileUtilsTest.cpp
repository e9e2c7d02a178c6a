/*
 * Exercises path splitting, folder creation, listing and removal, and the loading of configuration
 * files against real files in temporary folders. The tests build a small tree, call the helper,
 * and then look at the disk through std::filesystem instead of trusting the helper's own view. The
 * writable path, the resource root and the search paths belong to the engine's shared Files
 * object, so the tests that need them set them before calling the helper.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include "TempDir.h"
#include "engine/Files.h"
#include "kit/periphery/FileUtilsExt.h"

namespace fs = std::filesystem;
using QD::FileUtilsExt;

namespace {

// Sorting is needed because a folder's entries come in no fixed order. The value field is checked
// on the way, so tests using this helper also require it to be 0 for the entries they list.
std::vector<std::string> sortedPaths(const std::vector<FileInfo>& files) {
    std::vector<std::string> paths;
    for (const FileInfo& file : files) {
        EXPECT_EQ(file.value, 0) << file.path;
        paths.push_back(file.path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(FileUtilsPaths, DirAndParent) {
    // getDirPath keeps everything up to the last slash. getParentPath first ignores trailing
    // slashes and then cuts: "/a/b/c//" is taken as "/a/b/c" and gives "/a/b/". Paths made of
    // slashes alone come back unchanged, and a bare name has neither folder nor parent.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        // path, getDirPath, getParentPath
        {"/a/b/c.txt", "/a/b/", "/a/b/"},
        {"/a/b/", "/a/b/", "/a/"},
        {"/a/b/c", "/a/b/", "/a/b/"},
        {"/a/b/c/", "/a/b/c/", "/a/b/"},
        {"/a/b/c//", "/a/b/c//", "/a/b/"},
        {"c.txt", "", ""},
        {"c", "", ""},
        {"/c", "/", "/"},
        {"/", "/", "/"},
        {"//", "//", "//"},
        {"", "", ""},
        {"rel/dir/", "rel/dir/", "rel/"},
    };
    for (const auto& [path, dir, parent] : cases) {
        EXPECT_EQ(FileUtilsExt::getDirPath(path), dir) << path;
        EXPECT_EQ(FileUtilsExt::getParentPath(path), parent) << path;
    }
}

TEST(FileUtilsPaths, WritableFolderIsJoinedWithoutSeparator) {
    TempDir dir;
    engine::Files::instance().setWritablePath(dir.str());
    EXPECT_EQ(FileUtilsExt::getWriteablePath(), dir.str());
    // The name is appended as it is, so a folder set as writable path has to bring its own
    // trailing slash.
    EXPECT_EQ(FileUtilsExt::getAbsolutePathByWriteablePath("updateRes/x.png"), dir.str() + "updateRes/x.png");
}

TEST(FileUtilsFolders, CreateDirMakesEveryMissingParent) {
    TempDir dir;
    FileUtilsExt* files = FileUtilsExt::getInstance();
    ASSERT_EQ(files, FileUtilsExt::INSTANCE);
    files->createDir(dir / "one/two/three");
    ASSERT_TRUE(fs::is_directory(dir / "one/two/three"));
    struct stat info;
    ASSERT_EQ(::stat((dir / "one").c_str(), &info), 0);
    // New folders ask for mode 0775 and the process mask takes bits away: with a mask of 022 the
    // result is 0755. Computing the expectation from the mask keeps the test independent of the
    // user's settings.
    EXPECT_EQ(
        info.st_mode & 0777, 0775 & ~[] {
            // The mask can be read only by setting it, so it is replaced for a moment and put back
            // at once.
            mode_t m = ::umask(0);
            ::umask(m);
            return m;
        }());

    files->createDir(dir / "one/two/three");  // already there
    files->createDir("");
    EXPECT_TRUE(files->isAbsolutePathExists(dir / "one/two"));
    EXPECT_FALSE(files->isAbsolutePathExists(dir / "none"));
}

TEST(FileUtilsFolders, ListingGivesFilesOnly) {
    TempDir dir;
    // The folder "empty" holds no file and must leave no trace in the list.
    fs::create_directories(dir / "tree/sub/empty");
    TempDir::write(dir / "tree/a.txt", "a");
    TempDir::write(dir / "tree/b.txt", "b");
    TempDir::write(dir / "tree/sub/c.txt", "c");
    FileUtilsExt* files = FileUtilsExt::getInstance();

    EXPECT_EQ(sortedPaths(files->getFileList(dir / "tree")),
              (std::vector<std::string>{dir / "tree/a.txt", dir / "tree/b.txt", dir / "tree/sub/c.txt"}));
    // A trailing slash on the folder must not produce a doubled slash in the returned paths.
    EXPECT_EQ(sortedPaths(files->getFileList(dir / "tree/")),
              (std::vector<std::string>{dir / "tree/a.txt", dir / "tree/b.txt", dir / "tree/sub/c.txt"}));
    // A path to a file lists that file itself, while a missing or empty path gives an empty list.
    EXPECT_EQ(sortedPaths(files->getFileList(dir / "tree/a.txt")), (std::vector<std::string>{dir / "tree/a.txt"}));
    EXPECT_TRUE(files->getFileList(dir / "missing").empty());
    EXPECT_TRUE(files->getFileList("").empty());
}

TEST(FileUtilsFolders, RemoveDirRemovesALinkButNotWhatItNames) {
    TempDir dir;
    fs::create_directories(dir / "keep");
    TempDir::write(dir / "keep/precious.txt", "keep me");
    fs::create_directories(dir / "gone/sub");
    TempDir::write(dir / "gone/f.txt", "x");
    TempDir::write(dir / "gone/sub/g.txt", "y");
    // The link leads from the folder to be removed to its neighbour. A removal that followed it
    // would delete precious.txt.
    fs::create_directory_symlink(dir / "keep", dir / "gone/link");
    FileUtilsExt* files = FileUtilsExt::getInstance();

    // The link is listed as an entry of its own, never entered.
    const std::vector<std::string> listed = sortedPaths(files->getFileList(dir / "gone"));
    EXPECT_EQ(listed, (std::vector<std::string>{dir / "gone/f.txt", dir / "gone/link", dir / "gone/sub/g.txt"}));

    files->removeDir(dir / "gone");
    // symlink_status looks at the entry itself without following links, so even a dangling link
    // left at this path would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "gone")));
    EXPECT_EQ(TempDir::read(dir / "keep/precious.txt"), "keep me");
}

TEST(FileUtilsFolders, RemoveDirAndRemoveFileOnFilesAndMissingPaths) {
    TempDir dir;
    TempDir::write(dir / "lone.txt", "x");
    TempDir::write(dir / "other.txt", "y");
    FileUtilsExt* files = FileUtilsExt::getInstance();

    // removeDir also accepts a plain file and deletes it.
    files->removeDir(dir / "lone.txt");
    EXPECT_FALSE(fs::exists(dir / "lone.txt"));
    files->removeFile(dir / "other.txt");
    EXPECT_FALSE(fs::exists(dir / "other.txt"));
    files->removeDir(dir / "missing");
    files->removeFile(dir / "missing");
    files->removeDir("");
    // After the calls with a missing and an empty path, the surrounding folder must still be
    // there.
    EXPECT_TRUE(fs::is_directory(dir.str()));
}

TEST(ConfigLoaderTest, ReadsTheWholeFileThroughTheSearchPaths) {
    TempDir dir;
    fs::create_directories(dir / "res/config_en");
    // The explicit length counts 9 bytes for the line, 1 zero byte and 4 for "tail". Without it
    // the string would stop at the zero byte, and the test could not show that loading is
    // binary-exact.
    const std::string bytes("line one\n\0tail", 14);
    TempDir::write(dir / "res/config_en/table.txt", bytes);
    engine::Files& engineFiles = engine::Files::instance();
    engineFiles.setResourceRoot(dir / "res");
    // The file is found by joining root, search path and name, so the loader is given "table.txt"
    // alone.
    engineFiles.setSearchPaths({"config_en/"});

    EXPECT_EQ(QD::ConfigLoader::loadFileForString("table.txt"), bytes);
    EXPECT_EQ(QD::ConfigLoader::loadFileForString("missing.txt"), "");
    // Root and search paths live in a shared object and would otherwise affect later tests.
    engineFiles.reset();
}

}  // namespace
