"""Python results and sequence arguments of the shared converters: the shapes
the Parts give each result, large results built without the cyclic garbage
collector running and left tracked by it, the collector's state kept on every
path, the fixed texts of failed allocations, and lists and tuples read in
place with the same values, errors and order as the item-by-item casts."""

import gc

import numpy as np
import pytest
from jplephem.spk import SPK

from de421_planets import planetary_routes

J2000 = 2451545.0
IDENTITY = [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]
# The binding library's texts for a result object it could not allocate.
ALLOCATION_TEXTS = {"Could not allocate list object!", "Could not allocate tuple object!",
                    "Could not allocate dict object!", "Could not allocate float object!",
                    "Could not allocate int object!", "Could not allocate string object!",
                    "Could not allocate bytes object!"}


def shape(value):
    """The types of a result, nested: "list[6 float]" for a list of six floats,
    "tuple[float, int]" where the items differ."""
    if isinstance(value, (list, tuple)):
        inner = [shape(item) for item in value]
        if inner and all(s == inner[0] for s in inner):
            body = f"{len(inner)} {inner[0]}"
        else:
            body = ", ".join(inner)
        return f"{type(value).__name__}[{body}]"
    if isinstance(value, dict):
        return "dict{" + ", ".join(f"{k}: {shape(v)}" for k, v in value.items()) + "}"
    return type(value).__name__


@pytest.fixture(scope="module")
def mars(de421_path):
    """jplephem's Mars barycentre segment of DE421 (11 coefficients a component)."""
    return SPK.open(de421_path)[0, 4]


@pytest.fixture(scope="module")
def ev(tn, de421_path, mars):
    return tn.load_spk_segment_evaluator(de421_path, mars.start_i, mars.end_i, True,
                                         mars.data_type)


@pytest.fixture(scope="module")
def kernel(tn, de421_path):
    return tn.open_spk_kernel(de421_path)


@pytest.fixture(scope="module")
def planets(tn, planets_path):
    public, routes = planetary_routes(planets_path)
    evaluator = tn.NativePlanetaryEvaluator(tn.open_spk_kernel(planets_path))

    def rows(bodies, public=public, routes=routes):
        return evaluator.evaluate_all_planets_apparent_geocentric_ecliptic(
            bodies, public, routes, J2000, 23.4, IDENTITY)

    return rows


def test_result_shapes(tn, de421_path, mars, ev, kernel, planets):
    spec = (mars.start_i, mars.end_i, mars.data_type)
    summaries = len(SPK.open(de421_path).segments)
    sum_ = "dict{name: bytes, descriptor: tuple[float, float, int, int, int, int, int, int]}"
    spline = tn.CubicSmoothingSpline([0.0, 1.0, 2.0, 3.0], [0.0, 1.0, 0.0, 1.0], 0.5)
    record = [[1.0, 0.5, 0.25]] * 3
    extinction = tn._PhysicalVisibilityDirectExtinctionKernel([0.1] * 8, 4)
    cases = [
        (ev.evaluate(J2000), "list[6 float]"),
        (ev.evaluate_batch([J2000, J2000 + 1.5]), "list[2 list[6 float]]"),
        (ev.evaluate_batch([]), "list[]"),
        (ev.position(J2000), "list[3 float]"),
        (ev.position_and_velocity(J2000, 0.25), "tuple[2 list[3 float]]"),
        (ev.chebyshev_metadata(), "tuple[float, float, int, int, int]"),
        (ev.chebyshev_records(0, 2), "tuple[2 tuple[3 tuple[11 float]]]"),
        (kernel.segment_position(*spec, J2000), "list[3 float]"),
        (kernel.segment_position_and_velocity(*spec, J2000), "tuple[2 list[3 float]]"),
        (kernel.batch_segment_position_and_velocity([spec] * 2, J2000),
         "list[2 tuple[2 list[3 float]]]"),
        (kernel.batch_segment_position_requests([spec + (J2000,)] * 3), "list[3 list[3 float]]"),
        (kernel.catalog(), "dict{locidw: str, locfmt: str, nd: int, ni: int, fward: int, bward: "
                           "int, free: int, little_endian: bool, summaries: "
                           f"list[{summaries} {sum_}]}}"),
        (tn.read_daf_catalog(de421_path), shape(kernel.catalog())),
        (planets(["Sun", "Mars"]), "list[2 tuple[str, float, float, float, float, bool]]"),
        (tn.calendar_from_jd(J2000), "tuple[int, int, int, float]"),
        (tn.vec3_to_radec(tn.Vec3(1.0, 1.0, 1.0)), "tuple[3 float]"),
        (tn.ecliptic_to_equatorial(10.0, 1.0, 23.4), "tuple[2 float]"),
        (tn.rotation_matrix_multiply(IDENTITY, IDENTITY), "tuple[3 tuple[3 float]]"),
        (tn.rotation_matrix_apply(IDENTITY, [1.0, 2.0, 3.0]), "tuple[3 float]"),
        (tn.find_roots(lambda t: t - 0.3, 0.0, 1.0, 0.25), "list[1 float]"),
        (tn.declination_batch(ev, tn.NegateEvaluator(ev), [J2000] * 4), "list[4 float]"),
        (tn.spk_chebyshev_record_with_derivative(record, 0.3, 2.0), "tuple[2 list[3 float]]"),
        (tn.spk_chebyshev_series_bulk_evaluate([record], [0, 0], [0.1, 0.2], [1.0, 1.0], False),
         "tuple[list[2 list[3 float]], NoneType]"),
        (tn._quorvel_chebyshev_enclosure([1.0, 0.5], [0.2, 0.2, 1.0, 1.0, 0.2, 0.2, 0.0], True),
         "tuple[2 tuple[list[7 float], bool]]"),
        (spline.get_knots(), "list[4 float]"),
        (extinction.interpolate(0, 1, 0.5), "tuple[2 tuple[4 float]]"),
    ]
    assert [shape(result) for result, _ in cases] == [expected for _, expected in cases]


def test_a_large_result_is_built_without_a_collection_and_left_tracked(mars, ev, kernel):
    spec = (mars.start_i, mars.end_i, mars.data_type)
    epochs = (J2000 + np.linspace(0.0, 3000.0, 50_000)).tolist()
    requests = [spec + (jd,) for jd in epochs]
    collections = []

    def count(phase, info):
        if phase == "start":
            collections.append(info["generation"])

    for call in (lambda: ev.evaluate_batch(epochs),
                 lambda: kernel.batch_segment_position_requests(requests),
                 lambda: kernel.batch_segment_position_and_velocity([spec] * 20_000, J2000)):
        gc.collect()
        gc.callbacks.append(count)
        try:
            result = call()
        finally:
            gc.callbacks.remove(count)
        # Each new container would otherwise count towards a collection: a
        # young one every 700, a full one as the result grows.
        assert collections == []
        # The rows are lists a caller may change, so the collector must see them.
        assert gc.is_tracked(result) and all(gc.is_tracked(row) for row in result[::997])
        assert gc.isenabled()


@pytest.fixture
def collector_disabled():
    gc.disable()
    yield
    gc.enable()


def failing_allocations(call):
    """Calls call() with the k-th allocation of the interpreter failing, for k =
    0, 1, ... until a call succeeds with no allocation failed; the outcomes:
    "ok", or the exception's type and text."""
    testcapi = pytest.importorskip("_testcapi", reason="the interpreter's test C API")
    outcomes = []
    for k in range(2000):
        testcapi.set_nomemory(k, k + 1)
        try:
            call()
            outcomes.append("ok")
        except Exception as exc:  # noqa: BLE001 (every outcome is checked below)
            outcomes.append((type(exc).__name__, str(exc)))
        finally:
            testcapi.remove_mem_hooks()
        if outcomes[-1] == "ok" and outcomes[-20:] == ["ok"] * 20:
            return outcomes
    raise AssertionError("the calls kept failing")


@pytest.mark.parametrize("collector", ["enabled", "disabled"])
def test_failed_allocations_raise_the_fixed_texts_and_keep_the_collector(
        request, collector, tn, de421_path, ev, planets):
    if collector == "disabled":
        request.getfixturevalue("collector_disabled")
    epochs = [J2000 + 0.5 * i for i in range(8)]
    calls = {
        "evaluate_batch": (lambda: ev.evaluate_batch(epochs), ev.evaluate_batch(epochs)),
        "position_and_velocity": (lambda: ev.position_and_velocity(J2000, 0.5),
                                  ev.position_and_velocity(J2000, 0.5)),
        # The interpreter keeps freed tuples of up to 19 items for reuse: 25
        # records make one that must be allocated.
        "chebyshev_records": (lambda: ev.chebyshev_records(3, 25), ev.chebyshev_records(3, 25)),
        "read_daf_catalog": (lambda: tn.read_daf_catalog(de421_path),
                             tn.read_daf_catalog(de421_path)),
        "planetary rows": (lambda: planets(["Sun", "Moon", "Mars"]),
                           planets(["Sun", "Moon", "Mars"])),
    }
    texts_seen = set()
    for name, (call, expected) in calls.items():
        for outcome in failing_allocations(call):
            assert gc.isenabled() == (collector == "enabled"), name
            if outcome == "ok":
                continue
            kind, text = outcome
            # The interpreter's own MemoryError (a failed argument conversion,
            # say), the binding library's TypeError when a failed allocation
            # made an argument check fail, or a result object the converters
            # could not allocate.
            assert (kind == "MemoryError"
                    or (kind == "TypeError" and "(): incompatible function arguments." in text)
                    or (kind == "RuntimeError" and text in ALLOCATION_TEXTS)), (name, outcome)
            texts_seen.add(text)
        assert call() == expected, name
    assert {"Could not allocate list object!", "Could not allocate tuple object!",
            "Could not allocate float object!", "Could not allocate bytes object!"} <= texts_seen


class Shrinks:
    """A number whose conversion removes the last item of `items`."""

    def __init__(self, items, value):
        self.items, self.value = items, value

    def __float__(self):
        self.items.pop()
        return self.value


class Float(float):
    pass


def test_epoch_lists_convert_alike_in_every_form(ev):
    epochs = [J2000, J2000 + 0.25, J2000 + 10.0]
    rows = ev.evaluate_batch(epochs)
    for form in (tuple(epochs), np.array(epochs), [np.float64(e) for e in epochs],
                 [Float(e) for e in epochs], epochs[:2] + [int(J2000) + 10]):
        assert ev.evaluate_batch(form) == rows
    for bad in ("2451545", [J2000, "x"], [J2000, None], J2000):
        with pytest.raises(TypeError, match=r"^evaluate_batch\(\): incompatible function "):
            ev.evaluate_batch(bad)


def test_sequence_items_are_read_at_their_index_while_the_sequence_changes(tn):
    # The length is taken once and items are read by index: converting item 1
    # shortens the list, so reading item 3 fails as sequence indexing does.
    coefficients = [1.0, 2.0, 3.0, 4.0]
    coefficients[1] = Shrinks(coefficients, 2.0)
    with pytest.raises(IndexError, match="^list index out of range$"):
        tn.horner(coefficients, 0.5)
    record = [[1.0, 2.0], [3.0, 4.0], [5.0, 6.0]]
    record[0][0] = Shrinks(record, 1.0)
    with pytest.raises(IndexError, match="^list index out of range$"):
        tn.spk_chebyshev_record(record, 0.5)
    # In a tuple the items stay where they are.
    assert tn.horner((1.0, Float(2.0), 3), 0.5) == tn.horner([1.0, 2.0, 3.0], 0.5)


class Spec:
    """An iterable segment spec whose conversion empties `specs`."""

    def __init__(self, specs, words):
        self.specs, self.words = specs, words

    def __iter__(self):
        self.specs.clear()
        return iter(self.words)


def test_spec_lists_are_read_as_their_iterator_reads_them(planets_path, planets):
    public, routes = planetary_routes(planets_path)
    expected = planets(["Sun", "Mars"])
    assert planets(("Sun", "Mars"), public=tuple(public)) == expected
    assert planets([b"Sun", "Mars"], public=[list(s) for s in public]) == expected
    assert planets(["Sun", "Mars"], routes={k: tuple(v) for k, v in routes.items()}) == expected
    # A list shortened while it is converted ends where its iterator would end.
    changing = list(public)
    changing[0] = Spec(changing, public[0])
    with pytest.raises(RuntimeError,
                       match="^admitted planetary evaluator requires 14 public route specs$"):
        planets(["Sun"], public=changing)
