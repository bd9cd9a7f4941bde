"""Fixtures of the time tests: the IERS 2010 nutation tables as the rows that
set_nutation_2000a_tables takes, and the test-only extension module over the
native Earth-orientation routines. bench/bench_nutation.py imports
build_native_probe and iers_tables from here."""

import pathlib
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "support"))

from iers_nutation import iers_tables  # noqa: E402,F401  (re-exported for the benchmark)
from native_build import build_extension  # noqa: E402

PROBE_SOURCE = HERE / "native_probe.cpp"


@pytest.fixture(scope="session")
def iers_nutation_tables():
    """(ls_terms, pl_terms, ls_j0_count, pl_j0_count) from tables 5.3a and 5.3b."""
    return iers_tables()


@pytest.fixture
def iers_series(tn, iers_nutation_tables):
    """The IERS 2010 series registered in the module (and again after the test,
    so that a test which registers its own tables leaves the real ones behind)."""
    tn.set_nutation_2000a_tables(*iers_nutation_tables)
    yield iers_nutation_tables
    tn.set_nutation_2000a_tables(*iers_nutation_tables)


def build_native_probe(dest_dir):
    """Compiles native_probe.cpp against the built native library with the
    module's own flags and imports it from dest_dir."""
    return build_extension("_native_probe", [PROBE_SOURCE], dest_dir)


@pytest.fixture(scope="session")
def probe(tmp_path_factory):
    """The test-only module over the native precession routines."""
    return build_native_probe(tmp_path_factory.mktemp("native_probe"))
