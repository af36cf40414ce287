#pragma once
// Tuning in game 2's engine bay as plain values. In the Amiga art a tuning machine strip slides
// in over the engine compartment and two tune bolts turn the stored tune up by 6 or 37,
// wrapping; in the DOS art Retard and Advance move it one tune step and a gauge shows the step.
#include "garage/BayLayout.h"
#include "garage/Vl2BayRules.h"

#include <array>

namespace garage {

// A complete car with the wire on and the engine, the manifold and every carburettor its
// manifold takes fitted.
bool CanTuneVl2(bool hasCar, bool complete, const Vl2BayState& bay, int carburetorSlots);

// The machine strip: x 8 at rest, -76 when it starts in; step +1 in, -1 out, 0 at rest.
inline constexpr int kVl2ToolbarRest = 8;
inline constexpr int kVl2ToolbarStart = -76;
inline constexpr double kVl2ToolbarSeconds = 0.02;

struct Vl2Toolbar {
    bool tuning = false;
    int x = kVl2ToolbarRest;
    int step = 0;
    double clock = 0.0;
};

// One frame of the strip's slide, one pixel every 0.02 s; the strip leaving ends tuning.
// True when it moved.
bool StepVl2Toolbar(Vl2Toolbar& bar, double seconds);
inline bool Vl2ToolbarAtRest(const Vl2Toolbar& bar) {
    return bar.step == 0 && bar.x == kVl2ToolbarRest;
}

// A tune bolt's turn: 6 for "tune_a", 37 for "tune_b", wrapping from 127 to -128.
int TurnVl2TuneBolt(int tune, bool boltB);
// Retard (-1) or Advance (+1) by one tune step, never past steps -5 and 3.
int ShiftVl2TuneStep(int tune, int delta);

// Where the tune bolts sit: by the first screw of the highest carburettor shown, else of the
// manifold; row 0 for a carburettor, 1 for a manifold (and for no screw at all), 2 for the
// six-screw manifold.
struct Vl2TuneAnchor {
    int x = 0, y = 0;
    int row = 1;
    friend bool operator==(const Vl2TuneAnchor&, const Vl2TuneAnchor&) = default;
};
Vl2TuneAnchor FindVl2TuneAnchor(const EngineViewLayout& layout, int carburetorSlots, int manifoldRow);
BayRect Vl2TuneBoltZone(const Vl2TuneAnchor& anchor, bool boltB);

// The strip's picture cut by its slide (no picture: w 0), and the notch showing the tune.
struct Vl2StripImage {
    BayRect dest;
    BayRect source;
    bool shown = false;
};
Vl2StripImage Vl2MachineImage(int toolbarX);
Vl2StripImage Vl2NotchImage(int toolbarX, int tune);

// The DOS gauge's needle for a tune step: five rows of start and end x from 144, -1 for none.
using Vl2NeedleRow = std::array<int, 2>;
std::array<Vl2NeedleRow, 5> Vl2NeedleRows(int step);

} // namespace garage
