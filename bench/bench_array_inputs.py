"""numpy arrays against lists as the arguments of the float-list readers: the
same call made from C-contiguous float64 arrays and from the lists of the same
values (ndarray.tolist, built before timing).

- LolaPointCloud from three 1e6-point coordinate arrays;
- IEvaluator.evaluate_batch of 1e5 epochs on DE421's Moon segment (the result,
  1e5 lists of six floats, is built either way);
- the lunar-limb bulk helpers at 1e6 points, the per-bin maximum and the
  lexsort with their bin indices as int64 arrays against lists of ints;
- spk_chebyshev_series_bulk_evaluate of 1e5 epochs on a (100, 3, 13) cube,
  through the shared sequence and cube readers.

Rounds alternate the two calls in one process; each time is the median of its
rounds. Ratio = list time / array time (the lists are the peer: above 1, the
arrays are faster); the target is that the arrays take at most 1.3 times the
list time, a ratio of at least 1 / 1.3. Timings here are noisy: compare ratios
within one run.
"""

import statistics
import time

import numpy as np

import _tavri_native as tn
from timing import de421_path, met_at_least

RNG = np.random.default_rng(23)
# The arrays may take up to 1.3 times the list time.
TARGET_RATIO = 1 / 1.3
N = 1_000_000


def interleaved_medians(first, second, rounds):
    """Medians of the seconds of first() and of second(), timed in alternating
    rounds after one untimed call of each."""
    first()
    second()
    a, b = [], []
    for _ in range(rounds):
        start = time.perf_counter()
        first()
        a.append(time.perf_counter() - start)
        start = time.perf_counter()
        second()
        b.append(time.perf_counter() - start)
    return statistics.median(a), statistics.median(b)


def case(name, call, arrays, rounds=7):
    """(name, array seconds, list seconds) of call(*inputs) for the arrays and
    for their lists."""
    lists = [a.tolist() for a in arrays]
    array_time, list_time = interleaved_medians(lambda: call(*arrays), lambda: call(*lists),
                                                rounds)
    return name, array_time, list_time


def evaluator_rows():
    from jplephem.spk import SPK

    kernel = SPK.open(de421_path())
    moon = kernel[3, 301]
    evaluator = tn.load_spk_segment_evaluator(de421_path(), moon.start_i, moon.end_i, True,
                                              moon.data_type)
    kernel.close()
    epochs = 2451545.0 + RNG.uniform(-20000.0, 20000.0, 100_000)
    return [case("IEvaluator.evaluate_batch 1e5 epochs", evaluator.evaluate_batch, [epochs])]


def cloud_rows():
    x, y, z = (RNG.normal(0.0, 1737.4, N) for _ in range(3))
    return [case("LolaPointCloud 1e6 points", tn.LolaPointCloud, [x, y, z])]


def bulk_helper_rows():
    x, y, z = (RNG.normal(0.0, 1737.4, N) for _ in range(3))
    lon = RNG.uniform(-720.0, 720.0, N)
    lat = RNG.uniform(-90.0, 90.0, N)
    radius = RNG.uniform(1727.0, 1747.0, N)
    pa = RNG.uniform(0.0, 360.0, N)
    bins = RNG.integers(0, 360, N)
    reference = tn.Vec3(0.0, 0.0, 1.0)
    return [
        case("normalize_vectors_bulk", tn.normalize_vectors_bulk, [x, y, z]),
        case("dot_product_bulk", lambda a, b, c: tn.dot_product_bulk(a, b, c, reference),
             [x, y, z]),
        case("cross_product_bulk", lambda a, b, c: tn.cross_product_bulk(a, b, c, reference),
             [x, y, z]),
        case("project_onto_plane_bulk",
             lambda a, b, c: tn.project_onto_plane_bulk(a, b, c, reference), [x, y, z]),
        case("cartesian_to_spherical_bulk", tn.cartesian_to_spherical_bulk, [x, y, z]),
        case("spherical_to_cartesian_bulk", tn.spherical_to_cartesian_bulk, [lon, lat, radius]),
        case("normalize_longitude_bulk", tn.normalize_longitude_bulk, [lon]),
        case("bin_by_position_angle", lambda p: tn.bin_by_position_angle(p, 0.0, 1.0), [pa]),
        case("select_max_radius_per_bin (int64 bins)", tn.select_max_radius_per_bin,
             [bins, radius]),
        case("lexsort_by_bin_and_radius (int64 bins)", tn.lexsort_by_bin_and_radius,
             [bins, radius]),
    ]


def bulk_evaluate_rows():
    cube = RNG.normal(size=(100, 3, 13))
    indices = RNG.integers(0, 100, 100_000)
    s = RNG.uniform(-1.0, 1.0, 100_000)
    scales = np.full(100_000, 0.5)
    arrays = [cube, indices, s, scales]
    lists = [a.tolist() for a in arrays]

    def run(c, i, v, d):
        return tn.spk_chebyshev_series_bulk_evaluate(c, i, v, d, False)

    array_time, list_time = interleaved_medians(lambda: run(*arrays), lambda: run(*lists), 7)
    return [("spk_chebyshev_series_bulk_evaluate 1e5 epochs", array_time, list_time)]


def main():
    print(f"module: {tn.__file__}")
    rows = cloud_rows() + evaluator_rows() + bulk_helper_rows() + bulk_evaluate_rows()
    width = max(len(row[0]) for row in rows)
    print(f"{'case':<{width}}  {'arrays':>10}  {'lists':>10}  {'ratio':>6}"
          f"  target: ratio >= {TARGET_RATIO:.2f} (1 / 1.3)")
    for name, array_time, list_time in rows:
        ratio = list_time / array_time
        mark = met_at_least(ratio, TARGET_RATIO)
        print(f"{name:<{width}}  {array_time * 1e3:7.2f} ms  {list_time * 1e3:7.2f} ms"
              f"  {ratio:6.2f}  {mark}")


if __name__ == "__main__":
    main()
