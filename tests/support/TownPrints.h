#pragma once
// What the script runner prints about the town scenes: a Rodada Raraz night's run and field
// (any scene, as the race end and the garage see them too) and, on the night's own screen, its
// panel; the diner's pedestrian and window figure.
#include <cstdio>

class Diner;

namespace testsupport {

// "state.grudge_*" lines: round, state, progress, dial-in, place, the field's ids and groups
// and the player's partner; then "scene.grudge_*" lines when the night's screen is current.
void PrintGrudgeNight(std::FILE* out);

// "scene.diner_walker" and "scene.diner_window": where the pedestrian and the window figure
// are drawn ("x,y,w,h", empty when neither sprite is), and their steps (-1 idle).
void PrintDinerLife(std::FILE* out, const Diner& diner);

} // namespace testsupport
