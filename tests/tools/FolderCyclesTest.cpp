/*
 * Writes small source trees into a temporary folder, runs folder_cycles::find over each and
 * compares the text from folder_cycles::describe with the expected report. One table drives the
 * test: a row holds relative file names with their contents and the whole report, so the order of
 * cycles, edges and files counts as well as their presence. The rows share one root folder, which
 * write empties before it fills it.
 */
#include "tools/FolderCycles.h"
#include "tests/common/TestFolders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A source tree of a few folders, written for one case.
class FolderCyclesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        root = fs::temp_directory_path() / ("wareloft-folder-cycles-" + std::to_string(::getpid()));
        fs::remove_all(root);
    }
    void TearDown() override { testfolders::remove(root); }

    // Replaces the whole tree, so files of the row before cannot add includes to this one. Parent
    // folders are made for each file because an ofstream does not create them.
    void write(const std::vector<std::pair<std::string, std::string>>& files) const {
        fs::remove_all(root);
        fs::create_directories(root);
        for (const auto& [name, text] : files) {
            fs::create_directories((root / name).parent_path());
            std::ofstream(root / name) << text;
        }
    }

    fs::path root;
};

}  // namespace

TEST_F(FolderCyclesTest, FindsEachCycleWithTheFilesThatMakeIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* described;
    };
    // In the ring row d includes a but nothing includes d, so no path leads back to d and it stays
    // out of the report. In the last row d -> a joins the two cycles in one direction only, so
    // they are reported apart.
    const Case cases[] = {
        {"layers that only include downwards",
         {{"low/A.h", "#include <vector>\n"},
          {"mid/B.h", "#include \"low/A.h\"\n"},
          {"high/C.cpp", "#include \"high/C.h\"\n#include \"mid/B.h\"\n#include \"low/A.h\"\n"},
          {"high/C.h", ""}},
         ""},
        {"two folders that include each other",
         {{"a/A.h", "#include \"b/B.h\"\n"},
          {"a/views/V.cpp", "  #  include \"b/B.h\" // the view too\n"},
          {"b/B.h", ""},
          {"b/B.cpp", "#include \"a/A.h\"\n"}},
         "include cycle between folders: a b\n"
         "  a -> b: a/A.h a/views/V.cpp\n"
         "  b -> a: b/B.cpp\n"},
        {"a ring of three beside a folder outside it",
         {{"a/A.h", "#include \"b/B.h\"\n"},
          {"b/B.h", "#include \"c/C.h\"\n"},
          {"c/C.h", "#include \"a/A.h\"\n"},
          {"d/D.h", "#include \"a/A.h\"\n"}},
         "include cycle between folders: a b c\n"
         "  a -> b: a/A.h\n"
         "  b -> c: b/B.h\n"
         "  c -> a: c/C.h\n"},
        {"what is not an include of another folder",
         {{"a/A.h", "// #include \"b/B.h\"\n#include <b/B.h>\n#include \"B.h\"\n#include \"engine/E.h\"\n"},
          {"a/notes.txt", "#include \"b/B.h\"\n"},
          {"b/B.h", "#include \"a/A.h\"\n"}},
         ""},
        {"two separate cycles",
         {{"a/A.h", "#include \"b/B.h\"\n"},
          {"b/B.h", "#include \"a/A.h\"\n"},
          {"c/C.h", "#include \"d/D.h\"\n"},
          {"d/D.h", "#include \"c/C.h\"\n#include \"a/A.h\"\n"}},
         "include cycle between folders: a b\n"
         "  a -> b: a/A.h\n"
         "  b -> a: b/B.h\n"
         "include cycle between folders: c d\n"
         "  c -> d: c/C.h\n"
         "  d -> c: d/D.h\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.files);
        const auto cycles = folder_cycles::find(root);
        // An empty description stands for no cycle, so the list itself must be empty too.
        EXPECT_EQ(cycles.empty(), std::string(c.described).empty());
        EXPECT_EQ(folder_cycles::describe(cycles), c.described);
    }
}
