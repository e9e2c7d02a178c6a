#include "player/SaveStorage.h"

#include <filesystem>
#include <system_error>

#include "engine/Files.h"
#include "engine/Log.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

using DocumentPtr = SaveStorage::DocumentPtr;

constexpr std::string_view fileKey() { return {kit::kFileKey, kit::kFileKeyBytes}; }

// Failures are kept for the store to tell, not logged: a store that fails is tried again every
// second.
class EngineFileLayer final : public SaveFileLayer {
public:
    bool read(const std::string& path, std::string& bytes) override {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (ec || size == 0 || size > JsonLoader::kMaxFileBytes) return false;
        const auto raw = engine::Files::instance().readBytes(path);
        if (raw.empty()) return false;
        bytes.assign(reinterpret_cast<const char*>(raw.data()), raw.size());
        return true;
    }
    bool exists(const std::string& path) override { return engine::Files::instance().exists(path); }
    // The temporary file is renamed into place by the store, so it needs no rename of its own.
    bool write(const std::string& path, std::string_view bytes) override {
        return engine::Files::instance().writeInPlace(path, bytes, &_failure);
    }
    bool sync(const std::string& path) override { return engine::Files::instance().syncFile(path, &_failure); }
    bool rename(const std::string& from, const std::string& to) override {
        return engine::Files::instance().rename(from, to, &_failure);
    }
    bool remove(const std::string& path) override { return engine::Files::instance().removeFile(path, &_failure); }
    bool link(const std::string& from, const std::string& to) override {
        return engine::Files::instance().link(from, to, &_failure);
    }
    bool syncFolder(const std::string& path) override {
        return engine::Files::instance().syncFolder(path, &_failure);
    }
    bool renameKeepsDataOrder(const std::string& path) override {
        return engine::Files::instance().renameKeepsDataOrder(path);
    }
    std::string lastFailure() const override { return _failure; }

private:
    std::string _failure;
};

SaveFileLayer* current = nullptr;

// What the last successful store put at which path: a main file still holding exactly those
// bytes is known to decipher and parse without doing it again.
struct LastStored {
    SaveFileLayer* layer = nullptr;
    std::string path;
    std::string bytes;
};
LastStored& lastStored()
{
    static LastStored last;
    return last;
}

// The file's bytes when it deciphers and parses.
bool readable(const std::string& path, std::string& bytes)
{
    if (!SaveStorage::files().read(path, bytes)) return false;
    const LastStored& last = lastStored();
    if (last.layer == &SaveStorage::files() && last.path == path && last.bytes == bytes) return true;
    DocumentPtr doc = JsonLoader::parseBytes(bytes, fileKey());
    return doc && doc->IsObject();
}

// The backup whose failure has been logged: it is logged when failing starts, not at every
// second's store.
std::string& backupFailing()
{
    static std::string path;
    return path;
}

// The backup gets the previous main file's data by a second name: the data is already durable,
// so nothing is copied or synced. Without links it is a synced copy. A failure leaves the old
// backup (or none) in place and the main file's store goes on.
void rotateBackup(SaveFileLayer& fs, const std::string& mainPath, const std::string& backupPath,
                  const std::string& previous)
{
    const std::string backupTemp = backupPath + SaveStorage::kTempSuffix;
    if (fs.exists(backupTemp)) fs.remove(backupTemp);
    bool made = fs.link(mainPath, backupTemp);
    if (!made) made = fs.write(backupTemp, previous) && fs.sync(backupTemp);
    made = made && fs.rename(backupTemp, backupPath);
    if (made) {
        if (backupFailing() == backupPath) backupFailing().clear();
        return;
    }
    const std::string why = fs.lastFailure();
    fs.remove(backupTemp);
    if (backupFailing() == backupPath) return;
    backupFailing() = backupPath;
    engine::logTag(engine::LogLevel::Error, "save", "cannot back %s up as %s%s%s; tried again at the next store",
                   mainPath.c_str(), backupPath.c_str(), why.empty() ? "" : ": ", why.c_str());
}

}  // namespace

SaveFileLayer& SaveStorage::files()
{
    static EngineFileLayer engineFiles;
    return current ? *current : engineFiles;
}

void SaveStorage::setFiles(SaveFileLayer* layer) { current = layer; }

SaveStorage::DocumentPtr SaveStorage::read(const std::string& path)
{
    std::string bytes;
    if (!files().read(path, bytes)) return nullptr;
    DocumentPtr doc = JsonLoader::parseBytes(bytes, fileKey());
    if (!doc || !doc->IsObject()) return nullptr;
    return doc;
}

SaveStorage::DocumentPtr SaveStorage::readLocal(const std::string& mainPath, const std::string& backupPath,
                                                std::string* from)
{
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
                        std::string* text, std::string* failure)
{
    SaveFileLayer& fs = files();
    // The layer's own account of the step that failed is read before the clean-up's calls.
    auto fail = [failure, &fs](std::string why, bool fileStep = true) {
        const std::string detail = fileStep ? fs.lastFailure() : std::string();
        if (failure) *failure = detail.empty() ? std::move(why) : why + ": " + detail;
        return false;
    };
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    const std::string_view plain(buffer.GetString(), buffer.GetSize());
    if (text) text->assign(plain);
    const std::string bytes = JsonLoader::encipher(plain, fileKey());
    if (bytes.empty()) return fail("a save of " + std::to_string(plain.size()) + " bytes cannot be enciphered", false);

    const std::string temp = mainPath + kTempSuffix;
    // Only a rename over an existing main file keeps the order: the first save is synced.
    const bool ordered = fs.exists(mainPath) && fs.renameKeepsDataOrder(mainPath);
    if (!fs.write(temp, bytes) || (!ordered && !fs.sync(temp))) {
        const bool result = fail("cannot write " + temp);
        fs.remove(temp);
        return result;
    }
    // The previous main file becomes the backup before the main file is touched, so the main file
    // is replaced by one rename and is never missing. A broken main file is never put over a good
    // backup; it is simply replaced.
    std::string previous;
    if (readable(mainPath, previous)) rotateBackup(fs, mainPath, backupPath, previous);
    if (!fs.rename(temp, mainPath)) {
        // The main file still holds the previous save.
        const bool result = fail("cannot rename " + temp + " to " + mainPath);
        fs.remove(temp);
        return result;
    }
    // Until the folder is synced, a power cut can undo the rename: the store is not done before.
    if (!fs.syncFolder(mainPath)) return fail("cannot sync the folder of " + mainPath);
    lastStored() = {&fs, mainPath, bytes};
    return true;
}

bool SaveStorage::moveAside(const std::string& path, const char* what, std::string* movedTo)
{
    SaveFileLayer& fs = files();
    if (!fs.exists(path)) return false;
    std::string target = path + kBadSuffix;
    for (int n = 1; fs.exists(target) && n < 100; ++n) target = path + kBadSuffix + "." + std::to_string(n);
    if (fs.exists(target) || !fs.rename(path, target)) {
        const std::string why = fs.lastFailure();
        engine::logTag(engine::LogLevel::Error, "save", "cannot move the %s %s aside%s%s", what, path.c_str(),
                       why.empty() ? "" : ": ", why.c_str());
        return false;
    }
    engine::logTag(engine::LogLevel::Warn, "save", "%s %s moved to %s", what, path.c_str(), target.c_str());
    if (movedTo) *movedTo = target;
    return true;
}
