#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace engine {

// Small per-device values, kept as text in the writable folder's "settings.json". Read on first
// use; only flush() writes, so values never flushed are lost at a restart.
class Settings {
public:
    static Settings& instance();

    // A stored value that does not read as the asked type gives the default.
    bool getBool(const std::string& key, bool def = false);
    int getInt(const std::string& key, int def = 0);
    std::string getString(const std::string& key, const std::string& def = "");
    void setBool(const std::string& key, bool v);
    void setInt(const std::string& key, int v);
    void setString(const std::string& key, const std::string& v);
    void remove(const std::string& key);
    // The whole map to a temporary file, synced, renamed over the old one; false on failure.
    bool flush();

    std::optional<std::string> value(const std::string& key);
    std::optional<std::string> flushedValue(const std::string& key);
    std::size_t flushCount() const;
    // Forgets everything unflushed and re-reads the file at the next use; forgets the base too.
    void restart();
    // Reads the file as it stands now, for restoreBase(): a caller that puts the file back as it
    // was (a fuzz target's files in memory, after every input) brings its values back without
    // reading it again.
    void keepAsBase();
    // As restart() and the next use's read of the file as keepAsBase() found it.
    void restoreBase();

private:
    Settings() = default;
    void load();
    // Everything unflushed and read gone: the next use reads the file.
    void forget();
    // The file's values into the map; none when it is missing, and a broken one is set aside.
    void readFile(std::map<std::string, std::string>& into);

    mutable std::mutex mutex_;
    bool loaded_ = false;
    std::map<std::string, std::string> values_;
    std::map<std::string, std::string> flushed_;
    std::size_t flushes_ = 0;
    bool baseKept_ = false;
    std::map<std::string, std::string> base_;
};

}  // namespace engine
