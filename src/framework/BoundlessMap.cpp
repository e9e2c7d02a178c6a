/*
 * Builds an endless horizontal strip from a row of images. init lays tiles from one width left of
 * the origin to beyond one width right; setDisplayX moves the container and then carries tiles
 * from one end of the strip to the other until it covers the new position. _ring holds the tiles
 * in left-to-right order, and _offset tells how far the strip has been carried inside the
 * container, so right() and left() have to update both together.
 */
#include "framework/BoundlessMap.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "engine/Sprite.h"
#include "engine/SpriteFrames.h"

BoundlessMap* BoundlessMap::create(float width, const std::vector<std::string>& images) {
    auto* map = new BoundlessMap();
    if (!map->init(width, images)) {
        // Drops the only reference, so the destructor frees the records of a half-built strip as
        // well.
        map->release();
        return nullptr;
    }
    map->autorelease();
    return map;
}

BoundlessMap::~BoundlessMap() {
    // _records owns the entries; _ring holds the same pointers and must not delete them.
    for (NodeInfo* info : _records) delete info;
}

bool BoundlessMap::init(float width, const std::vector<std::string>& images) {
    if (!engine::Node::init()) return false;
    // Written as a negation so that a NaN width is refused too.
    if (!(width > 0) || images.empty()) return false;
    _width = width;
    _cursor = -width;
    _container = engine::Node::create();
    addChild(_container);

    std::map<std::string, engine::SpriteBatch*> batches;
    const std::size_t n = images.size();
    float height = 0;
    for (std::size_t i = 0;; ++i) {
        // Stops only after a complete pass through the images, so that the last tile is followed
        // correctly by the first when the strip wraps. With width 100 and one image 61 points
        // wide, the cursor goes -100, -40, 20, 80, 140 and four tiles are laid.
        if (_cursor > width && i % n == 0) break;
        const std::string& name = images[i % n];
        // A reference into the map: the batch created below is stored there, and a repeated image
        // name shares it.
        engine::SpriteBatch*& batch = batches[name];
        if (!batch) {
            batch = engine::SpriteBatch::create(name, 2);
            if (!batch || !batch->texture()) return false;
            _container->addChild(batch);
        }
        engine::Sprite* tile = engine::Sprite::fromTexture(batch->texture());
        if (!tile) return false;
        tile->setAnchor({0, 0});
        batch->addChild(tile);
        tile->setPosition(_cursor, 0);
        const engine::Size size = batch->texture()->size();
        // A texture of a point or less would never move the cursor on.
        if (size.width <= 1) return false;
        // One point less than the texture, so neighbours overlap by a point and no gap shows
        // between them.
        auto* info = new NodeInfo{tile, size.width - 1};
        _ring.push_back(info);
        _records.push_back(info);
        _cursor += info->width;
        if (size.height > height) height = size.height;
    }
    _stripEnd = _cursor;
    setContentSize({_cursor, height});
    return true;
}

// Carries the leftmost tile to the right end, directly after the last one.
void BoundlessMap::right() {
    if (_ring.empty()) return;
    NodeInfo* first = _ring.front();
    NodeInfo* last = _ring.back();
    _ring.pop_front();
    first->node->setPosition(last->node->position().x + last->width, first->node->position().y);
    _ring.push_back(first);
    _offset += first->width;
}

void BoundlessMap::left() {
    if (_ring.empty()) return;
    NodeInfo* last = _ring.back();
    NodeInfo* first = _ring.front();
    _ring.pop_back();
    last->node->setPosition(first->node->position().x - last->width, last->node->position().y);
    _ring.push_front(last);
    _offset -= last->width;
}

void BoundlessMap::setDisplayX(float x) {
    // Tiles added through addNode may be of width 0; they could never satisfy the tests below.
    for (NodeInfo* info : _ring)
        if (!(info->width > 0)) return;
    if (_ring.empty()) return;
    // No tile turn ever reaches a position that is no number.
    if (!std::isfinite(x)) return;
    _container->setPosition(x, _container->position().y);
    // Whole turns of the strip at once: a far jump costs no more than a short one, and past the
    // float's precision a single tile's width would no longer move the offset at all.
    double ringWidth = 0;
    for (NodeInfo* info : _ring) ringWidth += info->width;
    // Leaves one turn to the loops below. With four tiles of 60, _offset 0 and x = -1000, turns is
    // 4, three turns shift the strip by 720, and right() runs four times until 40 of the distance
    // remains.
    const double turns = std::trunc((-static_cast<double>(x) - _offset) / ringWidth);
    if (std::fabs(turns) > 1) {
        const double shift = (turns > 0 ? turns - 1 : turns + 1) * ringWidth;
        for (NodeInfo* info : _ring) {
            const engine::Vec2 at = info->node->position();
            info->node->setPosition(static_cast<float>(at.x + shift), at.y);
        }
        _offset = static_cast<float>(_offset + shift);
    }
    // Less than two turns remain here, so twice the tile count suffices; the limit ends the loops
    // if rounding keeps a condition true.
    std::size_t steps = 3 * _ring.size();
    if (_offset < -x) {
        while (-x - _offset > _ring.front()->width && steps-- > 0) right();
    } else {
        while (std::fabs(_offset + x) > _ring.back()->width && steps-- > 0) left();
    }
}

// Only enters the node in the ring; it is neither added as a child nor positioned. A width of 0
// stops setDisplayX for the whole strip.
void BoundlessMap::addNode(engine::Node* node, float width) {
    auto* info = new NodeInfo{node, width};
    _ring.push_back(info);
    _records.push_back(info);
}

// The name and its longer ending have to fit in 127 characters, since snprintf cuts off the rest.
// The returned batch is not attached to a parent here.
engine::SpriteBatch* BoundlessMap::getPlistBatchNode(const char* name) {
    char sheet[128] = {0};
    char texture[128] = {0};
    std::snprintf(sheet, sizeof sheet, "%s.plist", name);
    std::snprintf(texture, sizeof texture, "%s.pvr.ccz", name);
    engine::SpriteFrames::instance().addSheet(sheet);
    return engine::SpriteBatch::create(texture, 29);
}
