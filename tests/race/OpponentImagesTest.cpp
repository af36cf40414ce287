// The opponent's pictures: picture numbers by car type, subsampling, rotation and paint tint.
#include "race/OpponentImages.h"

#include "gfx/Bitmap.h"
#include "support/LibraryWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Pixel (x, y) has red x * 10 + y + 1, so every pixel says where it came from.
ColorImage Numbered(int w, int h) {
    // Pixels go in row by row, and red starts at 1, so a 0 in a result means that no source pixel
    // landed there. Red tells pixels apart only while the height is at most 10 and x * 10 + y + 1
    // fits a byte; the largest picture used, 16 x 8, ends at 158.
    ColorImage image;
    image.width = w;
    image.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.pixels.push_back(VlLibColor{static_cast<uint8_t>(x * 10 + y + 1), 0, 0, 255});
    return image;
}

std::vector<int> Reds(const ColorImage& image) {
    std::vector<int> reds;
    for (const VlLibColor& c : image.pixels)
        reds.push_back(c.r);
    return reds;
}

int At(int x, int y) {
    return x * 10 + y + 1;
}

TEST(OpponentImages, CarTypesAndPictures) {
    struct Case {
        int picture, type;
    };
    const Case cases[] = {{179, 3}, {216, 3}, {191, 4}, {256, 4},  {200, 1}, {268, 1}, {206, 0},
                          {264, 0}, {214, 6}, {272, 5}, {201, -1}, {0, -1},  {111, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(CarTypeFromBodyPicture(c.picture), c.type) << c.picture;

    // Type 3 is split: view 0 is picture 96, but views 1 to 12 are 126 to 137, so adding the view
    // to one base would be wrong for it.
    EXPECT_EQ(OpponentPictureNumber(3, 0), 96);
    for (int v = 1; v < 13; ++v)
        EXPECT_EQ(OpponentPictureNumber(3, v), 125 + v);
    EXPECT_EQ(OpponentPictureNumber(0, 0), 83);
    EXPECT_EQ(OpponentPictureNumber(1, 12), 110);
    EXPECT_EQ(OpponentPictureNumber(2, 0), 111);
    EXPECT_EQ(OpponentPictureNumber(6, 12), 176);
    EXPECT_EQ(OpponentPictureNumber(9, 4), 87); // an unknown type draws as type 0

    EXPECT_EQ(Game2BodyBase(0), 375);
    EXPECT_EQ(Game2BodyBase(4), 359);
    EXPECT_EQ(Game2BodyBase(7), 359);
    EXPECT_EQ(Game2BodyMasks(0)[0], 0xdb);
    EXPECT_EQ(Game2BodyMasks(4)[62], 0x09);
    EXPECT_EQ(Game2BodyMasks(2)[21], 0x7d);
}

TEST(OpponentImages, Subsampling) {
    const ColorImage image = Numbered(10, 9);
    const ColorImage same = SubsampleImage(image, 0xFF);
    EXPECT_EQ(same.width, 10);
    EXPECT_EQ(same.height, 9);
    EXPECT_EQ(Reds(same), Reds(image));

    // The mask's top bit stands for column and row 0. 0xAA is 10101010, so the even ones stay:
    // columns 0, 2, 4, 6, 8 of 10 and the same rows of 9, a 5 x 5 picture whose pixel 5 opens the
    // second row.
    const ColorImage half = SubsampleImage(image, 0xAA);
    ASSERT_EQ(half.width, 5);
    ASSERT_EQ(half.height, 5);
    EXPECT_EQ(half.pixels[0].r, At(0, 0));
    EXPECT_EQ(half.pixels[1].r, At(2, 0));
    EXPECT_EQ(half.pixels[4].r, At(8, 0));
    EXPECT_EQ(half.pixels[5].r, At(0, 2));
    EXPECT_EQ(half.pixels[24].r, At(8, 8));

    // 0x01 takes columns and rows 7, 15, ...: one of each here.
    const ColorImage last = SubsampleImage(image, 0x01);
    ASSERT_EQ(last.width, 1);
    ASSERT_EQ(last.height, 1);
    EXPECT_EQ(last.pixels[0].r, At(7, 7));

    // An empty image is the answer when nothing is kept: a mask without bits, a picture without
    // pixels, or one that ends before the mask's first set bit.
    EXPECT_TRUE(SubsampleImage(image, 0x00).Empty());
    EXPECT_TRUE(SubsampleImage(ColorImage{}, 0xFF).Empty());
    EXPECT_TRUE(SubsampleImage(Numbered(3, 3), 0x01).Empty()); // no row 7 to take

    EXPECT_EQ(CountBits(0x00), 0);
    EXPECT_EQ(CountBits(0xAA), 4);
    EXPECT_EQ(CountBits(0xdb), 6);
    EXPECT_EQ(CountBits(0xFF), 8);
}

TEST(OpponentImages, RotationOfAnAsymmetricPicture) {
    const ColorImage image = Numbered(3, 2);
    // Upright: unchanged.
    const ColorImage upright = RotateColorImage(image, 0, 256);
    // The last two arguments are the sine and cosine times 256, so 0 and 256 mean no turn.
    EXPECT_EQ(upright.width, 3);
    EXPECT_EQ(upright.height, 2);
    EXPECT_EQ(Reds(upright), Reds(image));

    // A quarter turn: the right column becomes the top row.
    const ColorImage quarter = RotateColorImage(image, 256, 0);
    ASSERT_EQ(quarter.width, 2);
    ASSERT_EQ(quarter.height, 3);
    // The turn is counterclockwise: source columns 2, 1, 0 become the rows from top to bottom,
    // each read downward.
    EXPECT_EQ(Reds(quarter), (std::vector<int>{At(2, 0), At(2, 1), At(1, 0), At(1, 1), At(0, 0), At(0, 1)}));

    // 45 degrees each way (sine 181 of 256): a 3 x 3 box, uncovered pixels clear.
    const ColorImage plus = RotateColorImage(image, 181, 181);
    ASSERT_EQ(plus.width, 3);
    ASSERT_EQ(plus.height, 3);
    // Zeros are places the turned picture misses. Source pixel (1, 1) fills two places and (2, 0)
    // none, so the exact list also pins the rounding.
    EXPECT_EQ(Reds(plus), (std::vector<int>{0, 0, 0, 0, At(1, 0), At(2, 1), At(0, 0), At(1, 1), At(1, 1)}));
    EXPECT_EQ(plus.pixels[0].a, 0);

    const ColorImage minus = RotateColorImage(image, -181, 181);
    ASSERT_EQ(minus.width, 3);
    ASSERT_EQ(minus.height, 3);
    EXPECT_EQ(Reds(minus),
              (std::vector<int>{0, At(0, 0), 0, At(0, 1), At(1, 1), At(1, 0), 0, At(1, 1), At(2, 1)}));

    EXPECT_TRUE(RotateColorImage(ColorImage{}, 181, 181).Empty());
}

TEST(OpponentImages, PaintTintReplacesTheKeyColours) {
    // Index 1 is the paint key, index 2 game 2's second key, index 3 an ordinary colour.
    const std::vector<uint8_t> indices = {0, 1, 2, 3, 1, 1, 2, 3};
    const auto library = testsupport::BuildBitmapLibrary({testsupport::PictureFromIndices(8, 1, 2, indices)});
    const BitmapLibrary index = ReadBitmapLibrary(library);
    const Palette12 palette = {0x000, 0xF0C, 0xB0A, 0x0F0};

    // Only 0x0F0C is a key here, so index 1 takes the paint 0x810 while index 2 keeps its palette
    // colour. Pixels 0 to 3 hold indices 0 to 3.
    ColorImage game1 = DecodeTintedPicture(library, index, 0, palette, {0x0F0C}, 0x810, 0);
    ASSERT_EQ(game1.width, 8);
    ASSERT_EQ(game1.height, 1);
    EXPECT_EQ(game1.pixels[1], Rgb12ToColor(0x810));
    EXPECT_EQ(game1.pixels[2], Rgb12ToColor(0xB0A));
    EXPECT_EQ(game1.pixels[3], Rgb12ToColor(0x0F0));

    ColorImage game2 = DecodeTintedPicture(library, index, 0, palette, {0x0F0C, 0x0B0A}, 0x810, 1);
    EXPECT_EQ(game2.pixels[1], Rgb12ToColor(0x810));
    EXPECT_EQ(game2.pixels[2], Rgb12ToColor(0x810));
    EXPECT_EQ(game2.pixels[3], Rgb12ToColor(0x0F0));

    EXPECT_TRUE(DecodeTintedPicture(library, index, 1, palette, {}, 0, 0).Empty());
    EXPECT_TRUE(DecodeTintedPicture(library, index, -1, palette, {}, 0, 0).Empty());
    // The index was read from the whole library but only 31 bytes are passed, so the picture's
    // place has to be checked against the bytes really there.
    const std::vector<unsigned char> cut(library.begin(), library.begin() + 31);
    EXPECT_TRUE(DecodeTintedPicture(cut, index, 0, palette, {}, 0, 0).Empty());

    // A black-keyed sprite is clear where the picture is black.
    auto sprite = MakeBlackKeyedSprite(game1);
    ASSERT_NE(sprite, nullptr);
    // game1 is already painted at this point: pixel 0 is palette black and turns clear, pixel 1
    // carries the paint 0x810 and stays opaque.
    const ColorImage back = ColorImageOf(sprite.get());
    EXPECT_EQ(back.pixels[0].a, 0);
    EXPECT_EQ(back.pixels[1].a, 255);
    EXPECT_EQ(MakeSpriteFromColors(ColorImage{}), nullptr);
}

} // namespace

namespace {

TEST(OpponentImages, Game2ViewsShrinkByTheVariantMasks) {
    std::vector<int> asked;
    auto decode = [&](int picture) {
        asked.push_back(picture);
        ColorImage image = Numbered(16, 8);
        // Green records which picture this was, counted from base 375, so the grid can be asked
        // where each one went.
        image.pixels[0].g = static_cast<uint8_t>(picture - 375);
        return image;
    };
    auto anchor = [](int w, int h, int angle, int ax) { return std::pair<int, int>{ax + angle / 15, w - h}; };
    const OpponentViewGrid grid = BuildGame2ViewGrid(0, decode, anchor);
    EXPECT_EQ(asked.size(), 16u);
    EXPECT_EQ(asked.front(), 375);
    // Views 0 and 1 put their picture in the upright frame 3, and the turned frames checked below
    // are empty; view 2 has a picture for frame 0 and view 9 one for frame 6.
    EXPECT_EQ(grid.images[0][3].pixels[0].g, 0);
    EXPECT_EQ(grid.images[1][3].pixels[0].g, 1);
    EXPECT_EQ(grid.images[2][0].pixels[0].g, 2);
    EXPECT_EQ(grid.images[9][6].pixels[0].g, 15);
    EXPECT_TRUE(grid.images[0][0].Empty());
    EXPECT_TRUE(grid.images[1][6].Empty());

    // Mask 0xdb (6 of 8) for view 3 of frame 0; 0x49 (3 of 8) makes view 5, and 0xdd then
    // takes 5 of its 6 columns and 2 of its 3 rows for view 6.
    EXPECT_EQ(grid.images[3][0].width, 12);
    EXPECT_EQ(grid.images[3][0].height, 6);
    // 0x49 is 01001001: columns 1, 4, 7, 9, 12, 15 and rows 1, 4, 7 of the 16 x 8 picture remain.
    EXPECT_EQ(grid.images[5][0].width, 6);
    EXPECT_EQ(grid.images[5][0].height, 3);
    // View 6 shrinks view 5's 6 x 3 result, not the decoded picture. 0xdd is 11011101, which keeps
    // columns 0, 1, 3, 4, 5 and rows 0 and 1.
    EXPECT_EQ(grid.images[6][0].width, 5);
    EXPECT_EQ(grid.images[6][0].height, 2);

    // Anchors: the upright frame's is the centre; derived views scale by the mask's bits.
    EXPECT_EQ(grid.dx[2][3], 8);
    // Frame 0 leans by -45 degrees, and -45 / 15 is the -3.
    EXPECT_EQ(grid.dx[2][0], 8 - 3);
    EXPECT_EQ(grid.dy[2][0], 8);
    EXPECT_EQ(grid.dx[3][0], (8 - 3) * 6 >> 3);
    // View 4 takes entry 1 of the mask table in frame 0, as view 3 takes entry 0.
    EXPECT_EQ(grid.dy[4][0], 8 * CountBits(Game2BodyMasks(0)[1]) >> 3);
    EXPECT_EQ(grid.dx[0][0], 0);
}

TEST(OpponentImages, RotatedViewsFromUprightPictures) {
    std::array<ColorImage, kOpponentViews> upright;
    for (auto& image : upright)
        image = Numbered(3, 2);
    auto sine = [](int angle) {
        return static_cast<int>(std::lround(std::sin(angle * 3.14159265358979 / 180) * 256));
    };
    const OpponentViewGrid grid = BuildRotatedViewGrid(upright, sine, nullptr);
    EXPECT_TRUE(grid.images[1][0].Empty());
    EXPECT_EQ(Reds(grid.images[1][3]), Reds(upright[1]));
    EXPECT_EQ(Reds(grid.images[4][6]), Reds(RotateColorImage(upright[4], 181, 181)));
    EXPECT_EQ(grid.dx[4][3], 1);
}

} // namespace
