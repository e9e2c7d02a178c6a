/*
 * Exercises the life of reference-counted objects: ended by a direct release, by the pool's
 * release at the end of a frame, or by a Retained letting go. A Tracked adds one to the test's
 * counter as it dies, so a death shows as a number. Autoreleased objects live until
 * test::runFrames drains the pool, so the tests look at counts before that call and at deaths
 * after it. The last tests hold the live counts and the live walk against known births and deaths.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

#include "EngineFixture.h"
#include "engine/Object.h"

using namespace engine;

namespace {

class Tracked : public Object {
public:
    explicit Tracked(int& destroyed, bool ok = true) : destroyed_(destroyed), ok_(ok) {}
    ~Tracked() override { ++destroyed_; }
    // With ok_ false, create gives null and destroys the object it had made, leaving nothing in
    // the pool.
    bool init() { return ok_; }
    const char* typeName() const override { return "Tracked"; }
    // Refers to the test's own counter, so the number can still be read once the object is gone.
    int& destroyed_;
    bool ok_;
};

// Releases itself when its count has already run out, the one step past zero that has to be
// reported.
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
    // create leaves one release pending and this adds the one that pays for the retain: two
    // references, two pending releases. The count stays at 2 until the frame ends.
    o->autorelease();
    EXPECT_EQ(AutoreleasePool::pending(), 2u);
    EXPECT_EQ(o->referenceCount(), 2);
    test::runFrames(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(AutoreleasePool::pending(), 0u);
}

TEST_F(ObjectTest, WhatADestructorAutoreleasesGoesInTheSameDrain) {
    auto* last = new Tracked(destroyed);
    (new Handover(last))->autorelease();
    // One frame is enough: the drain frees the Handover, whose destructor adds the Tracked to the
    // pool being drained.
    test::runFrames(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(AutoreleasePool::pending(), 0u);
}

TEST_F(ObjectTest, RetainedKeepsAnAutoreleasedObjectPastTheFrame) {
    Retained<Tracked> keep(create<Tracked>(destroyed));
    test::runFrames(1);
    EXPECT_EQ(destroyed, 0);
    // The count was 2, one from create and one from Retained; the frame took the first away.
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
    // new gives a count of 1 and Retained adds its own, so this drops the first and leaves b as
    // the sole owner.
    b->release();
    // Counting by type takes a Tracked as an Object too, giving 2, while counting by name gives 1
    // for "Object".
    EXPECT_EQ(Object::liveCountOf<Object>(), 2u);
    EXPECT_EQ(Object::liveCountOf<Tracked>(), 1u);
    EXPECT_EQ(Object::liveCount("Object"), 1u);
}

// The objects a walk over the live ones meets that are among these, in the order made.
std::vector<Object*> liveAmong(const std::vector<Object*>& made) {
    std::vector<Object*> seen;
    Object::forEachLive([&](Object* o) {
        if (std::find(made.begin(), made.end(), o) != made.end()) seen.push_back(o);
    });
    // Sorting by place in made lets the result be compared with alive whatever order the walk
    // takes. Pointers are compared but not followed, since made also holds freed ones.
    std::sort(seen.begin(), seen.end(), [&](Object* a, Object* b) {
        return std::find(made.begin(), made.end(), a) < std::find(made.begin(), made.end(), b);
    });
    return seen;
}

TEST_F(ObjectTest, TheLiveWalkAndCountFollowEveryOrderOfFreeing) {
    // Positions freed one after another among five objects: first, last, middle and mixed.
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 1, 3, 0, 4}, {1, 3, 0, 4, 2}, {4, 0, 2, 3, 1},
    };
    for (const auto& order : orders) {
        const std::size_t before = Object::liveCount();
        std::vector<Object*> made;
        for (int i = 0; i < 5; ++i) made.push_back(new Tracked(destroyed));
        std::vector<Object*> alive = made;
        EXPECT_EQ(Object::liveCount(), before + 5);
        EXPECT_EQ(liveAmong(made), alive);
        for (int at : order) {
            made[at]->release();
            alive.erase(std::find(alive.begin(), alive.end(), made[at]));
            EXPECT_EQ(Object::liveCount(), before + alive.size()) << "freeing " << at;
            EXPECT_EQ(Object::liveCount("Tracked"), alive.size()) << "freeing " << at;
            EXPECT_EQ(liveAmong(made), alive) << "freeing " << at;
            // One made after a free joins the walk and leaves it again.
            auto* late = new Tracked(destroyed);
            EXPECT_EQ(Object::liveCount("Tracked"), alive.size() + 1);
            // The new object may have been given the address of a freed one, which made still
            // lists. It has to go before the next walk, or liveAmong could take it for the dead
            // one.
            late->release();
            EXPECT_EQ(Object::liveCount("Tracked"), alive.size());
        }
    }
}

}  // namespace
