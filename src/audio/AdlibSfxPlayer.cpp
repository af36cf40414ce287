/*
 * Mixes effects and the two-channel drone on one chip by keeping a single list of register writes
 * stamped with clock times. The main thread builds a timeline, and MergeNotBefore shifts it to a
 * point just ahead of the clock and merges it into `pending`; Render applies writes as they fall
 * due and moves the clock on. The list must stay in time order, and the device lock guards it.
 * Stopping works by channel rather than by sound, so whatever else plays on that channel ends as
 * well.
 */
#include "audio/AdlibPlayers.h"
#include "audio/PcmDump.h"
#include "game/PartTables.h"

#include <algorithm>
#include <cstring>

namespace {

// A note that runs until stopped: one hour.
constexpr std::uint32_t kDroneLength = 3600 * vl2mus::kChipRate;
// Effects start this many samples after the call, within the next callback or two.
constexpr std::uint64_t kMergeDelay = 256;

} // namespace

AdlibSfxPlayer::AdlibSfxPlayer() = default;

AdlibSfxPlayer::~AdlibSfxPlayer() {
    Close();
}

void AdlibSfxPlayer::Lock() {
    if (device != 0)
        SDL_LockAudioDevice(device);
}

void AdlibSfxPlayer::Unlock() {
    if (device != 0)
        SDL_UnlockAudioDevice(device);
}

bool AdlibSfxPlayer::Init(const std::vector<vl2mus::Patch>& list) {
    if (IsOpen())
        return true;
    // Chip and patches are in place before the device opens, as its callback may run as soon as it
    // is unpaused.
    chip = std::make_unique<Ymf262State>();
    Ymf262Reset(*chip);
    patches = list;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(vl2mus::kChipRate);
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 512;
    wanted.callback = &AdlibSfxPlayer::AudioCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "AdlibSfx: SDL_OpenAudioDevice failed: %s",
                     SDL_GetError());
        chip.reset();
        return false;
    }
    // The device runs for good, rendering silence between effects.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void AdlibSfxPlayer::InitWithoutDevice(const std::vector<vl2mus::Patch>& list, std::uint64_t startClock) {
    if (IsOpen())
        return;
    chip = std::make_unique<Ymf262State>();
    Ymf262Reset(*chip);
    patches = list;
    clock.store(startClock);
    withoutDevice = true;
}

void AdlibSfxPlayer::Close() {
    // The callback uses the chip and the pending writes, so the device is closed before either is
    // dropped.
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
    }
    withoutDevice = false;
    chip.reset();
    pending.clear();
    droneOpeningEnd = 0;
}

void AdlibSfxPlayer::SetVolume(float factor) {
    gain.store(AdlibVolumeToGain(factor));
}

void AdlibSfxPlayer::Merge(const vl2mus::Timeline& timeline) {
    MergeNotBefore(timeline, 0);
}

// With the clock at 1000 a timeline starts at 1256, or at `earliest` if that is later. The clock
// is read under the lock, so it cannot move on before the writes are in the list.
std::uint64_t AdlibSfxPlayer::MergeNotBefore(const vl2mus::Timeline& timeline, std::uint64_t earliest) {
    if (!IsOpen() || timeline.empty())
        return 0;
    Lock();
    const std::uint64_t base = std::max(clock.load() + kMergeDelay, earliest);
    const std::size_t middle = pending.size();
    pending.reserve(middle + timeline.size());
    for (const vl2mus::RegWrite& w : timeline)
        pending.push_back({base + w.time, w.reg, w.value});
    // Both halves are in time order; at equal times the waiting writes stay first.
    std::inplace_merge(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(middle), pending.end(),
                       [](const PendingWrite& a, const PendingWrite& b) { return a.time < b.time; });
    Unlock();
    return base;
}

void AdlibSfxPlayer::Play(int kind, double seconds) {
    if (patches.empty())
        return;
    // No duration, or NaN, means until stopped. BuildEffect would take it as zero length, so the
    // hour is filled in here.
    if (!(seconds > 0))
        seconds = 3600;
    // From the game's seeded sound stream: a scripted or seeded run sounds the same each time,
    // and no draw of the game itself is shifted by an effect.
    const int pick = randomOverride ? randomOverride() : static_cast<int>(GetSoundRandomEngine()() % 8);
    Merge(vl2mus::BuildEffect(kind, seconds, patches, pick));
}

void AdlibSfxPlayer::Silence(std::initializer_list<int> channels) {
    if (!IsOpen())
        return;
    Lock();
    const auto touches = [&](const PendingWrite& w) {
        // Drops the waiting pitch and key writes, among them pitch steps that would key the
        // channel on again and the key-off of the note being ended. Writes to other registers
        // stay, as they start no note.
        for (int c : channels)
            if (w.reg == 0xA0 + c || w.reg == 0xB0 + c)
                return true;
        return false;
    };
    pending.erase(std::remove_if(pending.begin(), pending.end(), touches), pending.end());
    const std::uint64_t now = clock.load();
    std::vector<PendingWrite> keyOffs;
    for (int c : channels)
        keyOffs.push_back({now, static_cast<std::uint16_t>(0xB0 + c), 0});
    // Render leaves nothing older than the clock in the list, so writes stamped with the current
    // time can go to the front without breaking the order.
    pending.insert(pending.begin(), keyOffs.begin(), keyOffs.end());
    Unlock();
}

void AdlibSfxPlayer::Stop(int kind) {
    // Kinds share channels: stopping kind 2 also ends a kind 3 note, and the drone's voice on
    // channel 3.
    Silence({vl2mus::EffectChannel(kind)});
}

void AdlibSfxPlayer::StartDrone() {
    const vl2mus::Patch* motor = vl2mus::FindPatch(patches, "motor");
    if (!motor)
        return;
    std::vector<vl2mus::Timeline> groups(4);
    // The same note on channels 3 and 4, each followed by a bend one sample in. Both start with
    // bend 0, the lowest value, until SetDrone sets them apart.
    for (int i = 0; i < 2; ++i) {
        const int channel = 3 + i;
        vl2mus::PlayPatchNote(groups[2 * i], *motor, channel, 64, 24, 0, kDroneLength);
        vl2mus::BendNote(groups[2 * i + 1], channel, 24, 0, 6, 1);
    }
    const vl2mus::Timeline timeline = vl2mus::LayOutGroups(groups);
    const std::uint64_t base = MergeNotBefore(timeline, 0);
    // The note's opening is every write but the key-offs an hour on.
    std::uint32_t openingEnd = 0;
    for (const vl2mus::RegWrite& w : timeline)
        if (w.time < kDroneLength)
            openingEnd = std::max(openingEnd, w.time);
    // Kept as a clock time so that SetDrone can place its writes behind the opening, even when it
    // is called before any of it has been rendered.
    droneOpeningEnd = base + openingEnd;
}

void AdlibSfxPlayer::SetDrone(int level) {
    const vl2mus::Patch* motor = vl2mus::FindPatch(patches, "motor");
    if (!motor)
        return;
    // Level 0 is played louder, with its bend in the middle at 8192.
    const int velocity = level == 0 ? 82 : 74;
    const auto bend = [&](int step) {
        return static_cast<int>(
            std::clamp<long long>(8192LL + static_cast<long long>(level) * step, 0, 16383));
    };
    vl2mus::Timeline timeline;
    vl2mus::BendNote(timeline, 3, 24, bend(512), 6, 0);
    vl2mus::SetNoteLevel(timeline, *motor, 3, velocity, 0);
    vl2mus::BendNote(timeline, 4, 24, bend(768), 6, 0);
    vl2mus::SetNoteLevel(timeline, *motor, 4, velocity, 0);
    // A level set right after the start would otherwise be overwritten by the start's own
    // note and velocity, written a sample apart after it.
    MergeNotBefore(timeline, droneOpeningEnd + 1);
}

void AdlibSfxPlayer::StopDrone() {
    Silence({3, 4});
}

void SDLCALL AdlibSfxPlayer::AudioCallback(void* self, Uint8* buffer, int n) {
    static_cast<AdlibSfxPlayer*>(self)->Render(buffer, n);
}

void AdlibSfxPlayer::Render(std::uint8_t* buffer, int n) {
    if (n <= 0)
        return;
    if (!chip) {
        std::memset(buffer, 0, static_cast<std::size_t>(n));
    } else {
        const int frames = n / 4;
        const int g = gain.load(std::memory_order_relaxed);
        std::uint64_t now = clock.load(std::memory_order_relaxed);
        auto* out = reinterpret_cast<std::int16_t*>(buffer);
        std::size_t applied = 0;
        int done = 0;
        while (done < frames) {
            // Writes already due go in before the next frame, so one stamped in the past takes
            // effect at once. What remains lies ahead of `now`, which makes the run below at least
            // one frame long.
            while (applied < pending.size() && pending[applied].time <= now) {
                Ymf262Write(*chip, pending[applied].reg, pending[applied].value);
                ++applied;
            }
            int run = frames - done;
            // The run stops at the next write so that it lands on its exact sample: with 512
            // frames to fill and a write 200 ahead, 200 are rendered, then the write is applied,
            // then the other 312.
            if (applied < pending.size())
                run = static_cast<int>(
                    std::min<std::uint64_t>(static_cast<std::uint64_t>(run), pending[applied].time - now));
            std::int16_t* at = out + 2 * static_cast<std::ptrdiff_t>(done);
            Ymf262RenderStereoFrames(*chip, at, run);
            ApplyGainToBlock(at, 2 * run, g);
            done += run;
            now += static_cast<std::uint64_t>(run);
        }
        // Applied writes are removed in one go, as erasing from the front of a vector moves
        // everything behind it.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(applied));
        // The clock is published once per block, so between callbacks it stands at the first frame
        // not yet rendered, the time that merges and key-offs count from.
        clock.store(now);
        const int used = frames * 4;
        if (used < n)
            std::memset(buffer + used, 0, static_cast<std::size_t>(n - used));
    }
    pcmdump::Append("adlib_sfx", static_cast<int>(vl2mus::kChipRate), 2, buffer, n);
}
