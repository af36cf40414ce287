// Bodywork, paint and stickers in the whole program: the script runner plays the clicks of a
// player through the frame loop and prints the car and the bankroll after each job.
#include "data/DosArtMode.h"
#include "data/VlLibColor.h"
#include "game/PaintRamps.h"
#include "support/DosFolderWriter.h"
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Both scripts start from this prefix. "money" sets the bankroll rather than adding to it, so the
// prices below come out of a known $1000, and the closing newline lets more commands follow
// directly.
constexpr const char* kCarArrives = "money 1000\ncar 0\ncomplete\nfuel 60\nscene 0\nwait 2\nready\n";

// The colour of logical pixel (x, y) of a saved screenshot, as 0xRRGGBB.
Uint32 ShotPixel(const std::filesystem::path& png, int x, int y) {
    // A shot that can't be loaded yields 0xFFFFFFFF. Real pixels are masked to 24 bits, so a
    // failed load can't equal an expected colour, not even white.
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    if (!loaded)
        return 0xFFFFFFFFu;
    // Converting to ARGB8888 gives one Uint32 per pixel with red in bits 16 to 23, whatever format
    // the PNG was stored in.
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    // Scales the 320x200 coordinates to the size of the shot: in a 640x400 shot, x 235 becomes
    // 470.
    const int px = x * shot->w / 320;
    const int py = y * shot->h / 200;
    // The pitch counts bytes, so the row offset is added to a byte pointer before the cast; px
    // then counts whole pixels. The value must be read before the surface is freed.
    const Uint32 value =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shot->pixels) + py * shot->pitch)[px];
    SDL_FreeSurface(shot);
    return value & 0xFFFFFF;
}

// Later minus earlier, so money spent comes out negative and time passed positive. A missing key
// or a value that isn't a number throws, which fails the test instead of comparing a made-up zero.
int Diff(const std::map<std::string, std::string>& later, const std::map<std::string, std::string>& earlier,
         const std::string& key) {
    return std::stoi(later.at(key)) - std::stoi(earlier.at(key));
}

// Each job ends with a print, so the difference between neighbouring prints is the price and time
// of that job alone.
TEST(GarageWorkshopProgram, BodyworkAndPaintForTheirPriceAndTime) {
    struct Case {
        int game;
        bool dos;
    };
    for (const Case& c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(::testing::Message() << "game " << c.game << " dos " << c.dos);
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {c.game, c.dos, false, 375});
        const std::string script = std::string(kCarArrives) +
                                   "print\n"
                                   "clickzone front_bumper\nkey return\nprint\n"
                                   "clickzone roof\nkey return\nprint\n"
                                   "clickzone paint_job\nclickbutton Next color\nkey return\nprint\n"
                                   "wait 2\nshot painted\nwait 2\nquit\n";
        const auto r =
            testsupport::RunGameScript(home, folder, c.game, c.dos, script, testsupport::kHangLimit);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        // ASSERT, not EXPECT: the four prints are indexed right below.
        ASSERT_GE(prints.size(), 4u) << r.output;
        const auto& parked = prints[0];
        const auto& bumper = prints[1];
        const auto& roof = prints[2];
        const auto& painted = prints[3];
        // The body has one character per part; index 0 is the front bumper and index 4 the roof.
        // The size check keeps those two lookups in range.
        const std::string body = parked.at("state.car_body");
        ASSERT_EQ(body.size(), 5u) << body;

        EXPECT_EQ(Diff(bumper, parked, "state.bankroll"), c.game == 2 ? -15 : -20);
        EXPECT_EQ(Diff(bumper, parked, "state.ticks"), 1200);
        EXPECT_NE(bumper.at("state.car_body")[0], body[0]) << "the front bumper changed";

        EXPECT_EQ(Diff(roof, bumper, "state.bankroll"), -70);
        EXPECT_EQ(Diff(roof, bumper, "state.ticks"), 4800);
        EXPECT_NE(roof.at("state.car_body")[4], body[4]) << "the roof changed";

        // One click on "Next color" moves one colour on and wraps after the last: DOS colour 5
        // gives 6 % 6 = 0. Adding the count before the second % keeps the result in range for a
        // negative start too: -3 gives -2, then 4.
        const int colors = c.dos ? 6 : 13;
        const int before = std::stoi(parked.at("state.car_color"));
        const int chosen = ((before + 1) % colors + colors) % colors;
        // Game 2's DOS colours are the six the art draws; they map to themselves.
        EXPECT_EQ(std::stoi(painted.at("state.car_color")), chosen);
        EXPECT_EQ(Diff(painted, roof, "state.bankroll"), -20);
        EXPECT_EQ(Diff(painted, roof, "state.ticks"), 1200);
        EXPECT_EQ(painted.at("state.car_decal"), "17");

        // The can on the shot, in the new colour.
        DosArtChosen = c.dos;
        // The ramp is looked up while the global flag holds this case's art mode. It is cleared
        // right after, so the mode doesn't leak into later cases or tests in this process.
        const Palette12 ramp = GetPaintRamp(chosen);
        DosArtChosen = false;
        Uint32 want = 0;
        int x = 0;
        int y = 0;
        if (c.dos) {
            const VlLibColor v = Rgb12ToColor(ramp[2]);
            want = (Uint32{v.r} << 16) | (Uint32{v.g} << 8) | v.b;
            // Two pixels in from the block's corner, so the sample lies inside the painted block
            // and not on its edge.
            const testsupport::GeneratedBlock b = testsupport::kGeneratedDosPaintCan[1];
            x = b.x + 2;
            y = b.y + 2;
        } else {
            const Rgb12 e = ramp[2];
            // Each 4-bit channel times 17 fills 8 bits: 15 becomes 255 and 8 becomes 136, so 0xF80
            // is expected as 0xFF8800.
            want = (((e >> 8) & 15u) * 17u << 16) | (((e >> 4) & 15u) * 17u << 8) | ((e & 15u) * 17u);
            x = 233 + 2;
            y = 166 + 9;
        }
        EXPECT_EQ(ShotPixel(home.path() / "painted.png", x, y), want);
    }
}

// The same clicks run twice, first with enough money and then with $3. Each run prints once with
// the dialog open and once after the sticker is clicked, which gives prints 0 to 3.
TEST(GarageWorkshopProgram, AStickerOfThePlayersOwn) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS art" : "Amiga art");
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {1, dos, false, 375});
        std::filesystem::create_directories(folder.path() / "stickers");
        // The sticker file has to be in the folder before the game starts.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 72, 25, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 240, 120, 0));
        ASSERT_EQ(IMG_SavePNG(s, (folder.path() / "stickers" / "FLAMES.png").c_str()), 0);
        SDL_FreeSurface(s);
        // One custom sticker: "^" puts it in the first cell of the lower row.
        const std::string pick = "clickzone stickers\nclickbutton ^\nwait 1\nprint\nclick 58 62\nprint\n";
        // The bankroll drops below the $5 price between the two picks. The second pick can click
        // the stickers zone again because the first purchase closed the dialog.
        const std::string script = std::string(kCarArrives) + pick + "money 3\n" + pick + "wait 2\nquit\n";
        const auto r = testsupport::RunGameScript(home, folder, 1, dos, script, testsupport::kHangLimit);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_GE(prints.size(), 4u) << r.output;
        EXPECT_EQ(prints[0].at("scene.dialog"), "other") << "the sticker dialog is open";
        EXPECT_EQ(Diff(prints[1], prints[0], "state.bankroll"), -5);
        EXPECT_EQ(Diff(prints[1], prints[0], "state.ticks"), 300);
        EXPECT_EQ(prints[1].at("state.car_decal"), "18");
        EXPECT_EQ(prints[1].at("state.car_decal_file"), "FLAMES.png");
        EXPECT_EQ(prints[1].at("scene.dialog"), "");
        // With $3 the click closes the dialog and changes nothing.
        EXPECT_EQ(prints[2].at("scene.dialog"), "other");
        EXPECT_EQ(prints[3].at("state.bankroll"), "3");
        // The car still wears the sticker from the first pick, so 18 here means unchanged, not
        // bought again.
        EXPECT_EQ(prints[3].at("state.car_decal"), "18");
        EXPECT_EQ(prints[3].at("state.ticks"), prints[2].at("state.ticks"));
        EXPECT_EQ(prints[3].at("scene.dialog"), "");
    }
}

} // namespace
