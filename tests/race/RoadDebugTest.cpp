/*
 * Checks how a road flag word is turned into text, and how a road view picture is named and saved
 * as PNG. The saving tests write real files in a temporary folder and read them back, so they
 * cover the name search and the pixels together.
 */
#include "race/RoadDebug.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(RoadDebugTest, RoadFlagNames) {
    struct Case {
        uint16_t word;
        const char* text;
    };
    // Each flag's name is followed by a space, while the bare "straight" has none. The narrow bits
    // are named only when one stands alone: 0x0020 gives "narrowL ", but 0x0060 and 0x00E0 give
    // "straight".
    const Case cases[] = {
        {0x0000, "straight"},       {0x0001, "city "},    {0x001F, "city sign side dash dashW "},
        {0x0020, "narrowL "},       {0x0040, "narrowR "}, {0x0080, "narrowB "},
        {0x0060, "straight"},       {0x00E0, "straight"}, {0x0902, "sign spr5 narrowWarn "},
        {0x0600, "curveL curveR "}, {0x1000, "arch "},    {0x1041, "city narrowR arch "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(FormatRoadFlags(c.word), c.text);
    }
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

TEST(RoadDebugTest, SavesUnderTheFirstFreeName) {
    // The segment is padded to three digits but not cut, and a final number of 0 adds no suffix.
    EXPECT_EQ(RoadViewPngName("road", 7, 3, 2, 0), "road_seg007_acc3_var2.png");
    EXPECT_EQ(RoadViewPngName("drag", 1119, 0, 9, 12), "drag_seg1119_acc0_var9_12.png");

    testsupport::TempDir dir;
    // Not created here, so the first save has to make the folder.
    const auto folder = dir.path() / "roadfly";
    SurfacePtr view(SDL_CreateRGBSurfaceWithFormat(0, 320, 120, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_FillRect(view.get(), nullptr, 0xFF336699);
    std::string path;
    ASSERT_TRUE(SaveRoadViewPng(view.get(), folder, "road", 200, 0, 3, path));
    EXPECT_EQ(path, (folder / "road_seg200_acc0_var3.png").string());
    ASSERT_TRUE(SaveRoadViewPng(view.get(), folder, "road", 200, 0, 3, path));
    EXPECT_EQ(path, (folder / "road_seg200_acc0_var3_1.png").string());

    SurfacePtr back(IMG_Load(path.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->w, 320);
    EXPECT_EQ(back->h, 120);
    // The loaded PNG may have another pixel layout; converting it lets the first pixel be compared
    // with the fill value.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(back.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    EXPECT_EQ(static_cast<const Uint32*>(rgba->pixels)[0], 0xFF336699u) << "colours survive the conversion";

    // A failed save must leave the caller's path alone.
    std::string none = "unchanged";
    EXPECT_FALSE(SaveRoadViewPng(nullptr, folder, "road", 200, 0, 3, none));
    EXPECT_EQ(none, "unchanged");
}

TEST(RoadDebugTest, RefusesWhenEveryNameIsTaken) {
    testsupport::TempDir dir;
    const auto folder = dir.path() / "roadfly";
    std::filesystem::create_directories(folder);
    // Takes the plain name (n = 0) and suffixes _1 to _9999.
    for (int n = 0; n < 10000; ++n)
        std::ofstream(folder / RoadViewPngName("drag", 5, 1, 0, n)) << "keep";
    SurfacePtr view(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ABGR8888));
    testsupport::LogCapture log;
    std::string path;
    EXPECT_FALSE(SaveRoadViewPng(view.get(), folder, "drag", 5, 1, 0, path));
    EXPECT_TRUE(log.Contains("SaveRoadViewPng: no free file name in roadfly"));
    std::ifstream last(folder / RoadViewPngName("drag", 5, 1, 0, 9999));
    std::string kept;
    last >> kept;
    EXPECT_EQ(kept, "keep") << "the last name is not overwritten";
}

} // namespace
