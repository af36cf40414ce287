#pragma once
// The gas station: the player's car drives onto the forecourt and stops at the pump, the
// player (or, after a wait, the attendant) fills it for money, and it drives back home. Game 1
// has one pump, a rag for the windows and an attendant; game 2 a premium and a regular pump
// and a way back without buying.
#include "gfx/LazyTexture.h"
#include "scene/CarScene.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AnimatedBitmap;
class Bitmap;
class Car;

// The zones of the gas station for a game (1 or 2), as TOML.
const char* GasStationLayoutText(int game);
// Whether a pixel of the forecourt region is drawn again in front of the car (game 1 DOS
// art: against the mask of 320 x 80 entries; game 2 DOS art).
bool IsInFrontOfCarGame1Dos(const std::vector<bool>& mask, int x, int y);
bool IsInFrontOfCarGame2Dos(int x, int y);

class GasStation : public CarScene {
  public:
    static constexpr int kPumpIdle = 0;
    static constexpr int kHoseInHand = 1;
    static constexpr int kPumping = 2;
    // The cursor with the rag in hand (game 1).
    static constexpr int kRagCursor = 3;
    static constexpr double kTickSeconds = 0.36;
    static constexpr std::uint64_t kDriveInWaitMs = 2000;

    GasStation();
    ~GasStation() override;

    void Init(bool debug) override;
    void StartFadeOut() override;
    void OnFadeComplete() override;
    void OnSceneExit() override;
    void Draw() override;
    bool HandleEvent(const SDL_Event& event) override;
    void UpdateDebugInfo() override;

    void UpdateCarAnimation(double seconds) override;
    void OnCarExitComplete() override;
    void DrawForeground() override;
    void StartAnimateCar(std::shared_ptr<Car> car, const Opponent* driver, int kind) override;
    std::pair<int, int> GetIdlePosition() override;

    CarBitmap* MakeCarPicture();
    void LayoutGame1DosZones();

    // Pumping: the zone actions and the per-frame work.
    void LiftHose();
    bool HangUpHose();
    void SelectPump(int pump, int units);
    void OnDeadStrip();
    void OnPumpSign();
    void OnBackToGarage();
    void OnGasCap();
    void OnRag();
    void OnWindow(const std::string& zone);
    void OnAttendant();
    void UpdatePumping(double seconds);
    bool IsCarFull(const Car& car) const;

    // What tests and the debug rows read.
    int GetPumpState() const { return pumpState_; }
    int GetSelectedPump() const { return selectedPump_; }
    int GetUnits() const { return units_; }
    int GetPrice() const { return price_; }
    bool HasPaid() const { return paid_; }
    bool IsPumpSoundOn() const { return pumpSoundOn_; }
    double GetExitTimer() const { return exitTimer_; }
    bool IsPumpTaken(int pump) const { return pumpTaken_[pump & 1]; }
    Bubble* GetGreetingBubble() const { return greeting_; }
    Bubble* GetMessageBubble() const { return message_; }
    const std::string& GetLastMessage() const { return lastMessage_; }
    bool IsEntryPending() const { return entryPending_; }
    double GetSparkleTimer() const { return sparkleTimer_; }
    AnimatedBitmap* GetAttendant() const { return attendant_.get(); }

  protected:
    void ReleaseCarBitmap() override;

  private:
    bool IsGame2() const;
    // Zone actions act only on a shown scene with no car moving.
    bool Ready() const;
    void BindZoneActions();
    void SetUpGame2();
    void SetUpGame1Dos();
    void SetUpGame1Amiga();
    SDL_Surface* CutPumpArea(int pump);
    void SetPumpPicture(int pump, bool taken);
    void RebuildVl2Overlays();
    void StartSparkle(const std::string& zone);
    void DrawSparkle(double seconds);
    void ShowMessage(int textId);
    void SetCursorGame1(int type);
    void SetPumpSound(bool on);
    void ResetPumpTicks();
    void ClearMeterBits();
    void SetGasOverlay(bool visible);
    void StopPumping();
    void StartEngineLoop();
    Bitmap* Background() const;

    SDL_Surface* foreground_ = nullptr;
    LazyTexture foregroundTexture_{SDL_BLENDMODE_BLEND};
    SDL_Rect foregroundRect_{0, 0, 0, 0};
    SDL_Surface* hoseForeground_ = nullptr;
    LazyTexture hoseForegroundTexture_{SDL_BLENDMODE_BLEND};
    SDL_Surface* roadStrip_ = nullptr;
    LazyTexture roadStripTexture_{SDL_BLENDMODE_NONE};
    SDL_Rect roadSource_{0, 175, 320, 15};
    SDL_Rect roadTarget_{0, 0, 320, 15};
    SDL_Surface* pumpHung_[2] = {nullptr, nullptr};
    SDL_Surface* pumpTakenArea_[2] = {nullptr, nullptr};
    bool pumpTaken_[2] = {false, false};
    int selectedPump_ = -1;
    Bitmap* maskPicture_ = nullptr; // owned by the asset manager
    int pumpState_ = kPumpIdle;
    std::unique_ptr<AnimatedBitmap> attendant_;
    std::unique_ptr<Bitmap> filler_;
    Bitmap* hose_ = nullptr;       // owned by the asset manager
    Bitmap* hoseOnPump_ = nullptr; // owned by the asset manager
    Bitmap* pumpIdle_ = nullptr;
    Bitmap* pumpInUse_ = nullptr;
    Bitmap* attendantSheet_ = nullptr;
    bool hoseVisible_ = false;
    Bubble* greeting_ = nullptr;
    Bubble* message_ = nullptr;
    std::string lastMessage_;
    int units_ = 40;
    double waitTimer_ = 0.0;
    double tickTimer_ = 0.0;
    double exitTimer_ = -1.0;
    unsigned tickCount_ = 0;
    bool meterA_ = false;
    bool meterB_ = false;
    int price_ = 1;
    bool paid_ = false;
    bool attendantStarted_ = false;
    bool pumpSoundOn_ = false;
    bool rag_ = false;
    double sparkleTimer_ = -1.0;
    int sparkleX_ = 0;
    int sparkleY_ = 0;
    bool fadedIn_ = false;
};
