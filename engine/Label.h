#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Dump.h"
#include "engine/Node.h"

namespace engine {

enum class HAlign { Left, Centre, Right };

// Text sizes without shaping: TTF advances 0.5 x size below U+0080 and 1.0 x size above, a line
// is size high; bitmap fonts advance by their glyph table.
namespace text {
struct BitmapFont {
    float lineHeight = 0;
    float advance = 0;
    std::map<std::uint32_t, float> glyphs;
};
// Null (logged) when missing or broken; cached by full path.
std::shared_ptr<const BitmapFont> bitmapFont(const std::string& file);
std::shared_ptr<const BitmapFont> parseBitmapFont(std::string_view json, std::string* error);
Size ttfSize(std::string_view utf8, float fontSize);
Size bitmapSize(std::string_view utf8, const BitmapFont& font);
// Code points; malformed bytes count one each.
std::u32string decode(std::string_view utf8);
std::string encode(const std::u32string& cps);
void resetFonts();
}  // namespace text

class Label : public Node, public Dumpable {
public:
    // Null plus a log line when the font is not found.
    static Label* ttf(const std::string& text, const std::string& font, float size);
    static Label* bitmap(const std::string& font, const std::string& text);

    Label();
    const char* typeName() const override { return "Label"; }

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const std::string& font() const { return font_; }
    float fontSize() const { return fontSize_; }
    bool isBitmap() const { return bool(bitmap_); }
    Colour colour() const { return colour_; }
    void setColour(Colour c) { colour_ = c; }
    HAlign alignment() const { return align_; }
    void setAlignment(HAlign a) { align_ = a; }

    void dumpFields(DumpFields& out) const override { out.text = text_; }

private:
    void measure();
    std::string text_;
    std::string font_;
    float fontSize_ = 0;
    std::shared_ptr<const text::BitmapFont> bitmap_;
    Colour colour_;
    HAlign align_ = HAlign::Left;
};

}  // namespace engine
