/*
 * Builds a race or a cruise, advances it in fixed ticks and reports how it ended. Reset lays the
 * road, makes both car profiles and starts the simulation; Tick then gathers input, runs at most
 * one step, plays that step's sounds, settles the end state and draws the view. Between frames the
 * state lives in the simulation, the tick counters and raceEndState, which is 0 while running, 1
 * when won and 2 when lost. A cruise uses the same path, but CruiseInput replaces the player's
 * controls and the end state is left alone. Reset clears the cruise fields, so StartCruise sets
 * them after calling it.
 */
#include "race/Racing.h"

#include "app/Gamepad.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "game/Car.h"
#include "game/Opponent.h"
#include "game/PartTables.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "gfx/HUD.h"
#include "race/CarSpec.h"
#include "race/CourseBuilder.h"
#include "race/RaceRng.h"
#include "race/RaceSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

float TickLength() {
    return 1.0f / static_cast<float>(GetRaceSpeed());
}

// Rounds up, so a repeated sound is not cut short. At a race speed of 10, 9766 samples at 11025
// per second last 8.86 ticks and give 9. A zero rate gives 0 instead of dividing by zero.
unsigned TicksForSamples(unsigned n, unsigned rate) {
    if (rate == 0)
        return 0;
    return (rate + n * static_cast<unsigned>(GetRaceSpeed()) - 1) / rate;
}

int ClampInt(int v, int lo, int hi) {
    return std::max(lo, std::min(hi, v));
}

// A drag race has the same type in both games; the game matters only for the road race.
int SimRaceTypeFor(int kind, int game) {
    if (kind == 1)
        return vlrace::kSimDrag;
    return game == kGame2 ? vlrace::kSimRoadGame2 : vlrace::kSimRoadGame1;
}

namespace {

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

int CurrentGame() {
    const AssetManager* assets = Assets();
    return assets ? assets->GetGame() : kGame1;
}

constexpr int kEngineLoop = 0;
constexpr int kSoundScreech = 3;
constexpr int kSoundCrash = 5;
constexpr int kSoundSiren = 6;
constexpr int kSoundBash = 7;

} // namespace

Racing::Racing(AudioManager* audioManager) {
    // Red is the lowest byte and alpha the highest. If creation fails the object still works, as
    // Tick skips the drawing when there is no surface.
    surface = SDL_CreateRGBSurface(0, 320, 120, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    if (!surface)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Racing::Racing - SDL_CreateRGBSurface failed: %s",
                     SDL_GetError());
    hud = std::make_unique<HUD>(4, 4, 24);
    hud->SetVisible(true);
    Init();
    ResetFlyby();
    // Stored last: nothing done while the object is built makes a sound.
    audio = audioManager;
}

Racing::~Racing() {
    // The audio manager is borrowed, so it must outlive this object or be cleared with SetAudio
    // first.
    if (audio)
        audio->StopLoop(kEngineLoop);
    hud.reset();
    if (surface)
        SDL_FreeSurface(surface);
    surface = nullptr;
}

void Racing::SetRaceKindAndReset(int kind) {
    raceKind = kind;
    Reset();
}

void Racing::StopEngineLoop() {
    if (engineLoopRunning && audio) {
        LogSound("StopLoop 0");
        audio->StopLoop(kEngineLoop);
    }
    // Cleared even without audio, so the next Tick that has audio starts the loop again.
    engineLoopRunning = false;
}

// Stopping the loop here makes the next Tick restart it, which also sends the current car's
// muffler state again.
void Racing::ResetFlyby() {
    StopEngineLoop();
    flyby = false;
    flybyFlag = false;
    flybySegment = 200;
    flybyA = flybyB = 0;
    flybyLateral = 2560;
    flybyLast = false;
    Reset();
}

CarProfile Racing::MakeCarSpec(const Car* car, bool isPlayer) const {
    // No car is a valid case: the global MakeCarSpec then gets a null profile.
    if (!car)
        return ::MakeCarSpec(nullptr, isPlayer, playerAutomatic);
    const CarProfile profile = BuildCarProfile(*car, false);
    return ::MakeCarSpec(&profile, isPlayer, playerAutomatic);
}

uint32_t Racing::NextSeed() const {
    return seedSource ? seedSource() : static_cast<uint32_t>(GetRandomEngine()());
}

// Never negative when the program's engine is used, so the remainders taken in PlayTickSounds stay
// in range.
int Racing::NextRandom() const {
    return randomSource ? randomSource()
                        : std::uniform_int_distribution<int>(0, std::numeric_limits<int>::max())(GetRandomEngine());
}

void Racing::Reset() {
    State& state = GetState();
    AssetManager* assets = Assets();

    backdropId = IsGame2DosArt() ? 2047 : 258;
    trackVariant = state.GetTrackVariant();
    const int game = CurrentGame();
    const bool game2 = game == kGame2;

    vlrace::Rng rng;
    // The road is seeded from the game's seed, while the simulation below gets a new one from
    // NextSeed. The same rng goes first to the scattering and then to the hazards, so keep this
    // order or the same seed may give another road.
    rng.Seed(state.GetGameSeed());
    const int density = IsDosArt() ? 0 : 1;
    road = RoadArrays{};
    ScatterRoadsideObjects(road, rng, density, game2);
    LayCourse(road, trackVariant, game2, density);
    PlaceHazards(road, rng, game2);

    // A cruise must not pick up the layout of a grudge race that is still pending.
    const bool grudge = !cruiseReset && state.GetPendingRaceType() == RACE_GRUDGE;
    if (grudge)
        BuildGrudgeStrip(road);
    if (aqueduct) {
        // The aqueduct race is driven in the channel, so the road just built is emptied again.
        ClearRoadArrays(road);
        BuildAqueductChannel(channel);
    }

    if (aqueduct || grudge) {
        // These two races use game 2's pictures even when game 1 is being played, so its data is
        // loaded on demand. A failed load is only logged and the race goes on.
        if (assets && !assets->IsGameLoaded(kGame2)) {
            std::string error;
            if (!assets->LoadGameData(kGame2, &error))
                SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "This race needs Vorlance 2's lib.p: %s",
                            error.c_str());
        }
        LoadRoadsideSprites(kGame2);
    } else {
        LoadRoadsideSprites(game);
    }

    const Car* car = state.GetCurrentCar();
    CarProfile playerSpec = MakeCarSpec(car, true);
    // Taken over before the opponent's profile is made, because MakeCarSpec passes this setting on
    // for both cars. Without a car the previous setting stays.
    if (car)
        playerAutomatic = playerSpec.gearboxClass == 0;

    CarProfile opponentSpec = kDefaultCarProfile;
    const Opponent* opponent = state.GetCurrentOpponent();
    if (opponent && opponent->car) {
        opponentSpec = MakeCarSpec(opponent->car.get(), false);
    } else {
        // Without an opponent car the rival drives a copy of the player's car with a driver rating
        // of 100.
        opponentSpec = playerSpec;
        opponentSpec.driverRating = 100;
    }
    // Applied after both branches, so driver data overrides these two values for the copied
    // profile too.
    if (const VlDriverData* driver = state.GetOpponentDriverData()) {
        opponentSpec.aggression = driver->raw[2];
        opponentSpec.reaction = driver->raw[1];
    }

    // Undoes the picture change of the cop switch in Tick; otherwise the next race would still
    // show that car. A value of -1 means nothing was saved.
    if (savedOpponentCarType >= 0) {
        opponentCarType = savedOpponentCarType;
        useGame1OpponentPictures = savedUseGame1OpponentPictures;
        savedOpponentCarType = -1;
        LoadOpponentSprites();
    }

    int type = SimRaceTypeFor(raceKind, game);
    if (aqueduct)
        type = vlrace::kSimAqueduct;
    else if (grudge)
        type = vlrace::kSimGrudge;
    // The simulation is given the address of this object's road, which is why the road is finished
    // first.
    sim.Init(&road, type, playerSpec, opponentSpec, NextSeed(), state.IsKing(opponent));
    sim.SetChannel(aqueduct ? &channel : nullptr);
    if (type == vlrace::kSimGrudge)
        sim.SetStartTimes(110, 110);

    raceReady = true;
    // Remembers which kind of track was built, so that Tick can notice a later SetAqueduct and
    // rebuild.
    aqueductBuilt = aqueduct;
    bet = state.GetPendingBet();
    pinkSlip = state.IsPinkSlipRace();

    stepAccumulator = 0.0f;
    hasPrevious = false;
    spaceWasDown = false;
    shiftLatch = false;
    tickCount = 0;
    distanceSum = 0;
    cruising = false;
    destinationPicture.reset();
    destinationAnimation = nullptr;
    raceEndState = 0;
    crashed = false;
    endHandled = false;
    fallCounter = 0;
    screechTicks = 0;
    sirenTicks = 0;
    // Tick takes off four rows a tick once the player moves, so the lights are gone after eight
    // such ticks.
    startLightRows = 32;
    game2StartLightState = 0;
    game2StartLightTick = -1;
    topRow = -1;
}

Racing::FrameInput Racing::ReadInput() {
    FrameInput in;
    const Uint8* keys = keyboardOverride ? keyboardOverride : SDL_GetKeyboardState(nullptr);
    const Gamepad& pad = GetGamepad();
    auto key = [keys](SDL_Scancode code) { return keys && keys[code] != 0; };

    const bool throttle = key(SDL_SCANCODE_UP) || pad.IsAxisPressed(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    const bool brake = key(SDL_SCANCODE_DOWN) || pad.IsAxisPressed(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    const float stick = pad.GetAxis(SDL_CONTROLLER_AXIS_LEFTX);
    const bool leftKey = key(SDL_SCANCODE_LEFT);
    const bool rightKey = key(SDL_SCANCODE_RIGHT);
    const bool padLeft = pad.IsButtonDown(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    const bool padRight = pad.IsButtonDown(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    // Throttle wins when both pedals are held. Left and right are not exclusive and can both be
    // set.
    if (throttle)
        in.bits |= vlrace::RaceInputBit::Throttle;
    else if (brake)
        in.bits |= vlrace::RaceInputBit::Brake;
    if (leftKey || padLeft || stick < 0.0f)
        in.bits |= vlrace::RaceInputBit::Left;
    if (rightKey || padRight || stick > 0.0f)
        in.bits |= vlrace::RaceInputBit::Right;

    const bool spaceDown = key(SDL_SCANCODE_SPACE);
    // Only the moment space goes down counts, so holding it does not shift again and again.
    const bool shift = (spaceDown && !spaceWasDown) || pad.WasButtonPressed(SDL_CONTROLLER_BUTTON_A) ||
                       pad.WasButtonPressed(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    spaceWasDown = spaceDown;
    if (shift)
        shiftLatch = true;

    AssetManager* assets = Assets();
    const bool analog = assets && assets->AnalogSteering();
    if (analog && !leftKey && !rightKey && !padLeft && !padRight)
        in.steer = std::abs(stick);
    return in;
}

void Racing::CruiseInput(FrameInput& in) {
    const vlrace::CarState& p = sim.Player();
    const vlrace::CarTables& t = sim.PlayerTables();
    // Throws away what the player pressed; the shift latch is overwritten below for the same
    // reason.
    in.bits = 0;
    // In the top gear the throttle is released from 4500 rpm, which limits the cruising speed. In
    // lower gears it stays on so the revs pass the shift point.
    if (p.gear < t.gearCount || p.rpm <= 4499)
        in.bits |= vlrace::RaceInputBit::Throttle;
    if (t.automatic)
        shiftLatch = !p.driveEngaged;
    else
        shiftLatch = p.gear < t.gearCount && p.rpm > 4500;
    const int steer = CruiseAutoSteer();
    if (steer > 0)
        in.bits |= vlrace::RaceInputBit::Right;
    else if (steer < 0)
        in.bits |= vlrace::RaceInputBit::Left;
    in.steer = 1.0f;
}

void Racing::Tick(float dt) {
    if (!raceReady)
        Reset();
    if (aqueduct != aqueductBuilt)
        Reset();

    if (!engineLoopRunning && audio) {
        const Car* car = GetState().GetCurrentCar();
        const bool removed = car && car->IsMufflerRemoved();
        LogSound(std::string("SetMufflerRemoved ") + (removed ? "1" : "0"));
        // The muffler state is sent before the loop starts, so the engine has the right sound from
        // the beginning.
        audio->SetMufflerRemoved(removed);
        LogSound("StartLoop 0 0.8");
        audio->StartLoop(kEngineLoop, 0.8f);
        engineLoopRunning = true;
    }
    // Sent on each call, so a change of the debug flag takes effect at once. A cruising car is
    // always invulnerable.
    sim.SetInvulnerable(invulnerable || cruising);

    if (flyby) {
        UpdateFlyby(dt);
    } else {
        const float tick = TickLength();
        stepAccumulator += std::max(0.0f, dt);
        // Limits the time owed after a pause. At a race speed of 10 a tick is 0.1 s: a 0.5 s frame
        // is cut to 0.2 s, one step runs now and one in the next call, and the rest is dropped.
        stepAccumulator = std::min(stepAccumulator, 2.0f * tick);

        // Read on each frame, even when no step is due, so that a short press of space is not
        // missed.
        FrameInput in = ReadInput();
        if (cruising)
            CruiseInput(in);

        if (stepAccumulator >= tick) {
            int bits = in.bits;
            if (shiftLatch) {
                bits |= vlrace::RaceInputBit::Shift;
                shiftLatch = false;
            }
            // Both cars are copied before the step changes them; hasPrevious then marks the copies
            // as usable.
            prevPlayer = sim.Player();
            prevOpponent = sim.Opponent();
            hasPrevious = true;
            lastStepInput = bits;
            lastStepSteer = in.steer;
            sim.Step(bits, in.steer);
            ++tickCount;
            // Counts the ticks of a fall up to 8. UpdateRaceEndState waits for that value, and
            // GetFallDrop turns it into a growing drop: 1, 3, 6 and so on to 36.
            if ((sim.Player().endFlags & vlrace::RaceEndMask) && sim.FallSide() != 0 && fallCounter <= 7)
                ++fallCounter;
            // One speed per tick is added, so dividing by tickCount gives the average speed.
            distanceSum += sim.Player().speed;
            PlayTickSounds();
            if (sim.TakeCopSwitch()) {
                // Saves only the first time, so a second switch in one race cannot replace the
                // original car with the swapped one.
                if (savedOpponentCarType < 0) {
                    savedOpponentCarType = opponentCarType;
                    savedUseGame1OpponentPictures = useGame1OpponentPictures;
                }
                opponentCarType = 2;
                useGame1OpponentPictures = false;
                LoadOpponentSprites();
            }
            if (!sim.IsStaging() && sim.Player().speed > 0)
                startLightRows = std::max(0, startLightRows - 4);
            stepAccumulator -= tick;
        }
        UpdateRaceEndState();
        if (raceEndState != 0 && engineLoopRunning && audio) {
            LogSound("StopLoop 0");
            audio->StopLoop(kEngineLoop);
            engineLoopRunning = false;
        }
    }

    if (audio) {
        const vlrace::CarState& p = sim.Player();
        audio->SetEngineRpm(p.rpm);
        audio->SetC64DriveLoop(engineLoopRunning && p.offRoad && p.speed > 15);
    }

    // The race has already advanced here; without a lockable surface only the picture of this
    // frame is left out.
    if (!surface || SDL_LockSurface(surface) != 0)
        return;
    UpdateViewStates();
    ClearView();
    // The projection comes first because the drawing below depends on its rows and on the top row
    // it returns.
    topRow = ProjectRows();
    if (aqueduct) {
        DrawAqueductView();
    } else {
        if (IsGame1DosArt())
            DrawDosHorizon();
        DrawRoadRows(topRow);
        // The row index is checked against the 15 projected rows before its height places the
        // backdrop.
        if (!IsGame2RoadView() && !IsGame1DosArt() && topRow >= 0 && topRow < 15)
            DrawBackdrop(rows[static_cast<std::size_t>(topRow)].y);
        DrawTownBlocks(topRow);
        DrawRoadsideObjects(topRow);
    }
    if (sim.GetSimRaceType() != vlrace::kSimGrudge)
        DrawOpponent(topRow);
    DrawStartLights();
    DrawMirrorView();
    CopyMirrorToDoor();
    // The text and the overlay are drawn after the unlock, since SDL does not allow blits on a
    // locked surface.
    SDL_UnlockSurface(surface);
    if (flyby)
        DrawFlybyOverlay();
    else
        DrawGearText();
}

void Racing::UpdateRaceEndState() {
    // A decided race stays decided until ClearRaceEndState, and a cruise never ends here.
    if (raceEndState != 0 || cruising)
        return;
    const vlrace::CarState& p = sim.Player();
    if (p.endFlags & vlrace::RaceEndMask) {
        if (sim.FallSide() != 0 && fallCounter <= 7)
            return; // the view keeps falling for up to eight ticks
        // Keeps the crash sound from playing again if the end state is cleared while the end flags
        // are still set.
        if (!endHandled) {
            endHandled = true;
            if (p.endFlags & (vlrace::RaceEndFlags::HitOpponent | vlrace::RaceEndFlags::Crashed)) {
                crashed = true;
                PlaySound(kSoundCrash, 1.0f, 0);
            }
        }
        // Any end flag loses the race, and it is looked at before HasLoser, so the player cannot
        // win on the same tick.
        raceEndState = 2;
    } else if (sim.HasLoser()) {
        raceEndState = sim.PlayerWon() ? 1 : 2;
    }
}

void Racing::LogSound(const std::string& call) {
    if (soundLog)
        soundLog->push_back(call);
}

void Racing::PlaySound(int id, float volume, int rate) {
    if (!audio)
        return;
    char line[64];
    std::snprintf(line, sizeof line, "PlaySound %d %.2f %d", id, static_cast<double>(volume), rate);
    LogSound(line);
    audio->PlaySound(static_cast<SoundId>(id), volume, rate);
}

void Racing::PlayTickSounds() {
    // Taken before the audio check, so a silent race does not leave a bash waiting for a later
    // tick.
    const bool bash = sim.TakeBash();
    if (!audio)
        return;
    if (bash)
        PlaySound(kSoundBash, 1.0f, 3579545 / (NextRandom() % 40 + 310));

    if (sim.IsSirenOn()) {
        if (sirenTicks == 0) {
            PlaySound(kSoundSiren, 1.0f, 0);
            // The count falls by one on each later tick and the siren plays again at zero. At a
            // race speed of 10 it is set to 9, so the siren repeats on every tenth tick.
            sirenTicks = static_cast<int>(TicksForSamples(9766, 11025));
        } else {
            --sirenTicks;
        }
    } else {
        // Back to zero, so the next siren starts on its first tick instead of waiting out an old
        // count.
        sirenTicks = 0;
    }

    if (sim.IsSkidding()) {
        if (screechTicks == 0) {
            const int rate = 3579545 / (NextRandom() % 30 + 220);
            PlaySound(kSoundScreech, 0.75f, rate);
            // The wait follows the random rate, since the same 4096 samples last longer at a lower
            // one.
            screechTicks = static_cast<int>(TicksForSamples(4096, static_cast<unsigned>(rate)));
        } else {
            --screechTicks;
        }
    } else {
        screechTicks = 0;
    }
}

bool Racing::IsHardCrash() const {
    const vlrace::CarState& p = sim.Player();
    return crashed && (p.endFlags & (vlrace::RaceEndFlags::HitOpponent | vlrace::RaceEndFlags::Crashed)) &&
           p.speed >= 60;
}

// The player's distance from the start as a share of the opponent's. With the start at 10, the
// opponent at 110 and the player at 60 it is 50. It can be negative behind the start, and it stops
// at 99.
int Racing::GetProgressPercent() const {
    const int s = sim.StartSegment();
    const int opponent = sim.Opponent().segment - s;
    if (opponent <= 0)
        return 0;
    return std::min(99, (sim.Player().segment - s) * 100 / opponent);
}

int Racing::GetUnfinishedTime() const {
    const int p = std::clamp(GetProgressPercent(), 0, 100);
    // Scales the elapsed time by the share still missing: 120 ticks give a time of 200, and at 25
    // percent progress the result is 200 * 75 / 100 = 150.
    return std::min(999, GetElapsedTime() * (100 - p) / 100);
}

// Won and lost both come from raceEndState, so call this before ClearRaceEndState or neither is
// set. The bet and pink slip are those read by Reset, while the bankroll and car values are read
// now.
vlrace::RaceEndContext Racing::MakeRaceEndContext() const {
    vlrace::RaceEndContext c;
    const vlrace::CarState& p = sim.Player();
    c.endFlags = p.endFlags;
    c.won = raceEndState == 1;
    c.lost = raceEndState == 2;
    c.pinkSlip = pinkSlip;
    c.bet = bet;
    c.dragRace = raceKind == 1;
    c.game2 = CurrentGame() == kGame2;
    c.aqueduct = aqueduct;
    c.grudgeNight = sim.GetSimRaceType() == vlrace::kSimGrudge;
    c.tiresBlown = (p.endFlags & vlrace::RaceEndFlags::TiresBlown) != 0;
    c.fine = sim.BustedFine();
    c.bankroll = GetState().GetBankroll();
    c.speed = p.speed;
    const Car* car = GetState().GetCurrentCar();
    c.carValue = GetCarValueOrZero(car);
    c.bodyValue = GetCarBodyValueOrZero(car);
    return c;
}

void Racing::StartCruise(int startSegment, int destinationId) {
    SetRaceKind(1);
    aqueduct = false;
    // Set only around this one Reset, so that later races can be grudge races again.
    cruiseReset = true;
    Reset();
    cruiseReset = false;
    cruising = true;
    const bool dos2 = IsGame2DosArt();
    // Comes after Reset, which has just put the default backdrop back.
    switch (destinationId) {
    case 15:
        backdropId = dos2 ? 2033 : 237;
        break;
    case 17:
        backdropId = dos2 ? 2032 : 236;
        break;
    case 16:
        backdropId = dos2 ? 2034 : 238;
        break;
    default:
        backdropId = dos2 ? 2047 : 258;
        break;
    }
    if (destinationId > 0 && !IsDosArt()) {
        if (AssetManager* assets = Assets())
            if (Bitmap* picture = assets->GetAsset({kAssetPlain, 1, destinationId, kGame1}))
                destinationPicture = std::make_unique<Bitmap>(*picture);
        destinationAnimation = FindAnimationDef(static_cast<uint16_t>(destinationId));
    }
    // The start is limited to the road, so a bad segment number cannot index outside its arrays.
    sim.StartCruiseAt(ClampInt(startSegment, 0, kRoadSegments - 1));
    startLightRows = 0;
}

int Racing::CruiseAutoSteer() const {
    if (!cruising)
        return 0;
    // Looks one to three segments ahead and the nearest mark decides; at equal distance the right
    // side wins. From segment 50 it tests 51, 52 and 53, and near the road's end the last segment
    // is tested again.
    for (int k = 1; k <= 3; ++k) {
        const auto s = static_cast<std::size_t>(ClampInt(sim.Player().segment + k, 0, kRoadSegments - 1));
        if (road.rightObjects[s] & 1)
            return 1;
        if (road.leftObjects[s] & 1)
            return -1;
    }
    return 0;
}

bool Racing::CheckCruiseArrived() const {
    if (!cruising)
        return false;
    // Tests the same mark as CruiseAutoSteer but only one segment ahead, so the car has begun to
    // turn in before it counts as arrived.
    const auto s = static_cast<std::size_t>(ClampInt(sim.Player().segment + 1, 0, kRoadSegments - 1));
    return (road.leftObjects[s] & 1) || (road.rightObjects[s] & 1);
}
