#pragma once
// What the script runner prints about the town scenes: a Rodada Raraz night's run and field
// (any scene, as the race end and the garage see them too) and, on the night's own screen, its
// panel; the diner's pedestrian, window figure and opponent; game 1's ending.
#include <cstdio>

class Diner;
class Ending;

namespace testsupport {

// "state.grudge_*" lines: round, state, progress, dial-in, place, the field's ids and groups
// and the player's partner; then "scene.grudge_*" lines when the night's screen is current.
void PrintGrudgeNight(std::FILE* out);

// "scene.diner_walker" and "scene.diner_window": where the pedestrian and the window figure
// are drawn ("x,y,w,h", empty when neither sprite is), and their steps (-1 idle).
void PrintDinerLife(std::FILE* out, const Diner& diner);

// "scene.diner_opponent" (the standing opponent's name, "" without one), "scene.diner_king"
// (1 when it is the King) and "scene.diner_text" (the game text id of the opponent's last
// words in the challenge, -1 before any).
void PrintDinerOpponent(std::FILE* out, Diner& diner);

// "scene.ending_state" (title 0 .. fade-out 5), "scene.ending_king" (the King's car came) and
// "scene.ending_speech" (the King's words as his bubble shows them, "" while it is hidden).
void PrintEnding(std::FILE* out, const Ending& ending);

} // namespace testsupport
