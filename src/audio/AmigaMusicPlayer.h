#pragma once
// The Amiga disks' own music: four channels that play stretches of the two signed 8-bit sample
// banks at Amiga periods, with volumes shaped by eight-stage envelopes, read from note streams
// on a tick clock of 709379 / tempo Hz and mixed to one 16-bit channel.
//
// The audio callback renders and sequences; every change from the main thread (loading,
// starting, notes, stopping) happens under the device lock. Without a device
// (`StartWithoutDevice`) the same code renders by hand for tests and benchmarks.
#include "audio/SoundPlayers.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

class AmigaMusicPlayer final : public AmigaMusic {
  public:
    static constexpr int kChannels = 4;
    static constexpr int kMarks = 5;
    // Reading more than this many bytes of one channel in one row ends its row, so a stream
    // that jumps to itself cannot hang the audio thread.
    static constexpr int kMaxBytesPerRow = 1024;

    struct InstrumentDef {
        int envelope = 0;
        int oneShot = 0; // 0: the sample loops
        int bank = 0;    // 0: wave 0, 1: wave 1, anything else is silent
        int length = 0;  // bytes
        int offset = 0;  // bytes into the bank
        bool operator==(const InstrumentDef&) const = default;
    };

    // Targets of the eight stages in e[0..7], their rates in e[8..15].
    struct EnvelopeDef {
        std::array<std::int16_t, 16> e{};
        bool operator==(const EnvelopeDef&) const = default;
    };

    struct EnvelopeState {
        EnvelopeDef def;
        int previous = 0; // the value before target 0
        int volume = 64;
        int factor = 15;
        int stage = 0; // 0: finished, 1-8
        int wait = 0;  // ticks
        int level = 0; // the channel's loudness in the mix

        void Start(const EnvelopeDef& definition, int previousValue, int channelVolume, int noteFactor);
        void Step();
        int Scale(int x) const;

      private:
        int Target(int i) const;
        void Approach(int step, int i);
    };

    struct ChannelState {
        std::size_t position = 0; // in the note data
        int wait = 0;             // rows
        int instrument = 0;
        int volume = 64;
        bool sounding = false;
        int bank = 0;
        std::size_t sampleStart = 0;
        int sampleLength = 0;
        double playPosition = 0;
        double step = 0; // sample bytes per output sample
        bool loop = false;
        bool hasEnvelope = false;
        EnvelopeState envelope;
        std::array<std::size_t, kMarks> marks{};
        std::array<bool, kMarks> markSet{};
        std::array<std::int16_t, kMarks> counters{-1, -1, -1, -1, -1};
    };

    using Song = std::array<std::size_t, kChannels>;

    // The five files Load takes, in the order it takes them.
    enum class MusicFile { kNote, kWave1, kWave0, kInstruments, kEnvelopes };
    static constexpr std::array<MusicFile, 5> kMusicFiles = {MusicFile::kNote, MusicFile::kWave1,
                                                             MusicFile::kWave0, MusicFile::kInstruments,
                                                             MusicFile::kEnvelopes};
    // Its name on the first disk ("mvl.note").
    static const char* FileName(MusicFile file);
    // Why Load refuses `bytes` as `file`, a phrase for a line that names the file ("it holds no
    // whole song"); empty when it takes them. Load plays no music when it refuses any of the
    // five, or when the five give only Silent songs, so the start asks both to tell what it
    // would refuse.
    static std::string Refusal(MusicFile file, std::span<const std::uint8_t> bytes, bool vl2);

    // The game plays the first songs in rotation and one song as its victory piece, at the end
    // of the game, from these instruments; the intro and the gas station play cue notes of one
    // instrument.
    static constexpr int kRotationSongs = 3;
    static constexpr int kVictorySong = kRotationSongs;
    static constexpr int kVictoryTempo = 42000;
    static constexpr std::array<int, kChannels> kVictoryInstruments = {0, 5, 1, 2};
    static constexpr std::array<int, kChannels> kVictoryVolumes = {64, 22, 64, 64};
    static constexpr int kCueInstrument = 6;

    // What keeps a note of an instrument from sounding as the instrument says. StartNote plays
    // no note of the first three; an empty sample sounds nothing, nor does one of a single byte
    // (its loop is one level, no wave); a clipped one is cut at its bank's end.
    enum class InstrumentFault { kNone, kMissing, kNoBank, kPastBank, kEmpty, kTooShort, kClipped };
    // The fewest sample bytes that make a wave.
    static constexpr int kShortestSound = 2;
    static InstrumentFault Fault(std::span<const InstrumentDef> instruments, int number,
                                 std::size_t wave0Size, std::size_t wave1Size);
    static bool Unheard(InstrumentFault fault) {
        return fault != InstrumentFault::kNone && fault != InstrumentFault::kClipped;
    }
    // The instruments the notes of the songs the game plays start with: the player's own rows
    // run from each song the rotation may start on, and from the victory piece, until they stop
    // or come round to a row they were at before, so only notes it reaches count, each with the
    // instrument its channel then has.
    struct SongPlay {
        std::vector<int> instruments; // sorted
        // False when the songs did not all stop or come round within the work the check may do
        // (kSongCheckBudget): the notes past where it got are not known.
        bool whole = true;
        bool operator==(const SongPlay&) const = default;
    };
    // What running the rows may cost for all the songs together: a stream byte read counts one,
    // a row kSongCheckRowCost (going over the channels' state to see whether it came round takes
    // about as long as reading that many bytes). It comes to some 300,000 rows of a few notes,
    // some 40 ms. Each song the check starts on (the rotation's and the victory piece) has an
    // equal share of it, and what a song leaves of its share goes to the songs after it: a song
    // that comes round within its share is followed round whatever the others hold.
    static constexpr long long kSongCheckBudget = 8'000'000;
    static constexpr long long kSongCheckRowCost = 16;
    // The answer for the last note data asked about is kept, so the start's check and Load run
    // the rows once between them.
    static SongPlay SongInstruments(std::span<const std::uint8_t> notes, const std::vector<Song>& songs);
    // Whether no note of those songs would sound: Load refuses such music, as it refuses a file,
    // so that the game plays another music and the start can say so. Songs the check did not
    // play out may reach an instrument that sounds, so their music is kept.
    static bool Silent(std::span<const InstrumentDef> instruments, const SongPlay& songs,
                       std::size_t wave0Size, std::size_t wave1Size);

    // The three tables; false (and the outputs untouched) when the bytes do not parse.
    static bool ParseNotes(std::span<const std::uint8_t> bytes, std::vector<Song>& songs);
    // As ParseNotes, with why the bytes do not parse ("its second song has a stream without
    // its end byte"); empty when they do.
    static std::string ReadSongs(std::span<const std::uint8_t> bytes, std::vector<Song>& songs);
    static bool ParseInstruments(std::span<const std::uint8_t> bytes, bool vl2,
                                 std::vector<InstrumentDef>& instruments);
    static bool ParseEnvelopes(std::span<const std::uint8_t> bytes, std::vector<EnvelopeDef>& envelopes);

    static int NoteToPeriod(int note);

    // `random` picks the songs; null takes the sound's stream of the program's seed (which the
    // other music and effect choices draw from too), so when the music is loaded changes nothing
    // the game draws.
    explicit AmigaMusicPlayer(std::mt19937* random = nullptr);
    ~AmigaMusicPlayer() override;
    AmigaMusicPlayer(const AmigaMusicPlayer&) = delete;
    AmigaMusicPlayer& operator=(const AmigaMusicPlayer&) = delete;

    bool Open(int rate) override;
    bool Load(const std::uint8_t* note, std::size_t noteSize, const std::uint8_t* wave1,
              std::size_t wave1Size, const std::uint8_t* wave0, std::size_t wave0Size,
              const std::uint8_t* ins, std::size_t insSize, const std::uint8_t* env, std::size_t envSize,
              bool vl2) override;
    void Start() override;
    void Stop() override;
    void Close() override;
    void SetVolume(float level) override;
    void Pause() override;
    void Resume() override;
    bool IsPaused() const override;
    void PlaySequence(int song, int tempo, const std::array<int, 4>& instruments,
                      const std::array<int, 4>& volumes) override;
    void PlayNote(int channel, int instrument, int period, int volume) override;

    // The device callback's body: renders n / 2 samples and hands them to the recording.
    void Render(std::uint8_t* buffer, int n) override;
    // Renders `count` samples, nothing else.
    void Render(std::int16_t* out, int count);
    static void SDLCALL AudioCallback(void* self, Uint8* buffer, int n);

    // Renders by hand at this rate, with no device and no lock.
    void StartWithoutDevice(int rate);

    // The sequencer, run by Render; public so tests can drive it a row or a tick at a time.
    bool ResetSong();
    void ProcessRow();
    void StepEnvelopes();
    void StartSequenceNote(int channel, int note);
    // False, with the channel left as it was, when the instrument, its bank or its offset is bad.
    bool StartNote(int channel, int period, int factor);
    double PeriodToStep(int period) const;

    const ChannelState& Channel(int i) const { return channels_[static_cast<std::size_t>(i)]; }
    int CurrentSong() const { return currentSong_; }
    int SongCount() const { return songCount_; }
    int Speed() const { return speed_; }
    int Transpose() const { return transpose_; }
    int Tempo() const { return tempo_; }
    std::uint64_t TickCount() const { return tickCounter_; }
    bool IsLoaded() const { return loaded_.load(std::memory_order_relaxed); }
    bool IsPlaying() const { return playing_.load(std::memory_order_relaxed); }
    SDL_AudioDeviceID GetDevice() const { return device_; }

  private:
    void RunCommand(int channel, int command);
    // Adds `run` samples of a sounding channel into `mix`.
    void MixChannel(ChannelState& c, float* mix, int run) const;
    // The next stream byte as an argument, or -1 past the end of the note data.
    int TakeArgument(ChannelState& c);
    int PeekArgument(const ChannelState& c) const;
    void JumpToMark(ChannelState& c, int mark);
    void FreshChannel(int channel);
    double SamplesPerTick() const;
    void Lock();
    void Unlock();

    std::vector<std::uint8_t> notes_;
    std::vector<InstrumentDef> instruments_;
    std::vector<EnvelopeDef> envelopes_;
    std::vector<Song> songs_;
    std::vector<std::int8_t> wave0_;
    std::vector<std::int8_t> wave1_;
    std::array<ChannelState, kChannels> channels_{};
    int currentSong_ = 0;
    int songCount_ = 0;
    int noteFactor_ = 9;
    int transpose_ = 84;
    int speed_ = 2;
    int tempo_ = 35000;
    std::uint64_t tickCounter_ = 0;
    double tickAccumulator_ = 0;
    int outputRate_ = 44100;
    std::atomic<bool> loaded_{false};
    std::atomic<bool> playing_{false};
    std::atomic<bool> paused_{false};
    std::atomic<float> volume_{0.8f};
    SDL_AudioDeviceID device_ = 0;
    std::mt19937* random_;
    // Stream bytes ProcessRow has read, for the song check's budget.
    long long bytesRead_ = 0;
    // Set only while SongInstruments runs the rows: the instruments the notes start with, and
    // no note sounds.
    std::vector<int>* heard_ = nullptr;
};
