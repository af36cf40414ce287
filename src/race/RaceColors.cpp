/*
 * Resolves race colours when called: the named ones go through DosRaceColor, which picks the Amiga
 * colour or a DOS table entry by the current art mode, so a stored result does not follow a later
 * mode change.
 */
#include "race/RaceColors.h"

#include "data/DosArtMode.h"

#include <algorithm>

RaceColor DosTableColor(int index) {
    return kDosRaceColors[static_cast<std::size_t>(std::clamp(index, 0, 15))];
}

RaceColor DosRaceColor(RaceColor colour, int index) {
    return IsDosArt() ? DosTableColor(index) : colour;
}

RaceColor RaceGreen() {
    return DosRaceColor(kRaceGreenAmiga, 9);
}
RaceColor RaceBlack() {
    return DosRaceColor(PackRaceColor(0, 0, 0), 1);
}
RaceColor RaceSilver() {
    return DosRaceColor(PackRaceColor(170, 170, 170), 4);
}
RaceColor RaceLightGrey() {
    return DosRaceColor(PackRaceColor(238, 238, 238), 4);
}
RaceColor RaceDarkGrey() {
    return DosRaceColor(PackRaceColor(51, 51, 51), 2);
}
RaceColor RaceMidGrey() {
    return DosRaceColor(PackRaceColor(153, 153, 153), 3);
}

RaceColor PaletteRaceColor(const Palette12& palette, int index, RaceColor fallback) {
    if (index < 0 || static_cast<std::size_t>(index) >= palette.size())
        return fallback;
    // Times 17 stretches 0..15 to exactly 0..255: 0xF80 becomes 255, 136, 0.
    const Rgb12 c = palette[static_cast<std::size_t>(index)];
    return PackRaceColor(((c >> 8) & 0xF) * 17, ((c >> 4) & 0xF) * 17, (c & 0xF) * 17);
}
