/*
 * Checks ZipFileUtils from both sides: unpacking whole archives into a folder, and packing and
 * unpacking single buffers as zlib streams. The disk tests unpack into temporary folders and read
 * the results back, so a refusal is judged by what landed as well as by the returned flag. The
 * last two tests install an engine::MemoryFiles layer in the shared engine::Files instance, so the
 * same unpacking runs without the disk. That layer has to come off again before its MemoryFiles
 * object dies.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "tests/common/AllocationCounter.h"
#include "engine/Files.h"
#include "engine/MemoryFiles.h"
#include "kit/periphery/ZipFileUtils.h"

namespace fs = std::filesystem;

namespace {

std::string fixture(const std::string& name) { return std::string(WARELOFT_FIXTURES) + "/" + name; }

// Every byte value 70 times over, 17,920 bytes in all, zeros included, so code that stops at a NUL
// shows up. The content of dir/sub/b.bin in good.zip must equal it: changing the count here means
// rebuilding that fixture.
std::string binaryPattern() {
    std::string bytes;
    for (int i = 0; i < 70; ++i)
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

// A view into the string, not a copy: it holds only while the string lives unchanged. The length
// travels separately because the bytes may contain zeros.
const unsigned char* bytesOf(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

TEST(UncompressZip, UnpacksFoldersAndFiles) {
    TempDir dir;
    ASSERT_TRUE(ZipFileUtils::uncompressZipFile(fixture("good.zip"), dir.str()));
    EXPECT_EQ(TempDir::read(dir / "dir/a.txt"), "alpha\n");
    EXPECT_EQ(TempDir::read(dir / "dir/sub/b.bin"), binaryPattern());
    EXPECT_EQ(TempDir::read(dir / "top.txt"), "top level");

    // Unpacking again overwrites what is there.
    TempDir::write(dir / "top.txt", "changed locally");
    // The local change goes in first, as an unpacker that skipped existing files would otherwise
    // still pass.
    ASSERT_TRUE(ZipFileUtils::uncompressZipFile(fixture("good.zip"), dir.str()));
    EXPECT_EQ(TempDir::read(dir / "top.txt"), "top level");
}

TEST(UncompressZip, TheLongestNameThatFits) {
    TempDir dir;
    ASSERT_TRUE(ZipFileUtils::uncompressZipFile(fixture("name_511.zip"), dir.str()));
    // 200 + 1 + 200 + 1 + 109 makes 511 characters. The name is split over folders because common
    // file systems allow no single component above 255 bytes.
    const std::string name = std::string(200, 'x') + "/" + std::string(200, 'y') + "/" + std::string(109, 'z');
    EXPECT_EQ(TempDir::read(dir / name), "just fits");
}

TEST(UncompressZip, AnArchiveWithoutEntriesUnpacksToNothing) {
    // Four signature bytes and 18 zeros make the 22 bytes of the smallest end record, one that
    // counts no entries.
    const std::string end = std::string("PK\x05\x06") + std::string(18, '\0');
    std::string withComment = end + "hi";
    // Bytes 20 and 21 hold the comment length, low byte first, so 2 covers "hi" exactly. The later
    // case that appends "x" leaves one byte this length doesn't account for.
    withComment[20] = 2;
    std::string oneEntry = end;
    // Offsets 8 and 10 hold the entry count for this disk and in total. Both claim one entry while
    // the archive has no directory to back it.
    oneEntry[8] = oneEntry[10] = 1;
    const struct {
        const char* name;
        std::string bytes;
        bool unpacks;
    } cases[] = {
        {"end record alone", end, true},
        {"end record with its comment", withComment, true},
        {"end record counting an entry", oneEntry, false},
        {"end record cut short", end.substr(0, 21), false},
        {"bytes after the comment", withComment + "x", false},
        {"nothing at all", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TempDir::write(dir / "in.zip", c.bytes);
        // The archive lies beside dest, so only unpacked things could fill the folder. It must
        // exist beforehand, since fs::is_empty throws on a missing path.
        fs::create_directories(dir / "dest");
        EXPECT_EQ(ZipFileUtils::uncompressZipFile(dir / "in.zip", dir / "dest/"), c.unpacks);
        EXPECT_TRUE(fs::is_empty(dir / "dest"));
    }
}

TEST(UncompressZip, RefusesUnsafeOrBrokenArchives) {
    const std::vector<std::string> refused = {"absolute.zip",  "dotdot.zip",   "dotdot_only.zip",    "empty_name.zip",
                                              "long_name.zip", "nul_name.zip", "missing_folder.zip", "bad_crc.zip"};
    for (const std::string& archive : refused) {
        // A fresh folder for each archive keeps what one partly unpacked archive leaves from
        // affecting the next.
        TempDir dir;
        EXPECT_FALSE(ZipFileUtils::uncompressZipFile(fixture(archive), dir / "dest/")) << archive;
    }
    TempDir dir;
    EXPECT_FALSE(ZipFileUtils::uncompressZipFile(fixture("no_such.zip"), dir.str()));
    EXPECT_FALSE(ZipFileUtils::uncompressZipFile(fixture("des_cbc.txt"), dir.str()));  // not an archive
}

TEST(UncompressZip, NothingLandsOutsideTheDestination) {
    TempDir dir;
    fs::create_directories(dir / "dest");
    EXPECT_FALSE(ZipFileUtils::uncompressZipFile(fixture("absolute.zip"), dir / "dest/"));
    // A failed call doesn't roll back: the caller gets false and still finds the earlier entries
    // in the destination.
    EXPECT_EQ(TempDir::read(dir / "dest/ok.txt"), "fine");  // written before the refused entry
    EXPECT_FALSE(fs::exists("/tmp/wareloft_absolute_escape.txt"));

    // The destination sits deep enough that climbing one level (a/b) or two (a) still ends inside
    // the temporary folder, where both places can be checked.
    fs::create_directories(dir / "a/b/dest");
    EXPECT_FALSE(ZipFileUtils::uncompressZipFile(fixture("dotdot.zip"), dir / "a/b/dest/"));
    EXPECT_FALSE(fs::exists(dir / "a/wareloft_dotdot_escape.txt"));
    EXPECT_FALSE(fs::exists(dir / "a/b/wareloft_dotdot_escape.txt"));
}

TEST(UncompressZip, NeverWritesThroughASymbolicLink) {
    TempDir dir;
    fs::create_directories(dir / "dest");
    fs::create_directories(dir / "outside");
    TempDir::write(dir / "outside/victim.txt", "untouched");
    // Opening dest/top.txt for writing would follow this link and overwrite victim.txt, which is
    // why its content is checked besides the result.
    fs::create_symlink(dir / "outside/victim.txt", dir / "dest/top.txt");
    EXPECT_FALSE(ZipFileUtils::uncompressZipFile(fixture("link_target.zip"), dir / "dest/"));
    EXPECT_EQ(TempDir::read(dir / "outside/victim.txt"), "untouched");

    // The same for a link in the middle of a path: a file written below dest/linked would really
    // land in outside.
    fs::create_directory_symlink(dir / "outside", dir / "dest/linked");
    EXPECT_FALSE(ZipFileUtils::uncompressZipFile(fixture("link_folder.zip"), dir / "dest/"));
    EXPECT_FALSE(fs::exists(dir / "outside/inner.txt"));
}

TEST(ZipStreams, DeflateThenInflateGivesTheBytesBack) {
    const std::vector<std::string> inputs = {"", "a", "hello hello hello hello", binaryPattern(),
                                             std::string(100000, 'z') + binaryPattern()};
    for (const std::string& input : inputs) {
        // 0 stores without compressing, 1 is the fastest, 9 the tightest, and -1 asks zlib for its
        // default.
        for (const int level : {0, 1, 9, -1}) {
            std::string packed;
            ASSERT_TRUE(ZipFileUtils::deflateData(level, bytesOf(input), static_cast<int>(input.size()), packed));
            // Guards the header access below, and holds for empty input too, which still yields a
            // complete stream.
            ASSERT_GE(packed.size(), 2u);
            EXPECT_EQ(static_cast<unsigned char>(packed[0]) & 0x0F, 8) << "zlib header, deflate method";
            // Old content shows whether the output is replaced rather than appended to; for the
            // empty input it must end up empty.
            std::string unpacked = "stale";
            ASSERT_TRUE(ZipFileUtils::inflateData(bytesOf(packed), static_cast<int>(packed.size()), unpacked));
            EXPECT_EQ(unpacked, input) << "length " << input.size() << " level " << level;
        }
    }
}

TEST(ZipStreams, RefusesBadLevelsTruncatedAndForeignData) {
    const std::string input = std::string(50000, 'q') + binaryPattern();
    std::string out = "stale";
    // Levels run from -1 to 9. The failed call must also clear the stale output, so no caller
    // takes old bytes for a result.
    EXPECT_FALSE(ZipFileUtils::deflateData(42, bytesOf(input), static_cast<int>(input.size()), out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(ZipFileUtils::deflateData(1, bytesOf(input), -1, out));

    std::string packed;
    ASSERT_TRUE(ZipFileUtils::deflateData(6, bytesOf(input), static_cast<int>(input.size()), packed));
    // The cuts leave nothing, half the header, the header alone, half the stream, everything but
    // the four checksum bytes, and all but the last byte. At size - 4 the compressed data is
    // complete, so only the missing checksum can give the cut away.
    for (const size_t cut :
         {size_t(0), size_t(1), size_t(2), packed.size() / 2, packed.size() - 4, packed.size() - 1}) {
        out = "stale";
        EXPECT_FALSE(ZipFileUtils::inflateData(bytesOf(packed), static_cast<int>(cut), out)) << "cut at " << cut;
        EXPECT_TRUE(out.empty());
    }
    const std::string notZlib = "this is plain text, not a zlib stream";
    EXPECT_FALSE(ZipFileUtils::inflateData(bytesOf(notZlib), static_cast<int>(notZlib.size()), out));

    std::string damaged = packed;
    // XOR with a nonzero value changes the byte whatever the checksum happens to be.
    damaged[damaged.size() - 1] ^= 0x55;  // the Adler-32 check fails
    EXPECT_FALSE(ZipFileUtils::inflateData(bytesOf(damaged), static_cast<int>(damaged.size()), out));
}

TEST(ZipStreams, CreateDirectoryMakesParents) {
    TempDir dir;
    EXPECT_TRUE(ZipFileUtils::createDirectory((dir / "x/y/z/").c_str()));
    EXPECT_TRUE(fs::is_directory(dir / "x/y/z"));
}

// The archive and what it unpacks go through the engine's files: with the files in memory, the
// same archive unpacks there, refuses the same entries, and the disk sees nothing of it.
TEST(UncompressZip, ThroughFilesInMemoryAsOnTheDisk) {
    struct Case {
        const char* archive;
        bool unpacks;
        std::vector<std::pair<std::string, std::string>> files;
        // Files and folders the memory gains.
        std::size_t entries;
    };
    // The 5 of good.zip are its three files plus the folders dir and dir/sub. Refused archives can
    // gain entries too, since what was made before the refusal stays.
    const Case cases[] = {
        {"good.zip", true, {{"dir/a.txt", "alpha\n"}, {"dir/sub/b.bin", binaryPattern()}, {"top.txt", "top level"}}, 5},
        {"absolute.zip", false, {{"ok.txt", "fine"}}, 1},
        {"dotdot.zip", false, {}, 1},
        {"no_such.zip", false, {}, 0},
        {"des_cbc.txt", false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        engine::MemoryFiles memory;
        const std::string dest = "/in-memory/a/b/dest/";
        std::string bytes, error;
        ASSERT_TRUE(memory.createFolder(dest, error));
        // For no_such.zip this read fails and nothing is put, so the unpacking below meets a
        // missing archive.
        if (engine::Files::disk().read(fixture(c.archive), bytes)) {
            ASSERT_TRUE(memory.put("/in-memory/in.zip", bytes));
        }
        // Counted with the destination and the archive already in, so the difference is what
        // unpacking added.
        const std::size_t before = memory.size();
        engine::Files::instance().setLayer(&memory);
        const bool unpacked = ZipFileUtils::uncompressZipFile("/in-memory/in.zip", dest);
        // Taken off before the first check, so no failing check can leave the layer installed.
        engine::Files::instance().setLayer(nullptr);
        EXPECT_EQ(unpacked, c.unpacks);
        for (const auto& [name, text] : c.files) {
            std::string held;
            EXPECT_TRUE(memory.read(dest + name, held)) << name;
            EXPECT_EQ(held, text) << name;
        }
        EXPECT_EQ(memory.size(), before + c.entries) << "nothing but the entries";
        EXPECT_FALSE(fs::exists("/in-memory"));
    }
}

// The fuzz target's round: an archive unpacked into memory that is then put back as it was. Done
// again, it must give back all it took, or libFuzzer takes what it kept for a leak and soon stops
// looking for leaks.
TEST(UncompressZip, UnpackingIntoMemoryAgainGivesBackAllItTakes) {
    std::string archive;
    ASSERT_TRUE(engine::Files::disk().read(fixture("good.zip"), archive));
    engine::MemoryFiles memory;
    const std::string dest = "/in-memory/a/b/dest/";
    std::string error;
    ASSERT_TRUE(memory.createFolder(dest, error));
    // The state restoreBase returns to: the empty destination without the archive, which is why
    // each round puts the archive in anew.
    memory.keepAsBase();
    // The disk comes back however the test ends: a later test must not reach this memory.
    struct Installed {
        engine::FileLayer* before;
        // Being declared after memory, the guard is destroyed first, so the layer is gone before
        // the object it points to.
        ~Installed() { engine::Files::instance().setLayer(before); }
    } installed{engine::Files::instance().setLayer(&memory)};
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // Taken before the archive goes in, so its copy in memory has to be given back as well.
        const long long before = liveAllocations();
        ASSERT_TRUE(memory.put("/in-memory/in.zip", archive));
        ASSERT_TRUE(ZipFileUtils::uncompressZipFile("/in-memory/in.zip", dest));
        memory.restoreBase();
        // The first round may keep memory for the next.
        if (round > 1) {
            EXPECT_EQ(liveAllocations(), before);
        }
    }
}

}  // namespace
