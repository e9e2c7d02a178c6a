#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The include graph between the library folders of a source tree (its immediate subfolders): a
// folder reaches another when one of its files includes "other/...". A cycle means neither library
// can be built and understood without the other, so CI refuses one.
namespace folder_cycles {

struct Edge {
    std::string from;
    std::string to;
    // The including files, relative to the tree's root, sorted.
    std::vector<std::string> files;
};

struct Cycle {
    // The folders that all reach one another, sorted.
    std::vector<std::string> folders;
    // Every edge between two of them, sorted by its ends.
    std::vector<Edge> edges;
};

// Every cycle of the tree, sorted by its first folder; an empty list for a tree without one.
std::vector<Cycle> find(const std::filesystem::path& root);

// What CI prints: each cycle with the files that make it.
std::string describe(const std::vector<Cycle>& cycles);

}  // namespace folder_cycles
