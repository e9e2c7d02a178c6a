#pragma once

// Where the file-reading fuzz targets put an input for the reader to find: a resource root and a
// writable folder in memory, so that no input touches the disk. What a case put or wrote is gone
// after clear().
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/MemoryFiles.h"

namespace fuzzfiles {

inline engine::MemoryFiles& tree() {
    static engine::MemoryFiles& files = *[] {
        auto* m = new engine::MemoryFiles;
        std::string error;
        if (!m->createFolder("/fuzz/res", error) || !m->createFolder("/fuzz/rw", error)) std::abort();
        m->keepAsBase();
        auto& f = engine::Files::instance();
        f.setLayer(m);
        f.setResourceRoot("/fuzz/res");
        f.setSearchPaths({""});
        f.setWritablePath("/fuzz/rw");
        return m;
    }();
    return files;
}

// Once a process: a quiet log, so the fuzzer's own output stays readable, and the tree in place.
inline void setUp() {
    static const bool done = [] {
        engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
        tree();
        return true;
    }();
    (void)done;
}

// A file of the resource tree, found through the search paths.
inline void putResource(const std::string& name, std::string_view bytes) {
    if (!tree().put("/fuzz/res/" + name, bytes)) std::abort();
}
// A file of the writable folder.
inline void putWritable(const std::string& name, std::string_view bytes) {
    if (!tree().put("/fuzz/rw/" + name, bytes)) std::abort();
}

inline void clear() { tree().restoreBase(); }

}  // namespace fuzzfiles
