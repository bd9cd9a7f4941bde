"""convex_hull_2d against scipy.spatial.ConvexHull and against the hulls the
module gave before it dropped the points inside the octagon of extreme points,
and ray_hull_intersection against shapely and the closed form of a regular
polygon."""

import collections.abc
import json
import math
import pathlib

import numpy as np
import pytest
import shapely
from scipy.spatial import ConvexHull

import _tavri_native as tn

from . import hull_cloud_cases

RNG = np.random.default_rng(5105)
NAN = math.nan
INF = math.inf
P = tn.Point2D


def pts(seq):
    return [P(float(x), float(y)) for x, y in seq]


def xy(points):
    return [(p.x, p.y) for p in points]


def scipy_hull(points):
    """ConvexHull's vertices (counter-clockwise in 2-D) rotated to start at the
    smallest point by x, then y."""
    v = ConvexHull(points).vertices
    start = min(range(len(v)), key=lambda i: (points[v[i], 0], points[v[i], 1]))
    return [tuple(points[j]) for j in np.roll(v, -start)]


@pytest.mark.parametrize("n", [3, 10, 200, 5000])
def test_hull_matches_scipy_on_points_in_general_position(n):
    for shape in ("disc", "gaussian", "limb"):
        if shape == "disc":
            r, a = np.sqrt(RNG.uniform(0, 1, n)), RNG.uniform(0, 2 * np.pi, n)
            points = np.column_stack([r * np.cos(a), r * np.sin(a)]) * 1737.4
        elif shape == "gaussian":
            points = RNG.normal(size=(n, 2)) * [3.0, 0.2] + [100.0, -50.0]
        else:
            a = RNG.uniform(0, 2 * np.pi, n)
            r = 1737.4 + RNG.uniform(-5, 5, n)
            points = np.column_stack([r * np.sin(a), r * np.cos(a)])
        ours = xy(tn.convex_hull_2d(pts(points)))
        assert ours == scipy_hull(points), shape


@pytest.mark.parametrize("points, hull", [
    ([], []),
    ([(2.0, 3.0)], [(2.0, 3.0)]),
    ([(NAN, 1.0)], []),
    ([(2.0, 3.0), (2.0, 3.0)], [(2.0, 3.0)]),
    ([(0.0, 1.0), (-0.0, 1.0)], [(0.0, 1.0)]),
    ([(5.0, 0.0), (1.0, 2.0)], [(1.0, 2.0), (5.0, 0.0)]),
    ([(1.0, 5.0), (1.0, 2.0)], [(1.0, 2.0), (1.0, 5.0)]),
    ([(2.0, 2.0), (3.0, 3.0), (1.0, 1.0)], [(1.0, 1.0), (3.0, 3.0)]),
    ([(1.0, 1.0), (-1.0, 1.0), (-1.0, -1.0), (1.0, -1.0), (0.0, 0.0)],
     [(-1.0, -1.0), (1.0, -1.0), (1.0, 1.0), (-1.0, 1.0)]),
    # A vertex given twice, points on edges and a point inside.
    ([(0.0, 0.0), (4.0, 0.0), (4.0, 4.0), (0.0, 4.0), (4.0, 0.0), (2.0, 0.0), (4.0, 2.0),
      (1.0, 3.0)], [(0.0, 0.0), (4.0, 0.0), (4.0, 4.0), (0.0, 4.0)]),
])
def test_hull_cases(points, hull):
    got = xy(tn.convex_hull_2d(pts(points)))
    assert len(got) == len(hull)
    for (gx, gy), (hx, hy) in zip(got, hull):
        assert (gx == hx or (math.isnan(gx) and math.isnan(hx))) and gy == hy


RECORDED_HULLS = json.loads(
    (pathlib.Path(__file__).with_name("recorded_hulls.json")).read_text())


@pytest.mark.parametrize("name", list(hull_cloud_cases.CASES))
def test_hull_keeps_the_vertices_recorded_before_the_octagon(name):
    # The same vertices in the same order, bit for bit, as the hull that
    # sorted every point: random clouds, whose points mostly fall inside the
    # octagon of extreme points, points on its edges and corners, repeated points,
    # collinear runs and runs a rounding off them, and the extremes of
    # magnitude (the octagon is not taken beyond 2^500).
    points = pts(hull_cloud_cases.CASES[name])
    assert hull_cloud_cases.hull_bits(tn.convex_hull_2d(points)) == RECORDED_HULLS[name]


def test_recorded_random_clouds_match_scipy():
    # The recorded hulls of the clouds in general position are scipy's too.
    for name in ("disc_moon", "limb_ring", "irwin_hall_cloud", "far_from_origin"):
        points = np.array(hull_cloud_cases.CASES[name])
        recorded = [(float.fromhex(x), float.fromhex(y)) for x, y in RECORDED_HULLS[name]]
        assert recorded == scipy_hull(points), name


SQUARE_AND_CENTRE = [(1.0, 1.0), (-1.0, 1.0), (-1.0, -1.0), (1.0, -1.0), (0.0, 0.0)]


@pytest.mark.parametrize("bad", [
    [(0.0, NAN)], [(NAN, 0.0)], [(NAN, NAN)],
    [(0.0, INF)], [(-INF, 0.0)], [(INF, -INF)], [(NAN, INF)],
    # Far outside the square: a finite point there would be a vertex.
    [(5.0, NAN), (NAN, 5.0), (INF, 5.0), (5.0, -INF)],
    # Repeated, and mixed with repeated corners.
    [(0.0, NAN), (1.0, 1.0), (0.0, NAN), (-1.0, -1.0)],
])
def test_non_finite_points_take_no_part_in_the_hull(bad):
    points = SQUARE_AND_CENTRE + bad
    finite = np.array([p for p in points if math.isfinite(p[0]) and math.isfinite(p[1])])
    for order in (points, points[::-1], bad + SQUARE_AND_CENTRE):
        hull = tn.convex_hull_2d(pts(order))
        assert xy(hull) == scipy_hull(finite)
        ring = shapely.LinearRing(xy(hull))
        for pa in (0.0, 45.0, 90.0, 200.0):
            a = math.radians(pa)
            ray = shapely.LineString([(0.0, 0.0), (10.0 * math.sin(a), 10.0 * math.cos(a))])
            expected = max(math.hypot(x, y) for x, y in ring.intersection(ray).coords)
            assert tn.ray_hull_intersection(hull, pa, -1.0) == pytest.approx(expected, rel=1e-15)
    # PA 0 meets the edge y = 1.
    assert tn.ray_hull_intersection(tn.convex_hull_2d(pts(points)), 0.0, -1.0) == 1.0


@pytest.mark.parametrize("points, hull", [
    ([(NAN, 1.0), (INF, 0.0)], []),
    ([(NAN, 1.0), (2.0, 3.0)], [(2.0, 3.0)]),
    ([(2.0, 3.0), (1.0, -INF), (2.0, 3.0)], [(2.0, 3.0)]),
    ([(5.0, 0.0), (NAN, NAN), (1.0, 2.0)], [(1.0, 2.0), (5.0, 0.0)]),
    ([(2.0, 2.0), (0.0, INF), (3.0, 3.0), (1.0, 1.0)], [(1.0, 1.0), (3.0, 3.0)]),
])
def test_non_finite_points_and_the_fewest_points(points, hull):
    # The rules for fewer than 2, and fewer than 3 distinct, points apply to
    # the finite points.
    assert xy(tn.convex_hull_2d(pts(points))) == hull


def test_hull_of_clouds_with_non_finite_coordinates_is_that_of_the_finite_points():
    for _ in range(200):
        n = int(RNG.integers(3, 60))
        p = RNG.normal(size=(n, 2))
        p[RNG.random((n, 2)) < 0.2] = RNG.choice([NAN, INF, -INF])
        finite = p[np.isfinite(p).all(axis=1)]
        hull = xy(tn.convex_hull_2d(pts(p)))
        if len(finite) >= 3:
            assert hull == scipy_hull(finite)
        else:
            assert hull == sorted(map(tuple, finite.tolist()))


def test_hull_with_nan_coordinates_stays_in_bounds():
    # NaN has no place in the order; the sort must still stay within the
    # points, whatever their mix.
    for _ in range(200):
        n = int(RNG.integers(3, 60))
        p = RNG.normal(size=(n, 2))
        p[RNG.random((n, 2)) < 0.3] = NAN
        inputs = set(map(tuple, p.tolist()))
        for x, y in xy(tn.convex_hull_2d(pts(p))):
            assert (x, y) in inputs or math.isnan(x) or math.isnan(y)


def test_hull_copies_points_and_refuses_other_objects():
    src = pts([(0.0, 0.0), (1.0, 0.0), (0.0, 1.0)])
    hull = tn.convex_hull_2d(points=src)
    hull[0].x = 42.0
    assert src[0].x == 0.0
    with pytest.raises(TypeError):
        tn.convex_hull_2d([(0.0, 0.0), (1.0, 1.0)])


def test_every_sequence_of_points_reads_alike():
    # Lists and tuples of Point2D are read in place, anything else item by
    # item; both take the same points and refuse the same objects.
    class SubPoint(P):
        pass

    class SubList(list):
        pass

    class Points(collections.abc.Sequence):
        def __init__(self, items):
            self.items = items

        def __len__(self):
            return len(self.items)

        def __getitem__(self, i):
            return self.items[i]

    cloud = RNG.normal(size=(300, 2))
    points = pts(cloud)
    hull = xy(tn.convex_hull_2d(points))
    radius = tn.ray_hull_intersection(points, 30.0, -1.0)
    mixed = points[:-1] + [SubPoint(*cloud[-1])]
    for given in (tuple(points), SubList(points), Points(points), mixed, tuple(mixed)):
        assert xy(tn.convex_hull_2d(given)) == hull
        assert tn.ray_hull_intersection(given, 30.0, -1.0) == radius
    for bad in (points + [(0.0, 0.0)], tuple(points) + (None,), [points[0], 3.0], "ab"):
        with pytest.raises(TypeError, match="incompatible function arguments"):
            tn.convex_hull_2d(bad)
        with pytest.raises(TypeError, match="incompatible function arguments"):
            tn.ray_hull_intersection(bad, 0.0, 1.0)


SQUARE = pts([(-1.0, -1.0), (1.0, -1.0), (1.0, 1.0), (-1.0, 1.0)])


@pytest.mark.parametrize("hull, pa, expected", [
    (SQUARE, 0.0, 1.0),
    (SQUARE, 90.0, 1.0),
    (SQUARE, 180.0, 1.0),
    (SQUARE, -90.0, 1.0),
    # Exactly through a vertex (PA 0 has an exact direction): both edges
    # meet it, at u = 1 and u = 0.
    (pts([(-1.0, 0.0), (0.0, 3.0), (1.0, 0.0)]), 0.0, 3.0),
    (pts([(-1.0, 0.0), (0.0, 3.0), (1.0, 0.0)])[:2], 0.0, 3.0),
    # A hull through the origin: t = 0 counts.
    (pts([(0.0, 0.0), (1.0, -1.0), (1.0, 1.0)]), 270.0, 0.0),
    # A polygon off the origin: the farthest crossing.
    (pts([(2.0, 1.0), (4.0, 1.0), (4.0, 3.0), (2.0, 3.0)]), 90.0, -7.0),
    (pts([(-1.0, 2.0), (1.0, 2.0), (1.0, 4.0), (-1.0, 4.0)]), 0.0, 4.0),
    # Wholly behind the ray's start, empty, one vertex: the fallback.
    (pts([(-1.0, -2.0), (1.0, -2.0), (0.0, -4.0)]), 0.0, -7.0),
    ([], 12.0, -7.0),
    (pts([(1.0, 1.0)]), 45.0, -7.0),
    # Two vertices: the two opposite edges between them.
    (pts([(-1.0, 1.0), (1.0, 1.0)]), 0.0, 1.0),
])
def test_ray_cases(hull, pa, expected):
    assert tn.ray_hull_intersection(hull, pa, -7.0) == pytest.approx(expected, rel=1e-15, abs=1e-15)


def test_ray_diagonal_of_the_square():
    assert tn.ray_hull_intersection(SQUARE, 45.0, 0.0) == pytest.approx(math.sqrt(2.0), rel=2.3e-16, abs=0.0)


@pytest.mark.parametrize("n", [3, 7, 64, 500])
def test_ray_against_regular_polygon_closed_form(n):
    radius = 1737.4
    phase = RNG.uniform(0, 360)
    corners = [math.radians(phase + 360.0 * k / n) for k in range(n)]
    hull = [P(radius * math.sin(a), radius * math.cos(a)) for a in corners]
    for pa in RNG.uniform(-720, 720, 400):
        # Distance to the edge along PA: the apothem over the cosine of the
        # angle from the nearest edge normal.
        off = (pa - phase) % (360.0 / n) - 180.0 / n
        expected = radius * math.cos(math.pi / n) / math.cos(math.radians(off))
        # The angle and the vertices carry about 1e-16 relative rounding each,
        # amplified near a vertex of a coarse polygon.
        assert tn.ray_hull_intersection(hull, float(pa), -1.0) == pytest.approx(expected, rel=1e-13, abs=0.0)


def test_ray_against_shapely_on_random_polygons():
    for _ in range(40):
        centre = RNG.normal(size=2) * 3.0
        points = RNG.normal(size=(30, 2)) * RNG.uniform(0.5, 4.0) + centre
        hull = tn.convex_hull_2d(pts(points))
        ring = shapely.LinearRing(xy(hull))
        for pa in RNG.uniform(0, 360, 50):
            a = math.radians(pa)
            far = 1e3
            ray = shapely.LineString([(0.0, 0.0), (far * math.sin(a), far * math.cos(a))])
            hits = ring.intersection(ray)
            ours = tn.ray_hull_intersection(hull, float(pa), -1.0)
            if hits.is_empty:
                assert ours == -1.0
                continue
            coords = np.array([c for g in getattr(hits, "geoms", [hits]) for c in g.coords])
            # shapely intersects in its own arithmetic: 1e-12 of the ray's scale.
            assert ours == pytest.approx(float(np.max(np.hypot(coords[:, 0], coords[:, 1]))),
                                         rel=1e-12, abs=1e-12)
