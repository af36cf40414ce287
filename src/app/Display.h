#pragma once
// How the 320x200 picture reaches the window: whole-number scale, fullscreen, the
// optional 4:3 correction (320x240), mouse mapping back into the picture, screenshots.
#include <SDL.h>

#include <optional>
#include <string>

// The program's window; null before it is created (and in tests).
SDL_Window* GetWindow();
void SetWindow(SDL_Window* window);

int GetWindowScale();
bool IsFullscreen();
bool IsAspectCorrected();
int GetLogicalHeight();

// Largest scale whose window fits the usable desktop, at least 1.
int GetMaxWindowScale();
// The formula behind it: usable bounds less the title bar, over 320 x logical height.
int ComputeMaxWindowScale(int usableWidth, int usableHeight, int border, int logicalHeight);
// The whole bounds of the window's display (the usable bounds tests fix); false when they
// cannot be read.
bool GetWindowDisplayBounds(SDL_Rect& bounds);
// Tests fix the usable desktop bounds and the border; nullopt restores SDL's answers.
void SetDisplayBoundsForTesting(std::optional<SDL_Rect> usable, int border = 32);

void SetWindowScale(int scale);
void SetFullscreen(bool on);
void ToggleFullscreen();
void SetAspectCorrected(bool on);
void LoadAspectSetting(bool dos);
int LoadWindowScaleSetting();
bool LoadFullscreenSetting();
void SaveDisplaySettings();
const std::string& GetAspectKey();

// Maps mouse motion and button coordinates from `rect` into the 320x200 picture.
void MapMouseToLogical(SDL_Event& event, const SDL_Rect& rect);

// What a screenshot came to: the file it wrote, or why none is there. Both are empty when the
// 500 ms guard left it out.
struct Screenshot {
    std::string file;
    std::string failure;
};

// Saves what the renderer's current target shows as "screenshot_N.png" in the current
// folder, the first free N from 1; at most one every 500 ms. A file that cannot be written
// whole (a full disk) is not left behind: the failure is logged and no "Saved" message shows.
Screenshot SaveScreenshot(SDL_Renderer* renderer);
// Restarts the screenshot counter and the 500 ms guard (tests).
void ResetScreenshotStateForTesting();

// With the 4:3 correction on, the frame is drawn into a 320x200 texture, scaled up by
// whole factors (sharp) and then stretched smoothly to 320x240.
class AspectScaler {
  public:
    AspectScaler() = default;
    ~AspectScaler() { Release(); }
    AspectScaler(const AspectScaler&) = delete;
    AspectScaler& operator=(const AspectScaler&) = delete;

    void BeginFrame(SDL_Renderer* renderer);
    void EndFrame(SDL_Renderer* renderer);
    void Release();

  private:
    SDL_Texture* frame_ = nullptr;
    SDL_Texture* upscaled_ = nullptr;
    int sx_ = 0;
    int sy_ = 0;
    bool active_ = false;
    int outputW_ = 0; // the window's pixel size the logical size was last set for
    int outputH_ = 0;
};
