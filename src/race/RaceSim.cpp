/*
 * Advances the race by one fixed tick per Step call. Init has to supply a road first, since Step
 * returns at once without one; it also builds both cars' tables and starts the countdown, state 0.
 * State 1 is the race and state 2 its end, where Step does nothing. In a racing tick the controls
 * change speed and heading, MoveCar turns speed into distance, and the later checks read the new
 * position and set the end flags that close the race.
 */
#include "race/RaceSim.h"

#include "race/RaceHelpers.h"
#include "race/RaceSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vlrace {

namespace {

struct RaceCourse {
    int start, finish;
};

RaceCourse CourseOf(int raceType) {
    switch (raceType) {
    case kSimDrag:
        return {200, 380};
    case kSimRoadGame2:
        return {370, 960};
    case kSimGrudge:
        return {9, 89};
    case kSimAqueduct:
        return {9, 343};
    default:
        return {200, 1020};
    }
}

int16_t W(int v) {
    return static_cast<int16_t>(v);
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Adding 25 rounds to the nearest tick: a time of 5 gives 100 / 50 = 2, and 100 gives 30.
int TicksFromTime(int time) {
    return (time * 15 + 25) / 50;
}

} // namespace

// Gives eighths of a segment per tick. The ranges join without a jump: 97 gives 7, 98 gives 8, 129
// gives 15 and 130 gives 16. Any speed above 0 moves the car at least one eighth.
int SpeedToStep(int speed) {
    if (speed <= 0)
        return 0;
    if (speed >= 130)
        return 16;
    if (speed >= 98)
        return (speed - 98) / 4 + 8;
    return speed / 14 + 1;
}

CarState InterpolateCarState(const CarState& previous, const CarState& current, float t) {
    const int p = previous.segment * 8 + previous.eighth;
    const int c = current.segment * 8 + current.eighth;
    // More than 32 segments apart counts as a jump, not motion, so nothing is blended.
    if (std::abs(c - p) > 256)
        return current;
    CarState out = current;
    // Blending one count of eighths carries the car smoothly over a segment border: halfway from
    // segment 10, eighth 6 (86) to segment 11, eighth 2 (90) is 88, which is segment 11, eighth 0.
    const int pos = p + static_cast<int>(std::lround((c - p) * t));
    out.segment = pos / 8;
    out.eighth = W(pos % 8);
    auto blend = [t](int a, int b) { return W(a + static_cast<int>(std::lround(t * (b - a)))); };
    out.lateral = blend(previous.lateral, current.lateral);
    out.heading = blend(previous.heading, current.heading);
    out.elevation = blend(previous.elevation, current.elevation);
    return out;
}

RaceSim::RaceSim() {
    const RaceCourse course = CourseOf(raceType_);
    startSegment_ = course.start;
    finishSegment_ = course.finish;
    rng_.Seed(625341585u);
}

// Clamping lets callers look past the end of the road, such as four segments ahead; they get the
// nearest entry.
int RaceSim::RoadAt(const RoadArray& a, int segment) const {
    return a[static_cast<std::size_t>(std::clamp(segment, 0, kRoadSegments - 1))];
}

// Resets the race but leaves the channel and the invulnerable switch as they were. The tables must
// be built before the opponent's speeds are derived from them.
void RaceSim::Init(const RoadArrays* road, int simRaceType, const CarProfile& player,
                   const CarProfile& opponent, uint32_t seed, bool isKing) {
    road_ = road;
    isKing_ = isKing;
    raceType_ = simRaceType;
    const RaceCourse course = CourseOf(simRaceType);
    startSegment_ = course.start;
    finishSegment_ = course.finish;

    fallSide_ = 0;
    tumbleCount_ = tumbleIndex_ = 0;
    tumbleRoll_ = tumbleBounce_ = 0;
    held_ = false;
    checkToggle_ = false;
    blockHit_ = false;

    playerProfile_ = player;
    opponentProfile_ = opponent;
    rng_.Seed(seed);
    BuildCarTables(playerProfile_, playerTables_);
    BuildCarTables(opponentProfile_, opponentTables_);

    for (CarState* car : {&player_, &opponent_}) {
        *car = CarState{};
        car->lateral = 0;
        car->segment = startSegment_;
    }
    contactTicks_ = contactPush_ = 0;
    throttleCut_ = 0;
    bash_ = copSwitch_ = false;
    finished_ = playerWon_ = 0;

    int left = 1500, right = 3300;
    if (road_)
        RoadEdges(road_->flags[200], left, right);
    player_.lateral = 2560;
    opponent_.lateral = W((left + right) / 2 - 200);

    driver_ = OpponentDriver{};
    OpponentShiftRpm();
    driver_.cruiseSpeed = W(opponentTables_.performance * 70 / 100);
    driver_.riskySpeed = W(opponentTables_.performance * 80 / 100);
    driver_.targetLateral = opponent_.lateral;

    state_ = 0;
    // At 12 ticks per second this is 26 to 50 ticks; scaling by the race speed keeps the wait in
    // seconds about the same.
    countdown_ = std::max(1, (rng_.Next(103) + 110) * GetRaceSpeed() / 50);
    opponentDelay_ = 0;

    police_ = PoliceState{};
    sirenOn_ = false;
    bustedSpeed_ = 0;
    policeRng_.Seed(seed ^ 0x5A17C09u);
    ArmPolice();

    tireBreakdownSegment_ = 0;
    // Below 8000 the tires never fail, and above 9500 they always get a breakdown segment;
    // between, the draw decides. With the finish at 1020, v is 410 and the segment falls in
    // 610..814. Zero means no breakdown.
    if (playerProfile_.tireWear > 7999) {
        Rng tires;
        tires.Seed(seed ^ 0x71235u);
        if (playerProfile_.tireWear + tires.Next(2000) > 9500) {
            const int v = (finishSegment_ - 200) / 2;
            tireBreakdownSegment_ = v + 200 + tires.Next(std::max(1, v / 2));
        }
    }

    if (road_) {
        player_.elevation = W(RoadAt(road_->elevation, player_.segment));
        int l = 1500, r = 3300;
        RoadEdges(RoadAt(road_->flags, player_.segment), l, r);
        leftEdge_ = W(l), rightEdge_ = W(r);
        RoadEdges(RoadAt(road_->flags, player_.segment + 4), l, r);
        leftEdgeAhead_ = W(l), rightEdgeAhead_ = W(r);
    }
}

void RaceSim::Step(int inputBits, float steerAmount) {
    if (!road_ || state_ == 2)
        return;
    if (state_ == 0) {
        if (!(player_.endFlags & RaceEndMask)) {
            UpdatePlayerEngine(inputBits);
            Steer(inputBits, steerAmount);
            MoveCar(player_, true);
            // Revving is allowed during the countdown, rolling is not: any speed at all ends the
            // race as a false start.
            if (player_.speed > 0 || player_.segment > startSegment_) {
                player_.endFlags |= RaceEndFlags::JumpedStart;
                state_ = 2;
                return;
            }
        }
        if (countdown_ > 0 && --countdown_ == 0)
            state_ = 1;
        if (opponentDelay_ < 0 && countdown_ <= -opponentDelay_) {
            OpponentSteer();
            OpponentSpeed();
            MoveCar(opponent_, false);
        }
        return;
    }

    if (!(player_.endFlags & RaceEndMask)) {
        UpdatePlayerEngine(inputBits);
        Steer(inputBits, steerAmount);
    }
    if (opponentDelay_ < 1) {
        OpponentSteer();
        OpponentSpeed();
    } else {
        --opponentDelay_;
    }
    UpdateCop();
    MoveCar(player_, true);
    if (opponentDelay_ < 1)
        MoveCar(opponent_, false);
    // Set before Drift, so blown tires pull the car in this same tick.
    if (tireBreakdownSegment_ != 0 && player_.segment > tireBreakdownSegment_)
        player_.endFlags |= RaceEndFlags::TiresBlown;
    Drift();
    if (raceType_ == kSimRoadGame2)
        player_.lateral = W(std::clamp<int>(player_.lateral, leftEdge_ - 150, rightEdge_ + 150));
    UpdateEdges();
    CheckHazards();
    // With edges at 1500 and 3300 a lateral of 2549 is a foul, while the starting 2560 is not.
    if (raceType_ == kSimGrudge && player_.segment < finishSegment_ &&
        player_.lateral <= (leftEdge_ + rightEdge_) / 2 + 149)
        player_.endFlags |= RaceEndFlags::LaneFoul;
    if (player_.segment < finishSegment_ && raceType_ != kSimGrudge)
        ResolveContact();
    CheckFinish();
    CheckCopEnd();
    UpdateOpponentView();
    if (player_.endFlags & RaceEndMask)
        state_ = 2;
}

void RaceSim::UpdatePlayerEngine(int inputBits) {
    bool throttle = (inputBits & RaceInputBit::Throttle) != 0;
    // The cut takes away only the throttle; brake and shift still work while it runs down.
    if (throttleCut_ > 0) {
        --throttleCut_;
        throttle = false;
    }
    UpdateEngine(player_, playerTables_, throttle, (inputBits & RaceInputBit::Brake) != 0,
                 (inputBits & RaceInputBit::Shift) != 0);
}

void RaceSim::Steer(int inputBits, float steerAmount) {
    CarState& p = player_;
    const bool left = inputBits & RaceInputBit::Left;
    const bool right = inputBits & RaceInputBit::Right;
    int dir = left == right ? 0 : (left ? -1 : 1);
    if (p.segment > finishSegment_)
        dir = 0;
    const float amount = std::isnan(steerAmount) ? 0.0f : std::clamp(steerAmount, 0.0f, 1.0f);
    const int limit = std::clamp(static_cast<int>(std::lround(amount * 24.0f)), 0, 24);

    // Reversing direction first drops the input to 0; it builds up the other way from the next
    // tick.
    if (dir == 0 || (p.steerInput != 0 && Sign(p.steerInput) != dir)) {
        p.steerInput = 0;
    } else {
        if (Sign(p.wheel) == dir && std::abs(p.steerInput) < std::abs(p.wheel))
            p.steerInput = p.wheel;
        int v = p.steerInput + 2 * dir;
        // When a weaker steerAmount lowers the limit, the input eases back by 2 a tick: 20 with a
        // limit of 10 goes to 18, not straight to 10.
        if (std::abs(v) > limit)
            v = Sign(p.steerInput) * std::max(limit, std::abs(p.steerInput) - 2);
        p.steerInput = p.wheel = W(std::clamp(v, -24, 24));
    }
    // The wheel springs back every tick, even while steering, but steerInput keeps its value. Left
    // alone, a wheel at 24 goes to 17, then 12.
    const int back = std::abs(p.wheel) / 4 + 1;
    if (p.wheel > 0)
        p.wheel = W(std::max(0, p.wheel - back));
    else if (p.wheel < 0)
        p.wheel = W(std::min(0, p.wheel + back));

    if (p.steerInput != 0 && p.speed != 0 &&
        std::abs(p.heading - p.steerInput - RoadAt(road_->curve, p.segment)) < 200)
        p.heading = W(p.heading - ((p.steerInput >> 1) + 1));
}

// A heading below the road's direction moves the car right: a difference of -20 with drift
// constant and step adding up to 12 raises lateral by 60. Blown tires ignore the heading and pull
// right by 25 a tick.
void RaceSim::Drift() {
    CarState& p = player_;
    if (p.endFlags & RaceEndFlags::TiresBlown) {
        p.lateral = W(p.lateral + 25);
        return;
    }
    const int diff = p.heading - RoadAt(road_->curve, p.segment);
    p.lateral = W(p.lateral - diff * (playerTables_.driftConstant + p.speedStep) / 4);
}

void RaceSim::MoveCar(CarState& car, bool isPlayer) {
    const int before = car.segment;
    car.speedStep = W(SpeedToStep(car.speed));
    if (isPlayer && raceType_ == kSimAqueduct && channel_) {
        held_ = false;
        // A held tick clears the toggle, so the next tick moves without the obstacle test.
        // Otherwise the car would be held again at the same spot for as long as the obstacle
        // matched.
        if (!checkToggle_) {
            checkToggle_ = true;
        } else {
            const int ahead = car.segment + 2;
            const int flags = channel_->At(ahead);
            if (car.eighth + car.speedStep > 7 && ahead <= 370 && IsCrashRoadFlag(flags) &&
                HitsObstacle(flags, car.lateral)) {
                car.eighth = 7;
                car.speedStep = 0;
                checkToggle_ = false;
                held_ = true;
            }
        }
    }
    car.eighth = W(car.eighth + car.speedStep);
    if (car.eighth > 7) {
        // A step of 16 from eighth 7 makes 23, which is two segments on and eighth 7 again.
        car.segment += car.eighth / 8;
        car.eighth = W(car.eighth % 8);
    }
    if (car.segment != before) {
        car.elevation = W(RoadAt(road_->elevation, car.segment));
        if (isPlayer && car.segment > finishSegment_)
            PlaceAfterFinish();
    }
}

// Runs on each new segment past the finish and guides the player into the lane away from the
// opponent. With a target of 2560, a lateral of 2000 becomes 2460 first and 2560 on the next call.
void RaceSim::PlaceAfterFinish() {
    CarState& p = player_;
    const int target = opponent_.lateral > 2400 ? 2080 : 2560;
    if (std::abs(p.lateral - target) <= 100)
        p.lateral = W(target);
    else
        p.lateral = W(p.lateral > target ? target + 100 : target - 100);
    const int curve = RoadAt(road_->curve, p.segment);
    if (p.heading != curve) {
        p.wheel = W(std::clamp((p.heading - curve) * 2, -24, 24));
        p.heading = W(curve);
    }
}

// The first car at the finish fixes the result once, and a tie goes to the player. The Lost flag
// waits until the player has stopped, and it is set on the loser's own record.
void RaceSim::CheckFinish() {
    if (!finished_ && (player_.segment >= finishSegment_ || opponent_.segment >= finishSegment_)) {
        const int playerPos = player_.segment * 8 + player_.eighth;
        const int opponentPos = opponent_.segment * 8 + opponent_.eighth;
        playerWon_ = opponentPos - playerPos <= 0 ? 1 : 0;
        finished_ = 1;
    }
    if (finished_ && player_.speed <= 0)
        (playerWon_ ? opponent_ : player_).endFlags |= RaceEndFlags::Lost;
}

void RaceSim::UpdateEdges() {
    int l = 1500, r = 3300, la = 1500, ra = 3300;
    const int here = RoadAt(road_->flags, player_.segment);
    const int ahead = RoadAt(road_->flags, player_.segment + 4);
    if (raceType_ == kSimRoadGame2) {
        RoadEdgesGame2(here, 0, l, r);
        RoadEdgesGame2(ahead, 0, la, ra);
    } else {
        RoadEdges(here, l, r);
        RoadEdges(ahead, la, ra);
    }
    leftEdge_ = W(l), rightEdge_ = W(r), leftEdgeAhead_ = W(la), rightEdgeAhead_ = W(ra);
}

void RaceSim::StartCruiseAt(int segment) {
    player_.segment = opponent_.segment = segment;
    player_.eighth = opponent_.eighth = 0;
    state_ = 1;
    countdown_ = 0;
}

// A negative delay lets the opponent go first. Times of 100 and 50 give a countdown of 30 and a
// delay of -15, so the opponent drives once 15 ticks remain.
void RaceSim::SetStartTimes(int playerTime, int opponentTime) {
    countdown_ = std::max(1, TicksFromTime(playerTime));
    opponentDelay_ = TicksFromTime(opponentTime) - TicksFromTime(playerTime);
}

// Reading clears the mark, so one bash is reported once.
bool RaceSim::TakeBash() {
    const bool was = bash_;
    bash_ = false;
    return was;
}

bool RaceSim::TakeCopSwitch() {
    const bool was = copSwitch_;
    copSwitch_ = false;
    return was;
}

// Sets the player down at a standstill and lets the finish be decided again by clearing both Lost
// flags and the latch. Other end flags stay, so one in RaceEndMask still closes the race on the
// next Step.
void RaceSim::PlacePlayer(int segment, int eighth, int heading, int lateral, int elevation) {
    CarState& p = player_;
    p.segment = std::clamp(segment, 0, kRoadSegments - 1);
    p.eighth = W(std::clamp(eighth, 0, 7));
    p.heading = W(heading);
    p.lateral = W(lateral);
    p.elevation = W(elevation);
    p.speed = 0;
    p.rpm = 1500;
    p.speedStep = 0;
    p.offRoad = 0;
    p.endFlags &= static_cast<uint16_t>(~RaceEndFlags::Lost);
    opponent_.endFlags &= static_cast<uint16_t>(~RaceEndFlags::Lost);
    finished_ = 0;
    state_ = 1;
    if (road_)
        UpdateEdges();
}

void RaceSim::PlaceOpponent(int segment, int lateral) {
    opponent_.segment = std::clamp(segment, 0, kRoadSegments - 1);
    opponent_.lateral = W(lateral);
}

int RaceSim::BustedFine() const {
    if (!IsBusted())
        return 0;
    if (bustedSpeed_ <= 50)
        return 20;
    if (bustedSpeed_ <= 80)
        return 50;
    return 75;
}

// Steer has already let the wheel spring back, so 12 here means it was turned to at least 17 in
// that tick.
bool RaceSim::IsSkidding() const {
    return std::abs(player_.wheel) >= 12 && player_.speed > 20;
}

} // namespace vlrace
