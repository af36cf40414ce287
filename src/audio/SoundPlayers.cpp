#include "audio/SoundPlayers.h"

#include "audio/AdlibPlayers.h"
#include "audio/PcSpeakerMusicPlayer.h"
#include "audio/PcSpeakerSfxPlayer.h"

#include <cstring>

namespace {

// Stand-ins for the players not built yet: they open no device, load nothing and render
// silence, so the AudioManager treats their sources as missing.

class SilentAmigaMusic final : public AmigaMusic {
  public:
    void Render(std::uint8_t* buffer, int n) override { std::memset(buffer, 0, n > 0 ? n : 0); }
    bool Open(int) override { return false; }
    bool Load(const std::uint8_t*, std::size_t, const std::uint8_t*, std::size_t, const std::uint8_t*,
              std::size_t, const std::uint8_t*, std::size_t, const std::uint8_t*, std::size_t,
              bool) override {
        return false;
    }
    void Start() override {}
    void Stop() override {}
    void Close() override {}
    void SetVolume(float) override {}
    void Pause() override {}
    void Resume() override {}
    bool IsPaused() const override { return false; }
    void PlaySequence(int, int, const std::array<int, 4>&, const std::array<int, 4>&) override {}
    void PlayNote(int, int, int, int) override {}
};

class SilentC64Music final : public C64Music {
  public:
    void Render(std::uint8_t* buffer, int n) override { std::memset(buffer, 0, n > 0 ? n : 0); }
    bool AddSong(const std::string&, const std::vector<std::uint8_t>&) override { return false; }
    bool AddWinSong(const std::string&, const std::vector<std::uint8_t>&) override { return false; }
    bool Open() override { return false; }
    void SetVolume(float) override {}
    void Play() override {}
    void Stop() override {}
    void Clear() override {}
    void Pause() override {}
    void Resume() override {}
    bool IsPaused() const override { return false; }
    void SelectSong(int) override {}
    int GetCurrentIndex() const override { return 0; }
    int GetSongCount() const override { return 0; }
    std::string GetCurrentName() const override { return {}; }
    bool TakeFinished() override { return false; }
    bool HasWinSong() const override { return false; }
    void PlayWinSong() override {}
};

class SilentC64Sfx final : public C64Sfx {
  public:
    void Render(std::uint8_t* buffer, int n) override { std::memset(buffer, 0, n > 0 ? n : 0); }
    bool Init(const std::vector<std::uint8_t>&) override { return false; }
    SDL_AudioDeviceID GetDevice() const override { return 0; }
    void SetVolume(float) override {}
    void Play(int, double) override {}
    void Stop() override {}
};

class SilentC64Engine final : public C64Engine {
  public:
    void Render(std::uint8_t* buffer, int n) override { std::memset(buffer, 0, n > 0 ? n : 0); }
    bool Init(const std::vector<std::uint8_t>&) override { return false; }
    SDL_AudioDeviceID GetDevice() const override { return 0; }
    void SetVolume(float) override {}
    void Start() override {}
    void Stop() override {}
    void SetRpm(int) override {}
    void SetMoving(bool) override {}
    void StartTuneSound(int) override {}
    void SetTuneParam(int) override {}
};

class DefaultPlayerFactory final : public SoundPlayerFactory {
  public:
    std::unique_ptr<AmigaMusic> MakeAmigaMusic() override { return std::make_unique<SilentAmigaMusic>(); }
    std::unique_ptr<PcSpeakerMusic> MakePcSpeakerMusic() override {
        return std::make_unique<PcSpeakerMusicPlayer>();
    }
    std::unique_ptr<AdlibMusic> MakeAdlibMusic() override { return std::make_unique<AdlibMusicPlayer>(); }
    std::unique_ptr<C64Music> MakeC64Music() override { return std::make_unique<SilentC64Music>(); }
    std::unique_ptr<PcSpeakerSfx> MakePcSpeakerSfx() override {
        return std::make_unique<PcSpeakerSfxPlayer>();
    }
    std::unique_ptr<AdlibSfx> MakeAdlibSfx() override { return std::make_unique<AdlibSfxPlayer>(); }
    std::unique_ptr<C64Sfx> MakeC64Sfx() override { return std::make_unique<SilentC64Sfx>(); }
    std::unique_ptr<AdlibEngine> MakeAdlibEngine() override { return std::make_unique<AdlibEnginePlayer>(); }
    std::unique_ptr<C64Engine> MakeC64Engine() override { return std::make_unique<SilentC64Engine>(); }
};

} // namespace

std::unique_ptr<SoundPlayerFactory> MakeDefaultPlayerFactory() {
    return std::make_unique<DefaultPlayerFactory>();
}
