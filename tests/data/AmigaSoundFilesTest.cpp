// The Amiga sound files of the first disk: a start tells each one its readers refuse or find too
// short, once, naming the disk and the file and what the game plays without, and plays without
// it as it always did; an intact disk, a damage the format cannot show and a muted start tell
// nothing.
#include "audio/AmigaMusicPlayer.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "support/AdfDamage.h"
#include "support/AmigaMusicWriter.h"
#include "support/C64ProgramWriter.h"
#include "support/D64Writer.h"
#include "support/FakeSoundPlayers.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/WholeFile.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

using Bytes = std::vector<unsigned char>;

// Every sample vll0.wave and vll1.wave give.
const std::set<SoundId> kVll0Samples = {0, 1, 3, 5, 6, 7, 8, 9, 10, 11, 12};
const std::set<SoundId> kVll1Samples = {13, 15, 16, 17};

const std::string kDiskRefusal = "the file is damaged (its header block fails its checksum)";
const std::string kPastBlocks = "the file is damaged (its size runs past its blocks)";
const std::string kNoMusic = "; no Amiga music";
const std::string kNoVll0 = "; no Amiga engine sound, Amiga effects or Amiga music";

struct Start {
    std::vector<std::string> warnings;
    std::vector<std::string> infos;
    std::string stderrText;
    bool music = false;
    std::set<SoundId> samples; // those that hold sound
    AudioManager::MusicSource musicSource = AudioManager::MusicSource::None;
};

// Starts `game` from `folder` with its sound, as the program does.
Start StartGame(const fs::path& folder, int game, bool muted = false) {
    FakeSoundWorld world;
    AudioManager::SetPlayerFactoryForTesting([&world] { return MakeFakePlayerFactoryWithAmigaMusic(world); });
    struct BuildPlayersAfter {
        ~BuildPlayersAfter() { AudioManager::SetPlayerFactoryForTesting({}); }
    } buildPlayersAfter;
    Start start;
    LogCapture log;
    testing::internal::CaptureStderr();
    AssetManager assets;
    assets.Init(folder, muted, game == 2 ? kGame2 : kGame1, false);
    start.stderrText = testing::internal::GetCapturedStderr();
    start.warnings = log.Texts(SDL_LOG_PRIORITY_WARN);
    start.infos = log.Texts(SDL_LOG_PRIORITY_INFO);
    if (const AudioManager* audio = assets.GetAudio()) {
        start.music = audio->HasAmigaMusic();
        start.musicSource = audio->GetMusicSource();
        for (SoundId id = 0; id < 25; ++id)
            if (const AudioSample* sample = audio->FindSample(id); sample && !sample->data.empty())
                start.samples.insert(id);
    }
    return start;
}

class AmigaSoundFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        for (int game : {1, 2}) {
            GameFolderOptions options;
            options.game = game;
            disks_[game - 1] = MakeGameDisks(options);
        }
    }
    // The game's two images loose in `folder`, the first as `disk1`.
    static void WriteLoose(const fs::path& folder, int game, const Bytes& disk1) {
        GameFolderOptions options;
        options.game = game;
        options.looseImages = true;
        const std::vector<std::string> names = GameFolderFileNames(options);
        WriteWholeFile(folder / names.at(0), disk1);
        WriteWholeFile(folder / names.at(1), disks_[game - 1].disk2);
    }
    static const Bytes& Disk1(int game) { return disks_[game - 1].disk1; }
    static std::string Disk1Name(int game) { return game == 2 ? "VL2AMIGA_DISK1.adf" : "VL1AMIGA_DISK1.adf"; }

    static GameDisks disks_[2];
};
GameDisks AmigaSoundFiles::disks_[2];

TEST_F(AmigaSoundFiles, EachDamageTheReadersSeeIsToldOnceWithWhatTheGamePlaysWithout) {
    using D = AdfFileDamage;
    struct Case {
        const char* file;
        AdfFileDamage damage;
        std::string told; // after "<file> on <disk> is left out: "; empty: no line
        bool musicLost;
        std::set<SoundId> samplesLost;
    };
    const std::set<SoundId> vll0Cut = {5, 6, 8, 10, 11};
    const std::string vll0Short =
        "it is cut short (20000 bytes, 37748 needed); no crash, part mount, wheel nut, "
        "car jack and cop siren sounds";
    // Its effects read its first 2384 bytes, the music's one instrument of the second bank its
    // first 2000.
    const std::string vll1Short =
        "it is cut short (1250 bytes, 2384 needed); no whole samples of instrument 2 of the Amiga music";
    const std::vector<Case> cases = {
        // Changed sample bytes are still sound.
        {"vll0.wave", D::kMiddleOverwritten, "", false, {}},
        {"vll0.wave", D::kFirst64Ff, "", false, {}},
        {"vll0.wave", D::kLastQuarterZeroed, "", false, {}},
        {"vll0.wave", D::kSizeHalved, vll0Short, false, vll0Cut},
        {"vll0.wave", D::kSizePastBlocks, kPastBlocks + kNoVll0, true, kVll0Samples},
        {"vll0.wave", D::kHeaderChecksum, kDiskRefusal + kNoVll0, true, kVll0Samples},
        {"vll1.wave", D::kMiddleOverwritten, "", false, {}},
        {"vll1.wave", D::kFirst64Ff, "", false, {}},
        {"vll1.wave", D::kLastQuarterZeroed, "", false, {}},
        {"vll1.wave", D::kSizeHalved, vll1Short, false, kVll1Samples},
        {"vll1.wave", D::kSizePastBlocks, kPastBlocks + kNoMusic, true, kVll1Samples},
        {"vll1.wave", D::kHeaderChecksum, kDiskRefusal + kNoMusic, true, kVll1Samples},
        // Streams of other notes that still end where songs may end are songs still, here one
        // fewer than the game plays; the other damages leave a stream without its end, or end a
        // song before its fourth stream (64 bytes 0xFF are 16 songs of empty streams).
        {"mvl.note",
         D::kMiddleOverwritten,
         "it holds 3 songs, the game plays 4; no ending tune of the Amiga music (another of its songs plays)",
         false,
         {}},
        {"mvl.note", D::kFirst64Ff, "its 17th song ends after 2 of its 4 streams" + kNoMusic, true, {}},
        {"mvl.note",
         D::kLastQuarterZeroed,
         "its third song has a stream without its end byte" + kNoMusic,
         true,
         {}},
        {"mvl.note",
         D::kSizeHalved,
         "its second song has a stream without its end byte" + kNoMusic,
         true,
         {}},
        {"mvl.note", D::kSizePastBlocks, kPastBlocks + kNoMusic, true, {}},
        {"mvl.note", D::kHeaderChecksum, kDiskRefusal + kNoMusic, true, {}},
        // What instruments of other values and fewer whole ones cost: below, per game.
        {"vll.ins",
         D::kSizeHalved,
         "it holds only 4 instruments; no notes of instruments 4, 5 and 7 of the Amiga music or Amiga cue "
         "notes of the intro and the gas station",
         false,
         {}},
        {"vll.ins", D::kSizePastBlocks, kPastBlocks + kNoMusic, true, {}},
        {"vll.ins", D::kHeaderChecksum, kDiskRefusal + kNoMusic, true, {}},
        {"vll.env", D::kMiddleOverwritten, "", false, {}},
        {"vll.env", D::kFirst64Ff, "", false, {}},
        {"vll.env", D::kLastQuarterZeroed, "", false, {}},
        {"vll.env",
         D::kSizeHalved,
         "its 80 bytes are not whole 32-byte envelope records" + kNoMusic,
         true,
         {}},
        {"vll.env", D::kSizePastBlocks, kPastBlocks + kNoMusic, true, {}},
        {"vll.env", D::kHeaderChecksum, kDiskRefusal + kNoMusic, true, {}},
    };
    for (int game : {1, 2}) {
        const std::set<SoundId> all = [] {
            std::set<SoundId> ids = kVll0Samples;
            ids.insert(kVll1Samples.begin(), kVll1Samples.end());
            return ids;
        }();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("game ") + std::to_string(game) + ", " + c.file + ", " +
                         AdfFileDamageName(c.damage));
            TempDir dir("quill-amigasound");
            Bytes disk1 = Disk1(game);
            DamageAdfFile(disk1, c.file, c.damage);
            WriteLoose(dir.path(), game, disk1);
            const Start start = StartGame(dir.path(), game);
            std::vector<std::string> expected;
            if (!c.told.empty())
                expected.push_back("AssetManager: " + std::string(c.file) + " on " + Disk1Name(game) +
                                   " is left out: " + c.told);
            EXPECT_EQ(start.warnings, expected);
            EXPECT_EQ(start.stderrText, "") << "the report names the disk and the file";
            EXPECT_EQ(start.music, !c.musicLost);
            std::set<SoundId> kept;
            for (SoundId id : all)
                if (!c.samplesLost.count(id))
                    kept.insert(id);
            EXPECT_EQ(start.samples, kept);
        }
    }
}

// The instruments and songs the game plays, and the sample bytes they read, are told by what the
// music loses: notes of instruments the file lacks or that name no bank, songs the file lacks,
// samples a cut bank no longer holds whole; the music itself when none of its notes would
// sound. A cut that reaches no byte an instrument or effect takes costs nothing.
TEST_F(AmigaSoundFiles, WhatTheMusicPlaysFromItsFilesIsToldByWhatItLoses) {
    using D = AdfFileDamage;
    struct Case {
        int game;
        const char* file;
        std::function<void(Bytes&)> patch; // the file's bytes, before the disk is made
        std::optional<AdfFileDamage> damage;
        std::string told; // after "<file> on <disk> is left out: "; empty: no line
        bool music;
        int firstOffset = -1;         // vll.ins's instrument 0 starts here instead, when set
        const char* blamed = nullptr; // the file the line names, when not the one damaged
    };
    const auto cutTo = [](std::size_t size) { return [size](Bytes& bytes) { bytes.resize(size); }; };
    // Every instrument record's bank word.
    const auto banks = [](int game, int bank) {
        return [game, bank](Bytes& bytes) {
            for (std::size_t at = 4; at < bytes.size(); at += game == 2 ? 18 : 10)
                bytes[at + 1] = static_cast<unsigned char>(bank);
        };
    };
    std::vector<AmigaMusicPlayer::Song> songs;
    ASSERT_TRUE(AmigaMusicPlayer::ParseNotes(MakeAmigaNoteFile(), songs));
    ASSERT_EQ(songs.size(), 4u);
    // One instrument record's offset word.
    const auto offset = [](int game, int instrument, int value) {
        return [game, instrument, value](Bytes& bytes) {
            const std::size_t at = static_cast<std::size_t>(instrument) * (game == 2 ? 18 : 10) + 8;
            bytes[at] = static_cast<unsigned char>(value >> 8);
            bytes[at + 1] = static_cast<unsigned char>(value & 0xFF);
        };
    };
    const std::string cues = " or Amiga cue notes of the intro and the gas station";
    // Songs 1-3 play instruments 0 and 9, which vll.ins lacks (it holds 8), after a song 0 of
    // rests whose rows come round only after the check's whole budget (`endless`), or at once.
    const auto songsOfNine = [](bool endless) {
        return [endless](Bytes& bytes) { bytes = MakeAmigaNoteFileAfterRests(endless ? 5 : 0, {0, 9}); };
    };
    const std::string noNine = "it holds only 8 instruments; no notes of instrument 9 of the Amiga music";
    const std::string vll0Lost =
        "it is cut short (1 byte, 37748 needed); no Amiga engine sound, Amiga effects, notes of ";
    const std::vector<Case> cases = {
        {1,
         "vll.ins",
         cutTo(70),
         {},
         "it holds only 7 instruments; no notes of instrument 7 of the Amiga music",
         true},
        {2,
         "vll.ins",
         cutTo(126),
         {},
         "it holds only 7 instruments; no notes of instrument 7 of the Amiga music",
         true},
        {1,
         "vll.ins",
         cutTo(40),
         {},
         "it holds only 4 instruments; no notes of instruments 4, 5 and 7 of the Amiga music" + cues,
         true},
        {2,
         "vll.ins",
         cutTo(18),
         {},
         "it holds only 1 instrument; no notes of instruments 1, 2, 3, 4, 5 and 7 of the Amiga music" + cues,
         true},
        {1,
         "vll.ins",
         {},
         D::kFirst64Ff,
         "6 of its instruments name no sample bank; no notes of instruments 0, 1, 2, 3, 4 and 5 of the Amiga "
         "music",
         true},
        // Game 2 plays its fifth instrument from the second bank whatever its record says.
        {2,
         "vll.ins",
         {},
         D::kFirst64Ff,
         "4 of its instruments name no sample bank; no notes of instruments 0, 1, 2 and 3 of the Amiga music",
         true},
        {1,
         "vll.ins",
         {},
         D::kMiddleOverwritten,
         "2 of its instruments name no sample bank; no notes of instruments 3 and 4 of the Amiga music",
         true},
        {2,
         "vll.ins",
         {},
         D::kMiddleOverwritten,
         "1 of its instruments names no sample bank and 1 of its instruments starts past the end of its "
         "sample "
         "bank; no notes of instruments 3 and 4 of the Amiga music",
         true},
        {1,
         "vll.ins",
         {},
         D::kLastQuarterZeroed,
         "2 of its instruments have no sample bytes; no notes of instrument 7 of the Amiga music" + cues,
         true},
        // No note of any song would sound: the music is lost.
        {1, "vll.ins", banks(1, 2), {}, "8 of its instruments name no sample bank; no Amiga music", false},
        {2,
         "vll.ins",
         banks(2, 7),
         {},
         "7 of its instruments name no sample bank; no notes of instruments 0, 1, 2, 3, 5 and 7 of the Amiga "
         "music" +
             cues,
         true},
        {1,
         "mvl.note",
         cutTo(songs[3][0]),
         {},
         "it holds 3 songs, the game plays 4; no ending tune of the Amiga music (another of its songs plays)",
         true},
        {2,
         "mvl.note",
         cutTo(songs[1][0]),
         {},
         "it holds 1 song, the game plays 4; no 2 of the 3 songs of the Amiga music or ending tune of the "
         "Amiga music (another of its songs plays)",
         true},
        // A stream without its end byte makes the file unreadable, whatever whole songs are
        // before it.
        {1,
         "mvl.note",
         cutTo(songs[1][2] + 1),
         {},
         "its second song has a stream without its end byte" + kNoMusic,
         false},
        {2,
         "mvl.note",
         cutTo(songs[3][1]),
         {},
         "its fourth song has a stream without its end byte" + kNoMusic,
         false},
        // Streams that loop for longer than the check plays are kept.
        {1, "mvl.note", [](Bytes& bytes) { bytes = MakeAmigaRunawayNoteFile(); }, {}, "", true},
        {2, "mvl.note", [](Bytes& bytes) { bytes = MakeAmigaRunawayNoteFile(4049); }, {}, "", true},
        // A song that never comes round hides no other song's notes: the songs after it are
        // followed as after a short one.
        {1, "mvl.note", songsOfNine(true), {}, noNine, true, -1, "vll.ins"},
        {2, "mvl.note", songsOfNine(true), {}, noNine, true, -1, "vll.ins"},
        {1, "mvl.note", songsOfNine(false), {}, noNine, true, -1, "vll.ins"},
        // A bank as long as its effects read is whole: an instrument that starts past it is
        // vll.ins's fault. Only a bank shorter than its effects read is cut. One whose
        // instrument reaches past its whole length is cut there in the game as it was made.
        {1,
         "vll0.wave",
         cutTo(38000),
         {},
         "1 of its instruments starts past the end of its sample bank; no notes of instrument 0 of the Amiga "
         "music",
         true,
         39000,
         "vll.ins"},
        {1,
         "vll.ins",
         offset(1, 2, 2560),
         {},
         "1 of its instruments starts past the end of its sample bank; no notes of instrument 2 of the Amiga "
         "music",
         true},
        {1,
         "vll.ins",
         offset(1, 4, 0xFF00),
         {},
         "1 of its instruments starts past the end of its sample bank; no notes of instrument 4 of the Amiga "
         "music",
         true},
        {1,
         "vll.ins",
         offset(1, 2, 2499),
         {},
         "1 of its instruments has too few sample bytes to sound; no notes of instrument 2 of the Amiga "
         "music",
         true},
        {1, "vll0.wave", {}, {}, "", true, 39990},
        // A bank cut short of its effects is blamed for the instruments it no longer holds
        // whole, and needs what those effects and the instruments that start in it read.
        {2,
         "vll1.wave",
         cutTo(300),
         {},
         "it is cut short (300 bytes, 2384 needed); no whole samples of instruments 2 and 4 of the Amiga "
         "music",
         true},
        // The effects play none of vll1.wave, whose sample table reads its first 2384 bytes;
        // the instruments read its first 2000.
        {1, "vll1.wave", cutTo(2383), {}, "", true},
        {2, "vll1.wave", cutTo(2355), {}, "", true},
        {1,
         "vll1.wave",
         cutTo(1999),
         {},
         "it is cut short (1999 bytes, 2384 needed); no whole samples of instrument 2 of the Amiga music",
         true},
        {1,
         "vll0.wave",
         cutTo(1),
         {},
         vll0Lost + "instruments 0, 1, 3, 4, 5 and 7 of the Amiga music" + cues,
         true},
        {2,
         "vll0.wave",
         cutTo(1),
         {},
         vll0Lost + "instruments 0, 1, 3, 5 and 7 of the Amiga music" + cues,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("game ") + std::to_string(c.game) + ", " + c.file + ", " +
                     (c.damage ? AdfFileDamageName(*c.damage) : "patched"));
        GameFolderOptions options;
        options.game = c.game;
        options.patch = [&c](const std::string& name, Bytes& bytes) {
            if (c.patch && name == c.file)
                c.patch(bytes);
            if (c.firstOffset >= 0 && name == "vll.ins") {
                bytes[8] = static_cast<unsigned char>(c.firstOffset >> 8);
                bytes[9] = static_cast<unsigned char>(c.firstOffset & 0xFF);
            }
        };
        Bytes disk1 = MakeGameDisks(options).disk1;
        if (c.damage)
            DamageAdfFile(disk1, c.file, *c.damage);
        TempDir dir("quill-amigasound-music");
        WriteLoose(dir.path(), c.game, disk1);
        const Start start = StartGame(dir.path(), c.game);
        std::vector<std::string> expected;
        if (!c.told.empty())
            expected.push_back("AssetManager: " + std::string(c.blamed ? c.blamed : c.file) + " on " +
                               Disk1Name(c.game) + " is left out: " + c.told);
        EXPECT_EQ(start.warnings, expected);
        EXPECT_EQ(start.music, c.music);
        EXPECT_EQ(start.musicSource,
                  c.music ? AudioManager::MusicSource::Amiga : AudioManager::MusicSource::None);
    }
}

// Music that would sound no note names the music that plays instead, and that music plays, and
// each file to blame tells all it costs.
TEST_F(AmigaSoundFiles, SilentMusicNamesWhatPlaysInstead) {
    const std::string disk = " on VL1AMIGA_DISK1.adf in vl1amiga.zip is left out: ";
    struct Case {
        const char* name;
        bool dos;
        bool c64;
        std::function<void(const std::string&, Bytes&)> patch;
        std::vector<std::string> lines;
        AudioManager::MusicSource music;
    };
    const Case cases[] = {
        {"every instrument naming no bank, with the DOS files",
         true,
         false,
         [](const std::string& name, Bytes& bytes) {
             if (name == "vll.ins")
                 for (std::size_t at = 4; at < bytes.size(); at += 10)
                     bytes[at + 1] = 2;
         },
         {"AssetManager: vll.ins" + disk +
          "8 of its instruments name no sample bank; no Amiga music (using the PC speaker music)"},
         AudioManager::MusicSource::PcSpeaker},
        // The one instrument of the second bank keeps one byte: a level, no wave.
        {"both wave files cut to one byte, with the C64 disk",
         false,
         true,
         [](const std::string& name, Bytes& bytes) {
             if (name == "vll0.wave" || name == "vll1.wave")
                 bytes.resize(1);
         },
         // One line tells the folder's disk, each file in turn.
         {"AssetManager: vll1.wave" + disk +
          "it is cut short (1 byte, 2384 needed); no Amiga music (using the C64 music); vll0.wave" + disk +
          "it is cut short (1 byte, 37748 needed); no Amiga engine sound, Amiga effects or Amiga music "
          "(using the C64 music)"},
         AudioManager::MusicSource::C64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-amigasound-silent");
        GameFolderOptions options;
        options.dos = c.dos;
        options.patch = c.patch;
        WriteGameFolder(dir.path(), options);
        if (c.c64)
            WriteWholeFile(dir.path() / "VORLANC1.D64", MakeD64Image(MakeC64GamePrograms()));
        const Start start = StartGame(dir.path(), 1);
        EXPECT_EQ(start.warnings, c.lines);
        EXPECT_FALSE(start.music);
        EXPECT_EQ(start.musicSource, c.music);
    }
}

// The line names the zip the disk is in, and the music the game plays instead.
TEST_F(AmigaSoundFiles, TheLineNamesTheZipAndWhatTheMusicFallsBackTo) {
    struct Case {
        const char* name;
        bool dos;
        std::string line;
        AudioManager::MusicSource music;
    };
    const std::string cut = "AssetManager: vll.env on VL1AMIGA_DISK1.adf in vl1amiga.zip is left out: its 80 "
                            "bytes are not whole 32-byte envelope records; no Amiga music";
    for (const Case& c : {Case{"the Amiga files alone", false, cut, AudioManager::MusicSource::None},
                          Case{"with the DOS files", true, cut + " (using the PC speaker music)",
                               AudioManager::MusicSource::PcSpeaker}}) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-amigasound-zip");
        GameFolderOptions options;
        options.dos = c.dos;
        // What the disk reader gives of a file whose size is halved.
        options.patch = [](const std::string& name, Bytes& bytes) {
            if (name == "vll.env")
                bytes.resize(bytes.size() / 2);
        };
        WriteGameFolder(dir.path(), options);
        const Start start = StartGame(dir.path(), 1);
        EXPECT_EQ(start.warnings, std::vector<std::string>{c.line});
        EXPECT_FALSE(start.music);
        EXPECT_EQ(start.musicSource, c.music);
    }
}

// Both games' intact folders, and a muted start (which reads no sound), tell nothing.
TEST_F(AmigaSoundFiles, IntactFoldersAndMutedStartsTellNothing) {
    for (int game : {1, 2}) {
        for (bool loose : {true, false}) {
            SCOPED_TRACE(std::string("game ") + std::to_string(game) + (loose ? ", loose" : ", zipped"));
            TempDir dir("quill-amigasound-intact");
            GameFolderOptions options;
            options.game = game;
            options.looseImages = loose;
            WriteGameFolder(dir.path(), options);
            const Start start = StartGame(dir.path(), game);
            EXPECT_EQ(start.warnings, std::vector<std::string>{});
            EXPECT_EQ(start.stderrText, "");
            EXPECT_TRUE(start.music);
        }
        SCOPED_TRACE(std::string("game ") + std::to_string(game) + ", muted");
        TempDir dir("quill-amigasound-muted");
        Bytes disk1 = Disk1(game);
        DamageAdfFile(disk1, "vll0.wave", AdfFileDamage::kHeaderChecksum);
        WriteLoose(dir.path(), game, disk1);
        const Start start = StartGame(dir.path(), game, true);
        EXPECT_EQ(start.warnings, std::vector<std::string>{});
        EXPECT_EQ(start.stderrText, "");
    }
}

// A file the disk does not hold is told at info priority by the sound system, as a real disk may
// lack it.
TEST_F(AmigaSoundFiles, AFileTheDiskLacksStaysAnInfoLine) {
    TempDir dir("quill-amigasound-lacks");
    GameFolderOptions options;
    options.looseImages = true;
    options.leaveOut = {"vll.env"};
    WriteGameFolder(dir.path(), options);
    const Start start = StartGame(dir.path(), 1);
    EXPECT_EQ(start.warnings, std::vector<std::string>{});
    EXPECT_EQ(start.stderrText, "");
    EXPECT_EQ(std::count(start.infos.begin(), start.infos.end(), "AmigaMusic: vll.env not found in ADF"), 1);
    EXPECT_FALSE(start.music);
}

} // namespace
