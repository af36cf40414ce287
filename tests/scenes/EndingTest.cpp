// Game 1's finale on the harness clock: the title, the King's drive-in, walk and last
// animation, his speech, and the fade to the hall of fame.
#include "scenes/Ending.h"

#include "data/AssetManager.h"
#include "data/GameId.h"
#include "data/LibPRules.h"
#include "data/VlLibColor.h"
#include "game/PaintRamps.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "gfx/Bitmap.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::SceneHarness;
using testsupport::SceneHarnessOptions;

namespace {

// Packs a colour as opaque ARGB, the form the harness pixels are compared in. The colour's own
// alpha is ignored: r 0x12, g 0x34, b 0x56 gives 0xFF123456.
Uint32 Argb(SDL_Color c) {
    return 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | c.b;
}

// Gives null when the scene entered is not an Ending, so each test asserts the pointer before
// using it. The pointer is borrowed from the harness.
Ending* EnterEnding(SceneHarness& harness) {
    harness.Enter(SCENE_ENDING);
    return dynamic_cast<Ending*>(harness.CurrentScene());
}

// Steps frames until the ending reaches `phase` (at most `limitMs`); the milliseconds it took.
std::uint64_t StepUntil(SceneHarness& harness, Ending& ending, int phase, std::uint64_t limitMs) {
    const std::uint64_t start = harness.Now();
    // The limit keeps a stuck phase from hanging the test. Reaching it also ends the loop
    // normally, so the returned time alone does not prove that the phase came; callers check the
    // state or an exact time. A phase already reached gives 0.
    while (ending.GetEndingState() != phase && harness.Now() - start < limitMs)
        harness.Step();
    return harness.Now() - start;
}

// The colour of a picture's pixel as the renderer shows it.
Uint32 PicturePixel(const Bitmap& picture, int x, int y) {
    SDL_Surface* surface = picture.GetSurface();
    Uint32 value = 0;
    SDL_LockSurface(surface);
    // The pitch counts bytes, so the row is found on a byte pointer and only then read as 32-bit
    // pixels. This needs a surface of four bytes a pixel.
    const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    value = reinterpret_cast<const Uint32*>(row)[x];
    SDL_UnlockSurface(surface);
    Uint8 r, g, b, a;
    // The surface's own format decodes the channels, whatever their order; alpha is then replaced
    // by 0xFF to match the screen's pixels.
    SDL_GetRGBA(value, surface->format, &r, &g, &b, &a);
    return 0xFF000000u | (Uint32{r} << 16) | (Uint32{g} << 8) | b;
}

} // namespace

TEST(EndingScene, TheTitleStandsOnItsColour) {
    for (const bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS art" : "Amiga art");
        SceneHarnessOptions options;
        options.dos = dos;
        SceneHarness harness(options);
        Ending* ending = EnterEnding(harness);
        ASSERT_NE(ending, nullptr);
        harness.Step();
        EXPECT_EQ(ending->GetEndingState(), Ending::kTitle);
        EXPECT_TRUE(ending->ShowsCursor());
        if (dos) {
            EXPECT_EQ(harness.Pixel(2, 2), 0xFF555555u);
        } else {
            // Entry 44 of the title picture's colour table, half-bright copy included.
            AssetManager& assets = harness.Assets();
            const auto colors = MakeColorTable(
                assets.GetAssetPalette(Asset{LibPAssetKind(1, 299, kGame1), 1, 299, kGame1}), true);
            // Stops the test before entry 44 is read from a shorter table.
            ASSERT_GT(colors.size(), 44u);
            const SDL_Color expected{colors[44].r, colors[44].g, colors[44].b, 255};
            EXPECT_EQ(Argb(ending->GetTitleColor()), Argb(expected));
            // The title starts at x 8 and is 304 wide, so it covers columns 8 to 311 and 312 is
            // the first column past it.
            EXPECT_EQ(harness.Pixel(312, 184), Argb(expected)) << "right of the 304-wide title";
            EXPECT_EQ(harness.Pixel(4, 10), Argb(expected)) << "left of and above the title";
        }
        Bitmap* title = harness.Assets().GetAsset(Asset{LibPAssetKind(1, 299, kGame1), 1, 299, kGame1});
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetRect().x, 8);
        EXPECT_EQ(title->GetRect().y, 20);
        if (!dos) {
            EXPECT_NE(harness.Pixel(8, 20), harness.Pixel(4, 10)) << "the title's own corner";
        }
    }
}

TEST(EndingScene, TheFinaleRunsOnItsClockAndOnlyTheSpeechTakesAPress) {
    SceneHarness harness;
    Ending* ending = EnterEnding(harness);
    ASSERT_NE(ending, nullptr);
    harness.Step();
    // Drops the calls made up to the title, so a StartLoop found below can only come from the
    // press.
    harness.AudioCalls().clear();
    harness.Key(SDLK_SPACE);
    ASSERT_EQ(ending->GetEndingState(), Ending::kDriveIn) << "the generated roster has a King with a car";
    EXPECT_FALSE(ending->ShowsCursor());
    EXPECT_FALSE(harness.AudioCallsNamed("StartLoop").empty()) << "the King's engine";

    // Tries both a key and a mouse press, and checks the scene as well as the phase, since a press
    // could also leave the ending altogether.
    const auto pressDoesNothing = [&](int phase) {
        harness.Key(SDLK_SPACE);
        harness.Press(100, 100);
        EXPECT_EQ(ending->GetEndingState(), phase);
        EXPECT_EQ(harness.GetState().GetSceneId(), SCENE_ENDING);
    };
    pressDoesNothing(Ending::kDriveIn);
    StepUntil(harness, *ending, Ending::kWalk, 20000);
    ASSERT_EQ(ending->GetEndingState(), Ending::kWalk);
    pressDoesNothing(Ending::kWalk);

    // 19 frames of 200 ms, frame 13 three times as long; then 9 finale frames of 200 ms.
    const std::uint64_t walk = StepUntil(harness, *ending, Ending::kFinale, 10000);
    // A frame's time starts at the frame that ended the last one, so at 16 ms a frame each
    // 200 ms frame takes 208 ms and the long one 608 ms.
    EXPECT_EQ(walk, 18u * 208 + 608);
    // The walk's last frame, 19, is still held when the finale begins.
    EXPECT_EQ(ending->GetHeldFrame(), 19);
    pressDoesNothing(Ending::kFinale);
    const std::uint64_t finale = StepUntil(harness, *ending, Ending::kSpeech, 10000);
    EXPECT_EQ(finale, 9u * 208);
    // The counter starts at 0, so the ninth and last finale frame is 8, and it stays there as the
    // speech state begins.
    EXPECT_EQ(ending->GetFrameCounter(), 8);

    // The speech comes 2.6 s into the state; until then a press does nothing.
    harness.Step(100); // 1.6 s
    EXPECT_EQ(ending->GetSpeechBubble(), nullptr);
    pressDoesNothing(Ending::kSpeech);
    harness.Step(65); // 2.64 s
    ASSERT_NE(ending->GetSpeechBubble(), nullptr);
    harness.Key(SDLK_SPACE);
    EXPECT_EQ(ending->GetEndingState(), Ending::kFadeOut);
    // At most 100 frames, 1.6 s at 16 ms each, so a fade that never ends fails the check below
    // instead of looping forever.
    for (int i = 0; i < 100 && harness.GetState().GetSceneId() == SCENE_ENDING; ++i)
        harness.Step();
    EXPECT_EQ(harness.GetState().GetSceneId(), SCENE_KING_OF_COUNTY);
}

// The frames differ in height, so their tops differ while their feet share a line: y + h is 111 in
// each Amiga row (87 + 24, 68 + 43, 67 + 44) and 113 in each DOS row (89 + 24, 69 + 44). Row 20,
// past the last frame, gives empty rectangles.
TEST(EndingScene, WalkFramesStandOnOneLine) {
    struct Case {
        int row;
        bool dos;
        SDL_Rect source, destination;
    };
    const Case cases[] = {
        {0, false, {0, 0, 48, 24}, {103, 87, 48, 24}},     {3, false, {112, 0, 48, 24}, {111, 87, 48, 24}},
        {3, true, {112, 0, 64, 24}, {128, 89, 64, 24}},    {4, false, {0, 25, 40, 43}, {119, 68, 40, 43}},
        {4, true, {0, 24, 40, 44}, {136, 69, 40, 44}},     {13, false, {40, 112, 40, 44}, {119, 67, 40, 44}},
        {19, false, {160, 156, 40, 44}, {119, 67, 40, 44}}, {19, true, {160, 156, 40, 44}, {136, 69, 40, 44}},
        {20, false, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    // SDL_Rect is a plain C struct without an equality operator, so the fields are compared one by
    // one.
    const auto same = [](SDL_Rect a, SDL_Rect b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + (c.dos ? " DOS" : " Amiga"));
        EXPECT_TRUE(same(Ending::WalkSource(c.row, c.dos), c.source));
        EXPECT_TRUE(same(Ending::WalkDestination(c.row, c.dos), c.destination));
    }
}

TEST(EndingScene, TheFinaleFrameAndThePaintCanAreDrawn) {
    for (const bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS art" : "Amiga art");
        SceneHarnessOptions options;
        options.dos = dos;
        SceneHarness harness(options);
        Ending* ending = EnterEnding(harness);
        ASSERT_NE(ending, nullptr);
        harness.Step();
        harness.Key(SDLK_SPACE);
        // The limit spans the drive-in and the whole walk, as the count starts at the press that
        // leaves the title.
        StepUntil(harness, *ending, Ending::kFinale, 30000);
        ASSERT_EQ(ending->GetEndingState(), Ending::kFinale);
        StepUntil(harness, *ending, Ending::kSpeech, 5000);
        // One more frame, so the pixels read below are drawn with the speech state already reached
        // and finale frame 8 held.
        harness.Step();

        AssetManager& assets = harness.Assets();
        const Bitmap* finale = assets.GetAsset(Asset{LibPAssetKind(1, 298, kGame1), 1, 298, kGame1});
        ASSERT_NE(finale, nullptr);
        // Finale frame 8's top-left corner at (80, 51).
        EXPECT_EQ(harness.Pixel(81, 51), PicturePixel(*finale, 1, 99));
        // The paint can (paint 13, shade 0 at its top row) only in the Amiga art.
        const Rgb12 shade0 = GetPaintRamp(13).at(0);
        // Each 4-bit channel is widened to 8 bits by multiplying by 17, which maps 0 to 0 and 15
        // to 255; 10 becomes 170, or 0xAA.
        const Uint32 can = 0xFF000000u | (((shade0 >> 8) & 15) * 17u << 16) | (((shade0 >> 4) & 15) * 17u << 8) |
                           (shade0 & 15) * 17u;
        if (dos) {
            EXPECT_NE(harness.Pixel(235, 166), can);
        } else {
            EXPECT_EQ(harness.Pixel(235, 166), can);
        }
    }
}
