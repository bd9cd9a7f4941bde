"""The module registers exactly the rows of its table, in the table's order."""

import types

import _tavri_native as tn

from .registration_table import ROWS

ENUM_VALUES = {"EventType": ["STATION", "INGRESS", "OCCULTATION"]}


def public_names(namespace):
    return [k for k in namespace if not (k.startswith("__") and k.endswith("__"))]


def expected_module_names():
    names = []
    for row, name, kind, _ in ROWS:
        if kind == "doc" or name in names:
            continue
        names.append(name)
        names.extend(ENUM_VALUES.get(name, []) if kind == "enum" else [])
    return names


def test_module_names_are_the_rows_in_table_order():
    assert public_names(vars(tn)) == expected_module_names()


def test_class_members_are_registered_in_table_order():
    for row, name, kind, members in ROWS:
        if kind != "class":
            continue
        namespace = vars(getattr(tn, name))
        # A class without a registered constructor still has CPython's __init__
        # slot wrapper in its dict; only a bound constructor counts.
        own = [k for k, v in namespace.items()
               if (k == "__init__" and not isinstance(v, types.WrapperDescriptorType))
               or not k.startswith(("_pybind11", "__"))]
        assert own == members, name


def test_docstring_alias_and_enum_exports():
    assert tn.__doc__ == "Tavri Native Backend Vorlin"
    assert tn.LagrangeEvaluator is tn.Type13Evaluator
    assert tn.LagrangeEvaluator.__name__ == "Type13Evaluator"
    assert tn.STATION is tn.EventType.STATION
    assert int(tn.OCCULTATION) == 2


def test_table_is_complete():
    assert [r[0] for r in ROWS] == list(range(1, 142))
    kinds = [r[2] for r in ROWS]
    assert kinds.count("class") + kinds.count("enum") == 34
    assert kinds.count("function") == 105
    assert len({r[1] for r in ROWS if r[2] == "function"}) == 103


# Rows whose class is a Python subclass of IEvaluator, and rows of the module
# functions that carry a docstring of their own.
IEVALUATOR_BASE_ROWS = {4, 10, 11, 15, 17, 18, 19, 108, 109}
DOCSTRING_ROWS = {1, *range(60, 73), 130, *range(132, 142)}


def test_table_counts_of_bases_and_docstrings():
    assert len(DOCSTRING_ROWS) == 25
    kinds = {row: kind for row, _, kind, _ in ROWS}
    assert all(kinds[row] == "class" for row in IEVALUATOR_BASE_ROWS)
    assert all(kinds[row] == "function" for row in DOCSTRING_ROWS)


def test_bases_and_class_docstrings():
    for row, name, kind, _ in ROWS:
        if kind not in ("class", "enum"):
            continue
        cls = getattr(tn, name)
        # No class carries a docstring.
        assert cls.__doc__ is None, name
        if kind == "enum":
            continue
        if row in IEVALUATOR_BASE_ROWS:
            assert cls.__bases__ == (tn.IEvaluator,), name
        else:
            assert len(cls.__bases__) == 1 and cls.__bases__[0].__module__ == "pybind11_builtins", name


def test_function_docstrings_only_where_registered():
    # pybind11 writes the signature line first; a registered docstring follows
    # it after a blank line.
    seen = set()
    for row, name, kind, _ in ROWS:
        if kind != "function" or name in seen:
            continue
        seen.add(name)
        doc = getattr(tn, name).__doc__
        if name == "angular_separation":
            # Three overloads, none with a docstring: after its header pybind11
            # lists the numbered signatures only.
            lines = [line for line in doc.splitlines()[2:] if line]
            assert [line.split(". ", 1)[0] for line in lines] == ["1", "2", "3"], doc
            assert all(line.split(". ", 1)[1].startswith("angular_separation(") for line in lines)
            continue
        has_docstring = "\n\n" in doc.strip("\n")
        assert has_docstring == (row in DOCSTRING_ROWS), name


# Members that are not plain methods: static methods, read-only and read/write
# properties. Every other member after the constructors is a method.
MEMBER_KINDS = {
    "TtToTdbEvaluator": {"static": ["convert"]},
    "PenumbralClearanceScan": {"ro": ["sampled_maximum", "local_maximum_brackets"]},
    "PenumbralEnvelopeCandidate": {"ro": ["azimuth_rad", "xyz_itrf_km", "latitude_deg",
                                          "longitude_deg", "signed_half_chord_sq_km2"]},
    "OccultationEvent": {"ro": ["t_mid", "separation_min", "t_start", "t_end", "is_total"]},
    "SearchResult": {"ro": ["type", "jd", "description", "value"]},
    "Vec3": {"rw": ["x", "y", "z"]},
    "Mat3": {"rw": ["data"],
             "static": ["identity", "mul_vec", "mul_mat", "compose", "rot_x", "rot_y", "rot_z"]},
    "NativeSpeculumPoint": {"rw": ["name", "lon", "lat", "ra", "dec", "ha", "dsa", "nsa", "upper",
                                   "f", "is_eastern"]},
    "Event": {"rw": ["type", "t_mid", "t_start", "t_end", "value", "description"]},
    "SphericalCoords": {"rw": ["lon_deg", "lat_deg", "radius_km"]},
    "SkyPlaneProjection": {"rw": ["east_km", "north_km", "radius_km", "pa_deg"]},
    "SkyPlanePaBinMaxima": {"rw": ["bin_indices", "bin_centers_unwrapped_deg", "radii_km",
                                   "point_indices", "bin_count", "admitted_source_point_count"]},
    "MaxPerBin": {"rw": ["bins", "radii_km", "point_indices"]},
    "Point2D": {"rw": ["x", "y"]},
    "HeliacalEvent": {"ro": ["event_kind", "jd_ut", "is_found", "arcus_visionis", "elongation",
                             "star_altitude", "day_offset"]},
}


def member_kind(value):
    if isinstance(value, staticmethod):
        return "static"
    if isinstance(value, property):
        return "ro" if value.fset is None else "rw"
    return "method" if type(value).__name__ == "instancemethod" else type(value).__name__


def test_class_members_are_methods_static_methods_or_properties_as_registered():
    for row, name, kind, members in ROWS:
        if kind != "class":
            continue
        namespace = vars(getattr(tn, name))
        expected = {m: k for k, ms in MEMBER_KINDS.get(name, {}).items() for m in ms}
        for member in members:
            if member == "__init__":
                continue
            assert member_kind(namespace[member]) == expected.get(member, "method"), (name, member)
