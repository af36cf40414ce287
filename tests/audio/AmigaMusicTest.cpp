/*
 * Drives the Amiga music player without an audio device, from its five data files to the samples
 * it renders. Most tests build small files with TinyFiles, load them through Rig and then advance
 * the player by rows, by ticks or by rendered samples, reading its state between steps. The golden
 * test renders larger generated files with a seeded random engine, so that its checksums can
 * repeat. A player is given its output rate with StartWithoutDevice before anything is loaded or
 * rendered, and the last test also uses the recorder, whose clock is global and has to be put
 * back.
 */
#include "audio/AmigaMusicPlayer.h"

#include "audio/AudioManager.h"
#include "audio/PcmDump.h"
#include "support/AmigaMusicWriter.h"
#include "support/GameFolderWriter.h"
#include "support/GoldenFile.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace testsupport;
using Player = AmigaMusicPlayer;
using Bytes = std::vector<unsigned char>;
using Envelope = std::array<std::int16_t, 16>;

// The five files as Load takes them, in the same order, plus the flag that has the instruments
// read as game 2's records. Tests change a copy of a good set, one member at a time.
struct Files {
    Bytes notes, wave1, wave0, ins, env;
    bool vl2 = false;
};

// Instruments of the tiny files: 0 loops under envelope 0, 1 has no envelope, 2 takes
// envelope 1, 3 names bank 2, 4 starts past the end of its bank, 5 is a one-shot of the
// second bank longer than what is left of it.
Files TinyFiles(const std::vector<AmigaSongStreams>& songs) {
    Files f;
    f.notes = EncodeAmigaSongs(songs);
    // The first bank counts from 0 to 255 and the second is flat, so their lengths, 256 and 128
    // bytes, are what the instruments' offsets are measured against.
    for (int i = 0; i < 256; ++i)
        f.wave0.push_back(static_cast<unsigned char>(i));
    f.wave1.assign(128, 0x20);
    // Each record is envelope, one-shot flag, bank, length and start. Start 300 lies beyond the
    // 256 bytes of the first bank; the last record asks for 100 bytes from 64 in a bank of 128,
    // where only 64 are left.
    f.ins = EncodeAmigaInstruments(
        {{0, 0, 0, 64, 0}, {99, 0, 0, 64, 0}, {1, 0, 0, 64, 0}, {0, 0, 2, 64, 0}, {0, 0, 0, 64, 300}, {0, 1, 1, 100, 64}},
        1);
    // Envelope 0 rises a level a tick and holds at 64; its last word, 20, is the value before
    // envelope 1, whose first target lies below it.
    f.env = EncodeAmigaEnvelopes({{64, 64, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 20},
                                  {10, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}});
    return f;
}

// Passes the second wave bank before the first, as Load expects; swapping them would still
// compile, since both are a pointer and a size.
bool LoadFiles(Player& player, const Files& f) {
    return player.Load(f.notes.data(), f.notes.size(), f.wave1.data(), f.wave1.size(), f.wave0.data(),
                       f.wave0.size(), f.ins.data(), f.ins.size(), f.env.data(), f.env.size(), f.vl2);
}

// A player without a device at 44100 Hz with its own random engine.
struct Rig {
    // Must stay above the player, which is given its address: members are built in this order and
    // destroyed in reverse, so the engine outlives its user.
    std::mt19937 random{1};
    Player player{&random};
    explicit Rig(const Files& files) {
        player.StartWithoutDevice(44100);
        loaded = LoadFiles(player, files);
    }
    bool loaded = false;
};

// A song whose channel 0 plays `first` while the others rest for good.
AmigaSongStreams OneStream(AmigaStream first) {
    // Sets mark 0, rests for 200 rows and jumps back to the mark, so these channels neither sound
    // nor end while channel 0 is tested.
    const AmigaStream rest = {0x81, 0, 0x90, 200, 0x82, 0};
    return {std::move(first), rest, rest, rest};
}

// Renders in blocks of at most 1024 samples, so ticks and sample positions have to carry over from
// one call to the next for the joined result to be right.
std::vector<std::int16_t> RenderSamples(Player& player, int count) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(count));
    for (int at = 0; at < count; at += 1024)
        player.Render(out.data() + at, std::min(1024, count - at));
    return out;
}

// ---- files ----

TEST(AmigaMusicFiles, ParseAndRefuse) {
    const Files good = TinyFiles({OneStream({12, 1})});
    struct Case {
        const char* name;
        std::function<void(Files&)> change;
        bool ok;
    };
    // Each case changes one thing in files that load, so a refusal can be put down to that change
    // alone.
    const Case cases[] = {
        {"the tiny files", [](Files&) {}, true},
        {"no 0xEF after the last song", [](Files& f) { f.notes.pop_back(); }, true},
        {"two songs", [](Files& f) { f.notes = EncodeAmigaSongs({OneStream({1, 1}), OneStream({2, 2})}); }, true},
        {"empty notes", [](Files& f) { f.notes.clear(); }, false},
        {"a stream without its 0xFF", [](Files& f) { f.notes = {1, 1, 0xFF, 0xFF, 0xFF, 2, 2}; }, false},
        {"three streams only", [](Files& f) { f.notes = {1, 1, 0xFF, 0xFF, 0xFF}; }, false},
        {"0xEF after the first stream", [](Files& f) { f.notes = {1, 1, 0xFF, 0xEF, 0xFF, 0xFF, 0xFF}; }, false},
        {"0xEF after the second stream", [](Files& f) { f.notes = {1, 1, 0xFF, 0xFF, 0xEF, 0xFF, 0xFF}; }, false},
        {"0xEF after the third stream", [](Files& f) { f.notes = {0xFF, 0xFF, 0xFF, 0xEF, 0xFF}; }, false},
        {"a second song cut short", [](Files& f) { f.notes.insert(f.notes.end(), {3, 1, 0xFF}); }, false},
        {"instruments a byte short", [](Files& f) { f.ins.pop_back(); }, false},
        {"instruments a byte long", [](Files& f) { f.ins.push_back(0); }, false},
        {"empty instruments", [](Files& f) { f.ins.clear(); }, false},
        {"game 1 records read as game 2's", [](Files& f) { f.vl2 = true; }, false},
        {"game 2 records",
         [](Files& f) { f.ins = EncodeAmigaInstruments({{0, 0, 0, 64, 0}}, 2), f.vl2 = true; }, true},
        // No note of the songs would sound: the game plays another music.
        {"the songs' instrument in no bank",
         [](Files& f) { f.ins = EncodeAmigaInstruments({{0, 0, 2, 64, 0}}, 1); }, false},
        {"the songs' instrument past its bank",
         [](Files& f) { f.ins = EncodeAmigaInstruments({{0, 0, 0, 64, 256}}, 1); }, false},
        {"envelopes a byte short", [](Files& f) { f.env.pop_back(); }, false},
        {"envelopes of 33 bytes", [](Files& f) { f.env.resize(33); }, false},
        {"empty envelopes", [](Files& f) { f.env.clear(); }, false},
        {"empty first bank", [](Files& f) { f.wave0.clear(); }, false},
        {"empty second bank", [](Files& f) { f.wave1.clear(); }, false},
        {"the generated files", [](Files& f) {
             f.notes = MakeAmigaNoteFile(), f.ins = MakeAmigaInstrumentFile(1), f.env = MakeAmigaEnvelopeFile();
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files files = good;
        c.change(files);
        // A player that already holds good files, to see that a refused load leaves them in place;
        // the fresh player below shows the same files without earlier data to fall back on.
        Rig rig(TinyFiles({OneStream({12, 1})}));
        ASSERT_TRUE(rig.loaded);
        EXPECT_EQ(LoadFiles(rig.player, files), c.ok);
        EXPECT_TRUE(rig.player.IsLoaded()) << "a refused load keeps the old data";
        Player fresh;
        fresh.StartWithoutDevice(44100);
        EXPECT_EQ(LoadFiles(fresh, files), c.ok);
        EXPECT_EQ(fresh.IsLoaded(), c.ok);
    }
}

TEST(AmigaMusicFiles, SongOffsetsAndRecords) {
    std::vector<Player::Song> songs;
    // A song is the start offset of each of its four streams. The first streams start at 0, 3, 4
    // and 6; the 0xEF at 7 only separates the songs, so the second begins at 8. Offset 3 is an
    // empty stream, just its 0xFF, and the last song needs no 0xEF.
    ASSERT_TRUE(Player::ParseNotes(Bytes{1, 2, 0xFF, 0xFF, 3, 0xFF, 0xFF, 0xEF, 9, 0xFF, 0xFF, 0xFF, 0xFF}, songs));
    ASSERT_EQ(songs.size(), 2u);
    EXPECT_EQ(songs[0], (Player::Song{0, 3, 4, 6}));
    EXPECT_EQ(songs[1], (Player::Song{8, 10, 11, 12}));

    // Instrument 4 of game 2 plays from the second bank, whatever its record says; game 1
    // reads its record as it stands, and so does game 2 with fewer than five instruments.
    std::vector<AmigaInstrumentRecord> records(5, AmigaInstrumentRecord{3, 1, 0, 500, 40});
    for (int game : {1, 2}) {
        for (std::size_t count : {std::size_t{4}, std::size_t{5}}) {
            SCOPED_TRACE(std::to_string(game) + " with " + std::to_string(count));
            std::vector<Player::InstrumentDef> parsed;
            // Takes the first four or five records. With four the last one is instrument 3, which
            // keeps its bank in either game.
            const Bytes bytes = EncodeAmigaInstruments({records.begin(), records.begin() + count}, game);
            ASSERT_TRUE(Player::ParseInstruments(bytes, game == 2, parsed));
            ASSERT_EQ(parsed.size(), count);
            EXPECT_EQ(parsed[0], (Player::InstrumentDef{3, 1, 0, 500, 40}));
            EXPECT_EQ(parsed.back().bank, game == 2 && count == 5 ? 1 : 0);
        }
    }
    std::vector<Player::EnvelopeDef> envelopes;
    // The negative values and 0x0800 show that the words are read as signed 16-bit numbers with
    // their bytes in the right order.
    ASSERT_TRUE(Player::ParseEnvelopes(EncodeAmigaEnvelopes({{-1, 64, 0, 0, 0, 0, 0, 0, 0x0800, -300}}), envelopes));
    ASSERT_EQ(envelopes.size(), 1u);
    EXPECT_EQ(envelopes[0].e[0], -1);
    EXPECT_EQ(envelopes[0].e[8], 0x0800);
    EXPECT_EQ(envelopes[0].e[9], -300);
}

TEST(AmigaMusicFiles, TheGeneratedDiskLoadsAndAMissingFileIsNamed) {
    // The last argument 0 leaves a driver set by the caller alone; the dummy driver is only the
    // default.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        GTEST_SKIP() << SDL_GetError();
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        LogCapture log;
        AudioManager audio;
        const auto disk = MakeGameDisks({game}).disk1;
        audio.InitAmigaMusic(disk.data(), disk.size(), game == 2);
        EXPECT_TRUE(audio.HasAmigaMusic());
        EXPECT_TRUE(log.Contains("AmigaMusic: initialized successfully"));
    }
    GameFolderOptions options;
    // Leaves out one file, so the log line must show 1 for the four that were found and 0 for the
    // envelopes.
    options.leaveOut = {"vll.env"};
    const auto disk = MakeGameDisks(options).disk1;
    LogCapture log;
    AudioManager audio;
    audio.InitAmigaMusic(disk.data(), disk.size(), false);
    EXPECT_FALSE(audio.HasAmigaMusic());
    EXPECT_TRUE(log.Contains("AmigaMusic: required files missing (note=1 wave1=1 wave0=1 ins=1 env=0)"));
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ---- sequencer ----

TEST(AmigaMusicSequencer, PeriodsAndSteps) {
    // The period doubles for each octave down from note 120: 119 is the last note of the octave
    // below, 144 << 1, and note 0 lies ten octaves down at 270 << 10. Notes outside 0 to 124 take
    // the value of the nearer end.
    const std::pair<int, int> periods[] = {{96, 1080}, {124, 214}, {0, 270 << 10}, {-5, 270 << 10},
                                           {119, 144 << 1}, {120, 270}, {1000, 214}};
    for (auto [note, period] : periods)
        EXPECT_EQ(Player::NoteToPeriod(note), period) << note;
    Player player;
    player.StartWithoutDevice(44100);
    // The step is how many sample bytes are passed per output sample: the clock divided by the
    // period and by the output rate. A period of 0 or less gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(player.PeriodToStep(214), 3579545.0 / 214 / 44100);
    EXPECT_EQ(player.PeriodToStep(0), 0.0);
    EXPECT_EQ(player.PeriodToStep(-3), 0.0);
}

TEST(AmigaMusicSequencer, StreamEdgeCases) {
    struct Case {
        const char* name;
        std::vector<AmigaSongStreams> songs;
        std::function<void(Player&)> run;
    };
    // Advances the sequencer alone: no samples are rendered and no envelope moves unless a case
    // steps it.
    auto rows = [](Player& p, int n) {
        for (int i = 0; i < n; ++i)
            p.ProcessRow();
    };
    // Four songs, of which three are in the rotation. The second opens with a note of two rows, by
    // which a case can recognise it, and the fourth holds nothing but the 0x95 command.
    const std::vector<AmigaSongStreams> fourSongs = {OneStream({0x90, 1}), OneStream({5, 2, 0x90, 9}),
                                                     OneStream({0x90, 1}), OneStream({0x95})};
    // Each 0x86, 1 adds 1 to the transpose, so the transpose tells how many commands a row has
    // run. The note at the end is reached only when the 1025 commands before it are done.
    AmigaStream longRun;
    for (int i = 0; i < 1025; ++i)
        longRun.insert(longRun.end(), {0x86, 1});
    longRun.insert(longRun.end(), {12, 1});
    const Case cases[] = {
        {"0x96, 40, 12, 4 holds period 1080 at volume 40 for four rows",
         {OneStream({0x96, 40, 12, 4, 0x96, 10, 0x90, 9})},
         [&](Player& p) {
             // Byte 12 plus the starting transpose of 84 is note 96, hence period 1080. The count
             // of 4 includes the row that starts the note, so 3 are left after it, and the next
             // volume command is read only in the fifth row.
             std::vector<int> volumes;
             for (int i = 0; i < 5; ++i) {
                 p.ProcessRow();
                 volumes.push_back(p.Channel(0).volume);
                 if (i == 0) {
                     EXPECT_TRUE(p.Channel(0).sounding);
                     EXPECT_DOUBLE_EQ(p.Channel(0).step, p.PeriodToStep(1080));
                     EXPECT_EQ(p.Channel(0).wait, 3);
                 }
             }
             EXPECT_EQ(volumes, (std::vector<int>{40, 40, 40, 40, 10}));
         }},
        {"byte 40 with transpose 84 is period 214",
         {OneStream({40, 1})},
         [&](Player& p) {
             // 40 + 84 = 124, the highest note with a period of its own.
             p.ProcessRow();
             EXPECT_DOUBLE_EQ(p.Channel(0).step, p.PeriodToStep(214));
         }},
        {"a stretch under 0x83, 0x20 plays three times",
         {OneStream({0x81, 0, 0x86, 1, 12, 1, 0x83, 0x20, 0x90, 1, 0x90, 9})},
         [&](Player& p) {
             // The upper four bits of 0x20 ask for two repeats and the lower four name mark 0. The
             // stretch plays once and is repeated twice, raising the transpose to 85, 86 and 87,
             // after which the rests leave it there.
             std::vector<int> transposes;
             for (int i = 0; i < 5; ++i) {
                 p.ProcessRow();
                 transposes.push_back(p.Transpose());
             }
             EXPECT_EQ(transposes, (std::vector<int>{85, 86, 87, 87, 87}));
         }},
        {"a stretch under 0x83, 0x00 repeats without end",
         {OneStream({0x81, 0, 0x86, 1, 12, 1, 0x83, 0x00, 0x90, 9})},
         [&](Player& p) {
             // With a count of 0 the jump back is taken each time, so each row adds 1.
             rows(p, 40);
             EXPECT_EQ(p.Transpose(), 84 + 40);
         }},
        {"a repeat of an unset mark goes on past it",
         {OneStream({0x86, 1, 0x83, 0x21, 0x86, 1, 0x90, 9})},
         [&](Player& p) {
             // Mark 1 was never set, so the repeat is passed over and both additions happen in a
             // single row: 84 + 1 + 1.
             rows(p, 1);
             EXPECT_EQ(p.Transpose(), 86);
         }},
        {"a jump to a mark loops; to an unset one goes on",
         {OneStream({0x82, 3, 0x81, 2, 0x86, 1, 0x90, 1, 0x91, 2})},
         [&](Player& p) {
             // The jump to mark 3, not set, falls through to the next command, while the one to
             // mark 2 comes back before each new row and adds 1 again: 84 + 3.
             rows(p, 3);
             EXPECT_EQ(p.Transpose(), 87);
         }},
        {"speed, tempo and volume commands keep their bounds",
         {OneStream({0x97, 0, 0x84, 5, 0x85, 2, 0x94, 70, 0x93, 2, 0x92, 1, 0x88, 100, 0x89, 30, 0x90, 9})},
         [&](Player& p) {
             // Speed 0 counts as 1, then 1 + 5 - 2 = 4. A tempo of 70 thousand is cut to 65535,
             // and the commands after it bring it to 64535. The volume stops at 64 before 30 is
             // taken off.
             rows(p, 1);
             EXPECT_EQ(p.Speed(), 4);
             EXPECT_EQ(p.Tempo(), 64535);
             EXPECT_EQ(p.Channel(0).volume, 34);
         }},
        {"speed and transpose saturate on a stream that adds without end",
         {OneStream({0x81, 0, 0x86, 254, 0x84, 254, 0x82, 0}),
          OneStream({0x81, 0, 0x87, 254, 0x85, 254, 0x82, 0})},
         [&](Player& p) {
             // The streams never rest, so a row goes round the loop until its command limit stops
             // it; adding 254 on each round passes 32767 well within three rows. The -1 entries
             // leave the channels' instruments and volumes at their defaults.
             p.PlaySequence(0, 35000, {-1, -1, -1, -1}, {-1, -1, -1, -1});
             rows(p, 3);
             EXPECT_EQ(p.Transpose(), 32767);
             EXPECT_EQ(p.Speed(), 32767);
             p.PlaySequence(1, 35000, {-1, -1, -1, -1}, {-1, -1, -1, -1});
             rows(p, 3);
             EXPECT_EQ(p.Transpose(), -32767);
             EXPECT_EQ(p.Speed(), 1);
         }},
        {"1025 command bytes end the row after 1024",
         {OneStream(longRun)},
         [&](Player& p) {
             // The limit ends the row but not the song. The next row goes on where this one
             // stopped, runs the last addition and reaches the note.
             p.ProcessRow();
             EXPECT_EQ(p.Transpose(), 84 + 1024);
             EXPECT_FALSE(p.Channel(0).sounding);
             EXPECT_TRUE(p.IsPlaying());
             p.ProcessRow();
             EXPECT_EQ(p.Transpose(), 84 + 1025);
             EXPECT_TRUE(p.Channel(0).sounding);
         }},
        {"an endless jump costs a row and plays on",
         {OneStream({0x81, 0, 0x82, 0})},
         [&](Player& p) {
             rows(p, 3);
             EXPECT_TRUE(p.IsPlaying());
         }},
        {"0xA0 stops",
         {OneStream({12, 2, 0xA0})},
         [&](Player& p) {
             // The note fills two rows, so 0xA0 is read in the third, and only then does the
             // player stop.
             p.ProcessRow();
             EXPECT_TRUE(p.IsPlaying());
             p.ProcessRow();
             EXPECT_TRUE(p.IsPlaying());
             p.ProcessRow();
             EXPECT_FALSE(p.IsPlaying());
         }},
        {"a stream running off the note data stops",
         {{AmigaStream{0x90, 9}, AmigaStream{0x90, 9}, AmigaStream{0x90, 9}, AmigaStream{}}},
         [&](Player& p) {
             // The empty stream is the last channel's, and its running out ends the song although
             // the other three still have rests to play.
             p.ProcessRow();
             EXPECT_FALSE(p.IsPlaying());
         }},
        {"PlaySequence plays song 3 beyond the rotation; 0x95 moves on to song 1",
         fourSongs,
         [&](Player& p) {
             // SongCount gives the rotation, not what PlaySequence accepts: song 3 is playable
             // while the count is 3. The two lists set each channel's instrument and volume before
             // the first row.
             p.PlaySequence(3, 42000, {0, 5, 1, 2}, {64, 22, 64, 64});
             EXPECT_EQ(p.SongCount(), 3);
             EXPECT_EQ(p.CurrentSong(), 3);
             EXPECT_EQ(p.Tempo(), 42000);
             for (int ch = 0; ch < 4; ++ch) {
                 EXPECT_EQ(p.Channel(ch).instrument, (std::array{0, 5, 1, 2})[static_cast<std::size_t>(ch)]);
                 EXPECT_EQ(p.Channel(ch).volume, (std::array{64, 22, 64, 64})[static_cast<std::size_t>(ch)]);
             }
             // The fourth song consists of 0x95 only, so the change of song happens inside this
             // row. Song 1 then plays its two-row note at once, leaving a wait of 1.
             p.ProcessRow();
             EXPECT_EQ(p.CurrentSong(), 1);
             EXPECT_TRUE(p.Channel(0).sounding) << "song 1's first note played in the same row";
             EXPECT_EQ(p.Channel(0).wait, 1);
         }},
        {"PlaySequence of a song that does not exist plays a random one",
         fourSongs,
         [&](Player& p) {
             // The song number is checked before the rest is used: the tempo, instruments and
             // volumes passed are dropped with it, and the defaults of 35000 and 64 apply.
             p.PlaySequence(4, 42000, {0, 5, 1, 2}, {64, 22, 64, 64});
             EXPECT_LT(p.CurrentSong(), 3);
             EXPECT_EQ(p.Tempo(), 35000);
             EXPECT_EQ(p.Channel(1).volume, 64);
             EXPECT_TRUE(p.IsPlaying());
         }},
        {"0x95 on another channel restarts its own stream",
         {{AmigaStream{0x90, 9}, AmigaStream{0x86, 1, 0x90, 1, 0x95}, AmigaStream{0x90, 9}, AmigaStream{0x90, 9}}},
         [&](Player& p) {
             // The transpose belongs to the player and not to a channel, so it counts how often
             // channel 1 went through its stream: 84 + 4. On this channel 0x95 does not change the
             // song.
             rows(p, 4);
             EXPECT_EQ(p.Transpose(), 88);
             EXPECT_EQ(p.CurrentSong(), 0);
         }},
        {"a stream note whose envelope falls below its start finishes at its first tick",
         {OneStream({0x80, 2, 12, 4})},
         [&](Player& p) {
             // Instrument 2 takes envelope 1, which falls from 20 to 10. A stream note starts at
             // level 0, already below that target, so there is nothing left to fall through and
             // the first tick ends it.
             p.ProcessRow();
             EXPECT_TRUE(p.Channel(0).sounding);
             EXPECT_EQ(p.Channel(0).envelope.level, 0);
             p.StepEnvelopes();
             EXPECT_FALSE(p.Channel(0).sounding);
         }},
        {"a stream note rises from silence under its envelope",
         {OneStream({0x96, 40, 12, 4})},
         [&](Player& p) {
             p.ProcessRow();
             EXPECT_EQ(p.Channel(0).envelope.level, 0);
             p.StepEnvelopes();
             p.StepEnvelopes();
             EXPECT_EQ(p.Channel(0).envelope.level, 2);
         }},
        {"a stream note without an envelope keeps volume x 9 / 15",
         {OneStream({0x80, 1, 0x96, 30, 12, 4})},
         [&](Player& p) {
             // Notes from a stream are scaled by 9 / 15, so volume 30 gives 30 * 9 / 15 = 18.
             // Without an envelope the level stays there from the start.
             p.ProcessRow();
             EXPECT_TRUE(p.Channel(0).sounding);
             EXPECT_FALSE(p.Channel(0).hasEnvelope);
             EXPECT_EQ(p.Channel(0).envelope.level, 18);
         }},
        {"bad instrument, bank or offset leave the channel as it was",
         {OneStream({12, 1, 0x80, 9, 24, 1, 0x80, 3, 24, 1, 0x80, 4, 24, 1, 0x90, 9})},
         [&](Player& p) {
             // The first note is good and sets the step. Instrument 9 does not exist, 3 names no
             // bank and 4 starts past its bank; the notes after them are an octave higher, so an
             // unchanged step shows that they were not started.
             p.ProcessRow();
             const double step = p.Channel(0).step;
             for (int row = 0; row < 3; ++row) {
                 p.ProcessRow();
                 EXPECT_TRUE(p.Channel(0).sounding);
                 EXPECT_EQ(p.Channel(0).step, step);
                 EXPECT_EQ(p.Channel(0).envelope.level, 0) << "a stream note starts silent even so";
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own player, so transpose, marks and volumes cannot leak from one to
        // the next. Cases with several songs choose one with PlaySequence after this Start.
        Rig rig(TinyFiles(c.songs));
        ASSERT_TRUE(rig.loaded);
        rig.player.Start();
        c.run(rig.player);
    }
}

TEST(AmigaMusicSequencer, RowsComeEveryTwoTicksOf2175Samples) {
    Rig rig(TinyFiles({OneStream({0x81, 0, 0x86, 1, 0x90, 1, 0x82, 0})}));
    rig.player.Start();
    // 709379 / 35000 ticks a second at 44100 Hz: a tick every 2175.85 samples, a row every two.
    const std::pair<int, std::pair<int, std::uint64_t>> marks[] = {
        {2175, {84, 0}}, {1, {85, 1}}, {4351, {85, 2}}, {2176, {86, 3}}, {13055, {89, 9}}};
    for (const auto& [samples, expected] : marks) {
        RenderSamples(rig.player, samples);
        EXPECT_EQ(rig.player.Transpose(), expected.first) << samples;
        EXPECT_EQ(rig.player.TickCount(), expected.second) << samples;
    }
}

TEST(AmigaMusicSequencer, LoneNotesTickAtTempo43000) {
    Rig rig(TinyFiles({OneStream({12, 1})}));
    EXPECT_EQ(RenderSamples(rig.player, 100), std::vector<std::int16_t>(100, 0)) << "nothing sounds yet";
    // Starts a note by period on a loaded but idle player, so no song is playing. The volume is
    // cut from 70 to 64, and the factor is 15 where a stream note has 9.
    rig.player.PlayNote(2, 0, 200, 70);
    EXPECT_FALSE(rig.player.IsPlaying());
    EXPECT_EQ(rig.player.Channel(2).volume, 64);
    EXPECT_EQ(rig.player.Channel(2).envelope.factor, 15);
    // 709379 / 43000 ticks a second: 2673.2 samples a tick.
    RenderSamples(rig.player, 2673);
    // The 100 silent samples rendered earlier do not count: the first tick comes 2673.2 samples
    // after the note, so after 2673 it is still one sample away.
    EXPECT_EQ(rig.player.TickCount(), 0u);
    RenderSamples(rig.player, 1);
    EXPECT_EQ(rig.player.TickCount(), 1u);
    EXPECT_EQ(rig.player.Channel(2).envelope.level, 1);
    // Channels 4 and -1 lie outside the four channels; the calls must do nothing rather than touch
    // memory beyond them.
    rig.player.PlayNote(4, 0, 200, 70);
    rig.player.PlayNote(-1, 0, 200, 70);
    rig.player.Stop();
    EXPECT_FALSE(rig.player.Channel(2).sounding);
}

// ---- envelopes ----

TEST(AmigaMusicEnvelope, StagesLevelsAndRates) {
    // One run of EnvelopeState: how it starts, the level after each step and the stage it ends in.
    // Stage 1 is the first and 0 means finished.
    struct Case {
        const char* name;
        Envelope e;
        int previous, volume, factor;
        bool fromSilence; // the level set to 0 after the start, as for a stream note
        std::vector<int> levels; // after each step
        int stage;               // at the end
    };
    // The low byte of a rate counts the ticks per level, the high byte the levels per tick. Rate 3
    // goes up every third tick: 1, 1, 1, 2. With 0x0500 the note starts at 5 and goes 10, 15, 20;
    // with 0x0300 it falls 5, 2, 0, stopping at silence. Two equal targets in a row hold the
    // level. Scaling multiplies by volume / 64 and factor / 15: 64 * 32 / 64 * 9 / 15 = 19.
    const Case cases[] = {
        {"rising a level a tick, then holding on two equal targets",
         {3, 3, 0, 0, 0, 0, 0, 0, 1, 1}, 0, 64, 15, false, {1, 2, 3, 3, 3, 3}, 2},
        {"a slower rate waits between levels", {2, 2, 0, 0, 0, 0, 0, 0, 3}, 0, 64, 15, false, {1, 1, 1, 2, 2, 2, 2}, 2},
        {"a fast start, a fall, then a fast fall to silence",
         {8, 5, 0, 0, 0, 0, 0, 0, 0x0800, 1, 0x0300}, 0, 64, 15, false, {8, 7, 6, 5, 5, 2, 0}, 0},
        {"an approach with a rate of 256 or more",
         {20, 20, 0, 0, 0, 0, 0, 0, 0x0500, 1}, 0, 64, 15, false, {10, 15, 20, 20}, 2},
        {"a rate word 0 jumps to its target and holds", {30, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 64, 15, false,
         {30, 30, 30}, 1},
        {"scaled by volume and factor", {64, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 32, 9, false, {19}, 1},
        {"falling below the previous value from silence finishes at once",
         {10, 0, 0, 0, 0, 0, 0, 0, 5}, 20, 64, 15, true, {0}, 0},
        {"eight stages run out", {1, 2, 3, 4, 5, 6, 7, 8, 0x100, 0x100, 0x100, 0x100, 0x100, 0x100, 0x100, 0x100},
         0, 64, 15, false, {1, 2, 3, 4, 5, 6, 7, 8, 8}, 0},
        {"volume and factor of 0 count as 1", {64, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, false, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player::EnvelopeState state;
        state.Start(Player::EnvelopeDef{c.e}, c.previous, c.volume, c.factor);
        EXPECT_EQ(state.stage, 1);
        // The first level is the high byte of the first rate, scaled, so a note whose rate is
        // below 256 starts silent.
        EXPECT_EQ(state.level, state.Scale(c.e[8] / 256));
        // Must come after Start, which sets the level itself.
        if (c.fromSilence)
            state.level = 0;
        std::vector<int> levels;
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            state.Step();
            levels.push_back(state.level);
        }
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(state.stage, c.stage);
    }
    // A negative fast rate walks away from its target; the level stops at its bound.
    Player::EnvelopeState away;
    // The rate's high byte is -127, so the level drops by that much a step while its target is 5
    // above zero. It passes -32767 after some 258 steps and must stay there instead of
    // overflowing, still in stage 1.
    away.Start(Player::EnvelopeDef{{5, 0, 0, 0, 0, 0, 0, 0, -0x7F00}}, 0, 64, 15);
    for (int i = 0; i < 2000; ++i)
        away.Step();
    EXPECT_EQ(away.level, -32767);
    EXPECT_EQ(away.stage, 1);
}

// ---- mixing ----

TEST(AmigaMusicRender, MixClampAndSampleEnds) {
    // At 715909 Hz a period of 5 steps one sample byte an output sample.
    Files files = TinyFiles({OneStream({12, 1})});
    // Byte 64 is half of full scale: 64 / 128 * 32767 gives 16383, or 8191 at master volume 0.5,
    // and four such channels add up past 32767. The second half rises by 10, so each output value
    // names the byte it came from: 10 gives 2559 and 20 gives 5119.
    files.wave0 = {64, 64, 64, 64, 10, 20, 30, 40};
    // Envelope 99 does not exist, so the levels stay constant and only volume and master scale the
    // samples. Instrument 1 is the one-shot over the second half, instrument 2 loops over the same
    // bytes.
    files.ins = EncodeAmigaInstruments({{99, 0, 0, 4, 0}, {99, 1, 0, 4, 4}, {99, 0, 0, 4, 4}}, 1);
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> notes; // (channel, instrument) at volume 64
        float master;
        std::vector<std::int16_t> out;
    };
    const Case cases[] = {
        {"one channel at half volume", {{0, 0}}, 0.5f, {8191, 8191, 8191, 8191, 8191, 8191}},
        {"four channels clamp", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 1.0f, {32767, 32767, 32767, 32767, 32767, 32767}},
        {"a one-shot falls silent at its end", {{1, 1}}, 1.0f, {2559, 5119, 7679, 10239, 0, 0}},
        {"a loop starts again", {{1, 2}}, 1.0f, {2559, 5119, 7679, 10239, 2559, 5119}},
        {"silent at master volume 0", {{0, 0}}, 0.0f, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random{1};
        Player player{&random};
        // 3579545 / 5 / 715909 is exactly 1, so no sample byte is skipped or repeated and the
        // outputs can be listed by hand.
        player.StartWithoutDevice(715909);
        ASSERT_TRUE(LoadFiles(player, files));
        player.SetVolume(c.master);
        for (auto [channel, instrument] : c.notes)
            player.PlayNote(channel, instrument, 5, 64);
        EXPECT_EQ(RenderSamples(player, 6), c.out);
    }
    std::mt19937 random{1};
    Player player{&random};
    player.StartWithoutDevice(715909);
    ASSERT_TRUE(LoadFiles(player, files));
    // A master volume of 7 counts as 1. If it were taken as it is, the output below would hit the
    // clamp at 32767 instead of giving 16383.
    player.SetVolume(7.0f);
    player.PlayNote(0, 0, 5, 64);
    player.Pause();
    EXPECT_TRUE(player.IsPaused());
    // Pausing gives silence but keeps the note, which sounds again after Resume; after Close the
    // same call still fills the buffer, with zeros.
    EXPECT_EQ(RenderSamples(player, 2), (std::vector<std::int16_t>{0, 0})) << "paused";
    player.Resume();
    EXPECT_EQ(RenderSamples(player, 2), (std::vector<std::int16_t>{16383, 16383})) << "volume clamped to 1";
    player.Close();
    EXPECT_EQ(RenderSamples(player, 2), (std::vector<std::int16_t>{0, 0})) << "closed";
}

// ---- generated music ----

std::vector<std::int16_t> RenderGenerated(int game, const std::function<void(Player&)>& play, int seconds) {
    std::mt19937 random{7};
    Player player{&random};
    player.StartWithoutDevice(44100);
    const Bytes notes = MakeAmigaNoteFile();
    const Bytes wave1 = MakeWaveFile(2500, false);
    const Bytes wave0 = MakeWaveFile(40000, true);
    const Bytes ins = MakeAmigaInstrumentFile(game);
    const Bytes env = MakeAmigaEnvelopeFile();
    EXPECT_TRUE(player.Load(notes.data(), notes.size(), wave1.data(), wave1.size(), wave0.data(), wave0.size(),
                            ins.data(), ins.size(), env.data(), env.size(), game == 2));
    play(player);
    return RenderSamples(player, 44100 * seconds);
}

TEST(AmigaMusicRender, GoldenChecksums) {
    GoldenFile golden(std::string(QUILL_SOURCE_DIR) + "/tests/audio/AmigaMusicGolden.txt",
                      "# FNV-1a 64 over 16-bit mono samples at 44100 Hz of the generated Amiga music.\n"
                      "# Rewrite on purpose only: QUILL_UPDATE_GOLDEN=1 test_audio_AmigaMusicTest\n");
    const std::array<int, 4> none = {-1, -1, -1, -1};
    for (int game : {1, 2}) {
        std::vector<std::pair<std::string, std::function<void(Player&)>>> runs;
        // Plays each of the three songs by number, with -1 keeping every channel's default
        // instrument and volume.
        for (int song = 0; song < 3; ++song)
            runs.emplace_back("song" + std::to_string(song),
                              [song, none](Player& p) { p.PlaySequence(song, 35000, none, none); });
        // Leaves the choice to Start, so this checksum also depends on the seed in
        // RenderGenerated.
        runs.emplace_back("start", [](Player& p) { p.Start(); });
        runs.emplace_back("victory", [](Player& p) { p.PlaySequence(3, 42000, {0, 5, 1, 2}, {64, 22, 64, 64}); });
        // Two lone notes of the same instrument with periods one apart, on channels 0 and 3, so
        // the mixing of slightly different steps is covered as well.
        runs.emplace_back("note_pair", [](Player& p) {
            p.PlayNote(0, 6, 150, 50);
            p.PlayNote(3, 6, 151, 50);
        });
        for (const auto& [name, play] : runs) {
            const std::string key = "game" + std::to_string(game) + "_" + name;
            SCOPED_TRACE(key);
            const auto pcm = RenderGenerated(game, play, 10);
            // Guards the checksums: a silent run has a stable hash too, and without this count it
            // could be stored as the expected value.
            const auto loud = std::count_if(pcm.begin(), pcm.end(), [](std::int16_t s) { return std::abs(s) > 200; });
            EXPECT_GT(loud, 1000) << "the run is heard";
            // The hash runs over the raw bytes, two for each sample, so a change of one sample by
            // a single unit gives another checksum.
            golden.Check(key, HexOf(Fnv1a64(pcm.data(), pcm.size() * 2)));
        }
    }
    // Stays after both loops, when every key of both games has been checked.
    golden.Finish();
}

TEST(AmigaMusicRender, Game2PlaysInstrument4FromTheSecondBank) {
    const std::array<int, 4> none = {-1, -1, -1, -1};
    // The two games' files differ only in the instruments here, so song 2 must come out
    // differently and song 0, below, the same.
    auto song2 = [none](Player& p) { p.PlaySequence(2, 35000, none, none); };
    EXPECT_NE(RenderGenerated(1, song2, 1), RenderGenerated(2, song2, 1));
    auto song0 = [none](Player& p) { p.PlaySequence(0, 35000, none, none); };
    EXPECT_EQ(RenderGenerated(1, song0, 1), RenderGenerated(2, song0, 1));
}

// Gives the recorder a time that never moves, so the recording cannot depend on how fast the test
// runs.
std::uint64_t FixedClock() {
    return 1000;
}

TEST(AmigaMusicRender, EveryBufferGoesToTheRecording) {
    TempDir dir("quill-amiga-music");
    // Set before recording starts and cleared after it stops, because the clock is shared by the
    // whole process and would otherwise stay fixed for later tests.
    pcmdump::SetClock(&FixedClock);
    std::mt19937 random{3};
    Player player{&random};
    player.StartWithoutDevice(44100);
    const Files files = TinyFiles({OneStream({0x81, 0, 12, 2, 19, 2, 0x82, 0})});
    ASSERT_TRUE(LoadFiles(player, files));
    player.Start();
    // Starts after loading but before the first Render, so the file and the buffers collected
    // below begin with the same sample.
    pcmdump::Start((dir / "rec").string());
    std::vector<std::uint8_t> rendered;
    std::vector<std::uint8_t> buffer(2048);
    for (int i = 0; i < 6; ++i) {
        // This call counts bytes, not samples: 2048 bytes are 1024 mono samples of 16 bits.
        player.Render(buffer.data(), static_cast<int>(buffer.size()));
        rendered.insert(rendered.end(), buffer.begin(), buffer.end());
    }
    // Recording ends before the file is read back, and the result describes each stream written:
    // its path, rate and channels.
    const auto streams = pcmdump::Stop();
    pcmdump::SetClock(nullptr);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].path, (dir / "rec.amiga_music.pcm").string());
    EXPECT_EQ(streams[0].rate, 44100);
    EXPECT_EQ(streams[0].channels, 1);
    std::ifstream in(streams[0].path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(file, rendered);
    // At least one byte must differ from 0; otherwise the comparison above could pass on silence
    // alone.
    EXPECT_NE(std::count(rendered.begin(), rendered.end(), 0), static_cast<long>(rendered.size()));
}

} // namespace
