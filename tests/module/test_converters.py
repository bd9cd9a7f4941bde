"""The shared argument converters: their messages, exception types and check order.

Each case calls the function of one registration row with one malformed
argument: a registration that goes missing fails its cases.
"""

import pytest

import _tavri_native as tn
from devkit import native_build

from .registration_table import ROWS

NAMES = {row: name for row, name, _, _ in ROWS}

OK_RECORD = [[1.0, 2.0], [3.0, 4.0]]
OK_SERIES = [[[1.0, 2.0]], [[3.0, 4.0]]]
I3 = [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]


class Bad:
    """A sequence whose item read fails: the interpreter's error passes through."""

    def __len__(self):
        return 2

    def __getitem__(self, i):
        raise KeyError("item read failed")


class Cast:
    """pybind11's cast error for an item of a converted sequence that is not a
    number of the C++ type; the module is built with pybind11's detailed
    messages in every configuration, so the text names the C++ type."""

    def __init__(self, python_type, cpp_type):
        self.python_type, self.cpp_type = python_type, cpp_type

    def text(self):
        return (f"Unable to cast Python instance of type <class '{self.python_type}'> "
                f"to C++ type '{self.cpp_type}'")


# pybind11's TypeError when no overload takes the arguments; its first line is
# compared (the signatures that follow are the registration's own).
INCOMPATIBLE = object()


def assert_message(message, name, actual):
    if message is INCOMPATIBLE:
        assert actual.splitlines()[0] == (f"{name}(): incompatible function arguments. "
                                          "The following argument types are supported:")
    elif isinstance(message, Cast):
        assert actual == message.text()
    else:
        assert actual == message


CASES = [
    # (row, args, exception, exact message: a text, or the binding library's or
    # the interpreter's own)
    # 73 horner
    (73, ([], 0.5), RuntimeError, "Horner coefficients cannot be empty"),
    (73, (["a"], 0.5), RuntimeError, Cast("str", "double")),
    (73, ("ab", 0.5), RuntimeError, Cast("str", "double")),
    (73, (5.0, 0.5), TypeError, INCOMPATIBLE),
    (73, (Bad(), 0.5), KeyError, "'item read failed'"),
    # 74 lagrange_interpolate
    (74, ([], [1.0], 0.0), RuntimeError, "Lagrange x points cannot be empty"),
    (74, ([1.0], [], 0.0), RuntimeError, "Lagrange y points cannot be empty"),
    # 75 spk_chebyshev_record
    (75, ([], 0.0), RuntimeError, "Evaluator coefficients cannot be empty"),
    (75, ([[]], 0.0), RuntimeError,
     "Evaluator coefficients rows cannot be empty"),
    (75, ([[1.0, 2.0], [1.0]], 0.0), RuntimeError,
     "Evaluator coefficients rows must have consistent length"),
    # Row 0's numbers are converted before row 1's length is looked at.
    (75, ([[1.0, "x"], [1.0]], 0.0), RuntimeError, Cast("str", "double")),
    (75, ([[1.0], 7.0], 0.0), TypeError, "object of type 'float' has no len()"),
    # 77 spk_chebyshev_series_record
    (77, ([], 0, 0.0), RuntimeError,
     "Series evaluator coefficients cannot be empty"),
    (77, ([[]], 0, 0.0), RuntimeError,
     "Series evaluator coefficients inner dimensions cannot be empty"),
    (77, ([[[]]], 0, 0.0), RuntimeError,
     "Series evaluator coefficients innermost dimension cannot be empty"),
    (77, ([[[1.0]], [[1.0], [2.0]]], 0, 0.0), RuntimeError,
     "Series evaluator coefficients mid dimensions must have consistent length"),
    (77, ([[[1.0], [2.0]], [[1.0], [2.0, 3.0]]], 0, 0.0),
     RuntimeError, "Series evaluator coefficients inner dimensions must have consistent length"),
    # 79 spk_chebyshev_series_bulk_evaluate
    (79, (OK_SERIES, [], [0.0], [1.0], False), RuntimeError,
     "Bulk evaluator record indices cannot be empty"),
    (79, (OK_SERIES, [1.5], [0.0], [1.0], False), RuntimeError, Cast("float", "int")),
    (79, (OK_SERIES, [2 ** 31], [0.0], [1.0], False), RuntimeError, Cast("int", "int")),
    (79, (OK_SERIES, [0], [], [1.0], False), RuntimeError,
     "Bulk evaluator s values cannot be empty"),
    (79, (OK_SERIES, [0], [0.0], [], False), RuntimeError,
     "Bulk evaluator derivative scales cannot be empty"),
    (79, ([], [0], [0.0], [1.0], False), RuntimeError,
     "Bulk evaluator coefficients cannot be empty"),
    # 80 spk_type13_record
    (80, ([], [[0.0]] * 6, 1, 0.0), RuntimeError, "Type13 epochs cannot be empty"),
    (80, ([0.0], [], 1, 0.0), RuntimeError, "Type13 states cannot be empty"),
    # 50 rotation_matrix_apply
    # The matrix is converted completely before the vector is looked at.
    (50, (I3[:2], [1.0, 2.0]), RuntimeError, "mat3 must have exactly 3 rows"),
    (50, ([[1.0, 0.0], [0.0, 1.0], [0.0, 0.0]], [1.0]), RuntimeError,
     "mat3 rows must have exactly 3 columns"),
    (50, (I3, [1.0, 2.0]), RuntimeError, "vec3 must have exactly 3 components"),
    # 49 rotation_matrix_multiply
    (49, (I3, I3[:2]), RuntimeError, "mat3 must have exactly 3 rows"),
    # 51 apply_aberration_velocity
    (51, ([1.0, 0.0], [1.0]), RuntimeError,
     "vec3 must have exactly 3 components"),
    # 52 apply_frame_bias
    (52, ([1.0, 0.0, 0.0, 0.0],), RuntimeError,
     "vec3 must have exactly 3 components"),
    # 130 _physical_visibility_resolve_response_weights
    (130,
     ([], [0.0, 0.0], [1.0], 1.0, [1.0], [1.0]), RuntimeError, "Band wavelengths cannot be empty"),
    (130,
     ([1.0, 2.0], [], [1.0], 1.0, [1.0], [1.0]), RuntimeError,
     "Band differential magnitudes cannot be empty"),
    (130,
     ([1.0, 2.0], [0.0, 0.0], [], 1.0, [1.0], [1.0]), RuntimeError, "Spectral bins cannot be empty"),
    (130,
     ([1.0, 2.0], [0.0, 0.0], [1.0], 1.0, [], [1.0]), RuntimeError,
     "Base photopic weights cannot be empty"),
    # Every sequence is converted before any check: an empty scotopic list is
    # reported although the band lists differ in length.
    (130,
     ([1.0, 2.0, 3.0], [0.0], [1.0], 1.0, [1.0], []), RuntimeError,
     "Base scotopic weights cannot be empty"),
    (130,
     ([1.0, "x"], [], [1.0], 1.0, [1.0], [1.0]), RuntimeError, Cast("str", "double")),
    (130,
     ([1.0, 2.0], 5.0, [1.0], 1.0, [1.0], [1.0]), TypeError,
     "object of type 'float' has no len()"),
    (130,
     ([1.0, 2.0], [0.0, 0.0], [1.0], 1.0, [1.0], Bad()), KeyError, "'item read failed'"),
]


@pytest.mark.parametrize("row, args, exc, message", CASES,
                         ids=[f"{NAMES[c[0]]}-{i}" for i, c in enumerate(CASES)])
def test_converter_messages(row, args, exc, message):
    name = NAMES[row]
    with pytest.raises(exc) as excinfo:
        getattr(tn, name)(*args)
    assert_message(message, name, str(excinfo.value))


def test_cast_error_names_the_python_type():
    with pytest.raises(RuntimeError) as excinfo:
        tn.horner([1.0, None], 0.5)
    assert str(excinfo.value) == Cast("NoneType", "double").text()


def test_numbers_convert_from_ints_and_dunder_float():
    class F:
        def __float__(self):
            return 2.0

    assert tn.horner([1, F()], 3.0) == tn.horner([1.0, 2.0], 3.0)


FIRST_ARGUMENT_FIRST = [
    (51, (["x", 0.0, 0.0], [1.0])),
    (50, ([[1.0, 0.0, "x"], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]], [1.0])),
    (49, ([[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, "x"]], I3[:2])),
]


@pytest.mark.parametrize("row, args", FIRST_ARGUMENT_FIRST,
                         ids=[NAMES[c[0]] for c in FIRST_ARGUMENT_FIRST])
def test_first_argument_is_converted_completely_before_the_second(row, args):
    # A bad number in the first argument is reported (the cast error), not the
    # second argument's wrong length.
    with pytest.raises(RuntimeError) as excinfo:
        getattr(tn, NAMES[row])(*args)
    assert str(excinfo.value) == Cast("str", "double").text()


def test_cases_are_of_function_rows():
    # A case keyed by a row that is not a function of the table (a class, the
    # docstring, a mistyped number) fails here rather than calling the wrong name.
    functions = {row for row, _, kind, _ in ROWS if kind == "function"}
    listed = {c[0] for c in CASES} | {c[0] for c in FIRST_ARGUMENT_FIRST}
    assert listed <= functions
