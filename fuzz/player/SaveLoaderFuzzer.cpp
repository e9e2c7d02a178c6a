// Arbitrary bytes as the main save file, and as the JSON text of a save, loaded into the models.
// The files are in memory, and each input starts from the same empty writable folder and leaves
// no model, timer or file behind.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/Configures.h"
#include "engine/Files.h"
#include "engine/MemoryFiles.h"
#include "framework/ModelBaseInfo.h"
#include "framework/TimerManager.h"
#include "fuzz/common/GameData.h"
#include "kit/JsonLoader.h"
#include "player/Models.h"
#include "player/TowerPorts.h"
#include "player/SaveController.h"
#include "player/SaveStorage.h"

namespace {

engine::MemoryFiles& memory() {
    static engine::MemoryFiles files;
    return files;
}

void setUp() {
    fuzzdata::loadTables();
    fuzzdata::filesInMemory(memory());
    // The player's side of the tower, as the game's registration links it.
    installTowerPorts();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (setUp(), true);
    (void)ready;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        SaveController save;
        engine::Files::instance().writeInPlace(Models::getSaveFilePath(), bytes);
        if (auto doc = SaveStorage::readLocal(Models::getSaveFilePath(), Models::getSaveBakFilePath())) {
            save.loadModels(*doc, 0);
        }
        // Most bytes do not decipher: the same bytes as the save's text reach the model readers.
        if (auto doc = JsonLoader::stringToJson(bytes); doc && doc->IsObject()) {
            save.loadModels(*doc, 0);
            // Whatever was read must write back.
            if (Models::user) (void)Models::getSaveStr();
        }
        Models::clear();
    }
    TimerManager::getInstance()->clear();
    ModelBaseInfo::_bDirty = false;
    memory().restoreBase();
    return 0;
}
