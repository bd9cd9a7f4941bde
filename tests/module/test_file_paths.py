"""File paths from Python: a path with an embedded NUL byte names a file that
cannot be the one opened (the C library stops at the NUL), so every function
that opens a file refuses it before any work, as Python's open() does."""

import pytest

import _tavri_native as tn

CALLS = [
    ("read_daf_catalog", lambda p: tn.read_daf_catalog(p)),
    ("open_spk_kernel", lambda p: tn.open_spk_kernel(p)),
    ("open_pck_kernel", lambda p: tn.open_pck_kernel(p)),
    ("read_spk_chebyshev_segment_payload",
     lambda p: tn.read_spk_chebyshev_segment_payload(p, 1, 10, True, 2)),
    ("load_spk_segment_evaluator", lambda p: tn.load_spk_segment_evaluator(p, 1, 10, True, 2)),
    ("read_spk_type13_segment_payload",
     lambda p: tn.read_spk_type13_segment_payload(p, 1, 10, True)),
    ("load_naif_lsk", lambda p: tn.load_naif_lsk(p)),
]


@pytest.mark.parametrize("name, call", CALLS, ids=[c[0] for c in CALLS])
def test_embedded_nul_is_refused(name, call, de421_path, data_dir):
    # The part before the NUL is a real, valid file: the call must not open it.
    real = str(data_dir / "naif0012.tls") if name == "load_naif_lsk" else de421_path
    with pytest.raises(ValueError) as excinfo:
        call(real + "\0.ignored")
    assert str(excinfo.value) == name + ": path must not contain a NUL byte"
