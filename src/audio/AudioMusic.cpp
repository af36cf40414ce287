// Loading the music sources, switching between them, the radio and the victory piece.
#include "audio/AudioManager.h"

#include "audio/AudioCallScope.h"

#include "audio/AmigaMusicPlayer.h"
#include "audio/ExtractD64File.h"
#include "data/AdfReader.h"
#include "game/PartTables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <string>

namespace {

// Only the opening note is compared, so the length and the rest of the segment do not matter.
bool IsIntroSegment(const std::vector<VlNote>& segment) {
    return !segment.empty() && segment.front() == VlNote{5, 1140};
}

// The empty check is needed because all_of is true for an empty range; an empty segment is not a
// rest.
bool IsRestSegment(const std::vector<VlNote>& segment) {
    return !segment.empty() &&
           std::all_of(segment.begin(), segment.end(), [](const VlNote& note) { return note.divisor == 0; });
}

} // namespace

// Draws again until the result differs from `except`, which keeps the other indexes equally
// likely. With n = 3 and except = 1, a drawn 1 is thrown away and 0 and 2 share the odds.
int RandomIndexExcept(int n, int except) {
    std::uniform_int_distribution<int> pick(0, std::max(n, 1) - 1);
    // With one index to choose from, the loop below could draw only the excluded one and never
    // end.
    if (n < 2)
        return 0;
    for (;;) {
        const int i = pick(GetSoundRandomEngine());
        if (i != except)
            return i;
    }
}

// All five files are needed: if one is missing the method returns before making a player. On
// success amigaMusic is set, and every later check for Amiga music rests on that pointer.
void AudioManager::InitAmigaMusic(const std::uint8_t* disk1, std::size_t size, bool vl2) {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AmigaMusic: init from %zu byte ADF buffer", size);
    using MusicFile = AmigaMusicPlayer::MusicFile;
    // The start's report tells a damaged file, naming its disk; here it is only not loaded.
    std::array<std::optional<std::vector<unsigned char>>, 5> files{};
    // The loop goes on after a failure so that the log names each missing file, not just the
    // first.
    bool all = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const char* name = AmigaMusicPlayer::FileName(AmigaMusicPlayer::kMusicFiles[i]);
        std::string why;
        // Without a disk `why` stays empty, so each file is logged as not found.
        if (disk1 && size)
            files[i] = ReadAdfFile({disk1, size}, name, why);
        if (files[i]) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AmigaMusic: loaded %s (%zu bytes)", name,
                        files[i]->size());
        } else if (why.empty() || why == kAdfNoSuchFile) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AmigaMusic: %s not found in ADF", name);
            all = false;
        } else {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AmigaMusic: %s cannot be read from ADF: %s", name,
                        why.c_str());
            all = false;
        }
    }
    if (!all) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "AmigaMusic: required files missing (note=%d wave1=%d wave0=%d ins=%d env=%d)",
                    files[0] ? 1 : 0, files[1] ? 1 : 0, files[2] ? 1 : 0, files[3] ? 1 : 0, files[4] ? 1 : 0);
        return;
    }
    amigaMusic = factory->MakeAmigaMusic();
    // Indexes by the enum's value, so the order of kMusicFiles must match the MusicFile values.
    // Dereferencing is fine here because the return above has ruled out empty entries.
    const auto file = [&](MusicFile which) -> const std::vector<unsigned char>& {
        return *files[static_cast<std::size_t>(which)];
    };
    const auto& note = file(MusicFile::kNote);
    const auto& wave1 = file(MusicFile::kWave1);
    const auto& wave0 = file(MusicFile::kWave0);
    const auto& ins = file(MusicFile::kInstruments);
    const auto& env = file(MusicFile::kEnvelopes);
    // The order matters: the device is opened before the data is loaded, and a failure at either
    // step skips what follows.
    const bool ok = amigaMusic && amigaMusic->Open(44100) &&
                    amigaMusic->Load(note.data(), note.size(), wave1.data(), wave1.size(), wave0.data(),
                                     wave0.size(), ins.data(), ins.size(), env.data(), env.size(), vl2);
    if (ok) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AmigaMusic: initialized successfully");
    } else {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AmigaMusic: Load() failed, no Amiga music");
        // Open may have succeeded before Load failed, so the device is closed before the player
        // goes.
        if (amigaMusic)
            amigaMusic->Close();
        amigaMusic.reset();
    }
}

// An unrecognised program returns before anything is changed, so songs and loops set earlier stay.
// Otherwise the loops are stored first, then the songs, and CreatePcSpeakerMusic hands the first
// song to the player.
void AudioManager::LoadPcSpeakerMusic(const std::uint8_t* exe, std::size_t size) {
    std::vector<std::vector<VlNote>> segments;
    if (!exe || !pcspk::ReadVl1SongSegments(exe, size, segments)) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "AudioManager: DOS EXE buffer not recognized as VL.EXE, no PC speaker music");
        return;
    }
    SetPcSpeakerLoops(pcspk::ReadVl1Loops(exe, size));
    pcSpeakerSongs.clear();
    if (pcspk::AssembleVl1Songs(segments, pcSpeakerSongs)) {
        pcSpeakerSongNames = {"Song 1", "Song 2", "Song 3", "Song 4", "Song 5"};
        // Keeps one name per song: three assembled songs keep the first three names, and songs
        // beyond the fifth would get empty ones.
        pcSpeakerSongNames.resize(pcSpeakerSongs.size());
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager: PC speaker: %zu songs loaded",
                    pcSpeakerSongs.size());
    } else {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "AudioManager: unexpected segment count (%zu), using fallback", segments.size());
        // A single song also means that PickRandomSong leaves it alone, since it needs at least
        // two to choose from.
        pcSpeakerSongs = {BuildFallbackSong(segments)};
        pcSpeakerSongNames = {"Music"};
    }
    CreatePcSpeakerMusic();
}

// Sorts the segments into intro, rests and the remainder, then shuffles the remainder. From intro
// I, segments A and B and rest R it may build I B I A; R is dropped. If several segments look like
// the intro, the last one is used.
std::vector<VlNote> AudioManager::BuildFallbackSong(const std::vector<std::vector<VlNote>>& segments) {
    const std::vector<VlNote>* intro = nullptr;
    // Holds pointers into `segments`, so shuffling moves no note data; the caller's list must stay
    // unchanged until the song is built.
    std::vector<const std::vector<VlNote>*> selected;
    for (const auto& segment : segments) {
        if (IsIntroSegment(segment))
            intro = &segment;
        else if (!IsRestSegment(segment))
            selected.push_back(&segment);
    }
    std::vector<VlNote> song;
    // With nothing but intros and rests, all segments are joined in their given order, so the song
    // still has whatever notes there are.
    if (selected.empty()) {
        for (const auto& segment : segments)
            song.insert(song.end(), segment.begin(), segment.end());
        return song;
    }
    std::shuffle(selected.begin(), selected.end(), GetSoundRandomEngine());
    for (const auto* segment : selected) {
        if (intro)
            song.insert(song.end(), intro->begin(), intro->end());
        song.insert(song.end(), segment->begin(), segment->end());
    }
    return song;
}

void AudioManager::SetPcSpeakerLoops(const std::vector<pcspk::LoopSong>& loops) {
    for (std::size_t i = 0; i < loops.size(); ++i)
        if (loops[i].tooLong)
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "AudioManager: PC speaker loop %zu is longer than any of the game's own, left out",
                        i);
    // The whole list is kept, with the entries marked too long, so each loop stays at its own
    // index.
    pcSpeakerLoops = loops;
    if (pcSpeakerSfx)
        pcSpeakerSfx->SetLoops(pcSpeakerLoops);
}

// The two lists go side by side, the name at an index belonging to the song there. A shorter name
// list is allowed: GetSongName gives an empty string past its end.
void AudioManager::SetPcSpeakerSongs(std::vector<std::vector<VlNote>> songs, std::vector<std::string> names) {
    pcSpeakerSongs = std::move(songs);
    pcSpeakerSongNames = std::move(names);
    CreatePcSpeakerMusic();
}

// Opens the player on the first call and reuses it later, so loading new songs does not open a
// second device. Song 0 is set but not started; SetMusicSource or a song change does that.
void AudioManager::CreatePcSpeakerMusic() {
    pcSpeakerSongIndex = 0;
    if (pcSpeakerSongs.empty())
        return;
    if (!pcSpeakerMusic) {
        std::unique_ptr<PcSpeakerMusic> player = factory->MakePcSpeakerMusic();
        if (!player || !player->Open(44100)) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager: PCSpeaker audio init failed");
            // Without a device the songs are dropped too, so that GetSongCount gives 0 instead of
            // songs nobody can play.
            pcSpeakerSongs.clear();
            pcSpeakerSongNames.clear();
            return;
        }
        // The player stays silent until SetMusicSource gives it the real gain.
        player->SetGain(0);
        pcSpeakerMusic = std::move(player);
    }
    pcSpeakerMusic->SetSong(pcSpeakerSongs[0]);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager: PC speaker music loaded (%zu songs)",
                pcSpeakerSongs.size());
}

// Builds the player in a local pointer and stores it only once the bank is read and the device is
// open, so a failure leaves adlibMusic as it was. Songs and the victory piece can be added only
// after this succeeds.
bool AudioManager::LoadAdlibBank(const std::uint8_t* data, std::size_t size) {
    if (!data || size == 0)
        return false;
    std::unique_ptr<AdlibMusic> player = factory->MakeAdlibMusic();
    if (!player || !player->LoadBank(data, size)) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AdlibMusic: MVL.SND not recognized, no AdLib music");
        return false;
    }
    // SDL keeps its last error until it is cleared; an old one would otherwise be reported as the
    // reason this device did not open.
    SDL_ClearError();
    if (!player->Init()) {
        // The return comes before the patches are parsed, so this failure leaves the effects
        // without them; WhyNoAdlibSfx then gives this text as the reason.
        adlibDeviceFailure = DeviceNotOpened("the AdLib music's sound device");
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "AdlibMusic: audio init failed");
        return false;
    }
    player->SetVolume(0.0f);
    adlibMusic = std::move(player);
    // The effects keep their own copy of the bank's patches, apart from the music player.
    vl2mus::ParseBank(data, size, adlibPatches);
    return true;
}

// Only stores the text, such as "MVL.SND in vl2pc.zip is left out: " and the reason. WhyNoAdlibSfx
// puts it before any other reason.
void AudioManager::RefuseAdlibBank(const std::string& where, const std::string& why) {
    adlibRefusal = where + " is left out: " + why;
}

// Without a bank this returns false with no log line, since the failure of the bank was the place
// to tell it. A song that is refused does not affect those already added.
bool AudioManager::AddAdlibSong(const std::string& name, const std::uint8_t* data, std::size_t size) {
    if (!adlibMusic || !data || size == 0)
        return false;
    if (!adlibMusic->AddSong(name, data, size)) {
        if (adlibMusic->RefusedForLength())
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "AdlibMusic: %s is longer than any of the game's songs, skipped", name.c_str());
        else
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AdlibMusic: %s did not parse, skipped", name.c_str());
        return false;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AdlibMusic: loaded %s", name.c_str());
    return true;
}

// Follows the same rules as AddAdlibSong, but the piece is stored apart from the songs by its own
// call, and PlayWinPiece looks for it through HasWinPiece.
bool AudioManager::SetAdlibWinPiece(const std::string& name, const std::uint8_t* data, std::size_t size) {
    if (!adlibMusic || !data || size == 0)
        return false;
    if (!adlibMusic->SetWinPiece(name, data, size)) {
        if (adlibMusic->RefusedForLength())
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "AdlibMusic: victory song %s is longer than any of the game's songs, skipped",
                        name.c_str());
        else
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AdlibMusic: victory song %s did not parse, skipped",
                        name.c_str());
        return false;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AdlibMusic: loaded %s as the win piece", name.c_str());
    return true;
}

// Offers each program file to the player, gathers the refusals into one warning, and opens the
// audio device only if at least one song was taken. The sound program for effects and engine is
// kept last, so c64Program stays empty on every failing path, and c64Unavailable then holds the
// reason or is empty if it was already told.
bool AudioManager::LoadC64Music(const std::vector<std::uint8_t>& diskImage) {
    std::unique_ptr<C64Music> player = factory->MakeC64Music();
    if (!player) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "C64Music: no C64 music");
        return false;
    }
    auto read = [&](const char* file) { return ExtractD64File(diskImage.data(), diskImage.size(), file); };
    static constexpr struct {
        const char* file;
        const char* name;
        bool victory;
    } kPrograms[] = {{kC64ProgramFiles[0], "Intro", false},
                     {kC64ProgramFiles[1], "Song 1", false},
                     {kC64ProgramFiles[2], "Song 2", false},
                     {kC64ProgramFiles[3], "Victory", true}};
    constexpr int kProgramCount = static_cast<int>(std::size(kPrograms));
    // The programs the disk does not give, each with its reason: the disk gets one warning.
    std::string leftOut;
    int leftOutCount = 0;
    bool soundProgram = false;
    bool victory = false;
    // One bad file does not stop the others: a disk with only one readable song still gives music.
    for (const auto& program : kPrograms) {
        std::string unread;
        const std::vector<std::uint8_t> bytes =
            ExtractD64File(diskImage.data(), diskImage.size(), program.file, &unread);
        const bool added =
            program.victory ? player->AddWinSong(program.name, bytes) : player->AddSong(program.name, bytes);
        if (added) {
            // Compares the text of the names, because equal string literals need not share an
            // address.
            soundProgram = soundProgram || std::strcmp(program.file, kC64ProgramFiles[1]) == 0;
            victory = victory || program.victory;
            continue;
        }
        // The reader's reason follows the file's quoted name.
        const std::size_t named = unread.find("\": ");
        // Bytes that were read but not accepted get the player's reason, otherwise the reader's.
        // Skipping three characters passes the quote, colon and space, so `"wseq.o": reason`
        // becomes `reason`.
        const std::string why = !bytes.empty()               ? player->GetRefusal()
                                : named != std::string::npos ? unread.substr(named + 3)
                                                             : unread;
        // The count is tested before it is raised, so the comma appears from the second entry on,
        // as in "seqgar2 (reason), wseq.o (reason)".
        leftOut += std::string(leftOutCount++ > 0 ? ", " : "") + program.file + " (" + why + ")";
    }
    const bool music = player->GetSongCount() > 0;
    if (leftOutCount > 0) {
        // Names only what is really lost. If seqgar1 and wseq.o fail but seqgar2 loads, the text
        // is "no C64 effects or engine sound, no victory song"; a lost song alone adds nothing.
        std::string lost = !music          ? "no C64 music, effects or engine sound"
                           : !soundProgram ? "no C64 effects or engine sound"
                                           : "";
        if (music && !victory)
            lost += std::string(lost.empty() ? "" : ", ") + "no victory song";
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                    "VORLANC1.D64: left out %d of its %d sound programs: %s%s%s", leftOutCount, kProgramCount,
                    leftOut.c_str(), lost.empty() ? "" : "; ", lost.c_str());
        // The source choices that follow need not say it again.
        if (!music || !soundProgram)
            c64Unavailable.clear();
    }
    if (!music)
        return false;
    if (!player->Open()) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "C64Music: no C64 music");
        // Set after any clearing above, because the disk warning said nothing about the device;
        // refusing the C64 effects can then tell this reason.
        c64Unavailable = "no audio device for the C64 music";
        return false;
    }
    // A sound program its song player refused would be refused again.
    if (soundProgram)
        c64Program = read(kC64ProgramFiles[1]);
    // Silent until SetMusicSource starts it at the current music level.
    player->SetVolume(0.0f);
    c64Music = std::move(player);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "C64Music: %d songs loaded", c64Music->GetSongCount());
    return true;
}

// Clearing the reason makes SetSfxSource refuse the C64 effects without repeating this warning.
void AudioManager::RefuseC64Disk(const std::string& where, const std::string& why) {
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s: %s; no C64 music, effects or engine sound", where.c_str(),
                why.c_str());
    c64Unavailable.clear();
}

// Stops every player, not just the current source's, because the Amiga player can also sound notes
// from PlayAmigaNote while another source is chosen.
void AudioManager::StopAllMusicPlayers() {
    if (pcSpeakerMusic)
        pcSpeakerMusic->Stop();
    if (amigaMusic)
        amigaMusic->Stop();
    if (adlibMusic)
        adlibMusic->Stop();
    if (c64Music)
        c64Music->Stop();
}

// Everything is stopped before the new source is stored, so two players never overlap. The source
// is stored even if it has no player; HasMusic then gives false and nothing starts. With `start`
// false the choice is made in silence.
void AudioManager::SetMusicSource(MusicSource source, bool start) {
    winPiecePlaying = false;
    StopAllMusicPlayers();
    musicSource = source;
    if (!start)
        return;
    switch (source) {
    case MusicSource::None:
        break;
    case MusicSource::PcSpeaker:
        if (pcSpeakerMusic) {
            // The level is set before the start, because a newly loaded player is at zero and a
            // muted one must stay there.
            pcSpeakerMusic->SetGain(PcSpeakerGain());
            pcSpeakerMusic->Play();
        }
        break;
    case MusicSource::Amiga:
        if (amigaMusic) {
            amigaMusic->SetVolume(MusicLevel());
            amigaMusic->Start();
        }
        break;
    case MusicSource::Adlib:
        if (HasAdlibMusic()) {
            adlibMusic->SetVolume(MusicLevel());
            adlibMusic->Start();
        }
        break;
    case MusicSource::C64:
        if (HasC64Music()) {
            c64Music->SetVolume(MusicLevel());
            c64Music->Play();
        }
        break;
    }
}

// Plays whatever source is stored now, which is the Amiga one if PlayWinPiece has fallen back to
// it.
void AudioManager::RestartMusic() {
    const AudioCallScope report("RestartMusic", 0);
    SetMusicSource(musicSource, true);
}

// The source is left as it is, so RestartMusic can bring the same one back.
void AudioManager::StopMusic() {
    const AudioCallScope report("StopMusic", 0);
    winPiecePlaying = false;
    StopAllMusicPlayers();
}

// Acts on the current source alone. PauseAll calls it only when music is there and not yet paused,
// so that ResumeAll does not wake music the player had paused.
void AudioManager::PauseMusic() {
    switch (musicSource) {
    case MusicSource::PcSpeaker:
        if (pcSpeakerMusic)
            pcSpeakerMusic->Pause();
        break;
    case MusicSource::Amiga:
        if (amigaMusic)
            amigaMusic->Pause();
        break;
    case MusicSource::Adlib:
        if (adlibMusic)
            adlibMusic->Pause();
        break;
    case MusicSource::C64:
        if (c64Music)
            c64Music->Pause();
        break;
    case MusicSource::None:
        break;
    }
}

void AudioManager::ResumeMusic() {
    switch (musicSource) {
    case MusicSource::PcSpeaker:
        if (pcSpeakerMusic)
            pcSpeakerMusic->Resume();
        break;
    case MusicSource::Amiga:
        if (amigaMusic)
            amigaMusic->Resume();
        break;
    case MusicSource::Adlib:
        if (adlibMusic)
            adlibMusic->Resume();
        break;
    case MusicSource::C64:
        if (c64Music)
            c64Music->Resume();
        break;
    case MusicSource::None:
        break;
    }
}

// A source without a player counts as not paused, which is why PauseAll asks HasMusic as well.
bool AudioManager::IsMusicPaused() const {
    switch (musicSource) {
    case MusicSource::PcSpeaker:
        return pcSpeakerMusic && pcSpeakerMusic->IsPaused();
    case MusicSource::Amiga:
        return amigaMusic && amigaMusic->IsPaused();
    case MusicSource::Adlib:
        return adlibMusic && adlibMusic->IsPaused();
    case MusicSource::C64:
        return c64Music && c64Music->IsPaused();
    case MusicSource::None:
        break;
    }
    return false;
}

// For AdLib and C64 a player without songs does not count as music; for the PC speaker and Amiga
// the pointer is enough.
bool AudioManager::HasMusic() const {
    switch (musicSource) {
    case MusicSource::PcSpeaker:
        return pcSpeakerMusic != nullptr;
    case MusicSource::Amiga:
        return amigaMusic != nullptr;
    case MusicSource::Adlib:
        return HasAdlibMusic();
    case MusicSource::C64:
        return HasC64Music();
    case MusicSource::None:
        break;
    }
    return false;
}

namespace {

// In C++ the remainder of a negative number is negative, so n is added before the second one. With
// n = 3, -1 becomes 2 and 3 becomes 0. n must be above zero, which the callers make sure of by
// checking that there are songs.
int Wrap(int i, int n) {
    return ((i % n) + n) % n;
}

} // namespace

// Moves on from the last song to the first and starts it at once. Volume is not touched, so muted
// music stays muted. The Amiga source counts as one song and has nothing to move to.
void AudioManager::NextSong() {
    switch (musicSource) {
    case MusicSource::PcSpeaker:
        NextPcSpeakerSong();
        break;
    case MusicSource::Adlib:
        if (HasAdlibMusic()) {
            adlibMusic->SelectSong(Wrap(adlibMusic->GetCurrentSong() + 1, adlibMusic->GetSongCount()));
            adlibMusic->Start();
        }
        break;
    case MusicSource::C64:
        if (HasC64Music()) {
            c64Music->SelectSong(Wrap(c64Music->GetCurrentIndex() + 1, c64Music->GetSongCount()));
            c64Music->Play();
        }
        break;
    case MusicSource::Amiga:
    case MusicSource::None:
        break;
    }
}

// Steps back the same way, from the first song to the last.
void AudioManager::PreviousSong() {
    switch (musicSource) {
    case MusicSource::PcSpeaker:
        PreviousPcSpeakerSong();
        break;
    case MusicSource::Adlib:
        if (HasAdlibMusic()) {
            adlibMusic->SelectSong(Wrap(adlibMusic->GetCurrentSong() - 1, adlibMusic->GetSongCount()));
            adlibMusic->Start();
        }
        break;
    case MusicSource::C64:
        if (HasC64Music()) {
            c64Music->SelectSong(Wrap(c64Music->GetCurrentIndex() - 1, c64Music->GetSongCount()));
            c64Music->Play();
        }
        break;
    case MusicSource::Amiga:
    case MusicSource::None:
        break;
    }
}

// The index is kept here and not in the player, which is simply handed the notes of the next song.
void AudioManager::NextPcSpeakerSong() {
    if (!pcSpeakerMusic || pcSpeakerSongs.empty())
        return;
    const int count = static_cast<int>(pcSpeakerSongs.size());
    pcSpeakerSongIndex = (pcSpeakerSongIndex + 1) % count;
    pcSpeakerMusic->SetSong(pcSpeakerSongs[static_cast<std::size_t>(pcSpeakerSongIndex)]);
    pcSpeakerMusic->Play();
}

void AudioManager::PreviousPcSpeakerSong() {
    if (!pcSpeakerMusic || pcSpeakerSongs.empty())
        return;
    const int count = static_cast<int>(pcSpeakerSongs.size());
    // Adding the count first keeps the value from going negative: with 5 songs, index 0 gives (5 +
    // 0 - 1) % 5 = 4.
    pcSpeakerSongIndex = (count + pcSpeakerSongIndex - 1) % count;
    pcSpeakerMusic->SetSong(pcSpeakerSongs[static_cast<std::size_t>(pcSpeakerSongIndex)]);
    pcSpeakerMusic->Play();
}

std::string AudioManager::GetSongName() const {
    switch (musicSource) {
    case MusicSource::PcSpeaker:
        // The names are a separate list that may be shorter than the songs, or empty after a
        // failed open, so the index is checked against it.
        if (pcSpeakerSongIndex >= 0 &&
            static_cast<std::size_t>(pcSpeakerSongIndex) < pcSpeakerSongNames.size())
            return pcSpeakerSongNames[static_cast<std::size_t>(pcSpeakerSongIndex)];
        return {};
    case MusicSource::Amiga:
        return "Amiga Music";
    case MusicSource::Adlib:
        return adlibMusic ? adlibMusic->GetSongName() : std::string{};
    case MusicSource::C64:
        return c64Music ? c64Music->GetCurrentName() : std::string{};
    case MusicSource::None:
        break;
    }
    return {};
}

// 0 can mean the first song or no music at all; GetSongCount tells the two apart.
int AudioManager::GetSongIndex() const {
    switch (musicSource) {
    case MusicSource::PcSpeaker:
        return pcSpeakerSongIndex;
    case MusicSource::Adlib:
        return adlibMusic ? adlibMusic->GetCurrentSong() : 0;
    case MusicSource::C64:
        return c64Music ? c64Music->GetCurrentIndex() : 0;
    default:
        return 0;
    }
}

int AudioManager::GetSongCount() const {
    switch (musicSource) {
    case MusicSource::PcSpeaker:
        return static_cast<int>(pcSpeakerSongs.size());
    case MusicSource::Amiga:
        // The Amiga music counts as a single song, in line with NextSong and PreviousSong leaving
        // it alone.
        return amigaMusic ? 1 : 0;
    case MusicSource::Adlib:
        return adlibMusic ? adlibMusic->GetSongCount() : 0;
    case MusicSource::C64:
        return c64Music ? c64Music->GetSongCount() : 0;
    case MusicSource::None:
        break;
    }
    return 0;
}

// Meant to be called again and again: it does nothing until the current player reports that its
// song has ended, then picks a different one. It only selects the song and, unlike NextSong, does
// not call Play or Start.
void AudioManager::PickRandomSong() {
    switch (musicSource) {
    case MusicSource::PcSpeaker: {
        const int count = static_cast<int>(pcSpeakerSongs.size());
        // The ended check stands last, so the player is asked only when there is another song to
        // go to. With two songs the choice is always the other one.
        if (pcSpeakerMusic && count >= 2 && pcSpeakerMusic->TakeSongEnded()) {
            pcSpeakerSongIndex = RandomIndexExcept(count, pcSpeakerSongIndex);
            pcSpeakerMusic->SetSong(pcSpeakerSongs[static_cast<std::size_t>(pcSpeakerSongIndex)]);
        }
        break;
    }
    case MusicSource::Adlib:
        if (HasAdlibMusic() && adlibMusic->GetSongCount() >= 2 && adlibMusic->TakeSongEnded())
            adlibMusic->SelectSong(
                RandomIndexExcept(adlibMusic->GetSongCount(), adlibMusic->GetCurrentSong()));
        break;
    case MusicSource::C64:
        if (HasC64Music() && c64Music->GetSongCount() >= 2 && c64Music->TakeFinished())
            c64Music->SelectSong(RandomIndexExcept(c64Music->GetSongCount(), c64Music->GetCurrentIndex()));
        break;
    case MusicSource::Amiga:
    case MusicSource::None:
        break;
    }
}

// Prefers the current source's own victory piece and falls back to the Amiga one. The flag is
// raised first, even if no player has a piece to play; SetMusicSource and StopMusic lower it.
void AudioManager::PlayWinPiece() {
    const AudioCallScope report("PlayWinPiece", 0);
    winPiecePlaying = true;
    if (musicSource == MusicSource::Adlib && adlibMusic && adlibMusic->HasWinPiece()) {
        // The level is set again because the player may still be at the zero it was loaded with,
        // and MusicLevel keeps a muted game silent.
        adlibMusic->SetVolume(MusicLevel());
        adlibMusic->PlayWinPiece();
        return;
    }
    if (musicSource == MusicSource::C64 && c64Music && c64Music->HasWinSong()) {
        c64Music->SetVolume(MusicLevel());
        c64Music->PlayWinSong();
        return;
    }
    if (!amigaMusic)
        return;
    // The Amiga victory piece stands in for every source without one, and stays the source.
    musicSource = MusicSource::Amiga;
    // The other players are stopped so that the former source does not play on under the victory
    // piece.
    if (pcSpeakerMusic)
        pcSpeakerMusic->Stop();
    if (adlibMusic)
        adlibMusic->Stop();
    if (c64Music)
        c64Music->Stop();
    amigaMusic->SetVolume(MusicLevel());
    amigaMusic->PlaySequence(AmigaMusicPlayer::kVictorySong, AmigaMusicPlayer::kVictoryTempo,
                             AmigaMusicPlayer::kVictoryInstruments, AmigaMusicPlayer::kVictoryVolumes);
}

// Plays through the music player whichever source is chosen, but at the effects volume: step 8
// sets 0.8 even while music is muted. That level holds for the whole player until a music call
// sets it again.
void AudioManager::PlayAmigaNote(int channel, int instrument, int period, int volume) {
    if (!amigaMusic)
        return;
    amigaMusic->SetVolume(static_cast<float>(sfxVolume) / 10.0f);
    amigaMusic->PlayNote(channel, instrument, period, volume);
}

void AudioManager::PlayAmigaNotePair(int channelA, int period, int channelB) {
    const AudioCallScope report("PlayAmigaNotePair", channelA, static_cast<float>(channelB), period);
    PlayAmigaNote(channelA, AmigaMusicPlayer::kCueInstrument, period, 50);
    // The second channel gets a period one higher, so 400 is played with 401. The two pitches lie
    // slightly apart and beat against each other instead of merging into one tone.
    PlayAmigaNote(channelB, AmigaMusicPlayer::kCueInstrument, period + 1, 50);
}
