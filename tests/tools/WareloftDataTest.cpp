/*
 * Runs the command line tool at WARELOFT_DATA_TOOL as a child process and checks its exit status,
 * output and errors, and that it and JsonLoader can read each other's files. Each case gets an
 * emptied folder of its own, which is also the tool's working directory, so the relative names in
 * the arguments meet the files that write puts there. run catches both output streams in files of
 * that folder and hands them back in a ToolRun.
 */
#include "engine/Files.h"
#include "engine/TestHooks.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"
#include "tests/common/TestFolders.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

struct ToolRun {
    // Exit code of the command, or -1 when it did not exit normally, for example when a signal
    // ended it.
    int status;
    std::string out;
    std::string err;
};

class WareloftDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        // The process id parts test processes running side by side, the test's name parts the
        // cases of one process.
        dir =
            std::filesystem::temp_directory_path() / ("wareloft-data-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { testfolders::remove(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Gives args to the shell unquoted, so that it is split into words there; a name with spaces
    // would need its own quotes. The folder and tool paths stand in single quotes and so must not
    // contain one.
    ToolRun run(const std::string& args) const {
        const std::string out = path("stdout"), err = path("stderr");
        const std::string command =
            "cd '" + dir.string() + "' && '" WARELOFT_DATA_TOOL "' " + args + " >'" + out + "' 2>'" + err + "'";
        // Waits for the command to end, so both files are complete when they are read below.
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
    }

    // Returns the bytes unchanged; a file that cannot be opened gives an empty string.
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    std::filesystem::path dir;
};

TEST_F(WareloftDataTest, EnciphersWhatTheGameReads) {
    write("floors.json", "{\n  \"floors\": [ {\"id\": 1, \"name\": \"Lobby \xE2\x98\x85\"} ],\n  \"gold\": 2001\n}\n");
    ToolRun r = run("encipher floors.json floors.enc");
    ASSERT_EQ(r.status, 0) << r.err;
    auto doc = JsonLoader::parse(path("floors.enc"));
    ASSERT_TRUE(doc);
    // The spaces and line breaks of the source are gone because the parsed value is printed again;
    // the three UTF-8 bytes of the star must come through as they were.
    EXPECT_EQ(JsonLoader::jsonToStr(*doc), "{\"floors\":[{\"id\":1,\"name\":\"Lobby \xE2\x98\x85\"}],\"gold\":2001}");
    // The enciphered file is made of whole 16-byte blocks, whatever the length of the JSON.
    EXPECT_EQ(std::filesystem::file_size(path("floors.enc")) % 16, 0u);
}

TEST_F(WareloftDataTest, DeciphersWhatTheGameWrites) {
    rapidjson::Document doc;
    doc.Parse(R"({"save":{"version":3,"floors":[1,2]}})");
    bool written = false;
    JsonLoader::store(doc, path("save.json"), &written);
    ASSERT_TRUE(written);

    ToolRun toStdout = run("decipher save.json");
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    // Standard output gets a closing newline; the file written below holds the JSON alone.
    EXPECT_EQ(toStdout.out, "{\"save\":{\"version\":3,\"floors\":[1,2]}}\n");

    ToolRun toFile = run("decipher save.json plain.json");
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(read(path("plain.json")), R"({"save":{"version":3,"floors":[1,2]}})");
    EXPECT_TRUE(toFile.out.empty());
}

TEST_F(WareloftDataTest, AnotherKeyMakesFilesTheBuildKeyCannotRead) {
    write("a.json", R"({"a":1})");
    ASSERT_EQ(run("encipher a.json a.enc --key 0123456789abcdef").status, 0);
    // Without a key argument JsonLoader uses the build's key, which must fail here; the next line
    // passes the right one and succeeds on the same bytes.
    EXPECT_FALSE(JsonLoader::parse(path("a.enc")));
    EXPECT_TRUE(JsonLoader::parseBytes(read(path("a.enc")), "0123456789abcdef"));
    // The option stands before the command here and after its arguments above, so both places must
    // be accepted.
    ToolRun withKey = run("--key 0123456789abcdef decipher a.enc");
    EXPECT_EQ(withKey.status, 0) << withKey.err;
    EXPECT_EQ(withKey.out, "{\"a\":1}\n");

    ToolRun withoutKey = run("decipher a.enc");
    EXPECT_NE(withoutKey.status, 0);
    EXPECT_NE(withoutKey.err.find("does not decipher to JSON"), std::string::npos) << withoutKey.err;
    // Nothing of the wrongly deciphered bytes may reach standard output, where they could be taken
    // for a result.
    EXPECT_TRUE(withoutKey.out.empty());
}

TEST_F(WareloftDataTest, BadInputFailsClearly) {
    write("broken.json", R"({"a":)");
    write("plain.txt", std::string(32, 'p'));
    // 17 bytes are no whole number of 16-byte blocks, while the 32 of plain.txt are two; both must
    // end in the same message.
    write("odd.bin", std::string(17, 'p'));
    std::filesystem::create_directory(path("folder.json"));
    // A file that opens but whose first read fails (offset 0 of a process's memory is never mapped).
    const std::string failingRead = "/proc/self/mem";
    // The last row has an unusable output folder as well as bad input, yet expects the complaint
    // about the input: that is judged before the output is opened.
    const struct {
        std::string args;
        std::string message;
        // 1 for input that cannot be had or used, 2 for a command line that is no command.
        int status;
    } cases[] = {
        {"encipher broken.json out.enc", "is not one JSON value", 1},
        {"encipher missing.json out.enc", "cannot read missing.json: No such file or directory", 1},
        {"decipher plain.txt", "does not decipher to JSON", 1},
        {"decipher odd.bin", "does not decipher to JSON", 1},
        {"decipher missing.enc", "cannot read missing.enc: No such file or directory", 1},
        {"decipher folder.json", "cannot read folder.json: it is a folder", 1},
        {"encipher folder.json out.enc", "cannot read folder.json: it is a folder", 1},
        {"decipher .", "cannot read .: it is a folder", 1},
        {"decipher " + failingRead, "cannot read " + failingRead + ": Input/output error", 1},
        {"encipher " + failingRead + " out.enc", "cannot read " + failingRead + ": Input/output error", 1},
        {"encipher broken.json", "usage:", 2},
        {"shuffle a b", "usage:", 2},
        {"decipher plain.txt --key short", "16 bytes", 2},
        {"encipher plain.txt no/such/folder/out.enc", "is not one JSON value", 1},
    };
    for (const auto& c : cases) {
        ToolRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args << ": " << r.out;
    }
    // Several rows name out.enc as their output, and a failed run must not leave even an empty
    // file there.
    EXPECT_FALSE(std::filesystem::exists(path("out.enc")));

    // The input is good this time, so the output path is all that can fail.
    write("ok.json", "[]");
    ToolRun r = run("encipher ok.json no/such/folder/out.enc");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

// Asked for, the usage is the answer: on standard output, with success; a mistake gets it on
// standard error with a failure.
TEST_F(WareloftDataTest, HelpPrintsTheUsageOnStandardOutput) {
    for (const char* args : {"--help", "-h", "decipher x --help"}) {
        ToolRun r = run(args);
        EXPECT_EQ(r.status, 0) << args;
        // A search with rfind from position 0 can match at the start only, so this asks whether
        // the text begins with the usage.
        EXPECT_EQ(r.out.rfind("usage: wareloft-data encipher", 0), 0u) << args << ": " << r.out;
        EXPECT_TRUE(r.err.empty()) << args << ": " << r.err;
    }
    ToolRun wrong = run("");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.out.empty());
    EXPECT_EQ(wrong.err.rfind("usage: wareloft-data encipher", 0), 0u) << wrong.err;
}

}  // namespace
