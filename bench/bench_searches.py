"""find_stations of Mars and find_conjunctions of the Sun and the Moon over ten
years (steps of 1 day), against the same search done with scipy's brentq on
the same objectives computed from CSPICE states (spkezr, geometric, J2000).
Prints the median of repeated runs and the ratios."""

import _tavri_native as tn
from timing import de421_planets_path, median_seconds, print_table

from devkit import oracles  # the project root, put on the path by timing
from devkit.de421_planets import segment_loader

START = 2460676.5  # 2025-01-01
END = START + 3652.5
STEP = 1.0


def main():
    path = de421_planets_path()
    kernel = tn.open_spk_kernel(path)
    seg = segment_loader(kernel, path)
    emb = seg(3, 0)
    earth = tn.SumEvaluator(emb, seg(399, 3))
    moon = tn.SumEvaluator(emb, seg(301, 3))
    sun, mars = seg(10, 0), seg(4, 0)

    import spiceypy
    spiceypy.furnsh(path)

    cases = [
        ("Mars stations, 10 years",
         lambda: tn.find_stations(mars, earth, START, END, STEP),
         lambda: oracles.brentq_roots(oracles.spice_station_rate(4), START, END, STEP)),
        ("Sun-Moon conjunctions, 10 years",
         lambda: tn.find_conjunctions(moon, sun, earth, START, END, STEP),
         lambda: oracles.brentq_roots(oracles.spice_longitude_difference(301, 10), START, END,
                                      STEP)),
    ]
    rows = []
    for label, native, peer in cases:
        roots = len(native())
        rows.append((f"{label} ({roots} roots) vs scipy brentq + CSPICE",
                     median_seconds(native, 7), median_seconds(peer, 3)))
    print_table(rows, case="search", unit="ms")


if __name__ == "__main__":
    main()
