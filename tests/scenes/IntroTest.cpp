// The title sequence on the harness clock: the DOS pictures' times and presses, the Amiga
// animation's steps, cues, skip and length, the keys it lets through, and what it draws.
#include "scenes/Intro.h"

#include "data/AssetManager.h"
#include "data/VlLibColor.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "scenes/IndexedFrame.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using testsupport::SceneHarness;
using testsupport::SceneHarnessOptions;

namespace {

SceneHarnessOptions Options(int game, bool dos) {
    SceneHarnessOptions options;
    options.game = game;
    options.dos = dos;
    return options;
}

// Enters the intro as start-up does, without letting any frame pass.
Intro* StartIntro(SceneHarness& harness) {
    // The cast gives null when some other scene is current, so each caller checks the pointer
    // before using it.
    harness.GetState().SetSceneDirect(SCENE_INTRO);
    return dynamic_cast<Intro*>(harness.CurrentScene());
}

// Routes a key-down marked as an auto-repeat, as a held key produces. No release follows, so a
// test that needs one sends it itself.
void KeyRepeat(SceneHarness& harness, SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = 1;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    harness.Route(e);
}

// Steps frames until the intro has handed over to the new-game screen (at most 2 s).
bool ReachesNewGameScreen(SceneHarness& harness) {
    // 125 frames of 16 ms make the 2 s. The limit keeps a scene that never changes from hanging
    // the test, and the scene is compared once more after the loop, so arriving on the last frame
    // still counts.
    for (int i = 0; i < 125 && harness.GetState().GetSceneId() != SCENE_NAME_ENTRY; ++i)
        harness.Step();
    return harness.GetState().GetSceneId() == SCENE_NAME_ENTRY;
}

// Packs a palette colour as opaque 0xAARRGGBB, the form the harness pixels are compared in. Red
// and green are widened before the shift; red 0xD0 with no green or blue gives 0xFFD00000.
Uint32 Argb(VlLibColor c) {
    return 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | c.b;
}

} // namespace

TEST(IntroScene, DosPicturesShowForTheirTimesOverTheMusic) {
    for (const int game : {1, 2}) {
        SCOPED_TRACE(game == 2 ? "game 2" : "game 1");
        SceneHarness harness(Options(game, true));
        Intro* intro = StartIntro(harness);
        ASSERT_NE(intro, nullptr);
        ASSERT_TRUE(intro->IsDosForm());
        EXPECT_EQ(intro->GetDosStage(), 0);
        EXPECT_EQ(harness.AudioCallsNamed("RestartMusic").size(), 1u) << "the music starts at once";
        for (int stage = 0; stage < 3; ++stage)
            EXPECT_NE(intro->GetDosPicture(stage), nullptr);

        // Taken after the intro was entered and before the first step, so the recorded times count
        // from the start of the first picture.
        const std::uint64_t start = harness.Now();
        std::vector<std::uint64_t> changes;
        int shown = 0;
        while (!intro->IsDone() && harness.Now() - start < 30000) {
            harness.Step();
            // The stage also moves on when the third picture ends, which is why three changes are
            // expected for three pictures.
            if (intro->GetDosStage() != shown) {
                shown = intro->GetDosStage();
                changes.push_back(harness.Now() - start);
            }
        }
        // 5,479 ms a picture (8,219 for game 2's third), seen on the first 16 ms frame past it.
        const std::vector<std::uint64_t> expected = {5488, 10976, game == 2 ? 19200u : 16464u};
        // Each picture's time counts from the frame on which it appeared, so the overshoot adds
        // up. The first change comes at 343 frames, 5,488 ms; 5,488 + 5,479 = 10,967 then rounds
        // up to 10,976, where counting both pictures from the start would give 10,960. Game 2's
        // last is 10,976 + 8,219 = 19,195, seen at 19,200.
        EXPECT_EQ(changes, expected);
        EXPECT_EQ(harness.AudioCallsNamed("RestartMusic").size(), 1u) << "the end does not restart it";
        EXPECT_TRUE(ReachesNewGameScreen(harness));
    }
}

TEST(IntroScene, EachDosPressShowsTheNextPictureAndTheThirdEnds) {
    SceneHarness harness(Options(1, true));
    harness.Enter(SCENE_INTRO);
    auto* intro = dynamic_cast<Intro*>(harness.CurrentScene());
    ASSERT_NE(intro, nullptr);
    // Picture 2 stands at (40, 40) on black; the next two fill the screen from (0, 0).
    harness.Step();
    EXPECT_EQ(harness.Pixel(20, 20), 0xFF000000u);
    EXPECT_NE(harness.Pixel(42, 42), 0xFF000000u);

    harness.Key(SDLK_SPACE);
    EXPECT_EQ(intro->GetDosStage(), 1);
    // Without telling repeats from fresh presses, holding the key down would run through the
    // remaining pictures.
    KeyRepeat(harness, SDLK_SPACE);
    harness.KeyUp(SDLK_SPACE);
    EXPECT_EQ(intro->GetDosStage(), 1) << "a held key and its release skip nothing more";
    harness.Step();
    EXPECT_NE(harness.Pixel(2, 2), 0xFF000000u);

    // A mouse click counts as a press just as a key does, and the letter key below shows that the
    // choice of key does not matter.
    harness.Click(100, 100);
    EXPECT_EQ(intro->GetDosStage(), 2);
    EXPECT_FALSE(intro->IsDone());
    harness.Key(SDLK_a);
    EXPECT_TRUE(intro->IsDone());
    EXPECT_TRUE(ReachesNewGameScreen(harness));
}

TEST(IntroScene, EscapeAndFunctionKeysReachTheFrameLoop) {
    SceneHarness harness(Options(1, false));
    Intro* intro = StartIntro(harness);
    ASSERT_NE(intro, nullptr);
    SDL_Event f5{};
    f5.type = SDL_KEYDOWN;
    f5.key.keysym.sym = SDLK_F5;
    // The event goes straight to the scene here, because its return value is what matters: false
    // leaves the event for the code that routed it, true means the intro has consumed it.
    EXPECT_FALSE(intro->HandleEvent(f5));
    f5.type = SDL_KEYUP;
    EXPECT_FALSE(intro->HandleEvent(f5));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    EXPECT_FALSE(intro->HandleEvent(motion));
    // A release is swallowed but does not skip; the intro must still be running after it.
    SDL_Event release{};
    release.type = SDL_KEYUP;
    release.key.keysym.sym = SDLK_SPACE;
    EXPECT_TRUE(intro->HandleEvent(release)) << "other key events are eaten";
    EXPECT_FALSE(intro->IsDone());

    // This key goes through the harness's routing instead of straight to the scene, so the test
    // sees the quit dialog that opens outside the intro.
    harness.Key(SDLK_ESCAPE);
    EXPECT_TRUE(harness.QuitDialogOpen());
    EXPECT_FALSE(intro->IsDone()) << "Escape asks to quit instead of skipping";
}

TEST(IntroScene, AmigaSkipStartsTheMusicOnlyWhenItHasNotStarted) {
    // The two counts lie on either side of the music cue: after 10 frames the skip itself has to
    // start the music, after 870 it is already playing and must not be restarted.
    for (const int frames : {10, 870}) {
        SCOPED_TRACE(frames);
        SceneHarness harness(Options(1, false));
        Intro* intro = StartIntro(harness);
        ASSERT_NE(intro, nullptr);
        ASSERT_FALSE(intro->IsDosForm());
        EXPECT_EQ(harness.AudioCallsNamed("StopMusic").size(), 1u) << "the animation starts silent";
        harness.Step(frames);
        // Cue 8 comes on step 688 (13,760 ms, frame 860).
        const bool before = frames < 860;
        EXPECT_EQ(intro->MusicStarted(), !before);
        EXPECT_EQ(harness.AudioCallsNamed("RestartMusic").size(), before ? 0u : 1u);
        // The second press arrives when the intro is already done. The count below must still be
        // one, so a repeated skip may not start the music again.
        harness.Key(SDLK_SPACE);
        harness.Key(SDLK_RETURN);
        EXPECT_TRUE(intro->IsDone());
        EXPECT_EQ(harness.AudioCallsNamed("RestartMusic").size(), 1u);
        EXPECT_TRUE(ReachesNewGameScreen(harness));
    }
}

TEST(IntroScene, AmigaCuesPlayTheirSounds) {
    SceneHarness harness(Options(1, false));
    ASSERT_NE(StartIntro(harness), nullptr);
    // 870 frames are 13,920 ms, just past cue 8 at 13,760 ms, so the sounds of the cues before it
    // have been requested by now.
    harness.Step(870);
    const auto pairs = harness.AudioCallsNamed("PlayAmigaNotePair");
    ASSERT_EQ(pairs.size(), 6u) << "cues 0, 1, 2 of the opening and 1, 2, 0 of the animation";
    EXPECT_EQ(pairs[0].id, 0);
    EXPECT_EQ(pairs[0].rate, 150);
    EXPECT_EQ(pairs[2].id, 1);
    EXPECT_EQ(pairs[2].rate, 165);
    const auto sounds = harness.AudioCallsNamed("PlaySound");
    ASSERT_EQ(sounds.size(), 6u) << "cues 3, 3, 4, 5, 6, 7";
    // The first two sounds both belong to cue 3. Their rate is checked against bounds, since it
    // may vary within them: the larger divisor gives the lower rate, so 369 sets the floor of
    // 9,700 and 320 the ceiling of 11,186 after integer division.
    for (int i : {0, 1}) {
        EXPECT_EQ(sounds[i].id, 9);
        EXPECT_FLOAT_EQ(sounds[i].volume, 0.5625f);
        EXPECT_GE(sounds[i].rate, 3579545 / 369);
        EXPECT_LE(sounds[i].rate, 3579545 / 320);
    }
    // Indexes 2, 3 and 4 are cues 4, 5 and 6, which have fixed rates; index 5 is cue 7, whose rate
    // may again vary between two bounds.
    EXPECT_EQ(sounds[2].rate, 3579545 / 350);
    EXPECT_EQ(sounds[3].rate, 3579545 / 450);
    EXPECT_EQ(sounds[4].rate, 3579545 / 400);
    EXPECT_EQ(sounds[5].id, 3);
    EXPECT_FLOAT_EQ(sounds[5].volume, 0.75f);
    EXPECT_GE(sounds[5].rate, 3579545 / 249);
    EXPECT_LE(sounds[5].rate, 3579545 / 220);
}

TEST(IntroScene, AmigaAnimationEnds150StepsAfterItsLastOp) {
    for (const int game : {1, 2}) {
        SCOPED_TRACE(game);
        SceneHarness harness(Options(game, false));
        Intro* intro = StartIntro(harness);
        ASSERT_NE(intro, nullptr);
        const std::uint64_t start = harness.Now();
        // Both loops measure the 60 s limit from the same start, so together they cannot run
        // longer than that before the checks fail.
        while (!intro->GetPlayer().IsFinished() && harness.Now() - start < 60000)
            harness.Step();
        const std::uint64_t ops = harness.Now() - start;
        while (!intro->IsDone() && harness.Now() - start < 60000)
            harness.Step();
        // Game 1's ops take 1,075 steps; either game then waits 150 steps of 20 ms.
        if (game == 1) {
            // 1,075 steps of 20 ms are 21,500 ms, and the first 16 ms frame at or past that is
            // frame 1,344, at 21,504 ms.
            EXPECT_EQ(ops, 21504u);
        }
        // The steps of 20 ms do not line up with the 16 ms frames, so the wait may be off by up to
        // two frames. In game 1 the end is due at 24,500 ms and seen at 24,512, which makes it
        // 3,008 ms.
        EXPECT_NEAR(static_cast<double>(harness.Now() - start - ops), 3000.0, 32.0);
        EXPECT_TRUE(ReachesNewGameScreen(harness));
    }
}

TEST(IntroScene, ALongFrameRunsTenStepsAndDropsTheRest) {
    SceneHarness harness(Options(1, false));
    Intro* intro = StartIntro(harness);
    ASSERT_NE(intro, nullptr);
    // The opening fade yields once every 6 steps: 10 steps are two runs and 2 steps of waiting
    // left; had the 500 ms been caught up, 25 steps would have run.
    intro->Update(500);
    // The fade runs on steps 1 and 7. Step 7 leaves 5 steps to wait, and steps 8 to 10 bring that
    // down to 2.
    EXPECT_EQ(intro->GetPlayer().GetFadeStep(), 2);
    EXPECT_EQ(intro->GetPlayer().GetWait(), 2);
    // 20 ms are exactly one step. If the 300 ms left over had been kept for later, this call would
    // run more than one and the wait would not be 1.
    intro->Update(20);
    EXPECT_EQ(intro->GetPlayer().GetWait(), 1);
}

TEST(IntroScene, AmigaFrameShowsTheFrontBufferThroughThePalette) {
    for (const int game : {1, 2}) {
        SCOPED_TRACE(game);
        SceneHarness harness(Options(game, false));
        harness.Enter(SCENE_INTRO);
        auto* intro = dynamic_cast<Intro*>(harness.CurrentScene());
        ASSERT_NE(intro, nullptr);
        // Into the opening's frames, once the fade-in of the first has begun to show.
        harness.Step(game == 1 ? 1000 : 300);
        // No frame passes between here and the comparisons, so the palette and the front buffer
        // are still those the last frame was drawn from.
        const IntroPlayer& player = intro->GetPlayer();
        const std::vector<VlLibColor> table = HalfBrightTable(player.GetCurrentPalette());
        bool lit = false;
        for (const auto& [x, y] : {std::pair{10, 10}, {160, 60}, {300, 120}, {319, 199}}) {
            // The buffer is stored row by row, 320 pixels wide; the last point tested, (319, 199),
            // is index 63,999. The mask below keeps the colour index within 0 to 63.
            const std::uint8_t index = player.GetFrontPixels()[static_cast<std::size_t>(y) * 320 + x];
            EXPECT_EQ(harness.Pixel(x, y), Argb(table[index & 63])) << x << "," << y;
            // Without one lit point the comparisons would also hold for a frame that is black
            // throughout.
            lit = lit || harness.Pixel(x, y) != 0xFF000000u;
        }
        EXPECT_TRUE(lit) << "the frame is not all black";
    }
}

TEST(IntroScene, ADamagedLibraryLeavesEmptyPicturesAndTheAnimationPlaysOn) {
    for (const int game : {1, 2}) {
        SCOPED_TRACE(game);
        SceneHarness harness(Options(game, false));
        Intro* intro = StartIntro(harness);
        ASSERT_NE(intro, nullptr);
        AssetManager& assets = harness.Assets();
        // This must be a copy: the cases overwrite the library in place, are cut from these bytes,
        // and the copy is put back at the end.
        const std::vector<unsigned char> kept = assets.GetLibStart();
        // The cases reach into the first four records, and the last one writes up to byte 145, so
        // a shorter library would make them read or write out of bounds.
        ASSERT_GT(kept.size(), 200u);
        struct Case {
            const char* name;
            std::vector<unsigned char> bytes;
            bool blank; // nothing of it can be drawn
        };
        // The data is a two-byte count followed by records of 28 bytes, high byte first. The
        // second case therefore claims 66 records and brings none, and the third stops 5 bytes
        // into its fourth record.
        const Case cases[] = {
            {"no file", {}, true},
            {"a count without its records", {0x00, 0x42, 0x00, 0x00}, true},
            {"records cut short", std::vector<unsigned char>(kept.begin(), kept.begin() + 2 + 28 * 3 + 5),
             true},
            {"pictures cut short", std::vector<unsigned char>(kept.begin(), kept.begin() + kept.size() / 2),
             false},
            {"a record claiming a huge picture",
             [&kept] {
                 std::vector<unsigned char> bytes = kept;
                 // Only the first six records are spoiled, so pictures further on stay usable.
                 // That is why this case has to stay blank in game 1 alone.
                 for (int n = 0; n < 6; ++n) {
                     bytes[2 + 28 * n] = 0xFF; // width 65,280 and more
                     bytes[2 + 28 * n + 2] = 0xFF;
                 }
                 return bytes;
             }(),
             game == 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The bytes have to be replaced before Init, so that the intro is set up again from
            // the damaged library and not from the one before.
            assets.GetLibStart() = c.bytes;
            intro->Init(false);
            intro->OnSceneEnter();
            bool drawn = false;
            // 200 ms are 10 steps, the most one update runs, so no time is dropped. 250 updates
            // cover 50 s, about twice the 24.5 s that game 1's animation needs.
            for (int update = 0; update < 250 && !intro->IsDone(); ++update) {
                intro->Update(200);
                const auto& front = intro->GetPlayer().GetFrontPixels();
                drawn =
                    drawn || std::any_of(front.begin(), front.end(), [](std::uint8_t v) { return v != 0; });
            }
            EXPECT_TRUE(intro->IsDone()) << "the animation runs to its end";
            if (c.blank) {
                EXPECT_FALSE(drawn);
            }
        }
        assets.GetLibStart() = kept;
        intro->Init(false);
    }
}
