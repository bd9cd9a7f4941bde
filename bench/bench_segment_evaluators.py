"""Segment evaluators against jplephem and CSPICE (spiceypy).

One table: per-call position and velocity of DE421 segments (the Mars
barycentre, 11 coefficients per component, and the Moon, 13) through
SpkSegmentEvaluator.position_and_velocity and the cached evaluate at fresh
epochs, against jplephem's scalar compute_and_differentiate and CSPICE's
spkgeo; evaluate_batch on 10^5 epochs against jplephem's vectorised call (per
epoch); Type13Evaluator against spkgeo on a type 13 file written by CSPICE.
Medians of repeated runs; ratio = peer time / this module's time (above 1:
this module is faster). Timings here are noisy: compare ratios within one run.
"""

import pathlib
import tempfile

import numpy as np
import spiceypy
from jplephem.spk import SPK

import _tavri_native as tn
from timing import de421_path, median_seconds, per_call_seconds, print_table

PATH = de421_path()
J2000, DAY = 2451545.0, 86400.0
REPEATS = 7


def median_per_item(fn, items):
    """Median over REPEATS runs of the time per item of fn applied to every item."""
    return per_call_seconds(fn, items, REPEATS, unpack=False)


def de421_rows(rows):
    kernel = SPK.open(PATH)
    spiceypy.furnsh(PATH)
    rng = np.random.default_rng(1)
    for target, centre, label in ((4, 0, "Mars barycentre"), (301, 3, "Moon")):
        segment = kernel[centre, target]
        ev = tn.load_spk_segment_evaluator(PATH, segment.start_i, segment.end_i, True,
                                           segment.data_type)
        days = rng.integers(2415100, 2470900, 5000).astype(float)
        fractions = rng.uniform(0, 1, 5000)
        pairs = list(zip(days.tolist(), fractions.tolist()))
        joined = (days + fractions).tolist()
        ets = ((days - J2000) * DAY + fractions * DAY).tolist()

        ours = median_per_item(lambda p: ev.position_and_velocity(p[0], p[1]), pairs)
        jpl = median_per_item(lambda p: segment.compute_and_differentiate(p[0], p[1]), pairs)
        spice = median_per_item(lambda et: spiceypy.spkgeo(target, et, "J2000", centre), ets)
        rows.append((f"{label}: position_and_velocity vs jplephem scalar", ours, jpl))
        rows.append((f"{label}: position_and_velocity vs spiceypy spkgeo", ours, spice))
        # Fresh epochs every call: the cache misses, and the state is copied in.
        cached = median_per_item(ev.evaluate, joined)
        rows.append((f"{label}: evaluate (cache miss) vs spiceypy spkgeo", cached, spice))

        batch_days = rng.integers(2415100, 2470900, 100_000) + rng.uniform(0, 1, 100_000)
        batch = batch_days.tolist()
        ours_batch = median_seconds(lambda: ev.evaluate_batch(batch), REPEATS) / len(batch)
        jpl_batch = median_seconds(
            lambda: segment.compute_and_differentiate(np.asarray(batch)), REPEATS) / len(batch)
        rows.append((f"{label}: evaluate_batch 1e5 (per epoch) vs jplephem vectorised",
                     ours_batch, jpl_batch))
    spiceypy.unload(PATH)


def type13_rows(rows):
    rng = np.random.default_rng(2)
    n, window = 2000, 4
    et = np.cumsum(rng.uniform(0.5, 1.5, n)) * 3600.0
    phase = 2 * np.pi * et / (365.25 * DAY)
    states = np.stack([1.5e8 * np.cos(phase), 1.5e8 * np.sin(phase), 0 * phase,
                       -30 * np.sin(phase), 30 * np.cos(phase), 0 * phase], axis=1)
    with tempfile.TemporaryDirectory() as tmp:
        path = str(pathlib.Path(tmp) / "t13.bsp")
        handle = spiceypy.spkopn(path, "T13", 0)
        spiceypy.spkw13(handle, 1000, 10, "J2000", float(et[0]), float(et[-1]), "bench",
                        2 * window - 1, n, np.ascontiguousarray(states), np.ascontiguousarray(et))
        spiceypy.spkcls(handle)
        ev = tn.Type13Evaluator((J2000 + et / DAY).tolist(), states.T.ravel().tolist(), window)
        sample = rng.uniform(et[0], et[-1], 5000)
        jds = (J2000 + sample / DAY).tolist()
        spiceypy.furnsh(path)
        ours = median_per_item(ev.evaluate, jds)
        spice = median_per_item(lambda t: spiceypy.spkgeo(1000, t, "J2000", 10), sample.tolist())
        spiceypy.unload(path)
    rows.append((f"Type13Evaluator.evaluate (window {window}) vs spiceypy spkgeo", ours, spice))


def main():
    rows = []
    de421_rows(rows)
    type13_rows(rows)
    print_table(rows)


if __name__ == "__main__":
    main()
