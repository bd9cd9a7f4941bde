import pathlib

import pytest

DATA_DIR = pathlib.Path(__file__).resolve().parent / "data"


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
    import sys

    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "support"))
    from de421_spk import ensure_de421_spk

    return str(ensure_de421_spk())
