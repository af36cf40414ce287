#pragma once

// Where a car stands in the garage (scene 0), the diner (1) or the gas station (2); both
// follow the current DosArtMode. `game` is the GameId (0 game 1, 1 game 2).
int CarIdleX(int scene, int bodyWidth);
int CarIdleY(int scene, int bodyHeight, int game);
