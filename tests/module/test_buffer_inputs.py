"""C-contiguous buffers of float64 (numpy arrays, array.array, memoryviews) as
the arguments of the float-list readers, and buffers of integers as those of
the int readers: read by one copy, with the values, results and messages of
the same call from lists, which are read item by item as before. Every other
input keeps the item-by-item path: other dtypes, strided and Fortran-ordered
arrays, 0-d arrays and arrays of more dimensions than due, big-endian arrays,
non-contiguous memoryviews, subclasses of ndarray (whose items may be read
otherwise than their buffer holds them); their results and messages here are
those recorded before buffers were read at all. A buffer is released on every
way out of the call.
"""

import array
import struct
import subprocess
import sys
import textwrap
import warnings

import numpy as np
import pytest

import _tavri_native as tn

from .test_converters import Cast

RNG = np.random.default_rng(7)
V3 = tn.Vec3(0.0, 0.0, 1.0)


def nan_with_payload(bits):
    return struct.unpack("<d", struct.pack("<Q", 0x7FF0000000000000 | bits))[0]


# Values whose bits a conversion could lose: signed zeros, infinities, a
# subnormal, the extremes, quiet and signalling NaNs with payloads.
SPECIAL = [0.0, -0.0, np.inf, -np.inf, 5e-324, -2.2250738585072014e-308, 1.7976931348623157e308,
           nan_with_payload(0x8000000000001), nan_with_payload(0x0000000000ABC),
           -nan_with_payload(0x8000000000000)]


def bits(values):
    return np.asarray(values, dtype=np.float64).view(np.uint64).tolist()


def same(a, b):
    """Nested results equal, floats bit for bit."""
    if isinstance(a, float) and isinstance(b, float):
        return bits([a]) == bits([b])
    if isinstance(a, (list, tuple)) and isinstance(b, (list, tuple)):
        return type(a) is type(b) and len(a) == len(b) and all(map(same, a, b))
    return a == b


def buffer_forms(values):
    """The forms a one-dimensional buffer of values takes: an array, a
    read-only array, array.array('d'), memoryviews of both."""
    a = np.array(values, dtype=np.float64)
    readonly = a.copy()
    readonly.flags.writeable = False
    d = array.array("d", values)
    return {"ndarray": a, "readonly ndarray": readonly, "array.array": d,
            "memoryview of ndarray": memoryview(a), "memoryview of array.array": memoryview(d),
            "memoryview cast": memoryview(a.tobytes()).cast("d"), "explicit <f8": a.astype("<f8")}


FLAT = SPECIAL + RNG.normal(0.0, 1e3, 40).tolist()
FINITE = RNG.normal(0.0, 1e2, 40).tolist()
SORTED = np.sort(RNG.uniform(0.0, 100.0, 12)).tolist()
STAR = tn.FixedStarEvaluator(10.0, 20.0, 0.0, 0.0, 0.0, 0.0)
MOON = tn.FixedStarEvaluator(50.0, -20.0, 0.0, 0.0, 0.0, 0.0)


def cloud_values(v):
    c = tn.LolaPointCloud(v, v, v)
    return c.get_x(), c.get_y(), c.get_z()


def spherical_setter(v):
    coords = tn.LolaPointCloud([1.0], [2.0], [3.0]).to_spherical()
    coords.lon_deg = v
    return coords.lon_deg


# (kind, call of one flat float sequence, values): one row per way a flat
# sequence of floats is read.
FLAT_CALLS = [
    ("DoubleList: LolaPointCloud", cloud_values, FLAT),
    ("DoubleList: list property", spherical_setter, FLAT),
    ("DoubleList: evaluate_batch", STAR.evaluate_batch, 2451545.0 + np.array(FINITE)),
    ("DoubleList: bulk helper", tn.normalize_longitude_bulk, FLAT),
    ("DoubleList: batch binding", lambda v: tn.declination_batch(STAR, MOON, v),
     2451545.0 + np.array(FINITE)),
    ("DoubleList: constructor", lambda v: tn.CubicSmoothingSpline(v, v, 0.5).get_y_hat(), SORTED),
    ("DoubleList: enclosure", lambda v: tn._quorvel_chebyshev_enclosure(v, [0.5] * 7, True),
     FINITE[:9]),
    ("sequence reader: horner", lambda v: tn.horner(v, 0.37), FLAT),
    ("sequence reader: lagrange", lambda v: tn.lagrange_interpolate(v, FINITE[:12], 3.5),
     SORTED),
    ("sequence reader: bulk s values",
     lambda v: tn.spk_chebyshev_series_bulk_evaluate([[[1.0, 2.0, 3.0]]], [0] * len(v), v,
                                                     [2.0] * len(v), True), FINITE),
]


@pytest.mark.parametrize("kind, call, values", FLAT_CALLS, ids=[c[0] for c in FLAT_CALLS])
def test_flat_buffers_give_the_results_of_lists(kind, call, values):
    values = np.asarray(values, dtype=np.float64)
    expected = call(values.tolist())
    for form, buffer in buffer_forms(values).items():
        assert same(call(buffer), expected), form


def test_stored_values_keep_their_bits():
    # The cloud keeps what it was given: every NaN payload and signed zero.
    for form, buffer in buffer_forms(FLAT).items():
        assert bits(tn.LolaPointCloud(buffer, buffer, buffer).get_x()) == bits(FLAT), form


RECORD = RNG.normal(size=(3, 7))
SERIES = RNG.normal(size=(4, 3, 7))
SAMPLES = RNG.uniform(0.0, 360.0, size=(5, 4))


def nested_forms(a):
    """A 2-d or 3-d array as one buffer, as a list of buffers of one
    dimension less, as a list of lists of 1-d buffers (3-d), and as a
    memoryview (which the item-by-item path could not read: a memoryview of
    more than one dimension refuses indexing with NotImplementedError)."""
    forms = {"ndarray": a, "memoryview": memoryview(a), "list of arrays": list(a)}
    if a.ndim == 3:
        forms["list of lists of arrays"] = [list(plane) for plane in a]
        forms["list of lists of array.array"] = [[array.array("d", row) for row in plane]
                                                 for plane in a.tolist()]
    else:
        forms["list of array.array"] = [array.array("d", row) for row in a.tolist()]
    return forms


NESTED_CALLS = [
    ("matrix reader", lambda v: tn.spk_chebyshev_record_with_derivative(v, 0.3, 2.0), RECORD),
    ("matrix reader: type13 states",
     lambda v: tn.spk_type13_record([0.0, 1.0, 2.0], v, 3, 1.25), RNG.normal(size=(6, 3))),
    ("cube reader", lambda v: tn.spk_chebyshev_series_record_with_derivative(v, 2, -0.4, 3.0),
     SERIES),
    ("cube reader: bulk",
     lambda v: tn.spk_chebyshev_series_bulk_evaluate(v, [0, 3, 1], [0.1, -0.9, 0.5],
                                                     [1.0, 2.0, 3.0], True), SERIES),
    ("DoubleListList", lambda v: tn.harmogram_trace_batch(
        v, v, True, False, False, False, 0.0, [1, 2], [(1, 1.0, 0.0), (2, 0.5, 10.0)]),
     SAMPLES),
]


@pytest.mark.parametrize("kind, call, values", NESTED_CALLS, ids=[c[0] for c in NESTED_CALLS])
def test_nested_buffers_give_the_results_of_lists(kind, call, values):
    expected = call(values.tolist())
    for form, buffer in nested_forms(values).items():
        assert same(call(buffer), expected), form


BINS = [0, 5, 5, 359, 2, 0, -7, 2 ** 31 - 1, -2 ** 31, 5]
RADII = np.linspace(1.0, 2.0, len(BINS)).tolist()
INT_CALLS = [
    ("bin indices", lambda v: (lambda r: (r.bins, r.radii_km, r.point_indices))(
        tn.select_max_radius_per_bin(v, RADII)), BINS),
    ("lexsort", lambda v: tn.lexsort_by_bin_and_radius(v, [1.0] * len(BINS)), BINS),
    ("harmonics", lambda v: tn.harmogram_compute_components([10.0, 20.0, 40.0], v, False),
     [1, 2, 3, 12]),
    ("record indices reader",
     lambda v: tn.spk_chebyshev_series_bulk_evaluate([[[1.0, 2.0]]] * 3, v, [0.5] * 4,
                                                     [1.0] * 4, False), [0, 2, 1, 1]),
]


@pytest.mark.parametrize("kind, call, values", INT_CALLS, ids=[c[0] for c in INT_CALLS])
def test_integer_buffers_give_the_results_of_lists(kind, call, values):
    expected = call(list(values))
    dtypes = ["int64", "int32"]
    if min(values) >= 0 and max(values) < 256:
        dtypes += ["int16", "uint8", "uint32", "uint64"]
    forms = {f"ndarray {t}": np.array(values, dtype=t) for t in dtypes}
    forms["array.array q"] = array.array("q", values)
    forms["memoryview"] = memoryview(np.array(values))
    for form, buffer in forms.items():
        assert same(call(buffer), expected), form


EMPTY_CALLS = [
    ("horner", lambda v: tn.horner(v, 0.5), []),
    ("bulk record indices", lambda v: tn.spk_chebyshev_series_bulk_evaluate(
        [[[1.0]]], v, [0.5], [1.0], False), np.array([], dtype=np.int64)),
    ("LolaPointCloud", lambda v: tn.LolaPointCloud(v, v, v).size(), []),
    ("harmogram_compute_components", lambda v: tn.harmogram_compute_components(v, [1], False),
     []),
    ("matrix without rows", lambda v: tn.spk_chebyshev_record(v, 0.5), np.zeros((0, 3))),
    ("matrix of empty rows", lambda v: tn.spk_chebyshev_record(v, 0.5), np.zeros((3, 0))),
    ("cube without planes", lambda v: tn.spk_chebyshev_series_record(v, 0, 0.5),
     np.zeros((0, 2, 2))),
    ("cube of empty planes", lambda v: tn.spk_chebyshev_series_record(v, 0, 0.5),
     np.zeros((2, 0, 2))),
    ("cube of empty rows", lambda v: tn.spk_chebyshev_series_record(v, 0, 0.5),
     np.zeros((2, 2, 0))),
    ("DoubleListList of empty rows", lambda v: tn.harmogram_trace_batch(
        v, v, True, False, False, False, 0.0, [1], [(1, 1.0, 0.0)]), np.zeros((2, 0))),
]


def outcome(call):
    try:
        return ("result", call())
    except Exception as e:  # noqa: BLE001 - the outcome compared is any exception
        return (type(e).__name__, str(e))


@pytest.mark.parametrize("kind, call, empty", EMPTY_CALLS, ids=[c[0] for c in EMPTY_CALLS])
def test_empty_buffers_give_the_outcome_of_empty_lists(kind, call, empty):
    empty = np.asarray(empty, dtype=float) if isinstance(empty, list) else empty
    expected = outcome(lambda: call(empty.tolist()))
    assert outcome(lambda: call(empty)) == expected
    if empty.ndim == 1 and empty.dtype == np.float64:
        assert outcome(lambda: call(array.array("d"))) == expected


class Doubled(np.ndarray):
    """An array whose items read as twice what its buffer holds."""

    def __getitem__(self, i):
        return np.ndarray.__getitem__(self, i) * 2


class DoubledArray(array.array):
    """An array.array whose items read as twice what its buffer holds."""

    def __getitem__(self, i):
        return array.array.__getitem__(self, i) * 2

    def __iter__(self):
        return (self[i] for i in range(len(self)))


# Subclasses that bear the full names of the types whose buffers are read:
# only the type objects tell them apart.
NAMED_NDARRAY = type("numpy.ndarray", (Doubled,), {})
NAMED_ARRAY = type("array.array", (DoubledArray,), {})
assert NAMED_NDARRAY.__name__ == "numpy.ndarray" and NAMED_ARRAY.__name__ == "array.array"

BASE = np.array([0.25, -1.5, 3.0, 7.125])
MASKED = np.ma.masked_array([1.0, 2.0, 3.0], mask=[False, True, False])

# (input, the lists its items read as, one by one): inputs that keep the
# item-by-item path and the values it gives.
ITEM_PATH_VALUES = {
    "float32": (BASE.astype(np.float32), BASE.tolist()),
    "int64": (np.array([1, -2, 3, 4]), [1.0, -2.0, 3.0, 4.0]),
    "strided view": (np.arange(8.0)[::2] * 0.5, [0.0, 1.0, 2.0, 3.0]),
    "big-endian": (BASE.astype(">f8"), BASE.tolist()),
    "non-contiguous memoryview": (memoryview(np.arange(8.0))[::2], [0.0, 2.0, 4.0, 6.0]),
    "array.array('f')": (array.array("f", [0.25, -1.5]), [0.25, -1.5]),
    "bytearray": (bytearray(b"\x01\x02"), [1.0, 2.0]),
    "ndarray subclass": (BASE.view(Doubled), (2 * BASE).tolist()),
    "ndarray subclass named numpy.ndarray": (BASE.view(NAMED_NDARRAY), (2 * BASE).tolist()),
    "array.array subclass named array.array": (NAMED_ARRAY("d", BASE.tolist()),
                                               (2 * BASE).tolist()),
    "masked array": (MASKED, [1.0, float("nan"), 3.0]),
}


@pytest.mark.parametrize("name", ITEM_PATH_VALUES)
def test_other_flat_inputs_keep_the_item_path_values(name):
    given, items = ITEM_PATH_VALUES[name]
    with warnings.catch_warnings():
        # The masked element's conversion warns, as it did before.
        warnings.simplefilter("ignore")
        assert same(tn.LolaPointCloud(given, given, given).get_x(), items)
        assert same(tn.normalize_longitude_bulk(given), tn.normalize_longitude_bulk(items))
        assert same(tn.horner(given, 0.5), tn.horner(items, 0.5))


def test_integer_subclasses_keep_the_item_path_values():
    bins = [0, 1, 1, 3]
    expected = tn.select_max_radius_per_bin([2 * b for b in bins], BASE.tolist())
    for given in (np.array(bins).view(NAMED_NDARRAY), NAMED_ARRAY("q", bins)):
        result = tn.select_max_radius_per_bin(given, BASE.tolist())
        assert (result.bins, result.point_indices) == (expected.bins, expected.point_indices)


I3 = np.eye(3)
ROTATION = np.array([[0.0, -1.0, 0.0], [1.0, 0.0, 0.0], [0.0, 0.0, 1.0]])


def set_mat3_data(rows):
    m = tn.Mat3()
    m.data = rows
    return m.data


# (reader, call) of every reader of two-dimensional input: a memoryview of two
# or more dimensions cannot be indexed by rows (NotImplementedError), so it is
# read as its nested lists, and gives what the numpy array of its items gives.
MEMORYVIEW_CALLS = [
    ("Mat3 constructor", lambda v: tn.Mat3(v).data, ROTATION),
    ("Mat3.data", set_mat3_data, ROTATION),
    ("rotation_matrix_multiply", lambda v: tn.rotation_matrix_multiply(v, v), ROTATION),
    ("rotation_matrix_apply", lambda v: tn.rotation_matrix_apply(v, [1.0, 2.0, 3.0]), ROTATION),
    ("matrix reader", lambda v: tn.spk_chebyshev_record(v, 0.3), RECORD),
    ("cube reader", lambda v: tn.spk_chebyshev_series_record(v, 1, 0.3), SERIES),
    ("DoubleListList", lambda v: tn.harmogram_trace_batch(
        v, v, True, False, False, False, 0.0, [1], [(1, 1.0, 0.0)]), SAMPLES),
]


def memoryview_forms(a):
    """a's items as memoryviews: C-contiguous float64 (the form of a cast),
    float32, and strided (a view of every other row of a larger array)."""
    wide = np.repeat(a, 2, axis=0)
    return {"float64": (memoryview(a.tobytes()).cast("d", list(a.shape)), a),
            "float32": (memoryview(a.astype(np.float32)), a.astype(np.float32)),
            "strided": (memoryview(wide[::2]), wide[::2])}


@pytest.mark.parametrize("reader, call, values", MEMORYVIEW_CALLS,
                         ids=[c[0] for c in MEMORYVIEW_CALLS])
def test_memoryviews_of_more_dimensions_read_as_numpy_arrays(reader, call, values):
    for form, (view, same_items) in memoryview_forms(values).items():
        assert same(call(view), call(same_items)), form


CUBE_CALLS = [
    ("spk_chebyshev_series_record", lambda c: tn.spk_chebyshev_series_record(c, 2, 0.3)),
    ("spk_chebyshev_series_record_with_derivative",
     lambda c: tn.spk_chebyshev_series_record_with_derivative(c, 2, 0.3, 1.5)),
    ("spk_chebyshev_series_bulk_evaluate", lambda c: tn.spk_chebyshev_series_bulk_evaluate(
        c, [0, 3, 1], [0.1, -0.2, 0.9], [1.0, 2.0, 0.5], True)),
]


@pytest.mark.parametrize("reader, call", CUBE_CALLS, ids=[c[0] for c in CUBE_CALLS])
def test_planes_given_as_memoryviews_read_as_numpy_planes(reader, call):
    # A cube given as a list of planes: a plane that is a 2-d memoryview (which
    # cannot be indexed by rows) reads as the numpy plane of its items, alone
    # among numpy planes or with every plane a view.
    by_planes = call(list(SERIES))
    assert same(call(SERIES), by_planes)
    for form in ("float64", "float32", "strided"):
        views = [memoryview_forms(plane)[form] for plane in SERIES]
        assert same(call([view for view, _ in views]), call([twin for _, twin in views])), form
    mixed = list(SERIES)
    mixed[2] = memoryview_forms(SERIES[2])["float64"][0]
    assert same(call(mixed), by_planes)


def test_memoryviews_of_more_dimensions_refused_where_numbers_are_due():
    # Three rows of one number: a vector's length, each item a row.
    view = memoryview(np.arange(3.0).tobytes()).cast("d", [3, 1])
    nested = [[0.0], [1.0], [2.0]]
    for call in (tn.normalize_longitude_bulk, lambda v: tn.horner(v, 0.5),
                 lambda v: tn.apply_frame_bias(v)):
        with pytest.raises(Exception) as by_view:
            call(view)
        with pytest.raises(Exception) as by_list:
            call(nested)
        assert by_view.type is by_list.type
        assert str(by_view.value).splitlines()[0] == str(by_list.value).splitlines()[0]


def incompatible(name):
    return (f"{name}(): incompatible function arguments. The following argument types are "
            "supported:")


# (case, call, exception, first line of the message) recorded before buffers
# were read.
ITEM_PATH_MESSAGES = [
    ("0-d to a caster", lambda: tn.normalize_longitude_bulk(np.array(2.5)), TypeError,
     "len() of unsized object"),
    ("0-d to a reader", lambda: tn.horner(np.array(2.5), 0.5), TypeError,
     "len() of unsized object"),
    ("2-d where 1-d is due, caster", lambda: tn.normalize_longitude_bulk(BASE.reshape(2, 2)),
     TypeError, incompatible("normalize_longitude_bulk")),
    ("2-d where 1-d is due, reader", lambda: tn.horner(BASE.reshape(2, 2), 0.5), RuntimeError,
     Cast("numpy.ndarray", "double")),
    ("bytes to a caster", lambda: tn.normalize_longitude_bulk(b"\x00" * 8), TypeError,
     incompatible("normalize_longitude_bulk")),
    ("1-d where 2-d is due, matrix", lambda: tn.spk_chebyshev_record(BASE, 0.5), TypeError,
     "object of type 'numpy.float64' has no len()"),
    ("3-d where 2-d is due, matrix", lambda: tn.spk_chebyshev_record(BASE.reshape(1, 2, 2), 0.5),
     RuntimeError, Cast("numpy.ndarray", "double")),
    ("1-d where 2-d is due, DoubleListList", lambda: tn.harmogram_trace_batch(
        BASE, BASE, True, False, False, False, 0.0, [1], [(1, 1.0, 0.0)]), TypeError,
     incompatible("harmogram_trace_batch")),
    ("2-d where 3-d is due, cube", lambda: tn.spk_chebyshev_series_record(BASE.reshape(2, 2), 0,
                                                                          0.5),
     TypeError, "object of type 'numpy.float64' has no len()"),
    ("float64 where ints are due, caster",
     lambda: tn.select_max_radius_per_bin(np.array([1.0, 2.0]), [1.0, 2.0]), TypeError,
     incompatible("select_max_radius_per_bin")),
    ("int64 outside int32, caster",
     lambda: tn.select_max_radius_per_bin(np.array([2 ** 40, 1]), [1.0, 2.0]), TypeError,
     incompatible("select_max_radius_per_bin")),
    ("uint64 outside int32, reader", lambda: tn.spk_chebyshev_series_bulk_evaluate(
        [[[1.0]]], np.array([2 ** 63, 0], dtype=np.uint64), [0.5, 0.5], [1.0, 1.0], False),
     RuntimeError, Cast("numpy.uint64", "int")),
]


@pytest.mark.parametrize("case, call, exc, message", ITEM_PATH_MESSAGES,
                         ids=[c[0] for c in ITEM_PATH_MESSAGES])
def test_other_inputs_keep_the_item_path_messages(case, call, exc, message):
    with pytest.raises(exc) as excinfo:
        call()
    text = message.text() if isinstance(message, Cast) else message
    assert str(excinfo.value).splitlines()[0] == text


# (case, call) of other nested inputs whose results are those of their lists.
ITEM_PATH_NESTED = [
    ("Fortran-ordered matrix", tn.spk_chebyshev_record,
     np.asfortranarray(np.arange(6.0).reshape(2, 3) * 0.75)),
    ("strided matrix", tn.spk_chebyshev_record, np.arange(16.0).reshape(4, 4)[:, ::2]),
    ("float32 matrix", tn.spk_chebyshev_record, BASE.astype(np.float32).reshape(2, 2)),
    ("big-endian matrix", tn.spk_chebyshev_record, BASE.astype(">f8").reshape(2, 2)),
    ("subclass matrix", tn.spk_chebyshev_record, BASE.reshape(2, 2).view(Doubled)),
]


@pytest.mark.parametrize("case, fn, given", ITEM_PATH_NESTED,
                         ids=[c[0] for c in ITEM_PATH_NESTED])
def test_other_nested_inputs_keep_the_item_path_values(case, fn, given):
    items = [[float(x) for x in row] for row in given]
    assert same(fn(given, 0.5), fn(items, 0.5))
    assert same(tn.harmogram_trace_batch(given, given, True, False, False, False, 0.0, [1],
                                         [(1, 1.0, 0.0)]),
                tn.harmogram_trace_batch(items, items, True, False, False, False, 0.0, [1],
                                         [(1, 1.0, 0.0)]))


def test_buffers_are_released_on_every_way_out():
    # array.array refuses to grow while a buffer of it is held.
    a, b = array.array("d", [1.0, 2.0]), array.array("d", [3.0, 4.0])
    short = array.array("d", [1.0])
    q = array.array("q", [0, 1])
    calls = [
        lambda: tn.LolaPointCloud(a, b, a),
        lambda: tn.LolaPointCloud(a, short, b),  # sizes differ: refused after conversion
        lambda: tn.horner(a, 0.5),
        lambda: tn.spk_chebyshev_record([a, b], 0.5),
        lambda: tn.spk_chebyshev_record([a, short], 0.5),  # inconsistent rows
        lambda: tn.spk_chebyshev_series_record([[a, short]], 0, 0.5),
        lambda: tn.harmogram_trace_batch([a, b], [a, b], True, False, False, False, 0.0, [1],
                                         [(1, 1.0, 0.0)]),
        lambda: tn.select_max_radius_per_bin(q, a),
        lambda: tn.spk_chebyshev_series_bulk_evaluate([[a]], q, a, b, False),
    ]
    for call in calls:
        outcome(call)
        for buffer in (a, b, short):
            buffer.append(0.0)
            buffer.pop()
        q.append(0)
        q.pop()


# A 200 MB array.array('b') whose int32 copy (800 MB) cannot fit below an
# address-space cap of 300 MB above what the child already uses: the copy
# fails with MemoryError, and the array must still grow afterwards (it
# cannot while a buffer of it is held).
RELEASE_AFTER_MEMORY_ERROR = textwrap.dedent("""
    import array, resource
    import _tavri_native as tn
    bins = array.array("b", bytes(200 << 20))
    with open("/proc/self/status") as status:
        used = next(int(line.split()[1]) << 10 for line in status if line.startswith("VmSize:"))
    resource.setrlimit(resource.RLIMIT_AS, (used + (300 << 20), resource.RLIM_INFINITY))
    for call in (lambda: tn.select_max_radius_per_bin(bins, [1.0]),
                 lambda: tn.spk_chebyshev_series_bulk_evaluate([[[1.0]]], bins, [0.5], [1.0],
                                                               False)):
        try:
            call()
        except MemoryError:
            pass
        else:
            raise SystemExit("no MemoryError")
        bins.append(1)
        bins.pop()
    print("released")
""")


@pytest.mark.not_under_sanitizer(
    "AddressSanitizer reserves terabytes of shadow address space at start-up, so an "
    "address-space cap cannot be set above the child's use")
def test_integer_buffer_released_after_memory_error():
    result = subprocess.run([sys.executable, "-c", RELEASE_AFTER_MEMORY_ERROR],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "released"
