"""Root finders, minimiser, scanners and light time: against scipy.optimize,
with recording callables for the evaluation order and the fixed messages."""

import math
import sys

import pytest
from scipy.optimize import brentq, fminbound, minimize_scalar

import _tavri_native as tn

GOLDEN = 0.5 * (3.0 - math.sqrt(5.0))


class Recorder:
    """A callable that logs every argument it is called with."""

    def __init__(self, fn, log=None, tag=None):
        self.fn, self.calls, self.log, self.tag = fn, [], log, tag

    def __call__(self, x):
        self.calls.append(x)
        if self.log is not None:
            self.log.append((self.tag, x))
        return self.fn(x)


ROOT_CASES = [
    # (f, a, b); each with a simple root where |f'| >= 0.3, so |f| < 1e-12
    # places the point within about 3e-12 of the root.
    (lambda x: x * x - 2.0, 0.0, 2.0),
    (lambda x: math.cos(x) - x, 0.0, 1.0),
    (lambda x: math.exp(x) - 3.0, -1.0, 4.0),
    (lambda x: x ** 3 - 2.0 * x - 5.0, 2.0, 3.0),
    (lambda x: math.tanh(x - 0.7), -3.0, 5.0),
    (lambda x: math.sin(x), 3.0, 4.0),
    (lambda x: 1.0 / (x + 0.01) - 2.0, 0.0, 1.0),
]


@pytest.mark.parametrize("f, a, b", ROOT_CASES)
def test_brent_root_agrees_with_scipy_brentq(f, a, b):
    expected = brentq(f, a, b, xtol=1e-15, rtol=4 * sys.float_info.epsilon)
    assert tn.brent_root(f, a, b) == pytest.approx(expected, abs=5e-12)
    # The ends in either order.
    assert tn.brent_root(f, b, a) == pytest.approx(expected, abs=5e-12)


def test_brent_root_sqrt2_within_the_default_tolerance():
    assert abs(tn.brent_root(lambda x: x * x - 2.0, 0.0, 2.0) - math.sqrt(2.0)) < 1e-12


def test_brent_root_evaluation_order_on_a_line():
    # f(0) = -0.25, f(1) = 0.75: the ends swap so that b = 0 holds the smaller
    # |f|; the first trial is the secant point 0.25, where f is 0, and |f| < tol
    # then returns it.
    f = Recorder(lambda x: x - 0.25)
    assert tn.brent_root(f, 0.0, 1.0) == 0.25
    assert f.calls == [0.0, 1.0, 0.25]


def test_brent_root_evaluation_order_through_secant_and_inverse_quadratic_steps():
    # Wallis's cubic on (2, 3): f(2) = -1, f(3) = 16, so the ends swap (b = 2).
    def f(x):
        return x ** 3 - 2.0 * x - 5.0

    rec = Recorder(f)
    tn.brent_root(rec, 2.0, 3.0, max_iter=3)
    # Step 1: c = a, so fa = fc and the secant point 2 + 1/17 is taken; it lies
    # in [2, (3a + b)/4 = 2.75] and moves less than |b - c| / 2. f < 0 there,
    # so it replaces b.
    a, fa, b, fb = 3.0, 16.0, 2.0, -1.0
    s1 = b - fb * (b - a) / (fb - fa)
    assert s1 == 2.0 + 1.0 / 17.0
    # Step 2: three distinct values: inverse quadratic interpolation through
    # (a, fa), (b, fb) and the old b as c.
    c, fc, b, fb = b, fb, s1, f(s1)
    s2 = (a * fb * fc / ((fa - fb) * (fa - fc)) + b * fa * fc / ((fb - fa) * (fb - fc))
          + c * fa * fb / ((fc - fa) * (fc - fb)))
    # Step 3: f(s2) > 0 replaces a; |f(s2)| < |f(s1)| swaps the ends, so a = s1
    # = c and the secant through s1 and s2 follows.
    fs2 = f(s2)
    assert fs2 > 0.0 and abs(fs2) < abs(fb)
    a, fa, b, fb = s1, fb, s2, fs2
    s3 = b - fb * (b - a) / (fb - fa)
    assert rec.calls == [2.0, 3.0, s1, s2, s3]


@pytest.mark.parametrize("f, a, b", ROOT_CASES)
def test_brent_root_calls_f_at_the_ends_first_and_once_per_iteration(f, a, b):
    rec = Recorder(f)
    tn.brent_root(rec, a, b, max_iter=7)
    assert rec.calls[:2] == [a, b]
    assert len(rec.calls) <= 2 + 7
    assert all(min(a, b) <= x <= max(a, b) for x in rec.calls)


def test_brent_root_end_point_roots_and_iteration_limit():
    ident = Recorder(lambda x: x)
    assert tn.brent_root(ident, 0.0, 1.0) == 0.0
    assert ident.calls == [0.0, 1.0]
    # max_iter = 0 returns the end with the smaller |f| after two evaluations.
    g = Recorder(lambda x: x - 0.9)
    assert tn.brent_root(g, 0.0, 1.0, max_iter=0) == 1.0
    assert g.calls == [0.0, 1.0]
    assert tn.brent_root(lambda x: x - 0.1, 0.0, 1.0, 1e-12, 0) == 0.0


MIN_CASES = [
    (lambda x: (x - 0.3) ** 2, 0.0, 1.0),
    (lambda x: math.cos(x), 2.0, 4.5),
    (lambda x: x ** 4 - 3.0 * x + 1.0, -2.0, 3.0),
    (lambda x: math.exp(x) - 2.0 * x, -1.0, 2.0),
    (lambda x: abs(x - 1.25), 0.0, 2.0),
]


@pytest.mark.parametrize("f, a, b", MIN_CASES)
def test_brent_minimize_agrees_with_scipy(f, a, b):
    bounded = fminbound(f, a, b, xtol=1e-12)
    brent = minimize_scalar(f, bracket=(a, 0.5 * (a + b), b), method="brent", tol=1e-12).x
    got = tn.brent_minimize(f, a, b)
    # At a smooth minimum f changes by eps |f| over sqrt(2 eps |f| / f'') in x,
    # so any double-precision minimiser places it to about 1e-8; the kink of
    # |x - 1.25| is found to the tolerance.
    assert got == pytest.approx(bounded, abs=2e-8)
    assert got == pytest.approx(brent, abs=2e-8)
    assert f(got) <= f(bounded) + 1e-15


def test_brent_minimize_quadratic_and_first_evaluation_point():
    f = Recorder(lambda x: (x - 0.3) ** 2)
    got = tn.brent_minimize(f, 0.0, 1.0)
    assert got == pytest.approx(0.3, abs=1e-12)
    # scipy's fminbound starts from the same golden-section point.
    assert f.calls[0] == 0.0 + GOLDEN * (1.0 - 0.0) == 0.3819660112501051
    assert all(0.0 < x < 1.0 for x in f.calls)


def test_brent_minimize_iteration_limits_and_reversed_bracket():
    f = Recorder(lambda x: (x - 0.3) ** 2)
    assert tn.brent_minimize(f, 0.0, 1.0, max_iter=0) == 0.3819660112501051
    assert f.calls == [0.3819660112501051]
    # One iteration: a golden-section step from x toward b, which is worse, so
    # x stays the answer.
    g = Recorder(lambda x: (x - 0.3) ** 2)
    assert tn.brent_minimize(g, 0.0, 1.0, 1e-12, 1) == 0.3819660112501051
    assert g.calls == [0.3819660112501051, 0.3819660112501051 + GOLDEN * (1.0 - 0.3819660112501051)]
    h = Recorder(lambda x: (x - 0.3) ** 2)
    assert tn.brent_minimize(h, 1.0, 0.0) == 0.6180339887498949
    assert len(h.calls) == 1
    assert tn.brent_minimize(lambda x: x, 2.0, 2.0) == 2.0


@pytest.mark.parametrize("f, df, a, b", [
    (lambda x: x * x - 2.0, lambda x: 2.0 * x, 0.0, 2.0),
    (lambda x: math.cos(x) - x, lambda x: -math.sin(x) - 1.0, 0.0, 1.0),
    (lambda x: math.exp(x) - 3.0, math.exp, -1.0, 4.0),
    (lambda x: x ** 3 - 2.0 * x - 5.0, lambda x: 3.0 * x * x - 2.0, 2.0, 3.0),
])
def test_newton_safe_agrees_with_scipy_brentq(f, df, a, b):
    expected = brentq(f, a, b, xtol=1e-15, rtol=4 * sys.float_info.epsilon)
    assert tn.newton_safe(f, df, a, b) == pytest.approx(expected, abs=5e-12)


def test_newton_safe_evaluation_order():
    log = []
    f = Recorder(lambda x: x - 0.25, log, "f")
    df = Recorder(lambda x: 1.0, log, "df")
    # Ends, midpoint; then per iteration f and df at x, the Newton point, and f
    # there. The Newton step lands on the root 0.25, which becomes b.
    assert tn.newton_safe(f, df, 0.0, 1.0, max_iter=2) == 0.25
    assert log == [("f", 0.0), ("f", 1.0), ("f", 0.5),
                   ("f", 0.5), ("df", 0.5), ("f", 0.25),
                   ("f", 0.25), ("df", 0.25), ("f", 0.25)]


def test_newton_safe_returns_a_near_zero_end_before_the_bracket_test():
    df = Recorder(lambda x: 1.0)
    # f(a) = 0 and f(b) = 1 > 0: same sign, but a is returned first.
    assert tn.newton_safe(lambda x: x * x, df, 0.0, 1.0) == 0.0
    assert tn.newton_safe(lambda x: x - 2.0, df, 0.0, 2.0) == 2.0
    assert tn.newton_safe(lambda x: x - 1.0, df, 0.0, 2.0) == 1.0
    assert df.calls == []
    assert tn.newton_safe(lambda x: x - 0.3, df, 0.0, 1.0, max_iter=0) == 0.5


def test_newton_safe_bisects_where_the_derivative_vanishes():
    # df = 0 everywhere forces bisection; it still converges to the root.
    got = tn.newton_safe(lambda x: x - 0.3, lambda x: 0.0, 0.0, 1.0, tol=1e-12, max_iter=200)
    assert got == pytest.approx(0.3, abs=2e-12)


def test_find_roots_of_sine():
    roots = tn.find_roots(math.sin, 0.5, 10.0, 1.0)
    assert roots == pytest.approx([math.pi, 2 * math.pi, 3 * math.pi], abs=1e-12)
    # sin(0) is exactly 0 at the first sample.
    assert tn.find_roots(math.sin, 0.0, 10.0, 1.0)[0] == 0.0
    # Each refined root agrees with brentq on its step.
    for lo in range(3, 10, 3):
        step_root = brentq(math.sin, float(lo), float(lo + 1), xtol=1e-15)
        assert any(abs(r - step_root) <= 1e-12 for r in tn.find_roots(math.sin, 0.5, 10.0, 1.0))


def test_find_roots_evaluation_order_with_a_zero_sample():
    # The sample at 2 is a zero: it ends one step and starts the next, and each
    # step refines to it. Each refinement evaluates its two ends again.
    f = Recorder(lambda x: x - 2.0)
    assert tn.find_roots(f, 0.0, 4.0, 1.0) == [2.0, 2.0]
    assert f.calls == [0.0, 1.0, 2.0, 1.0, 2.0, 3.0, 2.0, 3.0, 4.0]


def test_find_roots_clips_the_last_step_and_needs_a_forward_interval():
    f = Recorder(lambda x: x - 2.9)
    assert tn.find_roots(f, 0.0, 3.0, 2.0) == pytest.approx([2.9], abs=1e-12)
    assert f.calls[:3] == [0.0, 2.0, 3.0]
    assert max(f.calls) == 3.0
    for a, b, dt in [(5.0, 5.0, 1.0), (5.0, 4.0, 1.0), (5.0, 5.0, 0.0), (5.0, 4.0, -1.0)]:
        g = Recorder(lambda x: x)
        assert tn.find_roots(g, a, b, dt) == []
        assert g.calls == [a]


def test_find_roots_samples_accumulate_the_step():
    f = Recorder(lambda x: 1.0)
    tn.find_roots(f, 0.0, 1.0, 0.1)
    expected, x = [0.0], 0.0
    while 1.0 > x:
        x = min(x + 0.1, 1.0)
        expected.append(x)
    assert f.calls == expected


def test_find_extrema_quadratic_and_short_intervals():
    assert tn.find_extrema(lambda x: (x - 0.5) ** 2, 0.0, 1.0, 0.1) == pytest.approx([0.5], abs=1e-8)
    f = Recorder(lambda x: x)
    assert tn.find_extrema(f, 0.0, 1.0, 0.6) == []
    assert f.calls == []


def test_find_extrema_maxima_are_true_maxima():
    got = tn.find_extrema(math.sin, 0.0, 10.0, 0.5)
    expected = [math.pi / 2, 3 * math.pi / 2, 5 * math.pi / 2]
    assert got == pytest.approx(expected, abs=2e-8)
    # Each maximum is where scipy's bounded minimiser puts the minimum of -sin
    # on the same bracket of neighbouring samples.
    assert got[0] == pytest.approx(fminbound(lambda x: -math.sin(x), 1.0, 2.0, xtol=1e-12), abs=2e-8)
    assert got[2] == pytest.approx(fminbound(lambda x: -math.sin(x), 7.5, 8.5, xtol=1e-12), abs=2e-8)


def test_find_extrema_samples_stay_inside_and_plateaus_yield_nothing():
    f = Recorder(math.cos)
    tn.find_extrema(f, 0.0, 7.0, 0.5)
    assert f.calls[:3] == [0.0, 0.5, 1.0]
    assert all(0.0 <= x <= 7.0 for x in f.calls)
    assert tn.find_extrema(lambda x: 1.0, 0.0, 5.0, 0.5) == []
    assert tn.find_extrema(lambda x: math.floor(x), 0.0, 5.0, 0.25) == []


def test_light_time_constant_target():
    target = Recorder(lambda t: tn.Vec3(1.0, 0.0, 0.0))
    got = tn.solve_light_time(target, tn.Vec3(0.0, 0.0, 0.0), 2451545.0)
    assert got == 0.005775518331436996
    # The second iteration finds no change.
    assert target.calls == [2451545.0, 2451545.0 - 0.005775518331436996]
    none = Recorder(lambda t: tn.Vec3(1.0, 0.0, 0.0))
    assert tn.solve_light_time(none, tn.Vec3(0.0, 0.0, 0.0), 2451545.0, initial_tau=0.25,
                               max_iter=0) == 0.25
    assert none.calls == []


def test_light_time_of_a_moving_target_solves_the_light_time_equation():
    c = 0.005775518331436996  # days of light travel per AU

    def target(t):
        # A body receding at 0.01 AU/day from 5 AU at t = 0.
        return tn.Vec3(5.0 + 0.01 * t, 0.0, 0.0)

    observer = tn.Vec3(0.0, 0.0, 0.0)
    tau = tn.solve_light_time(target, observer, 10.0, tol=1e-15, max_iter=50)
    # tau = (5 + 0.01 (10 - tau)) c has the closed form below.
    closed = (5.0 + 0.1) * c / (1.0 + 0.01 * c)
    assert tau == pytest.approx(closed, rel=1e-14)
    # The iteration limit returns the last computed value.
    assert tn.solve_light_time(target, observer, 10.0, max_iter=1) == (5.0 + 0.1) * c


def test_keyword_arguments_and_defaults():
    assert tn.brent_root(f=lambda x: x - 0.5, a=0.0, b=1.0, tol=1e-10, max_iter=50) == pytest.approx(0.5)
    assert tn.brent_minimize(f=lambda x: (x - 0.5) ** 2, a=0.0, b=1.0, tol=1e-10,
                             max_iter=50) == pytest.approx(0.5)
    assert tn.newton_safe(f=lambda x: x - 0.5, df=lambda x: 1.0, a=0.0, b=1.0, tol=1e-10,
                          max_iter=50) == pytest.approx(0.5)
    assert tn.find_roots(f=math.sin, a=3.0, b=4.0, dt=0.5, tol=1e-10) == pytest.approx([math.pi])
    assert tn.find_extrema(f=math.cos, a=3.0, b=4.0, dt=0.25, tol=1e-10) == pytest.approx(
        [math.pi], abs=1e-6)
    assert tn.solve_light_time(target_ephemeris=lambda t: tn.Vec3(2.0, 0.0, 0.0),
                               observer_pos=tn.Vec3(0.0, 0.0, 0.0), t_obs=0.0, initial_tau=0.0,
                               tol=1e-12, max_iter=10) == 2 * 0.005775518331436996


class Boom(Exception):
    pass


def boom(x):
    raise Boom(str(x))


def not_a_number(x):
    return "x"


ERRORS = [
    # (call, exception, message or None for the binding library's own text)
    (lambda: tn.brent_root(lambda x: x * x + 1.0, -1.0, 1.0), RuntimeError,
     "brent_root: root not bracketed"),
    (lambda: tn.newton_safe(lambda x: x * x + 1.0, lambda x: 2.0 * x, -1.0, 1.0), RuntimeError,
     "newton_safe: root not bracketed"),
    (lambda: tn.find_roots(math.sin, 0.0, 1.0, 0.0), ValueError,
     "find_roots: dt must be positive and large enough to advance the scan (dt = 0)"),
    (lambda: tn.find_roots(math.sin, 0.0, 1.0, -0.1), ValueError,
     "find_roots: dt must be positive and large enough to advance the scan (dt = -0.1)"),
    (lambda: tn.find_roots(math.sin, 0.0, 1.0, math.nan), ValueError,
     "find_roots: dt must be positive and large enough to advance the scan (dt = nan)"),
    # 1e-17 advances from 0 but not from the samples near 1.
    (lambda: tn.find_roots(math.sin, 0.0, 1.0, 1e-17), ValueError,
     "find_roots: dt must be positive and large enough to advance the scan (dt = 1e-17)"),
    (lambda: tn.find_roots(math.sin, 1e6, 2e6, 1e-10), ValueError,
     "find_roots: dt must be positive and large enough to advance the scan (dt = 1e-10)"),
    (lambda: tn.find_extrema(math.sin, 0.0, 1.0, 0.0), ValueError,
     "find_extrema: dt must be positive and large enough to advance the scan (dt = 0)"),
    (lambda: tn.find_extrema(math.sin, 0.0, -1.0, -1.0), ValueError,
     "find_extrema: dt must be positive and large enough to advance the scan (dt = -1)"),
    (lambda: tn.find_extrema(math.sin, 0.0, 1.0, math.nan), ValueError,
     "find_extrema: dt must be positive and large enough to advance the scan (dt = nan)"),
    (lambda: tn.find_extrema(math.sin, 1.0, 2.0, 1e-17), ValueError,
     "find_extrema: dt must be positive and large enough to advance the scan (dt = 1e-17)"),
    (lambda: tn.brent_root(None, 0.0, 1.0), RuntimeError, None),
    (lambda: tn.brent_minimize(None, 0.0, 1.0), RuntimeError, None),
    (lambda: tn.newton_safe(lambda x: x - 0.3, None, 0.0, 1.0), RuntimeError, None),
    (lambda: tn.find_roots(None, 0.0, 1.0, 0.5), RuntimeError, None),
    (lambda: tn.solve_light_time(None, tn.Vec3(0.0, 0.0, 0.0), 0.0), RuntimeError, None),
    (lambda: tn.brent_root(not_a_number, 0.0, 1.0), RuntimeError, None),
    (lambda: tn.solve_light_time(lambda t: (1.0, 0.0, 0.0), tn.Vec3(0.0, 0.0, 0.0), 0.0),
     RuntimeError, None),
    (lambda: tn.brent_root(lambda x: x, "0", 1.0), TypeError, None),
    (lambda: tn.solve_light_time(lambda t: tn.Vec3(1.0, 0.0, 0.0), (0.0, 0.0, 0.0), 0.0),
     TypeError, None),
]


@pytest.mark.parametrize("name", ["find_roots", "find_extrema"])
def test_a_start_that_is_not_finite_is_evaluated_before_the_step_is_refused(name):
    # No step advances from it; the objective sees the start first (an
    # evaluator would refuse it with its own message), then the step is refused.
    # (find_roots has no forward interval from a NaN start: it returns no roots.)
    for start in (-math.inf,) if name == "find_roots" else (-math.inf, math.nan):
        seen = []
        with pytest.raises(ValueError) as info:
            getattr(tn, name)(lambda t: seen.append(t) or 1.0, start, 10.0, 0.5)
        assert str(info.value) == (f"{name}: dt must be positive and large enough to advance "
                                   "the scan (dt = 0.5)")
        assert len(seen) == 1 and (seen[0] == start or math.isnan(start) and math.isnan(seen[0]))


@pytest.mark.parametrize("call, exc, message", ERRORS)
def test_errors(call, exc, message):
    with pytest.raises(exc) as info:
        call()
    if message is not None:
        assert str(info.value) == message


def test_bad_step_is_refused_before_any_evaluation():
    f = Recorder(math.sin)
    with pytest.raises(ValueError):
        tn.find_roots(f, 0.0, 1.0, 0.0)
    with pytest.raises(ValueError):
        tn.find_extrema(f, 0.0, 1.0, -0.5)
    assert f.calls == []


def test_smallest_advancing_step_is_accepted():
    # Just over half the spacing of the doubles in [0.5, 1): every sample moves.
    f = Recorder(lambda x: 1.0)
    tn.find_roots(f, 1.0 - 2.0 ** -40, 1.0, 2.0 ** -53 * 1.5)
    assert f.calls == sorted(set(f.calls)) and f.calls[-1] == 1.0


@pytest.mark.parametrize("solver, args", [
    (tn.brent_root, (0.0, 2.0)),
    (tn.brent_minimize, (0.0, 2.0)),
    (tn.find_roots, (0.0, 2.0, 0.5)),
    (tn.find_extrema, (0.0, 2.0, 0.1)),
])
def test_python_exception_from_the_objective_passes_through(solver, args):
    with pytest.raises(Boom, match="^0.0$|^0.7639320225002102$"):
        solver(boom, *args)


def test_objective_references_are_released():
    # The scanners copy the objective for every refinement; each copy must be
    # released again (under the interpreter lock).
    f = lambda x: math.sin(x)  # noqa: E731
    before = sys.getrefcount(f)
    for _ in range(20):
        tn.find_roots(f, 0.5, 20.0, 0.5)
        tn.find_extrema(f, 0.5, 20.0, 0.5)
        tn.newton_safe(f, math.cos, 3.0, 3.5)
    assert sys.getrefcount(f) == before


def test_nan_values_steer_without_hanging():
    # A NaN product passes the bracket test; the solver still ends.
    got = tn.brent_root(lambda x: math.nan, 0.0, 1.0)
    assert 0.0 <= got <= 1.0
    assert tn.find_roots(lambda x: math.nan, 0.0, 1.0, 0.25) == []


@pytest.mark.parametrize("sign", [1.0, -1.0])
def test_find_extrema_evaluation_order(sign):
    # A minimum (or, negated, a maximum) at the sample 0.5: after the sample
    # 0.75 shows it, the refinement runs on (0.25, 0.75) from its golden-section
    # point, and then the scan takes its last sample.
    f = Recorder(lambda x: sign * abs(x - 0.5))
    got = tn.find_extrema(f, 0.0, 1.0, 0.25)
    assert got == pytest.approx([0.5], abs=1e-11)
    assert f.calls[:5] == [0.0, 0.25, 0.5, 0.75, 0.25 + (0.75 - 0.25) * GOLDEN]
    assert f.calls[-1] == 1.0
    assert all(0.25 < x < 0.75 for x in f.calls[4:-1])
    g = Recorder(lambda x: x)
    assert tn.find_extrema(g, 0.0, 0.35, 0.1) == []
    assert g.calls == [0.0, 0.1, 0.2, 0.2 + 0.1]


def test_solvers_interleaved_on_several_threads():
    # Each objective yields the interpreter lock on every call, so the solvers
    # of the four threads interleave; no state may be shared between calls.
    import threading
    import time

    results = {}

    def work(k):
        def f(x):
            time.sleep(0)
            return x * x - k

        results[k] = (tn.brent_root(f, 0.0, 10.0), tn.find_roots(f, 0.0, 10.0, 0.7),
                      tn.brent_minimize(lambda x: (time.sleep(0), (x - k) ** 2)[1], 0.0, 10.0))

    threads = [threading.Thread(target=work, args=(k,)) for k in (2.0, 3.0, 5.0, 7.0)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for k, (root, roots, minimum) in results.items():
        assert root == pytest.approx(math.sqrt(k), abs=1e-11)
        assert roots == pytest.approx([math.sqrt(k)], abs=1e-11)
        assert minimum == pytest.approx(k, abs=1e-7)
