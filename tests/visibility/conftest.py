"""Fixtures of the visibility tests: DE421 opened by the module and by CSPICE,
the geocentric Sun and the barycentric Earth as evaluator graphs over it,
catalogue stars, the IERS 2010 nutation series registered, and the independent
oracle of devkit/visibility_oracle.py."""

import pytest

from devkit.visibility_oracle import STARS, Oracle
import signatures


@pytest.fixture(scope="session")
def earth(tn, segment):
    """The barycentric Earth: the Earth-Moon barycentre plus the Earth."""
    return tn.SumEvaluator(segment(3, 0), segment(399, 3))


@pytest.fixture(scope="session")
def sun(tn, segment, earth):
    """The geocentric Sun."""
    return tn.RelativeEvaluator(segment(10, 0), earth)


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


@pytest.fixture(scope="session")
def declared():
    """declared(function): its arguments as registered and its docstring."""
    return signatures.declared
