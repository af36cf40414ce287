#pragma once
// The race engine the driving scene owns: the road of the current race, the simulation of
// the two cars, the sprites and tables of the road view, the gauges and the 320x120 picture
// the view is drawn into. Each frame Tick runs at most one simulation step, plays the race
// sounds, works out whether the race has ended and draws the view. The same object runs the
// cruise between the town's places, where the car drives itself.
#include "data/DosShapes.h"
#include "game/CarProfile.h"
#include "gfx/AnimatedBitmap.h"
#include "gfx/Bitmap.h"
#include "race/AqueductChannel.h"
#include "race/CarState.h"
#include "race/OpponentImages.h"
#include "race/RaceEndContext.h"
#include "race/RaceExeTables.h"
#include "race/RaceFrame.h"
#include "race/RaceSim.h"
#include "race/RaceTables.h"
#include "race/RoadArrays.h"
#include "race/RowProjection.h"
#include "race/Vl2Gauges.h"

#include <SDL.h>

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AudioManager;
class Car;
class HUD;

// The input word of one simulation tick.
using RaceInput = uint16_t;

// 13 pictures of one opponent car, one per view state, from game 1's library.
struct OpponentSpriteSet {
    std::array<std::unique_ptr<Bitmap>, 13> sprites;
};

// Seconds per simulation tick.
float TickLength();
// Ticks a sound of n frames at `rate` lasts.
unsigned TicksForSamples(unsigned n, unsigned rate);
int ClampInt(int v, int lo, int hi);
// The simulation's race type for a race kind (1 drag) of a game (1 game 2).
int SimRaceTypeFor(int kind, int game);

class Racing {
  public:
    // One projected road row.
    using RowProjection = ::RowProjection;

    explicit Racing(AudioManager* audio);
    ~Racing();
    Racing(const Racing&) = delete;
    Racing& operator=(const Racing&) = delete;

    void Init();
    void Reset();
    void Tick(float dt);

    void SetRaceKind(int kind) { raceKind = kind; }
    int GetRaceKind() const { return raceKind; }
    void SetRaceKindAndReset(int kind);
    void SetAqueduct(bool on) { aqueduct = on; }
    bool& AqueductFlag() { return aqueduct; }
    bool& InvulnerableFlag() { return invulnerable; }
    int& AqueductCamHeight() { return aqueductCamHeight; }
    void StopEngineLoop();
    void ResetFlyby();
    // Debug tools: the flyby camera and the road view export.
    void SetDebugMode(bool on);
    bool ToggleFlyby();
    bool HandleFlybyKey(const SDL_Keysym& key);
    std::vector<std::string> GetFlybyOverlayLines(int topRow) const;
    bool SaveRoadViewPng(std::string& path) const;
    int GetFlybySegment() const;
    int GetFlybyEighth() const;
    void SetupOpponent();
    void LoadOpponentSprites();
    void StartCruise(int startSegment, int destinationId);
    bool CheckCruiseArrived() const;
    int CruiseAutoSteer() const;
    void DrawTachometer(SDL_Renderer* renderer);
    void DrawSpeedometer(SDL_Renderer* renderer);

    // The race data the driving scene reads.
    SDL_Surface* GetSurface() const { return surface; }
    HUD* GetHud() const { return hud.get(); }
    int GetRaceEndState() const { return raceEndState; }
    void ClearRaceEndState() { raceEndState = 0; }
    bool IsFlyby() const { return flyby; }
    int GetTopRow() const { return topRow; }
    float GetPlayerSpeed() const { return static_cast<float>(sim.Player().speed); }
    int GetPlayerGear() const { return sim.Player().gear; }
    int GetPlayerSteering() const { return sim.Player().wheel; }
    int GetPlayerSegment() const { return sim.Player().segment; }
    bool IsAutomatic() const { return raceReady ? sim.PlayerTables().automatic != 0 : playerAutomatic; }
    int GetTopGear() const { return sim.PlayerTables().gearCount; }
    bool IsInDrive() const { return sim.Player().driveEngaged != 0; }
    bool IsCrashed() const { return crashed; }
    bool IsHardCrash() const;
    bool IsBusted() const { return sim.IsBusted(); }
    int GetFine() const { return sim.BustedFine(); }
    int GetEngineWear() const { return sim.Player().engineStress; }
    int GetTransmissionWear() const { return sim.Player().gearboxStress; }
    int GetElapsedTime() const { return tickCount * 10 / 6; }
    int GetProgressPercent() const;
    int GetUnfinishedTime() const;
    int GetAverageSpeed() const { return tickCount <= 0 ? 0 : distanceSum / tickCount; }
    int GetFallDrop() const { return fallCounter * (fallCounter + 1) / 2; }
    vlrace::RaceEndContext MakeRaceEndContext() const;

    // The profile of a car (or of no car) as the simulation races it.
    CarProfile MakeCarSpec(const Car* car, bool isPlayer) const;

    // Picture `id` of game 2's library, or null.
    Bitmap* GetGame2Picture(int id) const;
    void LoadRoadsideSprites(int game);

    // Read by the drawing of the road view, the gauges and the debug panels.
    const vlrace::RaceSim& GetSim() const { return sim; }
    vlrace::RaceSim& GetMutableSim() { return sim; }
    const RoadArrays& GetRoad() const { return road; }
    const AqueductChannel& GetChannel() const { return channel; }
    bool IsAqueduct() const { return aqueduct; }
    bool IsCruising() const { return cruising; }
    bool IsRaceReady() const { return raceReady; }
    int GetTickCount() const { return tickCount; }
    int GetBet() const { return bet; }
    bool IsPinkSlip() const { return pinkSlip; }
    int GetTrackVariant() const { return trackVariant; }
    int GetBackdropId() const { return backdropId; }
    int GetStartLightRows() const { return startLightRows; }
    int GetFallCounter() const { return fallCounter; }
    float GetStepAccumulator() const { return stepAccumulator; }
    bool IsEngineLoopRunning() const { return engineLoopRunning; }
    bool IsShiftLatched() const { return shiftLatch; }
    int GetOpponentCarType() const { return opponentCarType; }
    int GetOpponentVariant() const { return opponentVariant; }
    Bitmap* GetOpponentSprite(int viewState) const { return OpponentSprite(viewState); }
    int GetSavedOpponentCarType() const { return savedOpponentCarType; }
    bool UsesGame1OpponentPictures() const { return useGame1OpponentPictures; }
    int GetGaugeVariant() const { return gaugeVariant; }
    const std::vector<NeedleLine>& GetNeedleTable() const { return needleTable; }
    const vlrace::Vl2Gauges& GetVl2Gauges() const { return vl2Gauges; }
    const std::vector<unsigned char>& GetDosGaugeBlockA() const { return dosGaugeBlockA; }
    const std::vector<unsigned char>& GetDosGaugeBlockB() const { return dosGaugeBlockB; }
    const std::vector<unsigned char>& GetDosGaugeBlockC() const { return dosGaugeBlockC; }
    int GetRoadsideCount() const { return roadsideCount; }
    int GetRoadsideGame() const { return roadsideGame; }
    int GetRoadsidePictureId(int i) const { return roadsidePictureIds[static_cast<std::size_t>(i)]; }
    const RoadsideRect& GetRoadsideRect(int i, int step) const {
        return roadsideRects[static_cast<std::size_t>(i)][static_cast<std::size_t>(step)];
    }
    Bitmap* GetRoadsideSprite(int i) const { return roadsideSprites[static_cast<std::size_t>(i)].get(); }
    const AnimationDef* GetRoadsideAnimation(int i) const {
        return roadsideAnimations[static_cast<std::size_t>(i)];
    }
    Bitmap* GetHazardSprite(int i) const { return hazardSprites[static_cast<std::size_t>(i)].get(); }
    Bitmap* GetBackdropPicture() const { return backdropPicture.get(); }
    Bitmap* GetHorizonPicture() const { return horizonPicture.get(); }
    Bitmap* GetStartLightPicture() const { return startLightPicture.get(); }
    Bitmap* GetMirrorPicture() const { return mirrorPicture.get(); }
    Bitmap* GetRoadPictureA() const { return roadPictureA.get(); }
    Bitmap* GetRoadPictureB() const { return roadPictureB.get(); }
    Bitmap* GetRoadPictureC() const { return roadPictureC.get(); }
    Bitmap* GetDestinationPicture() const { return destinationPicture.get(); }
    const AnimationDef* GetDestinationAnimation() const { return destinationAnimation; }
    const vlrace::CarState& GetViewPlayer() const { return viewPlayer; }
    const vlrace::CarState& GetViewOpponent() const { return viewOpponent; }
    const std::array<RowProjection, 15>& GetRows() const { return rows; }

    // Test seams: the race seed and the sounds' random numbers (the program's random engine
    // otherwise), the keyboard (SDL_GetKeyboardState otherwise, SDL_NUM_SCANCODES entries),
    // and a log of every sound call made.
    void SetSeedSourceForTesting(std::function<uint32_t()> source) { seedSource = std::move(source); }
    void SetRandomSourceForTesting(std::function<int()> source) { randomSource = std::move(source); }
    void SetKeyboardStateForTesting(const Uint8* keys) { keyboardOverride = keys; }
    void SetSoundLogForTesting(std::vector<std::string>* log) { soundLog = log; }
    // What the race plays through; null plays it silent.
    void SetAudio(AudioManager* a) { audio = a; }
    RoadArrays& MutableRoadForTesting() { return road; }
    // The input word and steering factor the last simulation step was given.
    int GetLastStepInput() const { return lastStepInput; }
    float GetLastStepSteer() const { return lastStepSteer; }

  private:
    struct FrameInput {
        int bits = 0;
        float steer = 1.0f;
    };
    FrameInput ReadInput();
    void CruiseInput(FrameInput& input);
    void UpdateRaceEndState();
    void PlayTickSounds();
    uint32_t NextSeed() const;
    int NextRandom() const;
    bool PickScenerySprite(std::unique_ptr<Bitmap>& out, int game1Id, int game2Id);
    void LogSound(const std::string& call);
    void PlaySound(int id, float volume, int rate);

    // Drawing: the road view (RacingDraw.cpp), the aqueduct (RacingAqueduct.cpp), the door
    // mirror and the DOS art's scenery (RacingScenery.cpp).
    void UpdateViewStates();
    void ClearView();
    int ProjectRows();
    void DrawAqueductView();
    void DrawDosHorizon();
    void DrawRoadRows(int top, int onlyRow = -1);
    void DrawBackdrop(int y);
    bool IsGame2RoadView() const;
    void DrawTownBlocks(int top);
    void DrawRoadsideObjects(int top);
    void DrawOpponent(int top);
    void DrawStartLights();
    void DrawMirrorView();
    void DrawGame1DosRoadside(int row);
    void DrawGame2DosRoadside(int row);
    void DrawAqueductOpponent(int viewState);
    int RaceObjectMask() const;
    void CopyMirrorToDoor();
    void DrawGearText();
    void UpdateFlyby(float dt);
    void MoveFlybyEighths(int eighths);
    void MoveFlybySegments(int segments);
    void PlaceFlyby();
    void DrawFlybyOverlay();
    void BuildDosSpanShapes();
    // A DOS picture: game 1's LIB2 below 2000, else kept from its first use for the run.
    Bitmap* GetCachedDosPicture(int id);
    Bitmap* DosPicture(int id);

    // Drawing primitives on the race surface under the row limit (RacingDraw.cpp).
    void PutPixel(SDL_Surface* target, int x, int y, RaceColor colour) const;
    void BlitSprite(const Bitmap* bitmap, int x, int y, bool anchorRight, bool anchorBottom, int srcX = 0,
                    int srcY = 0, int w = 0, int h = 0) const;
    void FillPolygon(const int* xs, const int* ys, int count, RaceColor colour,
                     const SDL_Rect* clip = nullptr) const;
    void DrawLine(const RaceLine& line, RaceColor colour, const SDL_Rect& clip) const;
    int ProjectX(const vlrace::CarState& car, int depth, int relHeading, int lateral) const;
    int ProjectY(int depth, int relElevation, int height) const;

    // The road view's facts of this frame, gathered once (RacingDraw.cpp).
    void RefreshFrame();
    void KeepFrameState();
    int StartLampState(int column) const;
    void DrawStarter(int viewIndex, int x, int y, bool useY, const SDL_Rect& clip);
    RaceColor RacePaletteColor(int index, RaceColor fallback) const;
    void DrawNeedleLine(SDL_Renderer* renderer, int x, int y, int value) const;
    void DrawGame1DosGauge(SDL_Renderer* renderer, int x, int value) const;
    void DrawGame2Dial(SDL_Renderer* renderer, int dial, int value) const;
    void DrawGame2DosGauge(SDL_Renderer* renderer, bool tachometer) const;
    // The opponent's pictures (RacingOpponent.cpp).
    Bitmap* OpponentSprite(int viewState) const;
    bool UsesGame2DosOpponentSprites() const;
    std::unique_ptr<Bitmap> MakeTintedGame1Picture(int picture) const;
    ColorImage DecodeTintedGame2Picture(int picture);
    void BuildGame2OpponentViews();
    void BuildRotatedOpponentViews(bool fromDos);
    void SetChannelSprites(OpponentViewGrid& grid, bool alphaFromColours);
    void LoadGame1DosOpponentSprites(bool forGame1);
    void LoadGame2DosOpponentSprites();

    std::unique_ptr<HUD> hud;
    SDL_Surface* surface = nullptr;
    AudioManager* audio = nullptr;
    bool engineLoopRunning = false;
    int raceKind = 0;
    int bet = 0;
    bool pinkSlip = false;
    bool playerAutomatic = false;
    bool raceReady = false;
    bool crashed = false;
    bool endHandled = false;
    int fallCounter = 0;
    float stepAccumulator = 0.0f;
    bool spaceWasDown = false;
    bool shiftLatch = false;
    int tickCount = 0;
    bool cruising = false;
    std::unique_ptr<Bitmap> destinationPicture;
    const AnimationDef* destinationAnimation = nullptr;
    int distanceSum = 0;
    int screechTicks = 0;
    int sirenTicks = 0;
    RoadArrays road{};
    int trackVariant = 0;
    vlrace::RaceSim sim;
    vlrace::CarState prevPlayer, prevOpponent;
    vlrace::CarState viewPlayer, viewOpponent;
    bool hasPrevious = false;
    std::array<RowProjection, 15> rows{};
    int backdropRow = -1;
    std::array<std::unique_ptr<Bitmap>, kRoadsideRecords> roadsideSprites;
    std::array<const AnimationDef*, kRoadsideRecords> roadsideAnimations{};
    std::array<std::array<RoadsideRect, kRoadsideSteps>, kRoadsideRecords> roadsideRects{};
    std::array<int, kRoadsideRecords> roadsidePictureIds{};
    int roadsideCount = 0;
    int roadsideGame = 0;
    std::unique_ptr<Bitmap> backdropPicture, horizonPicture, startLightPicture;
    int startLightRows = 32;
    int game2StartLightState = 0;
    int game2StartLightTick = -1;
    std::unique_ptr<Bitmap> mirrorPicture, roadPictureA, roadPictureB, roadPictureC;
    std::array<OpponentSpriteSet, 7> opponentSprites;
    bool opponentPresent = false;
    int opponentCarType = 0;
    int savedOpponentCarType = -1;
    std::array<std::array<std::unique_ptr<Bitmap>, 7>, 13> opponentChannelSprites;
    std::array<std::array<int8_t, 7>, 13> opponentChannelDx{};
    std::array<std::array<int8_t, 7>, 13> opponentChannelDy{};
    std::array<std::unique_ptr<Bitmap>, 13> game2PoliceViews;
    int opponentVariant = 0;
    bool useGame1OpponentPictures = false;
    bool savedUseGame1OpponentPictures = false;
    int opponentColor = 0;
    int raceEndState = 0;
    bool debug = false;
    bool invulnerable = false;
    bool flyby = false;
    bool flybyFlag = false;
    int flybySegment = 200;
    int16_t flybyA = 0, flybyB = 0;
    int16_t flybyLateral = 2560;
    bool flybyLast = false;
    int topRow = -1;
    std::vector<NeedleLine> needleTable;
    vlrace::Vl2Gauges vl2Gauges;
    int gaugeVariant = 2;
    std::vector<unsigned char> dosGaugeBlockA, dosGaugeBlockB, dosGaugeBlockC;
    std::vector<DosShape> dosSpanShapes;
    int backdropId = 258;
    std::array<std::array<std::unique_ptr<Bitmap>, 13>, 2> dosOpponentSprites;
    int dosOpponentScale = 2;
    std::map<int, std::unique_ptr<Bitmap>> dosPictureCache;
    int drawSegment = 0;
    int rowLimit = INT_MAX;
    int drawRow = 0;
    bool drawingRoadside = false;
    std::array<std::unique_ptr<Bitmap>, 3> hazardSprites;
    AqueductChannel channel;
    std::vector<DosShapeSet> dosShapeSets;
    bool aqueduct = false;
    bool cruiseReset = false;
    bool aqueductBuilt = false;
    int aqueductCamHeight = 1900;

    // Road view drawing state (RacingDraw.cpp) and game 2's palettes for the opponent's paint.
    RaceFrame frame_;
    RacePictures framePictures_;
    RaceDrawState drawState_;
    RaceFrameHooks frameHooks_;
    std::vector<Palette12> game2Palettes_;
    bool game2PalettesRead_ = false;

    // Test seams.
    std::function<uint32_t()> seedSource;
    std::function<int()> randomSource;
    const Uint8* keyboardOverride = nullptr;
    std::vector<std::string>* soundLog = nullptr;
    int lastStepInput = 0;
    float lastStepSteer = 1.0f;
};
