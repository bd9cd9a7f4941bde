"""Python numbers as the module's integer and float parameters take them.

An integer is a Python int (bool included) or an object with __index__
(numpy's integer scalars and 0-d integer arrays), as CPython's own integer
arguments take it since 3.10; an object that converts only through __int__
(numpy.float32, Decimal, Fraction) is refused wherever an integer is read,
exactly as a Python float is refused there. A float is refused by the float
readers when it is not one real number (a complex of any type, an array of one
or more dimensions), exactly as a Python complex or a nested list is refused,
with no warning on the way. Each reader kind has a row: a direct parameter, a
list parameter, a plain-sequence reader, the (start_i, end_i, data_type)
triples that name a segment, the nutation multipliers, the matrix and vector
readers."""

import contextlib
import decimal
import enum
import fractions
import math
import warnings

import numpy as np
import pytest

import _tavri_native as tn
from devkit.de421_planets import daf_segment_ids


class OnlyInt:
    """A number that converts to an int only through __int__."""

    def __int__(self):
        return 2


class Index:
    def __index__(self):
        return 2


class OnlyFloat:
    def __float__(self):
        return 2.5


HARMONIC_ROW = [10.0, 20.0, 40.0]
RADII = [1.0, 2.0, 3.0]
SERIES = [[[1.0, 2.0]], [[3.0, 4.0]], [[5.0, 6.0]]]
LS_ROW = [1e-4, 2e-5, 1, 0, 0, 0, 0]


@pytest.fixture(scope="module")
def kernel(planets_path):
    """The DE421 kernel and the (start_i, end_i, data_type) of its Sun
    segment, whose data type is 2."""
    handle = tn.open_spk_kernel(planets_path)
    sun = daf_segment_ids(planets_path)[(10, 0)]
    assert sun[2] == 2
    yield handle, sun
    handle.close()


def max_per_bin(bins):
    result = tn.select_max_radius_per_bin(bins, RADII)
    return result.bins, result.point_indices, result.radii_km


# (reader, call(kernel, n) with n where the reader takes an integer 2). The
# nutation row registers tables only when every multiplier converts; the
# iers_series fixture registers the real ones again after the test.
INTEGER_READERS = [
    ("direct parameter", lambda k, n: tn.harmogram_intensity_components(
        n, 1, 12, 360, "cosine_bell", 8.0, True, "equated_to_harmonic_one")),
    ("Chebyshev record index", lambda k, n: tn.spk_chebyshev_series_record(SERIES, n, 0.5)),
    ("list parameter: harmonics", lambda k, n: tn.harmogram_compute_components(
        HARMONIC_ROW, [1, n, 3], False)),
    ("list parameter: bin indices", lambda k, n: max_per_bin([0, n, 2])),
    ("sequence reader: record indices", lambda k, n: tn.spk_chebyshev_series_bulk_evaluate(
        SERIES, [0, n], [0.5, 0.5], [1.0, 1.0], False)),
    ("segment triple arguments", lambda k, n: k[0].segment_position(k[1][0], k[1][1], n,
                                                                 2451545.0)),
    ("segment triple tuples", lambda k, n: k[0].batch_segment_position_and_velocity(
        [(k[1][0], k[1][1], n)], 2451545.0)),
    ("nutation multipliers", lambda k, n: tn.set_nutation_2000a_tables(
        [[1e-4, 2e-5, 1, n, 0, 0, 0]], [LS_ROW], 1, 1)),
]

NOT_INTEGERS = [np.float32(2.5), np.float16(2.0), np.longdouble(2.0), decimal.Decimal("2.5"),
                fractions.Fraction(5, 2), OnlyInt(), np.array([2]), np.array([2.0]), np.array(2.5)]
INTEGERS = [True + 1, np.int8(2), np.uint64(2), np.int64(2), np.array(2, dtype=np.int32),
            Index()]


@contextlib.contextmanager
def no_warning():
    """Fails when the block issues a warning: a refusal is decided before any
    conversion that would warn (a warning made an error would refuse it too)."""
    with warnings.catch_warnings(record=True) as issued:
        warnings.simplefilter("always")
        yield
    assert [str(w.message) for w in issued] == []


def refusal(call):
    """(exception type, message) of a refused call, the Python type that the
    message names replaced by a placeholder and the overloads listed after
    pybind11's first line left out."""
    with pytest.raises(Exception) as info:
        call()
    text = str(info.value).splitlines()[0]
    for name in ("float", "complex", "list", "int"):
        text = text.replace(f"<class '{name}'>", "<class ?>")
    for given in NOT_INTEGERS + NOT_REAL:
        cls = type(given)
        qualified = cls.__qualname__ if cls.__module__ == "builtins" else \
            f"{cls.__module__}.{cls.__qualname__}"
        text = text.replace(f"<class '{qualified}'>", "<class ?>")
    text = text.replace(str(Huge), "<class ?>")
    return info.type, text


@pytest.mark.parametrize("reader, call", INTEGER_READERS, ids=[r[0] for r in INTEGER_READERS])
def test_integers_only_from_integers(kernel, iers_series, reader, call):
    expected = call(kernel, 2)
    for given in INTEGERS:
        assert call(kernel, given) == expected, given
    float_refusal = refusal(lambda: call(kernel, 2.0))
    for given in NOT_INTEGERS:
        with no_warning():
            assert refusal(lambda: call(kernel, given)) == float_refusal, given


def test_integer_arrays_of_any_integer_dtype_are_read():
    for dtype in (np.int8, np.uint16, np.int32, np.int64, np.uint64):
        assert tn.harmogram_compute_components(HARMONIC_ROW, np.array([1, 2, 3], dtype),
                                               False) == \
            tn.harmogram_compute_components(HARMONIC_ROW, [1, 2, 3], False)
    # The repro: float32 harmonics 1.9, 2.9, 3.9 were read as 1, 2, 3.
    with pytest.raises(TypeError):
        tn.harmogram_compute_components(HARMONIC_ROW, np.array([1.9, 2.9, 3.9], np.float32),
                                        False)


I3 = [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]

# (reader, call(x) with x where the reader takes a float 350.0, refused like)
# A value refused is compared with what the reader does with a Python complex
# (for a number) or a nested list (for an array).
FLOAT_READERS = [
    ("direct parameter", lambda x: tn.mean_obliquity_p03(x)),
    ("list parameter", lambda x: tn.normalize_longitude_bulk([x, 10.0])),
    ("sequence reader", lambda x: tn.horner([1.0, x], 0.5)),
    ("matrix reader", lambda x: tn.spk_chebyshev_record([[1.0, x], [2.0, 3.0]], 0.5)),
    ("vec3 reader", lambda x: tn.apply_frame_bias([x, 1.0, 2.0])),
    ("mat3 reader", lambda x: tn.rotation_matrix_apply([[x, 0.0, 0.0]] + I3[1:],
                                                       [1.0, 2.0, 3.0])),
    ("fixed-size array", lambda x: tn.Mat3([[x, 0.0, 0.0]] + I3[1:]).data),
    ("float field", lambda x: setattr(tn.Vec3(0.0, 0.0, 0.0), "x", x)),
]

NOT_REAL = [np.complex128(350.0 + 5j), np.complex64(350.0 + 5j), np.clongdouble(350.0),
            np.array(350.0 + 5j), np.array([350.0]), np.array([[350.0]])]
REAL = [350, np.float64(350.0), np.float32(350.0), np.array(350.0), np.int16(350),
        decimal.Decimal(350), OnlyFloat]


@pytest.mark.parametrize("reader, call", FLOAT_READERS, ids=[r[0] for r in FLOAT_READERS])
def test_float_readers_take_one_real_number(reader, call):
    expected = call(350.0)
    for given in REAL:
        if given is OnlyFloat:
            assert call(OnlyFloat()) == call(2.5)
        else:
            assert call(given) == expected, given
    complex_refusal = refusal(lambda: call(350.0 + 5j))
    nested_refusal = refusal(lambda: call([350.0]))
    for given in NOT_REAL:
        wanted = nested_refusal if np.ndim(given) else complex_refusal
        with no_warning():
            assert refusal(lambda: call(given)) == wanted, given


def test_the_repros_of_numpy_conversions():
    # A complex array lost its imaginary parts, and an (n, 1) array was read
    # as n numbers, each with only a warning.
    for given in (np.array([350.0, 10.0]) + 1j * np.array([5.0, 7.0]),
                  np.array([[350.0], [10.0]])):
        with no_warning(), pytest.raises(TypeError):
            tn.normalize_longitude_bulk(given)
    assert tn.normalize_longitude_bulk(np.array([350.0, 10.0], np.float32)) == [-10.0, 10.0]


class Boom(Exception):
    pass


class IndexRaises:
    def __init__(self, error):
        self.error = error

    def __index__(self):
        raise self.error


class IndexReturnsFloat:
    def __index__(self):
        return 2.0


class FloatRaises(IndexRaises):
    def __float__(self):
        raise self.error


class Huge(enum.IntEnum):
    VALUE = 10 ** 400


class FloatReturnsStr:
    def __float__(self):
        return "350"


# What a method of the number raises reaches the caller unchanged, as from
# CPython's own arguments (range(), math.sin()): neither the refusal of a
# number that does not match nor a cast error. The error instances are the
# ones raised, KeyboardInterrupt included.
def raised(call, given):
    with pytest.raises(BaseException) as info:
        call(given)
    return info.value


@pytest.mark.parametrize("reader, call", INTEGER_READERS, ids=[r[0] for r in INTEGER_READERS])
def test_what_index_raises_reaches_the_caller(kernel, iers_series, reader, call):
    for error in (Boom("from __index__"), KeyboardInterrupt(), OverflowError("too big")):
        assert raised(lambda n: call(kernel, n), IndexRaises(error)) is error
    with pytest.raises(TypeError) as info:
        range(IndexReturnsFloat())
    returned_float = raised(lambda n: call(kernel, n), IndexReturnsFloat())
    assert (type(returned_float), str(returned_float)) == (TypeError, str(info.value))


@pytest.mark.parametrize("reader, call", FLOAT_READERS, ids=[r[0] for r in FLOAT_READERS])
def test_what_float_raises_reaches_the_caller(reader, call):
    for error in (Boom("from __float__"), KeyboardInterrupt()):
        assert raised(call, FloatRaises(error)) is error
        # Without __float__, PyFloat_AsDouble calls __index__.
        assert raised(call, IndexRaises(error)) is error
    with pytest.raises(TypeError) as info:
        math.sin(FloatReturnsStr())
    returned_str = raised(call, FloatReturnsStr())
    assert (type(returned_str), str(returned_str)) == (TypeError, str(info.value))
    # Refusals stay refusals: an object without either method, and an int
    # beyond a double's range (an IntEnum's too, whose __float__ is int's),
    # are refused as a complex is.
    complex_refusal = refusal(lambda: call(350.0 + 5j))
    for given in (OnlyInt(), 10 ** 400, Huge.VALUE):
        assert refusal(lambda: call(given)) == complex_refusal, given


def test_what_a_callable_result_raises_reaches_the_caller():
    error = Boom("from the objective's result")
    with pytest.raises(Boom) as info:
        tn.brent_root(lambda x: FloatRaises(error), 0.0, 1.0)
    assert info.value is error
