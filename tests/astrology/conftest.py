"""Fixtures of the astrology tests: a runner of Python snippets in a fresh
interpreter with a chosen OpenMP thread count (libgomp reads OMP_NUM_THREADS
once, at start). The IERS series fixture is the shared one of tests/conftest.py."""

import os
import subprocess
import sys

import pytest

from devkit.paths import ROOT


def _run_python(code, threads=None, timeout=120):
    # The child imports devkit and the support modules as the tests do.
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        filter(None, [str(ROOT), str(ROOT / "tests" / "support"),
                      os.environ.get("PYTHONPATH")])))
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
