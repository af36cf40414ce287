// The readers of the PC-speaker songs and loops in both games' unpacked DOS executables.
#include "audio/PcSpeakerData.h"
#include "audio/AudioManager.h"
#include "audio/PcSpeakerVl2.h"
#include "data/AudioSink.h"
#include "support/FakeSoundPlayers.h"
#include "support/LogCapture.h"
#include "support/MemoryLimit.h"
#include "support/PcSpeakerExeWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace testsupport;

namespace {

constexpr std::size_t kHeader = 512; // PlainExe's header: 28 bytes rounded up to a page
// The support header's offsets count from the load image, so positions in a file add the 512-byte
// header once. Tests that edit a bare image use the same constants without kHeader.
constexpr std::size_t kBlock = kHeader + kVl1SongBlockAt;
// Start of game 2's data segment in the file; the kVl2 offsets for checks, records, offset rows,
// repeat table and tracks are all added to it.
constexpr std::size_t kB = kHeader + kVl2DataSegmentAt;

// The size check is an ASSERT because the loop indexes `want` by the positions of `got`. The
// tooLong flag is not compared, so a test that cares about it has to check it separately.
void ExpectLoopsEqual(const std::vector<pcspk::LoopSong>& got, const std::vector<pcspk::LoopSong>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("loop " + std::to_string(i));
        EXPECT_EQ(got[i].notes, want[i].notes);
        EXPECT_EQ(got[i].vibrato, want[i].vibrato);
        EXPECT_EQ(got[i].offsets, want[i].offsets);
        EXPECT_EQ(got[i].depth, want[i].depth);
        EXPECT_EQ(got[i].offsetCount, want[i].offsetCount);
        EXPECT_EQ(got[i].coarseStep, want[i].coarseStep);
    }
}

// Refused data must still give six loops, so a list of any other length fails. Only notes and
// vibrato are looked at: a loop dropped for its length also counts as empty here, since its notes
// are empty too.
bool AllEmpty(const std::vector<pcspk::LoopSong>& loops) {
    if (loops.size() != 6)
        return false;
    for (const auto& loop : loops)
        if (!loop.notes.empty() || loop.vibrato)
            return false;
    return true;
}

// Put into an output before a call that should fail. Game 1's readers must leave it as it is,
// while game 2's song reader must clear it, so an output that started empty could not tell the two
// apart.
const std::vector<Song> kSentinel = {{{7, 7}}};

// The file cut to `size` bytes, in a buffer of exactly that size.
std::vector<unsigned char> Cut(const std::vector<unsigned char>& file, std::size_t size) {
    // `size` must not exceed the file's size, since the range is not clamped. With no spare bytes
    // behind the data, a memory checker can catch a read one byte past the cut.
    return std::vector<unsigned char>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
}

// Game 2's image with these tracks laid out from the track area, without a repeat-table end.
std::vector<unsigned char> Vl2WithRawTracks(const std::vector<std::pair<Song, int>>& tracks) {
    // Starts from a complete generated image, so the checks and the loops stay valid and only
    // tracks and repeat words change. Tracks of 2, 1 and 2 notes take 8 + 4 + 4 + 4 + 8 bytes,
    // then 4 for the closing pair: 32 in all.
    std::vector<unsigned char> file = MakePcSpeakerExe(2);
    std::size_t at = kB + kVl2TracksAt;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (t > 0) {
            // A zero duration closes a track. The divisor of 1 marks a mere separator, as opposed
            // to the pair of two zeros that closes the whole area below.
            PutWord16(file, at, 0);
            PutWord16(file, at + 2, 1);
            at += 4;
        }
        for (const VlNote& n : tracks[t].first) {
            PutWord16(file, at, n.duration);
            PutWord16(file, at + 2, n.divisor);
            at += 4;
        }
        // One 16-bit word per track, in track order: track 2's count lies 4 bytes into the table.
        // Words past the last given track are not written here.
        PutWord16(file, kB + kVl2RepeatTableAt + 2 * t, tracks[t].second);
    }
    PutWord16(file, at, 0);
    PutWord16(file, at + 2, 0);
    return file;
}

} // namespace

// Takes the same path as a load: segments from the file first, then songs assembled from those
// segments, with the loops read independently of both.
TEST(PcSpeakerVl1Reader, ReadsTheGeneratedSegmentsLoopsAndSongs) {
    const std::vector<unsigned char> file = MakePcSpeakerExe(1);
    std::vector<Song> segments;
    ASSERT_TRUE(pcspk::ReadVl1SongSegments(file.data(), file.size(), segments));
    EXPECT_EQ(segments, GeneratedVl1Segments());
    ExpectLoopsEqual(pcspk::ReadVl1Loops(file.data(), file.size()), GeneratedVl1Loops());
    // The sentinel must be gone afterwards, which shows that assembling replaces the old list
    // instead of appending to it.
    std::vector<Song> songs = kSentinel;
    ASSERT_TRUE(pcspk::AssembleVl1Songs(segments, songs));
    EXPECT_EQ(songs, GeneratedVl1Songs());
    ASSERT_EQ(songs.size(), 5u);
    // Song 1 is segment 0 three times, then segment 1 twice.
    EXPECT_EQ(songs[0].size(), 3 * segments[0].size() + 2 * segments[1].size());
}

// Each case spoils one thing in an otherwise valid file, so a case that is accepted points at the
// one check that no longer works.
TEST(PcSpeakerVl1Reader, EachBrokenCheckLeavesTheSegmentsUntouched) {
    const std::vector<unsigned char> good = MakePcSpeakerExe(1);
    struct Case {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> spoil;
    };
    // The word at offset 8 is the header size in 16-byte paragraphs, rounded up here to reach the
    // end: a 1000-byte file gets 63, or 1008 bytes. The timer check covers twelve bytes, so its
    // first and last are spoilt and the cut leaves eleven. Note pairs start 4 bytes into the
    // block, which puts the third divisor's high byte at 4 + 2 * 4 + 3 = 15.
    const Case cases[] = {
        {"no M", [](auto& f) { f[0] = 'N'; }},
        {"no Z", [](auto& f) { f[1] = 'Y'; }},
        {"header past the end", [](auto& f) { PutWord16(f, 8, static_cast<int>((f.size() + 15) / 16)); }},
        {"timer byte 0", [](auto& f) { f[kHeader + kVl1TimerSetupAt] ^= 1; }},
        {"timer byte 11", [](auto& f) { f[kHeader + kVl1TimerSetupAt + 11] ^= 0x80; }},
        {"first duration", [](auto& f) { f[kBlock + 4] = 6; }},
        {"third divisor", [](auto& f) { f[kBlock + 15] ^= 1; }},
        {"block cut by a byte", [](auto& f) { f.resize(kBlock + kVl1SongBlockSize - 1); }},
        {"timer cut by a byte", [](auto& f) { f.resize(kHeader + kVl1TimerSetupAt + 11); }},
        {"31 bytes", [](auto& f) { f.resize(31); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, since some spoilers shrink the file and the damage must not
        // add up.
        std::vector<unsigned char> file = good;
        c.spoil(file);
        std::vector<Song> segments = kSentinel;
        EXPECT_FALSE(pcspk::ReadVl1SongSegments(file.data(), file.size(), segments));
        EXPECT_EQ(segments, kSentinel);
    }
    // A null buffer of size zero has to be refused by its size, before a byte is looked at.
    std::vector<Song> segments;
    EXPECT_FALSE(pcspk::ReadVl1SongSegments(nullptr, 0, segments));
}

// Reading segments and assembling songs have separate rules. The reader accepts all three blocks
// here, while assembling refuses 17 segments and accepts 18 or 19.
TEST(PcSpeakerVl1Reader, SegmentEdges) {
    const std::vector<unsigned char> good = MakePcSpeakerExe(1);
    struct Case {
        const char* name;
        std::vector<Song> segments;
        std::function<void(std::vector<unsigned char>&)> spoil;
        std::size_t count;
        bool songs;
    };
    // The generated block has 18 segments, so dropping the last gives one fewer than the songs
    // need.
    std::vector<Song> seventeen = GeneratedVl1Segments();
    seventeen.pop_back();
    const Case cases[] = {
        {"17 segments", seventeen, {}, 17, false},
        // The generated block already closes each segment and ends in zero pairs; two zero
        // pairs in a row inside it give no empty segment.
        {"two zero pairs", GeneratedVl1Segments(),
         [](auto& f) {
             // Move segment 1 one pair further, leaving two zero pairs after segment 0.
             const std::size_t at = kBlock + 4 + 4 * (GeneratedVl1Segments()[0].size() + 1);
             // Source and target of the move overlap, so the tail is copied out first. It stops 4
             // bytes before the block's end, because after moving one pair further it must end
             // exactly there; the pair that drops out is one of the closing zero pairs. The start
             // skips the 4 leading bytes, segment 0's notes and its own zero pair: 5 notes would
             // give kBlock + 28.
             std::vector<unsigned char> rest(f.begin() + static_cast<std::ptrdiff_t>(at),
                                             f.begin() +
                                                 static_cast<std::ptrdiff_t>(kBlock + kVl1SongBlockSize - 4));
             PutWord16(f, at, 0);
             PutWord16(f, at + 2, 0);
             std::copy(rest.begin(), rest.end(), f.begin() + static_cast<std::ptrdiff_t>(at + 4));
         },
         18, true},
        {"segment open at the block's end", GeneratedVl1Segments(),
         [](auto& f) {
             // Fills the block's last two pairs, leaving no zero pair after them. The reader must
             // close this segment at the block's end instead of dropping it or reading on, which
             // makes it number 19.
             for (std::size_t p = kBlock + kVl1SongBlockSize - 8; p < kBlock + kVl1SongBlockSize; p += 4) {
                 PutWord16(f, p, 3);
                 PutWord16(f, p + 2, 999);
             }
         },
         19, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The segments are written into the bare image, and PlainExe puts a new header before it.
        // The spoilers run after that, as their offsets count from the start of the file.
        std::vector<unsigned char> image(good.begin() + kHeader, good.end());
        PutVl1PcSpeakerData(image, c.segments);
        std::vector<unsigned char> file = PlainExe(image);
        // The 17-segment case has no spoiler, and calling an empty std::function would throw.
        if (c.spoil)
            c.spoil(file);
        std::vector<Song> segments;
        ASSERT_TRUE(pcspk::ReadVl1SongSegments(file.data(), file.size(), segments));
        ASSERT_EQ(segments.size(), c.count);
        // Seventeen is the number of segments every case has in common, so the index stays inside
        // the shortest list.
        for (std::size_t s = 0; s < 17; ++s)
            EXPECT_EQ(segments[s], c.segments[s]);
        if (c.count == 19) {
            EXPECT_EQ(segments[18], (Song{{3, 999}, {3, 999}}));
        }
        // A refused assembly must leave the caller's list alone, so the fallback for odd segment
        // counts is not mixed with half-built songs.
        std::vector<Song> songs = kSentinel;
        EXPECT_EQ(pcspk::AssembleVl1Songs(segments, songs), c.songs);
        if (!c.songs) {
            EXPECT_EQ(songs, kSentinel);
        }
    }
}

// The loops are all or nothing: one byte short of kVl1ImageEnd gives six empty loops, even though
// the song block before them is complete.
TEST(PcSpeakerVl1Reader, LoopsNeedTheWholeDataAndStayInsideTheBuffer) {
    const std::vector<unsigned char> good = MakePcSpeakerExe(1);
    EXPECT_TRUE(AllEmpty(pcspk::ReadVl1Loops(good.data(), kHeader + kVl1ImageEnd - 1)));
    EXPECT_TRUE(AllEmpty(pcspk::ReadVl1Loops(good.data(), 63)));
    EXPECT_TRUE(AllEmpty(pcspk::ReadVl1Loops(nullptr, 0)));
    // Loop 4 runs to the end of a buffer that holds no zero duration after it.
    std::vector<unsigned char> image(good.begin() + kHeader, good.end());
    // The image ends exactly where the loop reader's size check is just met, so the reader is let
    // in and then has to stop by itself.
    image.resize(kVl1ImageEnd);
    // An offset in the bare image, not in the file; the header is added only when PlainExe wraps
    // the image.
    const std::size_t loop4 = kVl1LoopNotesAt + kVl1LoopNoteOffsets[4];
    for (std::size_t p = loop4; p + 4 <= image.size(); p += 4) {
        PutWord16(image, p, 1);
        PutWord16(image, p + 2, 500);
    }
    const std::vector<unsigned char> file = Cut(PlainExe(image), kHeader + kVl1ImageEnd);
    const auto loops = pcspk::ReadVl1Loops(file.data(), file.size());
    // Only whole 4-byte pairs count. If 42 bytes were left after loop 4's start, it would have 10
    // notes and the last 2 bytes would stay unread.
    EXPECT_EQ(loops[4].notes.size(), (kVl1ImageEnd - loop4) / 4);
    EXPECT_FALSE(loops[4].vibrato);
    // Game 1 has five loops, so the sixth place in the list exists but stays empty.
    EXPECT_TRUE(loops[5].notes.empty());
}

// Tests the limit from both sides, then the memory it is there to save. A loop past the limit is
// dropped whole, not shortened to fit.
TEST(PcSpeakerVl1Reader, ALoopThatNeverEndsIsLeftOut) {
    const std::vector<unsigned char> good = MakePcSpeakerExe(1);
    const std::size_t loop4 = kVl1LoopNotesAt + kVl1LoopNoteOffsets[4];
    // Loop 4's notes, then a zero duration unless the image ends first.
    const auto withLoop4 = [&](std::size_t notes, std::size_t imageSize) {
        std::vector<unsigned char> image(good.begin() + kHeader, good.end());
        // Never smaller than kVl1ImageEnd, or the reader would refuse all loops by size and the
        // limit would not be tested. The added zeros act as the terminator after the notes.
        image.resize(std::max(imageSize, kVl1ImageEnd), 0);
        for (std::size_t n = 0; n < notes && loop4 + 4 * n + 4 <= image.size(); ++n) {
            PutWord16(image, loop4 + 4 * n, 1);
            PutWord16(image, loop4 + 4 * n + 2, 500);
        }
        return PlainExe(image);
    };
    // The limit itself is still allowed; one note more is not.
    for (const auto& [notes, kept] :
         {std::pair{pcspk::kMaxLoopNotes, true}, std::pair{pcspk::kMaxLoopNotes + 1, false}}) {
        SCOPED_TRACE(notes);
        // The extra 4 bytes hold the zero pair after the last note. Both loops therefore end
        // properly, and their length alone decides between them.
        const std::vector<unsigned char> file = withLoop4(notes, loop4 + 4 * notes + 4);
        const auto loops = pcspk::ReadVl1Loops(file.data(), file.size());
        EXPECT_EQ(loops[4].notes.size(), kept ? notes : 0u);
        EXPECT_EQ(loops[0].notes, GeneratedVl1Loops()[0].notes) << "the other loops stay";
    }

    // A 16 MiB executable whose five loops all run to its end: 80 MB of notes read, and as much
    // again in each copy the sound keeps.
    const std::vector<unsigned char> huge = [&] {
        // Starting with no loop 4 notes gives a plain 16 MiB image, which is then filled from the
        // first loop's notes onwards, so no loop meets a zero duration.
        std::vector<unsigned char> file = withLoop4(0, std::size_t{16} << 20);
        for (std::size_t p = kHeader + kVl1LoopNotesAt; p + 4 <= file.size(); p += 4) {
            PutWord16(file, p, 1);
            PutWord16(file, p + 2, 500);
        }
        return file;
    }();
    // A reader that collected each loop to its end before checking the length would need more than
    // the 64 MiB allowed. The outcome comes back as an exit status: 0 only if every loop is empty.
    const int status = RunWithAddressLimit(std::uint64_t{64} << 20, [&huge] {
        const auto loops = pcspk::ReadVl1Loops(huge.data(), huge.size());
        const auto empty = [](const pcspk::LoopSong& loop) { return loop.notes.empty(); };
        return std::all_of(loops.begin(), loops.end(), empty) ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

// The sizes fall before, inside and after the checked areas. Segments need the file only up to the
// end of the song block, so from there on they read although the loops are still refused; even the
// largest size is one byte short for the loops.
TEST(PcSpeakerVl1Reader, TruncatedFilesAreRefusedWithoutReadingPastThem) {
    const std::vector<unsigned char> good = MakePcSpeakerExe(1);
    for (std::size_t size : {std::size_t{0}, std::size_t{9}, std::size_t{32}, kHeader, kHeader + 4034,
                             kBlock + 4735, kBlock + kVl1SongBlockSize, kHeader + kVl1ImageEnd - 1}) {
        SCOPED_TRACE(size);
        // An exact-size buffer per step; passing the full file with a smaller size would hide a
        // read past the end.
        const std::vector<unsigned char> file = Cut(good, size);
        std::vector<Song> segments;
        const bool ok = pcspk::ReadVl1SongSegments(file.data(), file.size(), segments);
        EXPECT_EQ(ok, size >= kBlock + kVl1SongBlockSize);
        EXPECT_TRUE(AllEmpty(pcspk::ReadVl1Loops(file.data(), file.size())));
    }
}

// Unlike game 1's, these songs come from a single call, which reads the tracks and applies the
// repeat table itself.
TEST(PcSpeakerVl2Reader, ReadsTheGeneratedLoopsAndThreeSongs) {
    const std::vector<unsigned char> file = MakePcSpeakerExe(2);
    ExpectLoopsEqual(pcspk::ReadVl2Loops(file.data(), file.size()), GeneratedVl2Loops());
    std::vector<Song> songs;
    ASSERT_TRUE(pcspk::ReadVl2Songs(file.data(), file.size(), songs));
    EXPECT_EQ(songs, GeneratedVl2Songs());
    EXPECT_EQ(songs.size(), 3u);
    // Game 1's reader does not take game 2's executable.
    std::vector<Song> segments;
    EXPECT_FALSE(pcspk::ReadVl1SongSegments(file.data(), file.size(), segments));
}

// The two readers check different things. A wrong check word makes the loop reader refuse the
// file, yet the song reader does not look at it and still succeeds.
TEST(PcSpeakerVl2Reader, BrokenChecksGiveEmptyLoopsAndClearedSongs) {
    const std::vector<unsigned char> good = MakePcSpeakerExe(2);
    struct Case {
        const char* name;
        std::size_t size;
        std::function<void(std::vector<unsigned char>&)> spoil;
        bool songs;
    };
    // `songs` is what the song reader should return. The loop data needs 22016 bytes from the
    // segment's start, so 22015 is the largest size that fails; the tracks end further on and have
    // their own limit.
    const Case cases[] = {
        {"first check word", good.size(), [](auto& f) { f[kB + kVl2CheckAt] = 2; }, true},
        {"second check word", good.size(), [](auto& f) { f[kB + kVl2CheckAt + 2] ^= 1; }, true},
        {"loop data cut by a byte", kB + 22015, {}, false},
        {"tracks cut by a byte", kB + kVl2TracksEnd - 1, {}, false},
        {"63 bytes", 63, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> file = good;
        if (c.spoil)
            c.spoil(file);
        // Spoiling comes before cutting because the spoilers write at offsets of the full file.
        file = Cut(file, c.size);
        // In this case the loop data is complete and only the tracks are short, so the loops need
        // not be empty.
        if (std::string(c.name) != "tracks cut by a byte") {
            EXPECT_TRUE(AllEmpty(pcspk::ReadVl2Loops(file.data(), file.size())));
        }
        // Here failure clears the list, where game 1's reader would have left the sentinel in it.
        std::vector<Song> songs = kSentinel;
        EXPECT_EQ(pcspk::ReadVl2Songs(file.data(), file.size(), songs), c.songs);
        if (!c.songs) {
            EXPECT_TRUE(songs.empty());
        }
    }
}

// A loop's parameter word picks a 10-byte record, whose word at 2 picks a 16-byte offset row;
// depth is at 4 and the offset count at 6. Bad values must cost a loop its vibrato at most, not
// its notes.
TEST(PcSpeakerVl2Reader, VibratoRecordEdges) {
    const std::vector<unsigned char> good = MakePcSpeakerExe(2);
    // Ten bytes in is record number 1, the one that loop 0's parameter word selects in the
    // generated image.
    const std::size_t record1 = kB + kVl2RecordsAt + 10; // loop 0's record
    struct Case {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> spoil;
        bool vibrato;
        int depth;
        int count;
        bool offsetsRead;
    };
    // The count is held to 1 through 8, so 0 becomes 1 and 20 becomes 8. Depth 0 turns vibrato off
    // but the offsets are still read. An index of 0xFFFF lands 655350 bytes into the records or
    // 1048560 into the rows, past this file's end; the loop then keeps its defaults of depth 0 and
    // count 8, even where the record itself was readable.
    const Case cases[] = {
        {"offset count 0", [&](auto& f) { PutWord16(f, record1 + 6, 0); }, true, 2, 1, true},
        {"offset count 20 is held to 8", [&](auto& f) { PutWord16(f, record1 + 6, 20); }, true, 2, 8, true},
        {"depth 0", [&](auto& f) { PutWord16(f, record1 + 4, 0); }, false, 0, 4, true},
        {"record past the buffer", [](auto& f) { PutWord16(f, kB + kVl2ParameterWords[0], 0xFFFF); }, false,
         0, 8, false},
        {"offset row past the buffer", [&](auto& f) { PutWord16(f, record1 + 2, 0xFFFF); }, false, 0, 8,
         false},
    };
    const pcspk::LoopSong want = GeneratedVl2Loops()[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> file = good;
        c.spoil(file);
        const auto loops = pcspk::ReadVl2Loops(file.data(), file.size());
        EXPECT_EQ(loops[0].notes, want.notes);
        EXPECT_EQ(loops[0].vibrato, c.vibrato);
        EXPECT_EQ(loops[0].depth, c.depth);
        EXPECT_EQ(loops[0].offsetCount, c.count);
        // When the record or row cannot be reached, the offsets must be the value-initialized
        // ones, with nothing half read.
        EXPECT_EQ(loops[0].offsets, c.offsetsRead ? want.offsets : decltype(want.offsets){});
        EXPECT_EQ(loops[0].coarseStep, c.offsetsRead);
        // The other loops keep their own.
        EXPECT_EQ(loops[1].notes, GeneratedVl2Loops()[1].notes);
    }
}

// A track with the same notes as track 0 opens a new song, and each other track is added to the
// current one as often as its count says. Tracks are told apart by their notes, so `intro` can
// stand anywhere in the list.
TEST(PcSpeakerVl2Reader, RepeatTableEdges) {
    const Song intro = {{2, 100}, {2, 200}};
    const Song a = {{1, 300}};
    const Song b = {{1, 400}, {1, 500}};
    struct Case {
        const char* name;
        std::vector<std::pair<Song, int>> tracks;
        std::vector<Song> songs;
    };
    // Repeating and opening are separate: intro with count 2 plays twice within one song, while a
    // second intro entry starts another. That holds for count 0 as well, which gives an empty
    // song. A negative count stops everything after it, so `b` is lost although its own count is
    // valid.
    const Case cases[] = {
        {"repeat count 0 adds nothing",
         {{intro, 1}, {a, 0}, {b, 2}},
         {{intro[0], intro[1], b[0], b[1], b[0], b[1]}}},
        {"a silent track 0 copy still opens a song",
         {{intro, 1}, {a, 1}, {intro, 0}},
         {{intro[0], intro[1], a[0]}, {}}},
        {"track 0 copies open songs",
         {{intro, 2}, {intro, 1}, {a, 3}},
         {{intro[0], intro[1], intro[0], intro[1]}, {intro[0], intro[1], a[0], a[0], a[0]}}},
        {"a negative count ends the table", {{intro, 1}, {a, -1}, {b, 1}}, {intro}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> file = Vl2WithRawTracks(c.tracks);
        std::vector<Song> songs;
        EXPECT_TRUE(pcspk::ReadVl2Songs(file.data(), file.size(), songs));
        EXPECT_EQ(songs, c.songs);
    }
}

// The divisor carries the track's number, 1000 for the first, so the last note kept tells which
// track it came from.
TEST(PcSpeakerVl2Reader, HugeRepeatCountsStopASongAtItsLimit) {
    // A one-note intro, then 120 ten-note tracks each asking for 32767 repeats: 157 MB of notes
    // if every repeat were kept.
    std::vector<std::pair<Song, int>> tracks = {{{{1, 100}}, 1}};
    for (int t = 0; t < 120; ++t) {
        Song track;
        for (int n = 0; n < 10; ++n)
            track.push_back({1, static_cast<std::uint16_t>(1000 + t)});
        tracks.push_back({track, 32767});
    }
    const std::vector<unsigned char> file = Vl2WithRawTracks(tracks);
    // Each failure has its own status, so the number alone shows which expectation broke: the read
    // or song count, the length, or the last note.
    const int status = RunWithAddressLimit(std::uint64_t{64} << 20, [&file] {
        std::vector<Song> songs;
        if (!pcspk::ReadVl2Songs(file.data(), file.size(), songs) || songs.size() != 1)
            return 1;
        // The first track's repeats fill the song; every later repeat is dropped.
        if (songs[0].size() != 1 + 10 * ((pcspk::kMaxSongNotes - 1) / 10))
            return 2;
        // Only whole repeats are added. With a limit of 34, the intro and three repeats would give
        // 31 notes and the fourth would be dropped. A last divisor other than 1000 means a later
        // track was let into the full song.
        return songs[0].back().divisor == 1000 ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
}

// One copy gives 8 * 32767 = 262136 notes. Each song keeps within its own limit, so only the limit
// on all songs together can refuse the file.
TEST(PcSpeakerVl2Reader, SongsTogetherPastTheirLimitAreRefusedWhole) {
    // Every copy of an eight-note first track opens a song, and 32767 repeats fill it to just
    // under a song's limit.
    Song eight;
    for (int n = 0; n < 8; ++n)
        eight.push_back({1, static_cast<std::uint16_t>(500 + n)});
    const auto copies = [&](int n) {
        return Vl2WithRawTracks(std::vector<std::pair<Song, int>>(n, {eight, 32767}));
    };
    // Four songs, 1048544 notes, are accepted; a fifth brings the sum to 1310680 and the whole
    // read fails. The first four are not kept in that case.
    for (const auto& [n, read] : {std::pair{4, true}, std::pair{5, false}}) {
        SCOPED_TRACE(n);
        const std::vector<unsigned char> file = copies(n);
        // The list starts with a song in it, so an empty result proves that it was cleared.
        std::vector<Song> songs = {{{1, 1}}};
        EXPECT_EQ(pcspk::ReadVl2Songs(file.data(), file.size(), songs), read);
        EXPECT_EQ(songs.size(), read ? static_cast<std::size_t>(n) : 0u);
    }

    // Eighty-four copies: 84 MB of songs, each within its own limit.
    const std::vector<unsigned char> file = copies(84);
    // The sum has to be checked while the songs are built. Comparing it only at the end would need
    // the memory for all 84 songs first.
    const int status = RunWithAddressLimit(std::uint64_t{64} << 20, [&file] {
        std::vector<Song> songs;
        return !pcspk::ReadVl2Songs(file.data(), file.size(), songs) && songs.empty() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

// A failed song table must not undo the rest: game 2's loops are accepted and the call returns
// true, while the songs already loaded from game 1 remain.
TEST(PcSpeakerLoading, Game2SongsPastTheirLimitLeaveGame1sAndSaySo) {
    Song eight;
    for (int n = 0; n < 8; ++n)
        eight.push_back({1, static_cast<std::uint16_t>(500 + n)});
    // Game 1 is loaded first because its songs are what has to survive. Six copies are more than
    // the five that are already refused.
    const std::vector<unsigned char> vl1 = MakePcSpeakerExe(1);
    const std::vector<unsigned char> vl2 =
        Vl2WithRawTracks(std::vector<std::pair<Song, int>>(6, {eight, 32767}));
    FakeSoundWorld world;
    AudioManager audio(MakeFakePlayerFactory(world));
    audio.LoadPcSpeakerMusic(vl1.data(), vl1.size());
    // Created after game 1's load, so only messages from game 2's are counted.
    LogCapture log;
    EXPECT_TRUE(MakeAudioManagerSink(audio)->TakeVl2PcSpeaker(vl2.data(), vl2.size()))
        << "its loops are taken";
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO,
                        "game 2's song table is missing or longer than any of the game's own"),
              1);
    // The PC speaker has to be the chosen source before the count is asked for, so that it is the
    // count of its songs.
    audio.SetMusicSource(AudioManager::MusicSource::PcSpeaker, false);
    EXPECT_EQ(audio.GetSongCount(), 5) << "game 1's five songs stay";
}

// Follows one overlong loop from the reader's tooLong flag to the log line and the list handed to
// the player, for both games.
TEST(PcSpeakerLoading, ALoopPastItsLimitIsLeftOutAloneAndSaysSo) {
    for (const int game : {1, 2}) {
        SCOPED_TRACE(game);
        // Loop 4 runs one note past the limit, over whatever lies after it (game 2's song table,
        // which then reads as one long track). Game 2 keeps the loop's first note, its check.
        std::vector<unsigned char> image = MakePcSpeakerExe(game);
        image.erase(image.begin(), image.begin() + kHeader);
        const std::size_t loop4 =
            game == 1 ? kVl1LoopNotesAt + kVl1LoopNoteOffsets[4] : kVl2DataSegmentAt + kVl2CheckAt;
        // Room for one note more than the limit and a zero pair after it. With a limit of 3 that
        // is notes 0 to 3 and pair 4, five pairs in all, which is why 2 is added.
        image.resize(std::max(image.size(), loop4 + 4 * (pcspk::kMaxLoopNotes + 2)), 0);
        // Game 2's first pair doubles as its check words; overwriting it would make the reader
        // refuse all loops instead of dropping this one.
        for (std::size_t n = game == 1 ? 0 : 1; n <= pcspk::kMaxLoopNotes; ++n) {
            PutWord16(image, loop4 + 4 * n, 1);
            PutWord16(image, loop4 + 4 * n + 2, 500);
        }
        const std::vector<unsigned char> file = PlainExe(image);
        const auto loops = game == 1 ? pcspk::ReadVl1Loops(file.data(), file.size())
                                     : pcspk::ReadVl2Loops(file.data(), file.size());
        const auto want = game == 1 ? GeneratedVl1Loops() : GeneratedVl2Loops();
        ASSERT_EQ(loops.size(), want.size());
        for (std::size_t i = 0; i < loops.size(); ++i) {
            SCOPED_TRACE(i);
            // The flag separates a loop dropped for its length from one that is simply empty; the
            // notes are empty in both cases.
            EXPECT_EQ(loops[i].tooLong, i == 4);
            EXPECT_EQ(loops[i].notes, i == 4 ? Song{} : want[i].notes);
        }

        FakeSoundWorld world;
        AudioManager audio(MakeFakePlayerFactory(world));
        // The effects player is created before the load so that there is one to receive the loops.
        // Clearing the record afterwards means that the SetLoops call found below can only come
        // from the load.
        ASSERT_NE(audio.EnsurePcSpeakerSfx(), nullptr);
        world.Clear();
        LogCapture log;
        // Game 1's song block is untouched, so the generated songs are expected. For game 2 the
        // list is read again from the damaged file, as the overlong loop has changed its tracks.
        std::vector<Song> songs = GeneratedVl1Songs();
        if (game == 1) {
            audio.LoadPcSpeakerMusic(file.data(), file.size());
        } else {
            EXPECT_TRUE(MakeAudioManagerSink(audio)->TakeVl2PcSpeaker(file.data(), file.size()))
                << "the executable is still game 2's";
            ASSERT_TRUE(pcspk::ReadVl2Songs(file.data(), file.size(), songs));
        }
        // The message about a refused song table contains these words too, so a count of one also
        // shows that the songs were accepted.
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "longer than any of the game's own"), 1);
        EXPECT_TRUE(
            log.Contains("AudioManager: PC speaker loop 4 is longer than any of the game's own, left out"));
        EXPECT_TRUE(world.Has("PcSpeakerSfx::SetLoops 6")) << "the other loops are handed on";
        audio.SetMusicSource(AudioManager::MusicSource::PcSpeaker, false);
        EXPECT_EQ(audio.GetSongCount(), static_cast<int>(songs.size())) << "and the songs";
    }
}

// Once a repeat has been dropped the song is closed, even to tracks short enough to fit. This
// keeps a cut song from continuing with notes from later in the piece.
TEST(PcSpeakerVl2Reader, AFullSongTakesNoShorterTrackAfterItsDroppedRepeats) {
    const Song intro = {{1, 100}};
    Song big;
    for (int n = 0; n < 10; ++n)
        big.push_back({1, 1000});
    const Song small = {{1, 2000}};
    // The big track fills song 1 up to three notes short of the limit; the one-note track after
    // it would still fit, but the song is full. Song 2 starts with room of its own.
    const std::vector<unsigned char> file =
        Vl2WithRawTracks({{intro, 1}, {big, 32767}, {small, 5}, {intro, 1}, {small, 2}});
    std::vector<Song> songs;
    ASSERT_TRUE(pcspk::ReadVl2Songs(file.data(), file.size(), songs));
    ASSERT_EQ(songs.size(), 2u);
    // If the small track were still let in, three of its five repeats would fit; the length would
    // reach the limit and the last note would have divisor 2000.
    EXPECT_EQ(songs[0].size(), 1 + 10 * ((pcspk::kMaxSongNotes - 1) / 10));
    EXPECT_EQ(songs[0].back(), big.back());
    EXPECT_EQ(songs[1], (Song{intro[0], small[0], small[0]}));
}

// There are three outcomes: the usual songs, a single fallback song when the file is recognized
// but its segments cannot be assembled, and no music when the file is not recognized.
TEST(PcSpeakerLoading, FiveSongsTheFallbackOrNone) {
    std::vector<Song> seventeen = GeneratedVl1Segments();
    seventeen.pop_back();
    struct Case {
        const char* name;
        std::vector<Song> segments;
        bool spoilTimer;
        std::vector<std::string> songs;
        const char* line;
    };
    const Case cases[] = {
        {"generated",
         GeneratedVl1Segments(),
         false,
         {"Song 1", "Song 2", "Song 3", "Song 4", "Song 5"},
         "AudioManager: PC speaker: 5 songs loaded"},
        {"17 segments",
         seventeen,
         false,
         {"Music"},
         "AudioManager: unexpected segment count (17), using fallback"},
        {"not the game's",
         GeneratedVl1Segments(),
         true,
         {},
         "AudioManager: DOS EXE buffer not recognized as VL.EXE, no PC speaker music"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A zeroed image with only the PC-speaker data in it is enough, so the load depends on
        // nothing else in the executable.
        std::vector<unsigned char> image(kHeader + kVl1ImageEnd, 0);
        PutVl1PcSpeakerData(image, c.segments);
        std::vector<unsigned char> file = PlainExe(image);
        if (c.spoilTimer)
            file[kHeader + kVl1TimerSetupAt] = 0;
        FakeSoundWorld world;
        AudioManager audio(MakeFakePlayerFactory(world));
        LogCapture log;
        audio.LoadPcSpeakerMusic(file.data(), file.size());
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_EQ(audio.HasPcSpeakerMusic(), !c.songs.empty());
        audio.SetMusicSource(AudioManager::MusicSource::PcSpeaker, false);
        // Without songs there is no name to step through.
        if (c.songs.empty())
            continue;
        EXPECT_EQ(audio.GetSongCount(), static_cast<int>(c.songs.size()));
        for (std::size_t i = 0; i < c.songs.size(); ++i) {
            // The name is read before moving on, because the first song is already the current
            // one.
            EXPECT_EQ(audio.GetSongName(), c.songs[i]);
            audio.NextSong();
        }
    }
}

namespace {

// Game 1's readers give the same from `file` cut to what they reach as from the whole file:
// its segments, and its loops when the segments read (the player reads them only then).
void ExpectVl1SameWhenCut(const std::vector<unsigned char>& file, std::uint64_t used) {
    // `used` is the reader's own account of how far it reads. If it were too small, the cut file
    // would give a different result here; the callers compare it with an exact number to catch one
    // that is too large.
    const std::vector<unsigned char> cut = Cut(file, static_cast<std::size_t>(used));
    std::vector<Song> whole, fromCut;
    const bool read = pcspk::ReadVl1SongSegments(file.data(), file.size(), whole);
    // Refusal has to match as well: a file that is refused whole must also be refused when cut.
    EXPECT_EQ(pcspk::ReadVl1SongSegments(cut.data(), cut.size(), fromCut), read);
    EXPECT_EQ(fromCut, whole);
    if (!read)
        return;
    const auto loops = pcspk::ReadVl1Loops(file.data(), file.size());
    const auto cutLoops = pcspk::ReadVl1Loops(cut.data(), cut.size());
    ExpectLoopsEqual(cutLoops, loops);
    // ExpectLoopsEqual leaves this flag out, and without it a loop cut away would look the same as
    // one dropped for its length.
    for (std::size_t i = 0; i < loops.size(); ++i)
        EXPECT_EQ(cutLoops[i].tooLong, loops[i].tooLong) << i;
}

// Game 2's: its loops, and its songs when the loops are game 2's (the player reads them then).
void ExpectVl2SameWhenCut(const std::vector<unsigned char>& file, std::uint64_t used) {
    const std::vector<unsigned char> cut = Cut(file, static_cast<std::size_t>(used));
    // Loops come first here, the reverse of game 1, because they carry the check that identifies
    // the file.
    const auto loops = pcspk::ReadVl2Loops(file.data(), file.size());
    const auto cutLoops = pcspk::ReadVl2Loops(cut.data(), cut.size());
    ExpectLoopsEqual(cutLoops, loops);
    for (std::size_t i = 0; i < loops.size(); ++i)
        EXPECT_EQ(cutLoops[i].tooLong, loops[i].tooLong) << i;
    // Songs might still be readable from the full file after a failed check word, but not from the
    // cut one. Comparing them would report a difference that the player never gets to see.
    if (AllEmpty(loops))
        return;
    std::vector<Song> whole, fromCut;
    EXPECT_EQ(pcspk::ReadVl2Songs(cut.data(), cut.size(), fromCut),
              pcspk::ReadVl2Songs(file.data(), file.size(), whole));
    EXPECT_EQ(fromCut, whole);
}

// For sizes above the file's own; a smaller one would cut it.
std::vector<unsigned char> Padded(std::vector<unsigned char> file, std::size_t size) {
    file.resize(size, 0);
    return file;
}

} // namespace

// The used size is the furthest point any read reaches, so it depends on which checks pass and
// where each loop ends.
TEST(PcSpeakerVl1Reader, IsCutToWhatItsReadersReach) {
    const std::vector<unsigned char> good = MakePcSpeakerExe(1);
    const std::uint64_t goodUsed = pcspk::Vl1UsedBytes(good.data(), good.size());
    EXPECT_LE(goodUsed, good.size());
    // The loops are refused below this size, so a file that gives loops can never be cut shorter.
    EXPECT_GE(goodUsed, kHeader + kVl1ImageEnd);
    std::vector<unsigned char> spoilt = Padded(good, std::size_t{4} << 20);
    spoilt[kHeader + kVl1TimerSetupAt] ^= 1;
    // Loop 4 never ends: it is read to the end of the file, which is all kept.
    std::vector<unsigned char> endless = Padded(good, kHeader + kVl1ImageEnd + 4096);
    // Counts from the start of the file, header included, unlike the loop4 of the earlier tests.
    const std::size_t loop4 = kHeader + kVl1LoopNotesAt + kVl1LoopNoteOffsets[4];
    for (std::size_t p = loop4; p + 4 <= endless.size(); p += 4)
        PutWord16(endless, p, 1);
    // Rounds down to the last whole pair: with 4098 bytes after loop 4's start, 4098 % 4 = 2 bytes
    // at the end are not used.
    const std::size_t lastNote = endless.size() - (endless.size() - loop4) % 4;
    struct Case {
        const char* what;
        std::vector<unsigned char> file;
        std::uint64_t used;
    };
    // A refused file keeps its first 32 bytes, or all of them if it is shorter. With the songs
    // readable and the loops not, the cut falls at the end of the song block. Padding changes
    // nothing, as no loop runs into it.
    const Case cases[] = {
        {"padded with zeros", Padded(good, std::size_t{4} << 20), goodUsed},
        {"refused by its timer check", spoilt, 32},
        {"a loop running to the end", endless, lastNote},
        {"cut within the loops", Cut(good, kHeader + kVl1ImageEnd - 1), kBlock + kVl1SongBlockSize},
        {"cut within the songs", Cut(good, kBlock + 100), 32},
        {"31 bytes", Cut(good, 31), 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t used = pcspk::Vl1UsedBytes(c.file.data(), c.file.size());
        EXPECT_EQ(used, c.used);
        ExpectVl1SameWhenCut(c.file, used);
    }
}

// The same rule as for game 1 with other steps: 64 bytes for a refused file, the loop data alone
// when the tracks are incomplete, and otherwise the furthest of tracks, records and offset rows.
TEST(PcSpeakerVl2Reader, IsCutToWhatItsReadersReach) {
    const std::vector<unsigned char> good = MakePcSpeakerExe(2);
    const std::uint64_t goodUsed = pcspk::Vl2UsedBytes(good.data(), good.size());
    EXPECT_LE(goodUsed, good.size());
    EXPECT_GE(goodUsed, kB + kVl2TracksEnd);
    std::vector<unsigned char> spoilt = Padded(good, std::size_t{4} << 20);
    spoilt[kB + kVl2CheckAt] = 2;
    // Loop 0's vibrato record far past the loop data, its offset row further still.
    std::vector<unsigned char> farVibrato = Padded(good, std::size_t{4} << 20);
    // The padding to 4 MiB puts the record and row for index 0xFFFF inside the file, so they are
    // really read, where in the unpadded file the same index falls past the end.
    PutWord16(farVibrato, kB + kVl2ParameterWords[0], 0xFFFF);
    const std::size_t record = kB + kVl2RecordsAt + 10 * std::size_t{0xFFFF};
    PutWord16(farVibrato, record + 2, 0xFFFF);
    // A depth other than 0 keeps the vibrato on, so the comparison of whole and cut file covers a
    // loop that uses the far row.
    PutWord16(farVibrato, record + 4, 3);
    // Rows are 16 bytes, eight 16-bit offsets. The whole row counts as used, whatever the record's
    // offset count, hence row + 16 below.
    const std::size_t row = kB + kVl2OffsetRowsAt + 16 * std::size_t{0xFFFF};
    struct Case {
        const char* what;
        std::vector<unsigned char> file;
        std::uint64_t used;
    };
    // With the tracks cut by a byte the songs are refused but the loops still read, so the 22016
    // bytes of loop data remain. One byte less of that data and the file counts as refused.
    const Case cases[] = {
        {"padded with zeros", Padded(good, std::size_t{4} << 20), goodUsed},
        {"refused by its check word", spoilt, 64},
        {"vibrato read far out", farVibrato, row + 16},
        {"cut within the tracks", Cut(good, kB + kVl2TracksEnd - 1), kB + 22016},
        {"cut within the loop data", Cut(good, kB + 22015), 64},
        {"63 bytes", Cut(good, 63), 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t used = pcspk::Vl2UsedBytes(c.file.data(), c.file.size());
        EXPECT_EQ(used, c.used);
        ExpectVl2SameWhenCut(c.file, used);
    }
}
