#pragma once
// The PC speaker's effects, sound loops, siren, screech, tuning tones and engine tone: the
// 8253 timer's square wave, gated, sampled eight times per output frame and shaped by a 10 Hz
// high-pass and a 10 kHz low-pass filter, on its own stereo device.
#include "audio/PcSpeakerEffects.h"
#include "audio/SoundPlayers.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

class PcSpeakerSfxPlayer final : public PcSpeakerSfx {
  public:
    // The random source behind the effect recipes; empty draws from the game's engine.
    explicit PcSpeakerSfxPlayer(pcspk::RandomSource random = {});
    ~PcSpeakerSfxPlayer() override;
    PcSpeakerSfxPlayer(const PcSpeakerSfxPlayer&) = delete;
    PcSpeakerSfxPlayer& operator=(const PcSpeakerSfxPlayer&) = delete;

    bool Init() override;
    void Close();
    // Renders by hand at this rate instead of on a device (tests, benchmarks).
    void StartWithoutDevice(int rate);
    SDL_AudioDeviceID GetDevice() const override { return device_; }
    void SetVolume(float factor) override;
    void SetLoops(const std::vector<pcspk::LoopSong>& loops) override;
    void SetAltMode(bool alt) override;
    void SetMufflerRemoved(bool removed) override;
    void Play(pcspk::Effect effect) override;
    void PlayLoop(int index, double seconds) override;
    void StopLoop() override;
    void StartScreech(double seconds) override;
    void StartSiren(double seconds) override;
    void StartEngine() override;
    void StopEngine() override;
    void SetEngineRpm(int rpm) override;
    void SetEngineDivisor(std::uint16_t divisor) override;
    void SetFixedTone(std::uint16_t divisor) override;

    void Render(std::uint8_t* buffer, int n) override;
    static void SDLCALL AudioCallback(void* self, Uint8* buffer, int n);

    std::int64_t SamplesRendered() const { return sampleCounter_.load(std::memory_order_relaxed); }
    // What the timer and speaker are set to between two renders (tests).
    struct Speaker {
        std::uint16_t divisor;
        std::uint8_t gate;
        int tickCounter;
        int currentLoop;
        bool effectPlaying;
    };
    Speaker SpeakerState() const {
        return {divisor_, gate_, tickCounter_, currentLoop_, segmentIndex_ < segments_.size()};
    }

  private:
    void Tick();
    bool StepLoop();
    void Lock();
    void Unlock();
    void Unpause();

    pcspk::RandomSource random_;
    SDL_AudioDeviceID device_ = 0;
    bool rendering_ = false; // a device is open or the caller renders by hand
    int rate_ = 44100;

    std::atomic<float> volume_{0.8f};
    std::atomic<bool> engineOn_{false};
    std::atomic<bool> altMode_{false};
    std::atomic<bool> mufflerRemoved_{false};
    std::atomic<int> rpm_{1500};
    std::atomic<std::uint16_t> engineOverride_{0};
    std::atomic<std::uint16_t> fixedTone_{0};
    std::atomic<std::int64_t> sirenEnd_{0};
    std::atomic<std::int64_t> screechEnd_{0};
    std::atomic<std::int64_t> sampleCounter_{0};
    std::vector<pcspk::LoopSong> loops_;
    std::atomic<int> requestedLoop_{-1};
    std::atomic<std::int64_t> loopEnd_{0};

    // Audio thread only.
    int currentLoop_ = -1;
    int notePosition_ = 0;
    int noteTicksLeft_ = 0;
    std::uint16_t noteDivisor_ = 0;
    int vibratoStep_ = 0;
    int vibratoPosition_ = 0;
    double tickAccumulator_ = 0;
    int tickCounter_ = 3;
    bool alternation_ = false;
    int sirenCounter_ = 0;
    std::uint16_t divisor_ = 30;
    std::uint8_t gate_ = 0;
    int popCounter_ = 0;
    double phase_ = 0;
    std::vector<pcspk::Segment> segments_;
    std::size_t segmentIndex_ = 0;
    double segmentLeft_ = 0;
    double previousInput_ = 0;
    double highPass_ = 0;
    double lowPass_ = 0;
};
