#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Sprite.h"
#include "tower/views/BuildingViewPool.h"

// A short text drawn as one pooled glyph sprite per byte, in the floor-number batch for the
// "floornum" font and in the top batch otherwise.
class BatchFloorTxt : public engine::Object {
public:
    static constexpr const char* FONT_NAME_TIMER = "timer";
    static constexpr const char* FONT_NAME_FLOOR_NUM = "floornum";
    enum enum_BatchFloorTxtAnchor : int { ANCHOR_LEFT = 0, ANCHOR_CENTRE = 1, ANCHOR_RIGHT = 2 };

    static BatchFloorTxt* create(const std::string& font, BuildingViewPool::enum_ViewLayer layer) {
        return engine::create<BatchFloorTxt>(font, layer);
    }
    BatchFloorTxt(std::string font, BuildingViewPool::enum_ViewLayer layer);
    ~BatchFloorTxt() override;
    const char* typeName() const override { return "BatchFloorTxt"; }

    virtual bool init() { return true; }
    virtual void setString(const std::string& text);
    virtual void setFontName(const std::string& font);
    virtual void setAnchorPos(enum_BatchFloorTxtAnchor anchor);
    virtual void setPos(float x, float y);
    virtual void setVisible(bool visible);
    virtual void setEnable(bool on);
    virtual void removeTxtView();
    virtual void updateTxtPos();

    const std::string& getString() const { return _text; }
    const std::vector<engine::Sprite*>& getGlyphs() const { return _glyphs; }
    float getWidth() const { return _width; }
    bool isEnabled() const { return _enabled; }
    engine::Vec2 getPos() const { return {_x, _y}; }

private:
    std::string _font;
    std::string _text;
    std::vector<engine::Sprite*> _glyphs;
    // The byte each glyph shows, which files it when given back.
    std::vector<char> _glyphChars;
    bool _enabled = false;
    enum_BatchFloorTxtAnchor _anchor = ANCHOR_CENTRE;
    float _x = 0;
    float _y = 0;
    float _width = 0;
    BuildingViewPool::enum_ViewLayer _layer;
    bool _numLayer = false;
};

// A countdown in the "timer" font that rebuilds its glyphs only when the value changes.
class BatchFloorTimerView : public engine::Object {
public:
    static BatchFloorTimerView* create() { return engine::create<BatchFloorTimerView>(); }
    ~BatchFloorTimerView() override;
    const char* typeName() const override { return "BatchFloorTimerView"; }

    virtual bool init();
    virtual void setEnable(bool on);
    virtual void setVal(long seconds);
    virtual void setPos(float x, float y);

    BatchFloorTxt* getText() const { return _text; }

private:
    std::int64_t _lastVal = 0;
    BatchFloorTxt* _text = nullptr;
};

// A progress bar from a pooled bar and background, showing the left part of the bar picture.
class BatchFloorProgress : public engine::Object {
public:
    static BatchFloorProgress* create(int kind) { return engine::create<BatchFloorProgress>(kind); }
    explicit BatchFloorProgress(int kind) : _kind(kind) {}
    ~BatchFloorProgress() override;
    const char* typeName() const override { return "BatchFloorProgress"; }

    virtual bool init() { return true; }
    virtual void setPositionX(float x);
    virtual void setPositionY(float y);
    virtual void setEnable(bool on);
    virtual void setPercent(float percent);
    virtual void showView();
    virtual void removeView();

    float getPercent() const { return _percent; }
    bool isEnabled() const { return _enabled; }
    engine::Sprite* getBar() const { return _bar; }
    engine::Sprite* getBg() const { return _bg; }

private:
    int _kind;
    bool _enabled = false;
    float _x = 0;
    float _y = 0;
    float _percent = 100;
    engine::Rect _fullRect;
    engine::Sprite* _bar = nullptr;
    engine::Sprite* _bg = nullptr;
};
