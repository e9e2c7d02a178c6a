#include <charconv>
#include <cmath>
#include <ostream>
#include <string>

#include "engine/Director.h"
#include "engine/Dump.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widgets.h"
#include "host/Commands.h"

namespace {

bool number(const std::string& a, float& out) {
    auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), out);
    return ec == std::errc() && end == a.data() + a.size() && std::isfinite(out);
}

bool visibleChain(const engine::Node* n) {
    for (; n; n = n->parent())
        if (!n->isVisible()) return false;
    return true;
}

// Depth-first in child order, like every lookup, but only nodes that are on screen.
engine::Node* findVisible(engine::Node* n, const std::string& name) {
    if (!n->isVisible()) return nullptr;
    if (n->name() == name) return n;
    for (engine::Node* c : n->treeChildren())
        if (engine::Node* hit = findVisible(c, name)) return hit;
    return nullptr;
}

// The centre of the visible node of that name in the running scene.
bool centreOf(const std::string& name, engine::Vec2& out, host::Context& ctx, const char* cmd) {
    engine::Scene* scene = engine::Director::instance().runningScene();
    engine::Node* n = scene ? findVisible(scene, name) : nullptr;
    if (!n || !visibleChain(n)) {
        ctx.err << cmd << ": no visible widget \"" << name << "\"\n";
        return false;
    }
    engine::Size s = n->contentSize();
    out = n->toWorld({s.width / 2, s.height / 2});
    return true;
}

void printPoint(std::ostream& out, const char* what, engine::Vec2 p, bool claimed) {
    out << what << " " << p.x << " " << p.y << (claimed ? "" : " (nothing took it)") << "\n";
}

host::CommandRegistrar tap("tap", "tap X Y | tap NAME: a touch down and up at a point or a widget's centre",
                           [](const host::CommandLine& cmd, host::Context& ctx) {
    engine::Vec2 p;
    if (cmd.args.size() == 2) {
        if (!number(cmd.args[0], p.x) || !number(cmd.args[1], p.y)) {
            ctx.err << "tap: \"" << cmd.args[0] << " " << cmd.args[1] << "\" is no point\n";
            return false;
        }
    } else if (cmd.args.size() == 1) {
        if (!centreOf(cmd.args[0], p, ctx, "tap")) return false;
    } else {
        ctx.err << "tap: usage: tap X Y | tap NAME\n";
        return false;
    }
    printPoint(ctx.out, "tap", p, engine::Input::tap(p.x, p.y));
    return true;
});

host::CommandRegistrar hold("hold", "hold NAME SECONDS: press a widget and keep it pressed for a while",
                            [](const host::CommandLine& cmd, host::Context& ctx) {
    float seconds = 0;
    if (cmd.args.size() != 2 || !number(cmd.args[1], seconds) || seconds < 0) {
        ctx.err << "hold: usage: hold NAME SECONDS\n";
        return false;
    }
    engine::Vec2 p;
    if (!centreOf(cmd.args[0], p, ctx, "hold")) return false;
    // An id apart from tap's, so a held press never collides with one.
    const int id = 100;
    bool claimed = engine::Input::touchBegan(id, p.x, p.y);
    host::advance(seconds);
    engine::Input::touchEnded(id, p.x, p.y);
    printPoint(ctx.out, "hold", p, claimed);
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
    if (!engine::Input::typeText(cmd.restFrom(0))) ctx.out << "type: the field is full\n";
    return true;
});

host::CommandRegistrar back("back", "back: the device's back key", [](const host::CommandLine& cmd, host::Context& ctx) {
    if (!cmd.args.empty()) {
        ctx.err << "back: takes no arguments\n";
        return false;
    }
    engine::Input::back();
    return true;
});

host::CommandRegistrar dump("dump", "dump [NAME]: the scene graph (or the first node of that name) as JSON",
                            [](const host::CommandLine& cmd, host::Context& ctx) {
    engine::Scene* scene = engine::Director::instance().runningScene();
    if (!scene) {
        ctx.err << "dump: no scene runs\n";
        return false;
    }
    engine::Node* n = scene;
    if (cmd.args.size() == 1) {
        n = engine::findByName(scene, cmd.args[0]);
        if (!n) {
            ctx.err << "dump: no node \"" << cmd.args[0] << "\"\n";
            return false;
        }
    } else if (cmd.args.size() > 1) {
        ctx.err << "dump: usage: dump [NAME]\n";
        return false;
    }
    ctx.out << engine::test::dumpJson(n) << "\n";
    return true;
});

host::CommandRegistrar layout("layout", "layout FILE: shows a layout file on the running scene",
                              [](const host::CommandLine& cmd, host::Context& ctx) {
    if (cmd.args.size() != 1) {
        ctx.err << "layout: usage: layout FILE\n";
        return false;
    }
    engine::Node* root = engine::ui::LayoutLoader::load(cmd.args[0]);
    if (!root) {
        ctx.err << "layout: " << cmd.args[0] << " did not load (see the log)\n";
        return false;
    }
    auto& director = engine::Director::instance();
    if (!director.runningScene()) director.runFirst(engine::Scene::create());
    director.runningScene()->addChild(root);
    return true;
});

}  // namespace
