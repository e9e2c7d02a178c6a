#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "kit/FileKey.h"
#include "kit/JsonLoader.h"

namespace downloads {

using Edit = std::function<void(rapidjson::Document&)>;

// A table as the updater leaves it in the writable folder: the text enciphered into the folder.
inline void store(const std::filesystem::path& folder, const std::string& file, const std::string& text) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / file, std::ios::binary | std::ios::trunc) << JsonLoader::encipher(text, kit::fileKey());
    ASSERT_TRUE(std::filesystem::exists(folder / file)) << file;
}

// One file of the project's own data (plain JSON in dataFolder), edited as an update would ship it.
inline void storeEdited(const std::filesystem::path& folder, const std::filesystem::path& dataFolder,
                        const std::string& file, const Edit& edit) {
    std::ifstream in(dataFolder / file);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    ASSERT_FALSE(doc.HasParseError()) << file;
    edit(doc);
    store(folder, file, JsonLoader::jsonToStr(doc));
}

}  // namespace downloads
