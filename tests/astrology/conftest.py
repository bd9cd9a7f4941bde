"""Fixtures of the astrology tests: the IERS 2010 nutation series registered
in the module, and a runner of Python snippets in a fresh interpreter with a
chosen OpenMP thread count (libgomp reads OMP_NUM_THREADS once, at start)."""

import os
import subprocess
import sys

import pytest

from iers_nutation import iers_tables


@pytest.fixture(scope="session")
def iers_nutation_tables():
    return iers_tables()


@pytest.fixture
def iers_series(tn, iers_nutation_tables):
    """The IERS 2010 series registered (and again after the test, in case a
    test registers tables of its own)."""
    tn.set_nutation_2000a_tables(*iers_nutation_tables)
    yield iers_nutation_tables
    tn.set_nutation_2000a_tables(*iers_nutation_tables)


def _run_python(code, threads=None, timeout=120):
    env = dict(os.environ)
    if threads is not None:
        env["OMP_NUM_THREADS"] = str(threads)
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=env, timeout=timeout)
    assert done.returncode == 0, done.stderr
    return done.stdout


@pytest.fixture(scope="session")
def run_python():
    """run_python(code, threads=None, timeout=120): runs code in a new
    interpreter (OMP_NUM_THREADS=threads when given) and returns its standard
    output; a failure shows its standard error."""
    return _run_python
