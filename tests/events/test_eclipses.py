"""Syzygy candidates and solar and lunar eclipses over DE421 against least
separations found with jplephem states and scipy, skyfield's eclipselib,
published eclipse dates, and contacts found with scipy's brentq on CSPICE
states; fixtures in straight-line motion for the rules that DE421 never
exercises; and the fallbacks of the least separation and the contacts,
driven by fallback_probe.cpp with failures that no Python evaluator raises."""

import math
import re
import subprocess

import numpy as np
import pytest

from devkit import eclipse_oracles
from devkit.native_build import probe_path
from .moving_bodies import J2000, fixed_body, linear_body, smooth_body

START, END = 2451544.5, 2462502.5  # 2000-01-01 .. 2030-01-01 TDB
# skyfield's eclipselib radii, so that the lunar eclipse sets compare.
R_SUN, R_MOON, R_EARTH = 696340.0, 1737.1, 6378.1366
DELTA_T_DAYS = 69.2 / 86400.0  # TT - UT in 2017-2025, to a few tenths of a second


@pytest.fixture(scope="module")
def geocentric(tn, segment):
    """The geocentric Sun and Moon from DE421 segments."""
    earth = tn.SumEvaluator(segment(3, 0), segment(399, 3))
    return (tn.RelativeEvaluator(segment(10, 0), earth),
            tn.RelativeEvaluator(segment(301, 3), segment(399, 3)))


@pytest.fixture(scope="module")
def jpl(planets_path):
    g = eclipse_oracles.Geocentric(planets_path)
    yield g
    g.close()


@pytest.fixture(scope="module")
def lunar_eclipses(tn, geocentric):
    return tn.find_lunar_eclipses(*geocentric, START, END, R_SUN, R_MOON, R_EARTH, 1.0)


@pytest.fixture(scope="module")
def solar_eclipses(tn, geocentric):
    return tn.find_solar_eclipses(*geocentric, START, END, R_SUN, R_MOON, 1.0)


def minimiser_bound(jd, tol):
    """Distance within which brent_minimize leaves its result from the minimum
    it brackets: it stops once both ends of its bracket are within
    2 (|x| tol + tol / 10)."""
    return 2.0 * (abs(jd) * tol + tol / 10.0)


def utc_date(tn, jd_tdb):
    year, month, day, _ = tn.calendar_from_jd(jd_tdb - DELTA_T_DAYS)
    return f"{year:04d}-{month:02d}-{day:02d}"


# ---------------------------------------------------------------------------
# Syzygy candidates


@pytest.mark.parametrize("lunar", [False, True])
@pytest.mark.parametrize("max_separation,step", [(3.0, 2.0), (1.0, 5.0), (10.0, 0.5)])
def test_candidates_are_the_least_separations(tn, geocentric, jpl, lunar, max_separation, step):
    search = tn.find_lunar_syzygy_candidates if lunar else tn.find_solar_syzygy_candidates
    found = search(*geocentric, START, END, max_separation, step)
    # The least separations of the Moon from the Sun (new moons) or from the
    # antisolar point (full moons), 0.25-day numpy scan refined by scipy.
    expected = [t for t, s in eclipse_oracles.least_values(
        lambda jd: jpl.separation(10, 301, jd, opposite=lunar), START, END, 0.25)
        if s <= max_separation]
    assert len(found) == len(expected) > 10
    assert found == pytest.approx(expected, abs=minimiser_bound(END, 1e-9))


def test_candidate_defaults(tn, geocentric):
    sun, moon = geocentric
    assert tn.find_solar_syzygy_candidates(sun, moon, START, START + 400) == \
        tn.find_solar_syzygy_candidates(sun, moon, START, START + 400, 3.0, 2.0)
    assert tn.find_lunar_syzygy_candidates(sun=sun, moon=moon, jd_start_tt=START,
                                           jd_end_tt=START + 400, step_days=2.0) == \
        tn.find_lunar_syzygy_candidates(sun, moon, START, START + 400)


SEPARATION_TEXT = "eclipse syzygy candidate separation must be in (0, 10] degrees"
STEP_TEXT = "eclipse syzygy candidate step must be in (0, 5] days"
BOUNDS_TEXT = "eclipse syzygy candidate bounds must be finite"
EVALUATORS_TEXT = "eclipse syzygy candidates require Sun and Moon evaluators"


# (sun, moon, jd_start, jd_end, max_separation, step) -> message; the first
# failed check decides.
@pytest.mark.parametrize("args,text", [
    (("none", "moon", math.nan, END, 0.0, 0.0), EVALUATORS_TEXT),
    (("sun", "none", START, END, 3.0, 2.0), EVALUATORS_TEXT),
    (("sun", "moon", math.nan, END, 0.0, 0.0), BOUNDS_TEXT),
    (("sun", "moon", START, math.inf, 3.0, 2.0), BOUNDS_TEXT),
    (("sun", "moon", START, END, 10.000001, 0.0), SEPARATION_TEXT),
    (("sun", "moon", START, END, 0.0, 2.0), SEPARATION_TEXT),
    (("sun", "moon", START, END, math.nan, 2.0), SEPARATION_TEXT),
    (("sun", "moon", START, END, 3.0, 0.0), STEP_TEXT),
    (("sun", "moon", START, END, 3.0, 5.000001), STEP_TEXT),
    (("sun", "moon", START, END, 3.0, math.inf), STEP_TEXT),
])
@pytest.mark.parametrize("name", ["find_solar_syzygy_candidates", "find_lunar_syzygy_candidates"])
def test_candidate_checks(tn, geocentric, name, args, text):
    named = {"sun": geocentric[0], "moon": geocentric[1], "none": None}
    with pytest.raises(ValueError, match=f"^{re.escape(text)}$"):
        getattr(tn, name)(named[args[0]], named[args[1]], *args[2:])


def test_candidate_limits_are_accepted_and_short_ranges_evaluate_nothing(tn, geocentric):
    sun, moon = geocentric
    assert tn.find_solar_syzygy_candidates(sun, moon, START, START + 60, 10.0, 5.0)
    # Bodies that fail at any evaluation: an empty or reversed range, or one
    # shorter than two steps, returns before the first.
    nowhere = fixed_body(tn, (1.0, 0.0, 0.0), 1000.5, 1001.5)
    for jd_start, jd_end, step in [(START, START, 2.0), (START + 1, START, 2.0),
                                   (START, START + 3.99, 2.0)]:
        assert tn.find_lunar_syzygy_candidates(nowhere, nowhere, jd_start, jd_end, 3.0,
                                               step) == []
    with pytest.raises(ValueError, match="outside payload coverage"):
        tn.find_lunar_syzygy_candidates(nowhere, nowhere, START, START + 4.0, 3.0, 2.0)


def test_a_candidate_within_a_step_of_the_last_is_dropped(tn):
    # The Moon's direction wobbles 0.29 +- 0.14 deg from the Sun's with a
    # period of 3.2 days: sampled every 2 days from J2000, the scan sees the
    # least separations at J2000 + 2.4 and + 5.6 days and the greatest
    # between them at + 4.0, also below the 3-degree limit but within a
    # step of the first.
    period = 3.2

    def moon_path(jd):
        u = 0.005 + 0.0025 * np.sin(2.0 * np.pi * (jd - J2000) / period)
        return (MOON_KM, MOON_KM * u, 0.0)
    sun = fixed_body(tn, (SUN_KM, 0.0, 0.0))
    moon = smooth_body(tn, moon_path, J2000 - 1.0, J2000 + 9.0, 10)
    found = tn.find_solar_syzygy_candidates(sun, moon, J2000, J2000 + 8.0, 3.0, 2.0)
    assert found == pytest.approx([J2000 + 0.75 * period, J2000 + 1.75 * period],
                                  abs=minimiser_bound(J2000, 1e-9))


# ---------------------------------------------------------------------------
# Lunar eclipses


def test_lunar_eclipses_match_skyfield(lunar_eclipses, planets_path):
    from skyfield import eclipselib
    from skyfield.api import load, load_file

    ts = load.timescale()
    eph = load_file(planets_path)
    times, _codes, _details = eclipselib.lunar_eclipses(ts.tdb_jd(START), ts.tdb_jd(END), eph)
    eph.close()
    ours = np.array([e.t_mid for e in lunar_eclipses])
    theirs = np.asarray(times.tdb)
    # The same 69 eclipses, penumbral ones included. eclipselib moves the Sun
    # by its annual aberration (20.5 arcsec) and the search does not: against
    # the Moon's motion of 0.45 to 0.55 deg/h from the Sun that shifts the
    # least separation by up to 46 s (48 s measured, with eclipselib's own
    # refinement); 1.5 min bounds both.
    assert len(ours) == len(theirs) == 69
    assert np.max(np.abs(ours - theirs)) < 1.5 / 1440.0


# Every lunar eclipse of 2020-2025 (UT dates of greatest eclipse, Espenak's
# canon): penumbral 2020-01-10, 2020-06-05, 2020-07-05, 2020-11-30, 2023-05-05
# and 2024-03-25; partial 2021-11-19, 2023-10-28 and 2024-09-18; total the
# others.
LUNAR_2020_2025 = ["2020-01-10", "2020-06-05", "2020-07-05", "2020-11-30", "2021-05-26",
                   "2021-11-19", "2022-05-16", "2022-11-08", "2023-05-05", "2023-10-28",
                   "2024-03-25", "2024-09-18", "2025-03-14", "2025-09-07"]


def test_lunar_eclipses_on_the_canon_dates(tn, lunar_eclipses):
    in_range = [e for e in lunar_eclipses if 2458849.5 <= e.t_mid < 2461041.5]
    assert [utc_date(tn, e.t_mid) for e in in_range] == LUNAR_2020_2025
    assert all(e.type == "Lunar Eclipse" and e.description == "" for e in lunar_eclipses)


def test_lunar_values_and_contacts_match_spice_and_jplephem(tn, lunar_eclipses, jpl,
                                                            planets_spice):
    gap = eclipse_oracles.spice_penumbral_gap(R_SUN, R_MOON, R_EARTH)
    for event in [e for e in lunar_eclipses if 2458849.5 <= e.t_mid < 2461041.5]:
        # The value is the antisolar point-Moon separation at t_mid (the two
        # evaluations of the same records agree to ~1e-12 deg).
        assert event.value == pytest.approx(float(jpl.separation(10, 301, event.t_mid,
                                                                 opposite=True)), abs=1e-9)
        # Both brent searches stop at a bracket of one or two ulps of the
        # epoch (5e-10 day); CSPICE and the module round the same records
        # apart by ~1e-13 of the objective.
        first, last = eclipse_oracles.contacts(gap, event.t_mid, 0.2)
        assert event.t_start < event.t_mid < event.t_end
        assert event.t_start == pytest.approx(first, abs=1e-7)
        assert event.t_end == pytest.approx(last, abs=1e-7)


# ---------------------------------------------------------------------------
# Solar eclipses


def test_solar_eclipses_are_the_geocentric_overlaps(solar_eclipses, jpl):
    # Every least Sun-Moon separation of jplephem states below the sum of the
    # two apparent radii there.
    expected = []
    for t, s in eclipse_oracles.least_values(lambda jd: jpl.separation(10, 301, jd), START, END,
                                             0.25):
        limit = (eclipse_oracles.apparent_radius(R_MOON, np.linalg.norm(jpl.position(301, t)))
                 + eclipse_oracles.apparent_radius(R_SUN, np.linalg.norm(jpl.position(10, t))))
        if s < limit:
            expected.append(t)
    assert len(solar_eclipses) == len(expected) == 28
    assert [e.t_mid for e in solar_eclipses] == pytest.approx(
        expected, abs=minimiser_bound(END, 1e-10))
    assert all(e.type == "Solar Eclipse" and e.description == "" for e in solar_eclipses)


# Greatest eclipse (TD) of central eclipses near the axis, Espenak's canon.
CENTRAL = {
    "2017-08-21": "18:26:40",  # total
    "2020-12-14": "16:14:39",  # total
    "2023-04-20": "04:17:56",  # hybrid
    "2023-10-14": "18:00:41",  # annular
    "2024-04-08": "18:18:29",  # total
}


def canon_jd(tn, date, time_td):
    year, month, day = map(int, date.split("-"))
    h, m, sec = map(int, time_td.split(":"))
    return tn.julian_day(year, month, day, h + m / 60.0 + sec / 3600.0)


# Partial eclipses (2022-10-25, 2025-03-29) and central ones far from the
# Earth's centre (2021-12-04 total, gamma -0.95; 2026-08-12 total, gamma
# 0.90): their geocentric discs do not overlap.
MISSED = ["2022-10-25", "2025-03-29", "2021-12-04", "2026-08-12"]


def test_central_solar_eclipses_near_the_axis_at_the_canon_times(tn, geocentric):
    events = tn.find_solar_eclipses(*geocentric, 2457754.5, 2461406.5, R_SUN, R_MOON, 1.0)
    by_date = {utc_date(tn, e.t_mid): e for e in events}
    for date, time_td in CENTRAL.items():
        # The canon's greatest eclipse is the least distance of the shadow
        # axis from the Earth's centre with the apparent Sun; the geometric
        # least separation comes 34-41 s later.
        assert by_date[date].t_mid == pytest.approx(canon_jd(tn, date, time_td), abs=1 / 1440)
    assert not set(MISSED) & set(by_date)


def test_solar_contacts_match_brentq_on_spice(tn, geocentric, planets_spice):
    gap = eclipse_oracles.spice_solar_limb_gap(R_SUN, R_MOON)
    for date, time_td in CENTRAL.items():
        jd = canon_jd(tn, date, time_td)
        event, = tn.find_solar_eclipses(*geocentric, jd - 2.0, jd + 2.0, R_SUN, R_MOON, 1.0)
        first, last = eclipse_oracles.contacts(gap, event.t_mid, 0.1)
        assert event.t_start < event.t_mid < event.t_end
        assert event.t_start == pytest.approx(first, abs=1e-7)
        assert event.t_end == pytest.approx(last, abs=1e-7)


# ---------------------------------------------------------------------------
# Rules seen on fixtures: a Sun fixed on the x axis (or opposite), a Moon
# passing it on a straight line, closest at J2000.

SUN_KM = 1.496e8
MOON_KM = 384400.0


def straight_pass(tn, lunar, speed_km_per_day):
    sun = fixed_body(tn, (-SUN_KM if lunar else SUN_KM, 0.0, 0.0))
    moon = linear_body(tn, (MOON_KM, 0.0, 0.0), (0.0, speed_km_per_day, 0.0), J2000 - 10.0,
                       J2000 + 10.0)
    return sun, moon


def search(tn, lunar, sun, moon, jd_start, jd_end, dt):
    if lunar:
        return tn.find_lunar_eclipses(sun, moon, jd_start, jd_end, R_SUN, R_MOON, R_EARTH, dt)
    return tn.find_solar_eclipses(sun, moon, jd_start, jd_end, R_SUN, R_MOON, dt)


@pytest.mark.parametrize("lunar", [False, True])
def test_a_syzygy_on_a_scan_sample_gives_one_eclipse(tn, lunar):
    sun, moon = straight_pass(tn, lunar, 1.0e5)
    # The Moon's longitude is exactly 0 at J2000, a sample of this scan: the
    # root search reports that epoch twice (as find_conjunctions shows).
    observer = fixed_body(tn, (0.0, 0.0, 0.0))
    target = tn.NegateEvaluator(sun) if lunar else sun
    assert tn.find_conjunctions(moon, target, observer, J2000 - 3, J2000 + 3, 1.0).count(
        J2000) == 2
    on_sample = search(tn, lunar, sun, moon, J2000 - 3, J2000 + 3, 1.0)
    off_sample = search(tn, lunar, sun, moon, J2000 - 3.3, J2000 + 3, 1.0)
    assert len(on_sample) == len(off_sample) == 1
    assert on_sample[0].t_mid == pytest.approx(J2000, abs=minimiser_bound(J2000, 1e-10))


@pytest.mark.parametrize("lunar,speed,contacts_found", [
    # Contacts about 3530 km (solar) and 10000 km (lunar) along the path from
    # closest approach.
    (False, 7.0e4, True),   # 0.05 day out, inside the solar 0.1-day window
    (False, 2.35e4, False),  # 0.15 day out, beyond it
    (True, 6.7e4, True),    # 0.15 day out, inside the lunar 0.2-day window
    (True, 4.0e4, False),   # 0.25 day out, beyond it
])
def test_contact_windows(tn, lunar, speed, contacts_found):
    sun, moon = straight_pass(tn, lunar, speed)
    event, = search(tn, lunar, sun, moon, J2000 - 3.3, J2000 + 3, 1.0)
    if not contacts_found:
        assert event.t_start == event.t_end == event.t_mid
        return

    # The same contacts from the straight-line geometry, radii recomputed at
    # each epoch.
    def gap(jd):
        moon_xyz = np.array([MOON_KM, speed * (jd - J2000), 0.0])
        d_moon = np.linalg.norm(moon_xyz)
        sep = math.degrees(math.atan2(abs(moon_xyz[1]), MOON_KM))
        r = eclipse_oracles.apparent_radius
        if lunar:
            return sep - (1.01 * r(R_EARTH, d_moon) + r(R_SUN, SUN_KM) + r(R_EARTH, SUN_KM)
                          + r(R_MOON, d_moon))
        return sep - (r(R_MOON, d_moon) + r(R_SUN, SUN_KM))
    first, last = eclipse_oracles.contacts(gap, event.t_mid, 0.2 if lunar else 0.1)
    assert first < event.t_mid < last
    assert (event.t_start, event.t_end) == pytest.approx((first, last), abs=1e-9)


def test_syzygies_without_overlap_give_no_eclipse(tn):
    # The Moon passes 2 degrees from the Sun's direction, and from the
    # antisolar point: the searches find the syzygies and reject them.
    offset = MOON_KM * math.tan(math.radians(2.0))
    for lunar in (False, True):
        sun = fixed_body(tn, (-SUN_KM if lunar else SUN_KM, 0.0, 0.0))
        moon = linear_body(tn, (MOON_KM, 0.0, offset), (0.0, 1.0e5, 0.0), J2000 - 10.0,
                           J2000 + 10.0)
        assert search(tn, lunar, sun, moon, J2000 - 3.3, J2000 + 3, 1.0) == []


@pytest.mark.parametrize("name", ["find_solar_eclipses", "find_lunar_eclipses"])
def test_eclipse_search_refusals(tn, geocentric, name):
    sun, moon = geocentric
    radii = (R_SUN, R_MOON) + ((R_EARTH,) if name == "find_lunar_eclipses" else ())
    call = getattr(tn, name)
    for args, named in [((None, moon), "sun"), ((sun, None), "moon")]:
        with pytest.raises(ValueError) as excinfo:
            call(*args, START, END, *radii, 1.0)
        assert str(excinfo.value) == f"{name}: {named} evaluator must not be None"
    # A start that is not finite fails at the first evaluation, before the
    # step is looked at.
    for jd_start, dt in [(math.nan, 1.0), (-math.inf, 1.0), (math.inf, 1.0), (-math.inf, 0.0)]:
        with pytest.raises(ValueError, match="^native evaluator epoch must be finite$"):
            call(sun, moon, jd_start, END, *radii, dt)
    for dt in (0.0, -1.0, 1e-300, math.nan):
        with pytest.raises(ValueError, match="^find_roots: dt must be positive"):
            call(sun, moon, START, START + 30, *radii, dt)
    # Keywords as declared.
    by_name = call(sun=sun, moon=moon, jd_start=START, jd_end=START + 30, r_sun_km=R_SUN,
                   r_moon_km=R_MOON, dt_days=1.0,
                   **({"r_earth_km": R_EARTH} if len(radii) == 3 else {}))
    positional = call(sun, moon, START, START + 30, *radii, 1.0)
    assert [e.t_mid for e in by_name] == [e.t_mid for e in positional]


@pytest.mark.parametrize("scenario", ["least_separation_fallback", "least_separation_allocation",
                                      "contacts_fallback", "contacts_allocation"])
def test_fallbacks_take_evaluation_failures_and_let_allocation_failures_through(scenario):
    # A failed minimisation keeps the syzygy root and failed contacts put both
    # at the least separation, for the solvers' and the evaluators' failures
    # (std::runtime_error, std::invalid_argument, std::out_of_range); a
    # std::bad_alloc, which Python sees as MemoryError, passes through.
    done = subprocess.run([str(probe_path("fallback_probe")), scenario], capture_output=True,
                          text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "ok"
