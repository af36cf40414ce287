#pragma once
// The sound front end the scenes, the settings and the frame loop call.
//
// For now this is the silent front: it keeps the choices and volumes it is given
// and plays nothing. The sound sources plug in behind these same calls.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using SoundId = int;

namespace pcspk {
struct LoopSong {
    std::vector<std::uint16_t> notes;
};
} // namespace pcspk

class AudioManager {
  public:
    enum class MusicSource : int { None = 0, PcSpeaker = 1, Amiga = 2, Adlib = 3, C64 = 4 };
    enum class EngineSource : int { Amiga = 0, Adlib = 1, PcSpeaker = 2, C64 = 3 };
    enum class SfxSource : int { Amiga = 0, PcSpeaker = 1, Adlib = 2, C64 = 3 };

    AudioManager();
    ~AudioManager();
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    // Creation and loading.
    void SetVl2(bool vl2) { isVl2 = vl2; }
    bool Initialize(const std::uint8_t* disk1, std::size_t size);
    void InitAmigaMusic(const std::uint8_t* disk1, std::size_t size, bool vl2);
    void LoadPcSpeakerMusic(const std::uint8_t* exe, std::size_t size);
    void SetPcSpeakerLoops(const std::vector<pcspk::LoopSong>& loops) { pcSpeakerLoops = loops; }
    bool LoadAdlibBank(const std::uint8_t* data, std::size_t size);
    bool AddAdlibSong(const std::string& name, const std::uint8_t* data, std::size_t size);
    bool SetAdlibWinPiece(const std::string& name, const std::uint8_t* data, std::size_t size);
    bool LoadC64Music(const std::vector<std::uint8_t>& diskImage);

    // Sources and levels.
    bool HasAmigaMusic() const { return false; }
    bool HasAdlibMusic() const { return false; }
    bool HasC64Music() const { return false; }
    bool HasPcSpeakerMusic() const { return false; }
    bool HasAdlibPatches() const { return false; }
    void SetMusicSource(MusicSource source, bool start);
    void SetEngineSource(EngineSource source);
    void SetSfxSource(SfxSource source);
    void SetSfxVolume(int v);
    void SetMusicVolume(int v);
    void SetMusicMuted(bool muted) { musicMuted = muted; }
    MusicSource GetMusicSource() const { return musicSource; }
    EngineSource GetEngineSource() const { return engineSource; }
    SfxSource GetSfxSource() const { return sfxSource; }
    int GetSfxVolume() const { return sfxVolume; }
    int GetMusicVolume() const { return musicVolume; }
    bool IsMusicMuted() const { return musicMuted; }

    // Per frame and pause.
    void PauseAll();
    void ResumeAll();
    void PickRandomSong() {}

    // Effects and the engine loop.
    void PlaySound(SoundId id, float volume, int rate);
    void StartLoop(int loopType, float volume);
    void StopLoop(int loopType);
    void SetMufflerRemoved(bool removed) { mufflerRemoved = removed; }
    void SetEnginePeriod(std::int16_t period, int volume);
    void SetLoopSpeed(int speed) { loopSpeed = speed; }

  private:
    MusicSource musicSource = MusicSource::None;
    int sfxVolume = 8;
    int musicVolume = 8;
    bool musicMuted = false;
    EngineSource engineSource = EngineSource::Amiga;
    SfxSource sfxSource = SfxSource::Amiga;
    bool isVl2 = false;
    std::vector<pcspk::LoopSong> pcSpeakerLoops;
    std::int16_t fixedPeriod = 0;
    int fixedPeriodVolume = 0;
    int loopSpeed = 0;
    bool mufflerRemoved = false;
    bool engineLoopRunning = false;
    bool paused = false;
};
