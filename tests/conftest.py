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
