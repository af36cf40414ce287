#pragma once
// The sound front end the scenes, the race, the settings and the frame loop call.
//
// Behind it stand the sound sources, each with its own audio device: the Amiga samples and
// engine loop (here), and the music, effects and engine players of the Amiga, PC speaker,
// AdLib and C64, which come from a SoundPlayerFactory. Three choices pick what is heard: the
// music source, the effects source and the engine-sound source. Everything here runs on the
// main thread.
#include "audio/AdlibBank.h"
#include "audio/EngineSound.h"
#include "audio/PcSpeakerData.h"
#include "audio/SoundPlayers.h"

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One game sound effect, 0..24 (2, 4 and 14 have no sound).
using SoundId = int;

// What a scene asked of the sound system: the call's name ("PlaySound", "StartLoop",
// "StopLoop", "SetMusicMuted", ...), the effect id or loop type (or the flag of a switch),
// the volume factor and the rate (0 when the call has none). A note pair reports its first
// channel as the id, its second as the volume and its period as the rate.
struct AudioCallRecord {
    const char* call = "";
    int id = 0;
    float volume = 0.0f;
    int rate = 0;
};

struct AudioSample {
    std::vector<std::int8_t> data; // signed 8-bit mono
    int rate = 22050;
};

// Makes `sample` a copy of the range at `rate`; false, and nothing done, for no bytes.
bool CopySampleBytes(const std::uint8_t* bytes, std::size_t length, AudioSample& sample, int rate);

class AudioManager {
  public:
    enum class MusicSource : int { None = 0, PcSpeaker = 1, Amiga = 2, Adlib = 3, C64 = 4 };
    enum class EngineSource : int { Amiga = 0, Adlib = 1, PcSpeaker = 2, C64 = 3 };
    enum class SfxSource : int { Amiga = 0, PcSpeaker = 1, Adlib = 2, C64 = 3 };

    // The players of the program's own AudioManager come from the build's factory, or from
    // the one a test hands in (an empty function goes back to the build's).
    AudioManager();
    explicit AudioManager(std::unique_ptr<SoundPlayerFactory> factory);
    static void SetPlayerFactoryForTesting(std::function<std::unique_ptr<SoundPlayerFactory>()> make);
    ~AudioManager();
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    // Set-up, in this order.
    void SetVl2(bool vl2) { isVl2 = vl2; }
    bool Initialize(const std::uint8_t* disk1, std::size_t size);
    void InitAmigaMusic(const std::uint8_t* disk1, std::size_t size, bool vl2);
    void LoadPcSpeakerMusic(const std::uint8_t* exe, std::size_t size);
    // A loop the reader left out for its length gets one log line here.
    void SetPcSpeakerLoops(const std::vector<pcspk::LoopSong>& loops);
    void SetPcSpeakerSongs(std::vector<std::vector<VlNote>> songs, std::vector<std::string> names);
    bool LoadAdlibBank(const std::uint8_t* data, std::size_t size);
    // The AdLib bank is there but was left out (`where` names its source, "MVL.SND in
    // vl2pc.zip" or "MVL.SND in the game folder", or the zip that cannot be opened, "vl2pc.zip"),
    // its file's warning telling `why`: no line here, the AdLib effects refused afterwards give
    // that reason.
    void RefuseAdlibBank(const std::string& where, const std::string& why);
    bool AdlibBankRefused() const { return !adlibRefusal.empty(); }
    bool AddAdlibSong(const std::string& name, const std::uint8_t* data, std::size_t size);
    bool SetAdlibWinPiece(const std::string& name, const std::uint8_t* data, std::size_t size);
    bool LoadC64Music(const std::vector<std::uint8_t>& diskImage);
    // The program files LoadC64Music takes from the disk, in the order it takes them: the
    // intro, the two songs (the first also holding the effects and engine sound) and the
    // victory song.
    static constexpr std::array<const char*, 4> kC64ProgramFiles = {"seqbeg", "seqgar1", "seqgar2", "wseq.o"};
    // The C64 disk is there but could not be read (`where` names it, "VORLANC1.D64" or the zip's
    // member): one warning with the reason, which the C64 source choices then leave unsaid.
    void RefuseC64Disk(const std::string& where, const std::string& why);

    // Samples of the first Amiga disk.
    bool LoadSampleFile(const std::uint8_t* disk, std::size_t size, const char* name);
    void CutVll0Samples(const std::uint8_t* bytes, std::size_t size);
    void CutVll1Samples(const std::uint8_t* bytes, std::size_t size);
    // One sample the two Cut functions take: its id, the file length it needs, and the sound as
    // the player knows it ("crash", "cop siren"; vll0.wave's sample 0 is the engine sound).
    struct SampleCut {
        SoundId id;
        std::size_t end;
        const char* sound;
    };
    enum class SampleFile { kVll0, kVll1 };
    // The samples a file of `size` bytes is too short to give, in the cutting order: the start
    // tells them, and the Cut functions leave them out (or empty).
    static std::vector<SampleCut> SamplesPastEnd(SampleFile file, std::size_t size);
    // The length the file needs for every sample.
    static std::size_t SampleFileNeeds(SampleFile file);
    const AudioSample* FindSample(SoundId id) const;
    std::size_t GetSampleCount() const { return samples.size(); }

    // Sources and levels.
    bool HasAmigaMusic() const { return amigaMusic != nullptr; }
    bool HasPcSpeakerMusic() const { return pcSpeakerMusic != nullptr; }
    bool HasAdlibMusic() const;
    bool HasC64Music() const;
    bool HasAdlibPatches() const { return !adlibPatches.empty(); }
    bool CanUseC64Effects() const { return !c64Program.empty(); }
    bool CanUseC64Engine() const { return !c64Program.empty(); }
    void SetMusicSource(MusicSource source, bool start);
    void SetEngineSource(EngineSource source);
    void SetSfxSource(SfxSource source);
    void SetSfxVolume(int v);
    void SetMusicVolume(int v);
    void SetMusicMuted(bool muted);
    MusicSource GetMusicSource() const { return musicSource; }
    EngineSource GetEngineSource() const { return engineSource; }
    SfxSource GetSfxSource() const { return sfxSource; }
    int GetSfxVolume() const { return sfxVolume; }
    int GetMusicVolume() const { return musicVolume; }
    bool IsMusicMuted() const { return musicMuted; }

    // Game pause.
    void PauseAll();
    void ResumeAll();
    bool IsPaused() const { return paused; }

    // Effects.
    void PlaySound(SoundId id, float volume, int rate);
    PcSpeakerSfx* EnsurePcSpeakerSfx();
    AdlibSfx* EnsureAdlibSfx();
    C64Sfx* EnsureC64Sfx();
    SDL_AudioDeviceID GetOneShotDevice() const { return oneShotDevice; }

    // The engine loop and the workshop loops.
    int StartLoop(int loopType, float volume);
    void StopLoop(int loopType);
    void SetEngineRpm(int rpm);
    void SetEnginePeriod(int period, int volume);
    void SetLoopSpeed(int speed);
    void SetMufflerRemoved(bool removed);
    void SetC64DriveLoop(bool on);
    void StartTuneLoop(int level);
    void SetTuneLoop(int level);
    void StopTuneLoop();
    void SetVl2TuneLoop(int level, bool flag);
    void StopVl2TuneLoop();
    void StartTireChangeLoop();
    void StopTireChangeLoop();
    void StartGasPumpSound();
    void StopGasPumpSound();
    bool IsEngineLoopRunning() const { return engineLoopRunning; }
    EngineSound* GetEngineSound() const { return engineSound.get(); }

    // Music and the radio.
    void PickRandomSong();
    void PlayWinPiece();
    bool IsWinPiecePlaying() const { return winPiecePlaying; }
    void RestartMusic();
    void StopMusic();
    void PauseMusic();
    void ResumeMusic();
    bool IsMusicPaused() const;
    bool HasMusic() const;
    void NextSong();
    void PreviousSong();
    std::string GetSongName() const;
    int GetSongIndex() const;
    int GetSongCount() const;
    void PlayAmigaNote(int channel, int instrument, int period, int volume);
    void PlayAmigaNotePair(int channelA, int period, int channelB);

    // One song of all the segments: the intro before each other segment, in random order.
    static std::vector<VlNote> BuildFallbackSong(const std::vector<std::vector<VlNote>>& segments);

    // Tests watch the calls of the scenes through one observer (none: nothing is reported).
    static void SetCallObserverForTesting(std::function<void(const AudioCallRecord&)> observer);

    // Stands in for a recognised AdLib bank in tests.
    void SetAdlibPatchesForTesting(std::vector<vl2mus::Patch> patches) { adlibPatches = std::move(patches); }

  private:
    bool PlayPcSpeakerEffect(SoundId id, double seconds);
    bool PlayAdlibEffect(SoundId id, double seconds);
    void PlayC64Effect(SoundId id, double seconds);
    void PlayAmigaSample(SoundId id, float volume, int rate);
    void StartPeriodPairLoop(int periodA, int periodB, float volume);
    void CreatePcSpeakerMusic();
    void NextPcSpeakerSong();
    void PreviousPcSpeakerSong();
    void StopAllMusicPlayers();
    float MusicLevel() const;
    std::uint16_t PcSpeakerGain() const;
    void ApplyMusicLevel();
    bool Racing() const { return engineLoopRunning && fixedPeriod == 0; }
    void Shutdown();

    std::unique_ptr<SoundPlayerFactory> factory;
    std::map<SoundId, AudioSample> samples;
    SDL_AudioDeviceID oneShotDevice = 0;
    std::unique_ptr<AmigaMusic> amigaMusic;
    std::unique_ptr<AdlibMusic> adlibMusic;
    std::unique_ptr<C64Music> c64Music;
    MusicSource musicSource = MusicSource::None;
    std::unique_ptr<PcSpeakerMusic> pcSpeakerMusic;
    std::vector<std::vector<VlNote>> pcSpeakerSongs;
    std::vector<std::string> pcSpeakerSongNames;
    int pcSpeakerSongIndex = 0;
    int sfxVolume = 8;
    int musicVolume = 8;
    bool musicMuted = false;
    bool winPiecePlaying = false;
    std::unique_ptr<EngineSound> engineSound;
    std::unique_ptr<AdlibEngine> adlibEngine;
    bool vl2TuneDroneOn = false;
    EngineSource engineSource = EngineSource::Amiga;
    SfxSource sfxSource = SfxSource::Amiga;
    bool isVl2 = false;
    std::unique_ptr<PcSpeakerSfx> pcSpeakerSfx;
    std::vector<vl2mus::Patch> adlibPatches;
    // Why the AdLib bank was left out, for the line refusing the AdLib effects; empty when there
    // was no bank to leave out.
    std::string adlibRefusal;
    // Why a sound device of the AdLib sound did not open, for the same line: the music's, which
    // takes the bank, or the effects' own; empty while none failed.
    std::string adlibDeviceFailure;
    // Why the AdLib effects cannot be had, for the line refusing them.
    std::string WhyNoAdlibSfx() const;
    // "<device> could not be opened", with SDL's reason when the open left one.
    static std::string DeviceNotOpened(const char* device);
    std::unique_ptr<AdlibSfx> adlibSfx;
    std::vector<std::uint8_t> c64Program;
    // How the line a failure of its routines gives names it.
    static constexpr const char* kC64ProgramName = "VORLANC1.D64: seqgar1";
    // Why there is no C64 sound program, for the line refusing the C64 effects or engine sound;
    // empty when the disk's own warning already said so.
    std::string c64Unavailable = "no VORLANC1.D64";
    std::unique_ptr<C64Sfx> c64Sfx;
    std::unique_ptr<C64Engine> c64Engine;
    bool c64AwaitsDriveBy = false;
    bool c64DriveByPlaying = false;
    bool c64OffRoadLoopOn = false;
    std::vector<pcspk::LoopSong> pcSpeakerLoops;
    std::int16_t fixedPeriod = 0;
    int fixedPeriodVolume = 0;
    int loopSpeed = 0;
    bool mufflerRemoved = false;
    bool engineLoopRunning = false;
    std::int16_t rpm = 1500;
    bool paused = false;
    bool musicWasPlaying = false;
    std::vector<SDL_AudioDeviceID> pausedDevices;
};

// A uniform index in [0, n-1] other than `except`, from one program-wide generator; n >= 2.
int RandomIndexExcept(int n, int except);
