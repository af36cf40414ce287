/*
 * Checks the path from instrument bank and song bytes to timed AdLib register writes, comparing
 * whole lists with values worked out by hand. Bytes go through ParseBank and ParseSong,
 * BuildSongTimeline turns the events into writes, and BuildEffect makes such lists straight from
 * patches. Because a timeline is compared entry by entry, the order of the writes and their
 * spacing of one sample are part of what is pinned down. TestPatch, OperatorWrites and Concat
 * belong together: changing one number of the patch means reworking the literals that the song and
 * block tests expect.
 */
#include "audio/AdlibTimeline.h"

#include "support/AdlibWriter.h"
#include "support/MemoryLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using vl2mus::MusEvent;
using vl2mus::RegWrite;
using vl2mus::Timeline;

// The ten operator values stand in the order ExpectSamePatch compares them: key-scale level,
// multiplier, attack, sustain level, envelope type, decay, release, total level, key-scale rate,
// waveform. They are mostly distinct, so that two swapped fields show up as a wrong nibble in
// OperatorWrites.
vl2mus::Patch TestPatch(const std::string& name = "test") {
    vl2mus::Patch p;
    p.name = name;
    p.modulator = {1, 2, 3, 4, 1, 5, 6, 7, 1, 2};
    p.carrier = {2, 3, 4, 5, 0, 6, 7, 8, 0, 1};
    // Feedback 5 and connection 1 give the 0x0B expected in the 0xC0 registers: 5 << 1 | 1.
    p.feedback = 5;
    p.connection = 1;
    return p;
}

// The five writes WriteOperator makes for TestPatch's modulator (`carrier` false) or carrier.
Timeline OperatorWrites(std::uint32_t at, int offset, bool carrier) {
    // Each register is a base plus the operator's offset, so offset 0x13 turns 0x40 into 0x53.
    const auto r = [&](int base) { return static_cast<std::uint16_t>(base + offset); };
    // The modulator's values packed by hand: 0x32 is envelope type 0x20, key-scale rate 0x10 and
    // multiplier 2; 0x47 is key-scale level 1 << 6 with total level 7; 0x35 is attack and decay;
    // 0x46 is sustain level and release.
    if (!carrier)
        return {{at, r(0x20), 0x32},
                {at + 1, r(0x40), 0x47},
                {at + 2, r(0x60), 0x35},
                {at + 3, r(0x80), 0x46},
                {at + 4, r(0xE0), 2}};
    // For the carrier both flag bits are 0, which leaves the multiplier 3 alone in the first
    // write, and 0x88 is key-scale level 2 << 6 with total level 8.
    return {{at, r(0x20), 0x03},
            {at + 1, r(0x40), 0x88},
            {at + 2, r(0x60), 0x46},
            {at + 3, r(0x80), 0x57},
            {at + 4, r(0xE0), 1}};
}

// Joins the parts as they come, without sorting or shifting times, so the caller must list them in
// the order the builder is expected to emit them.
Timeline Concat(std::initializer_list<Timeline> parts) {
    Timeline all;
    for (const Timeline& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Puts 70 zero bytes before the stream, the header that ParseSong skips. Offsets in the expected
// results therefore count from 70: the first delay of a song is byte 70.
std::vector<unsigned char> SongBytes(std::initializer_list<int> stream) {
    std::vector<unsigned char> bytes(70, 0);
    for (int b : stream)
        bytes.push_back(static_cast<unsigned char>(b));
    return bytes;
}

// Compares with EXPECT rather than ASSERT, so that one run reports every field that differs and
// not just the first.
void ExpectSamePatch(const vl2mus::Patch& a, const vl2mus::Patch& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.feedback, b.feedback);
    EXPECT_EQ(a.connection, b.connection);
    // Pairs of pointers let one loop body serve both operators without copying them.
    for (auto [x, y] : {std::pair{&a.modulator, &b.modulator}, std::pair{&a.carrier, &b.carrier}}) {
        EXPECT_EQ(x->keyScaleLevel, y->keyScaleLevel);
        EXPECT_EQ(x->multiplier, y->multiplier);
        EXPECT_EQ(x->attack, y->attack);
        EXPECT_EQ(x->sustainLevel, y->sustainLevel);
        EXPECT_EQ(x->envelopeType, y->envelopeType);
        EXPECT_EQ(x->decay, y->decay);
        EXPECT_EQ(x->release, y->release);
        EXPECT_EQ(x->totalLevel, y->totalLevel);
        EXPECT_EQ(x->keyScaleRate, y->keyScaleRate);
        EXPECT_EQ(x->waveform, y->waveform);
    }
}

TEST(AdlibBank, ReadsEveryFieldAndRefusesBrokenBanksWhole) {
    const std::vector<vl2mus::Patch> patches = testsupport::GeneratedAdlibPatches();
    const std::vector<unsigned char> bank = testsupport::MakeAdlibBank(patches);
    std::vector<vl2mus::Patch> read;
    ASSERT_TRUE(vl2mus::ParseBank(bank.data(), bank.size(), read));
    ASSERT_EQ(read.size(), patches.size());
    for (std::size_t i = 0; i < patches.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSamePatch(read[i], patches[i]);
    }

    // Words carry high bits that the masks drop; a name of nine letters has no NUL; the second
    // operator's feedback and connection words are not read.
    std::vector<unsigned char> dirty = testsupport::MakeAdlibBank({TestPatch("ninechars")});
    // With one patch the words begin at byte 15: 6 bytes of header and 9 of name. The low byte
    // comes first, so + 1 is the high byte of word w, and setting its upper four bits must not
    // change the patch read.
    for (std::size_t w = 0; w < 28; ++w)
        dirty[15 + 2 * w + 1] |= 0xF0;
    dirty[15 + 2 * 12] = 1; // first connection word odd: connection 0
    dirty[15 + 2 * 15] = 7; // second operator's feedback word
    dirty[15 + 2 * 25] = 0; // second operator's connection word
    ASSERT_TRUE(vl2mus::ParseBank(dirty.data(), dirty.size(), read));
    vl2mus::Patch expected = TestPatch("ninechars");
    // The connection word is read inverted: an odd word gives connection 0, an even one gives 1.
    expected.connection = 0;
    ExpectSamePatch(read.at(0), expected);

    struct Broken {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> countZero = bank;
    // Bytes 2 and 3 hold the patch count; the rest of the bank stays intact, so the count alone
    // causes the refusal.
    countZero[2] = countZero[3] = 0;
    std::vector<unsigned char> badOffset = bank;
    // Bytes 4 and 5 hold the offset of the patch data. The extra byte pushed below makes up for
    // moving it by one, so a check of the length alone would let this bank through.
    badOffset[4] += 1;
    badOffset.push_back(0);
    const std::vector<Broken> broken = {
        {"five bytes", std::vector<unsigned char>(bank.begin(), bank.begin() + 5)},
        {"count 0", countZero},
        {"offset not 9n + 6, though long enough", badOffset},
        {"one byte short", std::vector<unsigned char>(bank.begin(), bank.end() - 1)},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.what);
        // Filled with patches before each call, because the check for an empty result would prove
        // nothing on a vector that was empty already.
        read = patches;
        EXPECT_FALSE(vl2mus::ParseBank(b.bytes.data(), b.bytes.size(), read));
        EXPECT_TRUE(read.empty()) << "a refused bank leaves no patch behind";
    }
    // Tries every shorter length from 0 up, so a cut inside the header, the names or any patch is
    // refused as a whole and never read as a smaller bank.
    for (std::size_t n = 0; n < bank.size(); ++n)
        EXPECT_FALSE(vl2mus::ParseBank(bank.data(), n, read)) << n;
}

TEST(AdlibSong, ParsesDelaysRunningStatusSysexAndShortData) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        std::vector<MusEvent> events;
    };
    // An event is its absolute tick, its status and two data bytes, with 0 for data it lacks.
    // Delays add up along the stream: three 0xF8 and a 5 make tick 8, and the delays 0x10 and 0x20
    // around a sysex make 16 + 32 = 48.
    const std::vector<Case> cases = {
        {"0xF8 adds one tick each", SongBytes({0xF8, 0xF8, 0xF8, 0x05, 0x90, 60, 100}), {{8, 0x90, 60, 100}}},
        {"running status",
         SongBytes({0x00, 0x90, 60, 100, 0x00, 62, 100}),
         {{0, 0x90, 60, 100}, {0, 0x90, 62, 100}}},
        {"sysex adds its delay, no event",
         SongBytes({0x10, 0xF0, 1, 2, 3, 0xF7, 0x20, 0xC3, 7}),
         {{48, 0xC3, 7, 0}}},
        {"0xF1-0xFF carry no data", SongBytes({0x01, 0xFE, 0x01, 0xB2, 7, 8}), {{2, 0xB2, 7, 8}}},
        {"one data byte for 0xA0 and 0xC0-0xDF",
         SongBytes({0, 0xA1, 5, 0, 0xD2, 6, 0, 0xE3, 1, 2}),
         {{0, 0xA1, 5, 0}, {0, 0xD2, 6, 0}, {0, 0xE3, 1, 2}}},
        {"before any status an event takes no data; the next byte is a delay",
         SongBytes({5, 7}),
         {{5, 0, 0, 0}}},
        {"data cut short reads 0", SongBytes({0, 0x91, 64}), {{0, 0x91, 64, 0}}},
        {"a delay with nothing after it ends the song",
         SongBytes({0, 0xC0, 1, 0xF8, 0x40}),
         {{0, 0xC0, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MusEvent> events;
        EXPECT_TRUE(vl2mus::ParseSong(c.bytes.data(), c.bytes.size(), events));
        EXPECT_EQ(events, c.events);
    }

    // A leftover event, to show that a refused song clears the output.
    std::vector<MusEvent> events{{1, 2, 3, 4}};
    // Each header byte is 0x90, a valid status, so a parser that started reading inside the header
    // would find events here.
    const std::vector<unsigned char> header(70, 0x90);
    EXPECT_FALSE(vl2mus::ParseSong(header.data(), header.size(), events)) << "70 bytes is no song";
    EXPECT_TRUE(events.empty());
    // A closed sysex and then a lone 0xF7: the stream is well formed but yields no event, and a
    // song without events is refused.
    const std::vector<unsigned char> sysexOnly = SongBytes({0x00, 0xF0, 1, 0xF7, 0x00, 0xF7});
    EXPECT_FALSE(vl2mus::ParseSong(sysexOnly.data(), sysexOnly.size(), events));
}

TEST(AdlibBank, IsCutToWhatItsHeaderCounts) {
    const std::vector<vl2mus::Patch> patches = testsupport::GeneratedAdlibPatches();
    const std::vector<unsigned char> bank = testsupport::MakeAdlibBank(patches);
    EXPECT_EQ(vl2mus::BankUsedBytes(bank.data(), bank.size()), bank.size());
    std::vector<unsigned char> padded = bank;
    // 64 KB of zeros after the bank stand for a file with a long tail; the header's count alone
    // must tell where the bank ends.
    padded.resize(bank.size() + 65536, 0);
    ASSERT_EQ(vl2mus::BankUsedBytes(padded.data(), padded.size()), bank.size());
    std::vector<vl2mus::Patch> read;
    ASSERT_TRUE(vl2mus::ParseBank(padded.data(), bank.size(), read));
    ASSERT_EQ(read.size(), patches.size());
    for (std::size_t i = 0; i < patches.size(); ++i)
        ExpectSamePatch(read[i], patches[i]);

    // Refused files, however long, keep no more than the header that refuses them, and are
    // refused again from it.
    std::vector<unsigned char> countZero = padded;
    countZero[2] = countZero[3] = 0;
    std::vector<unsigned char> badOffset = padded;
    badOffset[4] += 1;
    const std::vector<unsigned char> short1(bank.begin(), bank.end() - 1);
    const std::vector<unsigned char> five(bank.begin(), bank.begin() + 5);
    const std::vector<unsigned char>* refusedFiles[] = {&countZero, &badOffset, &short1, &five};
    for (const std::vector<unsigned char>* refused : refusedFiles) {
        const std::size_t used = vl2mus::BankUsedBytes(refused->data(), refused->size());
        // The header is 6 bytes long, so a longer refused file keeps 6 and the five-byte one keeps
        // 5. The short bank still names its patches in those 6 bytes, and parsing them fails for
        // lack of data.
        EXPECT_EQ(used, std::min<std::size_t>(refused->size(), 6));
        EXPECT_FALSE(vl2mus::ParseBank(refused->data(), used, read));
    }
    // A null pointer gives 0 even when the size passed with it is not 0.
    EXPECT_EQ(vl2mus::BankUsedBytes(nullptr, 10), 0u);
}

TEST(AdlibSong, IsCutAfterTheLastEventItReads) {
    const std::vector<unsigned char> song = testsupport::GeneratedAdlibSongs()[1].second;
    // Appends a tail and then a run of zeros to the generated song, so the expected cut can be
    // written as song.size() whatever that song's length is.
    const auto plus = [&](std::initializer_list<int> tail, std::size_t zeros = 0) {
        std::vector<unsigned char> bytes = song;
        for (int b : tail)
            bytes.push_back(static_cast<unsigned char>(b));
        bytes.resize(bytes.size() + zeros, 0);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        std::size_t used;
    };
    // Zeros after a status that takes data are events: the song runs past the most events a
    // song may hold, and is cut just past the one that makes it too long.
    const std::size_t crowded = 70 + 4 + 3 * vl2mus::kMaxSongEvents;
    const std::vector<Case> cases = {
        {"the generated song", song, song.size()},
        {"delays after the last event", plus({0xF8, 0xF8, 0x05}), song.size()},
        {"a sysex never closed", plus({0x00, 0xF0, 1, 2, 3}), song.size()},
        {"zeros after a status without data", plus({0x00, 0xFC}, 65536), song.size()},
        {"data cut short by the end", SongBytes({0x00, 0x90, 60}), 70 + 3},
        // Before any status an event reads no byte, but only comes with one after its delay.
        {"an event before any status", SongBytes({0x05, 0x05}), 70 + 2},
        {"zeros past the most events",
         [] {
             std::vector<unsigned char> bytes = SongBytes({0x00, 0x90, 60, 100});
             bytes.resize(crowded + 4096, 0);
             return bytes;
         }(),
         crowded},
        {"no event", SongBytes({0x00, 0xF0, 1, 0xF7, 0x00, 0xF7}), 70},
        {"the header alone", std::vector<unsigned char>(70, 0x90), 70},
        {"shorter than a header", std::vector<unsigned char>(12, 0x90), 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t used = vl2mus::SongUsedBytes(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(used, c.used);
        std::vector<MusEvent> whole, cut;
        bool wholeTooLong = false, cutTooLong = false;
        const bool wholeOk = vl2mus::ParseSong(c.bytes.data(), c.bytes.size(), whole, &wholeTooLong);
        // The cut must not change the outcome: the bytes kept parse to the same result, events and
        // too-long flag as the full data. This is why an overlong song keeps the event that breaks
        // the limit; without it the cut song would be accepted.
        EXPECT_EQ(vl2mus::ParseSong(c.bytes.data(), used, cut, &cutTooLong), wholeOk);
        EXPECT_EQ(cutTooLong, wholeTooLong);
        EXPECT_EQ(cut, whole);
    }
}

TEST(AdlibSong, TimelineOfMelodicVoices) {
    const std::vector<vl2mus::Patch> patches = {TestPatch()};
    // At 480 ticks a second and 49716 samples a second a tick lasts 103.575 samples, rounded down
    // after multiplying: tick 2 is sample 207, tick 3 is 310 and tick 5 is 517.
    const std::vector<MusEvent> events = {
        {0, 0xC1, 0, 0},   {1, 0x91, 60, 100}, {2, 0x81, 60, 0},  {3, 0x91, 61, 0},   {4, 0xC2, 9, 0},
        {5, 0x92, 72, 64}, {480, 0xB1, 7, 7},  {481, 0xCB, 0, 0}, {482, 0x9B, 60, 9},
    };
    // Two set-up writes take samples 0 and 1, which pushes the program change of tick 0 to samples
    // 2 to 12. In the note, 0x8D is key-scale level 2 << 6 with level 13, 0x57 is the low byte of
    // 343, and 0x31 is the key-on bit 0x20, block 4 << 2 and the ninth bit of 343.
    const Timeline expected = Concat({
        {{0, 0x01, 0x20}, {1, 0xBD, 0x20}},
        OperatorWrites(2, 0x01, false),
        OperatorWrites(7, 0x04, true),
        {{12, 0xC1, 0x0B}},
        // Tick 1 at 480 ticks a second is sample 103: level (key-scale 2, velocity 100), then the
        // note: 343 at block 4.
        {{103, 0x44, 0x8D}, {104, 0xA1, 0x57}, {105, 0xB1, 0x31}},
        {{207, 0xB1, 0}},
        {{310, 0xB1, 0}}, // velocity 0 keys off
        // Instrument 9 names no patch: no level, just the note (72: block 5).
        {{517, 0xA2, 0x57}, {518, 0xB2, 0x35}},
        // Controllers and voices 11-15 write nothing.
    });
    EXPECT_EQ(vl2mus::BuildSongTimeline(events, patches, 480), expected);

    // Two program changes at one tick follow each other a sample apart.
    const Timeline twice = vl2mus::BuildSongTimeline({{0, 0xC0, 0, 0}, {0, 0xC0, 0, 0}}, patches, 480);
    // A program change is 11 writes: five for each operator and one for feedback and connection.
    ASSERT_EQ(twice.size(), 2u + 22u);
    for (std::size_t i = 1; i < twice.size(); ++i)
        EXPECT_EQ(twice[i].time, twice[i - 1].time + 1);
}

TEST(AdlibSong, TimelineOfDrums) {
    const std::vector<vl2mus::Patch> patches = {TestPatch()};
    // Voices 6, 7 and 9 are drums here. They sound through bits of register 0xBD (0x10, 0x08 and
    // 0x02) on top of its resting 0x20, so their 0xB0 writes carry block and pitch without the
    // key-on bit: 0x0D is block 3 << 2 and the ninth bit of the number.
    const std::vector<MusEvent> events = {
        {0, 0xC6, 0, 0},    {10, 0x96, 48, 127}, {20, 0x96, 48, 127}, {30, 0x86, 0, 0},    {40, 0xC7, 99, 0},
        {50, 0x97, 49, 64}, {60, 0x97, 49, 0},   {70, 0xC9, 0, 0},    {80, 0x99, 49, 100},
    };
    const Timeline expected = Concat({
        {{0, 0x01, 0x20}, {1, 0xBD, 0x20}},
        OperatorWrites(2, 0x10, false),
        OperatorWrites(7, 0x13, true),
        {{12, 0xC6, 0x0B}},
        // Bass drum: carrier level with the carrier's key-scale level, the pitch, keyed off for
        // one sample, keyed on.
        {{1035, 0x53, 0x80}, {1036, 0xA6, 0x57}, {1037, 0xB6, 0x0D}, {1038, 0xBD, 0x20}, {1039, 0xBD, 0x30}},
        // Same pitch: only the level and the two 0xBD writes.
        {{2071, 0x53, 0x80}, {2072, 0xBD, 0x20}, {2073, 0xBD, 0x30}},
        {{3107, 0xBD, 0x20}},
        // Snare without a patch: key-scale level 0; its pitch on channel 7.
        {{5178, 0x54, 31}, {5179, 0xA7, 0x6C}, {5180, 0xB7, 0x0D}, {5181, 0xBD, 0x20}, {5182, 0xBD, 0x28}},
        {{6214, 0xBD, 0x20}},
        // Top cymbal: one operator at 0x15, the modulator's own level.
        OperatorWrites(7250, 0x15, false),
        // Its note: the modulator's key-scale level; channel 8 starts with no pitch stored.
        {{8286, 0x55, 0x40 | 13},
         {8287, 0xA8, 0x6C},
         {8288, 0xB8, 0x0D},
         {8289, 0xBD, 0x20},
         {8290, 0xBD, 0x22}},
    });
    EXPECT_EQ(vl2mus::BuildSongTimeline(events, patches, 480), expected);
}

TEST(AdlibSong, ATimelinePastTheRoomGivenIsRefusedHoldingNoMoreThanItAndOneEvent) {
    // Program changes of 11 writes each: 2 + 3 * 11 writes, then 11 more.
    const std::vector<vl2mus::Patch> patches = {TestPatch()};
    // The events share tick 0, so the size of the result depends only on the number of writes and
    // not on time.
    const std::vector<MusEvent> events(4, MusEvent{0, 0xC0, 0, 0});
    const Timeline whole = vl2mus::BuildSongTimeline(events, patches, 480);
    ASSERT_EQ(whole.size(), 2u + 44u);
    // 35 is used up exactly by the set-up writes and three events, 45 is one short of the whole
    // and 46 just holds it.
    for (const std::size_t room : {std::size_t{0}, std::size_t{35}, std::size_t{45}, std::size_t{46}}) {
        SCOPED_TRACE(room);
        // Starts as true, so the case that fits also shows that the flag is written and not merely
        // left alone.
        bool tooLong = true;
        const Timeline bounded = vl2mus::BuildSongTimeline(events, patches, 480, room, &tooLong);
        EXPECT_EQ(tooLong, room < whole.size());
        EXPECT_EQ(bounded, room < whole.size() ? Timeline{} : whole);
    }
    // A song of the most events, all program changes: given room for a third of its writes, it
    // is refused having taken no more than that room.
    const std::vector<MusEvent> longest(vl2mus::kMaxSongEvents, MusEvent{0, 0xC0, 0, 0});
    const std::size_t room = vl2mus::kMaxSongEvents * 11 / 3;
    // The limit is the room given plus 4 MiB. The whole timeline would need about three times that
    // room, so building it first and measuring it afterwards would not fit. The callback returns 0
    // only if the result is empty and the flag is set.
    const int status =
        testsupport::RunWithAddressLimit(room * sizeof(vl2mus::RegWrite) + (std::size_t{4} << 20), [&] {
            bool tooLong = false;
            return vl2mus::BuildSongTimeline(longest, patches, 480, room, &tooLong).empty() && tooLong ? 0
                                                                                                       : 1;
        });
    EXPECT_EQ(status, 0);
}

TEST(AdlibSong, TimelineEndsBeforeTimesPastTheSampleClock) {
    // Tick 41,466,000 leaves a second before 2^32 samples; tick 41,467,000 does not, and the
    // song ends there even though a later event would wrap round to a small time.
    const std::vector<MusEvent> events = {
        {41466000, 0x90, 60, 100}, {41467000, 0x90, 62, 100}, {41470000, 0x90, 64, 100}, {1, 0x90, 64, 100}};
    const Timeline timeline = vl2mus::BuildSongTimeline(events, {}, 480);
    // The two set-up writes and the two pitch writes of the first note; with no patches there is
    // no level write.
    ASSERT_EQ(timeline.size(), 4u);
    // 41,466,000 * 49716 / 480 = 4,294,840,950. Adding a second gives 4,294,890,666, still below
    // 2^32, while the next event with its second would reach 4,294,994,241.
    EXPECT_EQ(timeline[2].time, 4294840950u);
    EXPECT_LE(std::uint64_t{timeline.back().time} + 49716, 0xFFFFFFFFull);
}

TEST(AdlibBlocks, AppendingFrequenciesAndLevels) {
    Timeline t;
    // A write keeps its time only if that is later than the last one; otherwise it takes the next
    // sample. The request for 5 after a write at 11 lands on 12, and 40 stays 40.
    vl2mus::AppendWrite(t, 10, 0x20, 1);
    vl2mus::AppendWrite(t, 10, 0x21, 2);
    vl2mus::AppendWrite(t, 5, 0x22, 3);
    vl2mus::AppendWrite(t, 40, 0x23, 4);
    EXPECT_EQ(t, (Timeline{{10, 0x20, 1}, {11, 0x21, 2}, {12, 0x22, 3}, {40, 0x23, 4}}));

    struct Freq {
        double note;
        int fnumber;
        int block;
    };
    // The block is the octave less one, held within 0 to 7, while the note within the octave still
    // picks the number. Note 127 is the eighth note of octave 10, so it gets 515 with block 9 cut
    // to 7; -3 counts back to the tenth note, the same 579 as 21.
    const Freq freqs[] = {
        {60, 343, 4},   {71, 650, 4}, {0, 343, 0},        {11, 650, 0}, {127, 515, 7},  {200, 546, 7},
        {19.5, 530, 0}, {21, 579, 0}, {29.99927, 486, 1}, {-3, 579, 0}, {24.5, 353, 1},
    };
    for (const Freq& f : freqs) {
        SCOPED_TRACE(f.note);
        EXPECT_EQ(vl2mus::NoteToFrequency(f.note), (vl2mus::Frequency{f.fnumber, f.block}));
    }

    // The level is an attenuation, so a louder velocity gives a smaller number. The values follow
    // 63 less half the velocity, rounded down, after the velocity is held within 0 to 127: 64
    // gives 31 and 1 still gives 63.
    const int levels[][2] = {{127, 0}, {0, 63}, {64, 31}, {-10, 63}, {300, 0}, {1, 63}};
    for (const auto& l : levels)
        EXPECT_EQ(vl2mus::LevelFromVelocity(l[0]), l[1]) << l[0];

    const vl2mus::Patch patch = TestPatch();
    Timeline bend;
    // The bend is centred on 8192 and spans the given 6 semitones each way: 24 + 6 * (16383 -
    // 8192) / 8192 = 29.99927, and for 2048 below it 24 - 4.5 = 19.5.
    vl2mus::BendNote(bend, 3, 24, 30000, 6, 7);   // clamped at 16383: just under 30
    vl2mus::BendNote(bend, 4, 24, 2048, 6, 0);    // 4.5 below: 19.5
    vl2mus::SetNoteLevel(bend, patch, 3, 500, 0); // velocity clamped at 127
    vl2mus::SetNoteLevel(bend, patch, 4, -5, 0);  // and at 0
    vl2mus::BendNote(bend, 6, 24, 8192, 6, 0);    // no channel 6 for effects
    vl2mus::SetNoteLevel(bend, patch, 8, 64, 0);
    EXPECT_EQ(bend, (Timeline{{7, 0xA3, 0xE6},
                              {8, 0xB3, 0x25},
                              {9, 0xA4, 0x12},
                              {10, 0xB4, 0x22},
                              {11, 0x4B, 0x80},
                              {12, 0x4C, 0xBF}}));

    Timeline note;
    // Velocity 100, note 60, start 50 and length 1000. The key-off at 1050 counts from the start
    // asked for, not from the key-on, which comes 13 samples later. The same call for channel 7
    // adds nothing.
    vl2mus::PlayPatchNote(note, patch, 2, 100, 60, 50, 1000);
    vl2mus::PlayPatchNote(note, patch, 7, 100, 60, 50, 1000);
    EXPECT_EQ(note, Concat({OperatorWrites(50, 0x02, false),
                            OperatorWrites(55, 0x05, true),
                            {{60, 0xC2, 0x0B}, {61, 0x45, 0x8D}, {62, 0xA2, 0x57}, {63, 0xB2, 0x31}},
                            {{1050, 0xB2, 0}}}));
}

// Gives each test its own generated patches, since gtest builds a new fixture object per test, and
// reduces an effect's timeline to its key-ons and key-offs.
class AdlibEffects : public ::testing::Test {
  protected:
    std::vector<vl2mus::Patch> patches = testsupport::GeneratedAdlibPatches();

    // The times of the key-on writes of a channel's 0xB0 register.
    static std::vector<std::uint32_t> KeyOns(const Timeline& t, int channel) {
        std::vector<std::uint32_t> times;
        for (const RegWrite& w : t)
            if (w.reg == 0xB0 + channel && (w.value & 0x20))
                times.push_back(w.time);
        return times;
    }
    // Takes key-offs from any channel, unlike KeyOns, so one on the wrong channel breaks the
    // comparison.
    static std::vector<RegWrite> KeyOffs(const Timeline& t) {
        std::vector<RegWrite> offs;
        for (const RegWrite& w : t)
            if ((w.reg & 0xF0) == 0xB0 && !(w.value & 0x20))
                offs.push_back(w);
        return offs;
    }
};

TEST_F(AdlibEffects, KindsChannelsAndLengths) {
    struct Case {
        int kind;
        double seconds;
        int channel;
        std::vector<std::uint32_t> keyOns;
        std::vector<RegWrite> keyOffs;
    };
    // A note starting at 0 has its key-on at sample 13, after 11 patch writes, the level and the
    // low pitch byte. Some kinds ignore the length asked for: 2 and 3 end at 99432, two seconds,
    // for 0.5 as for 9. Kind 13 ends at 14, right behind its key-on. Each siren step is only a
    // pitch pair, so its key-on comes one sample after the step: T(20) = 13653 gives 13654.
    const std::vector<Case> cases = {
        {2, 0.5, 3, {13}, {{99432, 0xB3, 0}}},
        {3, 9, 3, {13}, {{99432, 0xB3, 0}}},
        {4, 1, 3, {13}, {{99432, 0xB3, 0}}},
        {5, 2, 5, {13}, {{99432, 0xB5, 0}}},
        {6, 1, 4, {13}, {{49716, 0xB4, 0}}},
        {7, 3600, 4, {13}, {{178977600, 0xB4, 0}}},
        {10, 0.8, 5, {13}, {{39772, 0xB5, 0}}},
        {11, 0.8, 5, {13}, {{39772, 0xB5, 0}}},
        {12, 0.8, 3, {13}, {{39772, 0xB3, 0}}},
        {13, 5, 3, {13}, {{14, 0xB3, 0}}},
        {14, 1, 4, {13}, {{99432, 0xB4, 0}}},
        // Five hits below one second: T(0), T(16), T(32), T(48), T(64), each T(8) long.
        {9,
         1,
         5,
         {13, 10935, 21858, 32781, 43703},
         {{5461, 0xB5, 0}, {16383, 0xB5, 0}, {27306, 0xB5, 0}, {38229, 0xB5, 0}, {49151, 0xB5, 0}}},
        // The siren shorter than T(20) is a plain note.
        {8, 0.2, 2, {13}, {{9943, 0xB2, 0}}},
        // One second: 85 at T(20), 80 at T(41), 85 at T(61); T(82) is too late.
        {8, 1, 2, {13, 13654, 27990, 41643}, {{49716, 0xB2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.seconds << " s");
        const Timeline t = vl2mus::BuildEffect(c.kind, c.seconds, patches, 0);
        EXPECT_EQ(vl2mus::EffectChannel(c.kind), c.channel);
        EXPECT_EQ(KeyOns(t, c.channel), c.keyOns);
        EXPECT_EQ(KeyOffs(t), c.keyOffs);
        for (const RegWrite& w : t) {
            // In registers 0xA0 to 0xC8 the low four bits are the channel, so this catches pitch
            // or feedback writes that stray to a channel the effect does not own.
            const int low = w.reg & 0x0F;
            if (w.reg >= 0xA0 && w.reg <= 0xC8) {
                EXPECT_EQ(low, c.channel) << std::hex << w.reg;
            }
        }
        for (std::size_t i = 1; i < t.size(); ++i)
            ASSERT_LE(t[i - 1].time, t[i].time);
    }
    // A kind outside 0 to 14 makes no writes, yet still reports channel 5.
    for (int kind : {-1, 15, 99}) {
        EXPECT_TRUE(vl2mus::BuildEffect(kind, 1, patches, 0).empty()) << kind;
        EXPECT_EQ(vl2mus::EffectChannel(kind), 5);
    }
    EXPECT_EQ(vl2mus::TimerSteps(8), 5461u);
    EXPECT_EQ(vl2mus::TimerSteps(20), 13653u);
}

TEST_F(AdlibEffects, TwoNotesInterleaveAndMissingPatchesAreSkipped) {
    // Kind 0: "hitcar" on 4 and "crash" on 5 laid out together, a write of each per sample,
    // then both key-offs.
    const Timeline t = vl2mus::BuildEffect(0, 1, patches, 0);
    ASSERT_EQ(t.size(), 30u);
    // Tells whether a register belongs to a channel: by its low four bits from 0xA0 on, otherwise
    // by its low five bits, which must be one of the channel's two operator offsets.
    const auto onChannel = [](int reg, int channel) {
        if (reg >= 0xA0 && reg < 0xD0)
            return (reg & 0x0F) == channel;
        return (reg & 0x1F) == vl2mus::kMelodicOperators[channel][0] ||
               (reg & 0x1F) == vl2mus::kMelodicOperators[channel][1];
    };
    // Both notes keep their own clock, so two writes share each sample: entries 0 and 1 are at
    // time 0, entries 26 and 27 at 13.
    for (std::size_t i = 0; i < 28; ++i) {
        EXPECT_EQ(t[i].time, i / 2);
        EXPECT_TRUE(onChannel(t[i].reg, i % 2 ? 5 : 4)) << i;
    }
    EXPECT_EQ(t[28], (RegWrite{14, 0xB4, 0}));
    EXPECT_EQ(t[29], (RegWrite{14, 0xB5, 0}));

    // Kind 1: the "turn" note is 61 + the random value (64: 433 at block 4).
    const Timeline one = vl2mus::BuildEffect(1, 1, patches, 3);
    bool found = false;
    for (const RegWrite& w : one)
        if (w.reg == 0xA3) {
            EXPECT_EQ(w.value, 433 & 0xFF);
            found = true;
        }
    // Without this check the loop above would pass even if no write to 0xA3 existed.
    EXPECT_TRUE(found);

    std::vector<vl2mus::Patch> noCrash = patches;
    // With entry 1 gone only the note on channel 4 is left: 14 writes and its key-off.
    noCrash.erase(noCrash.begin() + 1);
    const Timeline alone = vl2mus::BuildEffect(0, 1, noCrash, 0);
    EXPECT_EQ(alone.size(), 15u);
    EXPECT_EQ(alone.back(), (RegWrite{14, 0xB4, 0}));
    EXPECT_TRUE(vl2mus::BuildEffect(8, 5, {}, 0).empty()) << "no siren steps without the siren's note";
    // The result points into the vector passed in, and the name must match in full: a mere
    // beginning of one finds nothing.
    EXPECT_EQ(vl2mus::FindPatch(patches, "motor"), &patches[8]);
    EXPECT_EQ(vl2mus::FindPatch(patches, "moto"), nullptr);
}

TEST_F(AdlibEffects, SirenStepOnTheLastSampleStillEndsTheNote) {
    // A length of T(20) + 1: the step's key-on lands on the key-off's sample and comes first.
    const double seconds = (vl2mus::TimerSteps(20) + 1.5) / 49716.0;
    const Timeline t = vl2mus::BuildEffect(8, seconds, patches, 0);
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t.back(), (RegWrite{13654, 0xB2, 0}));
    // 0x39 is the key-on bit, block 6 << 2 and the ninth bit of the pitch, for note 85. Were the
    // two writes at this sample swapped, the siren would stay keyed on.
    EXPECT_EQ(t[t.size() - 2], (RegWrite{13654, 0xB2, 0x39}));
}

} // namespace
