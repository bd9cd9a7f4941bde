"""brent_root against scipy.optimize.brentq on the same functions and brackets:
objective evaluations per root (counted by a wrapping callable) and time per
root with a Python objective, median of repeated runs. Both stop at an
absolute tolerance of 1e-12 (brentq: xtol = 1e-12 and its default rtol).
Prints one table; ratio = scipy / this module (above 1: this module is ahead).
Timings here are noisy: compare ratios within one run."""

import math

from scipy.optimize import brentq

import _tavri_native as tn
from timing import per_call_seconds, print_table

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


def main():
    rows = []
    total_ours = total_theirs = 0
    for name, f, a, b in CASES:
        e_ours = count_evaluations(ours, f, a, b)
        e_theirs = count_evaluations(theirs, f, a, b)
        total_ours += e_ours
        total_theirs += e_theirs
        rows.append((f"{name}: evaluations per root", e_ours, e_theirs, "evals"))
        calls = [(f, a, b)] * CALLS
        rows.append((f"{name}: time per root", per_call_seconds(ours, calls, REPEATS),
                     per_call_seconds(theirs, calls, REPEATS), "us"))
    rows.append(("all functions: evaluations", total_ours, total_theirs, "evals"))
    print_table(rows, case="brent_root vs brentq")


if __name__ == "__main__":
    main()
