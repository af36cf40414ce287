#pragma once
// Hot-spot layouts written as TOML in the scenes: repeated "[[zones]]" tables with
// id, text and rect = [x, y, w, h].
#include "scene/Zone.h"

#include <string>
#include <vector>

namespace SceneLayout {
// The zones of the text, all enabled and without actions. A fault ends the load with
// a warning and keeps the zones read before it.
std::vector<Zone> Load(const std::string& text);
} // namespace SceneLayout
