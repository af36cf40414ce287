// The diner's small life: someone behind the window (game 1) and a pedestrian walking in and
// out (game 1, and game 2 in its DOS art). They start at random once a second of frame time
// while neither runs, step through fixed scripts and change nothing in the game.
#include "scenes/Diner.h"

#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/GameId.h"
#include "data/LibPRules.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "gfx/AnimatedBitmap.h"
#include "gfx/Bitmap.h"
#include "scenes/DinerAmbientRules.h"

#include <algorithm>
#include <random>

namespace {

// The place in this array is the tens digit of a window code, see UpdateWindowSprites.
constexpr int kWindowPictures[2] = {315, 374};
constexpr int kWalkerPictures[2] = {336, 335};
constexpr int kDosWindowPicture = 225;
constexpr int kDosWalkerPictures[2] = {113, 114};
// Frames per row in each sheet: eleven frames fill six and five places in the first, ten and one
// in the second.
constexpr int kDosWalkerColumns[2] = {6, 10};
constexpr int kWalkerY = 68;
constexpr int kDosWalkerY = 82;
constexpr int kDosWalkerW = 32;
constexpr int kDosWalkerH = 52;
constexpr int kWindowX = 187;
// Window frames differ in height and stand on this line: a frame 60 high starts at y 65, one 64
// high at y 61.
constexpr int kWindowBottom = 125;
constexpr int kDosWindowX = 184;
constexpr int kDosWindowY = 73;

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

// Gives 0 to 99, so Roll() < n is true in n of 100 cases.
int Roll() {
    return std::uniform_int_distribution<int>(0, 99)(GetRandomEngine());
}

std::unique_ptr<AnimatedBitmap> MakeSprite(const Bitmap* picture, SDL_Rect rect,
                                           std::vector<SDL_Rect> frames) {
    // A missing picture gives no sprite; the code that shows and draws the figures tests for that.
    if (!picture)
        return nullptr;
    auto sprite = std::make_unique<AnimatedBitmap>(*picture, rect);
    sprite->SetFrames(frames);
    sprite->SetFrame(0);
    // The scripts choose each frame themselves, so the sprite's own animation must not run.
    sprite->Stop();
    return sprite;
}

// `count` frames of w x h in rows of `columns`.
std::vector<SDL_Rect> Grid(int count, int w, int h, int columns) {
    std::vector<SDL_Rect> frames;
    // Frame 8 of 40 x 50 in rows of 7 is column 1 of row 1, at 40, 50.
    for (int k = 0; k < count; ++k)
        frames.push_back({(k % columns) * w, (k / columns) * h, w, h});
    return frames;
}

// Lets the draw methods pass over frames that were clipped to nothing.
bool HasArea(const AnimatedBitmap& sprite) {
    const SDL_Rect frame = sprite.GetCurrentFrameRect();
    return frame.w > 0 && frame.h > 0;
}

} // namespace

// Must agree with the choice in Init, which creates sprites for just these cases.
bool Diner::HasAmbientLife() const {
    return !IsGame2() || IsGame2DosArt();
}

void Diner::CreateAmbientAnimations() {
    if (ambientCreated_)
        return;
    // Set before the asset manager is checked, so a call without one is not repeated later.
    ambientCreated_ = true;
    AssetManager* assets = Assets();
    if (!assets)
        return;
    if (IsDosArt()) {
        const Bitmap* sheet = assets->GetDosLib2Picture(kDosWindowPicture, Palette12{}, false);
        // The DOS art has a single sheet of 14 frames; windowSprites_[1] stays empty.
        windowSprites_[0] = MakeSprite(sheet, {kDosWindowX, kDosWindowY, 40, 50}, Grid(14, 40, 50, 7));
    } else {
        for (int i = 0; i < 2; ++i) {
            const int id = kWindowPictures[i];
            const Bitmap* sheet = assets->GetAsset(LibPAsset(id, kGame1));
            if (!sheet)
                continue;
            const SDL_Rect size = sheet->GetRect();
            // A picture smaller than its frames gives empty ones, which draw nothing.
            std::vector<SDL_Rect> frames;
            // Five frames up to 60 high lie above five up to 64 high. On a sheet 100 wide, column
            // 2 starts at 80 and keeps 20 pixels, and column 3 starts at 120 and gets width 0.
            for (int k = 0; k < 10; ++k) {
                const int x = 40 * (k % 5);
                const int w = std::max(0, std::min(40, size.w - x));
                const int h = std::max(0, k < 5 ? std::min(60, size.h) : std::min(64, size.h - 60));
                frames.push_back({x, k < 5 ? 0 : 60, w, h});
            }
            windowSprites_[static_cast<std::size_t>(i)] =
                MakeSprite(sheet, {kWindowX, 64, 40, 60}, std::move(frames));
        }
    }
    for (int i = 0; i < 2; ++i) {
        const int id = kWalkerPictures[i];
        const Bitmap* sheet = assets->GetAsset(LibPAsset(id, kGame1));
        if (!sheet)
            continue;
        const SDL_Rect size = sheet->GetRect();
        // The sheet is cut into 6 x 2 cells, of which 11 are used, so the size follows the
        // picture.
        const int w = size.w / 6;
        const int h = size.h / 2;
        auto& sprite = walkerSprites_[static_cast<std::size_t>(i)];
        sprite = MakeSprite(sheet, {i == 0 ? -40 : 200, kWalkerY, w, h}, Grid(11, w, h, 6));
        if (sprite)
            sprite->SetVisible(false);
    }
    // Zero milliseconds move nothing on but put the resting picture in place.
    UpdateWindowSprites(0.0);
}

// Only the pedestrian is made here, as game 2 has no figure behind the window.
void Diner::CreateDosWalkers() {
    AssetManager* assets = Assets();
    if (!assets)
        return;
    for (int i = 0; i < 2; ++i) {
        const Bitmap* sheet = assets->GetDosLib2Picture(kDosWalkerPictures[i], Palette12{}, false);
        auto& sprite = walkerSprites_[static_cast<std::size_t>(i)];
        sprite = MakeSprite(sheet, {0, kDosWalkerY, kDosWalkerW, kDosWalkerH},
                            Grid(11, kDosWalkerW, kDosWalkerH, kDosWalkerColumns[i]));
        if (sprite)
            sprite->SetVisible(false);
    }
}

void Diner::StartWindowAnimation() {
    windowStep_ = 0;
    windowMs_ = 0.0;
    UpdateWindowSprites(0.0);
}

void Diner::StartWalker(int direction) {
    walkerDirection_ = direction;
    walkerStep_ = 0;
    walkerMs_ = 0.0;
    pauseMs_ = -1.0;
    AssetManager* assets = Assets();
    const bool extra = assets && assets->ExtraAnimations();
    // true means that no pause is due. Only a walk in, in game 1 with the extra animations on,
    // leaves one open.
    pauseUsed_ = !(direction == 0 && extra && !IsGame2());
    ShowWalkerStep();
}

void Diner::ShowWalkerStep() {
    // Game 2 has walkers in its DOS art only, so the game alone decides. Game 1 keeps its own path
    // and frames even in DOS art.
    const bool dos = IsGame2();
    // The pause borrows a frame from the sheet for coming out, although the walk goes in.
    const int shown = pauseMs_ >= 0.0 ? 1 : walkerDirection_;
    for (int i = 0; i < 2; ++i) {
        AnimatedBitmap* sprite = walkerSprites_[static_cast<std::size_t>(i)].get();
        if (!sprite)
            continue;
        if (i != shown) {
            sprite->SetVisible(false);
            continue;
        }
        sprite->SetVisible(true);
        if (dos) {
            sprite->SetFrame(DosWalkerFrame(walkerDirection_, walkerStep_));
            sprite->SetPosition(DosWalkerPathX(walkerDirection_, walkerStep_), kDosWalkerY);
            sprite->SetSize(kDosWalkerW, kDosWalkerH);
            continue;
        }
        const int step = pauseMs_ >= 0.0 ? WalkerStepNearestX(129) : walkerStep_;
        sprite->SetFrame(pauseMs_ >= 0.0 ? 10 : WalkerFrame(step));
        // Read after SetFrame, because the size belongs to the frame just chosen.
        const SDL_Rect frame = sprite->GetCurrentFrameRect();
        sprite->SetPosition(WalkerPathX(pauseMs_ >= 0.0 ? 0 : walkerDirection_, step), kWalkerY);
        sprite->SetSize(frame.w, frame.h);
    }
}

void Diner::EndWalk() {
    walkerStep_ = -1;
    // Direction 0 is the way in, so a finished walk in leaves someone inside and a walk out
    // nobody.
    someoneInside_ = walkerDirection_ == 0;
    if (comesBack_) {
        // Cleared before the new walk, or the end of the way out would start another one.
        comesBack_ = false;
        StartWalker(1);
        return;
    }
    // Someone who went in stays at the door, behind the diner's front.
    for (int i = 0; i < 2; ++i)
        if (AnimatedBitmap* sprite = walkerSprites_[static_cast<std::size_t>(i)].get())
            sprite->SetVisible(someoneInside_ && i == 0);
}

void Diner::UpdateWalkerSprites(double ms) {
    if (walkerStep_ < 0)
        return;
    // During a pause the steps stand still. In the frame that ends it the time left over is
    // dropped, so the walk goes on from the same step.
    if (pauseMs_ >= 0.0) {
        pauseMs_ -= ms;
        if (pauseMs_ >= 0.0) {
            ShowWalkerStep();
            return;
        }
        pauseMs_ = -1.0;
        ms = 0.0;
    }
    walkerMs_ += ms;
    // A long frame can take several steps, and the remainder is kept for the next one.
    while (walkerMs_ >= kWalkerStepMs) {
        walkerMs_ -= kWalkerStepMs;
        ++walkerStep_;
        if (walkerStep_ >= kWalkerSteps) {
            EndWalk();
            // EndWalk may already have started the way back, so nothing more may be shown or
            // counted here.
            return;
        }
        // Reached once per walk, since pauseUsed_ is set at once. The break keeps the remaining
        // time from carrying the figure past the spot.
        if (!pauseUsed_ && walkerDirection_ == 0 && walkerStep_ == WalkerStepNearestX(129)) {
            pauseUsed_ = true;
            pauseMs_ = kWalkerPauseMs;
            walkerMs_ = 0.0;
            break;
        }
    }
    ShowWalkerStep();
}

// The same stepping as in UpdateWalkerSprites, without a pause.
void Diner::UpdateDosWalker(double ms) {
    if (walkerStep_ < 0)
        return;
    walkerMs_ += ms;
    while (walkerMs_ >= kDosWalkerStepMs) {
        walkerMs_ -= kDosWalkerStepMs;
        ++walkerStep_;
        if (walkerStep_ >= kDosWalkerSteps) {
            EndWalk();
            return;
        }
    }
    ShowWalkerStep();
}

void Diner::UpdateWindowSprites(double ms) {
    const bool dos = IsDosArt();
    if (windowStep_ >= 0) {
        windowMs_ += ms;
        const double length = dos ? DosWindowStepMs(windowStep_) : WindowStepMs(windowStep_);
        // Steps have their own lengths, and a call takes at most one of them; surplus time counts
        // towards the next.
        if (windowMs_ >= length) {
            windowMs_ -= length;
            ++windowStep_;
            if (windowStep_ >= (dos ? kDosWindowSteps : kWindowSteps)) {
                windowStep_ = -1;
                windowMs_ = 0.0;
            }
        }
    }
    if (dos) {
        if (AnimatedBitmap* sprite = windowSprites_[0].get()) {
            sprite->SetFrame(windowStep_ >= 0 ? DosWindowFrame(windowStep_) : kDosWindowIdleFrame);
            sprite->SetPosition(kDosWindowX, kDosWindowY);
            sprite->SetSize(40, 50);
            // At rest the DOS figure is hidden, while the other art shows frame 0 of its first
            // sheet.
            sprite->SetVisible(windowStep_ >= 0);
        }
        return;
    }
    const int code = windowStep_ >= 0 ? WindowCode(windowStep_) : 0;
    for (int i = 0; i < 2; ++i) {
        AnimatedBitmap* sprite = windowSprites_[static_cast<std::size_t>(i)].get();
        if (!sprite)
            continue;
        // The code holds sheet and frame in one number: 13 is frame 3 of sheet 1, and 0 is the
        // resting picture. The other sheet is hidden, so that two figures never overlap.
        if (code / 10 != i) {
            sprite->SetVisible(false);
            continue;
        }
        sprite->SetFrame(code % 10);
        const SDL_Rect frame = sprite->GetCurrentFrameRect();
        sprite->SetPosition(kWindowX, kWindowBottom - frame.h);
        sprite->SetSize(frame.w, frame.h);
        sprite->SetVisible(true);
    }
}

// Runs only while neither script is active, so whatever it starts cannot cut another one off. A
// jailed player sees no new walkers.
void Diner::RollAmbient() {
    const bool jailed = GetState().IsJailed();
    if (IsGame2()) {
        if (jailed)
            return;
        if (someoneInside_) {
            // 0 to 39 is a chance of 40 in 100 each second.
            if (Roll() <= 39) {
                someoneInside_ = false;
                StartWalker(1);
            }
            return;
        }
        ++idleSeconds_;
        // From the third idle second on the chance is 13 in 100, and 8 in 100 of those visitors
        // come straight out again.
        if (idleSeconds_ > 2 && Roll() < 13) {
            idleSeconds_ = 0;
            comesBack_ = Roll() < 8;
            StartWalker(0);
        }
        return;
    }
    const auto windowRoll = [this] {
        if (Roll() < 6)
            StartWindowAnimation();
    };
    if (jailed) {
        windowRoll();
        return;
    }
    if (someoneInside_) {
        if (Roll() < 20) {
            // Cleared as the figure sets out; EndWalk sets it again from the direction.
            someoneInside_ = false;
            StartWalker(1);
        } else {
            windowRoll();
        }
        return;
    }
    ++idleSeconds_;
    // The chance grows with the quiet seconds: 5 in 100 at 3, 15 at 4, and 85 from 11 on, where it
    // stops.
    if (idleSeconds_ >= 3 && Roll() < std::min(85, 10 * (idleSeconds_ - 3) + 5)) {
        idleSeconds_ = 0;
        comesBack_ = Roll() < 10;
        StartWalker(0);
        return;
    }
    windowRoll();
}

void Diner::UpdateAmbientAnimations(double seconds) {
    if (!HasAmbientLife())
        return;
    // Time is gathered only while nothing runs, and a frame makes at most one roll; what exceeds
    // the second is kept.
    if (walkerStep_ < 0 && windowStep_ < 0) {
        rollSeconds_ += seconds;
        if (rollSeconds_ >= 1.0) {
            rollSeconds_ -= 1.0;
            RollAmbient();
        }
    }
    const double ms = seconds * 1000.0;
    if (IsGame2()) {
        UpdateDosWalker(ms);
        return;
    }
    UpdateWindowSprites(ms);
    UpdateWalkerSprites(ms);
}

void Diner::DrawWalkers() {
    for (auto& sprite : walkerSprites_)
        if (sprite && HasArea(*sprite))
            sprite->Draw();
}

void Diner::DrawWindowAnimation() {
    if (IsGame2())
        return;
    for (auto& sprite : windowSprites_)
        if (sprite && HasArea(*sprite))
            sprite->Draw();
}

void Diner::StopAmbientAnimations() {
    // walkerDirection_ and pauseUsed_ need no reset, because StartWalker sets both before they are
    // read again.
    walkerStep_ = -1;
    someoneInside_ = false;
    comesBack_ = false;
    idleSeconds_ = 0;
    walkerMs_ = 0.0;
    pauseMs_ = -1.0;
    windowStep_ = -1;
    windowMs_ = 0.0;
    rollSeconds_ = 0.0;
    for (auto& sprite : walkerSprites_)
        if (sprite)
            sprite->SetVisible(false);
    // With the step at -1 this puts the window back to its resting picture.
    if (!IsGame2())
        UpdateWindowSprites(0.0);
}
