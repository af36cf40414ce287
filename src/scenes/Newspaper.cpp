#include "scenes/Newspaper.h"

#include "data/GameId.h"

Newspaper::Newspaper() : StandInScene("Newspaper", 5, 32, true) {}

void Newspaper::PickFrontPage() {
    ++frontPagePicks_;
}
