// Local date and time records of the engine.
#pragma once
#include <cstdint>

// A moment of local time, to the second.
struct DateTimeRecord {
    uint16_t year;    // full year
    uint16_t month;   // 1-12
    uint16_t weekday; // 0 Sunday
    uint16_t day;     // day of the month
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
};
static_assert(sizeof(DateTimeRecord) == 14, "seven 16-bit fields");

// Fills the record from the current local time.
void DateTimeNow(DateTimeRecord* out);
