/*
 * Runs what the screens have in common: Init builds the picture, the HUD and the fade, Update
 * moves the fade on, Render composes a frame and HandleEvent turns the mouse into zone actions.
 * Fades follow the game clock, not the frame count, through fadeState_, fadeLevel_ and fadeStart_,
 * so UpdateFade has to be called regularly for one to end. Hover text, clicks, navigation and the
 * debug boxes all read zones_, which Init leaves as it is. Derived classes can add debug text by
 * overriding UpdateDebugInfo.
 */
#include "scene/Scene.h"

#include "app/MouseCursor.h"
#include "app/PlayClock.h"
#include "data/AssetManager.h"
#include "game/State.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bitmap.h"
#include "gfx/Renderer.h"
#include "ui/Dialog.h"

#include <SDL_image.h>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace {

SDL_BlendMode MinimumBlendMode() {
    static const SDL_BlendMode mode =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_MINIMUM,
                                   SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_MINIMUM);
    return mode;
}

// The readable class name ("GarageScene", not the compiler's mangled form).
std::string ClassName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : type.name();
    std::free(name);
    return result;
}

bool IsLeftClick(const SDL_Event& e) {
    return (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) &&
           e.button.button == SDL_BUTTON_LEFT;
}

} // namespace

Scene::Scene() = default;

Scene::Scene(const Asset& background, int hudMode) : backgroundAsset_(background), hudMode_(hudMode) {}

Scene::Scene(const std::string& imagePath) : imagePath_(imagePath) {}

Scene::~Scene() {
    debugOverlay_.reset();
    SDL_FreeSurface(surface_);
}

void Scene::RebuildTexture() {
    if (surface_)
        texture_.Renew();
    else
        texture_.Release();
}

SDL_Texture* Scene::GetTexture() const {
    return texture_.Get(surface_);
}

// Every scene is set up at start and one is shown: its 320 x 200 target is made when it is
// first drawn.
SDL_Texture* Scene::RenderTarget() {
    return target_.GetBlank(SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, 320, 200);
}

void Scene::Init(bool debug) {
    overlayShown_ = debug;
    debug_ = debug;
    if (debug)
        debugOverlay_ = std::make_unique<DebugOverlay>(LookUpDebugFont());

    background_ = nullptr;
    if (backgroundAsset_.id != 0) {
        if (Bitmap* picture = LookUpAsset(backgroundAsset_)) {
            picture->SetVisible(true);
            background_ = picture;
        }
    }
    fadeState_ = FADE_SHOWN;

    SDL_FreeSurface(surface_);
    surface_ = SDL_CreateRGBSurface(0, 320, 200, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    if (surface_) {
        // Starts fully transparent so that background_, drawn first, shows through. Only a scene
        // with neither an image path nor a background picture gets opaque black; an image that
        // fails to load leaves the surface transparent.
        SDL_FillRect(surface_, nullptr, SDL_MapRGBA(surface_->format, 0, 0, 0, 0));
        if (imagePath_.empty()) {
            if (!background_)
                SDL_FillRect(surface_, nullptr, SDL_MapRGBA(surface_->format, 0, 0, 0, 255));
        } else if (SDL_Surface* image = IMG_Load(imagePath_.c_str())) {
            SDL_BlitSurface(image, nullptr, surface_, nullptr);
            SDL_FreeSurface(image);
        }
    }
    RebuildTexture();
    destination_ = {0, 0, 320, 200};

    if (backgroundAsset_.game == 1)
        hud_ = std::make_unique<HUD>(LookUpAssetColorTable(backgroundAsset_), 20, 3);
    else
        hud_ = std::make_unique<HUD>(hudMode_, 20, hudMode_ == 1 ? 31 : 59);
    hud_->SetVisible(true);
    hud_->Clear();

    target_.Renew();

    StartFadeIn();
}

void Scene::StartFadeOut() {
    fadeLevel_ = 15;
    fadeStart_ = GetGameTicks();
    fadeState_ = FADE_OUT;
}

void Scene::StartFadeIn() {
    fadeLevel_ = 0;
    fadeStart_ = GetGameTicks();
    fadeState_ = FADE_IN;
    GetMouseCursor().SetVisible(ShowsCursor());
    GetMouseCursor().SetCursorType(GetCursorType());
}

// UpdateFade has set the final state before it calls this, so then neither branch applies; they
// matter when a fade is ended by a direct call, which leaves fadeLevel_ as it was.
void Scene::OnFadeComplete() {
    if (fadeState_ == FADE_OUT)
        fadeState_ = FADE_HIDDEN;
    else if (fadeState_ == FADE_IN)
        fadeState_ = FADE_SHOWN;
}

void Scene::Update(std::uint64_t) {
    UpdateFade();
}

// Derives the level from the time passed, so a slow frame skips steps and does not stretch the
// fade. At 200 ms, 200 / 35 gives 5 steps: level 5 on the way in, 10 on the way out.
void Scene::UpdateFade() {
    if (fadeState_ != FADE_IN && fadeState_ != FADE_OUT)
        return;
    const std::uint64_t now = GetGameTicks();
    // The difference is unsigned: without the comparison a clock behind fadeStart_ would wrap to a
    // huge step count and end the fade at once.
    const std::uint64_t steps = now > fadeStart_ ? (now - fadeStart_) / kFadeStepMs : 0;
    if (fadeState_ == FADE_IN) {
        fadeLevel_ = static_cast<std::uint8_t>(steps < 15 ? steps : 15);
        // Level 15 is reached at step 15 (525 ms), but the fade in counts as done one step later,
        // at 560 ms.
        if (steps >= 16) {
            // The state is stored before the call so that an override of OnFadeComplete can start
            // another fade without having it overwritten here.
            fadeState_ = FADE_SHOWN;
            OnFadeComplete();
        }
    } else {
        fadeLevel_ = static_cast<std::uint8_t>(steps < 15 ? 15 - steps : 0);
        if (steps >= 15) {
            fadeState_ = FADE_HIDDEN;
            OnFadeComplete();
        }
    }
}

void Scene::SetCursorType(int type) {
    cursorType_ = type;
    GetMouseCursor().SetCursorType(type);
}

void Scene::Render() {
    SDL_Renderer* renderer = GetRenderer();
    SDL_Texture* target = renderer ? RenderTarget() : nullptr;
    // Without a renderer or a target the scene draws directly, and no fade is laid over it.
    if (!target) {
        Draw();
        DrawOverlay();
        return;
    }
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, target);
    SDL_RenderClear(renderer);
    Draw();
    DrawOverlay();
    // The old target has to be back before the copy, which would otherwise read from the texture
    // it writes to.
    SDL_SetRenderTarget(renderer, previous);
    SDL_RenderCopy(renderer, target, nullptr, nullptr);
    DrawFade();
}

void Scene::DrawFade() {
    SDL_Renderer* renderer = GetRenderer();
    if (fadeLevel_ >= 15 || !renderer)
        return;
    // Level 10 gives g = 160: the minimum turns a channel of 200 into 160 and leaves one of 100
    // alone, while the alpha veil gets 255 - 160 = 95. Level 15 has returned above, so the largest
    // g is 14 * 16 = 224.
    const Uint8 g = static_cast<Uint8>(fadeLevel_ * 16);
    // The minimum veil darkens every channel towards grey g; renderers without custom
    // blend modes get an alpha veil that looks the same at the ends of the fade.
    if (SDL_SetRenderDrawBlendMode(renderer, MinimumBlendMode()) == 0) {
        SDL_SetRenderDrawColor(renderer, g, g, g, 255);
    } else {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, static_cast<Uint8>(255 - g));
    }
    SDL_RenderFillRect(renderer, nullptr);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    // SDL_RenderClear uses the draw colour, so leaving the grey here would tint the next clear.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
}

void Scene::Draw() {
    if (background_)
        background_->Draw();
    if (SDL_Renderer* renderer = GetRenderer())
        if (SDL_Texture* texture = GetTexture())
            SDL_RenderCopy(renderer, texture, nullptr, &destination_);
    if (overlayShown_ && debug_) {
        DrawZoneOverlays();
        DrawDebugOverlay();
    }
    if (hud_)
        hud_->Draw();
}

bool Scene::HandleEvent(const SDL_Event& event) {
    if (debug_ && event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F12) {
        ToggleDebugOverlay();
        return true;
    }
    if (dialog_ && dialog_->IsOpen())
        return dialog_->HandleEvent(event);
    if (event.type == SDL_MOUSEMOTION) {
        HoverZoneAt(event.motion.x, event.motion.y);
        return false;
    }
    if (!IsLeftClick(event))
        return false;

    // Timestamps are 32-bit milliseconds; the unsigned difference stays right when they wrap.
    // After a click accepted at 1000, one at 1150 is ignored and one at 1200 passes. A lastClick_
    // of 0 stands for no click yet.
    const std::uint32_t t = event.button.timestamp;
    if (lastClick_ != 0 && t - lastClick_ < kClickIntervalMs)
        return false;
    Zone* zone = HoverZoneAt(event.button.x, event.button.y);
    lastClick_ = t;
    // Only the press acts. A release that came later than the interval would act a
    // second time, or act on the next scene after the press switched scenes.
    if (event.type == SDL_MOUSEBUTTONDOWN && zone && zone->onClick) {
        // Runs a copy, because the action may replace the zones or its own onClick and so destroy
        // the function being executed. No member is touched after the call.
        auto action = zone->onClick;
        action();
    }
    return true;
}

std::vector<SDL_Rect> Scene::GetNavRects() {
    std::vector<SDL_Rect> rects;
    for (const Zone& zone : zones_)
        if (zone.IsEnabled())
            rects.push_back(zone.GetRect());
    return rects;
}

void Scene::ShowDialog(Dialog* dialog) {
    dialog_ = dialog;
    if (!dialog)
        return;
    for (auto& bubble : bubbles_)
        bubble->SetVisible(false);
    dialog->Show();
}

void Scene::AddDrawable(const std::string& name, IDrawable* drawable) {
    drawables_.push_back({name, drawable});
}

IDrawable* Scene::GetDrawable(const std::string& name) const {
    for (const DrawableEntry& e : drawables_)
        if (e.name == name)
            return e.drawable;
    return nullptr;
}

// Replaces in place, so the entry keeps its position in the drawing order; an unknown name goes to
// the end. Null is allowed and DrawDrawables skips it.
void Scene::SetDrawable(const std::string& name, IDrawable* drawable) {
    for (DrawableEntry& e : drawables_) {
        if (e.name == name) {
            e.drawable = drawable;
            return;
        }
    }
    drawables_.push_back({name, drawable});
}

void Scene::DrawDrawables() {
    for (const DrawableEntry& e : drawables_)
        if (e.drawable)
            e.drawable->Draw();
}

// The pointer leads into zones_ and is invalid once that vector reallocates or is reassigned.
// Disabled zones are found too.
Zone* Scene::FindZone(const std::string& id) {
    for (Zone& zone : zones_)
        if (zone.GetId() == id)
            return &zone;
    return nullptr;
}

Zone& Scene::GetZone(const std::string& id) {
    if (Zone* zone = FindZone(id))
        return *zone;
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Scene::GetZone: Zone not found: %s", id.c_str());
    static Zone placeholder("", "", 0, 0, 0, 0, true);
    return placeholder;
}

void Scene::SetZoneText(const std::string& id, const std::string& text) {
    if (Zone* zone = FindZone(id))
        zone->SetText(text);
}

void Scene::SetZoneRect(const std::string& id, int x, int y, int w, int h) {
    if (Zone* zone = FindZone(id))
        zone->SetRect(x, y, w, h);
}

void Scene::SetZoneEnabled(const std::string& id, bool enabled) {
    if (Zone* zone = FindZone(id))
        zone->SetEnabled(enabled);
}

// The first match wins, so where enabled zones overlap the earlier one in zones_ gets both the
// status text and the click.
Zone* Scene::HoverZoneAt(int x, int y) {
    for (Zone& zone : zones_) {
        if (zone.Contains(x, y)) {
            if (hud_)
                hud_->SetText(zone.GetText());
            return &zone;
        }
    }
    if (hud_)
        hud_->Clear();
    return nullptr;
}

void Scene::DrawZoneOverlays() {
    SDL_Renderer* renderer = GetRenderer();
    if (!debug_ || !overlayShown_ || !renderer || !LookUpZoneOverlaysOption())
        return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 320, 200, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!s)
        return;
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    for (const Zone& zone : zones_) {
        SDL_Rect r = zone.GetRect();
        // Filling writes pixels without blending, so overlapping zones show one even tint; the
        // blending happens when the texture is copied. Disabled zones are drawn too.
        SDL_FillRect(s, &r, SDL_MapRGBA(s->format, 255, 255, 0, 128));
    }
    if (SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s)) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_RenderCopy(renderer, t, nullptr, nullptr);
        SDL_DestroyTexture(t);
    }
    SDL_FreeSurface(s);
}

void Scene::ToggleDebugOverlay() {
    if (!debug_)
        return;
    overlayShown_ = !overlayShown_;
    if (overlayShown_ && !debugOverlay_)
        debugOverlay_ = std::make_unique<DebugOverlay>(LookUpMainFont());
    if (!overlayShown_)
        debugLines_.clear();
}

// Starts both lists afresh, so an override must call this version before adding its own lines and
// rows; entries added outside it are lost at the next drawing. The typeid of *this yields the
// derived scene's class.
void Scene::UpdateDebugInfo() {
    debugLines_.clear();
    debugRows_.clear();
    AddDebugRow("scene", ClassName(typeid(*this)));
    AddDebugRow("zones", std::to_string(zones_.size()));
    AddDebugRow("buttons", std::to_string(buttons_.size()));
    AddDebugRow("bubbles", std::to_string(bubbles_.size()));
    AddDebugRow("fade level", std::to_string(fadeLevel_));
}

void Scene::DrawDebugOverlay() {
    if (!overlayShown_ || !debugOverlay_)
        return;
    UpdateDebugInfo();
    debugOverlay_->Clear();
    for (const DebugRow& row : debugRows_)
        debugOverlay_->AddLine(row.label + ": " + row.value);
    for (const std::string& line : debugLines_)
        debugOverlay_->AddLine(line);
    debugOverlay_->Draw();
}

void Scene::AddCursorDebugLines() {
    const std::vector<std::string> lines = GetMouseCursor().GetDebugLines();
    debugLines_.insert(debugLines_.end(), lines.begin(), lines.end());
}

std::vector<DebugPanel> Scene::GetDebugPanels() {
    UpdateDebugInfo();
    DebugPanel panel;
    panel.title = "Scene";
    panel.lines = debugLines_;
    panel.rows = debugRows_;
    // The toggle writes the option DrawZoneOverlays reads; before a game is loaded there
    // is no option to write, so it flips a flag of its own.
    static bool noAssetsFlag = false;
    AssetManager* assets = GetState().GetAssetManager();
    panel.toggles.push_back({"Show zone overlays", assets ? &assets->ShowZoneOverlays() : &noAssetsFlag});
    return {panel};
}
