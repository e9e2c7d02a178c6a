/*
 * Checks how long objects live under reference counting: when a release destroys, what the
 * autorelease pool holds until the frame ends, and how live objects are counted. Small classes
 * report their own end or act on references while dying, and the tests compare that with the
 * reference, pending and live counts.
 */
#include <gmock/gmock.h>

#include "EngineFixture.h"
#include "engine/Object.h"

using namespace engine;

namespace {

class Tracked : public Object {
public:
    explicit Tracked(int& destroyed, bool ok = true) : destroyed_(destroyed), ok_(ok) {}
    ~Tracked() override { ++destroyed_; }
    bool init() { return ok_; }
    const char* typeName() const override { return "Tracked"; }
    int& destroyed_;
    bool ok_;
};

// The count has already reached zero when this destructor runs, so its release is one too many. It
// must be reported as an error and not destroy the object again.
class SelfReleaser : public Object {
public:
    ~SelfReleaser() override { release(); }
};

// Hands its last reference to another object to the pool while dying.
class Handover : public Object {
public:
    explicit Handover(Object* next) : next_(next) {}
    ~Handover() override { next_->autorelease(); }
    Object* next_;
};

class ObjectTest : public EngineTest {
protected:
    int destroyed = 0;
};

TEST_F(ObjectTest, TheLastReleaseDestroysAtOnce) {
    auto* o = new Tracked(destroyed);
    EXPECT_EQ(o->referenceCount(), 1);
    o->retain();
    o->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(Object::liveCount("Tracked"), 1u);
    o->release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Object::liveCount("Tracked"), 0u);
}

TEST_F(ObjectTest, EachAutoreleaseIsOneReleaseAtTheEndOfTheFrame) {
    auto* o = create<Tracked>(destroyed);
    ASSERT_NE(o, nullptr);
    o->retain();
    o->autorelease();
    EXPECT_EQ(AutoreleasePool::pending(), 2u);
    // create left one reference to the pool, and the second autorelease hands over the one from
    // retain. Both are only pending, so the count is still 2.
    EXPECT_EQ(o->referenceCount(), 2);
    test::runFrames(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(AutoreleasePool::pending(), 0u);
}

TEST_F(ObjectTest, WhatADestructorAutoreleasesGoesInTheSameDrain) {
    auto* last = new Tracked(destroyed);
    (new Handover(last))->autorelease();
    test::runFrames(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(AutoreleasePool::pending(), 0u);
}

TEST_F(ObjectTest, RetainedKeepsAnAutoreleasedObjectPastTheFrame) {
    Retained<Tracked> keep(create<Tracked>(destroyed));
    test::runFrames(1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(keep->referenceCount(), 1);
    keep.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ObjectTest, AFailedInitGivesNullAndFreesTheObject) {
    EXPECT_EQ(create<Tracked>(destroyed, false), nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(AutoreleasePool::pending(), 0u);
}

TEST_F(ObjectTest, ReleasingAtZeroIsAnEngineError) {
    (new SelfReleaser)->release();
    EXPECT_EQ(test::engineErrors(), 1u);
    EXPECT_EQ(Object::liveCount(), 0u);
    expectedErrors = 1;
}

TEST_F(ObjectTest, LiveCountOfCountsSubclasses) {
    Retained<Tracked> a(create<Tracked>(destroyed));
    Retained<Object> b(new Object);
    // Gives up the reference that came with new, leaving b as the only owner.
    b->release();
    // The Tracked object counts as an Object too, which makes 2, while liveCount goes by type name
    // and finds 1.
    EXPECT_EQ(Object::liveCountOf<Object>(), 2u);
    EXPECT_EQ(Object::liveCountOf<Tracked>(), 1u);
    EXPECT_EQ(Object::liveCount("Object"), 1u);
}

}  // namespace
