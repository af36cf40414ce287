// What the start makes of a libstart.p whose records the scenes cannot take, beyond what a
// damaged copy of the generated file shows (DiskOneFilesTest).
#include "data/LibStart.h"

#include "support/IntroWriter.h"
#include "support/LibraryWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

TEST(LibStart, EachFaultOfThePicturesTakenIsToldWithWhatItCosts) {
    struct Case {
        const char* name;
        bool game2;
        std::vector<unsigned char> bytes;
        std::string reason;
        std::vector<std::string> losses;
    };
    const Case cases[] = {
        {"game 1's file", false, MakeLibStart(1), "", {}},
        {"game 2's file", true, MakeLibStart(2), "", {}},
        {"four pictures where the intro takes six",
         false,
         BuildBitmapLibrary(TypicalLibraryPictures(4)),
         "it is damaged (it holds 4 pictures)",
         {"2 of its 6 intro pictures"}},
        {"a picture claiming more than any real one",
         false,
         ClaimPictureSizes(MakeLibStart(1), {{2, {4096, 4096, 8}}}),
         "it is damaged (a picture record claims more than 1024 x 1024 x 8)",
         {"1 of its 6 intro pictures"}},
        {"two pictures claiming more than any real one",
         false,
         ClaimPictureSizes(MakeLibStart(1), {{2, {4096, 4096, 8}}, {4, {8, 8, 9}}}),
         "it is damaged (2 picture records claim more than 1024 x 1024 x 8)",
         {"2 of its 6 intro pictures"}},
        {"an ending picture, which the intro takes too, claiming more than any real one",
         true,
         ClaimPictureSizes(MakeLibStart(2), {{34, {4096, 4096, 8}}}),
         "it is damaged (a picture record claims more than 1024 x 1024 x 8)",
         {"1 of its 66 intro pictures", "ending pictures"}},
        {"real sizes past what the pictures may take together",
         true,
         ClaimPictureSizes(MakeLibStart(2),
                           [] {
                               std::map<int, std::array<int, 3>> claims;
                               for (int n = 46; n < 66; ++n)
                                   claims[n] = {1024, 1024, 5};
                               return claims;
                           }()),
         "it is damaged (its pictures would take more than 16777216 pixels)",
         {"5 of its 66 intro pictures"}},
        {"too few pictures for the ending",
         true,
         BuildBitmapLibrary(TypicalLibraryPictures(30)),
         "it is damaged (it holds 30 pictures)",
         {"ending pictures"}},
        {"an empty file", true, {}, "it is empty", {"intro pictures", "ending pictures"}},
        {"a file too short for its count",
         false,
         {0x00},
         "it is damaged (its picture records run past its end)",
         {"intro pictures"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LibStartLoss loss = CheckLibStart(c.bytes, c.game2);
        EXPECT_EQ(loss.reason, c.reason);
        EXPECT_EQ(loss.losses, c.losses);
    }
}

} // namespace
