// Who the player races: the King, the racer pool and the roster; and what a race's result
// does to money, cars, reputation and the pool.
#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "race/CarScore.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

// Chooses the player's next opponent, answers questions about him, and books the result of a race.
// lastChallenger_ ties this together: 0 to 20 is an index into racerPool_, 21 stands for the King,
// and other values mean neither. PickNextOpponent sets it and leaves the opponent pending in
// roster_; the rating and spec getters read it, and OnRaceFinished uses it to decide whose record
// changes. A pool entry holds only numbers for driver and car, which GetOpponentForPoolEntry turns
// into a roster opponent with a car.
constexpr int kKingChallenger = 21;

// Says only that the value is not the King's or negative. The pool may be shorter, so code that
// indexes the entries also compares with their size.
bool IsPoolIndex(int index) {
    return index >= 0 && index < kKingChallenger;
}

} // namespace

// The old list is cleared first, so only names from the save remain. A name the roster does not
// find is compared with the King's, and one that matches neither is dropped.
void State::RestoreKnownOpponents(const std::vector<std::string>& names) {
    roster_->GetKnownOpponents().clear();
    for (const std::string& name : names) {
        if (Opponent* opponent = roster_->FindOpponent(name)) {
            roster_->MarkKnown(*opponent);
        } else if (Opponent* king = MakeKingOpponent(); king && king->name == name) {
            roster_->MarkKnown(*king);
        }
    }
}

// Keeps lastChallenger_ in step with an opponent set from outside the random pick. Null changes
// only the pending opponent, and a driver found in no pool entry leaves lastChallenger_ as it was.
void State::SetCurrentOpponent(Opponent* opponent) {
    roster_->SetPendingOpponent(opponent);
    if (!opponent)
        return;
    if (roster_->IsKing(opponent)) {
        lastChallenger_ = kKingChallenger;
        return;
    }
    const std::vector<RacerEntry>& entries = racerPool_->GetEntries();
    for (int i = 0; i < static_cast<int>(entries.size()) && i < kKingChallenger; ++i) {
        if (entries[i].driver == opponent->driver_index) {
            lastChallenger_ = i;
            return;
        }
    }
}

// Besides finding the opponent, this may replace his car so that it matches the entry's spec. The
// result is null when the roster is empty.
Opponent* State::GetOpponentForPoolEntry(const RacerEntry& entry) {
    const int count = roster_->GetOpponentCount();
    if (count == 0)
        return nullptr;
    // A driver number past the roster's end is cut to the last opponent: with 20 opponents, driver
    // 40 gives number 19.
    Opponent* opponent = roster_->GetOpponent(std::min(entry.driver, count - 1));
    if (opponent && entry.car_spec >= 0 && entry.car_spec < static_cast<int>(mergedModelIds_.size())) {
        const std::int32_t model = mergedModelIds_[entry.car_spec];
        // A car of the right model is kept, so repeated calls do not build it again or lose what
        // has been changed on it.
        if (!opponent->car || opponent->car->GetModelRef().model_index != model) {
            // A spec that names no model (the King's car) makes no car; the opponent keeps
            // the one he has rather than turning up without any.
            if (std::shared_ptr<Car> car = MakeCarForSpec(entry.car_spec)) {
                opponent->car = std::move(car);
                opponent->model_id = model;
            }
        }
    }
    return opponent;
}

// Called for its side effect of giving the opponents their cars; the returned pointers are not
// needed.
void State::BindPoolOpponents() {
    for (const RacerEntry& entry : racerPool_->GetEntries())
        GetOpponentForPoolEntry(entry);
}

// Returns null when the merged specs do not reach the King's index, so callers have to test the
// result.
Opponent* State::MakeKingOpponent() {
    const int index = KingSpecIndex(assets_ ? assets_->GetGame() : kGame1);
    if (index >= static_cast<int>(mergedSpecs_.size()))
        return nullptr;
    return roster_->GetKing([this](int id) { return FindModel(id); }, mergedSpecs_[index],
                            assets_ ? assets_->GetGame() : kGame1);
}

// With no current car the rating comes from a default profile, so picking an opponent still has a
// number to work with.
int State::GetPlayerCarRating() const {
    if (currentCar_)
        return currentCar_->GetRating();
    return ComputeCarScore(kDefaultCarProfile);
}

// If the King's spec is missing, 21 also fails the pool test and the player's own rating is
// returned, which makes the two sides equal.
int State::GetOpponentRating() const {
    if (lastChallenger_ == kKingChallenger) {
        const int index = KingSpecIndex(assets_ ? assets_->GetGame() : kGame1);
        if (index < static_cast<int>(mergedSpecs_.size()))
            return GetSpecRating(mergedSpecs_[index]);
    }
    if (!IsPoolIndex(lastChallenger_))
        return GetPlayerCarRating();
    return racerPool_->GetRating(lastChallenger_);
}

// The current opponent's own driver index comes first, and the pool entry is used only when that
// gives nothing valid. The pointer leads into mergedDrivers_, not to a copy, and may be null.
const VlDriverData* State::GetOpponentDriverData() const {
    if (const Opponent* current = roster_->GetCurrentOpponent())
        if (current->driver_index >= 0 && current->driver_index < static_cast<int>(mergedDrivers_.size()))
            return &mergedDrivers_[current->driver_index];
    const std::vector<RacerEntry>& entries = racerPool_->GetEntries();
    if (IsPoolIndex(lastChallenger_) && lastChallenger_ < static_cast<int>(entries.size())) {
        const int driver = entries[lastChallenger_].driver;
        if (driver >= 0 && driver < static_cast<int>(mergedDrivers_.size()))
            return &mergedDrivers_[driver];
    }
    return nullptr;
}

// Goes by lastChallenger_ alone, not by the roster's current opponent. The result points into
// mergedSpecs_, or is null when no valid spec is found.
const VlCarSpecEntry* State::GetOpponentCarSpec() const {
    if (lastChallenger_ == kKingChallenger) {
        const int index = KingSpecIndex(assets_ ? assets_->GetGame() : kGame1);
        if (index < static_cast<int>(mergedSpecs_.size()))
            return &mergedSpecs_[index];
    }
    const std::vector<RacerEntry>& entries = racerPool_->GetEntries();
    if (!IsPoolIndex(lastChallenger_) || lastChallenger_ >= static_cast<int>(entries.size()))
        return nullptr;
    const int spec = entries[lastChallenger_].car_spec;
    if (spec < 0 || spec >= static_cast<int>(mergedSpecs_.size()))
        return nullptr;
    return &mergedSpecs_[spec];
}

// True at tier 1 alone; a higher tier gives false again.
bool State::OpponentWillChallenge() const {
    return reputation_.KingTier(racerPool_->CountActive(), IsGame2()) == 1;
}

// Stores the answer as of this call. KingChance reads the stored flag and does not work it out
// afresh, so it can lag behind the reputation until this runs again.
void State::UpdateCallListFlag() {
    callListFlag_ = reputation_.IsKingUnlocked(racerPool_->CountActive(), IsGame2());
}

// A percentage that PickNextOpponent holds against a draw from 0 to 99. In the second game it is 0
// straight after the King, so chance cannot bring him twice running. The stored flag matters only
// at tier 0.
int State::KingChance() const {
    if (IsGame2() && lastChallenger_ == kKingChallenger)
        return 0;
    switch (reputation_.KingTier(racerPool_->CountActive(), IsGame2())) {
    case 0:
        return callListFlag_ ? 10 : 50;
    case 1:
        return 5;
    case 2:
        return 8;
    default:
        return 12;
    }
}

// Does nothing while an opponent is still pending, so repeated calls do not replace him.
void State::PickNextOpponent() {
    if (racerPool_->Empty() || roster_->HasPendingOpponent())
        return;
    const int rating = GetPlayerCarRating();
    const int chance = KingChance();
    // A chance of 5 wins on draws 0 to 4, five in a hundred, and a chance of 0 cannot win. When
    // kingQualified_ is set the King comes without a draw.
    if (kingQualified_ || std::uniform_int_distribution<int>(0, 99)(GetRandomEngine()) < chance) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "State::PickNextOpponent - The King (qualifier=%d chance=%d%%)", kingQualified_ ? 1 : 0,
                    chance);
        lastChallenger_ = kKingChallenger;
        if (Opponent* king = MakeKingOpponent())
            roster_->SetPendingOpponent(king);
        return;
    }

    const int weight = currentCar_ ? currentCar_->GetWeightClass() : 0;
    const int index = racerPool_->PickOpponent(rating, weight, lastChallenger_);
    if (index < 0) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "State::PickNextOpponent - pool exhausted, falling back to roster");
        return;
    }
    lastChallenger_ = index;
    // Runs before the entry is turned into an opponent, so a change it makes to the entry already
    // shows in the car.
    racerPool_->RollUpgrade(index);
    const RacerEntry& entry = racerPool_->GetEntries()[index];
    Opponent* opponent = GetOpponentForPoolEntry(entry);
    if (!opponent)
        return;
    if (!opponent->car) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "State::PickNextOpponent - pool[%d] driver=%d has no car, skipping", index, entry.driver);
        return;
    }
    // The car belongs to the opponent and may be left from an earlier pick, so its looks are set
    // from the entry each time. Roof and bumpers are touched only on models that have those
    // variants.
    Car& car = *opponent->car;
    car.SetColor(entry.paint);
    car.SetDecal(DecalFromFlags(entry.flags));
    if (car.GetModelRef().HasChoppedBody())
        car.SetRoofChopped(RoofChoppedFromFlags(entry.flags));
    if (car.GetModelRef().HasBumperOverlays())
        car.SetBumpersStripped(AreBumpersStripped(entry.flags));
    roster_->SetPendingOpponent(opponent);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "State::PickNextOpponent - pool[%d] driver=%d car_spec=%d score=%d", index, entry.driver,
                entry.car_spec, rating);
}

// Returns true only when the King's defeat ends the game. With settled false, the reputation and
// race records still change, but no money or car changes hands.
bool State::OnRaceFinished(int raceType, bool won, bool settled) {
    const bool pink = pendingPinkSlip_;
    const bool king = lastChallenger_ == kKingChallenger;
    // A race against the King counts as staked even without a bet or pink slip.
    const bool staked = pink || pendingBet_ > 0 || king;
    const bool poolRace = !racerPool_->Empty() && IsPoolIndex(lastChallenger_);
    const bool game2 = IsGame2();

    reputation_.RecordRace(raceType, won, staked, king, game2);
    // The result is turned round because the record is the racer's: the player's loss is his win.
    if (staked && poolRace)
        racerPool_->RecordRace(lastChallenger_, !won);
    // Losing to the King throws away all progress against him, whether or not the race is settled.
    if (king && !won) {
        kingQualified_ = false;
        callListFlag_ = false;
        reputation_.king_stage = 0;
    }

    if (settled) {
        if (won) {
            if (poolRace)
                racerPool_->OnPlayerWon(lastChallenger_, pink);
            if (pink) {
                Opponent* loser = roster_->GetCurrentOpponent();
                if (loser && loser->car) {
                    // Ownership passes from the loser to the player, leaving the opponent without
                    // a car.
                    std::shared_ptr<Car> prize = std::move(loser->car);
                    loser->car.reset();
                    // Works on a copy that is then set back, so the prize arrives with a random
                    // tire wear from 0 to 499.
                    Part tires = prize->GetTires();
                    tires.wear = std::uniform_int_distribution<int>(0, 499)(GetRandomEngine());
                    prize->SetTires(tires);
                    ownedCars_.push_back(prize);
                    // The player moves into the prize only if its weight class is strictly higher;
                    // on a tie he keeps his car. Either way currentCar_ is set afterwards, which
                    // the log line relies on.
                    if (!currentCar_ || prize->GetWeightClass() > currentCar_->GetWeightClass())
                        currentCar_ = prize;
                    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                                "State::OnRaceFinished - pink slip win: %s, driving %s",
                                prize->GetModelRef().name.c_str(), currentCar_->GetModelRef().name.c_str());
                }
            } else {
                CreditBankroll(pendingBet_);
            }
        } else {
            // A loss costs either the car or the bet, not both. The bankroll stops at zero: with
            // 300 in hand and a bet of 500, it ends at 0 and not at -200.
            if (poolRace)
                racerPool_->OnPlayerLost(lastChallenger_);
            if (pink)
                ScrapCurrentCar();
            else
                bankroll_ = std::max(bankroll_ - pendingBet_, 0);
        }
    }

    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "State::OnRaceFinished - %s $%d settled=%d bankroll=%d drag_rep=%d road_rep=%d races=%d",
                won ? "WIN" : "LOSS", pendingBet_, settled ? 1 : 0, bankroll_, reputation_.drag_rep,
                reputation_.road_rep, reputation_.races_completed);

    if (king && won) {
        if (game2) {
            if (raceType == 2) {
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                            "State::OnRaceFinished - King beaten on the Aqueduct! Triggering end-game.");
                return true;
            }
            // Reached with race types other than 2: type 0 sets stage 1, any other sets stage 2.
            // The game goes on in both cases.
            reputation_.king_stage = raceType != 0 ? 2 : 1;
            return false;
        }
        if (raceType != 0) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "State::OnRaceFinished - King beaten in the ROAD race! Triggering end-game.");
            return true;
        }
        // Beating him in race type 0 makes the next pick the King for certain, and the flag stays
        // until it is cleared, as a loss to him does above.
        kingQualified_ = true;
        return false;
    }
    return false;
}
