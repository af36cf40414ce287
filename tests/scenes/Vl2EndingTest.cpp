// Game 2's finale: its script reader, its title, frames and hold on the harness clock, the
// background patch, what it draws, and the ending that is not ready for want of its data and
// goes on to the hall of fame by itself.
#include "scenes/Vl2Ending.h"

#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "support/GameFolderWriter.h"
#include "support/IntroWriter.h"
#include "support/LibraryWriter.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using testsupport::EncodeVl2EndScript;
using testsupport::SceneHarness;
using testsupport::SceneHarnessOptions;
using testsupport::ScriptFrame;

namespace {

SceneHarnessOptions Game2(bool dos) {
    SceneHarnessOptions options;
    options.game = 2;
    options.dos = dos;
    return options;
}

// Enters the ending without letting any frame pass.
Vl2Ending* StartEnding(SceneHarness& harness) {
    // The cast gives null when the current scene is of another class, so tests that need the
    // finale assert on the pointer before they use it.
    harness.GetState().SetSceneDirect(SCENE_ENDING);
    return dynamic_cast<Vl2Ending*>(harness.CurrentScene());
}

// Milliseconds of 16 ms frames until `done` (at most `limit`).
std::uint64_t StepUntil(SceneHarness& harness, const std::function<bool()>& done,
                        std::uint64_t limit = 30000) {
    // `done` is asked before each step, so a condition that already holds costs 0 ms. The answer
    // counts whole harness frames: 15,000 ms of title needs 938 of them and comes back as 15,008.
    // Running into `limit` is not a failure here, which is why callers check the state again
    // afterwards.
    const std::uint64_t start = harness.Now();
    while (!done() && harness.Now() - start < limit)
        harness.Step();
    return harness.Now() - start;
}

// Packs the colour as opaque ARGB, the form harness.Pixel() is compared with. Red and green are
// widened to 32 bits before they are shifted.
Uint32 Argb(VlLibColor c) {
    return 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | c.b;
}

// Rows follow each other without padding, so the picture's own width is the stride. The
// coordinates are not checked: an x past the width would read from the next row.
std::uint8_t At(const Vl2EndPicture& picture, int x, int y) {
    return picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
}

// The same lookup for a composed screen or canvas, which is a bare vector with a fixed stride of
// 320.
std::uint8_t At(const std::vector<std::uint8_t>& screen, int x, int y) {
    return screen[static_cast<std::size_t>(y) * 320 + x];
}

// Swaps one of the game's files for the test and puts it back after.
class FileSwap {
  public:
    // `kept_` copies the old bytes in the initialiser list, before the body overwrites the file.
    // The object holds a reference to the asset manager's vector, so it must be declared after the
    // harness: it is then destroyed first and still has something to restore into.
    FileSwap(std::vector<unsigned char>& file, std::vector<unsigned char> bytes) : file_(file), kept_(file) {
        file_ = std::move(bytes);
    }
    ~FileSwap() { file_ = kept_; }

  private:
    std::vector<unsigned char>& file_;
    std::vector<unsigned char> kept_;
};

// The victory tune the ending started plays on into the hall: neither the ending nor the hall
// stops it or puts other music in its place, whether the ending ran whole or not at all.
void ExpectTheTunePlaysOnInTheHall(SceneHarness& harness) {
    // The scene is checked first, because silence from StopMusic and RestartMusic says nothing
    // about the hall until the hall has been reached.
    EXPECT_EQ(harness.GetState().GetSceneId(), SCENE_KING_OF_COUNTY);
    EXPECT_TRUE(harness.AudioCallsNamed("StopMusic").empty());
    EXPECT_TRUE(harness.AudioCallsNamed("RestartMusic").empty());
    AudioManager* audio = harness.Assets().GetAudio();
    // ASSERT_NE leaves just this helper, not the calling test, but it keeps the next line from
    // using a null pointer.
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->IsWinPiecePlaying());
}

} // namespace

TEST(Vl2EndScript, ParsesRectanglesAndFramesAndRefusesFaults) {
    // The encoded script is 84 rectangles of 6 bytes (504 bytes), then 4 bytes for each sprite,
    // then a closing 0xFF. A sprite record starts with its rectangle number and ends with a code:
    // 0 means the frame goes on, another value ends the frame. Three sprites here make 504 + 12 +
    // 1 = 517 bytes.
    const std::vector<unsigned char> valid =
        EncodeVl2EndScript({{{{1, 10, 20}, {83, 255, 0}}, 3}, {{{2, 0, 0}}, 255}});
    Vl2EndScript script;
    ASSERT_TRUE(ParseVl2EndScript(valid, script));
    ASSERT_EQ(script.rectangles.size(), 84u);
    // The expected values fit a sheet with ten 16-pixel rectangles to a row: number 13 is column 3
    // of row 1, so its source is (48, 16).
    EXPECT_EQ(script.rectangles[13].width, 16);
    EXPECT_EQ(script.rectangles[13].sourceX, 48);
    EXPECT_EQ(script.rectangles[13].sourceY, 16);
    ASSERT_EQ(script.frames.size(), 2u);
    ASSERT_EQ(script.frames[0].sprites.size(), 2u);
    EXPECT_EQ(script.frames[0].endCode, 3);
    // 83 is the highest rectangle number a sprite may use, and 255 the largest x that fits its one
    // byte. Both limits must be accepted.
    EXPECT_EQ(script.frames[0].sprites[1].rect, 83);
    EXPECT_EQ(script.frames[0].sprites[1].x, 255);
    EXPECT_EQ(script.frames[1].endCode, 255);

    // A rectangle's source x is 16 bits, big-endian.
    std::vector<unsigned char> wide = valid;
    // Rectangle 5 starts at byte 30 and its source x is at bytes 2 and 3 of the record. 0x01 0x02
    // read big-endian is 258; read the other way round it would be 513.
    wide[6 * 5 + 2] = 0x01;
    wide[6 * 5 + 3] = 0x02;
    ASSERT_TRUE(ParseVl2EndScript(wide, script));
    EXPECT_EQ(script.rectangles[5].sourceX, 258);

    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // The last frame's end code is 255 too, so the shortened file still ends in 0xFF. The reader
    // has to tell that end code from the closing byte that is gone.
    std::vector<unsigned char> noEnd = valid;
    noEnd.pop_back();
    // Byte 504 + 4 is the rectangle number of the second sprite. 84 is one past the last
    // rectangle.
    std::vector<unsigned char> badRect = valid;
    badRect[504 + 4] = 84;
    // One whole record with its end code set to 0, then the closing 0xFF: the file stops while its
    // frame is still open.
    std::vector<unsigned char> openFrame(valid.begin(), valid.begin() + 504 + 4);
    openFrame[504 + 3] = 0;
    openFrame.push_back(0xFF);
    std::vector<unsigned char> noFrames(valid.begin(), valid.begin() + 504);
    noFrames.push_back(0xFF);
    // Six bytes after the rectangles are one whole record and half of the next.
    std::vector<unsigned char> cut(valid.begin(), valid.begin() + 504 + 6);
    const Case faults[] = {
        {"under 504 bytes", std::vector<unsigned char>(valid.begin(), valid.begin() + 503)},
        {"no 0xFF at the end", noEnd},
        {"rectangle 84", badRect},
        {"a frame without an end", openFrame},
        {"no frames", noFrames},
        {"a record cut short", cut},
    };
    for (const Case& c : faults) {
        SCOPED_TRACE(c.name);
        // A good script is parsed into the same object before each faulty one, so the empty
        // vectors below show that a refusal clears earlier results and does not merely leave a
        // fresh object untouched.
        script = Vl2EndScript{};
        ASSERT_TRUE(ParseVl2EndScript(valid, script));
        EXPECT_FALSE(ParseVl2EndScript(c.bytes, script));
        EXPECT_TRUE(script.rectangles.empty());
        EXPECT_TRUE(script.frames.empty());
    }
}

TEST(Vl2EndingScene, TitleFramesAndHoldLeadToTheHall) {
    // Both art sets go through the same timing, each with a harness of its own so that the
    // recorded audio calls start from nothing.
    for (const bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS art" : "Amiga art");
        SceneHarness harness(Game2(dos));
        Vl2Ending* ending = StartEnding(harness);
        ASSERT_NE(ending, nullptr);
        ASSERT_TRUE(ending->IsReady());
        EXPECT_EQ(harness.AudioCallsNamed("PlayWinPiece").size(), 1u);
        // 750 steps of 20 ms, then 10 a frame, the last frame 80 more.
        EXPECT_EQ(StepUntil(harness, [&] { return ending->GetEndingState() == Vl2Ending::kFrames; }), 15008u);
        // The frame count comes from the generator of the test data, so the expected time follows
        // the script if that grows. Each frame lasts 10 steps of 20 ms, hence the factor 200
        // below.
        const auto frames = static_cast<std::uint64_t>(testsupport::kGeneratedVl2EndFrames);
        // The phases do not end on multiples of 16 ms, so a phase measured in harness frames may
        // come out up to one frame long or short.
        EXPECT_NEAR(static_cast<double>(
                        StepUntil(harness, [&] { return ending->GetEndingState() == Vl2Ending::kHold; })),
                    200.0 * static_cast<double>(frames), 16.0);
        EXPECT_TRUE(ending->IsPatched()) << "the last frame's end code is 255";
        // The hold is the 80 extra steps of the last frame: 80 x 20 ms = 1600 ms.
        EXPECT_NEAR(static_cast<double>(
                        StepUntil(harness, [&] { return ending->GetEndingState() == Vl2Ending::kFadeOut; })),
                    1600.0, 16.0);
        // 2000 ms leaves ample room for the fade-out. Since StepUntil returns quietly at its
        // limit, the scene is checked again on the next line.
        StepUntil(
            harness, [&] { return harness.GetState().GetSceneId() == SCENE_KING_OF_COUNTY; }, 2000);
        EXPECT_EQ(harness.GetState().GetSceneId(), SCENE_KING_OF_COUNTY);
        ExpectTheTunePlaysOnInTheHall(harness);
    }
}

TEST(Vl2EndingScene, APressStartsTheFramesThenEndsThem) {
    SceneHarness harness(Game2(false));
    harness.Enter(SCENE_ENDING);
    auto* ending = dynamic_cast<Vl2Ending*>(harness.CurrentScene());
    ASSERT_NE(ending, nullptr);
    // Escape is handed straight to the scene so that its return value can be seen: false means the
    // ending did not take the key. The next checks show that the title was still there for Space
    // to end.
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_FALSE(ending->HandleEvent(escape));
    harness.Key(SDLK_SPACE);
    EXPECT_EQ(ending->GetEndingState(), Vl2Ending::kFrames);
    EXPECT_EQ(ending->GetFrameIndex(), 0);
    // 13 harness frames are 208 ms, just past the 200 ms that frame 0 is shown; 12 would be 192 ms
    // and too few.
    harness.Step(13);
    EXPECT_EQ(ending->GetFrameIndex(), 1);
    // A mouse click counts as a press as well. During the frames it goes directly to the fade-out,
    // passing over the hold.
    harness.Click(10, 10);
    EXPECT_EQ(ending->GetEndingState(), Vl2Ending::kFadeOut);
    // A press during the fade-out must neither restart it nor send the ending back to an earlier
    // state.
    harness.Key(SDLK_SPACE);
    EXPECT_EQ(ending->GetEndingState(), Vl2Ending::kFadeOut);
    StepUntil(
        harness, [&] { return harness.GetState().GetSceneId() == SCENE_KING_OF_COUNTY; }, 2000);
    EXPECT_EQ(harness.GetState().GetSceneId(), SCENE_KING_OF_COUNTY);
}

TEST(Vl2EndingScene, OneFrameEndingIn255PatchesAndHolds) {
    SceneHarness harness(Game2(false));
    AssetManager& assets = harness.Assets();
    // One sprite with rectangle 0 at (0, 0), in a single frame whose end code is 255. First and
    // last frame are the same here, so the patch and the hold both fall due when it ends.
    FileSwap swap(assets.GetVl2End(), EncodeVl2EndScript({{{{0, 0, 0}}, 255}}));
    Vl2Ending* ending = StartEnding(harness);
    ASSERT_NE(ending, nullptr);
    // Init and OnSceneEnter are run by hand with the swapped script in place. The frame count of 1
    // asserted below proves that this script is the one in use.
    ending->Init(false);
    ending->OnSceneEnter();
    ASSERT_TRUE(ending->IsReady());
    ASSERT_EQ(ending->GetScript().frames.size(), 1u);
    ending->StartFrames();
    // `auto` without a reference makes a copy. It has to be one, as the patch changes the canvas
    // and the old pixels are compared below.
    const auto canvas = ending->GetCanvas();
    // 180 ms are 9 of the frame's 10 steps. The 20 ms that follow complete it.
    ending->Update(180);
    EXPECT_FALSE(ending->IsPatched()) << "the frame shows 200 ms";
    ending->Update(20);
    EXPECT_TRUE(ending->IsPatched());
    EXPECT_EQ(ending->GetEndingState(), Vl2Ending::kHold);
    // Picture 3 is sprites B. The patch copies 136 x 46 pixels from (96, 104) in it to (136, 146)
    // on the canvas. The first two checks take its opposite corners, the next two the pixels just
    // left of it and just below it, which must stay as they were.
    const Vl2EndPicture& spritesB = ending->GetPicture(3);
    EXPECT_EQ(At(ending->GetCanvas(), 136, 146), At(spritesB, 96, 104));
    EXPECT_EQ(At(ending->GetCanvas(), 271, 191), At(spritesB, 231, 149));
    EXPECT_EQ(At(ending->GetCanvas(), 135, 146), At(canvas, 135, 146));
    EXPECT_EQ(At(ending->GetCanvas(), 136, 192), At(canvas, 136, 192));
    // The patched ending draws its sprites from sprites B.
    ending->Compose();
    EXPECT_EQ(At(ending->GetScreen(), 3, 3), At(spritesB, 3, 3));
    // Each 200 ms call is exactly the 10 steps one update may run, so the 80 steps of the hold
    // need eight calls. Seven make 1400 ms and must not end it; a single Update(1600) would not
    // get there either.
    for (int i = 0; i < 7; ++i)
        ending->Update(200);
    EXPECT_EQ(ending->GetEndingState(), Vl2Ending::kHold) << "a long frame runs 10 steps only";
    ending->Update(200);
    EXPECT_EQ(ending->GetEndingState(), Vl2Ending::kFadeOut) << "held 1.6 s";
}

TEST(Vl2EndingScene, ComposesTheTitleAndTheFramesAndDrawsThemThroughItsColours) {
    for (const bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS art" : "Amiga art");
        SceneHarness harness(Game2(dos));
        harness.Enter(SCENE_ENDING);
        auto* ending = dynamic_cast<Vl2Ending*>(harness.CurrentScene());
        ASSERT_NE(ending, nullptr);
        ASSERT_TRUE(ending->IsReady());
        // GetPicture counts 0 for the background, 1 for the title, 2 for sprites A and 3 for
        // sprites B.
        const Vl2EndPicture& title = ending->GetPicture(1);
        ending->Compose();
        const auto& screen = ending->GetScreen();
        // Around the title the screen is filled with one colour index: 0 with the DOS art, 44 with
        // the Amiga art. The title's top left corner is at (8, 20); the checks take two opposite
        // corners and the first pixel to its right, which is fill again.
        EXPECT_EQ(At(screen, 4, 4), dos ? 0 : 44);
        EXPECT_EQ(At(screen, 8, 20), At(title, 0, 0));
        EXPECT_EQ(At(screen, 8 + title.width - 1, 20 + title.height - 1),
                  At(title, title.width - 1, title.height - 1));
        EXPECT_EQ(At(screen, 8 + title.width, 20), dos ? 0 : 44);

        harness.Step();
        // Table, composed screen and harness pixels are all read after the same step with no other
        // step between, so they belong to one frame. An index is taken modulo the table's size, 16
        // or 64 colours, before it is looked up.
        const std::vector<VlLibColor> colours = ending->ColourTable();
        ASSERT_EQ(colours.size(), dos ? 16u : 64u);
        for (const auto& [x, y] : {std::pair{4, 4}, {100, 100}, {319, 199}})
            EXPECT_EQ(harness.Pixel(x, y), Argb(colours[At(ending->GetScreen(), x, y) % colours.size()]));

        // Frame 0 of the generated script: rectangle 0 (16 x 16 at (0, 0) of sprites A) at
        // (20, 40), over the background elsewhere.
        harness.Key(SDLK_SPACE);
        ending->Compose();
        const Vl2EndPicture& spritesA = ending->GetPicture(2);
        const Vl2EndPicture& background = ending->GetPicture(0);
        EXPECT_EQ(At(ending->GetScreen(), 20, 40), At(spritesA, 0, 0));
        EXPECT_EQ(At(ending->GetScreen(), 35, 55), At(spritesA, 15, 15));
        EXPECT_EQ(At(ending->GetScreen(), 36, 40), At(background, 36, 40));
        EXPECT_EQ(At(ending->GetScreen(), 319, 0), At(background, 319, 0));
    }
}

TEST(Vl2EndingScene, SpritesLeaveColourZeroAndTheScreenEdgesAlone) {
    SceneHarness harness(Game2(false));
    Vl2Ending* ending = StartEnding(harness);
    ASSERT_NE(ending, nullptr);
    // Going straight to the frames puts the background on the screen, without the title.
    ending->StartFrames();
    ending->Compose();
    // A copy again, since the blits below write into the screen it is compared with.
    const auto before = ending->GetScreen();
    // The sprite's rows are 0 7 0 7 and 7 0 7 0. At (318, 198) its two left columns fall on the
    // 320 x 200 screen and the other two must be clipped.
    Vl2EndPicture sprite{4, 2, {0, 7, 0, 7, 7, 0, 7, 0}};
    ending->BlitToScreen(sprite, 0, 0, 4, 2, 318, 198, true);
    EXPECT_EQ(At(ending->GetScreen(), 318, 198), At(before, 318, 198)) << "colour 0 is transparent";
    EXPECT_EQ(At(ending->GetScreen(), 319, 198), 7);
    EXPECT_EQ(At(ending->GetScreen(), 318, 199), 7);
    EXPECT_EQ(At(ending->GetScreen(), 0, 0), At(before, 0, 0)) << "nothing wraps around";
    // Asks for 4 x 4 pixels from source (2, 1), where the picture has just two left, 7 and 0.
    // Those two are drawn, and the rest of the target keeps what it had.
    ending->BlitToScreen(sprite, 2, 1, 4, 4, 10, 10, false);
    EXPECT_EQ(At(ending->GetScreen(), 10, 10), 7);
    EXPECT_EQ(At(ending->GetScreen(), 11, 10), 0) << "opaque: colour 0 drawn";
    EXPECT_EQ(At(ending->GetScreen(), 12, 10), At(before, 12, 10)) << "source x 4 is outside the picture";
    EXPECT_EQ(At(ending->GetScreen(), 10, 11), At(before, 10, 11)) << "source y 2 is outside the picture";
}

// Without its data the ending has nothing to show: it ends at once, as a whole one ends, and
// fades over to the hall of fame without waiting for a key.
TEST(Vl2EndingScene, WithoutItsDataTheTunePlaysAndItGoesOnToTheHallByItself) {
    using testsupport::PictureFromIndices;
    struct Case {
        const char* name;
        bool script;                           // a faulty script instead of the game's
        int backgroundWidth, backgroundHeight; // libstart.p picture 33
        int pictures;                          // in libstart.p
    };
    // 640 x 100 has as many pixels as 320 x 200 (64,000), so counting pixels would not catch that
    // case: width and height both matter. With 35 pictures the last number is 34, and sprites B,
    // picture 35, is missing.
    const Case cases[] = {
        {"a faulty script", true, 320, 200, 36},
        {"a background smaller than the screen", false, 160, 100, 36},
        {"a background of another shape", false, 640, 100, 36},
        {"a library without sprites B", false, 320, 200, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneHarness harness(Game2(false));
        AssetManager& assets = harness.Assets();
        std::vector<testsupport::LibraryPicture> pictures;
        for (int n = 0; n < c.pictures; ++n) {
            const int w = n == 33 ? c.backgroundWidth : 32;
            const int h = n == 33 ? c.backgroundHeight : 8;
            pictures.push_back(PictureFromIndices(w, h, 5, std::vector<std::uint8_t>(std::size_t(w) * h, 3)));
        }
        // Both swaps stand after the harness and before the ending is entered, so the damaged data
        // is there for Init and is put back while the asset manager still exists. The faulty
        // script is 600 zero bytes and so lacks the closing 0xFF.
        FileSwap start(assets.GetLibStart(), testsupport::BuildBitmapLibrary(pictures));
        FileSwap script(assets.GetVl2End(),
                        c.script ? std::vector<unsigned char>(600, 0) : testsupport::MakeVl2EndScript());
        Vl2Ending* ending = StartEnding(harness);
        ASSERT_NE(ending, nullptr);
        ending->Init(false);
        ending->OnSceneEnter();
        EXPECT_FALSE(ending->IsReady());
        // One call comes from StartEnding, the other from the OnSceneEnter above.
        EXPECT_EQ(harness.AudioCallsNamed("PlayWinPiece").size(), 2u) << "the tune plays all the same";
        harness.Step();
        EXPECT_EQ(ending->GetEndingState(), Vl2Ending::kFadeOut) << "it ends at its first frame";
        // The fade-out alone: 15 steps of 35 ms.
        EXPECT_LE(StepUntil(harness, [&] { return harness.GetState().GetSceneId() == SCENE_KING_OF_COUNTY; }),
                  15 * Scene::kFadeStepMs + SceneHarness::kFrameMs);
        EXPECT_EQ(harness.GetState().GetSceneId(), SCENE_KING_OF_COUNTY);
        ExpectTheTunePlaysOnInTheHall(harness);
    }
}

// A game whose start told "no ending" (its script or any one of its pictures damaged on the
// disk) reaches the hall of fame from its ending by itself, as fast as the ending's own fade
// allows.
TEST(Vl2EndingScene, ADamagedEndingOnTheDiskGoesOnToTheHallByItself) {
    using Bytes = std::vector<unsigned char>;
    // Record n of libstart.p pointing past the end of the file.
    const auto offsetPastEnd = [](int n) {
        // `n` is captured by value because the returned function outlives this call. A library
        // record is 28 bytes after a 2-byte head, with its data offset at byte 22: for picture 32
        // that is byte 2 + 896 + 22 = 920. The offset written, 0x80000000, is 2 GiB. at() throws
        // if the library is too short to hold the record.
        return [n](Bytes& b) {
            const std::size_t at = 2 + 28 * static_cast<std::size_t>(n) + 22;
            b.at(at) = 0x80;
            b.at(at + 1) = b.at(at + 2) = b.at(at + 3) = 0;
        };
    };
    struct Case {
        const char* name;
        const char* file;
        std::function<void(Bytes&)> damage;
        std::string loss; // how the file's line ends
    };
    const std::string onePicture = "; no 1 of its 66 intro pictures or ending";
    // The 0x55 fill spares the closing 0xFF, so the records themselves must be refused: 0x55 is
    // rectangle 85, past the last one, 83. Each case names the loss its warning must end with.
    const Case cases[] = {
        {"VL2_end's frames overwritten", "VL2_end",
         [](Bytes& b) { std::fill(b.begin() + 504, b.end() - 1, 0x55); }, "; no ending"},
        {"VL2_end cut after its rectangles", "VL2_end", [](Bytes& b) { b.resize(504); }, "; no ending"},
        {"VL2_end cut after its second sprite record", "VL2_end", [](Bytes& b) { b.resize(504 + 2 * 4); },
         "; no ending"},
        {"libstart.p cut to half", "libstart.p", [](Bytes& b) { b.resize(b.size() / 2); },
         "; no 33 of its 66 intro pictures or ending"},
        // Each of the four pictures costs the ending whole.
        {"libstart.p's title pointing past its end", "libstart.p", offsetPastEnd(32), onePicture},
        {"libstart.p's background pointing past its end", "libstart.p", offsetPastEnd(33), onePicture},
        {"libstart.p's sprites A claiming an impossible size", "libstart.p",
         [](Bytes& b) {
             b = testsupport::ClaimPictureSizes(b, {{34, {4096, 4096, 8}}});
         },
         onePicture},
        {"libstart.p's sprites B pointing past its end", "libstart.p", offsetPastEnd(35), onePicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder("quill-ending");
        testsupport::GameFolderOptions options{2, false, true};
        // The patch is offered the files by name and changes the one this case names. `c` may be
        // captured by reference because the folder is written within the same turn of the loop.
        options.patch = [&c](const std::string& name, Bytes& bytes) {
            if (name == c.file)
                c.damage(bytes);
        };
        testsupport::WriteGameFolder(folder.path(), options);
        // The order matters: the folder is written and the log capture is running before the
        // harness is built, since the warnings come from the harness's start.
        testsupport::LogCapture log;
        SceneHarnessOptions harnessOptions = Game2(false);
        harnessOptions.mute = true;
        harnessOptions.folder = folder.path().string();
        SceneHarness harness(harnessOptions);
        const std::string told =
            std::string("AssetManager: ") + c.file + " on VL2AMIGA_DISK1.adf is left out: ";
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, told), 1) << "the start told it";
        // The count above proves that there is exactly one such line; the loop finds it again to
        // check how it ends.
        for (const std::string& line : log.Texts(SDL_LOG_PRIORITY_WARN)) {
            if (line.starts_with(told)) {
                EXPECT_TRUE(line.ends_with(c.loss)) << line;
            }
        }
        Vl2Ending* ending = StartEnding(harness);
        ASSERT_NE(ending, nullptr);
        EXPECT_FALSE(ending->IsReady());
        int frames = 0;
        // The cap of 2500 frames, 40 s, turns an ending that does not move on into a failed check
        // instead of a test that hangs.
        while (harness.GetState().GetSceneId() != SCENE_KING_OF_COUNTY && frames < 2500) {
            harness.Step();
            ++frames;
        }
        EXPECT_EQ(harness.GetState().GetSceneId(), SCENE_KING_OF_COUNTY) << "no key was pressed";
        // 525 ms take 33 harness frames, and the ending needs one more to notice that it has
        // nothing to show. A title that did run would take 938 frames by itself.
        EXPECT_LE(frames, 35) << "the fade-out's 525 ms";
    }
}

TEST(Vl2EndingScene, GameOneHasNoSecondEnding) {
    // Default options instead of Game2(). The same scene id must then lead to something other than
    // the finale.
    SceneHarness harness;
    harness.GetState().SetSceneDirect(SCENE_ENDING);
    EXPECT_EQ(dynamic_cast<Vl2Ending*>(harness.CurrentScene()), nullptr);
}
