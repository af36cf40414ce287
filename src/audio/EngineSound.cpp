/*
 * Plays one looping 8-bit sample through two resampling heads, whose pitch and loudness come from
 * an rpm or from clock periods. The pitch and volume setters only store atomics, and Render, run
 * on SDL's audio thread, loads them once per buffer, so a change is heard from the next buffer on.
 * The sample, heads and filters are plain members, so with a device open Start and SetSample touch
 * them only under the device lock. Initialize must open a device before Start has any effect;
 * StartWithoutDevice replaces both when Render is called by hand.
 */
#include "audio/EngineSound.h"

#include "audio/PcmDump.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kAmigaClock = 3579545.0f;
constexpr float kSampleRate = 16000.0f;

// A result of 1.0 plays the sample at 16000 Hz; period 320 gives about 0.699. The period must not
// be 0, which callers ensure beforehand.
float PeriodMultiplier(int period) {
    return kAmigaClock / static_cast<float>(period) / kSampleRate;
}

} // namespace

// The period drops by 60 above 5499, so the pitch jumps up there: 5499 gives 640 - 171 = 469, 5500
// gives 580 - 171 = 409. The clamp keeps the lowest period at 580 - 579 = 1, so it can be divided
// by.
std::int16_t EngineRpmToPeriod(int rpm) {
    const int r = std::clamp(rpm, 0, kHighestEngineRpm);
    return static_cast<std::int16_t>((r > 5499 ? 580 : 640) - r / 32);
}

// Tries the lower band first and switches to the upper one if the result lies beyond it: period
// 380 gives 8320, so the answer is 32 * 200 = 6400. The division in the forward direction loses up
// to 31 rpm, so 5500 comes back as 5472. Periods above 640 give 0.
int EnginePeriodToRpm(int period) {
    if (period <= 0)
        return 0;
    const int r = 32 * (640 - period);
    if (r > 5499)
        return 32 * (580 - period);
    return std::max(r, 0);
}

// Never below 6, even at rpm 0. High rpms exceed 28, so SetRpm caps the resulting fraction at 1.
int EngineRpmVolume(int rpm) {
    const int r = std::max(rpm, 0);
    return (r + (r > 5499 ? 19 : 14)) / 256 + 6;
}

float EngineRpmToMultiplier(int rpm) {
    return 3579545.0f / static_cast<float>(EngineRpmToPeriod(rpm)) / 16000.0f;
}

int EngineLoopVolume(int level) {
    return level == 0 ? 16 : 25;
}

// Equals the second value at level 0 and falls one unit further per level above it: level 3 gives
// 631 here and 634 there, so the two heads drift apart in pitch.
int EnginePitchValue1(int level) {
    return level >= 1 ? 670 - 13 * level : 670 - 10 * level;
}

int EnginePitchValue2(int level) {
    return level >= 1 ? 670 - 12 * level : 670 - 11 * level;
}

// The fast cases ignore basePeriod. A larger period means a lower pitch.
std::pair<int, int> EngineSound::DrivePeriod(int basePeriod, bool driveIn, bool fast) {
    if (driveIn)
        return fast ? std::pair{800, 18} : std::pair{basePeriod + 6, 19};
    return fast ? std::pair{595, 26} : std::pair{basePeriod - 3, 24};
}

// The device holds a pointer to this object, so it must be closed before the members go away.
EngineSound::~EngineSound() {
    Close();
}

bool EngineSound::Initialize(const std::vector<std::int8_t>& bytes) {
    if (bytes.empty()) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "EngineSound::Initialize - Empty sample data provided");
        return false;
    }
    sample = bytes;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "EngineSound::Initialize - Loaded %zu bytes of engine sound",
                sample.size());
    SDL_AudioSpec wanted{};
    wanted.freq = 22050;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 2048;
    wanted.callback = &EngineSound::AudioCallback;
    wanted.userdata = this;
    // With no allowed changes SDL converts to the hardware format itself, so Render can rely on
    // 16-bit samples. The device opens paused.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to open audio device: %s", SDL_GetError());
        return false;
    }
    multiplierA.store(0.699f, std::memory_order_relaxed);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Engine sound initialized: %zu bytes, device freq=%d, initial mult=%.3f", sample.size(),
                obtained.freq, static_cast<double>(multiplierA.load(std::memory_order_relaxed)));
    return true;
}

void EngineSound::StartWithoutDevice(const std::vector<std::int8_t>& bytes, int rate, int channels) {
    sample = bytes;
    obtained = SDL_AudioSpec{};
    obtained.freq = rate;
    obtained.channels = static_cast<Uint8>(channels);
    ResetHeads();
    running.store(true, std::memory_order_relaxed);
}

void EngineSound::ResetHeads() {
    positionA = 0;
    // The second head starts a quarter of the loop ahead, so at equal pitch the two don't simply
    // double each other.
    positionB = static_cast<float>(sample.size()) / 4.0f;
    filterA = 0;
    filterB = 0;
}

void EngineSound::Start() {
    if (running.load(std::memory_order_relaxed) || device == 0)
        return;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "EngineSound::Start - freqMult=%.3f",
                static_cast<double>(multiplierA.load(std::memory_order_relaxed)));
    // The device is normally paused while the loop is off, but the game pause resumes every
    // device it paused, a stopped loop's included; the device lock keeps the callback off the
    // heads while they are reset.
    SDL_LockAudioDevice(device);
    ResetHeads();
    running.store(true, std::memory_order_relaxed);
    SDL_UnlockAudioDevice(device);
    SDL_PauseAudioDevice(device, 0);
}

void EngineSound::Stop() {
    if (!running.load(std::memory_order_relaxed))
        return;
    // Cleared before pausing, so a callback that still runs, or a device resumed from elsewhere,
    // gets silence.
    running.store(false, std::memory_order_relaxed);
    if (device != 0)
        SDL_PauseAudioDevice(device, 1);
}

void EngineSound::Close() {
    Stop();
    if (device != 0) {
        // SDL waits for a running callback to finish here; zeroing the handle afterwards makes a
        // second Close harmless.
        SDL_CloseAudioDevice(device);
        device = 0;
    }
}

void EngineSound::SetRpm(int value) {
    rpm = static_cast<std::int16_t>(value);
    const float m = EngineRpmToMultiplier(value);
    multiplierA.store(m, std::memory_order_relaxed);
    multiplierB.store(m, std::memory_order_relaxed);
    periodVolume.store(std::min(1.0f, static_cast<float>(EngineRpmVolume(value)) / 28.0f),
                       std::memory_order_relaxed);
}

void EngineSound::SetPeriod(int period, int vol) {
    if (period <= 0)
        return;
    // A volume below 1 means full level, not silence; 18 gives 18/28, about 0.64.
    periodVolume.store(vol < 1 ? 1.0f : std::min(1.0f, static_cast<float>(vol) / 28.0f),
                       std::memory_order_relaxed);
    const float m = PeriodMultiplier(period);
    multiplierA.store(m, std::memory_order_relaxed);
    multiplierB.store(m, std::memory_order_relaxed);
}

void EngineSound::SetPeriodPair(int periodA, int periodB) {
    // Both are checked before either is stored, so a bad pair leaves the old pitch intact.
    if (periodA <= 0 || periodB <= 0)
        return;
    multiplierA.store(PeriodMultiplier(periodA), std::memory_order_relaxed);
    multiplierB.store(PeriodMultiplier(periodB), std::memory_order_relaxed);
    periodVolume.store(1.0f, std::memory_order_relaxed);
}

void EngineSound::SetVolume(float v) {
    volume.store(std::clamp(v, 0.0f, 1.0f), std::memory_order_relaxed);
}

void EngineSound::SetSample(const std::vector<std::int8_t>& bytes) {
    if (bytes.empty() || bytes == sample)
        return;
    // Replacing the vector can free the memory Render is reading, hence the lock. The heads go
    // back to 0 because their old positions may lie past the end of a shorter sample.
    if (device != 0)
        SDL_LockAudioDevice(device);
    sample = bytes;
    positionA = 0;
    positionB = 0;
    if (device != 0)
        SDL_UnlockAudioDevice(device);
}

void SDLCALL EngineSound::AudioCallback(void* self, Uint8* buffer, int n) {
    static_cast<EngineSound*>(self)->Render(buffer, n);
}

void EngineSound::Render(std::uint8_t* buffer, int n) {
    if (n <= 0)
        return;
    const int channels = obtained.channels == 0 ? 1 : obtained.channels;
    if (!running.load(std::memory_order_relaxed) || sample.empty() || obtained.freq <= 0) {
        std::memset(buffer, 0, static_cast<std::size_t>(n));
    } else {
        const int frames = n / (2 * channels);
        const float rate = static_cast<float>(obtained.freq);
        const float stepA = (16000.0f / rate) * multiplierA.load(std::memory_order_relaxed);
        const float stepB = (16000.0f / rate) * multiplierB.load(std::memory_order_relaxed);
        // Smoothing factor of a one-pole low-pass, derived from the output rate; at 22050 Hz it is
        // about 0.285, so each frame moves the filter some 71% towards its input.
        const float k = std::exp(-27646.016f / rate);
        // Both volumes are at most 1, so the gain is at most 256 and an 8-bit value of -128 lands
        // exactly on -32768, within 16 bits.
        const float gain =
            periodVolume.load(std::memory_order_relaxed) * volume.load(std::memory_order_relaxed) * 256.0f;
        const std::size_t length = sample.size();
        const float lengthF = static_cast<float>(length);
        const std::int8_t* s = sample.data();
        auto interpolate = [&](float pos) {
            std::size_t i = static_cast<std::size_t>(pos);
            if (i >= length)
                i = length - 1;
            // The last sample blends into the first, which keeps the loop seam continuous.
            const std::size_t j = i + 1 == length ? 0 : i + 1;
            const float a = static_cast<float>(s[i]);
            return a + (static_cast<float>(s[j]) - a) * (pos - static_cast<float>(i));
        };
        std::int16_t* out = reinterpret_cast<std::int16_t*>(buffer);
        for (int f = 0; f < frames; ++f) {
            filterA += (interpolate(positionA) - filterA) * (1.0f - k);
            filterB += (interpolate(positionB) - filterB) * (1.0f - k);
            const auto outA = static_cast<std::int16_t>(filterA * gain);
            const auto outB = static_cast<std::int16_t>(filterB * gain);
            std::int16_t* frame = out + static_cast<std::ptrdiff_t>(f) * channels;
            if (channels == 1) {
                frame[0] = static_cast<std::int16_t>((outA + outB) / 2);
            } else {
                frame[0] = outA;
                frame[1] = outB;
                for (int c = 2; c < channels; ++c)
                    frame[c] = outA;
            }
            positionA += stepA;
            positionB += stepB;
            // A remainder rather than one subtraction, since at very small periods a step can be
            // longer than a short sample.
            if (positionA >= lengthF)
                positionA = std::fmod(positionA, lengthF);
            if (positionB >= lengthF)
                positionB = std::fmod(positionB, lengthF);
        }
        // A byte count that isn't a whole number of frames leaves a tail: 10 bytes in stereo hold
        // 2 frames, and the last 2 bytes are zeroed.
        const std::size_t used = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels) * 2;
        if (used < static_cast<std::size_t>(n))
            std::memset(buffer + used, 0, static_cast<std::size_t>(n) - used);
    }
    pcmdump::Append("engine", obtained.freq, channels, buffer, n);
}
