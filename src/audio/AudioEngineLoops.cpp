// The engine loop of every engine-sound source, and the workshop loops.
#include "audio/AudioManager.h"

#include "audio/AudioCallScope.h"

#include <algorithm>
#include <cstdlib>

// Starts the engine loop on the current source; type 0 is the only one handled. It returns 0 when
// accepted and -1 otherwise. For the PC speaker, AdLib and C64 the loop counts as running even
// without a player, so that SetEngineSource can start it on another source later.
int AudioManager::StartLoop(int loopType, float volume) {
    const AudioCallScope report("StartLoop", loopType, volume);
    if (loopType == 0) {
        switch (engineSource) {
        case EngineSource::PcSpeaker:
            engineLoopRunning = true;
            if (PcSpeakerSfx* sfx = EnsurePcSpeakerSfx()) {
                // fixedPeriod tells who sets the pitch: 0 after SetEngineRpm, and the period
                // itself after SetEnginePeriod. In the second case this source follows the last
                // loop speed, which is applied again here.
                if (fixedPeriod < 1)
                    sfx->SetEngineRpm(rpm);
                else
                    SetLoopSpeed(loopSpeed);
                sfx->StartEngine();
            }
            return 0;
        case EngineSource::Adlib:
            engineLoopRunning = true;
            if (adlibEngine) {
                adlibEngine->Start();
                if (fixedPeriod < 1)
                    adlibEngine->SetRpm(rpm);
                else
                    SetLoopSpeed(loopSpeed);
            }
            return 0;
        case EngineSource::C64:
            engineLoopRunning = true;
            if (c64Engine) {
                // A car driven in or out waits for its first speed to choose the drive-by.
                c64AwaitsDriveBy = fixedPeriod > 0;
                // With a fixed period nothing sounds yet; SetLoopSpeed makes the choice, and
                // SetEngineRpm turns the wait into a normal engine start.
                if (!c64AwaitsDriveBy) {
                    c64DriveByPlaying = false;
                    c64Engine->Start();
                    c64Engine->SetRpm(rpm);
                }
            }
            return 0;
        case EngineSource::Amiga:
            // Leaves the switch for the log and the -1 below, with engineLoopRunning unchanged.
            if (!engineSound)
                break;
            engineLoopRunning = true;
            // Handed over on each start, so a sample loaded since the last one is picked up.
            if (const AudioSample* sample = FindSample(0))
                engineSound->SetSample(sample->data);
            if (fixedPeriod > 0)
                engineSound->SetPeriod(fixedPeriod, fixedPeriodVolume);
            engineSound->SetVolume(static_cast<float>(sfxVolume) / 10.0f * volume);
            engineSound->Start();
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "AudioManager::StartLoop - Engine sound started at volume %.2f",
                        static_cast<double>(volume));
            return 0;
        }
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "AudioManager::StartLoop(%d) - not yet implemented for this type", loopType);
    return -1;
}

// Stops the loop on each player that exists, not only that of the current source, because the tire
// change and gas pump loops use the Amiga engine whatever the engine source is. Types other than 0
// are ignored.
void AudioManager::StopLoop(int loopType) {
    const AudioCallScope report("StopLoop", loopType);
    if (loopType != 0)
        return;
    engineLoopRunning = false;
    SetC64DriveLoop(false);
    if (adlibEngine)
        adlibEngine->Stop();
    c64AwaitsDriveBy = false;
    // A drive-by runs out by itself.
    if (c64Engine && !c64DriveByPlaying)
        c64Engine->Stop();
    if (engineSound)
        engineSound->Stop();
    if (pcSpeakerSfx)
        pcSpeakerSfx->StopEngine();
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager::StopLoop - Engine sound stopped");
}

// Switches to pitch by rpm, which clearing fixedPeriod records. The value is kept even if the
// source has no player yet, and StartLoop or SetEngineSource applies it later.
void AudioManager::SetEngineRpm(int value) {
    rpm = static_cast<std::int16_t>(value);
    fixedPeriod = 0;
    switch (engineSource) {
    case EngineSource::Adlib:
        if (adlibEngine)
            adlibEngine->SetRpm(rpm);
        break;
    case EngineSource::PcSpeaker:
        if (pcSpeakerSfx)
            pcSpeakerSfx->SetEngineRpm(rpm);
        break;
    case EngineSource::C64:
        if (c64Engine) {
            // An rpm means that the car is being driven normally, so a waiting or playing drive-by
            // gives way to the engine. Without a running loop only the rpm is passed on, and
            // nothing starts.
            if (engineLoopRunning && (c64AwaitsDriveBy || c64DriveByPlaying)) {
                c64AwaitsDriveBy = false;
                c64DriveByPlaying = false;
                c64Engine->Start();
            }
            c64Engine->SetRpm(rpm);
        }
        break;
    case EngineSource::Amiga:
        if (engineSound)
            engineSound->SetRpm(rpm);
        break;
    }
}

// Switches to pitch by a fixed period. A period above 0 is what makes StartLoop and
// SetEngineSource choose this mode later.
void AudioManager::SetEnginePeriod(int period, int volume) {
    rpm = static_cast<std::int16_t>(EnginePeriodToRpm(period));
    fixedPeriod = static_cast<std::int16_t>(period);
    fixedPeriodVolume = volume;
    switch (engineSource) {
    case EngineSource::Amiga:
        if (engineSound)
            engineSound->SetPeriod(period, volume);
        break;
    case EngineSource::Adlib:
    case EngineSource::PcSpeaker:
        // These two sources take their pitch from the loop speed, not the period, so the last
        // speed is applied again.
        SetLoopSpeed(loopSpeed);
        break;
    // Nothing to pass on: the C64 engine reacts to the first SetLoopSpeed after the start.
    case EngineSource::C64:
        break;
    }
}

// Keeps the speed for later starts and passes it to the current source. The Amiga engine takes no
// pitch from it.
void AudioManager::SetLoopSpeed(int speed) {
    loopSpeed = speed;
    // Only the first speed after the start counts, since the wait ends here. The sign is ignored:
    // -25 counts as moving, 19 does not.
    if (engineSource == EngineSource::C64 && c64Engine && c64AwaitsDriveBy) {
        c64AwaitsDriveBy = false;
        c64DriveByPlaying = true;
        c64Engine->SetMoving(std::abs(speed) >= 20);
        return;
    }
    const int offset = pcspk::LoopSpeedOffset(speed);
    // The divisor drops as the offset grows, so 1000 gives 59000 and a higher tone. The remainder
    // and the cast bring it into the timer's 16 bits.
    if (engineSource == EngineSource::PcSpeaker && pcSpeakerSfx)
        pcSpeakerSfx->SetEngineDivisor(static_cast<std::uint16_t>((60000 - offset) % 65536));
    else if (engineSource == EngineSource::Adlib && adlibEngine)
        adlibEngine->SetSpeedOffset(offset);
}

// Stored as well as passed on, because a player made later reads the stored value when it is set
// up.
void AudioManager::SetMufflerRemoved(bool removed) {
    const AudioCallScope report("SetMufflerRemoved", removed ? 1 : 0);
    mufflerRemoved = removed;
    if (pcSpeakerSfx)
        pcSpeakerSfx->SetMufflerRemoved(removed);
    if (adlibEngine)
        adlibEngine->SetMufflerRemoved(removed);
}

// Prepares the new source's player before touching the old one, so on failure it returns with the
// current sound still playing and engineSource unchanged. Only then does it stop the players,
// switch, and restart a loop that was running.
void AudioManager::SetEngineSource(EngineSource source) {
    if (source == engineSource)
        return;
    const float level = static_cast<float>(sfxVolume) / 10.0f;
    if (source == EngineSource::Adlib && !adlibEngine) {
        std::unique_ptr<AdlibEngine> player = factory->MakeAdlibEngine();
        if (player) {
            player->SetMufflerRemoved(mufflerRemoved);
            player->SetVolume(level);
        }
        if (!player || !player->Init()) {
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                        "AdLib engine sound unavailable, keeping the current one");
            return;
        }
        adlibEngine = std::move(player);
    }
    if (source == EngineSource::PcSpeaker && !EnsurePcSpeakerSfx()) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                    "PC speaker engine sound unavailable, keeping the current one");
        return;
    }
    if (source == EngineSource::C64 && !c64Engine) {
        std::unique_ptr<C64Engine> player = factory->MakeC64Engine();
        if (player)
            player->SetProgramName(kC64ProgramName);
        if (c64Program.empty() || !player || !player->Init(c64Program)) {
            // Tells a program that was never loaded from a device that failed to open; an empty
            // reason is not logged.
            const std::string why = c64Program.empty() ? c64Unavailable : "its audio device did not open";
            if (!why.empty())
                SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                            "C64 engine sound unavailable (%s), keeping the current one", why.c_str());
            return;
        }
        player->SetVolume(level);
        c64Engine = std::move(player);
    }

    // The players are stopped directly and not through StopLoop, which would clear
    // engineLoopRunning, switch off the off-road loop and let a drive-by run on.
    const bool running = engineLoopRunning;
    if (adlibEngine)
        adlibEngine->Stop();
    if (engineSound)
        engineSound->Stop();
    if (pcSpeakerSfx)
        pcSpeakerSfx->StopEngine();
    if (c64Engine)
        c64Engine->Stop();
    // Must come before the pitch is applied again below, because SetEngineRpm and SetEnginePeriod
    // choose the player by engineSource.
    engineSource = source;

    if (running) {
        switch (source) {
        case EngineSource::Adlib:
            adlibEngine->Start();
            break;
        case EngineSource::PcSpeaker:
            pcSpeakerSfx->StartEngine();
            break;
        case EngineSource::C64:
            // SetEnginePeriod does nothing for the C64, so with a fixed period the engine stays
            // quiet until the next SetLoopSpeed picks the drive-by.
            if (fixedPeriod == 0)
                c64Engine->Start();
            else
                c64AwaitsDriveBy = true;
            break;
        case EngineSource::Amiga:
            if (engineSound)
                engineSound->Start();
            break;
        }
        if (fixedPeriod < 1)
            SetEngineRpm(rpm);
        else
            SetEnginePeriod(fixedPeriod, fixedPeriodVolume);
    }
    const char* name = source == EngineSource::Adlib       ? "adlib"
                       : source == EngineSource::PcSpeaker ? "pc speaker"
                       : source == EngineSource::C64       ? "c64"
                                                           : "amiga";
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "AudioManager: engine sound source is %s", name);
}

// Acts only on a change, so repeated calls do not restart the loop.
void AudioManager::SetC64DriveLoop(bool on) {
    if (on == c64OffRoadLoopOn)
        return;
    // Recorded for each source, though only the C64 effects source plays the loop.
    c64OffRoadLoopOn = on;
    if (sfxSource != SfxSource::C64)
        return;
    if (C64Sfx* sfx = EnsureC64Sfx()) {
        if (on)
            sfx->Play(18, 0);
        else
            sfx->Stop();
    }
}

// Starts the workshop's tuning sound at the given level. The C64 has a sound of its own for it,
// and on the PC speaker setting the tone is all there is to do.
void AudioManager::StartTuneLoop(int level) {
    const AudioCallScope report("StartTuneLoop", level);
    if (engineSource == EngineSource::C64) {
        if (c64Engine) {
            engineLoopRunning = true;
            c64DriveByPlaying = false;
            c64Engine->StartTuneSound(level);
        }
        return;
    }
    if (engineSource == EngineSource::PcSpeaker) {
        SetTuneLoop(level);
        return;
    }
    if (engineSound) {
        SetTuneLoop(level);
        // StartLoop multiplies by the effects volume itself, so only the level's share of 64 is
        // passed: a loop volume of 32 becomes 0.5, and with sfxVolume 8 the engine gets 0.4.
        StartLoop(0, static_cast<float>(EngineLoopVolume(level)) / 64.0f);
    }
}

void AudioManager::SetTuneLoop(int level) {
    const AudioCallScope report("SetTuneLoop", level);
    if (engineSource == EngineSource::C64) {
        if (c64Engine)
            c64Engine->SetTuneParam(level);
        return;
    }
    if (engineSource == EngineSource::PcSpeaker) {
        // Levels outside -8 to 8 are held at the limit, so 12 sounds like 8.
        if (PcSpeakerSfx* sfx = EnsurePcSpeakerSfx())
            sfx->SetFixedTone(pcspk::TuneDivisor(std::clamp(level, -8, 8)));
        return;
    }
    if (engineSound) {
        engineSound->SetPeriodPair(EnginePitchValue1(level), EnginePitchValue2(level));
        engineSound->SetVolume(static_cast<float>(sfxVolume) / 10.0f *
                               static_cast<float>(EngineLoopVolume(level)) / 64.0f);
    }
}

// Sets the speaker's tone to zero whichever source is current, then ends the loop like any engine
// loop.
void AudioManager::StopTuneLoop() {
    const AudioCallScope report("StopTuneLoop", 0);
    if (pcSpeakerSfx)
        pcSpeakerSfx->SetFixedTone(0);
    StopLoop(0);
}

// Starts the sound on the first call and only adjusts it afterwards, so the caller needs no
// separate start. The flag changes the tone on the PC speaker alone.
void AudioManager::SetVl2TuneLoop(int level, bool flag) {
    const AudioCallScope report("SetVl2TuneLoop", level, flag ? 1.0f : 0.0f);
    if (engineSource == EngineSource::PcSpeaker) {
        if (PcSpeakerSfx* sfx = EnsurePcSpeakerSfx())
            sfx->SetFixedTone(pcspk::Vl2TuneDivisor(level, flag));
        return;
    }
    if (engineSource == EngineSource::Adlib) {
        // The drone belongs to the effects player, not to the AdLib engine, so it needs the
        // patches to be loaded.
        if (AdlibSfx* sfx = EnsureAdlibSfx()) {
            if (!vl2TuneDroneOn) {
                vl2TuneDroneOn = true;
                sfx->StartDrone();
            }
            sfx->SetDrone(level);
        }
        return;
    }
    // vl2TuneDroneOn also marks a started loop for the Amiga and C64, where starting again at each
    // level change would go through the whole start.
    if (vl2TuneDroneOn) {
        SetTuneLoop(level);
    } else {
        vl2TuneDroneOn = true;
        StartTuneLoop(level);
    }
}

void AudioManager::StopVl2TuneLoop() {
    const AudioCallScope report("StopVl2TuneLoop", 0);
    if (engineSource == EngineSource::Adlib) {
        if (AdlibSfx* sfx = EnsureAdlibSfx())
            sfx->StopDrone();
    }
    // Without this the next SetVl2TuneLoop would only adjust a loop that is no longer running.
    vl2TuneDroneOn = false;
    StopTuneLoop();
}

// Borrows the Amiga engine player for a workshop loop, whatever the engine source is, and does
// nothing without it. It counts as the engine loop, so StopLoop(0) ends it.
void AudioManager::StartPeriodPairLoop(int periodA, int periodB, float volume) {
    if (!engineSound)
        return;
    engineLoopRunning = true;
    if (const AudioSample* sample = FindSample(0))
        engineSound->SetSample(sample->data);
    engineSound->SetPeriodPair(periodA, periodB);
    engineSound->SetVolume(static_cast<float>(sfxVolume) / 10.0f * volume);
    engineSound->Start();
    engineSound->SetPeriodPair(periodA, periodB);
}

void AudioManager::StartTireChangeLoop() {
    const AudioCallScope report("StartTireChangeLoop", 0);
    // The volume is 28/64, on the same scale of 64 as EngineLoopVolume; the gas pump's 0.390625 is
    // 25/64.
    StartPeriodPairLoop(3550, 3650, 0.4375f);
}

void AudioManager::StopTireChangeLoop() {
    const AudioCallScope report("StopTireChangeLoop", 0);
    StopLoop(0);
}

// Follows the effects source, not the engine source. The C64 shares the Amiga loop, while a
// missing AdLib or PC speaker player means silence.
void AudioManager::StartGasPumpSound() {
    const AudioCallScope report("StartGasPumpSound", 0);
    switch (sfxSource) {
    case SfxSource::Adlib:
        if (AdlibSfx* sfx = EnsureAdlibSfx())
            sfx->Play(7, 0);
        break;
    case SfxSource::PcSpeaker:
        if (PcSpeakerSfx* sfx = EnsurePcSpeakerSfx())
            sfx->PlayLoop(0, 0);
        break;
    case SfxSource::Amiga:
    case SfxSource::C64:
        StartPeriodPairLoop(2850, 1850, 0.390625f);
        break;
    }
}

// Stops the sound on each player that exists, so it also works if the effects source changed after
// the start. StopLoop(0) ends a running engine loop too.
void AudioManager::StopGasPumpSound() {
    const AudioCallScope report("StopGasPumpSound", 0);
    if (pcSpeakerSfx)
        pcSpeakerSfx->StopLoop();
    if (adlibSfx)
        adlibSfx->Stop(7);
    StopLoop(0);
}
