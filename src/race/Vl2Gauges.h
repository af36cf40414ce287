#pragma once
// Game 2's tachometer and speedometer dials: each needle's tip walks a pixel path stored in
// the game's executable as the value grows. Two dials per dashboard variant.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vlrace {

class Vl2Gauges {
  public:
    struct Dial {
        int pivotX = 0;
        int pivotY = 0;
        int tipOffsetX = 0;
        int tipOffsetY = 0;
        int stepCount = 0;
        std::vector<uint8_t> path; // low 5 bits run length - 1, high 3 bits direction
    };
    struct Line {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        friend bool operator==(const Line&, const Line&) = default;
    };
    static constexpr int kDials = 6;

    // False, keeping the dials as they were and unloaded, when the file is short or a path
    // does not add up to its step count.
    bool Load(std::span<const unsigned char> exe);
    bool IsLoaded() const { return loaded_; }
    // The pivot and the tip for a value 0..130; all 0 while not loaded.
    Line NeedleAt(int dial, int value) const;
    const Dial& GetDial(int dial) const { return dials_[static_cast<std::size_t>(dial)]; }

  private:
    std::array<Dial, kDials> dials_{};
    bool loaded_ = false;
};

} // namespace vlrace
