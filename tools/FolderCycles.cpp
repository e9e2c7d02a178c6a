/*
 * Finds groups of folders whose sources include one another. find first scans the sources line by
 * line into a graph that keeps, for each edge, the files that cause it, then splits the graph into
 * strongly connected components and keeps those of two or more folders. describe turns that result
 * into text. The scan is textual and runs no preprocessor, so an include inside a disabled #if
 * block counts too.
 */
#include "tools/FolderCycles.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace folder_cycles {

namespace {

namespace fs = std::filesystem;

bool isSource(const fs::path& file) {
    static const std::set<std::string> kinds = {".h", ".hpp", ".cpp", ".cc", ".c", ".inl"};
    return kinds.count(file.extension().string()) > 0;
}

// The name between the quotes of a line `#include "name"`; empty for any other line.
std::string quotedInclude(const std::string& line) {
    // Blanks may stand before the # and after it. A commented-out include starts with a slash and
    // an include in angle brackets has no quote, so both give an empty name.
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return "";
    at = line.find_first_not_of(" \t", at + 1);
    static const std::string kInclude = "include";
    if (at == std::string::npos || line.compare(at, kInclude.size(), kInclude) != 0) return "";
    at = line.find_first_not_of(" \t", at + kInclude.size());
    if (at == std::string::npos || line[at] != '"') return "";
    const std::size_t end = line.find('"', at + 1);
    return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
}

}  // namespace

std::vector<Cycle> find(const fs::path& root) {
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.is_directory()) folders.insert(entry.path().filename().string());

    // from -> to -> the including files
    std::map<std::string, std::map<std::string, std::set<std::string>>> graph;
    for (const std::string& folder : folders) {
        // Makes a node even for a folder that includes no other, so the lookups in visit add
        // nothing to the map.
        graph[folder];
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || !isSource(entry.path())) continue;
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) {
                const std::string name = quotedInclude(line);
                const std::size_t slash = name.find('/');
                if (slash == std::string::npos) continue;
                const std::string top = name.substr(0, slash);
                // Only sibling folders make edges: in a/x.cpp, "b/y.h" adds a/x.cpp to the edge a
                // -> b, while "a/z.h" and "../b/y.h" add nothing.
                if (top == folder || !folders.count(top)) continue;
                graph[folder][top].insert(fs::relative(entry.path(), root).generic_string());
            }
        }
    }

    // Tarjan's strongly connected components; the graph has one node per library, so recursion is fine.
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<Cycle> cycles;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        // With a -> b -> a, a gets 0 and b gets 1; b sees a on the stack and lowers its low to 0.
        // b therefore stays stacked, and a, whose low equals its index, pops both as one
        // component.
        index[v] = low[v] = next++;
        stack.push_back(v);
        onStack.insert(v);
        for (const auto& [w, files] : graph[v]) {
            if (!index.count(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.count(w)) {
                // A visited folder that has left the stack belongs to a finished component and
                // cannot lead back to v, so it must not lower low[v].
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] != index[v]) return;
        std::set<std::string> component;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            component.insert(w);
        } while (w != v);
        // A folder alone is no cycle; includes within one folder were skipped in the scan.
        if (component.size() < 2) return;
        Cycle cycle;
        cycle.folders.assign(component.begin(), component.end());
        for (const std::string& from : cycle.folders)
            for (const auto& [to, files] : graph[from])
                if (component.count(to)) cycle.edges.push_back({from, to, {files.begin(), files.end()}});
        cycles.push_back(std::move(cycle));
    };
    for (const std::string& folder : folders)
        if (!index.count(folder)) visit(folder);
    // Components share no folder, so their first names differ and the order has no ties.
    std::sort(cycles.begin(), cycles.end(),
              [](const Cycle& a, const Cycle& b) { return a.folders.front() < b.folders.front(); });
    return cycles;
}

std::string describe(const std::vector<Cycle>& cycles) {
    std::string text;
    for (const Cycle& cycle : cycles) {
        text += "include cycle between folders:";
        for (const std::string& folder : cycle.folders) text += " " + folder;
        text += "\n";
        for (const Edge& edge : cycle.edges) {
            text += "  " + edge.from + " -> " + edge.to + ":";
            for (const std::string& file : edge.files) text += " " + file;
            text += "\n";
        }
    }
    return text;
}

}  // namespace folder_cycles
