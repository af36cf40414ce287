// The Amiga sound files of the first disk, checked at the start as their readers take them: one
// that is damaged, too short for a sample the game cuts from it (and so for the instruments it
// no longer holds), or short of the instruments or songs the game plays, is told by the start's
// report with what the game plays without. The sound system reads them again when it opens, and
// leaves out what is told here; its music player takes the songs' instruments from this check.
#include "data/AssetManager.h"

#include "audio/AmigaMusicPlayer.h"
#include "audio/AudioManager.h"
#include "data/AdfReader.h"
#include "data/AudioSettings.h"
#include "data/Counted.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

using MusicFile = AmigaMusicPlayer::MusicFile;
using SampleFile = AudioManager::SampleFile;
using Fault = AmigaMusicPlayer::InstrumentFault;
using Bytes = std::vector<unsigned char>;

// "a", "a and b", "a, b and c".
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// "instrument 4", "instruments 4, 5 and 7".
std::string Instruments(const std::vector<int>& numbers) {
    std::vector<std::string> names;
    for (int n : numbers)
        names.push_back(std::to_string(n));
    return (numbers.size() == 1 ? "instrument " : "instruments ") + Joined(names);
}

// "1 of its instruments names", "3 of its instruments name".
std::string OfItsInstruments(std::size_t count, const char* verbOne, const char* verbMany, const char* rest) {
    return std::to_string(count) + " of its instruments " + (count == 1 ? verbOne : verbMany) + rest;
}

std::size_t Index(MusicFile file) {
    return static_cast<std::size_t>(file);
}

// What the game plays without when vll0.wave gives only `lost` of its samples.
std::vector<std::string> EffectLosses(const std::vector<AudioManager::SampleCut>& lost) {
    std::vector<std::string> losses;
    std::vector<std::string> effects;
    for (const AudioManager::SampleCut& cut : lost) {
        if (cut.id == 0)
            losses.push_back("Amiga engine sound");
        else
            effects.push_back(cut.sound);
    }
    const std::size_t allEffects = AudioManager::SamplesPastEnd(SampleFile::kVll0, 0).size() - 1;
    if (effects.size() == allEffects)
        losses.push_back("Amiga effects");
    else if (!effects.empty())
        losses.push_back(Joined(effects) + (effects.size() == 1 ? " sound" : " sounds"));
    return losses;
}

// What one of the five files costs: why, and what the game plays without, in the order told.
struct Told {
    std::string why;
    std::vector<std::string> losses;
};

// The instruments the game plays that do not sound whole, each against the file to blame. A bank
// is cut when it is shorter than the game's own effects read from it; then it is to blame for
// its instruments that lose bytes. Otherwise vll.ins is, for one it lacks, that names no bank,
// has no bytes or too few to sound, or starts past the end of a bank of its whole length (an
// instrument reaching past a whole bank is cut there in the game as it was made). A cut bank
// needs what its effects read and what the instruments that start inside it read.
struct InstrumentBlame {
    std::array<std::vector<int>, 5> unheard;
    std::array<std::vector<int>, 5> clipped;
    std::array<std::vector<Fault>, 5> faults;
    std::array<std::size_t, 5> needed{};
    std::optional<MusicFile> cueUnheard;
    bool silent = false;
};

InstrumentBlame BlameInstruments(const std::array<Bytes, 5>& files,
                                 const std::vector<AmigaMusicPlayer::Song>& songs, bool vl2) {
    InstrumentBlame blame;
    std::vector<AmigaMusicPlayer::InstrumentDef> instruments;
    AmigaMusicPlayer::ParseInstruments(files[Index(MusicFile::kInstruments)], vl2, instruments);
    const std::size_t wave0 = files[Index(MusicFile::kWave0)].size();
    const std::size_t wave1 = files[Index(MusicFile::kWave1)].size();
    const AmigaMusicPlayer::SongPlay played =
        AmigaMusicPlayer::SongInstruments(files[Index(MusicFile::kNote)], songs);
    blame.silent = AmigaMusicPlayer::Silent(instruments, played, wave0, wave1);
    blame.needed[Index(MusicFile::kWave0)] = AudioManager::SampleFileNeeds(SampleFile::kVll0);
    blame.needed[Index(MusicFile::kWave1)] = AudioManager::SampleFileNeeds(SampleFile::kVll1);
    std::vector<int> used = played.instruments;
    if (std::find(used.begin(), used.end(), AmigaMusicPlayer::kCueInstrument) == used.end())
        used.push_back(AmigaMusicPlayer::kCueInstrument);
    const std::array<std::size_t, 2> bankSize = {wave0, wave1};
    const std::array<bool, 2> cutBank = {wave0 < AudioManager::SampleFileNeeds(SampleFile::kVll0),
                                         wave1 < AudioManager::SampleFileNeeds(SampleFile::kVll1)};
    for (int n : used) {
        const Fault fault = AmigaMusicPlayer::Fault(instruments, n, wave0, wave1);
        MusicFile file = MusicFile::kInstruments;
        if (fault == Fault::kPastBank || fault == Fault::kClipped || fault == Fault::kTooShort ||
            fault == Fault::kNone) {
            const AmigaMusicPlayer::InstrumentDef& ins = instruments[static_cast<std::size_t>(n)];
            const auto bankIndex = static_cast<std::size_t>(ins.bank);
            const MusicFile bank = ins.bank == 0 ? MusicFile::kWave0 : MusicFile::kWave1;
            const bool cut = cutBank[bankIndex];
            if (cut && static_cast<std::size_t>(ins.offset) < bankSize[bankIndex]) {
                std::size_t& needed = blame.needed[Index(bank)];
                needed = std::max(needed, static_cast<std::size_t>(ins.offset) +
                                              static_cast<std::size_t>(ins.length));
            }
            if (fault == Fault::kNone || (fault == Fault::kClipped && !cut))
                continue;
            // An instrument of a single byte is so in its record, whatever its bank holds.
            if (cut && (fault != Fault::kTooShort || ins.length >= AmigaMusicPlayer::kShortestSound))
                file = bank;
        }
        const bool inSongs =
            std::find(played.instruments.begin(), played.instruments.end(), n) != played.instruments.end();
        if (!AmigaMusicPlayer::Unheard(fault)) {
            if (inSongs)
                blame.clipped[Index(file)].push_back(n);
            continue;
        }
        blame.faults[Index(file)].push_back(fault);
        if (inSongs)
            blame.unheard[Index(file)].push_back(n);
        if (n == AmigaMusicPlayer::kCueInstrument)
            blame.cueUnheard = file;
    }
    return blame;
}

// Why vll.ins does not give the instruments it is blamed for.
std::string InstrumentsWhy(const std::vector<Fault>& faults, std::size_t held) {
    const auto count = [&](Fault f) {
        return static_cast<std::size_t>(std::count(faults.begin(), faults.end(), f));
    };
    std::vector<std::string> clauses;
    if (count(Fault::kMissing) > 0)
        clauses.push_back("it holds only " + std::to_string(held) +
                          (held == 1 ? " instrument" : " instruments"));
    if (const std::size_t n = count(Fault::kNoBank); n > 0)
        clauses.push_back(OfItsInstruments(n, "names", "name", " no sample bank"));
    if (const std::size_t n = count(Fault::kPastBank); n > 0)
        clauses.push_back(OfItsInstruments(n, "starts", "start", " past the end of its sample bank"));
    if (const std::size_t n = count(Fault::kEmpty); n > 0)
        clauses.push_back(OfItsInstruments(n, "has", "have", " no sample bytes"));
    if (const std::size_t n = count(Fault::kTooShort); n > 0)
        clauses.push_back(OfItsInstruments(n, "has", "have", " too few sample bytes to sound"));
    return Joined(clauses);
}

// The songs mvl.note lacks of those the game plays, with what plays instead.
std::vector<std::string> SongLosses(std::size_t songs) {
    std::vector<std::string> losses;
    const auto rotation = static_cast<std::size_t>(AmigaMusicPlayer::kRotationSongs);
    if (songs < rotation)
        losses.push_back(std::to_string(rotation - songs) + " of the " + std::to_string(rotation) +
                         " songs of the Amiga music");
    if (songs <= static_cast<std::size_t>(AmigaMusicPlayer::kVictorySong))
        losses.emplace_back("ending tune of the Amiga music (another of its songs plays)");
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
    const bool vl2 = game_ == kGame2;
    const std::string musicLoss = AmigaMusicLoss(sounds);
    std::array<Bytes, 5> files;
    std::array<bool, 5> taken{};
    std::array<Told, 5> told;
    std::vector<AmigaMusicPlayer::Song> songs;
    bool allTaken = true;
    for (MusicFile file : AmigaMusicPlayer::kMusicFiles) {
        std::string why;
        std::optional<Bytes> bytes = ReadAdfFile(data.disk1Image, AmigaMusicPlayer::FileName(file), why);
        // A real disk may lack it: the sound system's own lines say so, as they always have.
        if (!bytes && why == kAdfNoSuchFile) {
            allTaken = false;
            continue;
        }
        if (bytes)
            why = file == MusicFile::kNote ? AmigaMusicPlayer::ReadSongs(*bytes, songs)
                                           : AmigaMusicPlayer::Refusal(file, *bytes, vl2);
        Told& t = told[Index(file)];
        // Not taken, vll0.wave gives none of its samples (or, taken, those it is long enough for).
        if (file == MusicFile::kWave0)
            t.losses =
                EffectLosses(AudioManager::SamplesPastEnd(SampleFile::kVll0, bytes ? bytes->size() : 0));
        // Refused by the disk or by the music's player, the file costs the music.
        if (!why.empty()) {
            allTaken = false;
            t.why = why;
            t.losses.push_back(musicLoss);
            continue;
        }
        files[Index(file)] = std::move(*bytes);
        taken[Index(file)] = true;
    }
    // With all five taken, what the songs and instruments the game plays lose.
    std::array<std::size_t, 5> needed{};
    needed[Index(MusicFile::kWave0)] = AudioManager::SampleFileNeeds(SampleFile::kVll0);
    needed[Index(MusicFile::kWave1)] = AudioManager::SampleFileNeeds(SampleFile::kVll1);
    if (allTaken) {
        const InstrumentBlame blame = BlameInstruments(files, songs, vl2);
        needed = blame.needed;
        for (MusicFile file : AmigaMusicPlayer::kMusicFiles) {
            std::vector<std::string>& losses = told[Index(file)].losses;
            const std::vector<int>& unheard = blame.unheard[Index(file)];
            const std::vector<int>& clipped = blame.clipped[Index(file)];
            const bool cue = blame.cueUnheard == file;
            if (blame.silent) {
                if (!unheard.empty())
                    losses.push_back(musicLoss);
                continue;
            }
            if (!unheard.empty())
                losses.push_back("notes of " + Instruments(unheard) + " of the Amiga music");
            if (!clipped.empty())
                losses.push_back("whole samples of " + Instruments(clipped) + " of the Amiga music");
            if (cue)
                losses.emplace_back("Amiga cue notes of the intro and the gas station");
        }
        const std::vector<int>& insUnheard = blame.unheard[Index(MusicFile::kInstruments)];
        // Lost music says all: its cue notes are not told on their own.
        if (!insUnheard.empty() || (!blame.silent && blame.cueUnheard == MusicFile::kInstruments)) {
            const std::size_t record = vl2 ? 18 : 10;
            told[Index(MusicFile::kInstruments)].why =
                InstrumentsWhy(blame.faults[Index(MusicFile::kInstruments)],
                               files[Index(MusicFile::kInstruments)].size() / record);
        }
        if (!blame.silent && songs.size() <= static_cast<std::size_t>(AmigaMusicPlayer::kVictorySong)) {
            told[Index(MusicFile::kNote)] = {
                "it holds " + std::to_string(songs.size()) + (songs.size() == 1 ? " song" : " songs") +
                    ", the game plays " + std::to_string(AmigaMusicPlayer::kVictorySong + 1),
                SongLosses(songs.size())};
        }
        allTaken = !blame.silent;
    }
    // A sample file cut short is told by what it costs, and with the length its uses need.
    for (MusicFile file : {MusicFile::kWave0, MusicFile::kWave1}) {
        Told& t = told[Index(file)];
        if (taken[Index(file)] && t.why.empty() && !t.losses.empty())
            t.why = "it is cut short (" + Counted(files[Index(file)].size(), "byte", "bytes") + ", " +
                    std::to_string(needed[Index(file)]) + " needed)";
    }
    for (MusicFile file : AmigaMusicPlayer::kMusicFiles) {
        const Told& t = told[Index(file)];
        if (t.why.empty())
            continue;
        const char* name = AmigaMusicPlayer::FileName(file);
        NoteDisk1Loss(data, name, t.why, {});
        for (const std::string& loss : t.losses)
            NoteDisk1Loss(data, name, t.why, loss);
    }
    sounds.amigaMusic = allTaken;
}
