// The inside of the player's car around the road picture: dashboard, hood, pillars, hands,
// shifter, dice, clock, steering marker and crash pictures, for both games and both arts.
#include "race/Driving.h"

#include "app/PlayClock.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/DosExeBlocks.h"
#include "data/GameId.h"
#include "game/Car.h"
#include "game/PaintRamps.h"
#include "game/State.h"
#include "gfx/Bitmap.h"
#include "gfx/Renderer.h"
#include "race/RaceColors.h"
#include "race/Racing.h"

#include <algorithm>
#include <cstdint>

namespace {

// Pictures and clock place for one interior style of game 2. clockX is a screen column, while
// clockY is counted down from the dashboard's top edge.
struct Vl2Style {
    int dashboard, wheelLeft, wheelNeutral, wheelRight, clock, clockX, clockY;
};
// Indexed by InteriorStyle(). Style 1 takes dashboard 77, wheels 89, 87 and 88, and clock 90 at
// column 200, 29 rows below the dashboard's top.
constexpr Vl2Style kVl2CockpitStyles[3] = {
    {70, 84, 83, 85, 86, 104, 36}, {77, 89, 87, 88, 90, 200, 29}, {78, 92, 91, 93, 94, 184, 15}};

// Centre and hand sizes of the DOS clock for one interior style. base is how far from the centre a
// hand begins, and radius is the length of the minute hand, from which the other lengths are
// scaled.
struct Vl2DosClock {
    int cx, cy, base, radius;
};
constexpr Vl2DosClock kVl2DosClocks[3] = {{126, 149, 4, 11}, {220, 146, 5, 11}, {203, 140, 2, 7}};

// SetSteeringPose hides all of these before it shows the ones for the new pose. A hand picture
// left out of this list would stay on screen when the pose changes.
const char* const kHandSprites[12] = {
    "wheel_left_hand_1",   "wheel_left_hand_2",           "wheel_left_hand_3",
    "wheel_left_hand_4",   "wheel_right_hand_1",          "wheel_right_hand_2",
    "wheel_right_hand_3",  "wheel_right_hand_4",          "wheel_turning_left",
    "wheel_turning_right", "wheel_turning_left_opposite", "wheel_turning_right_opposite"};

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

// Having no asset manager counts as game 1.
bool IsGame2() {
    const AssetManager* assets = Assets();
    return assets && assets->GetGame() == kGame2;
}

void SetColour(SDL_Renderer* renderer, RaceColor c) {
    SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(RaceRed(c)), static_cast<Uint8>(RaceGreenOf(c)),
                           static_cast<Uint8>(RaceBlue(c)), 255);
}

// Reads two bytes with the low one first, so 0x2C 0x01 gives 300. A read that would pass the end
// gives 0, which makes an empty block read as zeros.
int ReadWord(const std::vector<unsigned char>& bytes, std::size_t at) {
    if (at + 1 >= bytes.size())
        return 0;
    return static_cast<int>(bytes[at] | bytes[at + 1] << 8);
}

} // namespace

// Uses the car that is racing, or the current car while no race car has been set, as during Init.
// The clamp matters because the result indexes tables with three rows; without a car it is style
// 0.
int Driving::InteriorStyle() const {
    const Car* car = raceCar ? raceCar.get() : GetState().GetCurrentCar();
    return car ? std::clamp(car->GetModelRef().interior_style, 0, 2) : 0;
}

// Not clamped, since it is only compared with 3 here and never used as an index.
int Driving::BodyStyle() const {
    const Car* car = raceCar ? raceCar.get() : GetState().GetCurrentCar();
    return car ? car->GetModelRef().body_style : 0;
}

// A copy of a picture, registered under a name; a missing picture leaves the name out.
Bitmap* Driving::AddPicture(const std::string& name, int id, int game, int x, int y, bool visible) {
    AssetManager* assets = Assets();
    Bitmap* source = assets ? assets->GetAsset({kAssetPlain, 1, id, game}) : nullptr;
    if (!source)
        return nullptr;
    // Position and visibility are set on a copy, so the asset manager's own picture is left as it
    // was.
    auto copy = std::make_unique<Bitmap>(*source);
    copy->SetPosition(x, y);
    copy->SetVisible(visible);
    Bitmap* raw = copy.get();
    // A name can be registered again, as happens when game 2 rebuilds its cockpit. The scene is
    // pointed at the new bitmap first, and only then does the map assignment free the old one; in
    // the other order the scene would briefly hold a freed pointer.
    if (GetDrawable(name))
        SetDrawable(name, raw);
    else
        AddDrawable(name, raw);
    ownedDrawables[name] = std::move(copy);
    return raw;
}

Bitmap* Driving::SetPicture(const std::string& name, int id, int game, int x, int y, bool visible) {
    return AddPicture(name, id, game, x, y, visible);
}

// Unknown names are ignored, so callers can name pictures that this cockpit doesn't have.
void Driving::ShowDrawable(const std::string& name, bool visible) {
    if (IDrawable* d = GetDrawable(name))
        d->SetVisible(visible);
}

// Builds the dashboard, hood and crash picture in the car's paint for the art that isn't DOS. The
// paint comes from the current car and the interior from raceCar when it is set, so OnSceneEnter
// refreshes raceCar before calling this. A picture that can't be loaded leaves the previous one in
// place.
void Driving::SetupDashboard() {
    if (IsDosArt())
        return;
    AssetManager* assets = Assets();
    if (!assets)
        return;
    const Car* car = GetState().GetCurrentCar();
    Palette12 ramp = GetPaintRamp(car ? car->GetColor() : 0);
    // Entries 5 and 6 take the colours of 2 and 3 for the three pictures painted here. The size
    // check keeps index 6 in range.
    if (ramp.size() > 6) {
        ramp[5] = ramp[2];
        ramp[6] = ramp[3];
    }
    const bool game2 = IsGame2();
    const int game = game2 ? kGame2 : kGame1;
    const std::vector<unsigned char>& libP = assets->GetLibP(static_cast<GameId>(game));
    auto painted = [&](int id) { return assets->GetPaintedAsset(libP, {kAssetPlain, 1, id, game}, ramp); };

    const int dashId = game2 ? kVl2CockpitStyles[InteriorStyle()].dashboard : 11;
    Bitmap* dashSource = painted(dashId);
    Bitmap* dash = nullptr;
    if (dashSource) {
        auto copy = std::make_unique<Bitmap>(*dashSource);
        if (!game2)
            CutDoorMirrorGlass(*copy);
        copy->AlignVertically(0, true);
        copy->SetVisible(true);
        dash = copy.get();
        // As in AddPicture, the scene gets the new bitmap before the map drops the old one.
        SetDrawable("dashboard", dash);
        ownedDrawables["dashboard"] = std::move(copy);
    }
    Bitmap* hoodSource = painted(game2 ? (BodyStyle() == 3 ? 95 : 97) : 19);
    if (hoodSource) {
        auto copy = std::make_unique<Bitmap>(*hoodSource);
        // The game 2 hood rests on the dashboard's top edge: with the dashboard at row 110 and a
        // hood 20 high, it goes to row 90.
        if (game2)
            copy->SetPosition(72, (dash ? dash->GetRect().y : 0) - copy->GetRect().h);
        else
            copy->SetPosition(72, 83);
        copy->SetVisible(true);
        SetDrawable("hood", copy.get());
        ownedDrawables["hood"] = std::move(copy);
    }
    if (Bitmap* crash = painted(3)) {
        // Kept out of the drawables. DrawCrashOverlay draws it after the gauges and the steering
        // marker, so that it covers them.
        crashPicture = std::make_unique<Bitmap>(*crash);
        crashPicture->SetVisible(false);
        crashPicture->SetPosition(game2 ? 48 : 0, 18);
    }
}

// Places the game 2 pictures relative to the dashboard's top, dy, so the dashboard has to be set
// up first. The pictures that start visible, the neutral wheel and both grips, are those of pose
// 0. The flag set at the end makes SetSteeringPose use this set and has OnSceneEnter rebuild it.
void Driving::SetupGame2Cockpit() {
    IDrawable* d = GetDrawable("dashboard");
    const Bitmap* dash = dynamic_cast<Bitmap*>(d);
    const int dy = dash ? dash->GetRect().y : 0;
    const Vl2Style& row = kVl2CockpitStyles[InteriorStyle()];
    SetPicture("roof", 47, kGame2, 0, 0, true);
    SetPicture("pillar_left", BodyStyle() == 3 ? 46 : 45, kGame2, 0, 18, true);
    SetPicture("mirror", 67, kGame2, 240, 19, true);
    SetPicture("clock", row.clock, kGame2, row.clockX, dy + row.clockY, false);
    SetPicture("wheel_left", row.wheelLeft, kGame2, 72, dy + 60, false);
    SetPicture("wheel_neutral", row.wheelNeutral, kGame2, 72, dy + 60, true);
    SetPicture("wheel_right", row.wheelRight, kGame2, 72, dy + 60, false);
    SetPicture("arm_left", 81, kGame2, 29, dy + 31, false);
    SetPicture("arm_right", 82, kGame2, 229, dy + 30, false);
    SetPicture("grip_left", 79, kGame2, 67, dy + 51, true);
    SetPicture("grip_right", 80, kGame2, 241, dy + 51, true);
    game2Sprites = true;
}

void Driving::SetupShifter() {
    const bool game2 = IsGame2();
    const int game = game2 ? kGame2 : kGame1;
    // The rows are game 1 and game 2, with the bool used as the index. The columns are the values
    // of shifterPlate: 0 for an automatic, 1 for a top gear of 3, and 2 for the rest.
    const int plates[2][3] = {{46, 47, 48}, {71, 72, 73}};
    const int knobs[2][3] = {{51, 49, 50}, {76, 74, 75}};
    const Bitmap* dash = dynamic_cast<Bitmap*>(GetDrawable("dashboard"));
    const SDL_Rect d = dash ? dash->GetRect() : SDL_Rect{0, 0, 0, 0};
    // Kept in a member because UpdateShifter places the knob and the hand from this point.
    shifterOrigin = game2 ? SDL_Point{d.x + 274, d.y + 51} : SDL_Point{d.x + 272, d.y + 44};
    for (int n = 0; n < 3; ++n) {
        AddPicture("shifter_plate_" + std::to_string(n), plates[game2][n], game, shifterOrigin.x,
                   shifterOrigin.y, false);
        AddPicture("shifter_knob_" + std::to_string(n), knobs[game2][n], game, 0, 0, false);
    }
    AddPicture("shifter_hand", game2 ? 96 : 71, game, 0, 0, false);
}

// Picks the plate for the car about to be driven, so the engine must already know its gearbox;
// without an engine it is plate 2. Everything stays hidden until the shifter's state leaves 0.
void Driving::ResetShifter() {
    shifter = ShifterAnim{};
    shifterPlate = !racing ? 2 : racing->IsAutomatic() ? 0 : racing->GetTopGear() == 3 ? 1 : 2;
    for (int n = 0; n < 3; ++n) {
        ShowDrawable("shifter_plate_" + std::to_string(n), false);
        ShowDrawable("shifter_knob_" + std::to_string(n), false);
    }
    ShowDrawable("shifter_hand", false);
}

// Pose 0 is straight ahead, 1 is negative steering, 2 is positive steering and 3 is a crash. The
// result also depends on shifter.state, so UpdateShifter calls this again with the same pose when
// that state starts or stops being 0.
void Driving::SetSteeringPose(int pose) {
    steeringPose = pose;
    if (dosCockpit)
        return;
    // Game 2 has no crash pictures of the hands: pose 3 shows the same wheel and grips as pose 0.
    if (game2Sprites) {
        ShowDrawable("wheel_left", pose == 1);
        ShowDrawable("wheel_right", pose == 2);
        ShowDrawable("wheel_neutral", pose != 1 && pose != 2);
        ShowDrawable("arm_left", pose == 2);
        ShowDrawable("arm_right", pose == 1);
        ShowDrawable("grip_left", pose != 1 && pose != 2);
        // The right hand leaves the wheel while the shifter is in use, so this grip needs state 0
        // as well.
        ShowDrawable("grip_right", pose != 1 && pose != 2 && shifter.state == 0);
        return;
    }
    if (!handSprites)
        return;
    for (const char* name : kHandSprites)
        ShowDrawable(name, false);
    // Indexed by pose. The empty last row takes both hands off the screen during a crash.
    static const std::vector<std::string> kShown[4] = {
        {"wheel_left_hand_1", "wheel_right_hand_1"},
        {"wheel_right_hand_2", "wheel_right_hand_3", "wheel_right_hand_4", "wheel_turning_left",
         "wheel_turning_left_opposite"},
        {"wheel_left_hand_2", "wheel_left_hand_3", "wheel_left_hand_4", "wheel_turning_right",
         "wheel_turning_right_opposite"},
        {}};
    for (const std::string& name : kShown[std::clamp(pose, 0, 3)])
        ShowDrawable(name, true);
    // The loop above may just have shown the right hand, so it is hidden again while that hand is
    // on the shifter.
    if (shifter.state != 0)
        for (int i = 1; i <= 4; ++i)
            ShowDrawable("wheel_right_hand_" + std::to_string(i), false);
}

// Runs only for the cockpit with hand sprites. Frames count from 0 but the pictures from 1, so
// going from frame 0 to frame 3 hides plush_dice1 and shows plush_dice4.
void Driving::UpdateDice(float dt) {
    if (!racing || !handSprites)
        return;
    const int old = dice.frame;
    const int frame = StepDice(dice, dt, racing->GetPlayerSpeed() > 0.1f, racing->GetPlayerSteering());
    if (frame != old) {
        ShowDrawable("plush_dice" + std::to_string(old + 1), false);
        ShowDrawable("plush_dice" + std::to_string(frame + 1), true);
    }
}

// Steps the shift animation and shows its current stage: states 1 and 3 show the plate with a bare
// knob, state 2 the plate with the hand, and state 0 nothing. Without a hand picture, as with DOS
// art, it does nothing.
void Driving::UpdateShifter(float dt) {
    if (!racing || !GetDrawable("shifter_hand"))
        return;
    const bool automatic = racing->IsAutomatic();
    const int target = ShifterTargetPosition(automatic, racing->GetPlayerGear(), racing->IsInDrive());
    const bool frozen = racing->IsFlyby() || racing->IsCrashed();
    const int before = shifter.state;
    // before is taken ahead of the step so that a start or end of the shift can be seen. At those
    // moments the right hand moves between wheel and shifter, so the same pose has to be applied
    // again.
    if (StepShifter(shifter, dt, target, frozen) || (before != 0) != (shifter.state != 0))
        SetSteeringPose(steeringPose);

    const std::string plate = "shifter_plate_" + std::to_string(shifterPlate);
    const std::string knobName = "shifter_knob_" + std::to_string(shifterPlate);
    ShowDrawable(plate, shifter.state != 0);
    ShowDrawable(knobName, shifter.state == 1 || shifter.state == 3);
    ShowDrawable("shifter_hand", shifter.state == 2);
    if (shifter.state == 2) {
        const SDL_Point o = ShifterKnobOffset(automatic, shifter.position);
        if (auto* hand = dynamic_cast<Bitmap*>(GetDrawable("shifter_hand")))
            hand->SetPosition(shifterOrigin.x + o.x - 20, shifterOrigin.y + o.y - 10);
    } else if (shifter.state == 1 || shifter.state == 3) {
        // State 1 looks up the offset for shifter.knob and state 3 the one for shifter.goal, while
        // the hand in state 2 goes by shifter.position.
        const SDL_Point o = ShifterKnobOffset(automatic, shifter.state == 1 ? shifter.knob : shifter.goal);
        if (auto* knob = dynamic_cast<Bitmap*>(GetDrawable(knobName))) {
            const SDL_Rect r = knob->GetRect();
            // Centres the knob on the offset and lowers it by 5. With the origin at row 150, an
            // offset of 10 and a knob 12 high, it lands on row 150 + 10 - 6 + 5 = 159.
            knob->SetPosition(shifterOrigin.x + o.x - r.w / 2, shifterOrigin.y + o.y - r.h / 2 + 5);
        }
    }
}

// Settles the steering pose before the drawables are drawn, since the hands are drawables. The
// gauges, the steering marker and the crash pictures then go on top, in that order.
void Driving::DrawCockpit() {
    dosCrashPicturesDrawn = 0;
    const bool automatic = racing && racing->IsAutomatic();
    // An automatic shows the clock and a manual car the tachometer, which is drawn further down.
    ShowDrawable("clock", automatic);
    // Skipped during a crash so that steering doesn't replace pose 3.
    if (racing && !racing->IsFlyby() && !racing->IsCrashed()) {
        const int steering = racing->GetPlayerSteering();
        const int pose = steering > 0 ? 2 : steering < 0 ? 1 : 0;
        if (pose != steeringPose)
            SetSteeringPose(pose);
    }
    DrawDrawables();
    if (IsDosArt()) {
        if (IsGame2())
            DrawVl2DosCockpit();
        else
            DrawDosCockpit();
    } else if (racing) {
        SDL_Renderer* renderer = GetRenderer();
        if (!automatic)
            racing->DrawTachometer(renderer);
        racing->DrawSpeedometer(renderer);
    }
    DrawSteeringMarker();
    const bool crashed = racing && !racing->IsFlyby() && racing->IsCrashed();
    // Acts only when the crash begins or ends. crashTime has to mark the first frame: set on each
    // frame, the elapsed time would stay near 0 and delayed crash pictures would not come due.
    if (crashed != crashPoseShown) {
        if (crashed) {
            crashTime = GetGameTicks();
            SetSteeringPose(3);
        } else {
            SetSteeringPose(0);
        }
    }
    crashPoseShown = crashed;
    if (crashed) {
        DrawCrashOverlay();
    } else if (crashPicture && crashPicture->IsVisible()) {
        // The crash is over, so the overlay is marked hidden again and this branch is not entered
        // on the next frame.
        crashPicture->SetVisible(false);
        if (hardCrashPicture)
            hardCrashPicture->SetVisible(false);
    }
}

void Driving::DrawSteeringMarker() {
    if (!racing || racing->IsFlyby() || racing->IsCrashed())
        return;
    if (dosCockpit) {
        DrawDosSteeringMarker();
        return;
    }
    SDL_Renderer* renderer = GetRenderer();
    if (!renderer)
        return;
    const int s = racing->GetPlayerSteering();
    // The marker moves two pixels for each step of steering around column 170: -10 gives 150 and
    // 10 gives 190.
    const int x = 2 * s + 170;
    const int y = SteeringMarkerDrop(s) + 100 + (IsGame2() ? 4 : 0);
    SDL_SetRenderDrawColor(renderer, 220, 30, 30, 255);
    // SDL draws both end points of a line, so these four rows are 2, 4, 4 and 2 pixels wide and
    // make a small dot.
    SDL_RenderDrawLine(renderer, x, y, x + 1, y);
    SDL_RenderDrawLine(renderer, x - 1, y + 1, x + 2, y + 1);
    SDL_RenderDrawLine(renderer, x - 1, y + 2, x + 2, y + 2);
    SDL_RenderDrawLine(renderer, x, y + 3, x + 1, y + 3);
}

void Driving::DrawDosSteeringMarker() {
    SDL_Renderer* renderer = GetRenderer();
    if (!racing || !renderer || dosMarkerBlock.size() < 98)
        return;
    // The block holds an x byte and a y byte for each steering value from -24 to 24, 49 pairs or
    // 98 bytes, which is the size tested above. The clamp keeps the index inside it: -24 reads
    // from byte 0, 0 from byte 48 and 24 from byte 96.
    const int s = std::clamp(racing->GetPlayerSteering(), -24, 24);
    const std::size_t at = static_cast<std::size_t>(2 * (s + 24));
    const int x = dosMarkerBlock[at];
    const int y = dosMarkerBlock[at + 1] + 100;
    const int extra = IsGame2() ? 1 : 0;
    SDL_SetRenderDrawColor(renderer, 255, 85, 85, 255);
    // Five rows make the dot. The outer two are 3 pixels wide and the inner three 5, each one
    // pixel wider in game 2.
    for (int i = -2; i <= 2; ++i) {
        const int w = (i == 2 || i == -2) ? 1 : 2;
        SDL_RenderDrawLine(renderer, x - w, y + i, x + w + extra, y + i);
    }
}

void Driving::DrawCrashOverlay() {
    if (dosCockpit) {
        if (IsGame2())
            DrawVl2DosCrashCockpit();
        else
            DrawDosCrashCockpit();
        return;
    }
    if (crashPicture) {
        crashPicture->SetVisible(true);
        crashPicture->Draw();
    }
    // Drawn over the ordinary crash picture, not in its place.
    if (hardCrashPicture && racing && racing->IsHardCrash()) {
        hardCrashPicture->SetVisible(true);
        hardCrashPicture->Draw();
    }
}

// Looks up a DOS picture by its cockpit id. Game 2's pictures, and 1014 and 1007 of game 1, take
// the car's paint and go through a cache keyed by id and paint. The other ids are library numbers
// with 1000 added, so 1240 asks for picture 240. The result can be null, which the two draw
// helpers below test for.
Bitmap* Driving::GetCockpitPicture(int id) {
    AssetManager* assets = Assets();
    if (!assets)
        return nullptr;
    if (IsGame2() || id == 1014 || id == 1007) {
        const int paint = raceCar ? raceCar->GetColor() : 0;
        return paintedPictures.Get(id, paint, [assets, paint](int picture) {
            return assets->MakeDosPictureById(picture, GetPaintRamp(paint), 7, 6, false);
        });
    }
    return assets->GetDosLib2Picture(id - 1000, Palette12{}, false);
}

void Driving::DrawCockpitPicture(int id, int x, int y) {
    if (Bitmap* picture = GetCockpitPicture(id)) {
        const SDL_Rect whole = picture->GetSurfaceRect();
        picture->DrawRegion(whole, SDL_Rect{x, y, whole.w, whole.h});
    }
}

// Source and target have the same size, so the part is copied without scaling.
void Driving::DrawCockpitPicturePart(int id, int sx, int sy, int w, int h, int x, int y) {
    if (Bitmap* picture = GetCockpitPicture(id))
        picture->DrawRegion(SDL_Rect{sx, sy, w, h}, SDL_Rect{x, y, w, h});
}

// A negative index is stopped before the cast, which would wrap it to a huge number. An index past
// the end gives 0 through ReadWord.
int Driving::DosCockpitWord(int i) const {
    if (i < 0)
        return 0;
    return ReadWord(dosCockpitWords, static_cast<std::size_t>(i) * 2);
}

void Driving::DrawDosMirror(int top) {
    SDL_Renderer* renderer = GetRenderer();
    if (!renderer)
        return;
    SetColour(renderer, DosTableColor(2));
    SDL_RenderDrawLine(renderer, 240, top, 240, 42);
    SDL_RenderDrawLine(renderer, 319, top, 319, 42);
    SetColour(renderer, DosTableColor(4));
    SDL_RenderDrawLine(renderer, 241, top, 241, 42);
    SDL_RenderDrawLine(renderer, 318, top, 318, 42);
    // The glass repeats a 32x21 piece of this frame's road picture, so Draw has to build
    // raceTexture before the cockpit. The source is in the texture's own coordinates: its row 8 is
    // screen row 22, because the road view starts at row 14.
    if (raceTexture) {
        const SDL_Rect source{248, 8, 32, 21};
        const SDL_Rect glass{8, 103, 32, 21};
        SDL_RenderCopy(renderer, raceTexture, &source, &glass);
    }
}

void Driving::DrawDosShifter(int segment, int y) {
    if (!racing || dosShifterBlock.size() <= 29)
        return;
    const bool automatic = racing->IsAutomatic();
    const int row = automatic ? 0 : racing->GetTopGear() == 3 ? 1 : 2;
    // Each row of the block is five words, which is why 30 bytes are needed for three rows. For a
    // car with three gears the row starts at byte 10: the count is at 10, the plate at 12, the
    // knob at 14 and the table's offset at 18.
    const std::size_t base = static_cast<std::size_t>(row) * 10;
    const int count = ReadWord(dosShifterBlock, base);
    const int plate = ReadWord(dosShifterBlock, base + 2);
    const int knob = ReadWord(dosShifterBlock, base + 4);
    const int offset = ReadWord(dosShifterBlock, base + 8);
    // The position picks an entry in the knob table. A manual gear is held to the last entry, and
    // the inner max keeps the clamp's upper bound from falling below 0 when count is 0.
    int position = 0;
    if (automatic)
        position = racing->IsInDrive() ? 1 : 0;
    else
        position = std::clamp(racing->GetPlayerGear(), 0, std::max(0, count - 1));
    AssetManager* assets = Assets();
    const std::vector<unsigned char> table =
        assets && count > 0
            ? assets->GetDosExeData(static_cast<uint32_t>(segment), static_cast<uint32_t>(offset),
                                    static_cast<uint32_t>(count * 2))
            : std::vector<unsigned char>{};
    DrawCockpitPicture(plate, 264, y + 100);
    const std::size_t at = static_cast<std::size_t>(position) * 2;
    // The table holds signed x and y bytes, so 0xFB moves the knob 5 to the left. If the table is
    // empty or too short, the plate is drawn without a knob.
    if (at + 1 < table.size())
        DrawCockpitPicture(knob, 264 + static_cast<int8_t>(table[at]),
                           y + 100 + static_cast<int8_t>(table[at + 1]));
}

// Draws each hand as a thin kite: a line from its root at baseRadius to its tip, and two side
// points, turned by the spread to either side, joined to both ends. Near an axis both hands use a
// spread of 8 instead of their own 5 or 4.
void Driving::DrawClockHands(int cx, int cy, int baseRadius, int hourTip, int hourSide, int minuteTip,
                             int minuteSide, SDL_Color colour) {
    SDL_Renderer* renderer = GetRenderer();
    if (!renderer)
        return;
    const ClockAngles angles = ClockHandAngles(GetState().GetElapsedTicks());
    SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, 255);
    auto hand = [&](int angle, int narrowSpread, int tip, int side) {
        const int spread = IsNearAxis(angle) ? 8 : narrowSpread;
        const SDL_Point base = ClockHandPoint(cx, cy, angle, baseRadius);
        const SDL_Point end = ClockHandPoint(cx, cy, angle, tip);
        const SDL_Point s1 = ClockHandPoint(cx, cy, angle + spread, side);
        const SDL_Point s2 = ClockHandPoint(cx, cy, angle - spread, side);
        SDL_RenderDrawLine(renderer, base.x, base.y, end.x, end.y);
        SDL_RenderDrawLine(renderer, base.x, base.y, s1.x, s1.y);
        SDL_RenderDrawLine(renderer, base.x, base.y, s2.x, s2.y);
        SDL_RenderDrawLine(renderer, end.x, end.y, s1.x, s1.y);
        SDL_RenderDrawLine(renderer, end.x, end.y, s2.x, s2.y);
    };
    hand(angles.hour, 5, hourTip, hourSide);
    hand(angles.minute, 4, minuteTip, minuteSide);
}

void Driving::DrawDosCockpit() {
    // During a crash DrawCrashOverlay paints a whole cockpit of its own, and a flyby shows the
    // road without one.
    if (!racing || racing->IsFlyby() || racing->IsCrashed())
        return;
    SDL_Renderer* renderer = GetRenderer();
    // Only rows 0 to 17 and 100 to 189 are painted, so the road picture stays visible between
    // them.
    DrawCockpitPicturePart(1014, 0, 0, 320, 18, 0, 0);
    DrawCockpitPicturePart(1014, 0, 100, 320, 90, 0, 100);
    DrawDosMirror(23);
    DrawCockpitPicture(1006, 0, 18);
    DrawCockpitPicture(1007, 88, 95);
    const bool automatic = racing->IsAutomatic();
    if (automatic)
        DrawCockpitPicture(1240, 120, 122);
    const int s = racing->GetPlayerSteering();
    DrawCockpitPicturePart(s < 0 ? 1002 : s > 0 ? 1000 : 1001, 0, 0, 184, 26, 80, 163);
    DrawDosShifter(static_cast<int>(kGame1DosShifter.segment), 23);
    const RaceColor c = DosTableColor(11);
    if (automatic)
        DrawClockHands(145, 142, 5, 13, 9, 18, 9,
                       SDL_Color{static_cast<Uint8>(RaceRed(c)), static_cast<Uint8>(RaceGreenOf(c)),
                                 static_cast<Uint8>(RaceBlue(c)), 255});
    else
        racing->DrawTachometer(renderer);
    racing->DrawSpeedometer(renderer);
}

void Driving::DrawVl2DosCockpit() {
    if (!racing || racing->IsFlyby() || racing->IsCrashed())
        return;
    SDL_Renderer* renderer = GetRenderer();
    const int s = InteriorStyle();
    // Word table, with s as the interior style: 0 to 2 are the dashboards, 3 to 11 the wheels,
    // three per style, and 12 to 20 and 21 to 29 are triples of picture, x and y, the latter for
    // the clock. Within a style the wheels go straight, negative, positive, so style 1 with
    // positive steering reads word 3 + 3 + 2 = 8.
    auto W = [this](int i) { return DosCockpitWord(i); };
    DrawCockpitPicture(2013, 0, 0);
    DrawCockpitPicture(W(s), 0, 100);
    DrawDosMirror(22);
    const bool automatic = racing->IsAutomatic();
    if (automatic)
        DrawCockpitPicture(W(21 + 3 * s), W(22 + 3 * s), W(23 + 3 * s) + 100);
    // Only strips of this picture are used, on screen rows 18 to 21 and 43 to 44. The rows between
    // keep the road picture and the side lines that DrawDosMirror has just drawn.
    DrawCockpitPicturePart(2005, 0, 2, 80, 2, 240, 20);
    DrawCockpitPicturePart(2005, 32, 0, 16, 2, 272, 18);
    DrawCockpitPicturePart(2005, 0, 25, 80, 2, 240, 43);
    DrawCockpitPicture(W(12 + 3 * s), W(13 + 3 * s), W(14 + 3 * s));
    DrawCockpitPicture(2003, 0, 18);
    const int steering = racing->GetPlayerSteering();
    const int k = steering < 0 ? 1 : steering > 0 ? 2 : 0;
    DrawCockpitPicturePart(W(3 + 3 * s + k), 0, 0, 184, 30, 80, 160);
    DrawDosShifter(static_cast<int>(kGame2DosShifter.segment), 39);
    if (automatic) {
        const Vl2DosClock& g = kVl2DosClocks[s];
        // Integer division rounds down at each step. Style 0 has radius 11, so r34 is 33 / 4 = 8
        // and the side points sit at 24 / 4 = 6.
        const int r34 = g.radius * 3 / 4;
        const RaceColor c = DosTableColor(3);
        DrawClockHands(g.cx, g.cy, g.base, r34, r34 * 3 / 4, g.radius, r34 * 3 / 4,
                       SDL_Color{static_cast<Uint8>(RaceRed(c)), static_cast<Uint8>(RaceGreenOf(c)),
                                 static_cast<Uint8>(RaceBlue(c)), 255});
    } else {
        racing->DrawTachometer(renderer);
    }
    racing->DrawSpeedometer(renderer);
}

void Driving::DrawDosCrashPictures() {
    if (!racing)
        return;
    const DosCrashPicture* pictures = DosCrashPictures(IsGame2());
    // The difference is taken in 64 bits and only then narrowed, so it doesn't matter how long the
    // game has been running.
    const Uint32 elapsed = static_cast<Uint32>(GetGameTicks() - crashTime);
    for (int i = 0; i < 3; ++i)
        if (DosCrashPictureDue(pictures[i].delay, elapsed, racing->GetPlayerSpeed())) {
            DrawCockpitPicture(pictures[i].picture, pictures[i].x, pictures[i].y);
            ++dosCrashPicturesDrawn;
        }
}

void Driving::DrawDosCrashCockpit() {
    DrawCockpitPicturePart(1014, 0, 0, 320, 18, 0, 0);
    DrawCockpitPicturePart(1014, 0, 100, 320, 90, 0, 100);
    // Both parts keep the same shift of 11 rows, so source row 89 lands on screen row 100 in each.
    // The second part ends at row 118, and the next picture begins at 119.
    DrawCockpitPicturePart(1259, 0, 0, 320, 90, 0, 11);
    DrawCockpitPicturePart(1259, 0, 89, 320, 19, 0, 100);
    DrawCockpitPicture(1260, 0, 119);
    // DrawSteeringMarker returns early during a crash, so the marker is drawn from here.
    DrawDosSteeringMarker();
    DrawDosCrashPictures();
}

void Driving::DrawVl2DosCrashCockpit() {
    const int s = InteriorStyle();
    DrawCockpitPicture(2013, 0, 0);
    DrawCockpitPicture(DosCockpitWord(s), 0, 100);
    DrawCockpitPicturePart(2064, 0, 0, 320, 89, 0, 11);
    DrawCockpitPicturePart(2064, 0, 89, 320, 19, 0, 100);
    // Style 2 has no extra picture; style 0 takes 2048 and style 1, the only one left after the
    // clamp, takes 2065.
    if (s != 2)
        DrawCockpitPicture(s == 0 ? 2048 : 2065, 64, 90);
    DrawCockpitPicture(2066, 0, 119);
    DrawDosSteeringMarker();
    DrawDosCrashPictures();
}
