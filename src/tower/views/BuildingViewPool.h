#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Sprite.h"
#include "engine/Textures.h"

// The tower's three shared sprite batches and the free lists of the small sprites that floors
// show while on screen. Pooled sprites are referenced by the pool for the whole process, so a warm
// pool lets a tall tower scroll without creating any.
class BuildingViewPool {
public:
    enum enum_ViewLayer : int {
        LAYER_FLOOR_NORMAL_BG = 20000,
        LAYER_FLOOR_IMG = 30000,
        LAYER_SHOP_CLOSE = 60000,
        LAYER_UNACTIVATED = 70000,
        LAYER_ELEVATOR_BG = 80000,
        LAYER_FLOOR_NUM = 90000,
        LAYER_FLOOR_BAR = 100000,
        LAYER_PROGRESS_BG = 101000,
        LAYER_PROGRESS_BAR = 102000,
        LAYER_FLOOR_NAME = 110000,
        LAYER_DREAM_JOB = 111000,
        LAYER_TIMER = 130000,
        LAYER_SHOP_IDEL = 140000,
        LAYER_SELL_FINISH = 150000,
    };

    static constexpr const char* kBottomSheet = "floors/floor_bottom_batch.pvr.ccz";
    static constexpr const char* kTopSheet = "floors/floor_top_batch.pvr.ccz";
    static constexpr const char* kNumSheet = "floors/floor_num_batch.pvr.ccz";

    static BuildingViewPool* getInstance();
    // Lets go of the pool and everything it holds (tests; the game keeps it for the process).
    static void destroyInstance();
    virtual ~BuildingViewPool();

    void init();
    void dispose() {}
    bool isInitialised() const { return _initialised; }

    engine::SpriteBatch* getBottomBatchNode() const { return _bottomBatch; }
    engine::SpriteBatch* getTopBatchNode() const { return _topBatch; }
    engine::SpriteBatch* getFloorNumBatchNode() const { return _numBatch; }
    engine::Size getFloorSize() const { return _floorSize; }

    engine::Sprite* getElevatorBgImg();
    void disposeElevatorBgImg(engine::Sprite* sprite);
    engine::Sprite* getFloorNormalBgImg();
    void disposeFloorNormalBgImg(engine::Sprite* sprite);
    engine::Sprite* getFloorBarImg(int kind);
    void disposeFloorBarImg(engine::Sprite* sprite);
    engine::Sprite* getProgressBar(int kind);
    void disposeProgressBar(engine::Sprite* sprite);
    engine::Sprite* getProgressBg(int kind);
    void disposeProgressBg(engine::Sprite* sprite);
    // Kinds 1 and 2 only; null otherwise.
    engine::Sprite* getDreamJobFlag(int kind);
    void disposeDreamJobFlag(engine::Sprite* sprite);
    engine::Sprite* getShopIdelIcon();
    void disposeShopIdelIcon(engine::Sprite* sprite);
    engine::Sprite* getShopSellFinishIcon();
    void disposeShopSellFinishIcon(engine::Sprite* sprite);
    engine::Sprite* getShopCloseView();
    void disposeShopCloseView(engine::Sprite* sprite);
    engine::Sprite* getUnactivatedView();
    void disposeUnactivatedView(engine::Sprite* sprite);
    // Glyphs of the floor-number batch and of the top batch.
    engine::Sprite* getBottomTxtSprite(const std::string& frame, enum_ViewLayer layer);
    void disposeBottomTxtSprite(engine::Sprite* sprite);
    engine::Sprite* getTopTxtSprite(const std::string& frame, enum_ViewLayer layer);
    void disposeTopTxtSprite(engine::Sprite* sprite);

    // Not pooled: the caller removes them from their batch.
    engine::Sprite* getFloorNameImg(unsigned long id);
    engine::Sprite* getFloorBatchImg(unsigned long id);

    // Floor pictures as textures of their own, loaded while the floor is on screen. getFloorImg
    // returns the load's id; unbindImageAsync drops that one load's call-back, so other floors of
    // the same design keep theirs.
    std::uint64_t getFloorImg(unsigned long id, const std::function<void(engine::Texture*)>& callback);
    void disposeFloorImg(unsigned long id);
    void unbindImageAsync(std::uint64_t load);
    static std::string floorImgPath(unsigned long id);

    // Sprites the pool has made so far, in batches or free lists (the pool's whole footprint).
    std::size_t createdCount() const { return _created.size(); }
    std::size_t freeGlyphCount(const std::string& frame) const { return _freeGlyphs.count(frame); }

private:
    BuildingViewPool() = default;
    static inline BuildingViewPool* s_instance = nullptr;

    using FreeList = std::vector<engine::Sprite*>;
    using FreeMap = std::multimap<int, engine::Sprite*>;

    engine::Sprite* make(const std::string& frame, engine::Vec2 anchor);
    engine::Sprite* take(FreeList& list, const std::string& frame, engine::Vec2 anchor, engine::SpriteBatch* batch,
                         int z);
    engine::Sprite* take(FreeMap& map, int kind, const std::string& frame, engine::Vec2 anchor,
                         engine::SpriteBatch* batch, int z);
    static void giveBack(FreeList& list, engine::Sprite* sprite);
    static void giveBack(FreeMap& map, engine::Sprite* sprite);
    engine::Sprite* takeGlyph(const std::string& frame, engine::SpriteBatch* batch, int z, bool antiAliased);
    void giveBackGlyph(engine::Sprite* sprite);

    engine::SpriteBatch* _bottomBatch = nullptr;
    engine::SpriteBatch* _topBatch = nullptr;
    engine::SpriteBatch* _numBatch = nullptr;
    FreeList _freeElevatorBg;
    FreeList _freeNormalBg;
    FreeMap _freeFloorBars;
    FreeMap _freeProgressBars;
    FreeMap _freeProgressBgs;
    std::multimap<std::string, engine::Sprite*> _freeGlyphs;
    FreeMap _freeDreamJobFlags;
    FreeList _freeShopIdel;
    FreeList _freeSellFinish;
    FreeList _freeShopClose;
    FreeList _freeUnactivated;
    engine::Size _floorSize;
    bool _initialised = false;
    // One reference on every pooled sprite ever made.
    std::vector<engine::Sprite*> _created;
};
