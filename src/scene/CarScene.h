#pragma once
// A scene where a car drives in from the left, waits at the scene's idle position and drives
// off again (garage, diner, gas station, game 1's ending). It owns the car's picture, moves it
// in whole animation ticks with a stepped speed, keeps the engine sound in step and tells the
// subclass when an arrival or an exit is complete. Subclasses draw the picture, give the idle
// position and call UpdateCarAnimation once per frame.
#include "scene/Scene.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class AudioManager;
class Car;
class CarBitmap;
struct Opponent;

class CarScene : public Scene {
  public:
    // What StartAnimateCar does with the car.
    static constexpr int kArriveAndCycle = 0;
    static constexpr int kArriveAndStay = 1;
    static constexpr int kDriveOffLeft = 2;

    CarScene(const Asset& background, int hudMode);
    explicit CarScene(const std::string& imagePath);
    ~CarScene() override;

    void Init(bool debug) override;
    void OnFadeComplete() override;
    void OnSceneExit() override;
    void DrawOverlay() override;
    bool HandleEvent(const SDL_Event& event) override;
    void UpdateDebugInfo() override;

    virtual void UpdateCarAnimation(double seconds);
    virtual void OnCarAnimationComplete() {}
    virtual void OnCarExitComplete() {}
    virtual bool CanInteractWithCar() { return true; }
    virtual void DrawForeground() {}
    virtual void StartAnimateCar(std::shared_ptr<Car> car, const Opponent* driver, int type);
    virtual std::pair<int, int> GetIdlePosition() { return {0, 0}; }

    // Null keeps the car silent.
    void SetAudioManager(AudioManager* audio) { audio_ = audio; }
    void StartCarExit();
    bool IsReady() const;
    // Whole animation ticks in `seconds` (with what was left over before) at `speed` pixels
    // per second, as pixels.
    int AdvanceFixedSteps(double seconds, double speed);
    void SetEngineSound(bool arriving, bool late);

    CarBitmap* GetCarBitmap() const { return carBitmap_.get(); }
    bool IsAnimatingCar() const { return animatingCar; }
    bool IsExiting() const { return exiting_; }
    bool IsReadyForCar() const { return readyForCar_; }
    bool IsEngineStartPending() const { return engineStartPending_; }
    int GetCarX() const { return carX_; }
    int GetCarY() const { return carY_; }
    double GetExactX() const { return x_; }
    int GetAnimationType() const { return type_; }
    int GetEngineBase() const { return engineBase_; }
    double GetStepAccumulator() const { return stepAccumulator_; }

  protected:
    // Drops the car's picture; a scene that keeps its pictures takes it back instead.
    virtual void ReleaseCarBitmap();

    double idleTimer_ = 0.0;
    double engineStartTimer_ = 0.0;
    bool exiting_ = false;
    bool engineStartPending_ = false;
    double idleTimeBeforeExit_ = 3.0;
    double arrivalDelay_ = 2.0;
    // The engine-start sound: 7827 samples at 11025 Hz.
    double engineStartDelay_ = 7827.0 / 11025.0;
    double x_ = 0.0;
    double stepAccumulator_ = 0.0;
    AudioManager* audio_ = nullptr;
    int type_ = kArriveAndStay;
    // For the subclasses' own entry delay; set again on leaving the scene.
    bool entryPending_ = true;
    std::uint64_t entryTime_ = 0;
    // For the subclasses' per-frame timing.
    double previousSeconds_ = 0.0;
    double currentSeconds_ = 0.0;
    double frameSeconds_ = 0.0;
    int engineBase_ = 600;
    std::int16_t lastEnginePeriod_ = -1;
    bool readyForCar_ = true;
    std::unique_ptr<CarBitmap> carBitmap_;
    bool animatingCar = false;
    int carX_ = 0;
    int carY_ = 0;
};
