// What the start tells of the Amiga sound files must be what their players do with them: the
// samples it names as lost are those the cutting leaves out, and the music files it names as
// refused are those the music player's Load refuses.
#include "audio/AmigaMusicPlayer.h"
#include "audio/AudioManager.h"
#include "support/AmigaMusicWriter.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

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
        Bytes noteFirstFf = note;
        std::fill(noteFirstFf.begin(), noteFirstFf.begin() + 64, 0xFF);
        const std::vector<Case> cases = {
            {"whole files", MusicFile::kNote, note, ""},
            {"an empty mvl.note", MusicFile::kNote, {}, "it is empty"},
            // Its last two bytes end the last stream and the song.
            {"mvl.note without its last stream's end", MusicFile::kNote, cut(note, note.size() - 2),
             "it holds no whole song"},
            {"mvl.note without its last song's end", MusicFile::kNote, cut(note, note.size() - 1), ""},
            {"mvl.note's first 64 bytes 0xFF", MusicFile::kNote, noteFirstFf, "it holds no whole song"},
            {"an empty vll1.wave", MusicFile::kWave1, {}, "it is empty"},
            {"an empty vll0.wave", MusicFile::kWave0, {}, "it is empty"},
            {"a vll0.wave of one byte", MusicFile::kWave0, Bytes(1, 0), ""},
            {"vll.ins one byte short", MusicFile::kInstruments, cut(good[3], good[3].size() - 1),
             "its " + std::to_string(good[3].size() - 1) + " bytes are not whole " + std::to_string(record) +
                 "-byte instrument records"},
            {"vll.ins of one record", MusicFile::kInstruments, cut(good[3], record), ""},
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

} // namespace
