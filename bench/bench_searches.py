"""find_stations of Mars and find_conjunctions of the Sun and the Moon over ten
years (steps of 1 day), against the same search done with scipy's brentq on
the same objectives computed from CSPICE states (spkezr, geometric, J2000).
Prints the median of repeated runs and the ratios."""

import pathlib
import statistics
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "support"))

import _tavri_native as tn  # noqa: E402
import oracles  # noqa: E402
from de421_planets import daf_segment_specs, ensure_de421_planets_spk  # noqa: E402

START = 2460676.5  # 2025-01-01
END = START + 3652.5
STEP = 1.0


def median_seconds(fn, repeats):
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def main():
    path = str(ensure_de421_planets_spk())
    specs = daf_segment_specs(path)
    kernel = tn.open_spk_kernel(path)

    def seg(body, centre):
        return kernel.load_segment_evaluator(*specs[(body, centre)])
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
    print(f"{'search':<34} {'roots':>6} {'module':>12} {'scipy+CSPICE':>14} {'ratio':>8}")
    for label, native, peer in cases:
        roots = len(native())
        t_native = median_seconds(native, 7)
        t_peer = median_seconds(peer, 3)
        print(f"{label:<34} {roots:6d} {t_native * 1e3:9.2f} ms {t_peer * 1e3:11.1f} ms "
              f"{t_peer / t_native:8.1f}")


if __name__ == "__main__":
    main()
