/*
 * Keeps a log of render texture calls and manages the stencil reference of a clipping node.
 * begin(), visit() and end() append to records_, and open_ makes them come in that order; a call
 * out of turn logs an error and records nothing.
 */
#include "engine/RenderTexture.h"

#include "engine/Log.h"

namespace engine {

RenderTexture* RenderTexture::create(int width, int height, Format format, bool depthStencil) {
    if (width < 0 || height < 0) {
        engineError("render texture: negative size %dx%d", width, height);
        return nullptr;
    }
    auto* rt = engine::create<RenderTexture>();
    rt->format_ = format;
    rt->depthStencil_ = depthStencil;
    auto* tex = new Texture("", Size{float(width), float(height)});
    rt->sprite_ = Sprite::fromTexture(tex);
    // Gives up the reference that came with new, so this function keeps no claim on the texture.
    tex->release();
    rt->sprite_->setFlipY(true);
    rt->addChild(rt->sprite_);
    rt->setContentSize(float(width), float(height));
    return rt;
}

void RenderTexture::begin(Colour clear, float depth, int stencil) {
    if (open_) {
        engineError("render texture: begin while already begun");
        return;
    }
    open_ = true;
    Record r{Record::Kind::Begin, clear};
    r.depth = depth;
    r.stencil = stencil;
    records_.push_back(r);
}

void RenderTexture::visit(Node* node) {
    if (!open_) {
        engineError("render texture: visit outside begin/end");
        return;
    }
    if (!node) return;
    Record r{Record::Kind::Visit};
    r.node = node;
    // Visibility, name and tag are copied at the time of the visit, so later changes to the node
    // don't alter the record. Its children get no records of their own.
    r.visible = node->isVisible();
    r.name = node->name();
    r.tag = node->tag();
    records_.push_back(r);
}

void RenderTexture::end() {
    if (!open_) {
        engineError("render texture: end without begin");
        return;
    }
    open_ = false;
    records_.push_back(Record{Record::Kind::End});
}

ClippingNode* ClippingNode::create(Node* stencil) {
    auto* c = engine::create<ClippingNode>();
    c->setStencil(stencil);
    return c;
}

ClippingNode::~ClippingNode() {
    if (stencil_) stencil_->release();
}

// Retaining first makes it harmless to set the same stencil again: a count of 1 goes to 2 and
// back, never to 0.
void ClippingNode::setStencil(Node* stencil) {
    if (stencil) stencil->retain();
    if (stencil_) stencil_->release();
    stencil_ = stencil;
}

}  // namespace engine
