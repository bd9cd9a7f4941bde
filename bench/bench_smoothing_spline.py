"""CubicSmoothingSpline fit against scipy.interpolate.make_smoothing_spline
(the same penalised least-squares problem, lam = p) for n = 10^3 to 10^6
noisy samples: milliseconds per fit, median of repeated runs. This module is
given Python lists (its constructor's argument type; building them is not
timed) and scipy numpy arrays. Prints one table; ratio = scipy / this module
(above 1: this module is ahead). Timings here are noisy: compare ratios within
one run."""

import statistics
import time

import numpy as np
from scipy.interpolate import make_smoothing_spline

import _tavri_native as tn

P = 0.5


def data(n):
    rng = np.random.default_rng(n)
    x = np.cumsum(rng.uniform(0.01, 0.1, n))
    y = np.sin(x) + rng.normal(0.0, 0.05, n)
    return x, y


def ms_per_fit(fit, repeats):
    samples = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        fit()
        samples.append((time.perf_counter() - t0) * 1e3)
    return statistics.median(samples)


def main():
    print(f"{'n':>8} {'ms/fit':>9} {'scipy ms':>9} {'ratio':>6}")
    for n, repeats in [(10**3, 51), (10**4, 21), (10**5, 9), (10**6, 5)]:
        x, y = data(n)
        xl, yl = x.tolist(), y.tolist()
        ours = ms_per_fit(lambda: tn.CubicSmoothingSpline(xl, yl, P), repeats)
        theirs = ms_per_fit(lambda: make_smoothing_spline(x, y, lam=P), repeats)
        print(f"{n:>8} {ours:>9.3f} {theirs:>9.3f} {theirs / ours:>6.2f}")


if __name__ == "__main__":
    main()
