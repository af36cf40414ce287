#pragma once
// The driving scene: the races against an opponent and the cruise between the garage, the
// diner and the gas station. It owns the race engine, puts its 320x120 road picture on the
// screen, draws the car's interior around it and, when a race ends, settles and shows what
// the race cost or won. The race advances from Draw, once per frame.
#include "data/TrackData.h"
#include "race/CockpitRules.h"
#include "race/RaceEndContext.h"
#include "race/RaceResult.h"
#include "scene/Scene.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Bitmap;
class Car;
class Dialog;
class Label;
class Racing;
class State;

// Where a cruise starts for its destination scene: 10 garage, 65 diner, 115 gas station.
int CruiseStartSegment(int sceneId);
// A key or controller button going down; mouse buttons are not.
bool IsPressEvent(const SDL_Event& event);

class Driving : public Scene {
  public:
    Driving();
    ~Driving() override;

    void Init(bool debug) override;
    void OnFadeComplete() override;
    void OnSceneEnter() override;
    void OnSceneExit() override;
    bool ShowsCursor() override;
    void Draw() override;
    bool HandleEvent(const SDL_Event& event) override;
    void UpdateDebugInfo() override;
    std::vector<DebugPanel> GetDebugPanels() override;

    void LoadTrackData();
    Racing* GetRacing() const { return racing.get(); }

    void StartCruise(int startSegment, int destination);
    void EndCruise();

    // The race end.
    void OnRaceEnd(int endState);
    void ShowRaceEnd();
    void LeaveRaceEnd();
    void ShowSpeedingTicket();

    // The cockpit.
    void SetupDashboard();
    void SetupGame2Cockpit();
    void SetupShifter();
    void ResetShifter();
    void SetSteeringPose(int pose);
    void UpdateDice(float dt);
    void UpdateShifter(float dt);
    Bitmap* GetCockpitPicture(int id);

    // Read by tests and the debug panels.
    bool IsCruising() const { return cruising; }
    int GetCruiseTarget() const { return cruiseTarget; }
    bool IsRaceOver() const { return raceOver; }
    bool IsEndScreenPending() const { return endScreenPending; }
    bool IsEndGameTriggered() const { return endGameTriggered; }
    bool CarNeedsTheGarage() const { return carNeedsGarage; }
    const RaceResultMessage& GetResultMessage() const { return resultMessage; }
    const vlrace::RaceEndContext& GetEndContext() const { return endContext; }
    Bubble* GetResultBubble() const { return resultBubble.get(); }
    Dialog* GetTimesDialog() const { return timesDialog.get(); }
    Dialog* GetWreckDialog() const { return wreckDialog.get(); }
    bool IsBustedScreenShown() const { return bustedScreenShown; }
    std::uint64_t GetLeaveNotBefore() const { return leaveNotBefore; }
    int GetSteeringPose() const { return steeringPose; }
    const DiceState& GetDice() const { return dice; }
    const ShifterAnim& GetShifter() const { return shifter; }
    int GetShifterPlate() const { return shifterPlate; }
    bool UsesDosCockpit() const { return dosCockpit; }
    const std::shared_ptr<Car>& GetRaceCar() const { return raceCar; }
    Bitmap* GetCrashPicture() const { return crashPicture.get(); }
    Bitmap* GetHardCrashPicture() const { return hardCrashPicture.get(); }
    // The DOS crash pictures drawn in the last frame.
    int GetDosCrashPicturesDrawn() const { return dosCrashPicturesDrawn; }

  private:
    // Race end steps.
    void ApplyRaceWear();
    int HandleBlownTires();
    void StripBlownParts(std::uint16_t flags);
    void ShowRaceTimes();
    void ShowBustedScreen();
    void ShowWreckDialog(const vlrace::RaceEndContext& context);
    void ClearResultLayers();
    // The car that raced, while the player still owns it.
    Car* RaceCarIfOwned();

    // Cockpit drawing.
    void DrawCockpit();
    void DrawSteeringMarker();
    void DrawDosSteeringMarker();
    void DrawCrashOverlay();
    void DrawDosCockpit();
    void DrawVl2DosCockpit();
    void DrawDosCrashCockpit();
    void DrawVl2DosCrashCockpit();
    void DrawDosCrashPictures();
    void DrawDosMirror(int top);
    void DrawDosShifter(int segment, int y);
    void DrawClockHands(int cx, int cy, int baseRadius, int hourTip, int hourSide, int minuteTip,
                        int minuteSide, SDL_Color colour);
    void DrawCockpitPicture(int id, int x, int y);
    void DrawCockpitPicturePart(int id, int sx, int sy, int w, int h, int x, int y);
    int DosCockpitWord(int i) const;
    int InteriorStyle() const;
    int BodyStyle() const;
    Bitmap* AddPicture(const std::string& name, int id, int game, int x, int y, bool visible);
    Bitmap* SetPicture(const std::string& name, int id, int game, int x, int y, bool visible);
    void ShowDrawable(const std::string& name, bool visible);

    std::unique_ptr<Racing> racing;
    std::unique_ptr<TrackData> trackData;
    SDL_Rect raceViewRect{0, 14, 320, 120};
    SDL_Texture* raceTexture = nullptr;
    std::unique_ptr<Bitmap> crashPicture, hardCrashPicture;
    bool crashPoseShown = false;
    bool musicWasPaused = false;
    int steeringPose = 0;
    bool raceOver = false;
    bool endGameTriggered = false;
    bool carNeedsGarage = false;
    std::unique_ptr<Bubble> resultBubble;
    std::uint64_t leaveNotBefore = 0;
    std::unique_ptr<Dialog> wreckDialog;
    bool endScreenPending = false;
    bool raceWon = false;
    bool wreckDialogPending = false;
    RaceResultMessage resultMessage;
    std::string grudgeStatus;
    vlrace::RaceEndContext endContext;
    std::unique_ptr<Dialog> timesDialog;
    bool showTimes = false;
    int raceTime = 0, averageSpeed = 0, progressPercent = 0;
    std::array<std::unique_ptr<Bitmap>, 2> bustedPictures;
    std::array<std::unique_ptr<Label>, 2> bustedLabels;
    bool bustedScreenShown = false;
    bool cruising = false;
    int cruiseTarget = 1;
    bool dosCockpit = false;
    std::vector<unsigned char> dosMarkerBlock, dosShifterBlock, dosCockpitWords;
    std::shared_ptr<Car> raceCar;
    CockpitPictureCache paintedPictures;
    std::uint64_t crashTime = 0;
    DiceState dice;
    int shifterPlate = 2;
    SDL_Point shifterOrigin{0, 0};
    ShifterAnim shifter;
    bool game2Sprites = false;
    bool handSprites = false;
    int dosCrashPicturesDrawn = 0;
    // Pictures this scene made and registered as drawables.
    std::map<std::string, std::unique_ptr<Bitmap>> ownedDrawables;
};
