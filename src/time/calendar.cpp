#include "time/calendar.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "math/constants.hpp"
#include "math/number_text.hpp"

namespace tavri::native {

double julian_centuries_since_j2000(double jd) {
    return (jd - kJ2000Jd) / kDaysPerJulianCentury;
}

// Meeus, Astronomical Algorithms, chapter 7, with the Gregorian correction B
// applied to every date.
double julian_day(std::int32_t year, std::int32_t month, std::int32_t day, double hour) {
    double y = year;
    double m = month;
    if (month <= 2) {
        y = static_cast<double>(year) - 1.0;
        m = static_cast<double>(month) + 12.0;
    }
    const double a = std::floor(y / 100.0);
    const double b = 2.0 - a + std::floor(a * 0.25);
    return std::floor(30.6001 * (m + 1.0)) + std::floor(365.25 * (y + 4716.0)) +
           static_cast<double>(day) + b - 1524.5 + hour / 24.0;
}

namespace {

// Beyond this magnitude the year no longer fits 32 bits (|year| ~ 2.7e9 at
// 1e12 days) and whole days would stop being exact in doubles.
constexpr double kCalendarJdLimit = 1.0e12;

[[noreturn]] void refuse_calendar_jd(double jd) {
    throw std::invalid_argument(
        "calendar_from_jd requires a finite Julian date whose year fits a 32-bit int (jd = " +
        shortest_text(jd) + ")");
}

std::int64_t floor_to_int(double x) {
    return static_cast<std::int64_t>(std::floor(x));
}

}  // namespace

// Meeus, Astronomical Algorithms, chapter 7 (Gregorian branch for every date).
// floor throughout, so negative Julian dates follow the same rules; the
// integer steps run in 64 bits so that no intermediate overflows.
CalendarDate calendar_from_jd(double jd) {
    if (!std::isfinite(jd) || std::fabs(jd) >= kCalendarJdLimit) {
        refuse_calendar_jd(jd);
    }
    const double z = std::floor(jd + 0.5);
    const std::int64_t alpha = floor_to_int((z - 1867216.25) / 36524.25);
    const std::int64_t b =
        static_cast<std::int64_t>(z + 1.0 + static_cast<double>(alpha) -
                                  std::floor(static_cast<double>(alpha) * 0.25)) +
        1524;
    const std::int64_t c = floor_to_int((static_cast<double>(b) - 122.1) / 365.25);
    const std::int64_t d = b - floor_to_int(365.25 * static_cast<double>(c));
    const std::int64_t e = floor_to_int(static_cast<double>(d) / 30.6001);
    const std::int64_t day = d - floor_to_int(30.6001 * static_cast<double>(e));
    const std::int64_t month = e < 14 ? e - 1 : e - 13;
    const std::int64_t year = c - 4716 + (month <= 2 ? 1 : 0);
    if (year < std::numeric_limits<std::int32_t>::min() ||
        year > std::numeric_limits<std::int32_t>::max()) {
        refuse_calendar_jd(jd);
    }
    CalendarDate out;
    out.year = static_cast<std::int32_t>(year);
    out.month = static_cast<std::int32_t>(month);
    out.day = static_cast<std::int32_t>(day);
    out.hour = (jd + 0.5 - z) * 24.0;
    return out;
}

}  // namespace tavri::native
