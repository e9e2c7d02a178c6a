#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

// The file operations the save needs, one call each, so that a stand-in can fail or stop at any
// one of them. Paths are absolute.
class SaveFileLayer {
public:
    virtual ~SaveFileLayer() = default;
    // False when the file is missing or cannot be read.
    virtual bool read(const std::string& path, std::string& bytes) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual bool write(const std::string& path, std::string_view bytes) = 0;
    // Makes what write put there durable.
    virtual bool sync(const std::string& path) = 0;
    // Replaces the target when it exists.
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    virtual bool remove(const std::string& path) = 0;
    // What the last failed call met, when the layer can tell ("" otherwise).
    virtual std::string lastFailure() const { return {}; }
};

// Reads and writes the enciphered save files so that a failure or a crash at any step leaves a
// readable main file: the new text goes to a temporary file beside the main file and is synced;
// when the current main file deciphers and parses, a synced copy of it replaces the backup; then
// the temporary file is renamed over the main file, which is thus always the old or the new save.
class SaveStorage {
public:
    using DocumentPtr = std::unique_ptr<rapidjson::Document>;

    static constexpr const char* kTempSuffix = ".tmp";
    static constexpr const char* kBadSuffix = ".bad";

    // The engine's files unless a stand-in is set; null restores the engine's.
    static SaveFileLayer& files();
    static void setFiles(SaveFileLayer* layer);

    // The document of an enciphered file, or null when it is missing, damaged or not a JSON object.
    static DocumentPtr read(const std::string& path);
    // The main file's document, else the backup's, else null; from tells which path (when given).
    static DocumentPtr readLocal(const std::string& mainPath, const std::string& backupPath,
                                 std::string* from = nullptr);
    // Writes the enciphered compact text; true only when every step succeeded. The text written
    // is handed back either way. Nothing is logged: a failed step is told in failure (when given),
    // so that a caller trying again every second can log the first failure only.
    static bool store(const rapidjson::Document& doc, const std::string& mainPath, const std::string& backupPath,
                      std::string* text = nullptr, std::string* failure = nullptr);
    // Moves an unreadable file out of the rotation ("<path>.bad", a numbered name when that is
    // taken), so nothing written later replaces it. False when it stays where it is.
    static bool moveAside(const std::string& path);
};
