// The Amiga sound files of the first disk, checked at the start as their readers take them: one
// that is damaged, or too short for a sample the game cuts from it, is told by the start's report
// with what the game plays without. The sound system reads them again when it opens, and leaves
// out what is told here.
#include "data/AssetManager.h"

#include "audio/AmigaMusicPlayer.h"
#include "audio/AudioManager.h"
#include "data/AdfReader.h"
#include "data/AudioSettings.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using MusicFile = AmigaMusicPlayer::MusicFile;
using SampleFile = AudioManager::SampleFile;

// "a", "a and b", "a, b and c".
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// What the game plays without when a sample file gives only `lost` of its samples.
std::vector<std::string> SampleLosses(SampleFile file, const std::vector<AudioManager::SampleCut>& lost) {
    std::vector<std::string> losses;
    if (file == SampleFile::kVll1) {
        // Nothing plays them as effects; they are the music's, which takes the whole file.
        std::vector<std::string> names;
        for (const AudioManager::SampleCut& cut : lost)
            names.push_back(cut.sound);
        if (!names.empty())
            losses.push_back(Joined(names) + " samples of the Amiga music");
        return losses;
    }
    std::vector<std::string> effects;
    for (const AudioManager::SampleCut& cut : lost) {
        if (cut.id == 0)
            losses.push_back("Amiga engine sound");
        else
            effects.push_back(cut.sound);
    }
    const std::size_t allEffects = AudioManager::SamplesPastEnd(file, 0).size() - 1;
    if (effects.size() == allEffects)
        losses.push_back("Amiga effects");
    else if (!effects.empty())
        losses.push_back(Joined(effects) + (effects.size() == 1 ? " sound" : " sounds"));
    return losses;
}

} // namespace

std::string AssetManager::AmigaMusicLoss(const PendingSounds& sounds) const {
    // What the music would be without it, when it would have been the Amiga music.
    SoundAvailability available = MusicAvailable(sounds);
    available.amigaMusic = true;
    const std::string loss = "Amiga music";
    if (DefaultMusicSource(available, game_, useDosArt_) != AudioManager::MusicSource::Amiga)
        return loss;
    available.amigaMusic = false;
    const AudioManager::MusicSource instead = DefaultMusicSource(available, game_, useDosArt_);
    return instead == AudioManager::MusicSource::None ? loss
                                                      : loss + " (" + MusicInsteadPhrase(instead) + ")";
}

void AssetManager::CheckAmigaSounds(PendingSounds& sounds) {
    const GameData& data = FindGameData(game_);
    sounds.amigaMusic = false;
    if (data.disk1Image.empty())
        return;
    const std::string musicLoss = AmigaMusicLoss(sounds);
    bool allTaken = true;
    for (MusicFile file : AmigaMusicPlayer::kMusicFiles) {
        const char* name = AmigaMusicPlayer::FileName(file);
        std::string why;
        const std::optional<std::vector<unsigned char>> bytes = ReadAdfFile(data.disk1Image, name, why);
        // A real disk may lack it: the sound system's own lines say so, as they always have.
        if (!bytes && why == kAdfNoSuchFile) {
            allTaken = false;
            continue;
        }
        if (bytes)
            why = AmigaMusicPlayer::Refusal(file, *bytes, game_ == kGame2);
        // Refused by the disk or by the music's player, the file costs the music.
        const bool refused = !why.empty();
        allTaken = allTaken && !refused;
        std::vector<std::string> losses;
        if (file == MusicFile::kWave0 || file == MusicFile::kWave1) {
            const SampleFile samples = file == MusicFile::kWave0 ? SampleFile::kVll0 : SampleFile::kVll1;
            const std::size_t size = bytes ? bytes->size() : 0;
            const std::vector<AudioManager::SampleCut> lost = AudioManager::SamplesPastEnd(samples, size);
            if (!refused && !lost.empty())
                why = "it is cut short (" + std::to_string(size) + " bytes, " +
                      std::to_string(AudioManager::SampleFileNeeds(samples)) + " needed)";
            // vll1.wave's samples are the music's: without it they are not lost on their own.
            if (samples == SampleFile::kVll0 || !refused)
                losses = SampleLosses(samples, lost);
        }
        if (refused)
            losses.push_back(musicLoss);
        if (why.empty())
            continue;
        NoteDisk1Loss(data, name, why, {});
        for (const std::string& loss : losses)
            NoteDisk1Loss(data, name, why, loss);
    }
    sounds.amigaMusic = allTaken;
}
