"""Point clouds for the convex hull's regression test, and the recorder of their
hulls.

Each case is built from random.Random(seed).random() by arithmetic alone (no
libm call, no numpy stream), so it comes out with the same bits on every
platform and Python version. The cases are the ones where dropping the points
inside the octagon of extreme points could go wrong: random clouds (most of
their points fall inside the octagon), points exactly on the octagon's edges
and at its corners, repeated points, collinear runs, runs a rounding away from
collinear, a cloud far from the origin, and the extremes of magnitude. No case
holds a -0.0, whose sign the hull need not keep.

recorded_hulls.json holds the hulls as the module gave them before the
octagon was dropped; they were recorded with

    python -m tests.lola.hull_cloud_cases tests/lola/recorded_hulls.json

run from the project root by a Python whose _tavri_native is that build.
"""

import json
import math
import random
import sys


def _disc(r, n, scale=1.0, inner=0.0):
    """n points uniform in the annulus inner <= rho < 1 (a disc for inner 0),
    by rejection from the square, times scale."""
    out = []
    while len(out) < n:
        x, y = 2.0 * r.random() - 1.0, 2.0 * r.random() - 1.0
        if inner <= x * x + y * y < 1.0:
            out.append((scale * x + 0.0, scale * y + 0.0))
    return out


def _shuffled(r, points):
    points = list(points)
    r.shuffle(points)
    return points


def disc_moon():
    return _disc(random.Random(101), 20000, 1737.4)


def limb_ring():
    return _disc(random.Random(103), 20000, 1737.4, inner=0.99)


def irwin_hall_cloud():
    # Sums of four uniforms: a bell-shaped cloud, stretched and moved.
    r = random.Random(104)
    out = []
    for _ in range(20000):
        u = sum(r.random() for _ in range(4)) - 2.0
        v = sum(r.random() for _ in range(4)) - 2.0
        out.append((100.0 + 3.0 * u, -50.0 + 0.2 * v))
    return out


def far_from_origin():
    # A unit cloud 1e7 km out: each difference cancels most of the digits.
    return [(1e7 + x, -3e6 + 1e-3 * y) for x, y in _disc(random.Random(105), 5000)]


def lattice():
    # Integer points of a small square: repeated points, collinear runs, and the
    # square's edges are the octagon's.
    r = random.Random(106)
    return [(float(r.randint(-6, 6)), float(r.randint(-6, 6))) for _ in range(3000)]


def octagon_edges():
    # An integer octagon, every lattice point of its edges, its corners
    # repeated, and lattice points inside.
    r = random.Random(107)
    size, cut = 24, 9
    corners = [(-size, -cut), (-cut, -size), (cut, -size), (size, -cut), (size, cut),
               (cut, size), (-cut, size), (-size, cut)]
    points = []
    for (ax, ay), (bx, by) in zip(corners, corners[1:] + corners[:1]):
        steps = max(abs(bx - ax), abs(by - ay))
        points += [(ax + (bx - ax) * j // steps, ay + (by - ay) * j // steps)
                   for j in range(steps)]
    points += corners * 3
    points += [(r.randint(-cut, cut), r.randint(-cut, cut)) for _ in range(2000)]
    return _shuffled(r, [(float(x), float(y)) for x, y in points])


def octagon_edges_of_a_cloud():
    # A random cloud with dyadic coordinates, and points exactly on the
    # segments between its extreme points in x, y, x + y and x - y (halfway
    # between two dyadic corners is exact), each given several times.
    r = random.Random(108)
    cloud = [(math.ldexp(r.randint(-2 ** 20, 2 ** 20), -10),
              math.ldexp(r.randint(-2 ** 20, 2 ** 20), -10)) for _ in range(5000)]
    keys = [lambda p: -p[0], lambda p: -(p[0] + p[1]), lambda p: -p[1], lambda p: p[0] - p[1],
            lambda p: p[0], lambda p: p[0] + p[1], lambda p: p[1], lambda p: p[1] - p[0]]
    corners = [max(cloud, key=key) for key in keys]
    on_edges = []
    for (ax, ay), (bx, by) in zip(corners, corners[1:] + corners[:1]):
        for t in (0.25, 0.5, 0.75):
            on_edges += [(ax + t * (bx - ax), ay + t * (by - ay))] * 3
    return _shuffled(r, cloud + on_edges + corners)


def collinear_runs():
    # Dyadic points on four lines through a box, whose ends are the extremes,
    # and a cloud between them.
    r = random.Random(109)
    points = []
    for slope, offset in ((0.375, 0.0), (-0.375, 0.5), (0.0, -2.0), (1.0, 1.0)):
        for _ in range(500):
            x = math.ldexp(r.randint(-4096, 4096), -10)
            points.append((x, slope * x + offset))
    points += [(4.0 * r.random() - 2.0, 4.0 * r.random() - 2.0) for _ in range(2000)]
    return _shuffled(r, points)


def rounding_off_collinear():
    # Points on the edges of a triangle, each rounded onto the double grid and
    # many moved a unit in the last place, around a cloud: the turns near the
    # edges are decided by the last bit.
    r = random.Random(110)
    corners = [(-1.3, -0.7), (1.1, -0.9), (0.2, 1.7)]
    points = []
    for (ax, ay), (bx, by) in zip(corners, corners[1:] + corners[:1]):
        for _ in range(1500):
            t = r.random()
            x, y = ax + t * (bx - ax), ay + t * (by - ay)
            if r.random() < 0.5:
                x = math.nextafter(x, math.inf if r.random() < 0.5 else -math.inf)
            if r.random() < 0.5:
                y = math.nextafter(y, math.inf if r.random() < 0.5 else -math.inf)
            points.append((x, y))
    points += [(0.3 * x, 0.3 * y + 0.1) for x, y in _disc(r, 3000)]
    return _shuffled(r, points + corners)


def repeated_points():
    r = random.Random(111)
    base = _disc(r, 300, 5.0)
    return _shuffled(r, [p for p in base for _ in range(r.randint(1, 6))])


def magnitudes():
    # A subnormal cloud, one near 2^500 (the largest the octagon is taken
    # for), one beyond it and one near the largest doubles, whose turns
    # overflow, each with its interior.
    r = random.Random(112)
    return [_disc(r, n, scale) for n, scale in ((2000, math.ldexp(1.0, -1060)),
                                                (2000, math.ldexp(1.0, 499)),
                                                (300, 1e300), (300, 1.7e308))]


def _cases():
    cases = {
        "disc_moon": disc_moon(),
        "limb_ring": limb_ring(),
        "irwin_hall_cloud": irwin_hall_cloud(),
        "far_from_origin": far_from_origin(),
        "lattice": lattice(),
        "octagon_edges": octagon_edges(),
        "octagon_edges_of_a_cloud": octagon_edges_of_a_cloud(),
        "collinear_runs": collinear_runs(),
        "rounding_off_collinear": rounding_off_collinear(),
        "repeated_points": repeated_points(),
    }
    for k, cloud in enumerate(magnitudes()):
        cases[f"magnitude_{k}"] = cloud
    # Small clouds of every size from 3 to 40 points, at scales from 1e-3 to 1e3.
    for k in range(3, 41):
        cases[f"small_{k}"] = _disc(random.Random(200 + k), k, 10.0 ** (k % 7 - 3))
    assert not any(math.copysign(1.0, c) < 0.0 and c == 0.0
                   for cloud in cases.values() for p in cloud for c in p)
    return cases


CASES = _cases()


def hull_bits(hull):
    """The vertices (Point2D) as pairs of float.hex strings."""
    return [[p.x.hex(), p.y.hex()] for p in hull]


def record(path):
    import _tavri_native as tn

    with open(path, "w") as out:
        out.write("{\n")
        for k, (name, points) in enumerate(CASES.items()):
            hull = hull_bits(tn.convex_hull_2d([tn.Point2D(x, y) for x, y in points]))
            comma = "," if k + 1 < len(CASES) else ""
            out.write(f"{json.dumps(name)}: {json.dumps(hull)}{comma}\n")
        out.write("}\n")


if __name__ == "__main__":
    record(sys.argv[1])
