"""Random but consistent speculum points for the direction tests and
benchmarks: right ascension and declination drawn from a seeded generator,
the hour angle from a random ARMC, the semi-arcs from the declination at the
geographic latitude, and the flags and temporal fraction that go with them."""

import math

import numpy as np


def random_speculum(tn, seed, count, geo_lat, named=False):
    """count NativeSpeculumPoint values. named=True gives each a name ("p0",
    "p1", ...) and a random ecliptic longitude, drawn after its coordinates
    from the same generator, so the two kinds of set differ for one seed."""
    rng = np.random.default_rng(seed)
    armc = rng.uniform(0.0, 360.0)
    points = []
    for k in range(count):
        ra, dec = rng.uniform(0.0, 360.0), rng.uniform(-25.0, 25.0)
        ha = (armc - ra + 180.0) % 360.0 - 180.0
        dsa = math.degrees(math.acos(-math.tan(math.radians(geo_lat))
                                     * math.tan(math.radians(dec))))
        nsa = 180.0 - dsa
        upper = abs(ha) < dsa
        f = ha / dsa if upper else math.copysign(1.0 + (abs(ha) - dsa) / nsa, ha)
        name, lon = (f"p{k}", float(rng.uniform(0, 360))) if named else ("", 0.0)
        points.append(tn.NativeSpeculumPoint(name, lon, 0.0, ra, dec, ha, dsa, nsa, upper, f,
                                             ha < 0.0))
    return points
