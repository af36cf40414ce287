/*
 * Turns the tick count into a date, a clock time and half-hour units, and finds a day's place in
 * the calendar picture. Dates and cells both draw on kMonths, whose rows must stay in rising order
 * of firstDay and run from June to September without a gap. The clock and half-hour conversions
 * work on the ticks alone, without the last-day clamp.
 */
#include "data/GameCalendar.h"

#include <algorithm>
#include <cstdio>

namespace {

struct Month {
    const char* name;
    int number;
    int firstDay;     // game day of the month's first day shown
    int firstOfMonth; // day of the month on that game day
    int firstColumn;  // weekday column (Sunday first) of the 1st in the summer of 1963
    int gridTop;      // top row of the month in the calendar picture
};

// June 16 to 30 is 15 days, so July 1 is game day 15; 31 more make August 1 day 46.
constexpr Month kMonths[] = {
    {"June", 6, 0, 16, 6, 18},
    {"July", 7, 15, 1, 1, 111},
    {"August", 8, 46, 1, 4, 19},
    {"September", 9, 77, 1, 0, 109},
};

} // namespace

int GameDayFromTicks(std::uint32_t ticks) {
    return static_cast<int>(std::min<std::uint32_t>(ticks / kTicksPerDay, kLastGameDay));
}

CalendarDate MakeCalendarDate(std::uint32_t ticks) {
    const int day = GameDayFromTicks(ticks);
    const Month* month = &kMonths[0];
    for (const Month& m : kMonths) {
        if (day >= m.firstDay)
            month = &m;
    }
    CalendarDate date;
    date.monthName = month->name;
    date.month = month->number;
    date.day = day - month->firstDay + month->firstOfMonth;
    return date;
}

std::string FormatGameDate(std::uint32_t ticks, int year) {
    const CalendarDate date = MakeCalendarDate(ticks);
    return date.monthName + " " + std::to_string(date.day) + ", " + std::to_string(year);
}

GameClockTime GameClockFromTicks(std::uint32_t ticks) {
    const std::uint32_t t = ticks % kTicksPerDay;
    return {static_cast<int>(t / kTicksPerHour), static_cast<int>(t % kTicksPerHour / kTicksPerMinute)};
}

std::string FormatGameClock(std::uint32_t ticks) {
    const GameClockTime clock = GameClockFromTicks(ticks);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", clock.hour, clock.minute);
    return text;
}

std::uint32_t TicksToHalfHours(std::uint32_t ticks) {
    return ticks / kTicksPerHalfHour;
}

std::uint32_t HalfHoursToTicks(std::uint32_t halfHours) {
    return halfHours * kTicksPerHalfHour;
}

CalendarCell CalendarCellPosition(int month, int day) {
    if (month < 6 || month > 9 || day < 1 || day > 31)
        return {};
    const Month& m = kMonths[month - 6];
    // June 16 gives 6 + 15 = 21: column 0 and row 3, so x = 31 and y = 21 + 18 - 4 = 35.
    const int a = m.firstColumn + day - 1;
    return {a % 7 * 18 + 31, a / 7 * 7 + m.gridTop - 4};
}
