"""Fixtures of the event tests: DE421 (with the planet-centre segments) opened
by the module and by CSPICE, geocentric evaluator graphs over it, and the IERS
2010 nutation series registered."""

import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))

import iers_nutation  # noqa: E402
from de421_planets import daf_segment_specs  # noqa: E402


def require(tn, *names):
    missing = [n for n in names if not hasattr(tn, n)]
    if missing:
        pytest.skip("module built without " + ", ".join(missing))


@pytest.fixture(scope="session")
def kernel(tn, planets_path):
    require(tn, "open_spk_kernel")
    return tn.open_spk_kernel(planets_path)


@pytest.fixture(scope="session")
def segment(kernel, planets_path):
    """segment(body, centre): the kernel's SpkSegmentEvaluator for that pair."""
    specs = daf_segment_specs(planets_path)

    def load(body, centre):
        return kernel.load_segment_evaluator(*specs[(body, centre)])
    return load


@pytest.fixture(scope="session")
def bodies(tn, segment):
    """Barycentric evaluators: Earth and Moon chained through the Earth-Moon
    barycentre, the Sun, Mars, Jupiter."""
    require(tn, "SumEvaluator")
    emb = segment(3, 0)
    return {
        "Earth": tn.SumEvaluator(emb, segment(399, 3)),
        "Moon": tn.SumEvaluator(emb, segment(301, 3)),
        "Sun": segment(10, 0),
        "Mars": segment(4, 0),
        "Jupiter": segment(5, 0),
    }


@pytest.fixture(scope="session")
def iers_tables():
    return iers_nutation.iers_tables()


@pytest.fixture
def iers_series(tn, iers_tables):
    """The IERS 2010 series registered (again for every test, since other
    tests register tables of their own)."""
    tn.set_nutation_2000a_tables(*iers_tables)
