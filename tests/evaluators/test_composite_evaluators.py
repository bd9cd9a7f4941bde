"""Composite and adapter evaluators over DE421, against CSPICE states and ERFA.

DE421 is the SPK file written by devkit/de421_spk.py; CSPICE reads the
same file, so a graph built here and CSPICE's spkgeo combine the same
Chebyshev records: the tolerances below are rounding of the sums (positions up
to 1e9 km carry 1e-7 km ulps), unless a comment says otherwise.
"""

import gc
import math
import threading

import erfa
import numpy as np
import pytest
import spiceypy as sp

J2000 = 2451545.0
AU_KM = 149597870.7
PARSEC_KM = 206264.80624709636 * AU_KM
EARTH_ROTATION_RAD_PER_DAY = 6.30038736
WGS84_A_KM = 6378.137
WGS84_E2 = 0.0066943799901413165
# Dates inside the span of the DE421 file (JD 2414992.5 to 2524624.5), one
# on a record boundary of the Earth-Moon barycentre (16-day records from the
# segment start).
DATES = [2415000.0, 2433282.5, 2440000.3, J2000, 2451545.0 + 0.123456, 2455000.75, 2469000.0,
         2414992.5 + 16.0 * 2000, 2520000.0]


@pytest.fixture(scope="module")
def de421(tn, de421_path):
    """Segment evaluators of DE421 keyed by (target, centre), with CSPICE reading the same file."""
    segments = {}
    for summary in tn.read_daf_catalog(de421_path)["summaries"]:
        d = summary["descriptor"]
        target, centre, data_type, start_i, end_i = d[2], d[3], d[5], d[6], d[7]
        segments[(target, centre)] = tn.load_spk_segment_evaluator(de421_path, start_i, end_i, True,
                                                                   data_type)
    sp.furnsh(de421_path)
    yield lambda target, centre: segments[(target, centre)]
    sp.unload(de421_path)


def spice_state(target, observer, jd_tdb):
    state, _ = sp.spkgeo(target, (jd_tdb - J2000) * 86400.0, "J2000", observer)
    return np.concatenate([state[:3], state[3:] * 86400.0])  # km, km per day


# Epoch resolution: both sides turn the date into seconds of magnitude up to
# 3e9 (past J2000 or past the segment start) at some point, where a double
# resolves 4.8e-7 s; they round at different steps, so positions may differ by
# the speed times 1e-6 s.
EPOCH_ROUNDING_S = 1e-6


def assert_state_close(ours, ref):
    ours = np.asarray(ours)
    speed_km_s = np.linalg.norm(ref[3:]) / 86400.0
    position_tol = 1e-13 * np.linalg.norm(ref[:3]) + speed_km_s * EPOCH_ROUNDING_S + 1e-9
    # Velocities: two derivative recurrences over the same coefficients, a few
    # roundings of the largest terms.
    velocity_tol = 1e-12 * np.linalg.norm(ref[3:]) + 1e-9
    np.testing.assert_allclose(ours[:3], ref[:3], rtol=0, atol=position_tol)
    np.testing.assert_allclose(ours[3:], ref[3:], rtol=0, atol=velocity_tol)


def constant_evaluator(tn, state):
    """A ChebyshevEvaluator holding one record of degree 0 per component: a fixed state."""
    return tn.ChebyshevEvaluator(-1.0e10, 2.0e10, 1, 6, 1, list(map(float, state)))


def test_relative_sum_negate_match_spkgeo(tn, de421):
    moon_emb, earth_emb, emb_ssb = de421(301, 3), de421(399, 3), de421(3, 0)
    mars_ssb, sun_ssb = de421(4, 0), de421(10, 0)
    geocentric_moon = tn.RelativeEvaluator(moon_emb, earth_emb)
    earth_ssb = tn.SumEvaluator(emb_ssb, earth_emb)
    emb_from_earth = tn.NegateEvaluator(earth_emb)
    mars_from_earth = tn.RelativeEvaluator(mars_ssb, earth_ssb)
    heliocentric_mars = tn.RelativeEvaluator(mars_ssb, sun_ssb)
    for jd in DATES:
        assert_state_close(geocentric_moon.evaluate(jd), spice_state(301, 399, jd))
        assert_state_close(earth_ssb.evaluate(jd), spice_state(399, 0, jd))
        assert_state_close(emb_from_earth.evaluate(jd), spice_state(3, 399, jd))
        assert_state_close(mars_from_earth.evaluate(jd), spice_state(4, 399, jd))
        assert_state_close(heliocentric_mars.evaluate(jd), spice_state(4, 10, jd))
    batch = mars_from_earth.evaluate_batch(DATES)
    for jd, row in zip(DATES, batch):
        assert_state_close(row, spice_state(4, 399, jd))


def test_graph_identities_hold_exactly(tn, de421):
    a, b = de421(4, 0), de421(3, 0)
    for jd in DATES:
        assert tn.RelativeEvaluator(a, a).evaluate(jd) == [0.0] * 6
        assert tn.NegateEvaluator(tn.RelativeEvaluator(a, b)).evaluate(jd) == \
            tn.RelativeEvaluator(b, a).evaluate(jd)
        assert tn.SumEvaluator(a, tn.NegateEvaluator(b)).evaluate(jd) == \
            tn.RelativeEvaluator(a, b).evaluate(jd)
        assert tn.NegateEvaluator(tn.NegateEvaluator(a)).evaluate(jd) == a.evaluate(jd)


def test_tt_to_tdb_matches_cspice_unitim(tn, de421, naif0012):
    # CSPICE's TDT -> TDB uses the same K sin(E) model with naif0012's
    # constants. TDB as a Julian date near 2.45e6 is resolved to 40 microseconds
    # (half an ulp is 20): 3e-5 s.
    for jd_tt in DATES + list(np.linspace(2415020.0, 2488070.0, 301)):
        tt_seconds = (jd_tt - J2000) * 86400.0
        tdb = tn.TtToTdbEvaluator.convert(float(jd_tt))
        assert (tdb - J2000) * 86400.0 == pytest.approx(sp.unitim(tt_seconds, "TDT", "TDB"), abs=3e-5)
    earth = de421(399, 3)
    adapter = tn.TtToTdbEvaluator(raw_tdb_evaluator=earth)
    for jd_tt in DATES:
        tdb = tn.TtToTdbEvaluator.convert(jd_tt)
        # The adapter passes the source's state at the converted epoch on unchanged.
        assert adapter.evaluate(jd_tt) == earth.evaluate(tdb)
        et = sp.unitim((jd_tt - J2000) * 86400.0, "TDT", "TDB")
        state, _ = sp.spkgeo(399, et, "J2000", 3)
        # 3e-5 s of epoch at the Earth's 0.013 km/s about the barycentre: < 1e-6 km.
        np.testing.assert_allclose(adapter.evaluate(jd_tt)[:3], state[:3], rtol=0, atol=1e-6)


def test_tt_to_tdb_convert_at_j2000_and_errors(tn):
    assert abs(tn.TtToTdbEvaluator.convert(J2000) - J2000) * 86400.0 < 0.0017
    assert tn.TtToTdbEvaluator.convert(jd_tt=J2000) == tn.TtToTdbEvaluator.convert(J2000)
    for bad in (math.nan, math.inf, -math.inf):
        with pytest.raises(ValueError, match="^TT evaluator epoch must be finite$"):
            tn.TtToTdbEvaluator.convert(bad)
    # Seconds past J2000 overflow to infinity: the periodic term is NaN on
    # every pass and the iteration cannot settle.
    with pytest.raises(RuntimeError, match="^NAIF LSK TT-to-TDB fixed-point iteration did not converge$"):
        tn.TtToTdbEvaluator.convert(1e308)
    with pytest.raises(RuntimeError, match="^NAIF LSK TT-to-TDB fixed-point iteration did not converge$"):
        tn.TtToTdbEvaluator(constant_evaluator(tn, [0.0] * 6)).evaluate(1e308)


def site_inertial_km(lat_deg, lon_deg, elevation_m, jd):
    """Site by ERFA's WGS-84 geodetic conversion, turned by ERFA's IAU 2006 GMST (UT as TT)."""
    itrf_m = erfa.gd2gc(1, math.radians(lon_deg), math.radians(lat_deg), elevation_m)
    theta = erfa.gmst06(jd, 0.0, jd, 0.0)
    return erfa.rxp(erfa.rz(-theta, np.eye(3)), itrf_m) / 1000.0


@pytest.mark.parametrize("lat, lon, elevation", [
    (0.0, 0.0, 0.0), (51.4779, -0.0015, 45.0), (-33.9, 18.4, 1200.0), (89.999, 120.0, 10.0),
    (-45.0, -170.0, 8848.0),
])
def test_topocentric_moon_matches_erfa_site_and_spkgeo(tn, de421, lat, lon, elevation):
    geocentric_moon = tn.RelativeEvaluator(de421(301, 3), de421(399, 3))
    topo = tn.TopocentricEvaluator(geocentric_moon, lat, lon, elevation)
    for jd in DATES:
        g = spice_state(301, 399, jd)
        site = site_inertial_km(lat, lon, elevation, jd)
        expected = np.concatenate([
            g[:3] - site,
            g[3:] - EARTH_ROTATION_RAD_PER_DAY * np.array([-site[1], site[0], 0.0]),
        ])
        ours = np.array(topo.evaluate(jd))
        # The module's GMST differs from ERFA's by up to 40 microarcseconds
        # (its one-product rotation angle): 1.3e-6 km at the Earth's radius;
        # the geocentric Moon adds its epoch rounding (1 km/s for 1e-6 s).
        # The site velocity is 6.3 rad/day times the site: 1.6e-5 km/day.
        np.testing.assert_allclose(ours[:3], expected[:3], rtol=0, atol=2.5e-6)
        np.testing.assert_allclose(ours[3:], expected[3:], rtol=0, atol=1.6e-5)


def test_topocentric_site_geometry(tn):
    zero = constant_evaluator(tn, [0.0] * 6)
    equator = np.array(tn.TopocentricEvaluator(zero, 0.0, 0.0, 0.0).evaluate(J2000))
    assert np.linalg.norm(equator[:3]) == pytest.approx(WGS84_A_KM, abs=1e-9)
    assert np.linalg.norm(equator[3:]) == pytest.approx(WGS84_A_KM * EARTH_ROTATION_RAD_PER_DAY, rel=1e-14)
    pole = tn.TopocentricEvaluator(zero, 90.0, 33.0, 100.0).evaluate(J2000)
    n = WGS84_A_KM / math.sqrt(1.0 - WGS84_E2)
    assert abs(pole[0]) < 1e-9 and abs(pole[1]) < 1e-9
    assert -pole[2] == pytest.approx(n * (1.0 - WGS84_E2) + 0.1, abs=1e-9)
    assert max(abs(v) for v in pole[3:]) < 1e-8
    # Non-finite site values give non-finite states, not errors.
    assert all(math.isnan(v) for v in tn.TopocentricEvaluator(zero, math.nan, 0.0, 0.0).evaluate(J2000)[:3])


def star_direction(ra_deg, dec_deg):
    return erfa.s2c(math.radians(ra_deg), math.radians(dec_deg))


@pytest.mark.parametrize("ra, dec, pmra, pmdec, parallax, rv", [
    (269.452, 4.693, -798.58, 10328.12, 548.31, -110.6),   # Barnard's star (Hipparcos)
    (101.287, -16.716, -546.01, -1223.07, 379.21, -5.5),   # Sirius
    (279.234, 38.783, 200.94, 286.23, 130.23, -13.9),      # Vega
    (0.0, 90.0, 0.0, 0.0, 1000.0, 0.0),                    # 1 pc at the pole
])
def test_fixed_star_linear_space_motion(tn, ra, dec, pmra, pmdec, parallax, rv):
    star = tn.FixedStarEvaluator(ra_deg=ra, dec_deg=dec, pmra_mas=pmra, pmdec_mas=pmdec,
                                 parallax=parallax, rv=rv)
    direction = star_direction(ra, dec)
    # Unit vectors of increasing right ascension and declination, by ERFA.
    a, d = math.radians(ra), math.radians(dec)
    east = np.array([-math.sin(a), math.cos(a), 0.0])
    north = np.array([-math.sin(d) * math.cos(a), -math.sin(d) * math.sin(a), math.cos(d)])
    mas = math.radians(1.0 / 3.6e6)
    distance = (1000.0 / parallax) * PARSEC_KM
    velocity_per_year = rv * 3.15576e7 * direction + distance * mas * (pmra * east + pmdec * north)
    for jd in (J2000, J2000 + 36525.0, J2000 - 3652.5, 2469000.0):
        years = (jd - J2000) / 365.25
        state = star.evaluate(jd)
        expected = distance * direction + velocity_per_year * years
        np.testing.assert_allclose(state[:3], expected, rtol=1e-14, atol=1e-14 * distance)
        assert state[3:] == [0.0, 0.0, 0.0]
    assert np.linalg.norm(star.evaluate(J2000)[:3]) == pytest.approx(distance, rel=1e-15)


def test_fixed_star_direction_follows_erfa_proper_motion(tn):
    # ERFA's starpm moves the star the same straight way but also corrects for
    # light time; for Barnard's star, the fastest, the directions part by 1.2
    # milliarcseconds over a century: 5 allowed. (The proper motion itself
    # moves it by 1035 arcseconds.)
    ra, dec, pmra, pmdec, parallax, rv = 269.452, 4.693, -798.58, 10328.12, 548.31, -110.6
    star = tn.FixedStarEvaluator(ra, dec, pmra, pmdec, parallax, rv)
    mas = math.radians(1.0 / 3.6e6)
    ra2, dec2, *_ = erfa.starpm(math.radians(ra), math.radians(dec),
                                pmra * mas / math.cos(math.radians(dec)), pmdec * mas,
                                parallax / 1000.0, rv, J2000, 0.0, J2000 + 36525.0, 0.0)
    ours = np.array(star.evaluate(J2000 + 36525.0)[:3])
    angle = erfa.sepp(ours, erfa.s2c(ra2, dec2))
    assert math.degrees(angle) * 3600.0 < 0.005


@pytest.mark.parametrize("parallax", [0.0, -3.0, 1e-9])
def test_fixed_star_without_parallax(tn, parallax):
    star = tn.FixedStarEvaluator(45.0, 30.0, 100.0, -50.0, parallax, 1000.0)
    at_j2000 = np.array(star.evaluate(J2000))
    np.testing.assert_allclose(at_j2000[:3], 9.4607e18 * star_direction(45.0, 30.0), rtol=1e-15)
    assert list(at_j2000[3:]) == [0.0, 0.0, 0.0]
    later = np.array(star.evaluate(J2000 + 365.25 * 100))
    shift = (later[:3] - at_j2000[:3]) / 9.4607e18  # radians over 100 years, rv ignored
    mas = math.radians(1.0 / 3.6e6)
    assert np.linalg.norm(shift) == pytest.approx(100 * mas * math.hypot(100.0, 50.0), rel=1e-9)
    # Perpendicular to the line of sight, up to the rounding of the two
    # 9.46e18 km positions that were subtracted.
    assert abs(np.dot(shift, star_direction(45.0, 30.0))) < 1e-15


@pytest.mark.parametrize("build, message", [
    (lambda tn: tn.TtToTdbEvaluator(None), "TtToTdbEvaluator requires a raw evaluator"),
    (lambda tn: tn.NegateEvaluator(None), "NegateEvaluator requires a source evaluator"),
    (lambda tn: tn.RelativeEvaluator(None, constant_evaluator(tn, [0] * 6)),
     "RelativeEvaluator requires a target evaluator"),
    (lambda tn: tn.RelativeEvaluator(constant_evaluator(tn, [0] * 6), None),
     "RelativeEvaluator requires an origin evaluator"),
    (lambda tn: tn.RelativeEvaluator(None, None), "RelativeEvaluator requires a target evaluator"),
    (lambda tn: tn.SumEvaluator(constant_evaluator(tn, [0] * 6), None),
     "SumEvaluator requires a second evaluator"),
    (lambda tn: tn.SumEvaluator(None, constant_evaluator(tn, [0] * 6)),
     "SumEvaluator requires a first evaluator"),
    (lambda tn: tn.TopocentricEvaluator(None, 0.0, 0.0, 0.0), "TopocentricEvaluator requires a geocentric evaluator"),
])
def test_null_sources_are_refused(tn, build, message):
    with pytest.raises(ValueError) as info:
        build(tn)
    assert str(info.value) == message


def test_source_failures_pass_through_and_keep_the_cache(tn, de421):
    relative = tn.RelativeEvaluator(de421(301, 3), de421(399, 3))
    first = relative.evaluate(J2000)
    with pytest.raises(Exception) as info:
        relative.evaluate(2600000.0)  # beyond the file
    with pytest.raises(type(info.value), match=f"^{str(info.value)}$"):
        de421(301, 3).evaluate(2600000.0)
    assert relative.evaluate(J2000) == first
    with pytest.raises(ValueError, match="^native evaluator epoch must be finite$"):
        relative.evaluate(math.nan)


def test_composites_keep_their_sources_alive(tn, de421):
    graph = tn.NegateEvaluator(tn.SumEvaluator(de421(3, 0), de421(399, 3)))
    tt = tn.TtToTdbEvaluator(graph)
    gc.collect()
    assert isinstance(graph, tn.IEvaluator) and isinstance(tt, tn.IEvaluator)
    np.testing.assert_allclose(graph.evaluate(J2000), -spice_state(399, 0, J2000), rtol=0, atol=1e-6)
    assert tt.evaluate(J2000) == graph.evaluate(tn.TtToTdbEvaluator.convert(J2000))


def test_shared_sources_from_many_threads(tn, de421):
    # One Earth under several composites, evaluated from threads at once (the
    # lock is released while evaluating): every result equals the serial one.
    earth_ssb = tn.SumEvaluator(de421(3, 0), de421(399, 3))
    graphs = [tn.RelativeEvaluator(de421(body, 0), earth_ssb) for body in (1, 2, 4, 5, 6)]
    graphs.append(tn.TopocentricEvaluator(tn.RelativeEvaluator(de421(301, 3), de421(399, 3)), 40.0, -3.7, 600.0))
    epochs = [float(x) for x in np.linspace(2430000.0, 2460000.0, 400)]
    serial = [[g.evaluate(jd) for jd in epochs] for g in graphs]
    results = {}

    def work(index):
        results[index] = [[g.evaluate(jd) for jd in epochs] for g in graphs]

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for i in range(8):
        assert results[i] == serial
