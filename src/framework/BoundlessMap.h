#pragma once

#include <list>
#include <string>
#include <vector>

#include "engine/Node.h"

namespace engine {
class Sprite;
class SpriteBatch;
}  // namespace engine

// A horizontal strip of image tiles that scrolls without end: tiles that go far out on one side
// are carried over to the other, and the images repeat in a fixed cycle.
class BoundlessMap : public engine::Node {
public:
    struct NodeInfo {
        engine::Node* node = nullptr;
        float width = 0;  // the texture's width minus 1: neighbours overlap by a point
    };

    static BoundlessMap* create(float width, const std::vector<std::string>& images);
    BoundlessMap() = default;
    ~BoundlessMap() override;
    const char* typeName() const override { return "BoundlessMap"; }
    using engine::Node::init;
    virtual bool init(float width, const std::vector<std::string>& images);

    void setDisplayX(float x);
    // Moves the first tile to the right end / the last tile to the left end.
    void right();
    void left();
    void addNode(engine::Node* node, float width);
    engine::SpriteBatch* getPlistBatchNode(const char* name);

    float getOffset() const { return _offset; }
    float getStripEnd() const { return _stripEnd; }
    engine::Node* getContainer() const { return _container; }
    const std::list<NodeInfo*>& getRing() const { return _ring; }

private:
    float _width = 0;
    float _cursor = 0;
    float _offset = 0;
    float _stripEnd = 0;
    engine::Node* _container = nullptr;
    std::list<NodeInfo*> _ring;
    std::vector<NodeInfo*> _records;
};
