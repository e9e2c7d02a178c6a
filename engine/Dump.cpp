/*
 * Turns a node and its whole subtree into one JSON string, depth first. The entry point picks the
 * root and the writer, then a recursive template emits one object per node into a shared buffer.
 * Keys come in a fixed order, and optional ones are left out rather than written as null, so
 * readers must test for their presence.
 */
#include "engine/Dump.h"

#include <cmath>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/Director.h"
#include "engine/Node.h"

namespace engine::test {
namespace {

template <class Writer>
void number(Writer& w, float v) {
    // Whole numbers print as integers so dumps read and compare simply.
    double d = v;
    // 24.0 prints as 24 and 0.5 as 0.5. The 1e15 bound keeps the cast well inside int64 range. NaN
    // and infinity have no JSON form, so they become null.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) w.Int64(static_cast<std::int64_t>(d));
    else if (std::isfinite(d)) w.Double(d);
    else w.Null();
}

template <class Writer>
void pair(Writer& w, float a, float b) {
    w.StartArray();
    number(w, a);
    number(w, b);
    w.EndArray();
}

template <class Writer>
void write(Writer& w, const Node* n, const DumpOptions& options) {
    w.StartObject();
    w.Key("type");
    w.String(n->typeName());
    w.Key("name");
    w.String(n->name().c_str(), rapidjson::SizeType(n->name().size()));
    w.Key("tag");
    w.Int(n->tag());
    w.Key("z");
    w.Int(n->z());
    w.Key("position");
    pair(w, n->position().x, n->position().y);
    w.Key("size");
    pair(w, n->contentSize().width, n->contentSize().height);
    if (options.screenRects) {
        const Rect r = n->worldBoundingBox();
        w.Key("screen");
        w.StartArray();
        for (float v : {r.origin.x, r.origin.y, r.size.width, r.size.height}) number(w, v);
        w.EndArray();
    }
    w.Key("visible");
    w.Bool(n->isVisible());
    if (options.enabled) {
        // This tests whether there is an answer, not the answer itself: false is still written,
        // and only an empty optional drops the key.
        if (const std::optional<bool> on = options.enabled(n)) {
            w.Key("enabled");
            w.Bool(*on);
        }
    }
    // A cross-cast: a node kind opts in by also deriving from Dumpable, and other kinds skip these
    // keys.
    if (auto* d = dynamic_cast<const Dumpable*>(n)) {
        DumpFields f;
        d->dumpFields(f);
        if (f.text) {
            w.Key("text");
            w.String(f.text->c_str(), rapidjson::SizeType(f.text->size()));
        }
        if (f.percent) {
            w.Key("percent");
            number(w, *f.percent);
        }
        if (f.image) {
            w.Key("image");
            w.String(f.image->c_str(), rapidjson::SizeType(f.image->size()));
        }
    }
    if (!n->treeChildren().empty()) {
        w.Key("children");
        w.StartArray();
        // Hidden nodes are descended into as well, and recursion goes as deep as the tree.
        for (const Node* c : n->treeChildren()) write(w, c, options);
        w.EndArray();
    }
    w.EndObject();
}

}  // namespace

std::string dumpJson(Node* node, const DumpOptions& options) {
    if (!node) node = Director::instance().runningScene();
    if (!node) return "null";
    rapidjson::StringBuffer buf;
    // RapidJSON's writers share no virtual interface, so each branch instantiates the templates
    // for its own type.
    if (options.pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
        w.SetIndent(' ', 2);
        write(w, node, options);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        write(w, node, options);
    }
    return std::string(buf.GetString(), buf.GetSize());
}

}  // namespace engine::test
