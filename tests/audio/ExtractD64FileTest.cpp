/*
 * Checks the reader of D64 disk images against disks that DiskBuilder assembles in memory. A
 * lookup walks the directory chain from track 18 sector 1 to a matching entry, then follows the
 * file's own chain, where the first two bytes of a sector link to the next and 254 carry data. The
 * tests cover the sector geometry, good files, and damaged or truncated images, where the result
 * is empty with an error text instead of partial data. The final test checks that D64UsedBytes
 * finds a shorter prefix of an image from which the same names still read the same.
 */
#include "audio/ExtractD64File.h"

#include "support/D64Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::DiskBuilder;
using testsupport::k35TrackSize;
using testsupport::k40TrackSize;
using testsupport::TrackSector;

// Fills n bytes that differ by place as well as by seed. A step of 7 alone would repeat every 256
// bytes; the added i >> 8 shifts each repeat by one, so with seed 3 byte 0 is 3 and byte 256 is 4.
// Misplaced or swapped sectors therefore show up in a comparison.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return v;
}

// Twelve sectors from track 17 over the directory track to tracks 19 and 20.
const std::vector<TrackSector> kSpanningChain = {{17, 0}, {17, 10}, {17, 20}, {19, 0},  {19, 10}, {19, 18},
                                                 {20, 3}, {20, 13}, {20, 1},  {20, 11}, {20, 18}, {20, 7}};

TEST(D64Geometry, SectorOffsetsFollowTheZones) {
    struct Anchor {
        int track, sector;
        int64_t offset;
    };
    // Tracks 1 to 17 have 21 sectors, 18 to 24 have 19, 25 to 30 have 18 and the rest 17. The
    // anchors sit at the zone borders: track 18 starts at 17 x 21 x 256 = 91392, and track 25
    // follows 7 x 19 x 256 bytes later at 125440.
    const Anchor anchors[] = {
        {1, 0, 0},       {1, 20, 20 * 256}, {2, 0, 21 * 256}, {18, 0, 91392},  {18, 1, 91648},
        {25, 0, 125440}, {31, 0, 153088},   {35, 16, 174592}, {36, 0, 174848}, {40, 16, 196352},
    };
    for (const Anchor& a : anchors) {
        SCOPED_TRACE(std::to_string(a.track) + "/" + std::to_string(a.sector));
        EXPECT_EQ(D64SectorOffset(a.track, a.sector), a.offset);
    }
    // Tracks outside 1 to 40 have no sectors, so no sector number passes a check against this
    // count.
    EXPECT_EQ(D64SectorsPerTrack(0), 0);
    EXPECT_EQ(D64SectorsPerTrack(41), 0);
}

TEST(D64Geometry, SectorExistsOnlyOnItsTrackAndInsideTheImage) {
    DiskBuilder disk;
    const std::span<const uint8_t> image(disk.Image());
    struct Case {
        const char* what;
        int track, sector;
        bool exists;
    };
    const Case cases[] = {
        {"first", 1, 0, true},
        {"last of zone 1", 17, 20, true},
        {"sector 21 of a 21-sector track", 1, 21, false},
        {"sector 19 of the directory track", 18, 19, false},
        {"sector 17 of track 35", 35, 17, false},
        {"last of a 35-track image", 35, 16, true},
        {"track 36 of a 35-track image", 36, 0, false},
        {"track 0", 0, 0, false},
        {"track 41", 41, 0, false},
        {"negative sector", 1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = D64Sector(image, c.track, c.sector);
        // An empty span is the only sign of a sector that does not exist, whether the track, the
        // sector or the image size rules it out.
        EXPECT_EQ(!s.empty(), c.exists);
        if (c.exists) {
            EXPECT_EQ(s.size(), 256u);
            // Comparing addresses shows that the span points into the image and is no copy, so it
            // is valid only as long as the image.
            EXPECT_EQ(s.data(), disk.At(c.track, c.sector));
        }
    }
    DiskBuilder forty(k40TrackSize);
    EXPECT_EQ(D64Sector(forty.Image(), 40, 16).size(), 256u);
}

TEST(ExtractD64File, ReadsAFileSpanningSeveralTracks) {
    DiskBuilder disk;
    // Eleven full sectors and 100 bytes in the twelfth, 2894 in all, so the chain uses every
    // sector and ends in a partly filled one.
    const auto data = Pattern(11 * 254 + 100, 3);
    disk.Chain(kSpanningChain, data);
    disk.Entry({18, 1}, 0, 0x82, {17, 0}, "SEQGAR1");
    // Starts filled to show that a successful read clears an old message.
    std::string error = "stale";
    EXPECT_EQ(disk.Extract("seqgar1", &error), data);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(disk.Extract("SEQGAR1").empty()) << "callers pass small letters; the comparison is exact";
}

TEST(ExtractD64File, FindsFilesAnywhereInTheDirectoryChain) {
    DiskBuilder disk(k40TrackSize);
    // 600 bytes take three sectors: 254 + 254 + 92. The chain lies on tracks 38 to 40, which only
    // a 40-track image has.
    const auto song = Pattern(600, 9);
    const auto win = Pattern(254, 1);
    disk.Chain({{38, 5}, {39, 2}, {40, 16}}, song);
    disk.Chain({{3, 3}}, win);
    // The decoy's content differs from the song, so taking one of the look-alikes would return
    // these 20 bytes and fail the comparison.
    disk.Chain({{4, 4}}, Pattern(20, 0x55));
    // The first directory sector holds look-alikes that must be passed over.
    disk.Entry({18, 1}, 0, 0x00, {4, 4}, "SEQBEG");  // deleted
    disk.Entry({18, 1}, 1, 0x81, {4, 4}, "SEQBEG");  // sequential file
    disk.Entry({18, 1}, 2, 0x82, {4, 4}, "SEQBEGX"); // longer name
    // Slot 7 is the last of the eight 32-byte entries in a directory sector, so the search has to
    // cover the whole sector.
    disk.Entry({18, 1}, 7, 0x02, {3, 3}, "wseq.o");  // program without the closed bit
    // The wanted entry is only in the second directory sector, which is reached through this link.
    disk.Link({18, 1}, {18, 4});
    disk.Entry({18, 4}, 0, 0x82, {38, 5}, "SEQBEG");
    disk.At(18, 4)[1] = 0xFF;

    EXPECT_EQ(disk.Extract("seqbeg"), song);
    EXPECT_EQ(disk.Extract("wseq.o"), win);
}

TEST(ExtractD64File, LastSectorLengthComesFromItsSecondByte) {
    struct Case {
        const char* what;
        uint8_t lastPosition;
        size_t bytes;
    };
    // The second byte of the last sector is the position of its last used byte, counted from 0
    // with the two link bytes included, so the data length is position - 1: 0xFF gives 254 and 2
    // gives 1. Position 0 must give 0 as well and not wrap around to a huge length.
    const Case cases[] = {
        {"full sector", 0xFF, 254},
        {"one byte", 2, 1},
        {"position 1 adds nothing", 1, 0},
        {"position 0 adds nothing", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskBuilder disk;
        // Both sectors are written full and only the length byte is changed afterwards, so the
        // bytes behind the stated end are real data that must not be returned.
        disk.Chain({{5, 0}, {5, 1}}, Pattern(254 + 254, 4));
        disk.At(5, 1)[1] = c.lastPosition;
        disk.Entry({18, 1}, 0, 0x82, {5, 0}, "SONG");
        const auto got = disk.Extract("song");
        ASSERT_EQ(got.size(), 254 + c.bytes);
        const auto written = Pattern(508, 4);
        EXPECT_EQ(got, std::vector<uint8_t>(written.begin(), written.begin() + 254 + c.bytes));
    }
}

TEST(ExtractD64File, BrokenChainsEndTheFileWithAnError) {
    struct Case {
        const char* what;
        size_t imageSize;
        // The cases are lambdas without captures, which convert to this plain function pointer;
        // one that captures would not compile here.
        void (*breakIt)(DiskBuilder&);
        const char* error;
    };
    const Case cases[] = {
        {"missing file", k35TrackSize,
         [](DiskBuilder& d) {
             d.Entry({18, 1}, 3, 0x82, {17, 0}, "OTHER");
         },
         "\"seqgar1\": not found on the disk"},
        // Track 17 sector 21 would be read from track 18 sector 0 if the sector were not
        // checked against its track.
        {"sector not on its track", k35TrackSize,
         [](DiskBuilder& d) {
             d.Link({19, 0}, {17, 21});
         },
         "\"seqgar1\": chain broken by a link to sector 21 of track 17, which has only 21 sectors"},
        {"sector 19 of the directory track", k35TrackSize,
         [](DiskBuilder& d) {
             // Unchecked, sector 19 of track 18 would be read from track 19 sector 0, a sector of
             // this very file, and the mistake would look like plausible data.
             d.Link({17, 10}, {18, 19});
         },
         "\"seqgar1\": chain broken by a link to sector 19 of track 18, which has only 19 sectors"},
        {"track 41", k35TrackSize,
         [](DiskBuilder& d) {
             d.Link({20, 3}, {41, 0});
         },
         "\"seqgar1\": chain broken by a link to track 41 (sector 0), which no disk has"},
        {"track 36 of a 35-track image", k35TrackSize,
         [](DiskBuilder& d) {
             // Track 36 exists on a 40-track disk, so the geometry allows it. Its offset, 174848,
             // is exactly the size of this image, and only the size check can refuse it.
             d.Link({20, 3}, {36, 0});
         },
         "\"seqgar1\": chain broken by a link to track 36 sector 0, past the end of the 174848-byte image"},
        {"chain loops onto itself", k35TrackSize,
         [](DiskBuilder& d) {
             d.Link({20, 7}, {20, 7});
         },
         "\"seqgar1\": chain loops back to track 20 sector 7"},
        {"chain loops back to an earlier sector", k35TrackSize,
         [](DiskBuilder& d) {
             // Goes back to the second sector of the chain from the tenth; comparing a link with
             // the current sector alone would miss this and never finish.
             d.Link({20, 11}, {17, 10});
         },
         "\"seqgar1\": chain loops back to track 17 sector 10"},
        {"directory links to itself", k35TrackSize,
         [](DiskBuilder& d) {
             // Slot 3 held the wanted entry, so overwriting it hides the file and forces the
             // search to follow the directory's link. A link back to the same sector must end the
             // search, not repeat it.
             d.Entry({18, 1}, 3, 0x82, {17, 0}, "OTHER");
             d.Link({18, 1}, {18, 1});
         },
         "\"seqgar1\": not found on the disk"},
        {"directory links off its track", k35TrackSize,
         [](DiskBuilder& d) {
             d.Entry({18, 1}, 3, 0x82, {17, 0}, "OTHER");
             d.Link({18, 1}, {18, 19});
         },
         "\"seqgar1\": not found on the disk"},
    };
    const auto data = Pattern(11 * 254 + 100, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskBuilder disk(c.imageSize);
        disk.Chain(kSpanningChain, data);
        disk.Entry({18, 1}, 3, 0x82, {17, 0}, "SEQGAR1");
        // What an accidental read of track 18 sector 0 would append.
        std::fill(disk.At(18, 0), disk.At(18, 0) + 256, 0xEE);
        // The damage comes last, on top of a complete and readable disk, so each case differs from
        // a good one only by its own change.
        c.breakIt(disk);
        std::string error;
        // Sectors read before the break are dropped: a caller gets the whole file or nothing.
        EXPECT_TRUE(disk.Extract("seqgar1", &error).empty());
        EXPECT_EQ(error, c.error);
    }
}

TEST(ExtractD64File, OnlyTheFirstEntryOfANameCounts) {
    DiskBuilder disk;
    disk.Chain({{6, 0}}, Pattern(100, 1));
    // The search stops at the first matching name even though its chain cannot be followed; the
    // readable second entry is no fallback.
    disk.Entry({18, 1}, 0, 0x82, {41, 0}, "SONG"); // unreadable
    disk.Entry({18, 1}, 1, 0x82, {6, 0}, "SONG");
    EXPECT_TRUE(disk.Extract("song").empty());
}

TEST(ExtractD64File, TruncatedImagesGiveTheWholeFileOrNothing) {
    DiskBuilder full;
    const auto data = Pattern(11 * 254 + 100, 3);
    full.Chain(kSpanningChain, data);
    full.Entry({18, 1}, 0, 0x82, {17, 0}, "SEQGAR1");
    // Ends of the sectors the reader needs: the last file sector is track 20 sector 18.
    const size_t lastNeeded = static_cast<size_t>(D64SectorOffset(20, 18)) + 256;
    // 91648 is where the first directory sector starts. The sizes end just before it, one byte
    // short of its end and exactly at its end, then one byte before and exactly at the end of the
    // last file sector, 105984.
    for (size_t size : {size_t{0}, size_t{1}, size_t{91647}, size_t{91648 + 255}, size_t{91648 + 256},
                        lastNeeded - 1, lastNeeded, k35TrackSize - 1}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> cut(full.Image().begin(), full.Image().begin() + size);
        std::string error;
        const auto got = ExtractD64File(cut.data(), cut.size(), "seqgar1", &error);
        if (size >= lastNeeded) {
            EXPECT_EQ(got, data);
        } else {
            EXPECT_TRUE(got.empty());
            EXPECT_NE(error, "");
        }
    }
    // A null image is accepted with size 0, and the error argument may be left out.
    EXPECT_TRUE(ExtractD64File(nullptr, 0, "seqgar1").empty());
}

TEST(ExtractD64File, BytesAfterTheLastSectorAreIgnored) {
    // 683 is one byte for each sector of 35 tracks: 357 + 133 + 108 + 85. The size is then no
    // multiple of 256, which must not matter.
    DiskBuilder disk(k35TrackSize + 683); // an image with the drive's error bytes appended
    const auto data = Pattern(300, 8);
    // The file starts in the last sector of the image and ends in the first, so both edges of the
    // sector area are read.
    disk.Chain({{35, 16}, {1, 0}}, data);
    disk.Entry({18, 1}, 0, 0x82, {35, 16}, "A");
    EXPECT_EQ(disk.Extract("a"), data);
}

} // namespace

namespace {

TEST(D64UsedBytes, KeepsTheSectorsItsFilesAreReadFrom) {
    const auto data = Pattern(11 * 254 + 100, 3);
    const auto win = Pattern(254, 1);
    // The last name is on none of these disks. Its failure has to survive the cut unchanged too.
    const char* const names[] = {"seqgar1", "wseq.o", "seqbeg"};
    const size_t lastNeeded = static_cast<size_t>(D64SectorOffset(20, 18)) + 256;
    struct Case {
        const char* what;
        size_t imageSize;
        void (*change)(DiskBuilder&);
        size_t used; // 0: the whole image
    };
    // The expected size is the end of the furthest sector that gets read, in the directory or in a
    // file. With the link from 17/10 broken, that is the directory sector, ending at 91904; with
    // the loop from 20/11, the sectors up to there reach no further than 20/13.
    const Case cases[] = {
        {"padded far past its tracks", 4 << 20, [](DiskBuilder&) {}, lastNeeded},
        {"a 35-track image", k35TrackSize, [](DiskBuilder&) {}, lastNeeded},
        {"padded, a chain linking off every disk", 4 << 20,
         [](DiskBuilder& d) {
             d.Link({17, 10}, {41, 0});
         },
         static_cast<size_t>(D64SectorOffset(18, 1)) + 256},
        {"padded, a chain looping", 4 << 20,
         [](DiskBuilder& d) {
             d.Link({20, 11}, {17, 10});
         },
         static_cast<size_t>(D64SectorOffset(20, 13)) + 256},
        // Its reason names the image's size: the image stays whole.
        {"a link past the end of a 35-track image", k35TrackSize,
         [](DiskBuilder& d) {
             d.Link({20, 3}, {36, 0});
         },
         0},
        {"the image ending before its last sector", lastNeeded - 1, [](DiskBuilder&) {}, 0},
        {"the image ending within the directory", static_cast<size_t>(D64SectorOffset(18, 1)) + 100,
         [](DiskBuilder&) {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Even the short images are built with all 35 tracks, so that the chains have room, and
        // are cut to size afterwards.
        DiskBuilder disk(std::max(c.imageSize, k35TrackSize));
        disk.Chain(kSpanningChain, data);
        disk.Chain({{3, 3}}, win);
        disk.Entry({18, 1}, 0, 0x82, {17, 0}, "SEQGAR1");
        disk.Entry({18, 1}, 1, 0x82, {3, 3}, "WSEQ.O");
        c.change(disk);
        const std::vector<uint8_t> image(disk.Image().begin(),
                                         disk.Image().begin() + static_cast<std::ptrdiff_t>(c.imageSize));
        const uint64_t used = D64UsedBytes(image.data(), image.size(), names);
        EXPECT_EQ(used, c.used ? c.used : image.size());
        const std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(used));
        for (const char* name : names) {
            SCOPED_TRACE(name);
            std::string wholeWhy, cutWhy;
            // This is the promise of D64UsedBytes: data and error text are the same from the cut
            // image as from the whole one, for failing names as well.
            EXPECT_EQ(ExtractD64File(cut.data(), cut.size(), name, &cutWhy),
                      ExtractD64File(image.data(), image.size(), name, &wholeWhy));
            EXPECT_EQ(cutWhy, wholeWhy);
        }
    }
    EXPECT_EQ(D64UsedBytes(nullptr, 0, names), 0u);
}

} // namespace
