// wareloft-folder-cycles SOURCE_DIR
// Fails (status 1) when the library folders of SOURCE_DIR include one another in a cycle, and
// names the files that make it.
#include "tools/FolderCycles.h"

#include <filesystem>
#include <iostream>
#include <string>

namespace {

// The usage goes where it was asked for: standard output for --help, standard error after a mistake.
int usage(std::ostream& os, int status) {
    os << "usage: wareloft-folder-cycles SOURCE_DIR\n"
          "  fails when two or more folders of SOURCE_DIR include one another's headers in a cycle\n";
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) return usage(std::cout, 0);
    if (argc != 2) return usage(std::cerr, 2);
    std::error_code ec;
    if (!std::filesystem::is_directory(argv[1], ec)) {
        std::cerr << "wareloft-folder-cycles: " << argv[1] << " is not a folder\n";
        return 2;
    }
    try {
        const auto cycles = folder_cycles::find(argv[1]);
        if (cycles.empty()) {
            std::cout << "no include cycle between the folders of " << argv[1] << "\n";
            return 0;
        }
        std::cout << folder_cycles::describe(cycles);
        return 1;
    } catch (const std::filesystem::filesystem_error& e) {
        std::cerr << "wareloft-folder-cycles: " << e.what() << "\n";
        return 2;
    }
}
