"""House cusps and chart angles per call: calculate_houses_cusps for each of
its seven systems, and the four angle functions, beside the Swiss Ephemeris
(pyswisseph's houses_armc, which also returns its angles) over a grid of ARMC
and latitudes outside the polar circles. Prints one table, microseconds per
call; ratio = peer time / this module's time (above 1: this module is
faster). Timings here are noisy: compare ratios within one run."""

import numpy as np
import swisseph as swe

import _tavri_native as tn
from timing import per_call_seconds, print_table

EPS = 23.4392911
REPEATS = 9
GRID = [(float(armc), float(lat)) for armc in np.arange(0.0, 360.0, 7.3)
        for lat in np.linspace(-65.0, 65.0, 27)]


def main():
    angles = {(armc, lat): swe.houses_armc(armc, lat, EPS, b"P")[1] for armc, lat in GRID}
    rows = []
    for system in "PKRCOEW":
        ours = [(armc, EPS, lat, angles[armc, lat][0], angles[armc, lat][1], system)
                for armc, lat in GRID]
        peer = [(armc, lat, EPS, system.encode()) for armc, lat in GRID]
        rows.append((f"calculate_houses_cusps {system} vs swe.houses_armc",
                     per_call_seconds(tn.calculate_houses_cusps, ours, REPEATS),
                     per_call_seconds(swe.houses_armc, peer, REPEATS)))
    peer = [(armc, lat, EPS, b"E") for armc, lat in GRID]
    peer_seconds = per_call_seconds(swe.houses_armc, peer, REPEATS)

    def four_angles(armc, lat):
        return (tn.mc_from_armc(armc, EPS), tn.asc_from_armc(armc, EPS, lat),
                tn.vertex_from_armc(armc, EPS, lat), tn.east_point_from_armc(armc, EPS))

    rows.append(("mc, asc, vertex and east point (four calls) vs swe.houses_armc E",
                 per_call_seconds(four_angles, GRID, REPEATS), peer_seconds))
    print_table(rows, case="per call")


if __name__ == "__main__":
    main()
