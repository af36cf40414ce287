// The opponent's driver (lane, speed, giving up), the contact between the two cars, how the
// player sees the opponent, and the police of game 1's road race.
#include "race/RaceSim.h"

#include <algorithm>
#include <cstdlib>

namespace vlrace {

namespace {

int16_t W(int v) {
    return static_cast<int16_t>(v);
}

// A marker outside the real view numbers, which start at 0. StepOpponentView must handle it before
// comparing targets as numbers.
constexpr int kOutOfRangeAhead = -1;

// The opponent's view state toward which it steps this tick, from the distance e in eighths
// and the lateral gap.
int TargetView(int e, int gap, int current) {
    if (e >= 120)
        return kOutOfRangeAhead;
    // Farther ahead means a higher view, from 3 at e = 16 to 8 from e = 88 on.
    if (e >= 16)
        return std::min(8, (e + 8) / 16 + 2);
    if (e >= 9)
        return gap < -180 ? 1 : 3;
    // Roughly level. When the cars overlap sideways, a view from behind stays at 9 and any other
    // becomes 2, so the current view settles which side of the boundary is used.
    if (e >= -7) {
        if (std::abs(gap) < 180)
            return current >= 9 ? 9 : 2;
        return gap < 0 ? 0 : 2;
    }
    // Behind the player the number grows with distance: e = -8 gives 9, -16 gives 10 and -64 gives
    // 13, which lies past the last view, 12.
    return (16 - e) / 16 + 8;
}

} // namespace

// The order must match the decision numbers that OpponentSpeed stores. A number outside 0 to 5
// gives an empty string, not a null pointer.
const char* OpponentDecisionName(int decision) {
    static const char* const kNames[] = {"accelerating",          "holding level (player +16)",
                                         "clear ahead, cruising", "cop cap (player +32)",
                                         "in a curve, holding",   "braked for the curve"};
    return decision >= 0 && decision < 6 ? kNames[decision] : "";
}

CarProfile PoliceCarProfile() {
    CarProfile p = kDefaultCarProfile;
    p.carburettorClass = 2;
    p.gearboxClass = 3;
    p.engineClass = 2;
    p.manifoldClass = 4;
    p.tireClass = 2;
    return p;
}

// A manual gearbox shifts 100 rpm earlier per point of reaction, but not below 1500: a table value
// of 5500 with reaction 12 gives 4300. It reads the car tables, so it must run again after they
// are rebuilt.
void RaceSim::OpponentShiftRpm() {
    if (opponentTables_.automatic)
        opponentShiftRpm_ = opponentTables_.shiftRpm;
    else
        opponentShiftRpm_ =
            W(std::max(1500, opponentTables_.shiftRpm - std::clamp(opponentProfile_.reaction, 0, 40) * 100));
}

void RaceSim::ArmPolice() {
    if (raceType_ != kSimRoadGame1 || isKing_)
        return;
    // State 1 means armed and waiting; UpdateCop acts once the player reaches the trigger segment.
    if (policeRng_.Next(4) == 0) {
        police_.state = 1;
        police_.triggerSegment = 510 + policeRng_.Next(255);
    }
}

// Picks a target lateral from d, the opponent's lead in segments, then moves the car part of the
// way there. Bands that set no target keep the one from the last tick, as does the whole grudge
// race.
void RaceSim::OpponentSteer() {
    CarState& o = opponent_;
    const CarState& p = player_;
    const int d = o.segment - p.segment;

    int left = 1500, right = 3300;
    RoadEdges(RoadAt(road_->flags, o.segment + 4), left, right);
    const int centre = (left + right) / 2;
    // The bend is read ahead of the player, while the edges and the narrowing are read ahead of
    // the opponent.
    const int curveAhead = RoadAt(road_->curve, p.segment + 4);
    const int curveAfter = RoadAt(road_->curve, p.segment + 5);
    const bool straightAhead = curveAhead == curveAfter;
    const bool narrowAhead = (RoadAt(road_->flags, o.segment + 4) & 0xE0) != 0;
    int target = driver_.targetLateral;

    // A narrowing forces the centre. A bend picks the side and stores it in passLeft, and a
    // straight reuses the stored side. With edges 1500 and 3300 the lanes are 2200 and 2700.
    auto pickLane = [&] {
        if (narrowAhead)
            return centre;
        if (!straightAhead) {
            driver_.passLeft = curveAhead < curveAfter;
            return driver_.passLeft ? centre - 200 : centre + 300;
        }
        return driver_.passLeft ? centre - 200 : centre + 300;
    };

    if (raceType_ != kSimGrudge) {
        if (d >= 13) {
            // keeps its lane
        } else if (d >= 7) {
            driver_.blocking = 1;
            target = pickLane();
        } else if (d >= 3) {
            if (!straightAhead || narrowAhead) {
                // On a clear straight the opponent changes to the other lane once. The swap is
                // armed again when it falls more than five segments behind.
                target = pickLane();
            } else if (driver_.laneSwapPending) {
                target = centre + (driver_.passLeft ? 300 : -200);
                driver_.laneSwapPending = 0;
                driver_.passLeft = !driver_.passLeft;
            }
        } else if (d >= -3) {
            const int v = driver_.viewState;
            // Speeds are compared in steps, so a small difference within one step doesn't count as
            // faster.
            if (SpeedToStep(p.speed) < SpeedToStep(o.speed)) {
                if (v == 0 || v == 2) {
                    target = o.lateral < p.lateral ? p.lateral - 330 : p.lateral + 530;
                } else if (v >= 9) {
                    // Coming up from behind: past on a side with room, else it stays behind.
                    if (leftEdge_ + 480 < p.lateral - 330) {
                        driver_.passLeft = 1;
                        target = p.lateral - 330;
                        if (p.lateral - o.lateral < 280)
                            o.segment = std::max(0, p.segment - 1);
                    } else if (p.lateral + 430 < rightEdge_ - 30) {
                        driver_.passLeft = 0;
                        target = p.lateral + 630;
                        if (o.lateral - p.lateral < 580)
                            o.segment = std::max(0, p.segment - 2);
                    } else {
                        // With no room on either side the opponent is held two segments behind.
                        o.segment = std::max(0, p.segment - 2);
                    }
                }
            } else if (v == 0) {
                target = p.lateral - 330;
            }
        } else if (d >= -5) {
            driver_.blocking = 1;
            target = pickLane();
        } else {
            driver_.laneSwapPending = 1;
            target = centre;
        }
    }

    driver_.targetLateral = W(target);
    if (raceType_ == kSimAqueduct && channel_) {
        const AqueductSlopeRecord slope = AqueductSlope(o.lateral);
        o.lateral = W(o.lateral + AqueductSteer(o.lateral, target - o.lateral, o.segment, p.lateral,
                                                p.segment, slope.offsets, *channel_));
    } else {
        // Moves an eighth of the gap per tick: 2400 toward 2700 advances 37. Integer division
        // leaves a gap under 8 as it is.
        o.lateral = W(o.lateral + (target - o.lateral) / 8);
    }

    // With the finish at segment 1000 the limit is 800 * 3 / 4 + 200 = 800. Past it, a player more
    // than two segments ahead makes the opponent give up, unless it is a police car.
    if (police_.state < 2 && !driver_.gaveUp && p.segment > (finishSegment_ - 200) * 3 / 4 + 200 &&
        p.segment > o.segment + 2) {
        driver_.gaveUp = 1;
        o.endFlags |= RaceEndFlags::GaveUp;
    }
}

// Makes one speed decision per tick: brake for a curve, hold under a limit, or run the engine. The
// decision fields are reset first so that they describe this tick alone.
void RaceSim::OpponentSpeed() {
    CarState& o = opponent_;
    const CarState& p = player_;
    const int d = o.segment - p.segment;

    if (d >= 4 && rng_.Next(64) == 0) {
        o.rpm = W(std::max(1500, o.rpm - 300));
        // These ticks are counted down just where the engine would run, so a curve or a speed
        // limit postpones them.
        driver_.stallTicks = 2;
    }
    const bool straight = RoadAt(road_->curve, o.segment) == RoadAt(road_->curve, o.segment + 1);
    const int remembered = o.speed;
    driver_.decision = straight ? 0 : 4;
    driver_.accelerating = driver_.shifting = 0;
    driver_.easedTo = 0;

    if (!straight) {
        // One braking at the entry of a curve; then the speed is held through it.
        if (!driver_.inCurve) {
            driver_.inCurve = 1;
            // Aggression lowers the curve speed, by half as much when the opponent isn't ahead.
            // Performance 110 and aggression 40 give 70 in the lead and 90 otherwise.
            int a = std::clamp(opponentProfile_.aggression, 0, 120);
            const bool ahead = o.segment * 8 + o.eighth > p.segment * 8 + p.eighth;
            if (!ahead)
                a /= 2;
            const int v = opponentTables_.performance - a;
            if (v < o.speed) {
                SetOpponentSpeed(v);
                driver_.decision = 5;
                driver_.easedTo = W(v);
            }
        }
    } else {
        driver_.inCurve = 0;
        bool limited = false;
        // Lowers the speed but can't raise it. When it acts, the engine update below is skipped,
        // which would otherwise change the speed just set.
        auto limit = [&](int v, int decision) {
            if (v < o.speed) {
                SetOpponentSpeed(v);
                driver_.decision = static_cast<uint8_t>(decision);
                driver_.easedTo = W(v);
                limited = true;
            }
        };
        if (d < 13 || (raceType_ == kSimRoadGame1 && isKing_)) {
            // Near the player the cap is the higher of player speed plus 16 and cruise speed:
            // player 70 and cruise 80 give 86.
            if (d > -5 && d < 5)
                limit(std::max(p.speed + 16, static_cast<int>(driver_.cruiseSpeed)), 1);
        } else {
            limit(p.speed < 97 && !isKing_ ? driver_.cruiseSpeed : driver_.riskySpeed, 2);
        }
        if (!limited) {
            // A police car is held to 32 over the player, so at 60 it does at most 92. Below 51
            // this cap doesn't apply.
            if (police_.state >= 2 && p.speed >= 51 && o.speed > p.speed + 32) {
                SetOpponentSpeed(p.speed + 32);
                driver_.decision = 3;
                driver_.easedTo = W(p.speed + 32);
            } else {
                bool accelerate = !driver_.gaveUp;
                if (driver_.stallTicks > 0) {
                    accelerate = false;
                    --driver_.stallTicks;
                }
                // From gear 0 it shifts at once; later gears need the shift rpm and a higher gear
                // to go to.
                const bool shift =
                    accelerate &&
                    (o.gear == 0 || (o.gear < opponentTables_.gearCount && o.rpm >= opponentShiftRpm_));
                driver_.accelerating = accelerate;
                driver_.shifting = shift;
                UpdateEngine(o, opponentTables_, accelerate, false, shift);
            }
        }
    }

    // Past the finish the speed comes from the value at the start of the call, overriding the
    // decision above. It drops by 5 when the player is more than five segments behind, else by 10.
    if (o.segment >= finishSegment_)
        o.speed = W(std::max(0, remembered - (p.segment < o.segment - 5 ? 5 : 10)));
}

// Sets speed, gear and rpm together so that they agree. It takes the lowest gear within 5700 rpm:
// at speed 60, a ratio of 12000 gives 7200 and is passed over, while 8000 gives 4800 and fits. In
// top gear the rpm is clamped instead.
void RaceSim::SetOpponentSpeed(int speed) {
    CarState& o = opponent_;
    const int v = std::clamp(speed, 0, 130);
    const int top = std::clamp(opponentTables_.gearCount, 1, 4);
    int g = 1;
    while (g < top && opponentTables_.rpmPerMph[g] * v / 100 > 5700)
        ++g;
    o.gear = W(g);
    o.speed = W(v);
    o.rpm = W(std::clamp(opponentTables_.rpmPerMph[g] * v / 100, 1500, 5700));
}

// Moves the view at most one transition toward its target, so the picture passes through the views
// between. The hidden result keeps the old view and says the opponent is beyond the end of the
// range.
OpponentViewStep StepOpponentView(int v, int previous, int e, int gap) {
    int t = TargetView(e, gap, v);
    // A view behind the player facing an opponent far ahead (after a placement) walks back
    // through the views as if the opponent were just out of sight ahead.
    if (t == kOutOfRangeAhead && v >= 9)
        t = 8;

    if (t == v)
        return {v, false};
    if (t == kOutOfRangeAhead)
        return v == 8 ? OpponentViewStep{v, true} : OpponentViewStep{v + 1, false};
    if (t > 12)
        return v == 12 ? OpponentViewStep{v, true} : OpponentViewStep{v + 1, false};
    // A target equal to the view shown before is taken directly, without intermediate steps.
    if (t == previous)
        return {t, false};
    // Views ahead and behind meet at the low end, so a change between them first counts down. From
    // 5 toward 10 the path is 4, 3, 2, 1, 0, 9, 10.
    if ((v > 9 && t < 9) || (v >= 1 && v <= 8 && t >= 9))
        return {v - 1, false};
    if (v == 0)
        return {t < 9 ? 1 : 9, false};
    if (v == 9)
        return {t < 9 ? (gap < 0 ? 0 : 2) : 10, false};
    if (v == 1)
        return {t < 1 ? 0 : 3, false};
    if (v == 3 && t == 1)
        return {1, false};
    return {v + (t > v ? 1 : -1), false};
}

void RaceSim::UpdateOpponentView() {
    const CarState& o = opponent_;
    const CarState& p = player_;
    // Distance in eighths of a segment, positive when the opponent is ahead: two segments and
    // three eighths are 19.
    const int e = (o.segment * 8 + o.eighth) - (p.segment * 8 + p.eighth);
    const int gap = o.lateral - p.lateral;
    const int v = driver_.viewState;
    const OpponentViewStep step = StepOpponentView(v, driver_.previousViewState, e, gap);
    if (step.hidden) {
        // Out of sight: nothing else changes this tick.
        driver_.hiddenOutOfRange = 1;
        return;
    }
    const int next = step.view;
    driver_.hiddenOutOfRange = 0;
    // ResolveContact relies on close and rearEnding, so this must run before it for the flags to
    // match the current positions.
    driver_.close = next == 0 || (next == 2 && e <= 10);
    driver_.rearEnding =
        next == 2 && e <= 10 && std::abs(gap) < 180 && SpeedToStep(o.speed) < SpeedToStep(p.speed);
    driver_.previousViewState = W(v);
    driver_.viewState = W(next);
}

void RaceSim::ResolveContact() {
    CarState& p = player_;
    if (p.endFlags & RaceEndMask) {
        contactTicks_ = 0;
        return;
    }
    if (!driver_.close)
        return;
    // Running into a slower car ahead loses the race. Once the police have taken over the
    // opponent, this rule no longer applies.
    if (driver_.rearEnding && police_.state <= 1) {
        SetEndFlags(RaceEndFlags::Lost | RaceEndFlags::HitOpponent);
        return;
    }
    if (driver_.viewState != 0 || p.speedStep < 2) {
        contactTicks_ = 0;
        return;
    }
    // Counts ticks spent side by side; leaving that position or dropping below speed step 2 starts
    // it again.
    ++contactTicks_;
    if (p.steerInput < 0) {
        // Side by side, the player steers into the opponent, unless the road bends left and
        // the player is right of the centre (it is only following the road).
        const bool bendsLeft = RoadAt(road_->curve, p.segment + 1) > RoadAt(road_->curve, p.segment);
        const bool rightOfCentre = p.lateral > (leftEdge_ + rightEdge_) / 2;
        if (!(bendsLeft && rightOfCentre)) {
            bash_ = true;
            // The toggle makes every second push cost the opponent a segment, not each tick of
            // steering.
            contactPush_ ^= 1;
            if (contactPush_)
                opponent_.segment = std::max(0, opponent_.segment - 1);
        }
    } else if (driver_.blocking && contactTicks_ > 3 && police_.state < 2) {
        // From the fourth tick of contact a blocking opponent may shove the player. The roll's
        // range goes from 2 at aggression 0 to 32 at 120. Hit or miss, the count restarts, so the
        // next roll needs four more ticks.
        if (rng_.Next(std::clamp(opponentProfile_.aggression, 0, 120) / 4 + 2) == 0) {
            p.lateral = W(p.lateral + 300);
            if (p.speed > 20)
                throttleCut_ = 2;
            driver_.blocking = 0;
            p.heading = W(p.heading + (rng_.Next(2) == 0 ? -15 : 15));
            bash_ = true;
        }
        contactTicks_ = 0;
    }
}

// Takes at most one state change per call: 1 waits for the trigger, 2 chases without a siren, 3
// chases with it. State 0 has no case, so the police stay away.
void RaceSim::UpdateCop() {
    CarState& p = player_;
    const CarState& o = opponent_;
    switch (police_.state) {
    case 1:
        if (p.segment >= police_.triggerSegment) {
            // A lead under five segments at the trigger cancels the police rather than delaying
            // them.
            if (p.segment - o.segment < 5) {
                police_.state = 0;
            } else {
                police_.state = 2;
                SwapInPolice();
            }
        }
        break;
    case 2:
        if (p.segment <= o.segment + 15) {
            police_.state = 3;
            sirenOn_ = true;
        }
        break;
    case 3:
        // The police catch the player by getting at least three segments ahead, not by touching.
        if (o.segment - p.segment > 2) {
            bustedSpeed_ = p.speed;
            SetEndFlags(RaceEndFlags::Lost | RaceEndFlags::Busted);
            sirenOn_ = false;
        }
        break;
    default:
        break;
    }
}

// Turns the opponent into the police car where it is, keeping its position and speed. The tables
// are built first because the cruise speeds and the shift rpm come from them: performance 120
// gives 72 and 96. Giving up is cleared, as it would stop the car from accelerating.
void RaceSim::SwapInPolice() {
    opponentProfile_ = PoliceCarProfile();
    BuildCarTables(opponentProfile_, opponentTables_);
    driver_.cruiseSpeed = W(opponentTables_.performance * 60 / 100);
    driver_.riskySpeed = W(opponentTables_.performance * 80 / 100);
    driver_.stallTicks = 0;
    driver_.gaveUp = 0;
    opponent_.endFlags &= static_cast<uint16_t>(~RaceEndFlags::GaveUp);
    OpponentShiftRpm();
    copSwitch_ = true;
}

void RaceSim::CheckCopEnd() {
    if (police_.state < 2)
        return;
    CarState& p = player_;
    const bool playerOut = (p.endFlags & ~RaceEndFlags::TiresBlown) != 0;
    if (!playerOut && !(opponent_.endFlags & RaceEndFlags::Lost))
        return;
    // With the police out, any other end of the player's race also counts as busted, blown tires
    // alone excepted. If Busted is already set, the speed stored by UpdateCop is kept.
    if (playerOut && !(p.endFlags & RaceEndFlags::Busted)) {
        bustedSpeed_ = p.speed;
        p.endFlags |= RaceEndFlags::Busted;
    }
    sirenOn_ = false;
}

} // namespace vlrace
