/*
 * Plays the engine growl by sending a few register writes from the main thread to the audio
 * callback. A speed of rotation or a speed offset becomes a pitch and a level, Send turns these
 * into register values and queues the changed ones, and Render empties the queue into the chip
 * before it renders. The queue is a lock-free ring with one writer and one reader: the main thread
 * moves `head`, the callback moves `tail`. The instrument is queued on opening, ahead of the first
 * note.
 */
#include "audio/AdlibPlayers.h"
#include "audio/PcmDump.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Channel 3's growl: a half-sine modulator at three times the pitch with feedback 3 into a
// quarter-sine carrier that holds while keyed.
constexpr std::uint8_t kInstrument[][2] = {
    {0x01, 0x20}, {0x28, 0x03}, {0x48, 0x0B}, {0x68, 0xF0}, {0x88, 0xF0}, {0xE8, 0x01},
    {0x2B, 0x31}, {0x4B, 0x1F}, {0x6B, 0x60}, {0x8B, 0x06}, {0xEB, 0x03}, {0xC3, 0x06},
};

} // namespace

int ClampEngineRpm(int rpm) {
    return std::clamp(rpm, 1500, 7000);
}

// Linear from 23 Hz at 1500 to 41 Hz at 7000; 4250 gives 32 Hz.
double AdlibEngineRpmToHz(int rpm) {
    return 23.0 + 18.0 * (ClampEngineRpm(rpm) - 1500) / 5500.0;
}

// Rises from 80 at 1500 to 127 at 7000 in whole steps: 4250 gives 129250 / 5500 = 23, so 103.
int AdlibEngineLevel(int rpm, bool mufflerRemoved) {
    if (mufflerRemoved)
        return 127;
    return (ClampEngineRpm(rpm) * 47 - 70500) / 5500 + 80;
}

// Offset 0 gives 1500 rpm and 23 Hz, offset 3000 gives 2000 rpm. Results outside the rpm range are
// clamped, so the pitch is never below 23 Hz.
double AdlibEngineSpeedToHz(int offset) {
    return AdlibEngineRpmToHz(((offset >> 1) + 4500) / 3);
}

// Attenuation runs against level: 127 gives 0, 80 gives 23 and 0 gives 63, the most the six-bit
// field holds.
int AdlibLevelToAttenuation(int level) {
    if (level < 0)
        return 63;
    if (level >= 128)
        return 0;
    return (8001 - 63 * level) / 127;
}

// Takes the lowest block in which the number fits ten bits, as that has the finest pitch steps. 41
// Hz gives 865 in block 0; 100 Hz is too large for blocks 0 and 1 and gives 527 in block 2.
vl2mus::Frequency HzToFnumBlock(double hz) {
    for (int block = 0; block < 8; ++block) {
        const double f = hz * (1048576.0 / (std::ldexp(1.0, block) * 49716.0));
        if (f <= 1023)
            return {static_cast<int>(std::trunc(std::max(f, 0.0) + 0.5)), block};
    }
    return {1023, 7};
}

int AdlibEngineVolumeToGain(float volume) {
    if (!(volume >= 0.0f))
        return 0;
    if (volume > 1.0f)
        return 1536;
    return static_cast<int>(volume * 6.0f * 256.0f);
}

AdlibEnginePlayer::~AdlibEnginePlayer() {
    Close();
}

bool AdlibEnginePlayer::Init() {
    if (IsOpen())
        return true;
    chip = std::make_unique<Ymf262State>();
    Ymf262Reset(*chip);
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(vl2mus::kChipRate);
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 512;
    wanted.callback = &AdlibEnginePlayer::AudioCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // With no changes allowed, SDL converts for the hardware itself, so Render can count on 16-bit
    // stereo, four bytes a frame. The device opens paused and waits for Start.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "AdlibEngine: SDL_OpenAudioDevice failed: %s",
                     SDL_GetError());
        chip.reset();
        return false;
    }
    PushInstrument();
    return true;
}

void AdlibEnginePlayer::InitWithoutDevice() {
    if (IsOpen())
        return;
    chip = std::make_unique<Ymf262State>();
    Ymf262Reset(*chip);
    withoutDevice = true;
    PushInstrument();
}

void AdlibEnginePlayer::PushInstrument() {
    for (const auto& write : kInstrument)
        Push(write[0], write[1]);
}

void AdlibEnginePlayer::Close() {
    // Closing the device ends the callback, so it has to come before the chip is freed.
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
    }
    withoutDevice = false;
    chip.reset();
    running = false;
}

void AdlibEnginePlayer::SetVolume(float factor) {
    gain.store(AdlibEngineVolumeToGain(factor));
}

bool AdlibEnginePlayer::Push(std::uint8_t reg, std::uint8_t value) {
    const int t = tail.load(std::memory_order_acquire);
    const int h = head.load(std::memory_order_relaxed);
    const int next = (h + 1) % kRingSize;
    // One slot stays empty to tell a full ring from an empty one, so 63 writes fit.
    if (next == t)
        return false;
    ring[h] = {reg, value};
    // The release makes the entry visible to the callback before the new head is.
    head.store(next, std::memory_order_release);
    return true;
}

std::vector<std::pair<int, int>> AdlibEnginePlayer::GetQueuedForTesting() const {
    std::vector<std::pair<int, int>> queued;
    const int h = head.load(std::memory_order_acquire);
    for (int t = tail.load(std::memory_order_acquire); t != h; t = (t + 1) % kRingSize)
        queued.emplace_back(ring[t].reg, ring[t].value);
    return queued;
}

void AdlibEnginePlayer::Send(double hz, int level) {
    const vl2mus::Frequency freq = HzToFnumBlock(hz);
    const int a3 = freq.fnumber & 0xFF;
    const int b3 = 0x20 | (freq.block << 2) | (freq.fnumber >> 8);
    const int attenuation = AdlibLevelToAttenuation(level);
    const auto send = [&](std::uint8_t reg, int value, int& last) {
        // A value counts as sent only once it is in the ring, so one dropped by a full ring is
        // tried again on the next call.
        if (value != last && Push(reg, static_cast<std::uint8_t>(value)))
            last = value;
    };
    send(0xA3, a3, lastA3);
    send(0xB3, b3, lastB3);
    send(0x4B, attenuation, last4B);
}

void AdlibEnginePlayer::Start() {
    if (!IsOpen())
        return;
    running = true;
    // The key-on and level values never exceed 63, so 255 makes both go out again, which keys the
    // note on after a Stop.
    lastA3 = lastB3 = last4B = 255;
    SetRpm(rpm);
    if (device != 0)
        SDL_PauseAudioDevice(device, 0);
}

void AdlibEnginePlayer::Stop() {
    if (!IsOpen())
        return;
    // The device is paused right after, so this key-off may wait in the ring until the next Start,
    // where it still comes before the new key-on.
    Push(0xB3, 0);
    running = false;
    if (device != 0)
        SDL_PauseAudioDevice(device, 1);
}

void AdlibEnginePlayer::SetRpm(int value) {
    rpm = value;
    fixedHz = 0;
    // 5700 is a special case: it sounds at the 41 Hz of 7000 but keeps its own level, 115.
    if (IsOpen())
        Send(AdlibEngineRpmToHz(rpm == 5700 ? 7000 : rpm), AdlibEngineLevel(rpm, mufflerRemoved));
}

void AdlibEnginePlayer::SetSpeedOffset(int offset) {
    fixedHz = AdlibEngineSpeedToHz(offset);
    if (IsOpen())
        Send(fixedHz, mufflerRemoved ? 127 : 80);
}

void AdlibEnginePlayer::SetMufflerRemoved(bool removed) {
    if (removed == mufflerRemoved)
        return;
    mufflerRemoved = removed;
    if (!IsOpen() || !running)
        return;
    // Zero marks rpm mode, which works because a speed offset gives at least 23 Hz.
    if (fixedHz == 0)
        SetRpm(rpm);
    else
        Send(fixedHz, mufflerRemoved ? 127 : 80);
}

void SDLCALL AdlibEnginePlayer::AudioCallback(void* self, Uint8* buffer, int n) {
    static_cast<AdlibEnginePlayer*>(self)->Render(buffer, n);
}

void AdlibEnginePlayer::Render(std::uint8_t* buffer, int n) {
    if (n <= 0)
        return;
    if (!chip) {
        std::memset(buffer, 0, static_cast<std::size_t>(n));
    } else {
        int t = tail.load(std::memory_order_relaxed);
        while (t != head.load(std::memory_order_acquire)) {
            Ymf262QueueWrite(*chip, ring[t].reg, ring[t].value);
            t = (t + 1) % kRingSize;
        }
        // Slots are handed back only after they have been read, so Push cannot overwrite one still
        // in use.
        tail.store(t, std::memory_order_release);
        const int g = gain.load(std::memory_order_relaxed);
        const int frames = n / 4;
        auto* out = reinterpret_cast<std::int16_t*>(buffer);
        Ymf262RenderStereoFrames(*chip, out, frames);
        ApplyGainToBlock(out, 2 * frames, g);
        const int used = frames * 4;
        if (used < n)
            std::memset(buffer + used, 0, static_cast<std::size_t>(n - used));
    }
    pcmdump::Append("adlib_engine", static_cast<int>(vl2mus::kChipRate), 2, buffer, n);
}
