/*
 * Checks how a tick count becomes a date, a clock reading or a number of half hours, and where a
 * date sits on the calendar page. The conversions share one scale: 3600 ticks make a game day,
 * which starts on June 16 at tick 0 and has twelve hours of 300 ticks. The tests are tables of
 * edge values and share no state.
 */
#include "data/GameCalendar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GameCalendar, DatesAtTheMonthEdges) {
    struct Case {
        std::uint32_t ticks;
        const char* month;
        int monthNumber;
        int day;
    };
    // Day 14 is June 30 and day 15 July 1, so the month turns after 14 full days. Day 91,
    // September 15, is the last one: later ticks, up to the largest 32-bit value, stay there
    // instead of running on.
    const std::vector<Case> cases = {
        {0, "June", 6, 16},
        {3599, "June", 6, 16},
        {3600 * 14, "June", 6, 30},
        {3600 * 15, "July", 7, 1},
        {3600 * 45, "July", 7, 31},
        {3600 * 46, "August", 8, 1},
        {3600 * 76, "August", 8, 31},
        {3600 * 77, "September", 9, 1},
        {3600 * 90, "September", 9, 14},
        {3600 * 91, "September", 9, 15},
        {3600 * 200, "September", 9, 15},
        {0xFFFFFFFFu, "September", 9, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        const CalendarDate date = MakeCalendarDate(c.ticks);
        EXPECT_EQ(date.monthName, c.month);
        EXPECT_EQ(date.month, c.monthNumber);
        EXPECT_EQ(date.day, c.day);
        EXPECT_EQ(date.year, 1963);
    }
    // The day number stops at 91 as well, although 200 days' worth of ticks went in.
    EXPECT_EQ(GameDayFromTicks(3600 * 200), 91);
    EXPECT_EQ(FormatGameDate(0, 1963), "June 16, 1963");
    EXPECT_EQ(FormatGameDate(3600 * 15, 1969), "July 1, 1969");
}

TEST(GameCalendar, ClockRunsTwelveHoursADay) {
    struct Case {
        std::uint32_t ticks;
        int hour;
        int minute;
        const char* text;
    };
    // Five ticks make a minute and partial minutes are dropped: 305 is one hour of 300 plus 5, so
    // 01:01. At 3600 the clock starts again at 00:00.
    const std::vector<Case> cases = {
        {0, 0, 0, "00:00"},    {4, 0, 0, "00:00"},
        {5, 0, 1, "00:01"},    {299, 0, 59, "00:59"},
        {305, 1, 1, "01:01"},  {3599, 11, 59, "11:59"},
        {3600, 0, 0, "00:00"}, {3600 * 3 + 1500, 5, 0, "05:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        const GameClockTime clock = GameClockFromTicks(c.ticks);
        EXPECT_EQ(clock.hour, c.hour);
        EXPECT_EQ(clock.minute, c.minute);
        EXPECT_EQ(FormatGameClock(c.ticks), c.text);
    }
}

TEST(GameCalendar, HalfHours) {
    // A half hour is 150 ticks, rounded down, so a day of 3600 has 24 of them.
    EXPECT_EQ(TicksToHalfHours(149), 0u);
    EXPECT_EQ(TicksToHalfHours(150), 1u);
    EXPECT_EQ(TicksToHalfHours(3600), 24u);
    EXPECT_EQ(HalfHoursToTicks(3), 450u);
}

TEST(GameCalendar, CellPositions) {
    struct Case {
        int month;
        int day;
        int x;
        int y;
    };
    // Columns are 18 apart and weeks 7 apart. From June 16 to June 30 x stays at 31 and y grows by
    // two weeks, 35 to 49. Months outside June to September, and days 0 and 32, give 0, 0.
    const std::vector<Case> cases = {
        {6, 16, 31, 35}, {7, 1, 49, 107},  {6, 30, 31, 49},  {8, 1, 103, 15},
        {9, 1, 31, 105}, {9, 15, 31, 119}, {7, 31, 85, 135}, {10, 1, 0, 0},
        {5, 31, 0, 0},   {6, 0, 0, 0},     {6, 32, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day));
        const CalendarCell cell = CalendarCellPosition(c.month, c.day);
        EXPECT_EQ(cell.x, c.x);
        EXPECT_EQ(cell.y, c.y);
    }
}

} // namespace
