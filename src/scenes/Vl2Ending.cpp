/*
 * Plays an ending in four stages: a title card, scripted sprite frames, a hold on the last frame
 * and a fade to the next scene. Init loads the pictures, script and colours and sets ready_ only
 * when they fit together; OnSceneEnter, which needs Init's background, then resets the run. Update
 * turns elapsed time into fixed ticks that move state_ on, and presses take the same steps early
 * through StartFrames and Finish. Draw builds a frame of colour indices in screen_ from canvas_
 * and the current sprites, then shows it through a colour table.
 */
#include "scenes/Vl2Ending.h"

#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/DosLibrary.h"
#include "data/GameId.h"
#include "data/LibStart.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "scenes/IndexedFrame.h"

#include <algorithm>
#include <exception>

namespace {

constexpr int kWidth = IntroPlayer::kWidth;
constexpr int kHeight = IntroPlayer::kHeight;
constexpr std::size_t kEndPalette = 8;
// The same pictures in the second DOS library.
constexpr int kDosPictures[4] = {1211, 1083, 1181, 1195};
// Entry 10 of the ending's DOS colours shows EGA colour 0.
constexpr std::uint8_t kDosColourIndices[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 11, 12, 13, 14, 15};

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

bool IsFunctionOrEscape(SDL_Keycode key) {
    return key == SDLK_ESCAPE || (key >= SDLK_F1 && key <= SDLK_F12);
}

// libstart.p pictures, decoded as the intro's are (within the library's bounds).
bool LoadVl2EndAmigaPicture(const std::vector<unsigned char>& bytes, const BitmapLibrary& library, int n,
                            Vl2EndPicture& picture, std::uint64_t& decodedPixels) {
    return LoadIntroImage(bytes, library, n, picture, decodedPixels);
}

// The size is passed by reference, so an empty result is reset as a whole and cannot keep a width
// or height without pixels.
Vl2EndPicture LoadVl2EndDosPicture(const AssetManager& assets, int id) {
    Vl2EndPicture picture;
    picture.pixels = assets.GetDosPictureIndices(id, picture.width, picture.height);
    if (picture.pixels.empty())
        picture = Vl2EndPicture{};
    return picture;
}

} // namespace

Vl2Ending::Vl2Ending() : Scene(Asset{kAssetPlain, 1, 0, 0}, 0) {}

Vl2Ending::~Vl2Ending() = default;

void Vl2Ending::Init(bool debug) {
    Scene::Init(debug);
    // Cleared first, so each early return below leaves the ending not ready, and Update then
    // finishes it at once.
    ready_ = false;
    pictures_ = {};
    dosColours_.clear();
    AssetManager* assets = Assets();
    if (!assets || assets->GetGame() != kGame2)
        return;
    const std::vector<Palette12>& palettes = assets->GetPaletteTable();
    if (palettes.size() <= kEndPalette || !ParseVl2EndScript(assets->GetVl2End(), script_))
        return;
    palette_.fill(0);
    const Palette12& colours = palettes[kEndPalette];
    // Copies no more than either side holds; entries beyond the source's colours keep the 0 filled
    // in above.
    std::copy_n(colours.begin(), std::min(colours.size(), palette_.size()), palette_.begin());

    // A DOS picture its library left out (the start told it) is drawn as nothing: the title
    // and sprites are not drawn, the background is colour 0, and the ending runs as with it.
    std::array<bool, 4> leftOut{};
    if (IsGame2DosArt()) {
        for (std::size_t i = 0; i < pictures_.size(); ++i) {
            pictures_[i] = LoadVl2EndDosPicture(*assets, kDosPictures[i]);
            leftOut[i] = pictures_[i].pixels.empty();
        }
        // A blank background of full size passes the size check below, so the ending can still
        // run.
        if (leftOut[0])
            pictures_[0] =
                Vl2EndPicture{kWidth, kHeight, std::vector<std::uint8_t>(IntroPlayer::kBufferSize, 0)};
        dosColours_ = MakeEgaPalette(kDosColourIndices);
    } else {
        const std::vector<unsigned char>& bytes = assets->GetLibStart();
        BitmapLibrary library;
        try {
            library = ReadBitmapLibrary(bytes);
        } catch (const std::exception& e) {
            // The start told the file, with what it costs, in the report.
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Vl2Ending: libstart.p unreadable: %s", e.what());
            return;
        }
        if (library.entries.size() < kVl2EndLibraryPictures)
            return;
        // One running total goes through all four decodes rather than starting again for each
        // picture.
        std::uint64_t decoded = 0;
        // The results are not looked at here; a picture that failed to load is caught by the size
        // checks below.
        for (std::size_t i = 0; i < pictures_.size(); ++i)
            LoadVl2EndAmigaPicture(bytes, library, kVl2EndPictures[i], pictures_[i], decoded);
    }
    // The canvas fills the screen and the patch and sprites draw from the other three: a
    // background of another size or a missing Amiga picture leaves the ending not ready.
    const Vl2EndPicture& background = pictures_[0];
    if (background.width != kWidth || background.height != kHeight ||
        background.pixels.size() != IntroPlayer::kBufferSize)
        return;
    // Blits index by width and height, so each picture must hold at least that many pixels.
    // Pictures marked as left out are exempt and stay empty.
    for (std::size_t i = 1; i < pictures_.size(); ++i)
        if (!leftOut[i] &&
            (pictures_[i].width <= 0 || pictures_[i].height <= 0 ||
             pictures_[i].pixels.size() < static_cast<std::size_t>(pictures_[i].width) * pictures_[i].height))
            return;
    frameTexture_.Renew();
    ready_ = true;
}

void Vl2Ending::OnSceneEnter() {
    state_ = kTitle;
    frameIndex_ = 0;
    countdown_ = kTitleSteps;
    patched_ = false;
    // A copy, because ApplyPatch writes into the canvas. Entering again starts from the unpatched
    // background.
    canvas_ = pictures_[0].pixels;
    stepTime_ = 0;
    if (AssetManager* assets = Assets(); assets && assets->GetAudio())
        assets->GetAudio()->PlayWinPiece();
}

void Vl2Ending::Update(std::uint64_t deltaMs) {
    Scene::Update(deltaMs);
    // Without its pictures or its script the ending has nothing to show: it ends as a whole one
    // does, at once, rather than hold a black screen until a key (the start told the file).
    if (!ready_ && state_ != kFadeOut)
        Finish();
    if (!ready_ || state_ == kFadeOut)
        return;
    // Time short of a step is carried over: 50 ms gives two ticks and leaves 10 ms. After 500 ms,
    // ten ticks use 200 ms and the remaining 300 ms are dropped.
    stepTime_ += deltaMs;
    int steps = 0;
    while (stepTime_ >= kStepMs && steps < kMaxStepsPerUpdate && state_ != kFadeOut) {
        stepTime_ -= kStepMs;
        ++steps;
        Tick();
    }
    // A long frame is not caught up.
    if (steps == kMaxStepsPerUpdate && stepTime_ >= kStepMs)
        stepTime_ = 0;
}

// Counts down the current stage and moves on when it reaches zero. At 20 ms a tick the title lasts
// 750 ticks, or 15 s, each frame 200 ms and the hold 1.6 s.
void Vl2Ending::Tick() {
    if (--countdown_ > 0)
        return;
    switch (state_) {
    case kTitle:
        StartFrames();
        break;
    case kFrames:
        // The patch comes when the marked frame's time is over, so that frame is still drawn with
        // sprites A and the following ones with sprites B.
        if (script_.frames[static_cast<std::size_t>(frameIndex_)].endCode == 255)
            ApplyPatch();
        if (static_cast<std::size_t>(frameIndex_) + 1 < script_.frames.size()) {
            ++frameIndex_;
            countdown_ = kFrameSteps;
        } else {
            // frameIndex_ stays on the last frame, so Compose goes on drawing it during the hold
            // and the fade.
            state_ = kHold;
            countdown_ = kHoldSteps;
        }
        break;
    case kHold:
        Finish();
        break;
    default:
        break;
    }
}

void Vl2Ending::ApplyPatch() {
    // Only the part of the block that lies inside sprites B and the canvas is copied.
    const Vl2EndPicture& source = pictures_[3];
    // The block covers columns 96 to 231 and rows 104 to 149 of the source and lands at columns
    // 136 to 271 and rows 146 to 191. An empty sprites B copies nothing, yet patched_ is still
    // set.
    for (int i = 0; i < kPatchSource.h; ++i)
        for (int j = 0; j < kPatchSource.w; ++j) {
            const int sx = kPatchSource.x + j;
            const int sy = kPatchSource.y + i;
            const int dx = kPatchDestination.x + j;
            const int dy = kPatchDestination.y + i;
            if (sx >= source.width || sy >= source.height || dx >= kWidth || dy >= kHeight)
                continue;
            const std::size_t to = static_cast<std::size_t>(dy) * kWidth + static_cast<std::size_t>(dx);
            if (to < canvas_.size())
                canvas_[to] = source.pixels[static_cast<std::size_t>(sy) * source.width + sx];
        }
    patched_ = true;
}

void Vl2Ending::StartFrames() {
    state_ = kFrames;
    frameIndex_ = 0;
    countdown_ = kFrameSteps;
}

// Callers check for kFadeOut first, so the fade is started once. The scene itself changes later,
// in OnFadeComplete.
void Vl2Ending::Finish() {
    state_ = kFadeOut;
    StartFadeOut();
}

// Clips pixel by pixel against both the picture and the screen, so positions may be negative or
// run over an edge. With `transparent` set, index 0 leaves the screen as it was. An empty picture
// draws nothing.
void Vl2Ending::BlitToScreen(const Vl2EndPicture& picture, int sourceX, int sourceY, int width, int height,
                             int destX, int destY, bool transparent) {
    if (picture.pixels.size() <
        static_cast<std::size_t>(std::max(picture.width, 0)) * std::max(picture.height, 0))
        return;
    for (int i = 0; i < height; ++i) {
        const int y = destY + i;
        const int sy = sourceY + i;
        if (y < 0 || y >= kHeight || sy < 0 || sy >= picture.height)
            continue;
        for (int j = 0; j < width; ++j) {
            const int x = destX + j;
            const int sx = sourceX + j;
            if (x < 0 || x >= kWidth || sx < 0 || sx >= picture.width)
                continue;
            const std::uint8_t value = picture.pixels[static_cast<std::size_t>(sy) * picture.width + sx];
            if (value != 0 || !transparent)
                screen_[static_cast<std::size_t>(y) * kWidth + x] = value;
        }
    }
}

void Vl2Ending::Compose() {
    if (state_ == kTitle) {
        std::fill(screen_.begin(), screen_.end(), IsGame2DosArt() ? 0 : kTitleColourAmiga);
        const Vl2EndPicture& title = pictures_[1];
        BlitToScreen(title, 0, 0, title.width, title.height, 8, 20, false);
        return;
    }
    if (canvas_.size() == screen_.size())
        screen_ = canvas_;
    if (frameIndex_ < 0 || static_cast<std::size_t>(frameIndex_) >= script_.frames.size())
        return;
    const Vl2EndPicture& sprites = patched_ ? pictures_[3] : pictures_[2];
    // Sprites are drawn in script order, so later ones cover earlier ones.
    for (const Vl2EndSprite& sprite : script_.frames[static_cast<std::size_t>(frameIndex_)].sprites) {
        const Vl2EndRect& r = script_.rectangles[static_cast<std::size_t>(sprite.rect)];
        BlitToScreen(sprites, r.sourceX, r.sourceY, r.width, r.height, sprite.x, sprite.y, true);
    }
}

// The DOS table was made once in Init; the other is built from palette_ on each call.
std::vector<VlLibColor> Vl2Ending::ColourTable() const {
    return IsGame2DosArt() ? dosColours_ : HalfBrightTable(palette_);
}

void Vl2Ending::Draw() {
    if (!ready_)
        return;
    Compose();
    DrawIndexedFrame(frameTexture_, screen_, ColourTable());
}

// Escape and F1 to F12 are left to the caller. Other key events are consumed, including releases
// and repeats, but only a first press acts, so a held key cannot skip the title and then the rest.
bool Vl2Ending::HandleEvent(const SDL_Event& event) {
    const bool keyEvent = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
    if (keyEvent && IsFunctionOrEscape(event.key.keysym.sym))
        return false;
    const bool press = (event.type == SDL_KEYDOWN && !event.key.repeat) ||
                       event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONDOWN;
    if (press) {
        // The first press skips the title and the next one ends the scene. During the fade a press
        // is consumed without effect.
        if (state_ == kTitle && ready_)
            StartFrames();
        else if (state_ != kFadeOut)
            Finish();
        return true;
    }
    return keyEvent;
}

void Vl2Ending::OnFadeComplete() {
    Scene::OnFadeComplete();
    // Checked after the base has handled the fade. Both conditions are needed, so a completed fade
    // outside kFadeOut does not change the scene.
    if (state_ == kFadeOut && fadeState_ == FADE_HIDDEN)
        GetState().SetScene(SCENE_KING_OF_COUNTY);
}
