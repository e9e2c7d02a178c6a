#include "tower/views/BuildingViewPool.h"

#include <cstdio>

namespace {

std::string formatted(const char* format, long value)
{
    char text[128] = {0};
    std::snprintf(text, sizeof text, format, value);
    return text;
}

constexpr engine::Vec2 kBottomLeft{0.0f, 0.0f};
constexpr engine::Vec2 kMiddleLeft{0.0f, 0.5f};
constexpr engine::Vec2 kCentre{0.5f, 0.5f};

}  // namespace

BuildingViewPool* BuildingViewPool::getInstance()
{
    if (!s_instance) s_instance = new BuildingViewPool();
    return s_instance;
}

void BuildingViewPool::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BuildingViewPool::~BuildingViewPool()
{
    for (engine::Sprite* sprite : _created) sprite->release();
    for (engine::SpriteBatch* batch : {_bottomBatch, _topBatch, _numBatch})
        if (batch) batch->release();
}

void BuildingViewPool::init()
{
    if (_initialised) return;
    _initialised = true;
    _bottomBatch = engine::SpriteBatch::create(kBottomSheet, 1);
    _topBatch = engine::SpriteBatch::create(kTopSheet, 1);
    _numBatch = engine::SpriteBatch::create(kNumSheet, 1);
    for (engine::SpriteBatch* batch : {_bottomBatch, _topBatch, _numBatch})
        if (batch) batch->retain();
    engine::Sprite* shaft = getElevatorBgImg();
    if (shaft) {
        const engine::Size size = shaft->contentSize();
        // Neighbouring floors overlap by one point.
        _floorSize = {size.width, size.height - 1};
    }
    disposeElevatorBgImg(shaft);
    disposeFloorBarImg(getFloorBarImg(1));
}

engine::Sprite* BuildingViewPool::make(const std::string& frame, engine::Vec2 anchor)
{
    engine::Sprite* sprite = engine::Sprite::fromFrame(frame);
    if (!sprite) return nullptr;
    sprite->setAnchor(anchor);
    sprite->retain();
    _created.push_back(sprite);
    return sprite;
}

engine::Sprite* BuildingViewPool::take(FreeList& list, const std::string& frame, engine::Vec2 anchor,
                                       engine::SpriteBatch* batch, int z)
{
    engine::Sprite* sprite = nullptr;
    if (!list.empty()) {
        sprite = list.back();
        list.pop_back();
    } else {
        sprite = make(frame, anchor);
    }
    if (sprite && batch) batch->addChild(sprite, z);
    return sprite;
}

engine::Sprite* BuildingViewPool::take(FreeMap& map, int kind, const std::string& frame, engine::Vec2 anchor,
                                       engine::SpriteBatch* batch, int z)
{
    engine::Sprite* sprite = nullptr;
    if (auto it = map.find(kind); it != map.end()) {
        sprite = it->second;
        map.erase(it);
    } else {
        sprite = make(frame, anchor);
        if (sprite) sprite->setTag(kind);
    }
    if (sprite && batch) batch->addChild(sprite, z);
    return sprite;
}

void BuildingViewPool::giveBack(FreeList& list, engine::Sprite* sprite)
{
    if (!sprite) return;
    list.push_back(sprite);
    sprite->removeFromParent(false);
}

void BuildingViewPool::giveBack(FreeMap& map, engine::Sprite* sprite)
{
    if (!sprite) return;
    map.emplace(sprite->tag(), sprite);
    sprite->removeFromParent(false);
}

engine::Sprite* BuildingViewPool::getElevatorBgImg()
{
    const bool fresh = _freeElevatorBg.empty();
    engine::Sprite* sprite = take(_freeElevatorBg, "elevator_bg.png", kBottomLeft, _bottomBatch, LAYER_ELEVATOR_BG);
    if (fresh && sprite && sprite->texture()) sprite->texture()->setAliased(true);
    return sprite;
}

void BuildingViewPool::disposeElevatorBgImg(engine::Sprite* sprite) { giveBack(_freeElevatorBg, sprite); }

engine::Sprite* BuildingViewPool::getFloorNormalBgImg()
{
    return take(_freeNormalBg, "floor_normal.png", kBottomLeft, _bottomBatch, LAYER_FLOOR_NORMAL_BG);
}

void BuildingViewPool::disposeFloorNormalBgImg(engine::Sprite* sprite) { giveBack(_freeNormalBg, sprite); }

engine::Sprite* BuildingViewPool::getFloorBarImg(int kind)
{
    return take(_freeFloorBars, kind, formatted("floor_bar_%ld.png", kind), kMiddleLeft, _topBatch, LAYER_FLOOR_BAR);
}

void BuildingViewPool::disposeFloorBarImg(engine::Sprite* sprite) { giveBack(_freeFloorBars, sprite); }

engine::Sprite* BuildingViewPool::getProgressBar(int kind)
{
    return take(_freeProgressBars, kind, formatted("progress_bar_%ld.png", kind), kMiddleLeft, _topBatch,
                LAYER_PROGRESS_BAR);
}

void BuildingViewPool::disposeProgressBar(engine::Sprite* sprite) { giveBack(_freeProgressBars, sprite); }

engine::Sprite* BuildingViewPool::getProgressBg(int kind)
{
    return take(_freeProgressBgs, kind, formatted("progress_bg_%ld.png", kind), kMiddleLeft, _topBatch,
                LAYER_PROGRESS_BG);
}

void BuildingViewPool::disposeProgressBg(engine::Sprite* sprite) { giveBack(_freeProgressBgs, sprite); }

engine::Sprite* BuildingViewPool::getDreamJobFlag(int kind)
{
    if (kind != 1 && kind != 2) return nullptr;
    return take(_freeDreamJobFlags, kind, formatted("dream_job_flag_%ld.png", kind), kMiddleLeft, _topBatch,
                LAYER_DREAM_JOB);
}

void BuildingViewPool::disposeDreamJobFlag(engine::Sprite* sprite) { giveBack(_freeDreamJobFlags, sprite); }

engine::Sprite* BuildingViewPool::getShopIdelIcon()
{
    return take(_freeShopIdel, "shop_idel_icon.png", kCentre, _topBatch, LAYER_SHOP_IDEL);
}

void BuildingViewPool::disposeShopIdelIcon(engine::Sprite* sprite) { giveBack(_freeShopIdel, sprite); }

engine::Sprite* BuildingViewPool::getShopSellFinishIcon()
{
    return take(_freeSellFinish, "shop_sell_finish_icon.png", kCentre, _topBatch, LAYER_SELL_FINISH);
}

void BuildingViewPool::disposeShopSellFinishIcon(engine::Sprite* sprite) { giveBack(_freeSellFinish, sprite); }

engine::Sprite* BuildingViewPool::getShopCloseView()
{
    return take(_freeShopClose, "shop_close_view.png", kBottomLeft, _topBatch, LAYER_SHOP_CLOSE);
}

void BuildingViewPool::disposeShopCloseView(engine::Sprite* sprite) { giveBack(_freeShopClose, sprite); }

engine::Sprite* BuildingViewPool::getUnactivatedView()
{
    return take(_freeUnactivated, "shop_open_ready.png", kBottomLeft, _topBatch, LAYER_UNACTIVATED);
}

void BuildingViewPool::disposeUnactivatedView(engine::Sprite* sprite) { giveBack(_freeUnactivated, sprite); }

engine::Sprite* BuildingViewPool::takeGlyph(const std::string& frame, engine::SpriteBatch* batch, int z,
                                            bool antiAliased)
{
    engine::Sprite* sprite = nullptr;
    if (auto it = _freeGlyphs.find(frame); it != _freeGlyphs.end()) {
        sprite = it->second;
        _freeGlyphs.erase(it);
    } else {
        sprite = make(frame, kMiddleLeft);
        if (!sprite) return nullptr;
        sprite->setName(frame);
        if (antiAliased && sprite->texture()) sprite->texture()->setAliased(false);
    }
    if (batch) batch->addChild(sprite, z);
    return sprite;
}

void BuildingViewPool::giveBackGlyph(engine::Sprite* sprite)
{
    if (!sprite) return;
    _freeGlyphs.emplace(sprite->name(), sprite);
    sprite->removeFromParent(false);
}

engine::Sprite* BuildingViewPool::getBottomTxtSprite(const std::string& frame, enum_ViewLayer layer)
{
    return takeGlyph(frame, _numBatch, layer, true);
}

void BuildingViewPool::disposeBottomTxtSprite(engine::Sprite* sprite) { giveBackGlyph(sprite); }

engine::Sprite* BuildingViewPool::getTopTxtSprite(const std::string& frame, enum_ViewLayer layer)
{
    return takeGlyph(frame, _topBatch, layer, false);
}

void BuildingViewPool::disposeTopTxtSprite(engine::Sprite* sprite) { giveBackGlyph(sprite); }

engine::Sprite* BuildingViewPool::getFloorNameImg(unsigned long id)
{
    engine::Sprite* sprite = engine::Sprite::fromFrame(formatted("floor_name_%ld.png", static_cast<long>(id)));
    if (!sprite) return nullptr;
    sprite->setAnchor(kMiddleLeft);
    sprite->setTag(static_cast<int>(id));
    if (_topBatch) _topBatch->addChild(sprite, LAYER_FLOOR_NAME);
    return sprite;
}

engine::Sprite* BuildingViewPool::getFloorBatchImg(unsigned long id)
{
    engine::Sprite* sprite = engine::Sprite::fromFrame(formatted("floor_%ld.png", static_cast<long>(id)));
    if (!sprite) return nullptr;
    sprite->setAnchor(kBottomLeft);
    if (_bottomBatch) _bottomBatch->addChild(sprite, LAYER_FLOOR_IMG);
    return sprite;
}

std::string BuildingViewPool::floorImgPath(unsigned long id)
{
    return formatted("floors/floor_%ld.png", static_cast<long>(id));
}

std::uint64_t BuildingViewPool::getFloorImg(unsigned long id, const std::function<void(engine::Texture*)>& callback)
{
    return engine::Textures::instance().loadAsync(floorImgPath(id), callback);
}

void BuildingViewPool::disposeFloorImg(unsigned long id) { engine::Textures::instance().remove(floorImgPath(id)); }

void BuildingViewPool::unbindImageAsync(std::uint64_t load) { engine::Textures::instance().cancelAsyncWait(load); }
