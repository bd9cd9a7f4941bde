"""CubicSmoothingSpline against scipy's make_smoothing_spline (the same penalised
least-squares problem with lam = p), the natural CubicSpline at p = 0, and an
mpmath solution of Reinsch's equations for the smallest cases."""

import math

import mpmath
import numpy as np
import pytest
from scipy.interpolate import CubicSpline, make_smoothing_spline

import _tavri_native as tn

RNG = np.random.default_rng(112)


def noisy_data(n, seed):
    rng = np.random.default_rng(seed)
    x = np.cumsum(rng.uniform(0.05, 0.5, n))
    y = np.sin(x) + 0.5 * np.cos(3.1 * x) + rng.normal(0.0, 0.1, n)
    return x, y


def spline(x, y, p):
    return tn.CubicSmoothingSpline(list(map(float, x)), list(map(float, y)), p)


def evaluate_all(s, points):
    return np.array([s.evaluate(float(t)) for t in points])


@pytest.mark.parametrize("n, seed", [(5, 1), (12, 2), (60, 3)])
@pytest.mark.parametrize("p", [1e-4, 1e-2, 1.0, 10.0])
def test_matches_scipy_make_smoothing_spline(n, seed, p):
    x, y = noisy_data(n, seed)
    ours = spline(x, y, p)
    theirs = make_smoothing_spline(x, y, lam=p)
    inside = np.linspace(x[0], x[-1], 997)
    # Both solve the same banded system in double precision; its condition grows
    # with p / h^3 (h >= 0.05 here), which puts both solutions within about
    # 1e-11 (1 + p) of the exact one (checked against mpmath at n = 50, p = 100).
    tol = 1e-10 * (1.0 + p)
    assert np.max(np.abs(evaluate_all(ours, inside) - theirs(inside))) <= tol
    assert np.max(np.abs(np.array(ours.get_y_hat()) - theirs(x))) <= tol
    # The second derivatives at the knots; scipy's are 0 at the ends too.
    m = np.array(ours.get_M())
    assert m[0] == 0.0 and m[-1] == 0.0
    assert np.max(np.abs(m - theirs.derivative(2)(x))) <= 10 * tol
    assert ours.get_knots() == list(map(float, x))


def test_p_zero_is_the_natural_interpolating_spline():
    x, y = noisy_data(40, 4)
    ours = spline(x, y, 0.0)
    natural = CubicSpline(x, y, bc_type="natural")
    inside = np.linspace(x[0], x[-1], 1001)
    scale = np.max(np.abs(y))
    # Interpolation: a well-conditioned tridiagonal solve, rounding only.
    assert np.max(np.abs(evaluate_all(ours, inside) - natural(inside))) <= 1e-13 * scale
    assert np.max(np.abs(np.array(ours.get_y_hat()) - y)) <= 1e-15 * scale
    assert np.max(np.abs(np.array(ours.get_M()) - natural(x, 2))) <= 1e-11 * scale
    # At the knots the spline gives the data (here y_hat = y exactly).
    assert [ours.evaluate(float(v)) for v in x] == pytest.approx(list(y), abs=1e-14 * scale)


def reinsch_exact(x, y, p):
    """(R + p Q^T Q) g = Q^T y and y_hat = y - p Q g, solved at 40 digits."""
    mpmath.mp.dps = 40
    n, m = len(x), len(x) - 2
    h = [mpmath.mpf(float(x[i + 1])) - mpmath.mpf(float(x[i])) for i in range(n - 1)]
    R, Q = mpmath.zeros(m, m), mpmath.zeros(n, m)
    for j in range(m):
        R[j, j] = (h[j] + h[j + 1]) / 3
        if j + 1 < m:
            R[j, j + 1] = R[j + 1, j] = h[j + 1] / 6
        Q[j, j], Q[j + 1, j], Q[j + 2, j] = 1 / h[j], -(1 / h[j] + 1 / h[j + 1]), 1 / h[j + 1]
    Y = mpmath.matrix([mpmath.mpf(float(v)) for v in y])
    g = mpmath.lu_solve(R + p * Q.T * Q, Q.T * Y)
    y_hat = Y - p * Q * g
    return [0.0] + [float(v) for v in g] + [0.0], [float(v) for v in y_hat]


@pytest.mark.parametrize("x, y", [
    ([0.0, 1.0, 3.0], [1.0, -2.0, 0.5]),             # one interior knot
    ([0.0, 0.5, 2.0, 2.25], [0.0, 1.0, -1.0, 3.0]),   # two interior knots
    ([-3.0, -1.0, 0.0, 0.1, 4.0], [2.0, 0.0, 1.0, 1.5, -1.0]),
])
@pytest.mark.parametrize("p", [0.0, 0.3, 50.0])
def test_small_systems_match_the_exact_solution(x, y, p):
    s = tn.CubicSmoothingSpline(x, y, p)
    m, y_hat = reinsch_exact(x, y, p)
    # A handful of knots: rounding of a few operations, 1e-13 of the data scale.
    assert s.get_M() == pytest.approx(m, abs=1e-12)
    assert s.get_y_hat() == pytest.approx(y_hat, abs=1e-13)


def test_one_and_two_knots():
    one = tn.CubicSmoothingSpline([2.0], [7.5], 3.0)
    assert [one.evaluate(t) for t in (-1e9, 2.0, 5.0)] == [7.5, 7.5, 7.5]
    assert one.get_M() == [0.0] and one.get_y_hat() == [7.5] and one.get_knots() == [2.0]
    two = tn.CubicSmoothingSpline([1.0, 3.0], [2.0, 6.0], 10.0)
    assert two.get_y_hat() == [2.0, 6.0] and two.get_M() == [0.0, 0.0]
    assert two.evaluate(2.0) == 4.0 and two.evaluate(1.5) == 3.0
    assert two.evaluate(0.0) == 2.0 and two.evaluate(9.0) == 6.0


@pytest.mark.parametrize("p", [0.0, 1.0, 1e6])
def test_points_on_a_line_are_reproduced(p):
    x = np.cumsum(RNG.uniform(0.1, 1.0, 30))
    y = 3.0 - 0.75 * x
    s = spline(x, y, p)
    # Q^T y = 0 for collinear data, so g = 0 up to the rounding of Q^T y.
    assert np.max(np.abs(s.get_M())) <= 1e-12
    inside = np.linspace(x[0], x[-1], 200)
    assert np.max(np.abs(evaluate_all(s, inside) - (3.0 - 0.75 * inside))) <= 1e-11


def test_large_p_tends_to_the_least_squares_line():
    x, y = noisy_data(50, 5)
    slope, intercept = np.polyfit(x, y, 1)
    s = spline(x, y, 1e10)
    # The curvature term dominates: y_hat differs from the line by O(1 / p)
    # relative to the data's curvature.
    assert np.max(np.abs(np.array(s.get_y_hat()) - (intercept + slope * x))) <= 1e-4


def test_outside_the_knots_is_constant_and_knots_give_y_hat():
    x, y = noisy_data(20, 6)
    s = spline(x, y, 0.1)
    y_hat = s.get_y_hat()
    assert s.evaluate(float(x[0]) - 10.0) == y_hat[0] == s.evaluate(float(x[0]))
    assert s.evaluate(float(x[-1]) + 1e300) == y_hat[-1] == s.evaluate(float(x[-1]))
    for k in range(1, 19):
        assert s.evaluate(float(x[k])) == pytest.approx(y_hat[k], abs=1e-14)


def test_accepts_negative_zero_and_any_sequence():
    s = tn.CubicSmoothingSpline((0.0, 1.0, 2.0), range(3), -0.0)
    assert s.get_y_hat() == pytest.approx([0.0, 1.0, 2.0], abs=1e-15)
    s = tn.CubicSmoothingSpline(x=np.array([0.0, 1.0, 2.0, 4.0]), y=[1, 0, 1, 0], p=0.5)
    assert s.evaluate(target=1.0) == pytest.approx(s.get_y_hat()[1], abs=1e-15)


ERRORS = [
    (([], [], 1.0), ValueError, "CubicSmoothingSpline: x and y must have the same non-zero length"),
    (([0.0, 1.0], [1.0], 1.0), ValueError,
     "CubicSmoothingSpline: x and y must have the same non-zero length"),
    # Lengths before p, p before the values.
    (([0.0, 1.0], [1.0], math.nan), ValueError,
     "CubicSmoothingSpline: x and y must have the same non-zero length"),
    (([0.0, 1.0], [1.0, 2.0], -1e-300), ValueError,
     "CubicSmoothingSpline: p must be finite and non-negative"),
    (([0.0, 1.0], [1.0, 2.0], math.inf), ValueError,
     "CubicSmoothingSpline: p must be finite and non-negative"),
    (([0.0, math.nan], [1.0, 2.0], math.nan), ValueError,
     "CubicSmoothingSpline: p must be finite and non-negative"),
    (([0.0, math.nan], [1.0, 2.0], 1.0), ValueError,
     "CubicSmoothingSpline: x and y values must be finite"),
    (([0.0, 1.0], [1.0, math.inf], 1.0), ValueError,
     "CubicSmoothingSpline: x and y values must be finite"),
    (([0.0, 1.0, 1.0], [1.0, 2.0, 3.0], 1.0), ValueError,
     "CubicSmoothingSpline: x values must be strictly increasing"),
    # The first offending index decides: decreasing at 1 before NaN at 2.
    (([0.0, -1.0, math.nan], [1.0, 2.0, 3.0], 1.0), ValueError,
     "CubicSmoothingSpline: x values must be strictly increasing"),
    (([0.0, 1.0, math.nan], [1.0, 2.0, 3.0], 1.0), ValueError,
     "CubicSmoothingSpline: x and y values must be finite"),
    ((5.0, [1.0], 1.0), TypeError, None),
    ((["a"], [1.0], 1.0), TypeError, None),
]


@pytest.mark.parametrize("args, exc, message", ERRORS)
def test_constructor_errors(args, exc, message):
    with pytest.raises(exc) as info:
        tn.CubicSmoothingSpline(*args)
    if message is not None:
        assert str(info.value) == message


@pytest.mark.parametrize("target", [math.nan, math.inf, -math.inf])
def test_evaluate_refuses_non_finite_targets(target):
    s = tn.CubicSmoothingSpline([0.0, 1.0, 2.0], [0.0, 1.0, 0.0], 1.0)
    with pytest.raises(ValueError, match="^CubicSmoothingSpline: target must be finite$"):
        s.evaluate(target)


def test_tiny_spacings_that_overflow_the_system_are_reported():
    # 1 / h overflows for h = 1e-310, and 0 * inf makes the system NaN: the
    # factorisation refuses it rather than returning NaN values.
    with pytest.raises(RuntimeError,
                       match="^CubicSmoothingSpline Cholesky: system is not positive-definite$"):
        tn.CubicSmoothingSpline([0.0, 1e-310, 2e-310], [0.0, 1.0, 0.0], 0.0)
