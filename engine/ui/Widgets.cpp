/*
 * Builds the stock widget kinds: panels, images, buttons, texts, loading bars, check boxes and
 * text fields. The kinds with a picture pass its name through one loader, which keeps the name,
 * holds the texture and may resize the node, while the text kinds size themselves by measuring
 * their string. For cloning, a kind's copyFrom takes over its own fields first and then hands on
 * to its base class. Text fields share a single focus pointer, so at most one of them has the
 * keyboard open at a time.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>

#include "engine/Files.h"
#include "engine/Hooks.h"
#include "engine/Log.h"
#include "engine/SpriteFrames.h"

namespace engine::ui {

// The name is stored and the old texture dropped before the lookup, so a failed load leaves the
// new name with no texture and the size as it was. An empty name clears the picture and counts as
// success. A file is tried before a sprite frame of the same name.
bool ImageHolder::loadImage(Node* self, const std::string& file, bool resize) {
    image_ = file;
    texture_.reset();
    if (file.empty()) return true;
    Size size;
    // Resolved once: the texture cache is keyed by the full path the name resolves to, which a new
    // texture keeps as its own.
    if (std::string path = Files::instance().fullPath(file); !path.empty()) {
        Texture* t = Textures::instance().loadResolved(std::move(path));
        if (!t) return false;
        texture_.reset(t);
        size = t->size();
    } else if (const SpriteFrame* f = SpriteFrames::instance().find(file)) {
        // A sprite frame supplies only its size here; texture_ stays null and image_ alone names
        // the picture.
        size = f->sourceSize;
    } else {
        logTag(LogLevel::Warn, "engine", "widget picture not found: %s", file.c_str());
        return false;
    }
    // A scale9 widget keeps a size it already has: at 200x50 it stays so when a 32x32 picture
    // arrives, but at 0x0 it becomes 32x32. Without scale9 the node takes the picture's size on
    // each load.
    if (resize && (!scale9_ || self->contentSize() == Size{})) self->setContentSize(size);
    return true;
}

Panel* Panel::create() { return engine::create<Panel>(); }

bool Panel::setImage(const std::string& file) { return loadImage(this, file, true); }

// The cast is unchecked, so source must be a Panel. Fields are assigned directly instead of
// through setImage, which would look the file up again and could resize the node.
void Panel::copyFrom(const Widget& source) {
    auto& s = static_cast<const Panel&>(source);
    scale9_ = s.scale9_;
    image_ = s.image_;
    texture_ = s.texture_;
    Widget::copyFrom(source);
}

void Panel::dumpFields(DumpFields& out) const {
    if (!image_.empty()) out.image = image_;
}

Image* Image::create(const std::string& file) {
    auto* i = engine::create<Image>();
    if (!file.empty()) i->setImage(file);
    return i;
}

bool Image::setImage(const std::string& file) { return loadImage(this, file, true); }

void Image::copyFrom(const Widget& source) {
    auto& s = static_cast<const Image&>(source);
    scale9_ = s.scale9_;
    image_ = s.image_;
    texture_ = s.texture_;
    Widget::copyFrom(source);
}

void Image::dumpFields(DumpFields& out) const {
    if (!image_.empty()) out.image = image_;
}

Button::Button() {
    setAnchor({0.5f, 0.5f});
    setTouchEnabled(true);
}

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    auto* b = engine::create<Button>();
    if (!normal.empty()) b->setNormalImage(normal);
    // Only the normal picture is loaded and sets the size; these two are kept as names.
    b->pressedImage_ = pressed;
    b->disabledImage_ = disabled;
    return b;
}

bool Button::setNormalImage(const std::string& file) { return loadImage(this, file, true); }

void Button::copyFrom(const Widget& source) {
    auto& s = static_cast<const Button&>(source);
    image_ = s.image_;
    texture_ = s.texture_;
    pressedImage_ = s.pressedImage_;
    disabledImage_ = s.disabledImage_;
    title_ = s.title_;
    style_ = s.style_;
    // The font settings carry over, but a tinted source still gives a copy in the default colour.
    style_.colour = Colour{};
    zoomOnPress_ = s.zoomOnPress_;
    Widget::copyFrom(source);
}

void Button::dumpFields(DumpFields& out) const {
    if (!title_.empty()) out.text = title_;
    if (!image_.empty()) out.image = image_;
}

Text* Text::create(const std::string& text, const std::string& font, float size) {
    auto* t = engine::create<Text>();
    // Font and size go in before setText, because that call measures with them.
    t->style_.font = font;
    t->style_.fontSize = size;
    t->setText(text);
    return t;
}

void Text::setText(const std::string& text) {
    text_ = text;
    measure();
}

void Text::setFontSize(float size) {
    style_.fontSize = size;
    measure();
}

void Text::setFixedSize(bool on) {
    fixedSize_ = on;
    measure();
}

// A fixed-size text keeps its content size whatever the string; switching that off measures again
// at once. The font's name takes no part in the result.
void Text::measure() {
    if (!fixedSize_) setContentSize(text::ttfSize(text_, style_.fontSize));
}

void Text::copyFrom(const Widget& source) {
    auto& s = static_cast<const Text&>(source);
    text_ = s.text_;
    style_ = s.style_;
    style_.colour = Colour{};
    fixedSize_ = s.fixedSize_;
    Widget::copyFrom(source);
}

BitmapText* BitmapText::create(const std::string& text, const std::string& font) {
    auto* t = engine::create<BitmapText>();
    if (!font.empty()) t->setBitmapFont(font);
    t->setText(text);
    return t;
}

// When the font can't be had, its name is still kept, the result is false and, unless the size is
// fixed, the content size drops to zero.
bool BitmapText::setBitmapFont(const std::string& font) {
    style_.font = font;
    bitmap_ = text::bitmapFont(font);
    measure();
    return bool(bitmap_);
}

void BitmapText::measure() {
    if (fixedSize_) return;
    setContentSize(bitmap_ ? text::bitmapSize(text_, *bitmap_) : Size{});
}

void BitmapText::copyFrom(const Widget& source) {
    auto& s = static_cast<const BitmapText&>(source);
    bitmap_ = s.bitmap_;
    Text::copyFrom(source);
}

LoadingBar* LoadingBar::create(const std::string& file, float percent) {
    auto* l = engine::create<LoadingBar>();
    if (!file.empty()) l->setImage(file);
    l->setPercent(percent);
    return l;
}

bool LoadingBar::setImage(const std::string& file) { return loadImage(this, file, true); }

// Clamps to 0..100: -5 gives 0 and 130 gives 100. The test is negated because NaN fails every
// comparison, so p < 0 would let it through.
void LoadingBar::setPercent(float p) {
    if (!(p >= 0)) p = 0;  // NaN too
    percent_ = std::min(p, 100.0f);
}

void LoadingBar::copyFrom(const Widget& source) {
    auto& s = static_cast<const LoadingBar&>(source);
    image_ = s.image_;
    texture_ = s.texture_;
    percent_ = s.percent_;
    direction_ = s.direction_;
    Widget::copyFrom(source);
}

void LoadingBar::dumpFields(DumpFields& out) const {
    out.percent = percent_;
    if (!image_.empty()) out.image = image_;
}

CheckBox::CheckBox() {
    setAnchor({0.5f, 0.5f});
    setTouchEnabled(true);
}

CheckBox* CheckBox::create(const std::string& file) {
    auto* c = engine::create<CheckBox>();
    if (!file.empty()) c->setImage(file);
    return c;
}

bool CheckBox::setImage(const std::string& file) { return loadImage(this, file, true); }

// The state flips before the event goes out, so a handler already sees the new value.
void CheckBox::onClicked() {
    selected_ = !selected_;
    sendEvent(selected_ ? Selected : Unselected);
}

void CheckBox::copyFrom(const Widget& source) {
    auto& s = static_cast<const CheckBox&>(source);
    image_ = s.image_;
    texture_ = s.texture_;
    selected_ = s.selected_;
    Widget::copyFrom(source);
}

void CheckBox::dumpFields(DumpFields& out) const {
    if (!image_.empty()) out.image = image_;
}

namespace {
// The initialiser runs on the first call only, which registers the reset hook once.
TextField*& focusedField() {
    static TextField* f = [] {
        detail::addResetHook([] { focusedField() = nullptr; });
        return static_cast<TextField*>(nullptr);
    }();
    return f;
}
}  // namespace

TextField::TextField() {
    setAnchor({0.5f, 0.5f});
    setTouchEnabled(true);
}

// The focus pointer doesn't own the field, so it must be cleared here or focused() would return a
// destroyed object. No Detach is sent on this path.
TextField::~TextField() {
    if (focusedField() == this) focusedField() = nullptr;
}

TextField* TextField::create(const std::string& placeholder, const std::string& font, float size) {
    auto* t = engine::create<TextField>();
    t->placeholder_ = placeholder;
    t->style_.font = font;
    t->style_.fontSize = size;
    return t;
}

TextField* TextField::focused() { return focusedField(); }

bool TextField::isKeyboardOpen() const { return focusedField() == this; }

// The old field closes first, so its Detach comes before this one's Attach. Opening the field that
// already has focus sends nothing.
void TextField::openKeyboard() {
    TextField* old = focusedField();
    if (old == this) return;
    if (old) old->closeKeyboard();
    focusedField() = this;
    sendEvent(Attach);
}

// Focus is cleared before the event, so a Detach handler finds isKeyboardOpen() false.
void TextField::closeKeyboard() {
    if (focusedField() != this) return;
    focusedField() = nullptr;
    sendEvent(Detach);
}

// Lengths count decoded characters, not bytes. With maxLength_ 5 and "abc" held, inserting "wxyz"
// adds only "wx"; a limit of 0 or less means none. If nothing is left to add, no event is sent.
bool TextField::insertText(const std::string& str) {
    auto have = text::decode(text_);
    auto add = text::decode(str);
    if (maxLength_ > 0) {
        // Compared before subtracting, since the unsigned difference would wrap to a huge room
        // when the text is already over the limit.
        std::size_t room = have.size() >= std::size_t(maxLength_) ? 0 : std::size_t(maxLength_) - have.size();
        if (add.size() > room) add.resize(room);
    }
    if (add.empty()) return false;
    text_ += text::encode(add);
    sendEvent(Insert);
    return true;
}

bool TextField::deleteBackward() {
    auto have = text::decode(text_);
    if (have.empty()) return false;
    have.pop_back();
    text_ = text::encode(have);
    sendEvent(Delete);
    return true;
}

// Text is assigned directly, so copying sends no Insert event, and keyboard focus stays with the
// source.
void TextField::copyFrom(const Widget& source) {
    auto& s = static_cast<const TextField&>(source);
    text_ = s.text_;
    placeholder_ = s.placeholder_;
    maxLength_ = s.maxLength_;
    style_ = s.style_;
    style_.colour = Colour{};
    Widget::copyFrom(source);
}

}  // namespace engine::ui
