/*
 * Registers the commands that act as a finger, a keyboard and the back key on the running scene,
 * and those that report what the scene shows. Touch commands first turn their arguments into a
 * screen point, through pointOf for coordinates or namedPoint for a name, then send it to
 * engine::Input and print whether anything took it. hold and drag run frames between press and
 * release, so the game moves on while they work. The reporting commands read the scene through the
 * host's scene queries and run no frames themselves.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Dump.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/TestHooks.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widgets.h"
#include "host/Commands.h"
#include "host/SceneQuery.h"

namespace {

// Touch ids apart from tap's (the lowest free one), so a held press or a drag never collides.
constexpr int kHoldTouch = 100;
constexpr int kDragTouch = 101;
constexpr float kDragSeconds = 0.3f;

// The whole text must be one finite number. For "12x" the result is false although out already
// holds 12, so a caller must not use out after a refusal.
bool number(const std::string& a, float& out) {
    auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), out);
    return ec == std::errc() && end == a.data() + a.size() && std::isfinite(out);
}

// Searches the tree depth first and stops at the first layer with keys enabled. Visibility is not
// tested here.
bool listensForKeys(const engine::Node* n) {
    if (auto* layer = dynamic_cast<const engine::Layer*>(n); layer && layer->keysEnabled()) return true;
    for (const engine::Node* c : n->treeChildren())
        if (listensForKeys(c)) return true;
    return false;
}

// A finger's point: on the screen, given as X Y or as the name of what to touch.
bool pointOf(const std::vector<std::string>& args, std::size_t at, engine::Vec2& out, std::string& note,
             host::Context& ctx, const char* cmd) {
    // Reads two words without checking that they exist, so the caller must have checked the
    // argument count.
    if (!number(args[at], out.x) || !number(args[at + 1], out.y)) {
        ctx.err << cmd << ": \"" << args[at] << " " << args[at + 1] << "\" is no point\n";
        return false;
    }
    // A point off the screen is an error, not clamped to the edge, so a wrong coordinate in a
    // script shows up at once.
    if (!host::screen().contains(out)) {
        const engine::Size s = host::screen().size;
        ctx.err << cmd << ": " << args[at] << " " << args[at + 1] << " is off the screen (" << s.width << "x"
                << s.height << ")\n";
        return false;
    }
    note.clear();
    return true;
}

// Finds the touch point through host::pick. When that gives no node, its error text is printed
// after the command's name and out stays untouched.
bool namedPoint(const std::string& name, engine::Vec2& out, std::string& note, host::Context& ctx, const char* cmd) {
    const host::Pick p = host::pick(name);
    if (!p.node) {
        ctx.err << cmd << ": " << p.error << "\n";
        return false;
    }
    out = p.point;
    note = p.note;
    return true;
}

void printPoint(std::ostream& out, const char* what, engine::Vec2 p, const std::string& note, bool claimed) {
    out << what << " " << p.x << " " << p.y;
    if (!note.empty()) out << ": " << note;
    out << (claimed ? "" : " (nothing took it)") << "\n";
}

host::CommandRegistrar tap("tap",
                           "tap X Y | tap NAME: a touch down and up at a point or at the centre of what a "
                           "finger reaches of that name",
                           [](const host::CommandLine& cmd, host::Context& ctx) {
    engine::Vec2 p;
    std::string note;
    if (cmd.args.size() == 2) {
        if (!pointOf(cmd.args, 0, p, note, ctx, "tap")) return false;
    } else if (cmd.args.size() == 1) {
        // Arguments are split at blanks, so a name of two words lands in the branch above and is
        // refused there as no point, unless both words are numbers.
        if (!namedPoint(cmd.args[0], p, note, ctx, "tap")) return false;
    } else {
        ctx.err << "tap: usage: tap X Y | tap NAME\n";
        return false;
    }
    // The tap is an argument and so happens before printPoint starts; anything the game prints in
    // answer to it comes ahead of this line.
    printPoint(ctx.out, "tap", p, note, engine::Input::tap(p.x, p.y));
    return true;
});

host::CommandRegistrar hold("hold", "hold NAME SECONDS: press a widget and keep it pressed for a while",
                            [](const host::CommandLine& cmd, host::Context& ctx) {
    float seconds = 0;
    // The count is tested first, since number reads the second word. Zero seconds is allowed: the
    // press and the release then follow each other with no frame between.
    if (cmd.args.size() != 2 || !number(cmd.args[1], seconds) || seconds < 0) {
        ctx.err << "hold: usage: hold NAME SECONDS\n";
        return false;
    }
    engine::Vec2 p;
    std::string note;
    if (!namedPoint(cmd.args[0], p, note, ctx, "hold")) return false;
    bool claimed = engine::Input::touchBegan(kHoldTouch, p.x, p.y);
    host::advance(seconds);
    // Lifts at the point where the press began, even if the widget has moved since. The same touch
    // id ties the release to that press, and it is sent even when advance stopped early because
    // the director ended.
    engine::Input::touchEnded(kHoldTouch, p.x, p.y);
    printPoint(ctx.out, "hold", p, note, claimed);
    return true;
});

host::CommandRegistrar drag("drag",
                            "drag X1 Y1 X2 Y2 [SECONDS] [fling]: a finger moved across the screen (0.3 s "
                            "by default), resting at the end before it lifts, so lists and the tower scroll; with "
                            "\"fling\" it lifts still moving, and what it moved goes on moving",
                            [](const host::CommandLine& cmd, host::Context& ctx) {
    // A copy, because a closing "fling" is taken off before the rest is counted: "drag 10 10 10
    // 500 fling" leaves four words and the default 0.3 s.
    std::vector<std::string> args = cmd.args;
    const bool fling = !args.empty() && args.back() == "fling";
    if (fling) args.pop_back();
    float seconds = kDragSeconds;
    // The fifth word is read only when there is one. Unlike hold, a drag refuses zero seconds.
    if ((args.size() != 4 && args.size() != 5) || (args.size() == 5 && (!number(args[4], seconds) || seconds <= 0))) {
        ctx.err << "drag: usage: drag X1 Y1 X2 Y2 [SECONDS] [fling]\n";
        return false;
    }
    engine::Vec2 from, to;
    std::string note;
    if (!pointOf(args, 0, from, note, ctx, "drag") || !pointOf(args, 2, to, note, ctx, "drag")) return false;
    const host::Reach under = host::reachOf(nullptr, from);
    const bool claimed = engine::Input::touchBegan(kDragTouch, from.x, from.y);
    // One move per frame: 0.3 s gives 18 steps. A time under half a frame rounds to 0 and is
    // raised to 1, which keeps the division below valid and still moves the finger.
    const int steps = std::max(1, static_cast<int>(std::lround(seconds / static_cast<double>(engine::test::kFrame))));
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        // A frame runs before each move, so the game sees the finger travel step by step and not
        // in one jump. From x 0 to 180 in 18 steps, each move adds 10, and the last has t = 1, the
        // end point.
        host::advance(engine::test::kFrame);
        engine::Input::touchMoved(kDragTouch, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    }
    if (!fling) {
        // The finger rests a frame before it lifts: what it moved stays where it left it, unflung.
        host::advance(engine::test::kFrame);
        engine::Input::touchMoved(kDragTouch, to.x, to.y);
    }
    engine::Input::touchEnded(kDragTouch, to.x, to.y);
    // The seconds printed are those asked for; the resting frame of a drag without fling comes on
    // top.
    ctx.out << "drag " << from.x << " " << from.y << " to " << to.x << " " << to.y << " in " << seconds << " s";
    if (fling) ctx.out << ", flung";
    if (!claimed) ctx.out << " (nothing took it)";
    else if (under.by) ctx.out << ": " << host::describe(under.by) << " took it";
    ctx.out << "\n";
    return true;
});

host::CommandRegistrar type("type", "type TEXT: into the text field whose keyboard is open",
                            [](const host::CommandLine& cmd, host::Context& ctx) {
    if (cmd.args.empty()) {
        ctx.err << "type: usage: type TEXT\n";
        return false;
    }
    if (!engine::ui::TextField::focused()) {
        ctx.err << "type: no text field has its keyboard open\n";
        return false;
    }
    // Takes the raw text, so "type a  b" keeps both blanks between the letters, while blanks at
    // either end are lost. A full field is only reported: the command still succeeds.
    if (!engine::Input::typeText(cmd.restFrom(0))) ctx.out << "type: the field is full\n";
    return true;
});

host::CommandRegistrar back("back",
                            "back: the device's back key (on the main screen the game hands it to the Java side)",
                            [](const host::CommandLine& cmd, host::Context& ctx) {
    if (!cmd.args.empty()) {
        ctx.err << "back: takes no arguments\n";
        return false;
    }
    engine::Scene* scene = engine::Director::instance().runningScene();
    // With no listener the key is not sent, and the command still returns true: this is a finding
    // about the screen, not a mistake in the script.
    if (!scene || !listensForKeys(scene)) {
        ctx.out << "back: nothing on the screen listens for the back key\n";
        return true;
    }
    engine::Input::back();
    return true;
});

host::CommandRegistrar dump("dump",
                            "dump [--pretty] [NAME]: the scene graph (or the shown node of that name on top) "
                            "as JSON, each node's \"screen\" rectangle beside its own position and, for a "
                            "widget a finger presses, whether it is \"enabled\"",
                            [](const host::CommandLine& cmd, host::Context& ctx) {
    engine::Scene* scene = engine::Director::instance().runningScene();
    if (!scene) {
        ctx.err << "dump: no scene runs\n";
        return false;
    }
    engine::test::DumpOptions options;
    options.screenRects = true;
    options.enabled = host::enabledOf;
    std::vector<std::string> names;
    for (const std::string& a : cmd.args) {
        // Options may stand before or after the name. Any other word counts as a name, so a
        // mistyped option ends as "no node" or, beside a real name, as the usage line.
        if (a == "--pretty" || a == "-p") options.pretty = true;
        else names.push_back(a);
    }
    if (names.size() > 1) {
        ctx.err << "dump: usage: dump [--pretty] [NAME]\n";
        return false;
    }
    engine::Node* n = scene;
    if (names.size() == 1) {
        const std::vector<engine::Node*> all = host::namedFrontFirst(names[0]);
        if (all.empty()) {
            ctx.err << "dump: no node \"" << names[0] << "\"\n";
            return false;
        }
        // The list runs front to back, so this picks the front-most shown node. If none is shown,
        // the front-most hidden one is dumped, which lets a script look at hidden nodes too.
        auto it = std::find_if(all.begin(), all.end(), [](const engine::Node* c) { return host::shown(c); });
        n = it != all.end() ? *it : all.front();
    }
    ctx.out << engine::test::dumpJson(n, options) << "\n";
    return true;
});

host::CommandRegistrar find("find",
                            "find [TEXT]: the shown named nodes (whose names hold TEXT), front-most first, "
                            "with their rectangles on the screen (x y width height) and whether they are "
                            "disabled, off the screen or covered",
                            [](const host::CommandLine& cmd, host::Context& ctx) {
    if (cmd.args.size() > 1) {
        ctx.err << "find: usage: find [TEXT]\n";
        return false;
    }
    if (!engine::Director::instance().runningScene()) {
        ctx.err << "find: no scene runs\n";
        return false;
    }
    const std::string text = cmd.args.empty() ? "" : cmd.args[0];
    int listed = 0;
    for (engine::Node* n : host::namesHolding(text)) {
        // Hidden nodes are passed over before the count, so the total below matches the lines
        // printed.
        if (!host::shown(n)) continue;
        ++listed;
        ctx.out << "  " << n->name() << "  " << host::rectText(n) << "  " << n->typeName();
        const std::string owner = host::ownerOf(n);
        if (!owner.empty()) ctx.out << ", in " << owner;
        const engine::Vec2 c = host::centreOf(n);
        const bool disabled = host::enabledOf(n) == false;
        if (disabled) ctx.out << ", disabled";
        // Only the centre is tested, the point a tap by name aims at. A button from x 0 to 100
        // with something over 60 to 100 is not listed as covered, since its centre at 50 is free.
        // Off the screen is checked first, and such a node is not tested for cover.
        if (!host::screen().contains(c)) {
            ctx.out << ", off the screen";
        } else if (const host::Reach r = host::reachOf(n, c); r.kind == host::Reach::Covered) {
            // What lies behind a disabled widget in its own box takes the touch; that covers nothing.
            if (!disabled || host::ownerOf(r.by) != host::ownerOf(n)) ctx.out << ", covered";
        }
        ctx.out << "\n";
    }
    ctx.out << "find: " << listed << " shown" << (text.empty() ? "" : " holding \"" + text + "\"") << "\n";
    return true;
});

host::CommandRegistrar names("names", "names: the same as \"find\" without a text, every shown named node",
                             [](const host::CommandLine& cmd, host::Context& ctx) {
    if (!cmd.args.empty()) {
        ctx.err << "names: takes no arguments (\"find TEXT\" narrows)\n";
        return false;
    }
    // Builds the line "find" and runs it as if typed, so both commands share one handler; the
    // closing count therefore starts with "find:" here too.
    host::CommandLine all;
    host::parseLine("find", all);
    return host::runCommand(all, ctx);
});

host::CommandRegistrar layout("layout", "layout FILE: shows a layout file on the running scene",
                              [](const host::CommandLine& cmd, host::Context& ctx) {
    if (cmd.args.size() != 1) {
        ctx.err << "layout: usage: layout FILE\n";
        return false;
    }
    // Loaded before the scene is touched: a file that fails to load leaves the director as it was,
    // with no empty scene started.
    engine::Node* root = engine::ui::LayoutLoader::load(cmd.args[0]);
    if (!root) {
        ctx.err << "layout: " << cmd.args[0] << " did not load (see the log)\n";
        return false;
    }
    auto& director = engine::Director::instance();
    // Without a running scene, as when no game was booted, an empty one is started to hold the
    // layout. The next line needs it to be running at once.
    if (!director.runningScene()) director.runFirst(engine::Scene::create());
    // The layout joins what the scene already holds; nothing is removed, so a second layout
    // command adds another root beside the first.
    director.runningScene()->addChild(root);
    return true;
});

}  // namespace
