/*
 * Builds a node tree from a JSON layout. The text is size-checked and parsed, then a Builder walks
 * it: each object's type picks a row in a table that says which members are allowed, a node is
 * made, its members are applied and its children are built the same way. The first problem ends
 * the build with an error that gives its path from the root "$". Loading from a file also keeps
 * the parsed document for reuse and records the root, so that failed lookups beneath it can be
 * counted.
 */
#include "engine/JsonRead.h"
#include "engine/ui/LayoutLoader.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <rapidjson/document.h>

#include "engine/Files.h"
#include "engine/Hooks.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrames.h"
#include "engine/ui/ScrollView.h"

namespace engine::ui {
namespace {

using Value = rapidjson::Value;

// State shared by all loads. The roots are plain pointers that keep no node alive; they serve only
// for comparing addresses.
struct Loaded {
    std::unordered_set<const Node*> roots;
    std::uint64_t misses = 0;
    // The layouts read, parsed, by full path with the hash of their bytes: a box or view is built
    // from its layout each time it opens, and the file rarely changes meanwhile.
    struct Document {
        std::size_t digest;
        std::unique_ptr<rapidjson::Document> doc;
    };
    std::map<std::string, Document> documents;
};

Loaded& loaded() {
    static Loaded* l = [] {
        auto* st = new Loaded;
        detail::addNodeCleanupHook([st](Node* n, bool dying) {
            // Without this, a later node at the same address would pass for a loaded root. A
            // cleanup that leaves the node alive keeps its entry.
            if (dying) st->roots.erase(n);
        });
        // The roots are left alone here, because nodes may outlive the reset and each entry goes
        // when its node dies.
        detail::addResetHook([st] {
            st->misses = 0;
            st->documents.clear();
        });
        return st;
    }();
    return *l;
}

// One bit for each group of members, so a kind can combine groups with | and allowed can test them
// with &.
enum Member : unsigned {
    kCommon = 1u << 0,
    kWidget = 1u << 1,
    kImage = 1u << 2,
    kText = 1u << 3,
    kButton = 1u << 4,
    kTextOpts = 1u << 5,
    kBar = 1u << 6,
    kCheck = 1u << 7,
    kField = 1u << 8,
    kScale9 = 1u << 9,
    kClip = 1u << 10,
    kScroll = 1u << 11,
    kList = 1u << 12,
};

// What the builder knows of a type before making it: the accepted members and whether its default
// anchor is the middle or the origin.
struct Kind {
    const char* type;
    unsigned members;
    bool centred;
};

// A new type needs a row here, a branch in make and, for members of its own, a group in kGroups
// and code in apply.
const Kind kKinds[] = {
    {"Node", kCommon, false},
    {"Sprite", kCommon | kImage, true},
    {"Panel", kCommon | kWidget | kImage | kScale9 | kClip, false},
    {"Image", kCommon | kWidget | kImage | kScale9, true},
    {"Button", kCommon | kWidget | kImage | kText | kButton, true},
    {"Text", kCommon | kWidget | kText | kTextOpts, true},
    {"BitmapText", kCommon | kWidget | kText | kTextOpts, true},
    {"LoadingBar", kCommon | kWidget | kImage | kBar, true},
    {"CheckBox", kCommon | kWidget | kImage | kCheck, true},
    {"TextField", kCommon | kWidget | kText | kField, true},
    {"ScrollView", kCommon | kWidget | kScroll, false},
    {"ListView", kCommon | kWidget | kScroll | kList, false},
    {"PageView", kCommon | kWidget | kScroll, false},
};

struct MemberGroup {
    unsigned group;
    std::initializer_list<const char*> names;
};

// A name may stand in several groups, as "direction" and "clipping" do; each kind's code in apply
// decides which values it takes.
const MemberGroup kGroups[] = {
    {kCommon, {"type", "name", "tag", "z", "scale", "rotation", "visible", "position", "size", "anchor", "children"}},
    {kWidget, {"touchEnabled"}},
    {kImage, {"image"}},
    {kText, {"text", "font", "fontSize", "colour"}},
    {kButton, {"pressed", "disabled", "bright", "zoomOnPress"}},
    {kTextOpts, {"hAlign", "fixedSize"}},
    {kBar, {"percent", "direction"}},
    {kCheck, {"selected"}},
    {kField, {"placeholder", "maxLength"}},
    {kScale9, {"scale9"}},
    {kClip, {"clipping"}},
    {kScroll, {"direction", "innerSize", "bounce", "inertia", "clipping", "scrollBar"}},
    {kList, {"itemGap"}},
};

// Only the groups whose bit is set are searched, so "percent" passes for a LoadingBar and fails
// for a Text.
bool allowed(unsigned members, const char* name) {
    for (auto& g : kGroups) {
        if (!(members & g.group)) continue;
        for (const char* n : g.names)
            if (std::strcmp(n, name) == 0) return true;
    }
    return false;
}

// Serves one tree: the node count and the error run through all its levels, so a second tree needs
// a new Builder.
class Builder {
public:
    explicit Builder(std::string* error) : error_(error) {}

    Node* build(const Value& v, const std::string& path, int depth) {
        // The root has depth 1, and a node exactly at the limit is still built.
        if (depth > LayoutLoader::kMaxDepth) return fail(path, "nested deeper than 64 levels");
        // Counted over the whole tree before anything is made, so a wide layout is bounded as well
        // as a deep one.
        if (++nodes_ > LayoutLoader::kMaxNodes) return fail(path, "more than 10000 nodes");
        if (!v.IsObject()) return fail(path, "expected an object");
        auto t = v.FindMember("type");
        if (t == v.MemberEnd() || !t->value.IsString()) return fail(path + ".type", "expected a type name");
        const Kind* kind = nullptr;
        for (auto& k : kKinds)
            if (t->value == k.type) kind = &k;
        if (!kind) return fail(path + ".type", std::string("unknown type \"") + t->value.GetString() + "\"");
        // An unknown member is an error rather than ignored, so a misspelt name shows up at once.
        // This runs before the node exists, which leaves nothing to undo.
        for (auto& m : v.GetObject())
            if (!allowed(kind->members, m.name.GetString()))
                return fail(path + "." + m.name.GetString(), std::string("unknown member for ") + kind->type);

        Node* node = make(kind->type);
        // Keeps the node alive while its members are applied and its children built.
        Retained<Node> hold(node);
        // Set before apply, so an "anchor" in the layout replaces it.
        if (kind->centred) node->setAnchor({0.5f, 0.5f});
        else node->setAnchor({0, 0});
        if (!apply(node, v, path, kind)) return nullptr;
        return node;
    }

    // Only the first error is kept, and it reads like "$.children[2].type: expected a type name".
    // The null result lets build return the call directly; the bool helpers add ", false" to turn
    // it into their own result.
    Node* fail(const std::string& path, const std::string& what) {
        if (error_ && error_->empty()) *error_ = path + ": " + what;
        return nullptr;
    }

private:
    static Node* make(std::string_view type) {
        if (type == "Node") return Node::create();
        if (type == "Sprite") return Sprite::create();
        if (type == "Panel") return Panel::create();
        if (type == "Image") return Image::create();
        if (type == "Button") return Button::create();
        if (type == "Text") return Text::create();
        if (type == "BitmapText") return BitmapText::create();
        if (type == "LoadingBar") return LoadingBar::create();
        if (type == "CheckBox") return CheckBox::create();
        if (type == "TextField") return TextField::create();
        if (type == "ScrollView") return ScrollView::create();
        if (type == "ListView") return ListView::create();
        // Whatever no branch above names becomes a PageView, so a type added to the table alone
        // would be built as one.
        return PageView::create();
    }

    // The pointer leads into the parsed document and is good only as long as that document is.
    const Value* member(const Value& v, const char* name) {
        auto it = v.FindMember(name);
        return it == v.MemberEnd() ? nullptr : &it->value;
    }

    // The array must have exactly n entries and out must have room for them. On failure out may be
    // partly written, so callers give up without using it.
    bool numbers(const Value& v, const std::string& path, std::size_t n, float* out, bool nonNegative = false) {
        if (!v.IsArray() || v.Size() != n) return fail(path, "expected " + std::to_string(n) + " numbers"), false;
        for (unsigned i = 0; i < n; ++i) {
            if (!v[i].IsNumber() || !std::isfinite(v[i].GetDouble()))
                return fail(path, "expected " + std::to_string(n) + " numbers"), false;
            out[i] = v[i].GetFloat();
            if (nonNegative && out[i] < 0) return fail(path, "expected sizes from 0"), false;
        }
        return true;
    }

    // An absent member is no error and leaves out untouched; callers put the default there
    // beforehand. The helpers below follow the same rule.
    bool boolean(const Value& v, const char* name, const std::string& path, bool& out) {
        const Value* m = member(v, name);
        if (!m) return true;
        if (!m->IsBool()) return fail(path + "." + name, "expected true or false"), false;
        out = m->GetBool();
        return true;
    }

    bool string(const Value& v, const char* name, const std::string& path, std::string& out) {
        const Value* m = member(v, name);
        if (!m) return true;
        if (!m->IsString()) return fail(path + "." + name, "expected a text"), false;
        // Copied by length, so a text with a zero character inside is not cut short.
        out.assign(m->GetString(), m->GetStringLength());
        return true;
    }

    bool number(const Value& v, const char* name, const std::string& path, float& out) {
        const Value* m = member(v, name);
        if (!m) return true;
        if (!m->IsNumber() || !std::isfinite(m->GetDouble()))
            return fail(path + "." + name, "expected a number"), false;
        out = m->GetFloat();
        return true;
    }

    bool integer(const Value& v, const char* name, const std::string& path, int& out, int lo = INT32_MIN) {
        const Value* m = member(v, name);
        if (!m) return true;
        // IsInt looks at how the number was written, so 3 passes while 3.0 is refused, as is a
        // value beyond 32 bits.
        if (!m->IsInt() || m->GetInt() < lo) return fail(path + "." + name, "expected a whole number"), false;
        out = m->GetInt();
        return true;
    }

    // A word or its number, e.g. "vertical" or 1.
    bool choice(const Value& v, const char* name, const std::string& path, int& out,
                std::initializer_list<std::pair<const char*, int>> words) {
        const Value* m = member(v, name);
        if (!m) return true;
        for (auto& [w, n] : words) {
            // Word and number give the same result: for a scroll view both "horizontal" and 2
            // yield 2. Two words may share a number, which is how "centre" and "center" both work.
            if ((m->IsString() && *m == w) || (m->IsInt() && m->GetInt() == n)) {
                out = n;
                return true;
            }
        }
        // Lists the accepted words in the message, for example "expected one of left, right".
        std::string list;
        for (auto& [w, n] : words) list += (list.empty() ? "" : ", ") + std::string(w);
        return fail(path + "." + name, "expected one of " + list), false;
    }

    // Applies the members in a fixed order: picture, text, the common members, those of the single
    // types and last the children. False means the error is already recorded and the half-filled
    // node must not be used.
    bool apply(Node* node, const Value& v, const std::string& path, const Kind* kind) {
        std::string s;
        float f = 0;
        int i = 0;
        bool b = false;
        float xy[4];

        std::string image;
        // Read first because the Panel and Image code further down also depends on whether a
        // picture was given.
        if (!string(v, "image", path, image)) return false;
        // Having a size matters beyond the size itself: it also makes a Text fixed-size by
        // default.
        bool hasSize = member(v, "size") != nullptr;
        Size size;
        if (hasSize) {
            if (!numbers(*member(v, "size"), path + ".size", 2, xy, true)) return false;
            size = {xy[0], xy[1]};
        }

        auto* widget = dynamic_cast<Widget*>(node);
        if (!image.empty()) {
            if (auto* sp = dynamic_cast<Sprite*>(node)) {
                // A file wins over a sprite frame of the same name. If neither exists there is
                // only a warning, and the layout still loads with the sprite left without a
                // picture.
                if (Files::instance().exists(image)) sp->setFile(image);
                else if (SpriteFrames::instance().find(image)) sp->setFrame(image);
                else logTag(LogLevel::Warn, "engine", "layout picture not found: %s", image.c_str());
            } else if (auto* p = dynamic_cast<Panel*>(node)) {
                if (!boolean(v, "scale9", path, b)) return false;
                p->setScale9(b);
                p->setImage(image);
            } else if (auto* im = dynamic_cast<Image*>(node)) {
                // The default must be in place before the read, since an absent "scale9" leaves b
                // alone.
                b = false;
                if (!boolean(v, "scale9", path, b)) return false;
                im->setScale9(b);
                im->setImage(image);
            } else if (auto* bt = dynamic_cast<Button*>(node)) {
                bt->setNormalImage(image);
            } else if (auto* lb = dynamic_cast<LoadingBar*>(node)) {
                lb->setImage(image);
            } else if (auto* cb = dynamic_cast<CheckBox*>(node)) {
                cb->setImage(image);
            }
        }

        if (kind->members & kText) {
            std::string text, font;
            // Size used when the layout gives none; it passes the check below, which refuses 0,
            // negative values and NaN.
            float fontSize = 20;
            Colour colour;
            if (!string(v, "text", path, text) || !string(v, "font", path, font) ||
                !number(v, "fontSize", path, fontSize))
                return false;
            if (!(fontSize > 0)) return fail(path + ".fontSize", "expected a size above 0"), false;
            if (const Value* c = member(v, "colour")) {
                bool ok = c->IsArray() && (c->Size() == 3 || c->Size() == 4);
                // Alpha stays 255 when only three numbers are given, so [255, 0, 0] is opaque red.
                std::uint8_t rgba[4] = {255, 255, 255, 255};
                // The loop stops at the first entry that is not a whole number from 0 to 255,
                // because ok is part of its condition.
                for (unsigned k = 0; ok && k < c->Size(); ++k) {
                    ok = (*c)[k].IsInt() && (*c)[k].GetInt() >= 0 && (*c)[k].GetInt() <= 255;
                    if (ok) rgba[k] = std::uint8_t((*c)[k].GetInt());
                }
                if (!ok) return fail(path + ".colour", "expected [r, g, b, a] from 0 to 255"), false;
                colour = {rgba[0], rgba[1], rgba[2], rgba[3]};
            }
            // A Button passes the text style to its title and a TextField to its own style; what
            // remains in this group is a Text or BitmapText.
            if (auto* bt = dynamic_cast<Button*>(node)) {
                bt->setTitle(text);
                bt->titleStyle().font = font;
                bt->titleStyle().fontSize = fontSize;
                bt->titleStyle().colour = colour;
            } else if (auto* tf = dynamic_cast<TextField*>(node)) {
                tf->setText(text);
                tf->style().font = font;
                tf->style().fontSize = fontSize;
                tf->style().colour = colour;
                if (!string(v, "placeholder", path, s)) return false;
                tf->setPlaceholder(s);
                i = 0;
                if (!integer(v, "maxLength", path, i, 0)) return false;
                tf->setMaxLength(i);
            } else if (auto* t = dynamic_cast<Text*>(node)) {
                // A layout that states a size wants the text kept in it, unless "fixedSize" says
                // false.
                bool fixed = hasSize;
                if (!boolean(v, "fixedSize", path, fixed)) return false;
                int align = 0;
                // The numbers are cast to HAlign below, so they have to match that enum.
                if (!choice(v, "hAlign", path, align, {{"left", 0}, {"centre", 1}, {"center", 1}, {"right", 2}}))
                    return false;
                t->setAlignment(HAlign(align));
                t->setTextColour(colour);
                t->setFontSize(fontSize);
                if (auto* bm = dynamic_cast<BitmapText*>(node)) {
                    // An empty font name is not passed on for a bitmap font, whereas the plain
                    // Text below gets it as it is.
                    if (!font.empty()) bm->setBitmapFont(font);
                } else {
                    t->setFont(font);
                }
                t->setText(text);
                t->setFixedSize(fixed);
            }
        }

        // Set after the picture and text, so the layout's size has the last word over any size
        // those steps gave the node.
        if (hasSize) node->setContentSize(size);

        if (const Value* a = member(v, "anchor")) {
            if (!numbers(*a, path + ".anchor", 2, xy)) return false;
            node->setAnchor({xy[0], xy[1]});
        }
        if (const Value* p = member(v, "position")) {
            if (!numbers(*p, path + ".position", 2, xy)) return false;
            node->setPosition(xy[0], xy[1]);
        }
        if (const Value* sc = member(v, "scale")) {
            // One number scales both axes alike, and a pair scales x and y apart. Anything else
            // falls through to numbers, which reports it.
            if (sc->IsNumber() && std::isfinite(sc->GetDouble())) {
                node->setScale(sc->GetFloat());
            } else {
                if (!numbers(*sc, path + ".scale", 2, xy)) return false;
                node->setScale(xy[0], xy[1]);
            }
        }
        f = 0;
        if (!number(v, "rotation", path, f)) return false;
        node->setRotation(f);
        b = true;
        if (!boolean(v, "visible", path, b)) return false;
        node->setVisible(b);
        if (!string(v, "name", path, s)) return false;
        node->setName(s);
        // The tag of a node whose layout gives none.
        i = -1;
        if (!integer(v, "tag", path, i)) return false;
        node->setTag(i);

        if (widget) {
            // The default comes from the new widget itself, so a layout that says nothing keeps
            // that type's own setting.
            b = widget->isTouchEnabled();
            if (!boolean(v, "touchEnabled", path, b)) return false;
            widget->setTouchEnabled(b);
        }
        if (auto* bt = dynamic_cast<Button*>(node)) {
            if (!string(v, "pressed", path, s)) return false;
            bt->setPressedImage(s);
            s.clear();
            if (!string(v, "disabled", path, s)) return false;
            bt->setDisabledImage(s);
            b = true;
            if (!boolean(v, "bright", path, b)) return false;
            bt->setBright(b);
            b = false;
            if (!boolean(v, "zoomOnPress", path, b)) return false;
            bt->setZoomOnPress(b);
        }
        if (auto* lb = dynamic_cast<LoadingBar*>(node)) {
            // Without "percent" the bar is full.
            f = 100;
            if (!number(v, "percent", path, f)) return false;
            lb->setPercent(f);
            i = 0;
            // "left" and "right" become 0 and 1 and are cast to the bar's Direction, so the order
            // of that enum matters here.
            if (!choice(v, "direction", path, i, {{"left", 0}, {"right", 1}})) return false;
            lb->setDirection(LoadingBar::Direction(i));
        }
        if (auto* cb = dynamic_cast<CheckBox*>(node)) {
            b = false;
            if (!boolean(v, "selected", path, b)) return false;
            cb->setSelected(b);
        }
        if (auto* p = dynamic_cast<Panel*>(node)) {
            b = false;
            if (!boolean(v, "clipping", path, b)) return false;
            p->setClipping(b);
            // With a picture, "scale9" was already applied together with it above; this covers a
            // Panel without one.
            if (image.empty()) {
                b = false;
                if (!boolean(v, "scale9", path, b)) return false;
                p->setScale9(b);
            }
        }
        // The same for an Image without a picture.
        if (auto* im = dynamic_cast<Image*>(node); im && image.empty()) {
            b = false;
            if (!boolean(v, "scale9", path, b)) return false;
            im->setScale9(b);
        }
        auto* scroll = dynamic_cast<ScrollView*>(node);
        if (scroll) {
            // Pages lie side by side by default, while the other scroll views run vertically. A
            // "direction" in the layout overrides either.
            i = int(dynamic_cast<PageView*>(node) ? ScrollView::Direction::Horizontal
                                                  : ScrollView::Direction::Vertical);
            if (!choice(v, "direction", path, i, {{"none", 0}, {"vertical", 1}, {"horizontal", 2}, {"both", 3}}))
                return false;
            scroll->setDirection(ScrollView::Direction(i));
            b = scroll->isBounce();
            if (!boolean(v, "bounce", path, b)) return false;
            scroll->setBounce(b);
            b = scroll->isInertia();
            if (!boolean(v, "inertia", path, b)) return false;
            scroll->setInertia(b);
            // Clipping is off unless asked for, unlike bounce, inertia and the scroll bar, whose
            // defaults come from the widget.
            b = false;
            if (!boolean(v, "clipping", path, b)) return false;
            scroll->setClipping(b);
            b = scroll->isScrollBar();
            if (!boolean(v, "scrollBar", path, b)) return false;
            scroll->setScrollBar(b);
            if (const Value* in = member(v, "innerSize")) {
                // Negative sizes are refused here just as for "size".
                if (!numbers(*in, path + ".innerSize", 2, xy, true)) return false;
                scroll->setInnerSize({xy[0], xy[1]});
            }
        }
        auto* list = dynamic_cast<ListView*>(node);
        if (list) {
            f = 0;
            if (!number(v, "itemGap", path, f)) return false;
            list->setItemGap(f);
        }
        auto* pages = dynamic_cast<PageView*>(node);

        // Children come last, so a list already has its size and gap, and a scroll view its
        // direction, when they are added.
        if (const Value* kids = member(v, "children")) {
            if (!kids->IsArray()) return fail(path + ".children", "expected an array"), false;
            for (unsigned k = 0; k < kids->Size(); ++k) {
                // The path both names the child in errors and carries its depth, as in
                // "$.children[0].children[3]".
                std::string cp = path + ".children[" + std::to_string(k) + "]";
                // A failed child fails its parent too, and so on up to the root: a tree is built
                // whole or not at all.
                Node* child = build((*kids)[k], cp, depth(path) + 1);
                if (!child) return false;
                int z = 0;
                // "z" stands in the child's object but is read here, because the parent needs it
                // for addChild.
                if (!integer((*kids)[k], "z", cp, z)) return false;
                if (list || pages) {
                    // Lists and page views take only widgets, so a plain Node or a Sprite is
                    // refused here although it is a valid type elsewhere.
                    auto* w = dynamic_cast<Widget*>(child);
                    if (!w)
                        return fail(cp + ".type", list ? "list items must be widgets" : "pages must be widgets"), false;
                    if (list) list->appendItem(w);
                    else pages->addPage(w);
                } else {
                    node->addChild(child, z);
                }
            }
        }
        return true;
    }

    // Counts the ".children[" steps and adds 1 for the root: "$" gives 1 and
    // "$.children[0].children[3]" gives 3. This works because apply makes these paths from indices
    // alone, with no names from the layout in them.
    static int depth(const std::string& path) {
        int d = 1;
        for (std::size_t at = path.find(".children["); at != std::string::npos; at = path.find(".children[", at + 1))
            ++d;
        return d;
    }

    // Not owned: the string must outlive the Builder and be empty at the start, as fail writes
    // only into an empty one.
    std::string* error_;
    int nodes_ = 0;
};

}  // namespace

namespace {

bool readLayout(rapidjson::Document& d, std::string_view json, std::string& error) {
    // Checked before parsing, so an oversized text costs no parse.
    if (json.size() > LayoutLoader::kMaxBytes) {
        error = "$: file over 1 MiB";
        return false;
    }
    if (const rapidjson::ParseResult read = engine::json::parse(d, json); !read) {
        error = "$: not JSON (at byte " + std::to_string(read.Offset()) + ")";
        return false;
    }
    return true;
}

}  // namespace

Node* LayoutLoader::parse(std::string_view json, std::string* error) {
    std::string local;
    // A caller may pass null to ignore the reason; the work below then writes to the local string.
    std::string* err = error ? error : &local;
    // A message left from an earlier call would otherwise block the new one, since fail keeps the
    // first.
    err->clear();
    rapidjson::Document d;
    if (!readLayout(d, json, *err)) return nullptr;
    Builder b(err);
    // The root is not recorded, so lookups under a tree built this way are not counted as misses.
    return b.build(d, "$", 1);
}

// Reads the file on each call but parses it only when its bytes differ from last time. The nodes
// are built anew either way, so two loads of one file give two separate trees.
Node* LayoutLoader::load(const std::string& file) {
    auto& files = Files::instance();
    std::string path = files.fullPath(file);
    if (path.empty()) {
        engineError("layout %s: file not found", file.c_str());
        return nullptr;
    }
    const std::string text = files.readText(path);
    std::string error;
    const std::size_t digest = std::hash<std::string>{}(text);
    auto& documents = loaded().documents;
    auto known = documents.find(path);
    // The path alone is not enough, because the file may have changed since it was parsed.
    if (known == documents.end() || known->second.digest != digest) {
        auto doc = std::make_unique<rapidjson::Document>();
        // Parsed into a new document, so a broken file leaves the entry from its last good version
        // in place.
        if (!readLayout(*doc, text, error)) {
            engineError("layout %s: %s", file.c_str(), error.c_str());
            return nullptr;
        }
        // Stored before the build: a layout that parses but fails to build reports its error again
        // next time without another parse.
        known = documents.insert_or_assign(path, Loaded::Document{digest, std::move(doc)}).first;
    }
    Builder b(&error);
    Node* root = b.build(*known->second.doc, "$", 1);
    if (!root) {
        engineError("layout %s: %s", file.c_str(), error.c_str());
        return nullptr;
    }
    // Only a complete tree is recorded. The cleanup hook takes the entry out when the root dies,
    // so no caller has to.
    loaded().roots.insert(root);
    return root;
}

bool LayoutLoader::isLoaded(const Node* node) {
    auto& roots = loaded().roots;
    if (roots.empty()) return false;
    // The node itself counts, then each ancestor, so one recorded root covers its whole tree for
    // as long as a node stays in it. A null node gives false.
    for (const Node* n = node; n; n = n->parent())
        if (roots.count(n)) return true;
    return false;
}

}  // namespace engine::ui

namespace engine {

namespace detail {
void noteLookupMiss(const Node* under, std::string_view name) {
    // Only misses under a layout tree count; nodes put together in code are ignored, as is a null
    // node.
    if (!under || !ui::LayoutLoader::isLoaded(under)) return;
    ++ui::loaded().misses;
    // The name is a view that need not end in a zero, so its length is passed along with it.
    logTag(LogLevel::Warn, "engine", "no widget \"%.*s\" under layout node \"%s\"", int(name.size()), name.data(),
           under->name().c_str());
}
}  // namespace detail

namespace test {
// Counted since the last engine reset, whose hook sets it back to 0.
std::uint64_t lookupMisses() { return ui::loaded().misses; }
}  // namespace test

Node* seekByName(Node* root, std::string_view name) { return findByName(root, name); }

// Looks the name up from the parent through childByName, and a null parent gives null, so calls
// can be chained without a check between them.
Node* seekChild(Node* parent, std::string_view name) { return parent ? parent->childByName(name) : nullptr; }

}  // namespace engine
