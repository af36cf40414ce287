#pragma once
// Base class of every screen of the game. Each scene draws into its own 320x200
// target, which the frame loop copies to the window, then draws its fade over it.
#include "gfx/Asset.h"
#include "gfx/Bubble.h"
#include "gfx/Button.h"
#include "gfx/HUD.h"
#include "gfx/LazyTexture.h"
#include "scene/DebugPanels.h"
#include "scene/Zone.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Dialog;
class IDrawable;

struct DrawableEntry {
    std::string name;
    IDrawable* drawable = nullptr; // not owned
};

class Scene {
  public:
    enum FadeState { FADE_HIDDEN = 0, FADE_SHOWN = 1, FADE_OUT = 2, FADE_IN = 3 };

    // One fade step; 16 steps from black to the full picture.
    static constexpr std::uint64_t kFadeStepMs = 35;
    // A click within this time of the last accepted one is ignored.
    static constexpr std::uint32_t kClickIntervalMs = 200;

    Scene();
    Scene(const Asset& background, int hudMode);
    explicit Scene(const std::string& imagePath);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    virtual void ToggleDebugOverlay();
    virtual void DrawZoneOverlays();
    virtual ~Scene();
    virtual void Init(bool debug);
    virtual int GetCursorType() { return cursorType_; }
    virtual void StartFadeOut();
    virtual void OnFadeComplete();
    virtual void Update(std::uint64_t deltaMs);
    virtual void OnSceneEnter() {}
    virtual void OnSceneExit() {}
    virtual bool ShowsCursor() { return true; }
    virtual void Draw();
    virtual void DrawOverlay() {}
    virtual bool HandleEvent(const SDL_Event& event);
    virtual std::vector<SDL_Rect> GetNavRects();
    virtual Dialog* GetDialog() { return dialog_; }
    virtual void ShowDialog(Dialog* dialog);
    virtual void ReservedHook() {}
    virtual void UpdateDebugInfo();
    virtual std::vector<DebugPanel> GetDebugPanels();

    // Draws the scene for this frame onto the renderer's current target.
    void Render();
    void DrawFade();
    void StartFadeIn();
    void UpdateFade();
    void SetCursorType(int type);
    SDL_Texture* GetTexture() const;

    void AddDrawable(const std::string& name, IDrawable* drawable);
    IDrawable* GetDrawable(const std::string& name) const;
    void SetDrawable(const std::string& name, IDrawable* drawable);
    void DrawDrawables();

    Zone* FindZone(const std::string& id);
    Zone& GetZone(const std::string& id);
    void SetZoneText(const std::string& id, const std::string& text);
    void SetZoneRect(const std::string& id, int x, int y, int w, int h);
    void SetZoneEnabled(const std::string& id, bool enabled);
    Zone* HoverZoneAt(int x, int y);

    void AddDebugLine(const std::string& text) { debugLines_.push_back(text); }
    void AddDebugRow(const std::string& label, const std::string& value) {
        debugRows_.push_back({label, value});
    }
    void DrawDebugOverlay();
    void AddCursorDebugLines();

    int GetFadeState() const { return fadeState_; }
    std::uint8_t GetFadeLevel() const { return fadeLevel_; }
    HUD* GetHud() const { return hud_.get(); }
    std::vector<Zone>& GetZones() { return zones_; }
    std::vector<std::unique_ptr<Bubble>>& GetBubbles() { return bubbles_; }

  protected:
    // The texture drawn from `surface_`, made again (at its next use) after the surface changed.
    void RebuildTexture();
    SDL_Texture* RenderTarget();

    std::vector<DrawableEntry> drawables_;
    int fadeState_ = FADE_SHOWN;
    Asset backgroundAsset_{kAssetPlain, 1, 0, 0};
    int hudMode_ = 0;
    IDrawable* background_ = nullptr; // owned by the asset manager
    std::unique_ptr<HUD> hud_;
    Dialog* dialog_ = nullptr; // owned by the scene that built it
    SDL_Surface* surface_ = nullptr;
    mutable LazyTexture texture_;
    LazyTexture target_{SDL_BLENDMODE_NONE};
    SDL_Rect destination_{0, 0, 320, 200};
    int cursorType_ = 1;
    std::string imagePath_;
    std::vector<Zone> zones_;
    std::vector<std::unique_ptr<Button>> buttons_;
    std::vector<std::unique_ptr<Bubble>> bubbles_;
    std::unique_ptr<DebugOverlay> debugOverlay_;
    bool overlayShown_ = false;
    bool debug_ = false;
    std::vector<std::string> debugLines_;
    std::vector<DebugRow> debugRows_;
    std::uint8_t fadeLevel_ = 0;
    std::uint32_t lastClick_ = 0;
    std::uint64_t fadeStart_ = 0;
};
