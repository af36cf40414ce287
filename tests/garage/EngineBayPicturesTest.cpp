/*
 * Pins the picture numbers chosen for engines and manifolds by kind, fallbacks included: engine
 * types -1 and 50 both give 291, and manifold kind -2 gives 331.
 */
#include "garage/EngineBayPictures.h"

#include <gtest/gtest.h>

#include "game/PartTables.h"

namespace {

TEST(EngineBayPicturesTest, PicturesByEngineClass) {
    // Types 6 to 8 repeat the pictures of 0 to 2.
    const int engines[][2] = {{0, 289}, {1, 290}, {2, 291},  {6, 289},
                              {7, 290}, {8, 291}, {-1, 291}, {50, 291}};
    for (auto [type, picture] : engines) {
        SCOPED_TRACE(type);
        EXPECT_EQ(EnginePictureId(type), picture);
    }
    EXPECT_EQ(ManifoldPictureId(0, 3), 332);
    EXPECT_EQ(ManifoldPictureId(0, 5), 331);
    EXPECT_EQ(ManifoldPictureId(0, 9), 331);
    EXPECT_EQ(ManifoldPictureId(3, 5), 333);
    EXPECT_EQ(ManifoldPictureId(8, 5), 328);
    EXPECT_EQ(ManifoldPictureId(-2, 0), 331);
    EXPECT_EQ(MakeManifoldPart(1, kMakerFord).picture_id, 330);
}

} // namespace
