#pragma once
// The DOS games' music: one song of timer divisors played as a plain square wave on its own
// mono device, a note step every 16384/1193182 s.
#include "audio/SoundPlayers.h"

#include <atomic>
#include <cstdint>
#include <vector>

class PcSpeakerMusicPlayer final : public PcSpeakerMusic {
  public:
    PcSpeakerMusicPlayer() = default;
    ~PcSpeakerMusicPlayer() override;
    PcSpeakerMusicPlayer(const PcSpeakerMusicPlayer&) = delete;
    PcSpeakerMusicPlayer& operator=(const PcSpeakerMusicPlayer&) = delete;

    bool Open(int rate) override;
    // Renders by hand at this rate instead of on a device (tests, benchmarks).
    void StartWithoutDevice(int rate);
    void Close() override;
    void SetSong(const std::vector<VlNote>& song) override;
    void SetGain(std::uint16_t gain) override;
    void Play() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    bool IsPaused() const override { return paused_; }
    bool TakeSongEnded() override;
    static float DivisorToHz(std::uint16_t divisor);

    void Render(std::uint8_t* buffer, int n) override;
    static void SDLCALL AudioCallback(void* self, Uint8* buffer, int n);

    // What the player sounds now (tests).
    bool IsSounding() const { return sounding_.load(std::memory_order_relaxed); }
    float Frequency() const { return frequency_.load(std::memory_order_relaxed); }

  private:
    void Tick();

    bool paused_ = false;
    std::atomic<std::int16_t> gain_{8000};
    int rate_ = 44100;
    float phase_ = 0;
    std::atomic<float> frequency_{0};
    std::atomic<bool> sounding_{false};
    float tickAccumulator_ = 0;
    int noteIndex_ = 0;
    int noteTicksLeft_ = 0;
    std::vector<VlNote> song_;
    std::atomic<bool> playing_{false};
    std::atomic<bool> restart_{false};
    std::atomic<bool> songEnded_{false};
    SDL_AudioDeviceID device_ = 0;
};
