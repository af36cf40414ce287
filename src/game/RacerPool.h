#pragma once
// The 21 opponents the diner sends to the player: three tiers of seven drivers, each with
// a car spec of the merged car tables, a paint, car flags and a record of races against
// the player.
#include "data/GameRecords.h"

#include <cstdint>
#include <vector>

struct RacerEntry {
    std::int32_t driver = 0;   // index into the roster's driver tables; the entry's own index
    std::int32_t car_spec = 0; // index into the pool's car specs
    std::uint8_t state = 0;    // 0 available, 1 picked, 255 retired
    std::uint8_t paint = 0;
    std::uint8_t flags = 0;    // the car flag byte: bumpers, roof, engine class 2, decal tier
    std::uint8_t recarred = 0; // already given a lesser car once
    std::uint8_t races = 0;    // stake races against the player, stops at 255
    std::uint8_t wins = 0;     // of those, races the driver won, stops at 255

    friend bool operator==(const RacerEntry&, const RacerEntry&) = default;
};

inline constexpr std::uint8_t kRacerRetired = 255;

// The rating of a car spec: the car score of its part classes and weight.
int GetSpecRating(const VlCarSpecEntry& spec);

class RacerPool {
  public:
    static constexpr int kEntries = 21;
    static constexpr int kNeutralRating = 70;

    RacerPool();

    // Builds the 21 entries from the merged car specs; `capabilities` holds per car spec bit 0
    // (the model has a chopped-roof picture) and bit 1 (it has bumper patches).
    void Build(const std::vector<VlCarSpecEntry>& specs, const std::vector<std::uint8_t>& capabilities);

    int GetRating(int index) const;
    // Chooses an available entry whose car rates near the player's and marks it picked;
    // -1 when none is left.
    int PickOpponent(int playerRating, int playerWeightClass, int lastChallenger);
    // Before a race: a driver who keeps racing may dress up his car.
    void RollUpgrade(int index);
    int CountActive() const;
    void RecordRace(int index, bool opponentWon);
    void OnPlayerWon(int index, bool pinkSlip);
    void OnPlayerLost(int index);
    // 2 x wins - races; 0 for an unknown entry.
    int GetStanding(int index) const;
    void SetEntrySpec(int index, int spec);
    bool IsRetired(int index) const;

    std::vector<RacerEntry>& GetEntries() { return entries_; }
    const std::vector<RacerEntry>& GetEntries() const { return entries_; }
    const std::vector<VlCarSpecEntry>& GetCarSpecs() const { return specs_; }
    bool Empty() const { return entries_.empty(); }

    // The car spec of an entry, null for an unknown entry or spec index.
    const VlCarSpecEntry* FindEntrySpec(int index) const;

  private:
    bool ValidEntry(int index) const { return index >= 0 && index < static_cast<int>(entries_.size()); }
    bool ValidSpec(int spec) const { return spec >= 0 && spec < static_cast<int>(specs_.size()); }
    std::uint8_t Capability(int spec) const;
    // Whether a draw below `n` comes out below `limit`.
    bool Below(int n, int limit);
    std::uint8_t RollFlags(int spec);
    std::uint8_t RollPaint();

    std::vector<RacerEntry> entries_;
    std::vector<VlCarSpecEntry> specs_;
    std::vector<std::uint8_t> capabilities_;
};
