/*
 * Runs the garage scene from construction to the drawing of each frame. The constructor loads the
 * zones and builds the bubbles, sign, paint can, menus, jack and, in game 1, the engine bay. On
 * entry the scene charges pending travel time and checks whether the run is over; events then go
 * to that ending, to the open dialog or to the car scene, in this order. Requests to rebuild a
 * dialog wait as flags until Draw, which also advances the animations and stacks the picture from
 * the background up to the bubbles. The dialog on show is held as a plain pointer, while the
 * members own the dialogs.
 */
#include "garage/Garage.h"

#include "app/Display.h"
#include "app/PlayClock.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/GameTexts.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/State.h"
#include "garage/EngineBay.h"
#include "garage/GarageLayouts.h"
#include "garage/GarageRules.h"
#include "garage/SaleHaggle.h"
#include "gfx/AnimatedBitmap.h"
#include "gfx/Bitmap.h"
#include "gfx/Renderer.h"
#include "gfx/SFont/SFont.h"
#include "scene/SceneLayout.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"
#include "ui/NumberEntryDialog.h"

#include <string>

namespace {

// Game text and bubble style of each garage bubble, by bubble number.
struct BubbleText {
    int text;
    int style;
};
constexpr BubbleText kBubbles[Garage::kBubbleCount] = {
    {3, 0},  {5, 0},  {31, 0}, {26, 1}, {34, 1}, {32, 0}, {33, 0}, {9, 0},  {23, 2}, {28, 0},  {29, 0},
    {30, 0}, {25, 0}, {40, 0}, {13, 1}, {21, 2}, {37, 2}, {38, 1}, {39, 1}, {96, 1}, {120, 1}, {123, 0},
};

// This number finds the frame definition for both games, even where the picture itself has another
// number.
constexpr int kCarJackAnimation = 366;

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

} // namespace

// Without an asset manager the answer is false, so the garage falls back to game 1.
bool GarageIsGame2() {
    AssetManager* assets = Assets();
    return assets && assets->GetGame() == kGame2;
}

// A free function, because the constructor needs the result for its base class before any member
// of the garage exists.
Asset GarageBackground() {
    if (GarageIsGame2())
        return Asset{kAssetPlain, 1, 144, 1};
    return Asset{kAssetPlain, 1, 365, 0};
}

Garage::Garage() : CarScene(GarageBackground(), 0) {
    if (IsGame1DosArt())
        signRect_ = {75, 36, 189, 8};
    // The zones must be loaded before actions can be bound to them.
    LoadLayout();
    BindZoneActions();
    AddBubbles();
    SetCursorType(0);
    MakeSign();
    if (AssetManager* assets = Assets())
        SetAudioManager(assets->GetAudio());
    BuildCarList();
    MakePaintCan();
    InitGameMenuDialog();
    InitOptionsDialog();
    // Game 2 leaves engineBay_ null, so code that serves both games has to test it first.
    if (!GarageIsGame2())
        MakeEngineBay();
    MakeJackAnimation();
}

Garage::~Garage() {
    ClearCarListSwatches();
    ForgetCarPicture();
    SDL_FreeSurface(signSurface_);
    // The dialogs belong to members that are destroyed before the base class, so the base must not
    // keep a pointer to one. Freeing the sign above is fine when it is null, as SDL ignores that.
    dialog_ = nullptr;
}

void Garage::LoadLayout() {
    zones_ = SceneLayout::Load(std::string(GarageLayoutText(GarageIsGame2(), IsDosArt())));
}

void Garage::AddBubbles() {
    // The position in the table becomes the index in bubbles_, so nothing may be added to the list
    // before these.
    for (const BubbleText& b : kBubbles) {
        bubbles_.push_back(std::make_unique<Bubble>(GetGameText(b.text), b.style, false));
        bubbles_.back()->SetVisible(false);
    }
}

void Garage::MakeSign() {
    signSurface_ = SDL_CreateRGBSurfaceWithFormat(0, 320, 200, 32, SDL_PIXELFORMAT_RGBA32);
    if (!signSurface_)
        return;
    SDL_SetSurfaceBlendMode(signSurface_, SDL_BLENDMODE_BLEND);
    // The sign covers the full 320 x 200 screen and starts fully transparent, so only what is
    // later written on it hides the scene.
    SDL_FillRect(signSurface_, nullptr, SDL_MapRGBA(signSurface_->format, 0, 0, 0, 0));
    signTexture_.SetColorMod(0, 0, 0);
    signTexture_.Renew();
}

void Garage::MakePaintCan() {
    const Car* car = GetState().GetCurrentCar();
    // Without a car the can starts with colour 0.
    paintColor_ = paintColorCopy_ = car ? car->GetColor() : 0;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Garage constructor: Initializing paint can to current car color %d", paintColor_);
    const bool game2 = GarageIsGame2();
    paintCan_ = std::make_unique<Bitmap>(10, game2 ? 9 : 12, 32);
    paintCan_->SetPosition(game2 ? 208 : 233, game2 ? 174 : 166);
    paintCan_->SetVisible(true);
    RefreshPaintCan();
}

void Garage::MakeEngineBay() {
    const Car* car = GetState().GetCurrentCar();
    // The bay gets functions, not values, so it asks for the car's parts when it needs them. Level
    // 8 without a car is also the bay's own default.
    engineBay_ = std::make_unique<EngineBay>(
        car ? car->GetTuneLevel() : 8, GetState(), [this](int code) { OnBayButton(code); },
        [this](Zone& zone) {
            if (hud_)
                hud_->SetText(zone.GetText());
        },
        [this](Zone& zone) { OnBayZoneClick(zone); }, [this] { return GetBayParts(); });
}

void Garage::MakeJackAnimation() {
    AssetManager* assets = Assets();
    Bitmap* source = nullptr;
    // Declared outside the branch because source points to it until the animation is made further
    // down.
    Bitmap strip;
    if (assets && IsDosArt()) {
        // The DOS art has separate jack pictures, so they are joined into one strip of 32 wide
        // cells at x 0, 32 and 64. The last 32 columns stay transparent.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 128, 29, 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface) {
            SDL_FillRect(surface, nullptr, 0);
            const int game1Pictures[3] = {34, 35, 36};
            const int game2Pictures[3] = {21, 20, 22};
            const int* pictures = IsGame2DosArt() ? game2Pictures : game1Pictures;
            for (int i = 0; i < 3; ++i) {
                Bitmap* picture = assets->GetDosLib2Picture(pictures[i], Palette12{}, false);
                if (!picture || !picture->HasSurface())
                    continue;
                SDL_Surface* cell = picture->GetSurface();
                // The pictures stand on the strip's bottom edge: one 20 high starts at y 9.
                SDL_Rect to{32 * i, 29 - cell->h, cell->w, cell->h};
                // With blending off the pixels are copied with their alpha, not mixed into the
                // empty strip. Blending is turned on again afterwards because the picture belongs
                // to the asset manager.
                SDL_SetSurfaceBlendMode(cell, SDL_BLENDMODE_NONE);
                SDL_BlitSurface(cell, nullptr, surface, &to);
                SDL_SetSurfaceBlendMode(cell, SDL_BLENDMODE_BLEND);
            }
            strip.LoadFromSurface(surface);
            strip.SetSize(128, 29);
            SDL_FreeSurface(surface);
            source = &strip;
        }
    } else if (assets) {
        source =
            assets->GetAsset(GarageIsGame2() ? Asset{kAssetPlain, 1, 145, 1} : Asset{kAssetPlain, 1, 366, 0});
    }

    const AnimationDef* def = source ? FindAnimationDef(kCarJackAnimation) : nullptr;
    // Any missing piece leaves jack_ null, which Draw tests for. The check for empty frames also
    // protects the call to back() below.
    if (!source || !def || def->frames.empty()) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "Garage: Jack animation asset not found (CAR_JACK_ANIMATION=%d)", kCarJackAnimation);
        return;
    }
    jack_ = std::make_unique<AnimatedBitmap>(*source, SDL_Rect{0, 0, 32, 29});
    jack_->SetAnimation(def);
    jack_->SetLooping(false);
    jackFrameCount_ = def->frameCount;
    const AnimationFrame& last = def->frames.back();
    // The mask frame lies directly right of the last animation frame: a last frame at x 64 that is
    // 32 wide puts it at x 96.
    jackMaskFrame_ = {last.x + last.w, last.y, last.w, last.h};
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Garage: Loaded jack animation: %d frames, mask frame at %d,%d %dx%d", jackFrameCount_,
                jackMaskFrame_.x, jackMaskFrame_.y, jackMaskFrame_.w, jackMaskFrame_.h);
}

bool Garage::AcceptsZoneClicks() const {
    return IsReady() && tireChangePhase_ == 0;
}

// The same time is charged twice: now for the way out, and through returnTime_ when the scene is
// entered again. OnSceneEnter then clears it, so an entry without a departure costs nothing.
void Garage::ChargeDepartureTime() {
    GetState().AddTicks(garage::kDepartureTicks);
    returnTime_ = garage::kDepartureTicks;
}

void Garage::ShowBayMessage(const std::string& text) {
    // The bubble is made on first use and added behind the numbered ones, so their indexes stay
    // valid. The plain pointer holds because the list stores unique_ptrs.
    if (!bayMessage_) {
        bubbles_.push_back(std::make_unique<Bubble>(text, 0, true));
        bayMessage_ = bubbles_.back().get();
    }
    bayMessage_->SetText(text);
    bayMessage_->SetVisible(true);
}

void Garage::ShowBubble(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < bubbles_.size())
        bubbles_[static_cast<std::size_t>(index)]->SetVisible(true);
}

void Garage::OnSceneEnter() {
    Scene::OnSceneEnter();
    State& state = GetState();
    state.AddTicks(returnTime_);
    returnTime_ = 0;
    outOfDough_ = state.IsOutOfDough();
    SDL_LogInfo(
        SDL_LOG_CATEGORY_APPLICATION,
        "Garage: enter - car=%d owned=%zu spares(t/x/m/c/e)=%zu/%zu/%zu/%zu/%zu bank=%d -> outOfDough=%d",
        state.GetCurrentCar() ? 1 : 0, state.GetOwnedCars().size(), state.GetSpareTires().size(),
        state.GetSpareTransmissions().size(), state.GetSpareManifolds().size(),
        state.GetSpareCarburetors().size(), state.GetSpareEngines().size(), state.GetBankroll(),
        outOfDough_ ? 1 : 0);
    if (outOfDough_) {
        ShowBubble(garage::kBubbleOutOfDough);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Garage: out of dough - the run is over");
    }
}

void Garage::OnSceneExit() {
    // Tuning in progress is ended here, so it does not run on in the next scene.
    if (vl2Toolbar_.tuning && IsGame2DosArt()) {
        vl2Toolbar_.tuning = false;
        StopVl2Tuning();
    }
    // Which car was on show is noted before its picture is dropped.
    carAtLastExit_ = ShowsCarPicture() ? GetState().GetCurrentCarShared() : nullptr;
    ForgetCarPicture();
    CarScene::OnSceneExit();
}

void Garage::OnFadeComplete() {
    PruneCarPictures();
    SyncBay();
    CarScene::OnFadeComplete();
}

bool Garage::HandleEvent(const SDL_Event& event) {
    // Once the run is over every event is swallowed. A key or a mouse button moves on to the next
    // scene; mouse movement, for instance, does nothing.
    if (outOfDough_) {
        if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN) {
            outOfDough_ = false;
            bubbles_[garage::kBubbleOutOfDough]->SetVisible(false);
            GetState().SetScene(SCENE_KING_OF_COUNTY);
        }
        return true;
    }
    // An open dialog takes all events, so neither the radio key nor the zones react behind it.
    if (dialog_ && dialog_->IsOpen())
        return dialog_->HandleEvent(event);
    // The radio has no hot spot of its own.
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_r && event.key.repeat == 0 &&
        AcceptsZoneClicks()) {
        // A held key opens the radio once, as repeats are left out, and a tyre change blocks it
        // like a click on a zone.
        ShowRadioDialog();
        return true;
    }
    return CarScene::HandleEvent(event);
}

void Garage::ShowDialog(Dialog* dialog) {
    Scene::ShowDialog(dialog);
    // Showing a dialog shows all its pictures: the bay hides again what its slots do not hold.
    if (engineBay_ && dialog && dialog == engineBay_->CurrentDialog()) {
        engineBay_->HideUnavailableCarburetors();
        ShowBaySlots();
    }
}

void Garage::Draw() {
    State& state = GetState();
    const bool modalOpen = dialog_ && dialog_->IsOpen();

    // The end of the run waits for open dialogs, a moving car and a pending spare parts list, so
    // it does not cut in on any of them.
    if (!outOfDough_ && !modalOpen && !animatingCar && !reopenSpareParts_ && state.IsOutOfDough()) {
        outOfDough_ = true;
        ShowBubble(garage::kBubbleOutOfDough);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Garage: out of dough - the run is over");
    }

    // Rebuilding here, and not in an event handler, means the old dialog is not replaced while one
    // of its own callbacks runs. The flag is cleared first, so a new request made during the
    // rebuild is kept for the next frame.
    if (reopenOptions_) {
        reopenOptions_ = false;
        InitOptionsDialog();
        ShowDialog(optionsDialog_.get());
    }
    if (reopenSound_) {
        reopenSound_ = false;
        InitSoundDialog();
        ShowDialog(soundDialog_.get());
    }
    // F11 and Ctrl+F reach the display while the video dialog is open; its box and size line
    // follow on this frame.
    if (videoDialog_ && dialog_ == videoDialog_.get() && videoDialog_->IsOpen() &&
        IsFullscreen() != videoFullscreen_)
        reopenVideo_ = true;
    if (reopenVideo_) {
        reopenVideo_ = false;
        InitVideoDialog();
        ShowDialog(videoDialog_.get());
    }
    // A song that ends on its own moves the music on; the open radio names the one now playing.
    if (radioDialog_ && dialog_ == radioDialog_.get() && radioDialog_->IsOpen()) {
        AudioManager* audio = Assets() ? Assets()->GetAudio() : nullptr;
        const auto& texts = radioDialog_->GetConfig().texts;
        if (audio && !texts.empty() &&
            texts.front().text != garage::RadioTitle(audio->GetSongName(), audio->GetSongIndex(),
                                                     audio->GetSongCount()))
            reopenRadio_ = true;
    }
    if (reopenRadio_) {
        reopenRadio_ = false;
        ShowRadioDialog();
    }
    if (reopenSpareParts_ && !dialog_) {
        reopenSpareParts_ = false;
        if (BuildSpareList().empty()) {
            // Bubble 14 is borrowed for another text and keeps it, so code that wants its original
            // text must set it again.
            bubbles_[14]->SetTextAndStyle(GetGameText(4), 1);
            ShowBubble(14);
        } else {
            ShowSparePartsDialog();
        }
    }

    // Game ticks are milliseconds: 16 of them give a delta of 0.016. All the updates below share
    // one delta, so they stay in step.
    currentSeconds_ = static_cast<double>(GetGameTicks()) / 1000.0;
    const double delta = currentSeconds_ - previousSeconds_;
    previousSeconds_ = currentSeconds_;

    UpdateCarAnimation(delta);
    UpdateTireChange(delta);
    UpdateTransmissionInstall(delta);
    UpdatePartRemoval(delta);
    UpdateVl2Toolbar(delta);
    UpdateUnderCarView(delta);

    // Scene::Draw is called directly because the car has its own place further down. The view
    // under the car is drawn in two passes, one behind the car and one in front.
    Scene::Draw();
    DrawUnderCarView(0);

    SDL_Renderer* renderer = GetRenderer();
    // The mask is drawn before the car, so the car covers it where they overlap.
    if (tireChangePhase_ != 0 && jack_ && jackMaskFrame_.w > 0) {
        const int overlayX = IsGame2DosArt() ? 144 : 138;
        jack_->DrawRegion(jackMaskFrame_, SDL_Rect{overlayX, 157, jackMaskFrame_.w, jackMaskFrame_.h});
    }

    // The car is brought in only after the scene has been drawn once. The early return leaves the
    // car, dialogs and bubbles out of this frame.
    if (entryPending_) {
        entryPending_ = false;
        BringCarIn();
        return;
    }

    if (IsGame1DosArt() && tireChangePhase_ != 0 && renderer) {
        // The floor patch takes the jack picture's size from its record, so it stays where the
        // picture itself is left out.
        AssetManager* assets = Assets();
        const DosBitmapLibrary* lib2 = assets ? &assets->GetLib2Index() : nullptr;
        if (lib2 && lib2->entries.size() > 35 && lib2->entries[35].width <= 320 &&
            lib2->entries[35].height <= 200) {
            const DOSBitmapEntry_t& floor = lib2->entries[35];
            // The patch ends at y 186 whatever its height: a record 20 high starts at 166.
            const SDL_Rect fill{136, 186 - floor.height, floor.width, floor.height};
            SDL_SetRenderDrawColor(renderer, 170, 170, 170, 255);
            SDL_RenderFillRect(renderer, &fill);
        }
    }

    DrawCar(delta);
    DrawUnderCarView(1);
    DrawZoneOverlays();

    if (SDL_Texture* sign = signTexture_.Get(signSurface_); renderer && sign)
        SDL_RenderCopy(renderer, sign, nullptr, nullptr);

    DrawPaintCan();

    // Handled before the dialogs are drawn, so the new sticker dialog already appears in this
    // frame.
    if (reopenStickerDialog_) {
        reopenStickerDialog_ = false;
        if (stickerDialog_)
            stickerDialog_->Hide();
        ShowStickerDialog();
    }
    // The view can stay open beneath another dialog and is then drawn here first. When it is the
    // current dialog it is drawn further down, and the test avoids drawing it twice.
    if (transmissionInstallView_ && transmissionInstallView_->IsOpen() &&
        dialog_ != transmissionInstallView_.get())
        transmissionInstallView_->Draw();
    // The part lists lie over the bay, so the bay goes first. The last test of dialog_ matters: a
    // list not yet built is null too and would otherwise match when no dialog is on show.
    if (engineBay_ &&
        (dialog_ == engineList_.get() || dialog_ == manifoldList_.get() ||
         dialog_ == carburetorList_.get()) &&
        dialog_) {
        if (Dialog* bay = engineBay_->CurrentDialog(); bay && bay->IsOpen())
            bay->Draw();
    }
    // The rebuild comes before the drawing below, which then uses the new dialog.
    if (vl2BayRebuild_) {
        vl2BayRebuild_ = false;
        Vl2BayRebuild();
    }
    if (dialog_ && dialog_ == vl2BaySpares_.get() && vl2BayDialog_ && vl2BayDialog_->IsOpen())
        vl2BayDialog_->Draw();
    if (dialog_ && dialog_->IsOpen()) {
        dialog_->Draw();
        // Tuning advances only while the bay itself is the current dialog, so it pauses under the
        // spares list.
        if (vl2Toolbar_.tuning && IsGame2DosArt() && dialog_ == vl2BayDialog_.get())
            UpdateVl2Tuning();
    }
    // Shown again on each frame, so the message stays up until HandleEvent clears the flag.
    // Bubbles come last and lie over any dialog.
    if (outOfDough_)
        ShowBubble(garage::kBubbleOutOfDough);
    for (auto& bubble : bubbles_)
        bubble->Draw();
}

void Garage::DrawPaintCan() {
    // Without a paint dialog there is none on show, even when the scene has no dialog either.
    const bool paintDialogShown = paintDialog_ && dialog_ == paintDialog_.get();
    if (paintCan_ && IsDosArt() && !paintDialogShown) {
        const Car* car = GetState().GetCurrentCar();
        // With the DOS art of game 2 the can follows the car's colour; no car or game 1 gives -1.
        // Only a change has an effect: from 3 to 5 repaints the can once, and a change to -1 hides
        // it. While the paint dialog is on show this step is skipped, so the colour chosen there
        // is not overwritten.
        const int color = car && IsGame2DosArt() ? car->GetColor() : -1;
        if (color != dosPaintCanColor_) {
            dosPaintCanColor_ = color;
            paintCan_->SetVisible(color >= 0);
            if (color >= 0) {
                paintColor_ = color;
                RefreshPaintCan();
            }
        }
    }
    if (paintCan_ && paintCan_->IsVisible())
        paintCan_->Draw();
}
