// What the sound system is handed at start: every sound source among the player's files.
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

} // namespace

void AssetManager::SetAudioSinkForTesting(AudioSink* sink) {
    gTestSink = sink;
}

void AssetManager::InitAudio(bool muted) {
    if (muted) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Audio system disabled (muted)");
        return;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Initializing audio system");
    std::unique_ptr<AudioSink> forwarder;
    AudioSink* sink = gTestSink;
    if (!sink) {
        audio_ = std::make_unique<AudioManager>();
        forwarder = MakeAudioManagerSink(*audio_);
        sink = forwarder.get();
    }
    const bool g2 = game_ == kGame2;
    sink->SetVl2(g2);
    const std::vector<unsigned char>& disk1 = FindGameData(game_).disk1Image;
    if (!sink->Initialize(disk1.data(), disk1.size())) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "Warning: Audio initialization failed, continuing without audio");
        audio_.reset();
        return;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Audio system initialized successfully");
    if (!disk1.empty())
        sink->InitAmigaMusic(disk1.data(), disk1.size(), g2);

    // Game 1's DOS executable (PC-speaker music), in both games.
    std::vector<unsigned char> exe;
    const fs::path looseExe = FindFileNoCase(gameFolder_, "VL.EXE");
    const fs::path zip1 = FindFileNoCase(gameFolder_, "vl1pc.zip");
    if (!looseExe.empty()) {
        exe = ReadWholeFile(looseExe);
    } else if (!zip1.empty()) {
        exe = ZipExtractToMemory(zip1, "VL1/VL.EXE");
        if (exe.empty())
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "vl1pc.zip found but VL1/VL.EXE not inside, no PC speaker music");
    }
    if (exe.empty()) {
        if (looseExe.empty() && zip1.empty())
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "No VL.EXE or vl1pc.zip found, no PC speaker music");
    } else {
        const exepack::UnpackResult result = exepack::Unpack(exe);
        if (ExepackResultOk(result)) {
            // Kept for the DOS art only when it is game 1's: from its zip, or loose beside game
            // 1's own data file (game 2's executable has the same name).
            if (looseExe.empty() || Exists(gameFolder_, "HOT_DATA"))
                dosExe_ = result.bytes;
            sink->LoadPcSpeakerMusic(result.bytes.data(), result.bytes.size());
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "PC speaker music loaded from %s",
                        looseExe.empty() ? "vl1pc.zip" : "VL.EXE");
        } else {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "EXEPACK unpack of VL.EXE failed: %s",
                        result.error.c_str());
        }
    }

    // Game 2's own PC-speaker loops and songs: its zip's executable first, then the loose one.
    if (g2) {
        std::vector<std::vector<unsigned char>> candidates;
        if (const fs::path zip2 = FindFileNoCase(gameFolder_, "vl2pc.zip"); !zip2.empty()) {
            candidates.push_back(ZipExtractToMemory(zip2, "VL.EXE"));
            // The DOS art takes its executable from the same member: it is read once a start.
            if (useDosArt_)
                vl2ZipExe_ = exepack::Unpack(candidates.back());
        }
        if (!exe.empty())
            candidates.push_back(exe);
        for (const std::vector<unsigned char>& candidate : candidates) {
            if (candidate.empty())
                continue;
            exepack::UnpackResult unpacked = exepack::Unpack(candidate);
            const std::vector<unsigned char>& data = ExepackResultOk(unpacked) ? unpacked.bytes : candidate;
            if (!sink->TakeVl2PcSpeaker(data.data(), data.size()))
                continue;
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "PC speaker loops: Vorlance 2's own");
            break;
        }
    }

    // AdLib music, in both games.
    const fs::path zip2 = gameFolder_ / "vl2pc.zip";
    if (Exists(gameFolder_, "MVL.SND") || Exists(gameFolder_, "vl2pc.zip")) {
        const std::vector<unsigned char> bank =
            ReadGameFile(gameFolder_ / "MVL.SND", zip2, "MVL.SND", "VL2 AdLib instruments");
        if (!bank.empty() && sink->LoadAdlibBank(bank.data(), bank.size())) {
            int count = 0;
            for (const AdlibSong& song : kAdlibSongs) {
                const std::vector<unsigned char> bytes =
                    ReadGameFile(gameFolder_ / song.file, zip2, song.file, "VL2 AdLib song");
                if (!bytes.empty() && sink->AddAdlibSong(song.title, bytes.data(), bytes.size()))
                    ++count;
            }
            const std::vector<unsigned char> win =
                ReadGameFile(gameFolder_ / "MVL21.MUS", zip2, "MVL21.MUS", "VL2 AdLib song");
            if (!win.empty())
                sink->SetAdlibWinPiece("Victory", win.data(), win.size());
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AdLib music: %d songs loaded", count);
        }
    }

    // The C64 music, in both games: the plain disk wins over the zip's. A disk that is there but
    // does not read gives one line with the reason, which covers the C64 effects and engine
    // sound as well.
    const fs::path d64 = FindFileNoCase(gameFolder_, "VORLANC1.D64");
    const fs::path c64Zip = FindFileNoCase(gameFolder_, "vl1commodore.zip");
    if (!d64.empty() || !c64Zip.empty()) {
        std::string why;
        const std::vector<unsigned char> image =
            !d64.empty() ? ReadWholeFile(d64, &why)
                         : ZipExtractToMemory(c64Zip, "VORLANC1.D64", kMaxGameFileBytes, &why);
        if (image.empty() && why.empty())
            why = !d64.empty() ? "is empty" : "its VORLANC1.D64 is empty";
        if (!image.empty())
            sink->LoadC64Music(image);
        else
            sink->RefuseC64Disk(!d64.empty() ? d64.filename().string() : c64Zip.filename().string(), why);
    }
}
