/*
 * Mixes nothing: it models one speaker, which a single source drives at a time. Tick chooses the
 * divisor and gate from the sound loop, fixed tone, engine, siren and screech, and Render lets a
 * running effect's segments override them. Render then turns the setting into filtered stereo
 * samples and advances sampleCounter_, the clock for timed sounds. Control calls reach the
 * rendering side through atomics, while the loops and segments are replaced under the device lock.
 */
#include "audio/PcSpeakerSfxPlayer.h"

#include "audio/PcmDump.h"
#include "game/PartTables.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr double kTimerHz = 1193182.0;
constexpr double kTickHz = 1193182.0 / 16384.0;
// Compared with the sample counter like any other end, so an endless loop needs no flag of its
// own.
constexpr std::int64_t kNoEnd = std::numeric_limits<std::int64_t>::max();

int GameRandom(int n) {
    if (n <= 0)
        return 0;
    // The distribution includes both ends, hence n - 1.
    return std::uniform_int_distribution<int>(0, n - 1)(GetRandomEngine());
}

} // namespace

PcSpeakerSfxPlayer::PcSpeakerSfxPlayer(pcspk::RandomSource random)
    : random_(random ? std::move(random) : pcspk::RandomSource(GameRandom)) {}

PcSpeakerSfxPlayer::~PcSpeakerSfxPlayer() {
    Close();
}

// A second call keeps the open device. SDL opens devices paused, so the callback starts only when
// one of the play calls unpauses it.
bool PcSpeakerSfxPlayer::Init() {
    if (device_ != 0)
        return true;
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 512;
    wanted.callback = &PcSpeakerSfxPlayer::AudioCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "PcSpeakerSfx: SDL_OpenAudioDevice failed: %s",
                     SDL_GetError());
        return false;
    }
    rate_ = obtained.freq;
    rendering_ = true;
    return true;
}

void PcSpeakerSfxPlayer::Close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    rendering_ = false;
}

void PcSpeakerSfxPlayer::StartWithoutDevice(int rate) {
    Close();
    rate_ = rate > 0 ? rate : 44100;
    rendering_ = true;
}

// Without a device there is no audio thread to keep out, and both lock calls do nothing.
void PcSpeakerSfxPlayer::Lock() {
    if (device_ != 0)
        SDL_LockAudioDevice(device_);
}

void PcSpeakerSfxPlayer::Unlock() {
    if (device_ != 0)
        SDL_UnlockAudioDevice(device_);
}

void PcSpeakerSfxPlayer::Unpause() {
    if (device_ != 0)
        SDL_PauseAudioDevice(device_, 0);
}

void PcSpeakerSfxPlayer::SetVolume(float factor) {
    volume_.store(factor, std::memory_order_relaxed);
}

void PcSpeakerSfxPlayer::SetLoops(const std::vector<pcspk::LoopSong>& loops) {
    Lock();
    loops_ = loops;
    Unlock();
}

void PcSpeakerSfxPlayer::SetAltMode(bool alt) {
    altMode_.store(alt, std::memory_order_relaxed);
}

void PcSpeakerSfxPlayer::SetMufflerRemoved(bool removed) {
    mufflerRemoved_.store(removed, std::memory_order_relaxed);
}

void PcSpeakerSfxPlayer::Play(pcspk::Effect effect) {
    if (!rendering_)
        return;
    // Built before taking the lock, so the callback waits only for the swap and the random source
    // runs on the caller's thread.
    std::vector<pcspk::Segment> segments = pcspk::BuildEffect(effect, random_);
    Lock();
    // A new effect replaces a running one at once; effects do not queue.
    segments_ = std::move(segments);
    segmentIndex_ = 0;
    segmentLeft_ = segments_.empty() ? 0.0 : segments_[0].micros;
    Unlock();
    Unpause();
}

void PcSpeakerSfxPlayer::PlayLoop(int index, double seconds) {
    if (index < 0 || static_cast<std::size_t>(index) >= loops_.size() ||
        loops_[static_cast<std::size_t>(index)].notes.empty())
        return;
    const std::int64_t now = sampleCounter_.load(std::memory_order_relaxed);
    // Ends are counted in output frames: 2 seconds at 44100 Hz is 88200 frames from now, and zero
    // or less means no end. It is stored before the request, so that the expired end of an earlier
    // loop does not silence the new one.
    loopEnd_.store(seconds > 0 ? now + static_cast<std::int64_t>(seconds * rate_) : kNoEnd,
                   std::memory_order_release);
    requestedLoop_.store(index, std::memory_order_release);
    Unpause();
}

void PcSpeakerSfxPlayer::StopLoop() {
    requestedLoop_.store(-1, std::memory_order_release);
}

void PcSpeakerSfxPlayer::StartScreech(double seconds) {
    // A further call sets a new end counted from now rather than adding to the time left.
    screechEnd_.store(sampleCounter_.load(std::memory_order_relaxed) +
                          static_cast<std::int64_t>(rate_ * seconds),
                      std::memory_order_relaxed);
    Unpause();
}

void PcSpeakerSfxPlayer::StartSiren(double seconds) {
    sirenEnd_.store(sampleCounter_.load(std::memory_order_relaxed) +
                        static_cast<std::int64_t>(rate_ * seconds),
                    std::memory_order_relaxed);
    Unpause();
}

void PcSpeakerSfxPlayer::StartEngine() {
    engineOn_.store(true, std::memory_order_relaxed);
    Unpause();
}

void PcSpeakerSfxPlayer::StopEngine() {
    engineOn_.store(false, std::memory_order_relaxed);
    // Cleared so that the engine follows the rpm again when it is next started.
    engineOverride_.store(0, std::memory_order_relaxed);
}

void PcSpeakerSfxPlayer::SetEngineRpm(int rpm) {
    rpm_.store(rpm, std::memory_order_relaxed);
    // The last call wins: setting an rpm drops a divisor given earlier, and SetEngineDivisor takes
    // over until the next rpm or a divisor of 0.
    engineOverride_.store(0, std::memory_order_relaxed);
}

void PcSpeakerSfxPlayer::SetEngineDivisor(std::uint16_t divisor) {
    engineOverride_.store(divisor, std::memory_order_relaxed);
}

// Divisor 0 turns the tone off. Tick uses it only while the engine is off.
void PcSpeakerSfxPlayer::SetFixedTone(std::uint16_t divisor) {
    fixedTone_.store(divisor, std::memory_order_relaxed);
    Unpause();
}

// Moves the sound loop on by one tick. True means that the loop owns the speaker for this tick,
// even during a rest, and Tick must leave the divisor and gate alone.
bool PcSpeakerSfxPlayer::StepLoop() {
    const bool ended =
        sampleCounter_.load(std::memory_order_relaxed) >= loopEnd_.load(std::memory_order_acquire);
    const int index = ended ? -1 : requestedLoop_.load(std::memory_order_acquire);
    if (index < 0 || static_cast<std::size_t>(index) >= loops_.size() ||
        loops_[static_cast<std::size_t>(index)].notes.empty()) {
        // Forgetting the loop makes a later request for the same index start from its first note.
        currentLoop_ = -1;
        return false;
    }
    const pcspk::LoopSong& loop = loops_[static_cast<std::size_t>(index)];
    const int count = static_cast<int>(loop.notes.size());
    if (index != currentLoop_) {
        currentLoop_ = index;
        // Placed on the last note with one tick left, so the code below steps straight to note 0:
        // with 5 notes, (4 + 1) % 5 is 0.
        notePosition_ = count - 1;
        noteTicksLeft_ = 1;
    }
    if (--noteTicksLeft_ > 0) {
        if (loop.vibrato && noteDivisor_ != 0) {
            // The position runs on across notes. offsetCount must not exceed the eight places of
            // the array, and the minimum of 1 avoids a remainder by zero.
            const int k = vibratoPosition_ % std::max(loop.offsetCount, 1);
            vibratoPosition_ = k + 1;
            // Always counted from the note's own divisor, so offsets do not add up: divisor 1000
            // with step 30 and offset -1 gives 970.
            const long long shifted = noteDivisor_ + static_cast<long long>(vibratoStep_) *
                                                         loop.offsets[static_cast<std::size_t>(k)];
            divisor_ = static_cast<std::uint16_t>(shifted & 0xFFFF);
        }
        return true;
    }
    notePosition_ = (notePosition_ + 1) % count;
    const VlNote& note = loop.notes[static_cast<std::size_t>(notePosition_)];
    // A duration of 3 covers this tick and the next two. Vibrato starts with the second.
    noteTicksLeft_ = note.duration;
    noteDivisor_ = note.divisor;
    if (note.divisor == 0) {
        gate_ = 0;
    } else {
        vibratoStep_ = pcspk::VibratoStep(loop, note.divisor);
        divisor_ = note.divisor;
        gate_ = pcspk::kGateWave | pcspk::kGateSpeaker;
    }
    return true;
}

void PcSpeakerSfxPlayer::Tick() {
    // While a loop plays, the counters below stand still, and the engine and siren resume where
    // they stopped.
    if (StepLoop())
        return;
    const bool alternate = altMode_.load(std::memory_order_relaxed);
    const int old = tickCounter_;
    // Counts down 3, 2, 1, 0 and round again. In the alternate mode every second tick is an engine
    // tick. In the normal mode one tick of four changes nothing, one sets the engine and two are
    // left for the siren or screech.
    tickCounter_ = (old + 3) % 4;
    bool engineTick = false;
    if (alternate) {
        engineTick = old % 2 == 1;
    } else {
        if (old == 0)
            return;
        engineTick = tickCounter_ == 1;
    }
    const std::int64_t now = sampleCounter_.load(std::memory_order_relaxed);
    const bool siren = now < sirenEnd_.load(std::memory_order_relaxed);
    const bool screech = now < screechEnd_.load(std::memory_order_relaxed);
    const bool engine = engineOn_.load(std::memory_order_relaxed);
    const std::uint16_t fixed = fixedTone_.load(std::memory_order_relaxed);
    if (!engine && fixed == 0 && !siren && !screech) {
        gate_ = 0;
        return;
    }
    gate_ = pcspk::kGateWave | pcspk::kGateSpeaker;
    // The fixed tone also shuts out the siren and screech, because it returns before them.
    if (!engine && fixed != 0) {
        divisor_ = fixed;
        return;
    }
    if (!engineTick) {
        alternation_ = !alternation_;
        if (siren) {
            // Counts 0..9 give about 881 Hz and 10..20 about 659 Hz: ten steps high, eleven low.
            divisor_ = sirenCounter_ <= 9 ? 1355 : 1810;
            if (++sirenCounter_ > 20)
                sirenCounter_ = 0;
        } else if (screech && alternation_) {
            // Set on every second of these steps, at about 8 kHz; between them the earlier divisor
            // stays. A siren takes precedence.
            divisor_ = 149;
        }
        return;
    }
    if (!engine)
        return;
    const std::uint16_t forced = engineOverride_.load(std::memory_order_relaxed);
    std::uint16_t divisor =
        forced != 0 ? forced : pcspk::EngineDivisor(rpm_.load(std::memory_order_relaxed), alternate);
    if (alternate && mufflerRemoved_.load(std::memory_order_relaxed)) {
        // The open exhaust pops: every second engine tick, two of three while a scene drives.
        const int pops = forced != 0 ? 2 : 1;
        if (popCounter_ < pops) {
            ++popCounter_;
            // Only the low byte survives: 54630 is 0xD566, which becomes 0xF066 or 61542, a tone
            // of about 19 Hz.
            divisor = static_cast<std::uint16_t>(0xF000 + (divisor & 0xFF));
        } else {
            popCounter_ = 0;
        }
    }
    divisor_ = divisor;
}

void SDLCALL PcSpeakerSfxPlayer::AudioCallback(void* self, Uint8* buffer, int n) {
    static_cast<PcSpeakerSfxPlayer*>(self)->Render(buffer, n);
}

void PcSpeakerSfxPlayer::Render(std::uint8_t* buffer, int n) {
    if (n <= 0)
        return;
    const double rate = rate_;
    const double microsPerFrame = 1000000.0 / rate;
    const double tickStep = kTickHz / rate;
    // Factors of two one-pole filters, a high-pass at 10 Hz and a low-pass at 10 kHz (2 pi times
    // the frequency, over the rate).
    const double a = std::exp(-62.83185307179586 / rate);
    const double b = 1.0 - std::exp(-62831.853071795864 / rate);
    // Read once per buffer, so a volume change is heard from the next one.
    const double gain = 14000.0 * volume_.load(std::memory_order_relaxed);
    auto* out = reinterpret_cast<std::int16_t*>(buffer);
    const int frames = n / 4;
    for (int f = 0; f < frames; ++f) {
        tickAccumulator_ += tickStep;
        if (tickAccumulator_ >= 1.0) {
            tickAccumulator_ -= 1.0;
            Tick();
        }
        std::uint16_t divisor = divisor_;
        std::uint8_t gate = gate_;
        // An effect hides what Tick chose but does not stop it: loops and timed sounds go on
        // underneath and are heard again when the segments run out.
        if (segmentIndex_ < segments_.size()) {
            divisor = segments_[segmentIndex_].divisor;
            gate = segments_[segmentIndex_].gate;
            segmentLeft_ -= microsPerFrame;
            // Several segments can end within one frame, about 22.7 microseconds at 44100 Hz.
            // Adding the next length to the negative remainder keeps the total time exact: -5 and
            // a segment of 20 leave 15. The closing segment of no length is passed over here.
            while (segmentLeft_ <= 0 && segmentIndex_ < segments_.size()) {
                if (++segmentIndex_ < segments_.size())
                    segmentLeft_ += segments_[segmentIndex_].micros;
            }
        }
        // The timer runs whether or not the speaker listens, so the wave's phase goes on.
        const double step = kTimerHz / (divisor == 0 ? 65536.0 : divisor) / (8.0 * rate);
        const bool speaker = (gate & pcspk::kGateSpeaker) != 0;
        const bool wave = (gate & pcspk::kGateWave) != 0;
        int count = 0;
        // Eight looks at the wave per frame give levels between 0 and 1 where an edge falls inside
        // the frame, which softens the aliasing of high tones.
        for (int s = 0; s < 8; ++s) {
            phase_ += step;
            // Below one step per cycle the phase stays under 2, where subtracting 1 is what
            // subtracting its floor gives, without the library call.
            if (step < 1.0) {
                if (phase_ >= 1.0)
                    phase_ -= 1.0;
            } else {
                phase_ -= std::floor(phase_);
            }
            if (speaker && (!wave || phase_ < 0.5))
                ++count;
        }
        const double x = count / 8.0;
        // Lets a steady level fade to zero, so a speaker held high leaves no constant offset in
        // the output.
        highPass_ = highPass_ * a + (x - previousInput_);
        previousInput_ = x;
        lowPass_ += (highPass_ - lowPass_) * b;
        // Limited before the conversion, since a value outside the 16-bit range has no defined
        // result there.
        const double sample = std::clamp(lowPass_ * gain, -32768.0, 32767.0);
        const auto value = static_cast<std::int16_t>(sample);
        out[2 * f] = value;
        out[2 * f + 1] = value;
        // This thread is the counter's only writer, so a plain store is the atomic add.
        sampleCounter_.store(sampleCounter_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    pcmdump::Append("pc_speaker_sfx", rate_, 2, buffer, n);
}
