"""Shadow rows, generator lines and their meeting with the WGS-84 ellipsoid,
seen through the penumbral functions: row validation (texts and order),
closed-form intersections, CSPICE's surfpt and npedln for the lines, and
ERFA's gc2gd for the geodetic coordinates of the Earth points."""

import math

import erfa
import numpy as np
import pytest
import spiceypy as sp

import _tavri_native as tn
from devkit.penumbra_oracle import A_KM, B_KM, TWO_PI, basis_row, earth_points, generators

NAN, INF = math.nan, math.inf
U, V = [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]
# A cylinder along +x through the Earth's centre: every generator is parallel
# to the axis at 6000 km from it, so each one pierces the ellipsoid.
CYLINDER = basis_row([0.0, 0.0, 0.0], [1.0, 0.0, 0.0], -1e5, 6000.0, 0.0, U, V)
ROW = CYLINDER[:6] + CYLINDER[7:9]


def with_values(row, **changes):
    row = list(row)
    for index, value in changes.items():
        row[int(index[1:])] = value
    return row


BASIS_FAILURES = [
    # (changes by Python index, message); the first failed check decides.
    ({"i0": NAN}, "penumbral shadow plane point must be finite"),
    ({"i2": INF, "i3": NAN}, "penumbral shadow plane point must be finite"),
    ({"i4": -INF}, "penumbral shadow axis must be finite"),
    ({"i3": 1.0 + 2e-12}, "penumbral shadow axis must be unit length"),
    ({"i3": 1e200}, "penumbral shadow axis must be unit length"),
    ({"i7": INF}, "penumbral shadow cone terms must be finite"),
    ({"i8": NAN}, "penumbral shadow cone terms must be finite"),
    # The axis projection sits at index 6 but is checked after the radius (7).
    ({"i6": NAN, "i7": NAN}, "penumbral shadow cone terms must be finite"),
    ({"i6": INF}, "penumbral shadow axis projection must be finite"),
    ({"i9": NAN}, "penumbral shadow basis must be finite"),
    ({"i10": 1.0 + 1e-11}, "penumbral shadow basis must be unit length"),
    ({"i9": math.sqrt(0.5), "i10": math.sqrt(0.5)}, "penumbral shadow basis must be axis-orthogonal"),
    # v's checks wait until u passed all three of its own.
    ({"i10": 2.0, "i12": NAN}, "penumbral shadow basis must be unit length"),
    ({"i12": NAN}, "penumbral shadow basis must be finite"),
    ({"i14": 0.5}, "penumbral shadow basis must be unit length"),
    ({"i12": 1.0, "i14": 0.0}, "penumbral shadow basis must be axis-orthogonal"),
    ({"i13": math.sqrt(0.5), "i14": math.sqrt(0.5)}, "penumbral shadow basis must be orthogonal"),
]


@pytest.mark.parametrize("changes, message", BASIS_FAILURES)
def test_basis_row_failures_in_check_order(changes, message):
    bad = with_values(CYLINDER, **changes)
    for call in (lambda: tn.penumbral_lawful_azimuth_interval(bad),
                 lambda: tn.penumbral_envelope_candidates(bad, ROW, ROW)):
        with pytest.raises(ValueError) as excinfo:
            call()
        assert type(excinfo.value) is ValueError
        assert str(excinfo.value) == message


def unit_axis_row(squared_length):
    return with_values(CYLINDER, i3=math.sqrt(squared_length))


def test_axis_unit_length_tolerance_is_1e_12_on_the_squared_length():
    assert math.sqrt(1 + 5e-13) ** 2 - 1 < 1e-12 < math.sqrt(1 + 4e-12) ** 2 - 1
    arc = tn.penumbral_lawful_azimuth_interval(unit_axis_row(1 + 5e-13))
    assert arc[2] == 1.0
    with pytest.raises(ValueError, match="^penumbral shadow axis must be unit length$"):
        tn.penumbral_lawful_azimuth_interval(unit_axis_row(1 + 4e-12))


def test_negative_radius_and_slope_pass_validation():
    # A negative radius mirrors the generators through the axis: the same
    # cylinder, half a turn round.
    flipped = with_values(CYLINDER, i7=-6000.0, i8=-0.0)
    assert tn.penumbral_lawful_azimuth_interval(flipped)[2] == 1.0
    scanner = tn.PenumbralClearanceScanner(
        [0.0, 1.0, 2.0], [[0, 0, 0, 1, 0, 0, -5.0, -0.1]] * 3)
    assert scanner.scan([0.0, 0.0, 0.0], 1.0, [0, 0, 0, 1, 0, 0, -5.0, -0.1]).sampled_maximum == -5.0


def test_wrong_lengths_do_not_match():
    for call in (lambda: tn.penumbral_lawful_azimuth_interval(CYLINDER[:14]),
                 lambda: tn.penumbral_envelope_candidates(CYLINDER, ROW[:7], ROW),
                 lambda: tn.penumbral_envelope_candidates(CYLINDER, ROW, ROW + [0.0])):
        with pytest.raises(TypeError):
            call()


# A thin cylinder of radius 1 m along -x from x = 10000 km; the before and
# after rows are moved by -0.5 and +0.5 km along v, so the envelope roots lie
# where the generator's offset w is perpendicular to v: azimuths 0 and pi,
# the generators (x, 0, +-0.001) and (x, 0, -0.001).
THIN_R = 1e-3


def thin_cylinder(axis_projection_km):
    basis = basis_row([10000.0, 0.0, 0.0], [-1.0, 0.0, 0.0], axis_projection_km, THIN_R, 0.0,
                      [0.0, 0.0, 1.0], [0.0, 1.0, 0.0])
    row = basis[:6] + basis[7:9]
    before, after = list(row), list(row)
    before[1] -= 0.5
    after[1] += 0.5
    return basis, before, after


def test_line_through_the_centre_meets_the_ellipsoid_at_its_semi_major_axis():
    # The generators are the x-axis line shifted by 1 m; along x they meet the
    # ellipsoid at x = a sqrt(1 - r^2 / b^2) = 6378.137 - 8e-11 km, that is at
    # line parameters 10000 -+ 6378.137. An axis projection of 5000 km lies
    # between the two, so the far intersection is taken.
    x_surface = A_KM * math.sqrt(1.0 - THIN_R ** 2 / B_KM ** 2)
    for projection, expected_x in ((0.0, x_surface), (5000.0, -x_surface)):
        candidates = tn.penumbral_envelope_candidates(*thin_cylinder(projection))
        # 2e-9 rad: the objective's slope is 2 r = 0.002 km/rad, so the root
        # tolerance of 1e-12 km admits 5e-10 rad.
        found = sorted((c.azimuth_rad + 1.0) % TWO_PI - 1.0 for c in candidates)
        assert found == pytest.approx([0.0, math.pi], abs=2e-9)
        for c in candidates:
            # 1e-9 km: the roots sit within 1e-12 rad of 0 and pi, which moves
            # the point by far less than a picometre.
            assert c.xyz_itrf_km[0] == pytest.approx(expected_x, abs=1e-9)
            assert abs(c.xyz_itrf_km[2]) == pytest.approx(THIN_R, abs=1e-9)
            assert abs(c.xyz_itrf_km[1]) < 1e-9
            assert 0.0 <= c.azimuth_rad < TWO_PI
            assert -180.0 <= c.longitude_deg < 180.0


@pytest.mark.parametrize("projection, message", [
    # Both intersections (line parameters 3621.863 and 16378.137) lie before
    # the Moon: the arc's generators have no Earth point.
    (17000.0, "penumbral envelope root escaped its cone arc"),
    # The near intersection lies within one Moon radius beyond the Moon.
    (3621.863 - 1737.35, "penumbral generator has no physical Earth intersection beyond the Moon"),
])
def test_earth_point_failures_are_arithmetic_errors(projection, message):
    with pytest.raises(ArithmeticError) as excinfo:
        tn.penumbral_envelope_candidates(*thin_cylinder(projection))
    assert type(excinfo.value) is ArithmeticError
    assert str(excinfo.value) == message


def test_earth_point_just_over_one_moon_radius_beyond_the_moon_is_kept():
    assert len(tn.penumbral_envelope_candidates(*thin_cylinder(3621.863 - 1737.45))) == 2


def test_moon_shadow_earth_points_against_surfpt_and_gc2gd(moon_cases):
    # Every candidate of the Moon-shadow cases: CSPICE's surfpt along the
    # candidate's own generator from the Moon's axial position finds the same
    # first intersection, and ERFA places it on the ellipsoid with the same
    # geodetic latitude and longitude.
    seen = 0
    for basis, before, after in moon_cases:
        for c in tn.penumbral_envelope_candidates(basis, before, after):
            p, d = generators(basis, c.azimuth_rad)
            moon_point = p[0] + basis[6] * d[0]
            spice = np.array(sp.surfpt(moon_point, d[0], A_KM, A_KM, B_KM))
            # 1e-8 km: surfpt rescales and renormalises the ray; both results
            # carry rounding of order 1e-16 of the 4e5 km ray length.
            assert np.max(np.abs(np.array(c.xyz_itrf_km) - spice)) < 1e-8
            assert np.max(np.abs(earth_points(basis, c.azimuth_rad)[0] - spice)) < 1e-8
            lon, lat, height = erfa.gc2gd(1, np.array(c.xyz_itrf_km) * 1000.0)
            # 1e-9 degree (0.1 mm on the ground) and 1 mm in height: ERFA's
            # iteration is exact to well below both.
            assert abs(height) < 1e-3
            assert c.latitude_deg == pytest.approx(math.degrees(lat), abs=1e-9)
            dlon = (c.longitude_deg - math.degrees(lon) + 180.0) % 360.0 - 180.0
            assert abs(dlon) < 1e-9
            assert -180.0 <= c.longitude_deg < 180.0
            seen += 1
    assert seen >= 6


def test_generators_inside_the_lawful_arc_meet_the_ellipsoid_by_npedln(moon_cases):
    # CSPICE's npedln gives a line's distance from the ellipsoid: zero for the
    # generators strictly inside the arc, positive outside it. 1e-6 rad from
    # the limbs keeps the test clear of grazing lines.
    for basis, _, _ in moon_cases:
        start, end, full = tn.penumbral_lawful_azimuth_interval(basis)
        inside = np.linspace(start + 1e-6, end - 1e-6, 37)
        outside = [] if full else np.linspace(end + 1e-6, start + TWO_PI - 1e-6, 37)
        for az, expect_hit in [(a, True) for a in inside] + [(a, False) for a in outside]:
            p, d = generators(basis, az)
            _, dist = sp.npedln(A_KM, A_KM, B_KM, p[0], d[0])
            assert (dist == 0.0) == expect_hit, (az, dist)
