/*
 * Plays a closing sequence as a chain of phases held in state_: title, drive-in, walk, finale,
 * speech and fade-out. A press ends the title and later the speech, the end of the car's drive
 * starts the walk, and Draw moves the walk and the finale on by the game clock. The timed phases
 * share stateStart_ and frameCounter_, so code that changes the phase must leave both ready for
 * the next one. OnSceneEnter readies a showing by fetching the pictures and going back to the
 * title.
 */
#include "scenes/Ending.h"

#include "app/MouseCursor.h"
#include "app/PlayClock.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/CarIdle.h"
#include "data/DosArtMode.h"
#include "data/GameId.h"
#include "data/GameTexts.h"
#include "data/LibPRules.h"
#include "data/VlLibColor.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "garage/PaintCan.h"
#include "gfx/Renderer.h"

#include <cstddef>

namespace {

constexpr int kBackground = 365;
constexpr int kWalkPicture = 297;
constexpr int kFinalePicture = 298;
constexpr int kTitlePicture = 299;
constexpr int kKingFace = 363;
constexpr int kKingSpeechText = 67;
constexpr int kTitleColorEntry = 44;
constexpr int kPaintCanPaint = 13;

constexpr std::uint64_t kFrameMs = 200;
constexpr std::uint64_t kLongFrameMs = 600; // the walk's frame 13
constexpr int kLongFrame = 13;
// Both this delay and the hold below count from the start of the speech phase: the last finale
// picture goes after 1600 ms and the bubble comes after 2600 ms, which leaves one second with
// neither.
constexpr std::uint64_t kSpeechDelayMs = 2600;
constexpr std::uint64_t kFinaleHoldMs = 1600;

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

// Gives null without an asset manager or when game 1's library has no such entry; the drawing code
// tests the stored pointers for that. The library is not consulted when DOS art is in use.
Bitmap* FetchPicture(int id) {
    AssetManager* assets = Assets();
    if (!assets)
        return nullptr;
    // Game 1's pictures: asked only where they can exist, so a missing one is simply not drawn.
    if (!IsDosArt() && (!assets->IsGameLoaded(kGame1) ||
                        static_cast<std::size_t>(id) >= assets->FindGameData(kGame1).library.entries.size()))
        return nullptr;
    return assets->GetAsset(LibPAsset(id, kGame1));
}

} // namespace

// clang-format off
const std::array<Ending::WalkFrame, Ending::kWalkFrames> Ending::kWalkTable = {{
    {{0, 0, 48, 24}, {0, 0, 48, 24}, 0},
    {{48, 0, 32, 24}, {48, 0, 32, 24}, 8},
    {{80, 0, 32, 24}, {80, 0, 32, 24}, 16},
    {{112, 0, 48, 24}, {112, 0, 64, 24}, 8},
    {{0, 25, 40, 43}, {0, 24, 40, 44}, 16},
    {{40, 25, 40, 43}, {40, 24, 40, 44}, 16},
    {{80, 24, 40, 44}, {80, 24, 40, 44}, 16},
    {{120, 24, 40, 44}, {120, 24, 40, 44}, 16},
    {{0, 68, 40, 44}, {0, 68, 40, 44}, 16},
    {{40, 68, 40, 44}, {40, 68, 40, 44}, 16},
    {{80, 68, 40, 44}, {80, 68, 40, 44}, 16},
    {{120, 68, 40, 44}, {120, 68, 40, 44}, 16},
    {{0, 112, 40, 44}, {0, 112, 40, 44}, 16},
    {{40, 112, 40, 44}, {40, 112, 40, 44}, 16},
    {{80, 112, 40, 44}, {80, 112, 40, 44}, 16},
    {{120, 112, 40, 44}, {120, 112, 40, 44}, 16},
    {{0, 156, 48, 44}, {0, 156, 48, 44}, 8},
    {{48, 156, 56, 44}, {48, 156, 56, 44}, 0},
    {{104, 156, 56, 44}, {104, 156, 56, 44}, 0},
    {{160, 156, 40, 44}, {160, 156, 40, 44}, 16},
}};

// The cuts grow from 8x2 to 224x101, so a destination holds just the top left corner and
// DrawFinaleFrame takes the size from the source. The last row covers x 80 to 303 and y 51 to 151,
// inside the 320x200 screen.
const std::array<Ending::FinaleFrame, Ending::kFinaleFrames> Ending::kFinaleTable = {{
    {{208, 54, 8, 2}, {128, 84}},
    {{200, 54, 8, 3}, {112, 88}},
    {{184, 54, 16, 4}, {96, 94}},
    {{160, 54, 24, 10}, {112, 113}},
    {{160, 86, 40, 10}, {128, 113}},
    {{160, 65, 48, 20}, {136, 104}},
    {{160, 1, 112, 52}, {128, 70}},
    {{0, 1, 160, 97}, {112, 52}},
    {{0, 99, 224, 101}, {80, 51}},
}};
// clang-format on

Ending::Ending() : CarScene(LibPAsset(kBackground, kGame1), 0) {}

Ending::~Ending() = default;

void Ending::Init(bool debug) {
    // Made in both games; game 2 never shows it, and game 1's picture may not be loaded then.
    AssetManager* assets = Assets();
    const bool available = assets && (IsGame1DosArt() || (assets->IsGameLoaded(kGame1) &&
                                                           static_cast<std::size_t>(kBackground) <
                                                               assets->FindGameData(kGame1).library.entries.size()));
    // Replaces the asset given to the constructor, and does so before CarScene::Init runs.
    backgroundAsset_ = available ? LibPAsset(kBackground, kGame1) : Asset{kAssetPlain, 1, 0, 0};
    CarScene::Init(debug);
}

void Ending::OnSceneEnter() {
    CarScene::OnSceneEnter();
    state_ = kTitle;
    // The walk begins at row 1 of its table. StartFinale relies on this value when there is no
    // king's car, because it then enters the walk without setting the counter.
    frameCounter_ = 1;
    stateStart_ = GetGameTicks();
    bubble_.reset();
    SetCursorType(4);
    GetMouseCursor().SetVisible(true);
    if (hud_)
        hud_->SetText("");
    AssetManager* assets = Assets();
    SetAudioManager(assets ? assets->GetAudio() : nullptr);
    walkPicture_ = FetchPicture(kWalkPicture);
    finalePicture_ = FetchPicture(kFinalePicture);
    titlePicture_ = FetchPicture(kTitlePicture);

    // Black remains when game 1 is not loaded or its colour table has 44 entries or fewer, since
    // index 44 needs at least 45.
    titleColor_ = {0, 0, 0, 255};
    if (assets && assets->IsGameLoaded(kGame1)) {
        const std::vector<VlLibColor> colors =
            MakeColorTable(assets->GetAssetPalette(LibPAsset(kTitlePicture, kGame1)), true);
        if (colors.size() > static_cast<std::size_t>(kTitleColorEntry)) {
            const VlLibColor& c = colors[kTitleColorEntry];
            titleColor_ = {c.r, c.g, c.b, 255};
        }
    }
    paintCan_ = Bitmap(10, 12, 32);
    paintCan_.SetVisible(true);
    CreatePaintCanSurface(paintCan_, kPaintCanPaint, false);
}

// Depends on hasKing_ and king_, so StartFinale fills both before it asks for the height. The game
// is fixed to kGame1 whichever game is being played.
std::pair<int, int> Ending::GetIdlePosition() {
    if (!hasKing_ || !king_.car)
        return {0, 0};
    const CarModel& model = king_.car->GetModelRef();
    return {CarIdleX(0, model.body_width), CarIdleY(0, model.body_height, kGame1)};
}

// Every press is swallowed, even in phases where it does nothing, so the drive, the walk and the
// finale can't be skipped. In the speech phase a press counts only once the bubble exists.
bool Ending::HandleEvent(const SDL_Event& event) {
    const bool press =
        event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONDOWN;
    if (!press)
        return CarScene::HandleEvent(event);
    if (state_ == kTitle) {
        StartFinale();
    } else if (state_ == kSpeech && bubble_) {
        state_ = kFadeOut;
        StartFadeOut();
    }
    return true;
}

void Ending::StartFinale() {
    // The phase is set before the car starts, as OnCarAnimationComplete ignores a call that comes
    // in any other phase.
    state_ = kDriveIn;
    stateStart_ = GetGameTicks();
    SetCursorType(1);
    const Opponent* king = GetState().MakeKingOpponent();
    hasKing_ = king && king->car;
    if (!hasKing_) {
        state_ = kWalk;
        return;
    }
    // The opponent is copied so that the face can be changed here without touching the one the
    // state handed out. The copy is a member because the car picture and the animation are both
    // given its address.
    king_ = *king;
    king_.face = kKingFace;
    king_.custom_face_path.clear();
    // Any earlier car picture goes first, then the king's is built by hand, with his own car and
    // colour.
    ReleaseCarBitmap();
    readyForCar_ = true;
    carBitmap_ = std::make_unique<CarBitmap>(king_.car, &king_, king_.car->GetColor());
    StartAnimateCar(king_.car, &king_, kArriveAndStay);
    carY_ = GetIdlePosition().second;
    if (carBitmap_)
        carBitmap_->SetPosition(carX_, carY_);
}

void Ending::OnCarAnimationComplete() {
    if (state_ != kDriveIn)
        return;
    // The guard above keeps a late or repeated call from restarting the walk. The driver is hidden
    // in the car from here on, because the walk frames show him outside it.
    state_ = kWalk;
    frameCounter_ = 1;
    stateStart_ = GetGameTicks();
    if (carBitmap_)
        carBitmap_->SetDriverVisible(false);
}

SDL_Rect Ending::WalkSource(int row, bool dosArt) {
    if (row < 0 || row >= kWalkFrames)
        return {0, 0, 0, 0};
    const WalkFrame& frame = kWalkTable[static_cast<std::size_t>(row)];
    return dosArt ? frame.dos : frame.amiga;
}

SDL_Rect Ending::WalkDestination(int row, bool dosArt) {
    if (row < 0 || row >= kWalkFrames)
        return {0, 0, 0, 0};
    const SDL_Rect src = WalkSource(row, dosArt);
    const int dx = kWalkTable[static_cast<std::size_t>(row)].dx;
    // The y is worked out from the frame's height so that the feet stay level. Row 4 is 43 high in
    // the first art and lands at (119, 68); in DOS art it is 44 high and lands at (136, 69).
    return dosArt ? SDL_Rect{dx + 120, 113 - src.h, src.w, src.h} : SDL_Rect{dx + 103, 111 - src.h, src.w, src.h};
}

void Ending::DrawWalkFrame(int row) {
    if (!walkPicture_ || row < 0 || row >= kWalkFrames)
        return;
    const bool dos = IsGame1DosArt();
    walkPicture_->DrawRegion(WalkSource(row, dos), WalkDestination(row, dos));
}

void Ending::DrawFinaleFrame(int row) {
    if (!finalePicture_ || row < 0 || row >= kFinaleFrames)
        return;
    const FinaleFrame& frame = kFinaleTable[static_cast<std::size_t>(row)];
    finalePicture_->DrawRegion(frame.source,
                               {frame.destination.x, frame.destination.y, frame.source.w, frame.source.h});
}

void Ending::Draw() {
    currentSeconds_ = static_cast<double>(GetGameTicks()) / 1000.0;
    // The first frame has no earlier time to compare with and counts as zero seconds, which keeps
    // the car from jumping.
    frameSeconds_ = previousSeconds_ > 0.0 ? currentSeconds_ - previousSeconds_ : 0.0;
    previousSeconds_ = currentSeconds_;
    SDL_Renderer* renderer = GetRenderer();

    if (state_ == kTitle) {
        if (renderer) {
            // The DOS title's grey stays where the title itself is left out.
            SDL_Color fill = titleColor_;
            if (IsGame1DosArt())
                fill = {85, 85, 85, 255};
            SDL_SetRenderDrawColor(renderer, fill.r, fill.g, fill.b, 255);
            const SDL_Rect screen{0, 0, 320, 200};
            SDL_RenderFillRect(renderer, &screen);
        }
        if (titlePicture_) {
            // Both arts' titles are framed by the colour around them.
            titlePicture_->SetPosition(8, 20);
            titlePicture_->SetVisible(true);
            titlePicture_->Draw();
        }
        if (hud_)
            hud_->Draw();
        return;
    }

    // Moving the car can end in a scene change, so nothing more is drawn once this scene is no
    // longer the current one.
    UpdateCarAnimation(frameSeconds_);
    if (GetState().GetCurrentScene() != this)
        return;
    const std::uint64_t now = GetGameTicks();
    if (state_ == kWalk || state_ == kFinale) {
        const std::uint64_t period = state_ == kWalk && frameCounter_ == kLongFrame ? kLongFrameMs : kFrameMs;
        // At most one frame is advanced per call and the clock restarts from now, so slow drawing
        // stretches the sequence and skips no frame. Rows 1 to 19 of the walk take 18 x 200 + 600
        // = 4200 ms at best.
        if (now - stateStart_ >= period) {
            stateStart_ = now;
            ++frameCounter_;
            // Row 19 gets its full time before the counter reaches 20; it is then held as the
            // standing figure while the finale starts at row 0. When the finale counter reaches 9
            // it is put back to 8, so the last picture can stay up into the speech.
            if (state_ == kWalk && frameCounter_ > kWalkFrames - 1) {
                heldFrame_ = kWalkFrames - 1;
                state_ = kFinale;
                frameCounter_ = 0;
            } else if (state_ == kFinale && frameCounter_ > kFinaleFrames - 1) {
                frameCounter_ = kFinaleFrames - 1;
                state_ = kSpeech;
            }
        }
    }
    if (state_ == kSpeech && !bubble_ && now - stateStart_ >= kSpeechDelayMs) {
        bubble_ = std::make_unique<Bubble>(GetGameText(kKingSpeechText), 0, false);
        bubble_->SetVisible(true);
    }

    // Drawing runs from back to front: the walking figure is behind the car, the finale picture in
    // front of it and the bubble above all.
    CarScene::Draw();
    if (!IsDosArt())
        paintCan_.Draw();
    if (state_ == kWalk)
        DrawWalkFrame(frameCounter_);
    else if (state_ >= kFinale)
        DrawWalkFrame(heldFrame_);
    if (carBitmap_)
        carBitmap_->Draw();
    if (state_ == kFinale || (state_ == kSpeech && now - stateStart_ < kFinaleHoldMs))
        DrawFinaleFrame(frameCounter_);
    if (bubble_)
        bubble_->Draw();
}

void Ending::OnFadeComplete() {
    CarScene::OnFadeComplete();
    // A fade that ends with the scene shown also comes through here, so both the phase and the
    // hidden state are checked before leaving.
    if (state_ == kFadeOut && fadeState_ == FADE_HIDDEN)
        GetState().SetScene(SCENE_KING_OF_COUNTY);
}
