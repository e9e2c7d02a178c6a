/*
 * Hands out hidden, ready-made sprites to floors and takes them back, so that a picture shown
 * again needs no new sprite. init() loads the batches and must run before sprites are asked for,
 * because a sprite joins its batch at creation. A getter pops a free sprite from its list or has
 * make() build one, and the matching dispose call hides the sprite and files it again. Lists are
 * chosen by type, by the sprite's tag or by glyph byte. On teardown, sprites still lent out move
 * to a static orphan set that outlives the pool and is checked whenever a sprite comes back.
 */
#include "tower/views/BuildingViewPool.h"

#include <cstdio>

#include "engine/SpriteFrames.h"

namespace {

// Expects a format with one %ld. A result over 127 characters is cut rather than overrunning the
// buffer, and it still ends in a null.
std::string formatted(const char* format, long value) {
    char text[128] = {0};
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Anchors for make(): sprites placed by their lower left corner, by the middle of their left edge,
// or by their centre.
constexpr engine::Vec2 kBottomLeft{0.0F, 0.0F};
constexpr engine::Vec2 kMiddleLeft{0.0F, 0.5F};
constexpr engine::Vec2 kCentre{0.5F, 0.5F};

}  // namespace

// Creates the pool on first use but loads nothing; that waits for init().
BuildingViewPool* BuildingViewPool::getInstance() {
    if (!s_instance) s_instance = new BuildingViewPool();
    return s_instance;
}

// Works with no pool too, since deleting null does nothing. Clearing the pointer lets the next
// getInstance() build a fresh pool, while s_orphans carries over to it.
void BuildingViewPool::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

// A sprite found in some free list has no holder and can be released at once. The rest are still
// lent out, so their reference passes to s_orphans until releaseOrphan() drops it. A free list
// left out of these loops would have its idle sprites taken for lent ones and kept for good.
BuildingViewPool::~BuildingViewPool() {
    std::unordered_set<engine::Sprite*> idle;
    auto file = [&idle](const FreeList& list) { idle.insert(list.begin(), list.end()); };
    for (const FreeList* list :
         {&_freeElevatorBg, &_freeNormalBg, &_freeShopIdel, &_freeSellFinish, &_freeShopClose, &_freeUnactivated})
        file(*list);
    for (const FreeMap* map :
         {&_freeFloorBars, &_freeProgressBars, &_freeProgressBgs, &_freeNames, &_freeDreamJobFlags})
        for (const auto& [kind, list] : *map) file(list);
    for (const auto& shelf : _glyphShelves)
        for (const FreeList& list : shelf->free) file(list);
    for (engine::Sprite* sprite : _created) {
        if (idle.count(sprite)) sprite->release();
        else s_orphans.insert(sprite);
    }
    for (engine::SpriteBatch* batch : {_bottomBatch, _topBatch, _numBatch})
        if (batch) batch->release();
}

// Later calls do nothing. The batches have to exist before the first getter below, because make()
// adds a sprite to its batch only when it creates it.
void BuildingViewPool::init() {
    if (_initialised) return;
    _initialised = true;
    _bottomBatch = engine::SpriteBatch::create(kBottomSheet, 1);
    _topBatch = engine::SpriteBatch::create(kTopSheet, 1);
    _numBatch = engine::SpriteBatch::create(kNumSheet, 1);
    // Balanced by the release in the destructor. A batch that failed to load stays null, and
    // make() then leaves its sprites without a parent.
    for (engine::SpriteBatch* batch : {_bottomBatch, _topBatch, _numBatch})
        if (batch) batch->retain();
    // The shaft picture sets the floor size: one 100 points high gives floors of 99. Without the
    // picture the size keeps its default.
    engine::Sprite* shaft = getElevatorBgImg();
    if (shaft) {
        const engine::Size size = shaft->contentSize();
        // Neighbouring floors overlap by one point.
        _floorSize = {size.width, size.height - 1};
    }
    // Both sprites go straight to their free lists, so the first floor to ask finds them made. A
    // null shaft is ignored by giveBack().
    disposeElevatorBgImg(shaft);
    disposeFloorBarImg(getFloorBarImg(1));
}

// Returns null when the frame gives no sprite, and callers pass that on. The retain is the pool's
// own reference, recorded in _created so that the destructor can settle it; it keeps the sprite
// alive whatever its holder does.
engine::Sprite* BuildingViewPool::make(const std::string& frame, engine::Vec2 anchor, engine::SpriteBatch* batch,
                                       int z) {
    engine::Sprite* sprite = engine::Sprite::fromFrame(frame);
    if (!sprite) return nullptr;
    sprite->setAnchor(anchor);
    sprite->retain();
    _created.push_back(sprite);
    // It joins its batch once, for good.
    if (batch) batch->addChild(sprite, z);
    return sprite;
}

// Takes the sprite given back last. Just visibility and draw order are renewed here, so position,
// scale and the like are as the previous holder left them and the new one must set them.
engine::Sprite* BuildingViewPool::lend(FreeList& list) {
    if (list.empty()) return nullptr;
    engine::Sprite* sprite = list.back();
    list.pop_back();
    sprite->setVisible(true);
    // In front of the others of its layer, as a sprite added now stands: the draw order (and the
    // front-most first of a search) is the one of sprites added as they are shown.
    sprite->setZ(sprite->z());
    return sprite;
}

// The frame name comes as a callable, so its string is built only when the list is empty and a
// sprite has to be made.
template <typename Frame>
engine::Sprite* BuildingViewPool::take(FreeList& list, Frame&& frame, engine::Vec2 anchor, engine::SpriteBatch* batch,
                                       int z) {
    if (engine::Sprite* sprite = lend(list)) return sprite;
    return make(frame(), anchor, batch, z);
}

// The tag set here is how giveBack() finds the list again. A holder that changes it would have the
// sprite filed, and later lent, as another kind.
template <typename Frame>
engine::Sprite* BuildingViewPool::take(FreeMap& map, int kind, Frame&& frame, engine::Vec2 anchor,
                                       engine::SpriteBatch* batch, int z) {
    if (engine::Sprite* sprite = lend(map[kind])) return sprite;
    engine::Sprite* sprite = make(frame(), anchor, batch, z);
    if (sprite) sprite->setTag(kind);
    return sprite;
}

// Changes the picture but not the anchor, batch or layer, so it suits only lists whose sprites
// share all three.
engine::Sprite* BuildingViewPool::lendAs(FreeList& list, const std::string& frame) {
    engine::Sprite* sprite = lend(list);
    if (!sprite) return nullptr;
    sprite->setFrame(frame);
    return sprite;
}

// True means the sprite came from a torn-down pool and is now dealt with, so the caller must not
// touch or file it.
bool BuildingViewPool::releaseOrphan(engine::Sprite* sprite) {
    // The usual case, with no orphans, costs no hash lookup on each return.
    if (s_orphans.empty()) return false;
    auto it = s_orphans.find(sprite);
    if (it == s_orphans.end()) return false;
    // Erased before the release, so a new sprite that gets the same address is not taken for an
    // orphan.
    s_orphans.erase(it);
    sprite->removeFromParent(false);
    sprite->release();
    return true;
}

// Null is accepted. The list is not searched for duplicates, so give a sprite back once: a second
// entry would lend it to two holders.
void BuildingViewPool::giveBack(FreeList& list, engine::Sprite* sprite) {
    if (!sprite || releaseOrphan(sprite)) return;
    sprite->setVisible(false);
    list.push_back(sprite);
}

// Files by the sprite's current tag, which may differ from the kind it was made for, as with
// reused floor names.
void BuildingViewPool::giveBack(FreeMap& map, engine::Sprite* sprite) {
    if (!sprite || releaseOrphan(sprite)) return;
    sprite->setVisible(false);
    map[sprite->tag()].push_back(sprite);
}

// Walks the same lists as the destructor, so a new free list has to be added in both places.
std::size_t BuildingViewPool::freeCount() const {
    std::size_t n = 0;
    for (const FreeList* list :
         {&_freeElevatorBg, &_freeNormalBg, &_freeShopIdel, &_freeSellFinish, &_freeShopClose, &_freeUnactivated})
        n += list->size();
    for (const FreeMap* map :
         {&_freeFloorBars, &_freeProgressBars, &_freeProgressBgs, &_freeNames, &_freeDreamJobFlags})
        for (const auto& [kind, list] : *map) n += list.size();
    for (const auto& shelf : _glyphShelves)
        for (const FreeList& list : shelf->free) n += list.size();
    return n;
}

std::size_t BuildingViewPool::freeGlyphCount(const std::string& frame) const {
    std::size_t n = 0;
    // The comparison adds 1 or 0. It covers all shelves, so glyphs of one frame on different
    // layers are counted together.
    for (const auto& shelf : _glyphShelves)
        for (const FreeList& list : shelf->free)
            for (const engine::Sprite* sprite : list) n += sprite->frameName() == frame;
    return n;
}

engine::Sprite* BuildingViewPool::getElevatorBgImg() {
    // Read before take(), which may empty the list. The texture setting is then applied only when
    // a sprite had to be made, not on each loan.
    const bool fresh = _freeElevatorBg.empty();
    engine::Sprite* sprite = take(
        _freeElevatorBg, [] { return std::string("elevator_bg.png"); }, kBottomLeft, _bottomBatch, LAYER_ELEVATOR_BG);
    if (fresh && sprite && sprite->texture()) sprite->texture()->setAliased(true);
    return sprite;
}

void BuildingViewPool::disposeElevatorBgImg(engine::Sprite* sprite) { giveBack(_freeElevatorBg, sprite); }

engine::Sprite* BuildingViewPool::getFloorNormalBgImg() {
    return take(
        _freeNormalBg, [] { return std::string("floor_normal.png"); }, kBottomLeft, _bottomBatch,
        LAYER_FLOOR_NORMAL_BG);
}

void BuildingViewPool::disposeFloorNormalBgImg(engine::Sprite* sprite) { giveBack(_freeNormalBg, sprite); }

// Kind 3 shows "floor_bar_3.png" and has its own free list. A free bar of another kind is not
// repainted, unlike the names and glyphs.
engine::Sprite* BuildingViewPool::getFloorBarImg(int kind) {
    return take(
        _freeFloorBars, kind, [kind] { return formatted("floor_bar_%ld.png", kind); }, kMiddleLeft, _topBatch,
        LAYER_FLOOR_BAR);
}

void BuildingViewPool::disposeFloorBarImg(engine::Sprite* sprite) { giveBack(_freeFloorBars, sprite); }

engine::Sprite* BuildingViewPool::getProgressBar(int kind) {
    return take(
        _freeProgressBars, kind, [kind] { return formatted("progress_bar_%ld.png", kind); }, kMiddleLeft, _topBatch,
        LAYER_PROGRESS_BAR);
}

void BuildingViewPool::disposeProgressBar(engine::Sprite* sprite) { giveBack(_freeProgressBars, sprite); }

engine::Sprite* BuildingViewPool::getProgressBg(int kind) {
    return take(
        _freeProgressBgs, kind, [kind] { return formatted("progress_bg_%ld.png", kind); }, kMiddleLeft, _topBatch,
        LAYER_PROGRESS_BG);
}

void BuildingViewPool::disposeProgressBg(engine::Sprite* sprite) { giveBack(_freeProgressBgs, sprite); }

engine::Sprite* BuildingViewPool::getDreamJobFlag(int kind) {
    // Refused before take(), so an odd kind adds no empty list to the map.
    if (kind != 1 && kind != 2) return nullptr;
    return take(
        _freeDreamJobFlags, kind, [kind] { return formatted("dream_job_flag_%ld.png", kind); }, kMiddleLeft, _topBatch,
        LAYER_DREAM_JOB);
}

void BuildingViewPool::disposeDreamJobFlag(engine::Sprite* sprite) { giveBack(_freeDreamJobFlags, sprite); }

engine::Sprite* BuildingViewPool::getShopIdelIcon() {
    return take(
        _freeShopIdel, [] { return std::string("shop_idel_icon.png"); }, kCentre, _topBatch, LAYER_SHOP_IDEL);
}

void BuildingViewPool::disposeShopIdelIcon(engine::Sprite* sprite) { giveBack(_freeShopIdel, sprite); }

engine::Sprite* BuildingViewPool::getShopSellFinishIcon() {
    return take(
        _freeSellFinish, [] { return std::string("shop_sell_finish_icon.png"); }, kCentre, _topBatch,
        LAYER_SELL_FINISH);
}

void BuildingViewPool::disposeShopSellFinishIcon(engine::Sprite* sprite) { giveBack(_freeSellFinish, sprite); }

engine::Sprite* BuildingViewPool::getShopCloseView() {
    return take(
        _freeShopClose, [] { return std::string("shop_close_view.png"); }, kBottomLeft, _topBatch, LAYER_SHOP_CLOSE);
}

void BuildingViewPool::disposeShopCloseView(engine::Sprite* sprite) { giveBack(_freeShopClose, sprite); }

engine::Sprite* BuildingViewPool::getUnactivatedView() {
    return take(
        _freeUnactivated, [] { return std::string("shop_open_ready.png"); }, kBottomLeft, _topBatch, LAYER_UNACTIVATED);
}

void BuildingViewPool::disposeUnactivatedView(engine::Sprite* sprite) { giveBack(_freeUnactivated, sprite); }

BuildingViewPool::GlyphShelf& BuildingViewPool::glyphShelf(const std::string& font, int z, bool bottom) {
    // The cheap comparisons come first and the string last. A shelf is one font at one layer of
    // one batch, which is what lets its glyphs stand in for each other.
    for (const auto& shelf : _glyphShelves)
        if (shelf->z == z && shelf->bottom == bottom && shelf->font == font) return *shelf;
    // Shelves are held by pointer, so references already returned stay valid when the vector
    // grows.
    auto& shelf = _glyphShelves.emplace_back(std::make_unique<GlyphShelf>());
    shelf->font = font;
    shelf->z = z;
    shelf->bottom = bottom;
    return *shelf;
}

// Appends to glyphs and bytes in step without clearing them. For each byte it tries that byte's
// own free list, then a free glyph of another byte, and makes a new one last.
void BuildingViewPool::getTxtGlyphs(const std::string& font, enum_ViewLayer layer, bool bottom, const std::string& text,
                                    std::vector<engine::Sprite*>& glyphs, std::vector<char>& bytes) {
    GlyphShelf& shelf = glyphShelf(font, layer, bottom);
    for (char c : text) {
        // Unsigned for indexing, signed in the frame name: '5' gives index 53 and "_53.png", while
        // byte 0xE4 gives index 228 and "_-28.png".
        const auto b = static_cast<unsigned char>(c);
        std::string& frame = shelf.frames[b];
        // An empty name marks the byte's first use on this shelf. Listing it once in shelf.bytes
        // lets the search below visit the bytes in use instead of all 256 lists.
        if (frame.empty()) {
            frame = "floor_txt_" + font + "_" + std::to_string(static_cast<int>(static_cast<signed char>(c))) + ".png";
            shelf.bytes.push_back(b);
        }
        engine::Sprite* sprite = lend(shelf.free[b]);
        // Another byte's free glyph shows this one: the glyphs kept are the most shown at once, not
        // some of each digit.
        if (!sprite && engine::SpriteFrames::instance().find(frame)) {
            for (unsigned char other : shelf.bytes) {
                if ((sprite = lendAs(shelf.free[other], frame))) {
                    sprite->setName(frame);
                    break;
                }
            }
        }
        if (!sprite) {
            sprite = make(frame, kMiddleLeft, bottom ? _numBatch : _topBatch, layer);
            // A byte without a picture is left out of both vectors, so glyphs may be shorter than
            // the text.
            if (!sprite) continue;
            sprite->setName(frame);
            // The floor numbers are drawn smooth.
            if (bottom && sprite->texture()) sprite->texture()->setAliased(false);
        }
        // The byte stored is the one now shown. A glyph made for '3' and reused for '7' therefore
        // goes back to list 55, not 51.
        glyphs.push_back(sprite);
        bytes.push_back(c);
    }
}

void BuildingViewPool::disposeTxtGlyphs(const std::string& font, enum_ViewLayer layer, bool bottom,
                                        const std::vector<engine::Sprite*>& glyphs, const std::vector<char>& bytes) {
    // Returns before glyphShelf(), which would otherwise create a shelf for nothing.
    if (glyphs.empty()) return;
    GlyphShelf& shelf = glyphShelf(font, layer, bottom);
    // Stops at the shorter vector. The vectors are not cleared, so the caller must drop them
    // before a second call could file the glyphs twice.
    for (std::size_t i = 0; i < glyphs.size() && i < bytes.size(); ++i)
        giveBack(shelf.free[static_cast<unsigned char>(bytes[i])], glyphs[i]);
}

engine::Sprite* BuildingViewPool::getFloorNameImg(unsigned long id) {
    const int kind = static_cast<int>(id);
    // This lookup also creates the design's entry, so the loop below adds no key to the map it is
    // walking.
    if (engine::Sprite* sprite = lend(_freeNames[kind])) return sprite;
    const std::string frame = formatted("floor_name_%ld.png", static_cast<long>(id));
    // Another design's free name shows this one: the names kept are the most shown at once, not one
    // for each design ever shown.
    if (engine::SpriteFrames::instance().find(frame)) {
        for (auto& [other, list] : _freeNames) {
            if (engine::Sprite* sprite = lendAs(list, frame)) {
                // Retagged to its new design: a name made for 3 and now showing 7 is given back to
                // list 7.
                sprite->setTag(kind);
                return sprite;
            }
        }
    }
    engine::Sprite* sprite = make(frame, kMiddleLeft, _topBatch, LAYER_FLOOR_NAME);
    if (sprite) sprite->setTag(kind);
    return sprite;
}

void BuildingViewPool::disposeFloorNameImg(engine::Sprite* sprite) { giveBack(_freeNames, sprite); }

// Takes no pool reference and is not recorded in _created, so these sprites do not show in
// createdCount().
engine::Sprite* BuildingViewPool::getFloorBatchImg(unsigned long id) {
    engine::Sprite* sprite = engine::Sprite::fromFrame(formatted("floor_%ld.png", static_cast<long>(id)));
    if (!sprite) return nullptr;
    sprite->setAnchor(kBottomLeft);
    if (_bottomBatch) _bottomBatch->addChild(sprite, LAYER_FLOOR_IMG);
    return sprite;
}

// Shared by loading and removal so that both use the same path, such as "floors/floor_12.png". The
// batched picture's frame is plain "floor_12.png".
std::string BuildingViewPool::floorImgPath(unsigned long id) {
    return formatted("floors/floor_%ld.png", static_cast<long>(id));
}

std::uint64_t BuildingViewPool::getFloorImg(unsigned long id, const std::function<void(engine::Texture*)>& callback) {
    return engine::Textures::instance().loadAsync(floorImgPath(id), callback);
}

void BuildingViewPool::disposeFloorImg(unsigned long id) { engine::Textures::instance().remove(floorImgPath(id)); }

void BuildingViewPool::unbindImageAsync(std::uint64_t load) { engine::Textures::instance().cancelAsyncWait(load); }
