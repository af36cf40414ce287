#pragma once
#include <cstdint>

namespace vlrace {

// The race engine's seeded linear congruential generator. Copies are independent streams.
class Rng {
  public:
    void Seed(uint32_t value) { state_ = value == 0 ? 1u : value; }

    // Advances the state even when n <= 0, which returns 0.
    int Next(int n) {
        state_ = state_ * 1664525u + 1013904223u;
        if (n <= 0)
            return 0;
        return static_cast<int>((state_ >> 16) % static_cast<uint32_t>(n));
    }

    uint32_t State() const { return state_; }

  private:
    uint32_t state_ = 1;
};

} // namespace vlrace
