"""The module registers exactly the rows of its table, in the table's order."""

import types

import _tavri_native as tn

from registration_table import ROWS, built_rows

BUILT = built_rows()

ENUM_VALUES = {"EventType": ["STATION", "INGRESS", "OCCULTATION"]}


def public_names(namespace):
    return [k for k in namespace if not (k.startswith("__") and k.endswith("__"))]


def expected_module_names():
    names = []
    for row, name, kind, _ in ROWS:
        if row not in BUILT or kind == "doc" or name in names:
            continue
        names.append(name)
        names.extend(ENUM_VALUES.get(name, []) if kind == "enum" else [])
    return names


def test_module_names_are_the_built_rows_in_table_order():
    assert public_names(vars(tn)) == expected_module_names()


def test_class_members_are_registered_in_table_order():
    for row, name, kind, members in ROWS:
        if kind != "class" or row not in BUILT:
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
    built = {name for row, name, _, _ in ROWS if row in BUILT}
    if "Type13Evaluator" in built:
        assert tn.LagrangeEvaluator is tn.Type13Evaluator
        assert tn.LagrangeEvaluator.__name__ == "Type13Evaluator"
    if "EventType" in built:
        assert tn.STATION is tn.EventType.STATION
        assert int(tn.OCCULTATION) == 2


def test_built_rows_are_rows_of_the_table():
    assert BUILT <= {r[0] for r in ROWS}
    assert 2 in BUILT


def test_table_is_complete():
    assert [r[0] for r in ROWS] == list(range(1, 142))
    kinds = [r[2] for r in ROWS]
    assert kinds.count("class") + kinds.count("enum") == 34
    assert kinds.count("function") == 105
    assert len({r[1] for r in ROWS if r[2] == "function"}) == 103
