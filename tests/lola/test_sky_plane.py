"""project_to_sky_plane: position angles against ERFA's pas, perspective
radii against ERFA's sepp and, where the products overflow, against mpmath at
50 digits; the basis, distance and point checks."""

import math

import erfa
import mpmath
import numpy as np
import pytest

import _tavri_native as tn
from .lola_geometry import (AXIS_BASIS, MOON_RADIUS_KM, cloud_of, lunar_cloud, project,
                           random_basis, vec3s)

RNG = np.random.default_rng(5102)
INF = math.inf
NAN = math.nan


def arrays(projection):
    return tuple(np.array(v) for v in (projection.east_km, projection.north_km,
                                       projection.radius_km, projection.pa_deg))


@pytest.mark.parametrize("distance", [3000.0, 384400.0, 1.5e8, INF])
def test_projection_matches_erfa_pas_and_sepp(distance):
    basis = random_basis(RNG)
    points = lunar_cloud(RNG, 3000)
    east, north, radius, pa = arrays(cloud_of(points).project_to_sky_plane(*vec3s(basis), distance))
    ref_east, ref_north, depth = project(points, basis)
    # Three products summed left to right, as the definition says: bit for bit.
    assert np.array_equal(east, ref_east) and np.array_equal(north, ref_north)
    assert np.all((pa >= 0.0) & (pa <= 360.0))

    # The observer's view in the frame of the basis: the centre lies along
    # (-1, 0, 0), the point along (depth - D, east, north); an observer at
    # infinity is placed at 1e7 km, since the angle does not depend on D.
    vantage = distance if math.isfinite(distance) else 1e7
    to_point = np.column_stack([depth - vantage, east, north])
    if math.isinf(distance):
        # Orthographic: the plain distance from the line of sight, whatever the depth.
        assert np.max(np.abs(radius / np.hypot(east, north) - 1.0)) <= 2.3e-16
    else:
        # R = D sin(theta), theta the angle at the observer between the
        # directions to the centre and to the point (atan2-based in ERFA).
        theta = erfa.sepp(np.array([-distance, 0.0, 0.0]), to_point)
        assert np.max(np.abs(radius / (distance * np.sin(theta)) - 1.0)) <= 1e-15

    # pas on the observer's sphere whose pole is sky_north and whose longitude
    # 90 is sky_east, the centre at (0, 0).
    along = vantage - depth
    lon = np.arctan2(east, along)
    lat = np.arctan2(north, np.hypot(east, along))
    ref_pa = np.degrees(erfa.pas(0.0, 0.0, lon, lat)) % 360.0
    diff = (pa - ref_pa + 180.0) % 360.0 - 180.0
    # Two atan2 and the sines and cosines of pas, each about 1e-16 relative:
    # within a few units in the last place of 360 (5.7e-14 degrees).
    assert np.max(np.abs(diff)) <= 2e-13


@pytest.mark.parametrize("distance", [3000.0, 384400.0, INF])
def test_projection_bits_match_a_numpy_pipeline(distance):
    # np.hypot is the C library's hypot and math.atan2 its atan2, so a numpy
    # pipeline that forms each value as the definition does gives the same
    # bits: the radius D m / hypot(D - h, m) (m for an infinite distance), the
    # position angle atan2 in degrees plus 360 when negative.
    basis = random_basis(RNG)
    points = np.concatenate([lunar_cloud(RNG, 2000), [
        (0.0, 0.0, 0.0), (0.0, 0.0, 5.0),       # on the line of sight
        (-0.0, -1.0, -5.0), (-1e-300, 1.0, 0.0),  # -0.0 east; a hair west of north
    ]])
    for b in (basis, AXIS_BASIS):
        got = arrays(cloud_of(points).project_to_sky_plane(*vec3s(b), distance))
        east, north, depth = project(points, b)
        m = np.hypot(east, north)
        radius = m if math.isinf(distance) else distance * m / np.hypot(distance - depth, m)
        pa = np.array([math.atan2(e, n) * 57.29577951308232 for e, n in zip(east, north)])
        pa = np.where(pa < 0.0, pa + 360.0, pa)
        for ours, ref in zip(got, (east, north, radius, pa)):
            assert ours.tobytes() == ref.tobytes()


def test_orthographic_radius_ignores_depth():
    points = [(3.0, 4.0, z) for z in (-1e6, -1.0, 0.0, 1.0, 1e6)]
    proj = cloud_of(points).project_to_sky_plane(*vec3s(AXIS_BASIS))
    assert proj.radius_km == [5.0] * 5


@pytest.mark.parametrize("distance", [1.01 * MOON_RADIUS_KM, 3.0 * MOON_RADIUS_KM, 384400.0, 1e9])
def test_limb_of_a_sphere_has_its_radius(distance):
    # The tangent points of a sphere of radius r seen from D > r lie at depth
    # r^2 / D and sqrt(r^2 - depth^2) off the line of sight: each is seen at
    # sin(theta) = r / D, so its perspective-equivalent radius is r.
    r = MOON_RADIUS_KM
    basis = random_basis(RNG)
    o, e, n = (np.asarray(v) for v in basis)
    depth = r * r / distance
    ring = math.sqrt(r * r - depth * depth)
    angles = np.linspace(0.0, 2.0 * math.pi, 97)
    points = depth * o + ring * (np.outer(np.sin(angles), e) + np.outer(np.cos(angles), n))
    radius = np.array(cloud_of(points).project_to_sky_plane(*vec3s(basis), distance).radius_km)
    # The points' coordinates and their dot products carry a few roundings of
    # 1.1e-16 each (1.4e-15 at worst over 200 random bases).
    assert np.max(np.abs(radius / r - 1.0)) <= 3e-15


def test_worked_example_and_line_of_sight():
    proj = cloud_of([(1.0, 0.0, 0.0), (0.0, 0.0, 5.0)]).project_to_sky_plane(*vec3s(AXIS_BASIS), 10.0)
    assert (proj.east_km, proj.north_km, proj.pa_deg) == ([1.0, 0.0], [0.0, 0.0], [90.0, 0.0])
    assert proj.radius_km == [0.9950371902099892, 0.0]
    # East -1e-300 and north 1 make a negative angle so small that adding 360 gives 360.
    assert cloud_of([(-1e-300, 1.0, 0.0)]).project_to_sky_plane(*vec3s(AXIS_BASIS)).pa_deg == [360.0]


def reference_radius(m, h, d):
    with mpmath.workdps(50):
        m, h, d = mpmath.mpf(m), mpmath.mpf(h), mpmath.mpf(d)
        return float(d * m / mpmath.sqrt((d - h) ** 2 + m ** 2))


# A handful of roundings in either form: within 4 units in the last place,
# unless the scaled m / s of the overflow-safe form is subnormal and keeps
# fewer bits.
@pytest.mark.parametrize("m, h, d, rel", [
    (1e300, 0.0, 1e300, 8.9e-16),           # D m overflows
    (1e200, 0.5e200, 1e200, 8.9e-16),       # D m overflows
    (1.0, -1e308, 1e308, 8.9e-16),          # D - h overflows
    (1.7e308, -1.5e308, 1.5e308, 8.9e-16),  # D - h and D m overflow
    (1e308, -1e308, 5e307, 8.9e-16),        # hypot(D - h, m) overflows
    (1e300, 9.999e299, 1e300, 8.9e-16),
    # m / s = 1e-311 carries about 40 significant bits.
    (1e-3, -1e308, 1e308, 1e-12),
    # Ordinary values take the direct form.
    (1737.4, 1.0, 384400.0, 8.9e-16),
    (1737.4, -1700.0, 2000.0, 8.9e-16),
])
def test_perspective_radius_against_mpmath(m, h, d, rel):
    ours = cloud_of([(m, 0.0, h)]).project_to_sky_plane(*vec3s(AXIS_BASIS), d).radius_km[0]
    assert ours == pytest.approx(reference_radius(m, h, d), rel=rel, abs=0.0)


def test_overflow_safe_worked_example():
    proj = cloud_of([(1e300, 0.0, 0.0)]).project_to_sky_plane(*vec3s(AXIS_BASIS), 1e300)
    assert proj.radius_km == [7.071067811865474e299]


S = 1.0 / math.sqrt(2.0)
ONE_PLUS = 1.0 + 1e-9


@pytest.mark.parametrize("basis, distance, points, text", [
    # The basis first, finiteness before length before orthonormality.
    (((0, 0, NAN), (1, 0, 0), (0, 1, 0)), 0.0, [], ": sky-basis vectors must be finite"),
    (((0, 0, 1), (1, 0, 0), (0, INF, 0)), 10.0, [], ": sky-basis vectors must be finite"),
    (((0, 0, 0), (1, 0, 0), (0, 1, NAN)), 10.0, [], ": sky-basis vectors must be finite"),
    (((0, 0, 0), (1, 0, 0), (0, 1, 0)), NAN, [], ": sky-basis vectors must be nonzero"),
    (((0, 0, 1), (1, 0, 0), (0, 1e-200, 0)), 10.0, [], ": sky-basis vectors must be nonzero"),
    (((0, 0, ONE_PLUS), (1, 0, 0), (0, 1, 0)), 10.0, [], ": sky-basis vectors must be orthonormal"),
    (((0, 0, 1), (S, S, 0), (0, 1, 0)), 10.0, [], ": sky-basis vectors must be orthonormal"),
    (((0, 0, 1), (1, 0, 0), (1e-11, 1, 0)), 10.0, [], ": sky-basis vectors must be orthonormal"),
    (((0, 0, 1), (1e200, 0, 0), (0, 1, 0)), 10.0, [], ": sky-basis vectors must be orthonormal"),
    # Then the distance, even for an empty cloud.
    (AXIS_BASIS, 0.0, [], ": observer distance must be positive or infinity"),
    (AXIS_BASIS, -1.0, [], ": observer distance must be positive or infinity"),
    (AXIS_BASIS, NAN, [], ": observer distance must be positive or infinity"),
    (AXIS_BASIS, -INF, [], ": observer distance must be positive or infinity"),
    # Then every point in order.
    (AXIS_BASIS, INF, [(1, 0, 0), (NAN, 0, 0)], ": projected point coordinates must be finite"),
    (AXIS_BASIS, 10.0, [(0, 0, INF)], ": projected point coordinates must be finite"),
    (AXIS_BASIS, INF, [(0, 0, NAN)], ": projected point coordinates must be finite"),
    # Finite coordinates whose east overflows.
    (((0, 0, 1), (S, S, 0), (-S, S, 0)), INF, [(1.7e308, 1.7e308, 0)],
     ": projected point coordinates must be finite"),
    (AXIS_BASIS, 10.0, [(0, 0, 9.999), (0, 0, 10)], ": point reaches or passes the observer"),
    (AXIS_BASIS, 10.0, [(0, 0, 11)], ": point reaches or passes the observer"),
    (AXIS_BASIS, 10.0, [(0, 0, NAN), (0, 0, 11)], ": projected point coordinates must be finite"),
])
def test_checks_and_their_order(basis, distance, points, text):
    cloud = cloud_of(points) if points else tn.LolaPointCloud()
    with pytest.raises(ValueError) as err:
        cloud.project_to_sky_plane(*vec3s(basis), distance)
    assert str(err.value) == "project_to_sky_plane" + text


def test_passing_inputs_at_the_edges_of_the_checks():
    # Within 1e-12 of unit length and of orthogonality; a left-handed triple.
    nearly = ((0, 0, 1 + 9e-13), (1, 0, 0), (9e-13, 1, 0))
    left = ((0, 0, -1), (1, 0, 0), (0, 1, 0))
    cloud = cloud_of([(0.0, 0.0, 9.999), (1.0, 2.0, -3.0)])
    for basis in (nearly, left, AXIS_BASIS):
        assert len(cloud.project_to_sky_plane(*vec3s(basis), 10.0).radius_km) == 2
    empty = tn.LolaPointCloud().project_to_sky_plane(*vec3s(AXIS_BASIS), 1e-300)
    assert (empty.east_km, empty.north_km, empty.radius_km, empty.pa_deg) == ([], [], [], [])


def test_binding_names_defaults_and_result_class():
    o, e, n = vec3s(AXIS_BASIS)
    cloud = cloud_of([(3.0, 4.0, 100.0)])
    proj = cloud.project_to_sky_plane(observer_dir=o, sky_east=e, sky_north=n)
    assert proj.radius_km == [5.0]
    assert cloud.project_to_sky_plane(o, e, n, observer_distance_km=INF).radius_km == [5.0]
    values = proj.pa_deg
    values.append(1.0)
    assert len(proj.pa_deg) == 1
    proj.east_km = [1.0, 2.0]
    assert proj.east_km == [1.0, 2.0]
    with pytest.raises(TypeError):
        tn.SkyPlaneProjection()
