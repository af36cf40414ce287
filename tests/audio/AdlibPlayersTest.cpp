/*
 * Drives the music, effects and engine players without a sound device and judges them in two ways:
 * by the PCM they render and by the timed chip writes waiting in their queues. Audio tests pull
 * buffers through RenderBytes and then measure, cut or hash the result with Loudest, Slice and
 * Hash. Queue tests read the waiting writes straight after a call, because rendering consumes
 * them. Rendering is also the only thing here that moves a player's clock, so the order of Play,
 * Stop and RenderBytes calls decides the expected times. Lengths such as 49716 are one second in
 * frames, the rate the recording test checks.
 */
#include "audio/AdlibPlayers.h"

#include "audio/PcmDump.h"
#include "game/PartTables.h"
#include "support/AdlibWriter.h"
#include "support/CpuTime.h"
#include "support/GoldenFile.h"
#include "support/MemoryLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Queued = std::vector<std::pair<int, int>>;

// A frame is four bytes: two channels of 16 bits. Only whole buffers are asked for, so the player
// can run past the requested length before the surplus is cut: 1000 frames at 512 a buffer return
// 1000 but move the player on by 1024. Clock checks after this call must use the rounded-up
// figure.
Bytes RenderBytes(SoundPlayer& player, int frames, int framesPerBuffer = 512) {
    Bytes all;
    Bytes buffer(static_cast<std::size_t>(framesPerBuffer) * 4);
    for (int done = 0; done < frames; done += framesPerBuffer) {
        player.Render(buffer.data(), static_cast<int>(buffer.size()));
        all.insert(all.end(), buffer.begin(), buffer.end());
    }
    all.resize(static_cast<std::size_t>(frames) * 4);
    return all;
}

// Gives the peak magnitude over both channels, or 0 for empty input. Bytes are joined low byte
// first and narrowed to 16 bits to bring back the sign; abs then works on an int, so -32768 gives
// 32768 instead of overflowing.
int Loudest(const Bytes& pcm) {
    int loudest = 0;
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2)
        loudest = std::max(loudest,
                           std::abs(static_cast<int>(static_cast<std::int16_t>(pcm[i] | pcm[i + 1] << 8))));
    return loudest;
}

// Offsets and lengths are in frames and nothing is clamped, so the range must lie wholly inside
// pcm.
Bytes Slice(const Bytes& pcm, int fromFrame, int frames) {
    return Bytes(pcm.begin() + fromFrame * 4, pcm.begin() + (fromFrame + frames) * 4);
}

std::vector<vl2mus::Patch> Patches() {
    return testsupport::GeneratedAdlibPatches();
}

// A song whose last write is at sample 1000: a note on voice 0, then note-offs of voice 1 in
// running status, all at tick 0, each a sample after the other.
Bytes SongEndingAt1000() {
    testsupport::AdlibSongWriter song;
    song.Event(0, 0xC0, {9}).Event(0, 0x90, {60, 127});
    // The 985 note-offs cost one write each and fill samples 16 to 1000, after the writes of the
    // program change and the note-on. Changing either of those events means changing this count
    // too.
    for (int i = 0; i < 985; ++i)
        song.Event(0, 0x81, {60, 0}, true);
    return song.Bytes();
}

// The bank must be loaded before a song is added, since a player without patches refuses songs.
// GoogleTest builds a new fixture for each test, so songs and flags do not carry over between
// them.
class AdlibMusicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const Bytes bank = testsupport::MakeAdlibBank(Patches());
        ASSERT_TRUE(music.LoadBank(bank.data(), bank.size()));
        music.InitWithoutDevice();
        music.SetVolume(1.0f);
    }
    // MVL21.MUS becomes the win piece, or is skipped when winPiece is false. It has to come last
    // in the generated list, because no song is accepted once a win piece is set. A failed ASSERT
    // here leaves only this helper and not the calling test, which is why callers check the song
    // count as well.
    void AddGeneratedSongs(bool winPiece = true) {
        for (const auto& [file, bytes] : testsupport::GeneratedAdlibSongs()) {
            if (file == "MVL21.MUS") {
                if (winPiece) {
                    ASSERT_TRUE(music.SetWinPiece("Victory", bytes.data(), bytes.size()));
                }
            } else {
                ASSERT_TRUE(music.AddSong(file, bytes.data(), bytes.size()));
            }
        }
    }
    AdlibMusicPlayer music;
};

TEST_F(AdlibMusicTest, SongLoopsOnAFreshChipAndFlagsEachPass) {
    const Bytes song = SongEndingAt1000();
    ASSERT_TRUE(music.AddSong("Short", song.data(), song.size()));
    ASSERT_EQ(music.GetSongs().at(0).writes.back().time, 1000u);
    // The length is the last write plus one second: 1000 + 49716 = 50716 frames.
    EXPECT_EQ(music.GetSongs().at(0).length, 50716u);
    music.Start();
    ASSERT_TRUE(music.IsPlaying());

    // One frame a call: the flag rises on the song's last frame of each pass, once.
    Bytes pcm;
    std::vector<int> flagged;
    std::uint8_t frame[4];
    for (int i = 0; i < 2 * 50716 + 10; ++i) {
        music.Render(frame, 4);
        pcm.insert(pcm.end(), frame, frame + 4);
        // Taking the flag also clears it; otherwise each later frame would be listed as well. The
        // first pass covers frames 0 to 50715 and the second ends at 2 * 50716 - 1 = 101431.
        if (music.TakeSongEnded())
            flagged.push_back(i);
    }
    EXPECT_EQ(flagged, (std::vector<int>{50715, 101431}));
    EXPECT_GT(Loudest(Slice(pcm, 0, 5000)), 1000);
    EXPECT_EQ(Slice(pcm, 0, 50716), Slice(pcm, 50716, 50716)) << "each pass starts on a reset chip";

    // Buffers of any size give the same samples.
    music.Start();
    // Start rewinds to the first sample, so this run can be compared with the frame-by-frame one.
    // Blocks of 1000 do not divide 50716, so the loop point falls inside a buffer.
    EXPECT_EQ(RenderBytes(music, 2 * 50716 + 10, 1000), pcm);
}

// The game picks another song when it takes the flag: an end flagged before a song was chosen
// must not move the player on from the one just started, "Victory" above all.
TEST_F(AdlibMusicTest, ChoosingASongDropsAnEndFlaggedBefore) {
    const Bytes song = SongEndingAt1000();
    ASSERT_TRUE(music.AddSong("Short", song.data(), song.size()));
    ASSERT_TRUE(music.AddSong("Other", song.data(), song.size()));
    const Bytes win = testsupport::GeneratedAdlibSongs().back().second;
    ASSERT_TRUE(music.SetWinPiece("Victory", win.data(), win.size()));
    // The ways of choosing a song are plain function pointers, which works because the lambdas
    // capture nothing.
    struct Case {
        const char* name;
        void (*choose)(AdlibMusicPlayer&);
        const char* song;
    };
    const Case cases[] = {
        {"win piece", [](AdlibMusicPlayer& m) { m.PlayWinPiece(); }, "Victory"},
        {"start", [](AdlibMusicPlayer& m) { m.Start(); }, "Short"},
        {"select", [](AdlibMusicPlayer& m) { m.SelectSong(1); }, "Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start keeps the song that is selected, so the choice left by the case before has to be
        // undone first.
        music.SelectSong(0);
        music.Start();
        // Blocks of 1000 round this up to 51000 frames, past the end at 50716, so a flag is raised
        // and deliberately left untaken.
        RenderBytes(music, 50716 + 100, 1000);
        c.choose(music);
        EXPECT_FALSE(music.TakeSongEnded());
        EXPECT_EQ(music.GetSongName(), c.song);
        RenderBytes(music, 1000);
        EXPECT_FALSE(music.TakeSongEnded()) << "the chosen song is only starting";
        EXPECT_EQ(music.GetSongName(), c.song);
    }
}

TEST_F(AdlibMusicTest, SongChoiceWinPieceAndRefusals) {
    AddGeneratedSongs();
    EXPECT_EQ(music.GetSongCount(), 3);
    EXPECT_TRUE(music.HasWinPiece());
    struct Pick {
        int index;
        int song;
    };
    // Indexes wrap round the three ordinary songs in both directions: 4 - 3 = 1, and -4 + 6 = 2.
    // The last pick leaves song 2 selected for the name check below.
    for (Pick p : {Pick{-1, 2}, Pick{4, 1}, Pick{3, 0}, Pick{-4, 2}, Pick{2, 2}}) {
        music.SelectSong(p.index);
        EXPECT_EQ(music.GetCurrentSong(), p.song) << p.index;
    }
    EXPECT_EQ(music.GetSongName(), "MVL2.MUS");

    music.PlayWinPiece();
    // The win piece sits at the index just past the ordinary songs, which SelectSong cannot reach
    // because 3 wraps to 0.
    EXPECT_EQ(music.GetCurrentSong(), 3);
    EXPECT_EQ(music.GetSongName(), "Victory");
    music.Start();
    EXPECT_EQ(music.GetCurrentSong(), 0) << "Start leaves the win piece for the first song";

    music.Pause();
    EXPECT_TRUE(music.IsPaused());
    music.Resume();
    EXPECT_FALSE(music.IsPaused());
    music.Stop();
    EXPECT_FALSE(music.IsPlaying());
    // Resume after Stop must neither restart the song nor leave the player marked as paused.
    music.Resume();
    EXPECT_FALSE(music.IsPaused());

    const Bytes song = testsupport::GeneratedAdlibSongs()[0].second;
    EXPECT_FALSE(music.AddSong("late", song.data(), song.size())) << "no song after the win piece";
    EXPECT_FALSE(music.SetWinPiece("again", song.data(), song.size()));
    // A song's events begin after 70 bytes, so this one has a header and no events. It is refused,
    // but not for its length.
    const Bytes header(70, 0x90);
    // This player never gets InitWithoutDevice. It can still load a bank and take songs, and Start
    // selects one without playing it.
    AdlibMusicPlayer fresh;
    const Bytes bank = testsupport::MakeAdlibBank(Patches());
    EXPECT_FALSE(fresh.AddSong("no bank", song.data(), song.size())) << "no patches, no song";
    EXPECT_FALSE(fresh.RefusedForLength());
    fresh.LoadBank(bank.data(), bank.size());
    EXPECT_FALSE(fresh.AddSong("header only", header.data(), header.size()));
    EXPECT_FALSE(fresh.RefusedForLength());
    EXPECT_TRUE(fresh.AddSong("fine", song.data(), song.size()));
    fresh.Start();
    EXPECT_FALSE(fresh.IsPlaying()) << "nothing plays without a device";
    EXPECT_EQ(fresh.GetSongName(), "fine");

    music.Close();
    EXPECT_EQ(music.GetSongCount(), 0);
    EXPECT_FALSE(music.HasWinPiece());
    EXPECT_EQ(music.GetSongName(), "AdLib");
    // The 0xAA fill shows that a closed player writes silence into the buffer and does not just
    // leave it as it was.
    Bytes buffer(64, 0xAA);
    music.Render(buffer.data(), static_cast<int>(buffer.size()));
    EXPECT_EQ(buffer, Bytes(64, 0));
}

// `events` program changes of voice 0 at tick 0, two bytes each in running status: the most
// writes (eleven) a song can get out of each byte pair.
Bytes ProgramChanges(std::size_t events) {
    Bytes song(70, 0);
    // Its whole size at once: growing it in the insert makes GCC 12 warn at -O3 of a copy out of
    // bounds (-Warray-bounds) that does not happen.
    song.reserve(73 + 2 * (events - 1));
    // Delay 0, the program-change status byte, then program 0. The zeros added next are read in
    // pairs as delay and program, with the status carried over.
    song.insert(song.end(), {0x00, 0xC0, 0x00});
    song.resize(song.size() + 2 * (events - 1), 0x00);
    return song;
}

TEST_F(AdlibMusicTest, SongsPastTheirBoundsAreLeftOutAndTheRestPlay) {
    struct Case {
        const char* what;
        std::size_t events;
        bool song;
    };
    for (const Case& c : {Case{"at the bound", vl2mus::kMaxSongEvents, true},
                          Case{"one event past it", vl2mus::kMaxSongEvents + 1, false}}) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = ProgramChanges(c.events);
        std::vector<vl2mus::MusEvent> events;
        // Starts as the opposite of what is expected, so the check below fails unless ParseSong
        // sets the flag on success as well as on refusal.
        bool tooLong = c.song;
        EXPECT_EQ(vl2mus::ParseSong(bytes.data(), bytes.size(), events, &tooLong), c.song);
        // A refused song must leave the list empty and not filled up to the bound.
        EXPECT_EQ(events.size(), c.song ? c.events : 0u);
        EXPECT_EQ(tooLong, !c.song);
    }

    // A game file may be 16 MiB: eight million program changes, 700 MiB of writes unbounded.
    const Bytes huge = ProgramChanges(std::size_t{8} << 20);
    // The body runs in a child process, so it reports through its exit status and not through test
    // macros: 1 means the song was accepted, 3 refused for another reason, 2 too slow and 0 as
    // wanted.
    const int status = testsupport::RunWithAddressLimit(std::uint64_t{64} << 20, [&] {
        if (music.AddSong("huge", huge.data(), huge.size()))
            return 1;
        if (!music.RefusedForLength())
            return 3;
        // The child's processor time (from the fork), which a busy machine hardly stretches.
        return testsupport::ProcessCpuSeconds() < 2.0 ? 0 : 2;
    });
    EXPECT_EQ(status, 0);

    // Two songs at the bound take all songs together past theirs: the second is left out, and
    // the game's own songs still come in after it.
    const Bytes full = ProgramChanges(vl2mus::kMaxSongEvents);
    EXPECT_TRUE(music.AddSong("full", full.data(), full.size()));
    EXPECT_FALSE(music.AddSong("full again", full.data(), full.size()));
    EXPECT_TRUE(music.RefusedForLength());
    EXPECT_FALSE(music.SetWinPiece("full win", full.data(), full.size()));
    EXPECT_TRUE(music.RefusedForLength());
    const Bytes header(70, 0);
    EXPECT_FALSE(music.AddSong("header only", header.data(), header.size()));
    EXPECT_FALSE(music.RefusedForLength()) << "each refusal gives its own reason";
    AddGeneratedSongs();
    // One full song and the three ordinary generated ones; the refused songs take no slot.
    EXPECT_EQ(music.GetSongCount(), 4);
    EXPECT_TRUE(music.HasWinPiece());
    std::size_t writes = 0;
    for (const AdlibMusicPlayer::Song& song : music.GetSongs()) {
        SCOPED_TRACE(song.name);
        EXPECT_EQ(song.writes.capacity(), song.writes.size()) << "no memory held past the count";
        writes += song.writes.size();
    }
    EXPECT_LE(writes, AdlibMusicPlayer::kMaxAllSongWrites);
}

TEST(AdlibGain, VolumesAndClamping) {
    // Volume is clamped to 0..1 and scaled by 742, so 0.5 gives 371 and 2.0 gives the same as 1.0.
    const std::pair<float, int> volumes[] = {{-0.1f, 0}, {0.0f, 0}, {0.5f, 371}, {1.0f, 742}, {2.0f, 742}};
    for (auto [v, g] : volumes)
        EXPECT_EQ(AdlibVolumeToGain(v), g) << v;
    // A gain of 256 leaves a sample unchanged. The product is divided by 256 towards zero and then
    // clamped to 16 bits: -3 * 742 = -2226 gives -8, not -9, and 20000 * 742 / 256 = 57968 becomes
    // 32767.
    const int gains[][3] = {
        {100, 256, 100}, {-3, 742, -8}, {20000, 742, 32767}, {-20000, 742, -32768}, {5, 0, 0}};
    for (const auto& g : gains)
        EXPECT_EQ(ApplyGain(g[0], g[1]), g[2]) << g[0] << " x " << g[1];
    // The block form must agree with the single one over every sample, at the players' gains and
    // at the edge where a product no longer fits in 32 bits.
    std::vector<std::int16_t> all;
    // The counter is an int because a 16-bit one could never pass 32767 and the loop would not
    // end.
    for (int v = -32768; v <= 32767; ++v)
        all.push_back(static_cast<std::int16_t>(v));
    // The edge lies between -65535 and -65536: -32768 * -65535 = 2147450880 still fits in a signed
    // 32-bit value, while -32768 * -65536 is exactly 2^31 and does not.
    for (int gain : {0, 1, 255, 256, 371, 742, 1228, 1536, 65535, 65536, -65535, -65536, 1 << 30}) {
        std::vector<std::int16_t> block = all;
        ApplyGainToBlock(block.data(), static_cast<int>(block.size()), gain);
        for (std::size_t i = 0; i < all.size(); ++i)
            ASSERT_EQ(block[i], ApplyGain(all[i], gain)) << all[i] << " x " << gain;
    }
    // The engine has its own scale, with 1536 at full volume: 0.8 * 1536 = 1228.8, cut to 1228.
    EXPECT_EQ(AdlibEngineVolumeToGain(0.8f), 1228);
    EXPECT_EQ(AdlibEngineVolumeToGain(1.5f), 1536);
    EXPECT_EQ(AdlibEngineVolumeToGain(-1.0f), 0);
}

// Every test calls Open first, since a player that was not initialised ignores Play. The random
// source is fixed so that any pitch variation repeats.
class AdlibSfxTest : public ::testing::Test {
  protected:
    void Open(std::uint64_t clock = 0) {
        sfx.InitWithoutDevice(Patches(), clock);
        sfx.SetVolume(1.0f);
        sfx.SetRandomForTesting([] { return 3; });
    }
    // Pending writes to a register, as (time after `from`, value).
    std::vector<std::pair<std::uint64_t, int>> Pending(int reg, std::uint64_t from) const {
        std::vector<std::pair<std::uint64_t, int>> found;
        for (const auto& w : sfx.GetPendingForTesting())
            if (w.reg == reg)
                found.emplace_back(w.time - from, w.value);
        return found;
    }
    AdlibSfxPlayer sfx;
};

TEST_F(AdlibSfxTest, GasPumpHoldsUntilStopped) {
    Open();
    sfx.Play(7, 0);
    // An effect's writes start 256 samples after the clock and follow one sample apart, which puts
    // the key-on 13 samples in. The key-off time is counted from the effect's start: 3600 * 49716
    // = 178977600.
    EXPECT_EQ(Pending(0xB4, 0),
              (std::vector<std::pair<std::uint64_t, int>>{{256 + 13, 0x39}, {256 + 178977600, 0}}))
        << "a length of 0 is an hour";
    const Bytes before = RenderBytes(sfx, 3 * 49716);
    const int held = Loudest(Slice(before, 2 * 49716, 49716));
    EXPECT_GT(held, 1000) << "still sounding after three seconds";

    sfx.Stop(7);
    const auto pending = sfx.GetPendingForTesting();
    ASSERT_FALSE(pending.empty());
    EXPECT_EQ(pending.front().reg, 0xB4);
    // The key-off is due at the clock itself, without the 256-sample lead that Play uses.
    EXPECT_EQ(pending.front().time, sfx.GetClock());
    EXPECT_EQ(Pending(0xB4, 0).size(), 1u) << "the hour's key-off is dropped";
    RenderBytes(sfx, 512);
    EXPECT_TRUE(sfx.GetPendingForTesting().empty()) << "keyed off within the next buffer";
    const Bytes after = RenderBytes(sfx, 4 * 49716);
    // The last of four further seconds must be below a fifth of the held peak, which leaves the
    // release time to fade.
    EXPECT_LT(Loudest(Slice(after, 3 * 49716, 49716)) * 5, held) << "released";
}

TEST_F(AdlibSfxTest, MergedEffectsKeepTimeOrder) {
    Open();
    // Moves the clock to 1024, two buffers of 512, so that times wrongly counted from zero would
    // show.
    RenderBytes(sfx, 1000);
    const std::uint64_t clock = sfx.GetClock();
    sfx.Play(3, 1); // channel 3
    sfx.Play(2, 1); // channel 3 again
    sfx.Play(5, 1); // channel 5
    const auto pending = sfx.GetPendingForTesting();
    for (std::size_t i = 1; i < pending.size(); ++i)
        ASSERT_LE(pending[i - 1].time, pending[i].time);
    // At equal times the earlier effect's write comes first: the first writes of the three
    // effects at clock + 256.
    ASSERT_GE(pending.size(), 3u);
    EXPECT_EQ(pending[0].time, clock + 256u);
    EXPECT_EQ(pending[0].reg, 0x28);
    EXPECT_EQ(pending[1].reg, 0x28);
    EXPECT_EQ(pending[2].reg, 0x2A);
    EXPECT_EQ(Pending(0xB5, clock),
              (std::vector<std::pair<std::uint64_t, int>>{{256 + 13, 0x39}, {256 + 49716, 0}}));
}

TEST_F(AdlibSfxTest, ClockPastTwoToTheThirtyTwo) {
    // The clock starts 1001 samples short of 2^32. The effect begins before that point, at +256,
    // and its key-off at +256 + 24858 lies beyond it, so one effect has times on both sides.
    const std::uint64_t start = 0xFFFFFFFFull - 1000;
    Open(start);
    sfx.Play(6, 0.5);
    EXPECT_EQ(Pending(0xB4, start),
              (std::vector<std::pair<std::uint64_t, int>>{{256 + 13, 0x36}, {256 + 24858, 0}}));
    const Bytes pcm = RenderBytes(sfx, 49716);
    EXPECT_EQ(Loudest(Slice(pcm, 0, 256)), 0) << "nothing before the effect is due";
    EXPECT_GT(Loudest(Slice(pcm, 300, 2000)), 1000);
    EXPECT_TRUE(sfx.GetPendingForTesting().empty()) << "the key-off came due past 2^32";
    // 49716 frames take 98 buffers of 512, since 97 reach only 49664.
    EXPECT_EQ(sfx.GetClock(), start + 98 * 512);
}

TEST_F(AdlibSfxTest, DroneLevels) {
    Open();
    sfx.StartDrone();
    auto pending = sfx.GetPendingForTesting();
    // Each of the two channels gets 14 writes for its note and two for the bend, and then one
    // key-off an hour later.
    ASSERT_EQ(pending.size(), 2 * (14 + 2) + 2u);
    // The bend to 18 (six semitones down) asked for at sample 1 comes before the note's own
    // frequency; the level set next gives the pitch.
    EXPECT_EQ(Pending(0xB3, 0), (std::vector<std::pair<std::uint64_t, int>>{
                                    {256 + 2, 0x21}, {256 + 13, 0x25}, {256 + 178977600, 0}}));
    // Plays out the start's writes, due up to sample 269, so that only the two distant key-offs
    // are still waiting when the levels are tried.
    RenderBytes(sfx, 512);

    struct Level {
        int level;
        Queued writes; // A3, B3, 4B, A4, B4, 4C
    };
    // The low two bits of the B register are the top of the frequency number. On channel 3, level
    // 0 gives 0x157 = 343 and level 20 gives 0x1E6 = 486, a ratio of 1.417, or about six semitones
    // up. Level -8 also drops a block, from 0x25 to 0x22.
    const Level levels[] = {
        {0, {{0xA3, 0x57}, {0xB3, 0x25}, {0x4B, 22}, {0xA4, 0x57}, {0xB4, 0x25}, {0x4C, 22}}},
        // Capped at a bend of 16383: channel 3 just under 30, not 31.5.
        {20, {{0xA3, 0xE6}, {0xB3, 0x25}, {0x4B, 26}, {0xA4, 0xE6}, {0xB4, 0x25}, {0x4C, 26}}},
        // Three and four and a half semitones down, velocity 74.
        {-8, {{0xA3, 0x43}, {0xB3, 0x22}, {0x4B, 26}, {0xA4, 0x12}, {0xB4, 0x22}, {0x4C, 26}}},
    };
    for (const Level& l : levels) {
        SCOPED_TRACE(l.level);
        const std::uint64_t clock = sfx.GetClock();
        sfx.SetDrone(l.level);
        std::vector<AdlibSfxPlayer::PendingWrite> now;
        // The one-second window leaves out the key-offs still waiting from StartDrone, so just the
        // six writes of this level remain.
        for (const auto& w : sfx.GetPendingForTesting())
            if (w.time < clock + 49716)
                now.push_back(w);
        ASSERT_EQ(now.size(), 6u);
        Queued got;
        for (std::size_t i = 0; i < now.size(); ++i) {
            EXPECT_EQ(now[i].time, clock + 256 + i);
            got.emplace_back(now[i].reg, now[i].value);
        }
        EXPECT_EQ(got, l.writes);
        RenderBytes(sfx, 512);
    }

    // Six writes are waiting when the drone stops. The four pitch writes must go, because their B
    // values carry the key-on bit 0x20 and would sound the notes again after the key-off. Two new
    // key-offs and the two levels make four.
    sfx.SetDrone(3);
    sfx.StopDrone();
    pending = sfx.GetPendingForTesting();
    ASSERT_EQ(pending.size(), 4u) << "the bends go, the two levels stay";
    EXPECT_EQ(pending[0].reg, 0xB3);
    EXPECT_EQ(pending[1].reg, 0xB4);
    EXPECT_EQ(pending[0].time, sfx.GetClock());
}

// The game starts the drone and sets its level in one go: the level's pitch and loudness must
// be the last word, not the start's own note and velocity.
TEST_F(AdlibSfxTest, LevelSetRightAfterTheStartWins) {
    Open();
    sfx.StartDrone();
    sfx.SetDrone(20);
    const auto pending = sfx.GetPendingForTesting();
    for (std::size_t i = 1; i < pending.size(); ++i)
        ASSERT_LE(pending[i - 1].time, pending[i].time);
    // Later writes overwrite earlier ones, so the map ends up with what the chip would hold. This
    // relies on the time order checked just above. A register never written reads as 0 and fails
    // its check.
    std::map<int, int> last;
    for (const auto& w : pending)
        if (w.time < 49716)
            last[w.reg] = w.value;
    EXPECT_EQ(last[0xA3], 0xE6);
    EXPECT_EQ(last[0xB3], 0x25);
    EXPECT_EQ(last[0x4B], 26);
    EXPECT_EQ(last[0xA4], 0xE6);
    EXPECT_EQ(last[0x4C], 26);
}

// The pitch variation of kind 1 comes from the game's seeded sound stream: a seeded run plays
// the same effects, and the draws of the game itself are not moved by them.
TEST(AdlibSfxRandom, SeededRunsPlayTheSameVariationsAndLeaveTheGameDrawsAlone) {
    // No random source is set here, so Play uses the game's own. Nothing is rendered, so each
    // round records the whole queue so far, and the engine's next draw is returned along with the
    // writes.
    const auto play = [](std::uint32_t seed) {
        SeedRandomEngine(seed);
        AdlibSfxPlayer sfx;
        sfx.InitWithoutDevice(Patches());
        std::vector<std::tuple<std::uint64_t, int, int>> writes;
        for (int i = 0; i < 6; ++i) {
            sfx.Play(1, 0.25);
            for (const auto& w : sfx.GetPendingForTesting())
                writes.emplace_back(w.time, w.reg, w.value);
        }
        return std::make_pair(writes, GetRandomEngine()());
    };
    const auto first = play(11);
    const auto second = play(11);
    EXPECT_EQ(first.first, second.first);
    // Reseeding and drawing once gives the value expected when the effects took nothing from the
    // game's engine.
    SeedRandomEngine(11);
    EXPECT_EQ(first.second, GetRandomEngine()()) << "the game's next draw is the one it had without sound";
}

TEST(AdlibSfxOff, NothingWithoutPatchesOrDevice) {
    AdlibSfxPlayer sfx;
    sfx.Play(3, 1);
    sfx.StartDrone();
    sfx.Stop(3);
    EXPECT_TRUE(sfx.GetPendingForTesting().empty());
    AdlibSfxPlayer noMotor;
    std::vector<vl2mus::Patch> patches = Patches();
    // Without this patch the drone must queue nothing at all, neither on StartDrone nor on a later
    // SetDrone.
    patches.erase(patches.begin() + 8);
    noMotor.InitWithoutDevice(patches);
    noMotor.StartDrone();
    noMotor.SetDrone(4);
    EXPECT_TRUE(noMotor.GetPendingForTesting().empty());
}

TEST(AdlibEngineConversions, RpmHzLevels) {
    struct Case {
        int rpm;
        bool muffler;
        int fnumber;
        int block;
        int attenuation;
    };
    // At 800 and 1500 rpm the result is the same lowest pitch. From 5699 to 5700 rpm the pitch
    // jumps from 775 to 865 while the attenuation stays 5. With the muffler removed the
    // attenuation is 0 at both speeds tried.
    const Case cases[] = {
        {1500, false, 485, 0, 23}, {800, false, 485, 0, 23}, {7000, false, 865, 0, 0},
        {5700, false, 865, 0, 5},  {5699, false, 775, 0, 5}, {4500, false, 692, 0, 10},
        {4500, true, 692, 0, 0},   {9000, true, 865, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rpm);
        AdlibEnginePlayer engine;
        engine.SetMufflerRemoved(c.muffler);
        engine.InitWithoutDevice();
        engine.Start();
        const Queued queued = engine.GetQueuedForTesting();
        // Twelve writes for the instrument from InitWithoutDevice and three from Start: two for
        // the pitch and one for the level.
        ASSERT_EQ(queued.size(), 15u);
        engine.SetRpm(c.rpm);
        const vl2mus::Frequency f{c.fnumber, c.block};
        // The last value pushed for each register, whether Start or SetRpm pushed it.
        std::map<int, int> last;
        for (auto [reg, value] : engine.GetQueuedForTesting())
            last[reg] = value;
        EXPECT_EQ(last[0xA3], f.fnumber & 0xFF);
        // 0x20 is the key-on bit, the block sits above bit 2 and the top of the frequency number
        // fills the lowest bits: 865 is 0x361, so block 0 gives 0x23.
        EXPECT_EQ(last[0xB3], 0x20 | (f.block << 2) | (f.fnumber >> 8));
        EXPECT_EQ(last[0x4B], c.attenuation);
    }
    EXPECT_NEAR(AdlibEngineRpmToHz(5699), 36.74, 0.005);
    EXPECT_DOUBLE_EQ(AdlibEngineRpmToHz(800), 23.0);
    EXPECT_DOUBLE_EQ(AdlibEngineSpeedToHz(20000), AdlibEngineRpmToHz(4833));
    EXPECT_EQ(AdlibEngineLevel(5700, false), 115);
    EXPECT_EQ(AdlibLevelToAttenuation(80), 23);
    EXPECT_EQ(AdlibLevelToAttenuation(-1), 63);
    EXPECT_EQ(AdlibLevelToAttenuation(128), 0);
    EXPECT_EQ(HzToFnumBlock(23), (vl2mus::Frequency{485, 0}));
    EXPECT_EQ(HzToFnumBlock(41), (vl2mus::Frequency{865, 0}));
    // The lowest block whose number fits in 1023 is used. 100 Hz needs about 2109 in block 0 and
    // 1054 in block 1, so it becomes 527 in block 2. Frequencies that are too high end at the
    // largest pair, and negative ones at zero.
    EXPECT_EQ(HzToFnumBlock(100), (vl2mus::Frequency{527, 2}));
    EXPECT_EQ(HzToFnumBlock(1e9), (vl2mus::Frequency{1023, 7}));
    EXPECT_EQ(HzToFnumBlock(-5), (vl2mus::Frequency{0, 0}));
}

TEST(AdlibEngineRing, SendsChangesOnlyAndKeepsSixtyThree) {
    AdlibEnginePlayer engine;
    int accepted = 0;
    // Nothing drains the queue here, so values 0 to 62 fill it. The next Push returns false and
    // the writes already waiting stay as they were.
    for (int i = 0; i < 64; ++i)
        accepted += engine.Push(0x40, static_cast<std::uint8_t>(i)) ? 1 : 0;
    EXPECT_EQ(accepted, 63);
    EXPECT_EQ(engine.GetQueuedForTesting().back().second, 62) << "the 64th write is dropped";

    AdlibEnginePlayer e;
    e.InitWithoutDevice();
    EXPECT_EQ(e.GetQueuedForTesting().size(), 12u) << "the instrument";
    e.Start();
    Bytes drained(2048);
    // One buffer of 512 frames must take the whole queue, so that the checks below see only new
    // writes.
    e.Render(drained.data(), static_cast<int>(drained.size()));
    EXPECT_TRUE(e.GetQueuedForTesting().empty());
    e.SetRpm(1500);
    EXPECT_TRUE(e.GetQueuedForTesting().empty()) << "unchanged values are not sent";
    e.SetRpm(1510);
    // The frequency number goes from 485 (0x1E5) to 486 (0x1E6). Only the low byte differs, so
    // neither the B register nor the level is sent.
    EXPECT_EQ(e.GetQueuedForTesting(), (Queued{{0xA3, 0xE6}}));
    e.SetMufflerRemoved(false);
    EXPECT_EQ(e.GetQueuedForTesting().size(), 1u) << "an unchanged muffler pushes nothing";
    e.SetMufflerRemoved(true);
    EXPECT_EQ(e.GetQueuedForTesting().back(), (std::pair<int, int>{0x4B, 0}));
    e.SetSpeedOffset(20000);
    const Queued q = e.GetQueuedForTesting();
    EXPECT_EQ(q.back(), (std::pair<int, int>{0xB3, 0x22})) << "4833 rpm; level 127 was sent already";
    e.Stop();
    EXPECT_EQ(e.GetQueuedForTesting().back(), (std::pair<int, int>{0xB3, 0}));
    EXPECT_FALSE(e.IsRunning());
    e.SetMufflerRemoved(false);
    EXPECT_EQ(e.GetQueuedForTesting().back(), (std::pair<int, int>{0xB3, 0})) << "stopped: nothing sent";
}

std::string Hash(const Bytes& pcm) {
    return testsupport::HexOf(testsupport::Fnv1a64(pcm.data(), pcm.size()));
}

TEST(AdlibGolden, RenderedSound) {
    testsupport::GoldenFile golden(std::string(QUILL_SOURCE_DIR) + "/tests/audio/AdlibGolden.txt",
                                   "# FNV-1a 64 of the AdLib players' rendered PCM.\n");
    const Bytes bank = testsupport::MakeAdlibBank(Patches());
    for (const auto& [file, bytes] : testsupport::GeneratedAdlibSongs()) {
        // A new player for each song keeps one hash from depending on what was played before. The
        // win piece's file is added as an ordinary song here.
        AdlibMusicPlayer music;
        music.LoadBank(bank.data(), bank.size());
        music.InitWithoutDevice();
        music.SetVolume(0.8f);
        ASSERT_TRUE(music.AddSong(file, bytes.data(), bytes.size()));
        music.Start();
        const Bytes pcm = RenderBytes(music, static_cast<int>(music.GetSongs()[0].length), 1024);
        EXPECT_GT(Loudest(pcm), 1000) << file;
        golden.Check("song_" + file, Hash(pcm));
    }
    for (int kind = 0; kind <= 14; ++kind) {
        AdlibSfxPlayer sfx;
        sfx.InitWithoutDevice(Patches());
        sfx.SetVolume(0.8f);
        // Kind 1 varies its pitch at random, so its hash would not repeat without a fixed source.
        sfx.SetRandomForTesting([] { return 5; });
        sfx.Play(kind, 1.0);
        // The effect lasts one second; the longer render also takes in the 256-sample lead and the
        // fading tail.
        golden.Check("effect_" + std::to_string(kind), Hash(RenderBytes(sfx, 2 * 49716 + 5000)));
    }
    for (int level : {0, 8, -8}) {
        AdlibSfxPlayer sfx;
        sfx.InitWithoutDevice(Patches());
        sfx.SetVolume(0.8f);
        sfx.StartDrone();
        sfx.SetDrone(level);
        golden.Check("drone_" + std::to_string(level), Hash(RenderBytes(sfx, 49716)));
    }
    struct Engine {
        const char* name;
        int rpm;
        bool mufflerRemoved;
    };
    for (Engine e : {Engine{"1500", 1500, false}, Engine{"4500", 4500, false}, Engine{"7000", 7000, false},
                     Engine{"4500_no_muffler", 4500, true}}) {
        AdlibEnginePlayer engine;
        engine.SetMufflerRemoved(e.mufflerRemoved);
        engine.InitWithoutDevice();
        engine.Start();
        engine.SetRpm(e.rpm);
        const Bytes pcm = RenderBytes(engine, 49716);
        EXPECT_GT(Loudest(pcm), 500) << e.name;
        golden.Check(std::string("engine_") + e.name, Hash(pcm));
    }
    golden.Finish();
}

// A constant clock for the recorder, so that no time passes between buffers during the test.
std::uint64_t FixedNow() {
    return 5000;
}

TEST(AdlibTaps, EachPlayerRecordsWhatItRendered) {
    testsupport::TempDir dir;
    const std::string base = (dir.path() / "rec").string();
    const Bytes bank = testsupport::MakeAdlibBank(Patches());
    const Bytes song = testsupport::GeneratedAdlibSongs()[2].second;
    AdlibMusicPlayer music;
    music.LoadBank(bank.data(), bank.size());
    music.InitWithoutDevice();
    music.SetVolume(1.0f);
    music.AddSong("Song", song.data(), song.size());
    music.Start();
    AdlibSfxPlayer sfx;
    sfx.InitWithoutDevice(Patches());
    sfx.SetVolume(1.0f);
    sfx.Play(8, 1.0);
    AdlibEnginePlayer engine;
    engine.InitWithoutDevice();
    engine.Start();

    // The clock is set before recording starts, and both come before the first render, so the
    // files and `rendered` begin at the same frame.
    pcmdump::SetClock(&FixedNow);
    pcmdump::Start(base);
    Bytes rendered[3];
    SoundPlayer* players[3] = {&music, &sfx, &engine};
    // The players take turns in each round, so buffers mixed up between recordings would show in
    // the comparison.
    for (int round = 0; round < 20; ++round)
        for (int p = 0; p < 3; ++p) {
            // Length and buffer size are equal, so there is one Render call and nothing is cut
            // off. With a cut, the file would hold frames that `rendered` lacks.
            const Bytes pcm = RenderBytes(*players[p], 1024, 1024);
            rendered[p].insert(rendered[p].end(), pcm.begin(), pcm.end());
        }
    const auto streams = pcmdump::Stop();
    // Put back before the first ASSERT, which could end the test and leave later ones with the
    // fixed clock.
    pcmdump::SetClock(nullptr);
    ASSERT_EQ(streams.size(), 3u);
    const char* names[3] = {"adlib_music", "adlib_sfx", "adlib_engine"};
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(names[p]);
        std::ifstream in(base + "." + names[p] + ".pcm", std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration. A file that
        // could not be opened gives no bytes and fails the comparison.
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(file, rendered[p]);
        EXPECT_GT(Loudest(file), 500);
    }
    for (const pcmdump::Stream& s : streams) {
        EXPECT_EQ(s.rate, 49716);
        EXPECT_EQ(s.channels, 2);
    }
}

} // namespace
