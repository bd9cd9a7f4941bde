"""Chebyshev record evaluation: the native three-component kernels, AVX2
against scalar, in ns per record evaluation (a timing driver that CMake builds
beside the module, against its native library and with its flags), and spk_chebyshev_series_bulk_evaluate
on 10^5 requests against numpy.polynomial.chebyshev.chebval over the same
records. Prints one table; ratio = peer time / this module's time (above 1:
this module is ahead). Timings here are noisy: compare ratios within one run."""

import subprocess

import numpy as np
from numpy.polynomial import chebyshev as npcheb

import _tavri_native as tn
from timing import median_seconds, print_table

from devkit.native_build import probe_path  # the project root, put on the path by timing

REPEATS = 7


def kernel_timings():
    out = subprocess.run([str(probe_path("chebyshev_kernel_timing"))], check=True,
                         capture_output=True, text=True).stdout
    timings = {}
    for line in out.splitlines():
        n, name, ns = line.split()
        timings[(int(n), name)] = float(ns) * 1e-9  # seconds
    return timings


def bulk_rows():
    rng = np.random.default_rng(3)
    records, components, n, requests = 1000, 3, 13, 100_000
    series = rng.uniform(-1, 1, (records, components, n)) * 1e8      # highest degree first
    indices = rng.integers(0, records, requests)
    s_values = rng.uniform(-1, 1, requests)
    scales = rng.uniform(0.5, 2.0, requests)
    series_list, index_list = series.tolist(), indices.tolist()
    s_list, scale_list = s_values.tolist(), scales.tolist()
    c0_first = series[:, :, ::-1].copy()

    def numpy_arrays(need_rates):
        c = np.moveaxis(c0_first[indices], 2, 0)                      # n x requests x comps
        x = s_values[:, None]
        values = npcheb.chebval(x, c, tensor=False)
        if need_rates:
            return values, npcheb.chebval(x, npcheb.chebder(c), tensor=False) * scales[:, None]
        return values, None

    def numpy_lists(need_rates):
        # the same interface as the module function: Python lists in and out
        cube = np.asarray(series_list)[np.asarray(index_list)][:, :, ::-1]
        c = np.moveaxis(cube, 2, 0)
        x = np.asarray(s_list)[:, None]
        values = npcheb.chebval(x, c, tensor=False).tolist()
        if need_rates:
            d = npcheb.chebval(x, npcheb.chebder(c), tensor=False) * np.asarray(scale_list)[:, None]
            return values, d.tolist()
        return values, None

    rows = []
    for need_rates in (False, True):
        ours = median_seconds(lambda: tn.spk_chebyshev_series_bulk_evaluate(
            series_list, index_list, s_list, scale_list, need_rates), REPEATS)
        peer_arrays = median_seconds(lambda: numpy_arrays(need_rates), REPEATS)
        peer_lists = median_seconds(lambda: numpy_lists(need_rates), REPEATS)
        what = "values and rates" if need_rates else "values"
        rows.append((f"bulk 1e5 requests, 3 x 13, {what}, vs chebval on arrays",
                     ours, peer_arrays, "ms"))
        rows.append((f"bulk 1e5 requests, 3 x 13, {what}, vs chebval lists in/out",
                     ours, peer_lists, "ms"))
    return rows


def main():
    timings = kernel_timings()
    rows = []
    for n in range(11, 16):
        if (n, "avx2_values") not in timings:
            break
        rows.append((f"3-component record, n={n}, values: AVX2 vs scalar",
                     timings[(n, "avx2_values")], timings[(n, "scalar_values")], "ns"))
        rows.append((f"3-component record, n={n}, values+derivatives: AVX2 vs scalar",
                     timings[(n, "avx2_values_derivatives")],
                     timings[(n, "scalar_values_derivatives")], "ns"))
        rows.append((f"3-component record, n={n}, values+derivatives: dispatching kernel vs scalar",
                     timings[(n, "dispatch_values_derivatives")],
                     timings[(n, "scalar_values_derivatives")], "ns"))
    rows += bulk_rows()

    print_table(rows, case="work")
    if (0, "processor_test") in timings:
        print(f"(one fresh processor test, CPUID + XGETBV: "
              f"{timings[(0, 'processor_test')] * 1e9:.1f} ns)")


if __name__ == "__main__":
    main()
