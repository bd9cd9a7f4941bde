"""Chebyshev record kernels: values and derivatives against
numpy.polynomial.chebyshev, the Clenshaw operation order bit for bit, the AVX2
path against the scalar one, the record functions' messages, and the native
kernels (both coefficient orders, dispatch, bounds) through the kernel probe."""

import math
import pathlib
import random

import numpy as np
import pytest
from numpy.polynomial import chebyshev as npcheb

EPS = np.finfo(float).eps


# --- references -------------------------------------------------------------

def clenshaw_scalar(c_asc, x):
    """The scalar kernels' recurrence, in their operation order (Python floats
    are IEEE doubles and Python never fuses a multiply and an add)."""
    t = x + x
    b1 = b2 = d1 = d2 = 0.0
    for ck in reversed(c_asc[1:]):
        d = (t * d1 - d2) + (b1 + b1)
        d2, d1 = d1, d
        b = (t * b1 + ck) - b2
        b2, b1 = b1, b
    return (x * b1 + c_asc[0]) - b2, (x * d1 + b1) - d2


def clenshaw_vector(c_asc, x):
    """The AVX2 kernel's recurrence per lane: c_k is added after b2 is subtracted."""
    t = x + x
    b1 = b2 = d1 = d2 = 0.0
    for ck in reversed(c_asc[1:]):
        d = (t * d1 - d2) + 2.0 * b1
        d2, d1 = d1, d
        b = (t * b1 - b2) + ck
        b2, b1 = b1, b
    return (x * b1 - b2) + c_asc[0], (x * d1 - d2) + b1


def numpy_value_derivative(c_asc, s):
    c = np.asarray(c_asc, dtype=float)
    return float(npcheb.chebval(s, c)), float(npcheb.chebval(s, npcheb.chebder(c)))


def error_scales(c_asc, s):
    """Rounding-error scales of a Chebyshev sum at s: sum |c_k| |T_k| and
    sum |c_k| |T_k'| at max(1, |s|), where both are largest on the interval;
    Clenshaw's error grows at most linearly in the degree times these."""
    sigma = max(1.0, abs(s))
    value_scale = deriv_scale = 0.0
    for k, ck in enumerate(c_asc):
        e = np.zeros(k + 1)
        e[k] = 1.0
        value_scale += abs(ck) * abs(npcheb.chebval(sigma, e))
        if k:
            deriv_scale += abs(ck) * abs(npcheb.chebval(sigma, npcheb.chebder(e)))
    n = len(c_asc)
    # 8 n eps covers the kernel's and numpy's own rounding (each about n eps).
    return 8 * n * EPS * value_scale + 1e-300, 8 * n * EPS * deriv_scale + 1e-300


def random_record(rng, components, n, magnitude=1.0):
    """Rows highest degree first, decaying like an ephemeris record's."""
    return [[rng.uniform(-1, 1) * magnitude * 0.5 ** (n - 1 - i) for i in range(n)]
            for _ in range(components)]


SHAPES = [(1, 1), (1, 2), (2, 5), (3, 1), (3, 4), (3, 5), (3, 11), (3, 13), (3, 15), (4, 8),
          (6, 12), (6, 17)]
POINTS = [-1.0, 1.0, 0.0, 0.37, -0.8125, 1.5, -2.25]


# --- Python record functions ------------------------------------------------

@pytest.mark.parametrize("components,n", SHAPES)
def test_record_values_and_derivatives_match_numpy(tn, components, n):
    rng = random.Random(components * 100 + n)
    record = random_record(rng, components, n, magnitude=1e8)
    scale = 2.0 * 86400.0 / 32.0
    for s in POINTS:
        values = tn.spk_chebyshev_record(record, s)
        values_d, derivatives = tn.spk_chebyshev_record_with_derivative(record, s, scale)
        assert len(values) == len(values_d) == len(derivatives) == components
        for row, v, vd, d in zip(record, values, values_d, derivatives):
            c_asc = row[::-1]
            ref_v, ref_d = numpy_value_derivative(c_asc, s)
            tol_v, tol_d = error_scales(c_asc, s)
            assert abs(v - ref_v) <= tol_v
            assert abs(vd - ref_v) <= tol_v
            assert abs(d - ref_d * scale) <= tol_d * scale


def test_one_coefficient_gives_the_coefficient_and_zero_derivative(tn):
    record = [[3.25], [-7.0], [1e300]]
    for s in (-1.0, 0.5, 40.0):
        assert tn.spk_chebyshev_record(record, s) == [3.25, -7.0, 1e300]
        assert tn.spk_chebyshev_record_with_derivative(record, s, 5.0) == (
            [3.25, -7.0, 1e300], [0.0, 0.0, 0.0])


def test_end_values_are_the_alternating_coefficient_sums(tn):
    c_asc = [0.5, -1.25, 2.0, 0.75, -0.125]  # dyadic: the sums are exact
    record = [c_asc[::-1]]
    assert tn.spk_chebyshev_record(record, 1.0) == [sum(c_asc)]
    assert tn.spk_chebyshev_record(record, -1.0) == [sum(c * (-1) ** k for k, c in enumerate(c_asc))]
    # T_k'(1) = k^2
    assert tn.spk_chebyshev_record_with_derivative(record, 1.0, 1.0)[1] == [
        sum(k * k * c for k, c in enumerate(c_asc))]


@pytest.mark.parametrize("n", range(1, 18))
def test_scalar_kernel_keeps_the_clenshaw_operation_order(tn, n):
    """spk_chebyshev_record never takes the vector path, and a record of four
    rows never does either: both must reproduce the scalar recurrence exactly,
    through the unrolled part and the remainder."""
    rng = random.Random(n)
    record = random_record(rng, 4, n, magnitude=3.0e7)
    s = rng.uniform(-1, 1)
    expected = [clenshaw_scalar(row[::-1], s) for row in record]
    assert tn.spk_chebyshev_record(record[:3], s) == [v for v, _ in expected[:3]]
    values, derivatives = tn.spk_chebyshev_record_with_derivative(record, s, 1.0)
    assert values == [v for v, _ in expected]
    assert derivatives == [d for _, d in expected]


@pytest.mark.parametrize("n", [1, 2, 5, 9, 13, 16])
def test_three_row_derivative_record_takes_the_dispatched_path(tn, n):
    """With AVX2 the three-row derivative record follows the vector
    recurrence bit for bit; without it, the scalar one."""
    rng = random.Random(1000 + n)
    record = random_record(rng, 3, n, magnitude=1.5e8)
    s = rng.uniform(-1, 1)
    reference = clenshaw_vector if tn._runtime_avx2_available() else clenshaw_scalar
    expected = [reference(row[::-1], s) for row in record]
    values, derivatives = tn.spk_chebyshev_record_with_derivative(record, s, 1.0)
    assert values == [v for v, _ in expected]
    assert derivatives == [d for _, d in expected]


@pytest.mark.parametrize("n", [11, 12, 13, 14, 15])
def test_vector_and_scalar_paths_agree(tn, n):
    """Three rows take the vector path where available, four rows the scalar
    path; the first three rows must agree within a few roundings of the sum of
    the coefficients' magnitudes (sum k^2 |c_k| for the derivative)."""
    rng = random.Random(n)
    for trial in range(20):
        record = random_record(rng, 4, n, magnitude=10.0 ** rng.uniform(-3, 9))
        s = rng.uniform(-1, 1)
        v3, d3 = tn.spk_chebyshev_record_with_derivative(record[:3], s, 1.0)
        v4, d4 = tn.spk_chebyshev_record_with_derivative(record, s, 1.0)
        for row, a, b, da, db in zip(record, v3, v4, d3, d4):
            magnitude = sum(abs(c) for c in row)
            deriv_magnitude = sum(k * k * abs(c) for k, c in enumerate(row[::-1]))
            assert abs(a - b) <= 4 * n * EPS * magnitude
            assert abs(da - db) <= 4 * n * EPS * deriv_magnitude


def test_series_record_functions_match_numpy(tn):
    rng = random.Random(7)
    series = [random_record(rng, 3, 13, magnitude=1e6) for _ in range(5)]
    for r in (0, 2, 4):
        s = rng.uniform(-1, 1)
        values = tn.spk_chebyshev_series_record(series, r, s)
        values_d, derivatives = tn.spk_chebyshev_series_record_with_derivative(series, r, s, 0.5)
        assert values == tn.spk_chebyshev_record(series[r], s)
        assert (values_d, derivatives) == tn.spk_chebyshev_record_with_derivative(series[r], s, 0.5)
        for row, v, d in zip(series[r], values, derivatives):
            ref_v, ref_d = numpy_value_derivative(row[::-1], s)
            tol_v, tol_d = error_scales(row[::-1], s)
            assert abs(v - ref_v) <= tol_v
            assert abs(d - 0.5 * ref_d) <= 0.5 * tol_d


@pytest.mark.parametrize("components", [1, 3, 6])
def test_bulk_evaluation_matches_numpy(tn, components):
    rng = random.Random(components)
    records, n, requests = 40, 13, 500
    series = [random_record(rng, components, n, magnitude=1e8) for _ in range(records)]
    indices = [rng.randrange(records) for _ in range(requests)]
    s_values = [rng.uniform(-1, 1) for _ in range(requests)]
    scales = [rng.uniform(0.5, 2.0) for _ in range(requests)]

    values, derivatives = tn.spk_chebyshev_series_bulk_evaluate(series, indices, s_values, scales,
                                                                True)
    plain, none = tn.spk_chebyshev_series_bulk_evaluate(series, indices, s_values, scales, False)
    assert none is None
    assert len(values) == len(derivatives) == len(plain) == requests

    # numpy over the same records: coefficient axis first, c0 first.
    cube = np.asarray(series)[np.asarray(indices)][:, :, ::-1]   # requests x comps x n
    c = np.moveaxis(cube, 2, 0)                                  # n x requests x comps
    x = np.asarray(s_values)[:, None]
    ref_v = npcheb.chebval(x, c, tensor=False)
    ref_d = npcheb.chebval(x, npcheb.chebder(c), tensor=False) * np.asarray(scales)[:, None]
    for i in range(requests):
        for j in range(components):
            tol_v, tol_d = error_scales(cube[i, j], s_values[i])
            assert abs(values[i][j] - ref_v[i, j]) <= tol_v
            assert abs(derivatives[i][j] - ref_d[i, j]) <= tol_d * scales[i]
        # the bulk rows are the record functions' results
        assert plain[i] == tn.spk_chebyshev_series_record(series, indices[i], s_values[i])
    i = requests - 1
    assert (values[i], derivatives[i]) == tn.spk_chebyshev_series_record_with_derivative(
        series, indices[i], s_values[i], scales[i])


def test_avx2_probe_agrees_with_the_kernel_flags():
    """The kernel publishes avx2 in /proc/cpuinfo only when the processor has it
    and the operating system saves the AVX register state."""
    import _tavri_native as tn

    cpuinfo = pathlib.Path("/proc/cpuinfo")
    if not cpuinfo.exists():
        pytest.skip("no /proc/cpuinfo")
    flags = next((l.split(":", 1)[1].split() for l in cpuinfo.read_text().splitlines()
                  if l.startswith("flags")), [])
    first = tn._runtime_avx2_available()
    assert isinstance(first, bool)
    assert first == ("avx2" in flags)
    assert all(tn._runtime_avx2_available() == first for _ in range(5))


# --- messages ---------------------------------------------------------------

GOOD_SERIES = [[[1.0, 2.0], [3.0, 4.0], [5.0, 6.0]], [[1.0, 0.0], [0.0, 1.0], [2.0, 2.0]]]

MESSAGES = [
    # shared converters, with this module's labels
    (lambda tn: tn.spk_chebyshev_record([], 0.0), RuntimeError, "Evaluator coefficients cannot be empty"),
    (lambda tn: tn.spk_chebyshev_record([[]], 0.0), RuntimeError, "Evaluator coefficients rows cannot be empty"),
    (lambda tn: tn.spk_chebyshev_record([[1.0, 2.0], [1.0]], 0.0), RuntimeError,
     "Evaluator coefficients rows must have consistent length"),
    (lambda tn: tn.spk_chebyshev_record_with_derivative([[1.0], [2.0, 3.0]], 0.0, 1.0), RuntimeError,
     "Evaluator coefficients rows must have consistent length"),
    (lambda tn: tn.spk_chebyshev_series_record([], 0, 0.0), RuntimeError,
     "Series evaluator coefficients cannot be empty"),
    (lambda tn: tn.spk_chebyshev_series_record([[]], 0, 0.0), RuntimeError,
     "Series evaluator coefficients inner dimensions cannot be empty"),
    (lambda tn: tn.spk_chebyshev_series_record([[[]]], 0, 0.0), RuntimeError,
     "Series evaluator coefficients innermost dimension cannot be empty"),
    (lambda tn: tn.spk_chebyshev_series_record([[[1.0]], [[1.0], [2.0]]], 0, 0.0), RuntimeError,
     "Series evaluator coefficients mid dimensions must have consistent length"),
    (lambda tn: tn.spk_chebyshev_series_record_with_derivative([[[1.0], [1.0, 2.0]]], 0, 0.0, 1.0),
     RuntimeError, "Series evaluator coefficients inner dimensions must have consistent length"),
    (lambda tn: tn.spk_chebyshev_series_bulk_evaluate([], [0], [0.0], [1.0], True), RuntimeError,
     "Bulk evaluator coefficients cannot be empty"),
    (lambda tn: tn.spk_chebyshev_series_bulk_evaluate(GOOD_SERIES, [], [0.0], [1.0], True),
     RuntimeError, "Bulk evaluator record indices cannot be empty"),
    (lambda tn: tn.spk_chebyshev_series_bulk_evaluate(GOOD_SERIES, [0], [], [1.0], True),
     RuntimeError, "Bulk evaluator s values cannot be empty"),
    (lambda tn: tn.spk_chebyshev_series_bulk_evaluate(GOOD_SERIES, [0], [0.0], [], True),
     RuntimeError, "Bulk evaluator derivative scales cannot be empty"),
    # own checks
    (lambda tn: tn.spk_chebyshev_series_record(GOOD_SERIES, -1, 0.0), RuntimeError,
     "Series evaluator record index is out of range"),
    (lambda tn: tn.spk_chebyshev_series_record(GOOD_SERIES, 2, 0.0), RuntimeError,
     "Series evaluator record index is out of range"),
    (lambda tn: tn.spk_chebyshev_series_record_with_derivative(GOOD_SERIES, 2, 0.0, 1.0),
     RuntimeError, "Series evaluator record index is out of range"),
    (lambda tn: tn.spk_chebyshev_series_bulk_evaluate(GOOD_SERIES, [0, 1], [0.0], [1.0, 1.0], True),
     RuntimeError, "Bulk evaluator workload arrays must have matching length"),
    (lambda tn: tn.spk_chebyshev_series_bulk_evaluate(GOOD_SERIES, [0, 1], [0.0, 0.1], [1.0], False),
     RuntimeError, "Bulk evaluator workload arrays must have matching length"),
    (lambda tn: tn.spk_chebyshev_series_bulk_evaluate(GOOD_SERIES, [0, 1, 2], [0.0] * 3, [1.0] * 3,
                                                      False),
     RuntimeError, "Bulk evaluator record index is out of range"),
    (lambda tn: tn.spk_chebyshev_series_bulk_evaluate(GOOD_SERIES, [1, -1], [0.0] * 2, [1.0] * 2,
                                                      True),
     RuntimeError, "Bulk evaluator record index is out of range"),
]


@pytest.mark.parametrize("call,exc,text", MESSAGES, ids=[m[2] for m in MESSAGES])
def test_fixed_messages(tn, call, exc, text):
    with pytest.raises(exc) as info:
        call(tn)
    assert str(info.value) == text


@pytest.mark.parametrize("call,exc", [
    # a cast error inside a converted sequence names the Python type
    (lambda tn: tn.spk_chebyshev_series_bulk_evaluate(GOOD_SERIES, [1.5], [0.0], [1.0], True),
     RuntimeError),
    (lambda tn: tn.spk_chebyshev_series_bulk_evaluate(GOOD_SERIES, [2 ** 31], [0.0], [1.0], True),
     RuntimeError),
    (lambda tn: tn.spk_chebyshev_record("ab", 0.0), RuntimeError),
    (lambda tn: tn.spk_chebyshev_record([[1.0, None]], 0.0), RuntimeError),
    # not a sequence, or an index that is no 32-bit int: no overload matches
    (lambda tn: tn.spk_chebyshev_record(3.0, 0.0), TypeError),
    (lambda tn: tn.spk_chebyshev_series_record(GOOD_SERIES, 1.0, 0.0), TypeError),
    (lambda tn: tn.spk_chebyshev_series_record(GOOD_SERIES, 2 ** 31, 0.0), TypeError),
    (lambda tn: tn.spk_chebyshev_series_bulk_evaluate(GOOD_SERIES, 0, [0.0], [1.0], True), TypeError),
])
def test_wrong_kinds_of_argument(tn, call, exc):
    with pytest.raises(exc):
        call(tn)


def test_keyword_arguments(tn):
    record = [[1.0, 2.0, 3.0]]
    assert tn.spk_chebyshev_record(coeff_record=record, s=0.5) == tn.spk_chebyshev_record(record, 0.5)
    assert tn.spk_chebyshev_series_bulk_evaluate(
        coeff_series=[record], record_indices=[0], s_values=[0.5], derivative_scales=[2.0],
        need_rates=True) == ([tn.spk_chebyshev_record(record, 0.5)],
                             [tn.spk_chebyshev_record_with_derivative(record, 0.5, 2.0)[1]])


# --- native kernels through the probe ---------------------------------------

SENTINEL = 10.5  # the probe's initial output value


def flat_record(rows, stride, ascending):
    """Rows (c0 first) laid out at the given stride in the kernel's order,
    with filler between components that a kernel must not read."""
    n = len(rows[0])
    flat = []
    for i, row in enumerate(rows):
        flat.extend(row if ascending else row[::-1])
        if i + 1 < len(rows):
            flat.extend([float("nan")] * (stride - n))
    return flat


def test_native_kernels_match_numpy_in_both_orders(probe):
    rng = random.Random(11)
    cases, expected = [], []
    for components, n, stride_extra in [(1, 1, 0), (3, 1, 0), (3, 7, 0), (3, 13, 2), (2, 9, 1),
                                        (4, 15, 0), (3, 15, 5), (6, 11, 0)]:
        rows = [[rng.uniform(-1, 1) * 1e7 * 0.5 ** k for k in range(n)] for _ in range(components)]
        stride = n + stride_extra
        x = rng.uniform(-1, 1)
        for ascending in (False, True):
            flat = flat_record(rows, stride, ascending)
            order = "asc" if ascending else "desc"
            kernels = [order, order + "_d"]
            if components == 3:
                kernels += ["avx2_" + order, "avx2_" + order + "_d"]
            for kernel in kernels:
                cases.append((kernel, flat, n, components, stride, x))
                expected.append((kernel, rows, x))
    need_avx2 = any(k.startswith("avx2") for k, _, _ in expected)
    if need_avx2 and not probe.avx2():
        keep = [i for i, (k, _, _) in enumerate(expected) if not k.startswith("avx2")]
        cases = [cases[i] for i in keep]
        expected = [expected[i] for i in keep]
    for (values, derivatives), (kernel, rows, x) in zip(probe.cheb(cases), expected):
        for j, row in enumerate(rows):
            ref_v, ref_d = numpy_value_derivative(row, x)
            tol_v, tol_d = error_scales(row, x)
            assert abs(values[j] - ref_v) <= tol_v, kernel
            if kernel.endswith("_d"):
                assert abs(derivatives[j] - ref_d) <= tol_d, kernel
            else:
                assert derivatives[j] == SENTINEL, kernel


def test_native_dispatch_rule(probe):
    """Three components: the ascending value kernel and both derivative
    kernels give the vector kernel's bits when AVX2 is there, the descending
    value kernel always the scalar recurrence; other counts are scalar."""
    avx2 = probe.avx2()
    import _tavri_native as tn

    assert avx2 == tn._runtime_avx2_available()
    rng = random.Random(5)
    for n in (1, 4, 6, 13):
        for components in (2, 3, 4):
            rows = [[rng.uniform(-1, 1) * 1e5 for _ in range(n)] for _ in range(components)]
            x = rng.uniform(-1, 1)
            vector = avx2 and components == 3
            for ascending in (False, True):
                flat = flat_record(rows, n, ascending)
                order = "asc" if ascending else "desc"
                (v, _), (vd, dd) = probe.cheb([(order, flat, n, components, n, x),
                                               (order + "_d", flat, n, components, n, x)])
                ref_values = clenshaw_vector if vector and ascending else clenshaw_scalar
                ref_derivs = clenshaw_vector if vector else clenshaw_scalar
                assert v == [ref_values(row, x)[0] for row in rows]
                assert vd == [ref_derivs(row, x)[0] for row in rows]
                assert dd == [ref_derivs(row, x)[1] for row in rows]


def test_native_vector_kernel_follows_its_recurrence(probe):
    if not probe.avx2():
        pytest.skip("no AVX2 on this processor")
    rng = random.Random(17)
    for n in (1, 2, 3, 8, 14):
        rows = [[rng.uniform(-1, 1) * 7e6 for _ in range(n)] for _ in range(3)]
        x = rng.uniform(-1.2, 1.2)
        for ascending in (False, True):
            order = "asc" if ascending else "desc"
            flat = flat_record(rows, n + 3, ascending)
            (v, sentinel), (vd, dd) = probe.cheb([("avx2_" + order, flat, n, 3, n + 3, x),
                                                  ("avx2_" + order + "_d", flat, n, 3, n + 3, x)])
            expected = [clenshaw_vector(row, x) for row in rows]
            assert v == vd == [e[0] for e in expected]
            assert dd == [e[1] for e in expected]
            assert sentinel == [SENTINEL] * 3  # values only: no derivative written


@pytest.mark.parametrize("kernel", ["avx2_desc", "avx2_asc", "avx2_desc_d", "avx2_asc_d"])
def test_native_vector_kernel_reads_and_writes_nothing_without_coefficients(probe, kernel):
    if not probe.avx2():
        pytest.skip("no AVX2 on this processor")
    [(values, derivatives)] = probe.cheb([(kernel, [], 0, 3, 0, 0.5)])
    assert values == derivatives == [SENTINEL] * 3


@pytest.mark.parametrize("kernel", ["desc", "asc", "desc_d", "asc_d"])
def test_native_kernels_write_nothing_without_coefficients_or_components(probe, kernel):
    (v0, d0), (v1, d1), (v2, d2) = probe.cheb([
        (kernel, [], 0, 3, 0, 0.5),
        (kernel, [1.0, 2.0, 3.0], 0, 3, 1, 0.5),
        (kernel, [], 4, 0, 4, 0.5),
    ])
    assert v0 == d0 == v1 == d1 == [SENTINEL] * 3
    assert v2 == d2 == []


def test_keyword_names_of_the_derivative_and_series_forms(tn):
    record = [[1.0, 2.0, 3.0], [0.5, -1.0, 4.0]]
    assert (tn.spk_chebyshev_record_with_derivative(coeff_record=record, s=0.25,
                                                    derivative_scale=3.0)
            == tn.spk_chebyshev_record_with_derivative(record, 0.25, 3.0))
    series = [record, record[::-1]]
    assert (tn.spk_chebyshev_series_record(coefficients=series, record_index=1, s=-0.5)
            == tn.spk_chebyshev_series_record(series, 1, -0.5))
    assert (tn.spk_chebyshev_series_record_with_derivative(coefficients=series, record_index=1,
                                                           s=-0.5, derivative_scale=2.0)
            == tn.spk_chebyshev_series_record_with_derivative(series, 1, -0.5, 2.0))
