#pragma once

#include <string>

#include "engine/Dump.h"
#include "engine/Node.h"
#include "engine/Textures.h"

namespace engine {

// A picture: a texture or a frame of a sheet. Content size = the frame's untrimmed size or the
// texture's.
class Sprite : public Node, public Dumpable {
public:
    // An empty holder of size 0x0.
    static Sprite* create();
    // Null (logged) when the file cannot be read.
    static Sprite* create(const std::string& file);
    // Null plus an engine error when the frame is unknown.
    static Sprite* fromFrame(const std::string& frameName);
    static Sprite* fromTexture(Texture* texture);

    Sprite();
    ~Sprite() override;
    const char* typeName() const override { return "Sprite"; }

    bool setFile(const std::string& file);
    // Another registered frame: size, rect and the dump's frame name follow. Unknown: unchanged,
    // engine error.
    bool setFrame(const std::string& frameName);
    void setTexture(Texture* texture);
    Texture* texture() const { return texture_; }
    void setRect(Rect rect, bool rotated, Size untrimmed);
    Rect rect() const { return rect_; }
    bool isRectRotated() const { return rotated_; }
    Size untrimmedSize() const { return untrimmed_; }
    const std::string& file() const { return file_; }
    const std::string& frameName() const { return frameName_; }

    void setFlipX(bool on) { flipX_ = on; }
    void setFlipY(bool on) { flipY_ = on; }
    bool flipX() const { return flipX_; }
    bool flipY() const { return flipY_; }
    void setAliased(bool on) { aliased_ = on; }
    bool aliased() const { return aliased_; }

    void dumpFields(DumpFields& out) const override;

private:
    void applyFrame(const struct SpriteFrame& f);
    Texture* texture_ = nullptr;
    std::string file_;
    std::string frameName_;
    // The sheet's texture name of the frame shown, while texture_ is that sheet's.
    std::string frameTexture_;
    Rect rect_;
    bool rotated_ = false;
    Size untrimmed_;
    bool flipX_ = false;
    bool flipY_ = false;
    bool aliased_ = false;
};

// Sprites of one texture; other children are refused.
class SpriteBatch : public Node {
public:
    static SpriteBatch* create(const std::string& file, int capacity = 29);
    const char* typeName() const override { return "SpriteBatch"; }
    ~SpriteBatch() override;

    Texture* texture() const { return texture_; }
    int capacity() const { return capacity_; }
    void reserve(int capacity);

    // Refuses (engine error) anything but a sprite of the batch's texture.
    void addChild(Node* child);
    void addChild(Node* child, int z);
    void addChild(Node* child, int z, int tag);
    void addChild(Node* child, int z, const std::string& name);
    bool accepts(Node* child) const;

protected:
    void onChildAdded(Node* child) override;

private:
    Texture* texture_ = nullptr;
    int capacity_ = 0;
};

}  // namespace engine
