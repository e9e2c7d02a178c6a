/*
 * Holds shader sources by key, one shared ProgramState per program, and the state assigned to each
 * node. The tables keep their programs and states through Retained and are emptied by reset hooks.
 * Nodes are only keys here and are not kept alive.
 */
#include "engine/Shader.h"

#include <unordered_map>

#include "engine/Hooks.h"
#include "engine/Node.h"

namespace engine {
namespace {

struct States {
    // Each state retains its program, so a key pointer cannot dangle while its entry exists.
    std::map<const ShaderProgram*, Retained<ProgramState>> byProgram;
    std::unordered_map<const Node*, Retained<ProgramState>> byNode;
};

States& states() {
    // Built once and never deleted, so the hooks registered here can keep the raw pointer for the
    // whole run.
    static States* s = [] {
        auto* st = new States;
        detail::addNodeCleanupHook([st](Node* n, bool dying) {
            // An ordinary cleanup keeps the assignment. A dying node must lose it, or a new node
            // at the same address would inherit the state.
            if (dying) st->byNode.erase(n);
        });
        detail::addResetHook([st] {
            st->byNode.clear();
            st->byProgram.clear();
        });
        return st;
    }();
    return *s;
}

}  // namespace

ShaderProgram* ShaderProgram::create(const std::string& vertex, const std::string& fragment) {
    if (vertex.empty() || fragment.empty()) return nullptr;
    auto* p = new ShaderProgram;
    p->vertex_ = vertex;
    p->fragment_ = fragment;
    // The caller must retain the program to keep it.
    p->autorelease();
    return p;
}

ProgramCache& ProgramCache::instance() {
    static ProgramCache* c = new ProgramCache;
    return *c;
}

ProgramCache::ProgramCache() {
    detail::addResetHook([this] { reset(); });
}

ShaderProgram* ProgramCache::get(const std::string& key) const {
    auto it = programs_.find(key);
    return it == programs_.end() ? nullptr : it->second.get();
}

void ProgramCache::add(ShaderProgram* program, const std::string& key) {
    if (!program) return;
    programs_[key] = Retained<ShaderProgram>(program);
}

void ProgramCache::reset() { programs_.clear(); }

ProgramState* ProgramState::getOrCreate(ShaderProgram* program) {
    if (!program) return nullptr;
    auto& map = states().byProgram;
    auto it = map.find(program);
    if (it != map.end()) return it->second.get();
    auto* s = new ProgramState;
    s->program_ = Retained<ShaderProgram>(program);
    map.emplace(program, Retained<ProgramState>(s));
    // The map now has its own reference, so the one from creation is given up.
    s->release();
    return s;
}

void setProgramState(Node* node, ProgramState* state) {
    if (!node) return;
    if (state) states().byNode[node] = Retained<ProgramState>(state);
    else states().byNode.erase(node);
}

ProgramState* programStateOf(const Node* node) {
    auto& m = states().byNode;
    auto it = m.find(node);
    return it == m.end() ? nullptr : it->second.get();
}

}  // namespace engine
