#include "audio/AdlibPlayers.h"
#include "audio/AudioManager.h"
#include "audio/PcSpeakerData.h"
#include "audio/PcSpeakerVl2.h"
#include "data/AssetManager.h"
#include "data/AudioSink.h"
#include "data/DosLibrary.h"
#include "data/Exepack.h"
#include "data/Settings.h"
#include "support/AdlibWriter.h"
#include "support/C64ProgramWriter.h"
#include "support/CpuTime.h"
#include "support/D64Writer.h"
#include "support/DosFolderWriter.h"
#include "support/ExepackWriter.h"
#include "support/FakeSoundPlayers.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/MemoryLimit.h"
#include "support/PcSpeakerExeWriter.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

using Bytes = std::vector<unsigned char>;

// The warnings a start gave, less the zip reader's own about a member a zip lacks (the
// executables these zips leave out), which are not the asset manager's.
std::vector<std::string> WarningsOfTheGame(const LogCapture& log) {
    std::vector<std::string> warnings = log.Texts(SDL_LOG_PRIORITY_WARN);
    std::erase_if(warnings, [](const std::string& line) {
        return line.rfind("ZipExtractToMemory", 0) == 0 && line.find("' not found in ") != std::string::npos;
    });
    return warnings;
}

// Writes down every call, with the size of what it was handed.
class RecordingSink : public AudioSink {
  public:
    std::vector<std::string> calls;
    bool initializes = true;
    std::size_t takesVl2Of = 0; // the size of the candidate whose loops it takes (0: none)
    std::string refusedSong;

    void SetVl2(bool vl2) override { calls.push_back(std::string("SetVl2 ") + (vl2 ? "1" : "0")); }
    bool Initialize(const std::uint8_t*, std::size_t size) override {
        calls.push_back("Initialize " + std::to_string(size));
        return initializes;
    }
    void InitAmigaMusic(const std::uint8_t*, std::size_t size, bool vl2) override {
        calls.push_back("InitAmigaMusic " + std::to_string(size) + (vl2 ? " vl2" : ""));
    }
    void LoadPcSpeakerMusic(const std::uint8_t*, std::size_t size) override {
        calls.push_back("LoadPcSpeakerMusic " + std::to_string(size));
    }
    bool TakeVl2PcSpeaker(const std::uint8_t*, std::size_t size) override {
        calls.push_back("TakeVl2PcSpeaker " + std::to_string(size));
        return size == takesVl2Of;
    }
    bool LoadAdlibBank(const std::uint8_t*, std::size_t size) override {
        calls.push_back("LoadAdlibBank " + std::to_string(size));
        return true;
    }
    void RefuseAdlibBank(const std::string& where, const std::string& why) override {
        calls.push_back("RefuseAdlibBank " + where + ": " + why);
    }
    bool AddAdlibSong(const std::string& title, const std::uint8_t*, std::size_t) override {
        calls.push_back("AddAdlibSong " + title);
        return title != refusedSong;
    }
    bool SetAdlibWinPiece(const std::string& title, const std::uint8_t*, std::size_t) override {
        calls.push_back("SetAdlibWinPiece " + title);
        return true;
    }
    bool LoadC64Music(const std::vector<std::uint8_t>& image) override {
        calls.push_back("LoadC64Music " + std::to_string(image.size()));
        return true;
    }
    void RefuseC64Disk(const std::string& where, const std::string& why) override {
        calls.push_back("RefuseC64Disk " + where + ": " + why);
    }
};

struct SinkInstalled {
    explicit SinkInstalled(AudioSink* sink) { AssetManager::SetAudioSinkForTesting(sink); }
    ~SinkInstalled() { AssetManager::SetAudioSinkForTesting(nullptr); }
};

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::size_t Unpacked(int game) {
    return exepack::Unpack(MakeDosExecutable(game)).bytes.size();
}

// What the sound keeps of a game's unpacked executable: what game 1's readers (`reader` 1) or
// game 2's reach in it.
std::size_t KeptOf(int game, int reader) {
    const Bytes image = exepack::Unpack(MakeDosExecutable(game)).bytes;
    return static_cast<std::size_t>(reader == 2 ? pcspk::Vl2UsedBytes(image.data(), image.size())
                                                : pcspk::Vl1UsedBytes(image.data(), image.size()));
}

class AudioHandOff : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        amiga1_ = new TempDir("quill-audio1");
        amiga2_ = new TempDir("quill-audio2");
        WriteGameFolder(amiga1_->path(), {1, false, false, 300});
        WriteGameFolder(amiga2_->path(), {2, false, false, 300});
    }
    static void TearDownTestSuite() {
        delete amiga1_;
        delete amiga2_;
    }
    static void AddAmiga(const fs::path& folder, int game) {
        const char* zip = game == 2 ? "vl2amiga.zip" : "vl1amiga.zip";
        fs::copy_file((game == 2 ? amiga2_ : amiga1_)->path() / zip, folder / zip);
    }
    static std::size_t Disk1Size(int game) {
        AssetManager assets;
        assets.Init((game == 2 ? amiga2_ : amiga1_)->path(), true, game == 2 ? kGame2 : kGame1, false);
        return assets.GetGameData(game == 2 ? kGame2 : kGame1).disk1Image.size();
    }
    static TempDir* amiga1_;
    static TempDir* amiga2_;
};
TempDir* AudioHandOff::amiga1_ = nullptr;
TempDir* AudioHandOff::amiga2_ = nullptr;

TEST_F(AudioHandOff, MutedReadsNothing) {
    TempDir dir("quill-muted");
    AddAmiga(dir.path(), 1);
    WriteDosFiles(dir.path(), 1, true);
    RecordingSink sink;
    SinkInstalled installed(&sink);
    LogCapture log;
    AssetManager assets;
    assets.Init(dir.path(), true, kGame1, false);
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(assets.GetAudio(), nullptr);
    EXPECT_TRUE(assets.GetDosExe().empty()) << "the executable is not even read";
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "Audio system disabled (muted)"), 1);
    EXPECT_FALSE(log.Contains("PC speaker"));
}

TEST_F(AudioHandOff, CallOrder) {
    const std::size_t disk1 = Disk1Size(1);
    const std::size_t disk2 = Disk1Size(2);
    const Bytes vl2Exe = MakeDosExecutable(2);
    // Each sound member is handed over cut to what its player reads.
    const std::size_t vl2Unpacked = KeptOf(2, 2);
    const std::size_t adlibBank = testsupport::MakeAdlibBank(testsupport::GeneratedAdlibPatches()).size();
    struct Case {
        const char* name;
        int game;
        std::function<void(const fs::path&)> layout;
        std::size_t takesVl2Of;
        std::vector<std::string> calls;
        std::vector<std::string> lines; // info lines that must be there
    };
    const Case cases[] = {
        // The zip's executable is game 2's alone: without loops it is damaged, left out with a
        // warning (ASoundMemberItsFileCannotGiveIsLeftOutInTheFilesOneWarning), never offered.
        {"game 2 with its executable loose and no loops in the zip",
         2,
         [&](const fs::path& d) {
             WriteBytes(d / "VL.EXE", vl2Exe);
             ZipWriter().Add("VL.EXE", Bytes(100, 0x55)).WriteTo(d / "vl2pc.zip");
         },
         vl2Unpacked,
         {"SetVl2 1", "Initialize " + std::to_string(disk2),
          "InitAmigaMusic " + std::to_string(disk2) + " vl2",
          "LoadPcSpeakerMusic " + std::to_string(KeptOf(2, 1)),
          "TakeVl2PcSpeaker " + std::to_string(vl2Unpacked)},
         {"PC speaker music loaded from VL.EXE", "PC speaker loops: Vorlance 2's own",
          "vl2pc.zip found but MVL.SND not inside, VL2 AdLib instruments unavailable"}},
        {"game 2 with only its zip",
         2,
         [&](const fs::path& d) { WriteDosFiles(d, 2, false); },
         vl2Unpacked,
         {"SetVl2 1", "Initialize " + std::to_string(disk2),
          "InitAmigaMusic " + std::to_string(disk2) + " vl2",
          "TakeVl2PcSpeaker " + std::to_string(vl2Unpacked), "LoadAdlibBank " + std::to_string(adlibBank),
          "AddAdlibSong Intro", "AddAdlibSong Song 1", "AddAdlibSong Song 2", "SetAdlibWinPiece Victory"},
         {"No VL.EXE or vl1pc.zip found, no PC speaker music", "PC speaker loops: Vorlance 2's own"}},
        {"game 1 with game 2's AdLib music and the C64 disk",
         1,
         [&](const fs::path& d) {
             WriteDosFiles(d, 1, false);
             ZipWriter zip;
             zip.Add("MVL.SND", testsupport::MakeAdlibBank(testsupport::GeneratedAdlibPatches()));
             for (const auto& [file, bytes] : GeneratedAdlibSongs())
                 zip.Add(file, bytes);
             zip.WriteTo(d / "vl2pc.zip");
             WriteBytes(d / "VORLANC1.D64", Bytes(174848, 0));
         },
         0,
         {"SetVl2 0", "Initialize " + std::to_string(disk1), "InitAmigaMusic " + std::to_string(disk1),
          "LoadPcSpeakerMusic " + std::to_string(KeptOf(1, 1)), "LoadAdlibBank " + std::to_string(adlibBank),
          "AddAdlibSong Intro", "AddAdlibSong Song 1", "AddAdlibSong Song 2", "SetAdlibWinPiece Victory",
          "LoadC64Music " + std::to_string(D64SectorOffset(18, 1) + 256)},
         {"PC speaker music loaded from vl1pc.zip", "AdLib music: 2 songs loaded"}},
        {"game 1 with a damaged executable",
         1,
         [&](const fs::path& d) { WriteBytes(d / "VL.EXE", Bytes(10, 0)); },
         0,
         {"SetVl2 0", "Initialize " + std::to_string(disk1), "InitAmigaMusic " + std::to_string(disk1)},
         {"EXEPACK unpack of VL.EXE failed: EXE too short for header"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-handoff");
        AddAmiga(dir.path(), c.game);
        c.layout(dir.path());
        RecordingSink sink;
        sink.takesVl2Of = c.takesVl2Of;
        sink.refusedSong = "Song 1";
        SinkInstalled installed(&sink);
        LogCapture log;
        AssetManager assets;
        assets.Init(dir.path(), false, c.game == 2 ? kGame2 : kGame1, false);
        EXPECT_EQ(sink.calls, c.calls);
        for (const std::string& line : c.lines)
            EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, line), 1) << line;
    }
}

TEST_F(AudioHandOff, FailedStartLeavesNoAudio) {
    TempDir dir("quill-noaudio");
    AddAmiga(dir.path(), 1);
    WriteDosFiles(dir.path(), 1, false);
    RecordingSink sink;
    sink.initializes = false;
    SinkInstalled installed(&sink);
    LogCapture log;
    AssetManager assets;
    assets.Init(dir.path(), false, kGame1, false);
    EXPECT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(assets.GetAudio(), nullptr);
    EXPECT_TRUE(log.Contains("Warning: Audio initialization failed, continuing without audio"));
}

// Hands the AdLib files to a real music player, rendered by hand: the test driver opens one
// audio device only.
class AdlibPlayingSink : public RecordingSink {
  public:
    AdlibMusicPlayer music;
    bool LoadAdlibBank(const std::uint8_t* data, std::size_t size) override {
        RecordingSink::LoadAdlibBank(data, size);
        music.InitWithoutDevice();
        return music.LoadBank(data, size);
    }
    bool AddAdlibSong(const std::string& title, const std::uint8_t* data, std::size_t size) override {
        RecordingSink::AddAdlibSong(title, data, size);
        return music.AddSong(title, data, size);
    }
    bool SetAdlibWinPiece(const std::string& title, const std::uint8_t* data, std::size_t size) override {
        RecordingSink::SetAdlibWinPiece(title, data, size);
        return music.SetWinPiece(title, data, size);
    }
};

TEST_F(AudioHandOff, ASongLongerThanAnyOfTheGamesIsLeftOutAndTheOthersPlay) {
    // Song 1 is a game file's largest, 16 MiB, of program changes in running status: a zip of
    // some tens of kilobytes, and hundreds of megabytes of timeline when unbounded.
    Bytes huge(70, 0);
    huge.insert(huge.end(), {0x00, 0xC0, 0x00});
    huge.resize(std::size_t{16} << 20, 0x00);
    TempDir dir("quill-audio-huge-song");
    AddAmiga(dir.path(), 2);
    ZipWriter zip;
    zip.Add("MVL.SND", MakeAdlibBank(GeneratedAdlibPatches()));
    for (const auto& [file, bytes] : GeneratedAdlibSongs())
        zip.Add(file, file == "MVL24.MUS" ? huge : bytes);
    zip.WriteTo(dir.path() / "vl2pc.zip");
    huge = {};
    const int status = RunWithAddressLimit(std::uint64_t{128} << 20, [&] {
        LogCapture log;
        AdlibPlayingSink sink;
        const SinkInstalled installed(&sink);
        AssetManager assets;
        assets.Init(dir.path(), false, kGame2, false);
        // The child's processor time (from the fork), which a busy machine hardly stretches.
        if (ProcessCpuSeconds() > 10.0)
            return 1;
        if (!log.Contains("AdLib music: 2 songs loaded"))
            return 2;
        return sink.music.GetSongCount() == 2 && sink.music.HasWinPiece() ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
}

// Songs within every stated limit whose timelines together pass what the player holds: each of
// the most events, every one an instrument change of the most register writes. The player
// builds each only as far as the room left, so the ones past it cost that room at most.
TEST_F(AudioHandOff, SongsPastWhatThePlayerHoldsCostOnlyTheRoomLeft) {
    Bytes changes(70, 0);
    changes.insert(changes.end(), {0x00, 0xC0, 0x00});
    for (std::size_t i = 1; i < vl2mus::kMaxSongEvents; ++i)
        changes.insert(changes.end(), {0x00, 0x00}); // running status: instrument 0 again
    // The same events after a system-exclusive block that fills the song out to nearly its
    // file's share: the songs waiting for the player then weigh as much as the timelines.
    Bytes padded(70, 0);
    padded.insert(padded.end(), {0x00, 0xF0});
    padded.resize(kMaxFileSoundBytes - (8 << 10) - (changes.size() - 70) - 1, 0x00);
    padded.push_back(0xF7);
    padded.insert(padded.end(), changes.begin() + 70, changes.end());
    const Bytes bank = MakeAdlibBank(GeneratedAdlibPatches());
    const std::string why = " is left out: it would take the AdLib songs past what their player holds; no "
                            "AdLib song ";
    const std::vector<std::string> looseWarnings = {
        "AssetManager: MVL24.MUS in the game folder" + why + "'Song 1'",
        "AssetManager: MVL2.MUS in the game folder" + why + "'Song 2'",
        "AssetManager: MVL21.MUS in the game folder" + why + "'Victory'"};
    const struct {
        const char* name;
        bool zipped;
        const Bytes& song;
        std::uint64_t limit;
        std::vector<std::string> warnings;
    } cases[] = {
        {"in vl2pc.zip",
         true,
         changes,
         std::uint64_t{24} << 20,
         {"AssetManager: MVL24.MUS in vl2pc.zip" + why + "'Song 1'; MVL2.MUS in vl2pc.zip" + why +
          "'Song 2'; MVL21.MUS in vl2pc.zip" + why + "'Victory'"}},
        // Each loose song is a file of its own: one line a file.
        {"loose", false, changes, std::uint64_t{24} << 20, looseWarnings},
        {"loose, each nearly its file's share", false, padded, std::uint64_t{32} << 20, looseWarnings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-audio-song-room");
        AddAmiga(dir.path(), 2);
        if (c.zipped) {
            ZipWriter zip;
            zip.Add("MVL.SND", bank);
            for (const auto& [file, bytes] : GeneratedAdlibSongs())
                zip.Add(file, c.song);
            zip.WriteTo(dir.path() / "vl2pc.zip");
        } else {
            WriteBytes(dir.path() / "MVL.SND", bank);
            for (const auto& [file, bytes] : GeneratedAdlibSongs())
                WriteBytes(dir.path() / file, c.song);
        }
        const int status = RunWithAddressLimit(c.limit, [&] {
            LogCapture log;
            AdlibPlayingSink sink;
            const SinkInstalled installed(&sink);
            AssetManager assets;
            assets.Init(dir.path(), false, kGame2, false);
            const std::vector<std::string> warnings = WarningsOfTheGame(log);
            if (warnings != c.warnings) {
                for (const std::string& line : warnings)
                    std::fprintf(stderr, "warning: %s\n", line.c_str());
                return 2;
            }
            return sink.music.GetSongCount() == 1 && !sink.music.HasWinPiece() ? 0 : 3;
        });
        EXPECT_EQ(status, 0);
    }
}

// A song that is all delay, every byte of it read by the song reader.
Bytes DelaySong(std::size_t size) {
    Bytes song(70, 0);
    song.insert(song.end(), {0x00, 0xC0, 0x00});
    song.resize(size - 4, 0xF8);
    song.insert(song.end(), {0x05, 0x90, 60, 100});
    return song;
}

TEST_F(AudioHandOff, ASoundMemberItsFileCannotGiveIsLeftOutInTheFilesOneWarning) {
    // Read to their last byte, one song takes most of what a file's sound members may take
    // together, and a second would take them past it.
    const Bytes delays = DelaySong(kMaxFileSoundBytes * 3 / 4);
    const std::string share =
        "its " + std::to_string(delays.size()) + " bytes would take the sound members of ";
    const std::string past = " past " + std::to_string(kMaxFileSoundBytes) + " bytes";
    // A song run on with zeros after a status that takes data: every two zeros are an event.
    Bytes zeros(70, 0);
    zeros.insert(zeros.end(), {0x00, 0x90, 60, 100});
    zeros.resize(std::size_t{16} << 20, 0);
    const Bytes bank = MakeAdlibBank(GeneratedAdlibPatches());
    const std::string loadBank = "LoadAdlibBank " + std::to_string(bank.size());
    // The AdLib members, those in `changed` as given; its other members are added.
    const auto adlibZip = [&](const fs::path& d, const std::map<std::string, Bytes>& changed) {
        ZipWriter zip;
        std::map<std::string, Bytes> members = {{"MVL.SND", bank}};
        for (const auto& [file, bytes] : GeneratedAdlibSongs())
            members[file] = bytes;
        for (const auto& [file, bytes] : changed)
            members[file] = bytes;
        for (const auto& [file, bytes] : members)
            zip.Add(file, bytes);
        zip.WriteTo(d / "vl2pc.zip");
    };
    // Game 1's executable in vl1pc.zip, beside the AdLib members.
    const auto vl1Zip = [&](const fs::path& d, const Bytes& exe) {
        adlibZip(d, {});
        ZipWriter().Add("VL1/VL.EXE", exe).WriteTo(d / "vl1pc.zip");
    };
    const std::vector<std::string> allSongs = {loadBank, "AddAdlibSong Intro", "AddAdlibSong Song 1",
                                               "AddAdlibSong Song 2", "SetAdlibWinPiece Victory"};
    Bytes cutGame1Exe = MakeDosExecutable(1);
    cutGame1Exe.resize(1000);
    Bytes cutGame2Exe = MakeDosExecutable(2);
    cutGame2Exe.resize(1000);
    // Game 2's executable whose loops are all there, cut before the end of its song table.
    exepack::MzExe loopsOnly;
    loopsOnly.body.assign(512, 0x90);
    PutVl2PcSpeakerData(loopsOnly.body, GeneratedVl2Tracks());
    loopsOnly.body.resize(kVl2DataSegmentAt + kVl2TracksEnd - 16);
    const Bytes loopsOnlyExe = PackExe(loopsOnly);
    const std::string loopsOnlyBytes = std::to_string(exepack::Unpack(loopsOnlyExe).bytes.size());
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> layout;
        std::vector<std::string> adlib; // the AdLib calls
        std::string warning;
    };
    const Case cases[] = {
        {"songs read to their last byte, past the zip's share for sound",
         [&](const fs::path& d) {
             adlibZip(d, {{"MVLBEG.MUS", delays},
                          {"MVL24.MUS", delays},
                          {"MVL2.MUS", delays},
                          {"MVL21.MUS", delays}});
         },
         {loadBank, "AddAdlibSong Intro"},
         "AssetManager: MVL24.MUS in vl2pc.zip is left out: " + share + "vl2pc.zip" + past +
             "; no AdLib song 'Song 1'; MVL2.MUS in vl2pc.zip is left out: " + share + "vl2pc.zip" + past +
             "; no AdLib song 'Song 2'; MVL21.MUS in vl2pc.zip is left out: " + share + "vl2pc.zip" + past +
             "; no AdLib song 'Victory'"},
        {"a loose song read to its last byte, past its own share",
         [&](const fs::path& d) {
             WriteBytes(d / "MVL.SND", bank);
             for (const auto& [file, bytes] : GeneratedAdlibSongs())
                 WriteBytes(d / file, file == "MVL24.MUS" ? DelaySong(kMaxFileSoundBytes + 1) : bytes);
         },
         {loadBank, "AddAdlibSong Intro", "AddAdlibSong Song 2", "SetAdlibWinPiece Victory"},
         "AssetManager: MVL24.MUS in the game folder is left out: its " +
             std::to_string(kMaxFileSoundBytes + 1) + " bytes would take the sound members of MVL24.MUS" +
             past + "; no AdLib song 'Song 1'"},
        {"a song run on with zeros",
         [&](const fs::path& d) {
             adlibZip(d, {{"MVL24.MUS", zeros}});
         },
         {loadBank, "AddAdlibSong Intro", "AddAdlibSong Song 2", "SetAdlibWinPiece Victory"},
         "AssetManager: MVL24.MUS in vl2pc.zip is left out: it is longer than any of the game's songs; no "
         "AdLib song 'Song 1'"},
        {"a song too short to hold one",
         [&](const fs::path& d) {
             adlibZip(d, {{"MVL21.MUS", Bytes(60, 0x90)}});
         },
         {loadBank, "AddAdlibSong Intro", "AddAdlibSong Song 1", "AddAdlibSong Song 2"},
         "AssetManager: MVL21.MUS in vl2pc.zip is left out: it is no AdLib song; no AdLib song 'Victory'"},
        // Told once, by the file's report, with no line of the zip reader's.
        {"a song whose checksum fails",
         [&](const fs::path& d) {
             adlibZip(d, {});
             DamageZipMemberData(d / "vl2pc.zip", "MVL2.MUS");
         },
         {loadBank, "AddAdlibSong Intro", "AddAdlibSong Song 1", "SetAdlibWinPiece Victory"},
         "AssetManager: MVL2.MUS in vl2pc.zip is left out: it is damaged (it does not unpack whole with its "
         "checksum); no AdLib song 'Song 2'"},
        {"an empty loose song",
         [&](const fs::path& d) {
             WriteBytes(d / "MVL.SND", bank);
             for (const auto& [file, bytes] : GeneratedAdlibSongs())
                 WriteBytes(d / file, file == "MVLBEG.MUS" ? Bytes{} : bytes);
         },
         {loadBank, "AddAdlibSong Song 1", "AddAdlibSong Song 2", "SetAdlibWinPiece Victory"},
         "AssetManager: MVLBEG.MUS in the game folder is left out: it is empty; no AdLib song 'Intro'"},
        {"a bank that is none",
         [&](const fs::path& d) {
             adlibZip(d, {{"MVL.SND", Bytes(50, 1)}});
         },
         {"RefuseAdlibBank MVL.SND in vl2pc.zip: it is no AdLib instrument bank"},
         "AssetManager: MVL.SND in vl2pc.zip is left out: it is no AdLib instrument bank; no AdLib music "
         "(using the "
         "Amiga music) or AdLib effects"},
        // The zipped executables are each their own game's: refused, they are damaged, and told
        // with what the game plays without.
        {"vl1pc.zip's executable that does not unpack", [&](const fs::path& d) { vl1Zip(d, Bytes(10, 0)); },
         allSongs,
         "AssetManager: VL1/VL.EXE in vl1pc.zip is left out: it does not unpack (EXE too short for header); "
         "no "
         "PC speaker music"},
        {"vl1pc.zip's executable that game 1's reader refuses",
         [&](const fs::path& d) { vl1Zip(d, MakeDosExecutable(2)); }, allSongs,
         "AssetManager: VL1/VL.EXE in vl1pc.zip is left out: it holds none of Vorlance's PC speaker songs; "
         "no "
         "PC speaker music"},
        {"vl1pc.zip's empty executable", [&](const fs::path& d) { vl1Zip(d, Bytes{}); }, allSongs,
         "AssetManager: VL1/VL.EXE in vl1pc.zip is left out: it is empty; no PC speaker music"},
        // Told once, by this line alone.
        {"vl1pc.zip's executable that fails its checksum",
         [&](const fs::path& d) {
             vl1Zip(d, MakeDosExecutable(1));
             DamageZipMemberData(d / "vl1pc.zip", "VL1/VL.EXE");
         },
         allSongs,
         "AssetManager: VL1/VL.EXE in vl1pc.zip is left out: it is damaged (it does not unpack whole with "
         "its "
         "checksum); no PC speaker music"},
        {"vl2pc.zip's executable that does not unpack",
         [&](const fs::path& d) {
             adlibZip(d, {{"VL.EXE", Bytes(10, 0)}});
         },
         allSongs,
         "AssetManager: VL.EXE in vl2pc.zip is left out: it does not unpack (EXE too short for header); no "
         "PC "
         "speaker loops of Vorlance 2's own"},
        {"vl2pc.zip's executable that game 2's reader refuses",
         [&](const fs::path& d) {
             adlibZip(d, {{"VL.EXE", MakeDosExecutable(1)}});
         },
         allSongs,
         "AssetManager: VL.EXE in vl2pc.zip is left out: it holds none of Vorlance 2's PC speaker loops; no "
         "PC "
         "speaker loops of Vorlance 2's own"},
        {"vl2pc.zip's empty executable",
         [&](const fs::path& d) {
             adlibZip(d, {{"VL.EXE", Bytes{}}});
         },
         allSongs,
         "AssetManager: VL.EXE in vl2pc.zip is left out: it is empty; no PC speaker loops of Vorlance 2's "
         "own"},
        {"vl2pc.zip's executable that fails its checksum",
         [&](const fs::path& d) {
             adlibZip(d, {{"VL.EXE", MakeDosExecutable(2)}});
             DamageZipMemberData(d / "vl2pc.zip", "VL.EXE");
         },
         allSongs,
         "AssetManager: VL.EXE in vl2pc.zip is left out: it is damaged (it does not unpack whole with its "
         "checksum); no PC speaker loops of Vorlance 2's own"},
        // Its loops are taken; what its reader does not find is told at the start.
        {"vl2pc.zip's executable cut before the end of its song table",
         [&](const fs::path& d) {
             adlibZip(d, {{"VL.EXE", loopsOnlyExe}});
         },
         allSongs,
         "AssetManager: VL.EXE in vl2pc.zip is left out: it holds " + loopsOnlyBytes +
             " bytes unpacked, fewer than the game reads from it; no PC speaker songs of Vorlance 2's own"},
        // The loose one is the game's whose data file lies beside it.
        {"a loose VL.EXE beside game 1's data file, cut short",
         [&](const fs::path& d) {
             adlibZip(d, {});
             WriteBytes(d / "VL.EXE", cutGame1Exe);
             WriteBytes(d / "HOT_DATA", Bytes(4096, 0));
         },
         allSongs,
         "AssetManager: VL.EXE in the game folder is left out: it does not unpack (unexpected EOF reading "
         "EXE "
         "body); no PC speaker music"},
        // Beside game 2's own loose executable, which gives the loops, the zip's costs none.
        {"vl2pc.zip's executable that fails its checksum, beside game 2's loose one",
         [&](const fs::path& d) {
             adlibZip(d, {{"VL.EXE", MakeDosExecutable(2)}});
             DamageZipMemberData(d / "vl2pc.zip", "VL.EXE");
             WriteBytes(d / "VL.EXE", MakeDosExecutable(2));
             WriteBytes(d / "VL2_DATA", Bytes(4096, 0));
         },
         allSongs,
         "AssetManager: VL.EXE in vl2pc.zip is left out: it is damaged (it does not unpack whole with its "
         "checksum)"},
        {"a loose VL.EXE beside game 2's data file, cut short",
         [&](const fs::path& d) {
             adlibZip(d, {});
             WriteBytes(d / "VL.EXE", cutGame2Exe);
             WriteBytes(d / "VL2_DATA", Bytes(4096, 0));
         },
         allSongs,
         "AssetManager: VL.EXE in the game folder is left out: it does not unpack (unexpected EOF reading "
         "EXE "
         "body); no PC speaker loops of Vorlance 2's own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-audio-share");
        AddAmiga(dir.path(), 2);
        c.layout(dir.path());
        RecordingSink sink;
        SinkInstalled installed(&sink);
        LogCapture log;
        AssetManager assets;
        assets.Init(dir.path(), false, kGame2, false);
        const std::vector<std::string> warnings = WarningsOfTheGame(log);
        EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
        std::vector<std::string> adlib;
        for (const std::string& call : sink.calls)
            if (call.find("Adlib") != std::string::npos)
                adlib.push_back(call);
        EXPECT_EQ(adlib, c.adlib) << "the game goes on as without the members left out";
    }
}

TEST_F(AudioHandOff, AC64DiskThatDoesNotReadGivesOneWarningWithItsReason) {
    // The disk is in the folder and the stored settings choose the C64 effects and engine sound:
    // one line names the file and why it did not read, and the two refusals leave it at that.
    const Bytes disk = MakeD64Image(MakeC64GamePrograms());
    // The zip's disk with one byte changed after the zip was made: its checksum fails.
    Bytes damaged = ZipWriter().Add("VORLANC1.D64", disk, ZipMethod::kStored).Build();
    const std::size_t data = 30 + (damaged[26] | damaged[27] << 8) + (damaged[28] | damaged[29] << 8);
    damaged[data + 1000] ^= 0xFF;
    const struct {
        const char* name;
        std::function<void(const fs::path&)> layout;
        std::string line;
    } cases[] = {
        {"a VORLANC1.D64 one byte past 16 MB",
         [](const fs::path& d) {
             std::ofstream(d / "VORLANC1.D64").put('\0');
             fs::resize_file(d / "VORLANC1.D64", (std::uint64_t{16} << 20) + 1); // sparse
         },
         "VORLANC1.D64: is too large (16777217 bytes); no C64 music, effects or engine sound"},
        {"an empty VORLANC1.D64", [](const fs::path& d) { std::ofstream(d / "vorlanc1.d64"); },
         "vorlanc1.d64: is empty; no C64 music, effects or engine sound"},
        {"a zip whose disk fails its checksum",
         [&](const fs::path& d) { WriteBytes(d / "vl1commodore.zip", damaged); },
         "vl1commodore.zip: its VORLANC1.D64 is damaged (it does not unpack whole with its checksum); no C64 "
         "music, effects or engine sound"},
        {"a zip whose disk is empty",
         [&](const fs::path& d) { ZipWriter().Add("VORLANC1.D64", Bytes{}).WriteTo(d / "vl1commodore.zip"); },
         "vl1commodore.zip: its VORLANC1.D64 is empty; no C64 music, effects or engine sound"},
        {"a zip without the disk",
         [&](const fs::path& d) { ZipWriter().Add("OTHER.D64", disk).WriteTo(d / "vl1commodore.zip"); },
         "vl1commodore.zip: VORLANC1.D64 is not inside; no C64 music, effects or engine sound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-c64disk");
        AddAmiga(dir.path(), 1);
        c.layout(dir.path());
        LogCapture log;
        AssetManager assets;
        assets.Init(dir.path(), false, kGame1, false);
        AudioManager* audio = assets.GetAudio();
        ASSERT_NE(audio, nullptr);
        audio->SetSfxSource(AudioManager::SfxSource::C64);
        audio->SetEngineSource(AudioManager::EngineSource::C64);
        EXPECT_EQ(audio->GetSfxSource(), AudioManager::SfxSource::Amiga);
        EXPECT_EQ(audio->GetEngineSource(), AudioManager::EngineSource::Amiga);
        EXPECT_EQ(log.Texts(SDL_LOG_PRIORITY_WARN), std::vector<std::string>{c.line});
        EXPECT_FALSE(log.Contains("found but VORLANC1.D64 not inside")) << "the disk is there";
    }
}

TEST_F(AudioHandOff, ARefusedAdlibBankIsToldByItsFileAloneAtTheStart) {
    // The stored settings choose the AdLib effects (and the Amiga engine sound, which needs no
    // DOS file). A bank that is there but does not read or is refused is told by its file's line
    // alone, with the music that plays where AdLib's would (the PC speaker's where an executable
    // gives its songs, else the Amiga music), and a later choice of its effects gives that line's
    // reason; with no bank at all each choice says so. A good bank whose AdLib sound device does
    // not open has each choice name that device and why it did not open.
    TempDir config("quill-adlib-config");
    std::ofstream(config.path() / "config.txt") << "vl2_dos.sfx_source=adlib\nvl2_dos.engine_source=amiga\n";
    struct ConfigFolder {
        explicit ConfigFolder(const fs::path& folder) { SetConfigDirectoryOverride(folder); }
        ~ConfigFolder() { SetConfigDirectoryOverride(std::nullopt); }
    } configFolder(config.path());
    const Bytes bank = MakeAdlibBank(GeneratedAdlibPatches());
    const Bytes cut(bank.begin(), bank.begin() + 10);
    // vl2pc.zip with its songs and `snd` as its MVL.SND, which `damage` changes one byte of
    // after the zip is made: it fails its checksum.
    const auto bankZip = [&](const fs::path& d, const Bytes& snd, bool damage) {
        ZipWriter zip;
        zip.Add("MVL.SND", snd, ZipMethod::kStored);
        for (const auto& [file, bytes] : GeneratedAdlibSongs())
            zip.Add(file, bytes);
        Bytes built = zip.Build();
        if (damage)
            built[30 + (built[26] | built[27] << 8) + (built[28] | built[29] << 8) + 5] ^= 0xFF;
        WriteBytes(d / "vl2pc.zip", built);
    };
    const std::string noBank = "AdLib effects unavailable (no MVL.SND), keeping the current ones";
    const std::string toAmiga = "; no AdLib music (using the Amiga music) or AdLib effects";
    const std::string toSpeaker = "; no AdLib music (using the PC speaker music) or AdLib effects";
    using Music = AudioManager::MusicSource;
    const auto everyPlayerOpens = [](FakeSoundWorld&) {};
    const std::string damaged = "it is damaged (it does not unpack whole with its checksum)";
    const auto unopened = [](const std::string& device) {
        return "AdLib effects unavailable (" + device + " could not be opened: " + kRefusedDevice +
               "), keeping the current ones";
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> layout;
        std::vector<std::string> start; // the start's warnings
        std::string later;
        // The fake players as the case sets them up; none: the real ones.
        std::function<void(FakeSoundWorld&)> players = {};
        // What the music plays, where the players all open.
        std::optional<Music> music = {};
    } cases[] = {
        {"vl2pc.zip's MVL.SND cut to 10 bytes",
         [&](const fs::path& d) { bankZip(d, cut, false); },
         {"AssetManager: MVL.SND in vl2pc.zip is left out: it is no AdLib instrument bank" + toAmiga},
         "AdLib effects unavailable (MVL.SND in vl2pc.zip is left out: it is no AdLib instrument bank), "
         "keeping the current ones"},
        {"a loose MVL.SND cut to 10 bytes",
         [&](const fs::path& d) { WriteBytes(d / "MVL.SND", cut); },
         {"AssetManager: MVL.SND in the game folder is left out: it is no AdLib instrument bank" + toAmiga},
         "AdLib effects unavailable (MVL.SND in the game folder is left out: it is no AdLib instrument "
         "bank), keeping the current ones"},
        {"vl2pc.zip's MVL.SND cut to 10 bytes, beside game 2's own executable",
         [&](const fs::path& d) {
             bankZip(d, cut, false);
             WriteBytes(d / "VL.EXE", MakeDosExecutable(2));
             WriteBytes(d / "VL2_DATA", Bytes(4096, 0));
         },
         {"AssetManager: MVL.SND in vl2pc.zip is left out: it is no AdLib instrument bank" + toSpeaker},
         "AdLib effects unavailable (MVL.SND in vl2pc.zip is left out: it is no AdLib instrument bank), "
         "keeping the current ones",
         everyPlayerOpens,
         Music::PcSpeaker},
        {"vl2pc.zip's MVL.SND cut to 10 bytes, where every player opens",
         [&](const fs::path& d) { bankZip(d, cut, false); },
         {"AssetManager: MVL.SND in vl2pc.zip is left out: it is no AdLib instrument bank" + toAmiga},
         "AdLib effects unavailable (MVL.SND in vl2pc.zip is left out: it is no AdLib instrument bank), "
         "keeping the current ones",
         everyPlayerOpens,
         Music::Amiga},
        {"a loose MVL.SND cut to 10 bytes, with game 1's executable in vl1pc.zip",
         [&](const fs::path& d) {
             WriteBytes(d / "MVL.SND", cut);
             ZipWriter().Add("VL1/VL.EXE", MakeDosExecutable(1)).WriteTo(d / "vl1pc.zip");
         },
         {"AssetManager: MVL.SND in the game folder is left out: it is no AdLib instrument bank" + toSpeaker},
         "AdLib effects unavailable (MVL.SND in the game folder is left out: it is no AdLib instrument "
         "bank), keeping the current ones",
         everyPlayerOpens,
         Music::PcSpeaker},
        // Without the Amiga music or the PC speaker's, the line names the C64 music only where
        // the disk gives a song.
        {"a loose MVL.SND cut to 10 bytes, with no Amiga music and a C64 disk with its songs",
         [&](const fs::path& d) {
             WriteGameFolder(d, {2, false, false, 300, {}, {"mvl.note"}});
             WriteBytes(d / "MVL.SND", cut);
             WriteBytes(d / "VORLANC1.D64", MakeD64Image(MakeC64GamePrograms()));
         },
         {"AssetManager: MVL.SND in the game folder is left out: it is no AdLib instrument bank; no AdLib "
          "music (using the C64 music) or AdLib effects"},
         "AdLib effects unavailable (MVL.SND in the game folder is left out: it is no AdLib instrument "
         "bank), keeping the current ones"},
        {"a loose MVL.SND cut to 10 bytes, with no Amiga music and a C64 disk without songs",
         [&](const fs::path& d) {
             WriteGameFolder(d, {2, false, false, 300, {}, {"mvl.note"}});
             WriteBytes(d / "MVL.SND", cut);
             WriteBytes(d / "VORLANC1.D64", Bytes(174848, 0));
         },
         {"VORLANC1.D64: left out 4 of its 4 sound programs: seqbeg (not found on the disk), seqgar1 (not "
          "found on the disk), seqgar2 (not found on the disk), wseq.o (not found on the disk); no C64 "
          "music, effects or engine sound",
          "AssetManager: MVL.SND in the game folder is left out: it is no AdLib instrument bank; no AdLib "
          "music (no other music plays) or AdLib effects"},
         "AdLib effects unavailable (MVL.SND in the game folder is left out: it is no AdLib instrument "
         "bank), keeping the current ones"},
        {"vl2pc.zip's MVL.SND failing its checksum",
         [&](const fs::path& d) { bankZip(d, bank, true); },
         {"AssetManager: MVL.SND in vl2pc.zip is left out: " + damaged + toAmiga},
         "AdLib effects unavailable (MVL.SND in vl2pc.zip is left out: " + damaged +
             "), keeping the current ones"},
        {"an empty MVL.SND in vl2pc.zip",
         [&](const fs::path& d) { bankZip(d, {}, false); },
         {"AssetManager: MVL.SND in vl2pc.zip is left out: it is empty" + toAmiga},
         "AdLib effects unavailable (MVL.SND in vl2pc.zip is left out: it is empty), keeping the "
         "current ones"},
        {"an empty loose MVL.SND",
         [&](const fs::path& d) { WriteBytes(d / "MVL.SND", {}); },
         {"AssetManager: MVL.SND in the game folder is left out: it is empty" + toAmiga},
         "AdLib effects unavailable (MVL.SND in the game folder is left out: it is empty), keeping the "
         "current ones"},
        {"no bank at all", [](const fs::path&) {}, {noBank}, noBank},
        {"vl2pc.zip without MVL.SND",
         [&](const fs::path& d) { ZipWriter().Add("MVL24.MUS", cut).WriteTo(d / "vl2pc.zip"); },
         {noBank},
         noBank},
        // The bank may be in it: the zip's line tells the loss, the later choice its reason.
        {"a vl2pc.zip that cannot be opened",
         [&](const fs::path& d) { WriteBytes(d / "vl2pc.zip", Bytes(100, 'x')); },
         {"vl2pc.zip: the zip cannot be opened; no PC speaker loops of Vorlance 2's own, AdLib music (using "
          "the Amiga music) or AdLib effects"},
         "AdLib effects unavailable (vl2pc.zip is left out: the zip cannot be opened), keeping the current "
         "ones"},
        // The music's player takes the bank: without its device, the effects have none.
        {"a good bank whose AdLib music's device does not open",
         [&](const fs::path& d) { bankZip(d, bank, false); },
         {"AdlibMusic: audio init failed", unopened("the AdLib music's sound device")},
         unopened("the AdLib music's sound device"),
         [](FakeSoundWorld& world) { world.adlibOpens = false; }},
        {"a good bank whose AdLib effects' device does not open",
         [&](const fs::path& d) { bankZip(d, bank, false); },
         {unopened("their sound device")},
         unopened("their sound device"),
         [](FakeSoundWorld& world) { world.adlibEffectsAndEngineOpen = false; },
         Music::Adlib},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-adlib-refused");
        AddAmiga(dir.path(), 2);
        c.layout(dir.path());
        FakeSoundWorld world;
        if (c.players) {
            c.players(world);
            AudioManager::SetPlayerFactoryForTesting([&world] { return MakeFakePlayerFactory(world); });
        }
        struct RealPlayersAfter {
            ~RealPlayersAfter() { AudioManager::SetPlayerFactoryForTesting({}); }
        } realPlayersAfter;
        LogCapture log;
        AssetManager assets;
        assets.Init(dir.path(), false, kGame2, true);
        AudioManager* audio = assets.GetAudio();
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(WarningsOfTheGame(log), c.start);
        if (c.music) {
            EXPECT_EQ(audio->GetMusicSource(), *c.music);
        }
        EXPECT_EQ(audio->GetSfxSource(), AudioManager::SfxSource::Amiga);
        log.clear();
        audio->SetSfxSource(AudioManager::SfxSource::Adlib);
        EXPECT_EQ(log.Texts(SDL_LOG_PRIORITY_WARN), std::vector<std::string>{c.later});
        EXPECT_EQ(audio->GetSfxSource(), AudioManager::SfxSource::Amiga);
    }
}

// A start that loads beside the window: Load reads the sound files and makes the AudioManager,
// which gets its sounds, opens its players and takes the stored sound settings only at
// OpenSound; without sound there, OpenSound drops it and hands it back instead.
TEST_F(AudioHandOff, TheSoundIsHandedOverOnlyWhenItOpens) {
    TempDir config("quill-config");
    std::ofstream(config.path() / "config.txt") << "music_volume=3\n";
    FakeSoundWorld world;
    struct Seams {
        Seams(const fs::path& folder, FakeSoundWorld& world) {
            SetConfigDirectoryOverride(folder);
            AudioManager::SetPlayerFactoryForTesting([&world] { return MakeFakePlayerFactory(world); });
        }
        ~Seams() {
            AudioManager::SetPlayerFactoryForTesting({});
            SetConfigDirectoryOverride(std::nullopt);
        }
    } seams(config.path(), world);
    TempDir dir("quill-opensound");
    AddAmiga(dir.path(), 1);
    WriteDosFiles(dir.path(), 1, false);
    for (const bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn ? "sound there" : "no sound system");
        world.Clear();
        AssetManager assets;
        assets.Load(dir.path(), false, kGame1, false);
        const AudioManager* loaded = assets.GetAudio();
        ASSERT_NE(loaded, nullptr) << "made for the scenes to hold";
        EXPECT_EQ(world.calls, std::vector<std::string>{}) << "no player made before the sound opens";
        EXPECT_FALSE(loaded->HasAmigaMusic());
        EXPECT_FALSE(loaded->HasPcSpeakerMusic());
        EXPECT_EQ(loaded->GetMusicVolume(), 8);
        EXPECT_EQ(assets.GetDosExe().size(), Unpacked(1)) << "read with the game's files, for the DOS art";

        const std::unique_ptr<AudioManager> dropped = assets.OpenSound(soundOn);
        if (soundOn) {
            EXPECT_EQ(dropped, nullptr);
            ASSERT_EQ(assets.GetAudio(), loaded) << "the same AudioManager";
            EXPECT_TRUE(loaded->HasAmigaMusic());
            EXPECT_TRUE(loaded->HasPcSpeakerMusic());
            EXPECT_EQ(loaded->GetMusicVolume(), 3);
        } else {
            EXPECT_EQ(assets.GetAudio(), nullptr);
            EXPECT_EQ(dropped.get(), loaded) << "handed back, for what holds it to go first";
            EXPECT_EQ(world.calls, std::vector<std::string>{});
        }
    }
}

TEST_F(AudioHandOff, TheRealAudioManagerIsCreated) {
    AssetManager assets;
    assets.Init(amiga1_->path(), false, kGame1, false);
    EXPECT_NE(assets.GetAudio(), nullptr);
}

} // namespace

namespace {

// Beside game 2's loose files the loose VL.EXE is game 2's: the sound and the DOS art take it
// from one read, as they take vl2pc.zip's. A file too large to be read is tried once, so told
// once, as the file the game plays without; a good one changed between the sound's read and
// the DOS art's is not read again.
TEST_F(AudioHandOff, Game2sLooseExecutableIsReadOnceForTheSoundAndTheDosArt) {
    for (const bool tooLarge : {false, true}) {
        SCOPED_TRACE(tooLarge ? "too large" : "the generated one");
        TempDir dir("quill-loosevl2exe");
        AddAmiga(dir.path(), 2);
        WriteDosFiles(dir.path(), 2, true);
        if (tooLarge)
            fs::resize_file(dir / "VL.EXE", (std::uint64_t{16} << 20) + 1); // sparse
        RecordingSink sink;
        sink.takesVl2Of = KeptOf(2, 2);
        SinkInstalled installed(&sink);
        LogCapture log;
        AssetManager assets;
        assets.Init(dir.path(), false, kGame2, true);
        if (!tooLarge)
            WriteBytes(dir / "VL.EXE", Bytes(10, 0));
        assets.ReadAssets();
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), tooLarge ? 1 : 0);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN,
                            "AssetManager: VL.EXE in the game folder is left out: it is too large (16777217 "
                            "bytes); no PC speaker loops of Vorlance 2's own"),
                  tooLarge ? 1 : 0);
        EXPECT_EQ(assets.GetDosExe().size(), tooLarge ? 0 : Unpacked(2));
        EXPECT_EQ(std::count(sink.calls.begin(), sink.calls.end(),
                             "TakeVl2PcSpeaker " + std::to_string(KeptOf(2, 2))),
                  tooLarge ? 0 : 1);
    }
}

TEST_F(AudioHandOff, OnlyGame1sOwnExecutableIsKeptForTheDosArt) {
    struct Case {
        const char* name;
        bool looseGame2Exe;
        bool looseHotData;
        std::size_t kept;
        std::string line; // what the start says of the music
    };
    const Case cases[] = {
        {"from vl1pc.zip", false, false, Unpacked(1), "PC speaker music loaded from vl1pc.zip"},
        {"game 2's loose VL.EXE is handed on but not kept", true, false, 0,
         "PC speaker music loaded from VL.EXE"},
        // Game 1's by the data file beside it, the one its reader refuses is damaged.
        {"a loose VL.EXE beside game 1's own data file is kept", true, true, Unpacked(2),
         "AssetManager: VL.EXE in the game folder is left out: it holds none of Vorlance's PC speaker songs; "
         "no "
         "PC speaker music"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-keptexe");
        AddAmiga(dir.path(), 1);
        WriteDosFiles(dir.path(), 1, false);
        if (c.looseGame2Exe)
            WriteBytes(dir / "VL.EXE", MakeDosExecutable(2));
        if (c.looseHotData)
            WriteBytes(dir / "HOT_DATA", Bytes(64, 0));
        RecordingSink sink;
        SinkInstalled installed(&sink);
        LogCapture log;
        AssetManager assets;
        assets.Init(dir.path(), false, kGame1, false);
        EXPECT_EQ(assets.GetDosExe().size(), c.kept);
        EXPECT_TRUE(log.Contains(c.line)) << c.line;
    }
}

} // namespace
