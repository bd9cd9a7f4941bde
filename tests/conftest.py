"""Fixtures shared by every area's tests: the module, the data folder, DE421
as SPK files, the leap-seconds kernel in CSPICE and the IERS 2010 nutation
series. The writers behind them live in devkit/ (imported as devkit.*, pytest
putting the project root on the import path); tests/support, also on the
path, holds the helpers that only tests use."""

import os

import pytest

from devkit import iers_nutation
from devkit.de421_planets import ensure_de421_planets_spk, segment_loader
from devkit.de421_spk import ensure_de421_spk
from devkit.paths import DATA_DIR


# scripts/test_sanitized.sh sets this when it runs the suite against the
# build instrumented with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZER_RUN = os.environ.get("TAVRI_SANITIZER_RUN") == "1"


def pytest_configure(config):
    config.addinivalue_line(
        "markers",
        "not_under_sanitizer(reason): the test cannot run in the sanitizer run, for the "
        "reason given; it is skipped there and runs everywhere else")


def pytest_collection_modifyitems(config, items):
    if not SANITIZER_RUN:
        return
    for item in items:
        marker = item.get_closest_marker("not_under_sanitizer")
        if marker is not None:
            item.add_marker(pytest.mark.skip(reason="not under the sanitizers: " + marker.args[0]))


@pytest.fixture(scope="session")
def tn():
    """The built extension module."""
    import _tavri_native

    return _tavri_native


@pytest.fixture(scope="session")
def data_dir():
    return DATA_DIR


@pytest.fixture(scope="session")
def de421_path():
    """DE421 (from the de421 package) as an SPK type 2 file."""
    return str(ensure_de421_spk())


@pytest.fixture(scope="session")
def planets_path():
    """DE421 with JPL's planet-centre segments (Mercury 199 and Venus 299) as an
    SPK file, written by devkit/de421_planets.py."""
    return str(ensure_de421_planets_spk())


@pytest.fixture(scope="session")
def segment(tn, planets_path):
    """segment(body, centre): the module's SpkSegmentEvaluator of that pair in
    the planets_path file, from one kernel handle for the session."""
    return segment_loader(tn.open_spk_kernel(planets_path), planets_path)


@pytest.fixture(scope="module")
def planets_spice(planets_path):
    """spiceypy with the planets_path kernel furnished for the test module."""
    import spiceypy

    spiceypy.furnsh(planets_path)
    yield spiceypy
    spiceypy.unload(planets_path)


@pytest.fixture
def naif0012(data_dir):
    """The path of naif0012.tls, furnished in CSPICE for the test."""
    import spiceypy

    path = str(data_dir / "naif0012.tls")
    spiceypy.furnsh(path)
    yield path
    spiceypy.unload(path)


@pytest.fixture(scope="session")
def iers_tables():
    """(ls_terms, pl_terms, ls_j0_count, pl_j0_count) from tables 5.3a and 5.3b,
    the arguments of set_nutation_2000a_tables."""
    return iers_nutation.iers_tables()


@pytest.fixture
def iers_series(tn, iers_tables):
    """The IERS 2010 series registered in the module, and again after the test,
    so that a test which registers tables of its own leaves the real ones behind."""
    tn.set_nutation_2000a_tables(*iers_tables)
    yield iers_tables
    tn.set_nutation_2000a_tables(*iers_tables)
