// The end of a race: the settlement of money, fuel, wear and parts, the fades, the result on
// screen and the way out of the scene.
#include "race/Driving.h"

#include "app/MouseCursor.h"
#include "app/PlayClock.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/GameId.h"
#include "data/GameTexts.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "gfx/Bitmap.h"
#include "gfx/DosColors.h"
#include "gfx/Label.h"
#include "gfx/SFont/SFont.h"
#include "race/CarState.h"
#include "race/RaceHelpers.h"
#include "race/RaceSettings.h"
#include "race/Racing.h"
#include "scenes/GrudgeNight.h"
#include "ui/Dialog.h"

#include <algorithm>
#include <random>

namespace {

namespace F = vlrace::RaceEndFlags;

// OnRaceEnd compares the last challenger with this index to set vsKing before the result message
// is chosen.
constexpr int kKingChallenger = 21;

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

// Null when there is no asset manager, so callers test the result before playing anything.
AudioManager* Audio() {
    AssetManager* assets = Assets();
    return assets ? assets->GetAudio() : nullptr;
}

SFont_Font* MainFont() {
    AssetManager* assets = Assets();
    return assets ? assets->GetMainFont() : nullptr;
}

// In DOS mode the colour is palette entry 1 packed as 0xRRGGBB, so (170, 0, 0) becomes 0xAA0000;
// otherwise the text is black. The text is cut to the limit in pixels before it is set, so a long
// name cannot run past the picture.
std::unique_ptr<Label> MakeBustedLabel(SFont_Font* font, bool dos, int limit, const std::string& text,
                                       int y) {
    auto label = std::make_unique<Label>();
    const SDL_Color c = GetPaletteColor(1);
    label->Init(font, 94, y, dos ? (c.r << 16 | c.g << 8 | c.b) : 0x000000);
    label->SetText(FitTextToWidth(font, limit, text), false, 0);
    label->SetVisible(true);
    return label;
}

} // namespace

// Looks for the raced car by pointer identity among the owned cars. Holding raceCar is not enough,
// because the car may have left the garage while this scene still keeps it. The settlement steps
// call this afresh and do nothing to the car on null.
Car* Driving::RaceCarIfOwned() {
    if (!raceCar)
        return nullptr;
    auto& owned = GetState().GetOwnedCars();
    return std::find(owned.begin(), owned.end(), raceCar) != owned.end() ? raceCar.get() : nullptr;
}

// Settles the race once, in a fixed order: snapshot, race record, fuel, wear, tyres, lost parts,
// fine, scrap. The outcome is then stored in members, and ShowRaceEnd puts it on screen after the
// fades.
void Driving::OnRaceEnd(int endState) {
    State& state = GetState();
    const bool won = endState == 1;
    const int type = SettledRaceType(state.GetPendingRaceType(), racing->GetRaceKind());

    // The context, message, wreck class and fine are all taken before ClearRaceEndState and before
    // any money or part changes, so later steps judge the race as it ended.
    vlrace::RaceEndContext context = racing->MakeRaceEndContext();
    context.vsKing = state.GetLastChallenger() == kKingChallenger;
    RaceResultMessage message = MakeRaceResultMessage(context);
    const int wreck = WreckClass(context);
    const int fineDue = racing->IsBusted() ? racing->GetFine() : 0;
    const bool counts = RaceCounts(context);

    // This can change which cars are owned, so the raced car is looked up only afterwards.
    endGameTriggered = state.OnRaceFinished(type, won, counts);
    if (type == RACE_GRUDGE) {
        if (GrudgeNight* night = state.GetGrudgeNight()) {
            night->RecordRaceResult(won, (context.endFlags & vlrace::RaceEndMask) != 0,
                                    racing->GetElapsedTime(), racing->GetUnfinishedTime(),
                                    (context.endFlags & F::LaneFoul) != 0);
            // Kept until the end of this method, where it replaces the ordinary result message.
            grudgeStatus = night->StatusText();
        }
    }
    racing->ClearRaceEndState();

    // A lost pink slip takes the car away, and a won one may make the prize current: what the
    // race did to the car belongs to the car that raced, and to none once it is gone.
    Car* car = RaceCarIfOwned();
    if (car && context.game2 && !IsVl2DosMode())
        car->SetGame2Tune(RandomizeGame2Tune(car->GetGame2Tune(), GetRandomEngine()));
    // Fuel stops at zero: with 3 tenths left and a race costing 5, the tank ends at 0, not -2.
    if (car)
        car->SetFuelTenths(std::max(car->GetFuelTenths() - RaceFuelTenths(type), 0));
    // Wear goes on before tyres are replaced and parts stripped. In the other order, a freshly
    // fitted set would be charged with the wear of the race that burst the old one.
    ApplyRaceWear();
    // Non-zero only when there was no spare and the bankroll could not cover the new set.
    const int owed = context.tiresBlown ? HandleBlownTires() : 0;
    StripBlownParts(context.endFlags);

    if (context.endFlags & F::Busted) {
        // Fine and tyre debt are paid together or not at all. With $30 and no spare, the tyres
        // leave a bankroll of 0 and $20 owed; a $50 fine makes the total 70, more than 0, so the
        // player is jailed. A total equal to the bankroll is still paid.
        const int total = fineDue + owed;
        if (total <= state.GetBankroll()) {
            state.SetBankroll(state.GetBankroll() - total);
        } else {
            // The message chosen above saw only the fine; the tyres' money may be what the
            // bankroll cannot cover, and the player must not read that the fine was paid.
            state.SetJailed(true);
            message = JailedForTheFineMessage();
        }
    }
    carNeedsGarage = CarNeedsGarage(wreck, context.endFlags, owed, context.pinkSlip, counts);

    if (wreck == kWreckTotalled) {
        const int scrap = ScrapValue(context.bodyValue);
        state.CreditBankroll(scrap);
        if (car) {
            // A won pink slip may have made another car current. Scrapping the current car would
            // then destroy the prize, so the raced car is removed by its own pointer instead.
            if (state.GetCurrentCar() == car) {
                state.ScrapCurrentCar();
            } else {
                state.RemoveOwnedCar(raceCar);
            }
        }
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Driving: car totaled at %d mph, $%d for scrap",
                    context.speed, scrap);
    }
    SDL_LogInfo(
        SDL_LOG_CATEGORY_APPLICATION,
        "Driving: race ended (%s) endFlags=0x%04x seg=%d avgSpeed=%d crashSpeed=%d; press any key for garage",
        message.text.c_str(), context.endFlags, racing->GetPlayerSegment(), racing->GetAverageSpeed(),
        context.speed);

    raceOver = true;
    resultMessage = message;
    // The grudge status takes the place of the race message and is cleared at once, so a later
    // race cannot show it again. Its text id of 0 lets the bubble appear, since only -1 holds it
    // back.
    if (!grudgeStatus.empty()) {
        resultMessage = RaceResultMessage{grudgeStatus, 2, 0};
        grudgeStatus.clear();
    }
    raceWon = won;
    wreckDialogPending = wreck == kWreckDialog;
    endContext = context;
    // Times are left out when a flag in RaceEndMask ended the race, and on a grudge night.
    showTimes = (context.endFlags & vlrace::RaceEndMask) == 0 && !context.grudgeNight;
    raceTime = racing->GetElapsedTime();
    averageSpeed = racing->GetAverageSpeed();
    progressPercent = racing->GetProgressPercent();
    // Raised before the fade starts, because OnFadeComplete leaves the end screen alone without
    // it.
    endScreenPending = true;
    StartFadeOut();
}

void Driving::ApplyRaceWear() {
    Car* car = RaceCarIfOwned();
    if (!car || !racing)
        return;
    const int engine = racing->GetEngineWear();
    const int gearbox = racing->GetTransmissionWear();
    car->AddEngineWear(engine);
    car->AddGearboxWear(gearbox);
    const int segment = racing->GetPlayerSegment();
    // Race kind 1 is the drag strip; every other kind wears the tyres as road.
    const bool road = racing->GetRaceKind() != 1;
    int tires = 0;
    // Tyres wear only past segment 200, so a race that ends at exactly 200 or earlier adds none.
    // The roll runs from 0 to 299, both ends included.
    if (segment > 200) {
        const int r = std::uniform_int_distribution<int>(0, 299)(GetRandomEngine());
        tires = TireWearAddend(car->GetTireClass(), road, r);
        car->AddTireWear(tires);
    }
    AssetManager* assets = Assets();
    if (assets && assets->GetGame() == kGame1 && assets->UsesDosArt())
        car->CapWearAt(9900);
    SDL_LogInfo(
        SDL_LOG_CATEGORY_APPLICATION,
        "Driving: race wear [%s seg=%d car=%p tireClass=%d] engine +%d raw (now %d%%), trans +%d raw (now "
        "%d%%), tires +%d raw (now %d%%)",
        road ? "road" : "drag", segment, static_cast<void*>(car), car->GetTireClass(), engine,
        WearPercent(car->GetEngine().wear), gearbox, WearPercent(car->GetGearbox().wear), tires,
        WearPercent(car->GetTires().wear));
}

// Fits the first spare if there is one, otherwise buys a new set of the same class for $50.
// Returns the part of the price the bankroll could not cover, which OnRaceEnd adds to a fine.
int Driving::HandleBlownTires() {
    Car* car = RaceCarIfOwned();
    if (!car)
        return 0;
    State& state = GetState();
    if (state.GetSpareTires().empty()) {
        const int bankroll = state.GetBankroll();
        // With $30 the bankroll drops to 0 and 20 is owed; with $80 it drops to 30 and nothing is
        // owed. The debt is worked out from the bankroll before the charge.
        const int owed = std::max(0, 50 - bankroll);
        state.SetBankroll(std::max(0, bankroll - 50));
        car->FitNewTires(car->GetTireClass());
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "Driving: tires blown - no spare, charged $%d, bankroll now $%d, still owed $%d", 50,
                    state.GetBankroll(), owed);
        return owed;
    }
    // Copied by value, because removing the spare from the list would leave a reference to it
    // dangling. Index 0 below removes the same front entry.
    const Part spare = state.GetSpareTires().front();
    state.RemoveSpareAt(4, 0);
    car->SetTires(spare);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Driving: tires blown - fitted a spare (%d%% worn)",
                WearPercent(spare.wear));
    return 0;
}

// The engine comes first: when both flags are set, only the engine bay is stripped and the gearbox
// stays. The sound plays once either way.
void Driving::StripBlownParts(std::uint16_t flags) {
    Car* car = RaceCarIfOwned();
    if (!car)
        return;
    if ((flags & (F::EngineBlown | F::TransmissionDropped)) != 0)
        if (AudioManager* audio = Audio())
            audio->PlaySound(static_cast<SoundId>(23), 1.0f, 0);
    if (flags & F::EngineBlown) {
        car->StripEngineBay();
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "Driving: engine blown - engine, manifold and carburetors stripped");
    } else if (flags & F::TransmissionDropped) {
        car->RemoveGearbox();
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Driving: transmission dropped - gearbox gone");
    }
}

// Runs twice for a race end. When the fade-out leaves the scene hidden, it starts the fade-in and
// keeps endScreenPending set; when that fade completes, it clears the flag and shows the result.
void Driving::OnFadeComplete() {
    Scene::OnFadeComplete();
    if (!endScreenPending)
        return;
    if (fadeState_ == FADE_HIDDEN) {
        StartFadeIn();
        return;
    }
    endScreenPending = false;
    AudioManager* audio = Audio();
    AssetManager* assets = Assets();
    // The win piece needs the end of the game to be triggered in game 1 without DOS art. In other
    // cases the music resumes, unless it was already paused before.
    if (audio && endGameTriggered && assets && assets->GetGame() == kGame1 && !assets->UsesDosArt())
        audio->PlayWinPiece();
    else if (audio && !musicWasPaused)
        audio->ResumeMusic();
    ShowRaceEnd();
}

// Draws from the stored members alone, so OnRaceEnd and ShowSpeedingTicket can both use it once
// they have filled them.
void Driving::ShowRaceEnd() {
    if (showTimes)
        ShowRaceTimes();
    if (endContext.endFlags & F::Busted) {
        ShowBustedScreen();
        if (hud_)
            hud_->SetPlainText(FormatGameText(4, endContext.fine));
    }
    // The wreck dialog takes the place of the result bubble, so the two do not appear together. A
    // text id of -1 also holds the bubble back.
    if (wreckDialogPending) {
        ShowWreckDialog(endContext);
    } else if (!resultMessage.text.empty() && resultMessage.textId != -1) {
        resultBubble =
            std::make_unique<Bubble>(resultMessage.text, BubbleStyleForMood(resultMessage.mood), false);
        resultBubble->SetVisible(true);
    }
    // Counted from the moment the result appears, not from the end of the race, so the fades do
    // not use up the wait.
    leaveNotBefore = GetGameTicks() + 4000;
    GetMouseCursor().SetCursorType(raceWon ? 4 : 5);
    GetMouseCursor().SetVisible(true);
}

void Driving::ShowRaceTimes() {
    std::string line1, line2;
    if (raceWon) {
        // The time is in tenths of a second: 153 is passed as 15 and 3. A win puts the average
        // speed on this line, while a loss puts the progress here and the speed on the second
        // line.
        line1 = FormatGameText3(0, raceTime / 10, raceTime % 10, averageSpeed);
        line2 = GetGameFormatString(1);
    } else {
        line1 = FormatGameText3(2, raceTime / 10, raceTime % 10, progressPercent);
        line2 = FormatGameText(3, averageSpeed);
    }
    DialogConfig config;
    config.font = MainFont();
    config.rect = {7, 7, 255, 28};
    config.fillColor = {0, 208, 0, 255};
    config.borderColor = {0, 111, 239, 255};
    config.panels.push_back({7, 7, 255, 28});
    config.texts.push_back({{10, 11, 249, 10}, line1, {255, 255, 255, 255}, true});
    config.texts.push_back({{10, 21, 249, 10}, line2, {255, 255, 255, 255}, true});
    timesDialog = std::make_unique<Dialog>(std::move(config));
    timesDialog->Show();
}

void Driving::ShowBustedScreen() {
    AssetManager* assets = Assets();
    if (!assets)
        return;
    const bool game2 = assets->GetGame() == kGame2;
    const int game = game2 ? kGame2 : kGame1;
    Bitmap* a = assets->GetAsset({kAssetPlain, 1, game2 ? 100 : 124, game});
    Bitmap* b = assets->GetAsset({kAssetPlain, 1, game2 ? 101 : 125, game});
    const bool dos = IsDosArt();
    // A picture the start left out costs only its own place: the other is drawn all the same.
    bustedPictures = {};
    bustedLabels = {};
    if (b) {
        // A copy is placed rather than the asset itself, so the position set here does not alter
        // the asset manager's picture.
        bustedPictures[1] = std::make_unique<Bitmap>(*b);
        bustedPictures[1]->SetPosition(0, dos ? 69 : 100);
        bustedPictures[1]->SetVisible(true);
    }
    // Set before the early return, so the screen counts as shown even when the first picture is
    // absent.
    bustedScreenShown = true;
    // The name and the car are fitted to the first picture, and go with it.
    if (!a)
        return;
    bustedPictures[0] = std::make_unique<Bitmap>(*a);
    // Outside DOS mode the picture stands on y 100, where the second one begins: a height of 60
    // puts its top at 40.
    bustedPictures[0]->SetPosition(88, dos ? 20 : 100 - a->GetRect().h);
    bustedPictures[0]->SetVisible(true);
    // The labels start at x 94, 6 pixels inside the picture's left edge at 88, so taking 8 off the
    // width leaves 2 on the right. A picture 100 wide allows 92 pixels of text.
    const int limit = a->GetRect().w - 8;
    State& state = GetState();
    // May be null, for instance after the car was totalled; the car label is then empty.
    const Car* car = state.GetCurrentCar();
    bustedLabels[0] = MakeBustedLabel(MainFont(), dos, limit, state.GetPlayerName(), dos ? 72 : 104);
    bustedLabels[1] =
        MakeBustedLabel(MainFont(), dos, limit, car ? car->GetModelRef().name : "", dos ? 99 : 131);
}

// Offers to repair or junk the wreck. Both prices are fixed when the dialog is built, and either
// choice closes it and leaves the race end.
void Driving::ShowWreckDialog(const vlrace::RaceEndContext& context) {
    State& state = GetState();
    // A spread of 50 gives $100 to $149. The spread must be at least 1, or the distribution's
    // range is invalid.
    const int repair =
        100 + std::uniform_int_distribution<int>(0, WreckRepairSpread(context.speed) - 1)(GetRandomEngine());
    const int junk = JunkValue(context.carValue);
    const bool canFix = repair <= state.GetBankroll();
    const std::string cost = GetGameFormatStringWithNumber(context.speed > 60 ? 7 : 8, repair);

    DialogConfig config;
    config.font = MainFont();
    config.rect = {34, 90, 252, 56};
    config.panels.push_back({34, 90, 252, 56});
    config.fillColor = {144, 144, 144, 255};
    config.borderColor = {255, 255, 255, 255};
    config.colorScheme = 1;
    config.texts.push_back({{38, 94, 248, 10}, GetGameFormatString(6), {255, 255, 255, 255}, true});
    config.texts.push_back({{38, 104, 248, 10}, cost, {255, 255, 255, 255}, true});
    if (context.tiresBlown)
        config.texts.push_back({{38, 114, 248, 10}, GetGameFormatString(5), {255, 255, 255, 255}, true});
    if (canFix) {
        ButtonConfig fix;
        fix.rect = {88, 126, 66, 16};
        fix.text = "Fix it";
        fix.isDefault = true;
        fix.id = 0;
        config.buttons.push_back(fix);
    }
    ButtonConfig junkButton;
    junkButton.rect = {166, 126, 66, 16};
    junkButton.text = "Junk it";
    // Junking becomes the default only when the fix button is absent, so there is exactly one
    // default button.
    junkButton.isDefault = !canFix;
    junkButton.id = 1;
    config.buttons.push_back(junkButton);
    // The prices are captured by value, so the player pays or gets the amounts worked out for this
    // dialog. An unknown choice changes nothing and leaves the dialog open.
    config.onButtonPressed = [this, repair, junk](int choice) {
        State& s = GetState();
        if (choice == 1) {
            s.CreditBankroll(junk);
            s.ScrapCurrentCar();
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Driving: wreck junked for $%d", junk);
        } else if (choice == 0) {
            // No check of the bankroll is needed here, as the fix button exists only when the
            // repair can be paid.
            s.SetBankroll(s.GetBankroll() - repair);
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Driving: wreck repaired for $%d", repair);
        } else {
            return;
        }
        ShowDialog(nullptr);
        LeaveRaceEnd();
    };
    // Replacing wreckDialog destroys the old dialog, so the raw pointer to it is dropped first.
    if (dialog_ == wreckDialog.get())
        dialog_ = nullptr;
    wreckDialog = std::make_unique<Dialog>(std::move(config));
    ShowDialog(wreckDialog.get());
    GetMouseCursor().SetVisible(true);
    GetMouseCursor().SnapToNearest(this);
}

void Driving::LeaveRaceEnd() {
    if (hud_)
        hud_->Clear();
    raceOver = false;
    resultBubble.reset();
    timesDialog.reset();
    bustedScreenShown = false;
    // Hidden rather than destroyed, because this can be called from the dialog's own button
    // handler, which must outlive the call.
    if (wreckDialog)
        wreckDialog->Hide();
    // Copied before the member is reset, so the choice of scene still sees it and the next race
    // starts without it.
    const bool endGame = endGameTriggered;
    endGameTriggered = false;
    State& state = GetState();
    // The current car is read only now, so junking the wreck in the dialog counts in the choice of
    // the next scene.
    const int next = SceneAfterRace(endGame, state.GetPendingRaceType(), state.IsJailed(),
                                    state.GetCurrentCar() != nullptr, carNeedsGarage);
    state.SetScene(next);
}

// Shows the busted screen without a race settlement or fades. It fills the members ShowRaceEnd
// reads and changes no money itself.
void Driving::ShowSpeedingTicket() {
    raceOver = true;
    raceWon = false;
    showTimes = false;
    wreckDialogPending = false;
    // A fresh context drops whatever the last race left, such as blown tyres or a wreck's speed.
    endContext = vlrace::RaceEndContext{};
    endContext.endFlags = F::Busted;
    endContext.fine = 50;
    // The id of -1 keeps the bubble away, since ShowRaceEnd already puts this same text on the
    // HUD.
    resultMessage = RaceResultMessage{FormatGameText(4, 50), 1, -1};
    ShowRaceEnd();
}
