#include "audio/SoundPlayers.h"

#include "audio/AdlibPlayers.h"
#include "audio/C64Sound.h"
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

class DefaultPlayerFactory final : public SoundPlayerFactory {
  public:
    std::unique_ptr<AmigaMusic> MakeAmigaMusic() override { return std::make_unique<SilentAmigaMusic>(); }
    std::unique_ptr<PcSpeakerMusic> MakePcSpeakerMusic() override {
        return std::make_unique<PcSpeakerMusicPlayer>();
    }
    std::unique_ptr<AdlibMusic> MakeAdlibMusic() override { return std::make_unique<AdlibMusicPlayer>(); }
    std::unique_ptr<C64Music> MakeC64Music() override { return std::make_unique<SidC64Music>(); }
    std::unique_ptr<PcSpeakerSfx> MakePcSpeakerSfx() override {
        return std::make_unique<PcSpeakerSfxPlayer>();
    }
    std::unique_ptr<AdlibSfx> MakeAdlibSfx() override { return std::make_unique<AdlibSfxPlayer>(); }
    std::unique_ptr<C64Sfx> MakeC64Sfx() override { return std::make_unique<SidC64Sfx>(); }
    std::unique_ptr<AdlibEngine> MakeAdlibEngine() override { return std::make_unique<AdlibEnginePlayer>(); }
    std::unique_ptr<C64Engine> MakeC64Engine() override { return std::make_unique<SidC64Engine>(); }
};

} // namespace

std::unique_ptr<SoundPlayerFactory> MakeDefaultPlayerFactory() {
    return std::make_unique<DefaultPlayerFactory>();
}
