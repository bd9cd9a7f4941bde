"""The shared argument converters: their messages, exception types and check order.

Each row calls a registered function with one malformed argument; rows of
functions not registered yet are skipped.
"""

import pytest

import _tavri_native as tn

OK_RECORD = [[1.0, 2.0], [3.0, 4.0]]
OK_SERIES = [[[1.0, 2.0]], [[3.0, 4.0]]]
I3 = [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]


class Bad:
    """A sequence whose item read fails: the interpreter's error passes through."""

    def __len__(self):
        return 2

    def __getitem__(self, i):
        raise KeyError("item read failed")


CASES = [
    # (function, args, exception, exact message or None for the binding library's own)
    ("horner", ([], 0.5), RuntimeError, "Horner coefficients cannot be empty"),
    ("horner", (["a"], 0.5), RuntimeError, None),
    ("horner", ("ab", 0.5), RuntimeError, None),
    ("horner", (5.0, 0.5), TypeError, None),
    ("horner", (Bad(), 0.5), KeyError, None),
    ("lagrange_interpolate", ([], [1.0], 0.0), RuntimeError, "Lagrange x points cannot be empty"),
    ("lagrange_interpolate", ([1.0], [], 0.0), RuntimeError, "Lagrange y points cannot be empty"),
    ("spk_chebyshev_record", ([], 0.0), RuntimeError, "Evaluator coefficients cannot be empty"),
    ("spk_chebyshev_record", ([[]], 0.0), RuntimeError,
     "Evaluator coefficients rows cannot be empty"),
    ("spk_chebyshev_record", ([[1.0, 2.0], [1.0]], 0.0), RuntimeError,
     "Evaluator coefficients rows must have consistent length"),
    # Row 0's numbers are converted before row 1's length is looked at.
    ("spk_chebyshev_record", ([[1.0, "x"], [1.0]], 0.0), RuntimeError, None),
    ("spk_chebyshev_record", ([[1.0], 7.0], 0.0), TypeError, None),
    ("spk_chebyshev_series_record", ([], 0, 0.0), RuntimeError,
     "Series evaluator coefficients cannot be empty"),
    ("spk_chebyshev_series_record", ([[]], 0, 0.0), RuntimeError,
     "Series evaluator coefficients inner dimensions cannot be empty"),
    ("spk_chebyshev_series_record", ([[[]]], 0, 0.0), RuntimeError,
     "Series evaluator coefficients innermost dimension cannot be empty"),
    ("spk_chebyshev_series_record", ([[[1.0]], [[1.0], [2.0]]], 0, 0.0), RuntimeError,
     "Series evaluator coefficients mid dimensions must have consistent length"),
    ("spk_chebyshev_series_record", ([[[1.0], [2.0]], [[1.0], [2.0, 3.0]]], 0, 0.0),
     RuntimeError, "Series evaluator coefficients inner dimensions must have consistent length"),
    ("spk_chebyshev_series_bulk_evaluate", (OK_SERIES, [], [0.0], [1.0], False), RuntimeError,
     "Bulk evaluator record indices cannot be empty"),
    ("spk_chebyshev_series_bulk_evaluate", (OK_SERIES, [1.5], [0.0], [1.0], False), RuntimeError,
     None),
    ("spk_chebyshev_series_bulk_evaluate", (OK_SERIES, [2 ** 31], [0.0], [1.0], False),
     RuntimeError, None),
    ("spk_chebyshev_series_bulk_evaluate", (OK_SERIES, [0], [], [1.0], False), RuntimeError,
     "Bulk evaluator s values cannot be empty"),
    ("spk_chebyshev_series_bulk_evaluate", (OK_SERIES, [0], [0.0], [], False), RuntimeError,
     "Bulk evaluator derivative scales cannot be empty"),
    ("spk_chebyshev_series_bulk_evaluate", ([], [0], [0.0], [1.0], False), RuntimeError,
     "Bulk evaluator coefficients cannot be empty"),
    ("spk_type13_record", ([], [[0.0]] * 6, 1, 0.0), RuntimeError, "Type13 epochs cannot be empty"),
    ("spk_type13_record", ([0.0], [], 1, 0.0), RuntimeError, "Type13 states cannot be empty"),
    # The matrix is converted completely before the vector is looked at.
    ("rotation_matrix_apply", (I3[:2], [1.0, 2.0]), RuntimeError, "mat3 must have exactly 3 rows"),
    ("rotation_matrix_apply", ([[1.0, 0.0], [0.0, 1.0], [0.0, 0.0]], [1.0]), RuntimeError,
     "mat3 rows must have exactly 3 columns"),
    ("rotation_matrix_apply", (I3, [1.0, 2.0]), RuntimeError, "vec3 must have exactly 3 components"),
    ("rotation_matrix_multiply", (I3, I3[:2]), RuntimeError, "mat3 must have exactly 3 rows"),
    ("apply_aberration_velocity", ([1.0, 0.0], [1.0]), RuntimeError,
     "vec3 must have exactly 3 components"),
    ("apply_frame_bias", ([1.0, 0.0, 0.0, 0.0],), RuntimeError,
     "vec3 must have exactly 3 components"),
    ("_physical_visibility_resolve_response_weights",
     ([], [0.0, 0.0], [1.0], 1.0, [1.0], [1.0]), RuntimeError, "Band wavelengths cannot be empty"),
    ("_physical_visibility_resolve_response_weights",
     ([1.0, 2.0], [], [1.0], 1.0, [1.0], [1.0]), RuntimeError,
     "Band differential magnitudes cannot be empty"),
    ("_physical_visibility_resolve_response_weights",
     ([1.0, 2.0], [0.0, 0.0], [], 1.0, [1.0], [1.0]), RuntimeError, "Spectral bins cannot be empty"),
    ("_physical_visibility_resolve_response_weights",
     ([1.0, 2.0], [0.0, 0.0], [1.0], 1.0, [], [1.0]), RuntimeError,
     "Base photopic weights cannot be empty"),
    # Every sequence is converted before any check: an empty scotopic list is
    # reported although the band lists differ in length.
    ("_physical_visibility_resolve_response_weights",
     ([1.0, 2.0, 3.0], [0.0], [1.0], 1.0, [1.0], []), RuntimeError,
     "Base scotopic weights cannot be empty"),
    ("_physical_visibility_resolve_response_weights",
     ([1.0, "x"], [], [1.0], 1.0, [1.0], [1.0]), RuntimeError, None),
    ("_physical_visibility_resolve_response_weights",
     ([1.0, 2.0], 5.0, [1.0], 1.0, [1.0], [1.0]), TypeError, None),
    ("_physical_visibility_resolve_response_weights",
     ([1.0, 2.0], [0.0, 0.0], [1.0], 1.0, [1.0], Bad()), KeyError, None),
]


@pytest.mark.parametrize("name, args, exc, message", CASES,
                         ids=[f"{c[0]}-{i}" for i, c in enumerate(CASES)])
def test_converter_messages(name, args, exc, message):
    if not hasattr(tn, name):
        pytest.skip(f"{name} is not registered yet")
    with pytest.raises(exc) as excinfo:
        getattr(tn, name)(*args)
    if message is not None:
        assert str(excinfo.value) == message


def test_cast_error_names_the_python_type():
    if not hasattr(tn, "horner"):
        pytest.skip("horner is not registered yet")
    with pytest.raises(RuntimeError) as excinfo:
        tn.horner([1.0, None], 0.5)
    assert "NoneType" in str(excinfo.value) or "cast" in str(excinfo.value).lower()


def test_numbers_convert_from_ints_and_dunder_float():
    if not hasattr(tn, "horner"):
        pytest.skip("horner is not registered yet")

    class F:
        def __float__(self):
            return 2.0

    assert tn.horner([1, F()], 3.0) == tn.horner([1.0, 2.0], 3.0)


@pytest.mark.parametrize("name, args", [
    ("apply_aberration_velocity", (["x", 0.0, 0.0], [1.0])),
    ("rotation_matrix_apply", ([[1.0, 0.0, "x"], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]], [1.0])),
    ("rotation_matrix_multiply", ([[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, "x"]],
                                  I3[:2])),
])
def test_first_argument_is_converted_completely_before_the_second(name, args):
    # A bad number in the first argument is reported (the cast error), not the
    # second argument's wrong length.
    if not hasattr(tn, name):
        pytest.skip(f"{name} is not registered yet")
    with pytest.raises(RuntimeError) as excinfo:
        getattr(tn, name)(*args)
    assert "str" in str(excinfo.value) and "must have exactly" not in str(excinfo.value)
