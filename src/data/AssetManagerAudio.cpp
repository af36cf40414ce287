// What the sound system is handed at start: every sound source among the player's files. They
// are read with the rest of the game's files (ReadSounds); the AudioManager is handed them, and
// opens its devices, only once SDL's sound system may be used (OpenSound).
#include "data/AssetManager.h"

#include "audio/AudioManager.h"
#include "data/AudioSink.h"
#include "data/Exepack.h"
#include "data/GameFiles.h"
#include "data/ZipReader.h"

#include <SDL.h>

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

bool Exists(const fs::path& folder, const char* name) {
    return !FindFileNoCase(folder, name).empty();
}

// What the music plays without when a song is left out: the others play on.
std::string AdlibSongLoss(const std::string& title) {
    return "AdLib song '" + title + "'";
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

    // Game 1's DOS executable (PC-speaker music), in both games.
    std::vector<unsigned char> exe;
    const fs::path looseExe = FindFileNoCase(gameFolder_, "VL.EXE");
    const fs::path zip1 = FindFileNoCase(gameFolder_, "vl1pc.zip");
    const MemberSource exeSource = GameFileSource(gameFolder_ / "VL.EXE", DosZipName(kGame1), "VL1/VL.EXE");
    // Beside game 2's loose files, the loose VL.EXE is game 2's and its DOS art's, else the DOS
    // art takes vl2pc.zip's: either is read and unpacked once a start, here.
    const bool vl2ArtFromLoose = useDosArt_ && game_ == kGame2 && !looseExe.empty() && DosFilesLoose(kGame2);
    if (!looseExe.empty()) {
        exe = ReadWholeFile(looseExe);
    } else if (!zip1.empty() && !ZipLost(gameFolder_ / DosZipName(kGame1), {"PC speaker music"})) {
        exe = ZipExtractToMemory(zip1, "VL1/VL.EXE");
        if (exe.empty())
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "vl1pc.zip found but VL1/VL.EXE not inside, no PC speaker music");
    }
    // Game 2 offers the same file to its own PC-speaker reader: unpacked when it unpacks.
    std::vector<unsigned char> exeForGame2;
    if (exe.empty()) {
        if (vl2ArtFromLoose)
            vl2DosExe_ = exepack::Unpack(exe);
        if (looseExe.empty() && zip1.empty())
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "No VL.EXE or vl1pc.zip found, no PC speaker music");
    } else {
        exepack::UnpackResult result = exepack::Unpack(exe);
        if (game_ == kGame2) {
            exeForGame2 = ExepackResultOk(result) ? result.bytes : exe;
            TrimKeptBytes(exeForGame2, KeptKind::kGame2Executable);
            if (vl2ArtFromLoose)
                vl2DosExe_ = result;
        }
        // A file as large as a game file may be is not held while the others are read.
        ReleaseBytes(exe);
        // The loose VL.EXE may be either game's, so only vl1pc.zip's is damaged when game 1's
        // reader refuses it: it is told as that zip's loss.
        const bool ownZip = looseExe.empty();
        if (ExepackResultOk(result)) {
            // Kept for the DOS art only when it is game 1's: from its zip, or loose beside game
            // 1's own data file (game 2's executable has the same name).
            if (looseExe.empty() || Exists(gameFolder_, "HOT_DATA"))
                dosExe_ = result.bytes;
            const std::string why = ownZip ? RefusedExecutable(result.bytes, {}, kGame1) : std::string();
            if (why.empty()) {
                KeepFileBytes(sounds.pcSpeakerExe, std::move(result.bytes), KeptKind::kGame1Executable,
                              exeSource);
                sounds.pcSpeakerExeLoose = !looseExe.empty();
            } else {
                leftOut_.NoteMember(exeSource.name, why, exeSource.file);
            }
        } else if (ownZip) {
            leftOut_.NoteMember(exeSource.name, RefusedExecutable({}, result.error, kGame1), exeSource.file);
        } else {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "EXEPACK unpack of VL.EXE failed: %s",
                        result.error.c_str());
        }
    }

    // Game 2's own PC-speaker loops and songs: its zip's executable first, then the loose one.
    if (game_ == kGame2) {
        // Each unpacked when it unpacks.
        std::vector<std::pair<std::vector<unsigned char>, MemberSource>> candidates;
        // The loose VL.EXE, tried after the zip's, may be game 2's own.
        const std::vector<std::string> loops = {looseExe.empty() ? "PC speaker loops of Vorlance 2's own"
                                                                 : ""};
        if (const fs::path zip2 = FindFileNoCase(gameFolder_, "vl2pc.zip");
            !zip2.empty() && !ZipLost(gameFolder_ / DosZipName(kGame2), loops)) {
            std::vector<unsigned char> member = ZipExtractToMemory(zip2, "VL.EXE");
            exepack::UnpackResult unpacked = exepack::Unpack(member);
            if (useDosArt_ && !vl2ArtFromLoose)
                vl2DosExe_ = unpacked;
            const MemberSource source{DosZipName(kGame2), std::string("VL.EXE in ") + DosZipName(kGame2)};
            // Unlike the loose VL.EXE, this one is game 2's alone: refused by its reader, it is
            // damaged, and told as the zip's loss.
            if (ExepackResultOk(unpacked))
                member = std::move(unpacked.bytes);
            const std::string why = member.empty() ? "" : RefusedExecutable(member, unpacked.error, kGame2);
            if (why.empty()) {
                TrimKeptBytes(member, KeptKind::kGame2Executable);
                candidates.emplace_back(std::move(member), source);
            } else {
                leftOut_.NoteMember(source.name, why, source.file);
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
        if (!LooseFileThere(gameFolder_ / "MVL.SND") && ZipLost(zip2, {"AdLib music", "AdLib effects"})) {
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
