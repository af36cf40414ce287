// Tuning in game 2's engine bay on the real garage: the refusal, the Amiga machine strip and
// its tune bolts, the DOS gauge with Retard and Advance, the engine sound and the music, and
// the time the DOS tuning costs.
#include "Vl2BayFixture.h"

#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/GameTexts.h"
#include "gfx/DosColors.h"
#include "race/CarPerformance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace garage;
using vl2baytest::Vl2Bay;

class Vl2Tuning : public Vl2Bay {
  protected:
    Dialog* BayDialog() { return garage->GetVl2BayDialog(); }
    const Vl2Toolbar& Bar() { return garage->GetVl2Toolbar(); }
    const DialogImage* Image(const std::string& name) {
        const auto& images = BayDialog()->GetConfig().images;
        const auto found = images.find(name);
        return found == images.end() ? nullptr : &found->second;
    }
    // Frames until the strip is at rest (at most five seconds).
    void Settle() {
        for (int i = 0; i < 320 && Bar().step != 0; ++i)
            harness->Step();
        harness->Step();
    }
    AudioManager* Audio() { return harness->GetState().GetAssetManager()->GetAudio(); }
    std::vector<std::string> ButtonTexts() {
        std::vector<std::string> texts;
        for (const auto& button : BayDialog()->GetButtons())
            texts.push_back(button->GetConfig().text);
        return texts;
    }
};

TEST_F(Vl2Tuning, AnIncompleteBayIsNotTuned) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS" : "Amiga");
        StartVl2(dos);
        Open();
        Screw(garage->Vl2BayFirstScrew(3)); // carburettor 1 loosening
        const int ticks = Ticks();
        ClickButton("Tune");
        EXPECT_FALSE(Bar().tuning);
        ASSERT_TRUE(MessageShown());
        EXPECT_EQ(garage->GetBayMessageBubble()->GetText(), GetGameText(27));
        EXPECT_EQ(Ticks(), ticks);
    }
}

TEST_F(Vl2Tuning, TheAmigaStripSlidesInAndTheBoltsTurnTheTune) {
    StartVl2(false);
    Open();
    car().SetGame2Tune(125);
    ClickButton("Tune");
    EXPECT_TRUE(Bar().tuning);
    EXPECT_EQ(Bar().step, 1);
    // While the strip slides, the bolts, Tune and Done do nothing; screws still turn.
    harness->Step();
    EXPECT_EQ(BayDialog()->FindZone("tune_a"), nullptr);
    garage->OnVl2BayClick("tune_a");
    EXPECT_EQ(car().GetGame2Tune(), 125);
    ClickButton("Done");
    EXPECT_EQ(Bar().step, 1);
    Screw(garage->Vl2BayFirstScrew(3));
    EXPECT_EQ(garage->GetVl2Bay().slots[3], kVl2Loosening);
    Settle();
    EXPECT_TRUE(Vl2ToolbarAtRest(Bar()));
    ASSERT_NE(BayDialog()->FindZone("tune_a"), nullptr);
    ASSERT_NE(Image("machine"), nullptr);
    EXPECT_EQ(Image("machine")->dest.x, 16);
    EXPECT_EQ(Image("machine")->layer, 20);
    // The bolts sit by the top carburettor's first screw.
    const Vl2BayScrew screw = BuildEngineViewLayout(1, ManifoldTableIndex(2), 1, 2).carburetorScrews[1][0];
    EXPECT_EQ(BayDialog()->FindZone("tune_b")->GetRect().x, screw.x + 1 - 3);

    garage->OnVl2BayClick("tune_a");
    EXPECT_EQ(car().GetGame2Tune(), -125);
    car().SetGame2Tune(100);
    garage->OnVl2BayClick("tune_b");
    EXPECT_EQ(car().GetGame2Tune(), -119);
    // The notch shows the tune.
    car().SetGame2Tune(-128);
    garage->OnVl2BayClick("tune_b"); // -91
    harness->Step();
    EXPECT_EQ(Image("notch")->dest.x, (-91 + 128) / 16 + 14 + 16);
    // Clicking a part zone does nothing while tuning.
    const auto before = garage->GetVl2Bay();
    garage->OnVl2BayClick("wire");
    EXPECT_EQ(garage->GetVl2Bay(), before);

    const int ticks = Ticks();
    ClickButton("Done");
    EXPECT_EQ(Bar().step, -1);
    Settle();
    EXPECT_FALSE(Bar().tuning);
    EXPECT_EQ(Bar().x, kVl2ToolbarRest);
    EXPECT_EQ(Image("machine"), nullptr);
    // Tuning in the Amiga art is free; only the frames' own time passed.
    EXPECT_LT(Ticks() - ticks, 300);
    ClickButton("Done");
    EXPECT_EQ(garage->GetDialog(), nullptr);
}

TEST_F(Vl2Tuning, TheDosGaugeRetardAdvanceAndTheMusic) {
    StartVl2(true);
    Open();
    AudioManager* audio = Audio();
    ASSERT_NE(audio, nullptr);
    const bool musicPausedBefore = audio->IsMusicPaused();
    car().SetGame2Tune(TuneLevelFromStep(-4));
    ClickButton("Tune");
    harness->Step();
    ASSERT_TRUE(Bar().tuning);
    EXPECT_EQ(ButtonTexts(), (std::vector<std::string>{"Retard", "Advance", "Done"}));
    EXPECT_TRUE(BayDialog()->GetConfig().zones.empty());
    std::vector<std::string> images;
    for (const auto& [name, image] : BayDialog()->GetConfig().images)
        images.push_back(name);
    EXPECT_EQ(images, (std::vector<std::string>{"backdrop", "toolbar"}));

    const int rating = car().GetRating();
    ClickButton("Retard");
    EXPECT_EQ(TuneStepFromLevel(car().GetGame2Tune()), -5);
    ClickButton("Retard");
    EXPECT_EQ(car().GetGame2Tune(), TuneLevelFromStep(-5));
    EXPECT_NE(car().GetRating(), rating);
    for (int i = 0; i < 10; ++i)
        ClickButton("Advance");
    EXPECT_EQ(car().GetGame2Tune(), TuneLevelFromStep(3));

    // The engine sound follows the gauge's frames, one every 54 ms.
    harness->AudioCalls().clear();
    harness->Step(27); // 432 ms
    const auto loops = harness->AudioCallsNamed("SetVl2TuneLoop");
    EXPECT_GE(loops.size(), 7u);
    EXPECT_LE(loops.size(), 9u);
    for (const auto& call : loops)
        EXPECT_EQ(call.id, 3);

    const int ticks = Ticks();
    ClickButton("Done");
    EXPECT_FALSE(Bar().tuning);
    EXPECT_GE(Ticks() - ticks, 300);
    EXPECT_LE(Ticks() - ticks, 300 + 16);
    EXPECT_EQ(harness->AudioCallsNamed("StopVl2TuneLoop").size(), 1u);
    EXPECT_EQ(audio->IsMusicPaused(), musicPausedBefore);
    harness->Step();
    EXPECT_EQ(ButtonTexts(), (std::vector<std::string>{"Tune", "Parts", "Done"}));
}

TEST_F(Vl2Tuning, MusicPausedBeforeTuningStaysPaused) {
    StartVl2(true);
    Open();
    AudioManager* audio = Audio();
    ASSERT_NE(audio, nullptr);
    audio->PauseMusic();
    const bool paused = audio->IsMusicPaused();
    ClickButton("Tune");
    ClickButton("Done");
    EXPECT_EQ(audio->IsMusicPaused(), paused);
}

TEST_F(Vl2Tuning, LeavingTheGarageStopsTheDosTuningWithoutCharge) {
    StartVl2(true);
    Open();
    ClickButton("Tune");
    ASSERT_TRUE(Bar().tuning);
    harness->AudioCalls().clear();
    garage->OnSceneExit();
    EXPECT_FALSE(Bar().tuning);
    EXPECT_EQ(harness->AudioCallsNamed("StopVl2TuneLoop").size(), 1u);
}

// The needle's pixels in the gauge for the lowest, middle and highest steps.
TEST_F(Vl2Tuning, TheNeedleShowsTheStep) {
    StartVl2(true);
    Open();
    ClickButton("Tune");
    const SDL_Color c = GetPaletteColorForMode(11, 2);
    const Uint32 needle = 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | c.b;
    // Row 1 of step -5 starts at 151, where step 3 draws nothing on its row 1.
    auto at = [&](int x, int y) { return harness->Pixel(x, y); };
    for (int step : {-5, 0, 3}) {
        SCOPED_TRACE(step);
        car().SetGame2Tune(TuneLevelFromStep(step));
        harness->Step();
        const auto rows = Vl2NeedleRows(step);
        for (int i = 0; i < 5; ++i) {
            const int y = 111 + 3 * step + i;
            const auto& row = rows[static_cast<std::size_t>(i)];
            if (row[0] < 0)
                continue;
            for (int x = 144 + row[0]; x <= 144 + row[1]; ++x)
                EXPECT_EQ(harness->Pixel(x, y), needle) << x << "," << y;
        }
        if (step == 3) {
            EXPECT_NE(at(151, 111 - 15 + 1), needle);
        }
    }
}

} // namespace
