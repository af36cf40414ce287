#include "app/Display.h"

#include "app/PlayClock.h"
#include "app/Toast.h"
#include "data/Settings.h"
#include "gfx/Renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

SDL_Window* g_window = nullptr;
int g_scale = 4;
bool g_fullscreen = false;
bool g_aspectCorrected = false;
std::string g_aspectKey = "aspect_ratio_4_3_amiga";

bool g_boundsOverridden = false;
SDL_Rect g_testBounds{};
int g_testBorder = 32;

std::uint64_t g_lastScreenshot = 0;
bool g_tookScreenshot = false;
int g_screenshotCounter = 1;

int WindowDisplay() {
    if (!g_window)
        return 0;
    return std::max(0, SDL_GetWindowDisplayIndex(g_window));
}

// A stream that keeps what is written to it: the picture is encoded whole before any of it goes
// to a file.
std::vector<unsigned char>& StreamBytes(SDL_RWops* stream) {
    return *static_cast<std::vector<unsigned char>*>(stream->hidden.unknown.data1);
}

bool EncodePng(SDL_Surface* surface, std::vector<unsigned char>& png) {
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream)
        return false;
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->hidden.unknown.data1 = &png;
    stream->size = [](SDL_RWops* self) -> Sint64 { return static_cast<Sint64>(StreamBytes(self).size()); };
    stream->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
        // Only where the stream stands can be asked: its end.
        if (offset != 0 || whence == RW_SEEK_SET)
            return SDL_SetError("screenshot stream: cannot seek");
        return static_cast<Sint64>(StreamBytes(self).size());
    };
    stream->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    stream->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        const auto* bytes = static_cast<const unsigned char*>(data);
        try {
            StreamBytes(self).insert(StreamBytes(self).end(), bytes, bytes + size * count);
        } catch (const std::bad_alloc&) {
            SDL_OutOfMemory();
            return 0;
        }
        return count;
    };
    stream->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return IMG_SavePNG_RW(surface, stream, 1) == 0 && !png.empty();
}

// Makes the first "screenshot_N.png" from the counter on that is not in the folder: nothing there
// is written over, nor written through a link of that name. -1, with errno set, when none could
// be made.
int CreateNextScreenshot(std::string& name) {
    for (int n = g_screenshotCounter;; ++n) {
        name = "screenshot_" + std::to_string(n) + ".png";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            // The name is used up, whatever becomes of the picture.
            g_screenshotCounter = n + 1;
            return fd;
        }
    }
}

// Writes all of `bytes` and closes the file; false, with errno set, when a write or the close
// failed (a full disk, a file-size limit), however much went in before.
bool WriteAndClose(int fd, const std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            errno = error;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0;
}

} // namespace

SDL_Window* GetWindow() {
    return g_window;
}
void SetWindow(SDL_Window* window) {
    g_window = window;
}

int GetWindowScale() {
    return g_scale;
}
bool IsFullscreen() {
    return g_fullscreen;
}
bool IsAspectCorrected() {
    return g_aspectCorrected;
}
int GetLogicalHeight() {
    return g_aspectCorrected ? 240 : 200;
}
const std::string& GetAspectKey() {
    return g_aspectKey;
}

int ComputeMaxWindowScale(int usableWidth, int usableHeight, int border, int logicalHeight) {
    const int scale = std::min((usableHeight - border) / logicalHeight, usableWidth / 320);
    return scale > 0 ? scale : 1;
}

bool GetWindowDisplayBounds(SDL_Rect& bounds) {
    if (g_boundsOverridden) {
        bounds = g_testBounds;
        return true;
    }
    return SDL_GetDisplayBounds(WindowDisplay(), &bounds) == 0;
}

void SetDisplayBoundsForTesting(std::optional<SDL_Rect> usable, int border) {
    g_boundsOverridden = usable.has_value();
    if (usable)
        g_testBounds = *usable;
    g_testBorder = border;
}

int GetMaxWindowScale() {
    SDL_Rect usable{};
    int border = 32;
    if (g_boundsOverridden) {
        usable = g_testBounds;
        border = g_testBorder;
    } else {
        if (SDL_GetDisplayUsableBounds(WindowDisplay(), &usable) != 0)
            return 1;
        int top = 0;
        if (g_window && !g_fullscreen &&
            SDL_GetWindowBordersSize(g_window, &top, nullptr, nullptr, nullptr) == 0 && top > 0)
            border = top;
    }
    return ComputeMaxWindowScale(usable.w, usable.h, border, GetLogicalHeight());
}

void SetWindowScale(int scale) {
    g_scale = std::clamp(scale, 1, GetMaxWindowScale());
    if (!g_window)
        return;
    SDL_SetWindowSize(g_window, 320 * g_scale, GetLogicalHeight() * g_scale);
    if (!g_fullscreen) {
        const int display = WindowDisplay();
        SDL_SetWindowPosition(g_window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
}

// The renderer keeps the viewport and scale it worked out for the window size it last saw;
// setting the logical size again works them out for the window as it is now.
void RefreshLogicalSize(SDL_Renderer* renderer) {
    if (!renderer)
        return;
    int logicalW = 0;
    int logicalH = 0;
    SDL_RenderGetLogicalSize(renderer, &logicalW, &logicalH);
    if (logicalW > 0 && logicalH > 0)
        SDL_RenderSetLogicalSize(renderer, logicalW, logicalH);
}

void SetFullscreen(bool on) {
    g_fullscreen = on;
    if (!g_window)
        return;
    SDL_SetWindowFullscreen(g_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Leaving desktop fullscreen, some window systems keep the desktop's size or give the old
    // size back without telling the renderer, which then draws the picture at the fullscreen
    // scale and offset into the smaller window. The window takes the size its scale calls for.
    if (!on)
        SetWindowScale(g_scale);
    RefreshLogicalSize(SDL_GetRenderer(g_window));
}

void ToggleFullscreen() {
    SetFullscreen(!g_fullscreen);
    SaveDisplaySettings();
}

void SetAspectCorrected(bool on) {
    g_aspectCorrected = on;
    SetWindowScale(g_scale);
}

void LoadAspectSetting(bool dos) {
    g_aspectKey = dos ? "aspect_ratio_4_3_dos" : "aspect_ratio_4_3_amiga";
    SetAspectCorrected(GetConfigValue(g_aspectKey) == "1");
}

int LoadWindowScaleSetting() {
    return ParseConfigInt(GetConfigValue("window_scale")).value_or(0);
}

bool LoadFullscreenSetting() {
    return GetConfigValue("fullscreen") == "1";
}

void SaveDisplaySettings() {
    SetConfigValue("window_scale", std::to_string(g_scale));
    SetConfigValue("fullscreen", g_fullscreen ? "1" : "0");
    SetConfigValue(g_aspectKey, g_aspectCorrected ? "1" : "0");
}

void MapMouseToLogical(SDL_Event& event, const SDL_Rect& rect) {
    if (rect.w <= 0 || rect.h <= 0)
        return;
    auto map = [&](Sint32& x, Sint32& y) {
        x = static_cast<Sint32>((static_cast<std::int64_t>(x) - rect.x) * 320 / rect.w);
        y = static_cast<Sint32>((static_cast<std::int64_t>(y) - rect.y) * 200 / rect.h);
    };
    if (event.type == SDL_MOUSEMOTION)
        map(event.motion.x, event.motion.y);
    else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
        map(event.button.x, event.button.y);
}

void ResetScreenshotStateForTesting() {
    g_lastScreenshot = 0;
    g_tookScreenshot = false;
    g_screenshotCounter = 1;
}

Screenshot SaveScreenshot(SDL_Renderer* renderer) {
    const std::uint64_t now = GetRealTicks();
    if (g_tookScreenshot && now - g_lastScreenshot < 500)
        return {};
    g_tookScreenshot = true;
    g_lastScreenshot = now;

    int w = 0;
    int h = 0;
    if (SDL_Texture* target = SDL_GetRenderTarget(renderer))
        SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
    else
        SDL_GetRendererOutputSize(renderer, &w, &h);

    SDL_Surface* surface = SDL_CreateRGBSurface(0, w, h, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    if (!surface) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to create surface for screenshot: %s",
                    SDL_GetError());
        return {{}, std::string("no surface for the picture (") + SDL_GetError() + ")"};
    }
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) !=
        0) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to read pixels for screenshot: %s", SDL_GetError());
        SDL_FreeSurface(surface);
        return {{}, std::string("the picture's pixels could not be read (") + SDL_GetError() + ")"};
    }
    std::vector<unsigned char> png;
    const bool encoded = EncodePng(surface, png);
    SDL_FreeSurface(surface);
    std::string name;
    std::string failure;
    if (!encoded) {
        failure = std::string("the picture could not be encoded (") + SDL_GetError() + ")";
    } else if (const int fd = CreateNextScreenshot(name); fd < 0) {
        const int error = errno;
        failure = name + " could not be created (" + std::strerror(error) + ")";
    } else if (!WriteAndClose(fd, png)) {
        const int error = errno;
        // The file was made here, for this picture: none of it is left.
        ::unlink(name.c_str());
        failure = name + " could not be written whole (" + std::strerror(error) + ")";
    }
    if (!failure.empty()) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to save screenshot: %s", failure.c_str());
        return {{}, failure};
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Screenshot saved: %s", name.c_str());
    ShowToast("Saved " + name);
    return {name, {}};
}

void AspectScaler::BeginFrame(SDL_Renderer* renderer) {
    int logicalW = 0;
    int logicalH = 0;
    SDL_RenderGetLogicalSize(renderer, &logicalW, &logicalH);
    int outputW = 0;
    int outputH = 0;
    SDL_GetRendererOutputSize(renderer, &outputW, &outputH);
    // A window system may resize the window after a fullscreen switch has returned; the
    // picture follows the size the window has when the frame is drawn.
    if (logicalH != GetLogicalHeight() || outputW != outputW_ || outputH != outputH_)
        SDL_RenderSetLogicalSize(renderer, 320, GetLogicalHeight());
    outputW_ = outputW;
    outputH_ = outputH;
    if (GetLogicalHeight() == 200)
        return;
    if (!frame_) {
        frame_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, 320, 200);
        if (!frame_)
            return;
        SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
    }
    SDL_SetRenderTarget(renderer, frame_);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    active_ = true;
}

void AspectScaler::EndFrame(SDL_Renderer* renderer) {
    if (!active_)
        return;
    active_ = false;
    SDL_SetRenderTarget(renderer, nullptr);
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    const int sx = std::max(1, static_cast<int>(scaleX));
    const int sy = std::max(1, static_cast<int>(GetLogicalHeight() * scaleY / 200));
    if (!upscaled_ || sx != sx_ || sy != sy_) {
        DestroyTexture(upscaled_);
        upscaled_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, 320 * sx,
                                      200 * sy);
        if (!upscaled_)
            return;
        SDL_SetTextureScaleMode(upscaled_, SDL_ScaleModeLinear);
        sx_ = sx;
        sy_ = sy;
    }
    SDL_SetRenderTarget(renderer, upscaled_);
    // Whole factors, and the frame texture samples nearest: the game's pixels stay sharp.
    SDL_RenderCopy(renderer, frame_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    const SDL_Rect dst{0, 0, 320, GetLogicalHeight()};
    SDL_RenderCopy(renderer, upscaled_, nullptr, &dst);
}

void AspectScaler::Release() {
    DestroyTexture(frame_);
    DestroyTexture(upscaled_);
    sx_ = sy_ = 0;
    active_ = false;
}
