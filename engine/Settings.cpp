/*
 * Holds text settings in memory over one JSON file, with two maps: values_ is what callers see and
 * change, flushed_ is what the file was last known to hold. The first use loads the file into
 * both, setters touch values_ alone, and a successful flush() brings flushed_ level. A third map,
 * base_, lets restoreBase() reset both without reading the file. One non-recursive mutex guards
 * all of it: load(), readFile() and forget() expect it held, and the typed getters and setters
 * leave the locking to value() and setString().
 */
#include "engine/JsonRead.h"
#include "engine/Settings.h"

#include <charconv>
#include <utility>

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/Files.h"
#include "engine/Log.h"

namespace engine {
namespace {

const char* kFile = "settings.json";

std::string settingsPath() { return Files::instance().writablePath() + kFile; }

using Values = std::map<std::string, std::string>;

// The values of from over those of to, each text assigned where its key already is: a copy would
// make every text again.
void assignInPlace(Values& to, const Values& from) {
    // Both maps are sorted, so one walk merges them. With to = {a, c} and from = {b, c}, a is
    // erased, b is inserted before c, and c gets its new text; keys beyond the last of from go at
    // the end.
    auto at = to.begin();
    for (const auto& [key, value] : from) {
        while (at != to.end() && at->first < key) at = to.erase(at);
        if (at != to.end() && at->first == key) {
            at->second = value;
            ++at;
        } else {
            to.emplace_hint(at, key, value);
        }
    }
    to.erase(at, to.end());
}

}  // namespace

Settings& Settings::instance() {
    static Settings s;
    return s;
}

void Settings::load() {
    if (loaded_) return;
    // Set before the read, so a missing or broken file is tried once and not again at each use.
    loaded_ = true;
    values_.clear();
    flushed_.clear();
    readFile(flushed_);
    values_ = flushed_;
}

void Settings::readFile(std::map<std::string, std::string>& into) {
    auto& files = Files::instance();
    if (files.writablePath().empty()) {
        logTag(LogLevel::Warn, "settings", "no writable folder: starting without stored settings");
        return;
    }
    const std::string path = settingsPath();
    // A missing file is no error: the map just stays empty.
    if (!files.exists(path)) return;
    std::string text = files.readText(path);
    // Read as events straight into the map: the file is a flat object of texts, and a document
    // of it would be built only to be copied out.
    struct Flat : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Flat> {
        std::map<std::string, std::string>& out;
        std::string key;
        bool opened = false;
        explicit Flat(std::map<std::string, std::string>& to) : out(to) {}
        // Numbers, booleans, nulls and arrays all land here and stop the parse, so {"a": "1", "b":
        // 2} counts as broken even though a was already stored.
        bool Default() { return false; }
        // True for the outermost object only; a nested one finds opened set and stops the parse.
        bool StartObject() { return !std::exchange(opened, true); }
        bool EndObject(rapidjson::SizeType) { return true; }
        bool Key(const char* s, rapidjson::SizeType n, bool) {
            key.assign(s, n);
            return true;
        }
        bool String(const char* s, rapidjson::SizeType n, bool) {
            if (!opened) return false;
            // When a key appears twice, the later text wins.
            out[key].assign(s, n);
            return true;
        }
    };
    Flat flat(into);
    const bool ok = !json::readInPlace(text.data(), flat).IsError();
    if (!ok) {
        // Kept for a look; the game starts on its defaults.
        logTag(LogLevel::Error, "settings", "\"%s\" is broken; kept as %s.bad", path.c_str(), kFile);
        files.rename(path, path + ".bad");
        // Drops the pairs stored before the error, so a broken file gives no values rather than
        // some of them.
        into.clear();
    }
}

bool Settings::getBool(const std::string& key, bool def) {
    auto v = value(key);
    if (!v) return def;
    if (*v == "true") return true;
    if (*v == "false") return false;
    return def;
}

int Settings::getInt(const std::string& key, int def) {
    auto v = value(key);
    if (!v || v->empty()) return def;
    int out = 0;
    // The whole text must be a number that fits an int: "12" reads as 12, while "12px", "+5" and
    // 99999999999 give the default.
    auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    if (ec != std::errc() || end != v->data() + v->size()) return def;
    return out;
}

std::string Settings::getString(const std::string& key, const std::string& def) {
    auto v = value(key);
    return v ? *v : def;
}

void Settings::setBool(const std::string& key, bool v) { setString(key, v ? "true" : "false"); }

void Settings::setInt(const std::string& key, int v) { setString(key, std::to_string(v)); }

void Settings::setString(const std::string& key, const std::string& v) {
    std::lock_guard lock(mutex_);
    // Has to come before the change: a later first load would clear values_ and lose it.
    load();
    values_[key] = v;
}

void Settings::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    load();
    values_.erase(key);
}

bool Settings::flush() {
    std::lock_guard lock(mutex_);
    load();
    // Counts attempts, so a flush that fails below is included.
    ++flushes_;
    // The text, its writer and the path keep their memory for the next flush (under the lock).
    // Never destroyed: a flush from a destructor at exit still finds them.
    struct Scratch {
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer;
        std::string path;
    };
    static Scratch& scratch = *new Scratch;
    rapidjson::StringBuffer& buf = scratch.text;
    rapidjson::Writer<rapidjson::StringBuffer>& w = scratch.writer;
    std::string& path = scratch.path;
    buf.Clear();
    // A writer that has finished one document must be reset before it can start another.
    w.Reset(buf);
    w.StartObject();
    for (const auto& [k, v] : values_) {
        w.String(k.data(), static_cast<rapidjson::SizeType>(k.size()));
        w.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
    }
    w.EndObject();
    if (Files::instance().writablePath().empty()) {
        logTag(LogLevel::Error, "settings", "flush without a writable folder");
        return false;
    }
    Files::instance().writablePathOf(kFile, path);
    if (!Files::instance().writeText(path, std::string_view(buf.GetString(), buf.GetSize()))) {
        logTag(LogLevel::Error, "settings", "flush of %zu values failed", values_.size());
        return false;
    }
    // Reached only after a successful write, so a failed flush leaves flushed_ at the last stored
    // state.
    assignInPlace(flushed_, values_);
    return true;
}

std::optional<std::string> Settings::value(const std::string& key) {
    std::lock_guard lock(mutex_);
    load();
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// Differs from value() between a change and the next flush: after setInt("n", 5) alone, value("n")
// is "5" and this still gives the earlier text, or nothing.
std::optional<std::string> Settings::flushedValue(const std::string& key) {
    std::lock_guard lock(mutex_);
    load();
    auto it = flushed_.find(key);
    if (it == flushed_.end()) return std::nullopt;
    return it->second;
}

std::size_t Settings::flushCount() const {
    std::lock_guard lock(mutex_);
    return flushes_;
}

// Leaves the base alone, which restart() drops itself.
void Settings::forget() {
    loaded_ = false;
    values_.clear();
    flushed_.clear();
    flushes_ = 0;
}

void Settings::restart() {
    std::lock_guard lock(mutex_);
    forget();
    baseKept_ = false;
    base_.clear();
}

void Settings::keepAsBase() {
    std::lock_guard lock(mutex_);
    // readFile() only adds to the map, so the previous base must go first. A missing file still
    // counts as a base, an empty one.
    base_.clear();
    readFile(base_);
    baseKept_ = true;
}

void Settings::restoreBase() {
    std::lock_guard lock(mutex_);
    if (!baseKept_) {
        forget();
        return;
    }
    // Nothing is allocated when the caller changed no setting.
    assignInPlace(values_, base_);
    assignInPlace(flushed_, base_);
    // Keeps the next use from reading the file, so the result is right only if the file is again
    // as keepAsBase() found it.
    loaded_ = true;
    flushes_ = 0;
}

}  // namespace engine
