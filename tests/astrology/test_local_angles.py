"""Chart angles from ARMC against the Swiss Ephemeris (pyswisseph, a test-only
oracle) and plain rotations, and the local angles of a date against ERFA."""

import math

import erfa
import numpy as np
import pytest
import swisseph as swe

EPS = 23.4392911
# Latitudes outside the polar circles, both hemispheres, and ARMC in steps
# that avoid the quadrant boundaries.
LATITUDES = [-66.0, -52.5, -40.0, -23.0, -10.0, -1.0, 0.5, 10.0, 23.0, 35.0, 51.5, 60.0, 66.0]
ARMCS = [float(a) for a in np.arange(0.0, 360.0, 7.3)]
J2000 = 2451545.0
UAS_PER_DEG = 3.6e9


def angle_diff(a, b):
    return abs((a - b + 180.0) % 360.0 - 180.0)


def normalize_degrees(x):
    y = x - math.floor(x / 360.0) * 360.0
    return 0.0 if y >= 360.0 or y < 0.0 else y


def equatorial_vector(lon, obliquity):
    """Unit vector, equatorial axes, of the ecliptic point at longitude lon."""
    ra, dec, _ = swe.cotrans((lon, 0.0, 1.0), -obliquity)
    ra, dec = math.radians(ra), math.radians(dec)
    return np.array([math.cos(dec) * math.cos(ra), math.cos(dec) * math.sin(ra), math.sin(dec)])


def test_midheaven_and_ascendant_match_swisseph(tn):
    # Closed formulas on both sides; Swiss Ephemeris forms the ascendant
    # through its own tangent formula, so the two agree to rounding: 1e-9.
    for lat in LATITUDES:
        for armc in ARMCS:
            _, ascmc = swe.houses_armc(armc, lat, EPS, b"P")
            mc = tn.mc_from_armc(armc, EPS)
            asc = tn.asc_from_armc(armc, EPS, lat)
            assert 0.0 <= mc < 360.0 and 0.0 <= asc < 360.0
            assert angle_diff(mc, ascmc[1]) < 1e-9, (lat, armc)
            assert angle_diff(asc, ascmc[0]) < 1e-9, (lat, armc)


def test_vertex_lies_on_the_prime_vertical_in_the_west(tn):
    # Outside the tropics the western intersection of the prime vertical is
    # also Swiss Ephemeris' vertex (1e-9). Inside them both intersections can
    # lie on the same side of the meridian, and the two programs choose
    # differently (Swiss Ephemeris by the midheaven, this module by ARMC - 90),
    # so there only the geometry is checked: on the prime vertical (its
    # vector orthogonal to the north point, 1e-12) and nearer ARMC - 90 than
    # the opposite intersection.
    for lat in LATITUDES:
        for armc in ARMCS:
            vertex = tn.vertex_from_armc(armc, EPS, lat)
            a, phi = math.radians(armc), math.radians(lat)
            north = np.array([-math.sin(phi) * math.cos(a), -math.sin(phi) * math.sin(a),
                              math.cos(phi)])
            assert abs(np.dot(north, equatorial_vector(vertex, EPS))) < 1e-12, (lat, armc)
            west = (armc - 90.0) % 360.0
            assert angle_diff(vertex, west) <= angle_diff(vertex + 180.0, west), (lat, armc)
            if abs(lat) > EPS:
                _, ascmc = swe.houses_armc(armc, lat, EPS, b"P")
                assert angle_diff(vertex, ascmc[3]) < 1e-9, (lat, armc)


def test_east_point_is_the_equator_point_of_armc_plus_90(tn):
    # Swiss Ephemeris' "equatorial ascendant" is a different point; the east
    # point is the equator point at right ascension ARMC + 90 rotated onto
    # the ecliptic, which swe.cotrans does (to 1e-9).
    for obliquity in (0.0, EPS, 60.0):
        for armc in ARMCS:
            lon, lat, _ = swe.cotrans((armc + 90.0, 0.0, 1.0), obliquity)
            assert angle_diff(tn.east_point_from_armc(armc, obliquity), lon) < 1e-9
    for armc in ARMCS:
        assert angle_diff(tn.east_point_from_armc(armc, 0.0), armc + 90.0) < 1e-12


@pytest.mark.parametrize("obliquity", [-60.0, 0.0, EPS, 89.0])
def test_midheaven_at_the_cardinal_points(tn, obliquity):
    for armc in (0.0, 90.0, 180.0, 270.0):
        assert angle_diff(tn.mc_from_armc(armc, obliquity), armc) < 1e-12


def test_values_from_the_definitions(tn):
    assert tn.mc_from_armc(45.0, 23.44) == pytest.approx(47.4643, abs=1e-4)
    # On the equator at ARMC 0 the ascendant is on the side of ARMC + 90.
    assert tn.asc_from_armc(0.0, 23.44, 0.0) == pytest.approx(90.0, abs=1e-12)
    for lat in (0.0, 1e-10, -1e-10):
        assert tn.vertex_from_armc(123.0, 23.44, lat) == 0.0


def test_reductions_never_return_360_and_pass_nan(tn):
    # -1e-20 degrees reduces to 360 by rounding; the result must be 0.
    assert tn.mc_from_armc(-1e-20, 23.44) == 0.0
    for value in (tn.mc_from_armc(math.nan, 23.44), tn.asc_from_armc(10.0, 23.44, math.nan),
                  tn.vertex_from_armc(math.inf, 23.44, 45.0),
                  tn.east_point_from_armc(10.0, math.nan)):
        assert math.isnan(value)


def test_keyword_names(tn, iers_series):
    assert tn.asc_from_armc(armc=10.0, obliquity=EPS, lat=45.0) == tn.asc_from_armc(10.0, EPS, 45.0)
    assert tn.mc_from_armc(armc=10.0, obliquity=EPS) == tn.mc_from_armc(10.0, EPS)
    assert tn.reduce_local_angles(jd_ut=J2000, jd_tt=J2000, lat=45.0, lon=10.0) == \
        tn.reduce_local_angles(J2000, J2000, 45.0, 10.0)
    assert tn.vertex_from_armc(armc=1.0, obliquity=EPS, lat=5.0) == \
        tn.vertex_from_armc(1.0, EPS, 5.0)
    assert tn.east_point_from_armc(armc=1.0, obliquity=EPS) == tn.east_point_from_armc(1.0, EPS)


def test_reduce_local_angles_matches_erfa(tn, iers_series):
    # ERFA: the IAU 2006 obliquity with the nut06a nutation, and apparent
    # sidereal time as gmst06 (UT for both of its dates, the module's model)
    # + dpsi cos(eps) + eect00. The nutation tables differ from nut06a by up
    # to 5.6 uas in longitude and 1.1 uas in obliquity, and the equation of
    # the equinoxes keeps the largest complementary terms only (within 10
    # uas): ARMC within 20 uas, the obliquity within 2 uas, the nutation in
    # longitude within 6 uas.
    for jd_ut in np.linspace(J2000 - 36525.0, J2000 + 36525.0, 41):
        jd_ut = float(jd_ut)
        jd_tt = jd_ut + 69.184 / 86400.0
        for lat, lon in ((51.48, -0.0015), (-33.9, 151.2), (64.1, -21.9)):
            armc, obliquity, dpsi_deg, mc, asc, vertex, east = tn.reduce_local_angles(
                jd_ut, jd_tt, lat, lon)
            dpsi, deps = erfa.nut06a(jd_tt, 0.0)
            eps = erfa.obl06(jd_tt, 0.0) + deps
            gast = (erfa.gmst06(jd_ut, 0.0, jd_ut, 0.0) + dpsi * math.cos(eps)
                    + erfa.eect00(jd_ut, 0.0))
            assert angle_diff(armc, math.degrees(gast) + lon) * UAS_PER_DEG < 20.0
            assert abs(obliquity - math.degrees(eps)) * UAS_PER_DEG < 2.0
            assert abs(dpsi_deg - math.degrees(dpsi)) * UAS_PER_DEG < 6.0
            # The tuple is ARMC of the returned nutation and obliquity and the
            # four angles of that ARMC.
            assert armc == normalize_degrees(
                tn.apparent_sidereal_time(jd_ut, dpsi_deg, obliquity) + lon)
            assert (mc, asc, vertex, east) == (
                tn.mc_from_armc(armc, obliquity), tn.asc_from_armc(armc, obliquity, lat),
                tn.vertex_from_armc(armc, obliquity, lat), tn.east_point_from_armc(armc, obliquity))


def test_reduce_local_angles_needs_a_nutation_series(run_python):
    out = run_python(
        "import _tavri_native as tn\n"
        "try:\n"
        "    tn.reduce_local_angles(2451545.0, 2451545.0, 45.0, 10.0)\n"
        "except RuntimeError as e:\n"
        "    print(e)\n")
    assert out.strip() == "Native IERS 2000_R06 nutation tables are not registered"
