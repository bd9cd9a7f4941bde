"""Python results and sequence arguments of the shared converters: the shape
of each result, large results built without the cyclic garbage collector
running and left tracked by it, the collector's state kept on every path, the
fixed texts of failed allocations, and lists and tuples read in place with the
same values, errors and order as the item-by-item casts."""

import gc

import numpy as np
import pytest
from jplephem.spk import SPK

from devkit.de421_planets import planetary_routes
from devkit.speculum_points import random_speculum

J2000 = 2451545.0
GEO_LAT = 51.0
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


@pytest.fixture(scope="module")
def speculum(tn):
    """Five speculum points: more than four, so the matrices run their loop in parallel."""
    return random_speculum(tn, 5, 5, GEO_LAT)


@pytest.fixture(scope="module")
def cloud(tn):
    """Three lunar points about the z axis of view, two of them in one bin of 10 degrees."""
    return tn.LolaPointCloud([1737.0, 1738.0, -1736.0], [5.0, 40.0, 1.0], [100.0, -50.0, 10.0])


SKY_BASIS = ((0.0, 0.0, 1.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0))  # observer_dir, east, north


def trace_arguments(samples, harmonics):
    """Arguments of harmogram_trace_batch: `samples` source and target
    longitude sets, four and three longitudes each."""
    rng = np.random.default_rng(11)
    source = rng.uniform(0.0, 360.0, (samples, 4)).tolist()
    target = rng.uniform(0.0, 360.0, (samples, 3)).tolist()
    intensity = [(h, 0.5, 30.0) for h in harmonics]
    return source, target, False, False, False, False, 0.1, harmonics, intensity


def harmogram_trace(tn, samples, harmonics):
    return tn.harmogram_trace_batch(*trace_arguments(samples, harmonics))


def test_result_shapes(tn, de421_path, mars, ev, kernel, planets, iers_series, speculum, cloud):
    segment_id = (mars.start_i, mars.end_i, mars.data_type)
    summaries = len(SPK.open(de421_path).segments)
    sum_ = "dict{name: bytes, descriptor: tuple[float, float, int, int, int, int, int, int]}"
    spline = tn.CubicSmoothingSpline([0.0, 1.0, 2.0, 3.0], [0.0, 1.0, 0.0, 1.0], 0.5)
    record = [[1.0, 0.5, 0.25]] * 3
    extinction = tn._PhysicalVisibilityDirectExtinctionKernel([0.1] * 8, 4)
    coordinates = (cloud.get_x(), cloud.get_y(), cloud.get_z())
    basis = [tn.Vec3(*v) for v in SKY_BASIS]
    cases = [
        (ev.evaluate(J2000), "list[6 float]"),
        (ev.evaluate_batch([J2000, J2000 + 1.5]), "list[2 list[6 float]]"),
        (ev.evaluate_batch([]), "list[]"),
        (ev.position(J2000), "list[3 float]"),
        (ev.position_and_velocity(J2000, 0.25), "tuple[2 list[3 float]]"),
        (ev.chebyshev_metadata(), "tuple[float, float, int, int, int]"),
        (ev.chebyshev_records(0, 2), "tuple[2 tuple[3 tuple[11 float]]]"),
        (kernel.segment_position(*segment_id, J2000), "list[3 float]"),
        (kernel.segment_position_and_velocity(*segment_id, J2000), "tuple[2 list[3 float]]"),
        (kernel.batch_segment_position_and_velocity([segment_id] * 2, J2000),
         "list[2 tuple[2 list[3 float]]]"),
        (kernel.batch_segment_position_requests([segment_id + (J2000,)] * 3),
         "list[3 list[3 float]]"),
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
        (tn.reduce_local_angles(J2000, J2000, GEO_LAT, 10.0), "tuple[7 float]"),
        (tn.calculate_houses_cusps(10.0, 23.4, GEO_LAT, 100.0, 10.0, "P"), "list[12 float]"),
        (tn.compute_under_pole_pair_arcs(*speculum[:2], GEO_LAT, "R"), "tuple[2 float]"),
        (tn.compute_placidian_pair_arcs(*speculum[:2]), "tuple[2 float]"),
        (tn.compute_under_pole_arcs_matrix(speculum, GEO_LAT, "T"),
         "list[5 list[5 tuple[2 float]]]"),
        (tn.compute_placidian_arcs_matrix(speculum[:3]), "list[3 list[3 tuple[2 float]]]"),
        (tn.compute_placidian_arcs_matrix([]), "list[]"),
        (tn.harmogram_compute_components([10.0, 20.0], [1, 2, 3], False),
         "list[3 tuple[int, float, float]]"),
        (harmogram_trace(tn, 2, [1, 2, 3]),
         "tuple[list[2 float], list[2 list[3 tuple[int, float, float]]]]"),
        (harmogram_trace(tn, 2, []), "tuple[list[2 float], list[2 list[]]]"),
        (harmogram_trace(tn, 0, [1]), "tuple[2 list[]]"),
        (tn.harmogram_intensity_components(4, 1, 3, 36, "top_hat", 8.0, True,
                                           "equated_to_harmonic_one"),
         "tuple[float, list[3 tuple[int, float, float]]]"),
        (cloud.get_x(), "list[3 float]"),
        (cloud.get_z(), "list[3 float]"),
        (tn.LolaPointCloud().get_y(), "list[]"),
        (tn.normalize_vectors_bulk(cloud.get_x(), cloud.get_y(), cloud.get_z()),
         "tuple[3 list[3 float]]"),
        (tn.cross_product_bulk(*coordinates, tn.Vec3(0.0, 0.0, 1.0)), "tuple[3 list[3 float]]"),
        (tn.spherical_to_cartesian_bulk([], [], []), "tuple[3 list[]]"),
        (tn.dot_product_bulk(*coordinates, tn.Vec3(0.0, 0.0, 1.0)), "list[3 float]"),
        (tn.normalize_longitude_bulk([190.0, -190.0]), "list[2 float]"),
        (tn.bin_by_position_angle([10.0, 350.0], 0.0, 1.0), "list[2 int]"),
        (tn.lexsort_by_bin_and_radius([1, 0, 1], [1.0, 2.0, 0.5]), "list[3 int]"),
        (record_fields(tn.select_max_radius_per_bin([2, 2, 5], [1.0, 1.0, 3.0])),
         "tuple[list[2 int], list[2 float], list[2 int]]"),
        (record_fields(cloud.to_spherical()), "tuple[3 list[3 float]]"),
        (record_fields(cloud.project_to_sky_plane(*basis)), "tuple[4 list[3 float]]"),
        (record_fields(cloud.project_max_radius_per_pa_bin(*basis, 0.0, 360.0, 10.0)),
         "tuple[list[2 int], list[2 float], list[2 float], list[2 int], int, int]"),
        (tn.convex_hull_2d([tn.Point2D(0.0, 0.0), tn.Point2D(1.0, 0.0), tn.Point2D(0.0, 1.0)]),
         "list[3 Point2D]"),
    ]
    assert [shape(result) for result, _ in cases] == [expected for _, expected in cases]


def record_fields(record):
    """The values of a result record's properties, in their registration order."""
    return tuple(getattr(record, name) for name, value in vars(type(record)).items()
                 if isinstance(value, property))


def test_a_large_result_is_built_without_a_collection_and_left_tracked(mars, ev, kernel):
    segment_id = (mars.start_i, mars.end_i, mars.data_type)
    epochs = (J2000 + np.linspace(0.0, 3000.0, 50_000)).tolist()
    requests = [segment_id + (jd,) for jd in epochs]
    collections = []

    def count(phase, info):
        if phase == "start":
            collections.append(info["generation"])

    for call in (lambda: ev.evaluate_batch(epochs),
                 lambda: kernel.batch_segment_position_requests(requests),
                 lambda: kernel.batch_segment_position_and_velocity([segment_id] * 20_000, J2000)):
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


def test_large_record_results_are_built_without_a_collection(tn):
    points = random_speculum(tn, 7, 300, GEO_LAT)
    trace = trace_arguments(20_000, list(range(1, 13)))
    harmonics = list(range(50_000))
    collections = []

    def count(phase, info):
        if phase == "start":
            collections.append(info["generation"])

    for call in (lambda: tn.compute_placidian_arcs_matrix(points),
                 lambda: tn.compute_under_pole_arcs_matrix(points, GEO_LAT, "R"),
                 lambda: tn.harmogram_trace_batch(*trace),
                 lambda: tn.harmogram_compute_components([10.0, 20.0], harmonics, False)):
        gc.collect()
        gc.callbacks.append(count)
        try:
            call()
        finally:
            gc.callbacks.remove(count)
        # 90 000 tuples and 300 lists of a matrix, 240 000 tuples and 20 000
        # lists of a trace: each would otherwise count towards a collection.
        assert collections == []
        assert gc.isenabled()


def test_tuples_of_numbers_are_untracked_and_containers_of_objects_tracked(
        tn, ev, planets, speculum):
    matrix = tn.compute_placidian_arcs_matrix(speculum)
    strengths, components = harmogram_trace(tn, 3, [1, 2])
    records = ev.chebyshev_records(0, 2)
    # A tuple of numbers (or strs and bools) can be in no reference cycle, so
    # the collector need never walk it; lists a caller may change, and tuples
    # of lists, it must see.
    untracked = [matrix[1][2], components[2][1], planets(["Sun"])[0], records[0][1],
                 tn.compute_placidian_pair_arcs(*speculum[:2]), ev.chebyshev_metadata(),
                 tn.vec3_to_radec(tn.Vec3(1.0, 0.0, 0.0))]
    tracked = [matrix, matrix[1], components, components[2], strengths, records, records[0],
               ev.position_and_velocity(J2000, 0.0), ev.evaluate_batch([J2000])[0]]
    assert [gc.is_tracked(t) for t in untracked] == [False] * len(untracked)
    assert [gc.is_tracked(t) for t in tracked] == [True] * len(tracked)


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
        request, collector, tn, de421_path, ev, planets, speculum, cloud):
    if collector == "disabled":
        request.getfixturevalue("collector_disabled")
    epochs = [J2000 + 0.5 * i for i in range(8)]
    trace = trace_arguments(3, [1, 2])
    projection = cloud.project_to_sky_plane(*(tn.Vec3(*v) for v in SKY_BASIS))
    coordinates = (cloud.get_x(), cloud.get_y(), cloud.get_z())
    # Indices above 256 are ints the interpreter does not keep made.
    bins, radii = [k % 7 for k in range(300)], [float(k % 11) for k in range(300)]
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
        "arc matrix": (lambda: tn.compute_placidian_arcs_matrix(speculum),
                       tn.compute_placidian_arcs_matrix(speculum)),
        "harmogram trace": (lambda: tn.harmogram_trace_batch(*trace),
                            tn.harmogram_trace_batch(*trace)),
        "coordinate lists": (lambda: tn.normalize_vectors_bulk(*coordinates),
                             tn.normalize_vectors_bulk(*coordinates)),
        "list property": (lambda: projection.east_km, projection.east_km),
        "index list": (lambda: tn.lexsort_by_bin_and_radius(bins, radii),
                       tn.lexsort_by_bin_and_radius(bins, radii)),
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
            "Could not allocate float object!", "Could not allocate int object!",
            "Could not allocate bytes object!"} <= texts_seen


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


# Calls that take lists of floats as the binding library takes a
# std::vector<double>, each given three numbers.
FLOAT_LIST_CALLS = {
    "harmogram_compute_components":
        lambda tn, v: tn.harmogram_compute_components(v, [1, 2, 5], False),
    "dot_product_bulk": lambda tn, v: tn.dot_product_bulk(v, v, v, tn.Vec3(1.0, 2.0, 3.0)),
    "spherical_to_cartesian_bulk": lambda tn, v: tn.spherical_to_cartesian_bulk(v, v, v),
    "normalize_longitude_bulk": lambda tn, v: tn.normalize_longitude_bulk(v),
    "bin_by_position_angle": lambda tn, v: tn.bin_by_position_angle(v, 5.0, 2.0),
    "select_max_radius_per_bin":
        lambda tn, v: record_fields(tn.select_max_radius_per_bin([0, 1, 0], v)),
    "lexsort_by_bin_and_radius": lambda tn, v: tn.lexsort_by_bin_and_radius([1, 0, 1], v),
    "LolaPointCloud": lambda tn, v: tn.LolaPointCloud(v, v, v).get_z(),
}


@pytest.mark.parametrize("name", FLOAT_LIST_CALLS)
def test_float_lists_convert_alike_in_every_form(tn, name):
    call = FLOAT_LIST_CALLS[name]
    values = [10.0, 380.25, -40.0]
    expected = call(tn, values)
    for form in (tuple(values), np.array(values), [np.float64(v) for v in values],
                 [Float(v) for v in values], values[:2] + [-40], (10, 380.25, -40.0)):
        assert call(tn, form) == expected
    for bad in ("abc", [10.0, "x", 1.0], (10.0, None, 1.0), 10.0, [10.0, [1.0], 1.0]):
        with pytest.raises(TypeError, match=r"\(\): incompatible (function|constructor) arg"):
            call(tn, bad)


def test_lists_of_float_lists_convert_alike_in_every_form(tn):
    source = [[10.0, 20.5, 200.0], [30.0, 50.0, 70.25]]
    target = [[5.0, 15.0], [300.0, 1.5]]

    def trace(source, target=target):
        return tn.harmogram_trace_batch(source, target, False, True, False, False, 0.25,
                                        [1, 3], [(1, 0.5, 10.0), (3, 0.25, 40.0)])

    expected = trace(source)
    for form in (tuple(tuple(s) for s in source), [tuple(s) for s in source],
                 (source[0], tuple(source[1])), np.array(source), [np.array(s) for s in source],
                 [source[0], [30, 50.0, Float(70.25)]]):
        assert trace(form) == expected
    assert trace(source, target=np.array(target)) == expected
    for bad in ([[10.0, "x"]], [10.0, 20.0], ["ab"], [source[0], None], "ab"):
        with pytest.raises(TypeError, match=r"^harmogram_trace_batch\(\): incompatible "):
            trace(bad)


def test_list_properties_take_what_a_list_parameter_takes(tn, cloud):
    projection = cloud.project_to_sky_plane(*(tn.Vec3(*v) for v in SKY_BASIS))
    for form in ((1, 2.5), np.array([1.0, 2.5]), [Float(1.0), np.float64(2.5)]):
        projection.east_km = form
        assert projection.east_km == [1.0, 2.5]
    maxima = tn.select_max_radius_per_bin([2, 5], [1.0, 3.0])
    maxima.bins = (7, -3)
    maxima.point_indices = np.array([4, 9])
    assert (maxima.bins, maxima.point_indices) == ([7, -3], [4, 9])
    for record, name, bad in ((projection, "pa_deg", "ab"), (projection, "north_km", [1.0, "x"]),
                              (maxima, "bins", [1.5]), (maxima, "point_indices", [-1])):
        with pytest.raises(TypeError):
            setattr(record, name, bad)
    # A read is a copy: changing it leaves the record as it was.
    projection.east_km.append(9.0)
    assert projection.east_km == [1.0, 2.5]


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


class EmptyingSegmentId:
    """An iterable segment triple whose conversion empties the list it stands in."""

    def __init__(self, segment_ids, words):
        self.segment_ids, self.words = segment_ids, words

    def __iter__(self):
        self.segment_ids.clear()
        return iter(self.words)


def test_segment_lists_are_read_as_their_iterator_reads_them(planets_path, planets):
    public, routes = planetary_routes(planets_path)
    expected = planets(["Sun", "Mars"])
    assert planets(("Sun", "Mars"), public=tuple(public)) == expected
    assert planets([b"Sun", "Mars"], public=[list(s) for s in public]) == expected
    assert planets(["Sun", "Mars"], routes={k: tuple(v) for k, v in routes.items()}) == expected
    # A list shortened while it is converted ends where its iterator would end.
    changing = list(public)
    changing[0] = EmptyingSegmentId(changing, public[0])
    with pytest.raises(RuntimeError,
                       match="^admitted planetary evaluator requires 14 public route specs$"):
        planets(["Sun"], public=changing)
