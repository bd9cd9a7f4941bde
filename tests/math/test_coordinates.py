"""Coordinate conversions and the angle between two vectors, against ERFA (pyerfa)."""

import math

import erfa
import numpy as np
import pytest

import _tavri_native as tn

RNG = np.random.default_rng(104)
# Longitudes over several turns, latitudes kept 10 degrees from the poles:
# there asin(z / r) loses precision as 1 / cos(lat) (ERFA uses atan2), which
# the pole cases below cover separately.
SPHERICAL = [(float(lon), float(lat), float(d)) for lon, lat, d in zip(
    RNG.uniform(-720.0, 720.0, 40), RNG.uniform(-80.0, 80.0, 40),
    10.0 ** RNG.uniform(-3.0, 9.0, 40))]


def xyz(v):
    return np.array([v.x, v.y, v.z])


def angle_diff_deg(a, b):
    """Difference of two angles in degrees, modulo 360, in [-180, 180)."""
    return (a - b + 180.0) % 360.0 - 180.0


@pytest.mark.parametrize("name", ["radec_to_vec3", "lonlat_to_vec3"])
def test_spherical_to_vector_matches_erfa_s2p(name):
    fn = getattr(tn, name)
    for lon, lat, dist in SPHERICAL:
        ours = xyz(fn(lon, lat, dist))
        theirs = erfa.s2p(math.radians(lon), math.radians(lat), dist)
        # The same products of correctly rounded cos and sin in another order,
        # and degrees-to-radians rounding of angles up to 720: a few 1e-16 of dist.
        assert np.max(np.abs(ours - theirs)) <= 4e-15 * dist


@pytest.mark.parametrize("name", ["vec3_to_radec", "vec3_to_lonlat"])
def test_vector_to_spherical_matches_erfa_p2s_and_anp(name):
    fn = getattr(tn, name)
    for lon, lat, dist in SPHERICAL:
        p = erfa.s2p(math.radians(lon), math.radians(lat), dist)
        theta, phi, r = erfa.p2s(p)
        ours_lon, ours_lat, ours_r = fn(tn.Vec3(*map(float, p)))
        assert 0.0 <= ours_lon < 360.0
        # Both take atan2(y, x); anp and the degree reduction differ by rounding.
        assert abs(angle_diff_deg(ours_lon, math.degrees(erfa.anp(theta)))) <= 1e-12
        # asin(z / r) against atan2(z, rho): 1e-15 of a radian, amplified by
        # 1 / cos(lat) <= 5.8 at 80 degrees.
        assert ours_lat == pytest.approx(math.degrees(phi), abs=1e-12)
        assert ours_r == pytest.approx(r, rel=1e-15)


def test_signed_longitude_is_erfa_p2s_theta():
    for lon, lat, dist in SPHERICAL:
        p = erfa.s2p(math.radians(lon), math.radians(lat), dist)
        theta, _, _ = erfa.p2s(p)
        signed, lat_deg, r = tn.vec3_to_lonlat_signed(tn.Vec3(*map(float, p)))
        assert -180.0 < signed <= 180.0
        assert abs(signed - math.degrees(theta)) <= 1e-12
        assert (lat_deg, r) == tn.vec3_to_radec(tn.Vec3(*map(float, p)))[1:]


@pytest.mark.parametrize("v, radec, signed", [
    ((0.0, 0.0, 0.0), (0.0, 0.0, 0.0), (0.0, 0.0, 0.0)),
    ((0.0, -1.0, 0.0), (270.0, 0.0, 1.0), (-90.0, 0.0, 1.0)),
    ((0.0, 0.0, 2.0), (0.0, 90.0, 2.0), (0.0, 90.0, 2.0)),
    ((0.0, 0.0, -3.0), (0.0, -90.0, 3.0), (0.0, -90.0, 3.0)),
    ((-1.0, 0.0, 0.0), (180.0, 0.0, 1.0), (180.0, 0.0, 1.0)),
    # atan2 gives -1e-22 rad; 360 - 5.7e-21 rounds to 360, which reduces to 0.
    ((1.0, -1e-22, 0.0), (0.0, 0.0, 1.0), (-1e-22 * 180.0 / math.pi, 0.0, 1.0)),
])
def test_vector_to_spherical_fixed_cases(v, radec, signed):
    assert tn.vec3_to_radec(tn.Vec3(*v)) == pytest.approx(radec, abs=1e-14)
    assert tn.vec3_to_lonlat(tn.Vec3(*v)) == tn.vec3_to_radec(tn.Vec3(*v))
    assert tn.vec3_to_lonlat_signed(tn.Vec3(*v)) == pytest.approx(signed, abs=1e-14, rel=1e-15)
    lon = tn.vec3_to_radec(tn.Vec3(*v))[0]
    assert 0.0 <= lon < 360.0


def test_nan_vector_gives_latitude_90():
    lon, lat, r = tn.vec3_to_radec(tn.Vec3(math.nan, 0.0, 0.0))
    assert math.isnan(lon) and lat == 90.0 and math.isnan(r)


def test_spherical_to_vector_quarter_turn_and_default_distance():
    v = tn.radec_to_vec3(90.0, 0.0)
    assert (v.x, v.y, v.z) == pytest.approx((6.123233995736766e-17, 1.0, 0.0), abs=1e-16)
    w = tn.lonlat_to_vec3(lon_deg=90.0, lat_deg=0.0)
    assert (w.x, w.y, w.z) == (v.x, v.y, v.z)
    u = tn.radec_to_vec3(ra_deg=30.0, dec_deg=-20.0, dist=5.0)
    assert u.norm() == pytest.approx(5.0, rel=1e-15)


GEODETIC = [(float(lon), float(lat), float(h)) for lon, lat, h in zip(
    RNG.uniform(-180.0, 360.0, 30), RNG.uniform(-90.0, 90.0, 30), RNG.uniform(-500.0, 9000.0, 30))]


def test_geodetic_matches_erfa_gd2gc_wgs84():
    for lon, lat, h_m in GEODETIC + [(0.0, 90.0, 0.0), (10.0, -90.0, 100.0), (0.0, 0.0, 0.0)]:
        ours = xyz(tn.geodetic_to_cartesian_wgs84(lon, lat, h_m))
        theirs = erfa.gd2gc(1, math.radians(lon), math.radians(lat), h_m) / 1000.0
        # Both evaluate the same closed form for WGS-84 in double precision: the
        # difference is a few ulps of 6378 km (1e-12 km); 1e-9 km is 1 micrometre.
        assert np.max(np.abs(ours - theirs)) <= 1e-9


def test_geodetic_fixed_points():
    v = tn.geodetic_to_cartesian_wgs84(0.0, 0.0)
    assert (v.x, v.y, v.z) == pytest.approx((6378.137, 0.0, 0.0), abs=1e-12)
    pole = tn.geodetic_to_cartesian_wgs84(lon_deg=0.0, lat_deg=90.0, elevation_m=0.0)
    assert pole.z == pytest.approx(6378.137 * math.sqrt(0.9933056200098587), rel=1e-15)
    up = tn.geodetic_to_cartesian_wgs84(0.0, 0.0, elevation_m=1000.0)
    assert up.x == pytest.approx(6379.137, rel=1e-15)


def erfa_ecliptic_to_equatorial(lon, lat, eps):
    # The equatorial frame is the ecliptic frame turned by -eps about x.
    r = erfa.rx(-math.radians(eps), erfa.ir())
    ra, dec = erfa.c2s(erfa.rxp(r, erfa.s2c(math.radians(lon), math.radians(lat))))
    return math.degrees(erfa.anp(ra)), math.degrees(dec)


ROTATIONS = [(float(lon), float(lat), float(eps)) for lon, lat, eps in zip(
    RNG.uniform(-360.0, 720.0, 40), RNG.uniform(-55.0, 55.0, 40), RNG.uniform(0.0, 30.0, 40))]


def test_ecliptic_to_equatorial_matches_erfa_rotation():
    for lon, lat, eps in ROTATIONS:
        ra, dec = tn.ecliptic_to_equatorial(lon, lat, eps)
        era, edec = erfa_ecliptic_to_equatorial(lon, lat, eps)
        # Latitudes stay below 55 + 30 degrees: asin and tan lose at most a
        # factor 1 / cos(85) = 11.5 over the 1e-16 rounding; 1e-11 degrees.
        assert 0.0 <= ra < 360.0
        assert abs(angle_diff_deg(ra, era)) <= 1e-11
        assert dec == pytest.approx(edec, abs=1e-11)


def test_equatorial_to_ecliptic_matches_erfa_rotation():
    for ra, dec, eps in ROTATIONS:
        lon, lat = tn.equatorial_to_ecliptic(ra_deg=ra, dec_deg=dec, obliquity_deg=eps)
        # Ecliptic from equatorial is the rotation by +eps about x.
        r = erfa.rx(math.radians(eps), erfa.ir())
        elon, elat = erfa.c2s(erfa.rxp(r, erfa.s2c(math.radians(ra), math.radians(dec))))
        assert 0.0 <= lon < 360.0
        assert abs(angle_diff_deg(lon, math.degrees(erfa.anp(elon)))) <= 1e-11
        assert lat == pytest.approx(math.degrees(elat), abs=1e-11)


@pytest.mark.parametrize("lon, lat, eps, ra, dec", [
    (0.0, 0.0, 23.4, 0.0, 0.0),
    (90.0, 0.0, 23.4, 90.0, 23.4),
    (180.0, 0.0, 23.4, 180.0, 0.0),
    (270.0, 0.0, 23.4, 270.0, -23.4),
    (123.0, 45.0, 0.0, 123.0, 45.0),
])
def test_ecliptic_equatorial_fixed_cases_and_inverse(lon, lat, eps, ra, dec):
    got = tn.ecliptic_to_equatorial(lon, lat, eps)
    assert abs(angle_diff_deg(got[0], ra)) <= 1e-12 and got[1] == pytest.approx(dec, abs=1e-12)
    back = tn.equatorial_to_ecliptic(*got, eps)
    assert abs(angle_diff_deg(back[0], lon)) <= 1e-12 and back[1] == pytest.approx(lat, abs=1e-12)


def test_ecliptic_to_equatorial_at_the_origin_is_exactly_zero():
    assert tn.ecliptic_to_equatorial(0.0, 0.0, 23.4) == (0.0, 0.0)


SEPARATIONS = [np.array(v) for v in RNG.normal(size=(60, 3)) * 10.0 ** RNG.integers(-5, 9, (60, 1))]


def test_angular_separation_matches_erfa_sepp():
    for a, b in zip(SEPARATIONS[::2], SEPARATIONS[1::2]):
        theirs = erfa.sepp(a, b)
        ours = tn.angular_separation(tn.Vec3(*map(float, a)), tn.Vec3(*map(float, b)))
        # acos of a cosine rounded to a few 1e-16: the angle error is that over
        # sin(theta) (ERFA's atan2 form has none); 1e-12 degrees plus that.
        tol = 1e-12 + math.degrees(1e-15 / max(math.sin(theirs), 1e-300))
        assert ours == pytest.approx(math.degrees(theirs), abs=tol)


def test_angular_separation_small_and_near_opposite_angles_within_acos_precision():
    for theta_deg in (1e-4, 0.01, 1.0, 179.0, 179.99):
        t = math.radians(theta_deg)
        a = tn.Vec3(1.0, 0.0, 0.0)
        b = tn.Vec3(math.cos(t), math.sin(t), 0.0)
        got = tn.angular_separation(a, b)
        theirs = math.degrees(erfa.sepp([1.0, 0.0, 0.0], [b.x, b.y, b.z]))
        # acos(q) with q within 2e-16 of cos(theta): error <= 2e-16 / sin(theta)
        # radians (sqrt(4e-16) at theta = 0).
        assert got == pytest.approx(theirs, abs=math.degrees(3e-16 / math.sin(t)) + 1e-13)


@pytest.mark.parametrize("a, b, expected", [
    ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), 90.0),
    ((1.0, 0.0, 0.0), (1.0, 0.0, 0.0), 0.0),
    ((1.0, 0.0, 0.0), (-2.0, 0.0, 0.0), 180.0),
    ((0.0, 0.0, 0.0), (1.0, 2.0, 3.0), 0.0),
    ((1.0, 2.0, 3.0), (0.0, 0.0, 0.0), 0.0),
    # A NaN cosine is clamped to 1.
    ((math.nan, 0.0, 0.0), (1.0, 0.0, 0.0), 0.0),
    # Squared lengths that underflow make the product of lengths 0.
    ((1e-170, 0.0, 0.0), (1e-170, 0.0, 0.0), 0.0),
])
def test_angular_separation_fixed_cases(a, b, expected):
    assert tn.angular_separation(tn.Vec3(*a), tn.Vec3(*b)) == expected


def test_angular_separation_clamps_cosines_above_one():
    # Parallel vectors whose computed cosine may round past 1 never give NaN.
    for k in range(1, 200):
        v = tn.Vec3(0.1 * k, 0.3 * k, 0.7)
        assert 0.0 <= tn.angular_separation(v, tn.Vec3(v.x, v.y, v.z)) < 1e-5


def test_angular_separation_takes_two_vec3_positionally():
    with pytest.raises(TypeError):
        tn.angular_separation(tn.Vec3(1.0, 0.0, 0.0), (0.0, 1.0, 0.0))


@pytest.mark.parametrize("lon, expected", [(-30.0, 330.0), (390.0, 30.0), (-390.0, 330.0),
                                           (359.5, 359.5)])
def test_longitudes_are_reduced_to_one_turn(lon, expected):
    # With zero obliquity the rotation is the identity, so the right ascension
    # is the reduced longitude.
    ra, dec = tn.ecliptic_to_equatorial(lon, 0.0, 0.0)
    assert ra == pytest.approx(expected, abs=1e-12) and dec == 0.0
    assert tn.equatorial_to_ecliptic(lon, 0.0, 0.0)[0] == pytest.approx(expected, abs=1e-12)
    assert tn.vec3_to_radec(tn.radec_to_vec3(lon, 10.0))[0] == pytest.approx(expected, abs=1e-12)


def test_argument_names_and_positional_only_separation():
    v = tn.Vec3(0.3, -0.4, 0.5)
    for name in ("vec3_to_radec", "vec3_to_lonlat", "vec3_to_lonlat_signed"):
        assert getattr(tn, name)(v=v) == getattr(tn, name)(v)
    assert tn.ecliptic_to_equatorial(lon_deg=10.0, lat_deg=5.0, obliquity_deg=23.4) == \
        tn.ecliptic_to_equatorial(10.0, 5.0, 23.4)
    g = tn.geodetic_to_cartesian_wgs84(lon_deg=10.0, lat_deg=45.0)
    assert (g.x, g.y, g.z) == tuple(getattr(tn.geodetic_to_cartesian_wgs84(10.0, 45.0, 0.0), c)
                                    for c in "xyz")
    with pytest.raises(TypeError):
        tn.radec_to_vec3(lon_deg=1.0, lat_deg=2.0)
    with pytest.raises(TypeError):
        tn.angular_separation(a=v, b=v)
