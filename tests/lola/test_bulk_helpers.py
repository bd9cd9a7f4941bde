"""The bulk vector helpers against numpy and ERFA, longitude reduction and
position-angle binning against exact rational arithmetic and
decimal.ROUND_HALF_UP, the per-bin maxima and the sort against numpy."""

import decimal
import math
from fractions import Fraction

import erfa
import numpy as np
import pytest

import _tavri_native as tn
from lock_release import COUNT, count_while_running

RNG = np.random.default_rng(5104)
NAN = math.nan
INF = math.inf


def columns(n, scale=1e4):
    p = RNG.normal(size=(n, 3)) * scale
    return p, [p[:, k].tolist() for k in range(3)]


def stacked(result):
    return np.column_stack([np.array(v) for v in result])


def random_vec3():
    v = RNG.normal(size=3)
    return v, tn.Vec3(*map(float, v))


def test_vector_helpers_match_numpy():
    p, (x, y, z) = columns(5000)
    r, ref = random_vec3()
    # Three products summed left to right, as numpy's elementwise operations
    # form them: bit for bit.
    dot = p[:, 0] * r[0] + p[:, 1] * r[1] + p[:, 2] * r[2]
    assert np.array_equal(tn.dot_product_bulk(x, y, z, ref), dot)
    assert np.array_equal(stacked(tn.cross_product_bulk(x, y, z, ref)), np.cross(p, r))
    assert np.array_equal(stacked(tn.project_onto_plane_bulk(x, y, z, ref)),
                          p - r[None, :] * dot[:, None])
    # np.linalg.norm sums in its own order: an ulp or two.
    unit = stacked(tn.normalize_vectors_bulk(x, y, z))
    assert np.max(np.abs(unit - p / np.linalg.norm(p, axis=1)[:, None])) <= 4.5e-16
    assert np.max(np.abs(np.linalg.norm(unit, axis=1) - 1.0)) <= 4.5e-16


def test_normalize_vectors_edge_cases():
    out = tn.normalize_vectors_bulk([0.0, 1e-16, 3.0, NAN, 1e-15], [0.0, 0.0, 0.0, 1.0, 0.0],
                                    [0.0, 0.0, 4.0, 0.0, 0.0])
    assert [v[:3] for v in out] == [[0.0, 0.0, 0.6], [0.0, 0.0, 0.0], [0.0, 0.0, 0.8]]
    assert all(math.isnan(v[3]) for v in out)
    assert [v[4] for v in out] == [1.0, 0.0, 0.0]
    # The length is sqrt(x^2 + y^2 + z^2): infinite here, so the unit vector is 0.
    assert tn.normalize_vectors_bulk([1e200], [1e200], [0.0]) == ([0.0], [0.0], [0.0])
    assert tn.cross_product_bulk([1.0], [0.0], [0.0], tn.Vec3(0.0, 1.0, 0.0)) == ([0.0], [0.0], [1.0])
    # A non-unit normal is used as passed.
    assert tn.project_onto_plane_bulk([1.0], [0.0], [0.0], tn.Vec3(2.0, 0.0, 0.0)) == ([-3.0], [0.0], [0.0])


def test_spherical_pair_matches_erfa():
    p, (x, y, z) = columns(5000)
    lon, lat, radius = (np.array(v) for v in tn.cartesian_to_spherical_bulk(x, y, z))
    theta, phi, r = erfa.p2s(p)
    assert np.max(np.abs(lon - np.degrees(theta))) <= 1e-13
    # asin(z / r) against ERFA's atan2(z, rho): one rounding of the ratio,
    # amplified by 1 / cos(lat).
    assert np.all(np.abs(lat - np.degrees(phi)) <= 2.6e-14 / np.maximum(np.cos(phi), 1e-8) + 1e-13)
    assert np.max(np.abs(radius / r - 1.0)) <= 3e-16
    assert tn.cartesian_to_spherical_bulk([0.0, 0.0, -1.0], [0.0, 0.0, -0.0], [0.0, INF, 0.0]) == (
        [0.0, 0.0, -180.0], [0.0, 90.0, 0.0], [0.0, INF, 1.0])

    lon = RNG.uniform(-720, 720, 5000)
    lat = RNG.uniform(-90, 90, 5000)
    radius = 10.0 ** RNG.uniform(-3, 9, 5000)
    out = stacked(tn.spherical_to_cartesian_bulk(lon.tolist(), lat.tolist(), radius.tolist()))
    ref = erfa.s2p(np.radians(lon), np.radians(lat), radius)
    # The same products of sines and cosines, and the degree conversion of
    # angles up to 720: a few 1e-16 of the radius.
    assert np.all(np.abs(out - ref) <= 4e-15 * radius[:, None])


def exact_wrap_below_180(v):
    """v reduced to [-180, 180) in exact rational arithmetic."""
    return float((Fraction(v) + 180) % 360 - 180)


def test_normalize_longitude_bulk():
    values = [180.0, -180.0, 190.0, -190.0, 540.0, 359.5, 0.0, -0.0, 1e-300, 1e10 + 0.25]
    assert tn.normalize_longitude_bulk(values) == [
        -180.0, -180.0, -170.0, 170.0, -180.0, -0.5, 0.0, 0.0, 0.0, -79.75]
    # The double just below -180 comes out as 180; NaN and infinities as NaN.
    assert tn.normalize_longitude_bulk([math.nextafter(-180.0, -INF)]) == [180.0]
    assert all(math.isnan(v) for v in tn.normalize_longitude_bulk([NAN, INF, -INF]))
    random = RNG.uniform(-1e4, 1e4, 5000)
    out = np.array(tn.normalize_longitude_bulk(random.tolist()))
    assert np.all((out >= -180.0) & (out < 180.0))
    # v + 180 rounds once before the exact remainder.
    exact = np.array([exact_wrap_below_180(v) for v in random])
    assert np.max(np.abs(out - exact)) <= 1e-12


def round_half_up(q):
    return int(decimal.Decimal(q).quantize(decimal.Decimal(1), rounding=decimal.ROUND_HALF_UP))


def exact_wrap_180(d):
    """d reduced by whole turns to (-180, 180] in rational arithmetic. The
    result is a double for every |d| below 2^55, which turn-by-turn
    subtraction reaches exactly."""
    d = Fraction(d)
    return float(d - 360 * math.ceil((d - 180) / 360))


def test_bin_by_position_angle_examples_and_halves():
    pa = [10.0, 0.5, -0.5, 1.5, 2.5, 350.0, 180.0, -180.0, 540.0, -2.5, 179.5, -179.5]
    assert tn.bin_by_position_angle(pa, 0.0, 1.0) == [10, 1, -1, 2, 3, -10, 180, 180, 180, -3, 180, -180]
    # A negative width mirrors the bins; the difference is taken before wrapping.
    assert tn.bin_by_position_angle([10.0, 350.0], 0.0, -2.0) == [-5, 5]
    assert tn.bin_by_position_angle([5.0, 355.0], 360.0, 1.0) == [5, -5]


@pytest.mark.parametrize("target, width", [(0.0, 1.0), (123.25, 0.5), (-400.0, 0.1), (10.0, 7.3)])
def test_bin_by_position_angle_against_round_half_up(target, width):
    # Angles on a grid of quarter-widths hit many exact halves.
    pa = np.concatenate([RNG.uniform(-1000, 1000, 3000),
                         target + width * 0.25 * RNG.integers(-3000, 3000, 2000)])
    ours = tn.bin_by_position_angle(pa.tolist(), target, width)
    ref = [round_half_up(exact_wrap_180(p - target) / width) for p in pa]
    assert ours == ref


def test_bin_by_position_angle_huge_differences_reduce_exactly():
    # Turn by turn these would never end (1e300 - 360 == 1e300).
    pa = [1e300, -1e300, 2.0 ** 60 + 4096, 7200.5, 7560.5, 1e17 + 16.0]
    ref = [round_half_up(exact_wrap_180(p) / 1.0) for p in pa]
    assert tn.bin_by_position_angle(pa, 0.0, 1.0) == ref


@pytest.mark.parametrize("pa, target, width, text", [
    ([1.0], 0.0, 0.0, "bin_width_deg must be finite and nonzero"),
    ([], 0.0, -0.0, "bin_width_deg must be finite and nonzero"),
    ([1.0], 0.0, NAN, "bin_width_deg must be finite and nonzero"),
    ([NAN], 0.0, INF, "bin_width_deg must be finite and nonzero"),
    ([1.0, NAN], 0.0, 1.0, "pa_deg - target_pa_deg must be finite (element 1)"),
    ([INF], 0.0, 1.0, "pa_deg - target_pa_deg must be finite (element 0)"),
    ([1.0], NAN, 1.0, "pa_deg - target_pa_deg must be finite (element 0)"),
    ([1.7e308], -1.7e308, 1.0, "pa_deg - target_pa_deg must be finite (element 0)"),
    ([0.0, 180.0], 0.0, 1e-8, "bin of element 1 is outside the 32-bit range"),
    ([180.0], 0.0, 1e-310, "bin of element 0 is outside the 32-bit range"),
    # A quotient of about 2^31 - 0.4 rounds to 2^31, one past the largest int.
    ([180.0], 0.0, 180.0 / 2147483647.6, "bin of element 0 is outside the 32-bit range"),
    ([-180.0 + 1e-9], 0.0, 180.0 / 2147483648.6, "bin of element 0 is outside the 32-bit range"),
])
def test_bin_by_position_angle_refusals(pa, target, width, text):
    with pytest.raises(ValueError) as err:
        tn.bin_by_position_angle(pa, target, width)
    assert str(err.value) == "LOLA: bin_by_position_angle: " + text


def test_bin_by_position_angle_32_bit_limits():
    assert tn.bin_by_position_angle([180.0], 0.0, 180.0 / 2147483647) == [2147483647]
    assert tn.bin_by_position_angle([180.0], 0.0, -180.0 / 2147483648) == [-2147483648]


def reference_max_per_bin(bins, radii):
    """bin -> (largest radius, lowest index among equal radii), by numpy."""
    bins, radii = np.asarray(bins), np.asarray(radii)
    idx = np.arange(len(bins))
    order = np.lexsort((idx, -radii, bins))
    first = np.unique(bins[order], return_index=True)[1]
    win = idx[order][first]
    return {int(bins[i]): (float(radii[i]), int(i)) for i in win}


def test_select_max_radius_per_bin_against_numpy():
    bins = RNG.integers(-50, 50, 20000)
    # Radii on a coarse grid make many ties, which the lowest index wins.
    radii = RNG.integers(0, 40, 20000) * 0.25
    res = tn.select_max_radius_per_bin(bins.tolist(), radii.tolist())
    ours = {b: (r, i) for b, r, i in zip(res.bins, res.radii_km, res.point_indices)}
    assert len(ours) == len(res.bins) == len(res.radii_km) == len(res.point_indices)
    assert ours == reference_max_per_bin(bins, radii)
    # Entries come in the order in which their bins first occur.
    assert res.bins == list(dict.fromkeys(bins.tolist()))


def test_select_max_radius_per_bin_over_the_32_bit_range():
    # Bins spread over the whole 32-bit range, the two ends among them, each
    # occurring several times in shuffled order: a table of every bin between
    # the extremes is out of the question, and many bins share a hash slot.
    distinct = np.concatenate([[-2 ** 31, 2 ** 31 - 1, 0, -1],
                               RNG.integers(-2 ** 31, 2 ** 31, 5000)])
    bins = RNG.permutation(np.repeat(distinct, 4))
    radii = RNG.integers(0, 6, len(bins)) * 0.5
    res = tn.select_max_radius_per_bin(bins.tolist(), radii.tolist())
    ours = {b: (r, i) for b, r, i in zip(res.bins, res.radii_km, res.point_indices)}
    assert len(ours) == len(res.bins)
    assert ours == reference_max_per_bin(bins, radii)
    assert res.bins == list(dict.fromkeys(bins.tolist()))


def test_select_max_radius_per_bin_examples_and_nan():
    res = tn.select_max_radius_per_bin([2, 2, 5], [1.0, 1.0, 3.0])
    assert (res.bins, res.radii_km, res.point_indices) == ([2, 5], [1.0, 3.0], [0, 2])
    res = tn.select_max_radius_per_bin([1, 1, 2, 2, 2], [NAN, 5.0, 1.0, NAN, 0.5])
    # A NaN stored first is never replaced; a NaN never replaces.
    assert res.bins == [1, 2] and res.point_indices == [0, 2]
    assert math.isnan(res.radii_km[0]) and res.radii_km[1] == 1.0
    empty = tn.select_max_radius_per_bin([], [])
    assert (empty.bins, empty.radii_km, empty.point_indices) == ([], [], [])
    res.bins = [7]
    assert res.bins == [7]
    with pytest.raises(TypeError):
        tn.MaxPerBin()


def test_lexsort_by_bin_and_radius_against_numpy():
    assert tn.lexsort_by_bin_and_radius([1, 0, 1, 0], [5.0, 2.0, 3.0, 2.0]) == [1, 3, 2, 0]
    bins = RNG.integers(-2 ** 31, 2 ** 31, 3000).tolist() + RNG.integers(-5, 5, 20000).tolist()
    radii = RNG.integers(0, 30, len(bins)) * 0.5
    # NaN radii, -0 and 0 among them: numpy puts NaN last and keeps ties in
    # input order, as a strict weak order must.
    radii[RNG.integers(0, len(bins), 2000)] = NAN
    radii[RNG.integers(0, len(bins), 500)] = -0.0
    ours = tn.lexsort_by_bin_and_radius(bins, radii.tolist())
    assert ours == np.lexsort((radii, np.array(bins))).tolist()
    assert tn.lexsort_by_bin_and_radius([], []) == []


def test_sort_and_binning_run_without_the_interpreter_lock():
    # The sort and the binning of a million elements outlast the conversion
    # of their lists and results by far: meanwhile this thread keeps running.
    n = 1_000_000
    bins = RNG.integers(-50, 50, n).tolist()
    values = RNG.uniform(-1000.0, 1000.0, n).tolist()
    for call in (lambda: tn.lexsort_by_bin_and_radius(bins, values),
                 lambda: tn.bin_by_position_angle(values, 12.5, 0.25)):
        assert count_while_running(call) == COUNT


LENGTH_CASES = [
    (tn.normalize_vectors_bulk, ([1.0, 2.0, 3.0], [1.0, 2.0, 3.0], [1.0, 2.0])),
    (tn.normalize_vectors_bulk, ([1.0], [], [1.0])),
    (tn.dot_product_bulk, ([1.0, 2.0, 3.0], [1.0, 2.0, 3.0], [1.0, 2.0], tn.Vec3(1, 0, 0))),
    (tn.cross_product_bulk, ([], [1.0], [1.0], tn.Vec3(1, 0, 0))),
    (tn.project_onto_plane_bulk, ([1.0], [1.0], [], tn.Vec3(1, 0, 0))),
    (tn.cartesian_to_spherical_bulk, ([1.0], [1.0, 2.0], [1.0])),
    (tn.spherical_to_cartesian_bulk, ([1.0, 2.0], [1.0, 2.0], [1.0])),
]


@pytest.mark.parametrize("fn, args", LENGTH_CASES)
def test_coordinate_lengths_are_checked(fn, args):
    with pytest.raises(ValueError) as err:
        fn(*args)
    assert str(err.value) == "LOLA: Coordinate vectors must have the same size"


@pytest.mark.parametrize("fn", [tn.select_max_radius_per_bin, tn.lexsort_by_bin_and_radius])
def test_bin_lengths_are_checked(fn):
    with pytest.raises(ValueError) as err:
        fn([1, 2], [1.0, 2.0, 3.0])
    assert str(err.value) == "LOLA: bin_indices and radius_km must have the same size"


def test_empty_lists_and_argument_conversion():
    ref = tn.Vec3(1.0, 0.0, 0.0)
    assert tn.normalize_vectors_bulk([], [], []) == ([], [], [])
    assert tn.dot_product_bulk([], [], [], ref) == []
    assert tn.cross_product_bulk(x=[], y=[], z=[], reference=ref) == ([], [], [])
    assert tn.project_onto_plane_bulk(x_in=[], y_in=[], z_in=[], plane_normal=ref) == ([], [], [])
    assert tn.cartesian_to_spherical_bulk([], [], []) == ([], [], [])
    assert tn.spherical_to_cartesian_bulk(lon_deg=[], lat_deg=[], radius_km=[]) == ([], [], [])
    assert tn.normalize_longitude_bulk(lon_deg=()) == []
    assert tn.bin_by_position_angle(pa_deg=[], target_pa_deg=0.0, bin_width_deg=1.0) == []
    # A bin beyond 32 bits, a non-number and a non-Vec3 fail to convert.
    with pytest.raises(TypeError):
        tn.lexsort_by_bin_and_radius([2 ** 31], [1.0])
    with pytest.raises(TypeError):
        tn.dot_product_bulk([1.0], ["a"], [1.0], ref)
    with pytest.raises(TypeError):
        tn.dot_product_bulk([1.0], [1.0], [1.0], (1.0, 0.0, 0.0))
    with pytest.raises(TypeError):
        tn.select_max_radius_per_bin([1.5], [1.0])
