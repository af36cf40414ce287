#pragma once
// Base class of every screen of the game.
//
// Skeleton: the frame loop's view of a scene. The fade, drawables, zones, dialogs
// and bubbles are filled in with the drawing framework.
#include <SDL.h>

#include <cstdint>

class Scene {
public:
    Scene() = default;
    virtual ~Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    virtual void Init(bool debug) { debug_ = debug; }
    virtual int GetCursorType() { return cursorType_; }
    virtual void Update(std::uint64_t deltaMs) { (void)deltaMs; }
    virtual void OnSceneEnter() {}
    virtual void OnSceneExit() {}
    virtual bool ShowsCursor() { return true; }
    virtual void Draw() {}
    virtual void DrawOverlay() {}
    virtual bool HandleEvent(const SDL_Event& event) {
        (void)event;
        return false;
    }

    // Draws the scene for this frame onto the renderer's current target.
    void Render() {
        Draw();
        DrawOverlay();
    }
    void StartFadeIn() {}

protected:
    bool debug_ = false;
    int cursorType_ = 1;
};
