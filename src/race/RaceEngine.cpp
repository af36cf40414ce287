/*
 * Advances one car's engine, gearbox and speed by one tick. Gear, speed and rpm are worked on as
 * local copies and written back at the end: throttle moves the rpm first, wear and over-revving
 * are judged on it, a gear change then resets it, and last the road speed follows from rpm and
 * gear. Player and opponent share the code. A failure sets an end flag but does not cut the tick
 * short.
 */
#include "race/RaceSim.h"

#include <algorithm>

namespace vlrace {

void RaceSim::UpdateEngine(CarState& car, const CarTables& tables, bool throttle, bool brake, bool shift) {
    // Identity is by address, so a copy of the player's car would be given the opponent's profile.
    const bool isPlayer = &car == &player_;
    const CarProfile& profile = isPlayer ? playerProfile_ : opponentProfile_;
    auto fail = [&](uint16_t bits) {
        if (isPlayer)
            SetEndFlags(bits);
        else
            car.endFlags |= bits;
    };
    // The per-gear tables hold neutral and four forward gears.
    const int gearCount = std::clamp<int>(tables.gearCount, 0, 4);
    int gear = std::clamp<int>(car.gear, 0, gearCount);
    int speed = car.speed;
    int rpm = car.rpm;

    const GearBand* bands = tables.gears[gear];
    const int band = rpm <= bands[0].rpm ? 0 : (rpm <= bands[1].rpm ? 1 : 2);
    const int rise = bands[band].rise;
    const int fall = bands[band].fall;

    // Past the finish the inputs are overridden and the car slows hard: 100 drops to 85 here, then
    // to 78 in the brake step below.
    if (car.segment > finishSegment_) {
        throttle = false;
        brake = true;
        if (speed > 15)
            speed -= 15;
    }
    if (throttle)
        rpm += rise;
    else if (rpm > 1500)
        rpm = std::max(1500, rpm - fall);
    if (tables.automatic)
        rpm = std::min(rpm, 5690);
    const bool over = rpm > 5700;
    rpm = std::min(rpm, 5700);

    if (throttle && over) {
        ++car.overRevTicks;
        // The allowance shrinks from 15 ticks to 5 as wear goes from 0 to 10000. At 5000 it is 10,
        // and the eleventh over-rev tick blows the engine. The automatic's cap of 5690 keeps it
        // out of this branch.
        const int wear = std::clamp(car.engineStress + profile.engineWear, 0, 10000);
        if (car.overRevTicks > std::max(1, 15 - wear / 1000))
            fail(RaceEndFlags::EngineBlown);
    } else if (rpm < 5700) {
        car.overRevTicks = 0;
    }

    if (rpm > 5000) {
        ++car.engineStress;
        ++car.gearboxStress;
    }
    if ((car.ticks + 1) % 16 == 0)
        ++car.engineStress;
    if (car.engineStress + profile.engineWear > 9899)
        fail(RaceEndFlags::EngineBlown);

    int dir = 0;
    if (shift) {
        if (throttle && gear < gearCount)
            dir = 1;
        else if (!throttle && gear >= 1)
            dir = -1;
    } else if (tables.automatic && throttle && (car.driveEngaged || !isPlayer) &&
               (gear == 0 || (rpm >= tables.shiftRpm && gear < gearCount))) {
        dir = 1;
    }
    if (dir != 0) {
        car.gearboxStress += rpm < 5001 ? 3 : 15;
        const int stress = car.gearboxStress + profile.gearboxWear;
        bool risky = false;
        // The stress compared here already includes this shift's own 15 points; at 5000 the figure
        // set against the draw is 149.
        if (!tables.automatic && dir > 0 && rpm > 5000)
            risky = stress / 100 + 99 >= rng_.Next(3277);
        if (stress > 9899 || risky)
            fail(RaceEndFlags::TransmissionDropped);
        gear = dir < 0 ? std::max(0, gear - 1) : std::min(gearCount, gear + 1);
        if (gear > 0)
            rpm = std::min(5700, std::max(1505, speed * tables.rpmPerMph[gear] / 100));
    }

    if (isPlayer && tables.automatic) {
        // This toggle comes after the gear change. Shifting with throttle from neutral has already
        // reached gear 1, so drive stays engaged; without throttle the gear is still 0 and drive
        // is cleared again.
        if (shift)
            car.driveEngaged ^= 1;
        if (gear == 0 || (speed < 5 && !throttle))
            car.driveEngaged = 0;
        if (!car.driveEngaged)
            gear = 0;
    }

    const int f = std::max(1, static_cast<int>(tables.rpmPerMph[std::max(gear, 1)]));
    // Here speed leads and rpm follows, the reverse of the in-gear branch: 60 loses 60 / 16 + 2 =
    // 5. Without the new rpm, the next tick off the brake would work out the speed from the old
    // revs and jump back up.
    if (brake || (car.offRoad && speed >= 9)) {
        speed = std::max(0, speed - (speed / 16 + 2));
        rpm = std::max(1500, speed * f / 100);
    } else if (gear == 0) {
        if (speed > 0) {
            --speed;
            rpm = speed * 30 + 1500;
        }
    } else {
        speed = rpm * 100 / std::max(1, static_cast<int>(tables.rpmPerMph[gear]));
    }
    speed = std::clamp(speed, 0, 130);
    car.speed = static_cast<int16_t>(speed);
    car.rpm = static_cast<int16_t>(rpm);
    car.gear = static_cast<int16_t>(gear);
    car.distance += speed;
    ++car.ticks;
}

} // namespace vlrace
