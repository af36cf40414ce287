#pragma once
// The garage's rules over plain values: which refusal a departure meets first, how much fuel
// the gas can takes, and the sign over the car. Refusals are garage bubble numbers; -1 lets
// the player go.
#include "game/Part.h"

#include <functional>
#include <string>
#include <vector>

namespace garage {

inline constexpr int kGo = -1;
// Garage bubbles a departure may show.
inline constexpr int kBubbleNoCar = 7;
inline constexpr int kBubbleIncomplete = 13;
inline constexpr int kBubbleOutOfDough = 15;
inline constexpr int kBubbleLowFuel = 16;
inline constexpr int kBubbleTankFull = 17;
inline constexpr int kBubbleNoMoney = 18;
inline constexpr int kBubbleNoGrudgeNight = 19;
inline constexpr int kBubbleNoEntryFee = 20;

// Game-clock ticks a departure costs on leaving, and again on the next return.
inline constexpr int kDepartureTicks = 300;
inline constexpr int kGrudgeNightFee = 30;
// Longest text the sign shows.
inline constexpr std::size_t kSignMaxChars = 49;

struct CarCheck {
    bool hasCar = false;
    bool complete = false;
    int fuelTenths = 0;
    int bankroll = 0;
    int day = 0; // game day
};

// The tank holds 140 tenths in game 1; game 2 fills to 150 under the DOS rules, else 130.
int GasCanFuelLimit(bool game2, bool dosRules);
// A full tank, or exactly no money, keeps the player home; a debt does not.
int GasCanRefusal(const CarCheck& car, int fuelLimit);
// An incomplete car, or 8 tenths or less, stays.
int DinerRefusal(const CarCheck& car);
// In this order: no car, not a grudge-night day, an incomplete car, 23 tenths or less, less
// than the entry fee.
int GrudgeNightRefusal(const CarCheck& car);

// The sign's text: the model name cut to its longest.
std::string SignText(const std::string& modelName);
// Where a text of `textWidth` pixels starts on the sign, centred by whole pixels.
int SignTextX(int signX, int signWidth, int textWidth);

// "(new)" below 1 % worn, else "(N% worn)"; the wear is clamped to 0-10000.
std::string SpareWearLabel(int wear);

// The options dialog's race-speed line; 6 is the games' own speed.
std::string RaceSpeedLabel(int raceSpeed);
// "Sound: 80%" and the like for a volume of 0 to 10.
std::string VolumeLabel(const std::string& prefix, int volume);

// One row of the video dialog's scale list: "2x   640x400", with " *" for a scale that is a
// multiple of 5 under the 4:3 correction (the scales where it stays sharp).
std::string VideoScaleRowText(int scale, bool aspectCorrected);
// The video dialog's current size: in fullscreen the display's size (width above 0) and the
// picture at `scale`, the largest whole scale that fits it; else the window at `scale`.
std::string VideoNowLine(int displayWidth, int displayHeight, int scale, int logicalHeight);
// The video dialog grows by the 4:3 note's line.
int VideoDialogHeight(bool aspectCorrected);

// Names the sound dialog shows for the sources of music, engine and effects (by their numbers).
std::string MusicSourceName(int source);
std::string EngineSourceName(int source);
std::string SfxSourceName(int source);
// The music source after `current` in the list of loaded sources (a source not in the list
// counts as its first); with fewer than two sources the current one stays.
int NextMusicSource(const std::vector<int>& loaded, int current);
// Amiga, AdLib, PC speaker, then the C64 when it can play the engine; anything else: Amiga.
int NextEngineSource(int current, bool canUseC64Engine);
// Amiga, PC speaker, AdLib when its patches are there, then the C64 when it can play the
// effects; anything else: Amiga.
int NextSfxSource(int current, bool hasAdlibPatches, bool canUseC64Effects);

// The radio's title: the song name with its place among several songs; song names come from
// files and are cut to what the title holds.
std::string RadioTitle(const std::string& songName, int songIndex, int songCount);
// The newspaper's name of a part of that kind and maker, empty when its ads have none.
using PaperPartName = std::function<std::string(int kind, int maker)>;

// The bankroll after a sale pays `amount`: never past the largest amount a bankroll holds.
int CreditedBankroll(int bankroll, int amount);

// What a spare list calls a part: its own name first, then the paper's (never for tires),
// then the built-in name of its kind ("Unknown ..." for a kind of no table).
std::string TireRowName(const Part& tires);
std::string TransmissionRowName(const Part& part, const PaperPartName& paper = {});
std::string ManifoldRowName(const Part& part, const PaperPartName& paper = {});
// The paper knows carburettors by kind alone; its lookup is asked with any maker.
std::string CarburetorRowName(const Part& part, const PaperPartName& paper = {});
// Without own or paper name: the engine type's name.
std::string EngineRowName(const EnginePart& engine, const PaperPartName& paper = {});
// A row of a spare list: the name, a blank and the wear label.
std::string SpareRowText(const std::string& name, int wear);

// Whether a chosen part will be refused when it lands in the car. With no car nothing is.
// The makers are the part's vendor and the car model's maker as stored.
bool TransmissionRefused(bool hasCar, const Part& part, int carMaker);
bool EngineRejected(bool hasCar, const EnginePart& engine, int carMaker);
// Also refused: a manifold kind the bay's engine type is not offered.
bool ManifoldRejected(bool hasCar, const Part& part, int carMaker, int engineType);
// Also refused: a carburettor kind the bay's manifold kind is not offered.
bool CarburetorRejected(bool hasCar, const Part& part, int carMaker, int manifoldKind);

} // namespace garage
