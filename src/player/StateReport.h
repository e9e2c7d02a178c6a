#pragma once

#include <functional>
#include <string>

// What the host's `state` command shows of the loaded save: the player's resources, then the
// tower floor by floor under the names its views carry in the scene ("floor_4": kind, design,
// decorations under way, shops' sale states).
namespace StateReport {

// Empty lines are never produced; without models the text says so.
std::string describe();

// Lines of the subsystems above the player's (the tutorial): each part ends with a newline.
using Part = std::function<std::string()>;
void addPart(Part part);

}  // namespace StateReport
