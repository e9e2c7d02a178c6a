#pragma once

#include "engine/Node.h"

// The screen-wide overlay shown while the game waits; overlapping waits share it, and it goes
// when the last one closes.
class WaitingBox : public engine::Node {
public:
    static WaitingBox* getInstance();
    // Lets go of the overlay; the next getInstance builds a new one.
    static void destroyInstance();
    const char* typeName() const override { return "WaitingBox"; }

    bool init() override;
    void show();
    void close();
    int getCount() const { return _count; }

    static WaitingBox* m_sInstance;

private:
    int _count = 0;
};
