/*
 * Keeps the pool of opponents to race: the car, paint and flags of each, his record and whether he
 * can still be met. Build comes first, since it copies the specs and capability bytes that later
 * rolls and ratings look up, and makes 21 entries in three weight tiers. PickOpponent then gives
 * out the index of an entry near the player's rating, and the methods for results and upgrades
 * change that entry by its index. Random choices draw from the game's shared engine, so they
 * repeat only with the same seed and the same order of calls.
 */
#include "game/RacerPool.h"

#include "data/DosArtMode.h"
#include "game/CarProfile.h"
#include "game/PartTables.h"
#include "race/CarScore.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <utility>

namespace {

int SpecWeightClass(const VlCarSpecEntry& spec) {
    return spec.raw[2];
}

// Heavier cars roll higher and so get decals, stripped bumpers and chopped roofs more often.
int Threshold(const VlCarSpecEntry& spec) {
    // Weight class 6 gives 6 / 2 + 1 = 4, so its decal roll succeeds 4 times in 20.
    return SpecWeightClass(spec) / 2 + 1;
}

} // namespace

int GetSpecRating(const VlCarSpecEntry& spec) {
    // Fields not set here keep the default profile's values. An entry's flags do not enter, so
    // upgrades leave its rating alone.
    CarProfile profile = kDefaultCarProfile;
    profile.carburettorClass = static_cast<int>(spec.PartBits6());
    profile.gearboxClass = static_cast<int>(spec.PartBits8());
    profile.engineClass = static_cast<int>(spec.PartBits0());
    profile.manifoldClass = static_cast<int>(spec.PartBits3());
    profile.tireClass = static_cast<int>(spec.PartBits10());
    profile.weightClass = SpecWeightClass(spec);
    return ComputeCarScore(profile);
}

RacerPool::RacerPool() = default;

std::uint8_t RacerPool::Capability(int spec) const {
    // A spec beyond the capability list gets 0, which rules out stripped bumpers and a chopped
    // roof.
    return spec >= 0 && spec < static_cast<int>(capabilities_.size()) ? capabilities_[spec] : 0;
}

bool RacerPool::Below(int n, int limit) {
    // True in limit of n cases: Below(25, 3) holds for the draws 0, 1 and 2.
    return std::uniform_int_distribution<int>(0, n - 1)(GetRandomEngine()) < limit;
}

std::uint8_t RacerPool::RollFlags(int spec) {
    const VlCarSpecEntry& s = specs_[spec];
    const int t = Threshold(s);
    const std::uint8_t c = Capability(spec);
    // Bits 0-1 mean stripped bumpers, bit 2 a chopped roof, bit 3 engine class 2, and the upper
    // four bits carry the decal roll.
    int flags = s.PartBits0() == 2 ? 8 : 0;
    if (Below(20, t))
        flags |= std::uniform_int_distribution<int>(0, 8)(GetRandomEngine()) << 4;
    // The capability is tested first, so a car without it uses up no draw; swapping the two tests
    // would shift later choices under a fixed seed.
    if ((c & 2) && Below(25, t))
        flags |= 3;
    if ((c & 1) && Below(30, t))
        flags |= 4;
    return static_cast<std::uint8_t>(flags);
}

std::uint8_t RacerPool::RollPaint() {
    if (DosArtChosen) {
        // The DOS colour set has fewer paints; the sixth comes up only half as often.
        for (;;) {
            const int paint = std::uniform_int_distribution<int>(0, 5)(GetRandomEngine());
            // A refused 5 starts over, so paint 5 ends up at 1 in 11 and each of the others at 2
            // in 11.
            if (paint != 5 || std::uniform_int_distribution<int>(0, 1)(GetRandomEngine()) == 1)
                return static_cast<std::uint8_t>(paint);
        }
    }
    return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 12)(GetRandomEngine()));
}

void RacerPool::Build(const std::vector<VlCarSpecEntry>& specs,
                      const std::vector<std::uint8_t>& capabilities) {
    specs_ = specs;
    capabilities_ = capabilities;
    entries_.clear();
    entries_.reserve(kEntries);

    // Weight classes 0-2, 3-5 and 6 upwards; specs without a model are left out.
    std::vector<int> tiers[3];
    for (int i = 0; i < static_cast<int>(specs_.size()); ++i)
        if (specs_[i].HasModel())
            tiers[std::min(2, SpecWeightClass(specs_[i]) / 3)].push_back(i);

    for (const std::vector<int>& tier : tiers) {
        std::vector<int> shuffled = tier;
        std::shuffle(shuffled.begin(), shuffled.end(), GetRandomEngine());
        for (int k = 0; k < 7; ++k) {
            RacerEntry entry;
            entry.driver = static_cast<std::int32_t>(entries_.size());
            // Shuffling first means a tier does not repeat a spec until it runs out; after that
            // spec 0 fills up the seven.
            entry.car_spec = k < static_cast<int>(shuffled.size()) ? shuffled[k] : 0;
            // With an empty spec list even 0 is invalid, and RollFlags would index past the end.
            if (ValidSpec(entry.car_spec))
                entry.flags = RollFlags(entry.car_spec);
            entry.paint = RollPaint();
            entries_.push_back(entry);
        }
    }
}

const VlCarSpecEntry* RacerPool::FindEntrySpec(int index) const {
    if (!ValidEntry(index) || !ValidSpec(entries_[index].car_spec))
        return nullptr;
    // Points into specs_, so do not keep it across a call to Build.
    return &specs_[entries_[index].car_spec];
}

int RacerPool::GetRating(int index) const {
    const VlCarSpecEntry* spec = FindEntrySpec(index);
    return spec ? GetSpecRating(*spec) : kNeutralRating;
}

int RacerPool::PickOpponent(int playerRating, int playerWeightClass, int lastChallenger) {
    std::vector<std::pair<int, int>> candidates;
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i)
        if (entries_[i].state != kRacerRetired)
            candidates.emplace_back(std::abs(playerRating - GetRating(i)), i);
    // Pairs sort by rating distance and then by index, so ties go to the lower index.
    std::sort(candidates.begin(), candidates.end());

    std::vector<int> list;
    for (std::size_t k = 0; k < candidates.size() && k < 9; ++k)
        list.push_back(candidates[k].second);

    // Badly matched candidates beyond the six closest make way for copies of the closest.
    std::size_t cursor = 0;
    // Works from the back: of nine candidates, slots 8, 7 and 6 are checked, and the first that is
    // two or more weight classes off takes a copy of list[0], the next of list[1]. Those then have
    // twice the chance. The cursor reaches 3 at most and so reads only the six closest.
    for (int k = static_cast<int>(list.size()) - 1; k >= 6; --k) {
        const VlCarSpecEntry* spec = FindEntrySpec(list[k]);
        if (spec && std::abs(SpecWeightClass(*spec) - playerWeightClass) >= 2)
            list[k] = list[cursor++];
    }

    // The last challenger comes back only when nobody else is left.
    if (lastChallenger >= 0 &&
        std::any_of(list.begin(), list.end(), [&](int i) { return i != lastChallenger; }))
        std::erase(list, lastChallenger);

    // Happens only when the pool is empty or everyone in it has retired.
    if (list.empty())
        return -1;
    const int chosen = list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(GetRandomEngine())];
    entries_[chosen].state = 1;
    return chosen;
}

void RacerPool::RollUpgrade(int index) {
    const VlCarSpecEntry* spec = FindEntrySpec(index);
    if (!spec)
        return;
    RacerEntry& entry = entries_[index];
    const int t = Threshold(*spec);
    const int r = entry.races;
    const int n = entry.flags >> 4;
    // Without a decal the chance starts after the sixth race, with one after the eleventh. The
    // roll can also give 0, which takes the decal off.
    if (((n == 0 && r > 5) || (n != 0 && r > 10)) && Below(20, t))
        entry.flags = static_cast<std::uint8_t>((std::uniform_int_distribution<int>(0, 8)(GetRandomEngine()) << 4) |
                                                (entry.flags & 15));
    const std::uint8_t c = Capability(entry.car_spec);
    // From the ninth race on. Bits are only added here, so a stripped or chopped car stays that
    // way.
    if (r > 8 && (c & 2) && Below(25, t))
        entry.flags |= 3;
    if (r > 8 && (c & 1) && Below(30, t))
        entry.flags |= 4;
}

int RacerPool::CountActive() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const RacerEntry& e) { return e.state != kRacerRetired; }));
}

void RacerPool::RecordRace(int index, bool opponentWon) {
    if (!ValidEntry(index))
        return;
    RacerEntry& entry = entries_[index];
    // Both counts stop at 255.
    if (entry.races < 255)
        ++entry.races;
    if (opponentWon && entry.wins < 255)
        ++entry.wins;
}

void RacerPool::OnPlayerWon(int index, bool pinkSlip) {
    if (!ValidEntry(index))
        return;
    RacerEntry& entry = entries_[index];
    if (!pinkSlip) {
        entry.state = 0;
        return;
    }
    // The flag is set with his replacement car below, so losing that one retires him for good.
    if (entry.recarred) {
        entry.state = kRacerRetired;
        return;
    }
    // He lost his car: he comes back once in a lesser one, if there is one.
    std::vector<int> lesser;
    if (const VlCarSpecEntry* current = FindEntrySpec(index)) {
        // Only a strictly lower weight class counts as lesser, so the owner of a lightest car
        // retires at once.
        const int weight = SpecWeightClass(*current);
        for (int i = 0; i < static_cast<int>(specs_.size()); ++i)
            if (specs_[i].HasModel() && SpecWeightClass(specs_[i]) < weight)
                lesser.push_back(i);
    }
    if (lesser.empty()) {
        entry.state = kRacerRetired;
        return;
    }
    entry.car_spec = lesser[std::uniform_int_distribution<std::size_t>(0, lesser.size() - 1)(GetRandomEngine())];
    // Must follow the change of car, since the roll reads the new spec and its capabilities.
    entry.flags = RollFlags(entry.car_spec);
    entry.paint = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 12)(GetRandomEngine()));
    // A clean record makes the new car wait for its upgrades again.
    entry.races = 0;
    entry.wins = 0;
    entry.recarred = 1;
    entry.state = 0;
}

void RacerPool::OnPlayerLost(int index) {
    if (ValidEntry(index))
        entries_[index].state = 0;
}

int RacerPool::GetStanding(int index) const {
    if (!ValidEntry(index))
        return 0;
    // Wins minus losses, the losses being races minus wins: 7 wins in 10 races give 4.
    return 2 * entries_[index].wins - entries_[index].races;
}

void RacerPool::SetEntrySpec(int index, int spec) {
    // The spec is stored unchecked, as FindEntrySpec tests it on use; flags and paint stay those
    // of the old car.
    if (ValidEntry(index))
        entries_[index].car_spec = spec;
}

bool RacerPool::IsRetired(int index) const {
    // An index outside the pool counts as retired.
    return !ValidEntry(index) || entries_[index].state == kRacerRetired;
}
