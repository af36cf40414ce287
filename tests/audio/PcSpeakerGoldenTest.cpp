// Golden checksums of what the PC-speaker players render: each effect, loops with vibrato,
// siren, screech, the engine tone, a fixed tone and each generated song.
// Rewrite on purpose only: QUILL_UPDATE_GOLDEN=1 test_audio_PcSpeakerGoldenTest
#include "audio/PcSpeakerEffects.h"
#include "audio/PcSpeakerMusicPlayer.h"
#include "audio/PcSpeakerSfxPlayer.h"
#include "support/GoldenFile.h"
#include "support/PcSpeakerExeWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

pcspk::RandomSource Counting() {
    auto next = std::make_shared<int>(0);
    return [next](int n) { return n > 0 ? (*next)++ % n : 0; };
}

// Hashes the samples as they lie in memory, so the result depends on the machine's byte order as
// well as on the sound.
std::string Checksum(const std::vector<std::int16_t>& pcm) {
    return testsupport::HexOf(testsupport::Fnv1a64(pcm.data(), pcm.size() * sizeof(std::int16_t)));
}

// Each sound gets a new player and a new counter, so no checksum depends on what was rendered
// before it. `set` runs after the start and before the first block.
std::string RenderSfx(const std::function<void(PcSpeakerSfxPlayer&)>& set, int frames) {
    PcSpeakerSfxPlayer player(Counting());
    player.StartWithoutDevice(44100);
    set(player);
    // The effects player writes stereo: two 16-bit samples, or 4 bytes, per frame.
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    // Renders in blocks of 512 frames with a shorter last one: 11025 frames are 21 full blocks and
    // 273 frames, or 1092 bytes. Asking for a full block there would write past the buffer.
    for (int done = 0; done < frames; done += 512)
        player.Render(reinterpret_cast<std::uint8_t*>(out.data() + 2 * done),
                      std::min(512, frames - done) * 4);
    return Checksum(out);
}

// The whole song once and a tenth of a second of its repeat.
std::string RenderSong(const std::vector<VlNote>& song) {
    // Note lengths are in ticks, so the song's length is only known after adding them all up.
    long ticks = 0;
    for (const VlNote& note : song)
        ticks += note.duration;
    // Dividing by the tick rate gives seconds: 100 ticks make 60555 samples, and the 4410 added
    // for the repeat bring it to 64965. The jump back to the start is thus part of the checksum.
    const int samples = static_cast<int>(ticks * 44100 / 72.8260498046875) + 4410;
    PcSpeakerMusicPlayer player;
    player.StartWithoutDevice(44100);
    player.SetSong(song);
    // A fixed gain, since the level goes into the samples and so into the checksum.
    player.SetGain(6000);
    player.Play();
    // Music is mono, so one sample is 2 bytes, not the 4 of an effects frame.
    std::vector<std::int16_t> out(static_cast<std::size_t>(samples));
    for (int done = 0; done < samples; done += 512)
        player.Render(reinterpret_cast<std::uint8_t*>(out.data() + done), std::min(512, samples - done) * 2);
    return Checksum(out);
}

} // namespace

TEST(PcSpeakerGolden, RenderedSoundsAndEffectLists) {
    testsupport::GoldenFile golden(
        std::string(QUILL_SOURCE_DIR) + "/tests/audio/PcSpeakerGolden.txt",
        "# FNV-1a 64 of the PC-speaker players' 16-bit output at 44100 Hz (effects: of the\n"
        "# segment lists, with their length). Rewrite on purpose only:\n"
        "# QUILL_UPDATE_GOLDEN=1 test_audio_PcSpeakerGoldenTest\n");
    // The lists are checked apart from their rendered sound: if only the effect checksums change,
    // the cause is in the player and not in BuildEffect.
    for (int kind = 0; kind <= 7; ++kind) {
        const auto segments = pcspk::BuildEffect(static_cast<pcspk::Effect>(kind), Counting());
        // Hashing nothing gives the starting value, which each further call takes up and passes
        // on. An effect without segments still gets a defined hash.
        std::uint64_t hash = testsupport::Fnv1a64(nullptr, 0);
        for (const pcspk::Segment& s : segments) {
            // Field by field, because hashing the struct as a whole would take in any padding
            // bytes, whose values are not fixed.
            hash = testsupport::Fnv1a64(&s.micros, sizeof s.micros, hash);
            hash = testsupport::Fnv1a64(&s.divisor, sizeof s.divisor, hash);
            hash = testsupport::Fnv1a64(&s.gate, sizeof s.gate, hash);
        }
        golden.Check("segments_" + std::to_string(kind),
                     testsupport::HexOf(hash) + "/" + std::to_string(segments.size()));
    }
    for (int kind = 0; kind <= 6; ++kind)
        golden.Check("effect_" + std::to_string(kind),
                     RenderSfx([kind](auto& p) { p.Play(static_cast<pcspk::Effect>(kind)); }, 11025));

    const auto vl1Loops = testsupport::GeneratedVl1Loops();
    const auto vl2Loops = testsupport::GeneratedVl2Loops();
    // Loop 0 of each game is used, as game 2's moves in coarse steps and so covers the other form
    // of vibrato. The loops must be set before one can be played.
    golden.Check("loop_vibrato", RenderSfx(
                                     [&](auto& p) {
                                         p.SetLoops(vl1Loops);
                                         p.PlayLoop(0, 0);
                                     },
                                     44100));
    golden.Check("loop_coarse_vibrato", RenderSfx(
                                            [&](auto& p) {
                                                p.SetLoops(vl2Loops);
                                                p.PlayLoop(0, 0);
                                            },
                                            44100));
    golden.Check("siren", RenderSfx([](auto& p) { p.StartSiren(1); }, 44100));
    golden.Check("screech", RenderSfx([](auto& p) { p.StartScreech(1); }, 44100));
    golden.Check("fixed_tone", RenderSfx([](auto& p) { p.SetFixedTone(pcspk::TuneDivisor(3)); }, 22050));
    struct Engine {
        const char* name;
        int rpm;
        bool alternate;
        bool removed;
    };
    // The muffler case differs from engine_5000_alt in that one flag, so a change in just one of
    // the two points at its handling.
    const Engine engines[] = {
        {"engine_1500", 1500, false, false},        {"engine_5000", 5000, false, false},
        {"engine_1500_alt", 1500, true, false},     {"engine_5000_alt", 5000, true, false},
        {"engine_5000_alt_open", 5000, true, true},
    };
    for (const Engine& e : engines)
        golden.Check(e.name, RenderSfx(
                                 [&e](auto& p) {
                                     // All settings come before StartEngine, so the sound has them
                                     // from its first sample.
                                     p.SetAltMode(e.alternate);
                                     p.SetMufflerRemoved(e.removed);
                                     p.SetEngineRpm(e.rpm);
                                     p.StartEngine();
                                 },
                                 22050));

    // Songs are numbered from 1 in the golden names. Changing the generated songs changes these
    // checksums too, even if the player stays the same.
    const auto vl1Songs = testsupport::GeneratedVl1Songs();
    for (std::size_t i = 0; i < vl1Songs.size(); ++i)
        golden.Check("song_vl1_" + std::to_string(i + 1), RenderSong(vl1Songs[i]));
    const auto vl2Songs = testsupport::GeneratedVl2Songs();
    for (std::size_t i = 0; i < vl2Songs.size(); ++i)
        golden.Check("song_vl2_" + std::to_string(i + 1), RenderSong(vl2Songs[i]));
    // Comes after the last Check, so a new sound has to be added above it.
    golden.Finish();
}
