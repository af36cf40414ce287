/*
 * Plays a bracket night on a GrudgeRun and a field of entries that the caller passes in; the
 * functions keep nothing between calls. A finished race enters through RecordGrudgeRace, which
 * hands it to RecordQualifying while the round is below 0, and otherwise to RecordRound,
 * AdvanceBracket and PlayerPlace in turn. The order of the field after seeding is the bracket
 * itself: neighbours still in the same group race each other, so the entries must keep their
 * places once round 0 has begun. The text functions only read the run and fill its numbers into
 * the caller's texts.
 */
#include "scenes/GrudgeRules.h"

#include "data/GameTexts.h"
#include "race/RaceResult.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

using vlrace::GrudgeFieldEntry;
using vlrace::GrudgeRun;

namespace {

constexpr std::array<int, 3> kPrizes = {150, 100, 50};
// A longest time nobody is ever moved forward past.
constexpr int kNoTime = 32000;
constexpr std::size_t kMaxCaption = 31;

bool IsEmpty(const GrudgeFieldEntry& entry) {
    return entry.id == kGrudgeEmptyId;
}

// Groups double as places. Rounds 0 and 1 eliminate with -1. Round 2 leaves its winners in group 0
// and moves its losers to group 2; round 3 then adds one for a loss, so the last four end as 0 and
// 1 from one pair, 2 and 3 from the other.
void Lose(GrudgeFieldEntry& loser, int round) {
    if (round <= 1)
        loser.group = -1;
    else if (round == 2)
        loser.group = 2;
    else
        loser.group += 1;
}

// The first of a pair wins seven times in ten.
void DecidePair(std::span<GrudgeFieldEntry> field, int first, int second, int round, vlrace::Rng& rng) {
    // A draw of 69 puts the second out, 70 the first. Each pair takes one draw, so visiting the
    // pairs in another order changes the night that a given seed produces.
    const int d = rng.Next(100);
    Lose(field[static_cast<std::size_t>(d < 70 ? second : first)], round);
}

// The texts here are built by appending to one string: a literal put before a temporary
// string ("-" + std::to_string(n)) makes GCC 12 warn of an overlap that cannot happen
// (-Wrestrict) once it inlines the insert at -O2 and above.
std::string TenthsText(const char* sign, long long tenths) {
    std::string text = sign;
    text += std::to_string(tenths / 10);
    text += '.';
    text += std::to_string(tenths % 10);
    return text;
}

std::string NumberText(const char* before, int number, const char* after = "") {
    std::string text = before;
    text += std::to_string(number);
    text += after;
    return text;
}

} // namespace

int RunStatus(const GrudgeRun& run) {
    if (run.state == vlrace::kGrudgeFinished)
        return 2;
    if (run.state == vlrace::kGrudgeRunning)
        return run.round >= 0 ? 1 : 0;
    return 3;
}

// Where the level counts, a higher one gives a smaller or equal number. Spec 2 at level 3 gives 3
// * 7 + 121 + 4 * 2 = 150.
int GrudgeBaseTime(int s, int l) {
    switch (s) {
    case 0:
    case 1:
    case 7:
    case 9:
    case 18:
        return 158;
    case 2:
        return 3 * (10 - l) + 121 + (l < 5 ? 4 * (5 - l) : 0);
    case 3:
        return 4 * (10 - l) + 103;
    case 4:
        return 3 * (10 - l) + 120;
    case 5:
        return 99 - l;
    case 6:
        return 87 - l;
    case 8:
    case 11:
        return 2 * (63 - l);
    case 10:
        return 122;
    case 12:
        return 84 - l;
    case 13:
        return l < 5 ? 94 : 88;
    case 14:
        return 2 * (10 - l) + 101;
    case 15:
        return 4 * (10 - l) + 115;
    case 16:
        return 96 - l;
    case 17:
        return 2 * (54 - l);
    case 19:
        return 5 * (10 - l) + 111;
    case 20:
        return 90;
    default:
        return 71;
    }
}

int GrudgeFieldTime(int spec, int level) {
    // Multiplying first keeps the last digit: 158 * 10 / 6 is 263, or 26.3 s, where dividing first
    // would give 260.
    return GrudgeBaseTime(spec, level) * 10 / 6;
}

void SortGrudgeField(std::span<GrudgeFieldEntry> e) {
    const std::size_t count = e.size();
    if (count < 2)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        int best = kNoTime;
        // Stays at count when no later entry is below kNoTime, which the swap below takes as
        // nothing to move.
        std::size_t at = count;
        for (std::size_t j = i + 1; j < count; ++j) {
            if (e[j].time < best) {
                best = e[j].time;
                at = j;
            }
        }
        if (at < count && best < e[i].time)
            std::swap(e[i], e[at]);
    }
    // Each step lifts the entry k places ahead into slot i and shifts those between back by one.
    // Sorted entries 0 to 9 become 0 5 1 6 2 7 3 8 4 9.
    std::size_t k = 4;
    for (std::size_t i = 1; i + 1 < count && k > 0 && i + k < count; i += 2, --k)
        std::rotate(e.begin() + static_cast<std::ptrdiff_t>(i),
                    e.begin() + static_cast<std::ptrdiff_t>(i + k),
                    e.begin() + static_cast<std::ptrdiff_t>(i + k + 1));
}

int FindPlayerEntry(std::span<const GrudgeFieldEntry> field) {
    for (std::size_t i = 0; i < field.size(); ++i)
        if (field[i].id == kGrudgePlayerId)
            return static_cast<int>(i);
    return -1;
}

int FindPlayerOpponent(std::span<const GrudgeFieldEntry> field) {
    const int player = FindPlayerEntry(field);
    if (player < 0)
        return -1;
    const int group = field[static_cast<std::size_t>(player)].group;
    if (group < 0)
        return -1;
    // Pairs off the player's group in field order, passing over empty places. With 0, 2, 5 and 6
    // left in the group and the player at 5, entries 0 and 2 cancel out, 5 is held and 6 is
    // returned. A player left without a second gets -1.
    int held = -1;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i].group != group || IsEmpty(field[i]))
            continue;
        if (held < 0) {
            held = static_cast<int>(i);
            continue;
        }
        if (held == player)
            return static_cast<int>(i);
        if (static_cast<int>(i) == player)
            return held;
        held = -1;
    }
    return -1;
}

int GrudgePrize(int place) {
    return place >= 0 && place < static_cast<int>(kPrizes.size()) ? kPrizes[static_cast<std::size_t>(place)]
                                                                  : 0;
}

// The state has to be asked as well as the place: a breakout in round 2 leaves the player with
// place 2, yet pays nothing.
int GrudgeNightWinnings(const GrudgeRun& run) {
    return run.state == vlrace::kGrudgeFinished ? GrudgePrize(run.place) : 0;
}

// A time of exactly 800 still qualifies. On failure the round stays at -1 and the state alone
// marks the night as over, so a later report changes nothing.
void RecordQualifying(GrudgeRun& run, std::span<GrudgeFieldEntry> field, bool abnormal, int time) {
    if (run.state != vlrace::kGrudgeRunning)
        return;
    if (abnormal) {
        run.state = vlrace::kGrudgeLost;
    } else if (IsTooSlow(time)) {
        run.state = vlrace::kGrudgeTooSlow;
    } else {
        run.dialIn = time;
        run.round = 0;
    }
    if (run.state != vlrace::kGrudgeRunning || field.size() < static_cast<std::size_t>(kGrudgeFieldSize))
        return;
    // Must precede the sort, which moves the player from the last entry to the slot its dial-in
    // earns.
    field[kGrudgeFieldSize - 1] = GrudgeFieldEntry{kGrudgePlayerId, 0, run.dialIn};
    SortGrudgeField(field.first(kGrudgeFieldSize));
}

bool RecordRound(GrudgeRun& run, bool won, int partnerTime, int time, bool runOff) {
    if (run.state != vlrace::kGrudgeRunning)
        return false;
    if (runOff) {
        run.state = vlrace::kGrudgeRunOff;
        return false;
    }
    // Tested before the win, so running under the dial-in puts the player out even after winning
    // the race. Equalling it is allowed.
    if (BeatsTime(time, run.dialIn)) {
        run.state = vlrace::kGrudgeBrokeOut;
        return false;
    }
    // A race not won still counts when the time is under the partner's dial-in: with 250 for the
    // player and 263 for the partner, 255 goes through. A partner time of 0 means no partner and
    // cannot count this way.
    const bool counted = won || IsBreakout(time, partnerTime);
    if (!counted && IsBeforeRoundTwo(run.round)) {
        run.state = vlrace::kGrudgeLost;
        return false;
    }
    // A loss in round 2 also gets here, because round 3 still has a place to decide.
    run.round += 1;
    if (run.round > 3)
        run.state = vlrace::kGrudgeFinished;
    return counted;
}

void AdvanceBracket(std::span<GrudgeFieldEntry> field, int round, bool counted, vlrace::Rng& rng) {
    const int player = FindPlayerEntry(field);
    // Looked up before Lose changes a group, since the partner is found by sharing the player's
    // group.
    const int partner = FindPlayerOpponent(field);
    if (player >= 0 && partner >= 0)
        Lose(field[static_cast<std::size_t>(counted ? partner : player)], round);
    const auto ours = [&](int i) { return i == player || i == partner; };
    const int n = static_cast<int>(field.size());
    if (round <= 0) {
        // The play-in round: only one more pair races, the last clean one.
        for (int second = n - 1; second >= 1; second -= 2) {
            const int first = second - 1;
            if (ours(first) || ours(second) || IsEmpty(field[static_cast<std::size_t>(first)]) ||
                IsEmpty(field[static_cast<std::size_t>(second)]))
                continue;
            DecidePair(field, first, second, round, rng);
            break;
        }
        return;
    }
    // Races each remaining entry with the next one of its group. DecidePair only changes entries
    // already passed, so a loser moved to group 2 is not paired again in the same walk.
    int held = -1;
    for (int i = 0; i < n; ++i) {
        const GrudgeFieldEntry& entry = field[static_cast<std::size_t>(i)];
        if (entry.group < 0 || IsEmpty(entry) || ours(i))
            continue;
        if (held >= 0 && field[static_cast<std::size_t>(held)].group == entry.group) {
            DecidePair(field, held, i, round, rng);
            held = -1;
        } else {
            held = i;
        }
    }
}

int PlayerPlace(std::span<const GrudgeFieldEntry> field) {
    const int player = FindPlayerEntry(field);
    if (player < 0)
        return 3;
    const int group = field[static_cast<std::size_t>(player)].group;
    return group >= 0 ? group : 3;
}

void RecordGrudgeRace(GrudgeRun& run, std::span<GrudgeFieldEntry> field, vlrace::Rng& rng, bool won,
                      bool abnormal, int time, bool runOff) {
    if (run.round < 0) {
        RecordQualifying(run, field, abnormal, time);
        return;
    }
    // Round and partner are read first, because RecordRound raises the round and AdvanceBracket
    // changes the groups. The bracket also moves on when this race put the player out: counted is
    // then false and the partner goes through.
    const int round = run.round;
    const int partner = FindPlayerOpponent(field);
    const int partnerTime = partner >= 0 ? field[static_cast<std::size_t>(partner)].time : 0;
    const bool counted = RecordRound(run, won, partnerTime, time, runOff);
    AdvanceBracket(field, round, counted, rng);
    run.place = PlayerPlace(field);
}

// The sign is passed apart from the digits because -3 / 10 is 0 and would lose it. Widening first
// lets even the lowest int be negated.
std::string FormatTenths(int tenths) {
    const long long t = tenths;
    return TenthsText(t < 0 ? "-" : "", std::llabs(t));
}

std::string FormatSignedTenths(int tenths) {
    const long long t = tenths;
    return TenthsText(t < 0 ? "-" : "+", std::llabs(t));
}

std::string NumberedName(int number, const std::string& name) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%2d ", number);
    return buffer + name;
}

// With the pattern ". .", the text "ran __. ." and 250 tenths give "ran 25.0.": the pattern's last
// dot survives. A time under 10 s is one character shorter and shortens the text.
std::string ReplaceTime(std::string text, std::string_view pattern, int tenths) {
    const std::size_t at = text.find(pattern);
    if (at == std::string::npos || at < 2)
        return text;
    return text.replace(at - 2, 4, FormatTenths(tenths));
}

std::string ReplaceFirst(std::string text, std::string_view pattern, std::string_view replacement) {
    const std::size_t at = text.find(pattern);
    // An empty pattern would be found at position 0 and insert the replacement there.
    if (at == std::string::npos || pattern.empty())
        return text;
    return text.replace(at, pattern.size(), replacement);
}

std::string ExeString(std::span<const unsigned char> exe, std::uint64_t offset) {
    return ReadCStringAt(exe, offset);
}

bool GrudgeCaptionsCut(std::span<const unsigned char> exe) {
    return !CStringWholeAt(exe, kGrudgeRoundCaption) || !CStringWholeAt(exe, kGrudgeFieldCaption) ||
           !CStringWholeAt(exe, kGrudgeFinishedCaption);
}

std::string GrudgeTexts::Text(int id, int line) const {
    if (id < 0 || static_cast<std::size_t>(id) >= table.size())
        return {};
    const std::vector<std::string>& lines = table[static_cast<std::size_t>(id)];
    if (line < 0 || static_cast<std::size_t>(line) >= lines.size())
        return {};
    return lines[static_cast<std::size_t>(line)];
}

std::string GrudgeStatusText(const GrudgeRun& run, int lastTime, int lastShownTime,
                             const GrudgeTexts& texts) {
    switch (run.state) {
    case vlrace::kGrudgeRunning:
        if (run.round == 0)
            return ReplaceTime(texts.Text(102, 0), ". .", run.dialIn);
        // RecordRound has already raised the round, so the first bracket race shows 1. The time
        // goes in first, so blanks it overwrites cannot be taken for the round's gap.
        return ReplaceFirst(ReplaceTime(texts.Text(103, 0), ". .", lastTime), "   ",
                            NumberText(" ", run.round, " ")) +
               "\n" + texts.Text(103, 1);
    case vlrace::kGrudgeLost:
        return ReplaceTime(texts.Text(105, 0), ".  ", lastShownTime);
    case vlrace::kGrudgeRunOff:
        return texts.Text(109, 0);
    case vlrace::kGrudgeBrokeOut:
        return texts.Text(111, 0);
    case vlrace::kGrudgeTooSlow:
        return texts.Text(113, 0);
    case vlrace::kGrudgeFinished:
        return texts.Text(107, 0);
    default:
        return {};
    }
}

GrudgePanelTexts GrudgeBracketTexts(const GrudgeRun& run, const GrudgeTexts& texts) {
    GrudgePanelTexts out;
    switch (RunStatus(run)) {
    case 0:
        out.text = texts.fieldCaption;
        break;
    case 1: {
        // The caption comes from the player's files, so it is filled as plain text, never
        // handed to printf.
        const int round = run.round + 1;
        out.heading = FormatNumbers(texts.roundCaption, std::span<const int>(&round, 1));
        // Cut after the number is filled in, so the limit covers the finished heading.
        if (out.heading.size() > kMaxCaption)
            out.heading.resize(kMaxCaption);
        out.text = "Your breakout is " + FormatTenths(run.dialIn) + ".\nRun faster and you are out.";
        break;
    }
    case 2:
        out.heading = texts.finishedCaption;
        // Places count from 0 but are shown from 1: place 1 reads as 2 with $100. Place 3 gets the
        // heading alone.
        if (run.place >= 0 && run.place < 3) {
            std::string text = ReplaceFirst(texts.Text(107, 1), "?", std::to_string(run.place + 1));
            text = ReplaceFirst(std::move(text), "$   ", NumberText("$", GrudgePrize(run.place)));
            out.text = ReplaceFirst(std::move(text), "``you", "\nyou");
        }
        break;
    default:
        // A night lost on the track keeps an empty text; the other three ways out add their
        // reason.
        out.heading = ReplaceFirst(texts.Text(111, 1), "``for", "\nfor");
        if (run.state == vlrace::kGrudgeTooSlow)
            out.text = texts.Text(113, 0);
        else if (run.state == vlrace::kGrudgeRunOff)
            out.text = texts.Text(109, 0);
        else if (run.state == vlrace::kGrudgeBrokeOut)
            out.text = texts.Text(111, 0);
        break;
    }
    return out;
}
