#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "HostRun.h"
#include "RealServer.h"
#include "kit/MD5.h"

namespace e2e {

// A JSON value as compact text.
inline std::string json(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

inline bool has(const std::string& block, const std::string& text) { return block.find(text) != std::string::npos; }

// The first line of a state block that starts with the label ("boxes: ..."), or "".
inline std::string lineOf(const std::string& block, const std::string& label) {
    std::istringstream in(block);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(label, 0) == 0) return line;
    return "";
}

// Rewrites both save files of a writable folder through the game's own file tool.
template <typename Edit>
void editSave(const std::filesystem::path& writable, Edit edit) {
    for (const char* name : {"qv.t1", "qv.t2"}) {
        const auto file = writable / name;
        // The backup exists only once the save was stored twice.
        if (!std::filesystem::exists(file)) continue;
        const auto json = writable.parent_path() / (std::string(name) + ".json");
        ASSERT_EQ(std::system((quote(kDataTool) + " decipher " + quote(file.string()) + " " +
                               quote(json.string()))
                                  .c_str()),
                  0)
            << file;
        std::ifstream in(json);
        std::stringstream text;
        text << in.rdbuf();
        rapidjson::Document doc;
        doc.Parse(text.str().c_str());
        ASSERT_FALSE(doc.HasParseError()) << name;
        edit(doc);
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
        std::ofstream(json, std::ios::trunc) << buffer.GetString();
        ASSERT_EQ(std::system((quote(kDataTool) + " encipher " + quote(json.string()) + " " +
                               quote(file.string()))
                                  .c_str()),
                  0);
    }
}

// Pushes the save's last play time back, as if the player had been away that long.
inline void awayFor(const std::filesystem::path& writable, long long seconds) {
    editSave(writable, [&](rapidjson::Document& doc) {
        ASSERT_TRUE(doc.HasMember("user") && doc["user"].HasMember("latestPlayTime"));
        auto& last = doc["user"]["latestPlayTime"];
        last.SetInt64(last.GetInt64() - seconds);
    });
}

// Every play-through runs against one game server in this process, as a phone would.
class PlayThrough : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        if (HasFatalFailure()) return;
        server_ = std::make_unique<netkit_test::RealServer>((root_ / "server.db").string());
        ASSERT_TRUE(server_->listening());
    }
    void TearDown() override {
        server_.reset();
        HostTest::TearDown();
    }

    HostOutput play(const std::string& who, const std::string& scriptFile) {
        return runHost(player(who), kScripts + "/" + scriptFile, server_->url());
    }
    HostOutput play(const std::string& who, const std::string& name, const std::vector<std::string>& lines) {
        return runHost(player(who), writeScript(player(who), who + "-" + name, lines), server_->url());
    }

    // The new-game save with its tutorial played (a version-101 save gets a finished one), so that
    // the tutorial's overlay, which a new game shows at once, stays out of the way of the flows.
    void pastTheTutorial(const std::string& who) {
        const std::filesystem::path dir = player(who);
        std::filesystem::create_directories(dir);
        // The folder is its own device from the start, as a first launch would make it.
        static int devices = 0;
        std::string id = std::to_string(100000 + ++devices) + std::to_string(::getpid());
        id.resize(16, '0');
        std::ofstream(dir / "host-device-id", std::ios::trunc) << id << "\n";
        const std::string source = WARELOFT_SOURCE_DIR;
        ASSERT_EQ(std::system(("sh " + quote(source + "/tests/common/played-save.sh") + " " +
                               quote(source + "/data/configures/config_default.json") + " " +
                               quote(kDataTool) + " " + quote(dir.string()))
                                  .c_str()),
                  0);
    }

    // The device id a player's folder signs in with: the digest of the host's id for the folder,
    // as the game's id generator makes it.
    std::string deviceOf(const std::string& who) const {
        std::string id;
        std::ifstream(player(who) / "host-device-id") >> id;
        return MD5(id).toString();
    }

    std::unique_ptr<netkit_test::RealServer> server_;
};

// The lines of a state block that describe the player and the tower, without the counters that
// run on their own (goods from the warehouse, frames).
inline std::string towerOf(const std::string& block) {
    std::istringstream in(block);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("  floor_", 0) == 0 || line.rfind("tower: ", 0) == 0) out += line + "\n";
    }
    return out;
}

}  // namespace e2e
