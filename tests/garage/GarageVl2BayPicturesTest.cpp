// Game 2's engine bay dialog as built from the bay's state in both arts: which pictures, how
// far the screws stand out, which zones in which order, the buttons of each mode, and golden
// checksums of the drawn bay in each state, in two paints.
#include "Vl2BayFixture.h"

#include "support/FrameHash.h"
#include "support/GoldenFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace garage;
using vl2baytest::Vl2Bay;

// Order is kept as the dialog lists its zones, and the tests compare whole vectors, so a zone that
// moves fails just as a missing one does.
std::vector<std::string> ZoneIds(const Dialog* dialog) {
    std::vector<std::string> ids;
    for (const Zone& zone : dialog->GetConfig().zones)
        ids.push_back(zone.GetId());
    return ids;
}

// Names come out in the container's own order; the expected lists below are written alphabetically
// to match it.
std::vector<std::string> ImageNames(const Dialog* dialog) {
    std::vector<std::string> names;
    for (const auto& [name, image] : dialog->GetConfig().images)
        names.push_back(name);
    return names;
}

std::vector<std::string> ButtonTexts(const Dialog* dialog) {
    std::vector<std::string> texts;
    for (const auto& button : dialog->GetButtons())
        texts.push_back(button->GetConfig().text);
    return texts;
}

class Vl2BayPictures : public Vl2Bay {
  protected:
    // Looked up afresh on each call, because a click can replace the dialog with a newly built
    // one.
    Dialog* BayDialog() { return garage->GetVl2BayDialog(); }
    // Returns null for a picture the bay does not draw. The pointer reaches into the current
    // dialog's config, so fetch it again after anything that may rebuild the bay.
    const DialogImage* Image(const std::string& name) {
        const auto& images = BayDialog()->GetConfig().images;
        const auto found = images.find(name);
        return found == images.end() ? nullptr : &found->second;
    }
    // A screw that is not drawn counts as height 0, which matches none of the expected heights, so
    // a missing picture fails the comparison instead of dereferencing null.
    int ScrewHeight(int n) {
        const DialogImage* image = Image("screw_" + std::to_string(n));
        return image ? image->dest.h : 0;
    }
};

// Screws 0 to 3 hold the manifold, 6 and 7 carburettor 0, 8 and 9 carburettor 1. Numbers 4 and 5
// are absent because only the six-screw manifold uses them.
TEST_F(Vl2BayPictures, AFittedCarInTheAmigaArt) {
    StartVl2(false);
    Open();
    EXPECT_EQ(ImageNames(BayDialog()),
              (std::vector<std::string>{"bay", "carb_0", "carb_1", "controls", "engine", "filter_0",
                                        "filter_1", "loose_wire", "manifold", "plug", "screw_0", "screw_1",
                                        "screw_2", "screw_3", "screw_6", "screw_7", "screw_8", "screw_9"}));
    EXPECT_EQ(ZoneIds(BayDialog()),
              (std::vector<std::string>{"wire", "screw_0", "screw_1", "screw_2", "screw_3", "screw_6",
                                        "screw_7", "screw_8", "screw_9"}));
    EXPECT_EQ(ButtonTexts(BayDialog()), (std::vector<std::string>{"Tune", "Parts", "Done"}));
    EXPECT_EQ(Image("bay")->layer, 0);
    EXPECT_EQ(Image("screw_0")->layer, 7);
    EXPECT_EQ(Image("screw_8")->layer, 9);
    EXPECT_EQ(Image("carb_1")->layer, 6);
    for (int n : {0, 1, 2, 3, 6, 7, 8, 9})
        EXPECT_EQ(ScrewHeight(n), 2) << n;
    // Parts never reach out of the engine compartment.
    for (const auto& [name, image] : BayDialog()->GetConfig().images) {
        // These two are the surroundings rather than parts, so the compartment's limits do not
        // apply to them.
        if (name == "bay" || name == "controls")
            continue;
        EXPECT_GE(image.dest.y, 13) << name;
        EXPECT_LE(image.dest.y + image.dest.h, 124) << name;
    }
}

TEST_F(Vl2BayPictures, ScrewsStandOutByTheirState) {
    struct Case {
        // Drawn heights in pixels for a screw that is in, half out, and fully out on a placed
        // part. Each step adds the same amount: 2 in the Amiga art, 4 in the DOS art.
        bool dos;
        int in, half, placedOut;
    };
    for (const Case c : {Case{false, 2, 4, 6}, Case{true, 4, 8, 12}}) {
        SCOPED_TRACE(c.dos ? "DOS" : "Amiga");
        StartVl2(c.dos);
        Open();
        // Both carburettors must go first, top one before the lower, since the bay refuses clicks
        // on a manifold that is still covered.
        TurnSlot(3);
        TurnSlot(2);
        const int first = garage->Vl2BayFirstScrew(1);
        // Each click moves a screw one step, so one click leaves it halfway and two take it out.
        Screw(first);        // half out
        Screw(first + 1, 2); // out
        EXPECT_EQ(ScrewHeight(first), c.half);
        // Out of a loosening part: not drawn, still clickable.
        EXPECT_EQ(Image("screw_" + std::to_string(first + 1)), nullptr);
        const auto zones = ZoneIds(BayDialog());
        EXPECT_NE(std::find(zones.begin(), zones.end(), "screw_" + std::to_string(first + 1)), zones.end());
        // The DOS manifold has only two screws, 1 and 2. There first + 2 is 3, which belongs to
        // the carburettor already taken off, so no third screw is left to measure.
        if (!c.dos) {
            EXPECT_EQ(ScrewHeight(first + 2), c.in);
        }
        // The manifold lands in the spares when it comes off, which is why row 0 can be placed
        // again next.
        TurnSlot(1);
        // A placed manifold shows every screw at its full height.
        garage->FitVl2Spare(1, 0);
        harness->Step();
        for (int n = first; n < first + garage->Vl2BayScrewCount(1); ++n)
            EXPECT_EQ(ScrewHeight(n), c.placedOut) << n;
        // On a placed part the screws start out, so this click turns one inwards: 12 to 8 in DOS,
        // 6 to 4 on the Amiga.
        Screw(first);
        EXPECT_EQ(ScrewHeight(first), c.half);
        if (c.dos) {
            const DialogImage* bolt = Image("screw_" + std::to_string(first));
            // Source and drawn height are both 8, so a half-out bolt shows part of its picture at
            // natural height instead of a squeezed whole.
            EXPECT_EQ(bolt->source.h, 8);
            EXPECT_EQ(bolt->dest.w, 8);
        }
    }
}

// Empty slots get part zones, top slot first; a carburettor place the manifold lacks gets none.
TEST_F(Vl2BayPictures, PartZonesOfEmptySlots) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS" : "Amiga");
        StartVl2(dos);
        Open();
        TakeAllOff();
        // There is no part_4, because this car's manifold has places for two carburettors, in
        // slots 2 and 3.
        EXPECT_EQ(ZoneIds(BayDialog()), (std::vector<std::string>{"part_3", "part_2", "part_1", "part_0"}));
        for (const Zone& zone : BayDialog()->GetConfig().zones)
            EXPECT_GT(zone.GetRect().w, 0) << zone.GetId();
        EXPECT_TRUE(ImageNames(BayDialog()) == (dos ? std::vector<std::string>{"backdrop", "toolbar"}
                                                    : std::vector<std::string>{"bay", "controls"}));
    }
    // The six-screw manifold takes no carburettors.
    StartVl2(false, 4, 8);
    Open();
    TakeAllOff();
    // The manifold is off by now, yet the zones still follow the kind the car came with.
    EXPECT_EQ(ZoneIds(BayDialog()), (std::vector<std::string>{"part_1", "part_0"}));
}

// Screw 0 is the engine's bolt, 1 and 2 hold the manifold, and 3 and 4 one carburettor each.
// Unlike the Amiga bay, the wire's zone comes last.
TEST_F(Vl2BayPictures, TheDosBayWithItsPlugAndBolts) {
    StartVl2(true);
    Open();
    EXPECT_EQ(ImageNames(BayDialog()),
              (std::vector<std::string>{"backdrop", "carb_0", "carb_1", "engine", "manifold", "plug",
                                        "screw_0", "screw_1", "screw_2", "screw_3", "screw_4", "toolbar"}));
    EXPECT_EQ(ZoneIds(BayDialog()),
              (std::vector<std::string>{"screw_0", "screw_1", "screw_2", "screw_3", "screw_4", "wire"}));
    // Copied by value, because the clicks that follow can replace the dialog that owns the zone.
    const SDL_Rect wireOn = BayDialog()->FindZone("wire")->GetRect();
    // The wire cannot be clicked off until the manifold and everything above it are gone. Bolt 0
    // stays in, so the engine remains and its wire zone can still be found.
    TurnSlot(3);
    TurnSlot(2);
    TurnSlot(1);
    Click("wire");
    const SDL_Rect wireOff = BayDialog()->FindZone("wire")->GetRect();
    EXPECT_EQ(wireOff.x - wireOn.x, 3);
    EXPECT_EQ(wireOff.y - wireOn.y, -2);
    EXPECT_EQ(ButtonTexts(BayDialog()), (std::vector<std::string>{"Tune", "Parts", "Done"}));
}

// A rebuild swaps the new dialog in without hiding the garage's bubbles.
TEST_F(Vl2BayPictures, ARebuildKeepsTheBayMessage) {
    StartVl2(false);
    Open();
    // Kept only to compare addresses; it must not be dereferenced once the bay has been rebuilt.
    Dialog* before = BayDialog();
    // Screw 6 belongs to carburettor 0, which sits under carburettor 1, so the click is refused
    // with a message. Screw 8 is on the top carburettor, so that click is accepted and changes the
    // bay.
    Screw(6);
    ASSERT_TRUE(MessageShown());
    Screw(8);
    EXPECT_NE(BayDialog(), before);
    EXPECT_EQ(garage->GetDialog(), BayDialog());
    EXPECT_TRUE(BayDialog()->IsOpen());
    EXPECT_TRUE(MessageShown());
}

// The drawn bay.
std::string BayPixels(testsupport::SceneHarness& harness, const SDL_Rect& r) {
    // A frame is run first so that the hash covers the bay as it stands after the latest change.
    harness.Step();
    return testsupport::FrameHash(harness, r);
}

// The states build on one another: each golden frame depends on the clicks before it, so
// reordering or dropping a step changes the later checksums too.
TEST_F(Vl2BayPictures, GoldenFramesInEachStateAndTwoPaints) {
    testsupport::GoldenFile golden(QUILL_SOURCE_DIR "/tests/garage/Vl2BayGolden.txt",
                                   "# Game 2's engine bay drawn (FNV-1a of the bay's rectangle).\n");
    for (bool dos : {false, true}) {
        const std::string art = dos ? "dos" : "amiga";
        SCOPED_TRACE(art);
        StartVl2(dos);
        const SDL_Rect r = dos ? SDL_Rect{24, 0, 272, 190} : SDL_Rect{8, 13, 304, 171};
        Open();
        const std::string fitted = BayPixels(*harness, r);
        golden.Check(art + ".fitted", fitted);
        // Adding 3 modulo 8 gives a different colour that stays within 0 to 7; colour 6, for
        // example, becomes 1.
        car().SetColor((car().GetColor() + 3) % 8);
        // This is the top carburettor's first screw, 8 on the Amiga and 4 in DOS, so the click is
        // not refused.
        garage->OnVl2BayClick("screw_" + std::to_string(garage->Vl2BayFirstScrew(3)));
        const std::string repainted = BayPixels(*harness, r);
        EXPECT_NE(repainted, fitted);
        golden.Check(art + ".repainted_loosening", repainted);
        TakeAllOff();
        golden.Check(art + ".empty", BayPixels(*harness, r));
        EXPECT_EQ(BayDialog()->GetConfig().images.count("engine"), 0u);
        const std::string empty = BayPixels(*harness, r);
        garage->FitVl2Spare(0, 0);
        // Fatal on failure, because every later step needs this engine in place.
        ASSERT_EQ(garage->GetVl2Bay().slots[0], kVl2Placed);
        const std::string placed = BayPixels(*harness, r);
        EXPECT_EQ(BayDialog()->GetConfig().images.count("engine"), 1u);
        EXPECT_NE(placed, empty);
        golden.Check(art + ".engine_placed", placed);
        // Parts go back from the bottom up, each screwed in before the next is placed on it.
        TurnSlot(0);
        garage->FitVl2Spare(1, 0);
        TurnSlot(1);
        for (int j = 0; j < 2; ++j) {
            // Row 0 serves both times, since a spare leaves the list once it is screwed onto the
            // car.
            garage->FitVl2Spare(2 + j, 0);
            TurnSlot(2 + j);
        }
        // The same parts in another paint.
        const std::string refitted = BayPixels(*harness, r);
        EXPECT_NE(refitted, fitted);
        golden.Check(art + ".refitted", refitted);
        ClickButton("Tune");
        // The checksum belongs to this exact number of frames after the click, so a changed wait
        // can need a new golden value.
        harness->Step(dos ? 3 : 120);
        golden.Check(art + ".tuning", BayPixels(*harness, r));
    }
    golden.Finish();
}

} // namespace
