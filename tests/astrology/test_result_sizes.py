"""The entry counts of the direction matrices (N * N for N points) and of the
harmogram traces (N samples * H harmonics), checked in 64 bits before any
storage is allocated: a count that does not fit raises MemoryError with the
allocation text, where a wrapped one would give storage that the row and
sample loops write past. No Python argument reaches such a count: the points
or samples alone would take more memory than 64-bit addresses reach. So the
check is driven through the test-only module, as the matrix and trace
functions call it with their inputs' sizes."""

import pytest

from devkit.native_build import load_probe_module

SIZE_MAX = 2 ** 64 - 1

COUNTS = [  # (function, sizes, count, or None where it overflows)
    ("direction_matrix_entry_count", (0,), 0),
    ("direction_matrix_entry_count", (9,), 81),
    ("direction_matrix_entry_count", (2 ** 32 - 1,), (2 ** 32 - 1) ** 2),
    ("direction_matrix_entry_count", (2 ** 32,), None),  # wraps to 0
    ("direction_matrix_entry_count", (2 ** 32 + 1,), None),  # wraps to 2**33 + 1
    ("direction_matrix_entry_count", (SIZE_MAX,), None),
    ("harmogram_trace_component_count", (4000, 12), 48000),
    ("harmogram_trace_component_count", (0, SIZE_MAX), 0),
    ("harmogram_trace_component_count", (SIZE_MAX, 1), SIZE_MAX),
    ("harmogram_trace_component_count", (2 ** 32, 2 ** 32 - 1), 2 ** 64 - 2 ** 32),
    ("harmogram_trace_component_count", (2 ** 32, 2 ** 32), None),  # wraps to 0
    ("harmogram_trace_component_count", (3, 2 ** 63), None),  # wraps to 2**63
]


@pytest.fixture(scope="module")
def probe():
    return load_probe_module("_native_probe")


def test_counts_that_do_not_fit_raise_memory_error(probe):
    for name, sizes, count in COUNTS:
        function = getattr(probe, name)
        if count is None:
            with pytest.raises(MemoryError) as excinfo:
                function(*sizes)
            assert str(excinfo.value) == "std::bad_alloc", (name, sizes)
        else:
            assert function(*sizes) == count, (name, sizes)
