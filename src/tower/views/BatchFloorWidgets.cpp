/*
 * Draws floor texts, timers and progress bars with sprites borrowed from BuildingViewPool, which
 * get them back when the content changes, the widget is disabled or it is destroyed. The widgets
 * keep their text, position and percentage themselves, so the sprites can be dropped and later
 * rebuilt from those values. The timer is a thin layer over a centred text. Sprites must go back
 * under the same font and layer they were taken with, and bars with their full picture restored.
 */
#include "tower/views/BatchFloorWidgets.h"

#include "framework/Utils.h"

// _numLayer is computed from the member, since the parameter has already been moved from. This
// relies on _font being declared before _numLayer in the class.
BatchFloorTxt::BatchFloorTxt(std::string font, BuildingViewPool::enum_ViewLayer layer)
    : _font(std::move(font)), _layer(layer), _numLayer(_font == FONT_NAME_FLOOR_NUM) {}

BatchFloorTxt::~BatchFloorTxt() { removeTxtView(); }

void BatchFloorTxt::setString(const std::string& text) {
    // The old glyphs are returned before new ones are fetched, so the pool can reuse them for the
    // new text.
    removeTxtView();
    if (!text.empty()) {
        BuildingViewPool::getInstance()->getTxtGlyphs(_font, _layer, _numLayer, text, _glyphs, _glyphChars);
        _width = 0;
        for (engine::Sprite* glyph : _glyphs) _width += glyph->contentSize().width;
        updateTxtPos();
    }
    _text = text;
}

// Finds the left edge from the anchor, then places the glyphs side by side by their widths. Widths
// of 10, 10 and 6 make 26: centred on x = 100 the glyphs start at 87, 97 and 107, and anchored
// right they start at 74.
void BatchFloorTxt::updateTxtPos() {
    float x = _x;
    if (_anchor == ANCHOR_RIGHT) x = _x - _width;
    else if (_anchor == ANCHOR_CENTRE) x = _x - _width / 2;
    for (engine::Sprite* glyph : _glyphs) {
        glyph->setPosition(x, _y);
        x += glyph->contentSize().width;
    }
}

void BatchFloorTxt::setPos(float x, float y) {
    _x = x;
    _y = y;
    updateTxtPos();
}

void BatchFloorTxt::setAnchorPos(enum_BatchFloorTxtAnchor anchor) {
    if (anchor == _anchor) return;
    _anchor = anchor;
    updateTxtPos();
}

void BatchFloorTxt::setEnable(bool on) {
    if (on == _enabled) return;
    // removeTxtView leaves _text alone, so enabling can rebuild the glyphs from it at the stored
    // position.
    if (on) setString(_text);
    else removeTxtView();
    _enabled = on;
}

void BatchFloorTxt::setFontName(const std::string& font) {
    if (font == _font) return;
    // Its glyphs go back as the font they show.
    removeTxtView();
    _font = font;
    setString(_text);
}

void BatchFloorTxt::setVisible(bool visible) {
    for (engine::Sprite* glyph : _glyphs) glyph->setVisible(visible);
}

void BatchFloorTxt::removeTxtView() {
    if (_glyphs.empty()) return;
    // Glyphs and their bytes are parallel lists: they go back to the pool together and must be
    // cleared together, or a later call would return the same sprites again.
    BuildingViewPool::getInstance()->disposeTxtGlyphs(_font, _layer, _numLayer, _glyphs, _glyphChars);
    _glyphs.clear();
    _glyphChars.clear();
}

BatchFloorTimerView::~BatchFloorTimerView() {
    if (_text) _text->release();
}

bool BatchFloorTimerView::init() {
    _text = BatchFloorTxt::create(BatchFloorTxt::FONT_NAME_TIMER, BuildingViewPool::LAYER_TIMER);
    if (!_text) return false;
    _text->setAnchorPos(BatchFloorTxt::ANCHOR_CENTRE);
    // The reference taken here is the one the destructor releases; it keeps the text alive as long
    // as the timer.
    _text->retain();
    return true;
}

void BatchFloorTimerView::setVal(long seconds) {
    if (seconds == _lastVal) return;
    _text->setString(Utils::timeSplit(seconds, "hms"));
    _lastVal = seconds;
}

void BatchFloorTimerView::setEnable(bool on) { _text->setEnable(on); }

void BatchFloorTimerView::setPos(float x, float y) { _text->setPos(x, y); }

BatchFloorProgress::~BatchFloorProgress() { removeView(); }

void BatchFloorProgress::setPositionX(float x) {
    _x = x;
    if (!_enabled) return;
    // x is the middle of the full bar while the sprites are placed by their left edge: with a
    // width of 80 and x = 100 they go to 60. Using the full width keeps the left edge fixed as the
    // percentage falls. While disabled, only _x is stored.
    const float left = x - _fullRect.size.width / 2;
    if (_bar) _bar->setPosition(left, _bar->position().y);
    if (_bg) _bg->setPosition(left, _bg->position().y);
}

void BatchFloorProgress::setPositionY(float y) {
    _y = y;
    if (!_enabled) return;
    if (_bar) _bar->setPosition(_bar->position().x, y);
    if (_bg) _bg->setPosition(_bg->position().x, y);
}

void BatchFloorProgress::setPercent(float percent) {
    _percent = percent;
    if (!_enabled || !_bar) return;
    engine::Rect rect = _fullRect;
    // The cut always starts from the full rect, never from the current one, so repeated calls
    // don't add up: 25 percent of a width of 80 is 20.
    rect.size.width = _fullRect.size.width * percent / 100;
    _bar->setRect(rect, _bar->isRectRotated(), rect.size);
}

void BatchFloorProgress::setEnable(bool on) {
    // The flag must be set before showView, because the setters it calls return early while the
    // widget is disabled.
    _enabled = on;
    if (on) showView();
    else removeView();
}

void BatchFloorProgress::showView() {
    if (!_bar) {
        BuildingViewPool* pool = BuildingViewPool::getInstance();
        _bar = pool->getProgressBar(_kind);
        _bg = pool->getProgressBg(_kind);
        // The full rect is read when the bar is borrowed, before setPercent cuts it and before
        // setPositionX needs its width.
        if (_bar) _fullRect = _bar->rect();
    }
    setPositionX(_x);
    setPositionY(_y);
    setPercent(_percent);
}

void BatchFloorProgress::removeView() {
    BuildingViewPool* pool = BuildingViewPool::getInstance();
    if (_bar) {
        // A bar goes back uncut, since the next borrower takes the rect it finds as the full one.
        _bar->setRect(_fullRect, _bar->isRectRotated(), _fullRect.size);
        pool->disposeProgressBar(_bar);
        _bar = nullptr;
    }
    if (_bg) {
        pool->disposeProgressBg(_bg);
        _bg = nullptr;
    }
}
