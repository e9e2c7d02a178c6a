/*
 * Shows a whole texture or a frame of a sheet, and groups sprites of one texture in a batch. A
 * sprite holds one reference to its texture; setTexture() and applyFrame() swap it and bring the
 * rectangle, content size and source names into line. Frame data comes from SpriteFrames and
 * textures from Textures. A batch compares texture pointers before it takes a child and records a
 * capacity that only grows.
 */
#include "engine/Sprite.h"

#include "engine/Log.h"
#include "engine/SpriteFrames.h"

namespace engine {

Sprite::Sprite() { setAnchor({0.5f, 0.5f}); }

Sprite::~Sprite() {
    if (texture_) texture_->release();
}

Sprite* Sprite::create() { return engine::create<Sprite>(); }

Sprite* Sprite::create(const std::string& file) {
    auto* s = create();
    if (!s->setFile(file)) return nullptr;
    return s;
}

Sprite* Sprite::fromFrame(const std::string& frameName) {
    // Looked up before creating, so an unknown name makes no sprite and logs one error.
    if (!SpriteFrames::instance().find(frameName)) {
        engineError("unknown sprite frame: %s", frameName.c_str());
        return nullptr;
    }
    auto* s = create();
    s->setFrame(frameName);
    return s;
}

Sprite* Sprite::fromTexture(Texture* texture) {
    auto* s = create();
    s->setTexture(texture);
    return s;
}

bool Sprite::setFile(const std::string& file) {
    Texture* t = Textures::instance().load(file);
    if (!t) return false;
    setTexture(t);
    // Must follow setTexture(), which clears file_. A failed load returns earlier and leaves the
    // sprite as it was.
    file_ = file;
    return true;
}

void Sprite::setTexture(Texture* texture) {
    // Retained before the old one is released: when both are the same texture, the other order
    // could destroy it in between.
    if (texture) texture->retain();
    if (texture_) texture_->release();
    texture_ = texture;
    file_.clear();
    frameName_.clear();
    // Forgetting the sheet makes the next frame load its texture instead of keeping this one.
    frameTexture_.clear();
    Size s = texture ? texture->size() : Size{};
    rect_ = {{0, 0}, s};
    rotated_ = false;
    untrimmed_ = s;
    setContentSize(s);
}

void Sprite::applyFrame(const SpriteFrame& f) {
    // Another frame of the sheet it shows keeps the texture it holds: finding the file again would
    // cost more than the whole change of picture.
    if (!texture_ || frameTexture_.empty() || f.texture != frameTexture_) {
        Texture* t = Textures::instance().load(f.texture);
        if (t) t->retain();
        if (texture_) texture_->release();
        texture_ = t;
        // After a failed load the name stays empty, so the next frame tries again even if it is of
        // the same sheet.
        frameTexture_ = t ? f.texture : std::string();
    }
    file_.clear();
    frameName_ = f.name;
    rect_ = f.rect;
    rotated_ = f.rotated;
    untrimmed_ = f.sourceSize;
    // The untrimmed size is used for layout: a picture of 100x80 trimmed to a rect of 90x70 still
    // measures 100x80.
    setContentSize(f.sourceSize);
}

bool Sprite::setFrame(const std::string& frameName) {
    const SpriteFrame* f = SpriteFrames::instance().find(frameName);
    if (!f) {
        engineError("unknown sprite frame: %s", frameName.c_str());
        return false;
    }
    applyFrame(*f);
    return true;
}

void Sprite::setRect(Rect rect, bool rotated, Size untrimmed) {
    rect_ = rect;
    rotated_ = rotated;
    untrimmed_ = untrimmed;
    setContentSize(untrimmed);
}

void Sprite::dumpFields(DumpFields& out) const {
    // At most one of the two names is set, since each way of changing the picture clears the
    // other. The texture's path serves sprites made from a bare texture.
    if (!frameName_.empty()) out.image = frameName_;
    else if (!file_.empty()) out.image = file_;
    else if (texture_) out.image = texture_->path();
}

SpriteBatch* SpriteBatch::create(const std::string& file, int capacity) {
    Texture* t = Textures::instance().load(file);
    if (!t) return nullptr;
    auto* b = engine::create<SpriteBatch>();
    t->retain();
    b->texture_ = t;
    b->capacity_ = capacity < 0 ? 0 : capacity;
    return b;
}

SpriteBatch::~SpriteBatch() {
    if (texture_) texture_->release();
}

void SpriteBatch::reserve(int capacity) {
    if (capacity > capacity_) capacity_ = capacity;
}

bool SpriteBatch::accepts(Node* child) const {
    auto* s = dynamic_cast<Sprite*>(child);
    // A null child fails the cast and is refused. Textures are compared by pointer, not by path.
    return s && s->texture() == texture_;
}

void SpriteBatch::addChild(Node* child) { addChild(child, child ? child->z() : 0); }
void SpriteBatch::addChild(Node* child, int z) {
    if (!accepts(child)) {
        engineError("sprite batch: refused a child that is not a sprite of its texture");
        return;
    }
    // The Node:: prefix is needed; without it this overload would call itself forever.
    Node::addChild(child, z);
}
void SpriteBatch::addChild(Node* child, int z, int tag) {
    if (!accepts(child)) {
        engineError("sprite batch: refused a child that is not a sprite of its texture");
        return;
    }
    Node::addChild(child, z, tag);
}
void SpriteBatch::addChild(Node* child, int z, const std::string& name) {
    if (!accepts(child)) {
        engineError("sprite batch: refused a child that is not a sprite of its texture");
        return;
    }
    Node::addChild(child, z, name);
}

void SpriteBatch::onChildAdded(Node* child) {
    // Reached through a Node pointer, where the overloads above are not seen: too late to refuse.
    if (!accepts(child)) {
        engineError("sprite batch: a child that is not a sprite of its texture");
        return;
    }
    // With capacity 29 and 30 children it becomes 30. Removing children does not lower it.
    if (int(childCount()) > capacity_) capacity_ = int(childCount());
}

}  // namespace engine
