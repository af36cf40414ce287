/*
 * Runs a gas station for two games, each in two art styles, with clickable zones, a car that
 * drives in and out, and overlays that hide parts of the car. Init picks a set-up routine that
 * cuts the overlays from the background picture, and Draw moves the car, places the zones around
 * it and runs the pumping. The pump handles are painted into the background itself, so a change to
 * one also means rebuilding the overlays. OnSceneExit puts the pump, the payment and the car back
 * to their starting state for the next visit.
 */
#include "scenes/GasStation.h"

#include "app/PlayClock.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/CarIdle.h"
#include "data/DosArtMode.h"
#include "data/GameTexts.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/CarCatalog.h"
#include "game/PaintRamps.h"
#include "game/State.h"
#include "gfx/AnimatedBitmap.h"
#include "gfx/Bitmap.h"
#include "gfx/DosColors.h"
#include "gfx/Renderer.h"
#include "scene/SceneLayout.h"
#include "scenes/SceneSurfaces.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// The gas cap and the two windows have empty rectangles because they belong to the car;
// UpdateCarAnimation places them once a car picture exists. The ids must match those used in
// BindZoneActions.
constexpr const char* kGame1Layout = R"([[zones]]
id = "pump"
text = "The pump"
rect = [40, 105, 42, 73]
[[zones]]
id = "rag"
text = "A rag"
rect = [95, 176, 22, 14]
[[zones]]
id = "attendant"
text = "Rir"
rect = [200, 90, 47, 47]
[[zones]]
id = "gas_cap"
text = "A gas cap"
rect = [0, 0, 0, 0]
[[zones]]
id = "car_window_rear"
text = "A rear window"
rect = [0, 0, 0, 0]
[[zones]]
id = "car_window_front"
text = "A front window"
rect = [0, 0, 0, 0]
)";

// The left pump is the premium one, the right the regular one.
constexpr const char* kGame2Layout = R"([[zones]]
id = "pump"
text = "The pump"
rect = [52, 124, 12, 34]
[[zones]]
id = "pump_regular"
text = "The pump"
rect = [177, 124, 9, 34]
[[zones]]
id = "dead_left"
text = "The pump"
rect = [10, 124, 10, 34]
[[zones]]
id = "dead_right"
text = "The pump"
rect = [222, 124, 8, 34]
[[zones]]
id = "premium_sign"
text = "High octane gasoline"
rect = [21, 124, 30, 62]
[[zones]]
id = "regular_sign"
text = "Regular gasoline"
rect = [187, 124, 34, 62]
[[zones]]
id = "back_to_garage"
text = "Back to the garage"
rect = [252, 112, 67, 68]
[[zones]]
id = "rag"
text = "A rag"
rect = [0, 0, 0, 0]
[[zones]]
id = "gas_cap"
text = "A gas cap"
rect = [0, 0, 0, 0]
[[zones]]
id = "car_window_rear"
text = "A rear window"
rect = [0, 0, 0, 0]
[[zones]]
id = "car_window_front"
text = "A front window"
rect = [0, 0, 0, 0]
)";

constexpr int kGreetingText = 68;

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

// Without an asset manager the answer is no, so the code falls back to game 1.
bool GameIs2() {
    const AssetManager* assets = Assets();
    return assets && assets->GetGame() == kGame2;
}

Asset GasStationBackgroundAsset() {
    return GameIs2() ? Asset{kAssetPlain, 1, 142, 1} : Asset{kAssetPlain, 1, 340, 0};
}

// Takes the pointer by reference and clears it, so freeing the same member twice does no harm. SDL
// accepts null here.
void FreeSurface(SDL_Surface*& surface) {
    SDL_FreeSurface(surface);
    surface = nullptr;
}

// A rectangle may touch the right and bottom edges but not pass them. One at y 175 with height 15
// needs a surface at least 190 high; a null surface contains nothing.
bool Inside(const SDL_Surface* s, const SDL_Rect& r) {
    return s && r.x >= 0 && r.y >= 0 && r.x + r.w <= s->w && r.y + r.h <= s->h;
}

// Copies with blending off on the source, so its pixels arrive as they are.
void CopyPixels(SDL_Surface* source, const SDL_Rect* from, SDL_Surface* target, SDL_Rect to) {
    if (!source || !target)
        return;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    // The source's own blend mode is put back afterwards, because other drawing may use the same
    // surface.
    SDL_GetSurfaceBlendMode(source, &mode);
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_Rect src = from ? *from : SDL_Rect{0, 0, source->w, source->h};
    SDL_BlitSurface(source, &src, target, &to);
    SDL_SetSurfaceBlendMode(source, mode);
}

// Pastes `picture` over `target` at (x, y), its clear pixels leaving the target as it was.
void Paste(SDL_Surface* picture, SDL_Surface* target, int x, int y) {
    if (!picture || !target)
        return;
    SDL_Rect to{x, y, picture->w, picture->h};
    SDL_BlitSurface(picture, nullptr, target, &to);
}

// The caller owns the converted copy and must free it. A picture smaller than the wanted area
// gives null, so the masking code doesn't read past its edges.
SDL_Surface* MaskSurface(Bitmap* picture, int w, int h) {
    if (!picture || !picture->GetSurface() || picture->GetSurface()->w < w || picture->GetSurface()->h < h)
        return nullptr;
    return SDL_ConvertSurfaceFormat(picture->GetSurface(), SDL_PIXELFORMAT_ARGB8888, 0);
}

// Pump handle areas of game 2, by pump.
SDL_Rect PumpAreaRect(int pump) {
    // These rectangles must match the places where SetUpGame2 paints the handles. In DOS art the
    // left handle is 8 px wide and the right one 16; in the other art both are 16.
    if (IsGame2DosArt())
        return {pump == 0 ? 56 : 176, 123, pump == 0 ? 8 : 16, 58};
    return {pump == 0 ? 56 : 176, 128, 16, 60};
}

} // namespace

const char* GasStationLayoutText(int game) {
    return game == 2 ? kGame2Layout : kGame1Layout;
}

// Coordinates are relative to the 320x80 region, so x must be below 320 and y below 80. The mask
// counts only in certain columns: (100, 70) lies in the second area and reads entry 100 + 320 x 70
// = 22500. A mask of any other length than 25600 puts nothing in front of the car.
bool IsInFrontOfCarGame1Dos(const std::vector<bool>& mask, int x, int y) {
    const bool region = x <= 79 || (x > 87 && x <= 135 && y > 64);
    return region && mask.size() == 25600 && mask[static_cast<std::size_t>(x + 320 * y)];
}

// Two column ranges and everything below y 180 are in front at any height. The other columns are
// the four handle strips, which count only from y 123, where SetUpGame2 paints them. So (60, 130)
// is in front, while (60, 100) is behind.
bool IsInFrontOfCarGame2Dos(int x, int y) {
    if ((x > 15 && x <= 55) || (x > 191 && x <= 223) || y > 180)
        return true;
    if (y <= 122)
        return false;
    return (x >= 8 && x < 16) || (x >= 56 && x < 64) || (x >= 176 && x < 192) || (x >= 224 && x < 232);
}

GasStation::GasStation() : CarScene(GasStationBackgroundAsset(), 1) {
    zones_ = SceneLayout::Load(GasStationLayoutText(GameIs2() ? 2 : 1));
    // Actions are attached to zones that already exist, so the layout has to be loaded first.
    BindZoneActions();
    // The car waits a full screen width to the left until it drives in.
    carX_ = -320;
    if (const Car* car = GetState().GetCurrentCar())
        carY_ = CarIdleY(SCENE_GAS_STATION, car->GetModelRef().body_height, GameIs2() ? kGame2 : kGame1);
    bubbles_.push_back(std::make_unique<Bubble>(GetGameText(kGreetingText), 0, true));
    // The vector owns the bubbles and these are plain pointers to them. They stay good when the
    // vector grows, since only the owning pointers move.
    greeting_ = bubbles_.back().get();
    bubbles_.push_back(std::make_unique<Bubble>("", 1, false));
    message_ = bubbles_.back().get();
    message_->SetVisible(false);
}

GasStation::~GasStation() {
    FreeSurface(foreground_);
    FreeSurface(hoseForeground_);
    FreeSurface(roadStrip_);
    for (int p = 0; p < 2; ++p) {
        FreeSurface(pumpHung_[p]);
        FreeSurface(pumpTakenArea_[p]);
    }
    carBitmap_.reset();
}

bool GasStation::IsGame2() const {
    return GameIs2();
}

Bitmap* GasStation::Background() const {
    return dynamic_cast<Bitmap*>(background_);
}

bool GasStation::Ready() const {
    return IsReady() && !exiting_;
}

void GasStation::BindZoneActions() {
    const AssetManager* assets = Assets();
    // The art style is read once and captured by value, so the numbers passed to SelectPump stay
    // those of the style in use when the scene was built.
    const bool dosRules = assets && assets->UsesDosArt();
    auto bind = [this](const char* id, std::function<void()> action) {
        // Ids that the loaded layout doesn't have are skipped, so one list of actions can serve
        // layouts with different zones.
        if (Zone* zone = FindZone(id))
            zone->onClick = std::move(action);
    };
    if (IsGame2()) {
        bind("dead_left", [this] { OnDeadStrip(); });
        bind("dead_right", [this] { OnDeadStrip(); });
        bind("premium_sign", [this] { OnPumpSign(); });
        bind("regular_sign", [this] { OnPumpSign(); });
        bind("pump", [this, dosRules] { SelectPump(0, dosRules ? 20 : 40); });
        bind("pump_regular", [this, dosRules] { SelectPump(1, dosRules ? 15 : 30); });
        bind("back_to_garage", [this] { OnBackToGarage(); });
    } else {
        bind("pump", [this] { LiftHose(); });
    }
    bind("gas_cap", [this] { OnGasCap(); });
    bind("rag", [this] { OnRag(); });
    bind("car_window_rear", [this] { OnWindow("car_window_rear"); });
    bind("car_window_front", [this] { OnWindow("car_window_front"); });
    if (FindZone("attendant"))
        bind("attendant", [this] { OnAttendant(); });
}

// Prepares the overlays for the game and art in use. Without an asset manager none of the set-up
// routines may run, since they use it without a test.
void GasStation::Init(bool debug) {
    CarScene::Init(debug);
    AssetManager* assets = Assets();
    SetAudioManager(assets ? assets->GetAudio() : nullptr);
    if (assets) {
        if (IsGame2())
            SetUpGame2();
        else if (IsGame1DosArt())
            SetUpGame1Dos();
        else
            SetUpGame1Amiga();
    }
    if (hud_)
        hud_->SetVisible(true);
    // Starts the clock here, so the first Draw measures its step from this moment and not from
    // zero.
    previousSeconds_ = static_cast<double>(GetGameTicks()) / 1000.0;
}

void GasStation::SetUpGame2() {
    AssetManager* assets = Assets();
    const bool dos = IsGame2DosArt();
    Bitmap* sheet = nullptr;
    if (dos) {
        if (Bitmap* picture = assets->GetDosLib2Picture(150, Palette12{}, false))
            attendant_ = std::make_unique<AnimatedBitmap>(*picture, SDL_Rect{192, 89, 24, 20});
        if (attendant_) {
            attendant_->SetFrameGrid(24, 20, 6, 1);
            attendant_->SetFrameDuration(0.2197802f);
        }
        sheet = assets->GetDosLib2Picture(0, Palette12{}, false);
    } else {
        if (Bitmap* picture = assets->GetAsset(Asset{kAssetAnimated, 1, 141, 1}))
            attendant_ = std::make_unique<AnimatedBitmap>(*picture, SDL_Rect{160, 108, 32, 32});
        if (attendant_) {
            attendant_->SetFrameGrid(32, 32, 7, 1);
            attendant_->SetFrameDuration(0.2f);
        }
        sheet = assets->GetAsset(Asset{kAssetPlain, 1, 151, 1});
    }
    if (attendant_) {
        // The attendant stands still on frame 0 and plays through once when started.
        attendant_->SetLooping(false);
        attendant_->SetFrame(0);
        attendant_->SetVisible(true);
    }

    Bitmap* background = Background();
    SDL_Surface* picture = background ? background->GetSurface() : nullptr;
    // The order matters: the bare pump areas are cut first, then the handles are painted into the
    // background, then the same areas are cut again with the handles on. Cutting both on the same
    // side of the painting would make the taken and the hung picture look alike.
    for (int p = 0; p < 2; ++p)
        pumpTakenArea_[p] = CutPumpArea(p);
    if (picture && sheet && sheet->GetSurface()) {
        SDL_Surface* handles = sheet->GetSurface();
        if (dos) {
            // Each index describes one handle: number 2 is copied from x 24 to 39 of the sheet to
            // x 176 to 191 of the background. Numbers 1 and 2 are the pumps that can be taken; the
            // outer two stay as painted here.
            constexpr int kDest[4] = {8, 56, 176, 224};
            constexpr int kWidth[4] = {8, 8, 16, 8};
            constexpr int kSource[4] = {0, 8, 24, 40};
            for (int i = 0; i < 4; ++i) {
                SDL_Rect from{kSource[i], 0, kWidth[i], 58};
                SDL_Rect to{kDest[i], 123, kWidth[i], 58};
                SDL_BlitSurface(handles, &from, picture, &to);
            }
        } else {
            for (int p = 0; p < 2; ++p) {
                SDL_Rect from{16 * p, 0, 16, 60};
                SDL_Rect to{p == 0 ? 56 : 176, 128, 16, 60};
                SDL_BlitSurface(handles, &from, picture, &to);
            }
        }
    }
    for (int p = 0; p < 2; ++p) {
        pumpHung_[p] = CutPumpArea(p);
        pumpTaken_[p] = false;
    }
    // The painting above changed only the surface, so the texture must be brought up to date
    // before the background is drawn.
    if (background)
        background->UpdateTexture();
    if (!dos)
        maskPicture_ = assets->GetAsset(Asset{kAssetOpaque, 1, 143, 1});
    // Comes last because the overlays copy pixels from the background and have to include the
    // handles.
    RebuildVl2Overlays();
}

// Builds one overlay from the background's rows 90 to 169, keeping the pixels that
// IsInFrontOfCarGame1Dos picks. It is drawn over the car at the same place, so the car seems to
// pass behind them.
void GasStation::SetUpGame1Dos() {
    AssetManager* assets = Assets();
    pumpIdle_ = assets->GetMaskedLib2Picture(224, 226);
    pumpInUse_ = assets->GetMaskedLib2Picture(97, 98);
    attendantSheet_ = assets->GetDosLib2Picture(233, Palette12{}, false);
    Bitmap* background = Background();
    foregroundRect_ = {0, 90, 320, 80};
    foreground_ = NewSurface(320, 80);
    if (background && foreground_ && Inside(background->GetSurface(), foregroundRect_)) {
        const std::vector<bool> mask = assets->GetLib2Mask(96);
        background->CopyRegionWithMask([&mask](int x, int y) { return IsInFrontOfCarGame1Dos(mask, x, y); },
                                       foreground_, 0, 90, 320, 80);
    }
    // The surface has new contents, so the texture made from it has to be renewed.
    foregroundTexture_.Renew();
}

// Builds the masked overlay, a road strip for the bottom of the car and a second overlay with the
// hose on the pump. The mask is a picture of its own here, and the converted copy is freed as soon
// as it has been used.
void GasStation::SetUpGame1Amiga() {
    AssetManager* assets = Assets();
    Bitmap* background = Background();
    foregroundRect_ = {0, 107, 312, 69};
    foreground_ = NewSurface(312, 69);
    if (Bitmap* cut = assets->GetAsset(Asset{kAssetOpaque, 1, 341, 0})) {
        cut->SetPosition(0, 107);
        SDL_Surface* mask = MaskSurface(cut, 312, 69);
        if (background && mask && foreground_ && Inside(background->GetSurface(), foregroundRect_))
            background->CreateMask(mask, foreground_, 0, 107, 312, 69);
        SDL_FreeSurface(mask);
    }
    foregroundTexture_.Renew();

    // The strip is cut from rows 175 to 189 of the background, starting one row above the end of
    // the masked overlay, so no gap opens between the two.
    roadSource_ = {0, 175, 320, 15};
    roadTarget_ = {0, 0, 320, 15};
    roadStrip_ = NewSurface(320, 15);
    if (roadStrip_) {
        if (background && Inside(background->GetSurface(), roadSource_))
            CopyPixels(background->GetSurface(), &roadSource_, roadStrip_, roadTarget_);
        roadStripTexture_.Renew();
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Created road mask: src={%d,%d,%d,%d} dst={%d,%d,%d,%d}",
                    roadSource_.x, roadSource_.y, roadSource_.w, roadSource_.h, roadTarget_.x, roadTarget_.y,
                    roadTarget_.w, roadTarget_.h);
    } else {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to create road mask surface");
    }

    hose_ = assets->GetAsset(Asset{kAssetPlain, 1, 338, 0});
    if (hose_)
        hose_->SetPosition(56, 114);
    hoseVisible_ = false;
    hoseOnPump_ = assets->GetAsset(Asset{kAssetPlain, 1, 339, 0});
    if (foreground_) {
        // The copy is made after the mask has filled the overlay, as it needs the same pixels plus
        // the hose. The overlay starts at screen row 107, so pasting at row 7 puts the picture at
        // y 114, level with hose_.
        hoseForeground_ = SDL_DuplicateSurface(foreground_);
        if (hoseForeground_ && hoseOnPump_)
            Paste(hoseOnPump_->GetSurface(), hoseForeground_, 56, 7);
        hoseForegroundTexture_.Renew();
    }
    if (Bitmap* picture = assets->GetAsset(Asset{kAssetAnimated, 1, 337, 0})) {
        attendant_ = std::make_unique<AnimatedBitmap>(*picture, SDL_Rect{200, 90, 47, 47});
        attendant_->SetFrameGrid(47, 47, 4, 1);
        attendant_->SetFrameDuration(0.5f);
        attendant_->SetLooping(false);
        attendant_->SetFrame(0);
        attendant_->SetVisible(true);
    }
}

// Returns a new surface that the caller must free, or null when the background is absent or too
// small. It shows the area as it is at the time of the call, which SetUpGame2 uses to get two
// different pictures.
SDL_Surface* GasStation::CutPumpArea(int pump) {
    Bitmap* background = Background();
    const SDL_Rect area = PumpAreaRect(pump);
    if (!background || !Inside(background->GetSurface(), area))
        return nullptr;
    SDL_Surface* surface = NewSurface(area.w, area.h);
    CopyPixels(background->GetSurface(), &area, surface, SDL_Rect{0, 0, area.w, area.h});
    return surface;
}

// Swaps the picture of one pump in the background between handle hung and handle taken. A pump
// number outside 0 and 1 is ignored, which lets OnSceneExit pass -1 when no pump was chosen.
void GasStation::SetPumpPicture(int pump, bool taken) {
    if (pump < 0 || pump > 1 || pumpTaken_[pump] == taken)
        return;
    SDL_Surface* saved = taken ? pumpTakenArea_[pump] : pumpHung_[pump];
    Bitmap* background = Background();
    if (!saved || !background || !background->GetSurface())
        return;
    // The flag changes only once the copy is certain to be possible, so it keeps matching what the
    // background shows.
    pumpTaken_[pump] = taken;
    CopyPixels(saved, nullptr, background->GetSurface(), PumpAreaRect(pump));
    background->UpdateTexture();
    // The overlay holds its own copy of the pump's pixels and would go on showing the old handle
    // over the car.
    RebuildVl2Overlays();
}

// Cuts game 2's overlays anew from the present background, freeing the old surfaces first. DOS art
// needs only one, which reaches down to row 189; the other art uses a masked overlay and a
// separate road strip.
void GasStation::RebuildVl2Overlays() {
    if (!IsGame2())
        return;
    Bitmap* background = Background();
    SDL_Surface* picture = background ? background->GetSurface() : nullptr;
    FreeSurface(foreground_);
    if (IsGame2DosArt()) {
        foregroundRect_ = {0, 0, 320, 190};
        foreground_ = NewSurface(320, 190);
        // Inside is false for a null picture, so the background pointer is certain to be set when
        // it is used.
        if (foreground_ && Inside(picture, foregroundRect_))
            background->CopyRegionWithMask([](int x, int y) { return IsInFrontOfCarGame2Dos(x, y); },
                                           foreground_, 0, 0, 320, 190);
        foregroundTexture_.Renew();
        return;
    }
    foregroundRect_ = {0, 94, 240, 87};
    foreground_ = NewSurface(240, 87);
    if (SDL_Surface* mask = MaskSurface(maskPicture_, 240, 87)) {
        if (foreground_ && Inside(picture, foregroundRect_))
            background->CreateMask(mask, foreground_, 0, 94, 240, 87);
        SDL_FreeSurface(mask);
    }
    foregroundTexture_.Renew();
    // The strip starts at row 180 and the masked overlay ends with that same row, so they overlap
    // by one.
    roadSource_ = {0, 180, 320, 10};
    roadTarget_ = {0, 0, 320, 10};
    FreeSurface(roadStrip_);
    roadStrip_ = NewSurface(320, 10);
    if (roadStrip_ && Inside(picture, roadSource_))
        CopyPixels(picture, &roadSource_, roadStrip_, roadTarget_);
    roadStripTexture_.Renew();
}

std::pair<int, int> GasStation::GetIdlePosition() {
    const Car* car = GetState().GetCurrentCar();
    if (!car)
        return {0, 0};
    const CarModel& model = car->GetModelRef();
    return {CarIdleX(SCENE_GAS_STATION, model.body_width),
            CarIdleY(SCENE_GAS_STATION, model.body_height, IsGame2() ? kGame2 : kGame1)};
}

// The filler is painted to suit one car and is made together with its picture, so the two are
// dropped together.
void GasStation::ReleaseCarBitmap() {
    CarScene::ReleaseCarBitmap();
    filler_.reset();
}

// Returns the picture of the current car, building it on first use. A picture that belongs to
// another car is released first, and without a current car the result is null.
CarBitmap* GasStation::MakeCarPicture() {
    State& state = GetState();
    const std::shared_ptr<Car>& car = state.GetCurrentCarShared();
    if (carBitmap_ && carBitmap_->GetCar() != car.get())
        ReleaseCarBitmap();
    if (!carBitmap_ && car) {
        carBitmap_ = std::make_unique<CarBitmap>(car, nullptr, car->GetColor());
        const bool game1Dos = IsGame1DosArt();
        carBitmap_->SetShadowVisible(game1Dos);
        if (game1Dos)
            carBitmap_->SetGame1DosArt();
        AssetManager* assets = Assets();
        Bitmap* filler = nullptr;
        if (assets && IsDosArt()) {
            filler = assets->GetDosLib2Picture(IsGame2() ? 110 : 137, Palette12{}, false);
        } else if (assets) {
            const Asset request = IsGame2() ? Asset{kAssetPlain, 1, 122, 1} : Asset{kAssetPlain, 1, 307, 0};
            // Outside DOS art the filler is coloured with the paint ramp of the car's colour. The
            // DOS picture is used as it is.
            filler = assets->GetPaintedAsset(assets->GetLibP(IsGame2() ? kGame2 : kGame1), request,
                                             GetPaintRamp(car->GetColor()));
        }
        // The scene keeps its own 24x12 bitmap, so there is a filler to position and show even
        // when no picture was found. It stays hidden until something shows it.
        filler_ = std::make_unique<Bitmap>(24, 12, 32);
        if (filler)
            filler_->CopyFrom(filler);
        filler_->SetSize(24, 12);
        filler_->SetVisible(false);
    }
    return carBitmap_.get();
}

void GasStation::StartAnimateCar(std::shared_ptr<Car> car, const Opponent* driver, int kind) {
    State& state = GetState();
    // A car already on screen blocks a new start, so the old picture must be released before the
    // next drive-in, as OnSceneExit does.
    if ((animatingCar && carBitmap_) || !state.GetCurrentCar() || carBitmap_)
        return;
    if (!MakeCarPicture())
        return;
    readyForCar_ = true;
    CarScene::StartAnimateCar(car ? std::move(car) : state.GetCurrentCarShared(), driver, kind);
}

void GasStation::UpdateCarAnimation(double seconds) {
    if (IsGame2()) {
        AssetManager* assets = Assets();
        // The pump zones are set on each update, so a change of the setting takes effect at once.
        // The larger boxes join pump and sign: on the left, x 21 to 64 covers the sign from 21 to
        // 50 and the pump from 52 to 63.
        if (assets && assets->BetterClickboxes()) {
            SetZoneRect("pump", 21, 124, 44, 62);
            SetZoneText("pump", "High octane gasoline");
            SetZoneRect("pump_regular", 177, 124, 45, 62);
            SetZoneText("pump_regular", "Regular gasoline");
        } else {
            SetZoneRect("pump", 52, 124, 12, 34);
            SetZoneText("pump", "The pump");
            SetZoneRect("pump_regular", 177, 124, 9, 34);
            SetZoneText("pump_regular", "The pump");
        }
    }
    // The base class goes first because it moves the car, and the positions below are worked out
    // from carX_ and carY_.
    CarScene::UpdateCarAnimation(seconds);
    const Car* car = GetState().GetCurrentCar();
    if (!carBitmap_ || !car)
        return;
    const CarMetadata_t meta = GetCarMetadata(GetState().GetCarCatalog(), car->GetModelRef().model_index);
    const ClickBox& g = meta.gas_cap;
    const ClickBox& r = meta.rear_window;
    const ClickBox& f = meta.third_point;
    const int gx = carX_ + g.x;
    const int gy = carY_ + g.y;
    SetZoneRect("gas_cap", gx, gy, 12, 12);
    // The filler's left edge ends up 16 px left of the gas cap and its top 5 px above it.
    if (filler_)
        filler_->SetPosition(gx + 12 - 28, gy - 5);
    // The windows follow the car like the gas cap.
    SetZoneRect("car_window_rear", carX_ + r.x, carY_ + r.y, 24, 24);
    SetZoneRect("car_window_front", carX_ + f.x, carY_ + f.y, 24, 24);
    // Comes after the general placement, since it clears those rectangles and puts its own in
    // their place.
    if (IsGame1DosArt())
        LayoutGame1DosZones();
}

void GasStation::LayoutGame1DosZones() {
    const Car* car = GetState().GetCurrentCar();
    if (!car)
        return;
    const CarMetadata_t meta = GetCarMetadata(GetState().GetCarCatalog(), car->GetModelRef().model_index);
    const ClickBox& g = meta.gas_cap;
    const ClickBox& r = meta.rear_window;
    const ClickBox& f = meta.third_point;
    const int gx = carX_ + g.x;
    const int gy = carY_ + g.y;
    // Everything is cleared first, so only the zones that can be used in the present pump state
    // catch a click. With the rag in hand, for example, the pump and the gas cap stay empty.
    for (const char* id : {"pump", "rag", "attendant", "gas_cap", "car_window_rear", "car_window_front"})
        SetZoneRect(id, 0, 0, 0, 0);
    if (GetCursorType() == kRagCursor && pumpState_ == kPumpIdle) {
        SetZoneRect("rag", 62, 165, 53, 18);
        SetZoneRect("attendant", 196, 90, 16, 14);
        SetZoneRect("car_window_front", carX_ + f.x, carY_ + f.y, 22, 19);
        // An offset of (0, 0) means the car has no rear window to click, so that zone stays empty.
        if (r.x != 0 || r.y != 0)
            SetZoneRect("car_window_rear", carX_ + r.x, carY_ + r.y, 20, 19);
    } else if (pumpState_ == kPumpIdle) {
        SetZoneRect("pump", 63, 100, 12, 23);
        SetZoneRect("rag", 84, 168, 31, 15);
    } else if (pumpState_ == kHoseInHand) {
        SetZoneRect("pump", 52, 100, 16, 23);
        SetZoneRect("gas_cap", gx - 1, gy - 1, 10, 9);
    } else {
        SetZoneRect("gas_cap", gx - 10, gy - 5, 18, 12);
    }
}

void GasStation::OnCarExitComplete() {
    State& state = GetState();
    if (IsGame2())
        if (Car* car = state.GetCurrentCar())
            car->SetFuelTenths(std::min(car->GetFuelTenths(), 170));
    // Names the Scene version on purpose of effect: this class's own StartFadeOut would run
    // OnSceneExit first.
    Scene::StartFadeOut();
    state.SetScene(SCENE_GARAGE);
}

void GasStation::StartFadeOut() {
    OnSceneExit();
    CarScene::StartFadeOut();
}

void GasStation::OnFadeComplete() {
    CarScene::OnFadeComplete();
    // The drive-in is timed from the end of the fade-in. Draw waits for fadedIn_ and then counts
    // from entryTime_.
    if (entryPending_ && fadeState_ == FADE_SHOWN) {
        fadedIn_ = true;
        entryTime_ = GetGameTicks();
    }
}

void GasStation::OnSceneExit() {
    pumpState_ = kPumpIdle;
    // The handle has to be hung up before selectedPump_ is cleared, because with -1 SetPumpPicture
    // would do nothing and the pump would stay empty on the next visit.
    SetPumpPicture(selectedPump_, false);
    selectedPump_ = -1;
    ReleaseCarBitmap();
    waitTimer_ = 0.0;
    // A negative value marks the timer as not running.
    exitTimer_ = -1.0;
    price_ = 1;
    paid_ = false;
    SetPumpSound(false);
    ResetPumpTicks();
    attendantStarted_ = false;
    hoseVisible_ = false;
    if (filler_)
        filler_->SetVisible(false);
    if (attendant_) {
        attendant_->Stop();
        attendant_->SetFrame(0);
    }
    if (greeting_)
        greeting_->SetVisible(false);
    if (message_)
        message_->SetVisible(false);
    fadedIn_ = false;
    carX_ = -320;
    CarScene::OnSceneExit();
}

void GasStation::Draw() {
    currentSeconds_ = static_cast<double>(GetGameTicks()) / 1000.0;
    const double dt = currentSeconds_ - previousSeconds_;
    previousSeconds_ = currentSeconds_;
    UpdateCarAnimation(dt);
    State& state = GetState();
    // A finished exit drive switches to the garage inside the call above, so this frame must stop
    // here.
    if (state.GetCurrentScene() != this)
        return;
    if (attendant_)
        attendant_->Update(dt);
    Scene::Draw();
    if (entryPending_) {
        // The comparison is true from exactly kDriveInWaitMs after the fade-in. Until then only
        // the plain scene is drawn, and the frame that starts the car still returns early, so
        // pumping and the car's drawing begin with the next one.
        if (fadedIn_ && GetGameTicks() > entryTime_ + kDriveInWaitMs - 1) {
            entryPending_ = false;
            StartAnimateCar(state.GetCurrentCarShared(), nullptr, kArriveAndStay);
        }
        return;
    }
    UpdatePumping(dt);
    DrawDrawables();
    if (attendant_)
        attendant_->Draw();
    // The hose is drawn before the car and therefore lies behind it.
    if (hose_ && hoseVisible_)
        hose_->Draw();
    if (carBitmap_) {
        if (IsGame1DosArt())
            carBitmap_->SetGasOverlayVisible(true);
        carBitmap_->SetPosition(carX_, carY_);
        carBitmap_->Draw();
    }
    // Once a DOS customer has paid and the pump is idle again, the 48 px wide cut at x 96 of the
    // sheet is drawn over the attendant's place.
    if (IsGame1DosArt() && attendantSheet_ && price_ > 1 && paid_ && pumpState_ == kPumpIdle)
        attendantSheet_->DrawRegion(SDL_Rect{96, 0, 48, 64}, SDL_Rect{200, 81, 48, 64});
    DrawSparkle(dt);
    for (auto& bubble : bubbles_)
        bubble->Draw();
    DrawZoneOverlays();
    if (hud_)
        hud_->Draw();
}

// Draws what belongs in front of the car, with a branch for game 2, one for game 1's DOS art and
// the rest for game 1's other art. In each, the filler comes after the overlay so that it isn't
// covered.
void GasStation::DrawForeground() {
    SDL_Renderer* renderer = GetRenderer();
    if (!renderer)
        return;
    auto drawMeter = [renderer](SDL_Rect r, bool on) {
        if (on)
            SDL_SetRenderDrawColor(renderer, 153, 153, 153, 255);
        else
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderFillRect(renderer, &r);
    };
    auto drawFiller = [this] {
        if (filler_ && filler_->IsVisible())
            filler_->Draw();
    };
    if (IsGame2()) {
        if (SDL_Texture* front = foregroundTexture_.Get(foreground_))
            SDL_RenderCopy(renderer, front, nullptr, &foregroundRect_);
        if (SDL_Texture* road = roadStripTexture_.Get(roadStrip_); !IsGame2DosArt() && road) {
            const SDL_Rect at{0, 180, 320, 10};
            SDL_RenderCopy(renderer, road, nullptr, &at);
        }
        drawFiller();
        if (IsGame2DosArt() && selectedPump_ >= 0 && paid_) {
            // The six points show the low six bits of tickCount_ in two rows, with the lowest bits
            // on the right. A count of 5 has bits 0 and 2 set, so the upper points at x 44 and 42
            // get colour 4 and the rest colour 5. The second pump's points are 155 px further
            // right, and the pattern repeats after 64 ticks.
            constexpr int kX[6] = {44, 42, 40, 44, 42, 40};
            constexpr int kY[6] = {134, 134, 134, 139, 139, 139};
            constexpr int kBit[6] = {0, 2, 4, 1, 3, 5};
            for (int i = 0; i < 6; ++i) {
                const SDL_Color c =
                    GetPaletteColorForMode((tickCount_ >> kBit[i]) & 1u ? 4 : 5, kGame2DosArt);
                SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, 255);
                SDL_RenderDrawPoint(renderer, kX[i] + 155 * selectedPump_, kY[i]);
            }
        } else if (!IsGame2DosArt() && pumpState_ == kPumping && selectedPump_ >= 0) {
            drawMeter({51 + 162 * selectedPump_, 142, 2, 1}, meterA_);
            drawMeter({48 + 162 * selectedPump_, 142, 2, 1}, meterB_);
        }
        return;
    }
    if (IsGame1DosArt()) {
        if (SDL_Texture* front = foregroundTexture_.Get(foreground_))
            SDL_RenderCopy(renderer, front, nullptr, &foregroundRect_);
        drawFiller();
        if (GetCursorType() == kRagCursor)
            if (AssetManager* assets = Assets())
                if (Bitmap* rag = assets->GetDosLib2Picture(139, Palette12{}, false)) {
                    rag->SetPosition(80, 170);
                    rag->Draw();
                }
        if (Bitmap* pump = pumpState_ != kPumpIdle ? pumpInUse_ : pumpIdle_) {
            pump->SetPosition(64, 100);
            pump->Draw();
        }
        return;
    }
    // If the texture with the hose can't be had, the plain overlay is drawn, so the car is still
    // covered.
    SDL_Texture* withHose = hoseVisible_ ? hoseForegroundTexture_.Get(hoseForeground_) : nullptr;
    if (SDL_Texture* front = withHose ? withHose : foregroundTexture_.Get(foreground_))
        SDL_RenderCopy(renderer, front, nullptr, &foregroundRect_);
    if (SDL_Texture* road = roadStripTexture_.Get(roadStrip_); roadStrip_ && road) {
        Bitmap* background = Background();
        if (background && Inside(background->GetSurface(), roadSource_)) {
            // The strip is copied again on each draw and so follows changes to the background.
            // roadSource_ serves as both the cut and the screen position, because the strip goes
            // back to where it came from.
            CopyPixels(background->GetSurface(), &roadSource_, roadStrip_, roadTarget_);
            SDL_UpdateTexture(road, nullptr, roadStrip_->pixels, roadStrip_->pitch);
        }
        SDL_RenderCopy(renderer, road, nullptr, &roadSource_);
    }
    drawFiller();
    if (pumpState_ == kPumping && !attendantStarted_) {
        drawMeter({51, 123, 2, 1}, meterA_);
        drawMeter({48, 123, 2, 1}, meterB_);
    }
}

bool GasStation::HandleEvent(const SDL_Event& event) {
    if (event.type == SDL_MOUSEBUTTONDOWN && pumpState_ == kPumpIdle && Ready()) {
        // The cursor has to be read before it is reset below, or the click would no longer be
        // known as one made with the rag. The event then goes on to the base class.
        rag_ = GetCursorType() == kRagCursor;
        if (carBitmap_) {
            SetGasOverlay(false);
            hoseVisible_ = false;
        }
        SetCursorGame1(1);
    }
    if (debug_ && event.type == SDL_KEYDOWN) {
        const SDL_Keycode key = event.key.keysym.sym;
        // With debugging on, the arrow keys move the rear window's zone by 1 px, or by 5 with
        // Shift held.
        const int step = (event.key.keysym.mod & KMOD_SHIFT) ? 5 : 1;
        if (key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_UP || key == SDLK_DOWN) {
            if (Zone* zone = FindZone("car_window_rear")) {
                SDL_Rect r = zone->GetRect();
                r.x += key == SDLK_LEFT ? -step : key == SDLK_RIGHT ? step : 0;
                r.y += key == SDLK_UP ? -step : key == SDLK_DOWN ? step : 0;
                zone->SetRect(r.x, r.y, r.w, r.h);
            }
            return true;
        }
    }
    return CarScene::HandleEvent(event);
}

// Sets a sparkle going at the middle of a zone: a 24x24 box at (100, 60) gives (112, 72). Setting
// the timer to zero starts it, and DrawSparkle does the rest.
void GasStation::StartSparkle(const std::string& zone) {
    AssetManager* assets = Assets();
    if (!assets || !assets->ExtraAnimations())
        return;
    const SDL_Rect r = GetZone(zone).GetRect();
    sparkleX_ = r.x + r.w / 2;
    sparkleY_ = r.y + r.h / 2;
    sparkleTimer_ = 0.0;
    if (audio_)
        audio_->PlayAmigaNotePair(0, 150, 3);
}

void GasStation::DrawSparkle(double seconds) {
    if (sparkleTimer_ < 0.0)
        return;
    sparkleTimer_ += seconds;
    // The sparkle runs through steps 0 to 15 of 0.06 s each, 0.96 s in all, and then sets the
    // timer negative to end itself.
    const int s = static_cast<int>(sparkleTimer_ / 0.06);
    if (s > 15) {
        sparkleTimer_ = -1.0;
        return;
    }
    SDL_Renderer* renderer = GetRenderer();
    if (!renderer)
        return;
    // The arms grow for eight steps and shrink for eight: steps 7 and 8 both give 7, and the reach
    // m goes from 2 up to 9 and back.
    const int n = s <= 7 ? s : 15 - s;
    const int m = n + 2;
    for (int i = -m; i <= m; ++i) {
        // The brightness falls from 255 at the centre to 175 at the tips. With m = 2, the points
        // one pixel out get 255 - 40 = 215.
        const Uint8 grey = static_cast<Uint8>(255 - (std::abs(i) * 80 / m));
        SDL_SetRenderDrawColor(renderer, grey, grey, grey, 255);
        SDL_RenderDrawPoint(renderer, sparkleX_ + i, sparkleY_);
        if (i != 0)
            SDL_RenderDrawPoint(renderer, sparkleX_, sparkleY_ + i);
    }
}

void GasStation::ShowMessage(int textId) {
    // The text is kept even if there is no bubble to show it in.
    lastMessage_ = GetGameText(textId);
    if (message_) {
        message_->SetText(lastMessage_);
        message_->SetVisible(true);
    }
}

// Does nothing in game 2, so shared code can call it without asking which game is running.
void GasStation::SetCursorGame1(int type) {
    if (!IsGame2())
        SetCursorType(type);
}

void GasStation::UpdateDebugInfo() {
    if (!debug_)
        return;
    CarScene::UpdateDebugInfo();
    auto rect = [](const SDL_Rect& r) {
        return std::to_string(r.x) + ", " + std::to_string(r.y) + "  " + std::to_string(r.w) + "x" +
               std::to_string(r.h);
    };
    AddDebugRow("gas station", "pump state " + std::to_string(pumpState_));
    // The remaining rows describe the car and the zones that follow it, so they are left out while
    // no car is on screen.
    if (!carBitmap_) {
        AddDebugRow("car pos", "not on screen");
        return;
    }
    AddDebugRow("car pos", std::to_string(carX_) + ", " + std::to_string(carY_));
    AddDebugRow("gas cap", rect(GetZone("gas_cap").GetRect()));
    if (const Car* car = GetState().GetCurrentCar()) {
        const CarMetadata_t meta = GetCarMetadata(GetState().GetCarCatalog(), car->GetModelRef().model_index);
        std::string boxes;
        for (const ClickBox& b : meta.click_boxes)
            boxes += (boxes.empty() ? "" : " | ") + rect(SDL_Rect{b.x, b.y, b.width, b.height});
        AddDebugRow("click boxes", boxes);
    }
    AddDebugRow("rear window", rect(GetZone("car_window_rear").GetRect()));
    AddDebugRow("front window", rect(GetZone("car_window_front").GetRect()));
}
