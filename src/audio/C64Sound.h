#pragma once
// The C64 version's music, effects and engine sound, each on its own audio device at 44100 Hz,
// 16-bit stereo, each running the game's sound programs through C64Player. The main thread
// changes a player only under its device's lock; volumes and the finished flag are atomics.
//
// `OpenWithoutDevice` (music) and the `program`-only `Init` with `withDevice` false (effects and
// engine) make a source that behaves as open but has no device, so tests and the benchmark drive
// `Render` themselves.
//
// Sources made with the same C64LoopSearches share the outcome of loading each program file, so
// a file the music, the effects and the engine sound all run is searched for its loop once.
#include "audio/C64Player.h"
#include "audio/SoundPlayers.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

inline constexpr int kC64OutputRate = 44100;

class SidC64Music final : public C64Music {
  public:
    explicit SidC64Music(std::shared_ptr<C64LoopSearches> searches = nullptr)
        : searches_(std::move(searches)) {}
    ~SidC64Music() override;
    void Render(std::uint8_t* buffer, int n) override;
    bool AddSong(const std::string& name, const std::vector<std::uint8_t>& program) override;
    bool AddWinSong(const std::string& name, const std::vector<std::uint8_t>& program) override;
    std::string GetRefusal() const override { return refusal_; }
    bool Open() override;
    void OpenWithoutDevice() { headless_ = true; }
    void SetVolume(float level) override;
    void Play() override;
    void Stop() override;
    void Clear() override;
    void Pause() override;
    void Resume() override;
    bool IsPaused() const override { return paused_; }
    void SelectSong(int index) override;
    int GetCurrentIndex() const override { return current_; }
    int GetSongCount() const override { return regularCount_; }
    std::string GetCurrentName() const override;
    bool TakeFinished() override { return finished_.exchange(false); }
    bool HasWinSong() const override { return victoryIndex_ >= 0; }
    void PlayWinSong() override;
    bool IsPlaying() const { return playing_; }
    int GetFadePosition() const { return fadePosition_; }
    // Null when there is no such song.
    C64Player* GetSongPlayer(int index) {
        return index >= 0 && index < static_cast<int>(songs_.size())
                   ? songs_[static_cast<std::size_t>(index)].player.get()
                   : nullptr;
    }

  private:
    struct Song {
        std::string name;
        std::unique_ptr<C64Player> player;
    };
    static void AudioCallback(void* userdata, std::uint8_t* stream, int length);
    bool IsOpen() const { return device_ != 0 || headless_; }
    bool Append(const std::string& name, const std::vector<std::uint8_t>& program);
    void StartCurrent();
    void Lock();
    void Unlock();

    std::shared_ptr<C64LoopSearches> searches_;
    std::string refusal_;
    SDL_AudioDeviceID device_ = 0;
    bool headless_ = false;
    std::vector<Song> songs_;
    std::vector<std::int16_t> buffer_;
    int fadePosition_ = -1;
    int regularCount_ = 0;
    int victoryIndex_ = -1;
    int current_ = 0;
    bool playing_ = false;
    bool paused_ = false;
    std::atomic<int> volume_{256};
    std::atomic<bool> finished_{false};
};

class SidC64Sfx final : public C64Sfx {
  public:
    explicit SidC64Sfx(std::shared_ptr<C64LoopSearches> searches = nullptr)
        : searches_(std::move(searches)) {}
    ~SidC64Sfx() override;
    void Render(std::uint8_t* buffer, int n) override;
    void SetProgramName(const std::string& name) override { programName_ = name; }
    bool Init(const std::vector<std::uint8_t>& program) override { return Init(program, true); }
    bool Init(const std::vector<std::uint8_t>& program, bool withDevice);
    SDL_AudioDeviceID GetDevice() const override { return device_; }
    void SetVolume(float factor) override;
    void Play(int subtune, double seconds) override;
    void Stop() override;
    void Close();
    C64Player* GetPlayer() { return player_.get(); }

  private:
    static void AudioCallback(void* userdata, std::uint8_t* stream, int length);
    bool IsOpen() const { return device_ != 0 || headless_; }

    std::shared_ptr<C64LoopSearches> searches_;
    std::string programName_ = "the C64 sound program";
    SDL_AudioDeviceID device_ = 0;
    bool headless_ = false;
    std::unique_ptr<C64Player> player_;
    std::vector<std::int16_t> buffer_;
    int samplesLeft_ = -1;
    std::atomic<int> volume_{0};
};

class SidC64Engine final : public C64Engine {
  public:
    explicit SidC64Engine(std::shared_ptr<C64LoopSearches> searches = nullptr)
        : searches_(std::move(searches)) {}
    ~SidC64Engine() override;
    void Render(std::uint8_t* buffer, int n) override;
    void SetProgramName(const std::string& name) override { programName_ = name; }
    bool Init(const std::vector<std::uint8_t>& program) override { return Init(program, true); }
    bool Init(const std::vector<std::uint8_t>& program, bool withDevice);
    SDL_AudioDeviceID GetDevice() const override { return device_; }
    void SetVolume(float factor) override;
    void Start() override;
    void Stop() override;
    void SetRpm(int rpm) override;
    void SetMoving(bool fast) override;
    void StartTuneSound(int level) override;
    void SetTuneParam(int level) override;
    void Close();
    C64Player* GetPlayer() { return player_.get(); }

  private:
    static void AudioCallback(void* userdata, std::uint8_t* stream, int length);
    bool IsOpen() const { return device_ != 0 || headless_; }
    void SetupVoices();

    std::shared_ptr<C64LoopSearches> searches_;
    std::string programName_ = "the C64 sound program";
    SDL_AudioDeviceID device_ = 0;
    bool headless_ = false;
    std::unique_ptr<C64Player> player_;
    std::vector<std::int16_t> buffer_;
    std::atomic<int> volume_{0};
};

// Rules of the engine sound: the first voice's frequency register at an rpm, and the parameter
// byte of the tune sound at a level.
int C64EngineFrequency(int rpm);
int C64TuneParam(int level);
// Volumes are stored as 1.5 x 256 at full level.
int C64Volume(float level);
