/*
 * Plays C64 programs through SDL audio devices as music, effects and an engine sound, with a
 * device for each. Calls from the game change a C64Player under the device's lock, which SDL also
 * holds during the callback, so a routine and a render do not overlap. A callback renders mono
 * samples into buffer_, scales them by volume_, writes them to both channels and passes the bytes
 * to pcmdump. volume_ and finished_ are written without needing that lock. Music adds a song list
 * and a fade, effects a countdown in samples, and the engine writes SID registers directly.
 */
#include "audio/C64Sound.h"

#include "audio/PcmDump.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kFadeLength = 132300;    // 3 s
// Counted from the start of the fade, so a second of silence follows the three seconds of fading
// before the song counts as finished.
constexpr int kFinishedAfter = 176400; // 4 s

// Needed because volume can exceed 256: at 384 a sample of 30000 becomes 45000, which would wrap
// to a negative value without the clamp.
std::int16_t Clamp16(long value) {
    return static_cast<std::int16_t>(std::clamp<long>(value, -32768, 32767));
}

// Opens a 44.1 kHz signed 16-bit stereo device; 0 and the log line on failure.
SDL_AudioDeviceID OpenDevice(int samples, SDL_AudioCallback callback, void* userdata, const char* who) {
    SDL_AudioSpec wanted{};
    wanted.freq = kC64OutputRate;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(samples);
    wanted.callback = callback;
    wanted.userdata = userdata;
    SDL_AudioSpec obtained{};
    // Allowing no changes makes SDL convert if the hardware differs, so the callbacks can rely on
    // 44.1 kHz, 16 bits and two channels. The device opens paused and stays silent until Unpause.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "%s: SDL_OpenAudioDevice failed: %s", who, SDL_GetError());
    return device;
}

// Mono samples times volume / 256 into both channels of `out`.
void WriteStereo(const std::int16_t* mono, int frames, int volume, std::uint8_t* out) {
    // `out` must hold four bytes for each frame.
    auto* samples = reinterpret_cast<std::int16_t*>(out);
    for (int i = 0; i < frames; ++i) {
        const std::int16_t s = Clamp16(static_cast<long>(volume) * mono[i] / 256);
        samples[2 * i] = s;
        samples[2 * i + 1] = s;
    }
}

// The effects and the engine sound run one program for the same sounds: a routine of it that
// fails silences both with one line. Without shared searches the player keeps its failure to
// itself.
void ShareSoundProgramFailure(C64Player& player, const std::vector<std::uint8_t>& program,
                              C64LoopSearches* searches, const std::string& name) {
    // Call this after the player has loaded: loading is what puts the outcome, and with it the
    // common flag, into `searches`. The flag is held by shared pointer, so it outlives any move of
    // the outcomes.
    const C64LoopSearches::Outcome* outcome =
        searches ? searches->Find(program.data(), program.size()) : nullptr;
    player.ShareFailure(outcome ? outcome->failed : std::make_shared<std::atomic<bool>>(false), name,
                        "no C64 effects or engine sound from now on");
}

// Null, with the reason in `refusal`, when the program does not load.
std::unique_ptr<C64Player> LoadPlayer(const std::vector<std::uint8_t>& program, C64LoopSearches* searches,
                                      std::string* refusal = nullptr) {
    auto player = std::make_unique<C64Player>();
    if (!player->Load(program.data(), program.size(), kC64OutputRate, searches)) {
        if (refusal)
            *refusal = player->GetLoadError();
        return nullptr;
    }
    return player;
}

// Holds off the audio callback for the length of a scope. Device 0, as in a headless player, has
// no callback and is not locked.
class DeviceLock {
  public:
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) {
        if (device_ != 0)
            SDL_LockAudioDevice(device_);
    }
    ~DeviceLock() {
        if (device_ != 0)
            SDL_UnlockAudioDevice(device_);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

  private:
    SDL_AudioDeviceID device_;
};

void Unpause(SDL_AudioDeviceID device) {
    if (device != 0)
        SDL_PauseAudioDevice(device, 0);
}

void PauseDevice(SDL_AudioDeviceID device) {
    if (device != 0)
        SDL_PauseAudioDevice(device, 1);
}

} // namespace

// Maps engine speed to a SID frequency value between 256 and 16639. 3000 rpm gives 750 + 256 =
// 1006; negative speeds give 256, and those from 65536 up stay at the maximum instead of wrapping
// round.
int C64EngineFrequency(int rpm) {
    const int part = rpm < 0 ? 0 : rpm < 65536 ? (rpm >> 2) & 0x3FFF : 0x3FFF;
    return 256 + part;
}

// The sign of the level does not matter: 0 gives 44, 3 and -3 give 32, and 10 or more gives 4, so
// the result is never 0.
int C64TuneParam(int level) {
    const int magnitude = std::abs(level);
    return magnitude <= 10 ? (11 - magnitude) * 4 : 4;
}

int C64Volume(float level) {
    const float clamped = std::clamp(level, 0.0f, 1.0f);
    return static_cast<int>(clamped * 1.5f * 256.0f);
}

// ---- Music ----

SidC64Music::~SidC64Music() {
    Clear();
}

bool SidC64Music::Open() {
    if (IsOpen())
        return true;
    device_ = OpenDevice(1024, &SidC64Music::AudioCallback, this, "C64Music");
    return device_ != 0;
}

void SidC64Music::Lock() {
    if (device_ != 0)
        SDL_LockAudioDevice(device_);
}

void SidC64Music::Unlock() {
    if (device_ != 0)
        SDL_UnlockAudioDevice(device_);
}

bool SidC64Music::Append(const std::string& name, const std::vector<std::uint8_t>& program) {
    // Loading may run the whole loop search, so it happens before the lock is taken; the callback
    // is held off just while the list grows.
    std::unique_ptr<C64Player> player = LoadPlayer(program, searches_.get(), &refusal_);
    if (!player)
        return false;
    Lock();
    songs_.push_back(Song{name, std::move(player)});
    Unlock();
    return true;
}

bool SidC64Music::AddSong(const std::string& name, const std::vector<std::uint8_t>& program) {
    // Set in advance for the case where the test below fails on victoryIndex_. If loading fails
    // instead, Append replaces it with the player's own reason, so it is meaningful only after a
    // false return.
    refusal_ = "a victory song came before it";
    if (victoryIndex_ >= 0 || !Append(name, program))
        return false;
    // Regular songs fill the indices from 0 to regularCount_ - 1. Refusing songs after the victory
    // song keeps that range unbroken.
    ++regularCount_;
    return true;
}

bool SidC64Music::AddWinSong(const std::string& name, const std::vector<std::uint8_t>& program) {
    refusal_ = "a victory song came before it";
    if (victoryIndex_ >= 0 || !Append(name, program))
        return false;
    victoryIndex_ = static_cast<int>(songs_.size()) - 1;
    return true;
}

void SidC64Music::SetVolume(float level) {
    volume_.store(C64Volume(level));
}

// The caller holds the lock, since this runs the init routine on the player the callback renders.
// A fade in progress is dropped, so the new tune starts at full gain.
void SidC64Music::StartCurrent() {
    if (current_ >= 0 && current_ < static_cast<int>(songs_.size()))
        songs_[static_cast<std::size_t>(current_)].player->InitTune(kC64MusicSubtune);
    fadePosition_ = -1;
}

void SidC64Music::Play() {
    if (!IsOpen() || songs_.empty())
        return;
    Lock();
    // The index changes under the lock: the callback reads it.
    const bool regular = current_ >= 0 && current_ < regularCount_;
    if (!regular && regularCount_ > 0)
        current_ = 0;
    StartCurrent();
    playing_ = true;
    paused_ = false;
    Unlock();
    Unpause(device_);
}

void SidC64Music::PlayWinSong() {
    if (!IsOpen() || victoryIndex_ < 0)
        return;
    Lock();
    current_ = victoryIndex_;
    StartCurrent();
    playing_ = true;
    paused_ = false;
    Unlock();
    Unpause(device_);
}

void SidC64Music::SelectSong(int index) {
    if (regularCount_ <= 0)
        return;
    Lock();
    // The second remainder handles negative indices, as C++ keeps the sign: with three songs, -1
    // becomes 2 and 4 becomes 1.
    current_ = ((index % regularCount_) + regularCount_) % regularCount_;
    StartCurrent();
    Unlock();
}

// The tune stays where it was, but Play starts it from the beginning. Pause differs in leaving
// playing_ set, which lets Resume go on from the same sample.
void SidC64Music::Stop() {
    if (!IsOpen())
        return;
    PauseDevice(device_);
    playing_ = false;
    paused_ = false;
}

void SidC64Music::Pause() {
    if (!IsOpen() || !playing_ || paused_)
        return;
    paused_ = true;
    PauseDevice(device_);
}

void SidC64Music::Resume() {
    if (!IsOpen() || !playing_ || !paused_)
        return;
    paused_ = false;
    Unpause(device_);
}

void SidC64Music::Clear() {
    // The device goes first: closing it ends the callbacks, which would otherwise read songs_
    // while it is emptied.
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    headless_ = false;
    playing_ = false;
    paused_ = false;
    songs_.clear();
    regularCount_ = 0;
    victoryIndex_ = -1;
    current_ = 0;
}

std::string SidC64Music::GetCurrentName() const {
    if (current_ < 0 || current_ >= static_cast<int>(songs_.size()))
        return "C64";
    return songs_[static_cast<std::size_t>(current_)].name;
}

void SidC64Music::AudioCallback(void* userdata, std::uint8_t* stream, int length) {
    static_cast<SidC64Music*>(userdata)->Render(stream, length);
}

void SidC64Music::Render(std::uint8_t* out, int n) {
    if (n <= 0)
        return;
    // A stereo frame of 16-bit samples is four bytes.
    const int frames = n / 4;
    if (songs_.empty() || current_ < 0 || current_ >= static_cast<int>(songs_.size())) {
        std::memset(out, 0, static_cast<std::size_t>(n));
        pcmdump::Append("c64_music", kC64OutputRate, 2, out, n);
        return;
    }
    // The buffer only grows, so after the first callback of a given size no more memory is
    // allocated.
    if (buffer_.size() < static_cast<std::size_t>(frames))
        buffer_.resize(static_cast<std::size_t>(frames));
    const bool ended = songs_[static_cast<std::size_t>(current_)].player->Render(buffer_.data(), frames);
    // A lone regular song does not fade but goes on looping, as there is no other to follow it.
    // The test on fadePosition_ keeps a tune that reaches its loop end again from restarting its
    // fade.
    if (ended && fadePosition_ < 0 && (regularCount_ > 1 || current_ == victoryIndex_))
        fadePosition_ = 0;
    const long volume = volume_.load();
    auto* samples = reinterpret_cast<std::int16_t*>(out);
    for (int i = 0; i < frames; ++i) {
        long gain = 256;
        if (fadePosition_ >= 0) {
            // The gain falls in a straight line from 256: halfway, at 66150, it is 128. Past the
            // fade length it stays 0 until StartCurrent resets the position.
            gain = fadePosition_ < kFadeLength
                       ? (static_cast<long>(kFadeLength - fadePosition_) * 256) / kFadeLength
                       : 0;
            // The position stops at kFinishedAfter, so finished_ is set once for a fade, however
            // long the silence then lasts.
            if (fadePosition_ < kFinishedAfter) {
                ++fadePosition_;
                if (fadePosition_ == kFinishedAfter)
                    finished_.store(true);
            }
        }
        const std::int16_t s = Clamp16(volume * (gain * buffer_[static_cast<std::size_t>(i)] / 256) / 256);
        samples[2 * i] = s;
        samples[2 * i + 1] = s;
    }
    // Clears the up to three bytes left over when n is not a multiple of four.
    if (n > frames * 4)
        std::memset(out + frames * 4, 0, static_cast<std::size_t>(n - frames * 4));
    pcmdump::Append("c64_music", kC64OutputRate, 2, out, n);
}

// ---- Effects ----

SidC64Sfx::~SidC64Sfx() {
    Close();
}

bool SidC64Sfx::Init(const std::vector<std::uint8_t>& program, bool withDevice) {
    if (IsOpen())
        return true;
    player_ = LoadPlayer(program, searches_.get());
    if (!player_)
        return false;
    // Follows the load, which records the outcome holding the shared flag.
    ShareSoundProgramFailure(*player_, program, searches_.get(), programName_);
    if (!withDevice) {
        headless_ = true;
        return true;
    }
    device_ = OpenDevice(512, &SidC64Sfx::AudioCallback, this, "C64Sfx");
    if (device_ == 0) {
        player_.reset();
        return false;
    }
    // Runs from here until Close, so an effect needs no unpausing; between effects the callback
    // goes on rendering the player.
    Unpause(device_);
    return true;
}

void SidC64Sfx::Close() {
    // Close the device before freeing the player, which the callback uses.
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    headless_ = false;
    player_.reset();
}

void SidC64Sfx::SetVolume(float factor) {
    volume_.store(C64Volume(factor));
}

void SidC64Sfx::Play(int subtune, double seconds) {
    if (!IsOpen())
        return;
    DeviceLock lock(device_);
    player_->InitTune(subtune);
    // Half a second becomes 22050 samples. -1 means no time limit, so the effect runs until Stop
    // or its own end; a duration too short for one sample becomes 0, which Render handles.
    samplesLeft_ = seconds > 0 ? static_cast<int>(seconds * kC64OutputRate) : -1;
}

void SidC64Sfx::Stop() {
    if (!IsOpen())
        return;
    DeviceLock lock(device_);
    player_->StopTune();
    samplesLeft_ = -1;
}

void SidC64Sfx::AudioCallback(void* userdata, std::uint8_t* stream, int length) {
    static_cast<SidC64Sfx*>(userdata)->Render(stream, length);
}

void SidC64Sfx::Render(std::uint8_t* out, int n) {
    if (n <= 0)
        return;
    // Silence first, which covers a missing player as well as bytes beyond the last whole frame.
    std::memset(out, 0, static_cast<std::size_t>(n));
    const int frames = n / 4;
    if (player_) {
        if (buffer_.size() < static_cast<std::size_t>(frames))
            buffer_.resize(static_cast<std::size_t>(frames));
        int done = 0;
        while (done < frames) {
            // A timed effect stops on its exact sample; one shorter than a sample stops at once.
            if (samplesLeft_ == 0) {
                player_->StopTune();
                samplesLeft_ = -1;
            }
            // Cuts the buffer where the effect ends. With 300 samples left and 512 frames, the
            // first pass renders 300, the stop routine runs, and the second renders 212. A count
            // of 0 was turned into -1 above, so a chunk is never empty and the loop moves on.
            const int chunk = samplesLeft_ >= 0 ? std::min(frames - done, samplesLeft_) : frames - done;
            player_->Render(buffer_.data() + done, chunk);
            done += chunk;
            if (samplesLeft_ >= 0) {
                samplesLeft_ -= chunk;
                if (samplesLeft_ == 0) {
                    player_->StopTune();
                    samplesLeft_ = -1;
                }
            }
        }
        WriteStereo(buffer_.data(), frames, volume_.load(), out);
    }
    pcmdump::Append("c64_sfx", kC64OutputRate, 2, out, n);
}

// ---- Engine ----

SidC64Engine::~SidC64Engine() {
    Close();
}

bool SidC64Engine::Init(const std::vector<std::uint8_t>& program, bool withDevice) {
    if (IsOpen())
        return true;
    player_ = LoadPlayer(program, searches_.get());
    if (!player_)
        return false;
    ShareSoundProgramFailure(*player_, program, searches_.get(), programName_);
    if (!withDevice) {
        headless_ = true;
        return true;
    }
    device_ = OpenDevice(512, &SidC64Engine::AudioCallback, this, "C64Engine");
    if (device_ == 0) {
        player_.reset();
        return false;
    }
    // Unlike the effects device, this one stays paused until Start, SetMoving or StartTuneSound
    // wakes it.
    return true;
}

void SidC64Engine::Close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    headless_ = false;
    player_.reset();
}

void SidC64Engine::SetVolume(float factor) {
    volume_.store(C64Volume(factor));
}

// The caller holds the lock. The table is indexed by SID register: seven for each voice, then four
// for filter and volume.
void SidC64Engine::SetupVoices() {
    static constexpr std::uint8_t kRegisters[25] = {
        240, 0,   0,   10, 65,  0, 199, // voice 1: 0x00F0, pulse 0x0A00, pulse + gate, sustain 12
        0,   28,  0,   0,  0,   0, 248, // voice 2: silent
        255, 255, 0,   0,  129, 0, 0,   // voice 3: noise + gate
        0,   224, 241, 0,               // cut-off 0x700, resonance 15 on voice 1, volume 0
    };
    // The stop routine runs first, so whatever it writes to the registers is replaced by the
    // table.
    player_->StopTune();
    for (int reg = 0; reg < 25; ++reg)
        player_->WriteSid(reg, kRegisters[reg]);
    // Written last: the table leaves the volume at 0, so it rises once voices and filter are in
    // place.
    player_->WriteSid(24, 0x17); // low-pass, volume 7
}

void SidC64Engine::Start() {
    if (!IsOpen())
        return;
    {
        DeviceLock lock(device_);
        SetupVoices();
    }
    Unpause(device_);
}

void SidC64Engine::SetRpm(int rpm) {
    if (!IsOpen())
        return;
    const int f = C64EngineFrequency(rpm);
    DeviceLock lock(device_);
    // Low byte, then high byte, of voice 1's frequency: 1006 is written as 238 and 3. One lock
    // spans both, so no buffer is rendered with half of the new value.
    player_->WriteSid(0, static_cast<std::uint8_t>(f % 256));
    player_->WriteSid(1, static_cast<std::uint8_t>(f / 256 % 256));
}

void SidC64Engine::SetMoving(bool fast) {
    if (!IsOpen())
        return;
    {
        DeviceLock lock(device_);
        // InitTune resets the chip, so the voices SetupVoices wrote are gone; Start has to run
        // again to bring them back.
        player_->InitTune(fast ? 12 : 16);
    }
    Unpause(device_);
}

void SidC64Engine::StartTuneSound(int level) {
    if (!IsOpen())
        return;
    {
        DeviceLock lock(device_);
        // The parameter is stored before the init routine runs, so the tune starts with this level
        // and not the previous one.
        player_->WriteMemory(static_cast<std::uint16_t>(player_->GetLoadAddress() + 18),
                             static_cast<std::uint8_t>(C64TuneParam(level)));
        player_->InitTune(11);
    }
    Unpause(device_);
}

void SidC64Engine::SetTuneParam(int level) {
    if (!IsOpen())
        return;
    DeviceLock lock(device_);
    // Changes the byte without restarting the tune; it has an effect when the program next reads
    // it.
    player_->WriteMemory(static_cast<std::uint16_t>(player_->GetLoadAddress() + 18),
                         static_cast<std::uint8_t>(C64TuneParam(level)));
}

void SidC64Engine::Stop() {
    if (!IsOpen())
        return;
    PauseDevice(device_);
    DeviceLock lock(device_);
    player_->StopTune();
    // Comes after the stop routine so that it has the last word on this register. The engine voice
    // was started by a direct write in SetupVoices, and clearing its gate bit lets it go.
    player_->WriteSid(4, 0x40); // first voice: pulse, gate off
}

void SidC64Engine::AudioCallback(void* userdata, std::uint8_t* stream, int length) {
    static_cast<SidC64Engine*>(userdata)->Render(stream, length);
}

void SidC64Engine::Render(std::uint8_t* out, int n) {
    if (n <= 0)
        return;
    std::memset(out, 0, static_cast<std::size_t>(n));
    const int frames = n / 4;
    if (player_) {
        if (buffer_.size() < static_cast<std::size_t>(frames))
            buffer_.resize(static_cast<std::size_t>(frames));
        // One call fills the whole buffer, as the engine sound has no sample countdown. Its report
        // of an ended tune is not used.
        player_->Render(buffer_.data(), frames);
        WriteStereo(buffer_.data(), frames, volume_.load(), out);
    }
    pcmdump::Append("c64_engine", kC64OutputRate, 2, out, n);
}
