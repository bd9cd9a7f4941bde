"""House cusps against the Swiss Ephemeris (pyswisseph's houses_armc, a
test-only oracle), the systems' own rules, and the refusals."""

import math

import numpy as np
import pytest
import swisseph as swe

EPS = 23.4392911
LATITUDES = [-66.0, -60.0, -45.0, -30.0, -10.0, -1.0, 0.5, 10.0, 30.0, 45.0, 52.5, 60.0, 66.0]
ARMCS = [float(a) for a in np.arange(0.0, 360.0, 7.3)]
# Placidus iterates to 1e-12 rad per step, Swiss Ephemeris to its own
# convergence: 1e-5 degrees. The other quadrant systems are closed spherical
# formulas on both sides: 1e-9. Porphyry, Equal and Whole sign given the same
# ascendant and midheaven are sums of a few terms: 1e-12.
TOLERANCE = {"P": 1e-5, "K": 1e-9, "R": 1e-9, "C": 1e-9, "O": 1e-12, "E": 1e-12, "W": 1e-12}


def angle_diff(a, b):
    return abs((a - b + 180.0) % 360.0 - 180.0)


@pytest.mark.parametrize("system", "PKRCOEW")
def test_cusps_match_swisseph_outside_the_polar_circles(tn, system):
    worst = 0.0
    for lat in LATITUDES:
        for armc in ARMCS:
            cusps, ascmc = swe.houses_armc(armc, lat, EPS, system.encode())
            ours = tn.calculate_houses_cusps(armc, EPS, lat, ascmc[0], ascmc[1], system)
            assert len(ours) == 12 and all(isinstance(c, float) for c in ours)
            worst = max(worst, max(angle_diff(a, b) for a, b in zip(ours, cusps)))
            if system in "PKRC":
                # Opposite houses, and the angles of the chart.
                for k in range(6):
                    assert angle_diff(ours[k + 6], ours[k] + 180.0) < 1e-12, (lat, armc, k)
                assert ours[0] == tn.asc_from_armc(armc, EPS, lat)
                assert ours[9] == tn.mc_from_armc(armc, EPS)
                if system != "P":
                    assert all(0.0 <= c < 360.0 for c in ours)
    assert worst < TOLERANCE[system]


@pytest.mark.parametrize("system", "RC")
@pytest.mark.parametrize("lat", [70.0, 80.0, -75.0])
def test_regiomontanus_and_campanus_inside_the_polar_circles(tn, system, lat):
    # The midheaven is flipped where it culminates below the horizon, as in
    # Swiss Ephemeris; the ascendant stays the intersection nearer ARMC + 90
    # (Swiss Ephemeris flips it with the midheaven), so cusps 1 and 7 are
    # compared with asc_from_armc and the other ten with Swiss Ephemeris.
    flipped = 0
    for armc in ARMCS:
        cusps, _ = swe.houses_armc(armc, lat, EPS, system.encode())
        ours = tn.calculate_houses_cusps(armc, EPS, lat, 0.0, 0.0, system)
        for k in set(range(12)) - {0, 6}:
            assert angle_diff(ours[k], cusps[k]) < 1e-9, (armc, k)
        assert ours[0] == tn.asc_from_armc(armc, EPS, lat)
        mc = tn.mc_from_armc(armc, EPS)
        flipped += angle_diff(ours[9], mc) > 90.0
        koch = tn.calculate_houses_cusps(armc, EPS, lat, 0.0, 0.0, "K")
        assert koch[9] == mc  # Koch never flips it
    assert flipped > 0


def test_placidus_refuses_circumpolar_points(tn):
    for lat in (67.0, 70.0, -80.0):
        with pytest.raises(ValueError) as e:
            tn.calculate_houses_cusps(0.0, 23.44, lat, 0.0, 0.0, "P")
        assert str(e.value) == "placidus semi-arc event out of domain"
        for system in "KRC":
            assert len(tn.calculate_houses_cusps(0.0, 23.44, lat, 0.0, 0.0, system)) == 12


def test_placidus_on_the_equator(tn):
    # Every semi-arc is 90 degrees there.
    expected = [90.0, 117.910, 147.819, 180.0, 212.181, 242.090, 270.0, 297.910, 327.819, 0.0,
                32.181, 62.090]
    ours = tn.calculate_houses_cusps(0.0, 23.44, 0.0, 0.0, 0.0, "P")
    assert ours == pytest.approx(expected, abs=1e-3)


def test_divisions_of_the_callers_angles(tn):
    # Porphyry keeps the given asc and mc as cusps 1 and 10, unreduced.
    porphyry = tn.calculate_houses_cusps(0.0, 0.0, 0.0, 370.0, -10.0, "O")
    assert porphyry[0] == 370.0 and porphyry[9] == -10.0
    assert all(0.0 <= c < 360.0 for k, c in enumerate(porphyry) if k not in (0, 9))
    assert porphyry[3] == 170.0 and porphyry[6] == 190.0
    assert tn.calculate_houses_cusps(0.0, 0.0, 0.0, 350.0, 0.0, "E") == \
        [float((350 + 30 * k) % 360) for k in range(12)]
    assert tn.calculate_houses_cusps(0.0, 0.0, 0.0, 359.9, 0.0, "W") == \
        [float((330 + 30 * k) % 360) for k in range(12)]
    # The bare floor reduction of Equal gives 360 for a tiny negative asc.
    assert tn.calculate_houses_cusps(0.0, 0.0, 0.0, -1e-20, 0.0, "E")[0] == 360.0


def test_each_system_reads_only_its_own_arguments(tn):
    for system in "OEW":
        base = tn.calculate_houses_cusps(10.0, 23.44, 45.0, 123.4, 33.3, system)
        assert tn.calculate_houses_cusps(200.0, 10.0, -60.0, 123.4, 33.3, system) == base
    for system in "PKRC":
        base = tn.calculate_houses_cusps(10.0, 23.44, 45.0, 123.4, 33.3, system)
        assert tn.calculate_houses_cusps(10.0, 23.44, 45.0, 1.0, 2.0, system) == base


def test_first_character_selects_the_system(tn):
    assert tn.calculate_houses_cusps(30.0, EPS, 45.0, 0.0, 0.0, "Placidus") == \
        tn.calculate_houses_cusps(30.0, EPS, 45.0, 0.0, 0.0, "P")
    assert tn.calculate_houses_cusps(armc=30.0, obliquity=EPS, lat=45.0, asc=0.0, mc=0.0,
                                     system="Koch") == \
        tn.calculate_houses_cusps(30.0, EPS, 45.0, 0.0, 0.0, "K")


@pytest.mark.parametrize("system, message", [
    ("", "House system code cannot be empty"),
    ("p", "Unsupported native house system: p"),
    ("X", "Unsupported native house system: X"),
    (" P", "Unsupported native house system:  "),
    # A letter beyond ASCII is named whole, and the message stays readable.
    ("\u00e9gal", "Unsupported native house system: \u00e9"),
    ("\u2609", "Unsupported native house system: \u2609"),
    ("\U0001f70d", "Unsupported native house system: \U0001f70d"),
    # bytes convert as their raw bytes; a byte that begins no UTF-8
    # character, and NUL, is written as an escape (lower-case hex, as
    # Python's backslashreplace writes it).
    (b"\xffP", "Unsupported native house system: \\xff"),
    (b"\xc3", "Unsupported native house system: \\xc3"),
    ("\0P", "Unsupported native house system: \\x00"),
])
def test_refused_system_codes(tn, system, message):
    with pytest.raises(ValueError) as e:
        tn.calculate_houses_cusps(0.0, 23.44, 45.0, 0.0, 0.0, system)
    assert str(e.value) == message


def test_non_finite_arguments_propagate(tn):
    cusps = tn.calculate_houses_cusps(math.nan, 23.44, 45.0, 0.0, 0.0, "R")
    assert all(math.isnan(c) for c in cusps)
    assert all(math.isnan(c) for c in tn.calculate_houses_cusps(0.0, 0.0, 0.0, math.nan, 0.0, "E"))


def test_house_circle_on_the_ecliptic_is_refused(tn):
    # Regiomontanus cusp 2 lies on the circle of pole height p60 = atan(sin 60
    # tan lat) through the equator point ARMC + 120. With ARMC + 120 = 0 the
    # circle's pole and the ecliptic's are parallel when cos p60 cos eps and
    # sin p60 sin eps round to the same double: found by stepping eps one ulp
    # at a time around 90 - p60 (Python's math calls the same C library).
    lat = 70.0
    d2r, r2d = 0.017453292519943295, 57.29577951308232
    p = math.atan(math.sin(60.0 * d2r) * math.tan(lat * d2r)) * r2d * d2r
    eps = 90.0 - p / d2r
    for _ in range(3000):
        eps = math.nextafter(eps, -math.inf)
    for _ in range(6000):
        if math.cos(p) * math.cos(eps * d2r) == math.sin(p) * math.sin(eps * d2r):
            break
        eps = math.nextafter(eps, math.inf)
    else:
        pytest.skip("no obliquity within 3000 ulp makes the cross product vanish exactly")
    with pytest.raises(RuntimeError) as e:
        tn.calculate_houses_cusps(-120.0, eps, lat, 0.0, 0.0, "R")
    assert str(e.value) == "Vec3::unit: cannot normalise a zero vector"
