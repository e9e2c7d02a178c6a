#pragma once

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Sprite.h"

namespace engine {

// Off-screen drawing, recorded: begin, each visited node, end.
class RenderTexture : public Node {
public:
    enum class Format { RGBA8888, RGB565, RGBA4444 };
    struct Record {
        enum class Kind { Begin, Visit, End } kind;
        Colour clear;
        float depth = 0;
        int stencil = 0;
        const Node* node = nullptr;
        bool visible = false;
        std::string name;
        int tag = -1;
    };

    static RenderTexture* create(int width, int height, Format format = Format::RGBA8888, bool depthStencil = false);
    const char* typeName() const override { return "RenderTexture"; }

    void begin(Colour clear = {0, 0, 0, 0}, float depth = 0, int stencil = 0);
    // Outside begin/end: an engine error, nothing recorded.
    void visit(Node* node);
    void end();
    bool isRecording() const { return open_; }
    // w x h, flipped in y.
    Sprite* sprite() const { return sprite_; }
    Format format() const { return format_; }
    bool hasDepthStencil() const { return depthStencil_; }
    const std::vector<Record>& records() const { return records_; }

private:
    Sprite* sprite_ = nullptr;
    Format format_ = Format::RGBA8888;
    bool depthStencil_ = false;
    bool open_ = false;
    std::vector<Record> records_;
};

// Stencil, inversion and alpha threshold are recorded; touches are not clipped.
class ClippingNode : public Node {
public:
    static ClippingNode* create(Node* stencil = nullptr);
    ~ClippingNode() override;
    const char* typeName() const override { return "ClippingNode"; }

    // Retained, not a child.
    void setStencil(Node* stencil);
    Node* stencil() const { return stencil_; }
    void setInverted(bool on) { inverted_ = on; }
    bool isInverted() const { return inverted_; }
    void setAlphaThreshold(float t) { alphaThreshold_ = t; }
    float alphaThreshold() const { return alphaThreshold_; }

private:
    Node* stencil_ = nullptr;
    bool inverted_ = false;
    float alphaThreshold_ = 1;
};

}  // namespace engine
