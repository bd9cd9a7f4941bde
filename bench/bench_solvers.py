"""brent_root against scipy.optimize.brentq on the same functions and brackets:
objective evaluations per root (counted by a wrapping callable) and time per
root with a Python objective, median of repeated runs. Both stop at an
absolute tolerance of 1e-12 (brentq: xtol = 1e-12 and its default rtol).
Prints one table; ratio = scipy / this module (above 1: this module is ahead).
Timings here are noisy: compare ratios within one run."""

import math
import statistics
import time

from scipy.optimize import brentq

import _tavri_native as tn

TOL = 1e-12
REPEATS = 31
CALLS = 200

CASES = [
    ("x^2 - 2", lambda x: x * x - 2.0, 0.0, 2.0),
    ("cos x - x", lambda x: math.cos(x) - x, 0.0, 1.0),
    ("e^x - 3", lambda x: math.exp(x) - 3.0, -1.0, 4.0),
    ("x^3 - 2x - 5", lambda x: x ** 3 - 2.0 * x - 5.0, 2.0, 3.0),
    ("tanh(x - 0.7)", lambda x: math.tanh(x - 0.7), -3.0, 5.0),
    ("sin x", math.sin, 3.0, 4.0),
    ("1/(x + 0.01) - 2", lambda x: 1.0 / (x + 0.01) - 2.0, 0.0, 1.0),
    ("x^9 - 0.5", lambda x: x ** 9 - 0.5, 0.0, 1.5),
    ("x e^x - 1", lambda x: x * math.exp(x) - 1.0, -1.0, 2.0),
    ("log x + x", lambda x: math.log(x) + x, 0.1, 2.0),
]


def count_evaluations(solve, f, a, b):
    n = [0]

    def counted(x):
        n[0] += 1
        return f(x)

    solve(counted, a, b)
    return n[0]


def ours(f, a, b):
    return tn.brent_root(f, a, b, TOL, 100)


def theirs(f, a, b):
    return brentq(f, a, b, xtol=TOL, maxiter=100)


def us_per_root(solve, f, a, b):
    samples = []
    for _ in range(REPEATS):
        t0 = time.perf_counter()
        for _ in range(CALLS):
            solve(f, a, b)
        samples.append((time.perf_counter() - t0) / CALLS * 1e6)
    return statistics.median(samples)


def main():
    print(f"{'function':<18} {'evals':>6} {'brentq':>7} {'ratio':>6} "
          f"{'us/root':>8} {'brentq us':>9} {'ratio':>6}")
    total_ours = total_theirs = 0
    for name, f, a, b in CASES:
        e_ours = count_evaluations(ours, f, a, b)
        e_theirs = count_evaluations(theirs, f, a, b)
        total_ours += e_ours
        total_theirs += e_theirs
        t_ours = us_per_root(ours, f, a, b)
        t_theirs = us_per_root(theirs, f, a, b)
        print(f"{name:<18} {e_ours:>6} {e_theirs:>7} {e_theirs / e_ours:>6.2f} "
              f"{t_ours:>8.2f} {t_theirs:>9.2f} {t_theirs / t_ours:>6.2f}")
    print(f"{'all':<18} {total_ours:>6} {total_theirs:>7} {total_theirs / total_ours:>6.2f}")


if __name__ == "__main__":
    main()
