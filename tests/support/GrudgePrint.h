#pragma once
// What the script runner prints about a Rodada Raraz night: the run and the field (any scene,
// as the race end and the garage see them too) and, on the night's own screen, its panel.
#include <cstdio>

namespace testsupport {

// "state.grudge_*" lines: round, state, progress, dial-in, place, the field's ids and groups
// and the player's partner; then "scene.grudge_*" lines when the night's screen is current.
void PrintGrudgeNight(std::FILE* out);

} // namespace testsupport
