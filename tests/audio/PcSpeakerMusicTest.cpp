// The PC-speaker music player, rendered without a device.
#include "audio/PcSpeakerMusicPlayer.h"
#include "audio/PcmDump.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// Pins down the music player by rendering it by hand and checking the samples beside the state it
// reports. Playing brings a player up without a device and Render pulls mono 16-bit samples from
// it, so song time passes only as samples are asked for. The tests go from note lengths and
// wrapping to the square wave, its phase across a rest, song changes and the recording. A tick is
// 44100 / 72.826 = 605.55 samples; rounded down to 605, a call could in time fall between two
// ticks.
constexpr int kSamplesPerTick = 606; // 44100 / 72.826, rounded up: one tick per call

// Asks for at most 512 samples at a time, so one tick's 606 arrive as 512 and then 94, and the
// player has to carry its note time and phase across calls. The length it is given is in bytes,
// two per sample.
std::vector<std::int16_t> Render(PcSpeakerMusicPlayer& player, int samples) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(samples));
    for (int done = 0; done < samples; done += 512) {
        const int n = std::min(512, samples - done);
        player.Render(reinterpret_cast<std::uint8_t*>(out.data() + done), n * 2);
    }
    return out;
}

bool Silent(const std::vector<std::int16_t>& pcm) {
    return std::all_of(pcm.begin(), pcm.end(), [](std::int16_t s) { return s == 0; });
}

// Hands back the same player so that the call can sit inside Render(...). The caller keeps
// ownership.
PcSpeakerMusicPlayer& Playing(PcSpeakerMusicPlayer& player, const std::vector<VlNote>& song) {
    player.StartWithoutDevice(44100);
    player.SetSong(song);
    player.Play();
    return player;
}

} // namespace

TEST(PcSpeakerMusicPlayer, NotesLastTheirTicksAndTheSongWrapsRound) {
    struct Case {
        const char* name;
        std::vector<VlNote> song;
        std::vector<bool> sounding; // after each tick
        std::vector<bool> ended;    // the flag taken after each tick
    };
    // With one note of 3, ticks 1 to 3 play it and tick 4 begins it again, which raises the ended
    // flag. Tick 5 reads false because taking the flag clears it.
    const Case cases[] = {
        {"empty song", {}, {false, false, false, false}, {false, false, false, false}},
        {"one note of 3", {{3, 1000}}, {true, true, true, true, true}, {false, false, false, true, false}},
        {"duration 0 lasts one tick",
         {{0, 1000}, {1, 0}},
         {true, false, true, false},
         {false, false, true, false}},
        {"a rest", {{1, 1000}, {2, 0}}, {true, false, false, true}, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcSpeakerMusicPlayer player;
        Playing(player, c.song);
        for (std::size_t t = 0; t < c.sounding.size(); ++t) {
            SCOPED_TRACE(t);
            const auto pcm = Render(player, kSamplesPerTick);
            EXPECT_EQ(player.IsSounding(), c.sounding[t]);
            EXPECT_EQ(player.TakeSongEnded(), c.ended[t]);
            if (!c.sounding[t]) {
                EXPECT_EQ(player.Frequency(), 0.0f);
            }
        }
    }
    EXPECT_FLOAT_EQ(PcSpeakerMusicPlayer::DivisorToHz(1193), 1193182.0f / 1193.0f);
    // A rest is a note with divisor 0, so 0 must give 0 Hz and not a division by zero.
    EXPECT_EQ(PcSpeakerMusicPlayer::DivisorToHz(0), 0.0f);
}

TEST(PcSpeakerMusicPlayer, SquareWaveAtTheNotesFrequencyAndGain) {
    PcSpeakerMusicPlayer player;
    Playing(player, {{100, 2712}}); // 440 Hz: about 100 samples a period
    player.SetGain(5000);
    const auto pcm = Render(player, 3 * kSamplesPerTick);
    // Zeros may come before the first note takes hold. Both the count and the time below start
    // after them.
    const auto first = std::find_if(pcm.begin(), pcm.end(), [](std::int16_t s) { return s != 0; });
    ASSERT_NE(first, pcm.end());
    int changes = 0;
    for (auto it = first; it != pcm.end(); ++it) {
        EXPECT_EQ(std::abs(*it), 5000);
        // The first sample has no predecessor, and it - 1 could lie before the buffer.
        changes += it != first && *it != *(it - 1);
    }
    const double seconds = static_cast<double>(pcm.end() - first) / 44100;
    // The sign changes twice a period, so 1818 samples at 440 Hz give about 36 changes. The margin
    // covers where the window cuts the wave.
    EXPECT_NEAR(changes, 2 * 1193182.0 / 2712 * seconds, 2);

    // Gain 0: zeros while the notes go on.
    PcSpeakerMusicPlayer quiet;
    Playing(quiet, {{1, 2000}, {1, 3000}});
    quiet.SetGain(0);
    EXPECT_TRUE(Silent(Render(quiet, 4 * kSamplesPerTick)));
    EXPECT_TRUE(quiet.TakeSongEnded());
}

TEST(PcSpeakerMusicPlayer, RestKeepsThePhase) {
    // The same note with and without a rest in the middle: after the rest the wave goes on
    // where it stopped.
    PcSpeakerMusicPlayer rest;
    PcSpeakerMusicPlayer plain;
    const auto a = Render(Playing(rest, {{2, 1500}, {2, 0}, {2, 1500}}), 8 * kSamplesPerTick);
    // Two equal notes in a row sound as one unbroken wave, which makes b the reference for a.
    const auto b = Render(Playing(plain, {{2, 1500}, {2, 1500}}), 8 * kSamplesPerTick);
    const auto start = std::find_if(a.begin(), a.end(), [](std::int16_t s) { return s != 0; });
    const auto restAt = std::find(start, a.end(), 0);
    const auto resume = std::find_if(restAt, a.end(), [](std::int16_t s) { return s != 0; });
    // Covers all three searches: if the note or the rest is not found, the later ones also return
    // the end.
    ASSERT_NE(resume, a.end());
    EXPECT_GT(resume - restAt, 2 * kSamplesPerTick - 10);
    const std::size_t from = static_cast<std::size_t>(restAt - a.begin());
    // If the phase was kept, the wave after the rest equals what b holds at the index where the
    // rest began. 1200 samples stay within the second note's two ticks, about 1211.
    EXPECT_TRUE(std::equal(resume, resume + 1200, b.begin() + static_cast<std::ptrdiff_t>(from)));
    EXPECT_FALSE(std::equal(resume, resume + 1200, b.begin() + (start - a.begin())))
        << "the wave does not start afresh";
}

TEST(PcSpeakerMusicPlayer, SongChangesStopAndRestart) {
    PcSpeakerMusicPlayer player;
    Playing(player, {{10, 1000}, {10, 2000}});
    Render(player, 3 * kSamplesPerTick);
    // Three ticks into a note of 10, so the first note is still on. That also leaves seven ticks
    // that the new song must not wait for.
    EXPECT_FLOAT_EQ(player.Frequency(), PcSpeakerMusicPlayer::DivisorToHz(1000));
    // A new song without Play: the next tick takes its first note.
    player.SetSong({{5, 3000}});
    Render(player, kSamplesPerTick);
    EXPECT_FLOAT_EQ(player.Frequency(), PcSpeakerMusicPlayer::DivisorToHz(3000));
    // Stopped: silent at once, and ticks do not start it again.
    player.Stop();
    EXPECT_FALSE(player.IsSounding());
    EXPECT_TRUE(Silent(Render(player, 3 * kSamplesPerTick)));
    // Play starts from the first note.
    player.SetSong({{5, 3000}, {5, 4000}});
    player.Play();
    Render(player, kSamplesPerTick);
    EXPECT_FLOAT_EQ(player.Frequency(), PcSpeakerMusicPlayer::DivisorToHz(3000));
    EXPECT_FALSE(player.IsPaused()) << "no device: pausing does nothing";
    player.Pause();
    EXPECT_FALSE(player.IsPaused());
}

TEST(PcSpeakerMusicPlayer, EveryBufferGoesToTheRecording) {
    testsupport::TempDir dir("quill-pcspk-music");
    pcmdump::SetClock([] { return std::uint64_t{1000}; });
    PcSpeakerMusicPlayer player;
    Playing(player, {{3, 1000}, {2, 0}, {4, 3000}});
    pcmdump::Start((dir / "rec").string());
    // Runs past the song's nine ticks, about 5450 samples, and ends on a short buffer of 368, so
    // the recording has to match across the wrap and at a partial length.
    const auto out = Render(player, 6000);
    const auto streams = pcmdump::Stop();
    pcmdump::SetClock(nullptr);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].path, (dir / "rec.pc_speaker.pcm").string());
    EXPECT_EQ(streams[0].rate, 44100);
    EXPECT_EQ(streams[0].channels, 1);
    std::ifstream in(streams[0].path, std::ios::binary);
    // One sample of room to spare: a file that is too long then shows in gcount instead of being
    // cut to the expected size.
    std::vector<std::int16_t> file(out.size() + 1);
    in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size() * 2));
    EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(out.size() * 2));
    file.resize(out.size());
    EXPECT_EQ(file, out);
}
