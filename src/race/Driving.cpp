/*
 * Runs the driving scene from entry to exit. Init builds the cockpit and loads the track, and
 * OnSceneEnter then chooses between a cruise and a race: a pending scene in the game state starts
 * a cruise, otherwise the game clock is charged for a race. Draw ticks the Racing engine, reacts
 * to an arrival or an end state, turns the road surface into a texture and stacks the cockpit,
 * debug text and dialogs over it. raceOver stops the ticking, and together with endScreenPending
 * and wreckDialog it decides what HandleEvent does with a press. OnSceneExit undoes what entry did
 * to the music.
 */
#include "race/Driving.h"

#include "app/MouseCursor.h"
#include "app/PlayClock.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/DosExeBlocks.h"
#include "data/GameId.h"
#include "game/Car.h"
#include "game/Opponent.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "gfx/Bitmap.h"
#include "gfx/Label.h"
#include "gfx/Renderer.h"
#include "race/RaceDebugRows.h"
#include "race/Racing.h"
#include "ui/Dialog.h"

#include <algorithm>
#include <cstdio>

namespace {

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

// Yields null when the state holds no asset manager. The constructor hands that null on to Racing,
// while scene entry and exit skip their music calls.
AudioManager* Audio() {
    AssetManager* assets = Assets();
    return assets ? assets->GetAudio() : nullptr;
}

const char* RaceTypeName(int type) {
    switch (type) {
    case RACE_DRAG:
        return "Drag";
    case RACE_AQUEDUCT:
        return "Aqueduct";
    case RACE_GRUDGE:
        return "Grudge";
    // RACE_ROAD has no case of its own and shares this name with unknown values; the result only
    // goes into the log.
    default:
        return "Road";
    }
}

// Game-clock ticks a race takes.
int RaceTicks(int type) {
    switch (type) {
    case RACE_DRAG:
        return 600;
    case RACE_ROAD:
        return 1050;
    case RACE_AQUEDUCT:
        return 750;
    // RACE_GRUDGE lands here too, so a grudge race adds no time to the game clock.
    default:
        return 0;
    }
}

void LogExtent(const std::vector<VlTrackCoordSegment>& segments, bool sprites) {
    const TrackExtent extent(segments);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "  Segments: %d\n", extent.segments);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "  Curved: %d, Straight: %d\n", extent.curved, extent.straight);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "  Length: %.1f units\n", static_cast<double>(extent.length));
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "  Bounds: (%d,%d) to (%d,%d)\n", extent.min_x, extent.min_y,
                extent.max_x, extent.max_y);
    // Only the road track's call asks for the sprite count; the drag strip's call passes false.
    if (sprites)
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "  Unique sprites: %zu\n", extent.sprites.size());
}

std::string Number(int v) {
    return std::to_string(v);
}

} // namespace

int CruiseStartSegment(int sceneId) {
    switch (sceneId) {
    case SCENE_GARAGE:
        return 10;
    case SCENE_DINER:
        return 65;
    // The gas station has no case of its own, so it and any other scene id start at 115.
    default:
        return 115;
    }
}

bool IsPressEvent(const SDL_Event& event) {
    return event.type == SDL_KEYDOWN || event.type == SDL_CONTROLLERBUTTONDOWN;
}

Driving::Driving() {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Driving::Driving() constructor called\n");
    // OnSceneEnter resets this engine on each entry instead of building another one.
    racing = std::make_unique<Racing>(Audio());
    trackData = std::make_unique<TrackData>();
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Driving constructor completed - trackReader created\n");
}

Driving::~Driving() {
    // The texture is a raw SDL pointer with no owner object, so it has to be released by hand.
    DestroyTexture(raceTexture);
    // The base scene's pointer does not own the dialog. Members are destroyed before the base, so
    // without this the base would be left pointing at a freed wreck dialog.
    if (dialog_ == wreckDialog.get())
        dialog_ = nullptr;
}

// Prepares one of three cockpits. DOS art only needs its data blocks here, because its pictures
// are drawn by id each frame; the other two register named pictures that are shown and hidden
// later.
void Driving::Init(bool debug) {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Driving::Init() called with debugMode=%s\n",
                debug ? "true" : "false");
    Scene::Init(debug);
    raceOver = false;
    endGameTriggered = false;
    resultBubble.reset();
    timesDialog.reset();
    bustedScreenShown = false;
    endScreenPending = false;

    // Has to come before the branches below: the pillar, the game 2 pictures and the shifter are
    // all placed from the dashboard's rectangle.
    SetupDashboard();
    AssetManager* assets = Assets();
    const bool game2 = assets && assets->GetGame() == kGame2;
    if (IsDosArt() && assets) {
        dosCockpit = true;
        if (game2) {
            dosMarkerBlock = assets->GetDosExeData(kGame2DosMarker);
            dosShifterBlock = assets->GetDosExeData(kGame2DosShifter);
            dosCockpitWords = assets->GetDosExeData(kGame2DosCockpitWords);
        } else {
            dosMarkerBlock = assets->GetDosExeData(kGame1DosMarker);
            dosShifterBlock = assets->GetDosExeData(kGame1DosShifter);
        }
        // dosCockpit is already set, so this records the pose and returns before it touches any
        // drawable.
        SetSteeringPose(0);
    } else if (game2) {
        SetupGame2Cockpit();
        SetupShifter();
        SetSteeringPose(0);
    } else {
        Bitmap* dash = dynamic_cast<Bitmap*>(GetDrawable("dashboard"));
        // The pictures are stacked from the bottom up, the pillar on the dashboard and the roof on
        // the pillar. When one is missing, the picture that would rest on it stays at 0, 0.
        Bitmap* pillar = AddPicture("pillar", 18, kGame1, 0, 0, true);
        if (pillar && dash)
            pillar->PlaceAbove(*dash);
        Bitmap* roof = AddPicture("roof", 20, kGame1, 0, 0, true);
        if (roof && pillar)
            roof->PlaceAbove(*pillar);
        AddPicture("mirror", 42, kGame1, 240, 19, true);
        // Starts hidden; DrawCockpit shows it when the car is an automatic.
        AddPicture("clock", 78, kGame1, 120, 115, false);
        // UpdateDice finds these by name as frame + 1, so frame 0 is plush_dice1, the one that
        // starts visible.
        AddPicture("plush_dice1", 73, kGame1, 259, 45, true);
        AddPicture("plush_dice2", 74, kGame1, 253, 45, false);
        AddPicture("plush_dice3", 75, kGame1, 250, 45, false);
        AddPicture("plush_dice4", 76, kGame1, 267, 45, false);
        AddPicture("plush_dice5", 77, kGame1, 274, 45, false);
        AddPicture("wheel_left_hand_1", 57, kGame1, 72, 144, true);
        AddPicture("wheel_left_hand_2", 64, kGame1, 72, 120, false);
        AddPicture("wheel_left_hand_3", 65, kGame1, 24, 144, false);
        AddPicture("wheel_left_hand_4", 66, kGame1, 72, 144, false);
        AddPicture("wheel_right_hand_1", 58, kGame1, 216, 144, true);
        AddPicture("wheel_right_hand_2", 59, kGame1, 216, 120, false);
        AddPicture("wheel_right_hand_3", 62, kGame1, 216, 144, false);
        AddPicture("wheel_right_hand_4", 63, kGame1, 272, 144, false);
        AddPicture("wheel_turning_left", 61, kGame1, 120, 144, false);
        AddPicture("wheel_turning_right", 67, kGame1, 120, 144, false);
        AddPicture("wheel_turning_left_opposite", 60, kGame1, 72, 144, false);
        AddPicture("wheel_turning_right_opposite", 68, kGame1, 216, 144, false);
        // SetSteeringPose and UpdateDice return early without this flag, so it is set before the
        // pose is applied below.
        handSprites = true;
        SetupShifter();
        SetSteeringPose(0);
        if (assets)
            if (Bitmap* hard = assets->GetAsset({kAssetPlain, 1, 4, kGame1})) {
                // Only this cockpit gets a hard crash picture. DrawCrashOverlay tests the pointer,
                // so the others go without.
                hardCrashPicture = std::make_unique<Bitmap>(*hard);
                hardCrashPicture->SetVisible(false);
                hardCrashPicture->SetPosition(104, 27);
            }
    }
    LoadTrackData();
    if (racing)
        racing->SetDebugMode(debug);
}

// Checks that the track data can be read and gives the engine its first race. The segments and
// sprite records are read for the log alone and dropped at the end; the engine is only told the
// race kind and to set up an opponent. Each early return leaves both of those steps undone.
void Driving::LoadTrackData() {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Driving::LoadTrackData() called\n");
    if (!trackData) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "ERROR: trackReader is null!\n");
        return;
    }
    AssetManager* assets = Assets();
    // With no asset manager the reference below binds to this empty vector, and the empty check
    // then ends the load.
    static const std::vector<unsigned char> kNone;
    const std::vector<unsigned char>& bytes = assets ? assets->GetCurrentAmigaExe() : kNone;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AssetManager VlExeData size: %zu bytes\n", bytes.size());
    if (bytes.empty()) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "ERROR: AssetManager VlExeData is empty!\n");
        return;
    }
    trackData->SetData(bytes);
    if (!trackData->IsLoaded()) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "Failed to load Vorlance track data from AssetManager executable data.\n");
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Make sure the Vorlance executable is properly loaded.\n");
        return;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "=== Vorlance Track Data Loaded ===\n");
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Extracting road race track coordinates...\n");
    const auto road = ReadTrackSegments(*trackData, false, 500);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Found %zu road race segments\n", road.size());
    if (!road.empty()) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Road Race Track:\n");
        LogExtent(road, true);
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Extracting drag race track coordinates...\n");
    const auto drag = ReadTrackSegments(*trackData, true, 200);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Found %zu drag race segments\n", drag.size());
    if (!drag.empty()) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Drag Race Track:\n");
        LogExtent(drag, false);
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Extracting roadside sprites...\n");
    const auto records = ReadRoadsideSpriteRecords(*trackData, kRoadsideRecordsOffset, 100);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Found %zu roadside sprite records\n", records.size());
    if (!records.empty()) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Roadside Sprites: %zu records\n", records.size());
        for (std::size_t i = 0; i < records.size() && i < 5; ++i)
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "  %s at pos %d, %s at pos %d\n",
                        RoadsideSpriteName(records[i].type1).c_str(), records[i].position1,
                        RoadsideSpriteName(records[i].type2).c_str(), records[i].position2);
    }
    if (racing) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Loading track data into racing component...\n");
        // Kind 0 is the road race and kind 1 the drag race.
        racing->SetRaceKindAndReset(0);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Initializing race opponent...\n");
        racing->SetupOpponent();
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "================================\n");
}

// Clearing raceOver also lets Draw tick the engine again. The wreck dialog and endGameTriggered
// are left alone here; OnSceneEnter resets those itself.
void Driving::ClearResultLayers() {
    raceOver = false;
    resultBubble.reset();
    timesDialog.reset();
    bustedScreenShown = false;
    endScreenPending = false;
}

// Readies an engine that may still hold the last race: car and cockpit first, then the race kind,
// then the leftovers of the old result, and last the opponent and shifter. It ends either in a
// cruise or in a race.
void Driving::OnSceneEnter() {
    if (AudioManager* audio = Audio()) {
        // Read before the pause below. The other way round it would record this scene's own pause,
        // and OnSceneExit would leave the music off.
        musicWasPaused = audio->IsMusicPaused();
        audio->PauseMusic();
    }
    if (!racing)
        return;
    State& state = GetState();
    // Holding a share keeps the car alive for the cockpit even if the state lets go of it.
    // InteriorStyle, BodyStyle and the DOS paint lookup prefer this car to the current one, so it
    // is refreshed before the dashboard is rebuilt.
    raceCar = state.GetCurrentCarShared();
    // The paint and interior depend on the car, so the dashboard is rebuilt on each entry. The
    // game 2 pictures follow because they hang off its position.
    SetupDashboard();
    if (game2Sprites)
        SetupGame2Cockpit();

    const int type = state.GetPendingRaceType();
    racing->SetAqueduct(type == RACE_AQUEDUCT);
    // Aqueduct and grudge races both run as kind 0; the aqueduct differs by the flag set just
    // above, before the engine is reset.
    const int kind = type == RACE_DRAG ? 1 : 0;
    AssetManager* assets = Assets();
    if (assets && !assets->GetCurrentAmigaExe().empty())
        racing->SetRaceKindAndReset(kind);
    else
        racing->SetRaceKind(kind);

    ClearResultLayers();
    endGameTriggered = false;
    // The base pointer is dropped before the dialog it may point to is freed.
    if (dialog_ == wreckDialog.get())
        dialog_ = nullptr;
    wreckDialog.reset();
    leaveNotBefore = 0;
    GetMouseCursor().SetVisible(false);

    dice = DiceState{};
    racing->ResetFlyby();
    racing->SetupOpponent();
    ResetShifter();
    cruising = false;

    int target = 0;
    // A cruise returns before the charge below, so it adds no race ticks. With the diner as target
    // it starts at segment 65.
    if (state.TakePendingScene(target)) {
        StartCruise(CruiseStartSegment(target), target);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Driving::OnSceneEnter - cruising to scene %d", target);
        return;
    }
    // The whole cost is added at the start, before the outcome is known: a drag race moves the
    // clock on by 600 ticks even if it ends in a crash.
    state.AddTicks(RaceTicks(type));
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Driving::OnSceneEnter - race starting: type=%s bet=%d pinkSlip=%d", RaceTypeName(type),
                state.GetPendingBet(), state.IsPinkSlipRace() ? 1 : 0);
}

// Stores the destination for EndCruise and sets the engine driving. Clearing the result layers
// matters here: with raceOver still set, Draw would not tick the engine and the car would not
// arrive.
void Driving::StartCruise(int startSegment, int destination) {
    cruising = true;
    cruiseTarget = destination;
    ClearResultLayers();
    GetMouseCursor().SetVisible(false);
    if (hud_)
        hud_->SetPlainText("Cruising in town...");
    if (racing)
        racing->StartCruise(startSegment, destination == SCENE_DINER         ? 17
                                          : destination == SCENE_GAS_STATION ? 16
                                                                             : 15);
}

// Both ways out of a cruise lead here, the arrival seen by Draw and a press seen by HandleEvent.
void Driving::EndCruise() {
    cruising = false;
    if (hud_)
        hud_->Clear();
    GetState().SetSceneDirect(cruiseTarget);
}

// Paints from back to front, so each later layer covers the earlier ones; the wreck dialog comes
// last and lies on top of everything else.
void Driving::Draw() {
    Scene::Draw();
    if (racing) {
        // After the race is over the engine, dice and shifter stand still, but the last road
        // picture is still drawn below.
        if (!raceOver) {
            // Converts milliseconds to seconds and caps the step at 0.1. A stall of 350 ms counts
            // as 0.1 s, not 0.35 s, so the cars don't leap ahead.
            const float dt = std::min(static_cast<float>(GetState().GetFrameDelta()) / 1000.0f, 0.1f);
            racing->Tick(dt);
            if (cruising) {
                if (racing->CheckCruiseArrived()) {
                    // The scene has been switched by this call, so the rest of the frame is
                    // skipped.
                    EndCruise();
                    return;
                }
            } else if (!racing->IsFlyby()) {
                // Zero means the race goes on. A flyby skips this check, so looking around the
                // track doesn't end a race.
                const int state = racing->GetRaceEndState();
                if (state != 0)
                    OnRaceEnd(state);
            }
            UpdateDice(dt);
            UpdateShifter(dt);
        }
        if (SDL_Surface* surface = racing->GetSurface()) {
            SDL_Renderer* renderer = GetRenderer();
            // The texture is rebuilt from the surface each frame, so the old one goes first or it
            // would leak. The new one is kept after the copy because DrawDosMirror takes its glass
            // from it.
            DestroyTexture(raceTexture);
            raceTexture = renderer ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
            if (raceTexture) {
                SDL_SetTextureScaleMode(raceTexture, SDL_ScaleModeNearest);
                SDL_RenderCopy(renderer, raceTexture, nullptr, &raceViewRect);
            }
        }
    }
    DrawCockpit();
    // The base draw put the status line under the race view and the cockpit; during a cruise
    // it tells the player what is going on, so it goes on top.
    if (cruising && hud_)
        hud_->Draw();
    if (debug_) {
        if (racing && racing->IsFlyby()) {
            // The camera may have moved since the lines were last collected, so a flyby rebuilds
            // them for this frame.
            debugLines_.clear();
            for (const std::string& line : racing->GetFlybyOverlayLines(racing->GetTopRow()))
                debugLines_.push_back(line);
        }
        DrawDebugOverlay();
    }
    if (bustedScreenShown) {
        for (auto& picture : bustedPictures)
            if (picture)
                picture->Draw();
        for (auto& label : bustedLabels)
            if (label)
                label->Draw();
    }
    if (timesDialog && timesDialog->IsOpen())
        timesDialog->Draw();
    if (raceOver && resultBubble)
        resultBubble->Draw();
    if (wreckDialog && wreckDialog->IsOpen())
        wreckDialog->Draw();
}

// The first matching step wins: ending a cruise, leaving a finished race, debug keys, and then the
// base scene.
bool Driving::HandleEvent(const SDL_Event& event) {
    // A mouse button also ends a cruise, unlike the race end below, which takes only keys and
    // controller buttons.
    if (cruising && (event.type == SDL_KEYDOWN || event.type == SDL_CONTROLLERBUTTONDOWN ||
                     event.type == SDL_MOUSEBUTTONDOWN)) {
        EndCruise();
        return true;
    }
    // A press before leaveNotBefore is swallowed without leaving, so a key hit too early doesn't
    // close the result unseen. While an end screen is pending or a wreck dialog exists, the press
    // goes on to the steps below.
    if (raceOver && !endScreenPending && !wreckDialog && IsPressEvent(event)) {
        if (GetGameTicks() >= leaveNotBefore)
            LeaveRaceEnd();
        return true;
    }
    const bool keyDown = event.type == SDL_KEYDOWN;
    // SDL_Event is a union, so the key fields are read only for keyboard events; other types give
    // SDLK_UNKNOWN.
    const SDL_Keycode key = keyDown || event.type == SDL_KEYUP ? event.key.keysym.sym : SDLK_UNKNOWN;
    // The road-picture key: "p" pauses the game, so the export has its own key.
    if (debug_ && keyDown && key == SDLK_F8 && racing) {
        std::string path;
        if (racing->SaveRoadViewPng(path))
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Saved road view: %s\n", path.c_str());
        return true;
    }
    if (debug_ && keyDown && racing && racing->IsFlyby() && racing->HandleFlybyKey(event.key.keysym))
        return true;
    // This scene has no zones: a hover or a click's hit test would only wipe the status line,
    // which holds the cruise's line or the police fine. The release of the click that left the
    // garage or the diner lands here, after its press started the cruise. An open dialog still
    // follows the pointer and takes the buttons.
    const bool pointer =
        event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP;
    if (pointer && !(dialog_ && dialog_->IsOpen()))
        return false;
    // The base scene sees the event before the keys below, which therefore act even on a key it
    // has consumed. Its answer is returned only when none of them match.
    bool consumed = Scene::HandleEvent(event);
    if (debug_ && keyDown && key == SDLK_F9 && racing && racing->ToggleFlyby())
        return true;
    // Rebuilding the race as a road or drag race is a debugging aid: in play it would let a
    // losing player restart without a result.
    if (debug_ && keyDown && racing && (key == SDLK_1 || key == SDLK_2)) {
        if (key == SDLK_1) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Switching to Road Race track\n");
            racing->SetRaceKindAndReset(0);
        } else {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Switching to Drag Race track\n");
            racing->SetRaceKindAndReset(1);
        }
        return true;
    }
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && (key == SDLK_LEFT || key == SDLK_RIGHT))
        return true;
    return consumed;
}

// Tests that the dialog exists, not that it is open, so the cursor stays until wreckDialog is
// reset.
bool Driving::ShowsCursor() {
    return wreckDialog != nullptr;
}

void Driving::OnSceneExit() {
    if (racing)
        racing->StopEngineLoop();
    // Music that was already paused on entry stays paused.
    if (AudioManager* audio = Audio(); audio && !musicWasPaused)
        audio->ResumeMusic();
    Scene::OnSceneExit();
}

void Driving::UpdateDebugInfo() {
    Scene::UpdateDebugInfo();
    if (racing && racing->IsFlyby()) {
        debugLines_.clear();
        for (const std::string& line : racing->GetFlybyOverlayLines(racing->GetTopRow()))
            AddDebugLine(line);
    }
}

std::vector<DebugPanel> Driving::GetDebugPanels() {
    std::vector<DebugPanel> panels = Scene::GetDebugPanels();
    if (!racing)
        return panels;
    DebugPanel race;
    race.title = "Racing";
    // The panel gets the address of the engine's own flag, so flipping the toggle acts on the
    // running race.
    race.toggles.push_back({"Invulnerable (no crash, no over-rev)", &racing->InvulnerableFlag()});
    race.toggles.push_back({"Aqueduct channel (preview)", &racing->AqueductFlag()});
    AddTrackDebugRows(*racing, race.rows, racing->GetTopRow());
    if (racing->AqueductFlag()) {
        race.rows.push_back({"aqueduct cam height", Number(racing->AqueductCamHeight())});
        // The unique_ptr can't be copied into the buttons, so they hold a plain pointer. A panel
        // must not be used after its engine is gone.
        Racing* r = racing.get();
        race.buttons.push_back({"cam -10", [r] { r->AqueductCamHeight() -= 10; }});
        race.buttons.push_back({"cam +10", [r] { r->AqueductCamHeight() += 10; }});
        race.buttons.push_back({"cam reset", [r] { r->AqueductCamHeight() = 1900; }});
    }
    if (racing->IsFlyby()) {
        race.lines.push_back("[ ] step   shift+[ ] seg   ctrl+[ ] +/-10seg");
        race.lines.push_back("=/- heading   ,/. lateral   Home/End start/finish");
        race.lines.push_back("PgUp/Dn +/-50seg   N toggle NPC   F9 exit flyby");
        race.lines.push_back("F8 save road PNG (no cockpit)");
    } else {
        race.lines.push_back("F9 enter flyby");
    }
    panels.push_back(std::move(race));

    DebugPanel opponent;
    opponent.title = "Opponent";
    State& state = GetState();
    const Opponent* current = state.GetCurrentOpponent();
    if (!current) {
        opponent.rows.push_back({"driver", "none"});
    } else {
        opponent.rows.push_back({"driver", ""});
        opponent.rows.push_back({"name", current->name});
        if (const VlDriverData* driver = state.GetOpponentDriverData()) {
            opponent.rows.push_back({"tier", Number(driver->raw[0]) + " (0 easy .. 2 hard)"});
            opponent.rows.push_back({"reaction", Number(driver->raw[1]) + " (0x0a best)"});
            opponent.rows.push_back({"aggression", Number(driver->raw[2]) + " (0x04 best)"});
        } else {
            opponent.rows.push_back({"stats", "no VL_data row"});
        }
    }
    AddOpponentDriverRows(*racing, opponent.rows);
    AddOpponentLampRow(*racing, opponent.rows);
    panels.push_back(std::move(opponent));
    return panels;
}
