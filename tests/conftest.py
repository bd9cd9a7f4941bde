import pathlib
import sys

import pytest

DATA_DIR = pathlib.Path(__file__).resolve().parent / "data"
SUPPORT_DIR = pathlib.Path(__file__).resolve().parent / "support"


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
    sys.path.insert(0, str(SUPPORT_DIR))
    from de421_spk import ensure_de421_spk

    return str(ensure_de421_spk())


@pytest.fixture(scope="session")
def planets_path():
    """DE421 with JPL's planet-centre segments (Mercury 199 and Venus 299) as an
    SPK file, written by tests/support/de421_planets.py."""
    sys.path.insert(0, str(SUPPORT_DIR))
    from de421_planets import ensure_de421_planets_spk

    return str(ensure_de421_planets_spk())


@pytest.fixture(scope="module")
def planets_spice(planets_path):
    """spiceypy with the planets_path kernel furnished for the test module."""
    import spiceypy

    spiceypy.furnsh(planets_path)
    yield spiceypy
    spiceypy.unload(planets_path)
