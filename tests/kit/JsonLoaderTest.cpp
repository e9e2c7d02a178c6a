/*
 * Exercises JsonLoader in both directions: a document is written as compact text, padded,
 * enciphered with AES and stored, then read back through look-up, size check, deciphering and
 * parsing. Tests build files with writeFile and encipher or rawAes, so the raw blocks can be
 * checked apart from the loader's own reading. Refusals show up as a null document pointer or an
 * empty result, and store reports a failed write through its optional flag while still returning
 * the text. A few tests change state that outlives them, namely the file layer and the process
 * file-size limit, and must put it back before they end.
 */
#include "CipherHelpers.h"
#include "KitFixture.h"

#include "kit/FileKey.h"
#include "kit/JsonLoader.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <iterator>

namespace {

// Opens in binary mode so cipher bytes arrive unchanged. A file that cannot be opened gives an
// empty string, so callers compare the size or the content.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before a test reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Meant for text that is known to parse, because callers dereference the result at once. EXPECT is
// used since ASSERT returns without a value and would not compile in a function that returns one.
JsonLoader::DocumentPtr doc(const std::string& text) {
    auto d = JsonLoader::stringToJson(text);
    EXPECT_TRUE(d) << text;
    return d;
}

class JsonLoaderTest : public KitFixture {};

TEST_F(JsonLoaderTest, EmptyObjectIsOneBlockPaddedWithFourteenBytes) {
    const std::string file = writable("empty.json");
    // The document pointer is a temporary that lives to the end of the full expression, so the
    // reference passed to store stays valid during the call.
    EXPECT_EQ(JsonLoader::store(*doc("{}"), file), "{}");
    const std::string bytes = readFile(file);
    ASSERT_EQ(bytes.size(), 16u);
    // rawAes with false deciphers without removing padding, which leaves the pad bytes visible: 16
    // minus the 2 bytes of text gives 14 bytes of value 14.
    EXPECT_EQ(rawAes(bytes, kTestKey, false), "{}" + std::string(14, '\x0e'));
}

// A text that already fills its block still needs padding, because the reader takes the last byte
// as the pad length. Without the extra block, the closing brace would be read as that length.
TEST_F(JsonLoaderTest, SixteenByteTextGetsAWholeBlockOfPadding) {
    const std::string text = R"({"abcdefghij":1})";
    ASSERT_EQ(text.size(), 16u);
    const std::string file = writable("sixteen.json");
    EXPECT_EQ(JsonLoader::store(*doc(text), file), text);
    const std::string bytes = readFile(file);
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(rawAes(bytes, kTestKey, false), text + std::string(16, '\x10'));
}

TEST_F(JsonLoaderTest, StoreWritesCompactTextAndParseReadsItBack) {
    // The doubled backslashes put JSON escapes into the text, the second one a surrogate pair, so
    // the round trip also covers characters outside ASCII.
    const std::string pretty =
        "{ \"name\" : \"Tower \\u00e9 \\ud83d\\ude00\",\n \"floors\": [1, 2, 3],"
        " \"gold\": 2001.5, \"nested\": {\"a\": {\"b\": [true, false, null]}} }";
    auto original = doc(pretty);
    const std::string file = writable("save.json");
    bool written = false;
    const std::string text = JsonLoader::store(*original, file, &written);
    EXPECT_TRUE(written);
    EXPECT_EQ(text, JsonLoader::jsonToStr(*original));
    // find returns the first blank. The text starts with {"name":" which is 9 characters, so Tower
    // begins at 9 and the first blank must be at 14; a blank left after a brace, colon or comma
    // before it would be found earlier.
    EXPECT_EQ(text.find(' '), text.find("Tower") + 5) << "only the blank inside the string stays";

    auto back = JsonLoader::parse(file);
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == *original);
    // The comparison is byte for byte, so enciphering the same text with the same key must give
    // the same bytes each time.
    EXPECT_EQ(readFile(file), JsonLoader::encipher(text, kTestKey));
}

TEST_F(JsonLoaderTest, ParseGivesNothingForMissingEmptyOrForeignFiles) {
    EXPECT_FALSE(JsonLoader::parse(writable("missing.json")));

    writeFile(writable("zero.json"), "");
    EXPECT_FALSE(JsonLoader::parse(writable("zero.json")));

    writeFile(writable("other.json"), JsonLoader::encipher(R"({"a":1})", "0123456789abcdef"));
    EXPECT_FALSE(JsonLoader::parse(writable("other.json")));
    // The same bytes read well under the key they were made with, so the refusal above comes from
    // the key and not from a damaged file.
    EXPECT_TRUE(JsonLoader::parseBytes(readFile(writable("other.json")), "0123456789abcdef"));

    // One block of sixteen 0x10: a well-padded empty text, which is no JSON value.
    writeFile(writable("blank.json"), rawAes(std::string(16, '\x10'), kTestKey, true));
    // parse refuses an empty deciphered text, whereas stringToJson gives a null root for one. The
    // two checks below show that deciphering itself succeeded, so the refusal comes after it.
    EXPECT_FALSE(JsonLoader::parse(writable("blank.json")));
    ASSERT_TRUE(JsonLoader::decipher(readFile(writable("blank.json")), kTestKey));
    EXPECT_EQ(*JsonLoader::decipher(readFile(writable("blank.json")), kTestKey), "");

    // A text after the value is refused too.
    writeFile(writable("two.json"), JsonLoader::encipher("{} {}", kTestKey));
    EXPECT_FALSE(JsonLoader::parse(writable("two.json")));
}

TEST_F(JsonLoaderTest, DecipheredTextEndsAtItsFirstNul) {
    // The explicit length keeps the NUL and what follows in the string: 7 characters of JSON, the
    // NUL, then 14 more make 22. Without it the string would stop after the closing brace.
    writeFile(writable("nul.json"), JsonLoader::encipher(std::string("{\"a\":1}\0 trailing junk", 22), kTestKey));
    auto d = JsonLoader::parse(writable("nul.json"));
    ASSERT_TRUE(d);
    EXPECT_EQ(JsonLoader::jsonToStr(*d), R"({"a":1})");
}

TEST_F(JsonLoaderTest, StringToJsonOfEmptyTextIsANullRoot) {
    auto empty = JsonLoader::stringToJson("");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->IsNull());
    // Blanks alone are not treated like the empty text: they hold no value and are refused.
    // Trailing commas and comments are refused as well, while blanks around a value are accepted.
    EXPECT_FALSE(JsonLoader::stringToJson("   "));
    EXPECT_FALSE(JsonLoader::stringToJson("{\"a\":1,}"));
    EXPECT_FALSE(JsonLoader::stringToJson("// c\n{}"));
    auto spaced = JsonLoader::stringToJson("  [1, 2]\n");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(JsonLoader::jsonToStr(*spaced), "[1,2]");
}

// The writer walks a document recursively, so what is read must stay shallow enough to write back.
TEST_F(JsonLoaderTest, NestingUpToTheLimitReadsAndWritesBackDeeperIsRefusedWithoutACrash) {
    // Wraps the number 1 in the given count of containers: nest(2, false) gives [[1]] and nest(2,
    // true) gives {"a":{"a":1}}.
    auto nest = [](std::size_t depth, bool objects) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) text += objects ? "{\"a\":" : "[";
        text += "1";
        for (std::size_t i = 0; i < depth; ++i) text += objects ? "}" : "]";
        return text;
    };
    for (bool objects : {false, true}) {
        SCOPED_TRACE(objects ? "objects" : "arrays");
        const std::string deepest = nest(JsonLoader::kMaxDepth, objects);
        auto nested = JsonLoader::stringToJson(deepest);
        ASSERT_TRUE(nested);
        EXPECT_EQ(JsonLoader::jsonToStr(*nested), deepest);
        EXPECT_FALSE(JsonLoader::stringToJson(nest(JsonLoader::kMaxDepth + 1, objects)));
        // Two million levels would exhaust the call stack of a parser that recursed once per
        // level, so the refusal has to come without walking that deep.
        EXPECT_FALSE(JsonLoader::stringToJson(nest(2000000, objects)));
    }
    // These brackets are never closed, so the text is invalid as well as too deep, and it must be
    // refused without a crash too.
    EXPECT_FALSE(JsonLoader::stringToJson(std::string(200000, '[')));
    // Depth counts what is open, not how many containers there are.
    std::string wide = "[";
    // Appended piece by piece: GCC 12 at -O3 takes the temporary string of "a" + std::string("b")
    // for one that may overlap the result (a -Werror=restrict false positive in libstdc++).
    for (int i = 0; i < 5000; ++i) wide.append(i ? "," : "").append("[[1]]");
    // The text holds 10001 arrays, one outer and two for each of the 5000 elements, yet no more
    // than 3 are open at once.
    EXPECT_TRUE(JsonLoader::stringToJson(wide + "]"));
}

// A number beyond a double's range would read as infinity, which no writer can store again.
TEST_F(JsonLoaderTest, NumbersThatDoNotFitADoubleAreRefusedAndTheLargestFitWritesBack) {
    // 200 digits followed by e222 make a value of about 1.8e421, far past the largest double of
    // about 1.8e308. The long mantissa means the exponent alone does not tell that the number is
    // too large.
    const std::string hugeMantissa = std::string("1") + std::string(199, '7') + "e222";
    for (const std::string& text : {hugeMantissa, std::string("-") + hugeMantissa, std::string("1e309"),
                                    std::string("{\"n\":[1,") + hugeMantissa + "]}"}) {
        SCOPED_TRACE(text.substr(0, 24));
        EXPECT_FALSE(JsonLoader::stringToJson(text));
        rapidjson::Document doc;
        // parseText fills a document owned by the caller and must refuse the same texts as
        // stringToJson.
        EXPECT_FALSE(JsonLoader::parseText(doc, text));
    }
    // These are the largest finite doubles of both signs, the smallest positive one, and a number
    // too small for a double. The last one is still accepted: only a value that is too large is
    // refused.
    for (const char* text : {"1.7976931348623157e308", "-1.7976931348623157e308", "4.9e-324", "1e-400"}) {
        SCOPED_TRACE(text);
        auto doc = JsonLoader::stringToJson(text);
        ASSERT_TRUE(doc);
        EXPECT_FALSE(JsonLoader::jsonToStr(*doc).empty());
    }
}

// One relative name is looked up in two places. The package copy is found while it is alone; once
// the update folder holds the same name, the next parse must give that one, so an earlier result
// may not be reused.
TEST_F(JsonLoaderTest, UpdateFolderWinsOverThePackagedCopy) {
    writeFile(path("res/configures/config_default.json"), JsonLoader::encipher(R"({"from":"package"})", kTestKey));
    auto packaged = JsonLoader::parse("configures/config_default.json");
    ASSERT_TRUE(packaged);
    EXPECT_EQ(JsonLoader::jsonToStr(*packaged), R"({"from":"package"})");

    writeFile(writable("updateRes/configures/config_default.json"),
              JsonLoader::encipher(R"({"from":"update"})", kTestKey));
    auto updated = JsonLoader::parse("configures/config_default.json");
    ASSERT_TRUE(updated);
    EXPECT_EQ(JsonLoader::jsonToStr(*updated), R"({"from":"update"})");
}

// A table is found, sized and read with one look-up of each search path, and a second file read
// after a longer one is its own bytes only.
TEST_F(JsonLoaderTest, AFileIsLookedUpOnceOnItsWayIn) {
    // Counts each call and passes it on to the forwarding layer, so look-ups and reads still work
    // on the real files.
    class Counting final : public engine::ForwardingFileLayer {
    public:
        engine::FileStatus status(const std::string& path, bool followLinks) override {
            ++statuses;
            return ForwardingFileLayer::status(path, followLinks);
        }
        bool read(const std::string& path, std::string& bytes) override {
            ++reads;
            return ForwardingFileLayer::read(path, bytes);
        }
        int statuses = 0;
        int reads = 0;
    };
    writeFile(path("res/configures/long.json"),
              JsonLoader::encipher(R"({"a":"a longer text than the next"})", kTestKey));
    writeFile(path("res/configures/short.json"), JsonLoader::encipher(R"({"b":2})", kTestKey));
    // The 16 extra bytes keep the size a whole number of blocks, so it is the limit that the file
    // breaks and not the block rule. The expected count of 0 reads means it is turned away on its
    // reported size, before its bytes are loaded.
    writeFile(path("res/configures/big.json"), std::string(JsonLoader::kMaxFileBytes + 16, 'x'));
    struct Case {
        const char* name;
        const char* text;
        int statuses;
        int reads;
    };
    // The writable folder's update path is asked first, then the package.
    const std::vector<Case> cases = {
        {"configures/long.json", R"({"a":"a longer text than the next"})", 2, 1},
        {"configures/short.json", R"({"b":2})", 2, 1},
        {"configures/missing.json", nullptr, 2, 0},
        {"configures/big.json", nullptr, 2, 0},
    };
    Counting counting;
    // The layer is a local object installed in a shared instance, so it must be taken out again
    // before this test returns. An ASSERT inside the loop could return early and leave a dangling
    // pointer behind; the checks there are EXPECTs.
    engine::Files::instance().setLayer(&counting);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        counting.statuses = counting.reads = 0;
        const auto parsed = JsonLoader::parse(c.name);
        // A null result is turned into a marker text, so one comparison covers both files that
        // read and files that must not.
        EXPECT_EQ(parsed ? JsonLoader::jsonToStr(*parsed) : "<nothing>", c.text ? c.text : "<nothing>");
        EXPECT_EQ(counting.statuses, c.statuses);
        EXPECT_EQ(counting.reads, c.reads);
    }
    engine::Files::instance().setLayer(nullptr);
}

TEST_F(JsonLoaderTest, StoreIntoAMissingFolderWritesNothingButGivesTheText) {
    const std::string file = writable("no/such/folder/save.json");
    // Starts as true so that the check below proves store set it to false.
    bool written = true;
    EXPECT_EQ(JsonLoader::store(*doc(R"({"a":[1]})"), file, &written), R"({"a":[1]})");
    EXPECT_FALSE(written);
    EXPECT_FALSE(std::filesystem::exists(writable("no")));
}

TEST_F(JsonLoaderTest, FailedWriteLeavesThePreviousFileIntact) {
    const std::string file = writable("save.json");
    bool written = false;
    JsonLoader::store(*doc(R"({"version":1})"), file, &written);
    ASSERT_TRUE(written);
    const std::string before = readFile(file);

    // Makes the next write to a path matching save.json fail, so the failure is met without
    // touching the disk's real limits.
    engine::test::failNext("write", "save.json");
    JsonLoader::store(*doc(R"({"version":2})"), file, &written);
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(file), before);

    // A real short write: the file-size limit stands in for a full disk.
    std::string big(64 * 1024, 'x');
    rapidjson::Document large;
    large.SetObject();
    large.AddMember("blob", rapidjson::Value(big.c_str(), large.GetAllocator()), large.GetAllocator());
    // Going over the file-size limit raises SIGXFSZ, whose default action ends the process. With
    // the signal ignored, the write call returns an error that store can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, which lets an unprivileged
    // process raise the soft one again afterwards. The document's text is over 64 KiB, so 4096
    // bytes are not enough for it.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    JsonLoader::store(large, file, &written);
    // The limit applies to the whole process, so it is restored before the checks and before other
    // tests write files.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(file), before);
    auto back = JsonLoader::parse(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(JsonLoader::jsonToStr(*back), R"({"version":1})");
}

struct Refusal {
    const char* what;
    std::string bytes;
};

// Builds enciphered blocks whose plain text is {} followed by blanks, with a chosen last byte. The
// size must be a multiple of 16, since rawAes adds no padding of its own.
std::string blocksEndingIn(std::size_t size, unsigned char last) {
    std::string plain(size, ' ');
    plain[0] = '{';
    plain[1] = '}';
    plain[size - 1] = static_cast<char>(last);
    return rawAes(plain, kTestKey, true);
}

TEST_F(JsonLoaderTest, BadSizesAndPaddingsAreRefused) {
    // A pad length has to lie between 1 and 16, so 0, 17 and 255 are refused. The case for 17 uses
    // two blocks, which makes the length smaller than the text and leaves the one-block maximum as
    // the rule it breaks.
    const Refusal cases[] = {
        {"empty", ""},
        {"15 bytes", std::string(15, 'a')},
        {"17 bytes", std::string(17, 'a')},
        {"last byte 0", blocksEndingIn(16, 0)},
        {"last byte 17", blocksEndingIn(32, 17)},
        {"last byte 255", blocksEndingIn(16, 255)},
        {"over 8 MiB", std::string(JsonLoader::kMaxFileBytes + 16, '\0')},
    };
    for (const auto& c : cases) {
        // The same bytes go through decipher, parseBytes and a file on disk, so no way in is more
        // lenient than the others.
        EXPECT_FALSE(JsonLoader::decipher(c.bytes, kTestKey)) << c.what;
        EXPECT_FALSE(JsonLoader::parseBytes(c.bytes, kTestKey)) << c.what;
        writeFile(writable("bad.json"), c.bytes);
        EXPECT_FALSE(JsonLoader::parse(writable("bad.json"))) << c.what;
    }
    // Only the last byte counts: a pad of 14 over a block whose other bytes are blanks still reads.
    auto loose = JsonLoader::parseBytes(blocksEndingIn(16, 14), kTestKey);
    // 16 minus 14 leaves the first 2 bytes, which are the braces of an empty object.
    ASSERT_TRUE(loose);
    EXPECT_TRUE(loose->IsObject());
}

TEST_F(JsonLoaderTest, TheEightMiBLimitHoldsBothWays) {
    // The largest text that fits: 8 MiB minus one byte gives exactly 8 MiB of ciphertext.
    const std::size_t limit = JsonLoader::kMaxFileBytes - 1;
    const std::string wrapper = R"({"s":""})";
    // The limit is 8388607 and the wrapper takes 8 characters, which leaves 8388599 for the fill.
    // One byte of padding then brings the file to 8388608.
    std::string fill(limit - wrapper.size(), 'y');
    rapidjson::Document largest;
    largest.SetObject();
    largest.AddMember("s", rapidjson::Value(fill.c_str(), largest.GetAllocator()), largest.GetAllocator());
    bool written = false;
    EXPECT_EQ(JsonLoader::store(largest, writable("largest.json"), &written).size(), limit);
    EXPECT_TRUE(written);
    EXPECT_EQ(std::filesystem::file_size(writable("largest.json")), JsonLoader::kMaxFileBytes);
    EXPECT_TRUE(JsonLoader::parse(writable("largest.json")));

    // One more character makes the text exactly 8 MiB, a whole number of blocks, so padding adds
    // 16 bytes and the result is over the limit.
    fill += 'y';
    rapidjson::Document tooLarge;
    tooLarge.SetObject();
    tooLarge.AddMember("s", rapidjson::Value(fill.c_str(), tooLarge.GetAllocator()), tooLarge.GetAllocator());
    EXPECT_EQ(JsonLoader::store(tooLarge, writable("too-large.json"), &written).size(), limit + 1);
    // The flag is still true from the first store, so this also proves that a refused store resets
    // it.
    EXPECT_FALSE(written);
    EXPECT_FALSE(std::filesystem::exists(writable("too-large.json")));
}

}  // namespace
