#include "player/SaveStorage.h"

#include <cstdint>

#include "engine/Files.h"
#include "engine/Log.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

using DocumentPtr = SaveStorage::DocumentPtr;

engine::Files& files() { return engine::Files::instance(); }

// The file's bytes when it is there, not empty and within the size a save may have.
bool readBytes(const std::string& path, std::string& bytes) {
    return files().readWithin(path, JsonLoader::kMaxFileBytes, bytes);
}

// A file that may be missing goes without a word.
void removeQuietly(const std::string& path) {
    std::string ignored;
    files().removeFile(path, &ignored);
}

// What the last successful store put at which path: a main file still holding exactly those
// bytes is known to decipher and parse without doing it again, and one whose version is still the
// one the store left holds them without being read.
struct LastStored {
    engine::FileLayer* layer = nullptr;
    std::string path;
    std::string bytes;
    engine::FileStatus::Version version;
    // The backup that store made from the main file it replaced: a file of its own, never a second
    // name of the main file's data, so the next store may write over it. Empty otherwise.
    std::string backup;
};
LastStored& lastStored() {
    static LastStored last;
    return last;
}

// The main file's bytes when it deciphers and parses, else null: read into buffer, unless the file
// is still the version the last store left (ours tells that the bytes are that store's).
const std::string* readableMain(const std::string& path, std::string& buffer, bool& ours) {
    const LastStored& last = lastStored();
    const bool ourPath = last.layer == &files().layer() && last.path == path;
    ours = false;
    if (ourPath && last.version.known()) {
        const engine::FileStatus st = files().status(path);
        if (st.kind == engine::FileStatus::Kind::File && st.size == last.bytes.size() && st.version == last.version) {
            ours = true;
            return &last.bytes;
        }
    }
    if (!readBytes(path, buffer)) return nullptr;
    if (ourPath && buffer == last.bytes) {
        ours = true;
        return &buffer;
    }
    DocumentPtr doc = JsonLoader::parseBytes(buffer, kit::fileKey());
    return doc && doc->IsObject() ? &buffer : nullptr;
}

// The path's temporary file, written into name: a store's names keep their memory for the next.
const std::string& tempOf(const std::string& path, std::string& name) {
    name.assign(path);
    name.append(SaveStorage::kTempSuffix);
    return name;
}

// The backup whose failure has been logged: it is logged when failing starts, not at every
// second's store.
std::string& backupFailing() {
    static std::string path;
    return path;
}

// The backup gets the previous main file's data by a second name: the data is already durable,
// so nothing is copied or synced. Without links it is a synced copy. With a spare path the backup
// it replaces moves there instead of being freed, for the caller to write over. A failure leaves
// the old backup (or none) in place, why tells it, and the main file's store goes on.
bool rotateBackup(const std::string& mainPath, const std::string& backupPath, const std::string& previous,
                  const std::string* spare, std::string& why) {
    engine::Files& fs = files();
    static std::string held;
    const std::string& backupTemp = tempOf(backupPath, held);
    if (fs.exists(backupTemp)) removeQuietly(backupTemp);
    bool made = fs.link(mainPath, backupTemp, &why);
    if (!made) made = fs.writeInPlace(backupTemp, previous, &why) && fs.syncFile(backupTemp, &why);
    std::string ignored;
    const bool moved = made && spare && fs.rename(backupPath, *spare, &ignored);
    made = made && fs.rename(backupTemp, backupPath, &why);
    if (made) return true;
    if (moved) fs.rename(*spare, backupPath, &ignored);
    removeQuietly(backupTemp);
    return false;
}

// Told once when making the backup starts failing, with a store that went through: a store that
// fails says so itself.
void tellBackup(bool made, const std::string& mainPath, const std::string& backupPath, const std::string& why) {
    if (made) {
        if (backupFailing() == backupPath) backupFailing().clear();
        return;
    }
    if (backupFailing() == backupPath) return;
    backupFailing() = backupPath;
    engine::logTag(engine::LogLevel::Error, "save", "cannot back %s up as %s%s%s; tried again at the next store",
                   mainPath.c_str(), backupPath.c_str(), why.empty() ? "" : ": ", why.c_str());
}

}  // namespace

SaveStorage::DocumentPtr SaveStorage::read(const std::string& path) {
    // Kept for the next read: a load reads the main file and often the backup.
    thread_local std::string bytes;
    if (!readBytes(path, bytes)) return nullptr;
    DocumentPtr doc = JsonLoader::parseBytes(bytes, kit::fileKey());
    if (!doc || !doc->IsObject()) return nullptr;
    return doc;
}

SaveStorage::DocumentPtr SaveStorage::readLocal(const std::string& mainPath, const std::string& backupPath,
                                                std::string* from) {
    for (const std::string* path : {&mainPath, &backupPath}) {
        if (DocumentPtr doc = read(*path)) {
            if (from) *from = *path;
            return doc;
        }
    }
    if (from) from->clear();
    return nullptr;
}

bool SaveStorage::store(const rapidjson::Document& doc, const std::string& mainPath, const std::string& backupPath,
                        std::string* text, std::string* failure) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    const std::string_view plain(buffer.GetString(), buffer.GetSize());
    if (text) text->assign(plain);
    return store(plain, mainPath, backupPath, failure);
}

bool SaveStorage::store(std::string_view plain, const std::string& mainPath, const std::string& backupPath,
                        std::string* failure) {
    engine::Files& fs = files();
    // The files' own account of the step that failed, told with what the store was doing.
    std::string detail;
    auto fail = [failure, &detail](std::string why, bool fileStep = true) {
        if (failure) *failure = !fileStep || detail.empty() ? std::move(why) : why + ": " + detail;
        return false;
    };
    // The bytes the store before last kept: their memory takes this store's, which the next one
    // keeps in turn.
    static std::string spare;
    std::string& bytes = spare;
    if (!JsonLoader::encipherInto(plain, kit::fileKey(), bytes))
        return fail("a save of " + std::to_string(plain.size()) + " bytes cannot be enciphered", false);

    // The last store's rename is durable before anything in its folder changes again: the backup
    // rotated below may be that store's own, and a cut must still find it or the main file.
    if (!fs.settleFolderSync(&detail)) return fail("cannot sync the folder of the last save");
    static std::string held;
    const std::string& temp = tempOf(mainPath, held);
    // The previous main file becomes the backup before the main file is touched, so the main file
    // is replaced by one rename and is never missing. A broken main file is never put over a good
    // backup; it is simply replaced.
    // Where a main file the last store did not leave is read; it keeps its memory for the next.
    static std::string buffer;
    bool ours = false;
    LastStored& last = lastStored();
    const std::string* previous = readableMain(mainPath, buffer, ours);
    const bool rotate = previous != nullptr;
    bool backedUp = false;
    std::string backupWhy;
    if (rotate) {
        // While the main file is what the last store left, the backup before it becomes the new
        // save's temporary file: a store then makes no file and frees none, as rewriting one file
        // in place would not.
        const bool reuse = ours && last.backup == backupPath;
        backedUp = rotateBackup(mainPath, backupPath, *previous, reuse ? &temp : nullptr, backupWhy);
    }
    last.backup.clear();
    // Only a rename over an existing main file keeps the order: the first save is synced.
    const bool ordered = fs.exists(mainPath) && fs.renameKeepsDataOrder(mainPath);
    if (!fs.writeInPlace(temp, bytes, &detail) || (!ordered && !fs.syncFile(temp, &detail))) {
        removeQuietly(temp);
        return fail("cannot write " + temp);
    }
    if (!fs.rename(temp, mainPath, &detail)) {
        // The main file still holds the previous save.
        removeQuietly(temp);
        return fail("cannot rename " + temp + " to " + mainPath);
    }
    // Until the folder is synced, a power cut can undo the rename, and finds the previous save in
    // the main file: the player does not wait for it, the next store and settle() do.
    fs.syncFolderAside(mainPath);
    if (rotate) tellBackup(backedUp, mainPath, backupPath, backupWhy);
    // Taken after the rename, which is the last change this process makes to the main file.
    const engine::FileStatus::Version version = fs.status(mainPath).version;
    last.layer = &fs.layer();
    last.path = mainPath;
    std::swap(last.bytes, bytes);
    last.version = version;
    if (backedUp) last.backup.assign(backupPath);
    return true;
}

bool SaveStorage::settle(std::string* failure) {
    std::string detail;
    if (files().settleFolderSync(&detail)) return true;
    const std::string why = "cannot sync the folder of the last save: " + detail;
    if (failure) *failure = why;
    else engine::logTag(engine::LogLevel::Error, "save", "%s", why.c_str());
    return false;
}

bool SaveStorage::moveAside(const std::string& path, const char* what, std::string* movedTo) {
    engine::Files& fs = files();
    settle();
    if (!fs.exists(path)) return false;
    std::string target = path + kBadSuffix;
    for (int n = 1; fs.exists(target) && n < 100; ++n) target = path + kBadSuffix + "." + std::to_string(n);
    std::string why;
    if (fs.exists(target) || !fs.rename(path, target, &why)) {
        engine::logTag(engine::LogLevel::Error, "save", "cannot move the %s %s aside%s%s", what, path.c_str(),
                       why.empty() ? "" : ": ", why.c_str());
        return false;
    }
    engine::logTag(engine::LogLevel::Warn, "save", "%s %s moved to %s", what, path.c_str(), target.c_str());
    if (movedTo) *movedTo = target;
    return true;
}
