"""NativePlanetaryEvaluator over DE421 against CSPICE and ERFA."""

import math

import numpy as np
import pytest

from devkit import oracles
from devkit.de421_planets import BODIES, planetary_routes

IDENTITY = [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]

# 40 dates from 1900 to 2050 (fixed seed), TDB.
DATES = sorted(np.random.default_rng(421).uniform(2415020.5, 2469807.5, 40).tolist())


@pytest.fixture(scope="module")
def routes(planets_path):
    return planetary_routes(planets_path)


@pytest.fixture(scope="module")
def kernel(tn, planets_path):
    return tn.open_spk_kernel(planets_path)


@pytest.fixture(scope="module")
def planets(tn, kernel):
    return tn.NativePlanetaryEvaluator(kernel)


def rotation(jd):
    npb, eps = oracles.true_equator_of_date(jd)
    return npb.tolist(), eps


def apparent(planets, routes, bodies, jd, matrix=None, eps=None):
    public, body_specs = routes
    if matrix is None:
        matrix, eps = rotation(jd)
    return planets.evaluate_all_planets_apparent_geocentric_ecliptic(
        bodies, public, body_specs, jd, eps, matrix)


def with_speed(planets, routes, bodies, jd, step):
    public, body_specs = routes
    m, e = rotation(jd)
    mm, em = rotation(jd - step)
    mp, ep = rotation(jd + step)
    return planets.evaluate_all_planets_apparent_with_speed(
        bodies, public, body_specs, jd, e, m, step, jd - step, em, mm, jd + step, ep, mp)


def angle_diff(a, b):
    return (a - b + 180.0) % 360.0 - 180.0


@pytest.mark.parametrize("jd", DATES)
def test_apparent_place_matches_spice_and_erfa(planets_spice, planets, routes, jd):
    # Oracle: CSPICE converged light time, ERFA ld (Sun, Jupiter, Saturn) and
    # ab, ERFA's IAU 2006/2000A matrix. Both read the same DE421 coefficients;
    # what remains is rounding and the 0.4 microarcsecond solar-potential term
    # of ERFA's ab: 1e-8 degrees (36 microarcseconds) bounds it with margin.
    # The Moon is the exception: the evaluator takes the retarded epoch as one
    # Julian date jd - tau, rounded to 4.7e-10 day near 2.4e6, while the Moon
    # moves at 30 km/s about the barycentre: up to 1.2 m, 0.7 mas at 356000 km;
    # 3e-7 degrees (1.1 mas) and 2 m bound it.
    matrix, eps = rotation(jd)
    rows = apparent(planets, routes, BODIES, jd, matrix, eps)
    assert [r[0] for r in rows] == BODIES
    for name, lon, lat, dist, speed, retro in rows:
        o_lon, o_lat, o_dist = oracles.apparent_place(name, jd, np.array(matrix), eps)
        tol = 3e-7 if name == "Moon" else 1e-8
        assert 0.0 <= lon < 360.0
        assert abs(angle_diff(lon, o_lon)) < tol, name
        assert abs(lat - o_lat) < tol, name
        assert abs(dist - o_dist) < (2e-3 if name == "Moon" else 1e-9 * o_dist), name
        assert retro == (speed < 0.0)


@pytest.mark.parametrize("jd", DATES[::4])
def test_apparent_place_against_cspice_cn_s_is_off_by_deflection_only(planets_spice, planets,
                                                                      routes, jd):
    # CSPICE's "CN+S" applies no light deflection and first-order stellar
    # aberration: the evaluator differs from it by the deflection (here
    # measured as the oracle with minus without deflection) plus at most
    # 1 milliarcsecond of the second-order aberration terms.
    matrix, eps = rotation(jd)
    m = np.array(matrix)
    for name, lon, lat, _dist, _speed, _retro in apparent(planets, routes, BODIES, jd, matrix, eps):
        raw = oracles.apparent_place(name, jd, m, eps, deflection=False)
        full = oracles.apparent_place(name, jd, m, eps)
        deflection = math.hypot(angle_diff(full[0], raw[0]) * math.cos(math.radians(lat)),
                                full[1] - raw[1])
        off = math.hypot(angle_diff(lon, raw[0]) * math.cos(math.radians(lat)), lat - raw[1])
        assert off <= deflection + 1e-3 / 3600.0, name


# Neptune passing 0.115 degrees from Saturn, behind it, in 2061 (the closest
# approach of a planet to Saturn over DE421, found with CSPICE): Saturn bends
# its light by 77 microarcseconds, twice the 36-microarcsecond tolerance.
SATURN_NEPTUNE_JD = 2473982.66


def test_saturn_deflects_neptune_passing_behind_it(planets_spice, planets, routes, monkeypatch):
    jd = SATURN_NEPTUNE_JD
    matrix, eps = rotation(jd)
    m = np.array(matrix)
    ((_, lon, lat, _dist, _speed, _retro),) = apparent(planets, routes, ["Neptune"], jd, matrix,
                                                        eps)
    full = oracles.apparent_place("Neptune", jd, m, eps)
    monkeypatch.setattr(oracles, "DEFLECTORS",
                        [d for d in oracles.DEFLECTORS if d[0] != "Saturn"])
    without_saturn = oracles.apparent_place("Neptune", jd, m, eps)
    saturn_term = math.hypot(angle_diff(full[0], without_saturn[0]) * math.cos(math.radians(lat)),
                             full[1] - without_saturn[1])
    # The case matters: Saturn's term alone is well above the tolerance.
    assert saturn_term > 1.5e-8
    # The tolerance of the apparent-place test.
    assert abs(angle_diff(lon, full[0])) < 1e-8 and abs(lat - full[1]) < 1e-8


@pytest.mark.parametrize("jd", DATES[::5])
def test_geocentric_speed_is_the_geometric_ecliptic_rate(planets_spice, planets, routes, jd):
    # Central difference of the longitude of CSPICE's geometric states on the
    # ecliptic of the given obliquity (J2000 axes, no rotation matrix), over
    # +-1e-3 day: truncation below 1e-7 deg/day even for the Moon.
    _matrix, eps = rotation(jd)
    rows = apparent(planets, routes, BODIES, jd)
    h = 1e-3
    for name, _lon, _lat, _dist, speed, retro in rows:
        naif = oracles.NAIF_IDS[name]

        def lon(t):
            v = oracles.ecliptic(oracles.geometric_state(naif, t)[:3], eps)
            return math.degrees(math.atan2(v[1], v[0]))
        expected = angle_diff(lon(jd + h), lon(jd - h)) / (2 * h)
        assert abs(speed - expected) < 1e-6 * max(1.0, abs(expected)), name
        assert retro == (speed < 0.0)


@pytest.mark.parametrize("jd", DATES[::8])
def test_speed_method_is_the_central_difference_of_apparent_longitudes(planets_spice, planets,
                                                                       routes, jd):
    step = 0.5
    rows = with_speed(planets, routes, BODIES, jd, step)
    main = apparent(planets, routes, BODIES, jd)
    for row, plain in zip(rows, main):
        name = row[0]
        assert row[1:4] == plain[1:4]
        minus = oracles.apparent_place(name, jd - step, *map(np.array, rotation(jd - step)))
        plus = oracles.apparent_place(name, jd + step, *map(np.array, rotation(jd + step)))
        expected = angle_diff(plus[0], minus[0]) / (2 * step)
        # Each longitude within the tolerances of the apparent-place test.
        assert abs(row[4] - expected) < (6e-7 if name == "Moon" else 2e-8), name
        assert row[5] == (row[4] < 0.0)


def test_identity_and_zero_obliquity_give_right_ascension_and_declination(planets_spice, planets,
                                                                          routes):
    jd = 2455000.25
    for name, lon, lat, _dist, _speed, _retro in apparent(planets, routes, BODIES, jd,
                                                          IDENTITY, 0.0):
        ra, dec, _ = oracles.apparent_place(name, jd, np.eye(3), 0.0)
        tol = 3e-7 if name == "Moon" else 1e-8  # as in the apparent-place test
        assert abs(angle_diff(lon, ra)) < tol and abs(lat - dec) < tol, name


def test_rows_follow_the_requested_names(planets, routes):
    jd = 2451545.0
    rows = apparent(planets, routes, ["Mars", "Sun", "Mars"], jd)
    assert [r[0] for r in rows] == ["Mars", "Sun", "Mars"]
    assert rows[0] == rows[2]
    assert apparent(planets, routes, [], jd) == []


def test_equal_rate_epochs_give_speed_zero_and_step_zero_is_not_finite(planets, routes):
    public, body_specs = routes
    jd = 2458000.5
    m, e = rotation(jd)
    rows = planets.evaluate_all_planets_apparent_with_speed(
        BODIES, public, body_specs, jd, e, m, 1.0, jd, e, m, jd, e, m)
    assert all(r[4] == 0.0 and r[5] is False for r in rows)
    rows = planets.evaluate_all_planets_apparent_with_speed(
        BODIES, public, body_specs, jd, e, m, 0.0, jd - 1, e, m, jd + 1, e, m)
    assert all(not math.isfinite(r[4]) for r in rows)


def test_longitude_crossing_zero_gives_a_small_speed(planets, routes):
    # The Sun passes the equinox about 2020-03-20 03:50 TT.
    jd = 2458928.66
    rows = with_speed(planets, routes, ["Sun"], jd, 0.5)
    minus = apparent(planets, routes, ["Sun"], jd - 0.5)[0][1]
    plus = apparent(planets, routes, ["Sun"], jd + 0.5)[0][1]
    assert minus > 359.0 and plus < 1.0
    assert 0.98 < rows[0][4] < 1.0


def test_light_time_needs_coverage_before_the_epoch(planets_spice, planets_path, planets, routes):
    # An epoch 0.01 day after the kernel's start is covered, but Neptune's
    # retarded epoch (4 hours earlier) is not.
    cover = planets_spice.spkcov(planets_path, 8, planets_spice.cell_double(2000))
    start_jd = planets_spice.wnfetd(cover, 0)[0] / 86400.0 + 2451545.0
    apparent(planets, routes, ["Moon"], start_jd + 0.01, IDENTITY, 0.0)
    with pytest.raises(ValueError, match="^SPK evaluator epoch is outside descriptor coverage$"):
        apparent(planets, routes, ["Neptune"], start_jd + 0.01, IDENTITY, 0.0)


ERRORS = [
    ("13 public segments", lambda p, b: dict(public=p[:13]), RuntimeError,
     "admitted planetary evaluator requires 14 public route specs"),
    ("15 public segments", lambda p, b: dict(public=p + p[:1]), RuntimeError,
     "admitted planetary evaluator requires 14 public route specs"),
    ("public segment of 2", lambda p, b: dict(public=[p[0][:2]] + p[1:]), RuntimeError,
     "public segment spec must be a 3-tuple"),
    ("body segment of 4", lambda p, b: dict(body_specs={**b, "Mars": [b["Mars"][0] + (1,)]}),
     RuntimeError, "body segment spec must be a 3-tuple"),
    ("Earth", lambda p, b: dict(bodies=["Earth"]), RuntimeError,
     "admitted evaluator received unsupported body: Earth"),
    ("sun", lambda p, b: dict(bodies=["sun"]), RuntimeError,
     "admitted evaluator received unsupported body: sun"),
    ("Moon blank", lambda p, b: dict(bodies=["Moon "]), RuntimeError,
     "admitted evaluator received unsupported body: Moon "),
    # Every name is checked before any route is read.
    ("second name bad", lambda p, b: dict(bodies=["Mars", "Earth"],
                                          body_specs={k: v for k, v in b.items() if k != "Mars"}),
     RuntimeError, "admitted evaluator received unsupported body: Earth"),
    ("missing route", lambda p, b: dict(bodies=["Mars"],
                                        body_specs={k: v for k, v in b.items() if k != "Mars"}),
     RuntimeError, "missing admitted route specs for body: Mars"),
    ("unknown segment", lambda p, b: dict(body_specs={**b, "Mars": [(1, 2, 2)]}), ValueError,
     "SPK segment payload has no matching descriptor coverage"),
    ("outside coverage", lambda p, b: dict(jd=2200000.5), ValueError,
     "SPK evaluator epoch is outside descriptor coverage"),
    # With no body requested the public segments are still evaluated.
    ("no bodies, outside coverage", lambda p, b: dict(bodies=[], jd=2200000.5), ValueError,
     "SPK evaluator epoch is outside descriptor coverage"),
    # Every route of the dict is admitted, also that of a body not requested.
    ("unknown segment, body not requested",
     lambda p, b: dict(body_specs={**b, "Pluto": [(1, 2, 2)]}),
     ValueError, "SPK segment payload has no matching descriptor coverage"),
    ("matrix of 2 rows", lambda p, b: dict(matrix=IDENTITY[:2]), RuntimeError,
     "mat3 must have exactly 3 rows"),
    ("matrix row of 2", lambda p, b: dict(matrix=[[1.0, 0.0]] + IDENTITY[1:]), RuntimeError,
     "mat3 rows must have exactly 3 columns"),
]


@pytest.mark.parametrize("case", ERRORS, ids=[c[0] for c in ERRORS])
def test_failures(planets, routes, case):
    _, change, exc, text = case
    public, body_specs = routes
    args = dict(bodies=["Sun", "Mars"], public=list(public), body_specs=dict(body_specs),
                jd=2451545.0, matrix=IDENTITY)
    args.update(change(list(public), dict(body_specs)))
    with pytest.raises(exc) as info:
        planets.evaluate_all_planets_apparent_geocentric_ecliptic(
            args["bodies"], args["public"], args["body_specs"], args["jd"], 23.4, args["matrix"])
    assert str(info.value) == text


def test_speed_method_reports_a_rate_epoch_outside_coverage(planets, routes):
    # The main epoch is evaluated first and succeeds; the plus epoch lies past
    # the kernel's end.
    public, body_specs = routes
    jd = 2451545.0
    with pytest.raises(ValueError, match="^SPK evaluator epoch is outside descriptor coverage$"):
        planets.evaluate_all_planets_apparent_with_speed(
            ["Sun"], public, body_specs, jd, 23.4, IDENTITY, 1.0, jd - 1.0, 23.4, IDENTITY,
            2800000.5, 23.4, IDENTITY)
    with pytest.raises(RuntimeError, match="^mat3 must have exactly 3 rows$"):
        planets.evaluate_all_planets_apparent_with_speed(
            ["Sun"], public, body_specs, jd, 23.4, IDENTITY, 1.0, jd - 1.0, 23.4, IDENTITY,
            jd + 1.0, 23.4, IDENTITY[:2])


def test_argument_forms(tn, planets, routes):
    public, body_specs = routes
    with pytest.raises(TypeError):  # a str is not a sequence of names here
        planets.evaluate_all_planets_apparent_geocentric_ecliptic(
            "Sun", public, body_specs, 2451545.0, 23.4, IDENTITY)
    with pytest.raises(RuntimeError):  # a float inside a segment triple fails its int cast
        planets.evaluate_all_planets_apparent_geocentric_ecliptic(
            ["Sun"], [(1.5, 2, 2)] + list(public[1:]), body_specs, 2451545.0, 23.4, IDENTITY)
    with pytest.raises(TypeError):  # an item that is not iterable
        planets.evaluate_all_planets_apparent_geocentric_ecliptic(
            ["Sun"], [7] + list(public[1:]), body_specs, 2451545.0, 23.4, IDENTITY)
    # A segment triple's elements are converted last to first: the out-of-range data
    # type is reported before the str start word, in public_specs and in routes.
    for publics, routes_ in [([("x", 1, 2**40)] + list(public[1:]), body_specs),
                             (public, {**body_specs, "Sun": [("x", 1, 2**40)]})]:
        with pytest.raises(RuntimeError, match="^Unable to cast Python instance of type <class 'int'>"):
            planets.evaluate_all_planets_apparent_geocentric_ecliptic(
                ["Sun"], publics, routes_, 2451545.0, 23.4, IDENTITY)
    # Specs given as lists and a generator work like tuples.
    rows = planets.evaluate_all_planets_apparent_geocentric_ecliptic(
        ["Sun"], (list(s) for s in public), {k: [list(s) for s in v] for k, v in
                                              body_specs.items()}, 2451545.0, 23.4, IDENTITY)
    assert rows == apparent(planets, routes, ["Sun"], 2451545.0, IDENTITY, 23.4)
    with pytest.raises(RuntimeError,
                       match="^NativePlanetaryEvaluator requires a live NativeSpkKernelHandle$"):
        tn.NativePlanetaryEvaluator(None)


def test_admitted_segments_outlive_close(tn, planets_path, routes):
    public, body_specs = routes
    kernel = tn.open_spk_kernel(planets_path)
    planets = tn.NativePlanetaryEvaluator(kernel)
    before = apparent(planets, routes, BODIES, 2452000.5)
    kernel.close()
    assert apparent(planets, routes, BODIES, 2452000.5) == before
    with pytest.raises(RuntimeError, match="^native SPK kernel handle is closed$"):
        apparent(planets, (public, {**body_specs, "Mars": [(1, 2, 2)]}), ["Sun"], 2452000.5)
    del kernel  # the evaluator keeps the handle alive
    assert apparent(planets, routes, ["Moon"], 2452000.5) == [before[1]]


def test_threads_share_one_evaluator(tn, planets_path, routes):
    # The lock is released for the pipeline: a fresh evaluator admitted from
    # eight threads at once, then evaluated by them, gives the serial results.
    from concurrent.futures import ThreadPoolExecutor

    planets = tn.NativePlanetaryEvaluator(tn.open_spk_kernel(planets_path))
    epochs = [2451545.0 + 37.5 * i for i in range(32)]
    with ThreadPoolExecutor(8) as pool:
        parallel = list(pool.map(lambda jd: with_speed(planets, routes, BODIES, jd, 0.5), epochs))
    assert parallel == [with_speed(planets, routes, BODIES, jd, 0.5) for jd in epochs]
