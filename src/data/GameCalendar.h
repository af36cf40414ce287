#pragma once
// The game clock's tick count as the games show it: a date of the summer from June 16 to
// September 15, a twelve-hour clock, and the half-hour units of scores and work time.
//
// 3600 ticks make a game day, 300 a clock hour, 150 half an hour, 5 a minute.
#include <cstdint>
#include <string>

constexpr std::uint32_t kTicksPerDay = 3600;
constexpr std::uint32_t kTicksPerHour = 300;
constexpr std::uint32_t kTicksPerHalfHour = 150;
constexpr std::uint32_t kTicksPerMinute = 5;
// Day 91 is September 15; the calendar stays there.
constexpr int kLastGameDay = 91;

struct CalendarDate {
    std::string monthName;
    int month = 6; // 6 to 9
    int day = 16;  // of the month
    int year = 1963;
};

struct GameClockTime {
    int hour = 0;   // 0 to 11
    int minute = 0; // 0 to 59
};

struct CalendarCell {
    int x = 0;
    int y = 0;
};

int GameDayFromTicks(std::uint32_t ticks);
CalendarDate MakeCalendarDate(std::uint32_t ticks);
// "June 16, 1963"; the year is the caller's (each game is set in its own summer).
std::string FormatGameDate(std::uint32_t ticks, int year);

GameClockTime GameClockFromTicks(std::uint32_t ticks);
// "00:00" to "11:59".
std::string FormatGameClock(std::uint32_t ticks);

std::uint32_t TicksToHalfHours(std::uint32_t ticks);
std::uint32_t HalfHoursToTicks(std::uint32_t halfHours);

// Top-left corner of a day's cell in the calendar dialog's picture; (0, 0) for a month outside
// June to September or a day outside 1 to 31.
CalendarCell CalendarCellPosition(int month, int day);
