#pragma once
// The diner, where opponents drive up and wait to be challenged. One opponent at a time drives
// in from the left and stands in front of the diner; the player challenges it, taunts it by
// popping its hood, or looks up a known opponent on the call list so that that one comes next.
// An opponent left standing starts its engine and rolls off to the right, and the next one
// arrives. A jailed player sees the diner through bars, and a key press ends the run.
#include "gfx/LazyTexture.h"
#include "scene/CarScene.h"
#include "scenes/Challenge.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AnimatedBitmap;
class Bitmap;
class Car;
class CarBitmap;
class EngineBayView;
class ListDialog;
struct Opponent;

// The zones of the diner for a game (1 or 2) and art, as TOML.
const char* DinerLayoutText(int game, bool dosArt);

class Diner : public CarScene {
  public:
    // Time from the completed fade-in to the first arrival.
    static constexpr std::uint64_t kArrivalWaitMs = 2000;
    static constexpr double kDepartureIdle = 3.0;
    static constexpr int kCallListTicks = 150;
    // The engine view closes by itself after this long; the DOS rules also cost time to open.
    static constexpr double kHoodSeconds = 5.0;
    static constexpr double kHoodSecondsDos = 10.989011;
    static constexpr int kHoodTicks = 150;

    Diner();
    ~Diner() override;

    void Init(bool debug) override;
    void StartFadeOut() override;
    void OnFadeComplete() override;
    void OnSceneExit() override;
    void Draw() override;
    bool HandleEvent(const SDL_Event& event) override;
    std::vector<SDL_Rect> GetNavRects() override;
    void UpdateDebugInfo() override;
    std::vector<DebugPanel> GetDebugPanels() override;

    void UpdateCarAnimation(double seconds) override;
    void OnCarAnimationComplete() override;
    void OnCarExitComplete() override;
    bool CanInteractWithCar() override;
    void DrawForeground() override;
    void StartAnimateCar(std::shared_ptr<Car> car, const Opponent* driver, int type) override;
    std::pair<int, int> GetIdlePosition() override;

    // The standing opponent can be clicked: a car and an opponent, not driving, not leaving.
    bool IsOpponentReady() const;
    // The opponent starts its engine and leaves (after a refusal or when left alone).
    void SendOpponentAway();
    void ShowCallListDialog();
    // The engine view of the opponent's car goes away (after its time, or on a click).
    void CloseHoodView();
    bool IsHoodViewOpen() const;

    // What tests and the debug rows read.
    Challenge& GetChallenge() { return challenge_; }
    Opponent* GetCurrentOpponent() const { return opponent_; }
    bool IsWaiting() const { return waiting_; }
    bool IsLeaving() const { return leaving_; }
    double GetDepartureCountdown() const { return departureCountdown_; }
    ListDialog* GetCallList() const { return callList_.get(); }
    EngineBayView* GetHoodView() const { return hoodView_.get(); }
    double GetHoodViewTimer() const { return hoodViewTimer_; }
    Bubble* GetNobodyBubble() const { return nobodyBubble_; }
    bool HasJailBars() const { return jailBars_ != nullptr; }
    SDL_Surface* GetStripSurface() const { return stripSurface_; }
    SDL_Surface* GetOccluderSurface() const { return occluderSurface_; }
    SDL_Rect GetStripRect() const { return stripRect_; }
    std::size_t GetCachedPictureCount() const { return pictures_.size(); }

    // The small life around the diner: a pass of the pedestrian (0 in, 1 out) and the figure
    // behind the window, started at random while the diner is shown.
    void StartWalker(int direction);
    void StartWindowAnimation();
    int GetWalkerStep() const { return walkerStep_; }
    bool IsSomeoneInside() const { return someoneInside_; }
    bool IsWalkerPausing() const { return pauseMs_ >= 0.0; }
    int GetWindowStep() const { return windowStep_; }
    double GetRollSeconds() const { return rollSeconds_; }
    const AnimatedBitmap* GetWalkerSprite(int i) const {
        return walkerSprites_[static_cast<std::size_t>(i)].get();
    }
    const AnimatedBitmap* GetWindowSprite(int i) const {
        return windowSprites_[static_cast<std::size_t>(i)].get();
    }

  protected:
    void ReleaseCarBitmap() override;

  private:
    void BindZoneActions();
    void BuildStrip();
    void BuildOccluder();
    void BuildJailBarsFor();
    void BuildJailBars(int first, int second, int third);
    void UpdateZones();
    void PlaceDosZones(int idleX, int idleY);
    void PopHood();
    void ChallengeOpponent();
    void OnCallListButton(int code);
    void CloseCallList();
    bool IsGame2() const;
    std::string OpponentCaption() const;
    // The ambient animations (DinerAmbient.cpp).
    bool HasAmbientLife() const;
    void CreateAmbientAnimations();
    void CreateDosWalkers();
    void UpdateAmbientAnimations(double seconds);
    void RollAmbient();
    void UpdateWindowSprites(double ms);
    void UpdateWalkerSprites(double ms);
    void UpdateDosWalker(double ms);
    void ShowWalkerStep();
    void EndWalk();
    void DrawWalkers();
    void DrawWindowAnimation();
    void StopAmbientAnimations();

    // Strip of the background drawn again in front of the car.
    SDL_Surface* stripSurface_ = nullptr;
    LazyTexture stripTexture_{SDL_BLENDMODE_NONE};
    SDL_Rect stripRect_{0, 155, 320, 10};
    SDL_Rect stripTarget_{0, 0, 320, 10};
    // The parts of the diner in front of the car's upper half (the window frame).
    SDL_Surface* occluderSurface_ = nullptr;
    LazyTexture occluderTexture_{SDL_BLENDMODE_BLEND};
    SDL_Rect occluderRect_{0, 68, 256, 41};
    bool leaving_ = false;
    std::map<Car*, std::unique_ptr<CarBitmap>> pictures_;
    // The car whose cached picture the car scene shows.
    Car* shownCar_ = nullptr;
    Opponent* opponent_ = nullptr;
    bool carAdjust_ = false;
    bool waiting_ = true;
    bool fadedIn_ = false;
    std::uint64_t waitStart_ = 0;
    Bitmap* jailBars_ = nullptr; // owned by the asset manager or by composedBars_
    std::unique_ptr<Bitmap> composedBars_;
    bool engineSoundStarted_ = false;
    double departureIdle_ = 0.0;
    double departureCountdown_ = -1.0;
    bool driveBy_ = false;
    std::unique_ptr<ListDialog> callList_;
    Challenge challenge_;
    bool hoodPopped_ = false;
    // The opponent's engine as last shown; it stays until the next look or the scene is left.
    std::unique_ptr<EngineBayView> hoodView_;
    double hoodViewTimer_ = 0.0;
    bool hoodCloseRelease_ = false;
    Bubble* nobodyBubble_ = nullptr;
    bool lastLeaving_ = false;
    bool lastDriving_ = false;
    double exitLogTimer_ = 0.0;

    std::array<std::unique_ptr<AnimatedBitmap>, 2> windowSprites_;
    std::array<std::unique_ptr<AnimatedBitmap>, 2> walkerSprites_; // 0 going in, 1 coming out
    bool ambientCreated_ = false;
    int walkerStep_ = -1;
    int walkerDirection_ = 0;
    bool someoneInside_ = false;
    bool comesBack_ = false;
    int idleSeconds_ = 0;
    double walkerMs_ = 0.0;
    double pauseMs_ = -1.0;
    bool pauseUsed_ = true;
    int windowStep_ = -1;
    double windowMs_ = 0.0;
    double rollSeconds_ = 0.0;
};
