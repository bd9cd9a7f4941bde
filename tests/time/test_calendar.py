"""Calendar dates and Julian dates against ERFA's cal2jd and jd2cal.

Both ERFA and the module read every date as proleptic Gregorian, so whole days
must agree exactly; ERFA is valid from -4799 (cal2jd) and JD -68569.5 (jd2cal).
"""

import math

import erfa
import numpy as np
import pytest

RNG = np.random.default_rng(20261215)


def erfa_jd(year, month, day):
    djm0, djm = erfa.cal2jd(year, month, day)
    return float(djm0) + float(djm)


@pytest.mark.parametrize("year", [-4799, -4713, -4712, -1, 0, 1, 1582, 1600, 1700, 1900, 2000, 2100, 9999])
@pytest.mark.parametrize("month", range(1, 13))
def test_julian_day_matches_cal2jd_on_month_starts_and_leap_days(tn, year, month):
    # Whole and half days are exact in doubles: agreement must be exact.
    assert tn.julian_day(year, month, 1) == erfa_jd(year, month, 1)
    if month == 2:
        last = 29 if (year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)) else 28
        assert tn.julian_day(year, 2, last) == erfa_jd(year, 2, last)


def test_julian_day_matches_cal2jd_on_random_dates(tn):
    years = RNG.integers(-4799, 4000, 2000)
    months = RNG.integers(1, 13, 2000)
    days = RNG.integers(1, 29, 2000)
    for y, m, d in zip(years, months, days):
        assert tn.julian_day(int(y), int(m), int(d)) == erfa_jd(int(y), int(m), int(d))


def test_calendar_from_jd_matches_jd2cal(tn):
    jds = np.concatenate([RNG.uniform(-68569.5, 5.0e6, 3000),
                          np.arange(-68569.5, -68000.0, 7.25),
                          np.arange(2299150.0, 2299170.0, 0.25)])
    for jd in jds:
        y, m, d, fd = erfa.jd2cal(float(jd), 0.0)
        year, month, day, hour = tn.calendar_from_jd(float(jd))
        assert (year, month, day) == (int(y), int(m), int(d)), jd
        # The day fraction of a JD near 5e6 is known to ~1e-9 days; both sides
        # take it from the same double: 1e-7 hours covers their rounding.
        assert hour == pytest.approx(float(fd) * 24.0, abs=1e-7)
        assert 0.0 <= hour < 24.0


@pytest.mark.parametrize("date, jd", [
    ((2000, 1, 1, 12.0), 2451545.0),
    ((-4712, 1, 1, 12.0), 38.0),
    ((1900, 2, 29, 0.0), 2415079.5),    # not a leap year: read as 1900-03-01
    ((2000, 3, 0, 0.0), 2451603.5),     # day 0 is 2000-02-29
    ((1999, 12, 31, 36.0), 2451545.0),  # hour 36 is noon of the next day
    ((2000, 13, 1, 0.0), 2451910.5),    # month 13 is January of the next year
])
def test_julian_day_passes_out_of_range_fields_through_the_formula(tn, date, jd):
    assert tn.julian_day(*date) == jd


def test_julian_day_defaults_hour_and_accepts_keywords(tn):
    assert tn.julian_day(2000, 1, 1) == 2451544.5
    assert tn.julian_day(year=2000, month=1, day=1, hour=6.0) == 2451544.75


def test_gregorian_reform_is_not_applied(tn):
    assert tn.julian_day(1582, 10, 15) - tn.julian_day(1582, 10, 4) == 11.0


@pytest.mark.parametrize("jd, date", [
    (2451545.0, (2000, 1, 1, 12.0)),
    (0.0, (-4713, 11, 24, 12.0)),
    (2415079.5, (1900, 3, 1, 0.0)),
    (2451544.5, (2000, 1, 1, 0.0)),
    (-0.5, (-4713, 11, 24, 0.0)),
    (-1000000.5, (-7451, 12, 28, 0.0)),  # 24 Gregorian 400-year cycles before 2000, counted by hand
])
def test_calendar_from_jd_known_dates(tn, jd, date):
    assert tn.calendar_from_jd(jd) == date


def test_round_trip_with_negative_years(tn):
    for jd in RNG.uniform(-3.0e6, 6.0e6, 2000):
        year, month, day, hour = tn.calendar_from_jd(float(jd))
        assert tn.julian_day(year, month, day, hour) == pytest.approx(float(jd), abs=1e-8)


@pytest.mark.parametrize("jd, text", [(math.nan, "nan"), (math.inf, "inf"), (-math.inf, "-inf"),
                                      (1.0e13, "1e+13"), (-1.0e13, "-1e+13")])
def test_calendar_from_jd_refuses_dates_without_an_int32_year(tn, jd, text):
    with pytest.raises(ValueError) as info:
        tn.calendar_from_jd(jd)
    assert str(info.value) == ("calendar_from_jd requires a finite Julian date whose year fits a "
                               f"32-bit int (jd = {text})")


def test_calendar_from_jd_largest_representable_years(tn):
    # About 7.8e11 days is year 2**31 - 1; a little below it still converts.
    year, month, day, _ = tn.calendar_from_jd(7.8e11)
    assert 2_000_000_000 < year < 2**31
    assert tn.julian_day(year, month, day) == pytest.approx(7.8e11, abs=1.0)
    with pytest.raises(ValueError):
        tn.calendar_from_jd(7.9e11)
