/*
 * Plays tracker-style music and single notes by mixing signed 8-bit samples into mono 16-bit
 * sound. Load replaces the song, instrument, envelope and wave tables; Start, PlaySequence and
 * PlayNote set up channel state; Render then advances ticks and mixes the sounding channels,
 * called by SDL's audio thread or directly when there is no device. Tables and channels are shared
 * with that thread and changed under the device lock, while the playing, paused, loaded and volume
 * values are atomics. Open or StartWithoutDevice belongs before Load, because closing a device or
 * starting without one marks the music as not loaded.
 */
#include "audio/AmigaMusicPlayer.h"

#include "audio/PcmDump.h"
#include "game/PartTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kTickClock = 709379.0;
// The tick rate that keeps envelopes of lone notes stepping while no song plays.
constexpr int kNoteOnlyTempo = 43000;

} // namespace

// The engine is held by pointer and not owned, so one passed in must outlive the player.
AmigaMusicPlayer::AmigaMusicPlayer(std::mt19937* random)
    : random_(random ? random : &GetSoundRandomEngine()) {}

AmigaMusicPlayer::~AmigaMusicPlayer() {
    Close();
}

// Holding the device lock keeps SDL from running the callback. Without a device there is no
// callback to hold off, and the call does nothing.
void AmigaMusicPlayer::Lock() {
    if (device_ != 0)
        SDL_LockAudioDevice(device_);
}

void AmigaMusicPlayer::Unlock() {
    if (device_ != 0)
        SDL_UnlockAudioDevice(device_);
}

bool AmigaMusicPlayer::Open(int rate) {
    if (device_ != 0)
        Close();
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 1;
    wanted.samples = 1024;
    wanted.callback = &AmigaMusicPlayer::AudioCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // The final 0 allows no change of format: SDL converts if the hardware differs, so Render can
    // count on mono 16-bit samples.
    const SDL_AudioDeviceID opened = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (opened == 0) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AmigaMusic: failed to open audio device: %s",
                    SDL_GetError());
        return false;
    }
    // Set while the device is still paused, as SDL opens it, so the callback cannot run with an
    // old rate. A rate of 0 would make the tick length 0 and the tick loop in Render endless.
    outputRate_ = std::max(obtained.freq, 1);
    device_ = opened;
    // The device runs for good: silence while nothing plays, so notes start without delay.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AmigaMusicPlayer::StartWithoutDevice(int rate) {
    Close();
    outputRate_ = std::max(rate, 1);
}

bool AmigaMusicPlayer::Load(const std::uint8_t* note, std::size_t noteSize, const std::uint8_t* wave1,
                            std::size_t wave1Size, const std::uint8_t* wave0, std::size_t wave0Size,
                            const std::uint8_t* ins, std::size_t insSize, const std::uint8_t* env,
                            std::size_t envSize, bool vl2) {
    const auto span = [](const std::uint8_t* bytes, std::size_t size) {
        return bytes ? std::span<const std::uint8_t>(bytes, size) : std::span<const std::uint8_t>();
    };
    // The order has to match kMusicFiles, since refuse pairs the two by index. Below, 0 is the
    // notes, 3 the instruments and 4 the envelopes.
    const std::array<std::span<const std::uint8_t>, 5> files = {span(note, noteSize), span(wave1, wave1Size),
                                                                span(wave0, wave0Size), span(ins, insSize),
                                                                span(env, envSize)};
    // The start tells the player's files through Refusal, which says why the first file it
    // would refuse is refused: the same reason here.
    const auto refuse = [&] {
        for (std::size_t i = 0; i < files.size(); ++i)
            if (const std::string why = Refusal(kMusicFiles[i], files[i], vl2); !why.empty()) {
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AmigaMusic: %s: %s", FileName(kMusicFiles[i]),
                            why.c_str());
                break;
            }
        return false;
    };
    if (std::any_of(files.begin(), files.end(), [](std::span<const std::uint8_t> f) { return f.empty(); }))
        return refuse();
    std::vector<Song> songs;
    std::vector<InstrumentDef> instruments;
    std::vector<EnvelopeDef> envelopes;
    // Parsing goes into locals, so a refused load leaves the music already held in place and
    // playing.
    if (!ParseNotes(files[0], songs) || !ParseInstruments(files[3], vl2, instruments) ||
        !ParseEnvelopes(files[4], envelopes))
        return refuse();
    // The start's check asked the same of these songs: SongInstruments gives its answer again.
    if (Silent(instruments, SongInstruments(files[0], songs), wave0Size, wave1Size)) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AmigaMusic: no instrument its songs play sounds");
        return false;
    }
    // The bytes are copied, so the caller may free its buffers after the call. Copying before the
    // lock keeps the audio thread from waiting on it.
    std::vector<std::uint8_t> notes(note, note + noteSize);
    std::vector<std::int8_t> bank0(reinterpret_cast<const std::int8_t*>(wave0),
                                   reinterpret_cast<const std::int8_t*>(wave0) + wave0Size);
    std::vector<std::int8_t> bank1(reinterpret_cast<const std::int8_t*>(wave1),
                                   reinterpret_cast<const std::int8_t*>(wave1) + wave1Size);
    Lock();
    // Swaps are quick, and the callback sees either the whole old set or the whole new one.
    notes_.swap(notes);
    songs_.swap(songs);
    instruments_.swap(instruments);
    envelopes_.swap(envelopes);
    wave0_.swap(bank0);
    wave1_.swap(bank1);
    playing_.store(false, std::memory_order_relaxed);
    // Has to follow the swaps: it picks from the new songs and overwrites channel states whose
    // sample offsets refer to the old wave banks.
    const bool ok = ResetSong();
    loaded_.store(ok, std::memory_order_relaxed);
    Unlock();
    // The old tables are freed here, outside the lock.
    return ok;
}

// Overwrites the whole channel, so values meant to last must be set afterwards. currentSong_ must
// already be chosen, as the start position comes from it.
void AmigaMusicPlayer::FreshChannel(int channel) {
    ChannelState& c = channels_[static_cast<std::size_t>(channel)];
    c = ChannelState{};
    c.envelope.volume = 64;
    c.envelope.factor = 15;
    if (currentSong_ >= 0 && static_cast<std::size_t>(currentSong_) < songs_.size())
        c.position = songs_[static_cast<std::size_t>(currentSong_)][static_cast<std::size_t>(channel)];
}

// Draws one of the first three songs at random: with five songs the range is 0-2. The empty check
// also keeps that range from becoming 0 to -1. Callers hold the lock.
bool AmigaMusicPlayer::ResetSong() {
    if (songs_.empty())
        return false;
    songCount_ = static_cast<int>(std::min<std::size_t>(3, songs_.size()));
    currentSong_ = std::uniform_int_distribution<int>(0, songCount_ - 1)(*random_);
    transpose_ = 84;
    speed_ = 2;
    tempo_ = 35000;
    noteFactor_ = 9;
    // Counting from 0 makes the first tick a row. At speed 2, rows then fall on ticks 0, 2, 4 and
    // so on.
    tickCounter_ = 0;
    tickAccumulator_ = 0;
    for (int ch = 0; ch < kChannels; ++ch)
        FreshChannel(ch);
    return true;
}

void AmigaMusicPlayer::Start() {
    if (!loaded_.load(std::memory_order_relaxed))
        return;
    Lock();
    ResetSong();
    playing_.store(true, std::memory_order_relaxed);
    Unlock();
}

void AmigaMusicPlayer::PlaySequence(int song, int tempo, const std::array<int, 4>& instruments,
                                    const std::array<int, 4>& volumes) {
    if (!loaded_.load(std::memory_order_relaxed))
        return;
    Lock();
    // A song number out of range leaves the randomly drawn song and the default tempo in force.
    ResetSong();
    // Any song may be named, also one past the rotation (the victory piece).
    if (song >= 0 && static_cast<std::size_t>(song) < songs_.size()) {
        currentSong_ = song;
        tempo_ = std::clamp(tempo, 1000, 65535);
        for (int ch = 0; ch < kChannels; ++ch) {
            // ResetSong placed the channels at the start of the drawn song, so they are placed
            // again for the named one, before volume and instrument are set.
            FreshChannel(ch);
            ChannelState& c = channels_[static_cast<std::size_t>(ch)];
            const int volume = volumes[static_cast<std::size_t>(ch)];
            const int instrument = instruments[static_cast<std::size_t>(ch)];
            // A negative volume means full volume, 64, and a negative instrument means instrument
            // 0.
            c.volume = volume < 0 ? 64 : std::min(volume, 64);
            c.instrument = instrument < 0 ? 0 : instrument;
        }
    }
    playing_.store(true, std::memory_order_relaxed);
    Unlock();
}

// Works with or without a song, on the same channel state the song uses. With no song playing,
// Render processes no rows but still steps envelopes, at kNoteOnlyTempo.
void AmigaMusicPlayer::PlayNote(int channel, int instrument, int period, int volume) {
    if (!loaded_.load(std::memory_order_relaxed) || channel < 0 || channel >= kChannels)
        return;
    Lock();
    ChannelState& c = channels_[static_cast<std::size_t>(channel)];
    c.instrument = instrument;
    c.volume = std::clamp(volume, 0, 64);
    StartNote(channel, period, 15);
    Unlock();
}

void AmigaMusicPlayer::Stop() {
    Lock();
    playing_.store(false, std::memory_order_relaxed);
    // Clearing the pause lets a later Start be heard; Start itself leaves the flag alone. The
    // tables stay loaded.
    paused_.store(false, std::memory_order_relaxed);
    for (ChannelState& c : channels_)
        c.sounding = false;
    Unlock();
}

// Render gives silence while this is set and moves neither ticks nor sample positions, so Resume
// continues at the same point.
void AmigaMusicPlayer::Pause() {
    paused_.store(true, std::memory_order_relaxed);
}

void AmigaMusicPlayer::Resume() {
    paused_.store(false, std::memory_order_relaxed);
}

bool AmigaMusicPlayer::IsPaused() const {
    return paused_.load(std::memory_order_relaxed);
}

void AmigaMusicPlayer::SetVolume(float level) {
    volume_.store(std::clamp(level, 0.0f, 1.0f), std::memory_order_relaxed);
}

// Can be called repeatedly. Once SDL has closed the device its callback no longer runs, so the
// destructor can let the members go.
void AmigaMusicPlayer::Close() {
    playing_.store(false, std::memory_order_relaxed);
    loaded_.store(false, std::memory_order_relaxed);
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, 1);
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

double AmigaMusicPlayer::SamplesPerTick() const {
    const int tempo = playing_.load(std::memory_order_relaxed) ? tempo_ : kNoteOnlyTempo;
    // A larger tempo value means slower ticks: 35000 gives about 20.3 a second, or some 2176
    // samples each at 44100 Hz. The floor of one tick a second bounds the tick length.
    const double ticksPerSecond = std::max(kTickClock / std::max(tempo, 1), 1.0);
    return outputRate_ / ticksPerSecond;
}

void AmigaMusicPlayer::Render(std::int16_t* out, int count) {
    if (count <= 0)
        return;
    // Lone notes must be heard while no song plays, so silence needs both no song and no sounding
    // channel.
    const bool anySounding =
        std::any_of(channels_.begin(), channels_.end(), [](const ChannelState& c) { return c.sounding; });
    if (!loaded_.load(std::memory_order_relaxed) || paused_.load(std::memory_order_relaxed) ||
        (!playing_.load(std::memory_order_relaxed) && !anySounding)) {
        std::memset(out, 0, static_cast<std::size_t>(count) * sizeof(std::int16_t));
        return;
    }
    const float master = volume_.load(std::memory_order_relaxed);
    // The tempo only changes on a tick, so the tick length is worked out again only then.
    double perTick = SamplesPerTick();
    // Samples are mixed in runs between ticks, a channel at a time: the same sums in the same
    // order as sample by sample, without going over every channel's state each sample.
    constexpr int kRun = 256;
    std::array<float, kRun> mix;
    int s = 0;
    while (s < count) {
        // The remainder is carried over, so fractional tick lengths do not drift. With a length of
        // 2.5, ticks come before samples 3, 5, 8 and 10.
        tickAccumulator_ += 1.0;
        while (tickAccumulator_ >= perTick) {
            tickAccumulator_ -= perTick;
            if (playing_.load(std::memory_order_relaxed) &&
                tickCounter_ % static_cast<std::uint64_t>(std::max(speed_, 1)) == 0)
                ProcessRow();
            // Envelopes step on every tick, rows only on every speed_-th one.
            StepEnvelopes();
            ++tickCounter_;
            perTick = SamplesPerTick();
        }
        // The first sample was counted at the top of the loop. The run grows until the next sample
        // would bring a tick, so rows and envelope steps take effect on their exact sample.
        int run = 1;
        while (run < kRun && s + run < count && tickAccumulator_ + 1.0 < perTick) {
            tickAccumulator_ += 1.0;
            ++run;
        }
        std::fill_n(mix.begin(), run, 0.0f);
        for (ChannelState& c : channels_)
            if (c.sounding && c.sampleLength > 0)
                MixChannel(c, mix.data(), run);
        for (int j = 0; j < run; ++j)
            out[s + j] = static_cast<std::int16_t>(
                std::clamp(mix[static_cast<std::size_t>(j)] * master, -1.0f, 1.0f) * 32767.0f);
        s += run;
    }
}

// Adds one channel to the run without interpolating between samples. The stretch from sampleStart
// over sampleLength must lie inside the bank, as positions are checked against the length alone. A
// sample that ends early leaves the rest of the run untouched.
void AmigaMusicPlayer::MixChannel(ChannelState& c, float* mix, int run) const {
    const std::int8_t* data = (c.bank == 0 ? wave0_ : wave1_).data() + c.sampleStart;
    const long long length = c.sampleLength;
    const double lengthF = static_cast<double>(length);
    const float gain = static_cast<float>(c.envelope.level) / 64.0f;
    const double step = c.step;
    double position = c.playPosition;
    for (int j = 0; j < run; ++j) {
        const auto i = static_cast<long long>(position);
        if (i < 0 || i >= length) {
            c.sounding = false;
            break;
        }
        mix[j] += (static_cast<float>(data[i]) / 128.0f) * gain;
        position += step;
        if (position >= lengthF) {
            if (!c.loop) {
                c.sounding = false;
                break;
            }
            // Keeps the fraction, and copes with steps longer than the loop: with length 32,
            // position 32.35 becomes 0.35.
            position = std::fmod(position, lengthF);
        }
    }
    c.playPosition = position;
}

void AmigaMusicPlayer::Render(std::uint8_t* buffer, int n) {
    if (n <= 0)
        return;
    Render(reinterpret_cast<std::int16_t*>(buffer), n / 2);
    // An odd last byte holds no whole sample and would otherwise keep whatever the buffer held.
    if (n % 2 != 0)
        buffer[n - 1] = 0;
    pcmdump::Append("amiga_music", outputRate_, 1, buffer, n);
}

// SDL holds the device lock during the callback, which is why Render takes no lock itself.
void SDLCALL AmigaMusicPlayer::AudioCallback(void* self, Uint8* buffer, int n) {
    static_cast<AmigaMusicPlayer*>(self)->Render(buffer, n);
}
