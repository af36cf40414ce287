/*
 * Checks how AudioManager cuts samples out of the wave files, chooses and drives its sound
 * players, and words its refusals, using generated disks, programs and waves. In many tests the
 * manager gets fake players that append each call as text to a FakeSoundWorld, and the test
 * compares that list with the expected one. LogCapture does the same for log lines, and the
 * one-shot effects are checked as the PCM values recorded through pcmdump. SoundTest picks the SDL
 * driver and closes the audio subsystem after a test; OneShots adds a manager already filled with
 * samples. The last tests run real C64 code on generated programs. Set-up also makes calls and log
 * lines, so a test clears the world or starts its capture just before the step it judges.
 */
#include "audio/AudioManager.h"
#include "audio/C64Sound.h"

#include "audio/PcmDump.h"
#include "data/AssetManager.h"
#include "support/AdfWriter.h"
#include "support/C64ProgramWriter.h"
#include "support/D64Writer.h"
#include "support/FakeSoundPlayers.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace testsupport;
using MusicSource = AudioManager::MusicSource;
using EngineSource = AudioManager::EngineSource;
using SfxSource = AudioManager::SfxSource;

// Builds an expected call line the way the tables below spell them: the name, then each argument
// after one space. Numbers go through an ordinary stream, so a double keeps six significant
// digits. Call("PcSpeakerSfx::StartScreech", 4096.0 / 16270.0) ends in 0.251752, and the
// comparison holds only while the fakes print with the same precision.
template <typename... Args> std::string Call(const char* name, Args... args) {
    std::ostringstream out;
    out << name;
    ((out << ' ' << args), ...);
    return out.str();
}

// Builds the image of a game disk in memory. The two wave files are enough for the samples and the
// engine sound; the three extra files are needed by the Amiga music. The sizes 100, 60, 30, 2500
// and 40000 all differ, so a test that reads them back from a call can tell which file ended up in
// which argument.
std::vector<unsigned char> Disk1(bool withMusicFiles = false) {
    AdfWriter disk(AdfFormat::kFfs, false, "VL1_1");
    disk.AddFile("vll0.wave", MakeWaveFile(40000, true));
    disk.AddFile("vll1.wave", MakeWaveFile(2500, false));
    if (withMusicFiles) {
        disk.AddFile("mvl.note", std::vector<unsigned char>(100, 1));
        disk.AddFile("vll.ins", std::vector<unsigned char>(60, 2));
        disk.AddFile("vll.env", std::vector<unsigned char>(30, 3));
    }
    return disk.Build();
}

class SoundTest : public ::testing::Test {
  protected:
    // The last argument 0 keeps a driver already set in the environment, so the tests can also be
    // run against another one. Expectations that depend on the number of output devices therefore
    // have to allow for both cases.
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 0); }
    // Runs after the test body, when managers local to the test have been destroyed and no longer
    // use the subsystem. A fixture that keeps its manager as a member has to release it before
    // calling this.
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
};

// ---- samples ----

struct CutCase {
    const char* name;
    std::size_t size;
    // Ids that FindSample must know after the cut, in ascending order, because CheckCuts collects
    // them by counting upwards.
    std::vector<int> ids;
    // The complete log of the cut in order, heading included. A surplus line fails the case just
    // as a missing one does.
    std::vector<std::string> lines;
};

// Cuts one generated file of the given size and compares both what was stored and what was logged.
// Each case uses a new manager, so samples of an earlier case can't hide one that was left out.
void CheckCuts(bool vll0, const CutCase& c) {
    SCOPED_TRACE(c.name);
    const auto file = MakeWaveFile(c.size, vll0);
    // Not initialised on purpose: cutting needs neither a device nor a disk, and the log then
    // holds nothing but the lines of the cut.
    AudioManager audio;
    LogCapture log;
    if (vll0)
        audio.CutVll0Samples(file.data(), file.size());
    else
        audio.CutVll1Samples(file.data(), file.size());
    std::vector<int> ids;
    // Asks for more ids than the tests use (the highest is 24), so a sample stored under an
    // unexpected id shows up as well.
    for (int id = 0; id < 30; ++id)
        if (audio.FindSample(id))
            ids.push_back(id);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(log.Texts(), c.lines);
}

// A sample is cut only if its whole range lies inside the file. The siren starts at 27982 and has
// 9766 bytes, so it needs 37748 bytes: a file of that size has it, one of 37747 does not. In the
// same way the engine loop, 512 bytes from 472, needs 984.
TEST(SampleCutting, Vll0RangesAtAndBelowTheirEnds) {
    const std::string head = "AudioManager: Extracting samples from vll0.wave (";
    // Nine lines stand against eleven ids in the full file, so two of the samples are stored
    // without a line of their own. The order here is the order of logging, not of the ids, and the
    // cases below pick entries by their position in it.
    const std::vector<std::string> all = {
        "  - Racing engine loop: 512 bytes (looped) from offset 0x1D8",
        "  - Engine starting sound: 7827 bytes (one-shot) at 11025 Hz",
        "  - Car bash sound: 4112 bytes (one-shot) at 11546 Hz",
        "  - Crash sound: 9548 bytes (one-shot) at period 480",
        "  - Engine bay drone: 6912 bytes (looped) from offset 0x408",
        "  - Part mount sound: 800 bytes (one-shot) at period 620",
        "  - Car jack sound: 3972 bytes (one-shot) at 11025 Hz",
        "  - Tire screech sound: 4096 bytes (one-shot) at 16270 Hz",
        "  - Cop siren sound: 9766 bytes (one-shot) at 11025 Hz",
    };
    // Puts together the expected log for one file size. The body is taken by value, so adding the
    // heading leaves the shared list untouched. The additional line counts the bytes beyond 12000:
    // 40000 gives 28000, while a file of exactly 12000 has nothing beyond it and gets no line.
    auto lines = [&](std::size_t size, std::vector<std::string> body, bool extra) {
        body.insert(body.begin(), head + std::to_string(size) + " bytes)");
        if (extra)
            body.push_back("  - Additional sound effects: " + std::to_string(size - 12000) +
                           " bytes (offsets TBD)");
        return body;
    };
    // Drops the last entry, the siren. Its line must therefore stay at the end of the list above.
    std::vector<std::string> noSiren(all.begin(), all.end() - 1);
    const std::vector<CutCase> cases = {
        {"the whole file", 40000, {0, 1, 3, 5, 6, 7, 8, 9, 10, 11, 12}, lines(40000, all, true)},
        {"ends with the siren", 37748, {0, 1, 3, 5, 6, 7, 8, 9, 10, 11, 12}, lines(37748, all, true)},
        {"one byte short of the siren",
         37747,
         {0, 1, 3, 5, 7, 8, 9, 10, 11, 12},
         lines(37747, noSiren, true)},
        {"12000 bytes: no additional line",
         12000,
         {0, 1, 3, 9},
         lines(12000, {all[0], all[1], all[4], all[7]}, false)},
        {"the engine loop alone", 984, {0}, lines(984, {all[0]}, false)},
        {"one byte short of the engine loop", 983, {}, lines(983, {}, false)},
    };
    for (const CutCase& c : cases)
        CheckCuts(true, c);

    // The second half looks at the contents: where a sample's bytes come from, how many there are
    // and at what rate they play.
    AudioManager audio;
    const auto file = MakeWaveFile(40000, true);
    audio.CutVll0Samples(file.data(), file.size());
    struct Sample {
        int id;
        std::size_t offset;
        std::size_t length;
        int rate;
    };
    // Ranges may share bytes: ids 7 and 5 both start at 14472, one with 4112 bytes and the other
    // with 9548. A rate can come from an Amiga period: id 5 is logged with period 480, and the
    // NTSC clock 3579545 / 480 gives 7457 after dropping the fraction.
    for (const Sample& s :
         {Sample{0, 472, 512, 16000}, Sample{7, 14472, 4112, 11546}, Sample{5, 14472, 9548, 7457},
          Sample{12, 12552, 1920, 14318}, Sample{10, 24820, 3200, 11186}, Sample{8, 24010, 3972, 11025},
          Sample{6, 27982, 9766, 11025}}) {
        SCOPED_TRACE(s.id);
        const AudioSample* sample = audio.FindSample(s.id);
        // An assertion that ends the test, since the lines after it read through the pointer.
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->rate, s.rate);
        // Must hold before the bytes are compared: the comparison runs over the sample's own
        // length, and a sample that is too long could lead it past the end of the file.
        ASSERT_EQ(sample->data.size(), s.length);
        // The file holds unsigned bytes and the sample signed ones. Reading the file as signed
        // compares the bit patterns; comparing the values directly would fail from 128 upwards.
        EXPECT_TRUE(std::equal(sample->data.begin(), sample->data.end(),
                               reinterpret_cast<const std::int8_t*>(file.data() + s.offset)));
    }
}

// The four ranges follow one another without gaps: the tone ends at 2355 (0x0933), the bass drum
// at 2376 (0x0948) and the hi-hat at 2383 (0x094F). The buzz takes whatever is left, 117 bytes of
// a 2500-byte file. It has no minimum, so at 2383 bytes it is stored and logged with length 0.
TEST(SampleCutting, Vll1RangesAtAndBelowTheirEnds) {
    const std::string tone = "  - Tone: 2355 bytes at offset 0x0000";
    const std::string bass = "  - Bassdrum: 21 bytes at offset 0x0933";
    const std::string hihat = "  - Hihat: 7 bytes at offset 0x0948";
    auto head = [](std::size_t n) {
        return "AudioManager: Extracting samples from vll1.wave (" + std::to_string(n) + " bytes)";
    };
    const std::vector<CutCase> cases = {
        {"too short for the tone", 2354, {}, {head(2354)}},
        {"the tone alone", 2355, {13}, {head(2355), tone}},
        {"one byte short of the bass drum", 2375, {13}, {head(2375), tone}},
        {"tone and bass drum", 2376, {13, 15}, {head(2376), tone, bass}},
        {"one byte short of the hi-hat", 2382, {13, 15}, {head(2382), tone, bass}},
        {"an empty buzz",
         2383,
         {13, 15, 16, 17},
         {head(2383), tone, bass, hihat, "  - Buzz: 0 bytes at offset 0x094F"}},
        {"the generated file",
         2500,
         {13, 15, 16, 17},
         {head(2500), tone, bass, hihat, "  - Buzz: 117 bytes at offset 0x094F"}},
    };
    for (const CutCase& c : cases)
        CheckCuts(false, c);

    AudioManager audio;
    // The smallest file that has the hi-hat, which leaves the buzz empty. FindSample still has to
    // return an entry for id 17, so a caller can meet a sample without data.
    const auto file = MakeWaveFile(2383, false);
    audio.CutVll1Samples(file.data(), file.size());
    EXPECT_TRUE(audio.FindSample(17)->data.empty());
    EXPECT_EQ(audio.FindSample(16)->rate, 22050);
    // 2376 is the hi-hat's offset: the 2355 bytes of the tone plus the 21 of the bass drum.
    EXPECT_EQ(audio.FindSample(16)->data[0], static_cast<std::int8_t>(file[2376]));
}

// A null source or a length of 0 returns false and leaves both data and rate as they were. Success
// replaces the old contents instead of adding to them: {1, 2} becomes {5, 6, 7} and the rate
// changes from its initial 22050 to 100.
TEST(SampleCutting, CopySampleBytesRefusesNothing) {
    AudioSample sample;
    sample.data = {1, 2};
    const std::uint8_t bytes[] = {5, 6, 7};
    EXPECT_FALSE(CopySampleBytes(nullptr, 3, sample, 100));
    EXPECT_FALSE(CopySampleBytes(bytes, 0, sample, 100));
    EXPECT_EQ(sample.data, (std::vector<std::int8_t>{1, 2}));
    EXPECT_EQ(sample.rate, 22050);
    EXPECT_TRUE(CopySampleBytes(bytes, 3, sample, 100));
    EXPECT_EQ(sample.data, (std::vector<std::int8_t>{5, 6, 7}));
    EXPECT_EQ(sample.rate, 100);
}

// ---- set-up ----

TEST_F(SoundTest, InitializeWithAndWithoutTheDisk) {
    {
        // The block ends the first manager's life before the second one is made. With a driver
        // that offers one output device, the second could otherwise not open its own.
        LogCapture log;
        AudioManager audio;
        const auto disk = Disk1();
        ASSERT_TRUE(audio.Initialize(disk.data(), disk.size()));
        // Eleven samples from vll0.wave and four from vll1.wave, as the cutting tests list them
        // for files of these sizes.
        EXPECT_EQ(audio.GetSampleCount(), 15u);
        EXPECT_NE(audio.GetEngineSound(), nullptr);
        EXPECT_TRUE(log.Contains("Engine sound initialized successfully from ADF data"));
        // Drivers that offer a single output device (the dummy one) refuse the second.
        EXPECT_TRUE(audio.GetOneShotDevice() != 0
                        ? log.Contains("AudioManager: One-shot audio device opened successfully")
                        : log.Contains("Warning: Failed to open audio device for one-shots: "));
        EXPECT_EQ(log.Texts().back(), "AudioManager: Loaded 15 audio samples");
    }
    LogCapture log;
    AudioManager audio;
    // A missing disk is not a failure: Initialize still returns true, warns, and opens the
    // one-shot device. The engine sound has no data and stays null, which also leaves that output
    // device free for the one-shots.
    ASSERT_TRUE(audio.Initialize(nullptr, 0));
    EXPECT_EQ(audio.GetSampleCount(), 0u);
    EXPECT_EQ(audio.GetEngineSound(), nullptr);
    EXPECT_NE(audio.GetOneShotDevice(), 0u);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                               "AudioManager: Initializing...", "Warning: No engine sample data found in ADF",
                               "AudioManager: One-shot audio device opened successfully",
                               "AudioManager: Loaded 0 audio samples"}));
    // Without an engine sound loop 0 can't start. The caller learns it from -1, not from a crash
    // or an assertion.
    EXPECT_EQ(audio.StartLoop(0, 0.8f), -1);
    EXPECT_TRUE(log.Contains("AudioManager::StartLoop(0) - not yet implemented for this type"));

    // A disk without the wave files.
    log.clear();
    // The earlier manager is still alive and may hold the only output device, so nothing is
    // expected of this one's devices. What counts are the warnings: one for the failed extraction
    // and one for each wave file that could not be loaded.
    AudioManager bare;
    const auto empty = AdfWriter(AdfFormat::kFfs).AddFile("other", std::string_view("x")).Build();
    ASSERT_TRUE(bare.Initialize(empty.data(), empty.size()));
    EXPECT_TRUE(log.Contains("AudioManager: Failed to extract vll0.wave from ADF"));
    EXPECT_TRUE(log.Contains("Warning: Failed to load vll0.wave (engine loop and effects)"));
    EXPECT_TRUE(log.Contains("Warning: Failed to load vll1.wave (music samples)"));
}

// Goes the whole way from a game folder on the file system through AssetManager to the samples,
// for both games. Each round writes a folder of its own, which is declared before the assets and
// so outlives them.
TEST_F(SoundTest, TheGameFolderLoadsItsSamples) {
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        TempDir folder("quill-sound");
        WriteGameFolder(folder.path(), {game, false, false, 300});
        LogCapture log;
        AssetManager assets;
        assets.Init(folder.path(), false, game == 2 ? kGame2 : kGame1, false);
        ASSERT_NE(assets.GetAudio(), nullptr);
        EXPECT_TRUE(log.Contains("AudioManager: Loaded 15 audio samples"));
        EXPECT_TRUE(log.Contains("Engine sound initialized successfully from ADF data"));
    }
}

// ---- effects ----

// Records what the one-shot path queues, through the recording tap.
class OneShots : public SoundTest {
  protected:
    // Stands still, so the recording tap sees no time pass between two sounds, as if they fell
    // into the same frame.
    static std::uint64_t Clock() { return 5000; }
    // Builds a manager with real samples and a real one-shot device but fake players. The samples
    // are cut by hand after an initialisation without a disk, because a disk would also bring the
    // engine sound and its device.
    void SetUp() override {
        pcmdump::SetClock(&Clock);
        audio_ = std::make_unique<AudioManager>(MakeFakePlayerFactory(world_));
        // Without the engine loop's device, so that drivers with a single output device
        // give this one to the one-shots.
        ASSERT_TRUE(audio_->Initialize(nullptr, 0));
        // The recordings depend on this device: PlaySound without one is silent, so the later
        // comparisons would only see empty lists.
        ASSERT_NE(audio_->GetOneShotDevice(), 0u);
        const auto vll0 = MakeWaveFile(40000, true);
        const auto vll1 = MakeWaveFile(2500, false);
        audio_->CutVll0Samples(vll0.data(), vll0.size());
        audio_->CutVll1Samples(vll1.data(), vll1.size());
        // The AdLib effects need instrument patches before their player can be made. Two default
        // ones are enough, since the fake player makes no sound from them.
        audio_->SetAdlibPatchesForTesting(std::vector<vl2mus::Patch>(2));
        audio_->LoadC64Music(MakeC64Disk({"seqgar1"}));
        // The three effect players are created here, ahead of time, so that the calls made while
        // creating them are gone with the Clear below and don't turn up in the lists the tests
        // compare.
        ASSERT_NE(audio_->EnsurePcSpeakerSfx(), nullptr);
        ASSERT_NE(audio_->EnsureAdlibSfx(), nullptr);
        ASSERT_NE(audio_->EnsureC64Sfx(), nullptr);
        world_.Clear();
    }
    // The order matters: the manager goes first, while the fake world it reports to and the SDL
    // audio subsystem are still there. The clock is global to pcmdump and is reset so that the
    // next test doesn't inherit it.
    void TearDown() override {
        audio_.reset();
        pcmdump::SetClock(nullptr);
        SoundTest::TearDown();
    }
    // Runs the given action between the start and the stop of a recording and returns what was
    // queued as 16-bit values, left and right alternating, so one frame counts as two values. An
    // action that queues nothing gives no stream and thus an empty result.
    template <typename F> std::vector<std::int16_t> Queued(F play) {
        pcmdump::Start((dir_ / "rec").string());
        play();
        const auto streams = pcmdump::Stop();
        std::vector<std::int16_t> values;
        if (streams.empty())
            return values;
        // Whatever rate a sample has, it reaches the queue converted to 22050 Hz stereo. The
        // lengths expected in the tests are worked out from this.
        EXPECT_EQ(streams[0].rate, 22050);
        EXPECT_EQ(streams[0].channels, 2);
        std::ifstream in(streams[0].path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // The recording is raw samples, two bytes each. They are copied over instead of being read
        // in place, since a char buffer need not be aligned for 16-bit access.
        values.resize(bytes.size() / 2);
        std::memcpy(values.data(), bytes.data(), values.size() * 2);
        return values;
    }
    // Rate 0 stands for the sample's own rate; another value replaces it.
    std::vector<std::int16_t> Play(int id, float volume = 1.0f, int rate = 0) {
        return Queued([&] { audio_->PlaySound(id, volume, rate); });
    }
    TempDir dir_{"quill-oneshot"};
    FakeSoundWorld world_;
    std::unique_ptr<AudioManager> audio_;
};

// One effect id means something different to each sound source. For each pair of source and id the
// table gives the call that reaches the player and whether the Amiga sample is queued. Both are
// checked, so an effect that sounds twice fails as well as a silent one.
TEST_F(OneShots, EverySourceTranslatesTheIds) {
    // Players that synthesise a sound get its length in seconds from the Amiga sample, bytes
    // divided by rate: about 0.886 for the siren and 0.252 for the screech.
    const double siren = 9766.0 / 11025.0;
    const double screech = 4096.0 / 16270.0;
    struct Case {
        SfxSource source;
        int id;
        // The whole list of calls expected, in order. Empty means that the player isn't touched.
        std::vector<std::string> calls;
        // True where the Amiga sample must be queued, which for the other sources means falling
        // back on it.
        bool amigaSample;
    };
    // An entry with no call and no sample is a deliberate silence: PC speaker ids 2 and 24, for
    // instance, don't fall back on the Amiga sample, while 0 and 13 do. For the C64 the two
    // numbers are subtune and seconds, so id 18 plays subtune 4 for 4.48 seconds.
    const std::vector<Case> cases = {
        {SfxSource::PcSpeaker, 1, {"PcSpeakerSfx::PlayLoop 1 1"}, false},
        {SfxSource::PcSpeaker, 2, {}, false},
        {SfxSource::PcSpeaker, 24, {}, false},
        {SfxSource::PcSpeaker, 3, {Call("PcSpeakerSfx::StartScreech", screech)}, false},
        {SfxSource::PcSpeaker, 5, {"PcSpeakerSfx::Play 4"}, false},
        {SfxSource::PcSpeaker, 6, {Call("PcSpeakerSfx::StartSiren", siren)}, false},
        {SfxSource::PcSpeaker, 7, {"PcSpeakerSfx::Play 3"}, false},
        {SfxSource::PcSpeaker, 8, {"PcSpeakerSfx::Play 6"}, false},
        {SfxSource::PcSpeaker, 10, {"PcSpeakerSfx::Play 2"}, false},
        {SfxSource::PcSpeaker, 12, {"PcSpeakerSfx::Play 5"}, false},
        {SfxSource::PcSpeaker, 18, {"PcSpeakerSfx::PlayLoop 3 2"}, false},
        {SfxSource::PcSpeaker, 19, {"PcSpeakerSfx::PlayLoop 2 0.8"}, false},
        {SfxSource::PcSpeaker, 20, {"PcSpeakerSfx::PlayLoop 4 0.8"}, false},
        {SfxSource::PcSpeaker, 21, {"PcSpeakerSfx::PlayLoop 0 0.8"}, false},
        {SfxSource::PcSpeaker, 22, {"PcSpeakerSfx::Play 0"}, false},
        {SfxSource::PcSpeaker, 23, {"PcSpeakerSfx::Play 3"}, false},
        {SfxSource::PcSpeaker, 13, {}, true},
        {SfxSource::PcSpeaker, 0, {}, true},
        {SfxSource::Adlib, 1, {}, false},
        {SfxSource::Adlib, 3, {Call("AdlibSfx::Play 9", screech)}, false},
        {SfxSource::Adlib, 5, {"AdlibSfx::Play 0 0"}, false},
        {SfxSource::Adlib, 6, {Call("AdlibSfx::Play 8", siren)}, false},
        {SfxSource::Adlib, 7, {"AdlibSfx::Play 2 0"}, false},
        {SfxSource::Adlib, 11, {"AdlibSfx::Play 6 1"}, false},
        {SfxSource::Adlib, 18, {"AdlibSfx::Play 5 2"}, false},
        {SfxSource::Adlib, 21, {"AdlibSfx::Play 12 0.8"}, false},
        {SfxSource::Adlib, 23, {"AdlibSfx::Play 14 0"}, false},
        {SfxSource::Adlib, 15, {}, true},
        {SfxSource::C64, 5, {"C64Sfx::Play 9 0"}, false},
        {SfxSource::C64, 6, {Call("C64Sfx::Play 8", siren)}, false},
        {SfxSource::C64, 7, {"C64Sfx::Play 3 0"}, false},
        {SfxSource::C64, 11, {"C64Sfx::Play 6 0"}, false},
        {SfxSource::C64, 18, {"C64Sfx::Play 4 4.48"}, false},
        {SfxSource::C64, 13, {}, false},
        {SfxSource::C64, 1, {}, false},
        {SfxSource::Amiga, 1, {}, true},
        {SfxSource::Amiga, 19, {}, false},
        {SfxSource::Amiga, 22, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Call("source", static_cast<int>(c.source), "id", c.id));
        audio_->SetSfxSource(c.source);
        ASSERT_EQ(audio_->GetSfxSource(), c.source);
        // After the switch of source, because switching may itself call the players.
        world_.Clear();
        const auto queued = Play(c.id);
        EXPECT_EQ(world_.calls, c.calls);
        EXPECT_EQ(!queued.empty(), c.amigaSample);
    }
}

TEST_F(OneShots, RacingGameTwoAndGivenRatesChangeTheRecipe) {
    audio_->SetSfxSource(SfxSource::PcSpeaker);
    world_.Clear();
    // A rate given by the caller replaces the sample's own when the length is worked out. 32540 is
    // twice 16270, so the screech lasts half as long, about 0.126 instead of 0.252 seconds.
    audio_->PlaySound(3, 1.0f, 32540);
    EXPECT_EQ(world_.calls.back(), Call("PcSpeakerSfx::StartScreech", 4096.0 / 32540.0));

    // While a race runs its engine loop, a car bash is the racing recipe.
    audio_->SetEngineSource(EngineSource::PcSpeaker);
    // Starting the loop and giving it a speed in rpm is what makes this a race. The same id 7
    // without it gives recipe 3 on the PC speaker, 2 on AdLib and 3 on the C64, as the table of
    // the previous test shows; here it gives 5, 1 and 17.
    audio_->StartLoop(0, 0.8f);
    audio_->SetEngineRpm(3000);
    const std::pair<SfxSource, std::string> racing[] = {{SfxSource::PcSpeaker, "PcSpeakerSfx::Play 5"},
                                                        {SfxSource::Adlib, "AdlibSfx::Play 1 0"},
                                                        {SfxSource::C64, "C64Sfx::Play 17 0"}};
    for (const auto& [source, call] : racing) {
        audio_->SetSfxSource(source);
        world_.Clear();
        audio_->PlaySound(7, 1.0f, 0);
        EXPECT_EQ(world_.calls, std::vector<std::string>{call});
    }
    // The C64 siren stays quiet while the off-road loop plays.
    audio_->SetC64DriveLoop(true);
    // Relies on the C64 effects still being chosen, as the last round of the loop above left them.
    world_.Clear();
    audio_->PlaySound(6, 1.0f, 0);
    EXPECT_TRUE(world_.calls.empty());
    audio_->StopLoop(0);
    EXPECT_TRUE(world_.Has("C64Sfx::Stop")) << "stopping the engine ends the off-road loop";

    // A second manager set to game 2, with neither samples nor a device. The players are still
    // driven, because their recipes don't need the samples; only lengths taken from a sample need
    // a substitute.
    FakeSoundWorld world2;
    AudioManager vl2(MakeFakePlayerFactory(world2));
    vl2.SetVl2(true);
    vl2.SetSfxSource(SfxSource::PcSpeaker);
    for (int id : {18, 19, 21, 6})
        vl2.PlaySound(id, 1.0f, 0);
    EXPECT_TRUE(world2.Has("PcSpeakerSfx::SetAltMode 1"));
    // The length is three times 16384 ticks of the PC's 1193182 Hz timer, about 0.041 seconds. In
    // game 1 the same id 18 runs loop 3 for 2 seconds.
    EXPECT_TRUE(world2.Has(Call("PcSpeakerSfx::PlayLoop 3", 3 * 16384.0 / 1193182.0)));
    // Ids 19 and 21 take other loop numbers than in game 1, 5 and 1 instead of 2 and 0, while the
    // length of 0.8 stays.
    EXPECT_TRUE(world2.Has("PcSpeakerSfx::PlayLoop 5 0.8"));
    EXPECT_TRUE(world2.Has("PcSpeakerSfx::PlayLoop 1 0.8"));
    EXPECT_TRUE(world2.Has("PcSpeakerSfx::StartSiren 0.5")) << "no samples: half a second";
}

// Compares recordings value by value, so it covers the gain, the rate and the length of the Amiga
// effects together. Ids 18, 23 and 24 have no sample of their own: they are the car bash with a
// fixed gain and rate, and must match it exactly when it is played with those numbers.
TEST_F(OneShots, AmigaRemapsGainAndSilence) {
    audio_->SetSfxVolume(10);
    // 0.40625 is 26 / 64, a step of the Amiga's 64-step volume. It is exact in binary, so both
    // ways of asking for the sound give identical values.
    const auto bash = Play(7, 0.40625f, 6753);
    ASSERT_FALSE(bash.empty());
    EXPECT_EQ(Play(18), bash) << "paint is the car bash at 6753 Hz";
    EXPECT_EQ(Play(24), Play(7, 0.3125f, 10847));
    EXPECT_EQ(Play(23), Play(7, 1.0f, 27534));
    // Converted to 22050 Hz stereo, the whole sample (4112 x 22050 / 6753, rounded up).
    EXPECT_EQ(bash.size(), 13427u * 2);
    EXPECT_EQ(Play(16).size(), 7u * 2) << "the seven bytes of the hi-hat at their own rate";
    // The 21 bytes of the bass drum at half the output rate become 42 frames, none lost at the end
    // of the conversion.
    EXPECT_EQ(Play(15, 1.0f, 11025).size(), 42u * 2) << "short samples survive resampling";

    const auto full = Play(6);
    // Volume 8 of 10 times the call's own 0.5 gives the factor 0.4 expected below.
    audio_->SetSfxVolume(8);
    const auto scaled = Play(6, 0.5f);
    ASSERT_EQ(scaled.size(), full.size());
    // The product is cut towards zero, not rounded: 1001 becomes 400.4 and then 400. Another way
    // of rounding in the mixer would show here as a difference of one.
    for (std::size_t i = 0; i < full.size(); ++i)
        ASSERT_EQ(scaled[i], static_cast<std::int16_t>(static_cast<float>(full[i]) * 0.4f)) << i;

    audio_->SetSfxVolume(0);
    const auto silent = Play(6);
    EXPECT_EQ(silent, std::vector<std::int16_t>(full.size(), 0)) << "volume 0 still queues the whole effect";

    // Two effects in one frame are queued one after the other.
    audio_->SetSfxVolume(10);
    // Uses the same volume and arguments as the two single recordings above, so the result must be
    // the one followed by the other, neither mixed nor cut short.
    const auto both = Queued([&] {
        audio_->PlaySound(6, 1.0f, 0);
        audio_->PlaySound(7, 0.40625f, 6753);
    });
    auto joined = full;
    joined.insert(joined.end(), bash.begin(), bash.end());
    EXPECT_EQ(both, joined);
}

// Such messages must not flood the log while a game runs. A missing sample is reported once per
// id, a missing device once altogether.
TEST_F(SoundTest, MissingSamplesAndDeviceAreReportedOnce) {
    LogCapture log;
    AudioManager audio;
    audio.PlaySound(14, 1.0f, 0);
    audio.PlaySound(14, 1.0f, 0);
    audio.PlaySound(2, 1.0f, 0);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "AudioManager::PlaySound - sample 14 not loaded"), 1);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "AudioManager::PlaySound - sample 2 not loaded"), 1);

    // Samples but no device (never initialised): said once.
    const auto file = MakeWaveFile(40000, true);
    // Now the samples exist and only the device is missing, which leads to the other message. Two
    // different ids are played to show that this one isn't counted per id.
    audio.CutVll0Samples(file.data(), file.size());
    log.clear();
    audio.PlaySound(1, 1.0f, 0);
    audio.PlaySound(3, 1.0f, 0);
    EXPECT_EQ(
        log.Count(SDL_LOG_PRIORITY_INFO, "AudioManager::PlaySound - no audio device, one-shots are silent"),
        1);
}

// ---- choices, volumes, pause ----

TEST_F(SoundTest, VolumesMuteAndPause) {
    FakeSoundWorld world;
    auto audio = MakeAudioWithEverySource(world);
    ASSERT_TRUE(audio->Initialize(nullptr, 0));
    const auto disk = Disk1(true);
    audio->InitAmigaMusic(disk.data(), disk.size(), false);
    ASSERT_TRUE(audio->HasAmigaMusic());
    // Makes the effects player exist before the volume changes; the check on its SetVolume below
    // needs a player to receive the call.
    audio->EnsurePcSpeakerSfx();
    audio->SetMusicSource(MusicSource::Amiga, true);
    world.Clear();

    // Out-of-range values are limited, not refused: 15 becomes 10 and reaches the player as factor
    // 1, and -3 becomes 0 for the music below.
    audio->SetSfxVolume(15);
    EXPECT_EQ(audio->GetSfxVolume(), 10);
    EXPECT_TRUE(world.Has("PcSpeakerSfx::SetVolume 1"));
    audio->SetMusicVolume(-3);
    EXPECT_EQ(audio->GetMusicVolume(), 0);
    EXPECT_EQ(world.calls.back(), "AmigaMusic::SetVolume 0");

    audio->SetMusicMuted(true);
    // The C64 player isn't the current source, and is used here to show that muting reaches beyond
    // the current one.
    EXPECT_TRUE(world.Has("C64Music::SetVolume 0")) << "muting silences every music player";
    world.Clear();
    // A change while muted is remembered and takes effect on unmuting, where 6 arrives as 0.6.
    audio->SetMusicVolume(6);
    EXPECT_EQ(audio->GetMusicVolume(), 6);
    EXPECT_TRUE(world.calls.empty()) << "while muted only the stored volume changes";
    audio->SetMusicMuted(false);
    EXPECT_EQ(world.calls, std::vector<std::string>{"AmigaMusic::SetVolume 0.6"})
        << "the current source only";

    const SDL_AudioDeviceID oneShot = audio->GetOneShotDevice();
    ASSERT_NE(oneShot, 0u);
    ASSERT_EQ(SDL_GetAudioDeviceStatus(oneShot), SDL_AUDIO_PLAYING);
    world.Clear();
    // Pausing twice must act once. A second pause that noted the devices afresh would find them
    // paused and leave them so on resuming.
    audio->PauseAll();
    audio->PauseAll();
    EXPECT_TRUE(audio->IsPaused());
    EXPECT_EQ(world.calls, std::vector<std::string>{"AmigaMusic::Pause"});
    EXPECT_EQ(SDL_GetAudioDeviceStatus(oneShot), SDL_AUDIO_PAUSED);
    audio->ResumeAll();
    audio->ResumeAll();
    EXPECT_EQ(world.calls, (std::vector<std::string>{"AmigaMusic::Pause", "AmigaMusic::Resume"}));
    EXPECT_EQ(SDL_GetAudioDeviceStatus(oneShot), SDL_AUDIO_PLAYING);

    // A device paused before the game pause, and music the player paused himself, stay so.
    SDL_PauseAudioDevice(oneShot, 1);
    // The call's own Pause is removed by the Clear below, so the empty list afterwards says that
    // the game pause neither paused the music again nor resumed it.
    audio->PauseMusic();
    world.Clear();
    audio->PauseAll();
    audio->ResumeAll();
    EXPECT_TRUE(world.calls.empty());
    EXPECT_EQ(SDL_GetAudioDeviceStatus(oneShot), SDL_AUDIO_PAUSED);
}

// With the real players and no data, each refused choice keeps the source in use and says why. The
// warning comes with every refused request, which is why AdLib, asked for twice, counts two.
TEST_F(SoundTest, SourcesWithoutPlayersAreRefused) {
    LogCapture log;
    AudioManager silent;
    silent.SetSfxSource(SfxSource::Adlib);
    silent.SetSfxSource(SfxSource::Adlib);
    silent.SetSfxSource(SfxSource::C64);
    silent.SetEngineSource(EngineSource::Adlib);
    silent.SetEngineSource(EngineSource::PcSpeaker);
    silent.SetEngineSource(EngineSource::C64);
    EXPECT_EQ(silent.GetSfxSource(), SfxSource::Amiga);
    EXPECT_EQ(silent.GetEngineSource(), EngineSource::Amiga);
    EXPECT_EQ(
        log.Count(SDL_LOG_PRIORITY_WARN, "AdLib effects unavailable (no MVL.SND), keeping the current ones"),
        2);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN,
                        "C64 effects unavailable (no VORLANC1.D64), keeping the current ones"),
              1);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "AdLib engine sound unavailable, keeping the current one"), 1);
    EXPECT_EQ(
        log.Count(SDL_LOG_PRIORITY_WARN, "PC speaker engine sound unavailable, keeping the current one"), 1);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN,
                        "C64 engine sound unavailable (no VORLANC1.D64), keeping the current one"),
              1);
    log.clear();
    // Accepted without a player, unlike the other sources. The log line names the choice, and the
    // line is the only one.
    silent.SetSfxSource(SfxSource::PcSpeaker);
    EXPECT_EQ(silent.GetSfxSource(), SfxSource::PcSpeaker) << "the PC speaker is taken on trust";
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"AudioManager: effects source is pc speaker"});
    log.clear();
    silent.SetEngineSource(EngineSource::Amiga);
    EXPECT_TRUE(log.lines().empty()) << "the source in use: nothing to do";

    // Here every loader fails, each with its own failure line.
    silent.LoadPcSpeakerMusic(reinterpret_cast<const std::uint8_t*>("MZ"), 2);
    // The buffer holds just the two letters that open a DOS program, too little to be recognised
    // as the game's.
    EXPECT_TRUE(log.Contains("AudioManager: DOS EXE buffer not recognized as VL.EXE, no PC speaker music"));
    const std::uint8_t bank[] = {1, 2, 3};
    EXPECT_FALSE(silent.LoadAdlibBank(bank, sizeof bank));
    EXPECT_TRUE(log.Contains("AdlibMusic: MVL.SND not recognized, no AdLib music"));
    // The disk has two of the four programs. The real players look inside them and refuse these,
    // whereas tests with fake players accept programs from the same helper. The two reasons, wrong
    // start and not found, appear side by side in a single line.
    EXPECT_FALSE(silent.LoadC64Music(MakeC64Disk({"seqbeg", "seqgar1"})));
    EXPECT_TRUE(
        log.Contains("VORLANC1.D64: left out 4 of its 4 sound programs: seqbeg (does not start with a "
                     "JMP to its play routine), seqgar1 (does not start with a JMP to its play "
                     "routine), seqgar2 (not found on the disk), wseq.o (not found on the disk); "
                     "no C64 music, effects or engine sound"));
    const auto disk = Disk1(true);
    silent.InitAmigaMusic(disk.data(), disk.size(), false);
    EXPECT_TRUE(log.Contains("AmigaMusic: Load() failed, no Amiga music"));
    silent.SetPcSpeakerSongs({{{4, 1000}}}, {"Song 1"});
    EXPECT_TRUE(log.Contains("AudioManager: PCSpeaker audio init failed"));
    // A failed load must leave nothing half made: the queries that menus and choices can rely on
    // all answer no.
    EXPECT_FALSE(silent.HasAmigaMusic() || silent.HasPcSpeakerMusic() || silent.HasAdlibMusic() ||
                 silent.HasC64Music() || silent.HasAdlibPatches());
}

// ---- engine loops ----

TEST_F(SoundTest, EngineSourceSwitchCarriesTheRunningLoop) {
    FakeSoundWorld world;
    auto audio = MakeAudioWithEverySource(world);
    const auto disk = Disk1();
    ASSERT_TRUE(audio->Initialize(disk.data(), disk.size()));
    audio->SetMufflerRemoved(true);
    EXPECT_EQ(audio->StartLoop(0, 0.8f), 0);
    audio->SetEngineRpm(4000);
    EXPECT_TRUE(audio->GetEngineSound()->IsRunning());
    world.Clear();

    audio->SetEngineSource(EngineSource::Adlib);
    EXPECT_FALSE(audio->GetEngineSound()->IsRunning());
    // The settings come before the start, so the loop doesn't begin with a wrong sound, and the
    // rpm follows once it runs.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"AdlibEngine::SetMufflerRemoved 1",
                                                     "AdlibEngine::SetVolume 0.8", "AdlibEngine::Stop",
                                                     "AdlibEngine::Start", "AdlibEngine::SetRpm 4000"}));
    world.Clear();
    audio->SetEngineSource(EngineSource::PcSpeaker);
    EXPECT_TRUE(world.Has("AdlibEngine::Stop"));
    EXPECT_TRUE(world.Has("PcSpeakerSfx::StartEngine"));
    EXPECT_EQ(world.calls.back(), "PcSpeakerSfx::SetEngineRpm 4000");

    // A scene's drive-out: fixed period, and the speed moves the PC-speaker divisor.
    audio->SetEnginePeriod(595, 26);
    // A negative speed gives the larger divisor and so the lower tone: the timer's 1193182 Hz
    // divided by 59550 is about 20 Hz, and divided by 40000, for the speed of 400 below, about 30
    // Hz.
    audio->SetLoopSpeed(-30);
    EXPECT_EQ(world.calls.back(), "PcSpeakerSfx::SetEngineDivisor 59550");
    audio->SetLoopSpeed(400);
    EXPECT_EQ(world.calls.back(), "PcSpeakerSfx::SetEngineDivisor 40000");

    world.Clear();
    audio->SetEngineSource(EngineSource::Amiga);
    EXPECT_TRUE(audio->GetEngineSound()->IsRunning());
    EXPECT_TRUE(world.Has("PcSpeakerSfx::StopEngine"));
    audio->StopLoop(0);
    EXPECT_FALSE(audio->GetEngineSound()->IsRunning());
    EXPECT_FALSE(audio->IsEngineLoopRunning());

    // A stopped loop is not restarted by a switch.
    world.Clear();
    // Whether the new player starts depends on the loop running at that moment, not on the speed
    // and volume still remembered from it.
    audio->SetEngineSource(EngineSource::Adlib);
    EXPECT_FALSE(world.Has("AdlibEngine::Start"));
    // Loop 0 is the engine; another id is refused with -1.
    EXPECT_EQ(audio->StartLoop(1, 0.5f), -1);
}

// On the C64 a car driving past is one finished sound, not a loop that follows the speed.
// StartLoop therefore waits, the first SetLoopSpeed picks the fast or the slow version, and later
// speeds don't start it again.
TEST_F(SoundTest, C64DriveByPlaysOnceAndRunsOut) {
    FakeSoundWorld world;
    auto audio = MakeAudioWithEverySource(world);
    audio->SetEngineSource(EngineSource::C64);
    ASSERT_EQ(audio->GetEngineSource(), EngineSource::C64);
    // Takes the period and volume from the same function that the engine sound offers for a
    // drive-out, and setting a period instead of an rpm is what marks this as a scene and not a
    // race.
    const auto [period, volume] = EngineSound::DrivePeriod(605, true, false);
    audio->SetEnginePeriod(period, volume);
    world.Clear();
    audio->StartLoop(0, 0.8f);
    EXPECT_TRUE(world.calls.empty()) << "waits for the first speed";
    // 25 counts as fast and gives SetMoving 1. The 3 after it would be slow, but the drive-by has
    // already begun. The second part starts with 5, which gives SetMoving 0.
    audio->SetLoopSpeed(25);
    audio->SetLoopSpeed(3);
    EXPECT_EQ(world.calls, std::vector<std::string>{"C64Engine::SetMoving 1"})
        << "one drive-by, the fast one";
    audio->StopLoop(0);
    EXPECT_FALSE(world.Has("C64Engine::Stop")) << "the drive-by runs out by itself";

    world.Clear();
    audio->StartLoop(0, 0.8f);
    audio->SetLoopSpeed(5);
    audio->SetEngineRpm(2000); // a race takes over: the drive-by ends
    EXPECT_EQ(world.calls, (std::vector<std::string>{"C64Engine::SetMoving 0", "C64Engine::Start",
                                                     "C64Engine::SetRpm 2000"}));
    // Unlike the drive-by, the engine of a race is a real loop and has to be stopped explicitly.
    audio->StopLoop(0);
    EXPECT_EQ(world.calls.back(), "C64Engine::Stop");
}

// The pump, tuning and tire-change loops borrow whatever the chosen sources offer. The pump
// follows the effects source and the tuning follows the engine source, so both are set in turn.
TEST_F(SoundTest, WorkshopLoops) {
    FakeSoundWorld world;
    auto audio = MakeAudioWithEverySource(world);
    const auto disk = Disk1();
    ASSERT_TRUE(audio->Initialize(disk.data(), disk.size()));
    // The gas pump with C64 effects uses the Amiga engine sample.
    audio->SetSfxSource(SfxSource::C64);
    audio->StartGasPumpSound();
    EXPECT_TRUE(audio->GetEngineSound()->IsRunning());
    audio->StopGasPumpSound();
    EXPECT_FALSE(audio->GetEngineSound()->IsRunning());

    audio->SetSfxSource(SfxSource::PcSpeaker);
    world.Clear();
    audio->StartGasPumpSound();
    EXPECT_EQ(world.calls.back(), "PcSpeakerSfx::PlayLoop 0 0");
    audio->SetSfxSource(SfxSource::Adlib);
    // The pump was already running on the PC speaker when the source changed. After the stop
    // neither player may go on sounding, so both stop calls are expected.
    audio->StartGasPumpSound();
    EXPECT_EQ(world.calls.back(), "AdlibSfx::Play 7 0");
    audio->StopGasPumpSound();
    EXPECT_TRUE(world.Has("PcSpeakerSfx::StopLoop"));
    EXPECT_TRUE(world.Has("AdlibSfx::Stop 7"));

    // Game 1's tuning on the PC speaker; game 2's on AdLib.
    audio->SetEngineSource(EngineSource::PcSpeaker);
    // Game 1 raises the divisor by 1024 for each step away from 0, in either direction: level 3
    // gives 30000 + 3072 = 33072. Level -12 is limited to -8 and gives 30000 + 8192 = 38192. A
    // tone of 0 ends the loop.
    world.Clear();
    audio->StartTuneLoop(3);
    audio->SetTuneLoop(-12);
    audio->StopTuneLoop();
    EXPECT_EQ(world.calls[0], "PcSpeakerSfx::SetFixedTone 33072");
    EXPECT_EQ(world.calls[1], "PcSpeakerSfx::SetFixedTone 38192") << "level limited to -8";
    EXPECT_EQ(world.calls[2], "PcSpeakerSfx::SetFixedTone 0");
    world.Clear();
    // There is no separate start for game 2's tuning: the first call begins it and later ones
    // change the tone. 61440 is 0xF000, and 49152 is 0xC000, the divisor the test of the divisors
    // expects for level 0 with the flag set.
    audio->SetVl2TuneLoop(2, true);
    audio->SetVl2TuneLoop(0, true);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"PcSpeakerSfx::SetFixedTone 61440",
                                                     "PcSpeakerSfx::SetFixedTone 49152"}));
    audio->SetEngineSource(EngineSource::Adlib);
    world.Clear();
    // The first call starts the drone and then sets its level; the second finds it running and
    // only sets the level. A repeated start would be the third call here and fail the check.
    audio->SetVl2TuneLoop(2, false);
    audio->SetVl2TuneLoop(3, true);
    audio->StopVl2TuneLoop();
    EXPECT_EQ(world.calls[0], "AdlibSfx::StartDrone");
    EXPECT_EQ(world.calls[1], "AdlibSfx::SetDrone 2");
    EXPECT_EQ(world.calls[2], "AdlibSfx::SetDrone 3");
    EXPECT_EQ(world.calls[3], "AdlibSfx::StopDrone");

    // The Amiga tuning loop runs on the engine sample.
    audio->SetEngineSource(EngineSource::Amiga);
    // On the Amiga source the same calls end up in the engine sample, which must be silent again
    // after each stop, or the next scene would begin with a running engine.
    audio->SetVl2TuneLoop(1, false);
    EXPECT_TRUE(audio->GetEngineSound()->IsRunning());
    audio->StopVl2TuneLoop();
    EXPECT_FALSE(audio->GetEngineSound()->IsRunning());
    audio->StartTireChangeLoop();
    EXPECT_TRUE(audio->IsEngineLoopRunning());
    audio->StopTireChangeLoop();
    EXPECT_FALSE(audio->IsEngineLoopRunning());
}

// ---- music ----

TEST(FallbackSong, IntroBeforeEachShuffledSegmentWithoutRests) {
    const std::vector<VlNote> intro = {{5, 1140}, {5, 1355}};
    const std::vector<VlNote> a = {{3, 900}};
    const std::vector<VlNote> b = {{4, 800}, {4, 0}};
    const std::vector<VlNote> rests = {{6, 0}, {2, 0}};
    const auto song = AudioManager::BuildFallbackSong({a, intro, rests, b});
    ASSERT_EQ(song.size(), 7u);
    const std::vector<VlNote> ab = {intro[0], intro[1], a[0], intro[0], intro[1], b[0], b[1]};
    const std::vector<VlNote> ba = {intro[0], intro[1], b[0], b[1], intro[0], intro[1], a[0]};
    EXPECT_TRUE(song == ab || song == ba);

    // Nothing but rests and the intro: every segment joined in order.
    EXPECT_EQ(AudioManager::BuildFallbackSong({intro, rests}),
              (std::vector<VlNote>{intro[0], intro[1], rests[0], rests[1]}));
    // An empty list gives an empty song, and the shuffle has to cope with having nothing to choose
    // from.
    EXPECT_TRUE(AudioManager::BuildFallbackSong({}).empty());
}

// Checks the divisors as plain numbers, without a manager. The speed offset isn't symmetric: a
// negative speed adds 3 for each step, so -7 gives 21, and a positive one adds 100, so 200 gives
// 20000.
TEST(PcSpeakerDivisors, TuningAndSpeed) {
    EXPECT_EQ(pcspk::TuneDivisor(0), 30000);
    EXPECT_EQ(pcspk::TuneDivisor(-8), 38192);
    EXPECT_EQ(pcspk::Vl2TuneDivisor(0, true), 0xC000) << "(-64) mod 256 = 0xC0";
    EXPECT_EQ(pcspk::Vl2TuneDivisor(3, false), 0xB400);
    EXPECT_EQ(pcspk::Vl2TuneDivisor(-20, false), 0x1000);
    EXPECT_EQ(pcspk::Vl2TuneDivisor(1, true), 0xF000);
    EXPECT_EQ(pcspk::LoopSpeedOffset(0), 0);
    EXPECT_EQ(pcspk::LoopSpeedOffset(-7), 21);
    EXPECT_EQ(pcspk::LoopSpeedOffset(200), 20000);
}

// Covers stepping through the songs and the random choice, for a source with five songs, one with
// a single song and one with two. The random part is checked through rules that hold whatever the
// draw.
TEST_F(SoundTest, RadioAndRandomSongs) {
    FakeSoundWorld world;
    AudioManager audio(MakeFakePlayerFactory(world));
    EXPECT_EQ(audio.GetSongCount(), 0);
    audio.SetMusicSource(MusicSource::Amiga, true);
    EXPECT_EQ(audio.GetSongCount(), 0) << "no Amiga player";

    std::vector<std::vector<VlNote>> songs;
    std::vector<std::string> names;
    for (int i = 1; i <= 5; ++i) {
        // Each song is one note that differs from the others, which is all the fake player needs.
        songs.push_back({{static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(1000 * i)}});
        names.push_back("Song " + std::to_string(i));
    }
    audio.SetPcSpeakerSongs(songs, names);
    ASSERT_TRUE(audio.HasPcSpeakerMusic());
    EXPECT_TRUE(world.Has("PcSpeakerMusic::SetGain 0")) << "silent until its source starts";
    audio.SetMusicSource(MusicSource::PcSpeaker, true);
    EXPECT_TRUE(world.Has("PcSpeakerMusic::SetGain 6400"));
    // From the first song backwards leads to the last, index 4, and the next step forwards wraps
    // to 0 again.
    audio.PreviousSong();
    EXPECT_EQ(audio.GetSongIndex(), 4);
    EXPECT_EQ(audio.GetSongName(), "Song 5");
    audio.NextSong();
    EXPECT_EQ(audio.GetSongIndex(), 0);
    EXPECT_EQ(audio.GetSongCount(), 5);
    // Twenty draws, because a random choice that could repeat the current song might pass a single
    // one by luck. PickRandomSong must also take the player's end-of-song flag, or the same ending
    // would be handled again.
    for (int i = 0; i < 20; ++i) {
        const int before = audio.GetSongIndex();
        world.pcSpeakerSongEnded = true;
        audio.PickRandomSong();
        EXPECT_NE(audio.GetSongIndex(), before);
        EXPECT_FALSE(world.pcSpeakerSongEnded) << "the end is taken once";
    }

    // The C64 source with one song repeats it.
    FakeSoundWorld c64World;
    // With one song there is no other to pick, so the pick must not select anything. The name
    // shows that a song is called after its program, not its place: the only one loaded is still
    // Song 2.
    AudioManager c64(MakeFakePlayerFactory(c64World));
    ASSERT_TRUE(c64.LoadC64Music(MakeC64Disk({"seqgar2"})));
    c64.SetMusicSource(MusicSource::C64, true);
    c64World.c64SongEnded = true;
    c64.PickRandomSong();
    EXPECT_EQ(c64World.Count("C64Music::SelectSong"), 0);
    EXPECT_EQ(c64.GetSongName(), "Song 2");

    // Two AdLib songs: the radio wraps both ways.
    FakeSoundWorld adlibWorld;
    // With two songs the rule against repeats leaves one possibility, so the random pick from
    // index 0 has to give 1.
    AudioManager adlib(MakeFakePlayerFactory(adlibWorld));
    const std::uint8_t bytes[] = {1};
    ASSERT_TRUE(adlib.LoadAdlibBank(bytes, 1));
    ASSERT_TRUE(adlib.AddAdlibSong("Intro", bytes, 1));
    ASSERT_TRUE(adlib.AddAdlibSong("Song 1", bytes, 1));
    adlib.SetMusicSource(MusicSource::Adlib, true);
    adlib.PreviousSong();
    EXPECT_EQ(adlib.GetSongIndex(), 1);
    adlib.NextSong();
    EXPECT_EQ(adlib.GetSongName(), "Intro");
    adlibWorld.adlibSongEnded = true;
    adlib.PickRandomSong();
    EXPECT_EQ(adlib.GetSongIndex(), 1);
}

// A song can be refused for two reasons, and the log line has to name the right one. The fake
// player decides by the song's name, and the two lists above tell it which names fail in which
// way.
TEST_F(SoundTest, AdlibSongRefusalsSayWhy) {
    FakeSoundWorld world;
    world.adlibNoSongs = {"Song 1", "Victory"};
    world.adlibTooLong = {"Song 2", "Long victory"};
    AudioManager audio(MakeFakePlayerFactory(world));
    const std::uint8_t bytes[] = {1};
    ASSERT_TRUE(audio.LoadAdlibBank(bytes, 1));
    struct Case {
        const char* name;
        bool winPiece;
        const char* line;
    };
    const Case cases[] = {
        {"Song 1", false, "AdlibMusic: Song 1 did not parse, skipped"},
        {"Song 2", false, "AdlibMusic: Song 2 is longer than any of the game's songs, skipped"},
        {"Victory", true, "AdlibMusic: victory song Victory did not parse, skipped"},
        {"Long victory", true,
         "AdlibMusic: victory song Long victory is longer than any of the game's songs, skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the comparison covers exactly the one line that the refusal
        // writes.
        LogCapture log;
        EXPECT_FALSE(c.winPiece ? audio.SetAdlibWinPiece(c.name, bytes, 1)
                                : audio.AddAdlibSong(c.name, bytes, 1));
        EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line});
    }
}

// Follows the victory piece from start to the next change of music, for a PC speaker game, for the
// C64, and for a manager that has no player to play it.
TEST_F(SoundTest, VictoryPieceAndRestart) {
    FakeSoundWorld world;
    AudioManager audio(MakeFakePlayerFactory(world));
    const auto disk = Disk1(true);
    audio.InitAmigaMusic(disk.data(), disk.size(), false);
    ASSERT_TRUE(audio.HasAmigaMusic());
    // The sizes identify the files behind the arguments of Load: 100 is mvl.note, 2500 vll1.wave,
    // 40000 vll0.wave, 60 vll.ins and 30 vll.env.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"AmigaMusic::Open 44100",
                                                     "AmigaMusic::Load 100 2500 40000 60 30 0"}));
    audio.SetPcSpeakerSongs({{{4, 1000}}}, {"Song 1"});
    audio.SetMusicSource(MusicSource::PcSpeaker, true);
    world.Clear();

    // The piece needs the Amiga player here, so the PC speaker music stops and the current source
    // itself changes to Amiga. It is not put back afterwards: RestartMusic below starts the Amiga
    // music.
    audio.PlayWinPiece();
    EXPECT_TRUE(audio.IsWinPiecePlaying());
    EXPECT_EQ(audio.GetMusicSource(), MusicSource::Amiga);
    EXPECT_TRUE(world.Has("PcSpeakerMusic::Stop"));
    EXPECT_EQ(world.calls.back(), "AmigaMusic::PlaySequence 3 42000 0 5 1 2 64 22 64 64");
    world.Clear();
    audio.RestartMusic();
    EXPECT_FALSE(audio.IsWinPiecePlaying());
    EXPECT_TRUE(world.Has("AmigaMusic::Start"));
    EXPECT_FALSE(world.Has("PcSpeakerMusic::Play"));

    world.Clear();
    audio.SetMusicSource(MusicSource::None, true);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"PcSpeakerMusic::Stop", "AmigaMusic::Stop"}));
    EXPECT_FALSE(audio.HasMusic());

    FakeSoundWorld c64World;
    auto c64 = MakeAudioWithEverySource(c64World);
    // The C64 has a victory song of its own and keeps its source.
    c64->SetMusicSource(MusicSource::C64, true);
    c64->PlayWinPiece();
    EXPECT_EQ(c64World.calls.back(), "C64Music::PlayWinSong");
    EXPECT_EQ(c64->GetMusicSource(), MusicSource::C64);

    // Without an Amiga player nothing plays, and the flag waits for the next change.
    FakeSoundWorld bareWorld;
    // The flag is set even though nothing sounds, so code that waits for the piece to end must not
    // rely on a player reporting it. StopMusic clears it.
    AudioManager bare(MakeFakePlayerFactory(bareWorld));
    bare.PlayWinPiece();
    EXPECT_TRUE(bare.IsWinPiecePlaying());
    bare.StopMusic();
    EXPECT_FALSE(bare.IsWinPiecePlaying());

    // The note cues go to the Amiga player at the effects volume.
    world.Clear();
    // One call makes two notes, for 0 with 150 and for 3 with 151. The volume is set before each
    // of them: 0.8 is the effects volume, which this test hasn't changed from its initial 8.
    audio.PlayAmigaNotePair(0, 150, 3);
    EXPECT_EQ(world.calls,
              (std::vector<std::string>{"AmigaMusic::SetVolume 0.8", "AmigaMusic::PlayNote 0 6 150 50",
                                        "AmigaMusic::SetVolume 0.8", "AmigaMusic::PlayNote 3 6 151 50"}));
}

// seqgar1 carries the effects and the engine sound besides being a song. Without it the disk still
// gives music, so loading succeeds, while the two sources that depend on it stay on Amiga.
TEST_F(SoundTest, C64DiskWithoutTheSoundProgram) {
    FakeSoundWorld world;
    AudioManager audio(MakeFakePlayerFactory(world));
    LogCapture log;
    ASSERT_TRUE(audio.LoadC64Music(MakeC64Disk({"seqbeg", "seqgar2", "wseq.o"})));
    EXPECT_TRUE(audio.HasC64Music());
    EXPECT_FALSE(audio.CanUseC64Effects() || audio.CanUseC64Engine());
    audio.SetSfxSource(SfxSource::C64);
    audio.SetEngineSource(EngineSource::C64);
    EXPECT_EQ(audio.GetSfxSource(), SfxSource::Amiga);
    EXPECT_EQ(audio.GetEngineSource(), EngineSource::Amiga);
    // The disk's one warning says what the choices of the C64 sources would say again.
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{"VORLANC1.D64: left out 1 of its 4 sound programs: seqgar1 "
                                        "(not found on the disk); no C64 effects or "
                                        "engine sound",
                                        "C64Music: 2 songs loaded"}));

    // A disk with no usable program gives a single warning and no other line. An empty image is
    // refused too, without reading beyond it.
    log.clear();
    FakeSoundWorld otherWorld;
    AudioManager none(MakeFakePlayerFactory(otherWorld));
    EXPECT_FALSE(none.LoadC64Music(MakeC64Disk({"other"})));
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "VORLANC1.D64: left out 4 of its 4 sound programs"), 1);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_FALSE(none.LoadC64Music({}));
}

// The C64 programs of the game's disk, `patch` changing or dropping (emptying) them.
std::vector<std::uint8_t>
C64DiskWith(const std::function<void(const std::string& name, std::vector<std::uint8_t>& bytes)>& patch) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> kept;
    for (auto& [name, bytes] : MakeC64GamePrograms()) {
        patch(name, bytes);
        if (!bytes.empty())
            kept.emplace_back(name, std::move(bytes));
    }
    return MakeD64Image(kept);
}

// The generated programs contain absolute addresses, so a replacement has to be built for the
// place where it will be loaded. The last address is the one for wseq.o.
std::uint16_t LoadAddressOf(const std::string& name) {
    return name == "seqbeg" ? 0x1000 : name == "seqgar1" ? 0x2000 : name == "seqgar2" ? 0x3000 : 0x4000;
}

TEST_F(SoundTest, EachC64ProgramIsSearchedForItsLoopOncePerStart) {
    // The sound program is a song as well as the effects and the engine sound: three players, one
    // search. Programs at the edge never repeat, so each search ends with its own info line.
    C64EdgeShape edge;
    // Just below the budget of 100000 instructions that the refusals in the tests below name, so
    // the programs are accepted and reach the loop search.
    edge.init = edge.musicInit = 99990;
    const struct {
        const char* name;
        std::function<void(const std::string&, std::vector<std::uint8_t>&)> patch;
        // Number of searches, which depends on how many different programs there are and not on
        // how many players use them. Four load addresses make four programs; the same bytes under
        // four names are searched once.
        int searchLines;
    } cases[] = {
        {"the sound program at the edge",
         [&](const std::string& name, std::vector<std::uint8_t>& bytes) {
             if (name == "seqgar1")
                 bytes = MakeC64EdgeProgram(edge, 0x2000);
         },
         1},
        {"every program at the edge",
         [&](const std::string& name, std::vector<std::uint8_t>& bytes) {
             bytes = MakeC64EdgeProgram(edge, LoadAddressOf(name));
         },
         4},
        {"the same program under every name",
         [&](const std::string&, std::vector<std::uint8_t>& bytes) { bytes = MakeC64EdgeProgram(edge); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These managers are never initialised, and the real players open their devices through
        // SDL, so the test starts the subsystem itself and ends it after the block has destroyed
        // the manager.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
        {
            AudioManager audio;
            LogCapture log;
            ASSERT_TRUE(audio.LoadC64Music(C64DiskWith(c.patch)));
            ASSERT_TRUE(audio.CanUseC64Effects());
            // Choosing both sources brings the effects and the engine player to life, the second
            // and third user of the sound program after the music. A further search would be
            // counted below.
            audio.SetSfxSource(SfxSource::C64);
            audio.SetEngineSource(EngineSource::C64);
            EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "C64Player: no loop found"), c.searchLines);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// The C64 effects and engine sound of the game, without devices (the test driver opens one),
// sharing their loop searches as the game's do; every other player a fake.
class HeadlessC64Factory final : public SoundPlayerFactory {
  public:
    explicit HeadlessC64Factory(FakeSoundWorld& world) : fakes_(MakeFakePlayerFactory(world)) {}
    std::unique_ptr<AmigaMusic> MakeAmigaMusic() override { return fakes_->MakeAmigaMusic(); }
    std::unique_ptr<PcSpeakerMusic> MakePcSpeakerMusic() override { return fakes_->MakePcSpeakerMusic(); }
    std::unique_ptr<AdlibMusic> MakeAdlibMusic() override { return fakes_->MakeAdlibMusic(); }
    std::unique_ptr<C64Music> MakeC64Music() override { return fakes_->MakeC64Music(); }
    std::unique_ptr<PcSpeakerSfx> MakePcSpeakerSfx() override { return fakes_->MakePcSpeakerSfx(); }
    std::unique_ptr<AdlibSfx> MakeAdlibSfx() override { return fakes_->MakeAdlibSfx(); }
    std::unique_ptr<AdlibEngine> MakeAdlibEngine() override { return fakes_->MakeAdlibEngine(); }
    // Both C64 players receive the same search store, so a result found by one serves the other.
    std::unique_ptr<C64Sfx> MakeC64Sfx() override { return std::make_unique<Sfx>(searches_); }
    std::unique_ptr<C64Engine> MakeC64Engine() override { return std::make_unique<Engine>(searches_); }

  private:
    // Hands the calls on to the real player and changes two things: Init passes false, so no
    // device is opened, and the device is reported as 0 to match.
    struct Sfx final : C64Sfx {
        explicit Sfx(std::shared_ptr<C64LoopSearches> searches) : sid(std::move(searches)) {}
        void SetProgramName(const std::string& name) override { sid.SetProgramName(name); }
        bool Init(const std::vector<std::uint8_t>& program) override { return sid.Init(program, false); }
        SDL_AudioDeviceID GetDevice() const override { return 0; }
        void SetVolume(float factor) override { sid.SetVolume(factor); }
        void Play(int subtune, double seconds) override { sid.Play(subtune, seconds); }
        void Stop() override { sid.Stop(); }
        void Render(std::uint8_t* buffer, int n) override { sid.Render(buffer, n); }
        SidC64Sfx sid;
    };
    // The same arrangement for the engine sound. It has to be a separate player with its own
    // state, since the test wants the two to meet the failure independently.
    struct Engine final : C64Engine {
        explicit Engine(std::shared_ptr<C64LoopSearches> searches) : sid(std::move(searches)) {}
        void SetProgramName(const std::string& name) override { sid.SetProgramName(name); }
        bool Init(const std::vector<std::uint8_t>& program) override { return sid.Init(program, false); }
        SDL_AudioDeviceID GetDevice() const override { return 0; }
        void SetVolume(float factor) override { sid.SetVolume(factor); }
        void Start() override { sid.Start(); }
        void Stop() override { sid.Stop(); }
        void SetRpm(int rpm) override { sid.SetRpm(rpm); }
        void SetMoving(bool fast) override { sid.SetMoving(fast); }
        void StartTuneSound(int level) override { sid.StartTuneSound(level); }
        void SetTuneParam(int level) override { sid.SetTuneParam(level); }
        void Render(std::uint8_t* buffer, int n) override { sid.Render(buffer, n); }
        SidC64Engine sid;
    };
    std::unique_ptr<SoundPlayerFactory> fakes_;
    // Shared ownership: each player made here keeps a share, so the store lives as long as its
    // last user, whether or not the factory is still there.
    std::shared_ptr<C64LoopSearches> searches_ = std::make_shared<C64LoopSearches>();
};

TEST_F(SoundTest, ASoundProgramFailingInPlayGivesOneWarningForTheEffectsAndTheEngine) {
    // The sound program loads (its music init is short) but every effect's and drive-by's init
    // runs past its budget: the effects and the engine sound each run their own player of it,
    // and whichever meets the failure first says so for both; the other stays silent.
    const auto disk = C64DiskWith([](const std::string& name, std::vector<std::uint8_t>& bytes) {
        if (name == "seqgar1")
            bytes = MakeC64EdgeProgram({99990, 1999990, 100, 3}, 0x2000);
    });
    const std::string line =
        "VORLANC1.D64: seqgar1 silenced (its init routine at $2003 did not return within "
        "100000 instructions); no C64 effects or engine sound from now on";
    // Either player may be the first to fail, so both orders are tried; the expected text is the
    // same.
    const struct {
        const char* name;
        bool effectFirst;
    } orders[] = {{"an effect, then a drive-by", true}, {"a drive-by, then an effect", false}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        FakeSoundWorld world;
        AudioManager audio(std::make_unique<HeadlessC64Factory>(world));
        ASSERT_TRUE(audio.LoadC64Music(disk));
        audio.SetSfxSource(SfxSource::C64);
        audio.SetEngineSource(EngineSource::C64);
        ASSERT_EQ(audio.GetSfxSource(), SfxSource::C64);
        ASSERT_EQ(audio.GetEngineSource(), EngineSource::C64);
        // Starts after the loading and both choices, which have to succeed without a refusal, so
        // the counts below cover nothing but the playing.
        LogCapture log;
        auto effect = [&] { audio.PlaySound(5, 1.0f, 0); };
        // The sequence of a scene's drive-out. SetLoopSpeed is the step that starts the C64 sound
        // and so runs the failing init; StartLoop alone would not.
        auto driveBy = [&] {
            const auto [period, volume] = EngineSound::DrivePeriod(605, true, false);
            audio.SetEnginePeriod(period, volume);
            audio.StartLoop(0, 0.8f);
            audio.SetLoopSpeed(25);
            audio.StopLoop(0);
        };
        // The second round shows that a silenced program isn't reported again when it is asked for
        // later.
        for (int again = 0; again < 2; ++again) {
            if (order.effectFirst) {
                effect();
                driveBy();
            } else {
                driveBy();
                effect();
            }
        }
        // The first count excludes warnings with another text, the second makes sure that the one
        // warning is the right one.
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 1);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, line), 1);
    }
}

// Three ways to lose programs, each with its exact log from loading to the choice of sources. The
// choices add nothing, because the disk's warning has already named what is unavailable.
TEST_F(SoundTest, ARefusedC64DiskGivesOneWarningWithTheTrueReason) {
    const std::string pastBudget = " (its init routine at $%04X did not return within 100000 instructions)";
    // The init routine lies three bytes after the load address, behind the 6502's three-byte JMP
    // to the play routine, so seqbeg at 0x1000 is reported with $1003. The text takes about 70
    // characters and fits the buffer.
    auto refusal = [&](const std::string& name) {
        char text[96];
        std::snprintf(text, sizeof text, pastBudget.c_str(), LoadAddressOf(name) + 3);
        return name + text;
    };
    const struct {
        const char* name;
        std::function<void(const std::string&, std::vector<std::uint8_t>&)> patch;
        std::vector<std::string> lines; // everything logged from the disk to the chosen sources
    } cases[] = {
        {"every program's init runs past its budget",
         [](const std::string& name, std::vector<std::uint8_t>& bytes) {
             // The default shape runs past the budget, unlike the one with 99990 instructions used
             // for the loop searches.
             bytes = MakeC64EdgeProgram(C64EdgeShape{}, LoadAddressOf(name));
         },
         {"VORLANC1.D64: left out 4 of its 4 sound programs: " + refusal("seqbeg") + ", " +
          refusal("seqgar1") + ", " + refusal("seqgar2") + ", " + refusal("wseq.o") +
          "; no C64 music, effects or engine sound"}},
        {"the sound program's init runs past its budget",
         [](const std::string& name, std::vector<std::uint8_t>& bytes) {
             if (name == "seqgar1")
                 bytes = MakeC64EdgeProgram(C64EdgeShape{}, 0x2000);
         },
         {"VORLANC1.D64: left out 1 of its 4 sound programs: " + refusal("seqgar1") +
              "; no C64 effects or engine sound",
          "C64Music: 2 songs loaded"}},
        {"the sound program missing, the victory song cut short",
         [](const std::string& name, std::vector<std::uint8_t>& bytes) {
             if (name == "seqgar1")
                 bytes.clear();
             // 20 bytes are below the minimum of 32, so the program is on the disk but refused.
             // With the songs intact the music still loads, and the warning lists the victory song
             // as the further loss.
             if (name == "wseq.o")
                 bytes.resize(20);
         },
         {"VORLANC1.D64: left out 2 of its 4 sound programs: seqgar1 (not found on the disk), wseq.o "
          "(shorter than 32 bytes); no C64 effects or engine sound, no victory song",
          "C64Music: 2 songs loaded"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
        {
            AudioManager audio;
            // Starts before the loading, so the exact comparison below covers the disk's lines and
            // the three choices together.
            LogCapture log;
            audio.LoadC64Music(C64DiskWith(c.patch));
            // As the stored settings of a player who chose every C64 source.
            audio.SetMusicSource(MusicSource::C64, true);
            audio.SetSfxSource(SfxSource::C64);
            audio.SetEngineSource(EngineSource::C64);
            EXPECT_EQ(log.Texts(), c.lines);
            EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 1);
            EXPECT_EQ(audio.GetSfxSource(), SfxSource::Amiga);
            EXPECT_EQ(audio.GetEngineSource(), EngineSource::Amiga);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

} // namespace
