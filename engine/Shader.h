#pragma once

#include <map>
#include <string>

#include "engine/Geometry.h"
#include "engine/Object.h"

namespace engine {

class Node;

namespace shaders {
inline constexpr const char* kTexturedColouredNoMvpVertex =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_color;\n"
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";
}  // namespace shaders

// Sources are kept, never compiled.
class ShaderProgram : public Object {
public:
    // Null when a source is empty.
    static ShaderProgram* create(const std::string& vertex, const std::string& fragment);
    const char* typeName() const override { return "ShaderProgram"; }
    const std::string& vertex() const { return vertex_; }
    const std::string& fragment() const { return fragment_; }

private:
    std::string vertex_, fragment_;
};

class ProgramCache {
public:
    static ProgramCache& instance();
    ShaderProgram* get(const std::string& key) const;
    // Retained; a key already present is replaced.
    void add(ShaderProgram* program, const std::string& key);
    std::size_t count() const { return programs_.size(); }
    void reset();

private:
    ProgramCache();
    std::map<std::string, Retained<ShaderProgram>> programs_;
};

// A program's uniforms, recorded.
class ProgramState : public Object {
public:
    // One state per program.
    static ProgramState* getOrCreate(ShaderProgram* program);
    const char* typeName() const override { return "ProgramState"; }
    ShaderProgram* program() const { return program_.get(); }
    void setUniform(const std::string& name, float v) { floats_[name] = v; }
    void setUniform(const std::string& name, Vec2 v) { vec2s_[name] = v; }
    const std::map<std::string, float>& floats() const { return floats_; }
    const std::map<std::string, Vec2>& vec2s() const { return vec2s_; }

private:
    Retained<ShaderProgram> program_;
    std::map<std::string, float> floats_;
    std::map<std::string, Vec2> vec2s_;
};

// The node's state is retained until replaced, cleared (null) or the node dies.
void setProgramState(Node* node, ProgramState* state);
ProgramState* programStateOf(const Node* node);

}  // namespace engine
