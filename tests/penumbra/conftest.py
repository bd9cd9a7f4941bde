import numpy as np
import pytest

from devkit.penumbra_oracle import moon_shadow, moved_row

# Moon-shadow geometries: (offset of the axis on the fundamental plane along
# u and v in km, axis direction, plane-point motion from the before row to
# the after row along u, v and the axis in km, radius change in km). The
# motions are those of one to two minutes of a real shadow (0.5 to 1 km/s).
MOON_CASES = [
    ((0.0, 5000.0), (1.0, 0.0, 0.0), (40.0, 60.0, 0.0), 0.02),
    ((500.0, -800.0), (1.0, 0.0, 0.0), (-50.0, 20.0, -10.0), -0.04),
    ((-3000.0, 4200.0), (1.0, 0.2, -0.1), (10.0, 56.0, -24.0), 0.01),
    ((8000.0, 1000.0), (0.9, -0.3, 0.3), (5.0, 60.0, 10.0), 0.03),
    ((-2500.0, -6500.0), (-0.2, 1.0, 0.4), (70.0, -15.0, 33.0), -0.02),
]


def moon_case(offset, axis, motion, radius_change):
    basis = moon_shadow(offset, axis)
    u, v, axis = (np.asarray(basis[i:i + 3]) for i in (9, 12, 3))
    half = (motion[0] * u + motion[1] * v + motion[2] * axis) / 2.0
    before = moved_row(basis, -half, -radius_change / 2.0)
    after = moved_row(basis, half, radius_change / 2.0)
    return basis, before, after


@pytest.fixture(scope="session")
def moon_cases():
    return [moon_case(*case) for case in MOON_CASES]
