/*
 * Drives the game pass by pass: it drains the SDL events, measures the time since the last pass,
 * updates the current scene, draws it with its overlays and presents the picture. RouteEvent
 * decides who sees an event, with pause first, then the quit dialog, then the scene, and only then
 * the global keys or the cursor. UpdatePass applies the same two stops, pause and quit dialog, to
 * game time. The flags in FrameLoopState carry requests from event handling to the later steps of
 * the pass.
 */
#include "app/FrameLoop.h"

#include "app/Display.h"
#include "app/Gamepad.h"
#include "app/MouseCursor.h"
#include "app/OnScreenKeyboard.h"
#include "app/Overlays.h"
#include "app/PlayClock.h"
#include "app/Recording.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "game/State.h"
#include "scene/Scene.h"
#include "ui/DropEvents.h"

#include <algorithm>

namespace {

bool IsKeyEvent(const SDL_Event& e) {
    return e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
}

// Reached only for keys the scene did not consume. Escape, F11 and F6 act on a first press, so
// holding them does not repeat the action, while Ctrl+F and F5 act on release. F5 only leaves a
// request, because the picture can be saved only after it has been drawn.
void HandleGlobalKey(const SDL_Event& event, FrameLoopState& loop) {
    const SDL_Keycode key = event.key.keysym.sym;
    const bool down = event.type == SDL_KEYDOWN;
    const bool fresh = down && !event.key.repeat;
    if (key == SDLK_ESCAPE && fresh) {
        OpenQuitDialog(&loop.quitDialogOpen, &loop.quitRequested);
    } else if (key == SDLK_f && !down && (event.key.keysym.mod & KMOD_CTRL)) {
        ToggleFullscreen();
    } else if (key == SDLK_F11 && fresh) {
        ToggleFullscreen();
    } else if (key == SDLK_F5 && !down) {
        loop.screenshotRequested = true;
    } else if (key == SDLK_F6 && fresh) {
        ToggleRecording();
    }
}

std::function<void(FrameLoopState&)> g_frameHook;
std::optional<bool> g_focusOverride;

// Mouse button presses are absent: the scene gets them directly and the cursor has no use for
// them.
bool PassesToCursor(Uint32 type) {
    return type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONUP || type == SDL_CONTROLLERAXISMOTION ||
           type == SDL_CONTROLLERBUTTONDOWN || type == SDL_CONTROLLERBUTTONUP;
}

} // namespace

// Matches releases as well as presses, so RouteEvent can swallow both halves and the scene never
// sees a lone release. While paused, "p" counts even with text input active; otherwise a game
// paused by controller during typing could not be resumed from the keyboard.
bool IsPauseToggleEvent(const SDL_Event& event) {
    if (IsKeyEvent(event))
        return event.key.keysym.sym == SDLK_p && (IsPaused() || !SDL_IsTextInputActive());
    if (event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONUP)
        return event.cbutton.button == SDL_CONTROLLER_BUTTON_START;
    return false;
}

bool IsPaused() {
    return IsPlayClockPaused();
}

AudioManager* GetCurrentAudio() {
    AssetManager* assets = GetState().GetAssetManager();
    return assets ? assets->GetAudio() : nullptr;
}

void SetPaused(bool paused) {
    // Without this check a repeated call would pause or resume the sound again.
    if (paused == IsPaused())
        return;
    SetPlayClockPaused(paused);
    if (AudioManager* audio = GetCurrentAudio()) {
        if (paused)
            audio->PauseAll();
        else
            audio->ResumeAll();
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Pause: %s", paused ? "ON" : "OFF");
}

void RouteEvent(SDL_Event& event, FrameLoopState& loop, Scene* scene, SDL_Renderer* /*renderer*/) {
    // No scene takes dropped files or text; whatever path the event takes below, its string
    // is freed when the event has been routed.
    struct DropRelease {
        SDL_Event& event;
        ~DropRelease() { ReleaseDropText(event); }
    } dropRelease{event};
    // Mapping comes first so that the dialog, the scene and the cursor all get the same logical
    // coordinates.
    if (GetLogicalHeight() != 200)
        MapMouseToLogical(event, SDL_Rect{0, 0, 320, GetLogicalHeight()});
    // Ahead of the pause and dialog checks, so a controller plugged in or pulled out meanwhile is
    // still followed.
    GetGamepad().HandleDeviceEvent(event);

    if (IsPauseToggleEvent(event)) {
        // A held "p" sends repeats, which would flip the pause on and off. They are swallowed
        // below without toggling.
        const bool keyPress = event.type == SDL_KEYDOWN && !event.key.repeat;
        if (keyPress || event.type == SDL_CONTROLLERBUTTONDOWN)
            SetPaused(!IsPaused());
        return;
    }
    const bool quitEvent = event.type == SDL_QUIT;
    if (IsPaused() && !quitEvent)
        return;
    if (loop.quitDialogOpen && !quitEvent) {
        QuitDialogHandleEvent(event);
        // The pointer keeps following the mouse over the dialog, though the scene gets nothing.
        if (event.type == SDL_MOUSEMOTION)
            GetMouseCursor().OnEvent(event, scene);
        return;
    }

    // A quit event also passes through the scene, and its answer cannot stop the quit.
    const bool consumed = scene ? scene->HandleEvent(event) : false;
    if (quitEvent) {
        loop.quitRequested = true;
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Quitting");
    } else if (IsKeyEvent(event)) {
        if (!consumed)
            HandleGlobalKey(event, loop);
    } else if (PassesToCursor(event.type)) {
        // A press the scene acted on (ending a cruise or a race) must not also act through
        // the cursor, which reads the controller after the events, on whatever scene is
        // current by then.
        if (consumed && event.type == SDL_CONTROLLERBUTTONDOWN)
            GetMouseCursor().ConsumePress(event.cbutton.button);
        GetMouseCursor().OnEvent(event, scene);
    }
}

bool WindowHasInputFocus() {
    if (g_focusOverride)
        return *g_focusOverride;
    SDL_Window* window = GetWindow();
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SetWindowFocusForTesting(std::optional<bool> focused) {
    g_focusOverride = focused;
}

void UpdatePass(const FrameLoopState& loop, Scene* scene, bool focused) {
    State& state = GetState();
    // A damaged file whose pictures were first refused since the last pass (its update and
    // drawing) gets its one warning, paused or not.
    if (AssetManager* assets = state.GetAssetManager())
        assets->ReportLeftOut();
    const bool frozen = IsPaused() || loop.quitDialogOpen;
    // Set to 0 before the early return, so that code reading the delta while drawing does not see
    // the previous pass's time.
    state.SetFrameDelta(frozen ? 0 : loop.frameDelta);
    if (frozen)
        return;
    if (scene)
        scene->Update(loop.frameDelta);
    // The cap covers the clock only: after a stall of 1000 ms the scene is updated with 1000 but
    // the clock moves on by 250.
    if (focused)
        state.AdvanceClock(std::min<std::uint64_t>(loop.frameDelta, 250));
    if (AudioManager* audio = GetCurrentAudio())
        audio->PickRandomSong();
}

void SetFrameHookForTesting(std::function<void(FrameLoopState&)> hook) {
    g_frameHook = std::move(hook);
}

void RunFrameLoop(SDL_Renderer* renderer) {
    FrameLoopState loop;
    AspectScaler scaler;
    State& state = GetState();
    // Without a starting tick the first delta would be the whole tick count so far.
    loop.previousTick = GetRealTicks();

    while (!loop.quitRequested) {
        SDL_Event event;
        // The scene is looked up again for each event, since handling one event may switch scenes
        // before the next.
        while (SDL_PollEvent(&event))
            RouteEvent(event, loop, state.GetCurrentScene(), renderer);
        if (g_frameHook) {
            g_frameHook(loop);
            // A hook that asks to quit ends the loop here, without another update or drawing.
            if (loop.quitRequested)
                break;
        }

        const std::uint64_t now = GetRealTicks();
        loop.frameDelta = now - loop.previousTick;
        loop.previousTick = now;

        // Exactly once a pass and after the events: each poll turns the current buttons into the
        // previous ones, so a second poll would make fresh presses vanish before UpdateGamepad
        // sees them.
        GetGamepad().Poll();
        if (!IsPaused() && !loop.quitDialogOpen)
            GetMouseCursor().UpdateGamepad(state.GetCurrentScene(), loop.frameDelta);

        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);

        // This one scene is updated and drawn this pass, even if its update switches scenes.
        Scene* scene = state.GetCurrentScene();
        UpdatePass(loop, scene, WindowHasInputFocus());

        scaler.BeginFrame(renderer);
        if (scene)
            scene->Render();
        if (IsPaused())
            DrawPauseOverlay();
        if (loop.quitDialogOpen)
            DrawQuitDialog();
        // With a controller in use, the open keyboard takes the pointer's place; after a mouse
        // movement the pointer is drawn again.
        if (GetMouseCursor().UsingGamepad() && GetOnScreenKeyboard().IsActive())
            GetOnScreenKeyboard().Draw(renderer);
        else
            GetMouseCursor().Draw(renderer);

        // Cleared each pass, so a result lasts for one pass only and the hook of the next pass can
        // still read it.
        loop.screenshot = {};
        if (loop.screenshotRequested) {
            loop.screenshotRequested = false;
            loop.screenshot = SaveScreenshot(renderer);
        }
        // Screenshot and recording come after the overlays and before the present, after which the
        // contents of the back buffer are no longer defined.
        UpdateRecording(renderer);
        scaler.EndFrame(renderer);
        SDL_RenderPresent(renderer);

        if (loop.frameDelta < 16)
            SDL_Delay(static_cast<Uint32>(16 - loop.frameDelta));
    }
    scaler.Release();
}
