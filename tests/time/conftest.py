"""Fixtures of the time tests: the test-only extension module over the native
Earth-orientation routines."""

import pytest

from devkit.native_build import load_probe_module


@pytest.fixture(scope="session")
def probe():
    """The test-only module over the native precession routines
    (native_probe.cpp, built beside the module)."""
    return load_probe_module("_native_probe")
