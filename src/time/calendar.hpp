// Calendar dates and Julian dates in the proleptic Gregorian calendar.
//
// Every date is read as Gregorian, also before 1582 (no switch to the Julian
// calendar); years use astronomical numbering (year 0 exists, 1 BC = 0).
//
// Pure functions, reentrant.
#pragma once

#include <cstdint>

namespace tavri::native {

// Julian centuries from J2000.0 (JD 2451545.0) to the Julian date jd, in the
// time scale of jd.
double julian_centuries_since_j2000(double jd);

// A calendar date with the time of day in hours.
struct CalendarDate {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    double hour = 0.0;  // [0, 24)
};

// Julian date of a calendar date and time of day (hours). Months, days and
// hours outside their ranges are not refused: day 0 is the last day of the
// previous month, hour 36 is noon of the next day.
double julian_day(std::int32_t year, std::int32_t month, std::int32_t day, double hour = 0.0);

// Calendar date of a Julian date; the day is whole, the fraction of the day is
// in hour. Throws std::invalid_argument "calendar_from_jd requires a finite
// Julian date whose year fits a 32-bit int (jd = <jd>)" otherwise, <jd> in
// its shortest round-trip form (such as nan or 1e+13).
CalendarDate calendar_from_jd(double jd);

}  // namespace tavri::native
