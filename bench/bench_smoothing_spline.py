"""CubicSmoothingSpline fit against scipy.interpolate.make_smoothing_spline
(the same penalised least-squares problem, lam = p) for n = 10^3 to 10^6
noisy samples: milliseconds per fit, median of repeated runs. This module is
given Python lists (its constructor's argument type; building them is not
timed) and scipy numpy arrays. Prints one table; ratio = scipy / this module
(above 1: this module is ahead). Timings here are noisy: compare ratios within
one run."""

import numpy as np
from scipy.interpolate import make_smoothing_spline

import _tavri_native as tn
from timing import median_seconds, print_table

P = 0.5


def data(n):
    rng = np.random.default_rng(n)
    x = np.cumsum(rng.uniform(0.01, 0.1, n))
    y = np.sin(x) + rng.normal(0.0, 0.05, n)
    return x, y


def main():
    rows = []
    for n, repeats in [(10**3, 51), (10**4, 21), (10**5, 9), (10**6, 5)]:
        x, y = data(n)
        xl, yl = x.tolist(), y.tolist()
        ours = median_seconds(lambda: tn.CubicSmoothingSpline(xl, yl, P), repeats)
        theirs = median_seconds(lambda: make_smoothing_spline(x, y, lam=P), repeats)
        rows.append((f"n = {n} vs make_smoothing_spline", ours, theirs))
    print_table(rows, case="fit of n samples", unit="ms")


if __name__ == "__main__":
    main()
