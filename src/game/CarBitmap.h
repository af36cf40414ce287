#pragma once
// The composed side view of one car as the scenes show it: the painted (or chopped) body, a
// shadow bar, the driver's face behind the window, the spinning wheels, the wheel wells, the
// air scoop of a top engine, a decal, the patches of stripped bumpers and the fuel overlay.
// Every part sits at the model's sprite offsets from the body's top-left corner.
#include "game/CarShadow.h"
#include "game/WheelAnimation.h"
#include "gfx/AnimatedBitmap.h"
#include "gfx/Bitmap.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

class Car;
struct Opponent;

class CarBitmap {
  public:
    // Indices into the model's sprite offsets.
    enum Offset {
        kRearTireX = 0,
        kFrontTireX,
        kDriverX,
        kDriverY,
        kChoppedRoofX,
        kAirScoopX,
        kAirScoopY,
        kRearBumperY,
        kFrontBumperX,
        kFrontBumperY,
        kDecalX,
        kDecalY,
        kTiresY,
        kGasOverlayX,
        kGasOverlayY,
    };

    CarBitmap(std::shared_ptr<Car> car, const Opponent* driver, int paint);
    ~CarBitmap();
    CarBitmap(const CarBitmap&) = delete;
    CarBitmap& operator=(const CarBitmap&) = delete;

    // Loads every picture of the car; called again after a change of car or decal.
    void Load(std::shared_ptr<Car> car, const Opponent* driver, int paint);
    void Draw();

    void SetPosition(int x, int y);
    void MoveBody(int x, int y);
    void Relayout();
    void UpdateLayout();
    void SetYOffset(int offset);
    int GetYOffset() const { return wheelYOffset_; }
    void MoveDriverFace(int dx, int dy);
    int GetDriverFaceY() const;
    std::pair<int, int> GetDriverFaceOffset() const;
    std::array<std::uint8_t, 15> GetSpriteOffsets() const { return offsets_; }

    // Wheels.
    void SetWheelFrame(int step);
    void DrawSpinningWheels(int x, int y, bool moving, bool backwards);
    void ResetWheelFrame();
    void ReloadWheels(int tireClass);
    void SetWheelsDrawn(bool drawn) { drawWheels_ = drawn; }
    void SetWheelsVisible(bool visible);
    const WheelAnimation& GetWheels() const { return wheels_; }
    int GetWheelFrame() const { return wheelFrame_; }

    void SetShadowVisible(bool visible) { shadow_.SetVisible(visible); }
    void SetDriverVisible(bool visible) { driverFace_.SetVisible(visible); }
    void SetGasOverlayVisible(bool visible) { gasOverlay_.SetVisible(visible); }
    void OffsetShadowY(int n);
    // Follows whether game 1's DOS art is in use (its shadow is a picture).
    void SetGame1DosArt();

    // The sticker being applied: the decal is uncovered left to right behind a stripe.
    void StartStripeEffect();
    void UpdateStripeEffect(double seconds);
    bool IsStripeEffectActive() const { return stripeActive_; }
    float GetStripeProgress() const { return stripeProgress_; }

    SDL_Rect GetWheelRect1() const { return frontWheelRect_; }
    SDL_Rect GetWheelRect2() const { return rearWheelRect_; }
    bool IsRoofChopped() const { return roofChopped_; }
    bool IsFrontBumperStripped() const { return frontStripped_; }
    bool IsRearBumperStripped() const { return rearStripped_; }
    int GetPaint() const { return paint_; }
    Car* GetCar() const { return car_.get(); }

    // Bodywork, shown at once.
    void ChopRoof();
    void RestoreRoof();
    void StripFrontBumper();
    void StripRearBumper();
    void RestoreFrontBumper();
    void RestoreRearBumper();
    void ReloadBody();
    void Repaint(int paint);
    void ToggleRoofView();

    // The parts, for the scenes that draw or test them.
    const Bitmap& GetBody() const { return body_; }
    const Bitmap& GetChoppedBody() const { return choppedBody_; }
    const Bitmap* GetShownBody() const { return shownBody_; }
    const Bitmap& GetDriverFace() const { return driverFace_; }
    const Bitmap& GetGasOverlay() const { return gasOverlay_; }
    const Bitmap& GetAirScoop() const { return airScoop_; }
    const Bitmap& GetRearWheelWell() const { return rearWheelWell_; }
    const Bitmap& GetFrontWheelWell() const { return frontWheelWell_; }
    const AnimatedBitmap& GetDecalSheet() const { return decalSheet_; }
    const Bitmap& GetDecalPicture() const { return decalPicture_; }
    const Bitmap& GetRearBumperPatch() const { return rearBumperPatch_; }
    const Bitmap& GetFrontBumperPatch() const { return frontBumperPatch_; }
    const CarShadow& GetShadow() const { return shadow_; }
    const Bitmap& GetStripe() const { return stripe_; }

  private:
    int Off(Offset which) const { return offsets_[which]; }
    // Reloads the body picture in the current paint at its old place and visibility.
    bool ReloadBodyPicture();
    void ReloadPicture(Bitmap& target, int sprite, bool keepVisibility);
    void LoadDecal();
    void DrawDecal();
    void DrawShadow();

    std::shared_ptr<Car> car_;
    Bitmap body_;
    Bitmap choppedBody_;
    Bitmap* shownBody_ = &body_;
    CarShadow shadow_;
    bool game1DosShadow_ = false;
    Bitmap driverFace_;
    WheelAnimation wheels_;
    Bitmap gasOverlay_;
    Bitmap airScoop_;
    Bitmap rearWheelWell_;
    Bitmap frontWheelWell_;
    AnimatedBitmap decalSheet_;
    Bitmap decalPicture_;
    Bitmap rearBumperPatch_;
    Bitmap frontBumperPatch_;
    SDL_Rect frontWheelRect_{0, 0, 0, 0};
    SDL_Rect rearWheelRect_{0, 0, 0, 0};
    std::array<std::uint8_t, 15> offsets_{};
    int wheelYOffset_ = 0;
    int driverDx_ = 0;
    int driverDy_ = 0;
    bool roofChopped_ = false;
    bool frontStripped_ = false;
    bool rearStripped_ = false;
    std::uint64_t lastWheelStep_ = 0;
    int wheelFrame_ = 0;
    bool drawWheels_ = true;
    int paint_ = 0;
    bool stripeActive_ = false;
    float stripeProgress_ = 0.0f;
    Bitmap stripe_;
};
