#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

// Reads and writes the enciphered save files through the engine's files (whose layer a test
// replaces to fail or stop at any one call) so that a failure or a crash at any step leaves a
// readable main file: when the current main file deciphers and parses, it becomes the backup by a
// second name for the same data (a synced copy where the file system has no links); the new text
// goes to a temporary file beside the main file and is synced (unless the file system orders its
// data before the rename that replaces the main file); then the temporary file is renamed over the
// main file, which is thus always the old or the new save. The folder is synced on a worker after
// the store returns, and the next store or settle() waits for it: a cut before finds the old save,
// whose data was durable all along, or the new. The backup replaced is that temporary file,
// written over, while the main file is what this process last stored. The backup never holds up
// the main file: a backup that cannot be made is logged and tried again at the next store.
class SaveStorage {
public:
    using DocumentPtr = std::unique_ptr<rapidjson::Document>;

    static constexpr const char* kTempSuffix = ".tmp";
    static constexpr const char* kBadSuffix = ".bad";

    // The document of an enciphered file, or null when it is missing, damaged or not a JSON object.
    static DocumentPtr read(const std::string& path);
    // The main file's document, else the backup's, else null; from tells which path (when given).
    static DocumentPtr readLocal(const std::string& mainPath, const std::string& backupPath,
                                 std::string* from = nullptr);
    // Writes the enciphered compact text; true only when the main file holds it, durably once the
    // folder's sync handed to a worker is done (settle() waits for it). The text
    // written is handed back either way. A failed step of the main file is not logged but told in
    // failure (when given), so that a caller trying again every second can log the first failure
    // only; a failed backup is logged here, once until a backup is made again.
    static bool store(const rapidjson::Document& doc, const std::string& mainPath, const std::string& backupPath,
                      std::string* text = nullptr, std::string* failure = nullptr);
    // The same for a document's compact text, written as it is.
    static bool store(std::string_view plain, const std::string& mainPath, const std::string& backupPath,
                      std::string* failure = nullptr);
    // Waits for the last store's folder sync: false, with why (logged when failure is null), when
    // it cannot be done; the next store tries it again first.
    static bool settle(std::string* failure = nullptr);
    // Moves an unreadable file out of the rotation ("<path>.bad", a numbered name when that is
    // taken), so nothing written later replaces it. False when it stays where it is. What it is
    // ("unreadable", "old") names it in the log; movedTo gets the new path.
    static bool moveAside(const std::string& path, const char* what = "unreadable", std::string* movedTo = nullptr);
};
