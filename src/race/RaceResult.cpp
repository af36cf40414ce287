/*
 * Turns the facts of a finished race into what the player is told and where the game goes next.
 * MakeRaceResultMessage tests those facts in a fixed order and stops at the first that applies,
 * using WreckClass for crashes and FormatGameText for the fine. Numbers reach the text through
 * FormatNumbers, which hands each conversion to FormatOne. The other functions settle race type,
 * fuel, garage and next scene from their arguments alone, and no state is kept between calls.
 */
#include "race/RaceResult.h"

#include "data/GameTexts.h"
#include "game/SceneIds.h"
#include "gfx/SFont/SFont.h"
#include "race/CarState.h"
#include "race/RaceHelpers.h"

#include <cstdint>

namespace {

namespace F = vlrace::RaceEndFlags;

constexpr std::size_t kMaxFormatted = 159;

bool Has(const vlrace::RaceEndContext& c, uint16_t flag) {
    return (c.endFlags & flag) != 0;
}

RaceResultMessage Message(int id, int mood) {
    RaceResultMessage m;
    SetResultMessage(m, id, mood);
    return m;
}

RaceResultMessage NoMessage() {
    return RaceResultMessage{};
}

int WinTextForBet(int bet) {
    switch (bet) {
    case 10:
        return 73;
    case 25:
        return 74;
    case 50:
        return 75;
    case 100:
        return 76;
    case 150:
        return 102;
    default:
        return 72;
    }
}

// One number in the style of a %d, %i or %u conversion with the given flags and width.
std::string FormatOne(long long value, bool isUnsigned, bool left, bool zero, bool plus, bool space,
                      std::size_t width) {
    // A %u shows a negative int as its 32-bit pattern, so -1 prints as 4294967295.
    if (isUnsigned)
        value = static_cast<long long>(static_cast<uint32_t>(value));
    std::string sign;
    unsigned long long magnitude = 0;
    if (value < 0) {
        sign = "-";
        // The number arrives as an int widened to long long, so even INT_MIN can be negated
        // without overflow.
        magnitude = static_cast<unsigned long long>(-value);
    } else {
        magnitude = static_cast<unsigned long long>(value);
        if (!isUnsigned && plus)
            sign = "+";
        else if (!isUnsigned && space)
            sign = " ";
    }
    std::string digits = std::to_string(magnitude);
    const std::size_t length = sign.size() + digits.size();
    if (length >= width)
        return sign + digits;
    const std::size_t pad = width - length;
    // Left alignment is tested first, so the minus flag overrides the zero flag, as in printf.
    if (left)
        return sign + digits + std::string(pad, ' ');
    // Zeros go between sign and digits: -42 at width 5 becomes -0042.
    if (zero)
        return sign + std::string(pad, '0') + digits;
    return std::string(pad, ' ') + sign + digits;
}

} // namespace

void SetResultMessage(RaceResultMessage& message, int id, int mood) {
    message.text = GetGameText(id);
    message.mood = mood;
    message.textId = id;
}

int BubbleStyleForMood(int mood) {
    switch (mood) {
    case 0:
        return 1;
    case 2:
        return 2;
    default:
        return 0;
    }
}

// The order sets the priority: a bust hides the crash, and a pink slip race ignores the speed.
// After that the limits are exclusive: 30 is light, 31 to 90 is the dialog class and 91 is
// totalled.
int WreckClass(const vlrace::RaceEndContext& c) {
    if (Has(c, F::Busted) || !(Has(c, F::HitOpponent) || Has(c, F::Crashed)))
        return kWreckNone;
    if (c.pinkSlip)
        return kWreckPinkSlip;
    if (c.speed > 90)
        return kWreckTotalled;
    if (c.speed > 30)
        return kWreckDialog;
    return kWreckLight;
}

bool RaceCounts(const vlrace::RaceEndContext& c) {
    return !Has(c, F::Busted) && !Has(c, F::JumpedStart);
}

RaceResultMessage JailedForTheFineMessage() {
    return Message(81, 1);
}

// Several facts can hold at once, so the order of the tests decides: a blown engine in a race that
// was also won gives the engine text, not the win text.
RaceResultMessage MakeRaceResultMessage(const vlrace::RaceEndContext& c) {
    // A bankroll equal to the fine still pays it; only less means jail.
    if (Has(c, F::Busted) && c.bankroll < c.fine)
        return JailedForTheFineMessage();
    if (Has(c, F::Busted))
        return RaceResultMessage{FormatGameText(4, c.fine), 1, -1};
    switch (WreckClass(c)) {
    case kWreckPinkSlip:
        return c.tiresBlown ? Message(91, 2) : Message(90, 1);
    case kWreckLight:
        return Message(c.tiresBlown ? 94 : 93, 2);
    case kWreckDialog:
        return NoMessage();
    case kWreckTotalled:
        return RaceResultMessage{GetGameTextWithNumber(92, ScrapValue(c.bodyValue)), 2, 92};
    default:
        break;
    }
    if (Has(c, F::EngineBlown))
        return c.pinkSlip ? Message(89, 2) : Message(87, 1);
    if (Has(c, F::TransmissionDropped))
        return c.pinkSlip ? Message(88, 2) : Message(86, 1);
    if (Has(c, F::JumpedStart))
        return Message(80, 1);
    if (c.grudgeNight)
        return NoMessage();
    // The deciding race against the king is the aqueduct in game 2 and anything but a drag race
    // otherwise. This has to stay ahead of the pink slip and bet texts, whose tests would match
    // such a win too.
    if (c.won && c.vsKing) {
        const bool deciding = c.game2 ? c.aqueduct : !c.dragRace;
        return deciding ? Message(79, 2) : Message(78, 1);
    }
    if (c.won && c.pinkSlip)
        return Message(77, 1);
    if (c.won)
        return Message(WinTextForBet(c.bet), 1);
    if (c.lost && c.vsKing)
        return c.dragRace ? Message(84, 1) : Message(85, 2);
    if (c.lost && c.pinkSlip)
        return Message(82, 0);
    if (c.lost)
        return Message(83, 0);
    return NoMessage();
}

std::string FormatNumbers(std::string_view format, std::span<const int> numbers) {
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    // The limit is tested before each piece, so the last number may overshoot it; the cut after
    // the loop restores the 159.
    while (i < format.size() && out.size() < kMaxFormatted) {
        const char ch = format[i];
        if (ch != '%') {
            out += ch;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // A conversion: flags, width, an optional length, then the type.
        std::size_t j = i + 1;
        bool left = false, zero = false, plus = false, space = false;
        while (j < format.size() && std::string_view("-0+ #").find(format[j]) != std::string_view::npos) {
            left |= format[j] == '-';
            zero |= format[j] == '0';
            plus |= format[j] == '+';
            space |= format[j] == ' ';
            ++j;
        }
        std::size_t width = 0;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
            // Anything wider than the result may be is cut anyway.
            width =
                std::min<std::size_t>(width * 10 + static_cast<std::size_t>(format[j] - '0'), kMaxFormatted);
            ++j;
        }
        if (j < format.size() && (format[j] == 'l' || format[j] == 'h'))
            ++j;
        const bool numeric = j < format.size() && (format[j] == 'd' || format[j] == 'i' || format[j] == 'u');
        // Only the percent sign is consumed, so the rest is read again as plain text and %s comes
        // out unchanged. No number is used up either, and the next valid conversion still gets it.
        if (!numeric || next >= numbers.size()) {
            // Not ours to fill: keep the percent sign as text and go on after it.
            out += '%';
            ++i;
            continue;
        }
        out += FormatOne(numbers[next++], format[j] == 'u', left, zero, plus, space, width);
        i = j + 1;
    }
    if (out.size() > kMaxFormatted)
        out.resize(kMaxFormatted);
    return out;
}

std::string FormatGameText(int id, int n) {
    const std::string format = GetGameFormatString(id);
    if (format.empty())
        return {};
    const int numbers[] = {n};
    return FormatNumbers(format, numbers);
}

std::string FormatGameText3(int id, int a, int b, int c) {
    const std::string format = GetGameFormatString(id);
    if (format.empty())
        return {};
    const int numbers[] = {a, b, c};
    return FormatNumbers(format, numbers);
}

// Drops one byte at a time and measures again. An empty string ends the loop, so a limit that
// nothing fits gives empty text.
std::string FitTextToWidth(const SFont_Font* font, int limit, std::string text) {
    while (!text.empty() && SFont_TextWidth(font, text.c_str()) > limit)
        text.pop_back();
    return text;
}

int SettledRaceType(int pendingType, int raceKind) {
    if (pendingType == RACE_AQUEDUCT || pendingType == RACE_GRUDGE)
        return pendingType;
    return raceKind == 1 ? RACE_DRAG : RACE_ROAD;
}

int RaceFuelTenths(int raceType) {
    switch (raceType) {
    case RACE_DRAG:
        return 5;
    case RACE_AQUEDUCT:
        return 10;
    default:
        return 15;
    }
}

// A pink slip race that does not count, after a bust or a false start, is no reason for the garage
// by itself.
bool CarNeedsGarage(int wreck, unsigned endFlags, int owed, bool pinkSlip, bool counts) {
    return wreck != kWreckNone || (endFlags & (F::EngineBlown | F::TransmissionDropped)) != 0 || owed > 0 ||
           (pinkSlip && counts);
}

// Earlier tests win: a grudge night goes on even when the player is jailed, and jail leads to the
// diner even when the car needs the garage.
int SceneAfterRace(bool endGame, int pendingType, bool jailed, bool hasCar, bool needsGarage) {
    if (endGame)
        return SCENE_ENDING;
    if (pendingType == RACE_GRUDGE)
        return SCENE_GRUDGE_NIGHT;
    if (jailed)
        return SCENE_DINER;
    if (!hasCar || needsGarage)
        return SCENE_GARAGE;
    return SCENE_DINER;
}
