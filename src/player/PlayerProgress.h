#pragma once

#include <optional>

#include <rapidjson/document.h>

#include "framework/Port.h"

// What the player tells and asks the achievements and the tutorial, which live above the player
// library.
class PlayerProgress {
public:
    virtual ~PlayerProgress() = default;
    // New decorations reached the avatar's collection.
    virtual void decorationsObtained() = 0;
    // The finished tutorial's "guideStep" member, for a save from before the tutorial was stored.
    virtual std::optional<rapidjson::Value> finishedTutorial(rapidjson::MemoryPoolAllocator<>& allocator) = 0;
    // After every load of the own save.
    virtual void startRandomTasks() = 0;
};

// Without the achievements nothing counts what the player does, and an older save keeps its
// tutorial member as it is.
class NullPlayerProgress final : public PlayerProgress {
public:
    void decorationsObtained() override {}
    std::optional<rapidjson::Value> finishedTutorial(rapidjson::MemoryPoolAllocator<>&) override {
        return std::nullopt;
    }
    void startRandomTasks() override {}
};

using PlayerProgressPort = Port<PlayerProgress, NullPlayerProgress>;
