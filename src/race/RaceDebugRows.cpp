/*
 * Turns the state of a race into label and value text pairs for on-screen panels. Each row builder
 * appends to the caller's vector in display order and clears nothing, so the order of calls sets
 * the order of the rows. The values are read through const references to the simulation's cars,
 * driver and police, the road arrays and the projected rows, so no race state is changed here.
 */
#include "race/RaceDebugRows.h"

#include "race/Racing.h"
#include "race/RoadDebug.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Text beyond 127 characters is cut by snprintf. The arguments go through C varargs, so a
// std::string has to be passed as c_str().
template <typename... Args> std::string Format(const char* format, Args... args) {
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string Number(int v) {
    return std::to_string(v);
}

// The mask keeps the low 16 bits, so -1 shows as 0xffff rather than as eight digits.
std::string Hex4(int v) {
    return Format("0x%04x", static_cast<unsigned>(v) & 0xFFFF);
}

} // namespace

const char* OpponentCarTypeName(int type) {
    static const char* const kNames[7] = {
        "chevy", "chrysler", "cop", "oldsmobile", "chevy2 (corvette 56/61)", "corvette 63", "ford"};
    return type >= 0 && type < 7 ? kNames[type] : "chevy";
}

void AddTrackDebugRows(const Racing& racing, std::vector<DebugRow>& rows, int topRow) {
    const vlrace::RaceSim& sim = racing.GetSim();
    const vlrace::CarState& p = sim.Player();
    const RoadArrays& road = racing.GetRoad();
    const bool flyby = racing.IsFlyby();
    // During a flyby the road rows follow the camera's segment, while heading, lateral and speed
    // below stay the player's. The clamp keeps the index inside the road arrays when the car or
    // camera is past either end.
    const int s =
        std::clamp(flyby ? racing.GetFlybySegment() : static_cast<int>(p.segment), 0, kRoadSegments - 1);
    const auto i = static_cast<std::size_t>(s);
    const int eighth = flyby ? racing.GetFlybyEighth() : p.eighth;
    rows.push_back({"track", flyby ? "flyby camera" : "racing"});
    rows.push_back({"track", racing.GetRaceKind() == 1 ? "drag" : "road"});
    rows.push_back({"variant", Number(racing.GetTrackVariant())});
    rows.push_back({"segment", Format("%d  +%d/8", s, eighth)});
    rows.push_back({"curve", Number(road.curve[i])});
    rows.push_back({"elevation", Number(road.elevation[i])});
    rows.push_back({"heading", Number(p.heading)});
    rows.push_back({"lateral", Number(p.lateral)});
    const auto flags = static_cast<uint16_t>(road.flags[i]);
    rows.push_back({"flags", Format("0x%04x %s", flags, FormatRoadFlags(flags).c_str())});
    rows.push_back({"left object", Hex4(road.leftObjects[i])});
    rows.push_back({"right object", Hex4(road.rightObjects[i])});

    rows.push_back({"player car", ""});
    rows.push_back({"speed", Number(p.speed) + " mph"});
    rows.push_back({"rpm", Number(p.rpm)});
    rows.push_back({"gear", Number(p.gear)});
    rows.push_back({"scroll step", Number(p.speedStep)});
    // Counted in eighths of a segment: segment 10 with eighth 3 gives 83.
    rows.push_back({"lap distance", Number(p.segment * 8 + p.eighth)});
    const auto& projected = racing.GetRows();
    if (topRow >= 0 && topRow < static_cast<int>(projected.size())) {
        const auto& r = projected[static_cast<std::size_t>(topRow)];
        rows.push_back({"far row", Format("seg %d  y %d  L %d  R %d  d %d", r.segment, r.y, r.xLeft, r.xRight,
                                          r.depth)});
    } else {
        rows.push_back({"far row", "-"});
    }

    const vlrace::CarState& o = sim.Opponent();
    const vlrace::OpponentDriver& d = sim.Driver();
    rows.push_back({"opponent", ""});
    rows.push_back({"active", sim.GetSimRaceType() != vlrace::kSimGrudge ? "yes" : "no"});
    rows.push_back({"car type", OpponentCarTypeName(racing.GetOpponentCarType())});
    // In eighths, positive when the opponent leads. Segment 12 eighth 3 against segment 10 eighth
    // 5 is 99 - 85 = 14, shown as 1 seg (14 units). The division rounds toward zero, so -5 shows
    // as 0 seg.
    const int gap = (o.segment * 8 + o.eighth) - (p.segment * 8 + p.eighth);
    rows.push_back({"gap", Format("%d seg  (%d units)", gap / 8, gap)});
    rows.push_back({"segment", Number(o.segment)});
    rows.push_back({"speed", Number(o.speed) + " mph"});
    rows.push_back({"lateral", Number(o.lateral)});
    rows.push_back({"lateral gap", Number(o.lateral - p.lateral)});
    rows.push_back({"view state", Number(d.viewState) + (d.hiddenOutOfRange ? " (hidden)" : "")});

    const vlrace::PoliceState& police = sim.Police();
    rows.push_back({"cop", ""});
    std::string canAppear = "no (roll failed)";
    // The drag test comes first and so wins over a nonzero police state; in other races state 0
    // leaves the default text.
    if (sim.GetSimRaceType() == vlrace::kSimDrag)
        canAppear = "no (drag race)";
    else if (police.state != 0)
        canAppear = "yes";
    rows.push_back({"can appear", canAppear});
    const bool armed = police.state != 0;
    rows.push_back({"trigger seg", armed ? Number(police.triggerSegment) : "-"});
    std::string toTrigger = "-";
    // Standing on the trigger segment already counts as passed. With the trigger at 50 and the
    // player at 42 the row shows 8.
    if (armed)
        toTrigger = p.segment >= police.triggerSegment ? "passed" : Number(police.triggerSegment - p.segment);
    rows.push_back({"to trigger", toTrigger});
    static const char* const kPolice[4] = {"not armed", "armed, waiting", "pursuing", "pursuing, siren on"};
    // The clamp keeps the index inside the four names, so a state above 3 reads like 3.
    rows.push_back({"state", kPolice[std::clamp<int>(police.state, 0, 3)]});
    rows.push_back({"busted at", sim.IsBusted() ? Number(sim.BustedSpeed()) + " mph" : "-"});
    rows.push_back({"fine", sim.IsBusted() ? "$" + Number(sim.BustedFine()) : "-"});
}

void AddOpponentDriverRows(const Racing& racing, std::vector<DebugRow>& rows) {
    const vlrace::RaceSim& sim = racing.GetSim();
    const vlrace::OpponentDriver& d = sim.Driver();
    const vlrace::CarState& o = sim.Opponent();
    const vlrace::CarState& p = sim.Player();
    rows.push_back({"driving", ""});
    rows.push_back({"decision", vlrace::OpponentDecisionName(d.decision)});
    rows.push_back({"eased to", d.easedTo > 0 ? Number(d.easedTo) + " mph" : "-"});
    rows.push_back({"gave up", d.gaveUp ? "yes" : "no"});
    rows.push_back({"stalled", d.stallTicks > 0 ? Number(d.stallTicks) + " ticks" : "-"});
    rows.push_back({"steering", ""});
    rows.push_back({"lane target", Number(d.targetLateral)});
    rows.push_back({"lateral", Number(o.lateral)});
    rows.push_back({"car", ""});
    rows.push_back({"speed", Number(o.speed)});
    rows.push_back({"rpm", Number(o.rpm)});
    rows.push_back({"gear", Number(o.gear)});
    rows.push_back({"cruise / risky", Number(d.cruiseSpeed) + " / " + Number(d.riskySpeed)});
    rows.push_back({"performance", Number(sim.OpponentProfile().driverRating)});
    rows.push_back({"top speed", Number(sim.OpponentTables().topSpeed) + " mph"});
    // Whole segments without the eighths, so it can differ from the gap in the track rows:
    // opponent at 12 +0/8 and player at 11 +7/8 give 1 here but 0 seg (1 units) there.
    rows.push_back({"gap", Number(o.segment - p.segment) + " seg"});
}

void AddOpponentLampRow(const Racing& racing, std::vector<DebugRow>& rows) {
    const vlrace::RaceSim& sim = racing.GetSim();
    const vlrace::OpponentDriver& d = sim.Driver();
    const int lane = d.targetLateral - sim.Opponent().lateral;
    // The sign of target minus position picks the arrow, with a dead band of 8 on both sides: a
    // difference of 9 lights the right arrow, 8 still shows dashes.
    std::string lamps = lane < -8 ? "<<" : lane > 8 ? ">>" : "--";
    if (d.accelerating)
        lamps += " GAS";
    if (d.shifting)
        lamps += " SHIFT";
    if (d.decision == 1 || d.decision == 2 || d.decision == 3 || d.decision == 5)
        lamps += " EASED";
    rows.push_back({"lamps", lamps});
}
