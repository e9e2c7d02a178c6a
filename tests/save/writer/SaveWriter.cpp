// Stores saves in a loop until it is killed: each save holds the next mark, and the mark is
// printed once its store has returned.
#include <cstdio>
#include <string>

#include <rapidjson/document.h>

#include "engine/Files.h"
#include "player/SaveStorage.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    engine::Files::instance().setWritablePath(dir);
    const std::string mainPath = dir + "qv.t1";
    const std::string backupPath = dir + "qv.t2";
    auto doc = SaveStorage::readLocal(mainPath, backupPath);
    if (!doc || !doc->HasMember("mark") || !(*doc)["mark"].IsInt()) return 3;
    int mark = (*doc)["mark"].GetInt();
    const std::string pad(64 * 1024, 'x');
    for (;;) {
        rapidjson::Document next(rapidjson::kObjectType);
        next.AddMember("mark", ++mark, next.GetAllocator());
        next.AddMember("pad", rapidjson::Value(pad.c_str(), next.GetAllocator()), next.GetAllocator());
        if (!SaveStorage::store(next, mainPath, backupPath)) return 4;
        std::printf("%d\n", mark);
        std::fflush(stdout);
    }
}
