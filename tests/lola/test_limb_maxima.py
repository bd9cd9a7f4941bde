"""project_max_radius_per_pa_bin: limb profiles against an independent numpy
pipeline, a sphere's limb, the worked placements of unwrapped intervals, and
every check in its order."""

import math

import numpy as np
import pytest

import _tavri_native as tn
from lock_release import COUNT, count_while_running
from .lola_geometry import (AXIS_BASIS, MOON_RADIUS_KM, cloud_of, limb_profile,
                           lunar_cloud, near_bin_edge, random_basis, vec3s)

RNG = np.random.default_rng(5103)
INF = math.inf
NAN = math.nan


def at_pa(pa_deg, radius=1.0, depth=0.0):
    """A point of the axis basis at position angle pa_deg."""
    a = math.radians(pa_deg)
    return (radius * math.sin(a), radius * math.cos(a), depth)


def profile(points, lower, upper, width, basis=AXIS_BASIS, **kw):
    return cloud_of(points).project_max_radius_per_pa_bin(*vec3s(basis), lower, upper, width, **kw)


@pytest.mark.parametrize("n, lower, upper, width, distance", [
    (20000, 0.0, 360.0, 1.0, INF),        # more points than bins
    (20000, -30.0, 330.0, 0.1, 384400.0),
    (500, 0.0, 360.0, 0.1, INF),          # more bins than points
    (300, 0.0, 360.0, 360 / 65536, INF),  # far more bins than points
    (3000, 350.0, 370.0, 0.25, 2500.0),   # an interval across north
    (3000, -100.0, 100.0, 200 / 200000, 384400.0),
    (4000, 123.4, 125.9, 0.5, INF),
    (4000, 720.0, 1080.0, 45.0, 1e6),
])
def test_profile_matches_numpy_pipeline(n, lower, upper, width, distance):
    basis = random_basis(RNG)
    points = lunar_cloud(RNG, n)
    # Repeated points make ties, which the lowest index wins.
    points = np.concatenate([points, points[: n // 10]])
    points = points[~near_bin_edge(points, basis, lower, width)]
    bins, radii, winners, admitted = limb_profile(points, basis, lower, upper, width, distance)
    res = profile(points, lower, upper, width, basis, observer_distance_km=distance)
    assert res.bin_count == round((upper - lower) / width)
    assert res.admitted_source_point_count == admitted
    assert res.bin_indices == bins.tolist()
    assert res.point_indices == winners.tolist()
    # The same radius formula over the same sums: within an ulp or two.
    assert np.max(np.abs(np.array(res.radii_km) / radii - 1.0)) <= 4.5e-16
    assert res.bin_centers_unwrapped_deg == [(k + 0.5) * width + lower for k in bins]


@pytest.mark.parametrize("distance", [INF, 3.0 * MOON_RADIUS_KM, 384400.0])
def test_densely_sampled_sphere_never_exceeds_its_radius(distance):
    r = MOON_RADIUS_KM
    d = RNG.normal(size=(200000, 3))
    points = r * d / np.linalg.norm(d, axis=1)[:, None]
    res = profile(points, 0.0, 360.0, 1.0, random_basis(RNG), observer_distance_km=distance)
    radii = np.array(res.radii_km)
    assert res.bin_count == 360 and len(radii) == 360
    # R = D sin(theta) <= r for every point of the sphere; the limb maximum
    # reaches it to within the sampling (a few 1e-4 relative here).
    assert np.all(radii <= r * (1.0 + 1e-15))
    assert np.all(radii >= r * (1.0 - 2e-3))


def test_unwrapped_placements():
    across_north = profile([at_pa(5.0), at_pa(355.0, 2.0)], 350.0, 370.0, 1.0)
    assert across_north.bin_indices == [5, 15]
    assert across_north.bin_centers_unwrapped_deg == [355.5, 365.5]
    assert across_north.radii_km == [2.0, 1.0] and across_north.point_indices == [1, 0]
    below_zero = profile([at_pa(355.0)], -10.0, 10.0, 1.0)
    assert below_zero.bin_indices == [5] and below_zero.bin_centers_unwrapped_deg == [-4.5]
    # Shifted by whole turns, the same interval bins the same way.
    shifted = profile([at_pa(355.0)], 710.0, 730.0, 1.0)
    assert shifted.bin_indices == [5] and shifted.bin_centers_unwrapped_deg == [715.5]


NORTH, EAST, WEST = (0.0, 1.0, 0.0), (1.0, 0.0, 0.0), (-1.0, 0.0, 0.0)
BELOW_ZERO = (-1e-300, 1.0, 0.0)   # atan2 a hair below 0: PA 0 here, 360 on the sky plane
SOUTH_NEG = (-0.0, -1.0, 0.0)      # atan2 gives -180: PA 180


@pytest.mark.parametrize("point, lower, upper, width, expected", [
    # The lower bound is in the interval, the upper one is not.
    (EAST, 90.0, 100.0, 1.0, 0),
    (EAST, 80.0, 90.0, 1.0, None),
    (WEST, 270.0, 360.0, 45.0, 0),
    (NORTH, 270.0, 360.0, 45.0, None),
    (NORTH, -360.0, 0.0, 1.0, 0),
    # Unwrapped to lower + 360 = 360, inside an interval that reaches 540.
    (NORTH, 180.0, 540.0, 90.0, 2),
    # Reduced to [0, 360) as the maxima reduce it: in bin 0, not at 360
    # beyond the interval's end.
    (BELOW_ZERO, 0.0, 360.0, 1.0, 0),
    (BELOW_ZERO, 350.0, 370.0, 1.0, 10),
    (BELOW_ZERO, 0.0, 180.0, 1.0, 0),
    (SOUTH_NEG, 0.0, 360.0, 1.0, 180),
    (SOUTH_NEG, 180.0, 360.0, 1.0, 0),
])
def test_points_on_the_ends_of_the_interval(point, lower, upper, width, expected):
    res = profile([point], lower, upper, width)
    assert res.bin_indices == ([] if expected is None else [expected])
    assert res.admitted_source_point_count == (0 if expected is None else 1)


def test_ties_order_and_skipped_points():
    pts = [at_pa(200.5, 3.0), at_pa(10.5, 1.0), (0.0, 0.0, 7.0), at_pa(10.5, 1.0),
           at_pa(10.7, 0.5), at_pa(90.0, 4.0)]
    res = profile(pts, 0.0, 180.0, 1.0)
    # Ascending bins whatever the order of the points; equal radii keep the
    # lower index; the point on the line of sight and the one outside the
    # interval count nowhere.
    assert res.bin_indices == [10, 90]
    assert res.point_indices == [1, 5]
    assert res.radii_km == [1.0, 4.0]
    assert res.admitted_source_point_count == 4
    nothing = profile(pts, 300.0, 310.0, 2.0)
    assert (nothing.bin_indices, nothing.bin_centers_unwrapped_deg, nothing.radii_km,
            nothing.point_indices) == ([], [], [], [])
    assert (nothing.bin_count, nothing.admitted_source_point_count) == (5, 0)


def test_sliver_past_the_last_whole_bin_belongs_to_no_bin():
    # q = 10 / w = 100 + 6e-11 passes as 100 bins, which end 6e-12 degrees
    # short of the upper bound; a point in that sliver is inside the interval
    # but in no bin.
    width = 10.0 / (100.0 + 6e-11)
    sliver = at_pa(10.0 - 3e-12)
    # Far fewer points than bins, and about as many.
    sparse = profile([sliver, at_pa(9.99)], 0.0, 10.0, width)
    dense = profile([sliver, at_pa(9.99)] + [at_pa(0.05 + 0.1 * k) for k in range(98)], 0.0, 10.0, width)
    assert sparse.bin_count == dense.bin_count == 100
    assert (sparse.bin_indices, sparse.point_indices) == ([99], [1])
    assert dense.bin_indices == list(range(98)) + [99]
    assert dense.point_indices == list(range(2, 100)) + [1]
    assert (sparse.admitted_source_point_count, dense.admitted_source_point_count) == (1, 99)


def test_small_cloud_with_the_finest_binning():
    pts = lunar_cloud(RNG, 100)
    res = profile(pts, 0.0, 360.0, 360.0 / 262144, random_basis(RNG))
    assert res.bin_count == 262144
    assert res.admitted_source_point_count == 100
    assert res.bin_indices == sorted(res.bin_indices) and len(res.bin_indices) == 100


def test_projected_and_raw_radii_are_hypot():
    # Both radii are hypot forms, whose squares neither underflow (a tiny
    # point off the line of sight is placed) nor overflow (a huge point lies
    # in a shell that holds its radius).
    root2 = math.sqrt(2.0)
    for scale, shell in ((1e-200, {}), (1e200, {"raw_radius_min_km": 1e200,
                                               "raw_radius_max_km": 1.5e200})):
        res = profile([(scale, scale, 0.0)], 0.0, 360.0, 1.0, **shell)
        assert res.bin_indices == [45]
        assert res.radii_km[0] == pytest.approx(root2 * scale, rel=2.3e-16, abs=0.0)


def test_radial_shell():
    pts = [(0.0, 1730.0, 0.0), (1740.0, 0.0, 0.0)]  # PA 0 and 90
    inclusive = profile(pts, 0.0, 360.0, 1.0, raw_radius_min_km=1730.0, raw_radius_max_km=1740.0)
    assert inclusive.point_indices == [0, 1]
    # Every point must lie in the shell, also one outside the interval.
    for lo, hi, lower, upper in ((1730.5, 1740.0, 80.0, 100.0), (1730.0, 1739.9, -10.0, 10.0)):
        with pytest.raises(ValueError) as err:
            profile(pts, lower, upper, 1.0, raw_radius_min_km=lo, raw_radius_max_km=hi)
        assert str(err.value) == ("project_max_radius_per_pa_bin: point lies outside the "
                                  "admitted raw radial shell")
    # The origin is skipped without a shell and fails with one.
    assert profile([(0.0, 0.0, 0.0)], 0.0, 360.0, 1.0).admitted_source_point_count == 0
    with pytest.raises(ValueError):
        profile([(0.0, 0.0, 0.0)], 0.0, 360.0, 1.0, raw_radius_min_km=1.0, raw_radius_max_km=2.0)


B = AXIS_BASIS
MSG = "project_max_radius_per_pa_bin: "


@pytest.mark.parametrize("basis, args, kw, text", [
    (((0, 0, NAN), (1, 0, 0), (0, 1, 0)), (NAN, 0, 0), {"observer_distance_km": -1},
     "sky-basis vectors must be finite"),
    (((0, 0, 0), (1, 0, 0), (0, 1, 0)), (0, 360, 1), {}, "sky-basis vectors must be nonzero"),
    (((0, 0, 1), (1, 0, 0), (0, 1 + 1e-9, 0)), (0, 360, 1), {},
     "sky-basis vectors must be orthonormal"),
    (B, (NAN, 360, 1), {"observer_distance_km": 0.0}, "observer distance must be positive or infinity"),
    (B, (0, 360, 1), {"observer_distance_km": NAN}, "observer distance must be positive or infinity"),
    (B, (0, INF, 1), {"raw_radius_min_km": 1.0}, "PA bounds and bin width must be finite"),
    (B, (0, 360, NAN), {}, "PA bounds and bin width must be finite"),
    (B, (-1e308, 1.7e308, 1), {}, "unwrapped PA interval must have width in (0, 360]"),
    (B, (10, 10, 1), {}, "unwrapped PA interval must have width in (0, 360]"),
    (B, (10, 5, 1), {}, "unwrapped PA interval must have width in (0, 360]"),
    (B, (0, 360.0000001, 1), {}, "unwrapped PA interval must have width in (0, 360]"),
    (B, (0, 360, 0), {}, "bin width must be positive and no wider than the PA interval"),
    (B, (0, 360, -1), {}, "bin width must be positive and no wider than the PA interval"),
    (B, (0, 10, 10.5), {}, "bin width must be positive and no wider than the PA interval"),
    (B, (0, 10, 3), {}, "PA interval must contain an integer number of bins no greater than 262144"),
    (B, (0, 360, 360 / 262145), {},
     "PA interval must contain an integer number of bins no greater than 262144"),
    # Quotients far beyond any integer type, and one that overflows to infinity.
    (B, (0, 360, 1e-300), {}, "PA interval must contain an integer number of bins no greater than 262144"),
    (B, (0, 360, 5e-324), {}, "PA interval must contain an integer number of bins no greater than 262144"),
    (B, (0, 10, 10 / (3 + 2e-10)), {},
     "PA interval must contain an integer number of bins no greater than 262144"),
    (B, (0, 360, 1), {"raw_radius_min_km": 1.0}, "raw radial shell requires both minimum and maximum bounds"),
    (B, (0, 360, 1), {"raw_radius_max_km": 1.0}, "raw radial shell requires both minimum and maximum bounds"),
    (B, (0, 360, 1), {"raw_radius_min_km": 1740.0, "raw_radius_max_km": 1730.0},
     "raw radial shell must be finite, nonnegative, and ordered"),
    (B, (0, 360, 1), {"raw_radius_min_km": -1.0, "raw_radius_max_km": 1730.0},
     "raw radial shell must be finite, nonnegative, and ordered"),
    (B, (0, 360, 1), {"raw_radius_min_km": 0.0, "raw_radius_max_km": INF},
     "raw radial shell must be finite, nonnegative, and ordered"),
    (B, (0, 360, 1), {"raw_radius_min_km": NAN, "raw_radius_max_km": 1.0},
     "raw radial shell must be finite, nonnegative, and ordered"),
])
def test_argument_checks_in_order(basis, args, kw, text):
    # A cloud with a bad point: every argument check comes first.
    with pytest.raises(ValueError) as err:
        profile([(NAN, 0.0, 0.0)], *args, basis=basis, **kw)
    assert str(err.value) == MSG + text


@pytest.mark.parametrize("points, args, kw, text", [
    # A bad coordinate fails the call wherever the point would fall.
    ([at_pa(5.0), (1.0, INF, 0.0)], (100, 110, 1), {}, "point coordinates must be finite"),
    ([(1.0, 0.0, NAN)], (0, 360, 1), {}, "point coordinates must be finite"),
    ([(1.0, 0.0, NAN)], (0, 360, 1), {"raw_radius_min_km": 0.0, "raw_radius_max_km": 1.0},
     "point coordinates must be finite"),
    # Beyond a finite observer inside the interval: fails; outside it: skipped.
    ([at_pa(300.0, 1.0, 20.0), at_pa(45.0, 1.0, 10.0)], (0, 90, 1), {"observer_distance_km": 10.0},
     "point reaches or passes the observer"),
])
def test_point_failures(points, args, kw, text):
    with pytest.raises(ValueError) as err:
        profile(points, *args, **kw)
    assert str(err.value) == MSG + text


def test_bin_count_limits_and_quotient_tolerance():
    assert profile([at_pa(1.0)], 0, 360, 360 / 262144).bin_count == 262144
    assert profile([at_pa(1.0)], 0, 360, 0.1).bin_count == 3600
    assert profile([at_pa(1.0)], 0, 10, 10 / (3 + 9e-11)).bin_count == 3
    # A point beyond the observer outside the interval never reaches the test.
    res = profile([at_pa(300.0, 1.0, 20.0)], 0, 90, 1, observer_distance_km=10.0)
    assert res.admitted_source_point_count == 0


def test_runs_without_the_interpreter_lock():
    # A million points take about 0.1 s of native work, during which this
    # thread counts; only the result is built with the lock held. The
    # cloud's filters keep the lock for their work over the same points, and
    # the same check lets this thread count nothing while they run.
    cloud = cloud_of(lunar_cloud(RNG, 1_000_000))
    o, e, n = basis = vec3s(random_basis(RNG))
    assert count_while_running(
        lambda: cloud.project_max_radius_per_pa_bin(*basis, 0.0, 360.0, 0.1, 384400.0)) == COUNT
    assert count_while_running(lambda: cloud.filter_combined(o, e, n, 0.0, 360.0, 0.0)) == 0


def test_binding_names_defaults_and_result_class():
    o, e, n = vec3s(AXIS_BASIS)
    cloud = cloud_of([at_pa(45.0, 2.0, 1.0)])
    res = cloud.project_max_radius_per_pa_bin(
        observer_dir=o, sky_east=e, sky_north=n, pa_lower_unwrapped_deg=0.0,
        pa_upper_unwrapped_deg=360.0, bin_width_deg=90.0, observer_distance_km=INF,
        raw_radius_min_km=None, raw_radius_max_km=None)
    assert (res.bin_indices, res.radii_km, res.point_indices) == ([0], [2.0], [0])
    assert res.bin_centers_unwrapped_deg == [45.0]
    copy = res.bin_indices
    copy.append(7)
    assert res.bin_indices == [0]
    res.radii_km = [1.0, 2.0]
    res.bin_count = 9
    assert (res.radii_km, res.bin_count) == ([1.0, 2.0], 9)
    with pytest.raises(TypeError):
        tn.SkyPlanePaBinMaxima()
