// The transmission view: the gearbox from below, held by two screws. Two screws out and it goes
// to the spares; a spare chosen with "Select" slides up into place, or stops short and is
// refused; two screws in and it is the car's gearbox.
#include "garage/Garage.h"

#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "game/Car.h"
#include "game/State.h"
#include "garage/TransmissionView.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bitmap.h"
#include "gfx/HUD.h"
#include "ui/Dialog.h"

#include <SDL.h>

#include <algorithm>
#include <string>

namespace {

using namespace garage;

// The view is a state machine kept in transmissionSlotState_. A fitted gearbox is loosening from
// the first screw click and the place is empty once both screws are out; a chosen spare slides in
// and is then refused or placed, and a placed one is fitted once both screws are in. Clicks and
// buttons start the changes, the per-frame update moves the pictures, and RefreshTransmissionView
// sets everything back to what the car says. The spares change at two points: when the old gearbox
// comes off and when the new one is screwed in.
constexpr int kBackgroundPicture = 281;
constexpr int kScrewPicture = 286;
constexpr int kGame1DosScrewStrip = 103;
constexpr int kGame2DosScrewStrip = 81;
constexpr int kBubbleRefused = 12;
// A screw flies out to the bottom of the view and drops in from its top.
constexpr int kScrewGoneY = 185 + 7;
constexpr int kScrewDropY = 10 - 7;
constexpr int kSlideStartY = 185;
constexpr int kSlideStepX = 16;

std::string ScrewImage(int screw) {
    return "screw_" + std::to_string(screw & 1);
}

} // namespace

// Can return null, and callers go on without the picture. The tests run left to right, so loading
// game 1's files is tried only when they are needed and not yet there. While that fails, each
// request tries again, but the message is logged once.
Bitmap* Garage::TransmissionViewPicture(int id) {
    AssetManager* assets = GetState().GetAssetManager();
    if (!assets)
        return nullptr;
    // The view's pictures are game 1's: game 2's DOS art has its own in their place, its Amiga
    // art borrows them from game 1's files when those are there.
    if (assets->GetGame() == kGame2 && !IsDosArt() && !assets->IsGameLoaded(kGame1) &&
        !assets->LoadGameData(kGame1, nullptr)) {
        // The start told the missing files and these pictures among what they cost.
        if (!transPicturesMissingLogged_)
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "Garage: the transmission view needs game 1's files for its pictures; showing none");
        transPicturesMissingLogged_ = true;
        return nullptr;
    }
    return assets->GetAsset(Asset{kAssetPlain, 1, id, kGame1});
}

// Gives the view its own copy of the picture, so that hiding it leaves the shared asset alone, and
// points the dialog image at it. The picture comes out shown, so a caller that wants it hidden
// must do that afterwards; placing it is also left to the caller.
bool Garage::MakeTransmissionImage(int kind) {
    const int id = TransmissionPictureId(kind);
    Bitmap* source = TransmissionViewPicture(id);
    // Destroys the former copy, which an existing view's image still points at until it is
    // redirected below.
    transPicture_ = source ? std::make_unique<Bitmap>(*source) : nullptr;
    const auto key = std::make_pair(id, IsDosArt());
    // A size is stored under picture and art style the first time the picture is there. If the
    // picture is missing later, the stored size still counts; with none stored it is 0 by 0.
    auto found = transView_.sizes.find(key);
    if (found == transView_.sizes.end() && source) {
        const SDL_Rect r = source->GetRect();
        found = transView_.sizes.emplace(key, std::make_pair(r.w, r.h)).first;
    }
    transView_.pictureW = found != transView_.sizes.end() ? found->second.first : 0;
    transView_.pictureH = found != transView_.sizes.end() ? found->second.second : 0;
    ShowTransPicture(true);
    if (!transmissionInstallView_)
        return transPicture_ != nullptr;
    if (DialogImage* image = transmissionInstallView_->FindImage("transmission")) {
        image->bitmap = transPicture_.get();
        image->layer = 1;
    }
    return transPicture_ != nullptr;
}

void Garage::PlaceTransmissionImage(SDL_Point at) {
    DialogImage* image =
        transmissionInstallView_ ? transmissionInstallView_->FindImage("transmission") : nullptr;
    if (!image)
        return;
    ClipDialogImage(*image, TransmissionViewLayout(IsDosArt()).clip,
                    {at.x, at.y, transView_.pictureW, transView_.pictureH});
}

// Builds the dialog with provisional places and lets RefreshTransmissionView set the final state,
// so opening starts from the car's gearbox, not from where an earlier visit stopped.
void Garage::ShowTransmissionInstallDialog() {
    if (!GetState().GetCurrentCar())
        return;
    const bool dos = IsDosArt();
    const TransViewLayout& layout = TransmissionViewLayout(dos);
    Bitmap* background = TransmissionViewPicture(kBackgroundPicture);

    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = layout.dialog;
    config.fillColor = {0, 0, 0, 255};
    config.borderColor = {0, 0, 0, 0};
    config.panels = {layout.dialog};
    for (int i = 0; i < 2; ++i) {
        const SDL_Rect& r = layout.screwZone[i];
        config.zones.emplace_back("trans_screw_" + std::to_string(i), "Screw", r.x, r.y, r.w, r.h, true);
    }
    for (int id : {0, 1}) {
        ButtonConfig button;
        button.rect = id == 0 ? layout.select : layout.done;
        button.text = id == 0 ? "Select" : "Done";
        button.id = id;
        button.isDefault = id == 0;
        button.isCancel = id == 1;
        // The background picture carries the buttons; without it they show their own face.
        button.transparent = background != nullptr;
        button.textColor = {0, 0, 0, 255};
        button.faceColor = {144, 144, 144, 255};
        button.borderColor = {0, 0, 0, 255};
        config.buttons.push_back(button);
    }
    if (background)
        config.images["background"] = DialogImage{background, layout.dialog, 0, {0, 0, 0, 0}};

    const Car* car = GetState().GetCurrentCar();
    // The old view may be on show: it must not be drawn once it is gone.
    if (dialog_ && dialog_ == transmissionInstallView_.get())
        ShowDialog(nullptr);
    // The old view goes before its pictures are replaced, since its images point at them. With no
    // view, MakeTransmissionImage only makes the picture, and the config below takes the pointer.
    transmissionInstallView_.reset();
    MakeTransmissionImage(car->GetGearbox().type);
    DialogImage transmission{transPicture_.get(), {0, 0, 0, 0}, 1, {0, 0, 0, 0}};
    const SDL_Point rest =
        TransmissionRestPosition(transView_.pictureW, transView_.pictureH, false, dos, IsGame2DosArt());
    ClipDialogImage(transmission, layout.clip, {rest.x, rest.y, transView_.pictureW, transView_.pictureH});
    config.images["transmission"] = transmission;

    Bitmap* screw = nullptr;
    if (dos) {
        if (AssetManager* assets = GetState().GetAssetManager())
            screw = assets->GetDosLib2Picture(IsGame1DosArt() ? kGame1DosScrewStrip : kGame2DosScrewStrip,
                                              Palette12{}, false);
    } else {
        screw = TransmissionViewPicture(kScrewPicture);
    }
    for (int i = 0; i < 2; ++i) {
        // Each screw has its own copy, so one can be hidden while the other stays. Without a
        // picture there is no image, but clicks still count the turns.
        transScrews_[i] = screw ? std::make_unique<Bitmap>(*screw) : nullptr;
        if (!transScrews_[i])
            continue;
        ShowTransScrew(i, true);
        const SDL_Rect r = transScrews_[i]->GetRect();
        transView_.screwW[i] = r.w;
        transView_.screwH[i] = r.h;
        const SDL_Point anchor = layout.screwAnchor[i];
        config.images[ScrewImage(i)] =
            DialogImage{transScrews_[i].get(), {anchor.x - 4, anchor.y, 4, 7}, 2, {0, 0, 4, 7}};
    }

    config.onZoneHover = [this](Zone& zone) {
        if (hud_)
            hud_->SetText(zone.GetText());
    };
    config.onZoneClick = [this](Zone& zone) {
        if (zone.GetId() == "trans_screw_0")
            OnTransScrewClick(0);
        else if (zone.GetId() == "trans_screw_1")
            OnTransScrewClick(1);
    };
    config.onButtonPressed = [this](int id) { OnTransmissionViewButton(id); };

    transmissionInstallView_ = std::make_unique<Dialog>(std::move(config));
    ShowDialog(transmissionInstallView_.get());
    RefreshTransmissionView();
}

// Drops any half-done step: a fitted gearbox has both screws in, an empty place has both out and
// hidden. Besides opening, it serves to undo an unfinished loosening and to recover from a failed
// install.
void Garage::RefreshTransmissionView() {
    const Car* car = GetState().GetCurrentCar();
    if (!car || !transmissionInstallView_)
        return;
    const bool fitted = car->IsGearboxFitted();
    MakeTransmissionImage(car->GetGearbox().type);
    const SDL_Point rest = TransmissionRestPosition(transView_.pictureW, transView_.pictureH, false,
                                                    IsDosArt(), IsGame2DosArt());
    transView_.rest = rest;
    PlaceTransmissionImage(rest);
    // Has to follow MakeTransmissionImage, which turns the picture on.
    ShowTransPicture(fitted);
    for (int i = 0; i < 2; ++i) {
        transView_.screws[i] = fitted ? kTransScrewIn : kTransScrewOut;
        transView_.screwAnimating[i] = false;
        transView_.screwDelay[i] = 0.0f;
        ShowTransScrew(i, fitted);
    }
    transmissionSlotState_ = fitted ? kTransFitted : kTransEmpty;
    if (fitted) {
        const TransViewLayout& layout = TransmissionViewLayout(IsDosArt());
        // Needs screws[i] as set above, since the screw's area is worked out from it.
        for (int i = 0; i < 2; ++i)
            PositionTransScrew(i, layout.screwAnchor[i].y);
    }
}

// y gives only the height; the rest comes from the layout's anchor. The screw's turn and its
// animating flag decide how it looks, so both must be set before the call.
void Garage::PositionTransScrew(int screw, int y) {
    const int i = screw & 1;
    DialogImage* image =
        transmissionInstallView_ ? transmissionInstallView_->FindImage(ScrewImage(i)) : nullptr;
    if (!transScrews_[i] || !image)
        return;
    const bool dos = IsDosArt();
    const TransViewLayout& layout = TransmissionViewLayout(dos);
    const SDL_Rect area = TransScrewArea(dos, layout.screwAnchor[i], y, transView_.screws[i]);
    ClipDialogImage(*image, layout.clip, area);
    // The strip's frames are 16 pixels apart: frame 2 moves the source 32 pixels to the right. A
    // screw with no source width left is not moved.
    if (dos && image->source.w > 0)
        image->source.x += 16 * TransScrewFrame(transView_.screwAnimating[i], transView_.screws[i]);
}

// A click turns the screw one step out while loosening and one step in once a gearbox is placed,
// stopping at either end. In the sliding, refused and empty states it does nothing.
void Garage::OnTransScrewClick(int screw) {
    const int i = screw & 1;
    const int rest = TransmissionViewLayout(IsDosArt()).screwAnchor[i].y;
    // No return here: the first click also turns the screw, as the next test sees the new state.
    if (transmissionSlotState_ == kTransFitted)
        transmissionSlotState_ = kTransLoosening;
    if (transmissionSlotState_ == kTransLoosening) {
        const int was = transView_.screws[i];
        transView_.screws[i] = std::min(was + 1, static_cast<int>(kTransScrewOut));
        PositionTransScrew(i, rest);
        // Only the turn that frees the screw starts its flight; further clicks on it do not repeat
        // it.
        if (transView_.screws[i] == kTransScrewOut && was != kTransScrewOut)
            AnimateTransScrew(i, true, 0.0f);
        if (transView_.screws[0] != kTransScrewOut || transView_.screws[1] != kTransScrewOut)
            return;
        ShowTransPicture(false);
        State& state = GetState();
        if (Car* car = state.GetCurrentCar(); car && car->IsGearboxFitted()) {
            state.AddSpareTransmission(car->GetGearbox());
            car->RemoveGearbox();
            state.AddTicks(kTransRemoveTicks);
        }
        transmissionSlotState_ = kTransEmpty;
        return;
    }
    if (transmissionSlotState_ == kTransPlaced) {
        transView_.screws[i] = std::max(transView_.screws[i] - 1, static_cast<int>(kTransScrewIn));
        PositionTransScrew(i, rest);
        if (transView_.screws[0] != kTransScrewIn || transView_.screws[1] != kTransScrewIn)
            return;
        // Fitted only if the spare could be taken; otherwise the view goes back to what the car
        // has.
        if (InstallTransmission())
            transmissionSlotState_ = kTransFitted;
        else
            RefreshTransmissionView();
    }
}

// Starts a flight out, from the anchor to 192, or a drop in, from 3 to the anchor. With a delay it
// only notes the direction, and a screw waiting to drop stays hidden until UpdateTransScrews calls
// again without one.
void Garage::AnimateTransScrew(int screw, bool flyOut, float delay) {
    const int i = screw & 1;
    if (!transmissionInstallView_ || !transScrews_[i])
        return;
    transView_.screwFlyingOut[i] = flyOut;
    if (delay > 0.0f) {
        transView_.screwAnimating[i] = false;
        transView_.screwDelay[i] = delay;
        if (!flyOut)
            ShowTransScrew(i, false);
        return;
    }
    const int anchor = TransmissionViewLayout(IsDosArt()).screwAnchor[i].y;
    transView_.screwStartY[i] = flyOut ? anchor : kScrewDropY;
    transView_.screwEndY[i] = flyOut ? kScrewGoneY : anchor;
    if (!flyOut)
        ShowTransScrew(i, true);
    transView_.screwDelay[i] = 0.0f;
    transView_.screwTime[i] = 0.0f;
    transView_.screwAnimating[i] = true;
    PositionTransScrew(i, transView_.screwStartY[i]);
}

void Garage::UpdateTransScrews(double seconds) {
    if (!transmissionInstallView_)
        return;
    for (int i = 0; i < 2; ++i) {
        if (transView_.screwAnimating[i]) {
            transView_.screwTime[i] += static_cast<float>(seconds);
            // Capped at 1, so a long frame ends exactly at the goal. From an anchor at 100 out to
            // 192, half the time gives 100 + 92 * 0.5 = 146.
            const float s = std::min(transView_.screwTime[i] / kTransScrewSeconds, 1.0f);
            const float from = static_cast<float>(transView_.screwStartY[i]);
            const float to = static_cast<float>(transView_.screwEndY[i]);
            PositionTransScrew(i, static_cast<int>(from + (to - from) * s));
            if (s >= 1.0f) {
                // Cleared before the last placing, so that the screw is drawn as resting.
                transView_.screwAnimating[i] = false;
                if (transView_.screwFlyingOut[i])
                    ShowTransScrew(i, false);
                PositionTransScrew(i, transView_.screwEndY[i]);
            }
        } else if (transView_.screwDelay[i] > 0.0f) {
            // Time left over when the delay runs out is not carried into the flight, which starts
            // at 0.
            transView_.screwDelay[i] -= static_cast<float>(seconds);
            if (transView_.screwDelay[i] <= 0.0f)
                AnimateTransScrew(i, transView_.screwFlyingOut[i], 0.0f);
        }
    }
}

// transmissionRefused_ has to be set before this, as the resting place is worked out from it. The
// spare is only remembered here and leaves the spares in InstallTransmission, so a refusal has
// nothing to give back.
void Garage::StartTransmissionSwap(const Part& transmission) {
    transView_.incoming = transmission;
    MakeTransmissionImage(transmission.type);
    const SDL_Point rest = TransmissionRestPosition(transView_.pictureW, transView_.pictureH,
                                                    transmissionRefused_, IsDosArt(), IsGame2DosArt());
    transView_.rest = rest;
    // A rest at (100, 60) gives a middle of (84, 60) and a start of (84, 185), so the middle is
    // straight above the start and 16 pixels left of the rest.
    transView_.slideMiddle = {rest.x - kSlideStepX, rest.y};
    transView_.slideStart = {rest.x - kSlideStepX, kSlideStartY};
    ShowTransPicture(true);
    PlaceTransmissionImage(transView_.slideStart);
    transmissionSlotState_ = kTransSliding;
    transView_.slideTime = 0.0f;
}

void Garage::ShowTransPicture(bool shown) {
    transView_.pictureShown = shown;
    if (transPicture_)
        transPicture_->SetVisible(shown);
}

void Garage::ShowTransScrew(int screw, bool shown) {
    const int i = screw & 1;
    transView_.screwShown[i] = shown;
    if (transScrews_[i])
        transScrews_[i]->SetVisible(shown);
}

void Garage::UpdateTransmissionInstall(double seconds) {
    // Showing the view again shows every picture of it; what is off stays off.
    if (transmissionInstallView_ && transmissionInstallView_->IsOpen()) {
        ShowTransPicture(transView_.pictureShown);
        for (int i = 0; i < 2; ++i)
            ShowTransScrew(i, transView_.screwShown[i]);
    }
    // Comes before the landing below, so screws set going there first move on the next frame.
    UpdateTransScrews(seconds);
    // The refused gearbox stays in view until its bubble is gone; then the place is empty again.
    if (transmissionSlotState_ == kTransRefused && !GetGarageBubble(kBubbleRefused).IsVisible()) {
        ShowTransPicture(false);
        transmissionSlotState_ = kTransEmpty;
    }
    if (transmissionSlotState_ != kTransSliding || !transmissionInstallView_ ||
        !transmissionInstallView_->FindImage("transmission"))
        return;
    transView_.slideTime += static_cast<float>(seconds);
    PlaceTransmissionImage(TransSlidePosition(transView_.slideStart, transView_.slideMiddle, transView_.rest,
                                              transView_.slideTime));
    if (transView_.slideTime < kTransLandSeconds)
        return;
    PlaceTransmissionImage(transView_.rest);
    State& state = GetState();
    if (transmissionRefused_) {
        // Cleared here so that the refusal does not carry over to the next slide.
        transmissionRefused_ = false;
        transmissionSlotState_ = kTransRefused;
        ShowBubble(kBubbleRefused);
        state.AddTicks(kTransRefusedTicks);
        return;
    }
    transmissionSlotState_ = kTransPlaced;
    state.AddTicks(kTransFitTicks);
    // Both screws count as out until clicked in; dropping into place does not turn them. Screw 1
    // drops at once and screw 0 one flight later, so they come one after the other.
    transView_.screws[0] = transView_.screws[1] = kTransScrewOut;
    AnimateTransScrew(1, false, 0.0f);
    AnimateTransScrew(0, false, kTransScrewSeconds);
}

// The spare is taken before it is fitted, so the same gearbox is not both on the car and among the
// spares. When this returns false the car is unchanged.
bool Garage::InstallTransmission() {
    State& state = GetState();
    Car* car = state.GetCurrentCar();
    if (!car)
        return false;
    // Exactly the spare that slid in leaves the spares; had it gone meanwhile, nothing is fitted.
    if (!state.TakeSpare(kPartTransmission, transView_.incoming)) {
        SDL_LogWarn(
            SDL_LOG_CATEGORY_APPLICATION,
            "Garage::InstallTransmission: the placed gearbox is no longer among the spares, not fitted");
        return false;
    }
    car->SetGearbox(transView_.incoming);
    return true;
}

// Select is passed on in any state. Done puts the screws back if loosening was not finished,
// closes the view when the place is fitted or empty, and does nothing while a gearbox is sliding,
// refused or placed, so it cannot close the view on one that is not screwed in.
void Garage::OnTransmissionViewButton(int id) {
    if (id == 0) {
        ShowTransmissionDialog();
        return;
    }
    switch (transmissionSlotState_) {
    case kTransLoosening:
        RefreshTransmissionView();
        break;
    case kTransFitted:
    case kTransEmpty:
        if (transmissionInstallView_)
            transmissionInstallView_->Hide();
        ShowDialog(nullptr);
        break;
    default:
        break;
    }
}
