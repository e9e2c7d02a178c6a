#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Sprite.h"
#include "engine/Textures.h"

// The tower's three shared sprite batches and the free lists of the small sprites that floors
// show while on screen. Pooled sprites are referenced by the pool for the whole process, so a warm
// pool lets a tall tower scroll without creating any. A free sprite stays in its batch, hidden:
// lending it shows it and giving it back hides it, so a scroll step never searches, re-sorts or
// re-checks a batch's children, however many the tower holds.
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
    // A glyph "floor_txt_FONT_CODE.png" for each byte of text that has one, appended to glyphs with
    // its byte to bytes: in the floor-number batch when bottom, else in the top batch. They are
    // given back with the same font, layer and batch.
    void getTxtGlyphs(const std::string& font, enum_ViewLayer layer, bool bottom, const std::string& text,
                      std::vector<engine::Sprite*>& glyphs, std::vector<char>& bytes);
    void disposeTxtGlyphs(const std::string& font, enum_ViewLayer layer, bool bottom,
                          const std::vector<engine::Sprite*>& glyphs, const std::vector<char>& bytes);
    // A design's name: a free one of another design takes its picture when none of it is free.
    engine::Sprite* getFloorNameImg(unsigned long id);
    void disposeFloorNameImg(engine::Sprite* sprite);

    // Not pooled: the caller removes it from its batch.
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
    // Free sprites showing that frame, and all free sprites (each hidden in its batch).
    std::size_t freeGlyphCount(const std::string& frame) const;
    std::size_t freeCount() const;

private:
    BuildingViewPool() = default;
    static inline BuildingViewPool* s_instance = nullptr;
    // Sprites a torn-down pool had lent out: each keeps that pool's reference until its holder gives
    // it back, so a view outliving its pool never hands a freed sprite to the next one.
    static inline std::unordered_set<engine::Sprite*> s_orphans;

    using FreeList = std::vector<engine::Sprite*>;
    // Free lists by kind (the sprite's tag).
    using FreeMap = std::unordered_map<int, FreeList>;
    // One font's glyphs at one layer of one batch: free lists and frame names by byte, made once.
    struct GlyphShelf {
        std::string font;
        int z = 0;
        bool bottom = false;
        std::array<FreeList, 256> free;
        std::array<std::string, 256> frames;
        // The bytes whose lists were ever used.
        std::vector<unsigned char> bytes;
    };

    engine::Sprite* make(const std::string& frame, engine::Vec2 anchor, engine::SpriteBatch* batch, int z);
    static engine::Sprite* lend(FreeList& list);
    template <typename Frame>
    engine::Sprite* take(FreeList& list, Frame&& frame, engine::Vec2 anchor, engine::SpriteBatch* batch, int z);
    template <typename Frame>
    engine::Sprite* take(FreeMap& map, int kind, Frame&& frame, engine::Vec2 anchor, engine::SpriteBatch* batch, int z);
    static void giveBack(FreeList& list, engine::Sprite* sprite);
    static void giveBack(FreeMap& map, engine::Sprite* sprite);
    static bool releaseOrphan(engine::Sprite* sprite);
    // A free sprite of another kind shown as frame (which must be known), or null when none is free.
    static engine::Sprite* lendAs(FreeList& list, const std::string& frame);
    GlyphShelf& glyphShelf(const std::string& font, int z, bool bottom);

    engine::SpriteBatch* _bottomBatch = nullptr;
    engine::SpriteBatch* _topBatch = nullptr;
    engine::SpriteBatch* _numBatch = nullptr;
    FreeList _freeElevatorBg;
    FreeList _freeNormalBg;
    FreeMap _freeFloorBars;
    FreeMap _freeProgressBars;
    FreeMap _freeProgressBgs;
    std::vector<std::unique_ptr<GlyphShelf>> _glyphShelves;
    FreeMap _freeNames;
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
