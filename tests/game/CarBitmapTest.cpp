// The composed car picture on the generated game folders: golden checksums of composed cars
// drawn on the software canvas, the layout rules behind them, the wheel and stripe timing and
// the bodywork that patches the body in place.
#include "game/CarBitmap.h"

#include "app/PlayClock.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "game/Car.h"
#include "game/CarSprites.h"
#include "game/Opponent.h"
#include "game/PaintRamps.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "gfx/Renderer.h"
#include "support/CarPictureWriter.h"
#include "support/DosFolderWriter.h"
#include "support/DrawFixtures.h"
#include "support/GameDataWriter.h"
#include "support/GameFolderWriter.h"
#include "support/GoldenFile.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

using namespace testsupport;

namespace {

// Where the golden tests place the car's body on the 320x200 canvas. The checksums cover the whole
// canvas, so moving either coordinate changes the stored values even when the drawing code is
// untouched.
constexpr int kX = 96;
constexpr int kY = 100;
// The SE edition's car set among the known sets.
constexpr int kSeCarSet = 1;

// The canvas lives as long as the program: the asset manager's cached pictures keep textures
// of its renderer until the State is torn down at exit.
SoftwareCanvas& Canvas() {
    // Held through a pointer that is not deleted, so static destruction at exit cannot run the
    // canvas's destructor ahead of the State's.
    static SoftwareCanvas* canvas = new SoftwareCanvas(320, 200);
    return *canvas;
}

// Fixture that writes both generated game folders once for the suite and loads the State only when
// a test asks for another game than the one in place. The art mode, tick source, renderer and
// State are global, so SetUp and TearDown reset the first three and loaded_ keeps track of the
// last.
class CarBitmapTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        home_ = new TempDir("quill-carpic-home");
        // Both variables point at a temporary folder before the first Init, so a lookup of the
        // user's data directory or home does not reach the real one.
        setenv("XDG_DATA_HOME", home_->path().c_str(), 1);
        setenv("HOME", home_->path().c_str(), 1);
        for (int game : {1, 2}) {
            // Games are numbered from 1 in the tests and from 0 in the array, so game 2 has its
            // folder in folders_[1].
            folders_[game - 1] = new TempDir("quill-carpic");
            WriteGameFolder(folders_[game - 1]->path(), {game, false, false, 375});
        }
    }
    static void TearDownTestSuite() {
        // The loop variable is a reference to the pointer, so setting it to null clears the array
        // entry itself and not a copy.
        for (TempDir*& folder : folders_) {
            delete folder;
            folder = nullptr;
        }
        delete home_;
        home_ = nullptr;
        // The folders are gone, so the State may no longer count as loaded; a second run of the
        // suite has to call Init again on its new folders.
        loaded_ = 0;
    }
    void SetUp() override {
        // Other tests in this program make and destroy canvases of their own, which leaves the
        // global renderer unset; every test here draws on the shared one.
        SetRenderer(Canvas().Renderer());
        // Restarts the random sequence before each test, so what it yields does not depend on
        // which tests ran earlier or in what order.
        SeedRandomEngine(3);
    }
    void TearDown() override {
        SetDosArtMode(kAmigaArt);
        // A test's tick source may be a lambda that refers to a local variable of the test body.
        // That variable is gone once the body has ended, so the source has to be replaced here.
        SetTickSourceForTesting({});
    }

    // Loads the folder of game 1 or 2 into the global State, or returns at once when that game is
    // already there. A test that calls Init itself must set loaded_ to 0 afterwards; otherwise the
    // next caller would go on with that test's data.
    static void UseGame(int game) {
        if (loaded_ == game)
            return;
        GetState().Init(false, folders_[game - 1]->path().string(), true, game - 1, false);
        loaded_ = game;
    }

    // A car of the generated model with body picture `body`, with its maker's stock engine.
    static std::shared_ptr<Car> CarWithBody(int game, int body) {
        // Has to come first: FindModel on the next line searches the models of whichever game the
        // State holds at that moment.
        UseGame(game);
        return MakeCarFromModel(GetState().FindModel(body));
    }

    static uint64_t CanvasHash() {
        Canvas().Pixel(0, 0); // flushes
        SDL_Surface* s = Canvas().Surface();
        // Hashing zero bytes yields the starting value, which is then passed on from row to row,
        // so the result depends on the order of the rows too.
        uint64_t hash = Fnv1a64(nullptr, 0);
        // Goes row by row because the pitch may be larger than four bytes times the width. Hashing
        // the surface in one piece would take in the padding bytes, whose content is not part of
        // the picture.
        for (int y = 0; y < s->h; ++y)
            hash = Fnv1a64(static_cast<const Uint8*>(s->pixels) + y * s->pitch,
                           static_cast<std::size_t>(s->w) * 4, hash);
        return hash;
    }

    static uint64_t DrawAndHash(CarBitmap& picture) {
        // Wipes what an earlier draw left, so two pictures drawn one after the other can be
        // compared by their hashes alone.
        Canvas().Clear(40, 90, 60);
        picture.Draw();
        return CanvasHash();
    }

    static TempDir* home_;
    static TempDir* folders_[2];
    static int loaded_;
};
TempDir* CarBitmapTest::home_ = nullptr;
TempDir* CarBitmapTest::folders_[2] = {nullptr, nullptr};
int CarBitmapTest::loaded_ = 0;

SDL_Color Rgb(Rgb12 c) {
    // Alpha is set to 255 because Same compares alpha as well; a ramp colour therefore matches
    // only a fully opaque pixel.
    const VlLibColor v = Rgb12ToColor(c);
    return SDL_Color{v.r, v.g, v.b, 255};
}

bool Same(SDL_Color a, SDL_Color b) {
    // Alpha counts like the other channels, so two fully clear pixels with different hidden
    // colours are not the same.
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Relative to the body's top, no face pixel stands above the body's outline.
void ExpectFaceBehindOutline(const CarBitmap& picture) {
    // Compares the two surfaces column by column in the body's own coordinates, so the position of
    // the car on the canvas plays no part. A failed ASSERT leaves only this helper, and the
    // calling test carries on.
    SDL_Surface* face = picture.GetDriverFace().GetSurface();
    SDL_Surface* body = picture.GetBody().GetSurface();
    ASSERT_NE(face, nullptr);
    ASSERT_NE(body, nullptr);
    const int faceY = picture.GetDriverFaceY();
    const int driverX = picture.GetSpriteOffsets()[CarBitmap::kDriverX];
    int checked = 0;
    for (int c = 0; c < face->w; ++c) {
        // The first opaque row within the face picture; adding faceY turns it into a row of the
        // body. With faceY 3 and top 4 the face begins in body row 7, which passes if the body's
        // outline in that column begins at row 7 or higher up.
        const int top = FirstOpaqueRow(face, c);
        // Skips face columns without an opaque pixel, for which the row found is not inside the
        // picture, and columns that stick out past the body's right edge, where there is no
        // outline to compare with.
        if (top >= face->h || driverX + c >= body->w)
            continue;
        EXPECT_GE(faceY + top, FirstOpaqueRow(body, driverX + c)) << "column " << c;
        ++checked;
    }
    // Guards against an empty proof: if every column had been skipped, the loop would have passed
    // without comparing anything.
    EXPECT_GT(checked, 0);
}

// Every pixel of the surface, as colours.
std::set<uint32_t> ColorsOf(SDL_Surface* s) {
    // Clear pixels are left out and alpha is dropped from the key, so a colour hidden under
    // transparency does not count as present in the picture.
    std::set<uint32_t> colors;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            const SDL_Color c = ColorAt(s, x, y);
            if (c.a)
                colors.insert(uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
        }
    return colors;
}

// Same size and the same colour in every pixel.
bool SamePixels(SDL_Surface* a, SDL_Surface* b) {
    // A missing surface is never equal to anything, not even to another missing one, so a picture
    // that failed to load cannot pass as a match.
    if (!a || !b || a->w != b->w || a->h != b->h)
        return false;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x)
            if (!Same(ColorAt(a, x, y), ColorAt(b, x, y)))
                return false;
    return true;
}

uint32_t Packed(SDL_Color c) {
    // Puts red in the high byte and leaves the top eight bits zero, the layout that a canvas pixel
    // has after masking with 0xFFFFFF.
    return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

TEST_F(CarBitmapTest, GoldenComposedCars) {
    // Each block below builds its own car and picture and checks the rules behind the layout
    // before the checksum. When a checksum changes, these checks help tell a moved part from a
    // changed pixel.
    GoldenFile golden(QUILL_SOURCE_DIR "/tests/game/CarBitmapGolden.txt",
                      "# Composed car pictures on the generated game folders (FNV-1a of the canvas).\n");
    {
        SCOPED_TRACE("game-1 stock car");
        auto car = CarWithBody(1, 179);
        CarBitmap picture(car, nullptr, car->GetColor());
        picture.SetPosition(kX, kY);
        ASSERT_TRUE(picture.GetWheels().HasFrames());
        EXPECT_EQ(picture.GetWheels().GetFrameCount(), 4);
        // The shadow sits under the wheels: 3 pixels above their lower edge.
        const SDL_Rect wheel = picture.GetWheelRect2();
        EXPECT_EQ(wheel.x, kX + picture.GetSpriteOffsets()[CarBitmap::kRearTireX]);
        EXPECT_EQ(picture.GetShadow().GetRect().y, wheel.y + wheel.h - 3);
        golden.Check("game1_stock", HexOf(DrawAndHash(picture)));
    }
    {
        SCOPED_TRACE("chopped, stripped, paint 3, decal 5, scoop and face");
        auto car = CarWithBody(1, 183);
        ASSERT_GE(car->GetModelRef().air_scoop_sprite, 0);
        // The scoop needs two things, a scoop picture in the model (index 0 or above) and a top
        // engine in the car. The assertions around this line check both, so a hidden scoop further
        // down points at the picture and not at the setup.
        car->SetEngine(EnginePart(2, 0, 0, car->GetModelRef().maker, 290));
        ASSERT_TRUE(car->HasTopEngine());
        car->SetRoofChopped(true);
        car->SetBumpersStripped(true);
        car->SetDecal(5);
        Opponent driver;
        driver.face = kGeneratedFirstFace + 4;
        // The paint is passed separately from the car: 3 here, where the stock car above passes
        // its own GetColor.
        CarBitmap picture(car, &driver, 3);
        picture.SetPosition(kX, kY);
        EXPECT_TRUE(picture.IsRoofChopped());
        EXPECT_TRUE(picture.IsFrontBumperStripped());
        EXPECT_TRUE(picture.IsRearBumperStripped());
        EXPECT_TRUE(picture.GetAirScoop().IsVisible());
        ExpectFaceBehindOutline(picture);

        // The decal is cell (1, 1) of the sheet at the decal offsets.
        const AnimatedBitmap& decal = picture.GetDecalSheet();
        ASSERT_TRUE(decal.IsVisible());
        EXPECT_EQ(decal.GetSelectedRow(), 1);
        EXPECT_EQ(decal.GetSelectedColumn(), 1);
        const auto offsets = picture.GetSpriteOffsets();
        EXPECT_EQ(decal.GetRect().x, kX + offsets[CarBitmap::kDecalX]);
        EXPECT_EQ(decal.GetRect().y, kY + offsets[CarBitmap::kDecalY]);
        const uint64_t hash = DrawAndHash(picture);
        // The decal's surface is the whole sheet, so a pixel of the cell is found by adding the
        // cell's corner. The decal's rect, in contrast, is its place on the canvas; the same step
        // of (5, 5) from both corners must reach the same colour.
        const SDL_Rect frame = decal.GetCurrentFrameRect();
        const SDL_Color inDecal = ColorAt(decal.GetSurface(), frame.x + 5, frame.y + 5);
        // A clear decal pixel would let the body show through on the canvas, and the comparison
        // below would then say nothing about the decal.
        ASSERT_NE(inDecal.a, 0);
        const Uint32 drawn = Canvas().Pixel(decal.GetRect().x + 5, decal.GetRect().y + 5);
        EXPECT_EQ(drawn & 0xFFFFFF, Packed(inDecal));
        golden.Check("game1_chopped_stripped_paint3_decal5_scoop_face", HexOf(hash));
    }
    {
        SCOPED_TRACE("stripe at 0.4");
        auto car = CarWithBody(1, 187);
        car->SetDecal(2);
        CarBitmap picture(car, nullptr, 6);
        picture.SetPosition(kX, kY);
        picture.StartStripeEffect();
        ASSERT_TRUE(picture.IsStripeEffectActive());
        // Progress runs at twice the time passed: 0.2 gives 0.4. The further 0.3 below brings the
        // total to 0.5, where progress would reach 1.0, so the effect ends and progress falls back
        // to 0.
        picture.UpdateStripeEffect(0.2);
        EXPECT_FLOAT_EQ(picture.GetStripeProgress(), 0.4f);
        const uint64_t hash = DrawAndHash(picture);
        const int w = picture.GetDecalSheet().GetRect().w;
        // The revealed width is truncated to whole pixels, and the stripe stands right after it. A
        // decal 72 pixels wide would show 28 of them at 0.4, since 28.8 loses its fraction.
        const int shown = static_cast<int>(0.4f * static_cast<float>(w));
        const int decalX = kX + picture.GetSpriteOffsets()[CarBitmap::kDecalX];
        EXPECT_EQ(picture.GetStripe().GetRect().x, decalX + shown);
        EXPECT_EQ(picture.GetStripe().GetRect().w, 5);
        golden.Check("game1_stripe_0_4", HexOf(hash));
        picture.UpdateStripeEffect(0.3);
        EXPECT_FALSE(picture.IsStripeEffectActive());
        EXPECT_FLOAT_EQ(picture.GetStripeProgress(), 0.0f);
        // Once it has ended the whole decal shows, as on a car that never had the effect.
        CarBitmap plain(car, nullptr, 6);
        plain.SetPosition(kX, kY);
        const uint64_t ended = DrawAndHash(picture);
        // Without this difference the comparison with the plain car would also pass if the stripe
        // never drew anything.
        EXPECT_NE(ended, hash);
        EXPECT_EQ(ended, DrawAndHash(plain));
    }
    {
        SCOPED_TRACE("repaint with chopped roof and stripped front bumper");
        auto car = CarWithBody(1, 183);
        CarBitmap picture(car, nullptr, 0);
        picture.SetPosition(kX, kY);
        picture.ChopRoof();
        picture.StripFrontBumper();
        // Comes after the chop and the strip on purpose: a repaint has to bring the body back in
        // new colours and then put both changes on again.
        picture.Repaint(3);
        EXPECT_EQ(picture.GetPaint(), 3);
        EXPECT_TRUE(picture.IsRoofChopped());
        EXPECT_TRUE(picture.GetChoppedBody().IsVisible());
        const Palette12 before = GetPaintRamp(0);
        const Palette12 after = GetPaintRamp(3);
        // Collects the colours that only the old paint can have left behind: those of ramp 0, from
        // entry 1 on, minus any that ramp 3 has too. A shared colour would be reported although
        // the repaint was complete, and an empty set would prove nothing, hence the assertion.
        std::set<uint32_t> stale;
        for (std::size_t i = 1; i < before.size(); ++i)
            stale.insert(Packed(Rgb(before[i])));
        for (Rgb12 c : after)
            stale.erase(Packed(Rgb(c)));
        ASSERT_FALSE(stale.empty());
        for (const Bitmap* part : {&picture.GetBody(), &picture.GetChoppedBody()})
            for (uint32_t c : ColorsOf(part->GetSurface()))
                EXPECT_EQ(stale.count(c), 0u) << std::hex << c;
        // The front patch lies on the body and on the chopped roof's picture alike.
        const auto offsets = picture.GetSpriteOffsets();
        // Patches are copied into the body's own surface, so patch pixel (2, 2) is expected in the
        // body at the bumper's offset plus (2, 2).
        const SDL_Color patch = ColorAt(picture.GetFrontBumperPatch().GetSurface(), 2, 2);
        EXPECT_TRUE(Same(ColorAt(picture.GetBody().GetSurface(), offsets[CarBitmap::kFrontBumperX] + 2,
                                 offsets[CarBitmap::kFrontBumperY] + 2),
                         patch));
        golden.Check("game1_repaint_chopped_front_stripped", HexOf(DrawAndHash(picture)));
    }
    {
        SCOPED_TRACE("front bumper back on with both stripped");
        auto car = CarWithBody(1, 179);
        car->SetBumpersStripped(true);
        CarBitmap picture(car, nullptr, 5);
        picture.SetPosition(kX, kY);
        // Restoring one bumper must not bring back the other. The car has a single flag for both,
        // which stays set while the rear is still off and clears only after RestoreRearBumper
        // below.
        picture.RestoreFrontBumper();
        EXPECT_FALSE(picture.IsFrontBumperStripped());
        EXPECT_TRUE(car->AreBumpersStripped()) << "the rear is still stripped";
        const auto offsets = picture.GetSpriteOffsets();
        // Back to the body's own pixels at the front, the rear patch applied again.
        EXPECT_NE(ColorAt(picture.GetBody().GetSurface(), offsets[CarBitmap::kFrontBumperX] + 8,
                          offsets[CarBitmap::kFrontBumperY] + 2)
                      .a,
                  0);
        // The rear patch lies at the body's left edge, so its x needs no offset. It is clear at
        // this place, and alpha 0 in the body therefore shows that it was applied again after the
        // front was restored.
        EXPECT_EQ(ColorAt(picture.GetBody().GetSurface(), 2, offsets[CarBitmap::kRearBumperY] + 2).a, 0);
        golden.Check("game1_restore_front_both_stripped", HexOf(DrawAndHash(picture)));
        picture.RestoreRearBumper();
        EXPECT_FALSE(car->AreBumpersStripped());
    }
    {
        SCOPED_TRACE("game-2 car");
        auto car = CarWithBody(2, 2183);
        ASSERT_EQ(car->GetModelRef().model_index, 2183);
        Opponent driver;
        driver.face = kGeneratedFirstFace;
        driver.car_set = 2;
        CarBitmap picture(car, &driver, 7);
        picture.SetPosition(kX, kY);
        EXPECT_TRUE(picture.GetWheels().HasFrames());
        EXPECT_NE(picture.GetGasOverlay().GetSurface(), nullptr);
        // The overlay is loaded together with the car but stays hidden, so it adds nothing to the
        // checksum of a car that is merely drawn.
        EXPECT_FALSE(picture.GetGasOverlay().IsVisible());
        ExpectFaceBehindOutline(picture);
        golden.Check("game2_car_face", HexOf(DrawAndHash(picture)));
    }
    golden.Finish();
}

} // namespace

namespace {

TEST(CarShadowTest, BarWithCutCorners) {
    // The shadow is drawn through the global renderer, so a canvas has to exist before Draw is
    // called.
    SoftwareCanvas canvas(64, 8);
    CarShadow shadow(10);
    shadow.Draw();
    SDL_Surface* s = shadow.GetSurface();
    ASSERT_NE(s, nullptr);
    // One string per row, O for opaque and a dot for clear. The middle row of the bar spans the
    // full width, the rows above and below it stop three pixels short at both ends, and the fourth
    // row stays empty.
    const char* rows[4] = {"...OOOO...", "OOOOOOOOOO", "...OOOO...", ".........."};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(AlphaAt(s, x, y) != 0, rows[y][x] == 'O');
        }
}

TEST(CarSpritesTest, PaintSwatchShadesLeftToRight) {
    for (int w : {10, 18}) {
        SCOPED_TRACE(w);
        SDL_Surface* s = MakePaintSwatch(4, w, 6);
        ASSERT_NE(s, nullptr);
        const Palette12 ramp = GetPaintRamp(4);
        EXPECT_TRUE(Same(ColorAt(s, 0, 3), SDL_Color{255, 255, 255, 255}));
        EXPECT_TRUE(Same(ColorAt(s, w - 1, 3), SDL_Color{255, 255, 255, 255}));
        EXPECT_TRUE(Same(ColorAt(s, 3, 0), SDL_Color{255, 255, 255, 255}));
        for (int i = 0; i < w - 2; ++i) {
            // Spreads ramp entries 1 to 8 over the columns inside the white border; entry 0 is not
            // used. At width 18 there are 16 inner columns, two for each shade: column 5 gives 40
            // / 16 = 2, plus 1 is shade 3. At width 10 each column has a shade of its own.
            const int shade = (i * 8) / (w - 2) + 1;
            EXPECT_EQ(shade, w == 10 ? i + 1 : i / 2 + 1);
            EXPECT_TRUE(Same(ColorAt(s, i + 1, 3), Rgb(ramp[static_cast<std::size_t>(shade)]))) << i;
        }
        // MakePaintSwatch hands the surface over to its caller, who has to free it.
        SDL_FreeSurface(s);
    }
}

TEST(CarSpritesTest, MapRgb12TimesSeventeen) {
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
    // Each four-bit channel is multiplied by 17, which repeats its hex digit: F becomes FF, 8
    // becomes 88 and 0 stays 0. The full range is reached that way, and alpha is set to FF.
    EXPECT_EQ(MapRgb12(format, 0x0F80), 0xFFFF8800u);
    EXPECT_EQ(MapRgb12(format, 0x0123), 0xFF112233u);
    SDL_FreeFormat(format);
}

TEST(CarSpritesTest, WheelSpriteBases) {
    CarModel dos2;
    dos2.dos = true;
    dos2.car_set = 2; // game 2's own set
    CarModel plain;
    struct Case {
        const CarModel* model;
        int tireClass;
        int base;
    };
    // The sprite numbers do not follow the order of the tire classes: in both sets class 0 lies
    // between classes 1 and 2, as 50 does between 14 and 84. The base cannot be computed from the
    // class by a fixed step.
    for (const Case& c : {Case{&dos2, 1, 14}, Case{&dos2, 2, 84}, Case{&dos2, 0, 50}, Case{&plain, 1, 28},
                          Case{&plain, 2, 106}, Case{&plain, 0, 65}}) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(WheelSpriteBase(*c.model, c.tireClass), c.base);
    }
    EXPECT_TRUE(UsesCarSetSprites(dos2));
    EXPECT_FALSE(UsesCarSetSprites(plain));
}

TEST(WheelAnimationTest, FramesWrapAndSizeToTheLargest) {
    SoftwareCanvas canvas(64, 64);
    Bitmap sheetPicture(128, 31, 32);
    AnimatedBitmap sheet(sheetPicture, SDL_Rect{0, 0, 128, 31});
    sheet.SetCellGrid(1, 4);
    WheelAnimation wheels;
    // The frame size is given separately from the grid: four columns in 128 pixels make cells 32
    // wide, while the wheel itself counts as 31 by 31.
    wheels.SetSheet(sheet, 31, 31);
    EXPECT_EQ(wheels.GetFrameCount(), 4);
    struct Case {
        int step, frame;
    };
    // Steps wrap around the four frames in both directions. The % operator alone would turn -6
    // into -2, so a negative remainder has to be lifted by the frame count, which gives 2.
    for (const Case& c : {Case{-1, 3}, Case{5, 1}, Case{-6, 2}, Case{4, 0}}) {
        wheels.SetFrame(c.step);
        EXPECT_EQ(wheels.GetCurrentFrame(), c.frame) << c.step;
        EXPECT_EQ(wheels.GetSheet().GetSelectedColumn(), c.frame);
    }

    Bitmap a(30, 28, 32);
    Bitmap b(32, 27, 32);
    WheelAnimation sprites;
    // Width and height are each the largest found over the frames and may come from different
    // pictures: 32 from the second and 28 from the first.
    sprites.SetFrames({&a, &b});
    EXPECT_EQ(sprites.GetFrameWidth(), 32);
    EXPECT_EQ(sprites.GetFrameHeight(), 28);
    WheelAnimation empty;
    // With no frames there is no count to wrap by, so SetFrame and DrawAt have to do nothing
    // instead of dividing by zero or reaching for a picture.
    empty.SetFrame(3);
    empty.DrawAt(0, 0);
    EXPECT_FALSE(empty.HasFrames());
}

TEST_F(CarBitmapTest, WheelSpriteOfAWheelSheet) {
    auto car = CarWithBody(1, 179);
    SDL_Rect rect;
    SDL_Point size;
    // Step 6 wraps to frame 2 of four, so the source rect starts two cells in. The call gives back
    // the whole sheet, the cell within it and, separately, the wheel's own size of 31 by 31.
    Bitmap* sheet = LoadWheelSprite(car->GetModelRef(), 1, 6, &rect, &size);
    ASSERT_NE(sheet, nullptr);
    const int cellW = sheet->GetSurface()->w / 4;
    EXPECT_EQ(rect.x, 2 * cellW);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.w, cellW);
    EXPECT_EQ(rect.h, sheet->GetSurface()->h);
    EXPECT_EQ(size.x, 31);
    EXPECT_EQ(size.y, 31);
}

TEST_F(CarBitmapTest, WheelsStepEvery55MsAndFollowTheDriveStep) {
    auto car = CarWithBody(1, 179);
    CarBitmap picture(car, nullptr, 0);
    std::uint64_t now = 100;
    // The lambda holds a reference to now, so raising the variable is enough to move the clock;
    // nothing has to wait for real time.
    SetTickSourceForTesting([&now] { return now; });
    picture.DrawSpinningWheels(0, 0, true, false);
    EXPECT_EQ(picture.GetWheelFrame(), 1) << "the first call steps";
    now += 54;
    picture.DrawSpinningWheels(0, 0, true, false);
    EXPECT_EQ(picture.GetWheelFrame(), 1);
    // 54 ms after the last step the frame is still held, and this one more makes 55, which already
    // counts as enough.
    now += 1;
    picture.DrawSpinningWheels(0, 0, true, false);
    EXPECT_EQ(picture.GetWheelFrame(), 2);
    // Standing wheels are drawn with frame 0, but the stored frame stays at 2, so the wheels go on
    // from there when the car moves again.
    picture.DrawSpinningWheels(0, 0, false, false);
    EXPECT_EQ(picture.GetWheels().GetCurrentFrame(), 0) << "standing wheels show frame 0";
    EXPECT_EQ(picture.GetWheelFrame(), 2);

    CarBitmap backwards(car, nullptr, 0);
    now += 100;
    // A new picture starts at frame 0 and steps on its first call; one step backwards from 0 wraps
    // to 3.
    backwards.DrawSpinningWheels(0, 0, true, true);
    EXPECT_EQ(backwards.GetWheelFrame(), 3);

    // The scenes pass the car's x: every two pixels one frame.
    picture.SetWheelFrame(-1);
    EXPECT_EQ(picture.GetWheels().GetCurrentFrame(), 3);
    picture.SetWheelFrame(5);
    EXPECT_EQ(picture.GetWheels().GetCurrentFrame(), 2);
}

TEST_F(CarBitmapTest, DecalCodes) {
    struct Case {
        int code;
        bool sheet;
    };
    // The sheet has four columns, so a code on it splits into row code / 4 and column code % 4:
    // code 7 is row 1, column 3. The codes from 12 up in this list do not come from the sheet, and
    // with the Amiga art no other picture takes its place.
    for (const Case& c : {Case{0, true}, Case{5, true}, Case{7, true}, Case{16, false}, Case{17, false},
                          Case{18, false}, Case{12, false}}) {
        SCOPED_TRACE(c.code);
        auto car = CarWithBody(1, 179);
        car->SetDecal(c.code);
        CarBitmap picture(car, nullptr, 0);
        // A DOS sticker without the DOS art's stickers leaves the (empty) sheet as it was.
        const AnimatedBitmap& sheet = picture.GetDecalSheet();
        EXPECT_EQ(sheet.IsVisible() && sheet.GetSurface() != nullptr, c.sheet);
        EXPECT_FALSE(picture.GetDecalPicture().IsVisible());
        if (c.sheet) {
            EXPECT_EQ(picture.GetDecalSheet().GetSelectedRow(), c.code / 4);
            EXPECT_EQ(picture.GetDecalSheet().GetSelectedColumn(), c.code % 4);
        }
    }
}

TEST_F(CarBitmapTest, FaceLayout) {
    auto car = CarWithBody(1, 179);
    CarBitmap faceless(car, nullptr, 0);
    // With no driver there is no face height to subtract, so the face's y is the plain driver
    // offset.
    EXPECT_EQ(faceless.GetDriverFaceY(), faceless.GetSpriteOffsets()[CarBitmap::kDriverY]);
    Opponent driver;
    driver.face = kGeneratedFirstFace + 1;
    CarBitmap picture(car, &driver, 0);
    picture.SetPosition(10, 20);
    // Without the outline rule the face would stand its whole height above driver y.
    const int naive =
        picture.GetSpriteOffsets()[CarBitmap::kDriverY] - picture.GetDriverFace().GetSurface()->h;
    // Larger means further down: the face has been lowered until it no longer shows above the
    // body's outline.
    EXPECT_GT(picture.GetDriverFaceY(), naive);
    ExpectFaceBehindOutline(picture);
    EXPECT_EQ(picture.GetDriverFace().GetRect().y, 20 + picture.GetDriverFaceY());
    // The move changes only the offset at which the face is drawn. GetDriverFaceY is read after
    // the move in the expected value and still needs the 2 added, so it keeps the y that the
    // layout worked out.
    picture.MoveDriverFace(1, 2);
    EXPECT_EQ(
        picture.GetDriverFaceOffset(),
        std::make_pair(picture.GetSpriteOffsets()[CarBitmap::kDriverX] + 1, picture.GetDriverFaceY() + 2));
}

TEST_F(CarBitmapTest, Game1DosShadowStandsAtTheFirstOpaqueColumn) {
    auto car = CarWithBody(1, 179);
    CarBitmap picture(car, nullptr, 0);
    picture.SetPosition(50, 60);
    SetDosArtMode(kGame1DosArt);
    // The shadow's place is worked out in this call from the art mode in force, so the mode has to
    // be set before it, and the call repeated after each change of mode.
    picture.SetGame1DosArt();
    // The generated body's first opaque column is 2; its height 58.
    EXPECT_EQ(picture.GetShadow().GetRect().x, 52);
    EXPECT_EQ(picture.GetShadow().GetRect().y, 60 + kGeneratedBodyHeight - 6);
    // Without the DOS art's shadow picture the bar is drawn.
    picture.Draw();
    SetDosArtMode(kAmigaArt);
    picture.SetGame1DosArt();
    EXPECT_EQ(picture.GetShadow().GetRect().x, 50);

    // A body with no opaque pixel at all puts the shadow at the body's own x.
    SDL_Surface* body = picture.GetBody().GetSurface();
    ASSERT_NE(body, nullptr);
    // Clears the picture's own body surface in place. The search for an opaque column then finds
    // none, and its end value must not be added to the x of 50.
    SDL_FillRect(body, nullptr, SDL_MapRGBA(body->format, 0, 0, 0, 0));
    SetDosArtMode(kGame1DosArt);
    picture.SetGame1DosArt();
    EXPECT_EQ(picture.GetShadow().GetRect().x, 50);
    EXPECT_EQ(picture.GetShadow().GetRect().y, 60 + kGeneratedBodyHeight - 6);
}

// A chopped picture that covers the whole body, so the bumper patches lie on it too.
TEST_F(CarBitmapTest, RepaintPutsThePatchesOnTheChoppedBodyToo) {
    UseGame(1);
    // Taken by value, so the changes below stay in this test and do not reach the model tables of
    // the State.
    CarModel model = GetState().FindModel(183);
    ASSERT_GE(model.front_bumper_sprite, 0);
    ASSERT_GE(model.rear_bumper_sprite, 0);
    // With the body's own picture as the chopped one and a roof offset of 0, both surfaces share
    // the same coordinates. The loop below can then look for a patch at one place in both.
    model.chopped_body_sprite = model.body_sprite;
    model.sprite_offsets[CarBitmap::kChoppedRoofX] = 0;
    auto car = std::make_shared<Car>(model);
    CarBitmap picture(car, nullptr, 0);
    picture.SetPosition(kX, kY);
    picture.ChopRoof();
    picture.StripFrontBumper();
    picture.StripRearBumper();
    picture.Repaint(3);
    ASSERT_TRUE(picture.IsRoofChopped());

    const auto offsets = picture.GetSpriteOffsets();
    struct Case {
        const char* name;
        const Bitmap* patch;
        int x, y;   // where the patch lies on the body
        int px, py; // an opaque patch pixel where the body itself differs
    };
    // The probe pixels have to be opaque in the patch. The rear patch is clear at x = 2, which is
    // checked separately further down, so its probe sits at x = 6.
    const Case cases[] = {
        {"front", &picture.GetFrontBumperPatch(), offsets[CarBitmap::kFrontBumperX],
         offsets[CarBitmap::kFrontBumperY], 2, 2},
        {"rear", &picture.GetRearBumperPatch(), 0, offsets[CarBitmap::kRearBumperY], 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SDL_Color patch = ColorAt(c.patch->GetSurface(), c.px, c.py);
        ASSERT_NE(patch.a, 0);
        for (const Bitmap* part : {&picture.GetBody(), &picture.GetChoppedBody()})
            EXPECT_TRUE(Same(ColorAt(part->GetSurface(), c.x + c.px, c.y + c.py), patch))
                << (part == &picture.GetBody() ? "body" : "chopped body");
    }
    // The rear patch is clear where the bumper stood, on the chopped body as well.
    EXPECT_EQ(ColorAt(picture.GetChoppedBody().GetSurface(), 2, offsets[CarBitmap::kRearBumperY] + 2).a, 0);

    // The fixture only shows the fault when the unpatched chopped body differs there.
    CarBitmap unpatched(std::make_shared<Car>(model), nullptr, 3);
    for (const Case& c : cases)
        EXPECT_FALSE(Same(ColorAt(unpatched.GetBody().GetSurface(), c.x + c.px, c.y + c.py),
                          ColorAt(c.patch->GetSurface(), c.px, c.py)))
            << c.name;
}

TEST_F(CarBitmapTest, ACarSetMissingItsThirdWheelSpriteKeepsTheWheels) {
    // A SE set whose sprite library ends before the third wheel sprite of tire class 1.
    TempDir dir("quill-carpic-se");
    // Copies regular files only, so a subfolder that another test has made in the shared game
    // folder is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(folders_[0]->path()))
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
    CarModel model;
    model.car_set = kSeCarSet;
    const int base = WheelSpriteBase(model, 1);
    // The last argument is the number of sprites written. The library then ends with sprite base +
    // 1, so the first two wheel sprites load and the third, base + 2, is missing.
    WriteSeFiles(dir.path(), true, true, base + 2);
    GetState().Init(false, dir.path().string(), true, kGame1, false);
    loaded_ = 0; // the next test starts its own game again
    ASSERT_TRUE(UsesCarSetSprites(model));
    ASSERT_NE(LoadCarSetSprite(model, base + 1, {}), nullptr);

    Bitmap a(30, 28, 32);
    Bitmap b(32, 27, 32);
    WheelAnimation wheels;
    wheels.SetFrames({&a, &b});
    wheels.SetFrame(1);
    LogCapture log;
    // The loader must have all its sprites before it replaces anything. The two frames set above,
    // the selected frame 1 and the size of 32 by 28 therefore survive the failed load, and the
    // single log line shows that it stopped there.
    LoadWheelAnimation(model, 1, wheels);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "wheel sprite"), 1);
    EXPECT_TRUE(
        log.Contains("Car set wheel sprite " + std::to_string(base + 2) + " missing, wheel not loaded"));
    EXPECT_EQ(wheels.GetFrameCount(), 2);
    EXPECT_EQ(wheels.GetCurrentFrame(), 1);
    EXPECT_EQ(wheels.GetFrameWidth(), 32);
    EXPECT_EQ(wheels.GetFrameHeight(), 28);
}

TEST_F(CarBitmapTest, BodyworkFlags) {
    {
        SCOPED_TRACE("no rear patch");
        UseGame(1);
        CarModel model = GetState().FindModel(179);
        // A sprite number of -1 means that the model has no such picture.
        model.rear_bumper_sprite = -1;
        auto car = std::make_shared<Car>(model);
        // Has to exist before the picture, because the line about the missing rear bumper is
        // logged while the picture is constructed.
        LogCapture log;
        CarBitmap picture(car, nullptr, 0);
        EXPECT_TRUE(log.Contains("Car has no rear bumper to strip"));
        const std::set<uint32_t> before = ColorsOf(picture.GetBody().GetSurface());
        log.clear();
        picture.StripRearBumper();
        EXPECT_TRUE(
            log.Contains("Cannot strip rear bumper: No rear bumper overlay loaded (car may not have one)"));
        // The picture notes the request even without a patch to apply, while the car's flag and
        // the body's pixels stay as they were.
        EXPECT_TRUE(picture.IsRearBumperStripped());
        EXPECT_FALSE(car->AreBumpersStripped());
        EXPECT_EQ(ColorsOf(picture.GetBody().GetSurface()), before);
    }
    {
        SCOPED_TRACE("roof");
        auto car = CarWithBody(1, 179);
        CarBitmap picture(car, nullptr, 0);
        LogCapture log;
        picture.ChopRoof();
        EXPECT_TRUE(log.Contains("Roof chopped - masked original roof and showing chopped overlay"));
        EXPECT_TRUE(car->IsRoofChopped());
        log.clear();
        // Chopping a roof that is already chopped returns without a log line, which shows that the
        // masking is not run a second time.
        picture.ChopRoof();
        EXPECT_TRUE(log.Texts().empty());
        // Twice toggling the view leaves both flags as they were.
        picture.ToggleRoofView();
        EXPECT_FALSE(picture.IsRoofChopped());
        picture.ToggleRoofView();
        EXPECT_TRUE(picture.IsRoofChopped());
        EXPECT_TRUE(car->IsRoofChopped());
        picture.RestoreRoof();
        EXPECT_FALSE(car->IsRoofChopped());
        EXPECT_FALSE(picture.GetChoppedBody().IsVisible());
        EXPECT_TRUE(log.Contains("Roof restored - reloaded original body and reapplied bumpers"));
    }
    {
        SCOPED_TRACE("model without a chopped body");
        auto car = CarWithBody(1, 191);
        CarBitmap picture(car, nullptr, 0);
        LogCapture log;
        // A refused chop sets neither flag, unlike the missing rear bumper above, where the
        // picture still counts as stripped.
        picture.ChopRoof();
        EXPECT_TRUE(log.Contains("This car cannot have its roof chopped"));
        EXPECT_FALSE(picture.IsRoofChopped());
        EXPECT_FALSE(car->IsRoofChopped());
    }
    {
        SCOPED_TRACE("no car");
        // With a null car each of these calls has to get by without the car or its pictures.
        // Stripping still sets the picture's flag, but a roof that has no chopped picture does not
        // become chopped.
        CarBitmap picture(nullptr, nullptr, 0);
        picture.StripFrontBumper();
        EXPECT_TRUE(picture.IsFrontBumperStripped());
        picture.ChopRoof();
        picture.RestoreRoof();
        picture.Repaint(2);
        picture.Draw();
        EXPECT_FALSE(picture.IsRoofChopped());
    }
}

} // namespace

namespace {

TEST_F(CarBitmapTest, CustomStickerOnlyFromTheStickersFolder) {
    UseGame(1);
    const std::filesystem::path stickers = folders_[0]->path() / "stickers";
    std::filesystem::create_directories(stickers);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 10, 6, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 200, 30, 30));
    ASSERT_EQ(IMG_SavePNG(s, (stickers / "mine.png").c_str()), 0);
    TempDir elsewhere("quill-carpic-elsewhere");
    ASSERT_EQ(IMG_SavePNG(s, (elsewhere.path() / "theirs.png").c_str()), 0);
    // A picture under another extension, and one wider than a sticker may be.
    ASSERT_EQ(SDL_SaveBMP(s, (stickers / "bitmap.png").c_str()), 0);
    SDL_FreeSurface(s);
    // One pixel wider than the limit of 72 and within the height limit of 25, so the width alone
    // decides.
    s = SDL_CreateRGBSurfaceWithFormat(0, 73, 20, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_EQ(IMG_SavePNG(s, (stickers / "wide.png").c_str()), 0);
    SDL_FreeSurface(s);
    // A sticker cut off inside its header, and one whose first chunk is not its header: damaged
    // pictures, to be told about as such.
    std::filesystem::copy_file(stickers / "mine.png", stickers / "cut.png");
    // A PNG begins with 8 signature bytes, then 4 for the chunk length and 4 for the chunk type.
    // Cutting at 20 keeps the width that follows and loses the height, so the size cannot be read
    // in full.
    std::filesystem::resize_file(stickers / "cut.png", 20);
    std::filesystem::copy_file(stickers / "mine.png", stickers / "unheaded.png");
    // Byte 12 is where the type of the first chunk stands, after the signature and the length.
    // Opening for both reading and writing keeps the rest of the file; an output stream alone
    // would empty it.
    std::fstream(stickers / "unheaded.png", std::ios::binary | std::ios::in | std::ios::out).seekp(12)
        << "tEXt";

    struct Case {
        const char* name;
        std::string path;
        bool shown;
        const char* refusal; // the log line's words, when it is refused
        bool warned;         // told as a damaged picture
    };
    const char* outside = "not a picture in the stickers folder";
    const char* unfit = "is not a PNG of at most 72x25";
    const Case cases[] = {
        {"bare name", "mine.png", true, nullptr, false},
        {"as the roster lists it", (stickers / "mine.png").string(), true, nullptr, false},
        {"another folder", (elsewhere.path() / "theirs.png").string(), false, outside, false},
        {"climbing out", "../stickers/../vl1amiga.zip", false, outside, false},
        {"a device", "/dev/zero", false, outside, false},
        {"empty", "", false, nullptr, false},
        {"not a PNG", "bitmap.png", false, unfit, false},
        {"too wide", "wide.png", false, unfit, false},
        {"cut inside its header", "cut.png", false, nullptr, true},
        {"its first chunk not its header", "unheaded.png", false, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto car = CarWithBody(1, 179);
        car->SetDecal(kCustomDecal);
        car->SetCustomDecalPath(c.path);
        // Created before the picture, since the sticker is looked up and any refusal logged during
        // construction. The decal code and the path must be on the car by then as well.
        LogCapture log;
        CarBitmap picture(car, nullptr, 0);
        picture.SetPosition(kX, kY);
        EXPECT_FALSE(picture.GetDecalSheet().IsVisible());
        EXPECT_EQ(picture.GetDecalPicture().IsVisible(), c.shown);
        // Compares pointers, not text. That works because the table stores the very pointers
        // outside and unfit; a null refusal matches neither, so both counts must be 0.
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, outside), c.refusal == outside ? 1 : 0);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, unfit), c.refusal == unfit ? 1 : 0);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), c.warned ? 1 : 0);
        if (c.shown) {
            // The sticker keeps its own width of 10 pixels and is not stretched to the size of a
            // sheet cell.
            EXPECT_EQ(picture.GetDecalPicture().GetRect().w, 10);
            EXPECT_EQ(picture.GetDecalPicture().GetRect().x,
                      kX + picture.GetSpriteOffsets()[CarBitmap::kDecalX]);
        }
    }
}

} // namespace

namespace {

// A game-2 DOS run that borrows game 1's DOS cars.
TEST_F(CarBitmapTest, DosFlaggedModelsTakeTheirPicturesFromLib2) {
    TempDir dir("quill-carpic-dos");
    // copy_file fails when the target already exists, so the two generated folders must not have a
    // file name in common.
    for (int game : {1, 2})
        for (const auto& entry : std::filesystem::directory_iterator(folders_[game - 1]->path()))
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
    WriteDosFiles(dir.path(), 2, false);
    WriteDosFiles(dir.path(), 1, false);
    GetState().Init(false, dir.path().string(), true, kGame2, true);
    loaded_ = 0; // the next test starts its own game again
    AssetManager* assets = GetState().GetAssetManager();
    ASSERT_TRUE(IsGame2DosArt());
    ASSERT_TRUE(assets->HasGame1DosCars());

    CarModel model = GetState().FindModel(179);
    model.dos = true;
    model.car_set = 0; // game 1's own set
    model.body_sprite = 21;
    model.chopped_body_sprite = -1;
    // The optional parts are switched off, which leaves the body, the wheels and the sticker as
    // the pictures to look up under the changed car set.
    model.rear_bumper_sprite = model.front_bumper_sprite = model.air_scoop_sprite = -1;
    // Compares Bitmap pointers, so the loader has to return the very picture the asset manager
    // holds. The last argument follows the art mode: true while game 2 borrows the cars, false
    // once the mode is game 1's.
    EXPECT_EQ(LoadCarSetSprite(model, 21, {}), assets->GetDosLib2Picture(21, {}, true));
    SetDosArtMode(kGame1DosArt);
    EXPECT_EQ(LoadCarSetSprite(model, 21, {}), assets->GetDosLib2Picture(21, {}, false));
    // Back to the mode of this run before the car is built; the picture would otherwise be
    // composed under game 1's rules.
    SetDosArtMode(kGame2DosArt);

    auto car = std::make_shared<Car>(model);
    car->SetDecal(5);
    CarBitmap picture(car, nullptr, 0);
    ASSERT_NE(picture.GetBody().GetSurface(), nullptr);
    EXPECT_FALSE(picture.GetRearWheelWell().IsVisible());
    EXPECT_FALSE(picture.GetFrontWheelWell().IsVisible());
    EXPECT_EQ(picture.GetWheels().GetFrameCount(), 4);
    // The four wheel frames come as separate pictures here, not as cells of one sheet.
    EXPECT_FALSE(picture.GetWheels().IsSheetMode());
    // Sticker 5 of a game-1 DOS model is LIB2 picture 188.
    const Bitmap* sticker = assets->GetDosLib2Picture(188, {}, true);
    ASSERT_NE(sticker, nullptr);
    EXPECT_TRUE(picture.GetDecalPicture().IsVisible());
    EXPECT_FALSE(picture.GetDecalSheet().IsVisible());
    EXPECT_EQ(picture.GetDecalPicture().GetSurface()->w, sticker->GetSurface()->w);

    // Each code shows its own LIB2 picture, pixel for pixel; the numbered pictures all differ.
    const int expected[8] = {193, 192, 191, 190, 189, 188, 186, 187};
    // Checks each pair once. If two of these pictures were alike, a wrong mapping between their
    // codes would go unnoticed in the loop below.
    for (int i = 0; i < 8; ++i)
        for (int j = i + 1; j < 8; ++j)
            ASSERT_FALSE(SamePixels(assets->GetDosLib2Picture(expected[i], {}, true)->GetSurface(),
                                    assets->GetDosLib2Picture(expected[j], {}, true)->GetSurface()))
                << expected[i] << " and " << expected[j];
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        car->SetDecal(code);
        // A new picture for each code, so that a sticker left over from the code before cannot
        // pass for the right one.
        CarBitmap shown(car, nullptr, 0);
        ASSERT_TRUE(shown.GetDecalPicture().IsVisible());
        const Bitmap* want = assets->GetDosLib2Picture(expected[code], {}, true);
        ASSERT_NE(want, nullptr);
        EXPECT_TRUE(SamePixels(shown.GetDecalPicture().GetSurface(), want->GetSurface()));
    }
}

} // namespace
