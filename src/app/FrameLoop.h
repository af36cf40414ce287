#pragma once
// The frame loop: events, update, draw, present, about 60 passes a second.
#include "app/Display.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>

class Scene;
class AudioManager;

// The loop's own flags; they live for the whole run.
struct FrameLoopState {
    bool quitRequested = false;
    bool quitDialogOpen = false;
    bool screenshotRequested = false;
    // What the screenshot the last pass took came to (nothing when it took none): the file it
    // wrote for that frame.
    Screenshot screenshot;
    std::uint64_t previousTick = 0;
    std::uint64_t frameDelta = 0;
};

// A key event of "p" (unless text is being typed and the game is not paused), or the
// controller's Start button.
bool IsPauseToggleEvent(const SDL_Event& event);
bool IsPaused();
void SetPaused(bool paused);

// The sound front end of the loaded game, or null (no game loaded, or muted).
AudioManager* GetCurrentAudio();

// Routes one polled event: mouse mapping, controller hot-plug, pause, quit dialog,
// the scene, then the global keys and the software cursor.
void RouteEvent(SDL_Event& event, FrameLoopState& loop, Scene* scene, SDL_Renderer* renderer);

// The game-time part of one pass: the frame delta handed to the state, the scene's update,
// the game clock (only while `focused`, at most 250 ms a pass) and the radio's next song.
// Paused or behind the quit dialog, no time passes. Test harnesses call it as the loop does.
void UpdatePass(const FrameLoopState& loop, Scene* scene, bool focused);

// Whether the game window has the input focus; the play clock stands still otherwise.
bool WindowHasInputFocus();
// Script runners play through an offscreen window that never gets the focus; they make the
// loop treat it as focused (none: ask the window).
void SetWindowFocusForTesting(std::optional<bool> focused);

// Runs passes until quit is requested. Frame times come from the play clock's tick source.
void RunFrameLoop(SDL_Renderer* renderer);

// Test runners drive the real loop: the hook runs once a pass, after the polled events were
// routed and before the scene is updated (none: no hook).
void SetFrameHookForTesting(std::function<void(FrameLoopState&)> hook);
