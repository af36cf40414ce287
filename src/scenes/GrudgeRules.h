#pragma once
// The rules of a Rodada Raraz night as plain functions: the field's dial-in times, the seeding
// of the bracket, the outcome of the player's races and of the others', the prizes and the
// texts the night shows. The scene only calls them and draws.
#include "race/RaceRng.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vlrace {

// One place of the field. id: a roster opponent (0 or more), the player (-1) or empty (-2);
// group: the pairing group in the bracket, the final place after it, -1 once eliminated;
// time: the dial-in in tenths of a second.
struct GrudgeFieldEntry {
    int id = -2;
    int group = 0;
    int time = 0;

    friend bool operator==(const GrudgeFieldEntry&, const GrudgeFieldEntry&) = default;
};

enum GrudgeRunState : std::uint8_t {
    kGrudgeRunning = 0,
    kGrudgeLost = 1, // a lost early round, or a qualifying run that did not finish
    kGrudgeRunOff = 2,
    kGrudgeBrokeOut = 3,
    kGrudgeTooSlow = 4,
    kGrudgeFinished = 5,
};

// The player's night: round -1 before the qualifying run, 0-3 in the bracket, 4 after it.
struct GrudgeRun {
    int round = -1;
    int dialIn = 0; // tenths of a second
    int place = 0;  // 0 first, once known
    std::uint8_t state = kGrudgeRunning;
};

} // namespace vlrace

inline constexpr int kGrudgeFieldSize = 10;
inline constexpr int kGrudgePlayerId = -1;
inline constexpr int kGrudgeEmptyId = -2;
inline constexpr int kGrudgeEntryFee = 30;

// The night's progress: 0 not started, 1 in the bracket, 2 finished, 3 out.
int RunStatus(const vlrace::GrudgeRun& run);

// A roster driver's dial-in by the car-spec index of its car and its driver level.
int GrudgeBaseTime(int spec, int level);
int GrudgeFieldTime(int spec, int level);

// Seeds the bracket: sorted by time, then interleaved so that the pairs are the 1st against
// the 6th fastest, the 2nd against the 7th, and so on.
void SortGrudgeField(std::span<vlrace::GrudgeFieldEntry> entries);

// The player's place in the field and the place of the player's partner; -1 for none.
int FindPlayerEntry(std::span<const vlrace::GrudgeFieldEntry> field);
int FindPlayerOpponent(std::span<const vlrace::GrudgeFieldEntry> field);

inline bool BeatsTime(int a, int b) {
    return a < b;
}
inline bool IsBreakout(int time, int reference) {
    return reference > 0 && time < reference;
}
inline bool IsBeforeRoundTwo(int round) {
    return round < 2;
}
inline bool IsTooSlow(int time) {
    return time > 800;
}

// 150, 100 and 50 for places 0-2, else nothing.
int GrudgePrize(int place);
// The prize of a finished night, nothing otherwise.
int GrudgeNightWinnings(const vlrace::GrudgeRun& run);

// The qualifying run: out when it ended abnormally or took more than 80 s, else its time is
// the dial-in, the player joins the field as entry 9 and the bracket is seeded.
void RecordQualifying(vlrace::GrudgeRun& run, std::span<vlrace::GrudgeFieldEntry> field, bool abnormal,
                      int time);
// One bracket round of the player; true when it counts as won.
bool RecordRound(vlrace::GrudgeRun& run, bool won, int partnerTime, int time, bool runOff);
// Decides round `round` for everyone: the player's pair by `counted`, the others by draws.
void AdvanceBracket(std::span<vlrace::GrudgeFieldEntry> field, int round, bool counted, vlrace::Rng& rng);
// The player's group once the bracket moved on, 3 when eliminated or absent.
int PlayerPlace(std::span<const vlrace::GrudgeFieldEntry> field);
// One finished race of the night (qualifying or a round), prizes aside.
void RecordGrudgeRace(vlrace::GrudgeRun& run, std::span<vlrace::GrudgeFieldEntry> field, vlrace::Rng& rng,
                      bool won, bool abnormal, int time, bool runOff);

// Tenths of a second as "12.3".
std::string FormatTenths(int tenths);
// The same with a sign: "+0.0", "-0.3".
std::string FormatSignedTenths(int tenths);
// "%2d %s".
std::string NumberedName(int number, const std::string& name);
// The four characters from two before the first `pattern` become FormatTenths(t); a text
// without the pattern (or with it too near the start) stays as it is.
std::string ReplaceTime(std::string text, std::string_view pattern, int tenths);
std::string ReplaceFirst(std::string text, std::string_view pattern, std::string_view replacement);
// The zero-terminated string at `offset` of an executable; it ends with the file when no zero
// follows, and is empty beyond it.
std::string ExeString(std::span<const unsigned char> exe, std::uint64_t offset);

// Where game 2's executable keeps the night's captions: the round's (with one number), the
// field's and the standings'.
inline constexpr std::uint64_t kGrudgeRoundCaption = 264448;
inline constexpr std::uint64_t kGrudgeFieldCaption = 264486;
inline constexpr std::uint64_t kGrudgeFinishedCaption = 264526;
// Whether a cut executable does not hold one of them whole: it starts at or past the end, or
// finds no 0 byte before it (the night shows it cut short). A zeroed caption is an empty one.
bool GrudgeCaptionsCut(std::span<const unsigned char> exe);

// Game 2's texts that the night shows: the executable's text table and three captions.
struct GrudgeTexts {
    std::vector<std::vector<std::string>> table;
    std::string roundCaption; // with one number: the round
    std::string fieldCaption;
    std::string finishedCaption;

    // Line `line` of text `id`; empty when there is none.
    std::string Text(int id, int line) const;
};

// The line the race end shows after a race of the night.
std::string GrudgeStatusText(const vlrace::GrudgeRun& run, int lastTime, int lastShownTime,
                             const GrudgeTexts& texts);

struct GrudgePanelTexts {
    std::string heading;
    std::string text;
};
// The panel's heading and text for the night's progress.
GrudgePanelTexts GrudgeBracketTexts(const vlrace::GrudgeRun& run, const GrudgeTexts& texts);
