/*
 * Builds a clean part record, setting the vendor before the price lookup that takes it, and picks
 * the overlay's x.
 */
#include "garage/UnderCarParts.h"

#include "data/DosArtMode.h"
#include "game/PartTables.h"

void MakeUnderCarPart(Part& part, int category, int kind, int maker) {
    part = Part{};
    part.vendor = category == kPartExhaust ? maker : kMakerAny;
    part.cost = UnderCarPartPrice(category, kind, part.vendor);
    part.type = kind;
}

int UnderCarOverlayX() {
    return IsGame2DosArt() ? 144 : 138;
}
