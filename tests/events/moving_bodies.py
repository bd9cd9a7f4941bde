"""Bodies on given paths as ChebyshevEvaluators, for fixtures whose geometry
has a closed form: uniform straight-line motion (one record, three components
of degree 1; at the record's midpoint the Chebyshev argument is exactly 0, so
the position there is exactly the given one), and any smooth path
interpolated record by record."""

import numpy as np
from numpy.polynomial import chebyshev

J2000 = 2451545.0


def linear_body(tn, position_km, velocity_km_per_day, jd_first, jd_last, jd_at=None):
    """Position position_km + velocity_km_per_day (t - jd_at) over
    [jd_first, jd_last], jd_at its midpoint unless given; the evaluator
    refuses any epoch outside the interval."""
    half_days = (jd_last - jd_first) / 2.0
    mid = jd_first + half_days
    shift = 0.0 if jd_at is None else mid - jd_at
    coefficients = []
    for p, v in zip(position_km, velocity_km_per_day):
        coefficients += [v * half_days, p + v * shift]  # highest degree first
    return tn.ChebyshevEvaluator((jd_first - J2000) * 86400.0, (jd_last - jd_first) * 86400.0,
                                 1, 3, 2, coefficients)


def fixed_body(tn, position_km, jd_first=J2000 - 1.0e5, jd_last=J2000 + 1.0e5):
    return linear_body(tn, position_km, (0.0, 0.0, 0.0), jd_first, jd_last)


def smooth_body(tn, position_km, jd_first, jd_last, records, degree=16):
    """position_km(jd) -> (x, y, z) over [jd_first, jd_last], interpolated at
    Chebyshev points in each of records equal records."""
    length = (jd_last - jd_first) / records
    coefficients = []
    for r in range(records):
        start = jd_first + r * length
        for axis in range(3):
            def component(x):
                return np.array([position_km(start + (v + 1.0) * length / 2.0)[axis] for v in x])
            coefficients += list(chebyshev.chebinterpolate(component, degree)[::-1])
    return tn.ChebyshevEvaluator((jd_first - J2000) * 86400.0, length * 86400.0, records, 3,
                                 degree + 1, coefficients)
