/*
 * Draws a car as a stack of layers placed at the model's offsets from its body. Load copies the
 * pictures for the car's model and paint into the object's own bitmaps and then lays them out.
 * Relayout places the layers that hang on body_ and ends in UpdateLayout, which works out the
 * wheels, shadow and gas overlay. Draw only uses those stored positions, so a change of place or
 * offset has to go through one of the two. A stripe can uncover the decal bit by bit, driven by
 * the time the caller passes to UpdateStripeEffect.
 */
#include "game/CarBitmap.h"

#include "app/PlayClock.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/DosLibrary.h"
#include "game/Car.h"
#include "game/CarSets.h"
#include "game/CarSprites.h"
#include "game/Opponent.h"
#include "game/PaintRamps.h"
#include "game/State.h"
#include "game/Stickers.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <utility>

namespace {

constexpr int kStripeWidth = 5;
constexpr int kStripeHeight = 25;
constexpr double kStripeSeconds = 0.5;
// A wheel steps at most once in this many milliseconds while the garage rolls a car.
constexpr std::uint64_t kWheelStepMs = 54;
// Game 1's DOS art draws this LIB2 picture as the shadow.
constexpr int kDosShadowPicture = 181;
// Game 1's DOS stickers 0-7 in LIB2.
constexpr std::array<int, 8> kDosStickerPictures = {193, 192, 191, 190, 189, 188, 186, 187};

// Can be null; callers test it before use.
AssetManager* Assets() {
    return GetState().GetAssetManager();
}

// The smallest column holding a pixel that is not fully clear; 0 when there is none.
int FirstOpaqueColumn(const SDL_Surface* surface) {
    if (!surface)
        return 0;
    // The full width stands for "nothing found". Setting best to x also ends the loop, so the scan
    // stops at the first column with a visible pixel.
    int best = surface->w;
    for (int x = 0; x < surface->w && x < best; ++x)
        if (FirstOpaqueRow(surface, x) < surface->h)
            best = x;
    return best == surface->w ? 0 : best;
}

} // namespace

// The pointer is copied into car_ and read for the shadow's width first, and only then moved into
// Load. A null car gives a shadow of width 0 and loads no pictures.
CarBitmap::CarBitmap(std::shared_ptr<Car> car, const Opponent* driver, int paint)
    : car_(car), shadow_(car ? car->GetModelRef().body_width : 0), paint_(paint) {
    Load(std::move(car), driver, paint);
}

CarBitmap::~CarBitmap() = default;

void CarBitmap::Load(std::shared_ptr<Car> car, const Opponent* driver, int paint) {
    car_ = std::move(car);
    paint_ = paint;
    if (!car_)
        return;
    const CarModel model = car_->GetModel();
    offsets_ = model.sprite_offsets;
    const Palette12 ramp = GetPaintRamp(paint);

    // Reloading keeps the car where it stands.
    const SDL_Rect place = body_.GetRect();
    // Assigning the found picture replaces the whole bitmap, so the place saved above is set
    // again. When the sprite is not found the earlier body stays.
    if (Bitmap* found = LoadCarSprite(model, model.body_sprite, ramp)) {
        body_ = *found;
        body_.SetPosition(place.x, place.y);
        body_.SetVisible(true);
    }
    const SDL_Rect bodyRect = body_.GetRect();

    // A sprite number below 0 means that the model has no such picture.
    if (model.chopped_body_sprite >= 0) {
        if (Bitmap* found = LoadCarSprite(model, model.chopped_body_sprite, ramp)) {
            choppedBody_ = *found;
            choppedBody_.SetPosition(bodyRect.x + Off(kChoppedRoofX), bodyRect.y);
            roofChopped_ = car_->IsRoofChopped();
            choppedBody_.SetVisible(roofChopped_);
            if (roofChopped_)
                body_.ApplyBumperOverlay(&choppedBody_, Off(kChoppedRoofX), 0);
            const SDL_Rect c = choppedBody_.GetRect();
            SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION,
                         "Loaded chopped body: %dx%d at (%d,%d) [offset=%d], visible=%d", c.w, c.h, c.x, c.y,
                         Off(kChoppedRoofX), car_->IsRoofChopped() ? 1 : 0);
        } else {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to load chopped body asset");
        }
    }

    if (model.rear_bumper_sprite >= 0 || model.front_bumper_sprite >= 0) {
        SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION, "Loading bumper overlays for car %d: rear=%d, front=%d",
                     model.model_index, model.rear_bumper_sprite, model.front_bumper_sprite);
        if (model.rear_bumper_sprite < 0) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Car has no rear bumper to strip");
        } else if (Bitmap* found = LoadCarSprite(model, model.rear_bumper_sprite, ramp)) {
            rearBumperPatch_ = *found;
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Loaded rear bumper overlay: %dx%d", found->GetRect().w,
                        found->GetRect().h);
        }
        if (model.front_bumper_sprite >= 0) {
            if (Bitmap* found = LoadCarSprite(model, model.front_bumper_sprite, ramp)) {
                frontBumperPatch_ = *found;
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Loaded front bumper overlay: %dx%d",
                            found->GetRect().w, found->GetRect().h);
            }
        }
        // Both flags come from one question that needs both bumpers stripped, so a car with a
        // single bumper off is drawn with both on.
        frontStripped_ = rearStripped_ = car_->AreBumpersStripped();
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Car bumpers stripped status on load: %s",
                    frontStripped_ ? "YES" : "NO");
        // The patches are applied to body_ itself, because Draw has no bumper layers of its own.
        if (frontStripped_ && model.front_bumper_sprite >= 0) {
            body_.ApplyBumperOverlay(&frontBumperPatch_, Off(kFrontBumperX), Off(kFrontBumperY));
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Applied front bumper overlay on load");
        }
        if (rearStripped_ && model.rear_bumper_sprite >= 0) {
            body_.ApplyBumperOverlay(&rearBumperPatch_, 0, Off(kRearBumperY));
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Applied rear bumper overlay on load");
        }
    }

    shadow_.SetSize(model.body_width, 4);
    shadow_.SetVisible(true);

    if (driver) {
        // A face picture of the driver's own goes before the game's one.
        if (!driver->custom_face_path.empty()) {
            driverFace_.LoadBitmap(driver->custom_face_path);
            driverFace_.SetVisible(true);
        } else if (Bitmap* face = LoadDriverFace(*driver)) {
            driverFace_ = *face;
            driverFace_.SetVisible(true);
        }
    }

    // One picture serves both wells; for DOS models it is loaded but kept hidden.
    if (Bitmap* well = LoadWheelWellPicture(model, ramp)) {
        rearWheelWell_ = *well;
        frontWheelWell_ = *well;
        rearWheelWell_.SetVisible(!model.dos);
        frontWheelWell_.SetVisible(!model.dos);
    }

    // Has to come before the layout below, which takes the wheel size from the loaded frames.
    LoadWheelAnimation(model, car_->GetTireClass(), wheels_);

    // Loaded whatever the engine is. Draw asks for a top engine each time, so an engine swap shows
    // or hides the scoop without a reload.
    if (Bitmap* scoop = LoadCarSprite(model, model.air_scoop_sprite, ramp)) {
        airScoop_ = *scoop;
        airScoop_.SetVisible(true);
    } else {
        airScoop_.SetVisible(false);
    }

    const CarSetDef& set = CarSetOfModel(model);
    const bool game2 = set.game == kGame2;
    const int gasPicture = game2 ? 123 : 308;
    const int gasDos = game2 ? DosIdForGame2Picture(123) : DosIdForGame1Picture(308);
    Bitmap* gas = nullptr;
    // The lookup gives a DOS id that lies 1000 above the picture number in the car set, hence the
    // subtraction. Otherwise the picture comes from the set's own game, and only if that game is
    // loaded.
    if (model.dos || (IsDosArt() && set.dos_format == 1))
        gas = LoadCarSetSprite(model, gasDos - 1000, ramp);
    else if (AssetManager* assets = Assets(); assets && assets->IsGameLoaded(set.game))
        gas = assets->GetPaintedAsset(assets->GetLibP(set.game), Asset{kAssetPlain, 1, gasPicture, set.game},
                                      ramp);
    if (gas) {
        gasOverlay_ = *gas;
        // The overlay starts hidden even though Draw calls it every time; it shows once something
        // makes it visible.
        gasOverlay_.SetVisible(false);
    }

    LoadDecal();

    // Chosen only after roofChopped_ is settled above, since MoveBody moves this bitmap alone.
    shownBody_ = roofChopped_ ? &choppedBody_ : &body_;
    UpdateLayout();
    Relayout();
}

void CarBitmap::LoadDecal() {
    // The picture is hidden first, and the branches below show either it or the sheet, so the two
    // are never visible together. The code picks the source: a custom file, a DOS decal for 8-15,
    // a DOS picture or sheet cell for 0-7, or nothing.
    decalPicture_.SetVisible(false);
    const CarModel& model = car_->GetModelRef();
    const int code = car_->GetDecal();
    AssetManager* assets = Assets();
    if (code == kCustomDecal) {
        // A saved game names the picture; only a regular file in the game folder's stickers
        // is ever opened, never another machine's path, a device or a pipe.
        const std::string& name = car_->GetCustomDecalPath();
        if (!name.empty()) {
            const std::filesystem::path path =
                assets ? ResolveStickerPath(assets->GetGameFolder(), name) : std::filesystem::path{};
            if (path.empty()) {
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                            "CarBitmap::Load - sticker %s is not a picture in the stickers folder, not shown",
                            name.c_str());
            } else if (const StickerHeader::Status status = ReadStickerHeader(path).status;
                       status != StickerHeader::kOk && status != StickerHeader::kDamaged) {
                // Decoded only once its header shows a PNG that fits a car; one whose header is
                // damaged goes to the loader, which tells of it as of any damaged picture.
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                            "CarBitmap::Load - sticker %s is not a PNG of at most %dx%d, not shown",
                            name.c_str(), kStickerMaxWidth, kStickerMaxHeight);
            } else {
                // Starting from a fresh bitmap means a failed load leaves no surface from an
                // earlier sticker, and the check after it then hides the layer.
                decalPicture_ = Bitmap();
                decalPicture_.LoadBitmap(path.string());
                decalPicture_.SetVisible(decalPicture_.HasSurface());
            }
        }
        decalSheet_.SetVisible(false);
        return;
    }
    if (code >= 8 && code <= 15) {
        if (Bitmap* found = assets ? assets->GetDosDecal(code - 8) : nullptr) {
            decalPicture_.LoadFromPicture(*found);
            decalPicture_.SetVisible(true);
            decalSheet_.SetVisible(false);
        }
        return;
    }
    const bool game1Set = CarSetOfModel(model).game == kGame1;
    // Taken for DOS models of a game 1 set and whenever game 1's DOS art is on. A DOS model reads
    // the picture from its own car set, any other from LIB2.
    if (code >= 0 && code <= 7 && ((model.dos && game1Set) || IsGame1DosArt())) {
        const int number = kDosStickerPictures[static_cast<std::size_t>(code)];
        Bitmap* found = model.dos ? LoadCarSetSprite(model, number, {})
                                  : (assets ? assets->GetDosLib2Picture(number, {}, false) : nullptr);
        if (found) {
            decalPicture_.LoadFromPicture(*found);
            decalPicture_.SetVisible(true);
            decalSheet_.SetVisible(false);
        }
        return;
    }
    if (code == kNoDecal) {
        decalSheet_.SetVisible(false);
        return;
    }
    // The cast gives null both for a missing sheet and for a bitmap that is not animated;
    // decalSheet_ then keeps what it had.
    if (auto* sheet = dynamic_cast<AnimatedBitmap*>(assets ? assets->GetCarDecals() : nullptr)) {
        decalSheet_ = *sheet;
        decalSheet_.SetVisible(true);
    }
    // The sheet has four decals to a line, so code 6 selects cell (1, 2). Codes left over here,
    // such as 16 or negative ones, show nothing.
    if (code >= 0 && code <= 7)
        decalSheet_.SelectCell(code / 4, code % 4);
    else
        decalSheet_.SetVisible(false);
}

void CarBitmap::SetPosition(int x, int y) {
    body_.SetPosition(x, y);
    // The chopped body keeps its offset whether shown or not, so both bodies stay in step.
    choppedBody_.SetPosition(x + Off(kChoppedRoofX), y);
    Relayout();
}

// Moves only the shown body and calls UpdateLayout instead of Relayout, so the driver, decal, air
// scoop and wheel wells stay where they are.
void CarBitmap::MoveBody(int x, int y) {
    if (!shownBody_)
        return;
    shownBody_->SetPosition(x, y);
    UpdateLayout();
}

void CarBitmap::Relayout() {
    const SDL_Rect b = body_.GetRect();
    driverFace_.SetPosition(b.x + Off(kDriverX) + driverDx_, b.y + GetDriverFaceY() + driverDy_);
    decalSheet_.SetPosition(b.x + Off(kDecalX), b.y + Off(kDecalY));
    decalPicture_.SetPosition(b.x + Off(kDecalX), b.y + Off(kDecalY));
    airScoop_.SetPosition(b.x + Off(kAirScoopX), b.y + Off(kAirScoopY));
    gasOverlay_.SetPosition(b.x + Off(kGasOverlayX), b.y + Off(kGasOverlayY));
    rearWheelWell_.SetPosition(b.x + Off(kRearTireX), b.y + Off(kTiresY));
    frontWheelWell_.SetPosition(b.x + Off(kFrontTireX), b.y + Off(kTiresY));
    UpdateLayout();
}

void CarBitmap::UpdateLayout() {
    const SDL_Rect b = body_.GetRect();
    // The extra offset moves the wheels and the plain shadow, while the wheel wells stay with the
    // body.
    const int wheelY = b.y + Off(kTiresY) + wheelYOffset_;
    const bool framed = wheels_.HasFrames();
    // Without loaded frames the wheels are taken as 31 x 31, so the shadow still has a sensible
    // place.
    const int w = framed ? wheels_.GetFrameWidth() : 31;
    const int h = framed ? wheels_.GetFrameHeight() : 31;
    rearWheelRect_ = {b.x + Off(kRearTireX), wheelY, w, h};
    frontWheelRect_ = {b.x + Off(kFrontTireX), wheelY, w, h};
    // The shadow starts three rows above the wheels' lower edge: wheels at y 100 and 31 high end
    // at 131, and the shadow starts at 128.
    shadow_.SetPosition(b.x, wheelY + h - 3);
    // The DOS shadow follows the body picture instead of the wheels and replaces the position just
    // set. It starts at the first column that is not clear, six rows above the picture's bottom,
    // so the wheel offset has no effect on it.
    if (game1DosShadow_) {
        const SDL_Surface* s = std::as_const(body_).GetSurface();
        const int height = s ? s->h : b.h;
        shadow_.SetPosition(b.x + FirstOpaqueColumn(s), b.y + height - 6);
    }
    gasOverlay_.SetPosition(b.x + Off(kGasOverlayX), b.y + Off(kGasOverlayY));
}

void CarBitmap::SetYOffset(int offset) {
    wheelYOffset_ = offset;
    UpdateLayout();
}

// The shifts add up: two calls with dx 1 move the face by 2. They survive later layouts because
// Relayout adds the totals again.
void CarBitmap::MoveDriverFace(int dx, int dy) {
    driverDx_ += dx;
    driverDy_ += dy;
    Relayout();
}

int CarBitmap::GetDriverFaceY() const {
    const SDL_Surface* face = driverFace_.GetSurface();
    // Starts with the face's lower edge at the driver offset, then only moves down.
    int result = Off(kDriverY) - (face ? face->h : 0);
    const SDL_Surface* body = body_.GetSurface();
    if (!face || !body)
        return result;
    for (int c = 0; c < face->w; ++c) {
        const int b = Off(kDriverX) + c;
        if (b < 0 || b >= body->w)
            continue;
        // In each column the face's top must not stand above the car's outline. With an offset of
        // 20 and a face 12 high the start is 8; a column where the face begins at row 2 and the
        // body at row 13 pushes it to 11. The largest push wins. Columns beside the body or empty
        // in the face are left out.
        const int top = FirstOpaqueRow(face, c);
        if (top < face->h)
            result = std::max(result, FirstOpaqueRow(body, b) - top);
    }
    return result;
}

std::pair<int, int> CarBitmap::GetDriverFaceOffset() const {
    return {Off(kDriverX) + driverDx_, GetDriverFaceY() + driverDy_};
}

void CarBitmap::SetWheelFrame(int step) {
    // Each frame lasts two steps: 6 and 7 both show frame 3.
    wheels_.SetFrame(step >> 1);
}

void CarBitmap::DrawSpinningWheels(int x, int y, bool moving, bool backwards) {
    const int n = wheels_.GetFrameCount();
    if (n <= 0)
        return;
    if (moving) {
        const std::uint64_t now = GetGameTicks();
        // At most one step per call however much time has passed, so a long pause does not make
        // the wheels jump.
        if (now > lastWheelStep_ + kWheelStepMs) {
            // Adding n before the remainder keeps a backward step from going negative: with 4
            // frames, 0 goes to 3.
            wheelFrame_ = backwards ? (wheelFrame_ - 1 + n) % n : (wheelFrame_ + 1) % n;
            lastWheelStep_ = now;
        }
        wheels_.SetFrame(wheelFrame_);
    } else {
        // A standing car shows frame 0, but wheelFrame_ is kept, so rolling resumes from the frame
        // where it stopped.
        wheels_.SetFrame(0);
    }
    wheels_.DrawAt(x, y);
}

void CarBitmap::ResetWheelFrame() {
    wheels_.SetFrame(0);
}

void CarBitmap::ReloadWheels(int tireClass) {
    if (!car_)
        return;
    LoadWheelAnimation(car_->GetModelRef(), tireClass, wheels_);
    // Another tire class can bring frames of another size, which moves the shadow and changes the
    // wheel rectangles.
    UpdateLayout();
}

// This switches the wheel wells; the wheels themselves are drawn according to drawWheels_.
void CarBitmap::SetWheelsVisible(bool visible) {
    rearWheelWell_.SetVisible(visible);
    frontWheelWell_.SetVisible(visible);
}

// Lasts until the next layout, which works the shadow's position out afresh.
void CarBitmap::OffsetShadowY(int n) {
    const SDL_Rect r = shadow_.GetRect();
    shadow_.SetPosition(r.x, r.y + n);
}

void CarBitmap::SetGame1DosArt() {
    game1DosShadow_ = IsGame1DosArt();
    UpdateLayout();
}

// Goes from back to front: the driver, wells and wheels come before the body so that it covers
// what lies inside the car, and the decal goes on last.
void CarBitmap::Draw() {
    driverFace_.Draw();
    if (shadow_.IsVisible())
        DrawShadow();
    // The rear well's flag stands for both, since Load and SetWheelsVisible set the two alike.
    if (rearWheelWell_.IsVisible()) {
        rearWheelWell_.Draw();
        frontWheelWell_.Draw();
    }
    if (drawWheels_) {
        wheels_.DrawAt(frontWheelRect_.x, frontWheelRect_.y);
        wheels_.DrawAt(rearWheelRect_.x, rearWheelRect_.y);
    }
    body_.Draw();
    if (roofChopped_ && choppedBody_.IsVisible())
        choppedBody_.Draw();
    gasOverlay_.Draw();
    if (airScoop_.IsVisible() && car_ && car_->HasTopEngine())
        airScoop_.Draw();
    DrawDecal();
}

void CarBitmap::DrawShadow() {
    if (game1DosShadow_) {
        AssetManager* assets = Assets();
        if (Bitmap* picture = assets ? assets->GetDosLib2Picture(kDosShadowPicture, {}, false) : nullptr) {
            // The DOS picture is drawn at its own size and takes only its position from shadow_.
            // When it cannot be found the plain shadow is drawn.
            const SDL_Rect src = picture->GetSurfaceRect();
            const SDL_Rect at = shadow_.GetRect();
            picture->DrawRegion(src, SDL_Rect{at.x, at.y, src.w, src.h});
            return;
        }
    }
    shadow_.Draw();
}

void CarBitmap::DrawDecal() {
    if (!stripeActive_) {
        decalSheet_.Draw();
        decalPicture_.Draw();
        return;
    }
    const SDL_Rect b = body_.GetRect();
    const int x = b.x + Off(kDecalX);
    const int y = b.y + Off(kDecalY);
    int w = 0;
    int h = 0;
    // The size comes from whichever decal layer is visible. With neither, there is nothing to
    // uncover and the stripe is not drawn.
    if (decalSheet_.IsVisible()) {
        w = decalSheet_.GetRect().w;
        h = decalSheet_.GetRect().h;
    } else if (decalPicture_.IsVisible()) {
        w = decalPicture_.GetRect().w;
        h = decalPicture_.GetRect().h;
    }
    if (w <= 0 || h <= 0)
        return;
    // A decal 40 wide at progress 0.25 shows its left 10 columns, with the stripe starting at x +
    // 10.
    const int shown = std::min(w, static_cast<int>(stripeProgress_ * static_cast<float>(w)));
    if (shown > 0) {
        if (decalSheet_.IsVisible()) {
            // The cut starts at the selected cell's corner; starting at 0, 0 would uncover the
            // sheet's first decal instead.
            const SDL_Rect frame = decalSheet_.GetCurrentFrameRect();
            decalSheet_.DrawRegion(SDL_Rect{frame.x, frame.y, shown, frame.h}, SDL_Rect{x, y, shown, h});
        } else {
            decalPicture_.DrawRegion(SDL_Rect{0, 0, shown, h}, SDL_Rect{x, y, shown, h});
        }
    }
    if (shown < w) {
        stripe_.SetPosition(x + shown, y);
        stripe_.Draw();
    }
}

void CarBitmap::StartStripeEffect() {
    const Palette12 ramp = GetPaintRamp(paint_);
    // The colours below use entries 0 and 8, so the ramp needs at least nine. With a shorter one
    // the effect does not start and the decal is drawn whole at once.
    if (ramp.size() <= 8)
        return;
    SDL_Surface* surface = SDL_CreateRGBSurface(0, kStripeWidth, kStripeHeight, 32, 0x00FF0000, 0x0000FF00,
                                                0x000000FF, 0xFF000000);
    if (!surface)
        return;
    // One colour per column: greys in the middle, with paint from the car's own ramp at both edges
    // and in the fourth column, so the stripe suits each car.
    const Uint32 columns[kStripeWidth] = {
        MapRgb12(surface->format, ramp[8]), SDL_MapRGBA(surface->format, 166, 178, 176, 255),
        SDL_MapRGBA(surface->format, 144, 144, 145, 255), MapRgb12(surface->format, ramp[0]),
        MapRgb12(surface->format, ramp[8])};
    for (int c = 0; c < kStripeWidth; ++c) {
        SDL_Rect column{c, 0, 1, kStripeHeight};
        SDL_FillRect(surface, &column, columns[c]);
    }
    stripe_.LoadFromSurface(surface);
    SDL_FreeSurface(surface);
    stripe_.SetSize(kStripeWidth, kStripeHeight);
    stripe_.SetVisible(true);
    // Set only once the stripe picture is ready, so the early returns above leave the decal drawn
    // as usual.
    stripeActive_ = true;
    stripeProgress_ = 0.0f;
}

void CarBitmap::UpdateStripeEffect(double seconds) {
    if (!stripeActive_)
        return;
    // Progress is a fraction of half a second: 0.1 seconds adds 0.2, so five such calls finish it.
    // DrawDecal then goes back to the whole decal.
    stripeProgress_ += static_cast<float>(seconds / kStripeSeconds);
    if (stripeProgress_ >= 1.0f) {
        stripeActive_ = false;
        stripeProgress_ = 0.0f;
    }
}
