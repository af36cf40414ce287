#include "game/Bets.h"

// Bets are not offered yet; the tables are read once the challenges use them.
void LoadBetTables(const std::vector<unsigned char>&) {}
