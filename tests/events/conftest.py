"""Fixtures of the event tests: barycentric evaluator graphs over the DE421
segments of the shared `segment` fixture."""

import pytest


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
