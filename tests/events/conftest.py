"""Fixtures of the event tests: DE421 (with the planet-centre segments) opened
by the module and geocentric evaluator graphs over it."""

import pytest

from de421_planets import segment_loader


@pytest.fixture(scope="session")
def kernel(tn, planets_path):
    return tn.open_spk_kernel(planets_path)


@pytest.fixture(scope="session")
def segment(kernel, planets_path):
    """segment(body, centre): the kernel's SpkSegmentEvaluator for that pair."""
    return segment_loader(kernel, planets_path)


@pytest.fixture(scope="session")
def bodies(tn, segment):
    """Barycentric evaluators: Earth and Moon chained through the Earth-Moon
    barycentre, the Sun, Mars, Jupiter."""
    emb = segment(3, 0)
    return {
        "Earth": tn.SumEvaluator(emb, segment(399, 3)),
        "Moon": tn.SumEvaluator(emb, segment(301, 3)),
        "Sun": segment(10, 0),
        "Mars": segment(4, 0),
        "Jupiter": segment(5, 0),
    }
