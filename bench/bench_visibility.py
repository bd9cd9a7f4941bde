"""The topocentric altitude per call, the Sun's altitude crossing per call
and a heliacal rising search over 365 days, against the same work done by the
independent chain of the tests (devkit/visibility_oracle.py: ERFA
through pyerfa, DE421 states from CSPICE, scipy's brentq, a Python day loop).
Prints the median of repeated runs and the ratios."""

import numpy as np

import _tavri_native as tn
from timing import de421_planets_path, median_seconds, per_call_seconds, print_table

from devkit import iers_nutation  # the project root, put on the path by timing
from devkit.de421_planets import segment_loader
from devkit.visibility_oracle import STARS, Oracle, first_midnight, star_position

CAIRO = (30.05, 31.25)
SIRIUS_ARC = 7.5
# Just after Sirius' heliacal rising of 2000 at Cairo: the next one is found
# about 355 days later, so the searches run through most of a year.
RISING_START = 2451767.0


def main():
    tn.set_nutation_2000a_tables(*iers_nutation.iers_tables())
    path = de421_planets_path()
    kernel = tn.open_spk_kernel(path)
    seg = segment_loader(kernel, path)
    earth = tn.SumEvaluator(seg(3, 0), seg(399, 3))
    sun = tn.RelativeEvaluator(seg(10, 0), earth)
    sirius = tn.FixedStarEvaluator(*STARS["Sirius"][:2], 0.0, 0.0, 0.0, 0.0)

    import spiceypy
    spiceypy.furnsh(path)
    oracle = Oracle(spiceypy)
    lat, lon = CAIRO

    epochs = [(jd,) for jd in np.linspace(2451545.0, 2455197.0, 400)]
    midnights = [(first_midnight(jd, lon),) for jd in np.linspace(2451545.0, 2455197.0, 60)]
    sirius_km = star_position(*STARS["Sirius"][:2])

    ours = tn.search_heliacal_rising(sirius, sun, RISING_START, lat, lon, SIRIUS_ARC, 365)
    theirs = oracle.heliacal_rising(sirius_km, RISING_START, lat, lon, SIRIUS_ARC, 365)
    assert ours.is_found and theirs[0] == ours.day_offset

    rows = [
        ("target_topocentric_altitude, per call, vs pyerfa chain",
         per_call_seconds(lambda jd: tn.target_topocentric_altitude(sun, jd, lat, lon), epochs, 7),
         per_call_seconds(lambda jd: oracle.sun_altitude(jd, lat, lon), epochs, 3), "us"),
        ("find_sun_at_alt (-6, morning), per call, vs scipy brentq on it",
         per_call_seconds(lambda m: tn.find_sun_at_alt(sun, m, lat, lon, -6.0, True), midnights,
                          7),
         per_call_seconds(lambda m: oracle.sun_crossing(m, lat, lon, -6.0, True), midnights, 3),
         "us"),
        (f"search_heliacal_rising, 365 days (found on day {ours.day_offset}), vs Python day loop",
         median_seconds(lambda: tn.search_heliacal_rising(sirius, sun, RISING_START, lat, lon,
                                                          SIRIUS_ARC, 365), 7),
         median_seconds(lambda: oracle.heliacal_rising(sirius_km, RISING_START, lat, lon,
                                                       SIRIUS_ARC, 365), 3), "ms"),
        ("search_heliacal_setting, 365 days, vs Python day loop",
         median_seconds(lambda: tn.search_heliacal_setting(sirius, sun, RISING_START, lat, lon,
                                                           SIRIUS_ARC, 365), 7),
         median_seconds(lambda: oracle.heliacal_setting(sirius_km, RISING_START, lat, lon,
                                                        SIRIUS_ARC, 365), 3), "ms"),
    ]
    print_table(rows, case="visibility")


if __name__ == "__main__":
    main()
