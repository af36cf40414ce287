#pragma once
// The garage: the player's home. The current car stands under its sign, the garage picture
// carries the hot spots of the workshop, and every workshop dialog runs inside this scene.
#include "game/Part.h"
#include "garage/BayWork.h"
#include "garage/TransmissionView.h"
#include "garage/UnderCarView.h"
#include "garage/Vl2BayRules.h"
#include "garage/Vl2TuneRules.h"
#include "gfx/Asset.h"
#include "gfx/LazyTexture.h"
#include "scene/CarScene.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AnimatedBitmap;
class NumberEntryDialog;
struct HaggleReply;
struct SaleHaggle;
class Bitmap;
class Car;
class CarBitmap;
class Dialog;
class EngineBay;
class ListDialog;
struct DialogConfig;
struct BayParts;

// The garage of game 2 (else game 1).
bool GarageIsGame2();
// The garage picture of the running game.
Asset GarageBackground();

class Garage : public CarScene {
  public:
    // One row of the spare parts offered for sale: where the spare is in the State's lists,
    // its row text, cost and wear.
    struct SpareRef {
        int category = 0;
        int index = 0;
        std::string label;
        int cost = 0;
        int wear = 0;

        friend bool operator==(const SpareRef&, const SpareRef&) = default;
    };
    // Game-1 bay slots whose chosen part is marked: the engine, the manifold, carburettors 0-2.
    static constexpr int kBaySlots = 5;

    static constexpr int kBubbleCount = 22;

    Garage();
    ~Garage() override;

    void OnFadeComplete() override;
    void OnSceneEnter() override;
    void OnSceneExit() override;
    void Draw() override;
    bool HandleEvent(const SDL_Event& event) override;
    void ShowDialog(Dialog* dialog) override;

    // The car standing in the garage.
    void OnCarAnimationComplete() override;
    void StartAnimateCar(std::shared_ptr<Car> car, const Opponent* driver, int kind) override;
    std::pair<int, int> GetIdlePosition() override;
    CarBitmap* GetCarPicture(const std::shared_ptr<Car>& car);
    void PruneCarPictures();
    void ClearCarListSwatches();
    void UpdateCarZones();
    void UpdateSign();

    // The scene is fully shown, no car moves and no tire change runs.
    bool AcceptsZoneClicks() const;
    // Leaving costs an hour now and another when the garage is next entered.
    void ChargeDepartureTime();
    void ShowBayMessage(const std::string& text);

    // The car list's choice of a row.
    void ListDialog(int index);
    // The game menu.
    void InitGameMenuDialog();
    void OnMenuButtonPressed(int id);

    // What tests and the workshop read.
    Bubble& GetGarageBubble(int index) { return *bubbles_[static_cast<std::size_t>(index)]; }
    bool IsOutOfDough() const { return outOfDough_; }
    int GetReturnTime() const { return returnTime_; }
    ::ListDialog* GetCarList() const { return carList_.get(); }
    Dialog* GetGameMenu() const { return gameMenu_.get(); }
    Dialog* GetOptionsDialog() const { return optionsDialog_.get(); }
    Dialog* GetSoundDialog() const { return soundDialog_.get(); }
    ::ListDialog* GetVideoDialog() const { return videoDialog_.get(); }
    Dialog* GetKeyBindingsDialog() const { return keyBindingsDialog_.get(); }
    Dialog* GetSettingsDialog() const { return settingsDialog_.get(); }
    Dialog* GetRadioDialog() const { return radioDialog_.get(); }
    Dialog* GetCarInfoDialog() const { return carInfoDialog_.get(); }
    Dialog* GetCalendarDialog() const { return calendarDialog_.get(); }
    const std::vector<std::shared_ptr<Car>>& GetCarListEntries() const { return carListEntries_; }
    const std::vector<SDL_Surface*>& GetCarListSwatches() const { return carListSwatches_; }
    SDL_Surface* GetSignSurface() const { return signSurface_; }
    SDL_Rect GetSignRect() const { return signRect_; }
    const std::string& GetSignText() const { return signText_; }
    AnimatedBitmap* GetJack() const { return jack_.get(); }
    SDL_Rect GetJackMaskFrame() const { return jackMaskFrame_; }
    int GetJackFrameCount() const { return jackFrameCount_; }
    Bitmap* GetPaintCan() const { return paintCan_.get(); }
    int GetPaintColor() const { return paintColor_; }
    const std::shared_ptr<Car>& GetPendingCar() const { return pendingCar_; }
    EngineBay* GetEngineBay() const { return engineBay_.get(); }
    ::ListDialog* GetTireList() const { return tireList_.get(); }
    ::ListDialog* GetTransmissionList() const { return transmissionList_.get(); }
    ::ListDialog* GetEngineList() const { return engineList_.get(); }
    ::ListDialog* GetManifoldList() const { return manifoldList_.get(); }
    ::ListDialog* GetCarburetorList() const { return carburetorList_.get(); }
    ::ListDialog* GetSparePartsList() const { return sparePartsList_.get(); }
    Dialog* GetSellDialog() const { return sellConfirmation_.get(); }
    bool IsSpareListReopening() const { return reopenSpareParts_; }
    bool IsTransmissionRefused() const { return transmissionRefused_; }
    // The gearbox slot of the transmission view (garage::TransSlotState).
    int GetTransmissionSlotState() const { return transmissionSlotState_; }
    void SetTransmissionSlotState(int state) { transmissionSlotState_ = state; }
    bool IsPartRejected(int slot) const {
        return slot >= 0 && slot < kBaySlots && partRejected_[static_cast<std::size_t>(slot)];
    }
    // The car sale.
    const SaleHaggle* GetHaggle() const { return haggle_.get(); }
    const std::shared_ptr<Car>& GetSaleCar() const { return saleCar_; }
    NumberEntryDialog* GetSaleDialog() const { return saleDialog_.get(); }
    Dialog* GetCounterOfferDialog() const { return counterOfferDialog_.get(); }
    std::size_t GetCarPictureCount() const { return carPictures_.size(); }

    // Workshop operations of the garage's dialogs and views, reached through its zones.
    // The spare lists: each hands a copy of the chosen spare to the work that fits it.
    void ShowTransmissionDialog();
    void ShowEngineDialog();
    void ShowManifoldDialog();
    void ShowCarburetorDialog(int slot);
    void ShowTireDialog();
    // Receivers of a chosen spare.
    void StartTransmissionSwap(const Part& part);
    void SwapEngine(const EnginePart& engine);
    void SwapManifold(const Part& part);
    void SwapCarburetor(int slot, const Part& part);
    // Whether the change started; only then does the chosen set leave the spares for the
    // car's old one.
    bool StartTireChange(const Part& tires);
    // Selling a spare at the garage's price.
    void SellSparePart(int index);
    // Selling a car to a haggling buyer.
    void OnOfferEntered(int buttonId);
    void OnHaggleReply(const HaggleReply& reply);
    void ShowCounterOfferDialog(int amount);
    void ShowHaggleMessage(int message);
    void CompleteCarSale(int amount);
    void EndSale();
    void ShowPaintDialog();
    void ShowCarInfoDialog();
    void ShowCalendarDialog();
    void ShowStickerDialog();
    std::vector<SpareRef> BuildSpareList();
    void ShowSparePartsDialog();
    // Game 2's car lift: "Under the car" raises it, and at the top the view of the car's
    // underside offers its differential, muffler and exhaust manifold.
    void StartUnderCarView();
    bool IsUnderCarViewBusy() const { return lift_.raise != garage::kLiftDown; }
    void ShowUnderCarDialog();
    void ShowUnderCarPicker(int category);
    void FitUnderCarPart(int row);
    const garage::LiftMotion& GetLift() const { return lift_; }
    Bitmap* GetLiftPicture() const { return liftPicture_; }
    Dialog* GetUnderCarDialog() const { return underCarDialog_.get(); }
    ::ListDialog* GetUnderCarPicker() const { return underCarPicker_.get(); }
    void ShowBumperDialog(bool front);
    void ShowRoofDialog();
    // Opens the priced yes/no dialog of a job in `slot`. "OK" with enough money charges the
    // price only when the job runs (the job answers whether it did).
    void ShowModificationDialog(const char* text, int price, std::function<bool()> job,
                                std::unique_ptr<Dialog>& slot);
    Dialog* GetBumperDialog(bool front) const {
        return front ? frontBumperDialog_.get() : rearBumperDialog_.get();
    }
    Dialog* GetRoofDialog() const { return roofDialog_.get(); }
    Dialog* GetPaintDialog() const { return paintDialog_.get(); }
    Dialog* GetStickerDialog() const { return stickerDialog_.get(); }
    // Re-reads the game folder's "stickers" folder.
    void LoadCustomStickers();
    const std::vector<std::string>& GetCustomStickerPaths() const { return customStickerPaths_; }
    int GetStickerScroll() const { return stickerScroll_; }
    void ShowTransmissionInstallDialog();
    // Game 2's engine bay (GarageVl2Bay.cpp, GarageVl2BayPictures.cpp, GarageVl2Tuning.cpp).
    void OpenVl2Bay();
    void SyncVl2BaySlots();
    void OnVl2BayClick(const std::string& id);
    void OnVl2ScrewClick(int screw);
    void OnVl2WireClick();
    void TakeOffVl2Part(int slot);
    void PutOnVl2Part(int slot);
    void PickVl2EmptySlot();
    void Vl2BayShowSpares(int slot);
    void FitVl2Spare(int slot, int row);
    void PlayScrewSound();
    // The bay's screws in the art in use; the manifold's count follows the placed spare, else
    // the car's manifold.
    int Vl2BayFirstScrew(int slot) const;
    int Vl2BayScrewCount(int slot) const;
    int Vl2BaySlotOfScrew(int screw) const;
    bool Vl2BayPartsAboveRemoved(int slot) const;
    bool Vl2BayAllScrewsOut(int slot) const;
    bool Vl2BayAllScrewsIn(int slot) const;
    bool CanTuneVl2() const;
    const garage::Vl2BayState& GetVl2Bay() const { return vl2Bay_; }
    const garage::Vl2Toolbar& GetVl2Toolbar() const { return vl2Toolbar_; }
    Dialog* GetVl2BayDialog() const { return vl2BayDialog_.get(); }
    ::ListDialog* GetVl2SpareList() const { return vl2BaySpares_.get(); }
    Bubble* GetBayMessageBubble() const { return bayMessage_; }
    void InitOptionsDialog();
    void InitSoundDialog();
    void InitVideoDialog();
    void ShowKeyBindingsDialog();
    void ShowSettingsDialog();
    void ShowRadioDialog();
    void RefreshPaintCan();
    void StartSellCar(const std::shared_ptr<Car>& car);
    // Game 1's engine bay (GarageBay.cpp): the work behind the bay's screen.
    void SyncBay();
    void ShowBaySlots();
    void OnBayZoneClick(Zone& zone);
    void OnBayScrewClick(int screw);
    void OnBayWireClick();
    void OnBayPartClick(int slot);
    void OpenFirstEmptyBaySlot();
    void RemoveBayPart(int slot);
    // The part in the slot goes to the spares; a car of a spec gives a new part of its kind,
    // whose engine picture is the bay's own.
    void MovePartToSpares(int slot, int (*enginePicture)(int engineType));
    void BeginBayFit(int slot);
    void FinishBayFit(int slot);
    void RandomizeTuneLevel();
    void StartScrewAnimation(int screw, bool fallsOut, float delay);
    void UpdateScrewAnimations(double seconds);
    void PositionScrewImage(int screw, int bottomY);
    void PositionScrewAtRest(int screw);
    void PositionPartImage(int slot, int y, const BayRect& rect);
    void UpdateBayWireImage();
    // The ratchet of a screw (false) or the clank of a part landing (true).
    void PlayBaySound(bool clank);
    BayParts GetBayParts();

    // The transmission view: the gearbox from below, held by two screws.
    Dialog* GetTransmissionInstallView() const { return transmissionInstallView_.get(); }
    const garage::TransmissionView& GetTransmissionView() const { return transView_; }
    void RefreshTransmissionView();
    void OnTransScrewClick(int screw);
    void AnimateTransScrew(int screw, bool flyOut, float delay);
    void UpdateTransScrews(double seconds);
    void PositionTransScrew(int screw, int y);
    // Whether the placed gearbox went on the car.
    bool InstallTransmission();

    // The tire change as tests see it: 0 none, 1-8 its phases.
    int GetTireChangePhase() const { return tireChangePhase_; }
    float GetTireChangeTime() const { return tireChangeTime_; }
    int GetCarLift() const { return carLift_; }
    float GetJackY() const { return jackY_; }
    // Wheel 0 is the car picture's first wheel, 1 its second.
    SDL_FPoint GetTireChangeWheel(int i) const { return {wheelX_[i & 1], wheelY_[i & 1]}; }
    const garage::BayWork& GetBayWork() const { return bayWork_; }

  private:
    // Construction steps.
    void LoadLayout();
    void BindZoneActions();
    void AddBubbles();
    void MakeSign();
    void BuildCarList();
    void MakePaintCan();
    void MakeEngineBay();
    void MakeJackAnimation();

    // Zone actions.
    void ShowBubble(int index);
    void HideBubble(int index);
    // Bodywork and paint need the car on show: with none, bubble 7 and false.
    bool RefuseWithoutCarPicture();
    bool ShowsCurrentCar() const;
    void OnPaintButton(int id);
    void OnStickerButton(int id, int maxScroll);
    void OnStickerZoneClick(const Zone& zone);
    void CloseStickerDialog();
    void ToggleMusic();
    void OpenCarList();
    void OnCarListButton(int code);
    void SwitchToChosenCar(const std::shared_ptr<Car>& car);
    void OnBayButton(int code);
    void Depart(int sceneId);

    // The settings dialogs and the radio.
    void OnOptionsButton(int id);
    void OnSoundButton(int id, const std::vector<int>& musicSources);
    void OnRadioButton(int id);
    void CloseRadio();
    void BackToOptions(Dialog* from);
    // Hovering a dialog's zone puts its help on the status line.
    std::function<void(Zone&)> HoverHelp();

    // Per-frame hooks of the workshop.
    void UpdateTireChange(double seconds);
    void PumpJack(bool up);
    void NextTirePhase(int phase);
    void FinishTireChange();
    void SetTireChangeLoop(bool on);
    void PlayPumpSound(bool up, int pump);
    void PlayTireChangeSound(int sound);
    void UpdateTransmissionInstall(double seconds);
    Bitmap* TransmissionViewPicture(int id);
    bool MakeTransmissionImage(int kind);
    void PlaceTransmissionImage(SDL_Point at);
    void ShowTransPicture(bool shown);
    void ShowTransScrew(int screw, bool shown);
    void OnTransmissionViewButton(int id);
    void UpdatePartRemoval(double seconds);
    void UpdateVl2Toolbar(double seconds);
    void UpdateUnderCarView(double seconds);
    void DrawUnderCarView(int layer);
    void DrawLift(SDL_Point at);
    void RefreshUnderCarPictures();
    void StopVl2Tuning();
    void UpdateVl2Tuning();
    void Vl2BayRebuild();
    void Vl2DosBayRebuild();
    // What the bay's pictures are chosen by: a placed spare's kinds, else the car's.
    struct Vl2BayInputs {
        int engineClass = 2;
        int manifoldKind = 0;
        int manifoldRow = 0;
        int carburetorSlots = 1;
        int carburetorKind = 0;
    };
    Vl2BayInputs Vl2BayParts() const;
    int Vl2ManifoldRow() const;
    Bitmap* Vl2BayPicture(int id);
    DialogConfig Vl2BayDialogFrame(const SDL_Rect& rect);
    void AddVl2TuningImages(DialogConfig& config, const EngineViewLayout& layout, const Vl2BayInputs& in);
    void SwapInVl2BayDialog(DialogConfig config);
    std::unique_ptr<::ListDialog> MakeVl2SpareList(const char* title, std::vector<std::string> rows,
                                                   int slot);
    void OnVl2SpareButton(int slot, int id);
    void OnVl2BayButton(int id);
    void RetuneVl2ForDosData();
    void StartVl2Tuning();
    void EndVl2Tuning();
    void ShiftVl2Tune(int delta);
    void OnVl2TuneBoltClick(bool boltB);
    void DrawCar(double delta);
    void DrawPaintCan();
    bool BringCarIn();
    // The car scene's picture is lent out of the garage's pictures and always given back.
    void ShowCarPicture(const std::shared_ptr<Car>& car);
    void ForgetCarPicture();
    bool ShowsCarPicture() const;
    void ArmDriveIn();
    void ClearCarZones();
    void MoveCarZones();
    void InitBaySlotStates();
    BayRect ScrewSourceRect(int screw) const;
    static SDL_Surface* MakeCarListSwatch(int paint);
    // The spare lists' shared build: rows, layout, buttons and zones.
    struct SpareListSpec;
    std::unique_ptr<::ListDialog> MakeSpareList(const SpareListSpec& spec, std::vector<std::string> rows);
    void OnSwapListButton(::ListDialog* list, int id, int slot);
    void ShowBayDialog();
    std::string TransmissionName(const Part& part) const;
    std::string ManifoldName(const Part& part) const;
    std::string CarburetorName(const Part& part) const;
    std::string EngineName(const EnginePart& engine) const;

    // Tire change (its phase stops zone clicks).
    int tireChangePhase_ = 0;
    // Seconds since the phase began.
    float tireChangeTime_ = 0.0f;
    Part tireBeingFitted_;
    std::unique_ptr<::ListDialog> tireList_;
    std::unique_ptr<::ListDialog> transmissionList_;
    std::unique_ptr<AnimatedBitmap> jack_;
    SDL_Rect wheelHome_[2]{};
    float wheelX_[2]{};
    float wheelY_[2]{};
    float jackY_ = 0.0f;
    float jackTargetY_ = 0.0f;
    int carLift_ = 0;
    int jackFrameCount_ = 0;
    int tireChangeMarker_ = -1;
    SDL_Rect jackMaskFrame_{0, 0, 0, 0};
    // Under-car view.
    garage::LiftMotion lift_;
    // Fetched on the first frame that draws it; the asset manager keeps it.
    Bitmap* liftPicture_ = nullptr;
    bool liftPictureFetched_ = false;
    std::unique_ptr<Dialog> underCarDialog_;
    std::unique_ptr<::ListDialog> underCarPicker_;
    int underCarCategory_ = kPartMuffler;
    // The picker's first row is "Remove current muffler".
    bool offerMufflerRemoval_ = false;
    // Transmission install.
    std::unique_ptr<Dialog> transmissionInstallView_;
    garage::TransmissionView transView_;
    std::unique_ptr<Bitmap> transPicture_;
    std::unique_ptr<Bitmap> transScrews_[2];
    bool transPicturesMissingLogged_ = false;
    // Game-1 bay lists.
    std::unique_ptr<::ListDialog> engineList_;
    std::unique_ptr<::ListDialog> manifoldList_;
    std::unique_ptr<::ListDialog> carburetorList_;
    bool tireChangeSound_ = false;
    std::unique_ptr<::ListDialog> sparePartsList_;
    std::unique_ptr<Dialog> sellConfirmation_;
    bool reopenSpareParts_ = false;
    // Marks for the swaps: the chosen part does not fit and is refused once it lands.
    bool transmissionRefused_ = false;
    int transmissionSlotState_ = 0;
    bool partRejected_[kBaySlots]{};
    garage::BayWork bayWork_;
    // The slot the carburettor list was opened for.
    int carburetorSlot_ = 0;
    // The car sale: the haggle and the car while a sale runs, and its two dialogs.
    std::unique_ptr<SaleHaggle> haggle_;
    std::shared_ptr<Car> saleCar_;
    std::unique_ptr<NumberEntryDialog> saleDialog_;
    std::unique_ptr<Dialog> counterOfferDialog_;
    // The car.
    std::shared_ptr<Car> pendingCar_;
    std::shared_ptr<Car> carAtLastExit_;
    SDL_Surface* signSurface_ = nullptr;
    LazyTexture signTexture_{SDL_BLENDMODE_BLEND};
    std::unique_ptr<::ListDialog> carList_;
    bool outOfDough_ = false;
    // Selling, menus and settings.
    std::unique_ptr<Dialog> gameMenu_;
    std::unique_ptr<Dialog> optionsDialog_;
    std::unique_ptr<Dialog> soundDialog_;
    std::unique_ptr<::ListDialog> videoDialog_;
    std::unique_ptr<Dialog> paintDialog_;
    std::unique_ptr<EngineBay> engineBay_;
    int dosPaintCanColor_ = -2;
    // Game-2 bay.
    Bubble* bayMessage_ = nullptr;
    std::unique_ptr<Dialog> vl2BayDialog_;
    std::unique_ptr<::ListDialog> vl2BaySpares_;
    bool vl2BayRebuild_ = false;
    garage::Vl2Toolbar vl2Toolbar_;
    garage::Vl2BayState vl2Bay_;
    std::weak_ptr<Car> vl2BayCar_;
    EnginePart vl2HeldEngine_;
    Part vl2HeldManifold_;
    std::array<Part, 3> vl2HeldCarburetors_{};
    std::uint32_t vl2TuneStartTicks_ = 0;
    std::int64_t vl2GaugeFrame_ = -1;
    bool vl2MusicWasPaused_ = false;
    bool reopenOptions_ = false;
    bool reopenSound_ = false;
    bool reopenVideo_ = false;
    int paintColor_ = 0;
    int paintColorCopy_ = 0;
    std::unique_ptr<Bitmap> paintCan_;
    bool reopenRadio_ = false;
    std::unique_ptr<Dialog> keyBindingsDialog_;
    std::unique_ptr<Dialog> settingsDialog_;
    std::unique_ptr<Dialog> radioDialog_;
    std::unique_ptr<Dialog> carInfoDialog_;
    std::unique_ptr<Dialog> calendarDialog_;
    // The video dialog's checkboxes show copies taken when it is built.
    bool videoFullscreen_ = false;
    bool videoAspect_ = false;
    std::unique_ptr<Dialog> stickerDialog_;
    bool reopenStickerDialog_ = false;
    int stickerScroll_ = 0;
    std::vector<std::unique_ptr<Bitmap>> customStickers_;
    std::vector<std::string> customStickerPaths_;
    // Bodywork dialogs: front bumper, rear bumper, roof.
    std::unique_ptr<Dialog> frontBumperDialog_;
    std::unique_ptr<Dialog> rearBumperDialog_;
    std::unique_ptr<Dialog> roofDialog_;
    std::vector<std::shared_ptr<Car>> carListEntries_;
    std::vector<SDL_Surface*> carListSwatches_;
    std::map<std::shared_ptr<Car>, std::unique_ptr<CarBitmap>> carPictures_;
    SDL_Rect signRect_{72, 44, 195, 12};
    int returnTime_ = 0;

    std::string signText_;
    // The car whose picture the car scene shows.
    std::shared_ptr<Car> shownCar_;
};
