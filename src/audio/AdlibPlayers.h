#pragma once
// Game 2's AdLib sound: the music, the effects with the engine-bay drone, and the engine growl,
// each on its own YMF262 model and its own audio device at the chip's rate, so that one device
// sample is one chip frame. Each can also run without a device, rendered by hand (tests,
// benchmarks).
#include "audio/AdlibTimeline.h"
#include "audio/SoundPlayers.h"
#include "audio/Ymf262.h"

#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Gain in 1/256 of a music or effects volume 0..1: up to almost three times the chip's output.
int AdlibVolumeToGain(float volume);
std::int16_t ApplyGain(int sample, int gain);
// ApplyGain over a block in place, in a form that compiles to vector code: the players scale
// every sample they render.
void ApplyGainToBlock(std::int16_t* samples, int count, int gain);

class AdlibMusicPlayer final : public AdlibMusic {
  public:
    struct Song {
        std::string name;
        vl2mus::Timeline writes;
        std::uint32_t length = 0; // samples: the last write and a second of decay
    };

    // A song that would take all songs together past this many writes is refused. The game's
    // four songs hold some tens of thousands; this is 16 MiB of timelines.
    static constexpr std::size_t kMaxAllSongWrites = std::size_t{1} << 21;

    AdlibMusicPlayer() = default;
    ~AdlibMusicPlayer() override;
    AdlibMusicPlayer(const AdlibMusicPlayer&) = delete;
    AdlibMusicPlayer& operator=(const AdlibMusicPlayer&) = delete;

    bool LoadBank(const std::uint8_t* bytes, std::size_t size) override;
    bool Init() override;
    // Like Init, but nothing is opened: Render is called by hand.
    void InitWithoutDevice();
    bool AddSong(const std::string& name, const std::uint8_t* bytes, std::size_t size) override;
    bool SetWinPiece(const std::string& name, const std::uint8_t* bytes, std::size_t size) override;
    bool RefusedForLength() const override { return refusedForLength; }
    void SetVolume(float level) override;
    void Start() override;
    void Stop() override;
    void Close() override;
    void Pause() override;
    void Resume() override;
    bool IsPaused() const override { return paused; }
    bool IsPlaying() const { return playing; }
    void SelectSong(int index) override;
    int GetCurrentSong() const override { return current; }
    int GetSongCount() const override { return songCount; }
    std::string GetSongName() const override;
    bool TakeSongEnded() override { return songEnded.exchange(false); }
    bool HasWinPiece() const override { return winPiece >= 0; }
    void PlayWinPiece() override;
    SDL_AudioDeviceID GetDevice() const { return device; }
    const std::vector<Song>& GetSongs() const { return songs; }

    void Render(std::uint8_t* buffer, int n) override;
    static void SDLCALL AudioCallback(void* self, Uint8* buffer, int n);

  private:
    bool IsOpen() const { return device != 0 || withoutDevice; }
    bool ParseSong(const std::string& name, const std::uint8_t* bytes, std::size_t size, Song& song);
    void ResetChip();
    void Lock();
    void Unlock();

    SDL_AudioDeviceID device = 0;
    std::unique_ptr<Ymf262State> chip;
    std::vector<vl2mus::Patch> patches;
    std::vector<Song> songs;
    int songCount = 0;
    int winPiece = -1;
    int current = 0;
    std::size_t writeIndex = 0;
    std::uint32_t sampleCounter = 0;
    bool playing = false;
    bool paused = false;
    std::atomic<int> gain{256};
    std::atomic<bool> songEnded{false};
    bool withoutDevice = false;
    bool refusedForLength = false;
};

class AdlibSfxPlayer final : public AdlibSfx {
  public:
    // The clock's scale: samples rendered since the device opened.
    struct PendingWrite {
        std::uint64_t time = 0;
        std::uint16_t reg = 0;
        std::uint8_t value = 0;
    };

    AdlibSfxPlayer();
    ~AdlibSfxPlayer() override;
    AdlibSfxPlayer(const AdlibSfxPlayer&) = delete;
    AdlibSfxPlayer& operator=(const AdlibSfxPlayer&) = delete;

    bool Init(const std::vector<vl2mus::Patch>& patches) override;
    // Like Init, but nothing is opened: Render is called by hand. The clock starts at `clock`.
    void InitWithoutDevice(const std::vector<vl2mus::Patch>& patches, std::uint64_t clock = 0);
    SDL_AudioDeviceID GetDevice() const override { return device; }
    void SetVolume(float factor) override;
    void Play(int kind, double seconds) override;
    void Stop(int kind) override;
    void StartDrone() override;
    void SetDrone(int level) override;
    void StopDrone() override;
    void Merge(const vl2mus::Timeline& timeline);
    void Close();
    // The pitch variation of kind 1: any value 0-7.
    void SetRandomForTesting(std::function<int()> random) { randomOverride = std::move(random); }
    std::uint64_t GetClock() const { return clock.load(); }
    std::vector<PendingWrite> GetPendingForTesting() const { return pending; }

    void Render(std::uint8_t* buffer, int n) override;
    static void SDLCALL AudioCallback(void* self, Uint8* buffer, int n);

  private:
    bool IsOpen() const { return device != 0 || withoutDevice; }
    void Lock();
    void Unlock();
    // Drops the pending writes to the registers and keys the channels off now.
    void Silence(std::initializer_list<int> channels);
    // Like Merge, the timeline starting no earlier than `earliest` on the clock; returns where
    // it starts (0 when nothing was merged).
    std::uint64_t MergeNotBefore(const vl2mus::Timeline& timeline, std::uint64_t earliest);

    SDL_AudioDeviceID device = 0;
    std::unique_ptr<Ymf262State> chip;
    std::vector<vl2mus::Patch> patches;
    std::atomic<std::uint64_t> clock{0};
    std::atomic<int> gain{0};
    std::vector<PendingWrite> pending;
    // Clock time of the drone start's last opening write.
    std::uint64_t droneOpeningEnd = 0;
    bool withoutDevice = false;
    std::function<int()> randomOverride;
};

// The engine growl's conversions.
int ClampEngineRpm(int rpm);
double AdlibEngineRpmToHz(int rpm);
int AdlibEngineLevel(int rpm, bool mufflerRemoved);
double AdlibEngineSpeedToHz(int offset);
int AdlibLevelToAttenuation(int level);
vl2mus::Frequency HzToFnumBlock(double hz);
int AdlibEngineVolumeToGain(float volume);

class AdlibEnginePlayer final : public AdlibEngine {
  public:
    static constexpr int kRingSize = 64;

    AdlibEnginePlayer() = default;
    ~AdlibEnginePlayer() override;
    AdlibEnginePlayer(const AdlibEnginePlayer&) = delete;
    AdlibEnginePlayer& operator=(const AdlibEnginePlayer&) = delete;

    bool Init() override;
    // Like Init, but nothing is opened: Render is called by hand.
    void InitWithoutDevice();
    SDL_AudioDeviceID GetDevice() const override { return device; }
    void SetVolume(float factor) override;
    void SetMufflerRemoved(bool removed) override;
    void Start() override;
    void Stop() override;
    void SetRpm(int rpm) override;
    void SetSpeedOffset(int offset) override;
    void Close();
    bool IsRunning() const { return running; }
    // Register writes waiting for the callback, oldest first (main thread).
    std::vector<std::pair<int, int>> GetQueuedForTesting() const;
    // Main thread: hands one write to the callback; false (and dropped) when the ring is full.
    bool Push(std::uint8_t reg, std::uint8_t value);

    void Render(std::uint8_t* buffer, int n) override;
    static void SDLCALL AudioCallback(void* self, Uint8* buffer, int n);

  private:
    struct Entry {
        std::uint8_t reg;
        std::uint8_t value;
    };
    bool IsOpen() const { return device != 0 || withoutDevice; }
    void PushInstrument();
    void Send(double hz, int level);

    SDL_AudioDeviceID device = 0;
    std::unique_ptr<Ymf262State> chip;
    Entry ring[kRingSize] = {};
    std::atomic<int> head{0};
    std::atomic<int> gain{1228};
    std::atomic<int> tail{0};
    bool running = false;
    bool mufflerRemoved = false;
    int rpm = 1500;
    double fixedHz = 0;
    int lastA3 = 255;
    int lastB3 = 255;
    int last4B = 255;
    bool withoutDevice = false;
};
