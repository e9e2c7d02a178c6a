/*
 * Checks the state that drawing rests on, such as sizes, frames, cached textures and recorded
 * passes, by reading it back; no pixels are compared. The tests write small pictures, sheets and
 * fonts under the fixture's root and load them by name. Textures is a cache shared by sprites and
 * sheet frames, so its count, its drops and its number of file loads tell who holds a texture and
 * when a file is read. Asynchronous loads answer in a later frame, so their tests register
 * callbacks, run frames and then look at what was called.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/AsyncLoads.h"
#include "engine/Files.h"
#include "engine/Label.h"
#include "engine/RenderTexture.h"
#include "engine/Shader.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrames.h"
#include "engine/Textures.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class DrawingStateTest : public UiTest {
protected:
    // The sheet names its picture relative to its own folder, so "ui.png" is found as
    // sheet/ui.png. The star is trimmed and rotated, 30 by 28 out of 32 by 32, while the moon
    // gives a rect alone and leaves the rest to defaults.
    void putSheet() {
        putPng("sheet/ui.png", 256, 128);
        put("sheet/ui.plist", R"({"texture": "ui.png", "frames": {
            "star.png": {"rect": [0, 0, 30, 28], "rotated": true, "offset": [1, -1], "sourceSize": [32, 32]},
            "moon.png": {"rect": [40, 0, 20, 20]}}})");
        ASSERT_TRUE(SpriteFrames::instance().addSheet("sheet/ui.plist"));
    }
};

// A text is measured by its code points, a wide one at the font's size and an ASCII one at half;
// a byte that starts no whole UTF-8 sequence counts as one wide character, as decoding gives it.
TEST(TextMeasure, EachCodePointIsMeasuredAsDecodedAndABrokenByteStandsForItself) {
    // Width is that of the widest line and height is 10 for each line, where a final newline opens
    // one more: "ab\ncde\n" is 3 * 5 = 15 wide and 30 high. An accented letter counts as wide, so
    // the fourth text is 10 + 5 + 10 = 25. A sequence cut short falls apart into its bytes: two of
    // the three bytes of the euro sign make two wide characters, 20.
    struct Case {
        std::string text;
        std::u32string decoded;
        Size size;  // at font size 10
    } cases[] = {
        {"", U"", {0, 10}},
        {"ab", U"ab", {10, 10}},
        {"ab\ncde\n", U"ab\ncde\n", {15, 30}},
        {"\xc3\xa9t\xc3\xa9", U"\u00e9t\u00e9", {25, 10}},
        {"\xe2\x82\xac", U"\u20ac", {10, 10}},
        {"\xf0\x9f\x98\x80!", U"\U0001F600!", {15, 10}},
        {"\xe2\x82", U"\u00e2\u0082", {20, 10}},
        {"\xc3(", U"\u00c3(", {15, 10}},
        {"\xff\n\x80", U"\u00ff\n\u0080", {10, 20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::decode(c.text), c.decoded) << c.text;
        EXPECT_EQ(text::ttfSize(c.text, 10), c.size) << c.text;
    }
}

// One line of ASCII is measured apart from the rest: a newline or a wide byte anywhere, on either
// side of each eight-byte step, sends a text back to the measure by code points.
TEST(TextMeasure, OneLineOfAsciiMeasuresAsItsCodePointsDo) {
    // Lengths up to 19 take in texts shorter than one eight-byte step, exactly one or two steps,
    // and two steps with a tail of three.
    for (std::size_t length = 1; length <= 19; ++length) {
        const std::string plain(length, 'x');
        EXPECT_EQ(text::ttfSize(plain, 21), (Size{10.5f * float(length), 21})) << length;
        // A negative font size gives no negative width: the width stops at 0 while the height
        // passes through as it is.
        EXPECT_EQ(text::ttfSize(plain, -4), (Size{0, -4})) << length;
        for (std::size_t at = 0; at < length; ++at) {
            SCOPED_TRACE(testing::Message() << length << " at " << at);
            std::string broken = plain;
            broken[at] = '\n';
            // The newline leaves lines of at and length - at - 1 characters. With length 19 and at
            // 4 these are 4 and 14, so the width is 5 * 14 = 70.
            const float longest = float(std::max(at, length - at - 1));
            EXPECT_EQ(text::ttfSize(broken, 10), (Size{5 * longest, 20}));
            // 0x80 is the first byte past ASCII and starts no sequence, so it counts as one wide
            // character of 10 among neighbours of 5.
            broken[at] = '\x80';
            EXPECT_EQ(text::ttfSize(broken, 10), (Size{5 * float(length - 1) + 10, 10}));
            // 0x7f is the last ASCII value, so it must still be measured at half. Together with
            // 0x80 it pins the border from both sides.
            broken[at] = '\x7f';
            EXPECT_EQ(text::ttfSize(broken, 10), (Size{5 * float(length), 10}));
        }
    }
}

TEST_F(DrawingStateTest, TextureSizesComeFromThePngHeaderOrAJsonSizeElseZero) {
    putPng("a.png", 300, 200);
    put("b.pvr.ccz", R"({"size": [512, 256]})");
    put("c.png", "not a picture");
    // Half a million nested arrays must be refused without using up the call stack; the texture
    // then has size zero like any other file that tells no size.
    put("d.png", std::string(500000, '[') + std::string(500000, ']'));
    EXPECT_EQ(Textures::instance().load("a.png")->size(), (Size{300, 200}));
    EXPECT_EQ(Textures::instance().load("b.pvr.ccz")->size(), (Size{512, 256}));
    EXPECT_EQ(Textures::instance().load("c.png")->size(), (Size{0, 0}));
    EXPECT_EQ(Textures::instance().load("d.png")->size(), (Size{0, 0}));
    EXPECT_EQ(Textures::instance().load("missing.png"), nullptr);
    EXPECT_EQ(Textures::instance().load("a.png"), Textures::instance().load(root + "a.png"));  // keyed by full path
    // Four files were read, a to d. The missing one does not count, and neither do the repeated
    // loads of a.png, which the cache answers.
    EXPECT_EQ(Textures::instance().fileLoads(), 4);
}

// A picture's size is in the first bytes of a PNG: only those are read of one, however big; any
// other file is read whole for its JSON size, and a PNG cut short is none.
TEST_F(DrawingStateTest, ATextureReadsOnlyThePngHeaderOfAPicture) {
    // Passes each read on and adds up the bytes handed back for each path. A file read first for
    // its header and then whole is therefore counted for both reads.
    class CountingReads final : public ForwardingFileLayer {
    public:
        bool read(const std::string& path, std::string& bytes) override {
            const bool ok = ForwardingFileLayer::read(path, bytes);
            got[path] += bytes.size();
            return ok;
        }
        bool readFirst(const std::string& path, std::size_t count, std::string& bytes) override {
            const bool ok = ForwardingFileLayer::readFirst(path, count, bytes);
            got[path] += bytes.size();
            return ok;
        }
        std::map<std::string, std::size_t> got;
    };
    putPng("big.png", 300, 200);
    {
        std::string png;
        ASSERT_TRUE(Files::disk().read(root + "big.png", png));
        // The padding makes the file far larger than its header, so reading it whole would show at
        // once in the count.
        put("big.png", png + std::string(100000, '\x7f'));
        // Twenty bytes break off before the header has told the size, which leaves the size at
        // zero.
        put("cut.png", png.substr(0, 20));
    }
    const std::string wide = R"({"size": [512, 256], "format": "a compressed texture's own description"})";
    struct Case {
        const char* name;
        std::string bytes;
        Size size;
        // A text longer than the header read costs that read plus its whole length. The 14 bytes
        // of short.pvr arrive complete in the first read, so no second one follows and the count
        // stays 14.
        std::size_t read;
    } cases[] = {
        {"big.png", "", {300, 200}, Textures::kPngHeadBytes},
        {"cut.png", "", {0, 0}, 20},
        {"b.pvr.ccz", wide, {512, 256}, Textures::kPngHeadBytes + wide.size()},
        {"short.pvr", R"({"size":[1,2]})", {1, 2}, 14},
        {"text.png", "not a picture, only text", {0, 0}, Textures::kPngHeadBytes + 24},
        {"empty.png", "", {0, 0}, 0},
    };
    // Empty bytes in the table mean that the file was put above and must not be overwritten;
    // empty.png is the exception, being really empty.
    for (const Case& c : cases)
        if (!c.bytes.empty() || std::string(c.name) == "empty.png") put(c.name, c.bytes);
    CountingReads counting;
    Files::instance().setLayer(&counting);
    for (const Case& c : cases) {
        Texture* t = Textures::instance().load(c.name);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->size(), c.size) << c.name;
        EXPECT_EQ(counting.got[root + c.name], c.read) << c.name;
    }
    // Takes the counting layer out again before it is destroyed at the end of the test.
    Files::instance().setLayer(nullptr);
}

TEST_F(DrawingStateTest, AnAsyncLoadCompletesOnALaterFrameCachedOrNot) {
    putPng("a.png", 4, 4);
    std::vector<std::string> seen;
    auto note = [&](Texture* t) { seen.push_back(t ? std::to_string(int(t->size().width)) : "null"); };
    Textures::instance().loadAsync("a.png", note);
    Textures::instance().loadAsync("missing.png", note);
    // A callback is not run from inside loadAsync, not even for a missing file, so a caller can
    // finish its own setup first.
    EXPECT_THAT(seen, IsEmpty());
    test::runFrames(1);
    EXPECT_THAT(seen, ElementsAre("4", "null"));
    Textures::instance().loadAsync("a.png", note);  // cached now, still later
    EXPECT_EQ(seen.size(), 2u);
    test::runFrames(1);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(DrawingStateTest, HeldTextureLoadsCompleteOrFailOnTheTestsWordAndCanBeCancelled) {
    putPng("a.png", 4, 4);
    putPng("b.png", 4, 4);
    // While loads are held, running frames completes none of them; each waits for completeLoad
    // with its name.
    test::holdAsyncLoads(true);
    std::vector<std::string> seen;
    Textures::instance().loadAsync("a.png", [&](Texture* t) { seen.push_back(t ? "a ok" : "a failed"); });
    Textures::instance().loadAsync("b.png", [&](Texture* t) { seen.push_back(t ? "b ok" : "b failed"); });
    Textures::instance().loadAsync("b.png", [&](Texture*) { seen.push_back("b cancelled yet called"); });
    test::runFrames(3);
    EXPECT_THAT(test::pendingLoads(), ElementsAre("a.png", "b.png", "b.png"));
    // The file is there, but the load is told to fail: the callback gets null and nothing enters
    // the cache, as the last check shows.
    test::completeLoad("a.png", false);
    // Cancelling goes by path and takes both waiting loads of b.png, so completing it afterwards
    // calls nobody.
    Textures::instance().cancelAsync("b.png");
    test::completeLoad("b.png", true);
    test::runFrames(1);
    EXPECT_THAT(seen, ElementsAre("a failed"));
    EXPECT_EQ(Textures::instance().find("a.png"), nullptr);
}

TEST_F(DrawingStateTest, RemoveUnusedDropsOnlyWhatTheCacheAloneHolds) {
    putPng("held.png", 2, 2);
    putPng("retained.png", 2, 2);
    putPng("loose.png", 2, 2);
    Sprite* s = Sprite::create("held.png");
    scene->addChild(s);
    Texture* extra = Textures::instance().load("retained.png");
    // A retain is enough to count as use, without any sprite.
    extra->retain();
    Textures::instance().load("loose.png");
    Textures::instance().removeUnused();
    EXPECT_EQ(Textures::instance().count(), 2u);
    EXPECT_THAT(Textures::instance().unusedDrops(), ElementsAre(root + "loose.png"));
    EXPECT_EQ(Textures::instance().removeUnusedCalls(), 1);
    // Takes the texture out of the cache without destroying it: the sprite's own reference keeps
    // it alive, though find no longer gives it.
    Textures::instance().remove("held.png");
    EXPECT_EQ(s->texture()->size(), (Size{2, 2}));  // the sprite keeps its own
    EXPECT_EQ(Textures::instance().find("held.png"), nullptr);
    extra->release();
}

// The cache is kept in order of path: each texture is found whatever order the pictures came in,
// by name, by full path or by a path handed over, and the drops go in order of path.
TEST_F(DrawingStateTest, TheCacheFindsEachTextureInWhateverOrderItCame) {
    const char* const names[] = {"m.png", "a.png", "z.png", "b.png", "k.png", "c.png"};
    // These are plain pointers, good only while the cache or a Retained holds the texture. After
    // removeUnused below, just those at 4 and 1 may still be followed.
    std::vector<Texture*> loaded;
    for (const char* name : names) {
        putPng(name, 3, 4);
        loaded.push_back(Textures::instance().load(name));
        ASSERT_NE(loaded.back(), nullptr) << name;
    }
    EXPECT_THAT(Textures::instance().cachedPaths(), ElementsAre(root + "a.png", root + "b.png", root + "c.png",
                                                                root + "k.png", root + "m.png", root + "z.png"));
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(Textures::instance().find(names[i]), loaded[i]);
        EXPECT_EQ(Textures::instance().load(root + names[i]), loaded[i]);
        EXPECT_EQ(Textures::instance().loadResolved(root + names[i]), loaded[i]);
    }
    // Six loads for six files: the 18 lookups in the loop, three for each name, read nothing
    // again.
    EXPECT_EQ(Textures::instance().fileLoads(), 6);
    EXPECT_EQ(Textures::instance().find("q.png"), nullptr);
    // Index 4 is k.png and index 1 is a.png, following the order of names and not that of the
    // cache. These two outlast the drop.
    Retained<Texture> keepK(loaded[4]), keepA(loaded[1]);
    Textures::instance().removeUnused();
    EXPECT_THAT(Textures::instance().unusedDrops(),
                ElementsAre(root + "b.png", root + "c.png", root + "m.png", root + "z.png"));
    EXPECT_THAT(Textures::instance().cachedPaths(), ElementsAre(root + "a.png", root + "k.png"));
    EXPECT_EQ(Textures::instance().find("k.png"), loaded[4]);
    EXPECT_EQ(loaded[4]->path(), root + "k.png");
    Texture* again = Textures::instance().loadResolved(root + "c.png");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->path(), root + "c.png");
    EXPECT_EQ(again->size(), (Size{3, 4}));
    // The dropped c.png had to be read anew, the seventh load, and it takes its sorted place
    // between a and k.
    EXPECT_EQ(Textures::instance().fileLoads(), 7);
    EXPECT_THAT(Textures::instance().cachedPaths(), ElementsAre(root + "a.png", root + "c.png", root + "k.png"));
    Textures::instance().remove("a.png");
    EXPECT_EQ(Textures::instance().find("a.png"), nullptr);
    EXPECT_EQ(Textures::instance().find("c.png"), again);
    EXPECT_EQ(keepA->path(), root + "a.png");
}

TEST_F(DrawingStateTest, SheetFramesGiveSpritesTheirRectAndUntrimmedSize) {
    putSheet();
    Sprite* s = Sprite::fromFrame("star.png");
    ASSERT_NE(s, nullptr);
    // The content size is the untrimmed sourceSize, 32 by 32, not the 30 by 28 cut from the sheet.
    // The rect keeps the numbers of the sheet, and the rotation is told apart by its own flag.
    EXPECT_EQ(s->contentSize(), (Size{32, 32}));
    EXPECT_EQ(s->rect(), (Rect{{0, 0}, {30, 28}}));
    EXPECT_TRUE(s->isRectRotated());
    EXPECT_EQ(s->texture()->size(), (Size{256, 128}));
    EXPECT_EQ(s->frameName(), "star.png");
    EXPECT_TRUE(s->setFrame("moon.png"));
    // The moon gives no sourceSize, so the size of its rect serves instead.
    EXPECT_EQ(s->contentSize(), (Size{20, 20}));
    // An unknown name changes nothing: the sprite goes on showing the moon.
    EXPECT_FALSE(s->setFrame("sun.png"));
    EXPECT_EQ(s->frameName(), "moon.png");
    EXPECT_EQ(Sprite::fromFrame("sun.png"), nullptr);
    EXPECT_EQ(SpriteFrames::instance().find("sun.png"), nullptr);
    expectedErrors = 2;
}

TEST_F(DrawingStateTest, AFrameReloadsItsDroppedTextureAndKeepsItsFirstRegistration) {
    putSheet();
    put("sheet/other.plist", R"({"texture": "ui.png", "frames": {"star.png": {"rect": [9, 9, 9, 9]}}})");
    ASSERT_TRUE(SpriteFrames::instance().addSheet("sheet/other.plist"));
    EXPECT_EQ(SpriteFrames::instance().find("star.png")->rect.size.width, 30.0f);
    Textures::instance().removeUnused();
    // A registered frame does not keep its texture in use, so the cache can drop the picture while
    // the frame's name stays known.
    EXPECT_EQ(Textures::instance().count(), 0u);
    // Asking for the frame brings the picture back into the cache, so dropping textures between
    // scenes does not spoil sheets already read.
    Sprite* s = Sprite::fromFrame("star.png");
    ASSERT_NE(s->texture(), nullptr);
    EXPECT_EQ(Textures::instance().count(), 1u);
}

// Each sheet fails in its own way: no texture is named, a rect has three numbers instead of four,
// the text is not JSON, or there is no file. The picture of the second exists, so its rect alone
// is to blame.
TEST_F(DrawingStateTest, BrokenSheetsRegisterNothing) {
    putPng("x.png", 1, 1);
    put("bad1.plist", R"({"frames": {}})");
    put("bad2.plist", R"({"texture": "x.png", "frames": {"a": {"rect": [0, 0, 1]}}})");
    put("bad3.plist", "<plist/>");
    for (const char* f : {"bad1.plist", "bad2.plist", "bad3.plist", "missing.plist"})
        EXPECT_FALSE(SpriteFrames::instance().addSheet(f)) << f;
    EXPECT_EQ(SpriteFrames::instance().count(), 0u);
}

// Each scene the game leaves drops its textures: the record of drops keeps the latest, for a game
// that plays for days.
TEST_F(DrawingStateTest, TheRecordOfDroppedTexturesKeepsTheLatest) {
    const std::size_t rounds = 1000;
    for (std::size_t i = 0; i < rounds; ++i) {
        const std::string name = "t" + std::to_string(i) + ".png";
        putPng(name, 2, 2);
        Textures::instance().load(name);
        Textures::instance().removeUnused();
    }
    const auto& drops = Textures::instance().unusedDrops();
    ASSERT_FALSE(drops.empty());
    // The exact limit is left open; the record must just stay well below the 1000 drops made.
    EXPECT_LT(drops.size(), rounds / 2);
    // What is kept must be an unbroken run that ends at the last drop. If 200 were left, the first
    // would be t800.png and the last t999.png.
    for (std::size_t i = 0; i < drops.size(); ++i)
        EXPECT_EQ(drops[i], root + "t" + std::to_string(rounds - drops.size() + i) + ".png") << i;
}

// Every scene loads its sheets again: a sheet read before is listed once, and a file changed under
// the same name adds only the names it brings (each name keeps its first frame).
TEST_F(DrawingStateTest, ASheetReadAgainIsListedOnceAndAddsOnlyItsNewNames) {
    putSheet();
    struct Case {
        const char* text;  // null: the file as it is
        bool added;
        std::size_t frames;
    };
    // The rows build on each other, since neither the file nor the frames are reset between them.
    // The third brings one new name, sun.png, for a total of 3. The broken file is refused without
    // losing any, and the last one, which leaves out star and sun, takes neither away.
    const Case cases[] = {
        {nullptr, true, 2},
        {nullptr, true, 2},
        {R"({"texture": "ui.png", "frames": {"star.png": {"rect": [9, 9, 9, 9]}, "sun.png": {"rect": [0, 0, 5, 5]}}})",
         true, 3},
        {nullptr, true, 3},
        {"<plist/>", false, 3},
        {R"({"texture": "ui.png", "frames": {"moon.png": {"rect": [1, 1, 1, 1]}}})", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "unchanged");
        if (c.text) put("sheet/ui.plist", c.text);
        EXPECT_EQ(SpriteFrames::instance().addSheet("sheet/ui.plist"), c.added);
        EXPECT_EQ(SpriteFrames::instance().count(), c.frames);
        // Later files give the star a width of 9 and the moon a width of 1, yet both keep the 30
        // and 20 they were first read with.
        EXPECT_EQ(SpriteFrames::instance().find("star.png")->rect.size.width, 30.0f);
        EXPECT_EQ(SpriteFrames::instance().find("moon.png")->rect.size.width, 20.0f);
        EXPECT_THAT(SpriteFrames::instance().sheets(), ElementsAre("sheet/ui.plist"));
    }
}

TEST_F(DrawingStateTest, SpritesSetRectsFlipAndHoldNothingWhenEmpty) {
    // A sprite made without a picture is valid and has size zero, whereas naming a file that is
    // not there gives null.
    Sprite* empty = Sprite::create();
    EXPECT_EQ(empty->contentSize(), (Size{0, 0}));
    EXPECT_EQ(empty->texture(), nullptr);
    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
    putPng("bar.png", 200, 20);
    Sprite* bar = Sprite::create("bar.png");
    // Shows the left half of a picture 200 wide. The content size follows the cut and not the
    // texture, as a bar that fills up needs.
    bar->setRect({{0, 0}, {100, 20}}, false, {100, 20});
    EXPECT_EQ(bar->contentSize(), (Size{100, 20}));
    EXPECT_EQ(bar->untrimmedSize(), (Size{100, 20}));
    bar->setFlipX(true);
    EXPECT_TRUE(bar->flipX());
}

TEST_F(DrawingStateTest, ABatchTakesOnlySpritesOfItsTexture) {
    putPng("floor.png", 10, 10);
    putPng("other.png", 10, 10);
    // The 2 is a starting capacity and not a limit: the third sprite makes the batch grow.
    SpriteBatch* batch = SpriteBatch::create("floor.png", 2);
    scene->addChild(batch);
    batch->addChild(Sprite::create("floor.png"), 3);
    batch->addChild(Sprite::create("floor.png"));
    batch->addChild(Sprite::create("floor.png"));
    batch->addChild(Sprite::create("other.png"));
    batch->addChild(Node::create());
    // Five children are offered and three stay. The sprite of another texture and the plain node
    // are turned away, each with an engine error.
    EXPECT_EQ(batch->childCount(), 3u);
    // The sprite with z 3 was added first and comes last, so children are kept in order of z and
    // not of arrival.
    EXPECT_EQ(batch->children().back()->z(), 3);
    EXPECT_GE(batch->capacity(), 3);
    expectedErrors = 2;
}

TEST_F(DrawingStateTest, LabelSizesFollowTheTextWithoutShaping) {
    // The font file is empty on purpose: a label needs it to exist but takes no measures from it.
    // A font that is not there gives null, as checked below.
    put("font/W9.TTF", "");
    put("font/num.fnt", R"({"lineHeight": 30, "advance": 20, "glyphs": {"0": 26, "/": 18}})");
    struct Case {
        const char* text;
        Size size;
    } cases[] = {{"abc", {30, 20}},
                 {"\xe4\xb8\xad"
                  "a",
                  {30, 20}},
                 {"ab\nabcd", {40, 40}},
                 {"", {0, 20}}};
    for (auto& c : cases) {
        Label* l = Label::ttf(c.text, "font/W9.TTF", 20);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->contentSize(), c.size) << c.text;
        // Scale belongs to the node and leaves the content size as it was, so layout code has to
        // apply it separately.
        l->setScale(3);
        EXPECT_EQ(l->contentSize(), c.size);
    }
    Label* b = Label::bitmap("font/num.fnt", "10/0");
    ASSERT_NE(b, nullptr);
    // "1" has no entry under glyphs and takes the common advance of 20, while "0" and "/" have
    // their own: 20 + 26 + 18 + 26 = 90.
    EXPECT_EQ(b->contentSize(), (Size{20 + 26 + 18 + 26, 30}));
    EXPECT_EQ(Label::ttf("x", "font/none.TTF", 20), nullptr);
    EXPECT_EQ(Label::bitmap("font/none.fnt", "x"), nullptr);
}

TEST_F(DrawingStateTest, RenderTexturesRecordTheirPassesAndRefuseVisitsOutsideThem) {
    RenderTexture* rt = RenderTexture::create(64, 32);
    Node* n = Node::create();
    n->setName("shot");
    n->setTag(4);
    n->setVisible(false);
    // This visit comes before begin, so it leaves no record and is the one expected error. The
    // three records are the begin, the visit inside the pass and the end.
    rt->visit(n);
    rt->begin({1, 2, 3, 4});
    rt->visit(n);
    rt->end();
    ASSERT_EQ(rt->records().size(), 3u);
    EXPECT_EQ(rt->records()[0].kind, RenderTexture::Record::Kind::Begin);
    EXPECT_EQ(rt->records()[0].clear, (Colour{1, 2, 3, 4}));
    EXPECT_EQ(rt->records()[1].name, "shot");
    EXPECT_EQ(rt->records()[1].tag, 4);
    // A hidden node is still recorded, with its visibility noted, so a test can tell a shot of
    // something hidden from no shot at all.
    EXPECT_FALSE(rt->records()[1].visible);
    EXPECT_EQ(rt->sprite()->contentSize(), (Size{64, 32}));
    EXPECT_TRUE(rt->sprite()->flipY());
    expectedErrors = 1;
}

TEST_F(DrawingStateTest, ShadersAreRecordedNeverCompiled) {
    // An empty source is refused with null; other text is taken without being compiled.
    EXPECT_EQ(ShaderProgram::create("", "x"), nullptr);
    ShaderProgram* p = ShaderProgram::create(shaders::kTexturedColouredNoMvpVertex, "void main() {}");
    ASSERT_NE(p, nullptr);
    ProgramCache::instance().add(p, "blur");
    EXPECT_EQ(ProgramCache::instance().get("blur"), p);
    ProgramState* s = ProgramState::getOrCreate(p);
    // There is one state for each program, so nodes that get theirs this way share uniforms: a
    // value set for one holds for the others too.
    EXPECT_EQ(ProgramState::getOrCreate(p), s);
    s->setUniform("u_radius", 2.5f);
    s->setUniform("u_size", Vec2{3, 4});
    Node* n = Node::create();
    scene->addChild(n);
    setProgramState(n, s);
    EXPECT_EQ(programStateOf(n), s);
    EXPECT_EQ(s->floats().at("u_radius"), 2.5f);
    EXPECT_EQ(s->vec2s().at("u_size"), (Vec2{3, 4}));
}

TEST_F(DrawingStateTest, AClippingNodeHoldsItsStencilWithoutMakingItAChild) {
    Node* stencil = Node::create();
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->setInverted(true);
    clip->setAlphaThreshold(0.5f);
    EXPECT_EQ(clip->stencil(), stencil);
    EXPECT_EQ(stencil->parent(), nullptr);
    // One reference is the creation's own, still waiting for the end of the frame, and the other
    // is the clipping node's. The latter keeps the stencil alive afterwards, since it has no
    // parent to do so.
    EXPECT_EQ(stencil->referenceCount(), 2);
    EXPECT_TRUE(clip->isInverted());
}

}  // namespace
