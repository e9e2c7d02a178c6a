/*
 * Works out how much room a piece of UTF-8 text takes, from fixed advances instead of real
 * shaping, and gives label nodes that size. Text goes through one decoder, which feeds each code
 * point to a line measurer; a single line of ASCII takes a shorter way to the same result. Bitmap
 * fonts are read from JSON and kept in a cache that labels share. A label's factory sets font and
 * size first and text last, because setting the text is what measures.
 */
#include "engine/JsonRead.h"
#include "engine/Label.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <rapidjson/document.h>

#include "engine/Files.h"
#include "engine/Hooks.h"
#include "engine/Log.h"

namespace engine {
namespace text {

namespace {

// Each code point of the text in order; a byte that starts no whole UTF-8 sequence stands for itself.
template <class Fn>
void forEachCodePoint(std::string_view s, Fn fn) {
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // Most text is ASCII: such a byte is its code point, with nothing more to check.
        if (c < 0x80) {
            fn(char32_t{c});
            ++i;
            continue;
        }
        // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4
        // is 14, so three. A stray continuation byte such as 0xA9 matches none and gives 0.
        int len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            fn(char32_t{c});
            ++i;
            continue;
        }
        char32_t cp = len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29,
            // which is U+00E9.
            cp = (cp << 6) | (cc & 0x3f);
        }
        if (!ok) {
            // Only the first byte is used up, so the bytes after it are looked at afresh and a
            // good character among them still counts.
            fn(char32_t{c});
            ++i;
            continue;
        }
        fn(cp);
        i += len;
    }
}

}  // namespace

std::u32string decode(std::string_view s) {
    std::u32string out;
    forEachCodePoint(s, [&out](char32_t c) { out.push_back(c); });
    return out;
}

// Picks one to four bytes by the size of the code point: U+20AC becomes E2 82 AC. A malformed byte
// that decode passed on as itself comes out as a character, so 0xFF becomes C3 BF.
std::string encode(const std::u32string& cps) {
    std::string out;
    for (char32_t c : cps) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xc0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3f)));
        } else if (c < 0x10000) {
            out.push_back(char(0xe0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(char(0x80 | (c & 0x3f)));
        } else {
            out.push_back(char(0xf0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3f)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(char(0x80 | (c & 0x3f)));
        }
    }
    return out;
}

// The width is that of the widest line, and a newline adds a line but no advance. Text ending in a
// newline therefore counts an empty last line: "ab\n" is two lines high.
template <class Advance>
static Size measureLines(std::string_view utf8, float lineHeight, Advance advance) {
    float width = 0, line = 0;
    int lines = 1;
    // Measured as decoded: a label set on every frame builds no copy of its text.
    forEachCodePoint(utf8, [&](char32_t c) {
        if (c == U'\n') {
            width = std::max(width, line);
            line = 0;
            ++lines;
            return;
        }
        line += advance(c);
    });
    width = std::max(width, line);
    return {width, lineHeight * float(lines)};
}

namespace {

// Whether the text is one line of ASCII, as most labels are, asked eight bytes at a time.
bool oneAsciiLine(std::string_view s) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL, kOnes = 0x0101010101010101ULL;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        // A byte of w that is a newline is a zero byte of nl.
        const std::uint64_t nl = w ^ (kOnes * '\n');
        // The first test finds a byte of 0x80 or more. The second finds a zero byte: 0x00 - 1
        // borrows to 0xFF, whose high bit survives the mask. A borrow can only mark further bytes
        // above a real zero, so the yes or no is exact.
        if ((w & kHigh) || ((nl - kOnes) & ~nl & kHigh)) return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80 || s[i] == '\n') return false;
    return true;
}

}  // namespace

Size ttfSize(std::string_view utf8, float size) {
    if (utf8.empty()) return {0, size};
    if (oneAsciiLine(utf8)) {
        // Each character half the size wide, added in turn as measureLines adds them.
        const float half = 0.5f * size;
        float line = 0;
        for (std::size_t i = 0; i < utf8.size(); ++i) line += half;
        // Clamped at zero because measureLines starts its widest line there.
        return {std::max(0.0f, line), size * float(1)};
    }
    return measureLines(utf8, size, [size](char32_t c) { return c < 0x80 ? 0.5f * size : size; });
}

Size bitmapSize(std::string_view utf8, const BitmapFont& font) {
    if (utf8.empty()) return {0, font.lineHeight};
    return measureLines(utf8, font.lineHeight, [&font](char32_t c) {
        auto it = font.glyphs.find(c);
        return it == font.glyphs.end() ? font.advance : it->second;
    });
}

std::shared_ptr<const BitmapFont> parseBitmapFont(std::string_view json, std::string* error) {
    auto fail = [error](const char* what) -> std::shared_ptr<const BitmapFont> {
        if (error) *error = what;
        return nullptr;
    };
    if (json.size() > (1u << 20)) return fail("too big");
    rapidjson::Document d;
    if (!engine::json::parse(d, json) || !d.IsObject()) return fail("not a JSON object");
    auto font = std::make_shared<BitmapFont>();
    auto lh = d.FindMember("lineHeight");
    // Only lineHeight is required; without an advance, characters outside the glyph table are 0
    // wide.
    if (lh == d.MemberEnd() || !lh->value.IsNumber()) return fail("$.lineHeight: expected a number");
    font->lineHeight = lh->value.GetFloat();
    auto adv = d.FindMember("advance");
    if (adv != d.MemberEnd()) {
        if (!adv->value.IsNumber()) return fail("$.advance: expected a number");
        font->advance = adv->value.GetFloat();
    }
    auto g = d.FindMember("glyphs");
    if (g != d.MemberEnd()) {
        if (!g->value.IsObject()) return fail("$.glyphs: expected an object");
        for (auto& m : g->value.GetObject()) {
            auto cps = decode({m.name.GetString(), m.name.GetStringLength()});
            // The name must decode to exactly one code point, so a letter followed by a combining
            // accent is refused. A name given twice keeps its last number.
            if (cps.size() != 1 || !m.value.IsNumber()) return fail("$.glyphs: expected one character to a number");
            font->glyphs[cps[0]] = m.value.GetFloat();
        }
    }
    return font;
}

namespace {
std::map<std::string, std::shared_ptr<const BitmapFont>>& fontCache() {
    // Allocated once and never freed, so the reference stays good to the end of the process; the
    // reset hook empties the map but leaves it in place.
    static auto* cache = [] {
        auto* c = new std::map<std::string, std::shared_ptr<const BitmapFont>>;
        detail::addResetHook([c] { c->clear(); });
        return c;
    }();
    return *cache;
}
}  // namespace

std::shared_ptr<const BitmapFont> bitmapFont(const std::string& file) {
    std::string path = Files::instance().fullPath(file);
    if (path.empty()) {
        logTag(LogLevel::Warn, "engine", "bitmap font not found: %s", file.c_str());
        return nullptr;
    }
    auto& cache = fontCache();
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    std::string error;
    auto font = parseBitmapFont(Files::instance().readText(path), &error);
    // A failure is not cached: the next call reads the file again.
    if (!font) {
        logTag(LogLevel::Warn, "engine", "bitmap font %s: %s", file.c_str(), error.c_str());
        return nullptr;
    }
    cache.emplace(path, font);
    return font;
}

// Labels already made keep their font through their own shared pointer.
void resetFonts() { fontCache().clear(); }

}  // namespace text

Label::Label() { setAnchor({0.5f, 0.5f}); }

Label* Label::ttf(const std::string& str, const std::string& font, float size) {
    if (!Files::instance().exists(font)) {
        logTag(LogLevel::Warn, "engine", "font not found: %s", font.c_str());
        return nullptr;
    }
    auto* l = engine::create<Label>();
    l->font_ = font;
    l->fontSize_ = size;
    l->setText(str);
    return l;
}

Label* Label::bitmap(const std::string& font, const std::string& str) {
    auto f = text::bitmapFont(font);
    if (!f) return nullptr;
    auto* l = engine::create<Label>();
    l->font_ = font;
    // The font must be in place before setText, or measure would take the TTF branch.
    l->bitmap_ = f;
    l->fontSize_ = f->lineHeight;
    l->setText(str);
    return l;
}

void Label::setText(const std::string& str) {
    text_ = str;
    measure();
}

void Label::measure() { setContentSize(bitmap_ ? text::bitmapSize(text_, *bitmap_) : text::ttfSize(text_, fontSize_)); }

}  // namespace engine
