// The screens a player meets, walked through in the host on the shortest screen the game sets up
// and on taller ones: on each, every button lies whole on the screen and is not covered by another
// part of the same screen, as the host's "find" measures it; and what a player meets there (the bag's
// things, the pit's stamina button, the basement under floor 1) answers a finger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostRun.h"
#include "LiveHost.h"

namespace {

// One line of "find": a shown named node, its rectangle on the screen and what the host says of it.
struct Shown {
    std::string name;
    float x = 0, y = 0, w = 0, h = 0;
    std::string type;
    std::string owner;  // "box 1033 bag", or "" for the scene and its UI
    bool off = false;
    bool covered = false;
};

std::vector<Shown> parseFind(const std::string& out) {
    std::vector<Shown> all;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  ", 0) != 0) continue;
        Shown s;
        std::istringstream fields(line);
        std::string rest;
        if (!(fields >> s.name >> s.x >> s.y >> s.w >> s.h >> s.type)) continue;
        std::getline(fields, rest);
        if (!s.type.empty() && s.type.back() == ',') s.type.pop_back();
        // What follows the type's comma: "in OWNER" first when something holds it, then the flags.
        const auto first = rest.find_first_not_of(' ');
        rest = first == std::string::npos ? "" : rest.substr(first);
        // Up to the next flag; substr takes the rest when there is none.
        if (rest.rfind("in ", 0) == 0) s.owner = rest.substr(3, rest.find(',') - 3);
        s.off = rest.find("off the screen") != std::string::npos;
        s.covered = rest.find("covered") != std::string::npos;
        all.push_back(s);
    }
    return all;
}

// A tap the host carried out prints where it went ("tap 540 960"); a refused one says why.
bool tapped(const std::string& out) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 4 && line.rfind("tap ", 0) == 0 &&
            (std::isdigit(static_cast<unsigned char>(line[4])) || line[4] == '-'))
            return true;
    return false;
}

// The text after a marker up to the end of its line, or "".
std::string after(const std::string& out, const std::string& marker) {
    const auto at = out.find(marker);
    if (at == std::string::npos) return "";
    const auto from = at + marker.size();
    return out.substr(from, out.find('\n', from) - from);
}

class Walk {
public:
    Walk(e2e::LiveHost& host, float width, float height) : host_(host), width_(width), height_(height) {}

    std::string run(const std::string& command) { return host_.run(command); }
    void wait(double seconds) { run("wait " + std::to_string(seconds)); }

    // The type of the box on top ("1033"), or "" when none is open.
    std::string topBox() {
        const std::string list = after(run("state"), "(bottom to top: ");
        if (list.empty()) return "";
        const std::string boxes = list.substr(0, list.find(')'));
        const auto last = boxes.rfind(", ");
        const std::string top = boxes.substr(last == std::string::npos ? 0 : last + 2);
        return top.substr(0, top.find(' '));
    }

    // Every button of the screen on top (the top box, or the scene's UI when none is open) that a
    // finger cannot press whole, one line each; the screen's name leads.
    std::vector<std::string> faults(const std::string& screen) {
        const std::string top = topBox();
        std::vector<std::string> out;
        int buttons = 0;
        const std::vector<Shown> all = parseFind(run("find"));
        const auto ours = [&](const Shown& s) {
            return top.empty() ? s.owner.empty() : s.owner.rfind("box " + top + " ", 0) == 0;
        };
        // A row scrolled out of its list's shown part is the list's to bring back, not the layout's
        // fault: a button under a list, outside it, stands for one.
        const auto scrolledOut = [&](const Shown& b) {
            const float cx = b.x + b.w / 2, cy = b.y + b.h / 2;
            for (const Shown& l : all) {
                const bool list = l.type.find("ScrollView") != std::string::npos ||
                                  l.type.find("ListView") != std::string::npos ||
                                  l.type.find("TableView") != std::string::npos;
                if (list && ours(l) && cx >= l.x && cx <= l.x + l.w && (cy < l.y || cy > l.y + l.h)) return true;
            }
            return false;
        };
        for (const Shown& s : all) {
            if (s.type != "Button" || !ours(s) || scrolledOut(s)) continue;
            ++buttons;
            std::ostringstream where;
            where << screen << ": \"" << s.name << "\" at " << s.x << " " << s.y << " " << s.w << " " << s.h;
            constexpr float kSlack = 0.5f;
            if (s.off || s.x < -kSlack || s.y < -kSlack || s.x + s.w > width_ + kSlack || s.y + s.h > height_ + kSlack)
                out.push_back(where.str() + " is off the " + std::to_string(width_) + "x" + std::to_string(height_) +
                              " screen");
            else if (s.covered) out.push_back(where.str() + " is covered");
        }
        if (buttons == 0) out.push_back(screen + ": no button shown (is it the screen meant?)");
        return out;
    }

    // A tap on a named node, the tower first dragged to bring it into sight; whether it was tapped.
    bool tap(const std::string& name) {
        for (int tries = 0; tries < 12; ++tries) {
            const std::string out = run("tap " + name);
            if (tapped(out)) return true;
            const std::string centre = after(out, "centre is at ");
            if (centre.empty()) return false;
            std::istringstream at(centre);
            float cx = 0, cy = 0;
            at >> cx >> cy;
            const float middle = height_ / 2;
            const float shift = std::max(-800.0f, std::min(800.0f, middle - cy));
            run("drag 540 " + std::to_string(middle - shift / 2) + " 540 " + std::to_string(middle + shift / 2));
            wait(1);
        }
        return false;
    }

    // Closes the boxes, top first, by their close buttons (a notice by its OK).
    void closeBoxes() {
        for (int i = 0; i < 6 && !topBox().empty(); ++i) {
            const std::string out = run("tap CloseButton");
            if (out.find("tap: ") != std::string::npos && run("tap btn_cancel").find("tap: ") != std::string::npos)
                run("tap btn_sure");
            wait(0.5);
        }
    }

private:
    e2e::LiveHost& host_;
    float width_;
    float height_;
};

}  // namespace

class ReachPlayThrough : public e2e::HostTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The nine-floor tower with gold for the tenth, its tutorial long done, and two vases in the bag.
    void towerSave(const std::filesystem::path& writable) {
        std::filesystem::create_directories(writable);
        std::ifstream in(std::string(WARELOFT_SOURCE_DIR) + "/tests/mining_views/host/nine-floors.json");
        std::stringstream text;
        text << in.rdbuf();
        std::string json = text.str();
        const auto open = json.find('{');
        ASSERT_NE(open, std::string::npos);
        json.insert(open + 1, "\"bag\": [{\"id\": 900002, \"num\": 2}],");
        const std::string save = (root_ / "tower.json").string();
        std::ofstream(save) << json;
        ASSERT_EQ(std::system((e2e::quote(e2e::kDataTool) + " encipher " + e2e::quote(save) + " " +
                               e2e::quote((writable / "qv.t1").string()))
                                  .c_str()),
                  0);
    }
};

TEST_P(ReachPlayThrough, EveryScreenLeavesItsButtonsWithinAFingersReach) {
    const std::string size = GetParam();
    const std::filesystem::path writable = player("p");
    ASSERT_NO_FATAL_FAILURE(towerSave(writable));
    e2e::LiveHost host(writable, "none", {"--size", size});
    ASSERT_TRUE(host.ready()) << host.log();
    host.run("wait 8");
    const std::string design = after(host.run("state"), "design: ");
    std::istringstream d(design);
    float width = 0, height = 0;
    char x = 0;
    d >> width >> x >> height;
    ASSERT_GT(height, 0) << design;
    Walk walk(host, width, height);
    std::vector<std::string> faults;
    const auto check = [&](const std::string& screen) {
        for (const std::string& f : walk.faults(screen)) faults.push_back(f);
    };
    check("main UI");

    // The boxes the main UI's items open.
    for (int item : {0, 2, 3, 6, 9, 11, 23, 25, 26, 27, 29}) {
        walk.run("item " + std::to_string(item));
        walk.wait(1);
        if (walk.topBox().empty()) continue;
        check("item " + std::to_string(item));
        walk.closeBoxes();
    }
    // The boxes of the floors: the warehouse, the VIP room, a house and a rough floor.
    for (int floor = 1; floor <= 4; ++floor) {
        const std::string name = "floor_" + std::to_string(floor);
        if (!walk.tap(name)) continue;
        walk.wait(1);
        if (walk.topBox().empty()) continue;
        check(name);
        walk.closeBoxes();
    }
    // A rough floor's designs, by kind.
    for (const char* kind : {"btn_type_normal", "btn_type_house"}) {
        if (!walk.tap("floor_4")) break;
        walk.wait(1);
        if (walk.tap(kind)) {
            walk.wait(1);
            if (!walk.topBox().empty()) check(std::string("designs of ") + kind);
        }
        walk.closeBoxes();
    }
    // The bag shows what it holds.
    walk.run("item 11");
    walk.wait(1);
    EXPECT_NE(walk.run("find case_normal").find("  case_normal "), std::string::npos) << host.log();
    walk.closeBoxes();

    // The tenth floor opens the basement; a tap on it asks to enter the pit.
    ASSERT_TRUE(walk.tap("roof")) << host.log();
    walk.wait(1);
    check("the roof's price");
    walk.run("tap btn_sure");
    walk.wait(12);
    ASSERT_TRUE(walk.tap("basement")) << host.log();
    walk.wait(1);
    ASSERT_EQ(walk.topBox(), "1000") << "the basement's tap opened something else\n" << host.log();
    check("entering the pit");
    walk.run("tap btn_sure");
    walk.wait(4);
    ASSERT_NE(walk.run("state").find("scene: mining"), std::string::npos) << host.log();
    check("the pit");
    // Its stamina can be bought, and its refill is on the screen.
    EXPECT_TRUE(walk.tap("btn_add")) << host.log();
    walk.wait(1);
    EXPECT_EQ(walk.topBox(), "1000") << host.log();
    if (!walk.topBox().empty()) check("buying stamina");
    walk.closeBoxes();
    for (const char* button : {"btn_man", "btn_levelUp", "btn_bag"}) {
        walk.run(std::string("tap ") + button);
        walk.wait(1);
        if (!walk.topBox().empty()) check(button);
        walk.closeBoxes();
    }
    // Digging by hand: its tip, then its own display.
    if (walk.tap("dig_begin")) {
        walk.wait(1);
        if (!walk.topBox().empty()) {
            check("the manual mining's tip");
            walk.tap("btn_dig");
            walk.wait(2);
            if (walk.topBox().empty()) check("manual mining");
        }
    }
    EXPECT_NE(walk.run("find bt_close_menu").find("  bt_close_menu "), std::string::npos) << host.log();
    // Home, the tower built anew with its basement open: the basement still takes its own taps.
    host.finish();
    e2e::LiveHost again(writable, "none", {"--size", size});
    ASSERT_TRUE(again.ready()) << again.log();
    Walk home(again, width, height);
    home.wait(8);
    ASSERT_NE(home.run("state").find("scene: own tower"), std::string::npos) << again.log();
    home.closeBoxes();
    EXPECT_TRUE(home.tap("basement")) << again.log();
    home.wait(1);
    EXPECT_EQ(home.topBox(), "1000") << "the basement's tap opened something else\n" << again.log();
    EXPECT_TRUE(faults.empty()) << [&] {
        std::string all;
        for (const std::string& f : faults) all += f + "\n";
        return all;
    }();
    EXPECT_EQ(again.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, ReachPlayThrough, ::testing::Values("1080x1620", "1080x1920", "1080x2400"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& c : name) c = c == 'x' ? '_' : c;
    return "screen_" + name;
});
