#pragma once

#include <cstdint>

// What the race simulation and the car score know of a car: part classes, wear, weight,
// tune and body state, and the driver. Built fresh from a Car each time it is needed.
struct CarProfile {
  int carburettorClass = 0;
  int gearboxClass = 2;
  int engineClass = 2;
  int manifoldClass = 0;
  int tireClass = 0;
  int weightClass = 4;
  int tuneOffset = 0;
  int game2Tune = 0;
  int carburettorWear = 0;
  int engineWear = 0;
  int gearboxWear = 0;
  int tireWear = 0;
  std::uint8_t roofChopped = 0;
  std::uint8_t bumpersStrippedA = 0;
  std::uint8_t bumpersStrippedB = 0;
  int exhaustKind = 0;
  int mufflerKind = 0;
  int mufflerRemoved = 0;
  int differentialKind = 1;
  int driverRating = 130;
  int aggression = 8;
  int reaction = 10;

  bool operator==(const CarProfile&) const = default;
};

// The template every profile starts from (also the police car's starting point).
inline constexpr CarProfile kDefaultCarProfile{};
