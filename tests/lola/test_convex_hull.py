"""convex_hull_2d against scipy.spatial.ConvexHull, and ray_hull_intersection
against shapely and the closed form of a regular polygon."""

import math

import numpy as np
import pytest
import shapely
from scipy.spatial import ConvexHull

import _tavri_native as tn

RNG = np.random.default_rng(5105)
NAN = math.nan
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
    ([(NAN, 1.0)], [(NAN, 1.0)]),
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
