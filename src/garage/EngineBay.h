#pragma once
// The game-1 engine bay screen: the overview of the bay with its parts, screws and wire, the
// tuning view with the running engine and the tune knob, and a parts list. The garage does the
// work behind it (GarageBay.cpp); the screen shows, hides, re-pictures and places the parts.
#include "garage/BayLayout.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class AssetManager;
class Bitmap;
class Car;
class Dialog;
class ListDialog;
class State;
class Zone;

// The parts of a car as the bay shows them (an empty carburettor slot has kind 0).
BayParts BayPartsFromCar(const Car& car);
// The overview's image of a slot: "engine_body", "manifold_body", "carb_body_0".. "carb_body_2".
std::string BayPartImageName(int slot);
// The layout of the parts with the sizes of the running game's pictures.
BayLayout LayoutFor(AssetManager& assets, const BayParts& parts);
// The size of a picture of the running game (0 x 0 when it is missing).
BayPictureSize BayPictureSizeOf(AssetManager* assets, int picture);

class EngineBay {
  public:
    static constexpr int kOverview = 0;
    static constexpr int kTuning = 1;
    static constexpr int kParts = 2;

    EngineBay(int tuneLevel, State& state, std::function<void(int)> onButton,
              std::function<void(Zone&)> onHover, std::function<void(Zone&)> onZoneClick,
              std::function<BayParts()> partsSource);
    ~EngineBay();
    EngineBay(const EngineBay&) = delete;
    EngineBay& operator=(const EngineBay&) = delete;

    int GetState() const { return state_; }
    void SwitchToState(int state);
    void ResetToOverview();
    // The dialog of the current state.
    Dialog* CurrentDialog();
    Dialog* GetOverviewDialog() const { return overview_.get(); }
    Dialog* GetTuningDialog() const { return tuning_.get(); }
    ListDialog* GetPartsDialog() const { return parts_.get(); }

    int GetTuneLevel() const { return tuneLevel_; }
    float GetTuneFraction() const { return tuneFraction_; }
    bool IsTuneSoundPlaying() const { return tuneSoundPlaying_; }
    // Clamped to 0..12; the car, the tuning animations, the knob and the sound follow.
    void SetTuneLevel(int level);
    void RefreshFromCar();

    bool IsPartFitted(int slot) const;
    bool IsSlotAvailable(int slot) const;
    void SetPartVisible(int slot, bool visible);
    void SetPartPicture(int slot, int picture);
    // The wire image shows the picture (a copy of its own) at the rect.
    void SetWirePicture(int picture, const BayRect& rect);
    void HideUnavailableCarburetors();
    void UpdateZoneRects();

    BayParts CurrentBayParts() const;
    BayLayout CurrentLayout() const;
    BayPoint ScrewPosition(int screw) const;
    Bitmap* ScrewBitmap(int screw);
    // The slot's own copy of its picture (null when it has none).
    Bitmap* PartBitmap(int slot) const;
    BayPictureSize ScrewSize(int screw) const;
    // The screw's own copy takes another picture; its visibility stays.
    void SetScrewPicture(int screw, const Bitmap* picture);

    void InitPartsDialog();
    void UpdateTuneSound(bool active);

  private:
    void BuildOverview(const BayLayout& layout, int carburetorSlots);
    void BuildTuning();
    void OnOverviewButton(int index);
    void OnTuningButton(int index);
    Car* CurrentCar() const;
    AssetManager* Assets() const;
    bool DosArt() const;

    std::unique_ptr<Dialog> overview_;
    std::unique_ptr<Dialog> tuning_;
    std::unique_ptr<ListDialog> parts_;
    State& gameState_;
    int state_ = kOverview;
    bool tuneSoundPlaying_ = false;
    int tuneLevel_ = 8;
    float tuneFraction_ = 0.5f;
    std::array<std::unique_ptr<Bitmap>, kBayScrewCount> screwBitmaps_;
    std::array<BayPictureSize, kBayScrewCount> screwSizes_{};
    // Private copies of the part pictures, so one slot's picture is hidden without hiding
    // another slot's or the engine view's showing the same picture.
    std::array<std::unique_ptr<Bitmap>, kBaySlotCount> partBitmaps_;
    std::unique_ptr<Bitmap> wireBitmap_;
    // The tuning view's running engine and knob.
    std::array<std::unique_ptr<Bitmap>, 9> tuningBitmaps_;
    std::function<void(int)> onButton_;
    std::function<void(Zone&)> onHover_;
    std::function<void(Zone&)> onZoneClick_;
    std::function<BayParts()> partsSource_;
};
