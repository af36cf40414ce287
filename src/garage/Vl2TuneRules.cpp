/*
 * Decides when the engine bay may be tuned, changes the tune value and works out where the tuning
 * art goes. StepVl2Toolbar moves the strip's x, Vl2MachineImage turns that x into a clipped
 * picture, and Vl2NotchImage builds on the same clipping so the notch slides with the machine. The
 * bolts are placed separately, from the anchor that FindVl2TuneAnchor picks out of the layout.
 */
#include "garage/Vl2TuneRules.h"

#include "race/CarPerformance.h"

#include <algorithm>
#include <cstddef>

namespace garage {

namespace {

std::size_t At(int i) {
    return static_cast<std::size_t>(i);
}

struct BoltOffsets {
    BayPoint a, b;
};
constexpr BoltOffsets kBoltOffsets[3] = {
    {{-17, -18}, {1, -22}}, {{-36, 0}, {-14, -3}}, {{-46, -20}, {-28, -20}}};

constexpr int N = -1;
constexpr Vl2NeedleRow kNone{N, N};
// Indexed by tune step + 5, so step 0 is the sixth entry; kNone marks a row where no needle is
// drawn.
constexpr std::array<std::array<Vl2NeedleRow, 5>, 9> kNeedle = {{
    {{kNone, {7, 7}, {5, 8}, {7, 8}, {9, 9}}},
    {{kNone, {8, 9}, {6, 9}, {8, 10}, {10, 10}}},
    {{{10, 10}, {9, 10}, {7, 10}, {9, 11}, {11, 11}}},
    {{{11, 11}, {10, 11}, {8, 11}, {10, 11}, {11, 11}}},
    {{{11, 11}, {10, 11}, {8, 11}, {10, 11}, {11, 11}}},
    {{{11, 11}, {10, 11}, {8, 11}, {10, 11}, {11, 11}}},
    {{{11, 11}, {9, 11}, {7, 10}, {9, 10}, {10, 10}}},
    {{{10, 10}, {8, 10}, {6, 9}, {8, 9}, kNone}},
    {{{9, 9}, {7, 8}, {5, 8}, {7, 7}, kNone}},
}};

} // namespace

bool CanTuneVl2(bool hasCar, bool complete, const Vl2BayState& bay, int carburetorSlots) {
    if (!hasCar || !complete || !bay.wireAttached)
        return false;
    if (bay.slots[kVl2Engine] != kVl2Fitted || bay.slots[kVl2Manifold] != kVl2Fitted)
        return false;
    for (int j = 0; j < std::min(carburetorSlots, 3); ++j)
        if (bay.slots[At(kVl2Carburetor0 + j)] != kVl2Fitted)
            return false;
    return true;
}

// Time under 0.02 s stays in clock for the next call: 0.05 s moves two pixels and leaves 0.01.
// Sliding in ends with tuning still on, while sliding out puts x back at rest and turns tuning
// off.
bool StepVl2Toolbar(Vl2Toolbar& bar, double seconds) {
    if (!bar.tuning || bar.step == 0)
        return false;
    bar.clock += seconds;
    bool moved = false;
    while (bar.clock >= kVl2ToolbarSeconds && bar.step != 0) {
        bar.clock -= kVl2ToolbarSeconds;
        bar.x += bar.step;
        moved = true;
        if (bar.step > 0 && bar.x > kVl2ToolbarRest - 1) {
            bar.x = kVl2ToolbarRest;
            bar.step = 0;
        } else if (bar.step < 0 && bar.x < kVl2ToolbarStart) {
            bar.x = kVl2ToolbarRest;
            bar.step = 0;
            bar.tuning = false;
        }
    }
    return moved;
}

// Shifts the tune to 0-255, wraps there and shifts back: 125 with bolt a gives 259 % 256 = 3, then
// -125.
int TurnVl2TuneBolt(int tune, bool boltB) {
    const int turned = (tune + 128 + (boltB ? 37 : 6)) % 256;
    return (turned < 0 ? turned + 256 : turned) - 128;
}

int ShiftVl2TuneStep(int tune, int delta) {
    return TuneLevelFromStep(TuneStepFromLevel(tune) + delta);
}

Vl2TuneAnchor FindVl2TuneAnchor(const EngineViewLayout& layout, int carburetorSlots, int manifoldRow) {
    for (int j = std::min(carburetorSlots, 3) - 1; j >= 0; --j) {
        const auto& screws = layout.carburetorScrews[At(j)];
        if (layout.items[At(kViewCarburetor0 + j)].shown && !screws.empty())
            return {screws.front().x, screws.front().y, 0};
    }
    if (!layout.manifoldScrews.empty())
        return {layout.manifoldScrews.front().x, layout.manifoldScrews.front().y,
                manifoldRow == kVl2SixScrewManifoldRow ? 2 : 1};
    return {0, 0, 1};
}

// The anchor's row picks the offsets. An anchor at (100, 80) in row 0 puts bolt a's 10 x 10 zone
// at (80, 58).
BayRect Vl2TuneBoltZone(const Vl2TuneAnchor& anchor, bool boltB) {
    const BoltOffsets& o = kBoltOffsets[At(std::clamp(anchor.row, 0, 2))];
    const BayPoint d = boltB ? o.b : o.a;
    return {anchor.x + d.x - 3, anchor.y + d.y - 4, 10, 10};
}

// While t is at most 75 the left edge stays at 12 and only the picture's right t columns show;
// after that the whole picture moves. At x -71 one column shows, and at x 8 all 76 are drawn from
// 16.
Vl2StripImage Vl2MachineImage(int toolbarX) {
    Vl2StripImage image;
    const int t = toolbarX + 72;
    if (toolbarX < -73 || t <= 0)
        return image;
    const int sourceX = t <= 75 ? 76 - t : 0;
    const int w = std::min(t, 76);
    const int destX = t <= 75 ? 12 : toolbarX + 8;
    image.dest = {destX, 63, w, 38};
    image.source = {sourceX, 0, w, 38};
    image.shown = true;
    return image;
}

Vl2StripImage Vl2NotchImage(int toolbarX, int tune) {
    Vl2StripImage image;
    const Vl2StripImage machine = Vl2MachineImage(toolbarX);
    if (!machine.shown)
        return image;
    const int sourceX = machine.source.x;
    // The 256 tune values fall into 16 notch columns, 14-29 of the machine picture; tune 0 gives
    // 22. A column left of sourceX is still cut off, so no notch is shown.
    const int n = (std::clamp(tune, -128, 127) + 128) / 16 + 14;
    if (n < sourceX)
        return image;
    const int x = sourceX > 0 ? n - sourceX + 12 : n + machine.dest.x;
    image.dest = {x, 79, 1, 9};
    image.source = {79, 16, 1, 9};
    image.shown = true;
    return image;
}

std::array<Vl2NeedleRow, 5> Vl2NeedleRows(int step) {
    return kNeedle[At(std::clamp(step, -5, 3) + 5)];
}

} // namespace garage
