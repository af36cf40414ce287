#pragma once
// What a race end means for the player: the message shown, how badly the car is wrecked,
// whether the result counts, and the small rules of the settlement that follow from it.
// Plain functions over the race-end facts, so each rule can be checked without a screen.
#include "race/RaceEndContext.h"

#include <span>
#include <string>
#include <string_view>

struct SFont_Font;

// The result text, its mood (0 glum, 1 plain, 2 loud: the bubble's look) and the game text
// id it came from (-1 for the formatted fine text, 0 for no message).
struct RaceResultMessage {
    std::string text;
    int mood = 1;
    int textId = 0;
};

// Wreck classes.
inline constexpr int kWreckNone = 0;
inline constexpr int kWreckPinkSlip = 1;
inline constexpr int kWreckLight = 2;
inline constexpr int kWreckDialog = 3;
inline constexpr int kWreckTotalled = 4;

RaceResultMessage MakeRaceResultMessage(const vlrace::RaceEndContext& context);
// What the player is told when the police fine cannot be paid and the night ends in jail.
RaceResultMessage JailedForTheFineMessage();
int WreckClass(const vlrace::RaceEndContext& context);
// False when the player was busted or jumped the start: no money or car changes hands.
bool RaceCounts(const vlrace::RaceEndContext& context);
void SetResultMessage(RaceResultMessage& message, int id, int mood);
// The speech-bubble style of a mood.
int BubbleStyleForMood(int mood);

// The game's format string `id` with its number conversions filled in; empty when the game
// has no such string.
std::string FormatGameText(int id, int n);
std::string FormatGameText3(int id, int a, int b, int c);
// The substitution itself. The format strings come from the player's files, so they are never
// handed to printf: each %d, %i or %u (with flags and a width) takes the next number, "%%"
// gives "%", and any other conversion, or one without a number left, stays as text. The
// result holds at most 159 characters.
std::string FormatNumbers(std::string_view format, std::span<const int> numbers);

// `text` shortened from the end until it fits `limit` pixels in `font`.
std::string FitTextToWidth(const SFont_Font* font, int limit, std::string text);

// The race type State records: aqueduct and grudge races stay what they were, the others
// count as the kind that was driven (race kind 1 is drag).
int SettledRaceType(int pendingType, int raceKind);
// Tenths of fuel a race burns, by the recorded race type.
int RaceFuelTenths(int raceType);
// Whether leaving the result goes to the garage.
bool CarNeedsGarage(int wreck, unsigned endFlags, int owed, bool pinkSlip, bool counts);
// The scene the result leaves for.
int SceneAfterRace(bool endGame, int pendingType, bool jailed, bool hasCar, bool needsGarage);
