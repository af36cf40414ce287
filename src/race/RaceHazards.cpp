/*
 * Decides what the road or the aqueduct does to the player's car: slow it, push it back or end its
 * race. CheckHazards passes aqueduct races to CheckAqueduct and otherwise tests the car's segment
 * in a fixed order, with early returns so that an earlier hit settles the tick. Crashes reach the
 * player's end flags through SetEndFlags, which can refuse them, and LogCrash writes a line to one
 * shared sink. The edges leftEdge_ and rightEdge_ must already fit the car's segment.
 */
#include "race/RaceSim.h"

#include <algorithm>
#include <cstdio>

namespace vlrace {

namespace {

CrashLogSink& Sink() {
    static CrashLogSink sink;
    return sink;
}

int16_t W(int v) {
    return static_cast<int16_t>(v);
}

constexpr uint16_t kRefusedWhenInvulnerable = RaceEndFlags::HitOpponent | RaceEndFlags::EngineBlown |
                                              RaceEndFlags::TransmissionDropped | RaceEndFlags::Crashed;

} // namespace

void SetCrashLogSink(CrashLogSink sink) {
    Sink() = std::move(sink);
}

// One refused bit drops the whole call: with invulnerability on, Lost | HitOpponent leaves Lost
// unset too, while Lost | Busted still goes through.
void RaceSim::SetEndFlags(uint16_t bits) {
    if (invulnerable_ && (bits & kRefusedWhenInvulnerable))
        return;
    player_.endFlags |= bits;
}

void RaceSim::LogCrash(const char* reason) const {
    char line[160];
    std::snprintf(line, sizeof line, "Crash: %s seg=%d lateral=%d speed=%d edges=%d..%d\n", reason,
                  static_cast<int>(player_.segment), player_.lateral, player_.speed, leftEdge_, rightEdge_);
    if (Sink())
        Sink()(line);
    else
        std::fputs(line, stderr);
}

// Stops at zero instead of going negative: 25 becomes 15 and 7 becomes 0.
void RaceSim::SlowBy10() {
    player_.speed = W(player_.speed <= 10 ? 0 : player_.speed - 10);
}

void RaceSim::CheckHazards() {
    if (raceType_ == kSimAqueduct) {
        CheckAqueduct();
        return;
    }
    CarState& p = player_;
    const bool g2 = raceType_ == kSimRoadGame2;
    const int seg = std::clamp(p.segment, 0, kRoadSegments - 1);
    // On the last segment the look-ahead stays on that segment, so the table reads below remain in
    // range.
    const int next = std::min(seg + 1, kRoadSegments - 1);
    const int left = leftEdge_;
    const int right = rightEdge_;
    const int flags = road_->flags[seg];
    const int leftObjects = road_->leftObjects[seg];
    const int rightObjects = road_->rightObjects[seg];
    auto crash = [&](const char* reason) {
        LogCrash(reason);
        SetEndFlags(RaceEndFlags::Crashed);
    };

    if (g2) {
        const int h = road_->hazard[seg];
        if (h > 0 && (flags & (RoadFlag::side | 0x1000))) {
            // The hazard value is a position in sixteenths of the road width: edges 1500 and 3300
            // with h = 8 give x = 2400. It hits when x lies within the car's footprint, 30 to the
            // left of lateral and 70 to the right.
            const int x = left + h * (right - left) / 16;
            if (p.lateral - 30 <= x && x <= p.lateral + 70) {
                if (flags & RoadFlag::side) {
                    if (p.speed > 30)
                        crash("rock");
                } else {
                    if (p.speed > 50)
                        p.heading = W(p.heading + (x > p.lateral + 47 ? -40 : 40));
                    if (p.speed > 20)
                        SlowBy10();
                }
            }
        }
    }
    // A refused crash sets no flag, so an invulnerable car carries on into the later tests.
    if (p.endFlags & RaceEndMask)
        return;
    if (g2 && p.speed > 60 && (road_->flags[next] & (RoadFlag::narrowL | RoadFlag::narrowR))) {
        crash("narrowing over 60 mph");
        return;
    }

    // The footprint and the off-road sides of this tick, kept through a push back from a drop.
    const int lateral = p.lateral;
    const bool offLeft = lateral - 30 < left;
    const bool offRight = right < lateral + 70;
    p.offRoad = offLeft || offRight ? 1 : 0;

    // The strip's right wall: a bounce or a crash, and nothing else this tick. Away from the
    // wall the strip is tested like any other road.
    if (raceType_ == kSimGrudge && lateral + 70 >= right - 180) {
        if (p.speed < 40) {
            p.lateral = W(p.lateral - 200);
            p.heading = W(p.heading + 20);
            SlowBy10();
        } else {
            SetEndFlags(RaceEndFlags::Crashed);
        }
        return;
    }
    if (g2 &&
        (((leftObjects & 0x10) && lateral - 30 < 1950) || ((rightObjects & 0x10) && lateral + 70 > 2850))) {
        crash("rock pile");
        return;
    }
    if (!p.offRoad)
        return;

    // How far the footprint may pass an edge before it is a crash by itself. In game 2 with the
    // left edge at 1500, that is any lateral below 1380.
    const int margin = g2 ? 150 : 260;
    if (g2) {
        if (offLeft && road_->leftBank[seg] > 0 && lateral - 30 < left - 37) {
            crash("left barrier");
            return;
        }
        if (offRight && road_->rightBank[seg] > 0 && right + 75 < lateral + 70) {
            crash("right barrier");
            return;
        }
        if (offRight && (road_->rightObjects[next] & 0x8000)) {
            if (p.speed >= 40) {
                crash("right drop");
                return;
            }
            // The push changes p.lateral alone. The tests below use the copy taken earlier, so a
            // car already past the margin still crashes in this tick.
            p.lateral = W(p.lateral - 300);
            p.heading = W(p.heading + 30);
            SlowBy10();
        }
    }
    if (lateral - 30 < left - margin || right + margin < lateral + 70) {
        // The first side found with a bank below zero is kept; later ticks don't overwrite it.
        if (g2 && fallSide_ == 0) {
            if (offLeft && road_->leftBank[seg] < 0)
                fallSide_ = -1;
            else if (offRight && road_->rightBank[seg] < 0)
                fallSide_ = 1;
        }
        crash("off the road");
    } else if (offLeft && (leftObjects & 0x1010)) {
        crash("left roadside object");
    } else if (offRight && (rightObjects & 0x1010)) {
        crash("right roadside object");
    } else if (!g2 && (flags & RoadFlag::arch)) {
        crash("overhead arch");
    }
}

void RaceSim::CheckAqueduct() {
    CarState& p = player_;
    p.offRoad = 0;
    // The hit is consumed here, so one block is logged and flagged once.
    if (blockHit_) {
        blockHit_ = false;
        LogCrash("aqueduct block");
        SetEndFlags(RaceEndFlags::Crashed);
    }
    if (channel_ && !held_ && p.segment >= 0 && p.segment <= 370 &&
        HitsWallPanel(channel_->At(p.segment), p.lateral))
        SetEndFlags(RaceEndFlags::Crashed);
    // A running tumble plays one step per call and skips the slope logic. Its last step resets
    // both counters and then flags the crash.
    if (tumbleIndex_ < tumbleCount_) {
        const TumbleStep& step = tumble_[tumbleIndex_++];
        tumbleRoll_ = step.roll;
        tumbleBounce_ = step.bounce;
        p.lateral = W(p.lateral + step.lateral);
        p.heading = W(p.heading + step.heading);
        if (tumbleIndex_ >= tumbleCount_) {
            tumbleCount_ = tumbleIndex_ = 0;
            SetEndFlags(RaceEndFlags::Crashed);
        }
        return;
    }
    const int side = RimSide(p.lateral);
    if (side == 0) {
        const int slide = AqueductSlope(p.lateral).slide;
        if (slide != 0)
            p.lateral = W(p.lateral + slide);
    } else {
        // The tumble is just prepared here; its first step is applied on the next call, because
        // playback comes earlier in the method.
        tumbleCount_ = MakeTumble(side, p.speed, p.heading, tumble_, 10);
        tumbleIndex_ = 0;
    }
}

} // namespace vlrace
