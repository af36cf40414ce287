/*
 * Runs the diner scene from the building of its pictures to the clearing up when it is left. The
 * constructor loads the zones and binds their actions, Init makes the bubble, the bars and the
 * ambient figures, and a completed fade-in starts the wait for the first car. Draw is also the
 * clock: it measures the frame time, moves the car, the ambient figures and the challenge on by
 * it, and then reads the challenge's two flags. OnSceneExit puts the shared state back, so that
 * the next visit begins with the wait again.
 */
#include "scenes/Diner.h"

#include "app/MouseCursor.h"
#include "app/PlayClock.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/CarIdle.h"
#include "data/DosArtMode.h"
#include "data/GameTexts.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/CarCatalog.h"
#include "game/State.h"
#include "garage/EngineBayView.h"
#include "gfx/AnimatedBitmap.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bitmap.h"
#include "gfx/Renderer.h"
#include "scene/SceneLayout.h"
#include "scenes/DinerInternal.h"
#include "scenes/SceneSurfaces.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"

#include <algorithm>
#include <random>

using namespace diner;

namespace {

// Zones in hit order: "pop_hood" must come before "challenge_opponent", which covers the car.
constexpr const char* kGame1AmigaLayout = R"([[zones]]
id = "order"
text = "Order"
rect = [132, 53, 27, 9]
[[zones]]
id = "call"
text = "Look for opponent"
rect = [194, 65, 29, 59]
[[zones]]
id = "pop_hood"
text = "Pop the hood"
rect = [228, 99, 64, 26]
[[zones]]
id = "challenge_opponent"
text = "Click to race"
rect = [82, 85, 200, 75]
[[zones]]
id = "goto_garage"
text = "Back to the garage"
rect = [0, 170, 320, 30]
[[zones]]
id = "background"
text = ""
rect = [0, 0, 320, 169]
)";

// The two car zones have zero size here, unlike in the other layouts, so they cover nothing until
// a rectangle is set at run time.
constexpr const char* kGame1DosLayout = R"([[zones]]
id = "order"
text = "Order"
rect = [135, 60, 25, 7]
[[zones]]
id = "call"
text = "Look for opponent"
rect = [194, 73, 22, 46]
[[zones]]
id = "pop_hood"
text = "Pop the hood"
rect = [0, 0, 0, 0]
[[zones]]
id = "challenge_opponent"
text = "Click to race"
rect = [0, 0, 0, 0]
[[zones]]
id = "goto_garage"
text = "Back to the garage"
rect = [0, 157, 320, 34]
[[zones]]
id = "background"
text = ""
rect = [0, 0, 320, 157]
)";

// Game 2 has no "order" zone. The ids must match the strings BindZoneActions looks up, because a
// zone it does not find is passed over and stays without an action.
constexpr const char* kGame2AmigaLayout = R"([[zones]]
id = "call"
text = "Look for opponent"
rect = [296, 96, 14, 40]
[[zones]]
id = "pop_hood"
text = "Pop the hood"
rect = [228, 99, 64, 26]
[[zones]]
id = "challenge_opponent"
text = "Click to challenge"
rect = [82, 93, 200, 70]
[[zones]]
id = "goto_garage"
text = "Back to the garage"
rect = [0, 163, 319, 27]
[[zones]]
id = "background"
text = ""
rect = [0, 0, 320, 162]
)";

constexpr const char* kGame2DosLayout = R"([[zones]]
id = "call"
text = "Look for opponent"
rect = [296, 87, 25, 33]
[[zones]]
id = "pop_hood"
text = "Pop the hood"
rect = [228, 99, 64, 26]
[[zones]]
id = "challenge_opponent"
text = "Click to challenge"
rect = [82, 93, 200, 70]
[[zones]]
id = "goto_garage"
text = "Back to the garage"
rect = [0, 160, 320, 31]
[[zones]]
id = "background"
text = ""
rect = [0, 0, 320, 160]
)";

constexpr int kNobodyKnownText = 42;

// Without an asset manager the answer is game 1.
bool GameIs2() {
    const AssetManager* assets = Assets();
    return assets && assets->GetGame() == kGame2;
}

// The base class needs this asset before any Diner member exists, so it is a free function that
// reads the global state.
Asset DinerBackgroundAsset() {
    return GameIs2() ? Asset{kAssetPlain, 1, 120, 1} : Asset{kAssetPlain, 1, 305, 0};
}

} // namespace

// Any game number other than 2 gets the game 1 layout.
const char* DinerLayoutText(int game, bool dosArt) {
    if (game == 2)
        return dosArt ? kGame2DosLayout : kGame2AmigaLayout;
    return dosArt ? kGame1DosLayout : kGame1AmigaLayout;
}

// Game and art are read once, here, for the layout. The zones must be loaded before
// BindZoneActions, which finds them by id.
Diner::Diner() : CarScene(DinerBackgroundAsset(), 0) {
    zones_ = SceneLayout::Load(DinerLayoutText(GameIs2() ? 2 : 1, IsDosArt()));
    BindZoneActions();
    // Opponents come and go in turn.
    type_ = kArriveAndCycle;
}

Diner::~Diner() {
    // dialog_ can point at the call list or into the engine view. Both are members of this class
    // and are destroyed before the base class, so the pointer is cleared while they still exist.
    dialog_ = nullptr;
    SDL_FreeSurface(stripSurface_);
    SDL_FreeSurface(occluderSurface_);
    carBitmap_.reset();
}

bool Diner::IsGame2() const {
    return GameIs2();
}

void Diner::BindZoneActions() {
    // Evaluated at the click and not at the binding, so clicks during a fade do nothing.
    auto shown = [this] { return fadeState_ == FADE_SHOWN; };
    if (Zone* zone = FindZone("goto_garage"))
        zone->onClick = [this, shown] {
            if (!shown())
                return;
            // StartFadeOut runs OnSceneExit at once, so the opponent, the dialogs and the
            // challenge are already cleared when the scene is switched.
            StartFadeOut();
            GetState().SetScene(SCENE_GARAGE);
        };
    if (Zone* zone = FindZone("call"))
        zone->onClick = [this, shown] {
            if (!shown())
                return;
            // With nobody to call, the bubble takes the place of the list.
            if (GetState().GetKnownOpponents().empty()) {
                if (nobodyBubble_)
                    nobodyBubble_->SetVisible(true);
                return;
            }
            ShowCallListDialog();
        };
    if (Zone* zone = FindZone("pop_hood"))
        zone->onClick = [this, shown] {
            if (shown() && IsOpponentReady())
                PopHood();
        };
    if (Zone* zone = FindZone("challenge_opponent"))
        zone->onClick = [this, shown] {
            if (shown() && IsOpponentReady())
                ChallengeOpponent();
        };
}

void Diner::Init(bool debug) {
    CarScene::Init(debug);
    AssetManager* assets = Assets();
    SetAudioManager(assets ? assets->GetAudio() : nullptr);
    BuildStrip();

    bubbles_.push_back(std::make_unique<Bubble>(GetGameText(kNobodyKnownText), 1, false));
    // A plain pointer into bubbles_. It survives growth of the vector, because the bubble itself
    // lives on the heap, but it would dangle if that entry were removed.
    nobodyBubble_ = bubbles_.back().get();
    nobodyBubble_->SetVisible(false);

    BuildJailBarsFor();
    // Game 2 in its Amiga art gets no figures at all, the same choice that HasAmbientLife makes
    // for the updates.
    if (IsGame2DosArt())
        CreateDosWalkers();
    else if (!IsGame2())
        CreateAmbientAnimations();
    BuildOccluder();
    if (hud_)
        hud_->SetVisible(true);
    // Set last, so that the first Draw measures its frame time from here and not from zero, which
    // would make the first step a huge one.
    previousSeconds_ = static_cast<double>(GetGameTicks()) / 1000.0;
}

void Diner::Draw() {
    State& state = GetState();
    const bool jailed = state.IsJailed();
    if (hud_)
        hud_->SetVisible(!jailed);

    currentSeconds_ = static_cast<double>(GetGameTicks()) / 1000.0;
    // This one difference drives the car, the engine view, the ambient figures and the challenge,
    // so they all stop together when no frames are drawn.
    frameSeconds_ = currentSeconds_ - previousSeconds_;
    previousSeconds_ = currentSeconds_;
    UpdateCarAnimation(frameSeconds_);
    if (IsHoodViewOpen()) {
        const AssetManager* assets = Assets();
        hoodViewTimer_ += frameSeconds_;
        if (hoodViewTimer_ >= (assets && assets->UsesDosArt() ? kHoodSecondsDos : kHoodSeconds))
            CloseHoodView();
    }

    UpdateZones();
    UpdateAmbientAnimations(frameSeconds_);
    // Repeated each frame, so a newly arrived car's picture is covered too.
    if (carBitmap_ && IsGame2())
        carBitmap_->SetShadowVisible(false);

    Scene::Draw();
    SDL_Renderer* renderer = GetRenderer();
    // Drawn after the walkers but before the window figure and the car, so of these it hides only
    // the walkers.
    auto drawOccluder = [&] {
        if (SDL_Texture* occluder = occluderTexture_.Get(occluderSurface_); renderer && occluder)
            SDL_RenderCopy(renderer, occluder, nullptr, &occluderRect_);
    };

    // Until the first arrival this branch draws the surroundings and returns early: no car, no
    // dialog, no challenge update and no HUD.
    if (waiting_) {
        // The wait counts from the completed fade-in. If that came at tick 10000, the first Draw
        // at tick 12000 or later starts the car, and the car itself is first drawn in the frame
        // after.
        if (fadedIn_ && GetGameTicks() >= waitStart_ + kArrivalWaitMs) {
            waiting_ = false;
            StartAnimateCar(state.GetCurrentCarShared(), nullptr, kArriveAndCycle);
        }
        DrawWalkers();
        drawOccluder();
        DrawWindowAnimation();
        for (auto& bubble : bubbles_)
            bubble->Draw();
        DrawDebugOverlay();
        return;
    }

    DrawWalkers();
    drawOccluder();
    DrawWindowAnimation();
    if (carBitmap_) {
        // carX_ and carY_ are the car's real place, and the picture only follows them, which is
        // why the debug keys change these two fields.
        carBitmap_->SetPosition(carX_, carY_);
        carBitmap_->Draw();
    }
    // The engine view is drawn in front of the strip (DrawForeground).
    if (dialog_ && dialog_->IsOpen() && !IsHoodViewOpen())
        dialog_->Draw();
    for (auto& bubble : bubbles_)
        bubble->Draw();
    // Update also draws the challenge's bubble and dialog, so it has to come after the car to
    // appear in front of it.
    challenge_.Update(static_cast<float>(frameSeconds_));
    // Reset comes before acting in both branches, so that a flag is answered once and not again in
    // the next frame. The return skips the rest because StartFadeOut has just cleared the scene.
    if (challenge_.ShouldStartRace()) {
        challenge_.Reset();
        StartFadeOut();
        state.SetScene(SCENE_DRIVING);
        return;
    }
    if (challenge_.IsOver()) {
        challenge_.Reset();
        SendOpponentAway();
    }
    DrawDebugOverlay();
    if (hud_)
        hud_->Draw();
}

// Lays a band of the background over the car again. The pixels are fetched anew on each call, so
// the band follows changes in the background; if the background is no Bitmap or the band lies
// outside it, the last pixels are drawn.
void Diner::DrawForeground() {
    SDL_Renderer* renderer = GetRenderer();
    auto* background = dynamic_cast<Bitmap*>(background_);
    SDL_Texture* strip = stripTexture_.Get(stripSurface_);
    const Bitmap* shown = background;
    if (stripSurface_ && shown && Inside(shown->GetSurface(), stripRect_)) {
        CopyPixels(shown->GetSurface(), stripRect_, stripSurface_, 0, 0);
        // SDL_UpdateTexture does not convert, so the texture must have the pixel format of the
        // surface.
        if (strip)
            SDL_UpdateTexture(strip, nullptr, stripSurface_->pixels, stripSurface_->pitch);
    }
    if (renderer && strip)
        SDL_RenderCopy(renderer, strip, nullptr, &stripRect_);
    if (IsHoodViewOpen())
        hoodView_->GetDialog()->Draw();
    // Drawn last, so that the bars lie over the strip and the engine view.
    if (GetState().IsJailed() && jailBars_)
        jailBars_->Draw();
}

void Diner::OnFadeComplete() {
    CarScene::OnFadeComplete();
    // A finished fade-out also ends here and must not start a car.
    if (fadeState_ != FADE_SHOWN)
        return;
    if (waiting_) {
        fadedIn_ = true;
        waitStart_ = GetGameTicks();
    } else if (!animatingCar && !leaving_ && !carBitmap_) {
        StartAnimateCar(GetState().GetCurrentCarShared(), nullptr, kArriveAndCycle);
    }
}

void Diner::StartFadeOut() {
    // Clears at the start of the fade, not at its end. waiting_ is then true and fadedIn_ false,
    // so Draw keeps to its waiting branch and no car can arrive while the picture fades.
    OnSceneExit();
    CarScene::StartFadeOut();
}

void Diner::OnSceneExit() {
    waiting_ = true;
    fadedIn_ = false;
    animatingCar = false;
    leaving_ = false;
    driveBy_ = false;
    departureCountdown_ = -1.0;
    departureIdle_ = 0.0;
    engineSoundStarted_ = false;
    ReleaseCarBitmap();
    carX_ = 0;
    carY_ = 0;
    opponent_ = nullptr;
    if (callList_ && dialog_ == callList_.get())
        CloseCallList();
    // The comparison needs the engine view alive, so it stands before the reset. A dialog_ that
    // belongs to something else is left alone.
    if (hoodView_ && dialog_ == hoodView_->GetDialog())
        dialog_ = nullptr;
    hoodView_.reset();
    hoodPopped_ = false;
    hoodViewTimer_ = 0.0;
    hoodCloseRelease_ = false;
    challenge_.Reset();
    if (nobodyBubble_)
        nobodyBubble_->SetVisible(false);
    StopAmbientAnimations();
    CarScene::OnSceneExit();
    // Set after the base class has cleaned up, so that the next visit starts with the cycle
    // whatever the base leaves in type_.
    type_ = kArriveAndCycle;
}

// The order of the checks decides who gets an event: the jail first, then the challenge, the debug
// keys, the click that closed the engine view, and last the zones and dialogs of the base class.
bool Diner::HandleEvent(const SDL_Event& event) {
    State& state = GetState();
    if (state.IsJailed()) {
        if (event.type == SDL_KEYDOWN) {
            // The hall is built on entry and leaves a jailed player out, so the flag goes only
            // after the switch.
            state.SetScene(SCENE_KING_OF_COUNTY);
            state.SetJailed(false);
        }
        return true;
    }
    if (challenge_.HandleEvent(event)) {
        // This release may have opened the next dialog. GetNavRects now returns its buttons, so a
        // gamepad cursor is moved onto one of them.
        if (event.type == SDL_MOUSEBUTTONUP && challenge_.GetVisibleDialog() &&
            GetMouseCursor().UsingGamepad())
            GetMouseCursor().SnapToNearest(this);
        return true;
    }
    const bool modalOpen = dialog_ && dialog_->IsOpen();
    // While the opponent speaks or the accepted race waits, no dialog may be open, yet a click
    // must not reach the zones and start something else.
    if ((event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) && challenge_.IsBusy() &&
        !modalOpen)
        return true;
    if (debug_ && event.type == SDL_KEYDOWN) {
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_p) {
            carAdjust_ = !carAdjust_;
            return true;
        }
        // The arrow keys move the car one pixel per press, and the "car pos" row shows the result.
        // Without a car they go on to the base class.
        if (carAdjust_ && carBitmap_) {
            if (key == SDLK_UP || key == SDLK_DOWN) {
                carY_ += key == SDLK_UP ? -1 : 1;
                return true;
            }
            if (key == SDLK_LEFT || key == SDLK_RIGHT) {
                carX_ += key == SDLK_LEFT ? -1 : 1;
                return true;
            }
        }
    }
    // The press that closes the engine view is the whole click: its release must not reach the
    // car's zones under it.
    if (event.type == SDL_MOUSEBUTTONUP && hoodCloseRelease_) {
        hoodCloseRelease_ = false;
        return true;
    }
    // Taken before the base class handles the event; open before and closed after means that this
    // very press closed the view.
    const bool hoodOpen = IsHoodViewOpen();
    const bool handled = CarScene::HandleEvent(event);
    if (hoodOpen && event.type == SDL_MOUSEBUTTONDOWN && !IsHoodViewOpen())
        hoodCloseRelease_ = true;
    return handled;
}

std::vector<SDL_Rect> Diner::GetNavRects() {
    // An open challenge dialog hides the zones from the gamepad, unless it offers no rectangles.
    if (Dialog* dialog = challenge_.GetVisibleDialog()) {
        std::vector<SDL_Rect> rects = dialog->GetNavRects();
        if (!rects.empty())
            return rects;
    }
    std::vector<SDL_Rect> rects;
    // The background zone covers everything above the garage strip, so it is no useful target for
    // a jump.
    for (const Zone& zone : zones_)
        if (zone.IsEnabled() && zone.GetId() != "background")
            rects.push_back(zone.GetRect());
    return rects;
}

void Diner::UpdateDebugInfo() {
    Scene::UpdateDebugInfo();
    auto rect = [](const SDL_Rect& r) {
        return std::to_string(r.x) + ", " + std::to_string(r.y) + "  " + std::to_string(r.w) + "x" +
               std::to_string(r.h);
    };
    // Tested in this order because the states overlap: a departing car that is already moving
    // shows as "leaving".
    AddDebugRow("diner",
                waiting_ ? "waiting" : (leaving_ ? "leaving" : (animatingCar ? "driving" : "standing")));
    // The rows below dereference the opponent and its car, so all three are checked first.
    if (!carBitmap_ || !opponent_ || !opponent_->car) {
        AddDebugRow("car pos", "none on screen");
        return;
    }
    const Car& car = *opponent_->car;
    const CarModel& model = car.GetModelRef();
    AddDebugRow("car pos", std::to_string(carX_) + ", " + std::to_string(carY_));
    AddDebugRow("opponent", opponent_->name);
    AddDebugRow("driver", std::to_string(opponent_->driver_index));
    AddDebugRow("model", model.name + " (" + std::to_string(model.model_index) + ")");
    AddDebugRow("color", std::to_string(car.GetColor()));
    AddDebugRow("roof chopped", car.IsRoofChopped() ? "yes" : "no");
    AddDebugRow("bumpers stripped", car.AreBumpersStripped() ? "yes" : "no");
    std::string offsets;
    // to_string takes each byte as a number and not as a character, so 12 and 7 give "12 7".
    for (std::uint8_t v : model.sprite_offsets) {
        if (!offsets.empty())
            offsets += ' ';
        offsets += std::to_string(v);
    }
    AddDebugRow("sprite offsets", offsets);
    // The rows from here on read fixed places up to index 11, so sprite_offsets must hold at least
    // twelve values.
    AddDebugRow("air scoop",
                std::to_string(model.sprite_offsets[5]) + ", " + std::to_string(model.sprite_offsets[6]));
    AddDebugRow("rear tire x", std::to_string(model.sprite_offsets[0]));
    AddDebugRow("front tire x", std::to_string(model.sprite_offsets[1]));
    AddDebugRow("tires y", std::to_string(model.sprite_offsets[11]));
    AddDebugRow("chopped roof x", std::to_string(model.sprite_offsets[4]));
    AddDebugRow("front bumper",
                std::to_string(model.sprite_offsets[8]) + ", " + std::to_string(model.sprite_offsets[9]));
    AddDebugRow("decal", std::to_string(car.GetDecal()));
    if (Zone* hood = FindZone("pop_hood"))
        AddDebugRow("hood zone", rect(hood->GetRect()));
}

std::vector<DebugPanel> Diner::GetDebugPanels() {
    std::vector<DebugPanel> panels = CarScene::GetDebugPanels();
    DebugPanel panel;
    panel.title = "Diner";
    // Draw and HandleEvent ask the state for the jail on each call, so a change takes effect
    // without reloading the scene.
    panel.toggles.push_back({"Jailed (bars, no interaction)", GetState().GetJailedFlag()});
    panel.lines = {"Jail is normally entered by losing a race to a cop",
                   "with less money than the fine. Untick to leave;",
                   "a key press in the game view ends the run instead."};
    panels.push_back(panel);
    return panels;
}
