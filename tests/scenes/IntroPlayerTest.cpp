// The title animation's interpreter without SDL: what each operation draws, how many 20 ms
// steps it takes, the tables' lists, the palettes, and where the sound cues of both games' op
// lists fall.
#include "scenes/IntroPlayer.h"

#include "support/GoldenFile.h"
#include "support/LibraryWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Each pixel depends on its column, its row and the seed, so a blit from the wrong place or the
// wrong picture changes the bytes. The mask keeps values in 0-63, and colour 0 occurs among them,
// which transparent blits skip.
IntroImage Pattern(int width, int height, int seed) {
    IntroImage picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 3 + seed) & 63));
    return picture;
}

IntroImage Filled(int width, int height, std::uint8_t value) {
    return IntroImage{width, height,
                      std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, value)};
}

// Entry 0 stays an empty picture, so that the index is the picture's number, 1 to 5.
std::array<IntroImage, 6> Game1Pictures() {
    std::array<IntroImage, 6> pictures;
    for (int n = 1; n < 6; ++n)
        pictures[static_cast<std::size_t>(n)] = Pattern(320, 200, n * 11);
    return pictures;
}

// Palette p: every colour p x 0x111.
std::vector<IntroPalette> GreyPalettes(int count) {
    std::vector<IntroPalette> palettes(static_cast<std::size_t>(count));
    for (int p = 0; p < count; ++p)
        palettes[static_cast<std::size_t>(p)].fill(static_cast<std::uint16_t>(p * 0x111));
    return palettes;
}

// Steps until the player has run out of ops and waits no more; the step (from 1) of every
// cue, by cue.
struct PlayedRun {
    int steps = 0;
    std::multimap<int, int> cueSteps;
};

// The limit ends the loop for a player that never finishes; the test then fails on its step count
// instead of hanging.
PlayedRun RunToEnd(IntroPlayer& player, int limit = 5000) {
    PlayedRun run;
    // IsFinished alone is not enough: when the last op is a Wait, the ops have run out while its
    // steps are still being counted down.
    while ((!player.IsFinished() || player.GetWait() > 0) && run.steps < limit) {
        std::vector<int> cues;
        player.Step(cues);
        ++run.steps;
        // A multimap keeps a cue that sounds more than once, as cue 1 does at steps 274 and 550 of
        // game 1.
        for (int cue : cues)
            run.cueSteps.emplace(cue, run.steps);
    }
    return run;
}

// There is no bounds check: x must stay below kWidth, or the value comes from the next row.
std::uint8_t At(const std::vector<std::uint8_t>& buffer, int x, int y) {
    return buffer[static_cast<std::size_t>(y) * IntroPlayer::kWidth + x];
}

} // namespace

TEST(IntroPlayer, EachOpcodeTakesItsSteps) {
    struct Case {
        const char* name;
        std::vector<IntroPlayer::Op> ops;
        int steps;
    };
    using O = IntroOpcode;
    auto op = [](O code, int a = 0, int b = 0, int frames = 0) {
        return IntroPlayer::Op{static_cast<int>(code), a, b, frames};
    };
    // A fade takes 16 * (frames + 1) steps, so 5 frames give 96. Darkening lowers the palette once
    // a step; when nothing is left to lower, the next op runs in that same step, which is why 15
    // steps of darkening and a Wait 1 make 16.
    const Case cases[] = {
        {"Wait 1 ends the step and skips none after it", {op(O::Wait, 1), op(O::Wait, 1)}, 2},
        {"Wait 0 does not end the step", {op(O::Wait, 0), op(O::Wait, 0), op(O::Wait, 3)}, 3},
        {"a fade of 0 frames takes 16 steps", {op(O::FadeToPalette, -1, 6, 0)}, 16},
        {"a fade of 5 frames takes 96 steps", {op(O::FadeToPalette, -1, 6, 5)}, 96},
        {"darkening a black palette passes on at once", {op(O::DarkenPalette), op(O::Wait, 1)}, 1},
        {"darkening from channel 15 takes 15 steps",
         {op(O::SetPalette, 6), op(O::DarkenPalette), op(O::Wait, 1)},
         16},
        {"a flip ends the step", {op(O::FlipBuffers), op(O::FlipBuffers)}, 2},
        {"drawing, cues, palettes and unknown codes take no step",
         {op(O::ClearBuffers), op(O::DrawPicture, 5), op(O::SetPalette, 4), op(O::PlaySound, 3),
          IntroPlayer::Op{12, 0, 0, 0}, op(O::CopyRegions), op(O::BlitList, 3), op(O::BlitSpriteList, 7),
          op(O::XorBlitList, 4), op(O::Wait, 1)},
         1},
    };
    const auto pictures = Game1Pictures();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntroPlayer player;
        player.StartGame1(pictures);
        // StartGame1 fills in the game's own op list. Reset drops it, so that only the ops of the
        // case are played and counted.
        player.Reset();
        for (const auto& o : c.ops)
            player.AddOp(static_cast<IntroOpcode>(o.opcode), o.argument, o.second, o.frames);
        EXPECT_EQ(RunToEnd(player).steps, c.steps);
    }
}

TEST(IntroPlayer, FadesMoveOneUnitAStepAndDarkeningLowersTheBrightestFirst) {
    const auto pictures = Game1Pictures();
    IntroPlayer player;
    player.StartGame1(pictures);
    player.Reset();
    // The fade runs from palette -1, which is black, to palette 6. The DarkenPalette queued behind
    // it must not act before the fade's 16 steps are over.
    player.AddOp(IntroOpcode::FadeToPalette, -1, 6, 0);
    player.AddOp(IntroOpcode::DarkenPalette, 0, 0, 0);
    std::vector<int> cues;
    player.Step(cues);
    EXPECT_EQ(player.GetCurrentPalette()[1], 0x111) << "one unit towards 0xbbb";
    EXPECT_EQ(player.GetCurrentPalette()[2], 0x111) << "towards 0xfe3, blue stops at 3 later";
    // With the step above this makes 16, the whole fade. Each channel stops at its own target, so
    // the blue of 0xfe3 is done after 3 units while its red needs 15.
    for (int i = 1; i < 16; ++i)
        player.Step(cues);
    EXPECT_EQ(player.GetCurrentPalette(), Game1IntroPalette(6));
    EXPECT_EQ(player.GetFadeStep(), -1);
    // Step 17 is the first of the darkening. Taking the brightest channels down first brings all
    // of them to black together, after as many steps as the highest value.
    player.Step(cues);
    // Only channels at the maximum (15) go down: 0xfe3 -> 0xee3, 0xbbb stays.
    EXPECT_EQ(player.GetCurrentPalette()[2], 0xee3);
    EXPECT_EQ(player.GetCurrentPalette()[1], 0xbbb);
    EXPECT_TRUE(cues.empty());
}

TEST(IntroPlayer, PalettesOutsideTheTablesAreBlack) {
    const IntroPalette black{};
    EXPECT_EQ(Game1IntroPalette(-1), black);
    // Palette 1 lies between numbers that do have colours, yet it is black like the ones outside
    // the range.
    EXPECT_EQ(Game1IntroPalette(1), black);
    EXPECT_EQ(Game1IntroPalette(0)[1], 0x810);
    EXPECT_EQ(Game1IntroPalette(4)[31], 0xeec);
    EXPECT_EQ(Game1IntroPalette(5)[20], 0x5ff);
    EXPECT_EQ(Game1IntroPalette(6)[29], 0xef1);

    const auto pictures = Game1Pictures();
    IntroPlayer one;
    one.StartGame1(pictures);
    EXPECT_EQ(one.GetPalette(-1), black);
    EXPECT_EQ(one.GetPalette(5), Game1IntroPalette(5));

    const std::vector<IntroImage> none;
    IntroPlayer two;
    // Game 2 gets its palettes from the caller. Nine of them make 8 the last valid number, and the
    // empty picture list must not keep the player from starting.
    two.StartGame2(none, GreyPalettes(9));
    EXPECT_EQ(two.GetPalette(-1), black);
    EXPECT_EQ(two.GetPalette(8)[0], 0x888);
    EXPECT_EQ(two.GetPalette(9), black) << "beyond the table";
    EXPECT_EQ(two.GetPicture(65).width, 0) << "a picture the library lacks is empty";
}

TEST(IntroPlayer, BlitsClipToTheScreenAndThePicture) {
    const auto pictures = Game1Pictures();
    IntroPlayer player;
    player.StartGame1(pictures);
    IntroImage picture = Filled(8, 4, 9);
    picture.pixels[1] = 0; // (1, 0) is colour 0

    // The arguments are source position, size, screen position and opaque. At (-4, -2) the source
    // columns 4-7 and rows 2-3 remain, which land on (0, 0) to (3, 1).
    player.BlitRect(picture, 0, 0, 8, 4, -4, -2, false);
    const auto& back = player.GetBackPixels();
    EXPECT_EQ(At(back, 0, 0), 9) << "the part inside the screen is drawn";
    EXPECT_EQ(At(back, 3, 1), 9);
    EXPECT_EQ(At(back, 4, 0), 0) << "nothing wraps around";
    EXPECT_EQ(At(back, 319, 199), 0);
    EXPECT_EQ(At(back, 0, 2), 0);

    player.Reset();
    player.BlitRect(picture, 0, 0, 8, 4, 10, 10, false);
    EXPECT_EQ(At(player.GetBackPixels(), 11, 10), 0) << "colour 0 is skipped";
    player.BlitRect(picture, 0, 0, 8, 4, 10, 10, true);
    EXPECT_EQ(At(player.GetBackPixels(), 11, 10), 0) << "opaque: colour 0 drawn";
    player.Reset();
    // A 5 x 5 block from (6, 2) of an 8 x 4 picture has only columns 6-7 and rows 2-3 to read, so
    // just (20, 20) to (21, 21) is drawn.
    player.BlitRect(Filled(8, 4, 5), 6, 2, 5, 5, 20, 20, true);
    EXPECT_EQ(At(player.GetBackPixels(), 21, 21), 5);
    EXPECT_EQ(At(player.GetBackPixels(), 22, 21), 0) << "source x 8 is outside the picture";
    EXPECT_EQ(At(player.GetBackPixels(), 21, 22), 0) << "source y 4 is outside the picture";
    EXPECT_EQ(At(player.GetFrontPixels(), 21, 21), 0) << "blits draw into the back buffer only";

    player.Reset();
    // Columns 315-319 and rows 190-199 are all that fits. Without clipping the rest would run into
    // the next rows and past the end of the buffer.
    player.BlitRect(Filled(318, 20, 7), 0, 0, 318, 20, 315, 190, true);
    EXPECT_EQ(At(player.GetBackPixels(), 319, 199), 7);
    EXPECT_EQ(At(player.GetBackPixels(), 0, 0), 0);
}

TEST(IntroPlayer, CopiesGoIntoBothBuffersAndXorWhatIsThere) {
    const auto pictures = Game1Pictures();
    IntroPlayer player;
    player.StartGame1(pictures);
    // The arguments are width, height and screen position, then whether to XOR. Of the block at
    // (318, 198) only 2 x 2 pixels lie on the screen.
    player.CopyRect(Filled(4, 4, 0x0C), 10, 10, 318, 198, false);
    for (const auto* buffer : {&player.GetFrontPixels(), &player.GetBackPixels()}) {
        EXPECT_EQ(At(*buffer, 318, 198), 0x0C);
        EXPECT_EQ(At(*buffer, 319, 199), 0x0C);
        EXPECT_EQ(At(*buffer, 0, 0), 0) << "the rest of the block falls off the screen";
    }
    player.CopyRect(Filled(4, 4, 0x0A), 4, 4, 318, 198, true);
    // 0x0C ^ 0x0A is 0x06. Both buffers held the same value before, so both must show the same
    // result.
    EXPECT_EQ(At(player.GetFrontPixels(), 318, 198), 0x06);
    EXPECT_EQ(At(player.GetBackPixels(), 319, 199), 0x06);
    // The width and height are limited to the picture's.
    player.CopyRect(Filled(2, 2, 3), 50, 50, 100, 100, false);
    EXPECT_EQ(At(player.GetFrontPixels(), 101, 101), 3);
    EXPECT_EQ(At(player.GetFrontPixels(), 102, 100), 0);
    // An empty picture, or one whose pixels fall short of its size, draws nothing.
    player.CopyRect(IntroImage{10, 10, {1, 2, 3}}, 10, 10, 0, 0, false);
    player.BlitRect(IntroImage{}, 0, 0, 10, 10, 0, 0, true);
    EXPECT_EQ(At(player.GetFrontPixels(), 0, 0), 0);
    EXPECT_EQ(At(player.GetBackPixels(), 0, 0), 0);
}

TEST(IntroPlayer, TheTablesHoldTheirListsInOrder) {
    EXPECT_EQ(IntroBlitTable().size(), 26u);
    EXPECT_EQ(IntroCopyTable().size(), 62u);
    EXPECT_EQ(IntroSpriteTable().size(), 7u);
    // Each table is one flat run of record numbers in which -1 ends a list. some maps a list's
    // number to the records expected in it.
    struct Table {
        const char* name;
        std::span<const std::int16_t> lists;
        int count;
        std::map<int, std::vector<int>> some;
    };
    const Table tables[] = {
        {"blit",
         IntroBlitLists(),
         kIntroBlitListCount,
         {{0, {0}}, {2, {0, 1}}, {12, {0, 1, 10, 14, 15}}, {19, {0, 1, 13, 25}}, {27, {0, 1}}}},
        {"copy",
         IntroCopyLists(),
         kIntroCopyListCount,
         {{0, {0}}, {9, {3, 10, 11}}, {18, {27, 28}}, {19, {29}}, {51, {61}}}},
        {"sprite",
         IntroSpriteLists(),
         kIntroSpriteListCount,
         {{0, {0, 1, 2, 3, 4, 5, 6}}, {168, {0, 1, 2, 3, 4, 5, 6}}}},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        const auto starts = MakeListStarts(t.lists, t.count);
        ASSERT_EQ(starts.size(), static_cast<std::size_t>(t.count));
        // The closing -1 is what stops the loops below, which have no other bound.
        EXPECT_EQ(t.lists.back(), -1);
        // The last list ends exactly at the table's end: every list was found.
        std::size_t end = starts.back();
        while (t.lists[end] >= 0)
            ++end;
        // If the count were lower than the number of lists, the last start would lie too early and
        // its -1 would not be the final element.
        EXPECT_EQ(end + 1, t.lists.size());
        for (const auto& [n, records] : t.some) {
            std::vector<int> got;
            for (std::size_t i = starts[static_cast<std::size_t>(n)]; t.lists[i] >= 0; ++i)
                got.push_back(t.lists[i]);
            EXPECT_EQ(got, records) << "list " << n;
        }
    }
    // Past the table's end every further list is empty.
    const std::int16_t one[] = {3, -1};
    // The first list ends at index 1, so the others start at 2, the table's size. Such a start
    // must not be read without comparing it with the size.
    EXPECT_EQ(MakeListStarts(one, 3), (std::vector<std::size_t>{0, 2, 2}));
}

TEST(IntroPlayer, Game1PlaysItsOpeningAndAnimationWithTheCuesInPlace) {
    const auto pictures = Game1Pictures();
    IntroPlayer player;
    player.StartGame1(pictures);
    // The sum is 616 ops, with three for each of the 28 opening frames and the 169 animation
    // frames.
    EXPECT_EQ(player.GetOps().size(), 1u + 1 + 1 + 3 + 28 * 3 + 1 + 4 + 10 + 169 * 3 + 4);
    // The total adds up as 96 + 3 + 150 + 27 * 3 + 15 + 2 * 96 + 169 * 3 + 15 + 16 = 1075.
    const PlayedRun run = RunToEnd(player);
    // The opening: a fade of 96 steps, frame 0, 150 steps' wait, frames 1-27 of 3 steps each
    // (frame i from step 250 + 3 (i - 1)), 15 steps darkening palette 6; then two fades of 96,
    // the 169 frames (frame i at step 538 + 3 i), darkening palette 5 and the last fade of 16.
    EXPECT_EQ(run.steps, 1075);
    // By the frame formulas, step 259 is opening frame 4, since 250 + 3 * 3 = 259, and step 550 is
    // animation frame 4, since 538 + 3 * 4 = 550.
    const std::multimap<int, int> cues = {{0, 259}, {1, 274}, {2, 292}, {1, 550}, {2, 574},
                                          {0, 595}, {3, 631}, {3, 652}, {4, 667}, {5, 670},
                                          {6, 673}, {7, 682}, {8, 688}};
    EXPECT_EQ(run.cueSteps, cues);
    EXPECT_EQ(player.GetCurrentPalette(), Game1IntroPalette(0));
}

TEST(IntroPlayer, Game2PlaysItsCopyFramesWithTheMusicCue) {
    std::vector<IntroImage> pictures;
    for (int n = 0; n < 66; ++n)
        pictures.push_back(
            Pattern(n == 29 || n == 31 || n == 35 ? 320 : 184, n == 29 || n == 31 || n == 35 ? 200 : 143, n));
    IntroPlayer player;
    player.StartGame2(pictures, GreyPalettes(9));
    // The opening takes 330 steps as in game 1, then 6 of darkening, 22 * 5 + 4 * 11 + 16 + 26 *
    // 11 for the copy frames, and 4 + 16 at the end: 812.
    const PlayedRun run = RunToEnd(player);
    // Palette 6 (0x666) darkens in 6 steps, so the copy frames start at step 337: 22 of 5
    // steps, 4 of 11 with a 16-step fade after the 4th's flip, 26 of 11; palette 4 darkens in
    // 4 steps and the last fade takes 16.
    EXPECT_EQ(run.steps, 812);
    const std::multimap<int, int> cues = {{0, 259}, {1, 274}, {2, 292}, {8, 337}};
    EXPECT_EQ(run.cueSteps, cues);
    EXPECT_EQ(player.GetCurrentPalette()[0], 0x222);
}

TEST(IntroPlayer, FramesMatchTheirGoldenHashes) {
    testsupport::GoldenFile golden(QUILL_SOURCE_DIR "/tests/scenes/IntroPlayerGolden.txt",
                                   "# FNV-1a of the intro player's front buffer at some steps\n");
    // Keeps the steps each player has taken, so that a second call of check goes on from where the
    // first one stopped.
    std::map<const IntroPlayer*, int> stepsOf;
    auto check = [&golden, &stepsOf](IntroPlayer& player, const std::string& game,
                                     const std::vector<int>& at) {
        // Targets must rise, also from call to call: a player cannot go back, and a smaller target
        // would hash the current frame under the wrong step.
        for (int target : at) {
            int& steps = stepsOf[&player];
            std::vector<int> cues;
            while (steps < target) {
                player.Step(cues);
                ++steps;
            }
            const auto& front = player.GetFrontPixels();
            golden.Check(game + "_step_" + std::to_string(target),
                         testsupport::HexOf(testsupport::Fnv1a64(front.data(), front.size())));
        }
    };
    const auto pictures = Game1Pictures();
    IntroPlayer one;
    one.StartGame1(pictures);
    // The opening fade takes 96 steps, so step 97 is the first to show frame 0.
    check(one, "game1", {97});
    // Frame 0 shows blit list 0: picture 1's rectangle at (1, 1), opaque, nothing around it.
    EXPECT_EQ(At(one.GetFrontPixels(), 1, 1), pictures[1].pixels[321]);
    // Index 321 above is row 1, column 1 of a 320 wide picture. This is the opposite corner, so
    // the rectangle ends at column 318 and row 131, and row 132 stays black.
    EXPECT_EQ(At(one.GetFrontPixels(), 318, 131), pictures[1].pixels[131 * 320 + 318]);
    EXPECT_EQ(At(one.GetFrontPixels(), 0, 0), 0);
    EXPECT_EQ(At(one.GetFrontPixels(), 5, 132), 0);
    // These fall in the opening frames, on the first step after the opening's darkening, in the
    // animation and on the last step.
    check(one, "game1", {300, 346, 600, 1075});

    // The sizes and seeds differ from those of the test above, and the hashes depend on them:
    // changing either changes every game 2 frame that shows a picture.
    std::vector<IntroImage> game2;
    for (int n = 0; n < 66; ++n)
        game2.push_back(Pattern(n >= 29 && n <= 31 ? 320 : 200, n >= 29 && n <= 31 ? 200 : 150, n * 5));
    IntroPlayer two;
    two.StartGame2(game2, GreyPalettes(9));
    check(two, "game2", {300, 337, 460, 700, 812});
    golden.Finish();
}

TEST(IntroPlayer, LoadsLibraryPicturesWithinTheirBounds) {
    using testsupport::PictureFromIndices;
    // 16 x 2 pixels hold each value from 0 to 31 once, so a wrongly decoded value shows up in the
    // comparison.
    std::vector<std::uint8_t> indices(16 * 2);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<std::uint8_t>(i & 31);
    const std::vector<unsigned char> bytes =
        testsupport::BuildBitmapLibrary({PictureFromIndices(16, 2, 5, indices),
                                         PictureFromIndices(8, 1, 5, std::vector<std::uint8_t>(8, 3))});
    BitmapLibrary library = ReadBitmapLibrary(bytes);
    // A running total over the calls, which the loader checks against kMaxLibraryPixels; the first
    // picture adds 16 * 2 = 32.
    std::uint64_t decoded = 0;
    IntroImage picture;
    ASSERT_TRUE(LoadIntroImage(bytes, library, 0, picture, decoded));
    EXPECT_EQ(picture.width, 16);
    EXPECT_EQ(picture.pixels, indices);
    EXPECT_EQ(decoded, 32u);
    EXPECT_FALSE(LoadIntroImage(bytes, library, 2, picture, decoded)) << "no such record";

    // A record past the real sizes, a library whose pictures together pass the bound, and
    // bytes cut short each leave the picture empty.
    BitmapLibrary huge = library;
    // Only the entry is changed, not the bytes. Width 0 afterwards shows that a failed load also
    // clears what the earlier load left in picture.
    huge.entries[1].width = 2048;
    EXPECT_FALSE(LoadIntroImage(bytes, huge, 1, picture, decoded));
    EXPECT_EQ(picture.width, 0);
    // Room for 4 more pixels is left, and picture 1 has 8.
    std::uint64_t full = kMaxLibraryPixels - 4;
    EXPECT_FALSE(LoadIntroImage(bytes, library, 1, picture, full));
    // The library was read from the whole bytes, so its entries still describe data that the
    // shortened copy no longer holds.
    const std::vector<unsigned char> cut(bytes.begin(), bytes.end() - 3);
    EXPECT_FALSE(LoadIntroImage(cut, library, 1, picture, decoded));
    EXPECT_TRUE(picture.pixels.empty());
}
