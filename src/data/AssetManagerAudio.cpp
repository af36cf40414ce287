// What the sound system is handed at start: every sound source among the player's files. They
// are read with the rest of the game's files (ReadSounds); the AudioManager is handed them, and
// opens its devices, only once SDL's sound system may be used (OpenSound).
#include "data/AssetManager.h"

#include "audio/AudioManager.h"
#include "audio/ExtractD64File.h"
#include "audio/PcSpeakerData.h"
#include "audio/PcSpeakerVl2.h"
#include "data/AdfReader.h"
#include "data/AudioSettings.h"
#include "data/AudioSink.h"
#include "data/Exepack.h"
#include "data/GameFiles.h"
#include "data/ZipReader.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <utility>

namespace fs = std::filesystem;

namespace {

AudioSink* gTestSink = nullptr;

struct AdlibSong {
    const char* file;
    const char* title;
};
constexpr std::array<AdlibSong, 3> kAdlibSongs = {
    {{"MVLBEG.MUS", "Intro"}, {"MVL24.MUS", "Song 1"}, {"MVL2.MUS", "Song 2"}}};

// What the game plays without when the DOS executables do not give it.
const std::string kPcSpeakerMusic = "PC speaker music";
const std::string kVl2PcSpeakerLoops = "PC speaker loops of Vorlance 2's own";

bool Exists(const fs::path& folder, const char* name) {
    return !FindFileNoCase(folder, name).empty();
}

// What the music plays without when a song is left out: the others play on.
std::string AdlibSongLoss(const std::string& title) {
    return "AdLib song '" + title + "'";
}

// Whether the sound's PC-speaker player will have songs: game 1's, or game 2's own from the first
// of its executables that holds its loops.
bool HoldsPcSpeakerSongs(const std::vector<unsigned char>& game1Exe,
                         const std::vector<std::vector<unsigned char>>& game2Exes) {
    std::vector<std::vector<VlNote>> songs;
    if (!game1Exe.empty() && pcspk::ReadVl1SongSegments(game1Exe.data(), game1Exe.size(), songs))
        return true;
    for (const std::vector<unsigned char>& exe : game2Exes)
        if (pcspk::HoldsVl2Loops(pcspk::ReadVl2Loops(exe.data(), exe.size())))
            return pcspk::ReadVl2Songs(exe.data(), exe.size(), songs);
    return false;
}

} // namespace

void AssetManager::SetAudioSinkForTesting(AudioSink* sink) {
    gTestSink = sink;
}

void AssetManager::ReadSounds(bool muted) {
    TakePendingSounds();
    vl2DosExe_.reset();
    if (muted) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Audio system disabled (muted)");
        return;
    }
    // Made now, without its devices, so that the scenes built before OpenSound hold it.
    if (!gTestSink)
        audio_ = std::make_unique<AudioManager>();
    pendingSounds_ = std::make_unique<PendingSounds>();
    PendingSounds& sounds = *pendingSounds_;
    // Each member waits for OpenSound in its file's account, cut to what its player reads as
    // soon as it is read: padding past that costs nothing. A member its player would refuse, or
    // that the file's share for sound or its total cannot hold, is left out as a missing one
    // is, and its file's report says so.

    // Game 1's DOS executable (PC-speaker music), in both games: the loose VL.EXE, else
    // vl1pc.zip's.
    const fs::path looseExe = FindFileNoCase(gameFolder_, "VL.EXE");
    const fs::path zip1 = FindFileNoCase(gameFolder_, "vl1pc.zip");
    const MemberSource exeSource = GameFileSource(gameFolder_ / "VL.EXE", DosZipName(kGame1), "VL1/VL.EXE");
    // vl1pc.zip's is game 1's. The loose one is the game's whose DOS data file lies beside it,
    // as the DOS art takes it, or may be either game's: only its own game's reader refusing it
    // makes it damaged. What it costs then: game 1's music, unless it is game 2's, and in game 2
    // its own loops, unless it is game 1's.
    const std::optional<GameId> exeGame = looseExe.empty() ? std::optional<GameId>(kGame1) : LooseExeGame();
    std::vector<std::string> exeLosses;
    if (exeGame != kGame2)
        exeLosses.push_back(kPcSpeakerMusic);
    if (game_ == kGame2 && !looseExe.empty() && exeGame != kGame1)
        exeLosses.push_back(kVl2PcSpeakerLoops);
    const auto leaveOutExe = [&](const std::string& why) {
        leftOut_.NoteMember(exeSource.name, why, exeSource.file);
        for (const std::string& loss : exeLosses)
            leftOut_.NoteMember(exeSource.name, why, exeSource.file, loss);
    };
    // Beside game 2's loose files, the loose VL.EXE is game 2's and its DOS art's, else the DOS
    // art takes vl2pc.zip's: either is read and unpacked once a start, here.
    const bool vl2ArtFromLoose = useDosArt_ && game_ == kGame2 && !looseExe.empty() && DosFilesLoose(kGame2);
    // A file that is there but gives no bytes is damaged whoever's it is.
    std::string unreadable;
    std::vector<unsigned char> exe;
    if (!looseExe.empty()) {
        exe = ReadGameFile(looseExe, {}, {}, kPcSpeakerMusic, &unreadable);
    } else if (!zip1.empty() && !ZipLost(gameFolder_ / DosZipName(kGame1), {kPcSpeakerMusic})) {
        if (ZipContains(zip1, "VL1/VL.EXE"))
            exe = ReadZipMember(gameFolder_ / "VL.EXE", zip1, "VL1/VL.EXE", kPcSpeakerMusic, &unreadable);
        else
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "vl1pc.zip found but VL1/VL.EXE not inside, no PC speaker music");
    }
    // One that no reader of this start would take (the other game's) costs nothing.
    if (!unreadable.empty() && !exeLosses.empty())
        leaveOutExe(unreadable);
    // Game 2 offers the same file to its own PC-speaker reader: unpacked when it unpacks.
    std::vector<unsigned char> exeForGame2;
    if (exe.empty()) {
        if (vl2ArtFromLoose)
            vl2DosExe_ = ReadExecutable{exepack::Unpack(exe), !unreadable.empty()};
        if (looseExe.empty() && zip1.empty())
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "No VL.EXE or vl1pc.zip found, no PC speaker music");
    } else {
        exepack::UnpackResult result = exepack::Unpack(exe);
        const bool unpacks = ExepackResultOk(result);
        if (game_ == kGame2) {
            exeForGame2 = unpacks ? result.bytes : exe;
            // Game 2's own is judged by game 2's reader, and not offered when refused.
            if (exeGame == kGame2 && !TakesGame2Executable(exeForGame2, result.error, exeSource, true))
                ReleaseBytes(exeForGame2);
            TrimKeptBytes(exeForGame2, KeptKind::kGame2Executable);
            if (vl2ArtFromLoose)
                vl2DosExe_ = ReadExecutable{result, true};
        }
        // A file as large as a game file may be is not held while the others are read.
        ReleaseBytes(exe);
        if (unpacks) {
            // Kept for the DOS art only when it is game 1's: from its zip, or loose beside game
            // 1's own data file (game 2's executable has the same name).
            if (looseExe.empty() || Exists(gameFolder_, "HOT_DATA"))
                dosExe_ = result.bytes;
            const std::string why =
                exeGame == kGame1 ? RefusedExecutable(result.bytes, {}, kGame1) : std::string();
            if (why.empty()) {
                if (exeGame == kGame1 && !pcspk::Vl1HoldsLoopData(result.bytes.data(), result.bytes.size()))
                    leftOut_.NoteMember(exeSource.name, ShortExecutable(result.bytes.size()), exeSource.file,
                                        "PC speaker sound loops");
                std::string refusal;
                if (KeepFileBytes(sounds.pcSpeakerExe, std::move(result.bytes), KeptKind::kGame1Executable,
                                  exeSource, &refusal))
                    sounds.pcSpeakerExeLoose = !looseExe.empty();
                else if (!refusal.empty())
                    leaveOutExe(refusal);
            } else {
                leaveOutExe(why);
            }
        } else if (exeGame == kGame1) {
            leaveOutExe(RefusedExecutable({}, result.error, kGame1));
        } else if (exeGame != kGame2 || game_ != kGame2) {
            // Game 2's own in game 2 is judged above.
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "EXEPACK unpack of VL.EXE failed: %s",
                        result.error.c_str());
        }
    }

    // Game 2's own PC-speaker loops and songs: its zip's executable first, then the loose one.
    if (game_ == kGame2) {
        // Each unpacked when it unpacks.
        std::vector<std::pair<std::vector<unsigned char>, MemberSource>> candidates;
        // The loose VL.EXE, tried after the zip's, may be game 2's own.
        const std::vector<std::string> loops = {looseExe.empty() ? kVl2PcSpeakerLoops : ""};
        if (const fs::path zip2 = FindFileNoCase(gameFolder_, "vl2pc.zip");
            !zip2.empty() && !ZipLost(gameFolder_ / DosZipName(kGame2), loops)) {
            const MemberSource source{DosZipName(kGame2), std::string("VL.EXE in ") + DosZipName(kGame2)};
            // Unlike the loose VL.EXE, this one is game 2's alone: refused by its reader, it is
            // damaged, and told as the zip's loss.
            // One that is there but gives no bytes is told with the rest; of a zip without it the
            // zip reader's own line tells.
            std::string why;
            const bool there = ZipContains(zip2, "VL.EXE");
            std::vector<unsigned char> member =
                there ? ReadZipMember(gameFolder_ / "VL.EXE", zip2, "VL.EXE", kVl2PcSpeakerLoops, &why)
                      : ZipExtractToMemory(zip2, "VL.EXE");
            exepack::UnpackResult unpacked = exepack::Unpack(member);
            if (useDosArt_ && !vl2ArtFromLoose)
                vl2DosExe_ = ReadExecutable{unpacked, there};
            if (ExepackResultOk(unpacked))
                member = std::move(unpacked.bytes);
            // The loose VL.EXE is tried after it, and gives the loops unless it is game 1's.
            const bool onlyLoops = looseExe.empty() || exeGame == kGame1;
            if (!why.empty()) {
                leftOut_.NoteMember(source.name, why, source.file, onlyLoops ? kVl2PcSpeakerLoops : "");
            } else if (!member.empty() && TakesGame2Executable(member, unpacked.error, source, onlyLoops)) {
                TrimKeptBytes(member, KeptKind::kGame2Executable);
                candidates.emplace_back(std::move(member), source);
            }
        }
        if (!exeForGame2.empty())
            candidates.emplace_back(std::move(exeForGame2), exeSource);
        for (auto& [candidate, source] : candidates) {
            if (candidate.empty())
                continue;
            std::vector<unsigned char>& kept = sounds.vl2PcSpeaker.emplace_back();
            if (!KeepFileBytes(kept, std::move(candidate), KeptKind::kGame2Executable, source))
                sounds.vl2PcSpeaker.pop_back();
        }
    }

    // AdLib music, in both games.
    const fs::path zip2 = gameFolder_ / "vl2pc.zip";
    const auto adlibSource = [&](const char* name) {
        return GameFileSource(gameFolder_ / name, DosZipName(kGame2), name);
    };
    if (Exists(gameFolder_, "MVL.SND") || Exists(gameFolder_, "vl2pc.zip")) {
        // A bank that is there but does not read, or that its player would refuse, is told by
        // its file's report alone; the AdLib effects refused afterwards give the reason. So is
        // the zip that cannot be opened: the bank may be in it.
        const MemberSource bankSource = adlibSource("MVL.SND");
        // What it costs is told once every source the music may fall back to has been read.
        if (!LooseFileThere(gameFolder_ / "MVL.SND") && ZipLost(zip2, {})) {
            sounds.adlibRefused = DosZipName(kGame2);
            sounds.adlibWhy = "the zip cannot be opened";
        } else {
            std::vector<unsigned char> bank = ReadGameFile(gameFolder_ / "MVL.SND", zip2, "MVL.SND",
                                                           "VL2 AdLib instruments", &sounds.adlibWhy);
            if (sounds.adlibWhy.empty())
                KeepFileBytes(sounds.adlibBank, std::move(bank), KeptKind::kAdlibBank, bankSource,
                              &sounds.adlibWhy);
            else
                leftOut_.NoteMember(bankSource.name, sounds.adlibWhy, bankSource.file);
            if (!sounds.adlibWhy.empty())
                sounds.adlibRefused = bankSource.name;
        }
        const auto keepSong = [&](PendingSounds::Song& song, const char* title, const char* file) {
            song.title = title;
            song.source = adlibSource(file);
            std::string why;
            std::vector<unsigned char> bytes =
                ReadFolderFile(gameFolder_ / file, zip2, file, "VL2 AdLib song", {"AdLib music"}, &why);
            if (why.empty())
                KeepFileBytes(song.bytes, std::move(bytes), KeptKind::kAdlibSong, song.source, nullptr,
                              AdlibSongLoss(title));
            else
                leftOut_.NoteMember(song.source.name, why, song.source.file, AdlibSongLoss(title));
        };
        if (!sounds.adlibBank.empty()) {
            for (const AdlibSong& song : kAdlibSongs)
                keepSong(sounds.adlibSongs.emplace_back(), song.title, song.file);
            keepSong(sounds.adlibWinPiece, "Victory", "MVL21.MUS");
        }
    }

    // The C64 music, in both games: the plain disk wins over the zip's. A disk that is there but
    // does not read gives one line with the reason, which covers the C64 effects and engine
    // sound as well.
    const fs::path d64 = FindFileNoCase(gameFolder_, "VORLANC1.D64");
    const fs::path c64Zip = FindFileNoCase(gameFolder_, "vl1commodore.zip");
    if (!d64.empty() || !c64Zip.empty()) {
        std::string why;
        std::vector<unsigned char> disk =
            !d64.empty() ? ReadWholeFile(d64, &why)
                         : ZipExtractToMemory(c64Zip, "VORLANC1.D64", kMaxGameFileBytes, &why);
        if (disk.empty()) {
            sounds.c64Refused = !d64.empty() ? d64.filename().string() : c64Zip.filename().string();
            sounds.c64Why = !why.empty() ? why : !d64.empty() ? "is empty" : "its VORLANC1.D64 is empty";
        } else {
            KeepFileBytes(sounds.c64Disk, std::move(disk), KeptKind::kC64Disk,
                          GameFileSource(gameFolder_ / "VORLANC1.D64", "vl1commodore.zip", "VORLANC1.D64"));
        }
    }

    // Last: what the Amiga music and AdLib's fall back to is known by now.
    CheckAmigaSounds(sounds);
    if (!sounds.adlibRefused.empty()) {
        const std::vector<std::string> losses = {"AdLib music (" + AdlibMusicFallback(sounds) + ")",
                                                 "AdLib effects"};
        const MemberSource bankSource = adlibSource("MVL.SND");
        for (const std::string& loss : losses)
            if (sounds.adlibRefused == bankSource.name)
                leftOut_.NoteMember(bankSource.name, {}, bankSource.file, loss);
            else
                leftOut_.NoteUnopened(ResolveNoCase(zip2).filename().string(), loss);
    }
}

std::string AssetManager::AdlibMusicFallback(const PendingSounds& sounds) const {
    // The music the player would hear from AdLib falls back as the sound settings choose it:
    // told from the sources read, before the sound opens and finds out for itself.
    SoundAvailability available = MusicAvailable(sounds);
    available.adlibMusic = false;
    return MusicInsteadPhrase(DefaultMusicSource(available, game_, useDosArt_));
}

SoundAvailability AssetManager::MusicAvailable(const PendingSounds& sounds) const {
    SoundAvailability available;
    available.pcSpeakerMusic = HoldsPcSpeakerSongs(sounds.pcSpeakerExe, sounds.vl2PcSpeaker);
    available.adlibMusic = !sounds.adlibBank.empty() &&
                           std::any_of(sounds.adlibSongs.begin(), sounds.adlibSongs.end(),
                                       [](const PendingSounds::Song& song) { return !song.bytes.empty(); });
    // The C64 music has songs when the disk gives one of its song programs (a disk kept whole
    // may hold none).
    const std::vector<unsigned char>& d64 = sounds.c64Disk;
    available.c64Music =
        !d64.empty() &&
        std::any_of(AudioManager::kC64ProgramFiles.begin(), AudioManager::kC64ProgramFiles.end() - 1,
                    [&](const char* file) { return !ExtractD64File(d64.data(), d64.size(), file).empty(); });
    available.amigaMusic = sounds.amigaMusic;
    return available;
}

bool AssetManager::TakesGame2Executable(const std::vector<unsigned char>& offered,
                                        const std::string& unpackError, const MemberSource& source,
                                        bool onlySource) {
    const std::string why = RefusedExecutable(offered, unpackError, kGame2);
    if (!why.empty()) {
        leftOut_.NoteMember(source.name, why, source.file, onlySource ? kVl2PcSpeakerLoops : "");
        return false;
    }
    if (!pcspk::HoldsVl2SongTable(offered.data(), offered.size()))
        leftOut_.NoteMember(source.name, ShortExecutable(offered.size()), source.file,
                            onlySource ? "PC speaker songs of Vorlance 2's own" : "");
    return true;
}

std::unique_ptr<AssetManager::PendingSounds> AssetManager::TakePendingSounds() {
    waitingSoundBytes_.clear();
    return std::move(pendingSounds_);
}

std::unique_ptr<AudioManager> AssetManager::OpenSound(bool soundOn) {
    // The sounds are in use from here: the player's files no longer hold them.
    const std::unique_ptr<PendingSounds> sounds = TakePendingSounds();
    if (!sounds)
        return nullptr;
    if (!soundOn) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Audio system disabled (muted)");
        return std::move(audio_);
    }
    const bool started = HandOverSounds(*sounds);
    // The songs its player refused, told with what else their files lost.
    ReportLeftOut();
    if (!started)
        return std::move(audio_);
    LoadSoundSettings(settings_, MakeSettingsLinks());
    return nullptr;
}

bool AssetManager::HandOverSounds(PendingSounds& sounds) {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Initializing audio system");
    std::unique_ptr<AudioSink> forwarder;
    AudioSink* sink = gTestSink;
    if (!sink) {
        forwarder = MakeAudioManagerSink(*audio_);
        sink = forwarder.get();
    }
    const bool g2 = game_ == kGame2;
    sink->SetVl2(g2);
    const std::vector<unsigned char>& disk1 = FindGameData(game_).disk1Image;
    if (!sink->Initialize(disk1.data(), disk1.size())) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "Warning: Audio initialization failed, continuing without audio");
        return false;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Audio system initialized successfully");
    if (!disk1.empty())
        sink->InitAmigaMusic(disk1.data(), disk1.size(), g2);

    if (!sounds.pcSpeakerExe.empty()) {
        sink->LoadPcSpeakerMusic(sounds.pcSpeakerExe.data(), sounds.pcSpeakerExe.size());
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "PC speaker music loaded from %s",
                    sounds.pcSpeakerExeLoose ? "VL.EXE" : "vl1pc.zip");
    }
    for (const std::vector<unsigned char>& data : sounds.vl2PcSpeaker) {
        if (!sink->TakeVl2PcSpeaker(data.data(), data.size()))
            continue;
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "PC speaker loops: Vorlance 2's own");
        break;
    }

    if (!sounds.adlibRefused.empty())
        sink->RefuseAdlibBank(sounds.adlibRefused, sounds.adlibWhy);
    if (!sounds.adlibBank.empty() && sink->LoadAdlibBank(sounds.adlibBank.data(), sounds.adlibBank.size())) {
        // Each song was kept only when its player's reader takes it; what the player may still
        // refuse is a song that would take all the songs' timelines past what it holds.
        const auto refused = [&](const PendingSounds::Song& song) {
            leftOut_.NoteMember(song.source.name,
                                "it would take the AdLib songs past what their player holds",
                                song.source.file, AdlibSongLoss(song.title));
        };
        // The player keeps a song as its timeline, not as its bytes: each song's bytes go as soon
        // as it is handed over, so the songs still waiting and the timelines built never add up.
        int count = 0;
        for (PendingSounds::Song& song : sounds.adlibSongs) {
            if (song.bytes.empty())
                continue;
            if (sink->AddAdlibSong(song.title, song.bytes.data(), song.bytes.size()))
                ++count;
            else
                refused(song);
            ReleaseBytes(song.bytes);
        }
        PendingSounds::Song& win = sounds.adlibWinPiece;
        if (!win.bytes.empty() && !sink->SetAdlibWinPiece(win.title, win.bytes.data(), win.bytes.size()))
            refused(win);
        ReleaseBytes(win.bytes);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AdLib music: %d songs loaded", count);
    }

    if (!sounds.c64Disk.empty())
        sink->LoadC64Music(sounds.c64Disk);
    else if (!sounds.c64Refused.empty())
        sink->RefuseC64Disk(sounds.c64Refused, sounds.c64Why);
    return true;
}
