"""Lunar limb profiles: this module against numpy, scipy and shapely doing the
same work.

- First, the rows with targets, each timed in interleaved rounds (one call of
  ours, one of the peer's): convex_hull_2d of 1e6 points in a disc against
  scipy.spatial.ConvexHull (target: ratio at least 1.5), and
  project_to_sky_plane of 1e5 points against numpy, at 384400 km and
  orthographic (target: ratio at least 1). `--targets` prints these alone.
- project_max_radius_per_pa_bin against a numpy pipeline (matrix-vector
  products, arctan2, floor, then the maximum per bin and the lowest index
  among equal maxima by ufunc.at), for 1e5, 1e6 and 1e7 points and 360, 3600
  and 262144 bins, and 100 points with 262144 bins; observer at 384400 km.
- project_to_sky_plane and the four filters at 1e6 points against numpy
  (the projection returns four Python lists, numpy four arrays; a filter
  returns a new cloud, numpy the masked array).
- convex_hull_2d of 1e5 points (a list of Point2D) against
  scipy.spatial.ConvexHull (an array).
- 3600 rays against a 500-vertex hull: one ray_hull_intersection call per ray
  against one vectorised shapely intersection of all rays with the ring.
- Lists in and lists out at 1e6 points: the bulk helpers (the per-bin
  maximum over 360 and over 360000 bins), the cloud's constructor, get_x and
  the four list properties of a projection, against numpy doing the same
  from the same lists (np.asarray, the operation, ndarray.tolist), where the
  conversions are most of the work.

The inputs are built before timing: the cloud or a list of Point2D for this
module, arrays for the peers. Median of repeated runs; ratio = peer / this
module (above 1: this module is faster). Timings here are noisy: compare ratios
within one run.
"""

import math
import statistics
import sys
import time

import numpy as np
import shapely
from scipy.spatial import ConvexHull

import _tavri_native as tn
from timing import median_seconds, print_table

RNG = np.random.default_rng(2024)
MOON_KM = 1737.4
DISTANCE_KM = 384400.0


def random_basis():
    q, _ = np.linalg.qr(RNG.normal(size=(3, 3)))
    return q


def moon_points(n):
    d = RNG.normal(size=(n, 3))
    d /= np.linalg.norm(d, axis=1)[:, None]
    return d * (MOON_KM + RNG.uniform(-10.0, 10.0, n))[:, None]


def numpy_limb_profile(p, basis, lower, upper, width, distance):
    o, e, n = basis
    east, north, depth = p @ e, p @ n, p @ o
    m = np.hypot(east, north)
    pa = np.degrees(np.arctan2(east, north)) % 360.0
    u = (pa - lower % 360.0) % 360.0 + lower
    n_bins = int(round((upper - lower) / width))
    k = np.floor((u - lower) / width)
    inside = (m > 0) & (u < upper) & (k < n_bins)
    idx = np.nonzero(inside)[0]
    k = k[idx].astype(np.intp)
    r = distance * m[idx] / np.hypot(distance - depth[idx], m[idx])
    best = np.full(n_bins, -np.inf)
    np.maximum.at(best, k, r)
    winner = np.full(n_bins, np.iinfo(np.intp).max)
    hit = r == best[k]
    np.minimum.at(winner, k[hit], idx[hit])
    occupied = np.nonzero(np.isfinite(best))[0]
    return occupied, best[occupied], winner[occupied]


def limb_rows():
    rows = []
    for n in (100_000, 1_000_000, 10_000_000):
        p = moon_points(n)
        cloud = tn.LolaPointCloud(p[:, 0].tolist(), p[:, 1].tolist(), p[:, 2].tolist())
        basis = random_basis()
        vec = [tn.Vec3(*map(float, v)) for v in basis]
        repeats = {100_000: 15, 1_000_000: 7}.get(n, 3)
        for bins in (360, 3600, 262144):
            width = 360.0 / bins

            def ours():
                return cloud.project_max_radius_per_pa_bin(*vec, 0.0, 360.0, width, DISTANCE_KM)

            def theirs():
                return numpy_limb_profile(p, basis, 0.0, 360.0, width, DISTANCE_KM)

            if n == 100_000:
                mine, ref = ours(), theirs()
                assert mine.bin_indices == ref[0].tolist() and mine.point_indices == ref[2].tolist()
            rows.append((f"limb maxima, {n:.0e} points, {bins} bins",
                         median_seconds(ours, repeats), median_seconds(theirs, repeats), "ms"))
        del cloud, p
    p = moon_points(100)
    cloud = tn.LolaPointCloud(p[:, 0].tolist(), p[:, 1].tolist(), p[:, 2].tolist())
    basis = random_basis()
    vec = [tn.Vec3(*map(float, v)) for v in basis]
    width = 360.0 / 262144
    rows.append(("limb maxima, 100 points, 262144 bins",
                 median_seconds(lambda: cloud.project_max_radius_per_pa_bin(
                     *vec, 0.0, 360.0, width, DISTANCE_KM), 201),
                 median_seconds(lambda: numpy_limb_profile(p, basis, 0.0, 360.0, width, DISTANCE_KM),
                                201), "us"))
    return rows


def numpy_projection(p, basis, distance):
    """east, north, the perspective-equivalent radius and the position angle
    in [0, 360] of every point, as project_to_sky_plane forms them."""
    o, e, n = basis
    east, north, depth = p @ e, p @ n, p @ o
    m = np.hypot(east, north)
    pa = np.degrees(np.arctan2(east, north))
    pa[pa < 0] += 360.0
    radius = m if math.isinf(distance) else distance * m / np.hypot(distance - depth, m)
    return east, north, radius, pa


def projection_and_filter_rows():
    n = 1_000_000
    p = moon_points(n)
    cloud = tn.LolaPointCloud(p[:, 0].tolist(), p[:, 1].tolist(), p[:, 2].tolist())
    basis = random_basis()
    o, e, nv = basis
    vo, ve, vn = (tn.Vec3(*map(float, v)) for v in basis)

    def pa_distance(east, north, target):
        pa = np.degrees(np.arctan2(east, north))
        pa[pa < 0] += 360.0
        d = np.abs(pa - target)
        return np.where(d > 180.0, 360.0 - d, d)

    def numpy_visibility():
        return p[p @ o > 0]

    def numpy_position_angle():
        east, north = p @ e, p @ nv
        keep = ~((np.abs(east) < 1e-15) & (np.abs(north) < 1e-15))
        return p[keep & (pa_distance(east, north, 30.0) <= 20.0)]

    def numpy_radius():
        east, north = p @ e, p @ nv
        return p[np.sqrt(east * east + north * north) >= 1700.0]

    def numpy_combined():
        east, north = p @ e, p @ nv
        r = np.sqrt(east * east + north * north)
        keep = ~(p @ o <= 0) & ~((1700.0 > r) | (r < 1e-15))
        return p[keep & (pa_distance(east, north, 30.0) <= 20.0)]

    cases = [
        ("project_to_sky_plane, 1e6 points",
         lambda: cloud.project_to_sky_plane(vo, ve, vn, DISTANCE_KM),
         lambda: numpy_projection(p, basis, DISTANCE_KM)),
        ("filter_by_visibility, 1e6 points", lambda: cloud.filter_by_visibility(vo), numpy_visibility),
        ("filter_by_position_angle, 1e6 points",
         lambda: cloud.filter_by_position_angle(ve, vn, 30.0, 20.0), numpy_position_angle),
        ("filter_by_radius, 1e6 points", lambda: cloud.filter_by_radius(ve, vn, 1700.0), numpy_radius),
        ("filter_combined, 1e6 points",
         lambda: cloud.filter_combined(vo, ve, vn, 30.0, 20.0, 1700.0), numpy_combined),
    ]
    assert cloud.filter_combined(vo, ve, vn, 30.0, 20.0, 1700.0).size() == len(numpy_combined())
    return [(name, median_seconds(ours, 7), median_seconds(theirs, 7), "ms")
            for name, ours, theirs in cases]


def hull_rows():
    a = RNG.uniform(0.0, 2.0 * math.pi, 100_000)
    r = MOON_KM * np.sqrt(RNG.uniform(0.0, 1.0, 100_000))
    xy = np.column_stack([r * np.sin(a), r * np.cos(a)])
    points = [tn.Point2D(float(x), float(y)) for x, y in xy]
    assert len(tn.convex_hull_2d(points)) == len(ConvexHull(xy).vertices)
    rows = [("convex_hull_2d, 1e5 points", median_seconds(lambda: tn.convex_hull_2d(points), 7),
             median_seconds(lambda: ConvexHull(xy), 7), "ms")]

    corners = np.sort(RNG.uniform(0.0, 2.0 * math.pi, 500))
    radii = MOON_KM + RNG.uniform(-3.0, 3.0, 500)
    ring_xy = np.column_stack([radii * np.sin(corners), radii * np.cos(corners)])
    hull = [tn.Point2D(float(x), float(y)) for x, y in ring_xy]
    ring = shapely.LinearRing(ring_xy)
    pas = np.arange(3600) * 0.1
    ends = 1e4 * np.column_stack([np.sin(np.radians(pas)), np.cos(np.radians(pas))])
    segments = np.stack([np.zeros_like(ends), ends], axis=1)

    def ours():
        return [tn.ray_hull_intersection(hull, pa, -1.0) for pa in pas.tolist()]

    def theirs():
        hits = shapely.intersection(ring, shapely.linestrings(segments))
        coords, which = shapely.get_coordinates(hits, return_index=True)
        dist = np.full(len(pas), -1.0)
        np.maximum.at(dist, which, np.hypot(coords[:, 0], coords[:, 1]))
        return dist

    assert np.allclose(ours(), theirs(), rtol=1e-9)
    rows.append(("ray_hull_intersection, 3600 rays, 500 vertices",
                 median_seconds(ours, 7), median_seconds(theirs, 7), "ms"))
    return rows


def conversion_rows():
    n = 1_000_000
    p = moon_points(n)
    x, y, z = (p[:, k].tolist() for k in range(3))
    pa = RNG.uniform(0.0, 360.0, n).tolist()
    bins = RNG.integers(-180, 180, n).tolist()
    fine_bins = RNG.integers(-180_000, 180_000, n).tolist()
    radii = (MOON_KM + RNG.uniform(-10.0, 10.0, n)).tolist()
    reference = random_basis()[0]
    ref = tn.Vec3(*map(float, reference))
    vo, ve, vn = (tn.Vec3(*map(float, v)) for v in random_basis())
    cloud = tn.LolaPointCloud(x, y, z)
    projection = cloud.project_to_sky_plane(vo, ve, vn)
    arrays = [np.asarray(getattr(projection, name)) for name in
              ("east_km", "north_km", "radius_km", "pa_deg")]

    def numpy_normalize():
        q = np.column_stack([np.asarray(x), np.asarray(y), np.asarray(z)])
        length = np.sqrt((q * q).sum(axis=1))
        q = np.where(length[:, None] < 1e-15, 0.0, q / length[:, None])
        return q[:, 0].tolist(), q[:, 1].tolist(), q[:, 2].tolist()

    def numpy_spherical():
        a, b, c = np.asarray(x), np.asarray(y), np.asarray(z)
        r = np.sqrt(a * a + b * b + c * c)
        return (np.degrees(np.arctan2(b, a)).tolist(),
                np.degrees(np.arcsin(np.clip(c / r, -1.0, 1.0))).tolist(), r.tolist())

    def numpy_bins():
        d = (np.asarray(pa) - 30.0 + 180.0) % 360.0 - 180.0
        return np.round(d / 0.5).astype(np.int32).tolist()

    def numpy_max_per_bin(bin_list):
        b, r = np.asarray(bin_list), np.asarray(radii)
        order = np.lexsort((np.arange(len(b)), -r, b))
        win = order[np.unique(b[order], return_index=True)[1]]
        return b[win].tolist(), r[win].tolist(), win.tolist()

    def max_per_bin(bin_list):
        res = tn.select_max_radius_per_bin(bin_list, radii)
        return res.bins, res.radii_km, res.point_indices

    def properties():
        return (projection.east_km, projection.north_km, projection.radius_km,
                projection.pa_deg)

    cases = [
        ("normalize_vectors_bulk", lambda: tn.normalize_vectors_bulk(x, y, z), numpy_normalize),
        ("dot_product_bulk", lambda: tn.dot_product_bulk(x, y, z, ref),
         lambda: (np.column_stack([np.asarray(x), np.asarray(y), np.asarray(z)])
                  @ reference).tolist()),
        ("cartesian_to_spherical_bulk", lambda: tn.cartesian_to_spherical_bulk(x, y, z),
         numpy_spherical),
        ("normalize_longitude_bulk", lambda: tn.normalize_longitude_bulk(pa),
         lambda: ((np.asarray(pa) + 180.0) % 360.0 - 180.0).tolist()),
        ("bin_by_position_angle", lambda: tn.bin_by_position_angle(pa, 30.0, 0.5), numpy_bins),
        ("select_max_radius_per_bin, 360 bins", lambda: max_per_bin(bins),
         lambda: numpy_max_per_bin(bins)),
        ("select_max_radius_per_bin, 360000 bins", lambda: max_per_bin(fine_bins),
         lambda: numpy_max_per_bin(fine_bins)),
        ("lexsort_by_bin_and_radius", lambda: tn.lexsort_by_bin_and_radius(bins, radii),
         lambda: np.lexsort((np.asarray(radii), np.asarray(bins))).tolist()),
        ("LolaPointCloud(x, y, z)", lambda: tn.LolaPointCloud(x, y, z),
         lambda: np.array([x, y, z])),
        ("get_x", cloud.get_x, lambda: p[:, 0].tolist()),
        ("SkyPlaneProjection, its four lists", properties,
         lambda: [a.tolist() for a in arrays]),
    ]
    return [(f"{name}, 1e6 points, lists in and out vs numpy", median_seconds(ours, 7),
             median_seconds(theirs, 7), "ms") for name, ours, theirs in cases]


def interleaved_seconds(ours, theirs, rounds):
    """Medians of ours() and of theirs() over rounds alternating calls, after
    one untimed call of each: both see the same load."""
    ours(), theirs()
    times = ([], [])
    for _ in range(rounds):
        for fn, runs in zip((ours, theirs), times):
            start = time.perf_counter()
            fn()
            runs.append(time.perf_counter() - start)
    return statistics.median(times[0]), statistics.median(times[1])


def hull_target_rows():
    n = 1_000_000
    a = RNG.uniform(0.0, 2.0 * math.pi, n)
    r = MOON_KM * np.sqrt(RNG.uniform(0.0, 1.0, n))
    xy = np.column_stack([r * np.sin(a), r * np.cos(a)])
    points = [tn.Point2D(float(x), float(y)) for x, y in xy]
    assert len(tn.convex_hull_2d(points)) == len(ConvexHull(xy).vertices)
    ours, theirs = interleaved_seconds(lambda: tn.convex_hull_2d(points), lambda: ConvexHull(xy), 15)
    return [("convex_hull_2d, 1e6 points in a disc", ours, theirs, "ms")]


def projection_target_rows():
    n = 100_000
    p = moon_points(n)
    cloud = tn.LolaPointCloud(p[:, 0].tolist(), p[:, 1].tolist(), p[:, 2].tolist())
    basis = random_basis()
    vo, ve, vn = (tn.Vec3(*map(float, v)) for v in basis)
    rows = []
    for label, distance in (("at 384400 km", DISTANCE_KM), ("orthographic", math.inf)):
        ours, theirs = interleaved_seconds(
            lambda: cloud.project_to_sky_plane(vo, ve, vn, distance),
            lambda: numpy_projection(p, basis, distance), 41)
        rows.append((f"project_to_sky_plane, 1e5 points, {label}", ours, theirs, "ms"))
    return rows


def print_targets():
    print_table(hull_target_rows(), case="convex hull vs scipy ConvexHull", least_ratio=1.5)
    print()
    print_table(projection_target_rows(), case="sky-plane projection vs numpy", least_ratio=1)


def table_rows():
    return limb_rows() + projection_and_filter_rows() + hull_rows() + conversion_rows()


def main():
    print_targets()
    if "--targets" in sys.argv[1:]:
        return
    print()
    print_table(table_rows(), case="lunar limb vs numpy / scipy / shapely")


if __name__ == "__main__":
    main()
