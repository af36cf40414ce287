#include "scenes/Diner.h"

#include "app/MouseCursor.h"
#include "app/PlayClock.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/CarIdle.h"
#include "data/DosArtMode.h"
#include "data/GameTexts.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/CarCatalog.h"
#include "game/State.h"
#include "garage/EngineBayView.h"
#include "gfx/AnimatedBitmap.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bitmap.h"
#include "gfx/Renderer.h"
#include "scene/SceneLayout.h"
#include "scenes/SceneSurfaces.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"

#include <algorithm>
#include <random>

namespace {

// Zones in hit order: "pop_hood" must come before "challenge_opponent", which covers the car.
constexpr const char* kGame1AmigaLayout = R"([[zones]]
id = "order"
text = "Order"
rect = [132, 53, 27, 9]
[[zones]]
id = "call"
text = "Look for opponent"
rect = [194, 65, 29, 59]
[[zones]]
id = "pop_hood"
text = "Pop the hood"
rect = [228, 99, 64, 26]
[[zones]]
id = "challenge_opponent"
text = "Click to race"
rect = [82, 85, 200, 75]
[[zones]]
id = "goto_garage"
text = "Back to the garage"
rect = [0, 170, 320, 30]
[[zones]]
id = "background"
text = ""
rect = [0, 0, 320, 169]
)";

constexpr const char* kGame1DosLayout = R"([[zones]]
id = "order"
text = "Order"
rect = [135, 60, 25, 7]
[[zones]]
id = "call"
text = "Look for opponent"
rect = [194, 73, 22, 46]
[[zones]]
id = "pop_hood"
text = "Pop the hood"
rect = [0, 0, 0, 0]
[[zones]]
id = "challenge_opponent"
text = "Click to race"
rect = [0, 0, 0, 0]
[[zones]]
id = "goto_garage"
text = "Back to the garage"
rect = [0, 157, 320, 34]
[[zones]]
id = "background"
text = ""
rect = [0, 0, 320, 157]
)";

constexpr const char* kGame2AmigaLayout = R"([[zones]]
id = "call"
text = "Look for opponent"
rect = [296, 96, 14, 40]
[[zones]]
id = "pop_hood"
text = "Pop the hood"
rect = [228, 99, 64, 26]
[[zones]]
id = "challenge_opponent"
text = "Click to challenge"
rect = [82, 93, 200, 70]
[[zones]]
id = "goto_garage"
text = "Back to the garage"
rect = [0, 163, 319, 27]
[[zones]]
id = "background"
text = ""
rect = [0, 0, 320, 162]
)";

constexpr const char* kGame2DosLayout = R"([[zones]]
id = "call"
text = "Look for opponent"
rect = [296, 87, 25, 33]
[[zones]]
id = "pop_hood"
text = "Pop the hood"
rect = [228, 99, 64, 26]
[[zones]]
id = "challenge_opponent"
text = "Click to challenge"
rect = [82, 93, 200, 70]
[[zones]]
id = "goto_garage"
text = "Back to the garage"
rect = [0, 160, 320, 31]
[[zones]]
id = "background"
text = ""
rect = [0, 0, 320, 160]
)";

constexpr int kNobodyKnownText = 42;
constexpr int kEngineLoop = 0;
constexpr float kEngineLoopVolume = 0.8f;
constexpr int kEngineStartSound = 1;
constexpr float kEngineStartVolume = 0.6f;
constexpr double kEngineStartLength = 7827.0 / 11025.0;
constexpr SDL_Color kGrey{144, 144, 144, 255};
constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr SDL_Color kBlack{0, 0, 0, 255};

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

bool GameIs2() {
    const AssetManager* assets = Assets();
    return assets && assets->GetGame() == kGame2;
}

Asset DinerBackgroundAsset() {
    return GameIs2() ? Asset{kAssetPlain, 1, 120, 1} : Asset{kAssetPlain, 1, 305, 0};
}

bool Inside(const SDL_Surface* s, const SDL_Rect& r) {
    return s && r.x >= 0 && r.y >= 0 && r.x + r.w <= s->w && r.y + r.h <= s->h;
}

// Copies `from` of `source` to `to` in `target` with blending off, so the pixels stay as
// they are.
void CopyPixels(SDL_Surface* source, const SDL_Rect& from, SDL_Surface* target, int x, int y) {
    if (!source || !target)
        return;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(source, &mode);
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_Rect src = from;
    SDL_Rect dst{x, y, from.w, from.h};
    SDL_BlitSurface(source, &src, target, &dst);
    SDL_SetSurfaceBlendMode(source, mode);
}

void FreeTexture(SDL_Texture*& texture) {
    if (texture)
        DestroyTexture(texture);
    texture = nullptr;
}

} // namespace

const char* DinerLayoutText(int game, bool dosArt) {
    if (game == 2)
        return dosArt ? kGame2DosLayout : kGame2AmigaLayout;
    return dosArt ? kGame1DosLayout : kGame1AmigaLayout;
}

Diner::Diner() : CarScene(DinerBackgroundAsset(), 0) {
    zones_ = SceneLayout::Load(DinerLayoutText(GameIs2() ? 2 : 1, IsDosArt()));
    BindZoneActions();
    // Opponents come and go in turn.
    type_ = kArriveAndCycle;
}

Diner::~Diner() {
    dialog_ = nullptr;
    FreeTexture(stripTexture_);
    FreeTexture(occluderTexture_);
    SDL_FreeSurface(stripSurface_);
    SDL_FreeSurface(occluderSurface_);
    carBitmap_.reset();
}

bool Diner::IsGame2() const {
    return GameIs2();
}

void Diner::BindZoneActions() {
    auto shown = [this] { return fadeState_ == FADE_SHOWN; };
    if (Zone* zone = FindZone("goto_garage"))
        zone->onClick = [this, shown] {
            if (!shown())
                return;
            StartFadeOut();
            GetState().SetScene(SCENE_GARAGE);
        };
    if (Zone* zone = FindZone("call"))
        zone->onClick = [this, shown] {
            if (!shown())
                return;
            if (GetState().GetKnownOpponents().empty()) {
                if (nobodyBubble_)
                    nobodyBubble_->SetVisible(true);
                return;
            }
            ShowCallListDialog();
        };
    if (Zone* zone = FindZone("pop_hood"))
        zone->onClick = [this, shown] {
            if (shown() && IsOpponentReady())
                PopHood();
        };
    if (Zone* zone = FindZone("challenge_opponent"))
        zone->onClick = [this, shown] {
            if (shown() && IsOpponentReady())
                ChallengeOpponent();
        };
}

void Diner::Init(bool debug) {
    CarScene::Init(debug);
    AssetManager* assets = Assets();
    SetAudioManager(assets ? assets->GetAudio() : nullptr);
    BuildStrip();

    bubbles_.push_back(std::make_unique<Bubble>(GetGameText(kNobodyKnownText), 1, false));
    nobodyBubble_ = bubbles_.back().get();
    nobodyBubble_->SetVisible(false);

    BuildJailBarsFor();
    if (IsGame2DosArt())
        CreateDosWalkers();
    else if (!IsGame2())
        CreateAmbientAnimations();
    BuildOccluder();
    if (hud_)
        hud_->SetVisible(true);
    previousSeconds_ = static_cast<double>(GetGameTicks()) / 1000.0;
}

void Diner::BuildStrip() {
    const bool game2 = IsGame2();
    const bool dos = IsDosArt();
    if (game2)
        stripRect_ = dos ? SDL_Rect{0, 161, 320, 8} : SDL_Rect{0, 162, 320, 28};
    else
        stripRect_ = dos ? SDL_Rect{0, 156, 320, 8} : SDL_Rect{0, 155, 320, 10};
    stripTarget_ = {0, 0, stripRect_.w, stripRect_.h};

    auto* background = dynamic_cast<Bitmap*>(background_);
    AssetManager* assets = Assets();
    if (background && background->GetSurface() && assets && IsGame2DosArt()) {
        if (Bitmap* sign = assets->GetDosLib2Picture(149, Palette12{}, false); sign && sign->GetSurface()) {
            SDL_Surface* s = sign->GetSurface();
            CopyPixels(s, SDL_Rect{0, 0, s->w, s->h}, background->GetSurface(), 288, 87);
            background->UpdateTexture();
        }
    }
    SDL_FreeSurface(stripSurface_);
    FreeTexture(stripTexture_);
    stripSurface_ = NewSurface(stripRect_.w, stripRect_.h);
    if (background && Inside(background->GetSurface(), stripRect_))
        CopyPixels(background->GetSurface(), stripRect_, stripSurface_, 0, 0);
    stripTexture_ = MakeTexture(stripSurface_, false);
}

void Diner::BuildOccluder() {
    auto* background = dynamic_cast<Bitmap*>(background_);
    AssetManager* assets = Assets();
    SDL_FreeSurface(occluderSurface_);
    occluderSurface_ = nullptr;
    FreeTexture(occluderTexture_);
    if (!background || !background->GetSurface() || !assets)
        return;
    SDL_Surface* picture = background->GetSurface();
    if (IsGame2()) {
        if (!IsGame2DosArt())
            return;
        occluderRect_ = {0, 82, 320, 52};
        const std::vector<bool> mask = assets->GetLib2Mask(112);
        occluderSurface_ = NewSurface(320, 52);
        // A mask of the wrong size copies nothing.
        if (occluderSurface_ && mask.size() == 320u * 52u && Inside(picture, occluderRect_))
            background->CopyRegionWithMask([&mask](int x, int y) { return mask[x + 320 * y]; },
                                           occluderSurface_, 0, 82, 320, 52);
    } else {
        occluderRect_ = {0, 68, 256, 41};
        occluderSurface_ = NewSurface(256, 41);
        if (!occluderSurface_ || !Inside(picture, occluderRect_))
            return;
        if (IsGame1DosArt()) {
            const std::vector<bool> mask = assets->GetLib2Mask(140);
            if (mask.size() >= 256u * 41u)
                background->CopyRegionWithMask([&mask](int x, int y) { return mask[x + 256 * y]; },
                                               occluderSurface_, 0, 68, 256, 41);
        } else if (Bitmap* cut = assets->GetAsset(Asset{kAssetOpaque, 1, 334, 0}); cut && cut->GetSurface()) {
            SDL_Surface* mask = SDL_ConvertSurfaceFormat(cut->GetSurface(), SDL_PIXELFORMAT_ARGB8888, 0);
            if (mask) {
                background->CreateMask(mask, occluderSurface_, 0, 68, 256, 41);
                SDL_FreeSurface(mask);
            }
        }
    }
    occluderTexture_ = MakeTexture(occluderSurface_, true);
}

void Diner::BuildJailBarsFor() {
    jailBars_ = nullptr;
    composedBars_.reset();
    AssetManager* assets = Assets();
    if (!assets)
        return;
    if (IsGame2DosArt())
        BuildJailBars(154, 155, 153);
    else if (IsGame1DosArt())
        BuildJailBars(256, 257, 255);
    else if (!IsGame2())
        jailBars_ = assets->GetAsset(Asset{kAssetPlain, 1, 368, 0});
    if (jailBars_) {
        jailBars_->SetPosition(0, 0);
        jailBars_->SetVisible(true);
    }
}

void Diner::BuildJailBars(int first, int second, int third) {
    AssetManager* assets = Assets();
    SDL_Surface* bars = NewSurface(320, 190);
    if (!assets || !bars) {
        SDL_FreeSurface(bars);
        return;
    }
    SDL_SetSurfaceBlendMode(bars, SDL_BLENDMODE_BLEND);
    struct Copy {
        int picture;
        SDL_Rect from;
        int x, y;
    };
    const Copy copies[] = {
        {first, {0, 0, 320, 5}, 0, 0},     {first, {0, 5, 320, 36}, 0, 154},
        {second, {0, 0, 16, 149}, 40, 5},  {second, {0, 0, 16, 149}, 96, 5},
        {second, {0, 0, 16, 149}, 152, 5}, {second, {0, 0, 16, 149}, 208, 5},
        {second, {0, 0, 16, 149}, 264, 5}, {third, {0, 0, 32, 149}, 0, 5},
        {third, {32, 0, 32, 149}, 288, 5},
    };
    for (const Copy& c : copies) {
        Bitmap* picture = assets->GetDosLib2Picture(c.picture, Palette12{}, false);
        if (!picture || !picture->GetSurface())
            continue;
        // SDL clips a source rectangle larger than the picture.
        CopyPixels(picture->GetSurface(), c.from, bars, c.x, c.y);
    }
    composedBars_ = std::make_unique<Bitmap>();
    composedBars_->LoadFromSurface(bars);
    composedBars_->SetSize(320, 190);
    SDL_FreeSurface(bars);
    jailBars_ = composedBars_.get();
}

std::pair<int, int> Diner::GetIdlePosition() {
    if (!opponent_ || !opponent_->car)
        return {80, 95};
    const CarModel& model = opponent_->car->GetModelRef();
    return {CarIdleX(SCENE_DINER, model.body_width),
            CarIdleY(SCENE_DINER, model.body_height, IsGame2() ? kGame2 : kGame1)};
}

std::string Diner::OpponentCaption() const {
    if (!opponent_)
        return "";
    std::string caption = opponent_->name + "    ";
    if (opponent_->car)
        caption += opponent_->car->GetModelRef().name;
    return caption;
}

void Diner::ReleaseCarBitmap() {
    // The picture goes back to the cache for the opponent's next visit.
    if (carBitmap_ && shownCar_)
        pictures_[shownCar_] = std::move(carBitmap_);
    carBitmap_.reset();
    shownCar_ = nullptr;
}

void Diner::StartAnimateCar(std::shared_ptr<Car>, const Opponent*, int) {
    if (carBitmap_ && animatingCar)
        return;
    State& state = GetState();
    state.PickNextOpponent();
    Opponent* opponent = state.NextRosterOpponent();
    if (!opponent || !opponent->car) {
        opponent_ = nullptr;
        return;
    }
    ReleaseCarBitmap();
    opponent_ = opponent;
    state.MarkOpponentKnown(*opponent);
    driveBy_ = state.IsKing(opponent) && state.OpponentWillChallenge();

    const std::string caption = OpponentCaption();
    if (hud_)
        hud_->SetText(caption);
    SetZoneText("background", caption);

    Car* car = opponent->car.get();
    std::unique_ptr<CarBitmap>& cached = pictures_[car];
    if (!cached)
        cached = std::make_unique<CarBitmap>(opponent->car, opponent, car->GetColor());
    carBitmap_ = std::move(cached);
    pictures_.erase(car);
    shownCar_ = car;

    const auto [idleX, idleY] = GetIdlePosition();
    const CarModel& model = car->GetModelRef();
    SetZoneRect("pop_hood", idleX + model.sprite_offsets[5] - 24, idleY + model.sprite_offsets[6] - 4, 64,
                26);
    if (IsDosArt())
        PlaceDosZones(idleX, idleY);

    hoodPopped_ = false;
    leaving_ = false;
    departureIdle_ = 0.0;
    engineSoundStarted_ = false;
    departureCountdown_ = -1.0;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Diner::StartAnimateCar - Reset state: exitingCar=%d, "
                "debugWaitTimer=%d, engineSoundStarted=%d",
                0, 0, 0);
    readyForCar_ = true;
    CarScene::StartAnimateCar(opponent->car, opponent, kArriveAndCycle);
}

void Diner::PlaceDosZones(int idleX, int idleY) {
    const Car* car = opponent_ ? opponent_->car.get() : nullptr;
    if (!car)
        return;
    const CarMetadata_t meta = GetCarMetadata(GetState().GetCarCatalog(), car->GetModelRef().model_index);
    const ClickBox& box3 = meta.click_boxes[2];
    const ClickBox& box5 = meta.click_boxes[4];
    const bool game2 = IsGame2();
    const int bottom = game2 ? 160 : 157;
    // Sizes are clamped at 0: they also serve as gamepad targets.
    const int cx = idleX + box3.x;
    const int cy = idleY + box3.y;
    const int cw = std::max(0, static_cast<int>(box3.width));
    SetZoneRect("challenge_opponent", cx, cy, cw, std::max(0, bottom - cy));
    if (game2)
        SetZoneRect("call", 296, 87, 25, std::max(0, std::min(33, cy - 87)));
    else
        SetZoneRect("call", 194, 73, 22, std::max(0, std::min(46, cy - 73)));
    const int x0 = std::max(idleX + box5.x, cx + cw);
    SetZoneRect("pop_hood", x0, idleY + box5.y, std::max(0, idleX + box5.x + box5.width - x0),
                std::max(0, static_cast<int>(box5.height)));
}

void Diner::OnCarAnimationComplete() {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Diner::OnCarAnimationComplete - Opponent car reached idle position, stopping drive-in "
                "engine sound");
    if (driveBy_) {
        // The King only drives past.
        lastEnginePeriod_ = -1;
        SetEngineSound(false, false);
        if (audio_)
            audio_->StartLoop(kEngineLoop, kEngineLoopVolume);
        engineSoundStarted_ = true;
        StartCarExit();
        return;
    }
    if (audio_)
        audio_->StopLoop(kEngineLoop);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Diner::OnCarAnimationComplete - Drive-in engine sound stopped");
}

void Diner::OnCarExitComplete() {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Diner::OnCarExitComplete - Opponent car exit animation completed");
    if (hud_)
        hud_->SetText("");
    SetZoneText("background", "");
    leaving_ = false;
    driveBy_ = false;
}

bool Diner::CanInteractWithCar() {
    return !challenge_.IsBusy() && !IsHoodViewOpen();
}

bool Diner::IsOpponentReady() const {
    return carBitmap_ && opponent_ && !animatingCar && !exiting_ && !leaving_ && departureCountdown_ < 0.0;
}

void Diner::SendOpponentAway() {
    if (!carBitmap_ || leaving_ || departureCountdown_ >= 0.0)
        return;
    if (audio_)
        audio_->PlaySound(kEngineStartSound, kEngineStartVolume, 0);
    departureCountdown_ = 0.0;
    departureIdle_ = 0.0;
}

void Diner::UpdateCarAnimation(double seconds) {
    // The idle count stops once the car rolls off (a drive-by, or after its start sound).
    const bool wasExiting = exiting_;
    CarScene::UpdateCarAnimation(seconds);
    const bool standing = type_ == kArriveAndCycle && !animatingCar && !leaving_ && carBitmap_;
    if (standing) {
        if (departureCountdown_ < 0.0) {
            if (wasExiting)
                departureIdle_ = 0.0;
            else
                departureIdle_ += seconds;
            if (!CanInteractWithCar())
                departureIdle_ = 0.0;
            if (departureIdle_ >= kDepartureIdle) {
                SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION,
                             "Diner::UpdateCarAnimation - Manual exit trigger after 3 seconds");
                SendOpponentAway();
            }
        } else {
            departureCountdown_ += seconds;
            if (departureCountdown_ >= kEngineStartLength) {
                departureCountdown_ = -1.0;
                leaving_ = true;
            }
        }
    }
    if (leaving_ && !engineSoundStarted_) {
        lastEnginePeriod_ = -1;
        SetEngineSound(false, false);
        if (audio_)
            audio_->StartLoop(kEngineLoop, kEngineLoopVolume);
        engineSoundStarted_ = true;
    } else if (!leaving_ && engineSoundStarted_) {
        engineSoundStarted_ = false;
        SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION,
                     "Diner::UpdateCarAnimation - Exit animation completed, resetting engine sound flag");
    }
    if (leaving_ != lastLeaving_)
        SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION, "Diner::UpdateCarAnimation - exitingCar changed: %d -> %d",
                     lastLeaving_ ? 1 : 0, leaving_ ? 1 : 0);
    if (animatingCar != lastDriving_)
        SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION,
                     "Diner::UpdateCarAnimation - animatingCar changed: %d -> %d", lastDriving_ ? 1 : 0,
                     animatingCar ? 1 : 0);
    lastLeaving_ = leaving_;
    lastDriving_ = animatingCar;
    if (leaving_) {
        exitLogTimer_ += seconds;
        if (exitLogTimer_ >= 1.0) {
            exitLogTimer_ = 0.0;
            SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION,
                         "Diner::UpdateCarAnimation - In exit state: exitingCar=%d, animatingCar=%d", 1,
                         animatingCar ? 1 : 0);
        }
    }
}

void Diner::UpdateZones() {
    const bool ready = IsOpponentReady();
    SetZoneEnabled("pop_hood", ready);
    SetZoneEnabled("challenge_opponent", ready);
    if (!ready) {
        if (IsGame1DosArt())
            SetZoneRect("call", 194, 73, 22, 46);
        else if (IsGame2DosArt())
            SetZoneRect("call", 296, 87, 25, 33);
    }
}

void Diner::PopHood() {
    State& state = GetState();
    const AssetManager* assets = Assets();
    const bool dosRules = assets && assets->UsesDosArt();
    // One look per opponent; by the DOS rules the King shows nobody his engine.
    if (hoodPopped_ || (dosRules && state.IsKing(opponent_)) || !opponent_ || !opponent_->car) {
        challenge_.Taunt(dosRules);
        return;
    }
    hoodPopped_ = true;
    hoodViewTimer_ = 0.0;
    if (dosRules)
        state.AddTicks(kHoodTicks);
    if (dialog_ && hoodView_ && dialog_ == hoodView_->GetDialog())
        dialog_ = nullptr;
    hoodView_ = std::make_unique<EngineBayView>(*opponent_->car, state, [this] { CloseHoodView(); });
    ShowDialog(hoodView_->GetDialog());
}

bool Diner::IsHoodViewOpen() const {
    return hoodView_ && hoodView_->GetDialog() && hoodView_->GetDialog()->IsOpen();
}

void Diner::CloseHoodView() {
    if (hoodView_ && hoodView_->GetDialog())
        hoodView_->GetDialog()->Hide();
    if (hoodView_ && dialog_ == hoodView_->GetDialog())
        dialog_ = nullptr;
    hoodViewTimer_ = 0.0;
}

void Diner::ChallengeOpponent() {
    State& state = GetState();
    if (state.IsKing(opponent_))
        challenge_.OpenKing(LookUpMainFont());
    else
        challenge_.Open(LookUpMainFont());
    if (GetMouseCursor().UsingGamepad())
        GetMouseCursor().SnapToNearest(this);
}

void Diner::ShowCallListDialog() {
    State& state = GetState();
    state.UpdateCallListFlag();
    state.AddTicks(kCallListTicks);

    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = {85, 37, 235, 158};
    config.fillColor = kGrey;
    config.borderColor = kWhite;
    config.texts.push_back({{87, 40, 146, 10}, "Looking for", kWhite, true});
    config.fills = {{87, 49, 146, 1}};
    config.panels = {{86, 38, 148, 88}, {86, 126, 148, 33}};
    struct ButtonRow {
        const char* text;
        int x;
        int code;
    };
    for (const ButtonRow& b : {ButtonRow{"Call", 93, 0}, ButtonRow{"Forget it", 162, 1}}) {
        ButtonConfig button;
        button.rect = {b.x, 140, 64, 14};
        button.text = b.text;
        button.id = b.code;
        button.textColor = kBlack;
        button.faceColor = kGrey;
        button.borderColor = kBlack;
        button.isDefault = b.code == 0;
        button.isCancel = b.code == 1;
        config.buttons.push_back(button);
    }
    config.zones = {
        Zone("diner_call", "Call", 93, 140, 64, 14, true),
        Zone("diner_forget_it", "Forget it", 162, 140, 64, 14, true),
        Zone("diner_scroll_top", "\\", 236, 52, 15, 15, true),
        Zone("diner_scroll_up", "[", 236, 68, 15, 15, true),
        Zone("diner_scroll_down", "]", 236, 95, 15, 15, true),
        Zone("diner_scroll_bottom", "^", 236, 111, 15, 15, true),
    };
    config.onZoneHover = [this](Zone& zone) {
        if (hud_)
            hud_->SetText(zone.GetText());
    };
    config.onButtonPressed = [this](int code) { OnCallListButton(code); };

    ListDialogConfig list;
    list.items = state.GetKnownOpponents();
    list.onSelect = [](int index) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Diner::CallList: Selected index=%d", index);
    };
    list.listRect = {95, 51, 138, 74};
    list.selectionRect = {87, 129, 146, 11};
    list.topButtonRect = {236, 52, 15, 15};
    list.upButtonRect = {236, 68, 15, 15};
    list.downButtonRect = {236, 95, 15, 15};
    list.bottomButtonRect = {236, 111, 15, 15};
    dialog_ = nullptr;
    callList_ = std::make_unique<ListDialog>(std::move(config), std::move(list));
    ShowDialog(callList_.get());
}

void Diner::CloseCallList() {
    if (callList_)
        callList_->Hide();
    dialog_ = nullptr;
}

void Diner::OnCallListButton(int code) {
    if (!callList_)
        return;
    if (code == 0) {
        State& state = GetState();
        const int row = callList_->GetSelectedIndex();
        const auto& names = state.GetKnownOpponents();
        if (row < 0 || row >= static_cast<int>(names.size()))
            return;
        const std::string name = names[static_cast<std::size_t>(row)];
        Opponent* chosen = state.GetRoster().FindOpponent(name);
        if (!chosen)
            if (Opponent* king = state.MakeKingOpponent(); king && king->name == name)
                chosen = king;
        if (!chosen)
            return;
        state.SetCurrentOpponent(chosen);
        CloseCallList();
        if (carBitmap_ && !leaving_) {
            leaving_ = true;
            idleTimer_ = 0.0;
        }
        return;
    }
    CloseCallList();
}

void Diner::Draw() {
    State& state = GetState();
    const bool jailed = state.IsJailed();
    if (hud_)
        hud_->SetVisible(!jailed);

    currentSeconds_ = static_cast<double>(GetGameTicks()) / 1000.0;
    frameSeconds_ = currentSeconds_ - previousSeconds_;
    previousSeconds_ = currentSeconds_;
    UpdateCarAnimation(frameSeconds_);
    if (IsHoodViewOpen()) {
        const AssetManager* assets = Assets();
        hoodViewTimer_ += frameSeconds_;
        if (hoodViewTimer_ >= (assets && assets->UsesDosArt() ? kHoodSecondsDos : kHoodSeconds))
            CloseHoodView();
    }

    UpdateZones();
    UpdateAmbientAnimations(frameSeconds_);
    if (carBitmap_ && IsGame2())
        carBitmap_->SetShadowVisible(false);

    Scene::Draw();
    SDL_Renderer* renderer = GetRenderer();
    auto drawOccluder = [&] {
        if (renderer && occluderTexture_)
            SDL_RenderCopy(renderer, occluderTexture_, nullptr, &occluderRect_);
    };

    if (waiting_) {
        if (fadedIn_ && GetGameTicks() >= waitStart_ + kArrivalWaitMs) {
            waiting_ = false;
            StartAnimateCar(state.GetCurrentCarShared(), nullptr, kArriveAndCycle);
        }
        DrawWalkers();
        drawOccluder();
        DrawWindowAnimation();
        for (auto& bubble : bubbles_)
            bubble->Draw();
        DrawDebugOverlay();
        return;
    }

    DrawWalkers();
    drawOccluder();
    DrawWindowAnimation();
    if (carBitmap_) {
        carBitmap_->SetPosition(carX_, carY_);
        carBitmap_->Draw();
    }
    // The engine view is drawn in front of the strip (DrawForeground).
    if (dialog_ && dialog_->IsOpen() && !IsHoodViewOpen())
        dialog_->Draw();
    for (auto& bubble : bubbles_)
        bubble->Draw();
    challenge_.Update(static_cast<float>(frameSeconds_));
    if (challenge_.ShouldStartRace()) {
        challenge_.Reset();
        StartFadeOut();
        state.SetScene(SCENE_DRIVING);
        return;
    }
    if (challenge_.IsOver()) {
        challenge_.Reset();
        SendOpponentAway();
    }
    DrawDebugOverlay();
    if (hud_)
        hud_->Draw();
}

void Diner::DrawForeground() {
    SDL_Renderer* renderer = GetRenderer();
    auto* background = dynamic_cast<Bitmap*>(background_);
    if (stripSurface_ && background && Inside(background->GetSurface(), stripRect_)) {
        CopyPixels(background->GetSurface(), stripRect_, stripSurface_, 0, 0);
        if (stripTexture_)
            SDL_UpdateTexture(stripTexture_, nullptr, stripSurface_->pixels, stripSurface_->pitch);
    }
    if (renderer && stripTexture_)
        SDL_RenderCopy(renderer, stripTexture_, nullptr, &stripRect_);
    if (IsHoodViewOpen())
        hoodView_->GetDialog()->Draw();
    if (GetState().IsJailed() && jailBars_)
        jailBars_->Draw();
}

void Diner::OnFadeComplete() {
    CarScene::OnFadeComplete();
    if (fadeState_ != FADE_SHOWN)
        return;
    if (waiting_) {
        fadedIn_ = true;
        waitStart_ = GetGameTicks();
    } else if (!animatingCar && !leaving_ && !carBitmap_) {
        StartAnimateCar(GetState().GetCurrentCarShared(), nullptr, kArriveAndCycle);
    }
}

void Diner::StartFadeOut() {
    OnSceneExit();
    CarScene::StartFadeOut();
}

void Diner::OnSceneExit() {
    waiting_ = true;
    fadedIn_ = false;
    animatingCar = false;
    leaving_ = false;
    driveBy_ = false;
    departureCountdown_ = -1.0;
    departureIdle_ = 0.0;
    engineSoundStarted_ = false;
    ReleaseCarBitmap();
    carX_ = 0;
    carY_ = 0;
    opponent_ = nullptr;
    if (callList_ && dialog_ == callList_.get())
        CloseCallList();
    if (hoodView_ && dialog_ == hoodView_->GetDialog())
        dialog_ = nullptr;
    hoodView_.reset();
    hoodPopped_ = false;
    hoodViewTimer_ = 0.0;
    hoodCloseRelease_ = false;
    challenge_.Reset();
    if (nobodyBubble_)
        nobodyBubble_->SetVisible(false);
    StopAmbientAnimations();
    CarScene::OnSceneExit();
    type_ = kArriveAndCycle;
}

bool Diner::HandleEvent(const SDL_Event& event) {
    State& state = GetState();
    if (state.IsJailed()) {
        if (event.type == SDL_KEYDOWN) {
            // The hall is built on entry and leaves a jailed player out, so the flag goes only
            // after the switch.
            state.SetScene(SCENE_KING_OF_COUNTY);
            state.SetJailed(false);
        }
        return true;
    }
    if (challenge_.HandleEvent(event)) {
        if (event.type == SDL_MOUSEBUTTONUP && challenge_.GetVisibleDialog() &&
            GetMouseCursor().UsingGamepad())
            GetMouseCursor().SnapToNearest(this);
        return true;
    }
    const bool modalOpen = dialog_ && dialog_->IsOpen();
    if ((event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) && challenge_.IsBusy() &&
        !modalOpen)
        return true;
    if (debug_ && event.type == SDL_KEYDOWN) {
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_p) {
            carAdjust_ = !carAdjust_;
            return true;
        }
        if (carAdjust_ && carBitmap_) {
            if (key == SDLK_UP || key == SDLK_DOWN) {
                carY_ += key == SDLK_UP ? -1 : 1;
                return true;
            }
            if (key == SDLK_LEFT || key == SDLK_RIGHT) {
                carX_ += key == SDLK_LEFT ? -1 : 1;
                return true;
            }
        }
    }
    // The press that closes the engine view is the whole click: its release must not reach the
    // car's zones under it.
    if (event.type == SDL_MOUSEBUTTONUP && hoodCloseRelease_) {
        hoodCloseRelease_ = false;
        return true;
    }
    const bool hoodOpen = IsHoodViewOpen();
    const bool handled = CarScene::HandleEvent(event);
    if (hoodOpen && event.type == SDL_MOUSEBUTTONDOWN && !IsHoodViewOpen())
        hoodCloseRelease_ = true;
    return handled;
}

std::vector<SDL_Rect> Diner::GetNavRects() {
    if (Dialog* dialog = challenge_.GetVisibleDialog()) {
        std::vector<SDL_Rect> rects = dialog->GetNavRects();
        if (!rects.empty())
            return rects;
    }
    std::vector<SDL_Rect> rects;
    for (const Zone& zone : zones_)
        if (zone.IsEnabled() && zone.GetId() != "background")
            rects.push_back(zone.GetRect());
    return rects;
}

void Diner::UpdateDebugInfo() {
    Scene::UpdateDebugInfo();
    auto rect = [](const SDL_Rect& r) {
        return std::to_string(r.x) + ", " + std::to_string(r.y) + "  " + std::to_string(r.w) + "x" +
               std::to_string(r.h);
    };
    AddDebugRow("diner",
                waiting_ ? "waiting" : (leaving_ ? "leaving" : (animatingCar ? "driving" : "standing")));
    if (!carBitmap_ || !opponent_ || !opponent_->car) {
        AddDebugRow("car pos", "none on screen");
        return;
    }
    const Car& car = *opponent_->car;
    const CarModel& model = car.GetModelRef();
    AddDebugRow("car pos", std::to_string(carX_) + ", " + std::to_string(carY_));
    AddDebugRow("opponent", opponent_->name);
    AddDebugRow("driver", std::to_string(opponent_->driver_index));
    AddDebugRow("model", model.name + " (" + std::to_string(model.model_index) + ")");
    AddDebugRow("color", std::to_string(car.GetColor()));
    AddDebugRow("roof chopped", car.IsRoofChopped() ? "yes" : "no");
    AddDebugRow("bumpers stripped", car.AreBumpersStripped() ? "yes" : "no");
    std::string offsets;
    for (std::uint8_t v : model.sprite_offsets)
        offsets += (offsets.empty() ? "" : " ") + std::to_string(v);
    AddDebugRow("sprite offsets", offsets);
    AddDebugRow("air scoop",
                std::to_string(model.sprite_offsets[5]) + ", " + std::to_string(model.sprite_offsets[6]));
    AddDebugRow("rear tire x", std::to_string(model.sprite_offsets[0]));
    AddDebugRow("front tire x", std::to_string(model.sprite_offsets[1]));
    AddDebugRow("tires y", std::to_string(model.sprite_offsets[11]));
    AddDebugRow("chopped roof x", std::to_string(model.sprite_offsets[4]));
    AddDebugRow("front bumper",
                std::to_string(model.sprite_offsets[8]) + ", " + std::to_string(model.sprite_offsets[9]));
    AddDebugRow("decal", std::to_string(car.GetDecal()));
    if (Zone* hood = FindZone("pop_hood"))
        AddDebugRow("hood zone", rect(hood->GetRect()));
}

std::vector<DebugPanel> Diner::GetDebugPanels() {
    std::vector<DebugPanel> panels = CarScene::GetDebugPanels();
    DebugPanel panel;
    panel.title = "Diner";
    panel.toggles.push_back({"Jailed (bars, no interaction)", GetState().GetJailedFlag()});
    panel.lines = {"Jail is normally entered by losing a race to a cop",
                   "with less money than the fine. Untick to leave;",
                   "a key press in the game view ends the run instead."};
    panels.push_back(panel);
    return panels;
}
