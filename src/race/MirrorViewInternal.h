#pragma once

// Shared by the parts of the door mirror: the painter, the row helpers and the entry
// (MirrorView.cpp), the mirror of game 1 and of game 2's DOS art (MirrorCommon.cpp), game 2's
// Amiga mirror (MirrorGame2.cpp) and the aqueduct's (MirrorAqueduct.cpp). Not part of the
// mirror's interface.

#include "gfx/Bitmap.h"
#include "race/MirrorView.h"
#include "race/RaceColors.h"
#include "race/RaceFrame.h"
#include "race/RoadArrays.h"

#include <algorithm>
#include <cstdint>

namespace mirrorview {

inline int16_t I16(int v) {
    return static_cast<int16_t>(v);
}

inline bool HasPicture(const Bitmap* b) {
    return b && b->GetSurface() && b->GetSurface()->w > 0 && b->GetSurface()->h > 0;
}

inline constexpr RaceColor kBlack = PackRaceColor(0, 0, 0);

inline RaceColor Entry(const RaceFrame& f, int index, RaceColor fallback) {
    return PaletteRaceColor(f.pictures->racePalette, index, fallback);
}

inline int Clamp(int s) {
    return std::clamp(s, 0, kRoadSegments - 1);
}

struct RowRules {
    bool game2Forms = false; // game 2's projections and edges
    bool road2 = false;      // the game-2 road race's curve clamp
    int lastEighthRow = 7;   // rows after it leave out the eighth
};
void BuildRows(const RaceFrame& f, MirrorRow* rows, int count, const RowRules& rules);

struct StripEdges {
    int l, r, ol, orr; // sixteenths
    int sl, sr, sol, sor;
};
StripEdges EdgesOf(const MirrorRow& nearRow, const MirrorRow& farRow);

// A city's pavements either side of a strip's row; a side whose flag 0x80 is set is half grass
// next to the road.
struct RowEdges {
    int l, r, ol, orr;
};
void CityPavements(const MirrorPainter& mp, int left, int right, RowEdges x, int y, RaceColor pavement,
                   RaceColor grass);

// The centre dash of a strip's row, then the edges one row nearer; the outer edges move only
// where the strip draws by them.
void FinishStripRow(const MirrorPainter& mp, StripEdges& e, int flags, int y, RaceColor dash, bool outer);

// Game 2's road race: the banks and walls beside the road of strip v.
void DrawWalls(const MirrorPainter& mp, const RaceFrame& f, const MirrorRow* rows, int v, int S);

inline int ArchTop(const MirrorRow& r) {
    return I16(r.y - 4 * (r.y - r.yUpper));
}

// The opponent car behind, in the strip of its distance.
struct OpponentBehind {
    bool shown = false;
    int strip = -1;
};
OpponentBehind OpponentStrip(const RaceFrame& f);
void DrawOpponentBehind(const MirrorPainter& mp, const RaceFrame& f, bool game2Forms, int curveExtra);

const Bitmap* ArchSign(const RaceFrame& f);

// The three mirrors DrawMirrorView chooses between.
void DrawCommon(RaceFrame& f);
void DrawGame2(RaceFrame& f);
void DrawAqueductMirror(RaceFrame& f);

} // namespace mirrorview
