/*
 * Runs a knockout night of game 2 races on one screen, moving between a list of the field, the
 * next opponent and the final standings as RunStatus(run_) goes through 0, 1 and 2. SetupField
 * takes the entry fee and builds the field; a press and release then leads through Continue and
 * StartRace to the driving scene. RecordRaceResult takes the outcome back, updates run_ and field_
 * through the race rules, pays winnings and rebuilds the texts. Drawing also moves the pictures
 * into place, and the labels stay hidden until that is over.
 */
#include "scenes/GrudgeNight.h"

#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/ExeTables.h"
#include "data/GameId.h"
#include "data/LibPRules.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/CarSprites.h"
#include "game/Opponent.h"
#include "game/Roster.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "gfx/Bitmap.h"
#include "gfx/Rectangle.h"
#include "gfx/Renderer.h"
#include "race/Driving.h"
#include "race/Racing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr int kTitlePicture = 297; // of game 2's lib.p
// Starting distances in pixels from the final places, one for each moving picture. At 2 pixels a
// draw, the longest, 296, takes 148 draws.
constexpr std::array<int, 4> kSlideStarts = {188, 296, 196, 102};
constexpr int kSlideStep = 2;
constexpr int kLabelColor = 0xE0E0E0;

// Returns a reference to the one stored clock, so a test can replace it by assignment. Calling
// code needs two pairs of parentheses: one to get the clock, one to read it.
std::function<std::uint32_t()>& SeedTicks() {
    static std::function<std::uint32_t()> ticks = [] { return SDL_GetTicks(); };
    return ticks;
}

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

bool IsFunctionOrEscape(SDL_Keycode key) {
    return key == SDLK_ESCAPE || (key >= SDLK_F1 && key <= SDLK_F12);
}

// An empty text also hides the label, so callers clear a label by passing "".
void SetLabel(Label& label, const std::string& text) {
    label.SetText(text, false, 0);
    label.SetVisible(!text.empty());
}

// The first merged car spec of the model, -1 when none: the field times go by it.
int CarSpecIndex(const Opponent& opponent) {
    const std::vector<std::int32_t>& ids = GetState().GetCarSpecModelIds();
    const std::size_t specs = GetState().GetCarSpecs().size();
    // Stops at the end of the shorter list, so a returned index is valid in both.
    for (std::size_t i = 0; i < ids.size() && i < specs; ++i)
        if (ids[i] == opponent.model_id)
            return static_cast<int>(i);
    return -1;
}

// Draws with the renderer's viewport shifted by (dx, dy).
template <class F> void DrawShifted(SDL_Renderer* renderer, int dx, int dy, F draw) {
    if (!renderer) {
        draw();
        return;
    }
    SDL_Rect old;
    SDL_RenderGetViewport(renderer, &old);
    SDL_Rect moved = old;
    // An empty viewport is taken as the full 320 x 200 screen, since moving a rectangle without
    // size would draw nothing useful.
    if (moved.w <= 0 || moved.h <= 0)
        moved = {0, 0, 320, 200};
    moved.x += dx;
    moved.y += dy;
    SDL_RenderSetViewport(renderer, &moved);
    draw();
    // A null viewport means the whole target in SDL, which restores the case where the old one was
    // empty.
    SDL_RenderSetViewport(renderer, old.w > 0 && old.h > 0 ? &old : nullptr);
}

} // namespace

GrudgeNight::GrudgeNight() : Scene(Asset{kAssetPlain, 1, 0, 0}, 0) {
    // A fixed seed until SetupField replaces it with one from the clock.
    rng_.Seed(1);
}

GrudgeNight::~GrudgeNight() {
    DestroyTexture(backdrop_);
}

// An empty function brings back SDL's clock, so a test can undo its change.
void GrudgeNight::SetSeedTicksForTesting(std::function<std::uint32_t()> ticks) {
    SeedTicks() = ticks ? std::move(ticks) : [] { return SDL_GetTicks(); };
}

// Shrinks a car picture to fit 200 x 66 and never enlarges it. A 400 x 99 model gives 0.5 by width
// and about 0.67 by height, so 0.5 is used. A size of zero or less puts no limit on its side.
double GrudgeNight::CarPictureScale(int modelWidth, int modelHeight) {
    const double inf = std::numeric_limits<double>::infinity();
    const double w = modelWidth > 0 ? 200.0 / modelWidth : inf;
    const double h = modelHeight > 0 ? 66.0 / modelHeight : inf;
    return std::min({1.0, w, h});
}

void GrudgeNight::Init(bool debug) {
    Scene::Init(debug);
    RectangleConfig config;
    config.rect = {48, 24, 216, 164};
    if (IsGame2DosArt()) {
        config.fillColor = {0, 170, 0, 255};
        config.borderColor = {85, 255, 85, 255};
    } else {
        config.fillColor = {24, 24, 28, 255};
        config.borderColor = {144, 144, 152, 255};
    }
    panel_ = std::make_unique<Rectangle>(config);
    panel_->SetVisible(true);

    AssetManager* assets = Assets();
    SFont_Font* font = assets ? assets->GetMainFont() : nullptr;
    heading_.Init(font, 56, 84, kLabelColor);
    textLabel_.Init(font, 56, 150, kLabelColor);
    for (int i = 0; i < kGrudgeFieldSize; ++i) {
        // Two columns of five rows: index 7 lands at x 164, y 116. The field and the standings can
        // share these places because DrawLabels shows only one of them at a time.
        const int x = i < 5 ? 56 : 164;
        const int y = 96 + 10 * (i % 5);
        fieldLabels_[static_cast<std::size_t>(i)].Init(font, x, y, kLabelColor);
        standingLabels_[static_cast<std::size_t>(i)].Init(font, x, y, kLabelColor);
    }
    opponentLabel_.Init(font, 56, 96, kLabelColor);
    modelLabel_.Init(font, 56, 106, kLabelColor);
    RebuildBracketText();
}

void GrudgeNight::OnSceneEnter() {
    Scene::OnSceneEnter();
    SetCursorType(1);
    // Forgets a press made before the scene was entered, so a release arriving now can't start a
    // race by itself.
    armed_ = false;
}

// Without game 2's data the texts come back as they stand. The text table is read from the
// executable once, while the three captions are fetched on each call.
const GrudgeTexts& GrudgeNight::Texts() {
    AssetManager* assets = Assets();
    if (!assets || !assets->IsGameLoaded(kGame2))
        return texts_;
    const std::vector<unsigned char>& exe = assets->GetAmigaExe(kGame2);
    if (!textsRead_) {
        texts_.table = ReadExeTextTable(exe);
        textsRead_ = true;
    }
    texts_.roundCaption = ExeString(exe, kGrudgeRoundCaption);
    texts_.fieldCaption = ExeString(exe, kGrudgeFieldCaption);
    texts_.finishedCaption = ExeString(exe, kGrudgeFinishedCaption);
    return texts_;
}

// Starts a new night and drops what the last one left. Each call takes the entry fee, so call it
// once for each night and not to refresh the screen.
void GrudgeNight::SetupField() {
    State& state = GetState();
    run_ = {};
    statusBubble_.reset();
    // Setting the lowest bit keeps the seed odd and so never zero: 1000 ticks become 1001.
    rng_.Seed(SeedTicks()() | 1u);

    // shownCar_ points into carPictures_, so it must be cleared before the pictures are destroyed.
    shownCar_ = nullptr;
    shownFace_ = nullptr;
    slides_ = {};
    carPictures_.clear();
    SetLabel(opponentLabel_, "");
    SetLabel(modelLabel_, "");

    AssetManager* assets = Assets();
    if (assets && !assets->IsGameLoaded(kGame2)) {
        std::string error;
        // A failed load is only logged. The night goes on, but Texts and the title picture then do
        // without game 2's data.
        if (!assets->LoadGameData(kGame2, &error))
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Rodada Raraz needs Vorlance 2's lib.p: %s",
                        error.c_str());
    }

    state.SetBankroll(state.GetBankroll() - kGrudgeEntryFee);

    names_.clear();
    // Every place starts out empty, so places without a roster opponent are skipped later by their
    // id.
    field_.fill({kGrudgeEmptyId, 0, 0});
    Roster& roster = state.GetRoster();
    const int n = std::min(9, roster.GetOpponentCount());
    for (int i = 0; i < n; ++i) {
        const Opponent* opponent = roster.GetOpponent(i);
        if (!opponent)
            continue;
        names_.push_back(opponent->name);
        const VlDriverData* driver = roster.GetDriverData(opponent->driver_index);
        // An opponent without driver data races at level 0.
        const int level = driver ? driver->raw[0] : 0;
        field_[static_cast<std::size_t>(i)] = {i, 0, GrudgeFieldTime(CarSpecIndex(*opponent), level)};
    }
    // The player's name comes after the opponents', so with nine of them he is listed as number
    // 10.
    names_.push_back(state.GetPlayerName());
    if (n == 0)
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                    "Rodada Raraz: the roster has no opponents, so there is no field");

    for (std::size_t i = 0; i < fieldLabels_.size(); ++i)
        SetLabel(fieldLabels_[i], i < names_.size() ? NumberedName(static_cast<int>(i) + 1, names_[i]) : "");
    RebuildBracketText();
}

// Call once for each race: winnings are added whenever the status is 2 after recording. The times
// are stored first because the status bubble is built from them.
void GrudgeNight::RecordRaceResult(bool won, bool abnormal, int time, int shownTime, bool runOff) {
    lastTime_ = time;
    lastShownTime_ = shownTime;
    RecordGrudgeRace(run_, field_, rng_, won, abnormal, time, runOff);
    if (RunStatus(run_) == 2) {
        State& state = GetState();
        state.SetBankroll(state.GetBankroll() + GrudgeNightWinnings(run_));
        // Places count from 0, so only the overall winner gains reputation.
        if (run_.place == 0)
            state.GetReputation().grudge_won += 1;
    }
    ShowStatusBubble();
    RebuildBracketText();
}

std::string GrudgeNight::StatusText() {
    return GrudgeStatusText(run_, lastTime_, lastShownTime_, Texts());
}

// Removes the old bubble first, so an empty status text leaves no bubble at all.
void GrudgeNight::ShowStatusBubble() {
    statusBubble_.reset();
    const std::string text = StatusText();
    if (!text.empty())
        statusBubble_ = std::make_unique<Bubble>(text, 2, true);
}

// Must run after each change to run_, because the panel depends on its status. Status 0 needs no
// work of its own here, as SetupField has already filled the field labels.
void GrudgeNight::RebuildBracketText() {
    const GrudgePanelTexts texts = GrudgeBracketTexts(run_, Texts());
    SetLabel(heading_, texts.heading);
    SetLabel(textLabel_, texts.text);
    const int status = RunStatus(run_);
    if (status == 1)
        ShowNextOpponent();
    else if (status == 2)
        FillStandings();
}

void GrudgeNight::ShowNextOpponent() {
    // Each rebuild with a race still to come sends the pictures back to their starting places,
    // even when no opponent is found.
    slides_ = kSlideStarts;
    shownCar_ = nullptr;
    shownFace_ = nullptr;
    const int partner = FindPlayerOpponent(field_);
    Opponent* opponent =
        partner >= 0 ? GetState().GetRoster().GetOpponent(field_[static_cast<std::size_t>(partner)].id)
                     : nullptr;
    if (!opponent) {
        SetLabel(opponentLabel_, "");
        SetLabel(modelLabel_, "");
        return;
    }
    // The opponent's time against the player's dial-in, in tenths: a time of 152 and a dial-in of
    // 148 give 4, so a positive number means a slower opponent.
    const int difference = field_[static_cast<std::size_t>(partner)].time - run_.dialIn;
    SetLabel(opponentLabel_, opponent->name + " (" + FormatSignedTenths(difference) + ")");
    Car* car = opponent->car.get();
    SetLabel(modelLabel_, car ? car->GetModelRef().name : "");
    if (!car)
        return;
    // One picture is kept for each car until the next SetupField, so meeting the same car again
    // reuses it. shownCar_ only borrows it.
    std::unique_ptr<CarBitmap>& picture = carPictures_[car];
    if (!picture)
        picture = std::make_unique<CarBitmap>(opponent->car, opponent, car->GetColor());
    picture->SetDriverVisible(false);
    shownCar_ = picture.get();
    shownFace_ = LoadDriverFace(*opponent);
}

void GrudgeNight::FillStandings() {
    // Clears all lines first, so a place nobody holds stays hidden.
    for (Label& label : standingLabels_)
        SetLabel(label, "");
    State& state = GetState();
    for (const vlrace::GrudgeFieldEntry& entry : field_) {
        // The group serves here as the final place, counted from 0, and as the label index. Values
        // outside 0 to 9 must be skipped or they would reach past the ten lines.
        if (entry.id == kGrudgeEmptyId || entry.group < 0 || entry.group > 9)
            continue;
        std::string name;
        if (entry.id == kGrudgePlayerId) {
            name = state.GetPlayerName() + " *";
        } else if (const Opponent* opponent = state.GetRoster().GetOpponent(entry.id)) {
            name = opponent->name;
        }
        if (!name.empty())
            SetLabel(standingLabels_[static_cast<std::size_t>(entry.group)],
                     NumberedName(entry.group + 1, name));
    }
}

bool GrudgeNight::Sliding() const {
    return std::any_of(slides_.begin(), slides_.end(), [](int s) { return s > 0; });
}

// Shows the race's own surface behind the panel. Without a race, a renderer or a texture, the
// scene's normal background is drawn instead.
void GrudgeNight::DrawBackdrop() {
    Driving* driving = GetState().GetDriving();
    Racing* racing = driving ? driving->GetRacing() : nullptr;
    SDL_Surface* surface = racing ? racing->GetSurface() : nullptr;
    SDL_Renderer* renderer = GetRenderer();
    if (!surface || !renderer) {
        Scene::Draw();
        return;
    }
    // The texture is made again only when the race hands over a different surface, which avoids an
    // upload on every frame.
    if (surface != backdropSurface_ || !backdrop_) {
        DestroyTexture(backdrop_);
        backdrop_ = SDL_CreateTextureFromSurface(renderer, surface);
        backdropSurface_ = surface;
    }
    if (!backdrop_) {
        Scene::Draw();
        return;
    }
    const SDL_Rect at{0, 0, surface->w, surface->h};
    SDL_RenderCopy(renderer, backdrop_, nullptr, &at);
}

void GrudgeNight::DrawPictures() {
    SDL_Renderer* renderer = GetRenderer();
    // The panel comes down from above, the title in from the right, the car from the left and the
    // face up from below. The signs of the offsets set these directions.
    if (panel_)
        DrawShifted(renderer, 0, -slides_[kPanelSlide], [this] { panel_->Draw(); });
    AssetManager* assets = Assets();
    if (assets && assets->IsGameLoaded(kGame2)) {
        if (Bitmap* title = assets->GetAsset(LibPAsset(kTitlePicture, kGame2))) {
            title->SetPosition(24, 30);
            title->SetVisible(true);
            DrawShifted(renderer, slides_[kTitleSlide], 0, [title] { title->Draw(); });
        }
    }
    if (RunStatus(run_) != 1)
        return;
    if (shownCar_ && shownCar_->GetCar()) {
        const CarModel& model = shownCar_->GetCar()->GetModelRef();
        const double s = CarPictureScale(model.body_width, model.body_height);
        float sx = 1.0f;
        float sy = 1.0f;
        if (renderer) {
            SDL_RenderGetScale(renderer, &sx, &sy);
            // The factor is multiplied into the current scale, so a scaled window still shows the
            // car in proportion. The old scale has to be put back afterwards or everything drawn
            // later would shrink too.
            SDL_RenderSetScale(renderer, static_cast<float>(sx * s), static_cast<float>(sy * s));
        }
        // The renderer scales positions as well, so they are divided by the factor first: at 0.5,
        // x 56 is passed as 112 and appears at 56 again.
        shownCar_->SetPosition(static_cast<int>((56 - slides_[kCarSlide]) / s), static_cast<int>(105 / s));
        shownCar_->Draw();
        if (renderer)
            SDL_RenderSetScale(renderer, sx, sy);
    }
    if (shownFace_) {
        shownFace_->SetPosition(208, 82);
        shownFace_->SetVisible(true);
        DrawShifted(renderer, 0, slides_[kFaceSlide], [this] { shownFace_->Draw(); });
    }
}

void GrudgeNight::DrawLabels() {
    heading_.Draw();
    textLabel_.Draw();
    switch (RunStatus(run_)) {
    case 0:
        for (std::size_t i = 0; i < fieldLabels_.size() && i < names_.size(); ++i)
            fieldLabels_[i].Draw();
        break;
    case 1:
        opponentLabel_.Draw();
        modelLabel_.Draw();
        break;
    case 2:
        for (Label& label : standingLabels_)
            label.Draw();
        break;
    default:
        break;
    }
    if (statusBubble_)
        statusBubble_->Draw();
}

// The slides advance by draw calls, not by time. The draw that brings the last one to 0 still
// returns without labels, so they and the status bubble appear one draw later.
void GrudgeNight::Draw() {
    DrawBackdrop();
    DrawPictures();
    if (Sliding()) {
        for (int& slide : slides_)
            slide = std::max(0, slide - kSlideStep);
        return;
    }
    DrawLabels();
}

bool GrudgeNight::HandleEvent(const SDL_Event& event) {
    // Escape and the function keys stay the program's (quit, screenshot, recording): taking
    // them here would start a race in their place.
    const bool keyEvent = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
    if (keyEvent && IsFunctionOrEscape(event.key.keysym.sym))
        return Scene::HandleEvent(event);
    const bool press = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_KEYDOWN;
    const bool release = event.type == SDL_MOUSEBUTTONUP || event.type == SDL_KEYUP;
    if (press) {
        // A press during the slides only ends them. It doesn't arm the scene, so its release won't
        // start a race before the player has seen the panel.
        if (Sliding())
            slides_ = {};
        else
            armed_ = true;
        return true;
    }
    // The scene moves on at the release, and only after a press it has seen itself. Disarming
    // first keeps one press from counting twice.
    if (release && armed_) {
        armed_ = false;
        Continue();
        return true;
    }
    return Scene::HandleEvent(event);
}

void GrudgeNight::Continue() {
    // Statuses 0 and 1 still have a race ahead; any other value returns the player to the garage.
    const int status = RunStatus(run_);
    if (status == 0 || status == 1)
        StartRace();
    else
        GetState().SetScene(SCENE_GARAGE);
}

void GrudgeNight::StartRace() {
    State& state = GetState();
    statusBubble_.reset();
    // The current opponent is set only when the bracket has a partner for the player; at status 0
    // it stays as it was.
    if (RunStatus(run_) == 1) {
        const int partner = FindPlayerOpponent(field_);
        if (partner >= 0)
            if (Opponent* opponent =
                    state.GetRoster().GetOpponent(field_[static_cast<std::size_t>(partner)].id))
                state.SetCurrentOpponent(opponent);
    }
    // The race is recorded before the scene changes, so it is already in place when the driving
    // scene takes over.
    state.SetPendingRace(RACE_GRUDGE, 0, false);
    state.SetScene(SCENE_DRIVING);
}
