#pragma once
// The Amiga engine loop: the engine sample played by two looping play heads whose pitch
// follows the engine, on its own audio device.
#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Pitches are periods of the 3579545 Hz Amiga clock; the engine sample was taken at 16000 Hz.
// Rpms past kHighestEngineRpm play as that one: beyond it the period would reach 0 and turn
// negative. The race can hand the loop such rpms: braking sets the rpm from the speed and the
// gear with no cap, so braking at speed in a low gear passes it with the game's own tables, and
// a patched table can give any rpm at all.
inline constexpr int kHighestEngineRpm = 18559;
std::int16_t EngineRpmToPeriod(int rpm);
int EnginePeriodToRpm(int period);
int EngineRpmVolume(int rpm); // on the 0..28 scale
float EngineRpmToMultiplier(int rpm);
// Loudness of the tuning loop in sixty-fourths, and the two periods of its play heads.
int EngineLoopVolume(int level);
int EnginePitchValue1(int level);
int EnginePitchValue2(int level);

class EngineSound {
  public:
    EngineSound() = default;
    ~EngineSound();
    EngineSound(const EngineSound&) = delete;
    EngineSound& operator=(const EngineSound&) = delete;

    bool Initialize(const std::vector<std::int8_t>& sample);
    void Start();
    void Stop();
    void Close();
    void SetRpm(int rpm);
    void SetPeriod(int period, int volume);
    void SetPeriodPair(int periodA, int periodB);
    void SetVolume(float v);
    void SetSample(const std::vector<std::int8_t>& sample);
    SDL_AudioDeviceID GetDevice() const { return device; }
    bool IsRunning() const { return running.load(std::memory_order_relaxed); }

    // (period, volume) of a car a scene drives in or out, from its base period.
    static std::pair<int, int> DrivePeriod(int basePeriod, bool driveIn, bool fast);

    // The device callback's body: fills n bytes of the obtained format.
    void Render(std::uint8_t* buffer, int n);
    static void SDLCALL AudioCallback(void* self, Uint8* buffer, int n);

    // Runs the loop without a device, rendered by hand at this format (tests, benchmarks).
    void StartWithoutDevice(const std::vector<std::int8_t>& sample, int rate, int channels);

  private:
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec obtained{};
    std::vector<std::int8_t> sample;
    std::atomic<bool> running{false};
    std::int16_t rpm = 1500;
    std::atomic<float> multiplierA{1.0f};
    std::atomic<float> multiplierB{1.0f};
    std::atomic<float> volume{0.5f};
    std::atomic<float> periodVolume{1.0f};
    float positionA = 0;
    float positionB = 0;
    float filterA = 0;
    float filterB = 0;

    void ResetHeads();
};
