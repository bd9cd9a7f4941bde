"""Bodies in uniform straight-line motion as ChebyshevEvaluators (one record,
three components of degree 1), for fixtures whose geometry has a closed form.

At the record's midpoint the Chebyshev argument is exactly 0, so the position
there is exactly the given one."""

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
