#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/TestHooks.h"

// A fresh engine with a private resource root and a running scene; a test that provokes engine
// errors says how many it expects.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a resource file, making folders on the way.
    void put(const std::string& name, const std::string& content) const;
    // A PNG header of that size (enough for the engine to read it).
    void putPng(const std::string& name, std::uint32_t w, std::uint32_t h) const;
    // A node added to the running scene at (0, 0), anchor bottom-left.
    template <class T>
    T* add(T* node, int z = 0) {
        scene->addChild(node, z);
        return node;
    }

    engine::Scene* scene = nullptr;
    std::string root;
    std::uint64_t expectedErrors = 0;
};

// Frames of exactly representable length, so no step lands a hair early or late.
inline constexpr float kQuarter = 0.25f;
