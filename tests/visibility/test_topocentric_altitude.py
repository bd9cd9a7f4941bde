"""Topocentric altitude, the Sun's altitude crossings and the arcus visionis,
against an independent ERFA chain over DE421 (devkit/visibility_oracle.py),
scipy's brentq, Saemundsson's refraction formula and skyfield's twilight;
the Sun crossing's fallback driven by tests/events/fallback_probe.cpp with
failures that no Python evaluator raises."""

import math
import subprocess
import sys

import numpy as np
import pytest
from scipy.optimize import brentq

from devkit.native_build import probe_path
from devkit.visibility_oracle import STARS, first_midnight, star_position

NAN = float("nan")

SITES = [  # (lat, lon) geodetic degrees, east positive
    (51.4769, 0.0),      # Greenwich
    (30.05, 31.25),      # Cairo
    (-33.87, 151.21),    # Sydney
    (0.0, -78.5),        # on the equator, west
    (69.65, 18.96),      # Tromso, above the Arctic circle
    (89.9, -45.0),       # next to the pole
    (-89.0, 170.0),
]
DATES = np.linspace(2415030.3, 2469700.7, 7)  # 1900 to 2049, spread over the day

# The oracle and the module differ by the time argument of the sidereal time's
# precession polynomial (UT here, TT in ERFA's gmst06: 0.094 mas at
# delta_t = 64.184 s) and by 10 uas of nutation: 0.3 mas covers both.
ALTITUDE_TOL_DEG = 0.3e-3 / 3600.0


def saemundsson_deg(h, pressure_mbar=1010.0, temperature_c=10.0):
    """Saemundsson (1986): R = 1.02 / tan(h + 10.3 / (h + 5.11)) arcminutes at
    1010 mbar and 10 C, scaled by P / 1010 and 283 / (273 + T)."""
    r_arcmin = 1.02 / math.tan(math.radians(h + 10.3 / (h + 5.11)))
    return r_arcmin / 60.0 * (pressure_mbar / 1010.0) * (283.0 / (273.0 + temperature_c))


@pytest.mark.parametrize("lat, lon", SITES)
def test_sun_altitude_agrees_with_erfa_chain(tn, sun, earth, oracle, lat, lon):
    for jd in DATES:
        for earth_eval in (None, earth):
            ours = tn.target_topocentric_altitude(sun, jd, lat, lon, use_refraction=False,
                                                  earth_eval=earth_eval)
            expected = oracle.sun_altitude(jd, lat, lon, aberration=earth_eval is not None)
            assert ours == pytest.approx(expected, abs=ALTITUDE_TOL_DEG), (jd, earth_eval)


def test_star_altitude_agrees_with_erfa_chain(tn, star, oracle):
    for name, (ra, dec, _) in STARS.items():
        position = star_position(ra, dec)
        for lat, lon in SITES[:4]:
            for jd, delta_t in ((2451545.25, 64.184), (2460000.6, 69.2), (2433282.9, 29.0)):
                ours = tn.target_topocentric_altitude(star(name), jd, lat, lon, 1013.25, 10.0,
                                                      False, delta_t)
                expected = oracle.altitude(lambda tt: position, jd, lat, lon, delta_t)
                assert ours == pytest.approx(expected, abs=ALTITUDE_TOL_DEG), (name, lat, jd)


def test_aberration_moves_the_sun_by_its_annual_aberration(tn, sun, earth):
    # A check of scale on the oracle comparison above: the annual aberration
    # shifts the Sun's altitude by at most 20.5 arcseconds.
    shifts = [tn.target_topocentric_altitude(sun, jd, 30.0, 31.0, use_refraction=False,
                                             earth_eval=earth) -
              tn.target_topocentric_altitude(sun, jd, 30.0, 31.0, use_refraction=False)
              for jd in np.linspace(2451545.0, 2451910.0, 40)]
    assert 15.0 < max(abs(s) for s in shifts) * 3600.0 < 20.6


def test_refraction_is_saemundsson_with_its_atmosphere_scaling(tn, sun):
    # Instants at which the Sun's geometric altitude is 0, 10 and 40 degrees.
    lat, lon = 30.0, 31.0
    midnight = first_midnight(2451600.0, lon)
    for target in (0.0, 10.0, 40.0):
        jd = tn.find_sun_at_alt(sun, midnight, lat, lon, target, True)
        h = tn.target_topocentric_altitude(sun, jd, lat, lon, use_refraction=False)
        # One step of a Julian date near 2.45e6 (4.7e-10 day) moves the Sun by
        # up to 1.4e-7 degrees of altitude.
        assert h == pytest.approx(target, abs=3e-7)
        for pressure, temperature in ((1010.0, 10.0), (1013.25, 10.0), (850.0, -20.0),
                                      (1040.0, 35.0)):
            refracted = tn.target_topocentric_altitude(sun, jd, lat, lon, pressure, temperature)
            assert refracted - h == pytest.approx(saemundsson_deg(h, pressure, temperature),
                                                  rel=1e-12, abs=1e-14)
    # The formula's published value at the horizon: R(0) = 28.98' at 1010 mbar, 10 C.
    jd = tn.find_sun_at_alt(sun, midnight, lat, lon, 0.0, True)
    r0 = tn.target_topocentric_altitude(sun, jd, lat, lon, 1010.0, 10.0) - \
        tn.target_topocentric_altitude(sun, jd, lat, lon, use_refraction=False)
    assert r0 * 60.0 == pytest.approx(28.98, abs=0.005)


def test_refraction_starts_strictly_above_minus_five_degrees(tn, sun):
    lat, lon = 30.0, 31.0
    midnight = first_midnight(2451600.0, lon)
    below = tn.find_sun_at_alt(sun, midnight, lat, lon, -5.0005, True)
    above = tn.find_sun_at_alt(sun, midnight, lat, lon, -4.9995, True)
    geometric_below = tn.target_topocentric_altitude(sun, below, lat, lon, use_refraction=False)
    geometric_above = tn.target_topocentric_altitude(sun, above, lat, lon, use_refraction=False)
    assert geometric_below < -5.0 < geometric_above
    assert tn.target_topocentric_altitude(sun, below, lat, lon) == geometric_below
    assert tn.target_topocentric_altitude(sun, above, lat, lon) - geometric_above == \
        pytest.approx(saemundsson_deg(geometric_above, 1013.25, 10.0), rel=1e-12)
    # A geometric altitude of exactly -5: at the instant the Sun is near -5,
    # step the site's latitude double by double (each step moves the altitude
    # by a few of its own doubles) until one lands on -5.0 itself. It stays
    # unrefracted; the next latitude, a hair above -5, is refracted.
    jd = tn.find_sun_at_alt(sun, midnight, lat, lon, -5.0, True)

    def geometric(la, lo):
        return tn.target_topocentric_altitude(sun, jd, la, lo, use_refraction=False)

    exact = None
    for lo in np.linspace(lon - 1e-3, lon + 1e-3, 41):
        la = brentq(lambda x: geometric(x, lo) + 5.0, lat - 1.0, lat + 1.0, xtol=1e-15)
        candidates = [la]
        for _ in range(12):
            candidates = [np.nextafter(candidates[0], -np.inf)] + candidates + \
                [np.nextafter(candidates[-1], np.inf)]
        exact = next(((x, lo) for x in candidates if geometric(x, lo) == -5.0), None)
        if exact is not None:
            break
    assert exact is not None
    la, lo = exact
    assert tn.target_topocentric_altitude(sun, jd, la, lo) == -5.0
    # Step the latitude toward higher altitudes to the first double above -5.
    step = np.inf if geometric(la + 1e-6, lo) > -5.0 else -np.inf
    while geometric(la, lo) == -5.0:
        la = np.nextafter(la, step)
    h = geometric(la, lo)
    assert h > -5.0
    # The difference rounds once at the scale of 5 degrees: 2 of its doubles.
    assert tn.target_topocentric_altitude(sun, jd, la, lo) - h == \
        pytest.approx(saemundsson_deg(h, 1013.25, 10.0), abs=2e-15)


def test_pressure_and_temperature_matter_only_with_refraction(tn, sun):
    args = (sun, 2451600.3, 40.0, -3.0)
    plain = tn.target_topocentric_altitude(*args, 1013.25, 10.0, False)
    for pressure, temperature in ((500.0, -40.0), (0.0, 100.0), (NAN, NAN)):
        assert tn.target_topocentric_altitude(*args, pressure, temperature, False) == plain


def test_declared_names_and_defaults(tn, sun, earth):
    jd, lat, lon = 2451600.3, 40.0, -3.0
    explicit = tn.target_topocentric_altitude(sun, jd, lat, lon, 1013.25, 10.0, True, 64.184,
                                              None)
    assert tn.target_topocentric_altitude(target_eval=sun, jd_ut=jd, lat_deg=lat,
                                          lon_deg=lon) == explicit
    assert tn.target_topocentric_altitude(sun, jd, lat, lon, delta_t=30.0) != explicit
    midnight = first_midnight(jd, lon)
    assert tn.find_sun_at_alt(sun_eval=sun, jd_midnight=midnight, lat_deg=lat, lon_deg=lon,
                              target_alt=-6.0, morning=True) == \
        tn.find_sun_at_alt(sun, midnight, lat, lon, -6.0, True, 64.184, None)


SIGNATURES = {
    "arcus_visionis": (["mag", "limiting_mag", "extinction_k"],
                       "Compute required Arcus Visionis for visibility via Schoch/Ptolemy logic."),
    "target_topocentric_altitude": (
        ["target_eval", "jd_ut", "lat_deg", "lon_deg", "pressure_mbar=1013.25",
         "temperature_c=10.0", "use_refraction=True", "delta_t=64.184", "earth_eval=None"],
        "Compute topocentric altitude with optional annual aberration via Earth evaluator."),
    "find_sun_at_alt": (
        ["sun_eval", "jd_midnight", "lat_deg", "lon_deg", "target_alt", "morning",
         "delta_t=64.184", "earth_eval=None"],
        "Solve for JD within a half-day window where the Sun reaches a target altitude."),
}


def test_registered_arguments_defaults_and_docstrings(tn, declared):
    for name, expected in SIGNATURES.items():
        assert declared(getattr(tn, name)) == expected, name


CROSSINGS = [  # (lat, lon, jd near the day, target altitude, morning, delta_t, aberration)
    (51.4769, 0.0, 2451545.0, -0.8333, True, 64.184, False),
    (51.4769, 0.0, 2451545.0, -18.0, False, 64.184, False),
    (30.05, 31.25, 2451757.0, -7.5, True, 64.184, True),
    (-33.87, 151.21, 2455000.0, -6.0, False, 66.0, False),
    (0.0, -78.5, 2460300.0, 5.0, True, 69.0, True),
    (19.43, -99.13, 2440000.0, -12.0, True, 40.0, False),
    (69.65, 18.96, 2451600.0, -6.0, False, 64.184, False),
]


@pytest.mark.parametrize("lat, lon, jd, target, morning, delta_t, aberration", CROSSINGS)
def test_sun_crossing_agrees_with_brentq(tn, sun, earth, oracle, lat, lon, jd, target, morning,
                                         delta_t, aberration):
    midnight = first_midnight(jd, lon)
    ours = tn.find_sun_at_alt(sun, midnight, lat, lon, target, morning, delta_t,
                              earth if aberration else None)
    expected = oracle.sun_crossing(midnight, lat, lon, target, morning, delta_t, aberration)
    assert expected is not None
    # 1e-8 day is 0.9 ms: far above the altitude agreement of the two chains
    # (0.3 mas is under 1e-10 day at the Sun's rate of altitude change).
    assert ours == pytest.approx(expected, abs=1e-8)
    assert (midnight <= ours <= midnight + 0.5) if morning else \
        (midnight + 0.5 <= ours <= midnight + 1.0)


def test_civil_twilight_agrees_with_skyfield(tn, sun, planets_path):
    # skyfield's own chain (its nutation, its UT1, the apparent Sun with light
    # time) finds the Sun's centre at -6 degrees. The geometric Sun leads the
    # apparent one by about 20 arcseconds, under 2 s of twilight at these
    # latitudes; 5 s is the coarse bound.
    from skyfield import api as skyfield_api
    from skyfield.searchlib import find_discrete

    ts = skyfield_api.load.timescale(builtin=True)
    eph = skyfield_api.load_file(planets_path)
    for lat, lon, jd in ((51.4769, 0.0, 2451545.0), (40.7128, -74.006, 2459000.0),
                         (-33.87, 151.21, 2458000.0)):
        observer = eph["earth"] + skyfield_api.wgs84.latlon(lat, lon)

        def above(t):
            return observer.at(t).observe(eph["sun"]).apparent().altaz()[0].degrees > -6.0
        above.step_days = 0.04

        midnight = first_midnight(jd, lon)
        for morning in (True, False):
            start = midnight if morning else midnight + 0.5
            times, states = find_discrete(ts.ut1_jd(start), ts.ut1_jd(start + 0.5), above)
            assert len(times) == 1 and bool(states[0]) == morning
            tt_minus_ut1 = (times[0].tt - times[0].ut1) * 86400.0
            ours = tn.find_sun_at_alt(sun, midnight, lat, lon, -6.0, morning, tt_minus_ut1)
            assert abs(ours - times[0].ut1) * 86400.0 < 5.0, (lat, morning)


def test_no_crossing_in_the_window_gives_none(tn, sun):
    tromso, pole = (69.65, 18.96), (89.9, 0.0)
    june, december = 2451716.0, 2451900.0
    cases = [
        # Polar day: the Sun stays above -6 all day, in the morning and in the evening.
        (tromso, june, -6.0, True),
        (tromso, june, -6.0, False),
        # Polar night: it stays below the horizon.
        (tromso, december, 0.0, True),
        (pole, december, -10.0, False),
        # Above the Sun's highest altitude of the day.
        ((30.0, 31.0), 2451600.0, 80.0, True),
        ((30.0, 31.0), 2451600.0, NAN, True),
    ]
    for (lat, lon), jd, target, morning in cases:
        midnight = first_midnight(jd, lon)
        assert tn.find_sun_at_alt(sun, midnight, lat, lon, target, morning) is None, \
            (lat, jd, target, morning)


def test_window_end_failures_propagate(tn, sun, planets_path):
    # A window that starts or ends beyond the kernel's coverage raises the
    # evaluator's error; so does a non-finite date.
    descriptors = [s["descriptor"] for s in tn.read_daf_catalog(planets_path)["summaries"]]
    first = max(d[0] for d in descriptors) / 86400.0 + 2451545.0
    last = min(d[1] for d in descriptors) / 86400.0 + 2451545.0
    for midnight, morning in ((first - 1.0, True), (first - 0.75, False), (last - 0.25, True),
                              (last - 0.75, False)):
        with pytest.raises(ValueError, match="^SPK evaluator epoch is outside descriptor coverage$"):
            tn.find_sun_at_alt(sun, midnight, 30.0, 31.0, -6.0, morning)
    with pytest.raises(ValueError, match="^native evaluator epoch must be finite$"):
        tn.find_sun_at_alt(sun, NAN, 30.0, 31.0, -6.0, True)
    with pytest.raises(ValueError, match="^native evaluator epoch must be finite$"):
        tn.target_topocentric_altitude(sun, math.inf, 30.0, 31.0)


@pytest.mark.parametrize("scenario", ["crossing_fallback", "crossing_allocation"])
def test_failures_inside_the_window_give_none_but_allocation_failures_pass(scenario):
    # A Sun that fails strictly inside the window, with the solvers' or the
    # evaluators' failures (std::runtime_error, std::invalid_argument,
    # std::out_of_range), gives no crossing; a std::bad_alloc, which Python
    # sees as MemoryError, passes through.
    done = subprocess.run([str(probe_path("fallback_probe")), scenario], capture_output=True,
                          text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "ok"


def test_evaluators_without_default_refuse_none(tn, sun):
    with pytest.raises(TypeError):
        tn.target_topocentric_altitude(None, 2451545.0, 30.0, 31.0)
    with pytest.raises(TypeError):
        tn.find_sun_at_alt(None, 2451545.0, 30.0, 31.0, -6.0, True)
    # earth_eval may be None, the same as leaving it out.
    assert tn.target_topocentric_altitude(sun, 2451545.0, 30.0, 31.0, earth_eval=None) == \
        tn.target_topocentric_altitude(sun, 2451545.0, 30.0, 31.0)


ARCUS_VISIONIS = [  # (mag, limiting_mag, extinction_k, expected degrees)
    (-4.0, 6.5, 0.25, 5.0),
    (-4.5, 6.5, 0.25, 5.0),
    (-3.999, 6.5, 0.25, 6.5),
    (-2.0, 6.5, 0.25, 6.5),
    (-1.46, 6.5, 0.25, 7.5),
    (-1.0, 6.5, 0.25, 7.5),
    (-0.5, 6.5, 0.25, 9.0),
    (0.0, 6.5, 0.25, 9.0),
    (0.5, 6.5, 0.25, 10.0),
    (1.5, 6.5, 0.25, 11.0),
    (3.0, 6.5, 0.25, 12.0),
    (4.0, 6.5, 0.25, 13.0),
    (4.5, 6.5, 0.25, 14.5),
    (NAN, 6.5, 0.25, 14.5),
    # The observer's limiting magnitude and the extinction coefficient.
    (0.0, 5.5, 0.25, 9.8),
    (0.0, 6.5, 0.45, 9.8),
    (1.0, 6.0, 0.30, 10.6),
    # Never below 3 degrees, and 3 for a NaN arc.
    (-5.0, 12.0, 0.25, 3.0),
    (0.0, 6.5, NAN, 3.0),
    (0.0, NAN, 0.25, 3.0),
    (0.0, math.inf, 0.25, 3.0),
    (0.0, 6.5, math.inf, math.inf),
]


def test_arcus_visionis_table(tn):
    for mag, limiting_mag, extinction_k, expected in ARCUS_VISIONIS:
        assert tn.arcus_visionis(mag, limiting_mag, extinction_k) == \
            pytest.approx(expected, abs=1e-12), (mag, limiting_mag, extinction_k)
    assert tn.arcus_visionis(mag=0.0, limiting_mag=6.5, extinction_k=0.25) == 9.0


def test_unregistered_nutation_tables_are_reported(tn):
    # A fresh interpreter has no nutation series; each function reports it.
    child = """
import _tavri_native as tn
star = tn.FixedStarEvaluator(101.3, -16.7, 0, 0, 0, 0)
sun = tn.FixedStarEvaluator(130.0, 18.0, 0, 0, 0, 0)
calls = [
    lambda: tn.target_topocentric_altitude(star, 2451545.0, 30.0, 31.0),
    lambda: tn.find_sun_at_alt(sun, 2451545.0, 30.0, 31.0, -6.0, True),
    lambda: tn.heliacal_signed_elongation(star, sun, 2451545.0),
    lambda: tn.search_heliacal_rising(star, sun, 2451545.0, 30.0, 31.0, 7.5, 3),
    lambda: tn.search_heliacal_setting(star, sun, 2451545.0, 30.0, 31.0, 7.5, 3),
]
for call in calls:
    try:
        call()
        print("no error")
    except RuntimeError as e:
        print(e)
"""
    result = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True,
                            timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == \
        ["Native IERS 2000_R06 nutation tables are not registered"] * 5
