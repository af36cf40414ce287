/*
 * Keeps one program-wide copy of the bet tables and turns a BetContext into a yes or no.
 * LoadBetTables fills that copy, State::GetBetContext gathers the facts, and OpponentAcceptsBet
 * looks them up. Until a load succeeds the tables are all zero, so just the decal bonus counts
 * against the threshold.
 */
#include "game/Bets.h"

#include "game/Car.h"
#include "game/State.h"

#include <algorithm>

namespace {

BetTables& Tables() {
    static BetTables tables;
    return tables;
}

// High byte first: 0x01 0x2C gives 300. The bytes are unsigned, so the result is 0-65535; the
// caller must make sure that at + 1 is inside the data.
std::int32_t Be16(const std::vector<unsigned char>& bytes, std::size_t at) {
    return static_cast<std::int32_t>((bytes[at] << 8) | bytes[at + 1]);
}

int WeightBand(int weightClass) {
    if (weightClass <= 2)
        return 0;
    return weightClass > 6 ? 2 : 1;
}

int Clamp02(int x) {
    return std::clamp(x, 0, 2);
}

// Both parts are held to 0-2, so the index stays within 0-8. Weight class 5 with engine class 1
// gives 1 x 3 + 1 = 4.
std::size_t CarIndex(int weightClass, int engineClass) {
    return static_cast<std::size_t>(WeightBand(weightClass) * 3 + Clamp02(engineClass));
}

} // namespace

void LoadBetTables(const std::vector<unsigned char>& dataFile) {
    // The last stake is read from bytes 1890 and 1891, so this one test covers all the reads below
    // and no table is ever half replaced.
    if (dataFile.size() < kBetTablesEnd)
        return;
    BetTables& t = Tables();
    for (std::size_t i = 0; i < t.car.size(); ++i)
        t.car[i] = Be16(dataFile, 1832 + 2 * i);
    for (std::size_t i = 0; i < t.temper.size(); ++i)
        t.temper[i] = Be16(dataFile, 1850 + 2 * i);
    for (std::size_t i = 0; i < t.stake.size(); ++i)
        t.stake[i] = Be16(dataFile, 1868 + 2 * i);
}

const BetTables& GetBetTables() {
    return Tables();
}

void SetBetTablesForTesting(const BetTables& tables) {
    Tables() = tables;
}

bool OpponentAcceptsBet(const BetContext& c, int kind, int threshold) {
    const BetTables& t = Tables();
    // Kinds come from the diner's offers (0-3); anything else counts as the nearest kind.
    const int k = std::clamp(kind, 0, kBetKinds - 1);
    const std::int64_t player = t.car[CarIndex(c.player_weight_class, c.player_engine_class)];
    const std::int64_t opponent = t.car[CarIndex(c.opponent_weight_class, c.opponent_engine_class)];
    // Kinds 1 and 2 share the middle temper column.
    const int column = k == 0 ? 0 : (k == 3 ? 2 : 1);
    const std::int64_t temper = t.temper[static_cast<std::size_t>(Clamp02(c.opponent_temper) * 3 + column)];
    int match = 1;
    // Temper is the shortfall the opponent puts up with. Against a player strength of 10, an
    // opponent of 7 with temper 2 gives match 0, with temper 3 match 1; an opponent of 12 gives
    // match 2.
    if (opponent + temper < player)
        match = 0; // the opponent is outmatched
    else if (player < opponent)
        match = 2;
    const std::int64_t stake = t.stake[static_cast<std::size_t>(k * 3 + match)];
    std::int64_t decal = 0;
    if (c.decal_code != 0)
        decal = c.decal_code % 2 != 0 ? 4 : 6;
    // C++ division truncates toward zero, as the standing term wants.
    const std::int64_t standing = stake * c.standing / 4;
    // With stake 40, standing -2 and decal code 1 the sum is 4 - 20 + 40 = 24, so thresholds up to
    // 24 are accepted.
    return decal + standing + stake >= threshold;
}

BetContext State::GetBetContext() const {
    BetContext c;
    if (currentCar_) {
        c.player_weight_class = currentCar_->GetWeightClass();
        c.player_engine_class = currentCar_->GetEngineClass();
        const int decal = currentCar_->GetDecal();
        c.decal_code = decal == kNoDecal ? 0 : (decal == kCustomDecal ? 1 : decal + 1);
    }
    if (const VlCarSpecEntry* spec = GetOpponentCarSpec()) {
        c.opponent_weight_class = spec->raw[2];
        c.opponent_engine_class = static_cast<std::int32_t>(spec->PartBits0());
    } else {
        // Without a spec the two cars count as equal, so the match is never 2.
        c.opponent_weight_class = c.player_weight_class;
        c.opponent_engine_class = c.player_engine_class;
    }
    if (const VlDriverData* driver = GetOpponentDriverData())
        c.opponent_temper = driver->raw[0];
    c.standing = racerPool_->GetStanding(lastChallenger_);
    return c;
}
