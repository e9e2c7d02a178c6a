/*
 * Builds a tree of nodes from a JSON layout. A document is parsed, then Builder walks it depth
 * first: it finds a node's kind, checks each member name against the kind's groups, makes the
 * object, applies its members and builds its children. The first fault ends the whole build, with
 * a message that gives the JSON path. load keeps each parsed document, and after a build that
 * succeeds also its plan, so a later build of unchanged bytes skips the name look-ups; parse keeps
 * nothing. Roots made by load are marked, so failed look-ups below them can be counted.
 */
#include "engine/JsonRead.h"
#include "engine/ui/LayoutLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>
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

// Groups of members as bits: a kind holds the groups it takes, a field the groups it belongs to,
// and a field is allowed where the two share a bit. LoadingBar is 1 + 2 + 4 + 64 = 71 and
// direction, in kBar and kScroll, is 64 + 2048 = 2112; 2112 & 71 = 64, so it passes. Button is 31,
// and 2112 & 31 = 0 refuses it.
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

enum class Type {
    Node,
    Sprite,
    Panel,
    Image,
    Button,
    Text,
    BitmapText,
    LoadingBar,
    CheckBox,
    TextField,
    ScrollView,
    ListView,
    PageView
};

// One row per type name a layout may use: the class to make, the groups of members it takes, and
// whether its anchor starts at the middle or at (0, 0). Plans keep pointers to these rows.
struct Kind {
    const char* type;
    Type is;
    unsigned members;
    bool centred;
};

const Kind kKinds[] = {
    {"Node", Type::Node, kCommon, false},
    {"Sprite", Type::Sprite, kCommon | kImage, true},
    {"Panel", Type::Panel, kCommon | kWidget | kImage | kScale9 | kClip, false},
    {"Image", Type::Image, kCommon | kWidget | kImage | kScale9, true},
    {"Button", Type::Button, kCommon | kWidget | kImage | kText | kButton, true},
    {"Text", Type::Text, kCommon | kWidget | kText | kTextOpts, true},
    {"BitmapText", Type::BitmapText, kCommon | kWidget | kText | kTextOpts, true},
    {"LoadingBar", Type::LoadingBar, kCommon | kWidget | kImage | kBar, true},
    {"CheckBox", Type::CheckBox, kCommon | kWidget | kImage | kCheck, true},
    {"TextField", Type::TextField, kCommon | kWidget | kText | kField, true},
    {"ScrollView", Type::ScrollView, kCommon | kWidget | kScroll, false},
    {"ListView", Type::ListView, kCommon | kWidget | kScroll | kList, false},
    {"PageView", Type::PageView, kCommon | kWidget | kScroll, false},
};

// Every member a layout node may have, in the order of kFieldNames.
enum class Field : unsigned {
    Type,
    Name,
    Tag,
    Z,
    Scale,
    Rotation,
    Visible,
    Position,
    Size,
    Anchor,
    Children,
    TouchEnabled,
    Image,
    Text,
    Font,
    FontSize,
    Colour,
    Pressed,
    Disabled,
    Bright,
    ZoomOnPress,
    HAlign,
    FixedSize,
    Percent,
    Direction,
    Selected,
    Placeholder,
    MaxLength,
    Scale9,
    Clipping,
    InnerSize,
    Bounce,
    Inertia,
    ScrollBar,
    ItemGap,
    // Not a field: its value is the number of fields and sizes the arrays they index, so it must
    // stay last. A new field needs its name at the same place in kFieldNames.
    Count
};
constexpr std::size_t kFields = static_cast<std::size_t>(Field::Count);

// A name too few would leave a null pointer at the end, which FieldTable cannot turn into a key;
// one too many does not compile.
const char* const kFieldNames[kFields] = {
    "type",     "name",      "tag",       "z",         "scale",        "rotation",    "visible",
    "position", "size",      "anchor",    "children",  "touchEnabled", "image",       "text",
    "font",     "fontSize",  "colour",    "pressed",   "disabled",     "bright",      "zoomOnPress",
    "hAlign",   "fixedSize", "percent",   "direction", "selected",     "placeholder", "maxLength",
    "scale9",   "clipping",  "innerSize", "bounce",    "inertia",      "scrollBar",   "itemGap",
};

struct MemberGroup {
    unsigned group;
    std::initializer_list<Field> fields;
};

const MemberGroup kGroups[] = {
    {kCommon,
     {Field::Type, Field::Name, Field::Tag, Field::Z, Field::Scale, Field::Rotation, Field::Visible, Field::Position,
      Field::Size, Field::Anchor, Field::Children}},
    {kWidget, {Field::TouchEnabled}},
    {kImage, {Field::Image}},
    {kText, {Field::Text, Field::Font, Field::FontSize, Field::Colour}},
    {kButton, {Field::Pressed, Field::Disabled, Field::Bright, Field::ZoomOnPress}},
    {kTextOpts, {Field::HAlign, Field::FixedSize}},
    {kBar, {Field::Percent, Field::Direction}},
    {kCheck, {Field::Selected}},
    {kField, {Field::Placeholder, Field::MaxLength}},
    {kScale9, {Field::Scale9}},
    {kClip, {Field::Clipping}},
    {kScroll, {Field::Direction, Field::InnerSize, Field::Bounce, Field::Inertia, Field::Clipping, Field::ScrollBar}},
    {kList, {Field::ItemGap}},
};

// Each member's name with the groups that allow it, and each kind by its type's name: a node's
// type and members are looked up once each, not compared with every name they might have.
struct FieldTable {
    std::unordered_map<std::string_view, Field> byName;
    unsigned groups[kFields] = {};
    std::unordered_map<std::string_view, const Kind*> kinds;
    FieldTable() {
        for (std::size_t f = 0; f < kFields; ++f) byName.emplace(kFieldNames[f], Field(f));
        for (const Kind& k : kKinds) kinds.emplace(k.type, &k);
        for (const auto& g : kGroups)
            for (Field f : g.fields) groups[static_cast<std::size_t>(f)] |= g.group;
    }
};

const FieldTable& fieldTable() {
    static const FieldTable table;
    return table;
}

// A node's members by field: the first of each name, as a look-up by name finds it.
struct Members {
    const Value* at[kFields] = {};
    const Value* operator[](Field f) const { return at[static_cast<std::size_t>(f)]; }
};

const char* nameOf(Field f) { return kFieldNames[static_cast<std::size_t>(f)]; }

// A node of a layout that built, as its build found it: the next build of the same document takes
// its kind and members from here, without looking either up again. What the look-up checks holds
// for the document as it is.
struct Planned {
    // Both parts point elsewhere: kind into kKinds, members into the parsed document. A plan is
    // therefore only good together with the very document it was made from.
    const Kind* kind;
    Members members;
};

struct Loaded {
    std::uint64_t misses = 0;
    // The layouts read, parsed, by full path with the hash of their bytes: a box or view is built
    // from its layout each time it opens, and the file rarely changes meanwhile.
    struct Document {
        std::size_t digest;
        std::unique_ptr<rapidjson::Document> doc;
        // Its nodes in the order built, once a build of it has succeeded.
        std::vector<Planned> plan;
    };
    std::map<std::string, Document> documents;
    // The builders' picture text, kept from one build to the next.
    std::string image;
};

Loaded& loaded() {
    static Loaded* l = [] {
        auto* st = new Loaded;
        // The state is made on first use, and its hook is added once with it. The picture text is
        // left out of the reset, since apply clears it for each node before reading it.
        detail::addResetHook([st] {
            st->misses = 0;
            st->documents.clear();
        });
        return st;
    }();
    return *l;
}

// The node as the class its kind made, or null when the kind is not one.
template <class T>
T* as(Node* node, bool is) {
    // A static_cast, so nothing is checked here: is must be true only when the node was made as T
    // or a class derived from it. The null otherwise lets apply pick its branch by testing the
    // pointer.
    return is ? static_cast<T*>(node) : nullptr;
}

// One Builder serves one document, from its root on: the node count, trail and error belong to
// that build. It either checks the structure and may record a plan, or replays a plan without
// checking kinds, names or limits again. The members' values are checked both ways.
class Builder {
public:
    // plan, when given, is that of the document built; record, when given, gets it.
    explicit Builder(std::string* error, const std::vector<Planned>* plan = nullptr,
                     std::vector<Planned>* record = nullptr)
        : error_(error), plan_(plan), record_(record) {}

    // z, when given, gets the node's own "z" once it is built (a child's place among its siblings).
    // The node's JSON path is the trail of child places down to its depth, made into text only for
    // an error: a layout that builds makes none.
    Node* build(const Value& v, int depth, int* z = nullptr) {
        // Here nodes_ is the next place in the plan. Its entries lie in the order the nodes were
        // first built, parent before children, and this build visits them in the same order, so v
        // is not needed.
        if (plan_) {
            const Planned& p = (*plan_)[std::size_t(nodes_++)];
            return buildAs(p.kind, p.members, depth, z);
        }
        // The root is at depth 1, so 64 levels pass and the 65th fails. The test comes before a
        // node this deep can write its children's places, which keeps the index within trail_.
        if (depth > LayoutLoader::kMaxDepth) return fail(depth, "", "nested deeper than 64 levels");
        if (++nodes_ > LayoutLoader::kMaxNodes) return fail(depth, "", "more than 10000 nodes");
        if (!v.IsObject()) return fail(depth, "", "expected an object");
        auto t = v.FindMember("type");
        if (t == v.MemberEnd() || !t->value.IsString()) return fail(depth, ".type", "expected a type name");
        const FieldTable& table = fieldTable();
        auto found = table.kinds.find(std::string_view(t->value.GetString(), t->value.GetStringLength()));
        if (found == table.kinds.end())
            return fail(depth, ".type", std::string("unknown type \"") + t->value.GetString() + "\"");
        const Kind* kind = found->second;
        Members members;
        for (auto& m : v.GetObject()) {
            // The name as text, up to a NUL it may hold; a member is found only by its whole name.
            const std::string_view name(m.name.GetString());
            auto known = table.byName.find(name);
            // A name no field has and a field of another kind give the same fault, so a misspelt
            // member is reported and not dropped.
            if (known == table.byName.end() || !(table.groups[static_cast<std::size_t>(known->second)] & kind->members))
                return fail(depth, "." + std::string(m.name.GetString()),
                            std::string("unknown member for ") + kind->type);
            const Value*& slot = members.at[static_cast<std::size_t>(known->second)];
            // Only an empty slot is filled: {"tag": 1, "tag": 2} gives the tag 1.
            if (!slot && name.size() == m.name.GetStringLength()) slot = &m.value;
        }
        // Recorded before the children are built, which puts each parent ahead of them, the order
        // a replay counts in. A failed build leaves a partial record, which load throws away.
        if (record_) record_->push_back({kind, members});
        return buildAs(kind, members, depth, z);
    }

    // The first fault only: the path of the node at that depth, then the member's part of it.
    Node* fail(int depth, std::string_view member, const std::string& what) {
        // A message already there is kept, so the text must be empty when a build starts: parse
        // clears it and load passes a new one.
        if (error_ && error_->empty()) {
            std::string& out = *error_;
            out = "$";
            // With depth 3, trail_[1] = 2 and trail_[2] = 0, a bad size is reported at
            // "$.children[2].children[0].size"; the root, at depth 1, adds no step.
            for (int d = 1; d < depth; ++d) out.append(".children[").append(std::to_string(trail_[d])).append("]");
            out.append(member).append(": ").append(what);
        }
        return nullptr;
    }

private:
    Node* buildAs(const Kind* kind, const Members& members, int depth, int* z) {
        Node* node = make(kind->is);
        Retained<Node> hold(node);
        if (kind->centred) node->setAnchor({0.5f, 0.5f});
        else node->setAnchor({0, 0});
        if (!apply(node, members, depth, kind)) return nullptr;
        if (z && !integer(members, Field::Z, depth, *z)) return nullptr;
        return node;
    }

    static Node* make(Type type) {
        switch (type) {
        case Type::Node: return Node::create();
        case Type::Sprite: return Sprite::create();
        case Type::Panel: return Panel::create();
        case Type::Image: return Image::create();
        case Type::Button: return Button::create();
        case Type::Text: return Text::create();
        case Type::BitmapText: return BitmapText::create();
        case Type::LoadingBar: return LoadingBar::create();
        case Type::CheckBox: return CheckBox::create();
        case Type::TextField: return TextField::create();
        case Type::ScrollView: return ScrollView::create();
        case Type::ListView: return ListView::create();
        case Type::PageView: break;
        }
        return PageView::create();
    }

    // Takes an array of exactly n numbers and writes them to out, where the caller provides the
    // room; on a fault out may be partly filled. fail gives a null Node*, so the comma is there to
    // return false instead.
    bool numbers(const Value& v, int depth, const char* member, std::size_t n, float* out, bool nonNegative = false) {
        if (!v.IsArray() || v.Size() != n)
            return fail(depth, member, "expected " + std::to_string(n) + " numbers"), false;
        for (unsigned i = 0; i < n; ++i) {
            if (!v[i].IsNumber() || !std::isfinite(v[i].GetDouble()))
                return fail(depth, member, "expected " + std::to_string(n) + " numbers"), false;
            out[i] = v[i].GetFloat();
            if (nonNegative && out[i] < 0) return fail(depth, member, "expected sizes from 0"), false;
        }
        return true;
    }

    bool fieldFault(Field name, int depth, const std::string& what) {
        fail(depth, "." + std::string(nameOf(name)), what);
        return false;
    }

    // The readers from here to choice share a rule: an absent member is no fault and leaves out
    // untouched, so whatever the variable holds at the call is what an absent member yields. A
    // member of the wrong type is a fault, and a JSON null counts as one.
    bool boolean(const Members& v, Field name, int depth, bool& out) {
        const Value* m = v[name];
        if (!m) return true;
        if (!m->IsBool()) return fieldFault(name, depth, "expected true or false");
        out = m->GetBool();
        return true;
    }

    bool string(const Members& v, Field name, int depth, std::string& out) {
        const Value* m = v[name];
        if (!m) return true;
        if (!m->IsString()) return fieldFault(name, depth, "expected a text");
        out.assign(m->GetString(), m->GetStringLength());
        return true;
    }

    bool number(const Members& v, Field name, int depth, float& out) {
        const Value* m = v[name];
        if (!m) return true;
        if (!m->IsNumber() || !std::isfinite(m->GetDouble())) return fieldFault(name, depth, "expected a number");
        out = m->GetFloat();
        return true;
    }

    bool integer(const Members& v, Field name, int depth, int& out, int lo = INT32_MIN) {
        const Value* m = v[name];
        if (!m) return true;
        // IsInt also refuses 3.0, a number outside 32 bits and a text such as "3"; lo is tested
        // after it, as GetInt needs an int.
        if (!m->IsInt() || m->GetInt() < lo) return fieldFault(name, depth, "expected a whole number");
        out = m->GetInt();
        return true;
    }

    // A word or its number, e.g. "vertical" or 1.
    bool choice(const Members& v, Field name, int depth, int& out,
                std::initializer_list<std::pair<const char*, int>> words) {
        // Several words may share a number, so "centre", "center" and 1 all give 1. No match, 1.0
        // included, is a fault whose message lists the words: "expected one of left, centre,
        // center, right".
        const Value* m = v[name];
        if (!m) return true;
        for (auto& [w, n] : words) {
            if ((m->IsString() && *m == w) || (m->IsInt() && m->GetInt() == n)) {
                out = n;
                return true;
            }
        }
        std::string list;
        for (auto& [w, n] : words) list += (list.empty() ? "" : ", ") + std::string(w);
        return fieldFault(name, depth, "expected one of " + list);
    }

    // Applies the members in an order that matters: picture and text first, then size and place,
    // then the settings of each class, and children last. It returns false at the first fault,
    // already written to the error by then, and buildAs gives up the half-set node.
    bool apply(Node* node, const Members& v, int depth, const Kind* kind) {
        const Type is = kind->is;
        std::string s;
        float f = 0;
        int i = 0;
        bool b = false;
        float xy[4];

        // The builder's one picture text: it is read before the children are built, which refill it.
        std::string& image = image_;
        image.clear();
        if (!string(v, Field::Image, depth, image)) return false;
        bool hasSize = v[Field::Size] != nullptr;
        Size size;
        if (hasSize) {
            if (!numbers(*v[Field::Size], depth, ".size", 2, xy, true)) return false;
            size = {xy[0], xy[1]};
        }

        auto* widget = as<Widget>(node, is != Type::Node && is != Type::Sprite);
        if (!image.empty()) {
            if (auto* sp = as<Sprite>(node, is == Type::Sprite)) {
                // A file of that name is preferred to a sprite frame. With neither, the sprite
                // gets no picture and the build goes on after a warning: a missing picture is not
                // a fault.
                if (Files::instance().exists(image)) sp->setFile(image);
                else if (SpriteFrames::instance().find(image)) sp->setFrame(image);
                else logTag(LogLevel::Warn, "engine", "layout picture not found: %s", image.c_str());
            } else if (auto* p = as<Panel>(node, is == Type::Panel)) {
                if (!boolean(v, Field::Scale9, depth, b)) return false;
                p->setScale9(b);
                p->setImage(image);
            } else if (auto* im = as<Image>(node, is == Type::Image)) {
                b = false;
                if (!boolean(v, Field::Scale9, depth, b)) return false;
                im->setScale9(b);
                im->setImage(image);
            } else if (auto* bt = as<Button>(node, is == Type::Button)) {
                bt->setNormalImage(image);
            } else if (auto* lb = as<LoadingBar>(node, is == Type::LoadingBar)) {
                lb->setImage(image);
            } else if (auto* cb = as<CheckBox>(node, is == Type::CheckBox)) {
                cb->setImage(image);
            }
        }

        if (kind->members & kText) {
            std::string text, font;
            float fontSize = 20;
            Colour colour;
            if (!string(v, Field::Text, depth, text) || !string(v, Field::Font, depth, font) ||
                !number(v, Field::FontSize, depth, fontSize))
                return false;
            // An absent fontSize is 20 by now; 0 and below are refused.
            if (!(fontSize > 0)) return fail(depth, ".fontSize", "expected a size above 0"), false;
            if (const Value* c = v[Field::Colour]) {
                // The length test comes before the loop, which writes into four bytes, and ok in
                // the loop's condition stops it at the first bad entry. Alpha stays 255 when three
                // are given: [10, 20, 30] becomes 10, 20, 30, 255.
                bool ok = c->IsArray() && (c->Size() == 3 || c->Size() == 4);
                std::uint8_t rgba[4] = {255, 255, 255, 255};
                for (unsigned k = 0; ok && k < c->Size(); ++k) {
                    ok = (*c)[k].IsInt() && (*c)[k].GetInt() >= 0 && (*c)[k].GetInt() <= 255;
                    if (ok) rgba[k] = std::uint8_t((*c)[k].GetInt());
                }
                if (!ok) return fail(depth, ".colour", "expected [r, g, b, a] from 0 to 255"), false;
                colour = {rgba[0], rgba[1], rgba[2], rgba[3]};
            }
            if (auto* bt = as<Button>(node, is == Type::Button)) {
                bt->setTitle(text);
                bt->titleStyle().font = font;
                bt->titleStyle().fontSize = fontSize;
                bt->titleStyle().colour = colour;
            } else if (auto* tf = as<TextField>(node, is == Type::TextField)) {
                tf->setText(text);
                tf->style().font = font;
                tf->style().fontSize = fontSize;
                tf->style().colour = colour;
                if (!string(v, Field::Placeholder, depth, s)) return false;
                tf->setPlaceholder(s);
                i = 0;
                if (!integer(v, Field::MaxLength, depth, i, 0)) return false;
                tf->setMaxLength(i);
            } else if (auto* t = as<Text>(node, is == Type::Text || is == Type::BitmapText)) {
                // A text given a size is fixed unless fixedSize says otherwise: "size": [200, 40]
                // alone gives true, and no size gives false.
                bool fixed = hasSize;
                if (!boolean(v, Field::FixedSize, depth, fixed)) return false;
                int align = 0;
                if (!choice(v, Field::HAlign, depth, align, {{"left", 0}, {"centre", 1}, {"center", 1}, {"right", 2}}))
                    return false;
                t->setAlignment(HAlign(align));
                t->setTextColour(colour);
                t->setFontSize(fontSize);
                if (auto* bm = as<BitmapText>(node, is == Type::BitmapText)) {
                    // An empty font is not passed on here, so a BitmapText without one keeps what
                    // it was created with; a plain Text is given the empty name.
                    if (!font.empty()) bm->setBitmapFont(font);
                } else {
                    t->setFont(font);
                }
                t->setText(text);
                t->setFixedSize(fixed);
            }
        }

        // Set after the picture and the text, so that if one of those sizes the node, the layout's
        // size still replaces it.
        if (hasSize) node->setContentSize(size);

        if (const Value* a = v[Field::Anchor]) {
            if (!numbers(*a, depth, ".anchor", 2, xy)) return false;
            node->setAnchor({xy[0], xy[1]});
        }
        if (const Value* p = v[Field::Position]) {
            if (!numbers(*p, depth, ".position", 2, xy)) return false;
            node->setPosition(xy[0], xy[1]);
        }
        if (const Value* sc = v[Field::Scale]) {
            if (sc->IsNumber() && std::isfinite(sc->GetDouble())) {
                node->setScale(sc->GetFloat());
            } else {
                if (!numbers(*sc, depth, ".scale", 2, xy)) return false;
                node->setScale(xy[0], xy[1]);
            }
        }
        f = 0;
        if (!number(v, Field::Rotation, depth, f)) return false;
        node->setRotation(f);
        b = true;
        if (!boolean(v, Field::Visible, depth, b)) return false;
        node->setVisible(b);
        if (!string(v, Field::Name, depth, s)) return false;
        node->setName(s);
        i = -1;
        if (!integer(v, Field::Tag, depth, i)) return false;
        node->setTag(i);

        if (widget) {
            // Starts from the widget's own state, so an absent member leaves the default of its
            // class as it is.
            b = widget->isTouchEnabled();
            if (!boolean(v, Field::TouchEnabled, depth, b)) return false;
            widget->setTouchEnabled(b);
        }
        if (auto* bt = as<Button>(node, is == Type::Button)) {
            // The text still holds the node's name: a button with no pressed picture must get none.
            s.clear();
            if (!string(v, Field::Pressed, depth, s)) return false;
            bt->setPressedImage(s);
            s.clear();
            if (!string(v, Field::Disabled, depth, s)) return false;
            bt->setDisabledImage(s);
            b = true;
            if (!boolean(v, Field::Bright, depth, b)) return false;
            bt->setBright(b);
            b = false;
            if (!boolean(v, Field::ZoomOnPress, depth, b)) return false;
            bt->setZoomOnPress(b);
        }
        if (auto* lb = as<LoadingBar>(node, is == Type::LoadingBar)) {
            f = 100;
            if (!number(v, Field::Percent, depth, f)) return false;
            lb->setPercent(f);
            i = 0;
            // The numbers are cast to LoadingBar::Direction as they are, so this table must follow
            // that enum's values.
            if (!choice(v, Field::Direction, depth, i, {{"left", 0}, {"right", 1}})) return false;
            lb->setDirection(LoadingBar::Direction(i));
        }
        if (auto* cb = as<CheckBox>(node, is == Type::CheckBox)) {
            b = false;
            if (!boolean(v, Field::Selected, depth, b)) return false;
            cb->setSelected(b);
        }
        if (auto* p = as<Panel>(node, is == Type::Panel)) {
            b = false;
            if (!boolean(v, Field::Clipping, depth, b)) return false;
            p->setClipping(b);
            // With a picture, scale9 was read beside it above; this covers the Panel without one.
            // image is still this node's here, as no child has been built yet.
            if (image.empty()) {
                b = false;
                if (!boolean(v, Field::Scale9, depth, b)) return false;
                p->setScale9(b);
            }
        }
        if (auto* im = as<Image>(node, is == Type::Image); im && image.empty()) {
            b = false;
            if (!boolean(v, Field::Scale9, depth, b)) return false;
            im->setScale9(b);
        }
        auto* scroll = as<ScrollView>(node, is == Type::ScrollView || is == Type::ListView || is == Type::PageView);
        if (scroll) {
            // A PageView moves sideways unless told otherwise, the other two up and down. Below,
            // bounce, inertia and scrollBar start from the widget's own state, clipping from
            // false.
            i = int(as<PageView>(node, is == Type::PageView) ? ScrollView::Direction::Horizontal
                                                             : ScrollView::Direction::Vertical);
            if (!choice(v, Field::Direction, depth, i, {{"none", 0}, {"vertical", 1}, {"horizontal", 2}, {"both", 3}}))
                return false;
            scroll->setDirection(ScrollView::Direction(i));
            b = scroll->isBounce();
            if (!boolean(v, Field::Bounce, depth, b)) return false;
            scroll->setBounce(b);
            b = scroll->isInertia();
            if (!boolean(v, Field::Inertia, depth, b)) return false;
            scroll->setInertia(b);
            b = false;
            if (!boolean(v, Field::Clipping, depth, b)) return false;
            scroll->setClipping(b);
            b = scroll->isScrollBar();
            if (!boolean(v, Field::ScrollBar, depth, b)) return false;
            scroll->setScrollBar(b);
            if (const Value* in = v[Field::InnerSize]) {
                if (!numbers(*in, depth, ".innerSize", 2, xy, true)) return false;
                scroll->setInnerSize({xy[0], xy[1]});
            }
        }
        auto* list = as<ListView>(node, is == Type::ListView);
        if (list) {
            // f still holds the node's rotation, so it goes back to 0, the gap when none is given.
            f = 0;
            if (!number(v, Field::ItemGap, depth, f)) return false;
            list->setItemGap(f);
        }
        auto* pages = as<PageView>(node, is == Type::PageView);

        // Children come last, since each one's apply refills the shared picture text, and so that
        // a list or page view is set up before it gets its items.
        if (const Value* kids = v[Field::Children]) {
            if (!kids->IsArray()) return fail(depth, ".children", "expected an array"), false;
            // A layout bigger than the node limit fails on the way: no room is made past it.
            if (!list && !pages) node->reserveChildren(std::min<std::size_t>(kids->Size(), LayoutLoader::kMaxNodes));
            for (unsigned k = 0; k < kids->Size(); ++k) {
                // Written before the child is built, so that a fault inside it finds its path.
                // Deeper nodes write only later places, so this one holds until the next child.
                trail_[depth] = k;
                int z = 0;
                Node* child = build((*kids)[k], depth + 1, &z);
                if (!child) return false;
                if (list || pages) {
                    // Only widgets may be items or pages: a Node or Sprite gives null here. The
                    // fault is put at the child's depth, so its path reads like
                    // "$.children[3].type". Items follow the order of the array; their "z" is
                    // checked but not used.
                    auto* w = dynamic_cast<Widget*>(child);
                    if (!w)
                        return fail(depth + 1, ".type", list ? "list items must be widgets" : "pages must be widgets"),
                               false;
                    if (list) list->appendItem(w);
                    else pages->addPage(w);
                } else {
                    node->addChild(child, z);
                }
            }
        }
        return true;
    }

    std::string* error_;
    const std::vector<Planned>* plan_;
    std::vector<Planned>* record_;
    int nodes_ = 0;
    // trail_[d]: the place among its siblings of the node at depth d + 1 being built.
    unsigned trail_[LayoutLoader::kMaxDepth + 1] = {};
    // Shared by all Builders to reuse its memory, so two builds must not run at the same time.
    std::string& image_ = loaded().image;
};

}  // namespace

namespace {

bool readLayout(rapidjson::Document& d, std::string_view json, std::string& error) {
    // Tested before parsing, so that an oversized text costs no parse.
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
    std::string* err = error ? error : &local;
    err->clear();
    rapidjson::Document d;
    if (!readLayout(d, json, *err)) return nullptr;
    // The Builder gets no plan and no record: the document dies on return, and a plan would point
    // into it.
    Builder b(err);
    return b.build(d, 1);
}

Node* LayoutLoader::load(const std::string& file) {
    auto& files = Files::instance();
    std::string path = files.fullPath(file);
    if (path.empty()) {
        engineError("layout %s: file not found", file.c_str());
        return nullptr;
    }
    // The file is read at each load, cached or not: its bytes are what tells whether the parsed
    // document still fits.
    const std::string text = files.readText(path);
    std::string error;
    const std::size_t digest = std::hash<std::string>{}(text);
    auto& documents = loaded().documents;
    auto known = documents.find(path);
    if (known == documents.end() || known->second.digest != digest) {
        auto doc = std::make_unique<rapidjson::Document>();
        // A changed file that does not parse leaves the earlier entry in place, so if the old
        // bytes return, that document serves again.
        if (!readLayout(*doc, text, error)) {
            engineError("layout %s: %s", file.c_str(), error.c_str());
            return nullptr;
        }
        // Replaces document and plan together: the old plan points into the document dropped here.
        known = documents.insert_or_assign(path, Loaded::Document{digest, std::move(doc), {}}).first;
    }
    Loaded::Document& document = known->second;
    // A recorded plan holds at least the root, so an empty one means no build of this document has
    // succeeded yet.
    const bool planned = !document.plan.empty();
    // A build that fails leaves no plan: the next one finds the fault again.
    std::vector<Planned> plan;
    Builder b(&error, planned ? &document.plan : nullptr, planned ? nullptr : &plan);
    Node* root = b.build(*document.doc, 1);
    if (!root) {
        engineError("layout %s: %s", file.c_str(), error.c_str());
        return nullptr;
    }
    if (!planned) document.plan = std::move(plan);
    // parse sets no such mark, so misses under a tree it made go uncounted unless that tree is
    // placed under a loaded one.
    root->layoutRoot_ = true;
    return root;
}

bool LayoutLoader::isLoaded(const Node* node) {
    // Starts at the node itself, so a marked root counts as loaded; a null node gives false. A
    // node added later by code counts too, once it hangs under such a root.
    for (const Node* n = node; n; n = n->parent())
        if (n->layoutRoot_) return true;
    return false;
}

}  // namespace engine::ui

namespace engine {

namespace detail {
void noteLookupMiss(const Node* under, std::string_view name) {
    // A miss under nodes that did not come from a layout is neither counted nor logged.
    if (!under || !ui::LayoutLoader::isLoaded(under)) return;
    ++ui::loaded().misses;
    logTag(LogLevel::Warn, "engine", "no widget \"%.*s\" under layout node \"%s\"", int(name.size()), name.data(),
           under->name().c_str());
}
}  // namespace detail

namespace test {
// Counts from the start or the last reset, when the hook in loaded sets it to 0.
std::uint64_t lookupMisses() { return ui::loaded().misses; }
}  // namespace test

Node* seekByName(Node* root, std::string_view name) { return findByName(root, name); }

Node* seekChild(Node* parent, std::string_view name) { return parent ? parent->childByName(name) : nullptr; }

}  // namespace engine
