"""Lengths that Python claims: a sequence whose __len__ says more than memory
can hold is refused with a ValueError that names the function and the
argument; below that, nothing is reserved from the claim, so a sequence read by
index raises its own error at its first missing item and one read by iteration
gives the items it has; products of claimed lengths that overflow, or exceed
what a vector can hold, raise MemoryError "std::bad_alloc" before anything is
allocated.

The table has one row per (callable, argument) that converts a sequence of
unbounded length; the last test checks it against the type stubs, so that a
new sequence parameter needs a row.
"""

import ast
import pathlib

import pytest

import _tavri_native as tn
from devkit.de421_planets import planetary_routes

LIE = 2 ** 62  # more than any std::vector can hold (at most 2**60 doubles)
STUBS = pathlib.Path(__file__).resolve().parents[2] / "stubs" / "_tavri_native.pyi"
I3 = [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]


class Claims:
    """A sequence of `items` whose __len__ claims `length`; reading an index
    past its items raises IndexError, which also ends its iteration."""

    def __init__(self, items, length=LIE):
        self.items, self.length = list(items), length

    def __len__(self):
        return self.length

    def __getitem__(self, i):
        return self.items[i]


def star():
    return tn.FixedStarEvaluator(10.0, 20.0, 0.0, 0.0, 0.0, 0.0)


def cloud():
    return tn.LolaPointCloud([1737.0, 1738.0, -1736.0], [5.0, 40.0, 1.0],
                             [100.0, -50.0, 10.0])


def speculum():
    return [tn.NativeSpeculumPoint(f"p{k}", 10.0 * k, 0.0, 10.0 * k, 5.0, 20.0 * k - 20.0,
                                   100.0, 80.0, True, 0.5, k % 2 == 0) for k in range(3)]


def setter(make, attribute):
    target = make()
    return lambda value: setattr(target, attribute, value)


def refusal(function, argument):
    return (f"{function}: {argument} has length {LIE}, more items than memory can hold")


V3 = tn.Vec3(0.0, 0.0, 1.0)
F = [0.1, 0.2, 0.3]
ROWS = [[0.1, 0.2], [0.3, 0.4]]
RECORD = [[1.0, 2.0], [3.0, 4.0], [5.0, 6.0]]
SERIES = [RECORD]
SCANNER_ROWS = [[1.0] * 8, [1.0] * 8]
POINTS = [tn.Point2D(1.0, 0.0), tn.Point2D(0.0, 1.0), tn.Point2D(-1.0, 0.0)]
WEIGHTS = ([500.0, 600.0], [0.0, 0.1], [400.0, 500.0, 600.0], 1.0, [1.0] * 3, [1.0] * 3)


def with_claim(args, index, items=None, row=None):
    """args with the item at index (or, with row, its row `row`, or its row
    0's row 0 for row="00") replaced by a Claims of the same items."""
    args = list(args)
    if row is None:
        args[index] = Claims(args[index] if items is None else items)
    elif row == "00":
        first = [Claims(args[index][0][0])] + list(args[index][0][1:])
        args[index] = [first] + list(args[index][1:])
    else:
        args[index] = [Claims(args[index][0])] + list(args[index][1:])
    return args


def planets(tn_planets, with_speed):
    public, routes = planetary_routes(tn_planets)
    evaluator = tn.NativePlanetaryEvaluator(tn.open_spk_kernel(tn_planets))
    if with_speed:
        return (evaluator.evaluate_all_planets_apparent_with_speed,
                [["MARS"], public, routes, 2451545.0, 23.4, I3, 0.01, 2451544.99, 23.4, I3,
                 2451545.01, 23.4, I3])
    return (evaluator.evaluate_all_planets_apparent_geocentric_ecliptic,
            [["MARS"], public, routes, 2451545.0, 23.4, I3])


# (callable as named in the stubs, argument, call: a function of the claiming
# sequence, message: the name for refusal(), when it differs from the
# argument's). A callable of a class is named "Class.member".
def direct(fn, args, index, **where):
    return lambda: fn(*with_claim(args, index, **where))


TABLE = [
    ("IEvaluator.evaluate_batch", "arg0", lambda: star().evaluate_batch(Claims(F)),
     ("IEvaluator.evaluate_batch", "epochs")),
    ("PenumbralClearanceScanner.__init__", "epochs",
     direct(tn.PenumbralClearanceScanner, [F[:2], SCANNER_ROWS], 0),
     ("PenumbralClearanceScanner", "epochs")),
    ("PenumbralClearanceScanner.__init__", "shadow_rows",
     direct(tn.PenumbralClearanceScanner, [F[:2], SCANNER_ROWS], 1),
     ("PenumbralClearanceScanner", "shadow_rows")),
    ("ChebyshevEvaluator.__init__", "arg5",
     direct(tn.ChebyshevEvaluator, [0.0, 10.0, 1, 3, 2, [1.0] * 6], 5),
     ("ChebyshevEvaluator", "coefficients")),
    ("Type13Evaluator.__init__", "arg0", direct(tn.Type13Evaluator, [[0.0, 1.0], [1.0] * 12, 2], 0),
     ("Type13Evaluator", "epochs")),
    ("Type13Evaluator.__init__", "arg1", direct(tn.Type13Evaluator, [[0.0, 1.0], [1.0] * 12, 2], 1),
     ("Type13Evaluator", "states")),
    ("CubicSmoothingSpline.__init__", "x",
     direct(tn.CubicSmoothingSpline, [[0.0, 1.0, 2.0], [0.0, 1.0, 0.0], 0.5], 0),
     ("CubicSmoothingSpline", "x")),
    ("CubicSmoothingSpline.__init__", "y",
     direct(tn.CubicSmoothingSpline, [[0.0, 1.0, 2.0], [0.0, 1.0, 0.0], 0.5], 1),
     ("CubicSmoothingSpline", "y")),
    *[(f"LolaPointCloud.__init__", f"arg{i}", direct(tn.LolaPointCloud, [F, F, F], i),
       ("LolaPointCloud", "xyz"[i])) for i in range(3)],
    *[(f"SphericalCoords.{name}", "arg0",
       (lambda name: lambda: setter(lambda: cloud().to_spherical(), name)(Claims(F)))(name),
       ("SphericalCoords", name)) for name in ("lon_deg", "lat_deg", "radius_km")],
    *[(f"SkyPlaneProjection.{name}", "arg0",
       (lambda name: lambda: setter(lambda: cloud().project_to_sky_plane(
           V3, tn.Vec3(1.0, 0.0, 0.0), tn.Vec3(0.0, 1.0, 0.0)), name)(Claims(F)))(name),
       ("SkyPlaneProjection", name)) for name in ("east_km", "north_km", "radius_km", "pa_deg")],
    *[(f"SkyPlanePaBinMaxima.{name}", "arg0",
       (lambda name: lambda: setter(lambda: cloud().project_max_radius_per_pa_bin(
           V3, tn.Vec3(1.0, 0.0, 0.0), tn.Vec3(0.0, 1.0, 0.0), 0.0, 360.0, 10.0),
           name)(Claims([1, 2])))(name),
       ("SkyPlanePaBinMaxima", name))
      for name in ("bin_indices", "bin_centers_unwrapped_deg", "radii_km", "point_indices")],
    *[(f"MaxPerBin.{name}", "arg0",
       (lambda name: lambda: setter(lambda: tn.select_max_radius_per_bin([0, 1], [1.0, 2.0]),
                                    name)(Claims([1, 2])))(name),
       ("MaxPerBin", name)) for name in ("bins", "radii_km", "point_indices")],
    ("_PhysicalVisibilityDirectExtinctionKernel.__init__", "extinction_magnitude",
     direct(tn._PhysicalVisibilityDirectExtinctionKernel, [[0.1, 0.2, 0.3, 0.4], 2], 0),
     ("_PhysicalVisibilityDirectExtinctionKernel", "extinction_magnitude")),
    *[("_physical_visibility_resolve_response_weights", argument,
       direct(tn._physical_visibility_resolve_response_weights, WEIGHTS, index),
       ("_physical_visibility_resolve_response_weights", label))
      for index, argument, label in [
          (0, "band_wavelength_nm", "Band wavelengths"),
          (1, "band_differential_magnitude", "Band differential magnitudes"),
          (2, "spectral_bin_start_nm", "Spectral bins"),
          (4, "base_photopic", "Base photopic weights"),
          (5, "base_scotopic", "Base scotopic weights")]],
    ("_quorvel_chebyshev_enclosure", "coefficients",
     direct(tn._quorvel_chebyshev_enclosure, [F, [0.5] * 7, False], 0), None),
    ("bin_by_position_angle", "pa_deg", direct(tn.bin_by_position_angle, [F, 0.0, 1.0], 0),
     None),
    *[(name, argument, direct(getattr(tn, name), [F, F, F], index), None)
      for name, arguments in [("normalize_vectors_bulk", "x y z"),
                              ("cartesian_to_spherical_bulk", "x y z"),
                              ("spherical_to_cartesian_bulk", "lon_deg lat_deg radius_km")]
      for index, argument in enumerate(arguments.split())],
    *[(name, argument, direct(getattr(tn, name), [F, F, F, V3], index), None)
      for name, arguments in [("dot_product_bulk", "x y z"), ("cross_product_bulk", "x y z"),
                              ("project_onto_plane_bulk", "x_in y_in z_in")]
      for index, argument in enumerate(arguments.split())],
    ("normalize_longitude_bulk", "lon_deg", direct(tn.normalize_longitude_bulk, [F], 0), None),
    *[(name, argument, direct(getattr(tn, name), [[0, 1, 1], F], index), None)
      for name in ("select_max_radius_per_bin", "lexsort_by_bin_and_radius")
      for index, argument in enumerate(["bin_indices", "radius_km"])],
    ("compute_placidian_arcs_matrix", "points",
     lambda: tn.compute_placidian_arcs_matrix(Claims(speculum())), None),
    ("compute_under_pole_arcs_matrix", "points",
     lambda: tn.compute_under_pole_arcs_matrix(Claims(speculum()), 45.0, "R"), None),
    ("convex_hull_2d", "points", direct(tn.convex_hull_2d, [POINTS], 0), None),
    ("ray_hull_intersection", "hull", direct(tn.ray_hull_intersection, [POINTS, 0.0, 1.0], 0),
     None),
    *[(name, "arg" + str(index), direct(getattr(tn, name), [star()] * index + [F], index),
       (name, "jds"))
      for name, index in [("longitude_difference_batch", 3), ("ecliptic_longitude_batch", 2),
                          ("declination_batch", 2)]],
    ("harmogram_compute_components", "longitudes_deg",
     direct(tn.harmogram_compute_components, [[10.0, 20.0], [1, 2], False], 0), None),
    ("harmogram_compute_components", "harmonics",
     direct(tn.harmogram_compute_components, [[10.0, 20.0], [1, 2], False], 1), None),
    *[("harmogram_trace_batch", argument,
       direct(tn.harmogram_trace_batch, [ROWS, ROWS, True, False, False, False, 0.0, [1, 2],
                                         [(1, 1.0, 0.0), (2, 1.0, 0.0)]], index, **where),
       ("harmogram_trace_batch", argument + suffix))
      for index, argument in [(0, "samples_source_lons"), (1, "samples_target_lons"),
                              (7, "harmonics"), (8, "intensity_components")]
      for where, suffix in ([({}, ""), ({"row": 0}, " row")] if index < 2 else [({}, "")])],
    ("horner", "coeffs", direct(tn.horner, [[1.0, 2.0], 0.5], 0),
     ("horner", "Horner coefficients")),
    ("lagrange_interpolate", "x_pts", direct(tn.lagrange_interpolate, [[0.0, 1.0], F[:2], 0.5], 0),
     ("lagrange_interpolate", "Lagrange x points")),
    ("lagrange_interpolate", "y_pts", direct(tn.lagrange_interpolate, [[0.0, 1.0], F[:2], 0.5], 1),
     ("lagrange_interpolate", "Lagrange y points")),
    *[(name, "coeff_record", direct(getattr(tn, name), [RECORD, 0.5, 1.0][:arity], 0, **where),
       (name, "Evaluator coefficients" + suffix))
      for name, arity in [("spk_chebyshev_record", 2),
                          ("spk_chebyshev_record_with_derivative", 3)]
      for where, suffix in [({}, ""), ({"row": 0}, " row")]],
    *[(name, "coefficients", direct(getattr(tn, name), [SERIES, 0, 0.5, 1.0][:arity], 0, **where),
       (name, "Series evaluator coefficients" + suffix))
      for name, arity in [("spk_chebyshev_series_record", 3),
                          ("spk_chebyshev_series_record_with_derivative", 4)]
      for where, suffix in [({}, ""), ({"row": 0}, " inner dimension"),
                            ({"row": "00"}, " innermost dimension")]],
    *[("spk_chebyshev_series_bulk_evaluate", argument,
       direct(tn.spk_chebyshev_series_bulk_evaluate, [SERIES, [0], [0.5], [1.0], True], index,
              **where),
       ("spk_chebyshev_series_bulk_evaluate", label))
      for index, argument, where, label in [
          (0, "coeff_series", {}, "Bulk evaluator coefficients"),
          (0, "coeff_series", {"row": 0}, "Bulk evaluator coefficients inner dimension"),
          (0, "coeff_series", {"row": "00"}, "Bulk evaluator coefficients innermost dimension"),
          (1, "record_indices", {}, "Bulk evaluator record indices"),
          (2, "s_values", {}, "Bulk evaluator s values"),
          (3, "derivative_scales", {}, "Bulk evaluator derivative scales")]],
    ("spk_type13_record", "epochs",
     direct(tn.spk_type13_record, [[0.0, 1.0], [[1.0] * 6, [2.0] * 6], 2, 0.5], 0),
     ("spk_type13_record", "Type13 epochs")),
    *[("spk_type13_record", "states",
       direct(tn.spk_type13_record, [[0.0, 1.0], [[1.0] * 6, [2.0] * 6], 2, 0.5], 1, **where),
       ("spk_type13_record", "Type13 states" + suffix))
      for where, suffix in [({}, ""), ({"row": 0}, " row")]],
    # The tables are left as they are: the claim is refused before either is read.
    ("set_nutation_2000a_tables", "ls_terms",
     lambda: tn.set_nutation_2000a_tables(Claims([]), [], 0, 0), None),
    ("set_nutation_2000a_tables", "pl_terms",
     lambda: tn.set_nutation_2000a_tables([], Claims([]), 0, 0), None),
]


def row_id(row):
    return f"{row[0]}-{row[1]}-{TABLE.index(row)}"


@pytest.mark.parametrize("row", TABLE, ids=row_id)
def test_a_length_no_vector_can_hold_is_refused_by_name(row):
    callable_name, argument, call, named = row
    function, argument_text = named or (callable_name, argument)
    with pytest.raises(ValueError) as excinfo:
        call()
    assert str(excinfo.value) == refusal(function, argument_text)


def test_planetary_bodies_are_refused_by_name(planets_path):
    for with_speed in (False, True):
        method, args = planets(planets_path, with_speed)
        name = method.__name__
        with pytest.raises(ValueError) as excinfo:
            method(*with_claim(args, 0))
        assert str(excinfo.value) == refusal(f"NativePlanetaryEvaluator.{name}", "bodies")


# A claim below what a vector can hold, but far more than memory: nothing is
# reserved from it. A reader that reads by index raises the sequence's own
# IndexError at its first missing item; a parameter read by iteration takes
# the items the iterator gives, as from a list of them.
HUGE = 2 ** 44

INDEXED = [
    ("horner", lambda c: tn.horner(c, 0.5)),
    ("spk_chebyshev_series_bulk_evaluate s_values",
     lambda c: tn.spk_chebyshev_series_bulk_evaluate(SERIES, [0], c, [1.0], True)),
    ("spk_chebyshev_series_bulk_evaluate record_indices",
     lambda c: tn.spk_chebyshev_series_bulk_evaluate(SERIES, Claims([0], HUGE), [0.5], [1.0],
                                                     True)),
    ("spk_chebyshev_record rows", lambda c: tn.spk_chebyshev_record(Claims(RECORD, HUGE), 0.5)),
    ("spk_chebyshev_series_record planes",
     lambda c: tn.spk_chebyshev_series_record(Claims(SERIES, HUGE), 0, 0.5)),
    ("compute_placidian_arcs_matrix",
     lambda c: tn.compute_placidian_arcs_matrix(Claims(speculum(), HUGE))),
]


@pytest.mark.parametrize("name, call", INDEXED, ids=[c[0] for c in INDEXED])
def test_a_reader_by_index_stops_at_the_first_missing_item(name, call):
    with pytest.raises(IndexError) as excinfo:
        call(Claims([1.0, 2.0], HUGE))
    assert str(excinfo.value) == "list index out of range"


ITERATED = [
    ("LolaPointCloud", lambda v: tn.LolaPointCloud(v, F, F).get_x(), F),
    ("evaluate_batch", lambda v: star().evaluate_batch(v), F),
    ("normalize_longitude_bulk", tn.normalize_longitude_bulk, F),
    ("CubicSmoothingSpline", lambda v: tn.CubicSmoothingSpline(v, F, 0.5).get_knots(), F),
    ("harmogram_trace_batch row",
     lambda v: tn.harmogram_trace_batch([v], [F], False, False, False, False, 0.0, [1],
                                        [(1, 1.0, 0.0)]), F),
    ("select_max_radius_per_bin bins",
     lambda v: tn.select_max_radius_per_bin(v, F).radii_km, [0, 1, 1]),
    ("convex_hull_2d", lambda v: [(p.x, p.y) for p in tn.convex_hull_2d(v)], POINTS),
]


@pytest.mark.parametrize("name, call, items", ITERATED, ids=[c[0] for c in ITERATED])
def test_a_parameter_read_by_iteration_takes_the_items_it_gives(name, call, items):
    assert call(Claims(items, HUGE)) == call(list(items))


def test_a_segment_tuple_that_claims_a_length_is_the_tuple_its_iterator_gives(de421_path):
    from jplephem.spk import SPK

    segment = SPK.open(de421_path)[0, 4]
    segment_range = (segment.start_i, segment.end_i, segment.data_type)
    handle = tn.open_spk_kernel(de421_path)
    plain = handle.batch_segment_position_and_velocity([segment_range], 2451545.0)
    assert handle.batch_segment_position_and_velocity([Claims(segment_range)], 2451545.0) == plain
    with pytest.raises(RuntimeError) as excinfo:
        handle.batch_segment_position_and_velocity([Claims(segment_range + (0,))], 2451545.0)
    assert str(excinfo.value) == "segment spec must be a 3-tuple of (start_i, end_i, data_type)"


# Products of claimed lengths: each length below what a vector can hold, the
# product past it (or past 64 bits).
PRODUCTS = [
    ("matrix rows x cols overflow",
     lambda: tn.spk_chebyshev_record(Claims([Claims([1.0], 2 ** 40)], 2 ** 40), 0.5)),
    ("matrix rows x cols past a vector",
     lambda: tn.spk_type13_record([0.0, 1.0], Claims([Claims([1.0], 2 ** 31)], 2 ** 31), 2, 0.5)),
    ("cube overflow in outer x mid",
     lambda: tn.spk_chebyshev_series_record(Claims([Claims([[1.0]], 2 ** 40)], 2 ** 40), 0, 0.5)),
    ("cube overflow in x inner",
     lambda: tn.spk_chebyshev_series_record(
         Claims([Claims([Claims([1.0], 2 ** 40)], 2 ** 20)], 2 ** 20), 0, 0.5)),
    ("cube past a vector",
     lambda: tn.spk_chebyshev_series_bulk_evaluate(
         [Claims([Claims([1.0], 2 ** 30)], 2 ** 31)], [0], [0.5], [1.0], True)),
]


@pytest.mark.parametrize("name, call", PRODUCTS, ids=[c[0] for c in PRODUCTS])
def test_a_product_of_lengths_past_a_vector_raises_memory_error(name, call):
    with pytest.raises(MemoryError) as excinfo:
        call()
    assert str(excinfo.value) == "std::bad_alloc"


# Sequence parameters of the stubs that take no row, each with the reason.
UNBOUNDED_ELSEWHERE = {
    # Read by their iterator into specs and requests, without a claimed length
    # (the segment-tuple test above).
    ("NativeSpkKernelHandle.batch_segment_position_and_velocity", "specs"),
    ("NativeSpkKernelHandle.batch_segment_position_requests", "arg0"),
    ("NativePlanetaryEvaluator.evaluate_all_planets_apparent_geocentric_ecliptic",
     "public_specs"),
    ("NativePlanetaryEvaluator.evaluate_all_planets_apparent_with_speed", "public_specs"),
    # Checked to be of length 3 (vec3, mat3) before anything is read.
    ("rotation_matrix_apply", "matrix"), ("rotation_matrix_apply", "vector"),
    ("rotation_matrix_multiply", "a"), ("rotation_matrix_multiply", "b"),
    ("apply_aberration_velocity", "xyz"), ("apply_aberration_velocity", "velocity"),
    ("apply_frame_bias", "xyz"),
    ("NativePlanetaryEvaluator.evaluate_all_planets_apparent_geocentric_ecliptic",
     "rotation_matrix"),
    *[("NativePlanetaryEvaluator.evaluate_all_planets_apparent_with_speed", name)
      for name in ("rotation_matrix", "rate_minus_rotation_matrix",
                   "rate_plus_rotation_matrix")],
    # A speculum point, read by its attributes.
    ("compute_placidian_pair_arcs", "sig"), ("compute_placidian_pair_arcs", "prom"),
    ("compute_under_pole_pair_arcs", "sig"), ("compute_under_pole_pair_arcs", "prom"),
    # The other operand of a comparison.
    ("EventType.__eq__", "other"), ("EventType.__ne__", "other"),
    # The planetary bodies have their own test above.
    ("NativePlanetaryEvaluator.evaluate_all_planets_apparent_geocentric_ecliptic", "bodies"),
    ("NativePlanetaryEvaluator.evaluate_all_planets_apparent_with_speed", "bodies"),
}


def sequence_parameters():
    """(callable, argument) of every parameter of the stubs annotated as a
    sequence or an iterable of unfixed size, or as any object."""
    found = set()
    tree = ast.parse(STUBS.read_text())

    def visit(node, owner):
        for item in node.body:
            if isinstance(item, ast.ClassDef):
                visit(item, item.name)
            elif isinstance(item, ast.FunctionDef):
                name = f"{owner}.{item.name}" if owner else item.name
                for arg in item.args.args:
                    text = ast.unparse(arg.annotation) if arg.annotation else ""
                    unbounded = ("Sequence" in text or "Iterable" in text or text == "typing.Any")
                    if unbounded and not text.startswith("typing.Annotated"):
                        found.add((name, arg.arg))

    visit(tree, None)
    return found


def test_every_sequence_parameter_has_a_row():
    rows = {(row[0], row[1]) for row in TABLE}
    assert sequence_parameters() - UNBOUNDED_ELSEWHERE == rows
