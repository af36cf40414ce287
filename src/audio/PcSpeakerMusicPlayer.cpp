/*
 * Plays a list of notes as a square wave, with Render counting samples and calling Tick once per
 * player tick. Tick walks the song and leaves a frequency and a sounding flag, from which Render
 * makes the samples. With a device open, Render runs on SDL's audio thread, so the controls pass
 * their requests through atomics, and the song itself is replaced under the device lock.
 */
#include "audio/PcSpeakerMusicPlayer.h"

#include "audio/PcmDump.h"

namespace {

// About 72.8 ticks a second.
constexpr float kTickHz = 1193182.0f / 16384.0f;

} // namespace

PcSpeakerMusicPlayer::~PcSpeakerMusicPlayer() {
    Close();
}

bool PcSpeakerMusicPlayer::Open(int rate) {
    // Set before the device starts, since the callback computes its timing from it.
    rate_ = rate;
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = &PcSpeakerMusicPlayer::AudioCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // The last argument allows no changes, so SDL converts to the device's own format and the
    // requested rate stays valid for Render.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0)
        return false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void PcSpeakerMusicPlayer::StartWithoutDevice(int rate) {
    Close();
    rate_ = rate > 0 ? rate : 44100;
}

void PcSpeakerMusicPlayer::Close() {
    if (device_ == 0)
        return;
    SDL_PauseAudioDevice(device_, 1);
    // After this the callback no longer runs, which the destructor needs because SDL holds a
    // pointer to this object.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void PcSpeakerMusicPlayer::SetSong(const std::vector<VlNote>& song) {
    if (device_ != 0)
        SDL_LockAudioDevice(device_);
    // The lock keeps the callback from reading the notes while they are copied. The playing flag
    // is left as it is, so a song swapped in during play starts from its first note at the next
    // tick.
    song_ = song;
    noteIndex_ = 0;
    noteTicksLeft_ = 0;
    if (device_ != 0)
        SDL_UnlockAudioDevice(device_);
}

void PcSpeakerMusicPlayer::SetGain(std::uint16_t gain) {
    gain_.store(static_cast<std::int16_t>(gain), std::memory_order_relaxed);
}

void PcSpeakerMusicPlayer::Play() {
    // Only a request: Tick rewinds the song on the rendering side, so the note position is not
    // changed from two threads.
    restart_.store(true, std::memory_order_release);
}

void PcSpeakerMusicPlayer::Stop() {
    playing_.store(false, std::memory_order_relaxed);
    sounding_.store(false, std::memory_order_relaxed);
    frequency_.store(0, std::memory_order_relaxed);
    // A paused device is started again, so that it plays silence now and the next song can be
    // heard.
    Resume();
}

void PcSpeakerMusicPlayer::Pause() {
    if (paused_ || device_ == 0)
        return;
    SDL_PauseAudioDevice(device_, 1);
    paused_ = true;
}

void PcSpeakerMusicPlayer::Resume() {
    if (!paused_ || device_ == 0)
        return;
    SDL_PauseAudioDevice(device_, 0);
    paused_ = false;
}

bool PcSpeakerMusicPlayer::TakeSongEnded() {
    // Reads and clears in one step, so one end of the song is reported once.
    return songEnded_.exchange(false, std::memory_order_acq_rel);
}

float PcSpeakerMusicPlayer::DivisorToHz(std::uint16_t divisor) {
    return divisor == 0 ? 0.0f : 1193182.0f / static_cast<float>(divisor);
}

void PcSpeakerMusicPlayer::Tick() {
    if (restart_.exchange(false, std::memory_order_acq_rel)) {
        noteIndex_ = 0;
        noteTicksLeft_ = 0;
        playing_.store(true, std::memory_order_relaxed);
    }
    if (!playing_.load(std::memory_order_relaxed) || song_.empty()) {
        sounding_.store(false, std::memory_order_relaxed);
        frequency_.store(0, std::memory_order_relaxed);
        return;
    }
    if (noteTicksLeft_ > 0) {
        --noteTicksLeft_;
        return;
    }
    // The song repeats from its first note without a gap, and the end is reported on the tick
    // where the repeat begins.
    if (noteIndex_ >= static_cast<int>(song_.size())) {
        noteIndex_ = 0;
        songEnded_.store(true, std::memory_order_release);
    }
    const VlNote note = song_[static_cast<std::size_t>(noteIndex_++)];
    // This tick is the note's first, hence one less: duration 3 leaves 2, and the fourth tick
    // starts the next note. A zero duration still takes one tick.
    noteTicksLeft_ = note.duration > 0 ? note.duration - 1 : 0;
    if (note.divisor == 0) {
        sounding_.store(false, std::memory_order_relaxed);
        frequency_.store(0, std::memory_order_relaxed);
    } else {
        frequency_.store(DivisorToHz(note.divisor), std::memory_order_relaxed);
        sounding_.store(true, std::memory_order_relaxed);
    }
}

void SDLCALL PcSpeakerMusicPlayer::AudioCallback(void* self, Uint8* buffer, int n) {
    static_cast<PcSpeakerMusicPlayer*>(self)->Render(buffer, n);
}

void PcSpeakerMusicPlayer::Render(std::uint8_t* buffer, int n) {
    if (n <= 0)
        return;
    const float rate = static_cast<float>(rate_);
    const float samplesPerTick = rate / kTickHz;
    auto* out = reinterpret_cast<std::int16_t*>(buffer);
    const int samples = n / 2;
    for (int i = 0; i < samples; ++i) {
        tickAccumulator_ += 1.0f;
        if (tickAccumulator_ >= samplesPerTick) {
            // Keeping the remainder holds the tempo: at 44100 Hz a tick is about 605.5 samples, so
            // ticks last 605 or 606.
            tickAccumulator_ -= samplesPerTick;
            Tick();
        }
        const float hz = frequency_.load(std::memory_order_relaxed);
        std::int16_t sample = 0;
        if (sounding_.load(std::memory_order_relaxed) && hz > 0) {
            // The phase carries on from note to note, so a change of pitch does not restart the
            // wave.
            phase_ += hz / rate;
            if (phase_ >= 1.0f)
                phase_ -= 1.0f;
            const std::int16_t gain = gain_.load(std::memory_order_relaxed);
            sample = phase_ < 0.5f ? gain : static_cast<std::int16_t>(-gain);
        }
        out[i] = sample;
    }
    pcmdump::Append("pc_speaker", rate_, 1, buffer, n);
}
