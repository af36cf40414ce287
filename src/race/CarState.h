#pragma once
#include <cstdint>

namespace vlrace {

// The simulation's race types (not the game state's race kinds).
enum SimRaceType : int {
    kSimDrag = 0,
    kSimRoadGame1 = 1,
    kSimRoadGame2 = 2,
    kSimGrudge = 3,
    kSimAqueduct = 4,
};

namespace RaceEndFlags {
inline constexpr uint16_t Lost = 0x001;
inline constexpr uint16_t HitOpponent = 0x002;
inline constexpr uint16_t EngineBlown = 0x004;
inline constexpr uint16_t TiresBlown = 0x008;
inline constexpr uint16_t TransmissionDropped = 0x010;
inline constexpr uint16_t Crashed = 0x020;
inline constexpr uint16_t Busted = 0x040;
inline constexpr uint16_t JumpedStart = 0x080;
inline constexpr uint16_t LaneFoul = 0x100;
inline constexpr uint16_t GaveUp = 0x200;
} // namespace RaceEndFlags

// A car whose end flags hold any of these is out of the race.
inline constexpr uint16_t RaceEndMask = 0x1F6;

struct CarState {
    int16_t speed = 0; // mph
    int16_t rpm = 1500;
    int16_t gear = 0; // 0 neutral
    uint8_t driveEngaged = 0;
    int16_t steerInput = 0; // -24..24, negative left
    int16_t wheel = 0;
    int16_t heading = 0;
    int16_t elevation = 0;
    int16_t lateral = 2560;
    int32_t segment = 200;
    int16_t eighth = 0;
    int16_t speedStep = 0;
    uint16_t endFlags = 0;
    uint8_t offRoad = 0;
    int32_t ticks = 0;
    int32_t overRevTicks = 0;
    int32_t distance = 0;
    int32_t engineStress = 0;
    int32_t gearboxStress = 0;
};

// Eighths of a segment advanced per tick at a speed.
int SpeedToStep(int speed);

// The view's blend between two ticks; a jump of more than 256 eighths is left as it is.
CarState InterpolateCarState(const CarState& previous, const CarState& current, float t);

} // namespace vlrace
