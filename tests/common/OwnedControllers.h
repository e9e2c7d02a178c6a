#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "framework/Controllers.h"
#include "tests/common/Fakes.h"

// The controllers a fixture makes, each into its member of Controllers; they are deleted and their
// members nulled in the reverse order of making when the fixture clears them or ends, so a later
// controller's destructor still finds the ones it was made after.
class OwnedControllers {
public:
    // Made and initialised, as the start-up chain would, with the chain's report ignored.
    template <class T, class... Args>
    T* make(T*& member, Args&&... args) {
        T* made = create(member, std::forward<Args>(args)...);
        made->init([](int) {});
        return made;
    }
    // Made only: the test initialises it itself, or it needs no initialisation.
    template <class T, class... Args>
    T* create(T*& member, Args&&... args) {
        EXPECT_EQ(member, nullptr) << "a controller is made over one that is still there";
        member = new T(std::forward<Args>(args)...);
        owned_.atEnd([&member] { drop(member); });
        return member;
    }

    // Deleted at once, as a logout deletes it, and made again: the test's own second controller.
    template <class T, class... Args>
    T* remake(T*& member, Args&&... args) {
        drop(member);
        return create(member, std::forward<Args>(args)...);
    }
    // Deleted at once and its member nulled, ahead of the others.
    template <class T>
    static void drop(T*& member) {
        T* made = std::exchange(member, nullptr);
        delete made;
    }

    void clear() { owned_.clear(); }

private:
    Fakes owned_;
};
