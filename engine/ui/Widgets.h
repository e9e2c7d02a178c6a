/*
 * Declares the stock widgets, each a Widget with its own data; those that show a picture also
 * inherit ImageHolder. Every kind overrides createBlank() and copyFrom(), so clone() through a
 * Widget pointer gives the same kind with its fields. CheckBox and TextField act on a tap through
 * onClicked(), which Widget runs before the click handler. The classes hold state and sizes; no
 * drawing is done here.
 */
#pragma once

#include <memory>
#include <string>

#include "engine/Label.h"
#include "engine/Textures.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A picture holder; size = the picture's unless given (a scale-9 one keeps its size).
class ImageHolder {
public:
    // The name last asked for, whether or not it was found.
    const std::string& image() const { return image_; }
    bool isScale9() const { return scale9_; }

protected:
    // Loads the file (or a sheet frame of that name); false when neither is found.
    bool loadImage(Node* self, const std::string& file, bool resize);
    std::string image_;
    // Null when the picture is a sheet frame, was not found or was cleared, so a null texture does
    // not mean that no picture was set. Clones share it.
    Retained<Texture> texture_;
    // Read by loadImage() at the time of the call; switching it later does not bring back a size
    // that a picture has replaced.
    bool scale9_ = false;
};

// Unlike the other widgets here, it sets no anchor of its own, and it takes no touches until
// setTouchEnabled(true).
class Panel : public Widget, public ImageHolder {
public:
    static Panel* create();
    const char* typeName() const override { return "Panel"; }
    bool setImage(const std::string& file);
    // Call before setImage() to keep a size already given; otherwise the picture's size overwrites
    // it.
    void setScale9(bool on) { scale9_ = on; }
    // Also limits touches: Widget::clipsTouches() returns this flag, so children are not hit
    // outside the panel's rect.
    void setClipping(bool on) { clipping_ = on; }
    bool isClipping() const { return clipping_; }
    void dumpFields(DumpFields& out) const override;

protected:
    Widget* createBlank() const override { return create(); }
    void copyFrom(const Widget& source) override;
};

class Image : public Widget, public ImageHolder {
public:
    static Image* create(const std::string& file = "");
    // Anchored at its centre from the start; a clone then takes the source's anchor in
    // Widget::copyFrom().
    Image() { setAnchor({0.5F, 0.5F}); }
    const char* typeName() const override { return "Image"; }
    bool setImage(const std::string& file);
    void setScale9(bool on) { scale9_ = on; }
    void dumpFields(DumpFields& out) const override;

protected:
    Widget* createBlank() const override { return create(); }
    void copyFrom(const Widget& source) override;
};

// Title text shared by buttons and text widgets.
struct TextStyle {
    std::string font;
    float fontSize = 20;
    // Not carried over by clone(): the copyFrom() overrides put the default back.
    Colour colour;
    HAlign align = HAlign::Left;
};

// Touch-enabled from construction, so it claims touches without further setup. The normal picture
// is the one in ImageHolder and the only one that sets the size.
class Button : public Widget, public ImageHolder {
public:
    static Button* create(const std::string& normal = "", const std::string& pressed = "",
                          const std::string& disabled = "");
    Button();
    const char* typeName() const override { return "Button"; }
    bool setNormalImage(const std::string& file);
    // Stores the name without a lookup, so a missing file is not reported here.
    void setPressedImage(const std::string& file) { pressedImage_ = file; }
    void setDisabledImage(const std::string& file) { disabledImage_ = file; }
    const std::string& pressedImage() const { return pressedImage_; }
    const std::string& disabledImage() const { return disabledImage_; }
    void setTitle(const std::string& text) { title_ = text; }
    const std::string& title() const { return title_; }
    // Open to direct changes; the title and its style never alter the button's size.
    TextStyle& titleStyle() { return style_; }
    const TextStyle& titleStyle() const { return style_; }
    void setZoomOnPress(bool on) { zoomOnPress_ = on; }
    bool zoomOnPress() const { return zoomOnPress_; }
    // Held with zoom on; the scale itself is unchanged.
    bool isZoomed() const { return zoomOnPress_ && isPressed(); }
    void dumpFields(DumpFields& out) const override;

protected:
    Widget* createBlank() const override { return create(); }
    void copyFrom(const Widget& source) override;

private:
    std::string pressedImage_, disabledImage_, title_;
    TextStyle style_;
    bool zoomOnPress_ = false;
};

// TTF text; off the fixed-size flag its size follows the text.
class Text : public Widget {
public:
    static Text* create(const std::string& text = "", const std::string& font = "", float size = 20);
    // Starts with zero-length text and is not measured until create() or a setter does it.
    Text() { setAnchor({0.5F, 0.5F}); }
    const char* typeName() const override { return "Text"; }
    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    // measure() in this class uses only the text and the font size, so a new font name needs no
    // new measuring.
    void setFont(const std::string& font) { style_.font = font; }
    const std::string& font() const { return style_.font; }
    void setFontSize(float size);
    float fontSize() const { return style_.fontSize; }
    void setTextColour(Colour c) { style_.colour = c; }
    Colour textColour() const { return style_.colour; }
    void setAlignment(HAlign a) { style_.align = a; }
    HAlign alignment() const { return style_.align; }
    // Either value goes through measure(), which does nothing while the flag is on. Turn it on
    // before setContentSize(), or the next setText() overwrites the size given.
    void setFixedSize(bool on);
    bool isFixedSize() const { return fixedSize_; }
    void dumpFields(DumpFields& out) const override { out.text = text_; }

protected:
    Widget* createBlank() const override { return create(); }
    void copyFrom(const Widget& source) override;
    // Virtual so that the setters inherited by BitmapText measure with the bitmap font. A new
    // setter that changes the text or its size must call it.
    virtual void measure();
    std::string text_;
    TextStyle style_;
    bool fixedSize_ = false;
};

// Text in a bitmap font file.
class BitmapText : public Text {
public:
    static BitmapText* create(const std::string& text = "", const std::string& font = "");
    const char* typeName() const override { return "BitmapText"; }
    // False (logged) when the font is missing or broken.
    bool setBitmapFont(const std::string& font);

protected:
    Widget* createBlank() const override { return create(); }
    void copyFrom(const Widget& source) override;
    void measure() override;

private:
    // Null until setBitmapFont() succeeds, and the text then measures as zero. The font is const,
    // so clones can share it without affecting each other.
    std::shared_ptr<const text::BitmapFont> bitmap_;
};

class LoadingBar : public Widget, public ImageHolder {
public:
    enum class Direction { Left = 0, Right = 1 };
    static LoadingBar* create(const std::string& file = "", float percent = 100);
    LoadingBar() { setAnchor({0.5F, 0.5F}); }
    const char* typeName() const override { return "LoadingBar"; }
    bool setImage(const std::string& file);
    // Clamped to 0..100.
    void setPercent(float percent);
    // A percentage, not a fraction: half full is 50.
    float percent() const { return percent_; }
    void setDirection(Direction d) { direction_ = d; }
    Direction direction() const { return direction_; }
    void dumpFields(DumpFields& out) const override;

protected:
    Widget* createBlank() const override { return create(); }
    void copyFrom(const Widget& source) override;

private:
    float percent_ = 100;
    // Stored and cloned only; it changes neither the percentage nor the widget's size.
    Direction direction_ = Direction::Left;
};

// Toggles when a touch ends inside it; a touch that ends outside is cancelled and leaves the state
// as it was.
class CheckBox : public Widget, public ImageHolder {
public:
    // Selected is 0, so the event number is the opposite of isSelected() and must not be read as a
    // bool.
    enum Event { Selected = 0, Unselected = 1 };
    static CheckBox* create(const std::string& file = "");
    CheckBox();
    const char* typeName() const override { return "CheckBox"; }
    bool setImage(const std::string& file);
    // Sends nothing.
    void setSelected(bool on) { selected_ = on; }
    bool isSelected() const { return selected_; }
    void dumpFields(DumpFields& out) const override;

protected:
    Widget* createBlank() const override { return create(); }
    void copyFrom(const Widget& source) override;
    void onClicked() override;

private:
    bool selected_ = false;
};

// At most one field is recorded as open at a time, and opening another closes it. No method
// derives a size from the text, so the owner must set a content size for taps to land on the
// field.
class TextField : public Widget {
public:
    // Attach and Detach follow the keyboard; Insert and Delete come from insertText() and
    // deleteBackward() after the text has changed.
    enum Event { Attach = 0, Detach = 1, Insert = 2, Delete = 3 };
    static TextField* create(const std::string& placeholder = "", const std::string& font = "", float size = 20);
    TextField();
    ~TextField() override;
    const char* typeName() const override { return "TextField"; }
    // Replaces the text without an event and without applying the limit, so it can leave more
    // characters than maxLength(). insertText() then adds nothing until enough are deleted.
    void setText(const std::string& text) { text_ = text; }
    const std::string& text() const { return text_; }
    void setPlaceholder(const std::string& p) { placeholder_ = p; }
    const std::string& placeholder() const { return placeholder_; }
    // In characters; 0 = no limit.
    void setMaxLength(int n) { maxLength_ = n < 0 ? 0 : n; }
    int maxLength() const { return maxLength_; }
    TextStyle& style() { return style_; }
    const TextStyle& style() const { return style_; }
    void openKeyboard();
    void closeKeyboard();
    bool isKeyboardOpen() const;
    // Typing into the open field: appends up to the limit, sends Insert; false when nothing fits.
    bool insertText(const std::string& text);
    // Removes the last character and sends Delete; on empty text returns false and sends nothing.
    bool deleteBackward();
    // The field whose keyboard is open, or null.
    static TextField* focused();
    void dumpFields(DumpFields& out) const override { out.text = text_; }

protected:
    Widget* createBlank() const override { return create(); }
    void copyFrom(const Widget& source) override;
    // A tap on the field that is already open changes nothing, though the click handler still
    // runs.
    void onClicked() override { openKeyboard(); }

private:
    std::string text_, placeholder_;
    int maxLength_ = 0;
    TextStyle style_;
};

}  // namespace engine::ui
