/*
 * Replaces the program's sound players with fakes that render zeros and write calls as text into a
 * FakeSoundWorld, so a test can check what the audio code asked for. A factory hands out the
 * players, and the fakes it makes share one world: its flags and lists decide which devices open,
 * which songs are refused and when a song has ended, and its log is searched afterwards with Count
 * and Has. One factory variant uses the real Amiga music player without a device. Two helpers
 * build a small C64 disk image and an AudioManager that already has its AdLib patches and C64
 * programs.
 */
#include "support/FakeSoundPlayers.h"

#include "audio/AmigaMusicPlayer.h"
#include "support/D64Writer.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace testsupport {

// Counts the logged calls that begin with the prefix; rfind from position 0 can match only at the
// start. Arguments may be left off, but longer names match too: "AdlibSfx::Stop" counts both
// "AdlibSfx::Stop 2" and "AdlibSfx::StopDrone".
int FakeSoundWorld::Count(const std::string& prefix) const {
    return static_cast<int>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
}

// Needs the whole entry, arguments included: "C64Engine::SetRpm" does not find "C64Engine::SetRpm
// 3000".
bool FakeSoundWorld::Has(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

namespace {

// Builds a log entry from the name and each argument after a space, in stream format: a volume of
// 0.5 gives "AmigaMusic::SetVolume 0.5", 1.0 gives "1", and a bool gives 1 or 0. A change of
// format or argument order here changes what Count and Has find.
template <typename... Args> std::string Call(const char* name, Args... args) {
    std::ostringstream out;
    out << name;
    ((out << ' ' << args), ...);
    return out.str();
}

// Passes the answer through and, on a refusal, leaves kRefusedDevice as the SDL error, as a failed
// device open would. The "%s" keeps percent signs in the text from being read as formats. The
// AdLib fakes use it; the others return their flag without touching the SDL error.
bool Opens(bool agrees) {
    if (!agrees)
        SDL_SetError("%s", kRefusedDevice);
    return agrees;
}

// A length of zero or below writes nothing; without the check a negative n would turn into a huge
// size_t.
void Silence(std::uint8_t* buffer, int n) {
    std::memset(buffer, 0, n > 0 ? static_cast<std::size_t>(n) : 0);
}

class FakeAmigaMusic final : public AmigaMusic {
  public:
    explicit FakeAmigaMusic(FakeSoundWorld& w) : w_(w) {}
    void Render(std::uint8_t* b, int n) override { Silence(b, n); }
    bool Open(int rate) override {
        // Logged before the answer, so a refused open shows up too.
        w_.calls.push_back(Call("AmigaMusic::Open", rate));
        return w_.amigaOpens;
    }
    bool Load(const std::uint8_t*, std::size_t a, const std::uint8_t*, std::size_t b, const std::uint8_t*,
              std::size_t c, const std::uint8_t*, std::size_t d, const std::uint8_t*, std::size_t e,
              bool vl2) override {
        // The data itself is ignored; its five sizes go into the log in parameter order, then vl2
        // as 1 or 0.
        w_.calls.push_back(Call("AmigaMusic::Load", a, b, c, d, e, vl2));
        return true;
    }
    void Start() override { w_.calls.push_back("AmigaMusic::Start"); }
    void Stop() override { w_.calls.push_back("AmigaMusic::Stop"); }
    void Close() override { w_.calls.push_back("AmigaMusic::Close"); }
    void SetVolume(float v) override { w_.calls.push_back(Call("AmigaMusic::SetVolume", v)); }
    void Pause() override {
        // One flag for the Amiga, PC speaker, AdLib and C64 music fakes: pausing one makes
        // IsPaused true on the others as well. Starting or stopping the music does not change it.
        w_.musicPaused = true;
        w_.calls.push_back("AmigaMusic::Pause");
    }
    void Resume() override {
        w_.musicPaused = false;
        w_.calls.push_back("AmigaMusic::Resume");
    }
    bool IsPaused() const override { return w_.musicPaused; }
    void PlaySequence(int song, int tempo, const std::array<int, 4>& i,
                      const std::array<int, 4>& v) override {
        w_.calls.push_back(
            Call("AmigaMusic::PlaySequence", song, tempo, i[0], i[1], i[2], i[3], v[0], v[1], v[2], v[3]));
    }
    void PlayNote(int channel, int instrument, int period, int volume) override {
        w_.calls.push_back(Call("AmigaMusic::PlayNote", channel, instrument, period, volume));
    }

  private:
    FakeSoundWorld& w_;
};

class FakePcSpeakerMusic final : public PcSpeakerMusic {
  public:
    explicit FakePcSpeakerMusic(FakeSoundWorld& w) : w_(w) {}
    void Render(std::uint8_t* b, int n) override { Silence(b, n); }
    bool Open(int rate) override {
        w_.calls.push_back(Call("PcSpeakerMusic::Open", rate));
        // The same flag answers for FakePcSpeakerSfx::Init, so music and effects are refused
        // together.
        return w_.pcSpeakerOpens;
    }
    void Close() override { w_.calls.push_back("PcSpeakerMusic::Close"); }
    void SetSong(const std::vector<VlNote>& song) override {
        // The song is logged as its note count and first divisor; an empty one gives "0 0", as
        // there is no song[0] to read.
        w_.calls.push_back(Call("PcSpeakerMusic::SetSong", song.size(), song.empty() ? 0 : song[0].divisor));
    }
    void SetGain(std::uint16_t gain) override { w_.calls.push_back(Call("PcSpeakerMusic::SetGain", gain)); }
    void Play() override { w_.calls.push_back("PcSpeakerMusic::Play"); }
    void Stop() override { w_.calls.push_back("PcSpeakerMusic::Stop"); }
    void Pause() override {
        w_.musicPaused = true;
        w_.calls.push_back("PcSpeakerMusic::Pause");
    }
    void Resume() override {
        w_.musicPaused = false;
        w_.calls.push_back("PcSpeakerMusic::Resume");
    }
    bool IsPaused() const override { return w_.musicPaused; }
    // Returns the flag and clears it in one step, so an end set in the world is reported once.
    bool TakeSongEnded() override { return std::exchange(w_.pcSpeakerSongEnded, false); }

  private:
    FakeSoundWorld& w_;
};

// Takes songs by name alone: the world's adlibTooLong and adlibNoSongs lists decide which are
// refused, and the bytes are not looked at. Accepted names collect in the world's adlibSongs,
// which answers the count and name queries, so a second instance on the same world goes on with
// the same list.
class FakeAdlibMusic final : public AdlibMusic {
  public:
    explicit FakeAdlibMusic(FakeSoundWorld& w) : w_(w) {}
    void Render(std::uint8_t* b, int n) override { Silence(b, n); }
    bool LoadBank(const std::uint8_t*, std::size_t size) override {
        w_.calls.push_back(Call("AdlibMusic::LoadBank", size));
        return true;
    }
    // Depends on adlibOpens only, unlike the AdLib effects and engine.
    bool Init() override { return Opens(w_.adlibOpens); }
    bool AddSong(const std::string& name, const std::uint8_t*, std::size_t) override {
        if (Refuses(name))
            return false;
        w_.adlibSongs.push_back(name);
        return true;
    }
    bool SetWinPiece(const std::string& name, const std::uint8_t*, std::size_t) override {
        // An accepted win piece is not stored; HasWinPiece answers from the world's
        // adlibHasWinPiece, which this does not change.
        return !Refuses(name);
    }
    bool RefusedForLength() const override { return refusedForLength_; }
    void SetVolume(float v) override { w_.calls.push_back(Call("AdlibMusic::SetVolume", v)); }
    void Start() override { w_.calls.push_back("AdlibMusic::Start"); }
    void Stop() override { w_.calls.push_back("AdlibMusic::Stop"); }
    void Close() override { w_.calls.push_back("AdlibMusic::Close"); }
    void Pause() override {
        w_.musicPaused = true;
        w_.calls.push_back("AdlibMusic::Pause");
    }
    void Resume() override {
        w_.musicPaused = false;
        w_.calls.push_back("AdlibMusic::Resume");
    }
    bool IsPaused() const override { return w_.musicPaused; }
    void SelectSong(int index) override {
        // Stored as given, with no check against the song count; GetSongName gives an empty name
        // for an index past the last song.
        w_.adlibCurrent = index;
        w_.calls.push_back(Call("AdlibMusic::SelectSong", index));
    }
    int GetCurrentSong() const override { return w_.adlibCurrent; }
    int GetSongCount() const override { return static_cast<int>(w_.adlibSongs.size()); }
    std::string GetSongName() const override {
        return w_.adlibCurrent < GetSongCount() ? w_.adlibSongs[static_cast<std::size_t>(w_.adlibCurrent)]
                                                : "";
    }
    bool TakeSongEnded() override { return std::exchange(w_.adlibSongEnded, false); }
    bool HasWinPiece() const override { return w_.adlibHasWinPiece; }
    void PlayWinPiece() override { w_.calls.push_back("AdlibMusic::PlayWinPiece"); }

  private:
    // Decides on a name and records why. Each call overwrites refusedForLength_, so
    // RefusedForLength speaks for the latest AddSong or SetWinPiece; a name on both lists counts
    // as too long.
    bool Refuses(const std::string& name) {
        const auto named = [&name](const std::vector<std::string>& names) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        refusedForLength_ = named(w_.adlibTooLong);
        return refusedForLength_ || named(w_.adlibNoSongs);
    }

    FakeSoundWorld& w_;
    bool refusedForLength_ = false;
};

// Takes any program that is not empty, whatever its bytes. Names of accepted songs go into the
// world, like the AdLib ones, but AddSong and AddWinSong leave no entry in the call log.
class FakeC64Music final : public C64Music {
  public:
    explicit FakeC64Music(FakeSoundWorld& w) : w_(w) {}
    void Render(std::uint8_t* b, int n) override { Silence(b, n); }
    bool AddSong(const std::string& name, const std::vector<std::uint8_t>& program) override {
        if (program.empty())
            return false;
        w_.c64Songs.push_back(name);
        return true;
    }
    bool AddWinSong(const std::string&, const std::vector<std::uint8_t>& program) override {
        // Keeps nothing: HasWinSong reads the world's c64HasWinSong, which stays as it was.
        return !program.empty();
    }
    // The same text whatever was refused, and also when nothing was.
    std::string GetRefusal() const override { return "not recognized"; }
    // c64Opens also answers for the C64 effects and engine, so the three open or fail together.
    bool Open() override { return w_.c64Opens; }
    void SetVolume(float v) override { w_.calls.push_back(Call("C64Music::SetVolume", v)); }
    void Play() override { w_.calls.push_back("C64Music::Play"); }
    void Stop() override { w_.calls.push_back("C64Music::Stop"); }
    void Clear() override { w_.calls.push_back("C64Music::Clear"); }
    void Pause() override {
        w_.musicPaused = true;
        w_.calls.push_back("C64Music::Pause");
    }
    void Resume() override {
        w_.musicPaused = false;
        w_.calls.push_back("C64Music::Resume");
    }
    bool IsPaused() const override { return w_.musicPaused; }
    void SelectSong(int index) override {
        w_.c64Current = index;
        w_.calls.push_back(Call("C64Music::SelectSong", index));
    }
    int GetCurrentIndex() const override { return w_.c64Current; }
    int GetSongCount() const override { return static_cast<int>(w_.c64Songs.size()); }
    std::string GetCurrentName() const override {
        return w_.c64Current < GetSongCount() ? w_.c64Songs[static_cast<std::size_t>(w_.c64Current)] : "";
    }
    bool TakeFinished() override { return std::exchange(w_.c64SongEnded, false); }
    bool HasWinSong() const override { return w_.c64HasWinSong; }
    void PlayWinSong() override { w_.calls.push_back("C64Music::PlayWinSong"); }

  private:
    FakeSoundWorld& w_;
};

class FakePcSpeakerSfx final : public PcSpeakerSfx {
  public:
    explicit FakePcSpeakerSfx(FakeSoundWorld& w) : w_(w) {}
    void Render(std::uint8_t* b, int n) override { Silence(b, n); }
    bool Init() override { return w_.pcSpeakerOpens; }
    // The id comes from the world so that a test can choose it; the AdLib and C64 effects and
    // engine fakes return 0, which SDL hands out only for a failed open.
    SDL_AudioDeviceID GetDevice() const override { return w_.pcSpeakerDevice; }
    void SetVolume(float v) override { w_.calls.push_back(Call("PcSpeakerSfx::SetVolume", v)); }
    void SetLoops(const std::vector<pcspk::LoopSong>& loops) override {
        // Only the number of loops is logged, not what is in them.
        w_.calls.push_back(Call("PcSpeakerSfx::SetLoops", loops.size()));
    }
    void SetAltMode(bool alt) override { w_.calls.push_back(Call("PcSpeakerSfx::SetAltMode", alt)); }
    void SetMufflerRemoved(bool m) override {
        w_.calls.push_back(Call("PcSpeakerSfx::SetMufflerRemoved", m));
    }
    void Play(pcspk::Effect effect) override {
        w_.calls.push_back(Call("PcSpeakerSfx::Play", static_cast<int>(effect)));
    }
    void PlayLoop(int index, double seconds) override {
        w_.calls.push_back(Call("PcSpeakerSfx::PlayLoop", index, seconds));
    }
    void StopLoop() override { w_.calls.push_back("PcSpeakerSfx::StopLoop"); }
    void StartScreech(double s) override { w_.calls.push_back(Call("PcSpeakerSfx::StartScreech", s)); }
    void StartSiren(double s) override { w_.calls.push_back(Call("PcSpeakerSfx::StartSiren", s)); }
    void StartEngine() override { w_.calls.push_back("PcSpeakerSfx::StartEngine"); }
    void StopEngine() override { w_.calls.push_back("PcSpeakerSfx::StopEngine"); }
    void SetEngineRpm(int rpm) override { w_.calls.push_back(Call("PcSpeakerSfx::SetEngineRpm", rpm)); }
    void SetEngineDivisor(std::uint16_t d) override {
        w_.calls.push_back(Call("PcSpeakerSfx::SetEngineDivisor", d));
    }
    void SetFixedTone(std::uint16_t d) override { w_.calls.push_back(Call("PcSpeakerSfx::SetFixedTone", d)); }

  private:
    FakeSoundWorld& w_;
};

class FakeAdlibSfx final : public AdlibSfx {
  public:
    explicit FakeAdlibSfx(FakeSoundWorld& w) : w_(w) {}
    void Render(std::uint8_t* b, int n) override { Silence(b, n); }
    bool Init(const std::vector<vl2mus::Patch>& patches) override {
        // The patch count is logged even when the init is then refused.
        w_.calls.push_back(Call("AdlibSfx::Init", patches.size()));
        // Both flags are needed: with adlibOpens true and adlibEffectsAndEngineOpen false, the
        // music opens while the effects and the engine refuse.
        return Opens(w_.adlibOpens && w_.adlibEffectsAndEngineOpen);
    }
    SDL_AudioDeviceID GetDevice() const override { return 0; }
    void SetVolume(float v) override { w_.calls.push_back(Call("AdlibSfx::SetVolume", v)); }
    void Play(int kind, double seconds) override {
        w_.calls.push_back(Call("AdlibSfx::Play", kind, seconds));
    }
    void Stop(int kind) override { w_.calls.push_back(Call("AdlibSfx::Stop", kind)); }
    void StartDrone() override { w_.calls.push_back("AdlibSfx::StartDrone"); }
    void SetDrone(int level) override { w_.calls.push_back(Call("AdlibSfx::SetDrone", level)); }
    void StopDrone() override { w_.calls.push_back("AdlibSfx::StopDrone"); }

  private:
    FakeSoundWorld& w_;
};

class FakeC64Sfx final : public C64Sfx {
  public:
    explicit FakeC64Sfx(FakeSoundWorld& w) : w_(w) {}
    void Render(std::uint8_t* b, int n) override { Silence(b, n); }
    bool Init(const std::vector<std::uint8_t>& program) override {
        // Only the size is logged, and the result does not depend on the program, so an empty one
        // is accepted too.
        w_.calls.push_back(Call("C64Sfx::Init", program.size()));
        return w_.c64Opens;
    }
    SDL_AudioDeviceID GetDevice() const override { return 0; }
    void SetVolume(float v) override { w_.calls.push_back(Call("C64Sfx::SetVolume", v)); }
    void Play(int subtune, double seconds) override {
        w_.calls.push_back(Call("C64Sfx::Play", subtune, seconds));
    }
    void Stop() override { w_.calls.push_back("C64Sfx::Stop"); }

  private:
    FakeSoundWorld& w_;
};

// Logs engine calls as they come and keeps no running state: a SetRpm before Start is logged like
// any other.
class FakeAdlibEngine final : public AdlibEngine {
  public:
    explicit FakeAdlibEngine(FakeSoundWorld& w) : w_(w) {}
    void Render(std::uint8_t* b, int n) override { Silence(b, n); }
    bool Init() override { return Opens(w_.adlibOpens && w_.adlibEffectsAndEngineOpen); }
    SDL_AudioDeviceID GetDevice() const override { return 0; }
    void SetVolume(float v) override { w_.calls.push_back(Call("AdlibEngine::SetVolume", v)); }
    void SetMufflerRemoved(bool m) override { w_.calls.push_back(Call("AdlibEngine::SetMufflerRemoved", m)); }
    void Start() override { w_.calls.push_back("AdlibEngine::Start"); }
    void Stop() override { w_.calls.push_back("AdlibEngine::Stop"); }
    void SetRpm(int rpm) override { w_.calls.push_back(Call("AdlibEngine::SetRpm", rpm)); }
    void SetSpeedOffset(int offset) override {
        w_.calls.push_back(Call("AdlibEngine::SetSpeedOffset", offset));
    }

  private:
    FakeSoundWorld& w_;
};

class FakeC64Engine final : public C64Engine {
  public:
    explicit FakeC64Engine(FakeSoundWorld& w) : w_(w) {}
    void Render(std::uint8_t* b, int n) override { Silence(b, n); }
    // Unlike FakeC64Sfx::Init, this leaves no entry in the log.
    bool Init(const std::vector<std::uint8_t>&) override { return w_.c64Opens; }
    SDL_AudioDeviceID GetDevice() const override { return 0; }
    void SetVolume(float v) override { w_.calls.push_back(Call("C64Engine::SetVolume", v)); }
    void Start() override { w_.calls.push_back("C64Engine::Start"); }
    void Stop() override { w_.calls.push_back("C64Engine::Stop"); }
    void SetRpm(int rpm) override { w_.calls.push_back(Call("C64Engine::SetRpm", rpm)); }
    void SetMoving(bool fast) override { w_.calls.push_back(Call("C64Engine::SetMoving", fast)); }
    void StartTuneSound(int level) override { w_.calls.push_back(Call("C64Engine::StartTuneSound", level)); }
    void SetTuneParam(int level) override { w_.calls.push_back(Call("C64Engine::SetTuneParam", level)); }

  private:
    FakeSoundWorld& w_;
};

// The Amiga music's own player, which takes the files as the game does, without a device: the
// test's sound driver opens one device, which the engine sound takes.
class DevicelessAmigaMusic final : public AmigaMusic {
  public:
    bool Open(int rate) override {
        // Takes the place of opening a device, so the result is true whatever the world's
        // amigaOpens says.
        player_.StartWithoutDevice(rate);
        return true;
    }
    bool Load(const std::uint8_t* note, std::size_t noteSize, const std::uint8_t* wave1,
              std::size_t wave1Size, const std::uint8_t* wave0, std::size_t wave0Size,
              const std::uint8_t* ins, std::size_t insSize, const std::uint8_t* env, std::size_t envSize,
              bool vl2) override {
        return player_.Load(note, noteSize, wave1, wave1Size, wave0, wave0Size, ins, insSize, env, envSize,
                            vl2);
    }
    void Start() override { player_.Start(); }
    void Stop() override { player_.Stop(); }
    void Close() override { player_.Close(); }
    void SetVolume(float level) override { player_.SetVolume(level); }
    void Pause() override { player_.Pause(); }
    void Resume() override { player_.Resume(); }
    bool IsPaused() const override { return player_.IsPaused(); }
    void PlaySequence(int song, int tempo, const std::array<int, 4>& instruments,
                      const std::array<int, 4>& volumes) override {
        player_.PlaySequence(song, tempo, instruments, volumes);
    }
    void PlayNote(int channel, int instrument, int period, int volume) override {
        player_.PlayNote(channel, instrument, period, volume);
    }
    void Render(std::uint8_t* buffer, int n) override { player_.Render(buffer, n); }

  private:
    AmigaMusicPlayer player_;
};

// Makes a new player on each call. The fakes all write to the same world, so its log keeps their
// calls in the order they came, across players.
class FakeFactory final : public SoundPlayerFactory {
  public:
    FakeFactory(FakeSoundWorld& w, bool ownAmigaMusic) : w_(w), ownAmigaMusic_(ownAmigaMusic) {}
    std::unique_ptr<AmigaMusic> MakeAmigaMusic() override {
        // This player is not given the world: its calls never reach the log and its pause state is
        // its own.
        if (ownAmigaMusic_)
            return std::make_unique<DevicelessAmigaMusic>();
        return std::make_unique<FakeAmigaMusic>(w_);
    }
    std::unique_ptr<PcSpeakerMusic> MakePcSpeakerMusic() override {
        return std::make_unique<FakePcSpeakerMusic>(w_);
    }
    std::unique_ptr<AdlibMusic> MakeAdlibMusic() override { return std::make_unique<FakeAdlibMusic>(w_); }
    std::unique_ptr<C64Music> MakeC64Music() override { return std::make_unique<FakeC64Music>(w_); }
    std::unique_ptr<PcSpeakerSfx> MakePcSpeakerSfx() override {
        return std::make_unique<FakePcSpeakerSfx>(w_);
    }
    std::unique_ptr<AdlibSfx> MakeAdlibSfx() override { return std::make_unique<FakeAdlibSfx>(w_); }
    std::unique_ptr<C64Sfx> MakeC64Sfx() override { return std::make_unique<FakeC64Sfx>(w_); }
    std::unique_ptr<AdlibEngine> MakeAdlibEngine() override { return std::make_unique<FakeAdlibEngine>(w_); }
    std::unique_ptr<C64Engine> MakeC64Engine() override { return std::make_unique<FakeC64Engine>(w_); }

  private:
    // Not owned; passed on to each fake, so the world must outlive the factory and the players it
    // made.
    FakeSoundWorld& w_;
    bool ownAmigaMusic_;
};

} // namespace

std::unique_ptr<SoundPlayerFactory> MakeFakePlayerFactory(FakeSoundWorld& world) {
    return std::make_unique<FakeFactory>(world, false);
}

// Only the Amiga music is real here; the other players are still fakes and log as usual.
std::unique_ptr<SoundPlayerFactory> MakeFakePlayerFactoryWithAmigaMusic(FakeSoundWorld& world) {
    return std::make_unique<FakeFactory>(world, true);
}

// Builds a disk image whose directory lists the given names in order; names past the eighth are
// left out. The contents are filler, meant for finding and loading programs rather than running
// them.
std::vector<std::uint8_t> MakeC64Disk(const std::vector<std::string>& programs) {
    DiskBuilder disk;
    // One directory sector holds eight entries; each program gets one sector of track 17.
    for (std::size_t i = 0; i < programs.size() && i < 8; ++i) {
        const int sector = static_cast<int>(i);
        disk.Entry({18, 1}, sector, 0x82, {17, sector}, programs[i]);
        // Length and filler both depend on the position, so programs can be told apart: the one at
        // i = 2 has 42 bytes, 00 10 and then forty of 0x12.
        std::vector<std::uint8_t> bytes(40 + i, static_cast<std::uint8_t>(0x10 + i));
        bytes[0] = 0x00;
        bytes[1] = 0x10;
        // A chain of one sector is enough, as the longest program has 47 bytes.
        disk.Chain({{17, sector}}, bytes);
    }
    return disk.Image();
}

// Makes an AudioManager whose players are all fakes, with AdLib patches and C64 programs already
// handed to it. Those players keep using the world, so it must live as long as the manager.
std::unique_ptr<AudioManager> MakeAudioWithEverySource(FakeSoundWorld& world) {
    auto audio = std::make_unique<AudioManager>(MakeFakePlayerFactory(world));
    // Three default patches: FakeAdlibSfx logs only their number, so their contents do not matter
    // to it.
    audio->SetAdlibPatchesForTesting(std::vector<vl2mus::Patch>(3));
    audio->LoadC64Music(MakeC64Disk({"seqbeg", "seqgar1", "seqgar2", "wseq.o"}));
    // Done last, because the setup above can already write to the world through the fakes.
    world.Clear();
    return audio;
}

} // namespace testsupport
