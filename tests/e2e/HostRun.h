#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/TestFolders.h"

namespace e2e {

inline const std::string kHost = WARELOFT_E2E_HOST;
inline const std::string kRes = std::string(WARELOFT_BINARY_DIR) + "/res";
inline const std::string kDataTool = std::string(WARELOFT_BINARY_DIR) + "/tools/wareloft-data";
inline const std::string kScripts = WARELOFT_E2E_SCRIPTS;

inline std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// What one run of the host printed (standard output and the log together) and how it ended.
struct HostOutput {
    int status = -1;
    std::string out;

    // The blocks printed by "state", in order, each from "controllers:" to "frames:".
    std::vector<std::string> states() const {
        std::vector<std::string> blocks;
        std::istringstream in(out);
        std::string line, block;
        bool inside = false;
        while (std::getline(in, line)) {
            if (line.rfind("controllers: ", 0) == 0) {
                inside = true;
                block.clear();
            }
            if (!inside) continue;
            block += line + "\n";
            if (line.rfind("frames: ", 0) == 0) {
                blocks.push_back(block);
                inside = false;
            }
        }
        return blocks;
    }
    bool has(const std::string& text) const { return out.find(text) != std::string::npos; }
};

// The host on a script, against the given server ("none" plays offline), in a writable folder,
// with further host options.
inline HostOutput runHost(const std::filesystem::path& writable, const std::string& script, const std::string& server,
                          const std::vector<std::string>& options = {}) {
    HostOutput run;
    std::string cmd = quote(kHost) + " --script " + quote(script) + " --writable " + quote(writable.string()) +
                      " --server " + quote(server) + " --res " + quote(kRes);
    // Appended piece by piece: GCC 12 at -O3 takes " " + std::string for copies that may overlap
    // (a -Werror=restrict false positive in libstdc++).
    for (const std::string& o : options) cmd.append(" ").append(quote(o));
    cmd += " 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A script of the given lines, written next to the writable folder.
inline std::string writeScript(const std::filesystem::path& writable, const std::string& name,
                               const std::vector<std::string>& lines) {
    const std::filesystem::path path = writable.parent_path() / (name + ".txt");
    std::ofstream out(path);
    for (const auto& l : lines) out << l << "\n";
    return path.string();
}

// The number that follows the first "LABEL " in a state block ("gold 390" -> 390), or -1.
inline long long number(const std::string& block, const std::string& label) {
    const std::string head = label + " ";
    for (auto at = block.find(head); at != std::string::npos; at = block.find(head, at + 1)) {
        const std::size_t from = at + head.size();
        std::size_t end = from + (from < block.size() && block[from] == '-');
        while (end < block.size() && std::isdigit(static_cast<unsigned char>(block[end]))) ++end;
        if (end > from && std::isdigit(static_cast<unsigned char>(block[end - 1])))
            return std::stoll(block.substr(from, end - from));
    }
    return -1;
}

// The line of a floor in a state block ("  floor_4: shop 10001, ..."), or "".
inline std::string floorLine(const std::string& block, int number) {
    const std::string head = "  floor_" + std::to_string(number) + ": ";
    const auto at = block.find(head);
    if (at == std::string::npos) return "";
    return block.substr(at + head.size(), block.find('\n', at) - at - head.size());
}

// A test's own folder with one writable folder per player below it.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kHost)) << kHost << " is not built";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();
        for (char& c : name) c = c == '/' ? '-' : c;
        root_ = std::filesystem::temp_directory_path() / ("wareloft-e2e-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { testfolders::remove(root_); }
    std::filesystem::path player(const std::string& name) const { return root_ / name; }

    std::filesystem::path root_;
};

}  // namespace e2e
