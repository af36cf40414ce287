// What the start tells of the Amiga sound files must be what their players do with them: the
// samples it names as lost are those the cutting leaves out, and the music files it names as
// refused are those the music player's Load refuses.
#include "audio/AmigaMusicPlayer.h"
#include "audio/AudioManager.h"
#include "support/AmigaMusicWriter.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

using Bytes = std::vector<unsigned char>;
using SampleFile = AudioManager::SampleFile;
using MusicFile = AmigaMusicPlayer::MusicFile;

TEST(AmigaSoundChecks, TheSamplesToldLostAreThoseTheCuttingLeavesOut) {
    struct File {
        SampleFile file;
        std::size_t full;
        std::set<SoundId> ids;
    };
    const File files[] = {{SampleFile::kVll0, 40000, {0, 1, 3, 5, 6, 7, 8, 9, 10, 11, 12}},
                          {SampleFile::kVll1, 2500, {13, 15, 16, 17}}};
    for (const File& f : files) {
        const Bytes whole = MakeWaveFile(f.full, f.file == SampleFile::kVll0);
        // Every length a cut ends at, one either side, and the ends of the file.
        std::set<std::size_t> sizes = {0, 1, f.full};
        for (const AudioManager::SampleCut& cut : AudioManager::SamplesPastEnd(f.file, 0))
            for (std::size_t size : {cut.end - 1, cut.end, cut.end + 1})
                sizes.insert(size);
        EXPECT_EQ(AudioManager::SamplesPastEnd(f.file, AudioManager::SampleFileNeeds(f.file)).size(), 0u);
        EXPECT_EQ(AudioManager::SamplesPastEnd(f.file, 0).size(), f.ids.size());
        for (std::size_t size : sizes) {
            SCOPED_TRACE(std::to_string(size) +
                         (f.file == SampleFile::kVll0 ? " bytes of vll0.wave" : " bytes of vll1.wave"));
            LogCapture quiet;
            AudioManager audio;
            if (f.file == SampleFile::kVll0)
                audio.CutVll0Samples(whole.data(), size);
            else
                audio.CutVll1Samples(whole.data(), size);
            std::set<SoundId> lost;
            for (const AudioManager::SampleCut& cut : AudioManager::SamplesPastEnd(f.file, size)) {
                lost.insert(cut.id);
                EXPECT_NE(std::string(cut.sound), "");
            }
            for (SoundId id : f.ids) {
                const AudioSample* sample = audio.FindSample(id);
                EXPECT_EQ(sample == nullptr || sample->data.empty(), lost.count(id) == 1) << "sample " << id;
            }
        }
    }
}

TEST(AmigaSoundChecks, TheMusicFilesToldRefusedAreThoseLoadRefuses) {
    const Bytes wave0 = MakeWaveFile(1000, true);
    const Bytes wave1 = MakeWaveFile(300, false);
    const auto cut = [](Bytes bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    for (int game : {1, 2}) {
        const bool vl2 = game == 2;
        const std::array<Bytes, 5> good = {MakeAmigaNoteFile(), wave1, wave0, MakeAmigaInstrumentFile(game),
                                           MakeAmigaEnvelopeFile()};
        const std::size_t record = vl2 ? 18 : 10;
        struct Case {
            const char* name;
            MusicFile file;
            Bytes bytes;
            std::string why; // empty: taken
        };
        const Bytes note = good[0];
        std::vector<AmigaMusicPlayer::Song> songs;
        ASSERT_TRUE(AmigaMusicPlayer::ParseNotes(note, songs));
        ASSERT_EQ(songs.size(), 4u);
        Bytes noteFirstFf = note;
        std::fill(noteFirstFf.begin(), noteFirstFf.begin() + 64, 0xFF);
        // A song's end before its fourth stream.
        Bytes noteEarlySongEnd = note;
        noteEarlySongEnd[songs[2][2]] = 0xEF;
        const std::vector<Case> cases = {
            {"whole files", MusicFile::kNote, note, ""},
            {"an empty mvl.note", MusicFile::kNote, {}, "it is empty"},
            // Its last two bytes end the last stream and the song.
            {"mvl.note without its last stream's end", MusicFile::kNote, cut(note, note.size() - 2),
             "its fourth song has a stream without its end byte"},
            {"mvl.note cut inside its second song", MusicFile::kNote, cut(note, songs[1][2] + 1),
             "its second song has a stream without its end byte"},
            {"mvl.note cut inside its first song", MusicFile::kNote, cut(note, 3),
             "its first song has a stream without its end byte"},
            {"mvl.note without its last song's end", MusicFile::kNote, cut(note, note.size() - 1), ""},
            {"mvl.note's third song ending after two streams", MusicFile::kNote, noteEarlySongEnd,
             "its third song ends after 2 of its 4 streams"},
            // 64 empty streams make 16 songs; the rest ends a song after two streams.
            {"mvl.note's first 64 bytes 0xFF", MusicFile::kNote, noteFirstFf,
             "its 17th song ends after 2 of its 4 streams"},
            {"an empty vll1.wave", MusicFile::kWave1, {}, "it is empty"},
            {"an empty vll0.wave", MusicFile::kWave0, {}, "it is empty"},
            {"a vll0.wave of one byte", MusicFile::kWave0, Bytes(1, 0), ""},
            {"vll.ins one byte short", MusicFile::kInstruments, cut(good[3], good[3].size() - 1),
             "its " + std::to_string(good[3].size() - 1) + " bytes are not whole " + std::to_string(record) +
                 "-byte instrument records"},
            {"vll.ins of one record", MusicFile::kInstruments, cut(good[3], record), ""},
            {"vll.ins of one byte", MusicFile::kInstruments, cut(good[3], 1),
             "its 1 byte is not whole " + std::to_string(record) + "-byte instrument records"},
            {"an empty vll.ins", MusicFile::kInstruments, {}, "it is empty"},
            {"vll.env cut to half a record", MusicFile::kEnvelopes, cut(good[4], 16),
             "its 16 bytes are not whole 32-byte envelope records"},
            {"an empty vll.env", MusicFile::kEnvelopes, {}, "it is empty"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("game ") + std::to_string(game) + ", " + c.name);
            EXPECT_EQ(AmigaMusicPlayer::Refusal(c.file, c.bytes, vl2), c.why);
            std::array<Bytes, 5> files = good;
            files[static_cast<std::size_t>(c.file)] = c.bytes;
            LogCapture log;
            std::mt19937 random(1);
            AmigaMusicPlayer player(&random);
            player.StartWithoutDevice(44100);
            EXPECT_EQ(player.Load(files[0].data(), files[0].size(), files[1].data(), files[1].size(),
                                  files[2].data(), files[2].size(), files[3].data(), files[3].size(),
                                  files[4].data(), files[4].size(), vl2),
                      c.why.empty());
            if (!c.why.empty()) {
                EXPECT_EQ(log.Texts(), std::vector<std::string>{
                                           "AmigaMusic: " + std::string(AmigaMusicPlayer::FileName(c.file)) +
                                           ": " + c.why});
            }
        }
    }
}

// The instruments the songs play are those the player's rows reach: a note after a move to the
// next song or the end is never played, and a channel keeps its instrument into the next song.
TEST(AmigaSoundChecks, TheSongsPlayTheInstrumentsThePlayerReaches) {
    constexpr unsigned char kIns = 0x80, kMark = 0x81, kJump = 0x82, kRest = 0x90, kNextSong = 0x95,
                            kEnd = 0xA0;
    const AmigaStream idle = {kMark, 0, kRest, 8, kJump, 0};
    struct Case {
        std::string name;
        std::vector<AmigaSongStreams> songs;
        std::vector<int> played;
    };
    const std::vector<Case> cases = {
        {"notes after a move to the next song",
         {{AmigaStream{kIns, 1, 12, 2, kNextSong, kIns, 0, 14, 2}, idle, idle, idle}},
         {1}},
        {"notes after the end", {{AmigaStream{kIns, 1, 12, 2, kEnd, kIns, 0, 14, 2}, idle, idle, idle}}, {1}},
        // Song 1 also starts the rotation on instrument 0.
        {"song 1 goes on with the instrument song 0 ends on",
         {{AmigaStream{kIns, 3, kNextSong}, idle, idle, idle},
          {AmigaStream{12, 2, kNextSong}, idle, idle, idle}},
         {0, 3}},
    };
    for (int dead = 0; dead < 4; ++dead) {
        // Each instrument in turn starts past its bank; the others sound.
        std::vector<AmigaInstrumentRecord> records(4, AmigaInstrumentRecord{0, 0, 0, 64, 472});
        records[static_cast<std::size_t>(dead)].offset = 50000;
        const Bytes ins = EncodeAmigaInstruments(records, 1);
        const Bytes wave0 = MakeWaveFile(40000, true);
        const Bytes wave1 = MakeWaveFile(2500, false);
        const Bytes env = MakeAmigaEnvelopeFile();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + ", instrument " + std::to_string(dead) + " past its bank");
            const Bytes note = EncodeAmigaSongs(c.songs);
            std::vector<AmigaMusicPlayer::Song> songs;
            ASSERT_TRUE(AmigaMusicPlayer::ParseNotes(note, songs));
            EXPECT_EQ(AmigaMusicPlayer::SongInstruments(note, songs),
                      (AmigaMusicPlayer::SongPlay{c.played, true}));
            // Refused exactly when every note it plays is of the instrument that cannot sound.
            const bool silent = c.played == std::vector<int>{dead};
            LogCapture log;
            std::mt19937 random(1);
            AmigaMusicPlayer player(&random);
            player.StartWithoutDevice(22050);
            ASSERT_EQ(player.Load(note.data(), note.size(), wave1.data(), wave1.size(), wave0.data(),
                                  wave0.size(), ins.data(), ins.size(), env.data(), env.size(), false),
                      !silent);
            if (silent)
                continue;
            bool heard = false;
            for (int song = 0; song < static_cast<int>(songs.size()) && !heard; ++song) {
                player.PlaySequence(song, 35000, {0, 0, 0, 0}, {64, 64, 64, 64});
                std::vector<std::int16_t> out(22050 * 3);
                player.Render(out.data(), static_cast<int>(out.size()));
                heard = std::any_of(out.begin(), out.end(), [](std::int16_t v) { return v != 0; });
            }
            EXPECT_TRUE(heard);
        }
    }
}

// Songs whose rows do not come round within the check's budget are kept, whatever instruments
// the notes it reached play: the check reads a bounded number of stream bytes and rows, however
// the streams loop. Each song the check starts on has its own share of the budget, so one that
// never comes round keeps it from none of the others: the victory piece starts its channels on
// instruments 0, 5, 1 and 2.
TEST(AmigaSoundChecks, SongsTheCheckCannotPlayOutAreKept) {
    // Five loops of 15 inside one another around a rest, on channels of different rests.
    const std::vector<AmigaSongStreams> resting(4, MakeAmigaRestingSong(5, true));
    struct Case {
        const char* name;
        Bytes note;
        std::vector<int> played;
    };
    const Case cases[] = {
        {"rows of commands that never wait", MakeAmigaRunawayNoteFile(1, true), {0}},
        {"a 130 KB file of them", MakeAmigaRunawayNoteFile(4049, true), {0}},
        {"rows that only rest", EncodeAmigaSongs(resting), {0, 1, 2, 5}},
        {"rows that only rest, then short songs", MakeAmigaNoteFileAfterRests(5, {4, 3}), {3, 4}},
    };
    // No instrument can sound: every offset lies past both banks.
    std::vector<AmigaInstrumentRecord> records(8, AmigaInstrumentRecord{0, 0, 0, 64, 50000});
    const Bytes ins = EncodeAmigaInstruments(records, 1);
    const Bytes wave0 = MakeWaveFile(40000, true);
    const Bytes wave1 = MakeWaveFile(2500, false);
    const Bytes env = MakeAmigaEnvelopeFile();
    std::vector<AmigaMusicPlayer::InstrumentDef> instruments;
    ASSERT_TRUE(AmigaMusicPlayer::ParseInstruments(ins, false, instruments));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AmigaMusicPlayer::Song> songs;
        ASSERT_TRUE(AmigaMusicPlayer::ParseNotes(c.note, songs));
        ASSERT_EQ(songs.size(), 4u);
        const AmigaMusicPlayer::SongPlay play = AmigaMusicPlayer::SongInstruments(c.note, songs);
        EXPECT_EQ(play, (AmigaMusicPlayer::SongPlay{c.played, false}));
        EXPECT_FALSE(AmigaMusicPlayer::Silent(instruments, play, wave0.size(), wave1.size()));
        LogCapture log;
        std::mt19937 random(1);
        AmigaMusicPlayer player(&random);
        player.StartWithoutDevice(22050);
        EXPECT_TRUE(player.Load(c.note.data(), c.note.size(), wave1.data(), wave1.size(), wave0.data(),
                                wave0.size(), ins.data(), ins.size(), env.data(), env.size(), false));
    }
}

// The instruments the start tells unheard are those whose notes the player does not sound, and
// music it tells lost for want of any note that sounds is music the player refuses.
TEST(AmigaSoundChecks, TheInstrumentsToldUnheardAreThoseThePlayerDoesNotSound) {
    const Bytes note = MakeAmigaNoteFile();
    std::vector<AmigaMusicPlayer::Song> songs;
    ASSERT_TRUE(AmigaMusicPlayer::ParseNotes(note, songs));
    // Every instrument some note of the generated songs starts with; 6 plays only the cues.
    const AmigaMusicPlayer::SongPlay played = AmigaMusicPlayer::SongInstruments(note, songs);
    EXPECT_EQ(played, (AmigaMusicPlayer::SongPlay{{0, 1, 2, 3, 4, 5, 7}, true}));
    for (int game : {1, 2}) {
        const bool vl2 = game == 2;
        const std::size_t record = vl2 ? 18 : 10;
        const Bytes ins = MakeAmigaInstrumentFile(game);
        const auto words = [&](std::size_t word, int value) {
            Bytes bytes = ins;
            for (std::size_t at = 2 * word; at < bytes.size(); at += record) {
                bytes[at] = static_cast<unsigned char>(value >> 8);
                bytes[at + 1] = static_cast<unsigned char>(value & 0xFF);
            }
            return bytes;
        };
        Bytes firstFf = ins;
        std::fill(firstFf.begin(), firstFf.begin() + 64, 0xFF);
        struct Case {
            std::string name;
            Bytes ins;
            std::size_t wave0;
            std::size_t wave1;
            bool silent; // no note of the songs sounds
        };
        // Game 2 plays instrument 4 (offset 100, 400 bytes) from the second bank whatever its
        // record says; instrument 2 plays 2000 bytes from its start in either game.
        std::vector<Case> cases = {
            {"whole files", ins, 40000, 2500, false},
            {"first 64 bytes 0xFF", firstFf, 40000, 2500, false},
            {"every bank 2", words(2, 2), 40000, 2500, !vl2},
            {"every offset past the banks", words(4, 50000), 40000, 2500, true},
            {"every length 0", words(3, 0), 40000, 2500, true},
            {"every length 1", words(3, 1), 40000, 2500, true},
            {"a vll0.wave of one byte", ins, 1, 2500, false},
            {"vll0.wave of one byte and vll1.wave of 100", ins, 1, 100, false},
            // Instrument 2 keeps one byte: one level, no wave.
            {"both wave files of one byte", ins, 1, 1, true},
            {"a vll1.wave of one byte", ins, 40000, 1, false},
            {"a vll1.wave of 1999 bytes", ins, 40000, 1999, false},
        };
        for (std::size_t records = 1; records < 8; ++records)
            cases.push_back({std::to_string(records) + " records",
                             Bytes(ins.begin(), ins.begin() + records * record), 40000, 2500, false});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("game ") + std::to_string(game) + ", " + c.name);
            std::vector<AmigaMusicPlayer::InstrumentDef> instruments;
            ASSERT_TRUE(AmigaMusicPlayer::ParseInstruments(c.ins, vl2, instruments));
            EXPECT_EQ(AmigaMusicPlayer::Silent(instruments, played, c.wave0, c.wave1), c.silent);
            const bool silent = c.silent;
            const Bytes wave0 = MakeWaveFile(c.wave0, true);
            const Bytes wave1 = MakeWaveFile(c.wave1, false);
            const Bytes env = MakeAmigaEnvelopeFile();
            LogCapture log;
            std::mt19937 random(1);
            AmigaMusicPlayer player(&random);
            player.StartWithoutDevice(22050);
            ASSERT_EQ(player.Load(note.data(), note.size(), wave1.data(), wave1.size(), wave0.data(),
                                  wave0.size(), c.ins.data(), c.ins.size(), env.data(), env.size(), vl2),
                      !silent);
            if (silent) {
                EXPECT_EQ(log.Texts(),
                          std::vector<std::string>{"AmigaMusic: no instrument its songs play sounds"});
                continue;
            }
            for (int n = 0; n < 10; ++n) {
                SCOPED_TRACE("instrument " + std::to_string(n));
                const AmigaMusicPlayer::InstrumentFault fault =
                    AmigaMusicPlayer::Fault(instruments, n, c.wave0, c.wave1);
                player.Stop();
                player.PlayNote(0, n, 214, 64);
                // Judged by what comes out: a sample of one byte starts, but plays one level, which
                // is no sound.
                std::vector<std::int16_t> out(2205);
                player.Render(out.data(), static_cast<int>(out.size()));
                const bool sounds = std::adjacent_find(out.begin(), out.end(),
                                                       std::not_equal_to<>()) != out.end();
                EXPECT_EQ(sounds, !AmigaMusicPlayer::Unheard(fault));
                if (fault == AmigaMusicPlayer::InstrumentFault::kClipped) {
                    EXPECT_LT(player.Channel(0).sampleLength,
                              instruments[static_cast<std::size_t>(n)].length);
                }
            }
            // Some song sounds, as the start says it plays.
            player.Stop();
            bool heard = false;
            for (int song = 0; song <= AmigaMusicPlayer::kVictorySong && !heard; ++song) {
                player.PlaySequence(song, 35000, {0, 0, 0, 0}, {64, 64, 64, 64});
                std::vector<std::int16_t> out(22050 * 5);
                player.Render(out.data(), static_cast<int>(out.size()));
                heard = std::any_of(out.begin(), out.end(), [](std::int16_t v) { return v != 0; });
            }
            EXPECT_TRUE(heard);
        }
    }
}

} // namespace
