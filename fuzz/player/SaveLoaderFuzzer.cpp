// Arbitrary bytes as the main save file, and as the JSON text of a save, loaded into the models.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/Configures.h"
#include "fuzz/common/GameData.h"
#include "engine/Clock.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "framework/ModelBaseInfo.h"
#include "framework/TimerManager.h"
#include "kit/JsonLoader.h"
#include "player/Models.h"
#include "player/SaveController.h"
#include "player/SaveStorage.h"

namespace {

std::string folder;

void setUp()
{
    fuzzdata::loadTables();
    char tmpl[] = "/tmp/wareloft-fuzz-save-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    folder = std::string(tmpl) + "/";
    engine::Files::instance().setWritablePath(folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (setUp(), true);
    (void)ready;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SaveController save;
    {
        std::ofstream out(folder + "qv.t1", std::ios::binary | std::ios::trunc);
        out << bytes;
    }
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
    TimerManager::getInstance()->stopAll();
    ModelBaseInfo::_bDirty = false;
    return 0;
}
