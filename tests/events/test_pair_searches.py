"""Pair searches over DE421 against scipy's brentq on the same objectives
computed from CSPICE states (and ERFA's ecliptic of date), and against known
events."""

import math

import numpy as np
import pytest

from devkit import oracles

# 2021-01-01 .. 2024-01-01 TDB.
START, END = 2459215.5, 2460310.5

# brent_root stops at |f| < 1e-12 or a bracket below 1e-12 day; CSPICE and the
# module round the same Chebyshev records differently by ~1e-13 of the
# objective. Near 2.46e6 one ulp of a Julian date is 4.7e-10 day, so 1e-7 day
# (9 ms) bounds the agreement of the two searches with a wide margin.
ROOT_TOL = 1e-7

def test_mars_stations_match_scipy_on_spice(tn, planets_spice, bodies):
    found = tn.find_stations(bodies["Mars"], bodies["Earth"], START, END, 1.0)
    expected = oracles.brentq_roots(oracles.spice_station_rate(4), START, END, 1.0)
    oracles.match(found, expected, ROOT_TOL)
    assert found == sorted(found)


def test_sun_moon_conjunctions_and_oppositions_match_scipy_on_spice(tn, planets_spice, bodies):
    found = tn.find_conjunctions(bodies["Moon"], bodies["Sun"], bodies["Earth"], START, END, 1.0)
    expected = oracles.brentq_roots(oracles.spice_longitude_difference(301, 10), START, END, 1.0)
    oracles.match(found, expected, ROOT_TOL)
    # About 37 synodic months: a conjunction and an opposition in each.
    assert 72 <= len(found) <= 76
    kinds = [abs(tn.longitude_difference(bodies["Moon"], bodies["Sun"], bodies["Earth"], t))
             for t in found]
    assert all(k < 1e-6 or abs(k - 180.0) < 1e-6 for k in kinds)


@pytest.mark.parametrize("aspect", [90.0, -120.0])
def test_aspects_match_scipy_on_spice(tn, planets_spice, bodies, aspect):
    found = tn.find_aspects(bodies["Moon"], bodies["Sun"], bodies["Earth"], aspect, START,
                            START + 400, 1.0)
    expected = oracles.brentq_roots(oracles.spice_longitude_difference(301, 10, aspect=aspect),
                                    START, START + 400, 1.0)
    oracles.match(found, expected, ROOT_TOL)


def test_aspect_reductions(tn, bodies):
    moon, sun, earth = bodies["Moon"], bodies["Sun"], bodies["Earth"]
    args = (START, START + 120, 1.0)
    ninety = tn.find_aspects(moon, sun, earth, 90.0, *args)
    assert tn.find_aspects(moon, sun, earth, 450.0, *args) == ninety
    assert tn.find_aspects(moon, sun, earth, 0.0, *args) == tn.find_conjunctions(
        moon, sun, earth, *args)
    # The roots are the epochs of difference +90 and -90.
    values = [tn.longitude_difference(moon, sun, earth, t) for t in ninety]
    assert all(abs(abs(v) - 90.0) < 1e-6 for v in values)
    assert any(v > 0 for v in values) and any(v < 0 for v in values)
    # A huge aspect is reduced by whole turns, not refused, and not looped on.
    assert tn.find_aspects(moon, sun, earth, 90.0 + 360.0 * 1e6, *args) == pytest.approx(
        ninety, abs=1e-6)


def test_sun_ingresses_over_a_year(tn, planets_spice, bodies):
    found = tn.find_ingresses(bodies["Sun"], bodies["Earth"], START, START + 365.25, 1.0)
    # 12 sign ingresses and 12 mid-sign passages.
    assert len(found) == 24

    def objective(jd):
        lon = oracles.frame_longitude(oracles.geometric_state(10, jd))
        r = math.fmod(lon, 30.0)
        return r - 30.0 if r > 15.0 else r
    expected = oracles.brentq_roots(objective, START, START + 365.25, 1.0)
    oracles.match(found, expected, ROOT_TOL)


def test_aspects_to_longitude_match_scipy_on_erfa(tn, planets_spice, bodies, iers_series):
    # The Sun's passages through true ecliptic longitude of date 100 + 20 deg
    # and the point opposite; the module's nutation and ERFA's agree to a few
    # microarcseconds, i.e. to 1e-8 day of the Sun's motion.
    found = tn.find_aspects_to_longitude(bodies["Sun"], bodies["Earth"], 100.0, 20.0, START,
                                         START + 730, 2.0)
    lon = oracles.spice_true_ecliptic_longitude(10)
    expected = oracles.brentq_roots(lambda t: oracles.wrap180(lon(t) - 120.0), START,
                                    START + 730, 2.0)
    assert len(found) == 4
    oracles.match(found, expected, 1e-6)
    swapped = tn.find_aspects_to_longitude(bodies["Sun"], bodies["Earth"], 20.0, 100.0, START,
                                           START + 730, 2.0)
    assert swapped == pytest.approx(found, abs=1e-9)


# Published events (UT): new moons and the stations of Mars. The searches
# work in the J2000 equatorial frame of DE421 (conjunctions and stations in
# right ascension), which moves these epochs by hours, not days.
NEW_MOONS = [2460320.998, 2460350.458, 2460379.875]  # 2024-01-11 11:57, 02-09 22:59, 03-10 09:00
MARS_STATIONS = [2459882.5, 2459956.5, 2460651.5, 2460730.5]  # 2022-10-30, 2023-01-12,
#                                                              2024-12-07, 2025-02-24


def test_known_new_moons_and_mars_stations(tn, bodies):
    moon, sun, earth, mars = bodies["Moon"], bodies["Sun"], bodies["Earth"], bodies["Mars"]
    found = tn.find_conjunctions(moon, sun, earth, 2460310.5, 2460390.5, 1.0)
    new = [t for t in found if abs(tn.longitude_difference(moon, sun, earth, t)) < 90.0]
    assert np.allclose(new, NEW_MOONS, atol=0.5)
    stations = tn.find_stations(mars, earth, 2459850.5, 2460760.5, 2.0)
    assert len(stations) == 4
    assert np.allclose(stations, MARS_STATIONS, atol=3.0)


def test_stations_without_a_sign_change_and_empty_ranges(tn, bodies):
    sun, earth = bodies["Sun"], bodies["Earth"]
    # The Sun never stations as seen from the Earth.
    assert tn.find_stations(sun, earth, START, START + 400, 1.0) == []
    assert tn.find_ingresses(sun, earth, START, START, 1.0) == []
    assert tn.find_conjunctions(bodies["Moon"], sun, earth, START + 1, START, 1.0) == []


@pytest.mark.parametrize("call,message", [
    (lambda tn, e: tn.find_conjunctions(None, e, e, START, END, 1.0),
     "find_conjunctions: target1 evaluator must not be None"),
    (lambda tn, e: tn.find_conjunctions(e, None, None, START, END, 1.0),
     "find_conjunctions: target2 evaluator must not be None"),
    (lambda tn, e: tn.find_aspects(e, e, None, 90.0, START, END, 1.0),
     "find_aspects: observer evaluator must not be None"),
    (lambda tn, e: tn.find_aspects_to_longitude(e, None, 0.0, 0.0, START, END, 1.0),
     "find_aspects_to_longitude: observer evaluator must not be None"),
    (lambda tn, e: tn.find_stations(None, e, START, END, 1.0),
     "find_stations: target evaluator must not be None"),
    (lambda tn, e: tn.find_ingresses(e, None, START, END, 1.0),
     "find_ingresses: observer evaluator must not be None"),
])
def test_none_evaluator_is_refused(tn, bodies, call, message):
    # The first empty handle in argument order is named, before any work.
    with pytest.raises(ValueError) as info:
        call(tn, bodies["Earth"])
    assert str(info.value) == message


@pytest.mark.parametrize("call,text", [
    (lambda tn, b: tn.find_aspects(b["Moon"], b["Sun"], b["Earth"], math.inf, START, END, 1.0),
     "find_aspects: aspect must be finite (aspect = inf)"),
    (lambda tn, b: tn.find_aspects_to_longitude(b["Sun"], b["Earth"], math.nan, 0.0, START,
                                                END, 1.0),
     "find_aspects_to_longitude: longitude must be finite (longitude = nan)"),
    (lambda tn, b: tn.find_aspects_to_longitude(b["Sun"], b["Earth"], 0.0, -math.inf, START,
                                                END, 1.0),
     "find_aspects_to_longitude: aspect must be finite (aspect = -inf)"),
    (lambda tn, b: tn.find_stations(b["Mars"], b["Earth"], math.nan, END, 1.0),
     "native evaluator epoch must be finite"),
    # No step advances from an infinite start: its first evaluation refuses it.
    (lambda tn, b: tn.find_ingresses(b["Sun"], b["Earth"], -math.inf, END, 1.0),
     "native evaluator epoch must be finite"),
    (lambda tn, b: tn.find_conjunctions(b["Sun"], b["Moon"], b["Earth"], -math.inf, END, 0.0),
     "native evaluator epoch must be finite"),
])
def test_non_finite_arguments(tn, bodies, iers_series, call, text):
    with pytest.raises(ValueError) as info:
        call(tn, bodies)
    assert str(info.value) == text


def test_coverage_failure_propagates(tn, bodies):
    with pytest.raises(ValueError, match="^SPK evaluator epoch is outside descriptor coverage$"):
        tn.find_stations(bodies["Mars"], bodies["Earth"], 2524000.5, 2526000.5, 10.0)


def test_searches_from_several_threads(tn, bodies):
    # The lock is released for the whole search; searches sharing evaluators on
    # eight threads give the serial results.
    from concurrent.futures import ThreadPoolExecutor

    moon, sun, earth, mars = bodies["Moon"], bodies["Sun"], bodies["Earth"], bodies["Mars"]
    starts = [START + 90.0 * i for i in range(8)]

    def search(t0):
        return (tn.find_conjunctions(moon, sun, earth, t0, t0 + 90.0, 1.0),
                tn.find_stations(mars, earth, t0, t0 + 90.0, 1.0))
    with ThreadPoolExecutor(8) as pool:
        parallel = list(pool.map(search, starts))
    assert parallel == [search(t0) for t0 in starts]
