/*
 * Loads armature descriptions from JSON, builds nodes with named bones from them, and plays their
 * movements as frame counters that send events. Loading parses a file into a shared registry;
 * creating an armature copies a description out of it, and playing picks one of its movements.
 * From then on a hook in the Armatures phase of the frame advances the live armatures, and their
 * handlers hear of a start, a finished loop or the end. A movement here is a length, a loop flag
 * and a blend, not a set of poses.
 */
#include "engine/JsonRead.h"
#include "engine/Armature.h"

#include <algorithm>
#include <cmath>
#include <rapidjson/document.h>

#include "engine/AsyncLoads.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Hooks.h"
#include "engine/Log.h"
#include "engine/SpriteFrames.h"
#include "engine/Textures.h"

namespace engine {
namespace {

constexpr std::size_t kMaxFile = 1u << 20;
// In movement frames. Summing many dt values can leave a 30-frame movement at 29.9995 when it is
// due; this slack counts that as the end.
constexpr double kTolerance = 1e-3;

struct Registry {
    std::map<std::string, ArmatureData> data;
    // Each description read, by full path: the hash of its bytes and the names it holds. Every scene
    // loads its armatures again; while its names are all registered, the same file adds nothing.
    struct Read {
        std::size_t digest;
        std::vector<std::string> names;
    };
    std::map<std::string, Read> read;
    std::vector<Armature*> live;  // creation order; null once destroyed
    // The number of nulls in live, so stepAll sweeps the list just when there is something to
    // remove.
    std::size_t holes = 0;
    std::vector<Armature::PlayRecord> plays;
};

void stepAll(float dt);

Registry& registry() {
    // Built on first use, which also hooks up the stepping, and not freed, so an armature
    // destroyed late still finds it. The reset hook leaves live alone, because each armature takes
    // itself out in its destructor.
    static Registry* r = [] {
        auto* reg = new Registry;
        detail::setFramePhase(FramePhase::Armatures, [](float dt) { stepAll(dt); });
        detail::addResetHook([reg] {
            reg->data.clear();
            reg->read.clear();
            reg->plays.clear();
        });
        return reg;
    }();
    return *r;
}

void stepAll(float dt) {
    auto& r = registry();
    // Handlers may create or destroy armatures during the walk. New ones land past n and wait for
    // the next frame; destroyed ones leave a null, so the indices stay valid. The hold below keeps
    // an armature alive if its own handler lets it go.
    std::size_t n = r.live.size();
    for (std::size_t i = 0; i < n; ++i) {
        Armature* a = r.live[i];
        if (!a) continue;
        Retained<Armature> hold(a);
        a->frameStep(dt);
    }
    if (r.holes > 0) {
        std::erase(r.live, nullptr);
        r.holes = 0;
    }
}

// A failed check goes through fail, which records the path of the bad value, such as
// $.armatures[0].bones[1].name, and returns false. Callers stop at the first failure, so there is
// one message. The member lookups need a JSON object, which is why the type is tested before them.
class Parser {
public:
    explicit Parser(std::string* error) : error_(error) {}

    bool fail(const std::string& path, const std::string& what) {
        if (error_) *error_ = path + ": " + what;
        return false;
    }

    // Without this a misspelt optional member would pass in silence and leave its default in
    // place.
    bool only(const rapidjson::Value& o, const std::string& path, std::initializer_list<const char*> allowed) {
        for (auto& m : o.GetObject()) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || m.name == a;
            if (!ok) return fail(path + "." + m.name.GetString(), "unknown member");
        }
        return true;
    }

    bool name(const rapidjson::Value& o, const std::string& path, std::string& out) {
        auto it = o.FindMember("name");
        if (it == o.MemberEnd() || !it->value.IsString() || it->value.GetStringLength() == 0 ||
            it->value.GetStringLength() > 256)
            return fail(path + ".name", "expected a name");
        out = it->value.GetString();
        return true;
    }

    bool numbers(const rapidjson::Value& v, const std::string& path, std::size_t n, float* out) {
        if (!v.IsArray() || v.Size() != n) return fail(path, "expected " + std::to_string(n) + " numbers");
        for (unsigned i = 0; i < n; ++i) {
            if (!v[i].IsNumber()) return fail(path, "expected " + std::to_string(n) + " numbers");
            out[i] = v[i].GetFloat();
            // Tested after the narrowing, since a number that fits a double can overflow a float.
            if (!std::isfinite(out[i])) return fail(path, "not a finite number");
        }
        return true;
    }

    // Box and bones may be left out; movements must be present, though the array may be empty.
    // Duplicate names are not refused, and lookups by name take the first match.
    bool armature(const rapidjson::Value& v, const std::string& path, ArmatureData& a) {
        if (!v.IsObject()) return fail(path, "expected an object");
        if (!only(v, path, {"name", "box", "bones", "movements"}) || !name(v, path, a.name)) return false;
        auto box = v.FindMember("box");
        if (box != v.MemberEnd()) {
            float b[4];
            if (!numbers(box->value, path + ".box", 4, b)) return false;
            a.box = {{b[0], b[1]}, {b[2], b[3]}};
        }
        auto bones = v.FindMember("bones");
        if (bones != v.MemberEnd()) {
            if (!bones->value.IsArray() || bones->value.Size() > 256)
                return fail(path + ".bones", "expected an array of at most 256 bones");
            for (unsigned i = 0; i < bones->value.Size(); ++i) {
                std::string p = path + ".bones[" + std::to_string(i) + "]";
                const auto& b = bones->value[i];
                if (!b.IsObject()) return fail(p, "expected an object");
                ArmatureData::Bone bone;
                if (!only(b, p, {"name", "position"}) || !name(b, p, bone.name)) return false;
                auto pos = b.FindMember("position");
                if (pos != b.MemberEnd()) {
                    float xy[2];
                    if (!numbers(pos->value, p + ".position", 2, xy)) return false;
                    bone.position = {xy[0], xy[1]};
                }
                a.bones.push_back(std::move(bone));
            }
        }
        auto mov = v.FindMember("movements");
        if (mov == v.MemberEnd() || !mov->value.IsArray() || mov->value.Size() > 256)
            return fail(path + ".movements", "expected an array of at most 256 movements");
        for (unsigned i = 0; i < mov->value.Size(); ++i) {
            std::string p = path + ".movements[" + std::to_string(i) + "]";
            const auto& m = mov->value[i];
            if (!m.IsObject()) return fail(p, "expected an object");
            ArmatureData::Movement mv;
            if (!only(m, p, {"name", "frames", "loop", "blend"}) || !name(m, p, mv.name)) return false;
            auto fr = m.FindMember("frames");
            // The length must be at least 1 because advance divides by it when a loop wraps.
            if (fr == m.MemberEnd() || !fr->value.IsInt() || fr->value.GetInt() < 1 || fr->value.GetInt() > 1000000)
                return fail(p + ".frames", "expected a whole number of frames from 1");
            mv.frames = fr->value.GetInt();
            auto lp = m.FindMember("loop");
            if (lp != m.MemberEnd()) {
                if (!lp->value.IsBool()) return fail(p + ".loop", "expected true or false");
                mv.loop = lp->value.GetBool();
            }
            auto bl = m.FindMember("blend");
            if (bl != m.MemberEnd()) {
                // A negative blend is refused in the data because play reads a negative argument
                // as a request for the value stored here.
                if (!bl->value.IsInt() || bl->value.GetInt() < 0) return fail(p + ".blend", "expected frames from 0");
                mv.blend = bl->value.GetInt();
            }
            a.movements.push_back(std::move(mv));
        }
        return true;
    }

private:
    std::string* error_;
};

}  // namespace

// All or nothing: one bad armature empties the result. A valid file has at least one armature, so
// an empty result means failure, and load relies on that.
std::vector<ArmatureData> Armatures::parse(std::string_view json, std::string* error) {
    Parser p(error);
    if (json.size() > kMaxFile) {
        p.fail("$", "file over 1 MiB");
        return {};
    }
    rapidjson::Document d;
    const rapidjson::ParseResult read = engine::json::parse(d, json);
    if (!read || !d.IsObject()) {
        p.fail("$", !read ? "not JSON (at byte " + std::to_string(read.Offset()) + ")" : "expected an object");
        return {};
    }
    if (!p.only(d, "$", {"armatures"})) return {};
    auto arms = d.FindMember("armatures");
    if (arms == d.MemberEnd() || !arms->value.IsArray() || arms->value.Size() == 0 || arms->value.Size() > 1000) {
        p.fail("$.armatures", "expected an array of 1 to 1000 armatures");
        return {};
    }
    std::vector<ArmatureData> out;
    for (unsigned i = 0; i < arms->value.Size(); ++i) {
        ArmatureData a;
        if (!p.armature(arms->value[i], "$.armatures[" + std::to_string(i) + "]", a)) return {};
        out.push_back(std::move(a));
    }
    return out;
}

bool Armatures::load(const std::string& dataFile) {
    auto& files = Files::instance();
    std::string path = files.fullPath(dataFile);
    if (path.empty()) {
        engineError("armature data not found: %s", dataFile.c_str());
        return false;
    }
    const std::string text = files.readText(path);
    const std::size_t digest = std::hash<std::string>{}(text);
    auto& reg = registry();
    // A matching hash is not enough, because remove may have dropped one of the names since; the
    // file is then parsed again to bring it back.
    if (auto known = reg.read.find(path); known != reg.read.end() && known->second.digest == digest) {
        bool all = true;
        for (const std::string& name : known->second.names) all = all && reg.data.count(name);
        if (all) return true;
    }
    std::string error;
    auto list = parse(text, &error);
    if (list.empty()) {
        engineError("armature data %s: %s", dataFile.c_str(), error.c_str());
        return false;
    }
    Registry::Read read{digest, {}};
    for (auto& a : list) {
        // The name is copied before the next line may move the armature away. That line keeps an
        // existing entry: for a name already registered, by another file or an earlier text of
        // this one, the first description stays.
        read.names.push_back(a.name);
        reg.data.try_emplace(a.name, std::move(a));
    }
    reg.read.insert_or_assign(path, std::move(read));
    return true;
}

// The picture comes first because the sheet is added with it, and the data last. A failure ends
// the call, but what was loaded before it is not undone.
bool Armatures::loadFiles(const std::string& image, const std::string& sheet, const std::string& data) {
    if (!Textures::instance().load(image)) {
        engineError("armature picture not found: %s", image.c_str());
        return false;
    }
    if (!SpriteFrames::instance().addSheet(sheet, image)) {
        engineError("armature sheet missing or broken: %s", sheet.c_str());
        return false;
    }
    return load(data);
}

void Armatures::loadFilesAsync(const std::string& image, const std::string& sheet, const std::string& data,
                               std::function<void(float)> fn) {
    detail::startAsyncLoad(data, [image, sheet, data, fn = std::move(fn)](bool ok) {
        if (ok) loadFiles(image, sheet, data);
        else engineError("armature load failed: %s", data.c_str());
        // Called with 1 after a failure too, so a caller waiting for the end still gets it; the
        // failure shows in the log alone.
        if (fn) fn(1.0f);
    });
}

// The pointer leads into the registry and holds until that entry is erased by a remove or a reset.
// Adding other armatures doesn't move it.
const ArmatureData* Armatures::find(const std::string& name) {
    auto& d = registry().data;
    auto it = d.find(name);
    return it == d.end() ? nullptr : &it->second;
}

std::vector<std::string> Armatures::names() {
    std::vector<std::string> out;
    for (auto& [k, v] : registry().data) out.push_back(k);
    return out;
}

// Armatures already created play on from their own copy of the data.
void Armatures::remove(const std::string& name) { registry().data.erase(name); }

void Armatures::reset() {
    registry().data.clear();
    registry().read.clear();
    registry().plays.clear();
}

// Puts a node into a numbered slot in place of what was there. Slots skipped over stay empty:
// index 2 on a new bone makes three slots and fills the last.
void Bone::addDisplay(Node* display, int index) {
    if (!display || index < 0) {
        engineError("bone %s: addDisplay of %s at %d", name().c_str(), display ? "a node" : "null", index);
        return;
    }
    if (std::size_t(index) >= displays_.size()) displays_.resize(std::size_t(index) + 1);
    if (Node* old = displays_[std::size_t(index)].get()) old->removeFromParent(true);
    // The slot takes its reference before the node leaves its former parent, which may hold the
    // last one.
    displays_[std::size_t(index)] = Retained<Node>(display);
    if (display->parent()) display->removeFromParent(false);
    addChild(display);
    refresh();
}

// A negative index hides all displays. An index with no display yet hides them too, and a node
// added there later shows at once through refresh.
void Bone::showDisplay(int index, bool) {
    current_ = index < 0 ? -1 : index;
    refresh();
}

Node* Bone::display(int index) const {
    if (index < 0 || std::size_t(index) >= displays_.size()) return nullptr;
    return displays_[std::size_t(index)].get();
}

void Bone::refresh() {
    for (std::size_t i = 0; i < displays_.size(); ++i)
        if (Node* d = displays_[i].get()) d->setVisible(int(i) == current_);
}

Skin* Skin::fromFrame(const std::string& frameName) {
    if (!SpriteFrames::instance().find(frameName)) return nullptr;
    auto* s = engine::create<Skin>();
    s->setFrame(frameName);
    return s;
}

Armature::Armature() { registry().live.push_back(this); }

// The slot is nulled rather than erased, since this can happen while stepAll walks the list.
Armature::~Armature() {
    auto& r = registry();
    auto it = std::find(r.live.begin(), r.live.end(), this);
    if (it != r.live.end()) {
        *it = nullptr;
        ++r.holes;
    }
}

Armature* Armature::create(const std::string& name) {
    const ArmatureData* d = Armatures::find(name);
    if (!d) {
        logTag(LogLevel::Warn, "engine", "unknown armature: %s", name.c_str());
        return nullptr;
    }
    auto* a = engine::create<Armature>();
    // A copy, so the armature no longer depends on the registry once it is created.
    a->data_ = *d;
    a->setName(name);
    a->setContentSize(d->box.size);
    for (auto& m : d->movements) a->movementNames_.push_back(m.name);
    for (auto& b : d->bones) {
        auto* bone = engine::create<Bone>();
        bone->setName(b.name);
        bone->setPosition(b.position);
        a->addChild(bone);
    }
    return a;
}

const std::vector<Armature::PlayRecord>& Armature::playLog() { return registry().plays; }

void Armature::clearPlayLog() { registry().plays.clear(); }

// Empty when nothing plays, and that includes a Complete handler: advance stops before it sends,
// so the handler takes the name from its argument.
const std::string& Armature::currentMovement() const {
    static const std::string none;
    return playing_ && movement_ >= 0 ? data_.movements[std::size_t(movement_)].name : none;
}

// An unknown name is logged and leaves the current movement running.
void Armature::play(const std::string& movement, int blend, int loop) {
    for (std::size_t i = 0; i < data_.movements.size(); ++i) {
        if (data_.movements[i].name == movement) {
            startMovement(int(i), blend, loop);
            return;
        }
    }
    logTag(LogLevel::Warn, "engine", "armature %s: no movement %s", data_.name.c_str(), movement.c_str());
}

void Armature::playIndex(int index, int blend, int loop) {
    if (index < 0 || std::size_t(index) >= data_.movements.size()) {
        logTag(LogLevel::Warn, "engine", "armature %s: no movement at index %d", data_.name.c_str(), index);
        return;
    }
    startMovement(index, blend, loop);
}

// Starts from frame 0 even if the same movement is playing, and lifts a pause. A negative loop or
// blend takes the value from the data; loop 0 plays once and a positive one repeats. The Start
// event is left to the first advance, through startPending_.
void Armature::startMovement(int index, int blend, int loop) {
    const auto& m = data_.movements[std::size_t(index)];
    movement_ = index;
    playing_ = true;
    paused_ = false;
    loop_ = loop < 0 ? m.loop : loop > 0;
    blend_ = blend < 0 ? m.blend : blend;
    time_ = 0;
    startPending_ = true;
    forceComplete_ = false;
    auto& d = Director::instance();
    // With these frameStep passes over the current frame, so a movement begun inside a frame is
    // not charged that frame's dt.
    playedInFrame_ = d.inFrame();
    playFrame_ = d.frameCount();
    // The latest plays: residents walk and miners dig for as long as the game runs.
    constexpr std::size_t kPlayLogSize = 512;
    auto& plays = registry().plays;
    // Cuts a full log to its newest 511 entries, so the push below makes 512.
    if (plays.size() >= kPlayLogSize) plays.erase(plays.begin(), plays.end() - (kPlayLogSize - 1));
    plays.push_back({data_.name, m.name, loop_});
}

// Sends no event. With startPending_ cleared, a movement stopped before its first step is not
// announced at all.
void Armature::stop() {
    playing_ = false;
    movement_ = -1;
    startPending_ = false;
    forceComplete_ = false;
}

void Armature::pause() { paused_ = true; }
void Armature::resume() { paused_ = false; }

// Does nothing while stopped. A negative frame becomes 0, but one past the end is kept, and the
// first step after resume then completes or wraps the movement.
void Armature::pauseAtFrame(float frame) {
    if (movement_ < 0) return;
    time_ = std::max(0.0, double(frame));
    paused_ = true;
}

void Armature::send(MovementEvent e, const std::string& movement) {
    if (!handler_) return;
    // The handler may let go of the armature or set another handler; the hold and the copy keep
    // both alive until the call returns.
    Retained<Armature> hold(this);
    auto h = handler_;
    h(this, e, movement);
}

void Armature::frameStep(float dt) {
    if (!playing_) return;
    auto& d = Director::instance();
    if (playedInFrame_ && playFrame_ == d.frameCount()) return;
    advance(dt);
}

void Armature::advance(float dt) {
    if (!playing_ || movement_ < 0) return;
    int index = movement_;
    std::string name = data_.movements[std::size_t(index)].name;
    // A handler that plays or stops changes the serial; this step then ends.
    auto changed = [&] { return !playing_ || movement_ != index || startPending_; };
    if (forceComplete_) {
        // Stopping before the event lets the handler begin another movement; stopping after it
        // would cancel that one.
        stop();
        send(MovementEvent::Complete, name);
        return;
    }
    if (startPending_) {
        // Cleared before the event, so if the handler plays again, even the same movement, the
        // flag is set anew and this step ends.
        startPending_ = false;
        send(MovementEvent::Start, name);
        if (changed()) return;
    }
    // Tested after the Start event, so a paused armature still announces its movement, and a
    // handler that pauses on Start holds it at its first frame.
    if (paused_) return;
    double frames = data_.movements[std::size_t(index)].frames;
    // Time is counted in frames at 60 a second: dt 0.5 at speed 1 adds 30. A negative dt adds
    // nothing.
    time_ += double(std::max(dt, 0.0f)) * speed_ * 60.0;
    if (time_ + kTolerance < frames) return;
    if (!loop_) {
        time_ = frames;
        stop();
        send(MovementEvent::Complete, name);
        return;
    }
    // Whole loops come off together: 65 in a movement of 30 frames leaves 5 and sends one
    // LoopComplete, not two. The slack can take off slightly too much, as when 29.9995 becomes
    // -0.0005, hence the clamp.
    time_ -= frames * std::floor((time_ + kTolerance) / frames);
    if (time_ < 0) time_ = 0;
    send(MovementEvent::LoopComplete, name);
}

Bone* Armature::bone(const std::string& name) const {
    for (Node* n : treeChildren())
        if (auto* b = dynamic_cast<Bone*>(n); b && b->name() == name) return b;
    return nullptr;
}

// All four corners are converted, since under rotation any of them can be outermost: a box of 10
// by 20 turned by 90 degrees gives 20 by 10. The box comes from the data, not from what the bones
// show.
Rect Armature::boundingBox() const {
    const Rect& b = data_.box;
    Vec2 c[4] = {toParent({b.minX(), b.minY()}), toParent({b.maxX(), b.minY()}), toParent({b.minX(), b.maxY()}),
                 toParent({b.maxX(), b.maxY()})};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

}  // namespace engine
