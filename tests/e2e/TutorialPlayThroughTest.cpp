// A new game played through its whole tutorial by a player who taps only what the overlay points at
// while a step is shown, waits where a step moves on by itself, and plays the game in between by
// taps as well: shops, recruitment, floors bought at the roof with the tasks' gold, the basement
// and the pit with its manual and crazy digging.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "HostRun.h"
#include "LiveHost.h"

namespace {

using e2e::floorLine;
using e2e::number;

// The text of a host's answer between a marker and the next of the given characters, or "".
std::string textAfter(const std::string& out, const std::string& marker, const char* until = "\n") {
    const auto at = out.find(marker);
    if (at == std::string::npos) return "";
    const auto from = at + marker.size();
    return out.substr(from, out.find_first_of(until, from) - from);
}

// The number at the start of a text, or the fallback when there is none there.
double leading(const std::string& text, double fallback = -1) {
    std::istringstream in(text);
    double value = 0;
    return in >> value ? value : fallback;
}

// The answer's lines.
std::vector<std::string> lines(const std::string& out) {
    std::vector<std::string> all;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

// What the host's "guide" says of the tutorial.
struct Guide {
    int sequence = 0;
    int step = 0;
    bool shown = false;
    bool settling = false;
    int delay = 0;
};

Guide parseGuide(const std::string& out) {
    Guide g;
    const std::string running = textAfter(out, "guide: sequence ", ",\n");
    if (!running.empty()) {
        g.sequence = static_cast<int>(leading(running, 0));
        g.step = static_cast<int>(leading(textAfter(running, " step "), 0));
    }
    g.shown = out.find(", shown") != std::string::npos;
    g.settling = out.find("(settling)") != std::string::npos;
    g.delay = static_cast<int>(leading(textAfter(out, "moves on in "), 0));
    return g;
}

// A tap the host carried out prints where it went ("tap 540 960"); a refused one says why.
bool tapped(const std::string& out) {
    for (const std::string& line : lines(out)) {
        for (const char* head : {"tap ", "tapguide "}) {
            const std::string h = head;
            if (line.compare(0, h.size(), h) == 0 && line.size() > h.size() &&
                (std::isdigit(static_cast<unsigned char>(line[h.size()])) || line[h.size()] == '-'))
                return true;
        }
    }
    return false;
}

// The end of what the host printed, for a failure's message: the whole run is long.
std::string tail(const e2e::LiveHost& host) {
    const std::string& log = host.log();
    constexpr std::size_t kShown = 20000;
    return log.size() <= kShown ? log : "[...]\n" + log.substr(log.size() - kShown);
}

// The player: looks at the screen (the host's state, the overlay) and taps.
class Player {
public:
    explicit Player(e2e::LiveHost& host) : host_(host) {}

    std::string run(const std::string& command) { return host_.run(command); }
    void wait(double seconds) { run("wait " + std::to_string(seconds)); }

    std::string state() { return run("state"); }
    int floors() { return static_cast<int>(number(state(), "tower:")); }
    std::string floor(int n) { return floorLine(state(), n); }
    int topBox() {
        const std::string list = textAfter(state(), "(bottom to top: ", ")");
        if (list.empty()) return 0;
        const auto last = list.rfind(", ");
        return std::atoi(list.substr(last == std::string::npos ? 0 : last + 2).c_str());
    }
    std::string scene() { return textAfter(state(), "scene: "); }
    // The crazy bar's fill in percent.
    int power() { return static_cast<int>(leading(textAfter(run("dump bar_power"), "\"percent\":", ",}"))); }
    bool boxOpen() { return state().find("boxes: 0") == std::string::npos; }
    // Game seconds until the first running sale ends; the largest int when none runs.
    int nextSaleEnd() {
        int soonest = std::numeric_limits<int>::max();
        for (const std::string& line : lines(state())) {
            const std::string left = textAfter(line, ", selling (");
            if (!left.empty()) soonest = std::min(soonest, static_cast<int>(leading(left, 0)));
        }
        return soonest;
    }
    // A sale's end lets the tutorial check its step, which dismisses a step that is not forced (and
    // counts it as a run): before an action that may start a talk that moves on by itself, the player
    // lets the sales end that would end within the given game seconds.
    void letSalesEnd(int seconds) {
        for (int tries = 0, left = nextSaleEnd(); tries < 10 && left < seconds; ++tries, left = nextSaleEnd())
            wait(left + 1);
    }

    // A tap on a named node; a node off the screen is first dragged into sight, as a finger would.
    bool tap(const std::string& name) {
        // A step on screen comes first: a tap elsewhere would put a box over it or dismiss it.
        follow();
        for (int tries = 0; tries < 30; ++tries) {
            const std::string out = run("tap " + name);
            if (tapped(out)) {
                after();
                return true;
            }
            double y = 0;
            const std::string centre = textAfter(out, "centre is at ", ":,\n");
            const auto covered = out.find(" is covered by \"");
            if (!centre.empty()) {
                y = leading(textAfter(centre, " "));
            } else if (covered != std::string::npos) {
                // Under a button of the main UI at the screen's edge: the tower is moved, not the UI.
                const std::string at = out.substr(0, covered);
                y = leading(at.substr(at.rfind(' ') + 1));
            } else if (out.find("is hidden") != std::string::npos && name.rfind("floor_", 0) == 0) {
                // A floor far from the screen is not drawn: the floors in sight tell which way it is.
                const int wanted = std::atoi(name.c_str() + 6);
                std::istringstream found(run("find floor_"));
                std::string line;
                int lowest = 0;
                while (std::getline(found, line)) {
                    if (line.rfind("  floor_", 0) != 0 || line.find("off the screen") != std::string::npos) continue;
                    const int shown = static_cast<int>(leading(line.substr(8), 0));
                    if (shown > 0 && (lowest == 0 || shown < lowest)) lowest = shown;
                }
                if (lowest == 0) return false;
                y = wanted < lowest ? -1000 : 3000;
            } else {
                return false;
            }
            // The finger pulls what it wants towards the middle of the screen.
            const int shift = static_cast<int>(std::max(-800.0, std::min(800.0, 960 - y)));
            run("drag 540 " + std::to_string(960 - shift / 2) + " 540 " + std::to_string(960 + shift / 2));
            wait(1);
        }
        return false;
    }
    bool tapAt(int x, int y) {
        follow();
        const bool done = tapped(run("tap " + std::to_string(x) + " " + std::to_string(y)));
        if (done) after();
        return done;
    }

    // Follows the tutorial while it shows a step: a tap where it points, or a wait where the step
    // moves on by itself. A step shows only once its target stands still (a tower scrolling to it,
    // the basement opening): the player gives it up to 8 s to appear. Answers the number of taps.
    int follow() {
        int taps = 0;
        for (int look = 0, idle = 0; look < 60 && idle < 16; ++look) {
            const Guide g = parseGuide(run("guide"));
            if (!g.sequence) return taps;
            if (!g.shown || g.settling) {
                ++idle;
                wait(0.5);
                continue;
            }
            idle = 0;
            if (g.delay > 0) {
                wait(g.delay + 0.5);
                continue;
            }
            const std::string out = run("tapguide");
            if (!tapped(out)) {
                // The tower still scrolls to what the step points at: the player waits for it.
                if (out.find("off the screen") == std::string::npos) return taps;
                ++idle;
                wait(1);
                continue;
            }
            ++taps;
            wait(1.5);
        }
        return taps;
    }

    // Waits in steps of game time until the question holds; false when it never did.
    bool until(const std::function<bool()>& holds, int tries, double seconds = 5) {
        for (int i = 0; i < tries; ++i) {
            if (holds()) return true;
            wait(seconds);
            follow();
        }
        return holds();
    }
    // The sequence is not running and one of its runs has ended by its last step.
    bool ended(int sequence) {
        return parseGuide(run("guide")).sequence != sequence &&
               host_.log().find("\"eventId\":\"" + std::to_string(40000 + sequence) + "\"") != std::string::npos;
    }

    // Closes what is open with its close button (or its cancel, or a notice's OK), top first.
    void closeBoxes() {
        for (int i = 0; i < 8 && boxOpen(); ++i) {
            // A notice has only its OK.
            if (!tap("CloseButton") && !tap("btn_cancel") && !tap("btn_sure")) return;
            wait(0.5);
        }
    }

    // A floor tapped until its box opens (a finished decoration and a dropped material take the
    // first taps); false when it never does.
    bool openFloor(int n) {
        for (int i = 0; i < 4; ++i) {
            if (!tap("floor_" + std::to_string(n))) return false;
            wait(1);
            if (boxOpen()) return true;
        }
        return false;
    }

    // Every free post of the shop on floor n taken by the first resident the list offers.
    bool staff(int n) {
        // The third resident at work starts the staffing's talk.
        letSalesEnd(kTalkSeconds);
        if (!openFloor(n)) return false;
        // While the tower is short the list shows the residents without a job first.
        bool any = false;
        for (int post = 0; post < 2 && tap("btn_nullWorker"); ++post) {
            wait(1);
            if (!tap("bg_row")) break;
            any = true;
            wait(1);
        }
        return any;
    }

    // Every task whose reward can be claimed, claimed plainly.
    void claimTasks() {
        std::vector<std::string> icons;
        for (const std::string& line : lines(run("find task_")))
            if (line.rfind("  task_", 0) == 0) icons.push_back(line.substr(2, line.find(' ', 2) - 2));
        for (const std::string& icon : icons) {
            if (!tap(icon)) continue;
            wait(1);
            if (topBox() == 1031 && tap("btn_get")) wait(2);
            closeBoxes();
        }
    }

    // Every shop: its finished sale collected and a new one started.
    void sell() {
        for (int n = 1; n <= floors(); ++n) {
            // Read afresh: what was done on the floors below may have changed this one.
            const std::string line = floor(n);
            if (line.rfind("shop ", 0) != 0) continue;
            if (line.find("selling") != std::string::npos || line.find("no workers") != std::string::npos) continue;
            if (line.find("gold waiting") != std::string::npos) {
                tap("floor_" + std::to_string(n));
                wait(1.5);
            }
            // A tap meant for gold that had gone meanwhile opened the shop's box; a box the floor
            // never opened leaves nothing open over the tower either.
            if (topBox() != 1001 && !openFloor(n)) {
                closeBoxes();
                continue;
            }
            if (topBox() == 1001) tap("btn_supplyGoods");
            wait(0.5);
            closeBoxes();
        }
    }

    // A second shop and a second house, a resident hired into it and three residents at work, one
    // stage a call as gold and the decorations allow.
    void growStaff(int& stage, const e2e::LiveHost& host) {
        if (stage == 0 && floors() >= 7 && ended(6)) {
            ASSERT_TRUE(decorate(5, "btn_type_normal", "itemOfStore")) << tail(host);
            ++stage;
        } else if (stage == 1 && floor(5).rfind("shop", 0) == 0) {
            ASSERT_TRUE(decorate(6, "btn_type_house", "itemOfHouse")) << tail(host);
            ++stage;
        } else if (stage == 2 && floor(6).rfind("house", 0) == 0) {
            ASSERT_TRUE(recruit(6)) << tail(host);
            ASSERT_TRUE(staff(4)) << tail(host);
            closeBoxes();
            ASSERT_TRUE(staff(5)) << tail(host);
            closeBoxes();
            ++stage;
        }
    }

    // The price on top confirmed; a shortfall paid in diamonds as the game offers.
    bool pay() {
        if (!tap("btn_sure")) return false;
        wait(1);
        if (topBox() == 1002) {
            if (!tap("btn_sure")) return false;
            wait(1);
        }
        return true;
    }

    // A paid recruitment in the house on floor n: its price, the first candidate, the house closed.
    bool recruit(int n) {
        if (!openFloor(n) || topBox() != 1005 || !tap("btn_recurit")) return false;
        wait(1);
        if (!tap("btn_case1")) return false;
        wait(1);
        if (topBox() != 1000 || !pay()) return false;
        wait(1);
        if (topBox() != 1013 || !tapAt(540, 930) || !tap("btn_sure")) return false;
        wait(2);
        closeBoxes();
        return true;
    }

    // A rough floor decorated: the kind's button, the first design of the list, the price.
    bool decorate(int n, const std::string& kind, const std::string& design) {
        if (floor(n).rfind("rough", 0) != 0 || !tap("floor_" + std::to_string(n))) return false;
        wait(1);
        if (!tap(kind)) return false;
        wait(1);
        if (!tap(design)) return false;
        wait(1);
        if (topBox() != 1000 || !pay()) return false;
        closeBoxes();
        return floor(n).rfind("decorating", 0) == 0;
    }

    // The roof's price confirmed; a shortfall paid in diamonds as the game offers.
    bool buildFloor() {
        const int before = floors();
        // The tutorial may point at the roof itself; its price is the player's to confirm.
        follow();
        if (topBox() != 1000 && !tap("roof")) return false;
        wait(1);
        if (topBox() != 1000) {
            closeBoxes();
            return false;
        }
        // A new floor may start a talk: the player lets the sales end at the price, where none starts.
        letSalesEnd(kTalkSeconds);
        pay();
        wait(4);
        return floors() == before + 1;
    }

private:
    // Longer than any run of talks that an action starts (the high tower's three of 3 s each) with
    // the taps and waits that lead to it.
    static constexpr int kTalkSeconds = 30;

    // What a tap led to may start a tutorial step: the player follows it before anything else.
    void after() {
        wait(0.5);
        follow();
    }

    e2e::LiveHost& host_;
};

class TutorialPlayThrough : public e2e::HostTest {};

TEST_F(TutorialPlayThrough, ANewGameFollowsTheWholeTutorialToItsEnd) {
    e2e::LiveHost host(player("t"), "none");
    ASSERT_TRUE(host.ready()) << tail(host);
    Player p(host);
    p.wait(8);
    const std::string boot = p.state();
    // "tutorial: sequence 1 at step 1 running, 0 of 13 sequences used up"
    const int sequences = static_cast<int>(leading(textAfter(textAfter(boot, "tutorial: "), " of "), 0));
    ASSERT_GT(sequences, 0) << boot;

    // The welcome and the first shop, then the recruitment in the house.
    p.follow();
    ASSERT_EQ(p.floor(4).rfind("decorating 50001 -> 10001", 0), 0u) << tail(host);
    p.follow();
    // The player's own part of the recruitment: the price, two of the candidates, the house closed.
    ASSERT_TRUE(p.tap("btn_sure")) << tail(host);
    p.wait(2);
    ASSERT_TRUE(p.tapAt(540, 930)) << tail(host);
    ASSERT_TRUE(p.tap("btn_sure")) << tail(host);
    p.wait(2);
    p.closeBoxes();
    ASSERT_EQ(p.floor(3), "house 20001, beds 2/2") << tail(host);

    // The shop opens once decorated; a resident set to work there; its sale, as the tutorial shows.
    ASSERT_TRUE(p.until([&] { return p.floor(4).rfind("shop 10001", 0) == 0; }, 60)) << tail(host);
    ASSERT_TRUE(p.staff(4)) << tail(host);
    p.closeBoxes();
    ASSERT_TRUE(p.until([&] { return p.ended(4); }, 30)) << tail(host);

    // Floors bought at the roof, paid with the tasks' gold, the shops' and, for what is short, diamonds.
    // On the way a second shop and a second house, and a resident for each, put three to work.
    int stage = 0;
    while (p.floors() < 10) {
        SCOPED_TRACE(p.floors());
        p.claimTasks();
        p.sell();
        ASSERT_NO_FATAL_FAILURE(p.growStaff(stage, host));
        // The staffing is done on the short tower, whose resident lists show the idle first.
        const int before = p.floors();
        if ((before == 9 && stage < 3) || !p.buildFloor()) {
            p.wait(30);
            continue;
        }
        ASSERT_EQ(p.floors(), before + 1) << tail(host);
    }
    ASSERT_EQ(stage, 3) << tail(host);

    // The tenth floor opens the basement and the tutorial points at it: the player confirms the way in.
    p.follow();
    ASSERT_EQ(p.topBox(), 1000) << tail(host);
    // The pit's talks come one after the other while the player digs: no sale may end meanwhile.
    p.letSalesEnd(std::numeric_limits<int>::max());
    ASSERT_TRUE(p.tap("btn_sure")) << tail(host);
    ASSERT_TRUE(p.until([&] { return p.scene() == "mining"; }, 5, 1)) << tail(host);
    p.follow();
    ASSERT_TRUE(p.ended(10)) << tail(host);

    // Digging by hand: the manual mode's tip, its start button, then taps on the field until the
    // crazy bar is full and a tap on it starts crazy mode; the period runs out and pays.
    ASSERT_TRUE(p.tap("dig_begin")) << tail(host);
    ASSERT_TRUE(p.until([&] { return p.topBox() == 1040; }, 5, 1)) << tail(host);
    p.follow();
    ASSERT_TRUE(p.ended(11)) << tail(host);
    ASSERT_TRUE(p.tap("btn_dig")) << tail(host);
    bool crazy = false;
    for (int tap = 0; tap < 400 && !crazy; ++tap) {
        // The field takes every tap; the own miner hits with those that find it ready.
        p.run("tap 540 1000");
        p.wait(0.12);
        if (tap % 10 == 9 && p.power() >= 100) {
            ASSERT_TRUE(p.tap("power")) << tail(host);
            crazy = true;
        }
    }
    ASSERT_TRUE(crazy) << tail(host);
    p.follow();
    ASSERT_TRUE(p.ended(12)) << tail(host);

    // The period runs out and pays in its result box; closed, the pit digs on its own; home.
    ASSERT_TRUE(p.until([&] { return p.topBox() == 1039; }, 30, 2)) << tail(host);
    p.closeBoxes();
    for (int i = 0; i < 10 && p.scene() != "own tower"; ++i) {
        p.tap("btn_menu");
        p.wait(3);
    }
    ASSERT_EQ(p.scene(), "own tower") << tail(host);

    // The rest of the floors; the staffing and the warehouse on the way. The last floors wait for
    // the staffing's sequence, which may not run once the high tower's one is used up.
    for (int round = 0; round < 400 && !(p.floors() >= 21 && p.ended(7) && p.ended(8)); ++round) {
        SCOPED_TRACE(p.floors());
        p.claimTasks();
        p.sell();
        const bool may = p.floors() < 20 || (p.ended(8) && p.ended(7));
        if (!may || !p.buildFloor()) p.wait(30);
    }
    ASSERT_GE(p.floors(), 21) << tail(host);
    // The high tower's sequence runs its three times, one after the other.
    const std::string over = "tutorial: none running, " + std::to_string(sequences) + " of " +
                             std::to_string(sequences) + " sequences used up";
    EXPECT_TRUE(p.until([&] { return p.state().find(over) != std::string::npos; }, 10, 2)) << p.state();
    ASSERT_EQ(host.finish(), 0) << tail(host);

    // Every run of every sequence ended by its own last step, none by a dismissal; the save holds
    // each used up and none running.
    std::ifstream data(std::string(WARELOFT_SOURCE_DIR) + "/data/configures/config_guide.json");
    std::stringstream text;
    text << data.rdbuf();
    rapidjson::Document guide;
    guide.Parse(text.str().c_str());
    ASSERT_TRUE(guide.IsObject());
    ASSERT_EQ(static_cast<int>(guide.MemberCount()), sequences);
    const std::filesystem::path saved = root_ / "save.json";
    ASSERT_EQ(std::system((e2e::quote(e2e::kDataTool) + " decipher " + e2e::quote((player("t") / "qv.t1").string()) +
                           " " + e2e::quote(saved.string()))
                              .c_str()),
              0);
    std::ifstream saveFile(saved);
    std::stringstream saveText;
    saveText << saveFile.rdbuf();
    rapidjson::Document save;
    save.Parse(saveText.str().c_str());
    ASSERT_TRUE(save.IsObject() && save.HasMember("guideStep") && save["guideStep"].HasMember("steps"));
    EXPECT_FALSE(save["guideStep"].HasMember("execCfgId"));
    const auto& steps = save["guideStep"]["steps"];
    const rapidjson::Value& configured = guide;
    for (const auto& sequence : configured.GetObject()) {
        const std::string id = sequence.name.GetString();
        SCOPED_TRACE("sequence " + id);
        const int times = sequence.value[0]["times"].GetInt();
        const std::string event = "\"eventId\":\"" + std::to_string(40000 + std::stoi(id)) + "\"";
        int ended = 0;
        for (auto at = host.log().find(event); at != std::string::npos; at = host.log().find(event, at + 1)) ++ended;
        EXPECT_EQ(ended, times);
        ASSERT_TRUE(steps.HasMember(id.c_str()));
        EXPECT_EQ(steps[id.c_str()]["repeat"].GetInt(), times);
    }
}

// The tenth floor opens the basement and its step points at it while the tower scrolls down to it:
// the step shows once the basement stands still, stays where it points while shown, and a tap where
// it points enters the pit, never the counters at the screen's bottom that the moving target passed.
TEST_F(TutorialPlayThrough, TheBasementStepShowsOnceTheBasementStandsStillAndItsTapEntersThePit) {
    // The nine-floor tower, gold for the tenth, every sequence used up but the basement's.
    const std::string source = WARELOFT_SOURCE_DIR;
    std::stringstream guideText, towerText;
    guideText << std::ifstream(source + "/data/configures/config_guide.json").rdbuf();
    towerText << std::ifstream(source + "/tests/mining_views/host/nine-floors.json").rdbuf();
    rapidjson::Document guide, save;
    guide.Parse(guideText.str().c_str());
    save.Parse(towerText.str().c_str());
    ASSERT_TRUE(guide.IsObject() && save.IsObject());
    auto& a = save.GetAllocator();
    constexpr int kBasementSequence = 9;
    rapidjson::Value steps(rapidjson::kObjectType);
    // Read through a const view: clang finds the member iterators' comparison ambiguous otherwise.
    const rapidjson::Value& sequences = guide;
    for (const auto& sequence : sequences.GetObject()) {
        const int id = std::stoi(sequence.name.GetString());
        rapidjson::Value one(rapidjson::kObjectType);
        one.AddMember("cfgId", id, a);
        one.AddMember("repeat", id == kBasementSequence ? 0 : sequence.value[0]["times"].GetInt(), a);
        steps.AddMember(rapidjson::Value(sequence.name.GetString(), a), one, a);
    }
    ASSERT_TRUE(steps.HasMember(std::to_string(kBasementSequence).c_str()));
    rapidjson::Value guideStep(rapidjson::kObjectType);
    guideStep.AddMember("steps", steps, a);
    save.AddMember("guideStep", guideStep, a);
    save.AddMember("version", 102, a);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    save.Accept(writer);
    const std::filesystem::path dir = player("b");
    std::filesystem::create_directories(dir);
    std::ofstream(root_ / "tower.json") << buffer.GetString();
    ASSERT_EQ(std::system((e2e::quote(e2e::kDataTool) + " encipher " + e2e::quote((root_ / "tower.json").string()) +
                           " " + e2e::quote((dir / "qv.t1").string()))
                              .c_str()),
              0);

    e2e::LiveHost host(dir, "none");
    ASSERT_TRUE(host.ready()) << tail(host);
    Player p(host);
    p.wait(8);
    ASSERT_NE(p.state().find("tutorial: none running"), std::string::npos) << tail(host);
    ASSERT_TRUE(p.tap("roof")) << tail(host);
    p.wait(1);
    ASSERT_EQ(p.topBox(), 1000) << tail(host);
    // The price confirmed by a bare tap: the player's helpers would follow the step at once.
    ASSERT_TRUE(tapped(p.run("tap btn_sure"))) << tail(host);

    // A player who taps as soon as the step is ready, looking every quarter of a second.
    std::string pointed;
    bool tappedGuide = false;
    for (int look = 0; look < 80 && !tappedGuide; ++look) {
        const std::string out = p.run("guide");
        const Guide g = parseGuide(out);
        if (g.sequence == kBasementSequence && g.shown) {
            const std::string target = textAfter(out, ", target ", ",\n");
            if (!pointed.empty()) {
                EXPECT_EQ(target, pointed) << "the step's target moved while shown";
            }
            pointed = target;
            // Where it points off the screen the host refuses the tap, and the player looks again.
            if (!g.settling && tapped(p.run("tapguide"))) {
                tappedGuide = true;
                break;
            }
        }
        p.run("wait 0.25");
    }
    ASSERT_TRUE(tappedGuide) << tail(host);
    p.wait(1);
    EXPECT_EQ(p.topBox(), 1000) << "the tap where the step pointed opened something else\n" << tail(host);
    EXPECT_TRUE(p.ended(kBasementSequence)) << tail(host);
    ASSERT_TRUE(p.tap("btn_sure")) << tail(host);
    EXPECT_TRUE(p.until([&] { return p.scene() == "mining"; }, 5, 1)) << tail(host);
    EXPECT_EQ(host.finish(), 0) << tail(host);
}

}  // namespace
