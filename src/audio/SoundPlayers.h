#pragma once
// The sound sources behind the AudioManager, one interface per player. Each player owns its
// own audio device (or none, when it renders by hand for tests); `Render` is the body of its
// device callback and fills `n` bytes of the device's format.
//
// The AudioManager gets its players from a SoundPlayerFactory; the default factory hands out
// the real players, tests their fakes.
#include "audio/AdlibBank.h"
#include "audio/PcSpeakerData.h"

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    virtual void Render(std::uint8_t* buffer, int n) = 0;
};

class AmigaMusic : public SoundPlayer {
  public:
    virtual bool Open(int rate) = 0;
    // The five files of the first disk, in this order: mvl.note, vll1.wave, vll0.wave,
    // vll.ins, vll.env.
    virtual bool Load(const std::uint8_t* note, std::size_t noteSize, const std::uint8_t* wave1,
                      std::size_t wave1Size, const std::uint8_t* wave0, std::size_t wave0Size,
                      const std::uint8_t* ins, std::size_t insSize, const std::uint8_t* env,
                      std::size_t envSize, bool vl2) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Close() = 0;
    virtual void SetVolume(float level) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual bool IsPaused() const = 0;
    virtual void PlaySequence(int song, int tempo, const std::array<int, 4>& instruments,
                              const std::array<int, 4>& volumes) = 0;
    virtual void PlayNote(int channel, int instrument, int period, int volume) = 0;
};

class PcSpeakerMusic : public SoundPlayer {
  public:
    virtual bool Open(int rate) = 0;
    virtual void Close() = 0;
    virtual void SetSong(const std::vector<VlNote>& song) = 0;
    // The square wave's amplitude (0..32767).
    virtual void SetGain(std::uint16_t gain) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual bool IsPaused() const = 0;
    // Whether the song wrapped round since the last call; reading clears it.
    virtual bool TakeSongEnded() = 0;
};

class AdlibMusic : public SoundPlayer {
  public:
    virtual bool LoadBank(const std::uint8_t* bytes, std::size_t size) = 0;
    virtual bool Init() = 0;
    virtual bool AddSong(const std::string& name, const std::uint8_t* bytes, std::size_t size) = 0;
    virtual bool SetWinPiece(const std::string& name, const std::uint8_t* bytes, std::size_t size) = 0;
    // Whether the last song AddSong or SetWinPiece refused was refused for its length (more
    // events than any of the game's songs, or all songs together past their bound) rather than
    // as no song.
    virtual bool RefusedForLength() const = 0;
    virtual void SetVolume(float level) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Close() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual bool IsPaused() const = 0;
    virtual void SelectSong(int index) = 0;
    virtual int GetCurrentSong() const = 0;
    virtual int GetSongCount() const = 0;
    virtual std::string GetSongName() const = 0;
    virtual bool TakeSongEnded() = 0;
    virtual bool HasWinPiece() const = 0;
    virtual void PlayWinPiece() = 0;
};

class C64Music : public SoundPlayer {
  public:
    virtual bool AddSong(const std::string& name, const std::vector<std::uint8_t>& program) = 0;
    virtual bool AddWinSong(const std::string& name, const std::vector<std::uint8_t>& program) = 0;
    // Why the last AddSong or AddWinSong refused its program.
    virtual std::string GetRefusal() const = 0;
    virtual bool Open() = 0;
    virtual void SetVolume(float level) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Clear() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual bool IsPaused() const = 0;
    virtual void SelectSong(int index) = 0;
    virtual int GetCurrentIndex() const = 0;
    virtual int GetSongCount() const = 0;
    virtual std::string GetCurrentName() const = 0;
    virtual bool TakeFinished() = 0;
    virtual bool HasWinSong() const = 0;
    virtual void PlayWinSong() = 0;
};

class PcSpeakerSfx : public SoundPlayer {
  public:
    virtual bool Init() = 0;
    virtual SDL_AudioDeviceID GetDevice() const = 0;
    virtual void SetVolume(float factor) = 0;
    virtual void SetLoops(const std::vector<pcspk::LoopSong>& loops) = 0;
    virtual void SetAltMode(bool alt) = 0;
    virtual void SetMufflerRemoved(bool removed) = 0;
    virtual void Play(pcspk::Effect effect) = 0;
    // Seconds 0 plays the loop without end.
    virtual void PlayLoop(int index, double seconds) = 0;
    virtual void StopLoop() = 0;
    virtual void StartScreech(double seconds) = 0;
    virtual void StartSiren(double seconds) = 0;
    virtual void StartEngine() = 0;
    virtual void StopEngine() = 0;
    virtual void SetEngineRpm(int rpm) = 0;
    virtual void SetEngineDivisor(std::uint16_t divisor) = 0;
    virtual void SetFixedTone(std::uint16_t divisor) = 0;
};

class AdlibSfx : public SoundPlayer {
  public:
    virtual bool Init(const std::vector<vl2mus::Patch>& patches) = 0;
    virtual SDL_AudioDeviceID GetDevice() const = 0;
    virtual void SetVolume(float factor) = 0;
    // Seconds 0 or less lets the effect run its own length.
    virtual void Play(int kind, double seconds) = 0;
    virtual void Stop(int kind) = 0;
    virtual void StartDrone() = 0;
    virtual void SetDrone(int level) = 0;
    virtual void StopDrone() = 0;
};

class C64Sfx : public SoundPlayer {
  public:
    // The program's name for the one line a failure of its routines gives (before Init).
    virtual void SetProgramName(const std::string& name) { (void)name; }
    virtual bool Init(const std::vector<std::uint8_t>& program) = 0;
    virtual SDL_AudioDeviceID GetDevice() const = 0;
    virtual void SetVolume(float factor) = 0;
    // Seconds 0 plays without a time limit.
    virtual void Play(int subtune, double seconds) = 0;
    virtual void Stop() = 0;
};

class AdlibEngine : public SoundPlayer {
  public:
    virtual bool Init() = 0;
    virtual SDL_AudioDeviceID GetDevice() const = 0;
    virtual void SetVolume(float factor) = 0;
    virtual void SetMufflerRemoved(bool removed) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void SetRpm(int rpm) = 0;
    virtual void SetSpeedOffset(int offset) = 0;
};

class C64Engine : public SoundPlayer {
  public:
    // The program's name for the one line a failure of its routines gives (before Init).
    virtual void SetProgramName(const std::string& name) { (void)name; }
    virtual bool Init(const std::vector<std::uint8_t>& program) = 0;
    virtual SDL_AudioDeviceID GetDevice() const = 0;
    virtual void SetVolume(float factor) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void SetRpm(int rpm) = 0;
    // Plays one drive-by, the fast one when `fast`.
    virtual void SetMoving(bool fast) = 0;
    virtual void StartTuneSound(int level) = 0;
    virtual void SetTuneParam(int level) = 0;
};

class SoundPlayerFactory {
  public:
    virtual ~SoundPlayerFactory() = default;
    virtual std::unique_ptr<AmigaMusic> MakeAmigaMusic() = 0;
    virtual std::unique_ptr<PcSpeakerMusic> MakePcSpeakerMusic() = 0;
    virtual std::unique_ptr<AdlibMusic> MakeAdlibMusic() = 0;
    virtual std::unique_ptr<C64Music> MakeC64Music() = 0;
    virtual std::unique_ptr<PcSpeakerSfx> MakePcSpeakerSfx() = 0;
    virtual std::unique_ptr<AdlibSfx> MakeAdlibSfx() = 0;
    virtual std::unique_ptr<C64Sfx> MakeC64Sfx() = 0;
    virtual std::unique_ptr<AdlibEngine> MakeAdlibEngine() = 0;
    virtual std::unique_ptr<C64Engine> MakeC64Engine() = 0;
};

// The players available in this build.
std::unique_ptr<SoundPlayerFactory> MakeDefaultPlayerFactory();
