"""LolaPointCloud: construction, accessors, the four filters against numpy
masks, and spherical coordinates against ERFA's p2s."""

import ctypes
import math

import erfa
import numpy as np
import pytest

import _tavri_native as tn
from .lola_geometry import AXIS_BASIS, cloud_of, lunar_cloud, project, random_basis, vec3s

RNG = np.random.default_rng(5101)
NAN = math.nan
INF = math.inf


def coords(cloud):
    return np.column_stack([cloud.get_x(), cloud.get_y(), cloud.get_z()]).reshape(-1, 3)


def test_empty_cloud():
    o, e, n = vec3s(AXIS_BASIS)
    for cloud in (tn.LolaPointCloud(), tn.LolaPointCloud([], [], [])):
        assert cloud.size() == 0
        assert (cloud.x_data(), cloud.y_data(), cloud.z_data()) == (0, 0, 0)
        for filtered in (cloud.filter_by_visibility(o), cloud.filter_by_position_angle(e, n, 0, 180),
                         cloud.filter_by_radius(e, n, 0), cloud.filter_combined(o, e, n, 0, 180, 0)):
            assert filtered.size() == 0
        s = cloud.to_spherical()
        assert (s.lon_deg, s.lat_deg, s.radius_km) == ([], [], [])


@pytest.mark.parametrize("x, y, z", [([1, 2], [1, 2], [1]), ([1, 2], [1], [1, 2]),
                                     ([1], [1, 2], [1, 2]), ([], [], [0.0])])
def test_coordinate_lists_of_unequal_length_are_refused(x, y, z):
    with pytest.raises(ValueError) as err:
        tn.LolaPointCloud(x, y, z)
    assert str(err.value) == "LolaPointCloud: coordinate vectors must have the same size"


def test_accessors_copy_and_data_addresses_view_the_storage():
    p = lunar_cloud(RNG, 7)
    cloud = cloud_of(p)
    assert cloud.size() == 7
    x = cloud.get_x()
    x[0] = 99.0
    assert cloud.get_x()[0] == p[0, 0]
    for data, column in ((cloud.x_data, 0), (cloud.y_data, 1), (cloud.z_data, 2)):
        address = data()
        assert address != 0 and data() == address
        # The address reads the coordinates in place, without a copy.
        view = (ctypes.c_double * 7).from_address(address)
        assert list(view) == p[:, column].tolist()


def test_bindings_take_positional_arguments_only():
    o, e, n = vec3s(AXIS_BASIS)
    cloud = cloud_of([[1.0, 0.0, 1.0]])
    with pytest.raises(TypeError):
        tn.LolaPointCloud(x=[1.0], y=[1.0], z=[1.0])
    with pytest.raises(TypeError):
        cloud.filter_by_visibility(observer_dir=o)
    with pytest.raises(TypeError):
        cloud.filter_by_radius(e, n, min_radius_km=0.0)
    with pytest.raises(TypeError):
        cloud.filter_by_visibility(None)
    with pytest.raises(TypeError):
        cloud.filter_by_visibility((0.0, 0.0, 1.0))
    with pytest.raises(TypeError):
        tn.LolaPointCloud([1.0], ["a"], [1.0])
    pt = tn.Point2D(1.5, -2.0)
    pt.x = 3.0
    assert (pt.x, pt.y) == (3.0, -2.0)
    with pytest.raises(TypeError):
        tn.Point2D(x=1.0, y=2.0)


def numpy_quantities(points, basis):
    east, north, depth = project(points, basis)
    pa = np.degrees(np.arctan2(east, north))
    pa = np.where(pa < 0, pa + 360.0, pa)
    return east, north, depth, np.sqrt(east * east + north * north), pa


def pa_distance(pa, target):
    d = np.abs(pa - target)
    return np.where(d > 180.0, 360.0 - d, d)


@pytest.mark.parametrize("target, half_width, min_radius",
                         [(0.0, 30.0, 1000.0), (359.0, 12.5, 1735.0), (200.0, 90.0, 1730.0),
                          (-45.0, 60.0, 1500.0), (370.0, 5.0, 1200.0)])
def test_filters_match_numpy_masks(target, half_width, min_radius):
    basis = random_basis(RNG)
    points = lunar_cloud(RNG, 4000)
    _, _, depth, r, pa = numpy_quantities(points, basis)
    d = pa_distance(pa, target)
    # numpy's arctan2 may differ from the C library's in the last bit: points
    # whose angle distance is within 1e-9 of the half width are left out.
    keep = np.abs(d - half_width) > 1e-9
    points, depth, r, d = points[keep], depth[keep], r[keep], d[keep]
    cloud = cloud_of(points)
    o, e, n = vec3s(basis)
    cases = [
        (cloud.filter_by_visibility(o), depth > 0),
        (cloud.filter_by_position_angle(e, n, target, half_width), d <= half_width),
        (cloud.filter_by_radius(e, n, min_radius), r >= min_radius),
        (cloud.filter_combined(o, e, n, target, half_width, min_radius),
         (depth > 0) & (r >= min_radius) & (d <= half_width)),
    ]
    for filtered, mask in cases:
        assert mask.any() and not mask.all()
        # The kept points, bit for bit and in their order.
        assert np.array_equal(coords(filtered), points[mask])


O, E, N = vec3s(AXIS_BASIS)


@pytest.mark.parametrize("point, call, kept", [
    # visibility is strict; the tiniest positive depth counts.
    ((1.0, 0.0, 0.0), lambda c: c.filter_by_visibility(O), False),
    ((1.0, 0.0, 1e-300), lambda c: c.filter_by_visibility(O), True),
    ((1.0, 0.0, -0.0), lambda c: c.filter_by_visibility(O), False),
    # On the line of sight: no position angle, dropped even at half width 180.
    ((9e-16, -9e-16, 5.0), lambda c: c.filter_by_position_angle(E, N, 0.0, 180.0), False),
    ((1e-15, 0.0, 5.0), lambda c: c.filter_by_position_angle(E, N, 0.0, 180.0), True),
    ((-3.0, -1.0, 5.0), lambda c: c.filter_by_position_angle(E, N, 123.0, 180.0), True),
    # Target 10, half width 5: PA 359 is 11 away after folding, PA 14 is 4.
    ((-math.sin(math.radians(1.0)), math.cos(math.radians(1.0)), 0.0),
     lambda c: c.filter_by_position_angle(E, N, 10.0, 5.0), False),
    ((math.sin(math.radians(14.0)), math.cos(math.radians(14.0)), 0.0),
     lambda c: c.filter_by_position_angle(E, N, 10.0, 5.0), True),
    # PA exactly 90: a half width of exactly d passes, one just below fails.
    ((1.0, 0.0, 0.0), lambda c: c.filter_by_position_angle(E, N, 80.0, 10.0), True),
    ((1.0, 0.0, 0.0), lambda c: c.filter_by_position_angle(E, N, 80.0, math.nextafter(10.0, 0)), False),
    # The target is not reduced: 370 against PA 5 folds to d = -5.
    ((math.sin(math.radians(5.0)), math.cos(math.radians(5.0)), 0.0),
     lambda c: c.filter_by_position_angle(E, N, 370.0, -4.999999), True),
    ((math.sin(math.radians(5.0)), math.cos(math.radians(5.0)), 0.0),
     lambda c: c.filter_by_position_angle(E, N, 370.0, -5.000001), False),
    # East -1e-300, north 1: PA is exactly 360, 0 away from a target of 360.
    ((-1e-300, 1.0, 0.0), lambda c: c.filter_by_position_angle(E, N, 360.0, 0.0), True),
    # A radius below 1e-15: filter_combined drops it, filter_by_radius keeps it.
    ((1e-16, 0.0, 1.0), lambda c: c.filter_by_radius(E, N, 0.0), True),
    ((1e-16, 0.0, 1.0), lambda c: c.filter_combined(O, E, N, 90.0, 180.0, 0.0), False),
    ((1.0, 0.0, 1.0), lambda c: c.filter_by_radius(E, N, 1.0), True),
    # The radius is sqrt(east^2 + north^2), not hypot: the squares overflow
    # to an infinite radius, or underflow to 0.
    ((1e200, 1e200, 1.0), lambda c: c.filter_by_radius(E, N, 1e300), True),
    ((1e200, 1e200, 1.0), lambda c: c.filter_combined(O, E, N, 45.0, 1.0, 1e300), True),
    ((1e-200, 1e-200, 1.0), lambda c: c.filter_by_radius(E, N, 1e-300), False),
    # NaN: the single-test filters keep only on a true comparison...
    ((1.0, 0.0, 1.0), lambda c: c.filter_by_radius(E, N, NAN), False),
    ((1.0, 0.0, 1.0), lambda c: c.filter_by_visibility(tn.Vec3(0.0, 0.0, NAN)), False),
    ((NAN, 0.0, 1.0), lambda c: c.filter_by_radius(E, N, 0.0), False),
    # ... filter_combined drops only on a true comparison, until the angle test.
    ((1.0, 0.0, 1.0), lambda c: c.filter_combined(O, E, N, 90.0, 1.0, NAN), True),
    ((1.0, 0.0, 1.0), lambda c: c.filter_combined(tn.Vec3(0.0, 0.0, NAN), E, N, 90.0, 1.0, 0.0), True),
    ((1.0, 0.0, 1.0), lambda c: c.filter_combined(O, E, N, 90.0, NAN, 0.0), False),
    ((NAN, 0.0, 1.0), lambda c: c.filter_combined(O, E, N, 90.0, 180.0, 0.0), False),
    ((1.0, 0.0, 1.0), lambda c: c.filter_combined(O, E, N, NAN, 180.0, 0.0), False),
])
def test_filter_edge_cases(point, call, kept):
    assert call(cloud_of([point])).size() == int(kept)


def test_filters_keep_the_relative_order_of_points():
    pts = [(1.0, 0.0, -1.0), (2.0, 0.0, 1.0), (3.0, 0.0, -1.0), (4.0, 0.0, 1.0), (5.0, 0.0, 2.0)]
    assert cloud_of(pts).filter_by_visibility(O).get_x() == [2.0, 4.0, 5.0]


def test_to_spherical_matches_erfa_p2s():
    # Directions everywhere, radii from 1e-10 to 1e10 km.
    d = RNG.normal(size=(2000, 3))
    p = d * (10.0 ** RNG.uniform(-10, 10, 2000))[:, None]
    s = cloud_of(p).to_spherical()
    theta, phi, r = erfa.p2s(p)
    lon, lat, rad = (np.array(v) for v in (s.lon_deg, s.lat_deg, s.radius_km))
    # Both take atan2(y, x); only the degree conversion rounds differently.
    assert np.max(np.abs(lon - np.degrees(theta))) <= 1e-13
    # asin(z / r) against ERFA's atan2(z, rho): z / r carries about one
    # rounding, which asin amplifies by 1 / cos(lat).
    tol = 4e-16 / np.maximum(np.cos(phi), 1e-8) * 57.3 + 1e-13
    assert np.all(np.abs(lat - np.degrees(phi)) <= tol)
    assert np.max(np.abs(rad / r - 1.0)) <= 3e-16


@pytest.mark.parametrize("point, expected", [
    ((0.0, 0.0, 0.0), (0.0, 0.0, 0.0)),
    ((0.0, 0.0, 5.0), (0.0, 90.0, 5.0)),
    ((0.0, 0.0, -5.0), (0.0, -90.0, 5.0)),
    ((-1.0, 0.0, 0.0), (180.0, 0.0, 1.0)),
    ((-1.0, -0.0, 0.0), (-180.0, 0.0, 1.0)),
    ((0.0, -1.0, 0.0), (-90.0, 0.0, 1.0)),
    # Below 1e-15 km the angles are 0, the radius is kept.
    ((0.0, 5e-16, 5e-16), (0.0, 0.0, math.sqrt(5e-16 ** 2 * 2))),
    # inf / inf is NaN, which counts as a ratio of 1.
    ((0.0, 0.0, INF), (0.0, 90.0, INF)),
    ((1.0, 1.0, INF), (45.0, 90.0, INF)),
    # sqrt of the sum of squares, which overflows where hypot would not.
    ((1e200, 1e200, 0.0), (45.0, 0.0, INF)),
])
def test_to_spherical_special_points(point, expected):
    s = cloud_of([point]).to_spherical()
    assert (s.lon_deg[0], s.lat_deg[0], s.radius_km[0]) == expected


def test_spherical_coords_properties_copy_and_replace():
    s = cloud_of([(1.0, 0.0, 0.0), (0.0, 1.0, 0.0)]).to_spherical()
    lon = s.lon_deg
    lon[0] = 7.0
    assert s.lon_deg == [0.0, 90.0]
    s.lat_deg = (1.0, 2.0, 3.0)
    assert s.lat_deg == [1.0, 2.0, 3.0]
    with pytest.raises(TypeError):
        tn.SphericalCoords()
