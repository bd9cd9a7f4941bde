"""Apparent places of the Sun, the Moon and the eight planets with their
longitude speeds: one NativePlanetaryEvaluator.evaluate_all_planets_apparent_with_speed
call against CSPICE (spkezr with converged light time and stellar aberration,
per body, at the epoch and at the two rate epochs) and against skyfield
(observe().apparent() on a vector of the three epochs, per body).

Each peer does the same work: 10 bodies x 3 epochs of apparent places, turned to
the true ecliptic of date. The rotation matrices are computed once beforehand
for every contender. Prints the median of repeated runs and the ratios."""

import numpy as np

import _tavri_native as tn
from timing import de421_planets_path, median_seconds, print_table

from devkit import oracles  # the project root, put on the path by timing
from devkit.de421_planets import BODIES, NAIF_IDS, planetary_routes

JD = 2460676.5  # 2025-01-01 TDB
STEP = 0.5
REPEATS = 200


def main():
    path = de421_planets_path()
    public, routes = planetary_routes(path)
    epochs = [JD, JD - STEP, JD + STEP]
    rot = [oracles.true_equator_of_date(t) for t in epochs]
    mats = [m.tolist() for m, _ in rot]
    eps = [e for _, e in rot]

    kernel = tn.open_spk_kernel(path)
    planets = tn.NativePlanetaryEvaluator(kernel)

    def native():
        return planets.evaluate_all_planets_apparent_with_speed(
            BODIES, public, routes, JD, eps[0], mats[0], STEP, epochs[1], eps[1], mats[1],
            epochs[2], eps[2], mats[2])

    import spiceypy
    spiceypy.furnsh(path)
    ets = [oracles.et(t) for t in epochs]
    ecl = [np.array([[1, 0, 0], [0, np.cos(np.radians(e)), np.sin(np.radians(e))],
                     [0, -np.sin(np.radians(e)), np.cos(np.radians(e))]]) @ m for m, e in rot]

    def cspice():
        rows = []
        for name in BODIES:
            lons = []
            for et, r in zip(ets, ecl):
                state, _ = spiceypy.spkezr(str(NAIF_IDS[name]), et, "J2000", "CN+S", "399")
                v = r @ np.asarray(state[:3])
                lons.append(np.degrees(np.arctan2(v[1], v[0])))
            rows.append(lons)
        return rows

    ours = median_seconds(native, REPEATS)
    rows = [("NativePlanetaryEvaluator (1 call) vs CSPICE spkezr CN+S (30 calls)", ours,
             median_seconds(cspice, 50))]
    try:
        from skyfield.api import load
        from skyfield.framelib import ecliptic_frame
        from skyfield.jpllib import SpiceKernel
        ts = load.timescale(builtin=True)
        eph = SpiceKernel(path)
        times = ts.tdb_jd(np.array(epochs))
        earth = eph[399]
        targets = [eph[NAIF_IDS[name]] for name in BODIES]

        def skyfield():
            out = []
            for body in targets:
                lat, lon, dist = earth.at(times).observe(body).apparent().frame_latlon(
                    ecliptic_frame)
                out.append(lon.degrees)
            return out
        rows.append(("NativePlanetaryEvaluator (1 call) vs skyfield observe().apparent() "
                     "(10 calls x 3 epochs)", ours, median_seconds(skyfield, 20)))
    except ImportError:
        rows.append(("NativePlanetaryEvaluator (1 call) vs skyfield (not installed)", ours,
                     float("nan")))

    print_table(rows, case="apparent places, 10 bodies x 3 epochs")


if __name__ == "__main__":
    main()
