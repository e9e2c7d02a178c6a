/*
 * Keeps a table of plays by id and a bounded log of the calls made. Starting a play finds the
 * file, reads its optional duration and makes sure a scheduler callback is running; that callback
 * adds frame time to the plays that can run out. Both it and finish go through end, which drops
 * the play and posts its handler to the main-thread queue. Stopping erases the play directly, so
 * its handler is dropped with it.
 */
#include "engine/JsonRead.h"
#include "engine/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <rapidjson/document.h>

#include "engine/Files.h"
#include "engine/Hooks.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Scheduler.h"

namespace engine {
namespace {

struct Play {
    std::string file;
    bool loop;
    float volume;
    bool paused = false;
    std::optional<double> duration;
    double played = 0;
    Audio::FinishHandler onFinish;
};

struct Player {
    int nextId = 0;
    std::map<int, Play> plays;
    std::vector<std::string> calls;
};

const char* const kClockKey = "audio_clock";

void tick(float dt);

Player& player() {
    static Player* p = [] {
        auto* pl = new Player;
        detail::addResetHook([pl] { *pl = Player{}; });
        return pl;
    }();
    return *p;
}

void note(std::string call) {
    auto& calls = player().calls;
    // Makes room for the push below: at 512 entries the oldest goes, 511 stay, and the new call
    // makes 512 again.
    if (calls.size() >= Audio::kCallLogSize) calls.erase(calls.begin(), calls.end() - (Audio::kCallLogSize - 1));
    calls.push_back(std::move(call));
}

void record(const char* fmt, int id, const std::string& file) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, id);
    note(file.empty() ? std::string(buf) : std::string(buf) + " " + file);
}

// Keyed on the player's address, which stays the same because resets assign into the object
// instead of replacing it.
void ensureClock() {
    auto& s = Scheduler::instance();
    if (!s.isScheduled(kClockKey, &player())) s.schedule([](float dt) { tick(dt); }, &player(), 0.0f, false, kClockKey);
}

// Nullopt unless the text is a JSON object with a finite, non-negative number; such a play does
// not run out by time.
std::optional<double> durationOf(const std::string& path) {
    std::string text = Files::instance().readText(path);
    if (text.empty() || text.size() > 65536) return std::nullopt;
    rapidjson::Document d;
    if (!json::parse(d, text) || !d.IsObject()) return std::nullopt;
    auto it = d.FindMember("duration");
    if (it == d.MemberEnd() || !it->value.IsNumber()) return std::nullopt;
    double v = it->value.GetDouble();
    if (!std::isfinite(v) || v < 0) return std::nullopt;
    return v;
}

void end(int id) {
    auto& plays = player().plays;
    auto it = plays.find(id);
    if (it == plays.end()) return;
    // Handler and file are taken out before erase destroys the entry that holds them.
    auto handler = std::move(it->second.onFinish);
    std::string file = it->second.file;
    plays.erase(it);
    if (handler) MainThread::post([handler = std::move(handler), id, file] { handler(id, file); });
}

void tick(float dt) {
    // end erases from the map being walked, so ids are collected first. With dt 0.25 a duration of
    // 0.5 ends on the second tick, a duration of 0 on the first.
    std::vector<int> ended;
    for (auto& [id, p] : player().plays) {
        if (p.paused || p.loop || !p.duration) continue;
        p.played += dt;
        if (p.played >= *p.duration) ended.push_back(id);
    }
    for (int id : ended) end(id);
}

}  // namespace

int Audio::play(const std::string& file, bool loop, float volume) {
    std::string path = Files::instance().fullPath(file);
    if (path.empty()) {
        logTag(LogLevel::Warn, "engine", "sound not found: %s", file.c_str());
        note("play -1 " + file);
        return -1;
    }
    auto& pl = player();
    int id = pl.nextId++;
    // Fills the first three fields by position, so their order in Play matters.
    Play p{file, loop, volume};
    p.duration = durationOf(path);
    pl.plays.emplace(id, std::move(p));
    record(loop ? "play %d loop" : "play %d", id, file);
    ensureClock();
    return id;
}

void Audio::stop(int id) {
    record("stop %d", id, "");
    // An unknown id erases nothing, yet the call above is still logged.
    player().plays.erase(id);
}

void Audio::pause(int id) {
    record("pause %d", id, "");
    auto it = player().plays.find(id);
    if (it != player().plays.end()) it->second.paused = true;
}

void Audio::resume(int id) {
    record("resume %d", id, "");
    auto it = player().plays.find(id);
    if (it != player().plays.end()) it->second.paused = false;
}

void Audio::stopAll() {
    note("stopAll");
    player().plays.clear();
}

void Audio::uncacheAll() { note("uncacheAll"); }

// Error also covers plays that ended or were stopped, since their entries are gone.
Audio::State Audio::state(int id) {
    auto it = player().plays.find(id);
    if (it == player().plays.end()) return State::Error;
    return it->second.paused ? State::Paused : State::Playing;
}

void Audio::setFinishHandler(int id, FinishHandler fn) {
    auto it = player().plays.find(id);
    if (it != player().plays.end()) it->second.onFinish = std::move(fn);
}

void Audio::finish(int id) { end(id); }

const std::vector<std::string>& Audio::calls() { return player().calls; }

void Audio::clearCalls() { player().calls.clear(); }

std::vector<int> Audio::playing() {
    std::vector<int> out;
    for (auto& [id, p] : player().plays) out.push_back(id);
    return out;
}

void Audio::reset() { player() = Player{}; }

}  // namespace engine
