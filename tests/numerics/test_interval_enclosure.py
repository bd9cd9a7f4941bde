"""_quorvel_chebyshev_enclosure: the enclosures contain the exact series value
and derivatives (mpmath at 60 digits on the exact binary inputs), over point
arguments and over argument ranges; the floating-point model checks; the fixed
messages."""

import ctypes
import ctypes.util
import math
import random

import mpmath
import pytest

mpmath.mp.dps = 60
EPS = 2.0 ** -52


def series_exact(c_asc, x):
    """f(x), f'(x), f''(x) of sum c_k T_k(x), exactly enough (60 digits) for
    binary inputs converted without rounding."""
    x = mpmath.mpf(x)
    f = sum(mpmath.mpf(c) * mpmath.chebyt(k, x) for k, c in enumerate(c_asc))
    df = mpmath.diff(lambda t: sum(mpmath.mpf(c) * mpmath.chebyt(k, t)
                                   for k, c in enumerate(c_asc)), x, 1)
    d2f = mpmath.diff(lambda t: sum(mpmath.mpf(c) * mpmath.chebyt(k, t)
                                    for k, c in enumerate(c_asc)), x, 2)
    return f, df, d2f


def contains(lo, hi, v):
    return mpmath.mpf(lo) <= v <= mpmath.mpf(hi)


def point_argument(x):
    return [x, x, 1.0, 1.0, x, x, 0.0]


def random_coefficients(rng, n):
    return [rng.uniform(-1, 1) * 0.6 ** k for k in range(n)]


@pytest.mark.parametrize("n", [1, 2, 3, 6, 11, 15])
@pytest.mark.parametrize("centered", [True, False])
def test_point_argument_encloses_value_and_derivative(tn, n, centered):
    rng = random.Random(n)
    for _ in range(4):
        c = random_coefficients(rng, n)
        x = rng.uniform(-1, 1)
        (fv, fflag), (dv, dflag) = tn._quorvel_chebyshev_enclosure(c, point_argument(x), centered)
        assert fflag is centered and dflag is centered
        assert len(fv) == len(dv) == 7 and fv[6] == dv[6] == 0.0
        f, df, d2f = series_exact(c, x)
        assert contains(fv[0], fv[1], f)     # value
        assert contains(fv[4], fv[5], f)     # value at the centre
        assert contains(fv[2], fv[3], df)    # d f(x(u)) / du with dx/du = 1
        assert contains(dv[0], dv[1], df)    # f'
        assert contains(dv[4], dv[5], df)
        assert contains(dv[2], dv[3], d2f)   # d f'(x(u)) / du
        # and tightly: a few hundred roundings of the coefficients' size
        magnitude = sum(abs(ck) for ck in c)
        assert fv[1] - fv[0] <= 512 * n * EPS * magnitude
        assert dv[1] - dv[0] <= 512 * n ** 3 * EPS * magnitude


@pytest.mark.parametrize("n", [2, 5, 9])
@pytest.mark.parametrize("centered", [True, False])
def test_argument_range_encloses_every_point(tn, n, centered):
    """x(u) = a + b u for u in [-r, r], given as value [a - |b| r, a + |b| r],
    derivative [b, b], centre [a, a], radius r (dyadic numbers, so the
    intervals are exact). Every sampled u must land in every enclosure: f, its
    derivative f'(x) b with respect to u, f at the centre, and the same for
    f'."""
    rng = random.Random(100 + n)
    for a, b, r in [(0.25, 0.5, 0.0625), (-0.75, -0.125, 0.5), (0.5, 1.0, 0.5)]:
        c = random_coefficients(rng, n)
        argument = [a - abs(b) * r, a + abs(b) * r, b, b, a, a, r]
        (fv, fflag), (dv, dflag) = tn._quorvel_chebyshev_enclosure(c, argument, centered)
        assert fv[6] == dv[6] == r and fflag is dflag is centered
        f_center, df_center, _ = series_exact(c, a)
        assert contains(fv[4], fv[5], f_center)
        assert contains(dv[4], dv[5], df_center)
        for k in range(9):
            u = mpmath.mpf(r) * (mpmath.mpf(k) / 4 - 1)
            x = mpmath.mpf(a) + mpmath.mpf(b) * u
            f, df, d2f = series_exact(c, x)
            assert contains(fv[0], fv[1], f)
            assert contains(fv[2], fv[3], df * b)
            assert contains(dv[0], dv[1], df)
            assert contains(dv[2], dv[3], d2f * b)


def test_centred_form_narrows_the_value(tn):
    """Over a small range the centred form beats the naive interval recurrence:
    with the flag set the value is never wider, and here markedly narrower."""
    c = [0.1, -0.4, 0.9, 0.3, -0.2]
    r = 1.0 / 64.0
    argument = [0.3125 - r, 0.3125 + r, 1.0, 1.0, 0.3125, 0.3125, r]
    (narrow, _), _ = tn._quorvel_chebyshev_enclosure(c, argument, True)
    (wide, _), _ = tn._quorvel_chebyshev_enclosure(c, argument, False)
    assert wide[0] <= narrow[0] <= narrow[1] <= wide[1]
    assert narrow[1] - narrow[0] < 0.75 * (wide[1] - wide[0])


def test_one_coefficient(tn):
    for c in (3.0, -1e-300, 0.0, 12345.678):
        (fv, _), (dv, _) = tn._quorvel_chebyshev_enclosure([c], point_argument(0.3), True)
        assert fv[0] <= c <= fv[1] and fv[4] <= c <= fv[5]
        # each of the three sums widens by an outward rounding and a slack
        assert fv[1] - fv[0] <= 32 * EPS * abs(c) + 1e-320
        assert dv[0] <= 0.0 <= dv[1] and fv[2] <= 0.0 <= fv[3]


def test_keyword_arguments_and_docstring(tn):
    assert (tn._quorvel_chebyshev_enclosure(coefficients=[1.0, 2.0], argument=point_argument(0.5),
                                            centered=True)
            == tn._quorvel_chebyshev_enclosure([1.0, 2.0], point_argument(0.5), True))
    assert "Private exact-schedule interval Chebyshev value/derivative recurrence." in (
        tn._quorvel_chebyshev_enclosure.__doc__)


INCONSISTENT = [2.0, 3.0, 1.0, 1.0, 0.0, 0.0, 0.5]  # value misses [0, 0] + [1, 1] [-0.5, 0.5]
NAN, INF = float("nan"), float("inf")

MESSAGES = [
    ([], point_argument(0.5), True, "nonempty Chebyshev coefficients required"),
    ([1.0, INF], point_argument(0.5), True, "finite Chebyshev coefficients required"),
    ([NAN], point_argument(0.5), True, "finite Chebyshev coefficients required"),
    # coefficients are checked before the argument
    ([NAN], [1.0, 0.0, 1.0, 1.0, 0.5, 0.5, -1.0], True, "finite Chebyshev coefficients required"),
    ([1.0], [1.0, 0.0, 1.0, 1.0, 0.5, 0.5, 0.0], True, "finite ordered interval required"),
    ([1.0], [0.5, 0.5, INF, 1.0, 0.5, 0.5, 0.0], True, "finite ordered interval required"),
    ([1.0], [0.5, 0.5, 1.0, 1.0, 0.6, NAN, 0.0], False, "finite ordered interval required"),
    # intervals before the radius
    ([1.0], [1.0, 0.0, 1.0, 1.0, 0.5, 0.5, -1.0], True, "finite ordered interval required"),
    ([1.0], [0.5, 0.5, 1.0, 1.0, 0.5, 0.5, -0.25], True, "finite nonnegative radius required"),
    ([1.0], [0.5, 0.5, 1.0, 1.0, 0.5, 0.5, INF], False, "finite nonnegative radius required"),
    ([1.0], [0.5, 0.5, 1.0, 1.0, 0.5, 0.5, NAN], True, "finite nonnegative radius required"),
    ([1.0], INCONSISTENT, True, "inconsistent_centered_differential"),
    # an overflowing product
    ([1e300, 1e300, 1e300], [1e10, 1e10, 1.0, 1.0, 1e10, 1e10, 0.0], True,
     "finite ordered interval required"),
]


@pytest.mark.parametrize("coefficients,argument,centered,text", MESSAGES,
                         ids=[f"{i}-{m[3]}" for i, m in enumerate(MESSAGES)])
def test_fixed_messages(tn, coefficients, argument, centered, text):
    with pytest.raises(ValueError) as info:
        tn._quorvel_chebyshev_enclosure(coefficients, argument, centered)
    assert str(info.value) == text


def test_inconsistent_argument_is_accepted_when_not_centred(tn):
    (fv, flag), _ = tn._quorvel_chebyshev_enclosure([1.0], INCONSISTENT, False)
    assert flag is False and fv[0] <= 1.0 <= fv[1]


@pytest.mark.parametrize("argument", [[0.5] * 6, [0.5] * 8, 0.5])
def test_argument_must_hold_seven_numbers(tn, argument):
    with pytest.raises(TypeError):
        tn._quorvel_chebyshev_enclosure([1.0], argument, True)


def test_directed_rounding_is_refused_before_the_arguments(tn):
    libm = ctypes.CDLL(ctypes.util.find_library("m") or None)
    fe_upward, fe_downward, fe_tonearest = 0x800, 0x400, 0  # x86 <fenv.h>
    for mode in (fe_upward, fe_downward):
        assert libm.fesetround(mode) == 0
        try:
            with pytest.raises(ValueError) as info:
                tn._quorvel_chebyshev_enclosure([], [0.0] * 7, True)
        finally:
            libm.fesetround(fe_tonearest)
        assert str(info.value) == "quorvel_arithmetic_model_requires_round_to_nearest"
    assert libm.fegetround() == fe_tonearest
    tn._quorvel_chebyshev_enclosure([1.0], point_argument(0.5), True)


def test_flush_to_zero_is_refused(probe):
    """Python cannot switch the SSE flush-to-zero modes; the probe sets them
    around a native call and restores them."""
    assert probe.enclosure(["nearest", "upward", "ftz", "ftz_daz", "nearest"]) == [
        "ok",
        "quorvel_arithmetic_model_requires_round_to_nearest",
        "quorvel_arithmetic_model_requires_gradual_underflow",
        "quorvel_arithmetic_model_requires_gradual_underflow",
        "ok",
    ]
