/*
 * Gives each UI test a reset engine, a new folder as both resource root and writable path, and a
 * running empty scene, then resets the engine and deletes the folder.
 */
#include "UiFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/Files.h"
#include "tests/common/TestFolders.h"

void UiTest::SetUp() {
    engine::test::resetEngine();
    const auto made = testfolders::make("wareloft-ui");
    ASSERT_FALSE(made.empty());
    root = made.string() + "/";
    auto& files = engine::Files::instance();
    files.setResourceRoot(root);
    files.setWritablePath(root);
    files.setSearchPaths({""});
    scene = engine::Scene::create();
    engine::Director::instance().runFirst(scene);
}

void UiTest::TearDown() {
    EXPECT_EQ(engine::test::engineErrors(), expectedErrors) << "unexpected engine errors";
    engine::test::resetEngine();
    testfolders::remove(root);
}

void UiTest::put(const std::string& name, const std::string& content) const {
    std::filesystem::path p = root + name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

void UiTest::putPng(const std::string& name, std::uint32_t w, std::uint32_t h) const {
    std::string b = "\x89PNG\r\n\x1a\n";
    // The explicit length keeps the zero bytes, which would end a plain C string. The value 13
    // counts the header data: two 4-byte sizes and 5 more bytes.
    b += std::string("\0\0\0\x0d", 4) + "IHDR";
    // Sizes go out with the highest byte first: 300 becomes 0, 0, 1, 44.
    for (std::uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) b.push_back(char((v >> s) & 0xff));
    b += std::string("\x08\x06\0\0\0", 5);
    put(name, b);
}
