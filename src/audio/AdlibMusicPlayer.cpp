/*
 * Turns songs into timed register writes up front and plays them back on a chip model inside the
 * audio callback. The bank must be loaded first, then the songs, then the win piece, which takes
 * the last place in `songs` and is not counted in `songCount`. Render walks the current song's
 * writes by a sample counter, starts the song over at its end and raises `songEnded` for the main
 * thread to collect. The song list, position and chip are shared with the callback, so changes to
 * them are made under the device lock or with the device closed.
 */
#include "audio/AdlibPlayers.h"
#include "audio/PcmDump.h"

#include <algorithm>
#include <cstring>

// Negative volumes and NaN give 0 and anything above 1 gives 742; 0.5 gives 371, about 1.45 times
// the chip's output.
int AdlibVolumeToGain(float volume) {
    if (!(volume >= 0.0f))
        return 0;
    if (volume > 1.0f)
        return 742;
    return static_cast<int>(volume * 2.9f * 256.0f);
}

// Loud samples clip instead of wrapping: 20000 at gain 742 would be 57968 and becomes 32767.
std::int16_t ApplyGain(int sample, int gain) {
    const std::int64_t scaled = static_cast<std::int64_t>(gain) * sample / 256;
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(scaled, -32768, 32767));
}

void ApplyGainToBlock(std::int16_t* samples, int count, int gain) {
    // Below this the product of a gain and a sample fits in 32 bits.
    constexpr int kNarrowGain = 65535;
    if (gain < -kNarrowGain || gain > kNarrowGain) {
        for (int i = 0; i < count; ++i)
            samples[i] = ApplyGain(samples[i], gain);
        return;
    }
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>(std::clamp(gain * samples[i] / 256, -32768, 32767));
}

AdlibMusicPlayer::~AdlibMusicPlayer() {
    Close();
}

// Without a device there is no callback thread to hold off, so nothing is locked.
void AdlibMusicPlayer::Lock() {
    if (device != 0)
        SDL_LockAudioDevice(device);
}

void AdlibMusicPlayer::Unlock() {
    if (device != 0)
        SDL_UnlockAudioDevice(device);
}

bool AdlibMusicPlayer::LoadBank(const std::uint8_t* bytes, std::size_t size) {
    return vl2mus::ParseBank(bytes, size, patches);
}

bool AdlibMusicPlayer::Init() {
    if (IsOpen())
        return true;
    // The chip must exist before the device that renders from it is opened.
    chip = std::make_unique<Ymf262State>();
    Ymf262Reset(*chip);
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(vl2mus::kChipRate);
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &AdlibMusicPlayer::AudioCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "AdlibMusic: SDL_OpenAudioDevice failed: %s",
                     SDL_GetError());
        chip.reset();
        return false;
    }
    return true;
}

void AdlibMusicPlayer::InitWithoutDevice() {
    if (IsOpen())
        return;
    chip = std::make_unique<Ymf262State>();
    Ymf262Reset(*chip);
    withoutDevice = true;
}

bool AdlibMusicPlayer::ParseSong(const std::string& name, const std::uint8_t* bytes, std::size_t size,
                                 Song& song) {
    std::vector<vl2mus::MusEvent> events;
    // No patches means no bank has been loaded, and the song is refused. The callers clear
    // `refusedForLength` beforehand, so afterwards it tells a song that was too long from one
    // refused for another reason.
    if (patches.empty() || !vl2mus::ParseSong(bytes, size, events, &refusedForLength))
        return false;
    song.name = name;
    std::size_t held = 0;
    for (const Song& other : songs)
        held += other.writes.size();
    // Built only as far as the room left: a song of the most events, each of the most writes,
    // would otherwise hold twice the room before it is refused.
    song.writes =
        vl2mus::BuildSongTimeline(events, patches, 480, kMaxAllSongWrites - held, &refusedForLength);
    if (song.writes.empty() || refusedForLength)
        return false;
    // A held timeline keeps none of the room it was built in, so the writes counted are the
    // memory held.
    song.writes.shrink_to_fit();
    // The length lies past the last write, so Render has applied the whole timeline before it
    // starts the song over.
    song.length = song.writes.back().time + vl2mus::kChipRate;
    return true;
}

bool AdlibMusicPlayer::AddSong(const std::string& name, const std::uint8_t* bytes, std::size_t size) {
    Song song;
    refusedForLength = false;
    // Once the win piece is in, no more songs are taken: a later one would land behind it, and
    // indexes below `songCount` would no longer be just the ordinary songs.
    if (winPiece >= 0 || !ParseSong(name, bytes, size, song))
        return false;
    // Parsing is done before the lock, so the callback is not held up by it. The append itself can
    // move the songs in memory while Render holds a reference to one.
    Lock();
    songs.push_back(std::move(song));
    ++songCount;
    Unlock();
    return true;
}

bool AdlibMusicPlayer::SetWinPiece(const std::string& name, const std::uint8_t* bytes, std::size_t size) {
    Song song;
    refusedForLength = false;
    if (winPiece >= 0 || !ParseSong(name, bytes, size, song))
        return false;
    Lock();
    songs.push_back(std::move(song));
    winPiece = static_cast<int>(songs.size()) - 1;
    Unlock();
    return true;
}

void AdlibMusicPlayer::SetVolume(float level) {
    gain.store(AdlibVolumeToGain(level));
}

// Rewinds the song along with the chip, since the writes build on each other from the first one.
// The chip must exist, and the caller holds the lock or is the callback itself.
void AdlibMusicPlayer::ResetChip() {
    writeIndex = 0;
    sampleCounter = 0;
    Ymf262Reset(*chip);
}

void AdlibMusicPlayer::Start() {
    if (!IsOpen() || songs.empty())
        return;
    Lock();
    // After the win piece `current` equals `songCount`, so a plain start goes back to the first
    // song.
    if (current >= songCount && songCount > 0)
        current = 0;
    ResetChip();
    // An end flagged by the song before must not move the player on from this one.
    songEnded.store(false);
    Unlock();
    playing = true;
    paused = false;
    if (device != 0)
        SDL_PauseAudioDevice(device, 0);
}

void AdlibMusicPlayer::PlayWinPiece() {
    if (!IsOpen() || winPiece < 0)
        return;
    Lock();
    current = winPiece;
    ResetChip();
    songEnded.store(false);
    Unlock();
    playing = true;
    paused = false;
    if (device != 0)
        SDL_PauseAudioDevice(device, 0);
}

void AdlibMusicPlayer::SelectSong(int index) {
    if (songCount < 1)
        return;
    // Wraps both ways: with four songs, 4 gives 0 and -1 gives 3. The second addition is needed
    // because % keeps the sign of a negative index.
    const int chosen = ((index % songCount) + songCount) % songCount;
    Lock();
    current = chosen;
    if (chip)
        ResetChip();
    songEnded.store(false);
    Unlock();
}

void AdlibMusicPlayer::Stop() {
    if (!IsOpen())
        return;
    // Unlike Pause, which leaves chip and position alone so that Resume carries on mid-note, this
    // rewinds the song.
    if (device != 0)
        SDL_PauseAudioDevice(device, 1);
    Lock();
    ResetChip();
    Unlock();
    playing = false;
    paused = false;
}

void AdlibMusicPlayer::Pause() {
    if (!IsOpen() || !playing || paused)
        return;
    paused = true;
    if (device != 0)
        SDL_PauseAudioDevice(device, 1);
}

void AdlibMusicPlayer::Resume() {
    if (!IsOpen() || !playing || !paused)
        return;
    paused = false;
    if (device != 0)
        SDL_PauseAudioDevice(device, 0);
}

std::string AdlibMusicPlayer::GetSongName() const {
    if (current < 0 || static_cast<std::size_t>(current) >= songs.size())
        return "AdLib";
    return songs[static_cast<std::size_t>(current)].name;
}

void AdlibMusicPlayer::Close() {
    // The callback must have ended before the songs and chip it reads are released. The bank goes
    // too, so reopening needs LoadBank again before songs can be added.
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
    }
    withoutDevice = false;
    chip.reset();
    playing = false;
    paused = false;
    songs.clear();
    patches.clear();
    songCount = 0;
    winPiece = -1;
    current = 0;
    writeIndex = 0;
    sampleCounter = 0;
}

void SDLCALL AdlibMusicPlayer::AudioCallback(void* self, Uint8* buffer, int n) {
    static_cast<AdlibMusicPlayer*>(self)->Render(buffer, n);
}

void AdlibMusicPlayer::Render(std::uint8_t* buffer, int n) {
    if (n <= 0)
        return;
    const int frames = n / 4;
    if (!chip || current < 0 || static_cast<std::size_t>(current) >= songs.size()) {
        std::memset(buffer, 0, static_cast<std::size_t>(n));
    } else {
        const Song& song = songs[static_cast<std::size_t>(current)];
        const int g = gain.load(std::memory_order_relaxed);
        auto* out = reinterpret_cast<std::int16_t*>(buffer);
        int done = 0;
        while (done < frames) {
            // Applies the writes that are due, so the next one lies ahead of the counter and the
            // run below has at least one frame. With writes at 0 and 100, a block of 256 frames
            // renders as 100 and then 156.
            while (writeIndex < song.writes.size() && song.writes[writeIndex].time <= sampleCounter) {
                const vl2mus::RegWrite& w = song.writes[writeIndex++];
                Ymf262Write(*chip, w.reg, w.value);
            }
            // Frames up to the next write or the song's end render in one run.
            const std::uint32_t next = writeIndex < song.writes.size()
                                           ? std::min(song.writes[writeIndex].time, song.length)
                                           : song.length;
            const int run = static_cast<int>(
                std::min<std::uint32_t>(static_cast<std::uint32_t>(frames - done), next - sampleCounter));
            std::int16_t* at = out + 2 * static_cast<std::ptrdiff_t>(done);
            Ymf262RenderStereoFrames(*chip, at, run);
            ApplyGainToBlock(at, 2 * run, g);
            done += run;
            sampleCounter += static_cast<std::uint32_t>(run);
            // The song repeats within the same block until the main thread picks another, so there
            // is no gap here.
            if (sampleCounter >= song.length) {
                ResetChip();
                songEnded.store(true);
            }
        }
        const int used = frames * 4;
        if (used < n)
            std::memset(buffer + used, 0, static_cast<std::size_t>(n - used));
    }
    pcmdump::Append("adlib_music", static_cast<int>(vl2mus::kChipRate), 2, buffer, n);
}
