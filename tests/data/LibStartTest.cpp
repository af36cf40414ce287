// What the start makes of a libstart.p whose records the scenes cannot take, beyond what a
// damaged copy of the generated file shows (DiskOneFilesTest).
#include "data/LibStart.h"

#include "support/IntroWriter.h"
#include "support/LibraryWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace testsupport;

// The file with record n's offset set to `offset`.
std::vector<unsigned char> WithOffset(std::vector<unsigned char> bytes, int n, std::uint32_t offset) {
    // Two bytes come before the records, a record takes 28 bytes, and its offset field starts at
    // byte 22 of it. For record 2 that is 2 + 56 + 22, so bytes 80 to 83 are overwritten.
    const std::size_t at = 2 + 28 * static_cast<std::size_t>(n) + 22;
    // The offset is stored high byte first: 0x80000000 becomes 80 00 00 00. A record beyond the
    // end of the bytes throws instead of writing outside them.
    for (int i = 0; i < 4; ++i)
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<unsigned char>(offset >> (24 - 8 * i));
    return bytes;
}

// Where record n's packed bytes start and end, counted from the start of the file.
std::pair<std::size_t, std::size_t> DataOf(const std::vector<unsigned char>& bytes, int n) {
    const BitmapLibrary library = ReadBitmapLibrary(bytes);
    const BitmapEntry_t& e = library.entries.at(static_cast<std::size_t>(n));
    // A record's offset counts from the start of the data area, not of the file, so the area's
    // start is added. The end returned is one past the last packed byte.
    const std::size_t start = static_cast<std::size_t>(DataAreaStart(library.count)) + e.offset;
    return {start, start + e.sizePacked};
}

// A file the start checks, and the reason and losses it must tell.
struct Case {
    const char* name;
    bool game2;
    std::vector<unsigned char> bytes;
    // Empty when the file has no fault to tell.
    std::string reason;
    // Compared in order: what the intro loses comes before the ending.
    std::vector<std::string> losses;
};

// Taking the array by reference keeps its length, so a test can add rows without passing a count.
template <std::size_t N> void ExpectToldAsWritten(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LibStartLoss loss = CheckLibStart(c.bytes, c.game2);
        EXPECT_EQ(loss.reason, c.reason);
        EXPECT_EQ(loss.losses, c.losses);
    }
}

// A record pointing past the end of a whole file is told as such, not as a cut with the size the
// record makes up; a file cut short, whose pictures after the cut then start past its end too,
// keeps its cut line with what its pictures need.
TEST(LibStart, AnOffsetPastTheEndIsNotACut) {
    const std::vector<unsigned char> game1 = MakeLibStart(1);
    const std::vector<unsigned char> game2 = MakeLibStart(2);
    const std::string size1 = std::to_string(game1.size());
    const std::string size2 = std::to_string(game2.size());
    const auto [start3, end3] = DataOf(game1, 3);
    // Record 5 is the last of the six pictures game 1's intro takes, so its end is the size a cut
    // file is told to need.
    const std::size_t end5 = DataOf(game1, 5).second;
    // Subtracted below to turn a place in the file into a record's offset. If the area started at
    // 170 in a file of 1000 bytes, an offset of 831 would point at 1001, one past the end.
    const std::uint64_t dataArea1 = DataAreaStart(ReadBitmapLibrary(game1).count);
    // Ends just before picture 3's first byte, so pictures 0 to 2 are whole and 3 to 5 are lost.
    const std::vector<unsigned char> atEdge(game1.begin(),
                                            game1.begin() + static_cast<std::ptrdiff_t>(start3));
    // Lacks only the last byte of picture 3, which costs the same three pictures as losing all of
    // it.
    const std::vector<unsigned char> inside(game1.begin(),
                                            game1.begin() + static_cast<std::ptrdiff_t>(end3 - 1));
    // The first rows change offsets and leave the length alone, the later ones shorten the file.
    // Pictures 32 and 35 of game 2 serve both intro and ending, so bad offsets there cost two
    // intro pictures and the ending as well. Losing the file's last byte costs one intro picture
    // and leaves the ending.
    const Case cases[] = {
        {"an intro picture's offset near 2 GiB",
         false,
         WithOffset(game1, 2, 0x80000000u),
         "it is damaged (a picture record's offset lies past the end of its " + size1 + " bytes)",
         {"1 of its 6 intro pictures"}},
        {"an offset one byte past the end",
         false,
         WithOffset(game1, 2, static_cast<std::uint32_t>(game1.size() + 1 - dataArea1)),
         "it is damaged (a picture record's offset lies past the end of its " + size1 + " bytes)",
         {"1 of its 6 intro pictures"}},
        {"two ending pictures' offsets past the end",
         true,
         WithOffset(WithOffset(game2, 32, 0x80000000u), 35, 0xFFFFFFF0u),
         "it is damaged (2 picture records' offsets lie past the end of its " + size2 + " bytes)",
         {"2 of its 66 intro pictures", "ending"}},
        {"cut where a picture starts",
         false,
         atEdge,
         "it is cut short (" + std::to_string(start3) + " bytes, " + std::to_string(end5) + " needed)",
         {"3 of its 6 intro pictures"}},
        {"cut inside a picture",
         false,
         inside,
         "it is cut short (" + std::to_string(end3 - 1) + " bytes, " + std::to_string(end5) + " needed)",
         {"3 of its 6 intro pictures"}},
        {"game 2's file cut by one byte",
         true,
         std::vector<unsigned char>(game2.begin(), game2.end() - 1),
         "it is cut short (" + std::to_string(game2.size() - 1) + " bytes, " + size2 + " needed)",
         {"1 of its 66 intro pictures"}},
    };
    ExpectToldAsWritten(cases);
}

TEST(LibStart, EachFaultOfThePicturesTakenIsToldWithWhatItCosts) {
    // A claim is too large if one of its three numbers is: 8 x 8 x 9 fails on the last alone. A
    // file with no readable records loses the intro pictures as a whole, told without a count.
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
         {"1 of its 66 intro pictures", "ending"}},
        {"real sizes past what the pictures may take together",
         true,
         ClaimPictureSizes(MakeLibStart(2),
                           [] {
                               std::map<int, std::array<int, 3>> claims;
                               // Twenty pictures claim 1024 x 1024, or 1048576 pixels, each within
                               // the limit for a single picture. Sixteen of them would fill the
                               // 16777216 allowed, but the other 46 pictures take a share, so
                               // fifteen fit and five are lost. The depth of 5 does not count
                               // towards the sum.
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
         {"ending"}},
        {"an empty file", true, {}, "it is empty", {"intro pictures", "ending"}},
        {"a file too short for its count",
         false,
         {0x00},
         "it is damaged (its picture records run past its end)",
         {"intro pictures"}},
    };
    ExpectToldAsWritten(cases);
}

} // namespace
