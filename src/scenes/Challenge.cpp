/*
 * Plays out a challenge: a race type, a fuel check, a stake, and an opponent who accepts or
 * refuses with the help of a random roll. Dialog choices drive it forward through HandleEvent,
 * while Update draws the bubble and dialog and runs two timers. An accepted bet is stored in State
 * as the pending race, and startTimer_ then leads to startRace_; a refusal runs speechTimer_,
 * after which Update offers the stakes again or raises over_. The King skips the dialogs: his
 * tier, the fuel and the stage reached decide. Nothing new opens while IsBusy holds, and Reset
 * clears the way for the next challenge.
 */
#include "scenes/Challenge.h"

#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/GameTexts.h"
#include "game/Bets.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "race/RaceHelpers.h"

#include <algorithm>
#include <array>
#include <random>

namespace {

constexpr SDL_Color kGrey{144, 144, 144, 255};
constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr SDL_Color kBlack{0, 0, 0, 255};

// Texts of the opponent, by game text id.
constexpr int kNoFuel = 64;
constexpr int kNoMoney = 65;
constexpr int kForgetIt = 66;
constexpr std::array<int, 6> kTaunts = {43, 44, 45, 46, 47, 66};
constexpr std::array<int, 5> kRoadRefusals = {43, 44, 45, 46, 47};
constexpr std::array<int, 5> kDragRefusals = {51, 52, 53, 54, 43};
constexpr std::array<int, 3> kRoadAccepts = {48, 49, 50};
constexpr std::array<int, 3> kDragAccepts = {55, 56, 57};

// What the King needs before he races: fuel of the first drag race in game 1.
constexpr int kKingFirstRaceFuel = 22;

bool IsGame2() {
    const AssetManager* assets = GetState().GetAssetManager();
    return assets && assets->GetGame() == kGame2;
}

bool DosRules() {
    const AssetManager* assets = GetState().GetAssetManager();
    return assets && assets->UsesDosArt();
}

int KingTier() {
    State& state = GetState();
    return state.GetReputation().KingTier(state.GetRacerPool().CountActive(), IsGame2());
}

template <std::size_t N> int Pick(const std::array<int, N>& ids) {
    return ids[static_cast<std::size_t>(RandomBelow(static_cast<int>(N)))];
}

} // namespace

int RandomBelow(int n) {
    // The distribution includes both ends, hence n - 1, and requires the lower not to exceed the
    // upper, so n below 1 is answered before it.
    if (n < 1)
        return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(GetRandomEngine());
}

std::unique_ptr<Dialog> MakeChoiceDialog(SFont_Font* font, std::function<void(int)> action, int x, int width,
                                         const std::vector<std::string>& items) {
    const int n = static_cast<int>(items.size());
    // Rows are 16 high and the block is centred on a 200-line screen: four items give top = (200 -
    // 64) / 2 = 68, with rows at 68, 84, 100 and 116.
    const int top = (200 - 16 * n) / 2;
    DialogConfig config;
    config.font = font;
    config.rect = {x, top, width, 16 * n};
    config.fillColor = kGrey;
    config.borderColor = kWhite;
    for (int i = 0; i < n; ++i) {
        ButtonConfig button;
        button.rect = {x, top + 16 * i, width, 16};
        button.text = items[static_cast<std::size_t>(i)];
        button.id = i;
        button.textColor = kBlack;
        button.faceColor = kGrey;
        button.borderColor = kBlack;
        button.font = font;
        button.isDefault = i == 0;
        button.isCancel = i == n - 1;
        config.buttons.push_back(button);
    }
    config.onButtonPressed = std::move(action);
    auto dialog = std::make_unique<Dialog>(std::move(config));
    dialog->Show();
    return dialog;
}

// Timers below zero are off and 0 means just started. The bubble counts as well: after an accepted
// bet it stays up once startTimer_ has run out, which keeps this true until Reset.
bool Challenge::IsBusy() const {
    return stage_ != kIdle || (dialog_ && dialog_->IsOpen()) || bubble_ || startTimer_ >= 0.0f ||
           speechTimer_ >= 0.0f;
}

void Challenge::Reset() {
    dialog_.reset();
    bubble_.reset();
    stage_ = kIdle;
    startTimer_ = -1.0f;
    speechTimer_ = -1.0f;
    startRace_ = false;
    over_ = false;
    // -1 matches none of the refusal indexes 0 to 4, so the first refusal may be any of them.
    lastRefusal_ = -1;
    failedAttempts_ = 0;
    offerAgain_ = false;
    taunting_ = false;
    lastText_ = -1;
}

Dialog* Challenge::GetVisibleDialog() const {
    return dialog_ && dialog_->IsOpen() ? dialog_.get() : nullptr;
}

void Challenge::DropDialog() {
    dialog_.reset();
}

void Challenge::Open(SFont_Font* font) {
    if (IsBusy())
        return;
    font_ = font;
    ShowRaceTypeDialog();
}

void Challenge::Say(int textId, int style) {
    bubble_ = std::make_unique<Bubble>(GetGameText(textId), style, false);
    bubble_->SetVisible(true);
    lastText_ = textId;
    lastStyle_ = style;
}

// With offerAgain_ false, Update raises over_ when the speech ends, so this closes the challenge
// unless the caller stops the timer, as OpenKingVl2 does.
void Challenge::SayAndWait(int textId, int style) {
    stage_ = kIdle;
    DropDialog();
    Say(textId, style);
    speechTimer_ = 0.0f;
    offerAgain_ = false;
}

void Challenge::ShowRaceTypeDialog() {
    stage_ = kRaceTypeDialog;
    auto action = [this](int index) { OnRaceTypeChosen(index); };
    if (IsGame2())
        dialog_ = MakeChoiceDialog(font_, action, 47, 95,
                                   {"Drag race", "Mulholland drive", "Aqueduct race", "Forget it"});
    else if (IsGame1DosArt())
        dialog_ = MakeChoiceDialog(font_, action, 37, 84, {"Drag race", "Road race", "Forget it"});
    else
        dialog_ = MakeChoiceDialog(font_, action, 37, 84, {"Road Race", "Drag Race", "Forget it"});
}

// Row numbers follow the item order in ShowRaceTypeDialog, so the two must change together. In the
// DOS dialog of game 1, row 0 (drag) is swapped to 1 and gives RACE_DRAG; row 2 is left alone and
// backs out.
void Challenge::OnRaceTypeChosen(int index) {
    int type = -1; // -1: the player backs out
    if (IsGame2()) {
        if (index >= 0 && index <= 2)
            type = index; // drag, road, aqueduct
    } else {
        // Game 1's DOS dialog lists the drag race first.
        if (IsGame1DosArt() && (index == 0 || index == 1))
            index = 1 - index;
        if (index == 0)
            type = RACE_ROAD;
        else if (index == 1)
            type = RACE_DRAG;
    }
    if (type < 0) {
        Reject();
        return;
    }
    if (RefuseIfLowOnFuel(type))
        return;
    if (type == RACE_DRAG)
        ShowDragBetDialog();
    else
        ShowRoadBetDialog(type);
}

// Returns true once the refusal is spoken, and the caller must then stop, since the dialog is gone
// and the stage idle. A need of 0 or no current car lets the race through; fuel equal to the need
// is enough.
bool Challenge::RefuseIfLowOnFuel(int raceType) {
    const Car* car = GetState().GetCurrentCar();
    if (!car)
        return false;
    int need = 0;
    if (raceType == RACE_DRAG)
        need = FuelNeededForRace(0);
    else if (raceType == RACE_AQUEDUCT)
        need = FuelNeededForRace(4);
    else if (IsGame2())
        need = FuelNeededForRace(2);
    else
        need = DosRules() ? FuelNeededForRace(2) : FuelNeededForRace(1);
    if (need == 0 || car->GetFuelTenths() >= need)
        return false;
    SayAndWait(kNoFuel, 2);
    return true;
}

void Challenge::ShowDragBetDialog() {
    stage_ = kDragBetDialog;
    raceType_ = RACE_DRAG;
    const bool game2 = IsGame2();
    // The label has to agree with the amount in OnStakeChosen, which picks 10 or 25 by the same
    // test.
    const std::string small = game2 || DosRules() ? "$10" : "$25";
    auto action = [this](int index) { OnStakeChosen(true, index); };
    dialog_ = MakeChoiceDialog(font_, action, game2 ? 47 : 37, game2 ? 81 : 84,
                               {"Just for kicks", small, "$50", "Forget it"});
}

void Challenge::ShowRoadBetDialog(int raceType) {
    stage_ = kRoadBetDialog;
    raceType_ = raceType;
    const bool game2 = IsGame2();
    auto action = [this](int index) { OnStakeChosen(false, index); };
    dialog_ = MakeChoiceDialog(font_, action, game2 ? 63 : 37, game2 ? 63 : 84,
                               {"$25", game2 ? "$150" : "$100", "Pink slips", "Forget it"});
}

void Challenge::OnStakeChosen(bool drag, int index) {
    if (index < 0 || index > 2) {
        Reject();
        return;
    }
    const bool game2 = IsGame2();
    int amount = 0;
    int kind = 0;
    bool pinkSlips = false;
    if (drag) {
        const int small = game2 || DosRules() ? 10 : 25;
        const std::array<int, 3> amounts = {0, small, 50};
        amount = amounts[static_cast<std::size_t>(index)];
        kind = index;
    } else {
        const std::array<int, 3> amounts = {25, game2 ? 150 : 100, 0};
        amount = amounts[static_cast<std::size_t>(index)];
        // Drag kinds run 0 to 2 and road kinds 1 to 3, as a road race has no free stake: its $25
        // row is kind 1 and pink slips are kind 3.
        kind = index + 1;
        pinkSlips = index == 2;
    }
    State& state = GetState();
    // Pink slips carry an amount of 0 and pass; a stake equal to the bankroll passes too. This
    // comparison applies to game 2 alone.
    if (game2 && amount > state.GetBankroll()) {
        NotEnoughMoney();
        return;
    }
    const int roll = RandomBelow(100);
    if (OpponentAcceptsBet(state.GetBetContext(), kind, roll)) {
        state.SetPendingRace(drag ? RACE_DRAG : raceType_, amount, pinkSlips);
        Accept(drag);
    } else {
        OpponentRejectsBet(drag);
    }
}

void Challenge::Accept(bool drag) {
    stage_ = kIdle;
    DropDialog();
    Say(drag ? Pick(kDragAccepts) : Pick(kRoadAccepts), 1);
    startTimer_ = 0.0f;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Challenge::Accept - race pending");
}

void Challenge::OpponentRejectsBet(bool drag) {
    stage_ = kIdle;
    DropDialog();
    // Shared with NotEnoughMoney: the first failure brings the stakes back, the second, of either
    // kind, ends the challenge in Update.
    ++failedAttempts_;
    offerAgain_ = true;
    int index = RandomBelow(5);
    // Rolls again until the answer differs from the last one. The index serves both tables, so
    // each needs the five entries rolled here.
    while (index == lastRefusal_)
        index = RandomBelow(5);
    lastRefusal_ = index;
    const auto& texts = drag ? kDragRefusals : kRoadRefusals;
    Say(texts[static_cast<std::size_t>(index)], 1);
    speechTimer_ = 0.0f;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Challenge::OpponentRejectsBet - attempt %d/%d",
                failedAttempts_, 2);
}

void Challenge::NotEnoughMoney() {
    stage_ = kIdle;
    DropDialog();
    ++failedAttempts_;
    offerAgain_ = true;
    Say(kNoMoney, 1);
    speechTimer_ = 0.0f;
}

void Challenge::Reject() {
    stage_ = kIdle;
    DropDialog();
    offerAgain_ = false;
    Say(IsGame2() ? kForgetIt : Pick(kTaunts), 1);
    speechTimer_ = 0.0f;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Challenge::Reject - player backed out");
}

void Challenge::Taunt(bool dosRules) {
    if (IsBusy())
        return;
    stage_ = kIdle;
    DropDialog();
    offerAgain_ = false;
    // Makes Update drop the bubble without raising over_ or opening a dialog, so a taunt does not
    // count as a finished challenge.
    taunting_ = true;
    Say(dosRules ? kForgetIt : Pick(kTaunts), 1);
    speechTimer_ = 0.0f;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Challenge::Taunt");
}

void Challenge::OpenKing(SFont_Font* font) {
    if (IsBusy())
        return;
    font_ = font;
    if (IsGame2()) {
        OpenKingVl2(font);
        return;
    }
    State& state = GetState();
    const int tier = KingTier();
    if (tier != 0) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Challenge::OpenKing - not yet unlocked, tier=%d", tier);
        // Tiers 2 to 5 speak texts 58 to 61, so tier 3 gives 58 + 3 - 2 = 59; other tiers are
        // turned away without a word.
        if (tier >= 2 && tier <= 5)
            SayAndWait(58 + tier - 2, tier == 3 ? 2 : 0);
        return;
    }
    const bool qualified = state.IsKingQualified();
    const Car* car = state.GetCurrentCar();
    if (!qualified && (!car || car->GetFuelTenths() < kKingFirstRaceFuel)) {
        SayAndWait(kNoFuel, 2);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Challenge::OpenKing - refused, not enough fuel");
        return;
    }
    // The first race against the King is a drag race for nothing; once qualified, a road
    // race for pink slips.
    state.SetPendingRace(qualified ? RACE_ROAD : RACE_DRAG, 0, qualified);
    stage_ = kIdle;
    DropDialog();
    Say(qualified ? 63 : 62, qualified ? 2 : 0);
    startTimer_ = 0.0f;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Challenge::OpenKing - race pending, qualified=%d",
                qualified ? 1 : 0);
}

void Challenge::OpenKingVl2(SFont_Font* font) {
    if (font)
        font_ = font;
    State& state = GetState();
    const int tier = KingTier();
    if (tier != 0) {
        constexpr std::array<int, 5> kNotYet = {58, 59, 97, 98, 99}; // tiers 2 to 6
        if (tier >= 2 && tier <= 6)
            SayAndWait(kNotYet[static_cast<std::size_t>(tier - 2)], tier == 2 ? 0 : 2);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Challenge::OpenKingVl2 - not yet, tier=%d", tier);
        return;
    }
    // The stage indexes the fuel and text tables and is also passed on as the race type, which is
    // why it is clamped to 0 to 2. The last stage is raced for pink slips.
    const int stage = std::clamp(static_cast<int>(state.GetReputation().king_stage), 0, 2);
    constexpr std::array<int, 3> kFuelKinds = {0, 2, 4};
    const int need = FuelNeededForRace(kFuelKinds[static_cast<std::size_t>(stage)]);
    const Car* car = state.GetCurrentCar();
    if (!car || car->GetFuelTenths() < need) {
        SayAndWait(kNoFuel, 2);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "Challenge::OpenKingVl2 - refused, not enough fuel for stage %d", stage);
        return;
    }
    state.SetPendingRace(stage, 0, stage == 2);
    constexpr std::array<int, 3> kTexts = {62, 100, 63};
    SayAndWait(kTexts[static_cast<std::size_t>(stage)], stage == 2 ? 2 : 0);
    // SayAndWait has started speechTimer_; left running, it would remove the bubble and raise
    // over_ alongside the pending race.
    speechTimer_ = -1.0f;
    startTimer_ = 0.0f;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Challenge::OpenKingVl2 - race pending, stage=%d", stage);
}

bool Challenge::HandleEvent(const SDL_Event& event) {
    if (!dialog_ || !dialog_->IsOpen())
        return false;
    // The dialog's action may install the next dialog: it runs with the dialog taken out.
    std::unique_ptr<Dialog> current = std::move(dialog_);
    const bool consumed = current->HandleEvent(event);
    // Puts the dialog back if the event chose nothing. A choice either installed a new dialog or
    // made the stage idle, and then the old one is destroyed on return, after its own handler has
    // finished.
    if (!dialog_ && stage_ != kIdle)
        dialog_ = std::move(current);
    return consumed;
}

void Challenge::Update(float seconds) {
    if (bubble_)
        bubble_->Draw();
    if (dialog_ && dialog_->IsOpen())
        dialog_->Draw();
    if (startTimer_ >= 0.0f) {
        startTimer_ += seconds;
        if (startTimer_ >= kStartDelay) {
            startTimer_ = -1.0f;
            startRace_ = true;
        }
    }
    if (speechTimer_ >= 0.0f) {
        speechTimer_ += seconds;
        if (speechTimer_ >= kSpeechTime) {
            speechTimer_ = -1.0f;
            bubble_.reset();
            // After a first refusal failedAttempts_ is 1, so raceType_ picks the stake dialog to
            // show again; at 2 the challenge is over even though offerAgain_ is set.
            if (taunting_) {
                taunting_ = false;
            } else if (!offerAgain_ || failedAttempts_ > 1) {
                over_ = true;
            } else if (raceType_ == RACE_DRAG) {
                ShowDragBetDialog();
            } else {
                ShowRoadBetDialog(raceType_);
            }
        }
    }
}
