"""rotation_matrix_multiply, rotation_matrix_apply, apply_aberration_velocity
and apply_frame_bias against ERFA (pyerfa)."""

import math

import erfa
import numpy as np
import pytest

C_KM_PER_DAY = 25902068371.199997
DALPHA0 = -7.078279744199226e-8
XI0 = -8.056148938997159e-8


@pytest.fixture(scope="module")
def rng():
    return np.random.default_rng(20110101)


def test_multiply_and_apply_match_erfa_exactly(tn, rng):
    # Same operation order as eraRxr/eraRxp (sum over k from 0 upward), so the
    # results are bit-identical.
    for _ in range(200):
        a = rng.normal(size=(3, 3)) * 10.0 ** rng.integers(-3, 4)
        b = rng.normal(size=(3, 3))
        v = rng.normal(size=3) * 1e8
        product = tn.rotation_matrix_multiply(a.tolist(), tuple(map(tuple, b)))
        assert isinstance(product, tuple) and all(isinstance(r, tuple) for r in product)
        assert np.array_equal(np.array(product), erfa.rxr(a, b))
        applied = tn.rotation_matrix_apply(a.tolist(), v.tolist())
        assert isinstance(applied, tuple) and len(applied) == 3
        assert np.array_equal(np.array(applied), erfa.rxp(a, v))


def test_aberration_matches_erfa_ab(tn, rng):
    # eraAb with the light-deflection term switched off (s huge) is the exact
    # special-relativistic aberration; the formula used here agrees with it to
    # third order in beta (beta <= 2e-4 here, so below 1e-11 rad).
    worst = 0.0
    for _ in range(500):
        length = 10.0 ** rng.uniform(-6, 10)
        direction = rng.normal(size=3)
        direction /= np.linalg.norm(direction)
        velocity = rng.normal(size=3)
        velocity *= rng.uniform(0.0, 60.0) * 86400.0 / np.linalg.norm(velocity)
        out = np.array(tn.apply_aberration_velocity((direction * length).tolist(),
                                                    velocity.tolist()))
        beta = velocity / C_KM_PER_DAY
        expected = erfa.ab(direction, beta, 1e30, math.sqrt(1.0 - beta @ beta))
        worst = max(worst, np.linalg.norm(out / length - expected))
        assert np.linalg.norm(out) == pytest.approx(length, rel=1e-15)
    assert worst < 1e-11


def test_aberration_edge_cases(tn):
    # 30 km/s across the line of sight turns it by 1.00069e-4 rad (20.64").
    out = tn.apply_aberration_velocity([1.0, 0.0, 0.0], [0.0, 30.0 * 86400.0, 0.0])
    assert math.atan2(out[1], out[0]) == pytest.approx(1.000692e-4, abs=1e-9)
    assert math.hypot(*out) == pytest.approx(1.0, abs=1e-15)
    assert out[2] == 0.0
    # Zero velocity: the input to rounding.
    xyz = [1.5e8, -2.5e7, 3.0e6]
    assert tn.apply_aberration_velocity(xyz, [0.0, 0.0, 0.0]) == pytest.approx(xyz, rel=1e-15)
    # Shorter than 1e-10: returned as given, the velocity unused (even at c).
    tiny = [5e-11, 0.0, 0.0]
    assert tn.apply_aberration_velocity(tiny, [C_KM_PER_DAY * 2, 0.0, 0.0]) == tuple(tiny)
    assert tn.apply_aberration_velocity([0.0, 0.0, 0.0], [1.0, 2.0, 3.0]) == (0.0, 0.0, 0.0)
    # At or above the speed of light there is no direction.
    out = tn.apply_aberration_velocity([1.0, 0.0, 0.0], [0.0, C_KM_PER_DAY * 1.5, 0.0])
    assert all(math.isnan(x) for x in out)


def test_frame_bias(tn, rng):
    assert tn.apply_frame_bias([1.0, 0.0, 0.0]) == (1.0, -DALPHA0, XI0)
    # The first-order bias against the exact IAU 2000 bias rotation of eraBp00.
    # The neglected second-order terms are below (8.1e-8)^2 = 7e-15; eraBp00
    # derives xi0 as -0.041775" sin(84381.448") = -0.0166171", 7e-13 rad off
    # the IERS -0.016617", which sets the tolerance.
    rb = erfa.bp00(2451545.0, 0.0)[0]
    for _ in range(100):
        v = rng.normal(size=3) * 1e9
        out = np.array(tn.apply_frame_bias(v.tolist()))
        assert np.abs(out - rb @ v).max() <= 1e-12 * np.linalg.norm(v)


NOT_A_NUMBER = "Unable to cast"


@pytest.mark.parametrize("call, exception, message", [
    (lambda tn: tn.rotation_matrix_multiply([[1, 0, 0], [0, 1, 0]], [[1, 0, 0]] * 3),
     RuntimeError, "mat3 must have exactly 3 rows"),
    (lambda tn: tn.rotation_matrix_multiply([[1, 0, 0]] * 3, [[1, 0, 0], [0, 1], [0, 0, 1]]),
     RuntimeError, "mat3 rows must have exactly 3 columns"),
    # The first argument is converted completely before the second is looked at.
    (lambda tn: tn.rotation_matrix_multiply([[1, 0, "x"]] * 3, [[1, 0]]),
     RuntimeError, NOT_A_NUMBER),
    (lambda tn: tn.rotation_matrix_apply([[1, 0, 0]] * 2, [1, 2]),
     RuntimeError, "mat3 must have exactly 3 rows"),
    (lambda tn: tn.rotation_matrix_apply([[1, 0, 0]] * 3, [1, 2, 3, 4]),
     RuntimeError, "vec3 must have exactly 3 components"),
    (lambda tn: tn.apply_aberration_velocity([1, 2, None], [1, 2]),
     RuntimeError, NOT_A_NUMBER),
    (lambda tn: tn.apply_aberration_velocity([1, 2, 3], [1, 2]),
     RuntimeError, "vec3 must have exactly 3 components"),
    (lambda tn: tn.apply_frame_bias([1, 2]),
     RuntimeError, "vec3 must have exactly 3 components"),
    (lambda tn: tn.apply_frame_bias(3.0), TypeError, ""),
    (lambda tn: tn.rotation_matrix_apply(None, [1, 2, 3]), TypeError, ""),
])
def test_argument_errors(tn, call, exception, message):
    with pytest.raises(exception) as info:
        call(tn)
    assert str(info.value).startswith(message)


def test_non_finite_inputs_propagate(tn):
    out = tn.apply_frame_bias([math.inf, 0.0, 0.0])
    assert math.isinf(out[0]) and out[1] == math.inf * -DALPHA0
    out = tn.rotation_matrix_apply([[math.nan, 0, 0], [0, 1, 0], [0, 0, 1]], [1, 1, 1])
    assert math.isnan(out[0]) and out[1:] == (1.0, 1.0)


def test_observer_aberration(tn, probe, rng):
    # The native aberration by an observer evaluator (through the test-only
    # module, with an evaluator of fixed state): the velocity is the state's
    # last three values in km per day, and the result is the one of
    # apply_aberration_velocity to rounding (1/c and division by c differ in
    # the last digit).
    for _ in range(100):
        v = rng.normal(size=3) * 10 ** rng.uniform(-6, 9)
        state = np.concatenate([rng.normal(size=3) * 1.5e8, rng.normal(size=3) * 30.0 * 86400.0])
        ours = np.array(probe.apply_observer_aberration(v.tolist(), state.tolist(), 2451545.0))
        plain = np.array(tn.apply_aberration_velocity(v.tolist(), state[3:].tolist()))
        assert np.abs(ours - plain).max() <= 1e-15 * np.linalg.norm(v)
    # Up to 1e-10 the vector is returned as given, but only after the
    # observer has been evaluated: its failures always reach the caller.
    moving = [0.0, 0.0, 0.0, 0.0, 3e6, 0.0]
    assert probe.apply_observer_aberration([1e-10, 0.0, 0.0], moving, 2451545.0) == (1e-10, 0.0, 0.0)
    with pytest.raises(ValueError, match="^native evaluator epoch must be finite$"):
        probe.apply_observer_aberration([1e-12, 0.0, 0.0], moving, math.nan)
    with pytest.raises(RuntimeError, match="^fixed state evaluator failed$"):
        probe.apply_observer_aberration([1.0, 0.0, 0.0], [math.nan] * 6, 2451545.0)
