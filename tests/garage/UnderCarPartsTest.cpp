// The records of exhausts, mufflers and rear ends, and where the jack stands.
#include "garage/UnderCarParts.h"

#include "data/DosArtMode.h"
#include "game/PartTables.h"

#include <gtest/gtest.h>

namespace {

// A muffler or rear end comes out with vendor kMakerAny whatever maker was asked for, and its
// price is looked up with that vendor too.
TEST(UnderCarParts, AnExhaustKeepsItsMakerAndTheOthersFitAll) {
    struct Case {
        int category;
        int kind;
        int maker;
        int vendor;
    };
    const Case cases[] = {
        {kPartExhaust, 0, kMakerGm, kMakerGm},
        {kPartExhaust, 1, kMakerFord, kMakerFord},
        {kPartExhaust, 1, kMakerChrysler, kMakerChrysler},
        {kPartMuffler, 1, kMakerFord, kMakerAny},
        {kPartMuffler, 0, kMakerGm, kMakerAny},
        {kPartDifferential, 2, kMakerChrysler, kMakerAny},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.category << "/" << c.kind << "/" << c.maker);
        // The part starts with odd values in its fields, so one that MakeUnderCarPart failed to
        // overwrite would show: wear 5000 must become 0, and the name "old" must be cleared.
        Part part(5000, 1, 2, 77, 9);
        part.name = "old";
        MakeUnderCarPart(part, c.category, c.kind, c.maker);
        EXPECT_EQ(part.vendor, c.vendor);
        EXPECT_EQ(part.type, c.kind);
        EXPECT_EQ(part.wear, 0);
        EXPECT_EQ(part.picture_id, 290);
        EXPECT_EQ(part.name, "");
        EXPECT_EQ(part.cost, UnderCarPartPrice(c.category, c.kind, c.vendor));
    }
}

TEST(UnderCarParts, OverlayMovesOnlyForGame2sDosArt) {
    for (auto [mode, x] : {std::pair{kAmigaArt, 138}, {kGame1DosArt, 138}, {kGame2DosArt, 144}}) {
        SetDosArtMode(mode);
        EXPECT_EQ(UnderCarOverlayX(), x);
    }
    // The loop ends on kGame2DosArt, and the mode outlives the test; a later test in the same
    // process would otherwise start with it.
    SetDosArtMode(kAmigaArt);
}

} // namespace
