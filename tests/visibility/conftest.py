"""Fixtures of the visibility tests: DE421 opened by the module and by CSPICE,
the geocentric Sun and the barycentric Earth as evaluator graphs over it,
catalogue stars, the IERS 2010 nutation series registered, and the independent
oracle of tests/support/visibility_oracle.py."""

import pytest

from de421_planets import daf_segment_specs
from visibility_oracle import STARS, Oracle

@pytest.fixture(scope="session")
def kernel(tn, planets_path):
    return tn.open_spk_kernel(planets_path)


@pytest.fixture(scope="session")
def earth(tn, kernel, planets_path):
    """The barycentric Earth: the Earth-Moon barycentre plus the Earth."""
    specs = daf_segment_specs(planets_path)
    return tn.SumEvaluator(kernel.load_segment_evaluator(*specs[(3, 0)]),
                           kernel.load_segment_evaluator(*specs[(399, 3)]))


@pytest.fixture(scope="session")
def sun(tn, kernel, planets_path, earth):
    """The geocentric Sun."""
    specs = daf_segment_specs(planets_path)
    return tn.RelativeEvaluator(kernel.load_segment_evaluator(*specs[(10, 0)]), earth)


@pytest.fixture(scope="session")
def star(tn):
    """star(name): a FixedStarEvaluator at the catalogue position, without
    proper motion or parallax."""
    def make(name):
        ra, dec, _ = STARS[name]
        return tn.FixedStarEvaluator(ra, dec, 0.0, 0.0, 0.0, 0.0)
    return make


@pytest.fixture(autouse=True)
def registered_series(iers_series):
    """Every test here runs with the IERS 2010 series registered."""


@pytest.fixture(scope="module")
def oracle(planets_spice):
    return Oracle(planets_spice)
