// The Amiga samples, the one-shot effects and the effects players of the other sources.
#include "audio/AudioManager.h"

#include "audio/AudioCallScope.h"

#include "audio/PcmDump.h"
#include "data/AdfReader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Ids already reported as missing, and whether the missing one-shot device was reported;
// both only grow, for the whole program.
std::set<SoundId> g_reportedMissing;
bool g_reportedNoDevice = false;

// One stretch of vll0.wave that becomes a sample. The stretch ends at offset + length, and
// stretches may overlap: ids 7 and 5 both start at 14472, the shorter ending at 18584 and the
// longer at 24020, so a change to one row never moves another.
struct Vll0Cut {
    SoundId id;
    std::size_t offset;
    std::size_t length;
    int rate;
    const char* line; // null: cut silently
    // The two arguments for line, in the order its placeholders take them. Their meaning follows
    // the text of the row: length then offset for the looped sounds, length then rate or period
    // for the one-shots. The crash row logs period 480, and 3579545 / 480 gives its rate of 7457.
    unsigned first;
    unsigned second;
    const char* sound; // as the player knows it, where the game plays it
};

// Most rates are the Amiga clock divided by the period the game played them at.
constexpr Vll0Cut kVll0Cuts[] = {
    {0, 472, 512, 16000, "  - Racing engine loop: %u bytes (looped) from offset 0x%X", 512, 472, "engine"},
    {1, 0, 7827, 11025, "  - Engine starting sound: %u bytes (one-shot) at %u Hz", 7827, 11025,
     "engine start"},
    {7, 14472, 4112, 11546, "  - Car bash sound: %u bytes (one-shot) at %u Hz", 4112, 11546, "car bash"},
    {5, 14472, 9548, 7457, "  - Crash sound: %u bytes (one-shot) at period %u", 9548, 480, "crash"},
    {9, 1032, 6912, 11186, "  - Engine bay drone: %u bytes (looped) from offset 0x%X", 6912, 1032,
     "engine bay drone"},
    {11, 24008, 800, 5773, "  - Part mount sound: %u bytes (one-shot) at period %u", 800, 620, "part mount"},
    {12, 12552, 1920, 14318, nullptr, 0, 0, "intro cue"},
    {10, 24820, 3200, 11186, nullptr, 0, 0, "wheel nut"},
    {8, 24010, 3972, 11025, "  - Car jack sound: %u bytes (one-shot) at %u Hz", 3972, 11025, "car jack"},
    {3, 7432, 4096, 16270, "  - Tire screech sound: %u bytes (one-shot) at %u Hz", 4096, 16270,
     "tire screech"},
    {6, 27982, 9766, 11025, "  - Cop siren sound: %u bytes (one-shot) at %u Hz", 9766, 11025, "cop siren"},
};

// vll1.wave's cuts (CutVll1Samples): the buzz is the rest of the file, so it needs one byte past
// the hi-hat.
constexpr AudioManager::SampleCut kVll1Cuts[] = {
    {13, 2355, "tone"}, {15, 2376, "bass drum"}, {16, 2383, "hi-hat"}, {17, 2384, "buzz"}};

} // namespace

// Copies the bytes unchanged, so the sample stays valid after the file buffer is gone. With a null
// pointer or zero length it returns false and leaves the sample untouched, its rate included.
bool CopySampleBytes(const std::uint8_t* bytes, std::size_t length, AudioSample& sample, int rate) {
    if (!bytes || length == 0)
        return false;
    sample.data.resize(length);
    std::memcpy(sample.data.data(), bytes, length);
    sample.rate = rate;
    return true;
}

// Lists the cuts that a file of this size is too short for, in table order. A cut that ends
// exactly at the file's end still fits: with 24020 bytes the crash sound (14472 + 9548) is kept,
// while the part mount sound, ending at 24808, is listed.
std::vector<AudioManager::SampleCut> AudioManager::SamplesPastEnd(SampleFile file, std::size_t size) {
    std::vector<SampleCut> lost;
    if (file == SampleFile::kVll0) {
        for (const Vll0Cut& cut : kVll0Cuts)
            if (size < cut.offset + cut.length)
                lost.push_back({cut.id, cut.offset + cut.length, cut.sound});
    } else {
        // These rows already store the end of each cut, so they can be handed on as they are.
        for (const SampleCut& cut : kVll1Cuts)
            if (size < cut.end)
                lost.push_back(cut);
    }
    return lost;
}

// Asks for the cuts lost from an empty file, which is the whole table because each end is above
// zero, and takes the furthest end. That gives 37748 bytes for vll0.wave, set by the siren (27982
// + 9766), and 2384 for vll1.wave.
std::size_t AudioManager::SampleFileNeeds(SampleFile file) {
    std::size_t needed = 0;
    for (const SampleCut& cut : SamplesPastEnd(file, 0))
        needed = std::max(needed, cut.end);
    return needed;
}

// Returns a pointer into samples, not a copy, or null when the id has no entry. An entry can exist
// with no data, so callers that play it also test for empty data.
const AudioSample* AudioManager::FindSample(SoundId id) const {
    auto it = samples.find(id);
    return it == samples.end() ? nullptr : &it->second;
}

// Judges each cut by itself, so a short file still yields the sounds that lie wholly inside it.
// The bounds test must match the one in SamplesPastEnd, or the list of lost sounds would disagree
// with what was stored.
void AudioManager::CutVll0Samples(const std::uint8_t* bytes, std::size_t size) {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager: Extracting samples from vll0.wave (%zu bytes)",
                size);
    for (const Vll0Cut& cut : kVll0Cuts) {
        // A cut that does not fit is left out whole, not shortened, and an entry already stored
        // under its id stays.
        if (size < cut.offset + cut.length)
            continue;
        AudioSample sample;
        CopySampleBytes(bytes + cut.offset, cut.length, sample, cut.rate);
        samples[cut.id] = std::move(sample);
        if (cut.line)
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, cut.line, cut.first, cut.second);
    }
    // The comparison also keeps the unsigned subtraction below from wrapping round on a small
    // file.
    if (size > 12000)
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "  - Additional sound effects: %zu bytes (offsets TBD)",
                    size - 12000);
}

// Cuts four sounds that lie end to end: 0 to 2355, then 21 bytes to 2376, then 7 bytes to 2383,
// then the rest. Each size test is the end of its cut, so the boundaries here and in kVll1Cuts
// have to change together.
void AudioManager::CutVll1Samples(const std::uint8_t* bytes, std::size_t size) {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager: Extracting samples from vll1.wave (%zu bytes)",
                size);
    auto store = [&](SoundId id, std::size_t offset, std::size_t length) {
        AudioSample sample;
        // Set before the copy because CopySampleBytes leaves the sample alone when the length is
        // zero; an empty sample then still carries a usable rate.
        sample.rate = 22050;
        CopySampleBytes(bytes + offset, length, sample, 22050);
        samples[id] = std::move(sample);
    };
    if (size >= 2355) {
        store(13, 0, 2355);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "  - Tone: %u bytes at offset 0x%04X", 2355u, 0u);
    }
    if (size >= 2376) {
        store(15, 2355, 21);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "  - Bassdrum: %u bytes at offset 0x%04X", 21u, 2355u);
    }
    if (size >= 2383) {
        store(16, 2376, 7);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "  - Hihat: %u bytes at offset 0x%04X", 7u, 2376u);
        // The buzz has no fixed length. In a file of exactly 2383 bytes it is stored as an entry
        // without data, which PlayAmigaSample treats like a sample that was not loaded.
        store(17, 2383, size - 2383);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "  - Buzz: %u bytes at offset 0x%04X",
                    static_cast<unsigned>(size - 2383), 2383u);
    }
}

// Reads one file from the disk image and lets its name choose the cutter. A null disk counts as a
// failed read.
bool AudioManager::LoadSampleFile(const std::uint8_t* disk, std::size_t size, const char* name) {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager: Loading %s from ADF buffer", name);
    // The start's report tells a damaged file, naming its disk; here it is only not loaded.
    std::string why;
    const std::optional<std::vector<unsigned char>> file =
        disk ? ReadAdfFile({disk, size}, name, why) : std::nullopt;
    if (!file) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager: Failed to extract %s from ADF", name);
        return false;
    }
    // The file's bytes live only until this method returns; the cutters copy what they keep.
    if (std::strcmp(name, "vll0.wave") == 0)
        CutVll0Samples(file->data(), file->size());
    else if (std::strcmp(name, "vll1.wave") == 0)
        CutVll1Samples(file->data(), file->size());
    // True means that the file was read, not that each of its samples fitted; SamplesPastEnd
    // answers that.
    return true;
}

// Routes an effect to the chosen source. The PC speaker and AdLib players may decline by returning
// false, and the Amiga sample is then played instead. The C64 path has no such fallback, so an id
// it does not handle stays silent.
void AudioManager::PlaySound(SoundId id, float volume, int rate) {
    const AudioCallScope report("PlaySound", id, volume, rate);
    if (sfxSource == SfxSource::Amiga) {
        switch (id) {
        case 24:
            // Some ids have no sample of their own and are sample 7 at another rate, with the
            // caller's volume and rate ignored. Its 4112 bytes last about 0.38 s at 10847 Hz and
            // 0.15 s at 27534 Hz. The inner call takes the default branch, so it goes no deeper,
            // and the outer scope keeps it from being reported twice.
            PlaySound(7, 0.3125f, 10847);
            return;
        case 23:
            PlaySound(7, 1.0f, 27534);
            return;
        case 18:
            PlaySound(7, 0.40625f, 6753);
            return;
        // These ids are silent with the Amiga source; returning here also avoids a log entry about
        // a missing sample.
        case 19:
        case 20:
        case 21:
        case 22:
            return;
        default:
            break;
        }
    } else {
        const AudioSample* sample = FindSample(id);
        // Sustained effects of the other sources last as long as the Amiga sample would: the
        // siren's 9766 bytes at 11025 Hz give about 0.89 s. Half a second stands in when the
        // sample is absent.
        double seconds = 0.5;
        if (sample && !sample->data.empty()) {
            const int r = rate >= 1 ? rate : sample->rate;
            seconds = static_cast<double>(sample->data.size()) / std::max(r, 1);
        }
        if (sfxSource == SfxSource::PcSpeaker && PlayPcSpeakerEffect(id, seconds))
            return;
        if (sfxSource == SfxSource::Adlib && PlayAdlibEffect(id, seconds))
            return;
        if (sfxSource == SfxSource::C64) {
            PlayC64Effect(id, seconds);
            return;
        }
    }
    PlayAmigaSample(id, volume, rate);
}

// Converts the whole sample to 16-bit stereo at 22050 Hz, scales it and queues it in one go.
// Nothing is kept between calls except the notes of what was already logged.
void AudioManager::PlayAmigaSample(SoundId id, float volume, int rate) {
    const AudioSample* sample = FindSample(id);
    if (!sample || sample->data.empty()) {
        if (g_reportedMissing.insert(id).second)
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager::PlaySound - sample %d not loaded", id);
        return;
    }
    if (oneShotDevice == 0) {
        if (!g_reportedNoDevice) {
            g_reportedNoDevice = true;
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "AudioManager::PlaySound - no audio device, one-shots are silent");
        }
        return;
    }
    // A rate below 1 means the sample's own rate.
    const int r = rate >= 1 ? rate : sample->rate;
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S8, 1, r, AUDIO_S16LSB, 2, 22050);
    if (!stream) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "AudioManager::PlaySound - Failed to create audio stream: %s", SDL_GetError());
        return;
    }
    if (SDL_AudioStreamPut(stream, sample->data.data(), static_cast<int>(sample->data.size())) != 0) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "AudioManager::PlaySound - Failed to put data in stream: %s", SDL_GetError());
        SDL_FreeAudioStream(stream);
        return;
    }
    // The resampler keeps back the last few hundred input samples even when flushed, which
    // would cut the end off every effect and silence the short ones; silence behind the
    // sample pushes them out, and the output is cut back to the sample's own length.
    const std::int64_t wanted = (static_cast<std::int64_t>(sample->data.size()) * 22050 + r - 1) / r * 4;
    // At 22050 Hz nothing is resampled, so no silence is needed behind the sample.
    if (r != 22050) {
        static const std::int8_t kTail[1024] = {};
        SDL_AudioStreamPut(stream, kTail, sizeof kTail);
    }
    SDL_AudioStreamFlush(stream);
    // The limit is the output frame count, rounded up, times 4 bytes for two 16-bit channels.
    // Sample 7 at 11546 Hz gives 4112 * 22050 / 11546, rounded up to 7853 frames or 31412 bytes;
    // what the added silence produces beyond that is dropped.
    const int available = static_cast<int>(std::min<std::int64_t>(SDL_AudioStreamAvailable(stream), wanted));
    if (available > 0) {
        std::vector<std::int16_t> buffer(static_cast<std::size_t>(available) / 2);
        const int got = SDL_AudioStreamGet(stream, buffer.data(), static_cast<int>(buffer.size() * 2));
        if (got > 0) {
            // An sfxVolume of 10 leaves the caller's volume as it is; 5 halves it.
            const float gain = volume * (static_cast<float>(sfxVolume) / 10.0f);
            for (std::int16_t& value : buffer)
                value = static_cast<std::int16_t>(static_cast<float>(value) * gain);
            // Queued audio plays in order, so an effect started while another is still queued
            // follows it instead of mixing with it. SDL copies the data, so the local buffer may
            // go.
            SDL_QueueAudio(oneShotDevice, buffer.data(), static_cast<Uint32>(got));
            pcmdump::Append("samples", 22050, 2, buffer.data(), got);
        }
    }
    SDL_FreeAudioStream(stream);
}

// The result tells PlaySound whether the effect is dealt with. False, for a missing player or an
// unknown id, brings in the Amiga sample.
bool AudioManager::PlayPcSpeakerEffect(SoundId id, double seconds) {
    PcSpeakerSfx* sfx = EnsurePcSpeakerSfx();
    if (!sfx)
        return false;
    using pcspk::Effect;
    switch (id) {
    case 1:
        sfx->PlayLoop(1, 1.0);
        return true;
    // Deliberately answered with true: these ids make no sound here, and false would let the Amiga
    // sample play instead.
    case 2:
    case 4:
    case 9:
    case 24:
        return true;
    case 3:
        sfx->StartScreech(seconds);
        return true;
    case 5:
        sfx->Play(Effect::CrashBurst);
        return true;
    case 6:
        sfx->StartSiren(seconds);
        return true;
    case 7:
        // The same id has two sounds, chosen by whether a race is on at the moment of the call.
        sfx->Play(Racing() ? Effect::ToneBursts : Effect::ClickRun);
        return true;
    case 8:
        sfx->Play(Effect::LowSweep);
        return true;
    case 10:
        sfx->Play(Effect::FastWarble);
        return true;
    case 11:
        sfx->PlayLoop(2, 1.0);
        return true;
    case 12:
        sfx->Play(Effect::ToneBursts);
        return true;
    // The game 2 value is 49152 / 1193182, about 0.041, where 1193182 Hz is the PC timer's input
    // clock; the other game uses 2.0.
    case 18:
        // Game 2 plays three loop ticks.
        sfx->PlayLoop(3, isVl2 ? 3.0 * 16384.0 / 1193182.0 : 2.0);
        return true;
    case 19:
        sfx->PlayLoop(isVl2 ? 5 : 2, 0.8);
        return true;
    case 20:
        sfx->PlayLoop(4, 0.8);
        return true;
    case 21:
        sfx->PlayLoop(isVl2 ? 1 : 0, 0.8);
        return true;
    case 22:
        sfx->Play(Effect::SlowWarble);
        return true;
    case 23:
        sfx->Play(Effect::ClickRun);
        return true;
    default:
        return false;
    }
}

// The switch only picks a kind and a length, and one call at the end plays them. The result means
// the same as in PlayPcSpeakerEffect.
bool AudioManager::PlayAdlibEffect(SoundId id, double seconds) {
    AdlibSfx* sfx = EnsureAdlibSfx();
    if (!sfx)
        return false;
    struct Action {
        int kind;
        double seconds;
    };
    // The -1 never reaches the player: each case either fills in an action or returns.
    Action action{-1, 0};
    switch (id) {
    // Silent ids; true keeps PlaySound from falling back to the Amiga sample.
    case 1:
    case 2:
    case 4:
    case 9:
    case 24:
        return true;
    case 3:
        // Only ids 3 and 6 take their length from the Amiga sample; the other cases use fixed
        // values.
        action = {9, seconds};
        break;
    case 5:
        action = {0, 0};
        break;
    case 6:
        action = {8, seconds};
        break;
    case 7:
        action = {Racing() ? 1 : 2, 0};
        break;
    case 8:
        action = {4, 0};
        break;
    case 10:
        action = {3, 0};
        break;
    case 11:
        action = {6, 1.0};
        break;
    case 12:
        action = {1, 0};
        break;
    case 18:
        action = {5, 2.0};
        break;
    case 19:
        action = {11, 0.8};
        break;
    case 20:
        action = {10, 0.8};
        break;
    case 21:
        action = {12, 0.8};
        break;
    case 22:
        action = {13, 0};
        break;
    case 23:
        action = {14, 0};
        break;
    default:
        return false;
    }
    sfx->Play(action.kind, action.seconds);
    return true;
}

void AudioManager::PlayC64Effect(SoundId id, double seconds) {
    C64Sfx* sfx = EnsureC64Sfx();
    if (!sfx)
        return;
    switch (id) {
    case 5:
        sfx->Play(9, 0);
        break;
    case 6:
        // The off-road loop of SetC64DriveLoop runs on this same player, so the siren is left out
        // while that loop is on.
        if (!c64OffRoadLoopOn)
            sfx->Play(8, seconds);
        break;
    case 7:
        sfx->Play(Racing() ? 17 : 3, 0);
        break;
    case 11:
        sfx->Play(6, 0);
        break;
    case 18:
        sfx->Play(4, 4.48);
        break;
    default:
        break;
    }
}

// Makes the player on first use. The member is set only after Init succeeds, so a failure leaves
// it null and the next call tries again. This one player serves both the effects and the PC
// speaker engine.
PcSpeakerSfx* AudioManager::EnsurePcSpeakerSfx() {
    if (pcSpeakerSfx)
        return pcSpeakerSfx.get();
    std::unique_ptr<PcSpeakerSfx> player = factory->MakePcSpeakerSfx();
    if (!player || !player->Init())
        return nullptr;
    // Setters such as SetMufflerRemoved reach only a player that exists, so a new one has to be
    // given the current state here.
    player->SetVolume(static_cast<float>(sfxVolume) / 10.0f);
    player->SetLoops(pcSpeakerLoops);
    player->SetAltMode(isVl2);
    player->SetMufflerRemoved(mufflerRemoved);
    pcSpeakerSfx = std::move(player);
    return pcSpeakerSfx.get();
}

// Without patches there is no player, and PlaySound then uses the Amiga samples.
AdlibSfx* AudioManager::EnsureAdlibSfx() {
    if (adlibSfx)
        return adlibSfx.get();
    if (adlibPatches.empty())
        return nullptr;
    std::unique_ptr<AdlibSfx> player = factory->MakeAdlibSfx();
    // Drops any older SDL error, so that one found after a failed Init belongs to this attempt.
    SDL_ClearError();
    if (!player || !player->Init(adlibPatches)) {
        adlibDeviceFailure = DeviceNotOpened("their sound device");
        return nullptr;
    }
    player->SetVolume(static_cast<float>(sfxVolume) / 10.0f);
    adlibSfx = std::move(player);
    return adlibSfx.get();
}

// Without a loaded program this returns null, and the C64 effects stay silent.
C64Sfx* AudioManager::EnsureC64Sfx() {
    if (c64Sfx)
        return c64Sfx.get();
    if (c64Program.empty())
        return nullptr;
    std::unique_ptr<C64Sfx> player = factory->MakeC64Sfx();
    if (player)
        player->SetProgramName(kC64ProgramName);
    if (!player || !player->Init(c64Program))
        return nullptr;
    player->SetVolume(static_cast<float>(sfxVolume) / 10.0f);
    c64Sfx = std::move(player);
    return c64Sfx.get();
}
