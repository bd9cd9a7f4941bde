"""Kernel handles against jplephem and CSPICE (spiceypy) on DE421.

One table: per-call position and velocity of one segment, evaluate_batch on
10^5 epochs against jplephem's vectorised call, the cold load of a segment
(open + first state), and the resident memory of a handle with every DE421
segment cached. Medians of repeated runs; the ratio is peer / this module
(above 1 means this module is faster).
"""

import gc
import os

import numpy as np
import spiceypy
from jplephem.spk import SPK

import _tavri_native as tn
from timing import de421_path, median_seconds, per_call_seconds, print_table

PATH = de421_path()
TARGET, CENTRE = 4, 0  # Mars barycentre relative to the solar-system barycentre
J2000, DAY = 2451545.0, 86400.0

def rss_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def segment_id_of(handle):
    for s in handle.catalog()["summaries"]:
        _, _, target, centre, _, data_type, start_i, end_i = s["descriptor"]
        if (target, centre) == (TARGET, CENTRE):
            return start_i, end_i, data_type
    raise LookupError(TARGET)


def main():
    rows = []
    handle = tn.open_spk_kernel(PATH)
    segment_id = segment_id_of(handle)
    evaluator = handle.load_segment_evaluator(*segment_id)
    kernel = SPK.open(PATH)
    segment = kernel[CENTRE, TARGET]
    spiceypy.furnsh(PATH)

    rng = np.random.default_rng(1)
    epochs = (J2000 + rng.uniform(-30000.0, 30000.0, 2000)).tolist()
    pairs = [(float(np.floor(jd)), jd - float(np.floor(jd))) for jd in epochs]
    ets = [(jd - J2000) * DAY for jd in epochs]

    def per_call(fn, items):
        return per_call_seconds(fn, items, 15, unpack=False)

    ours_eval = per_call(lambda p: evaluator.position_and_velocity(p[0], p[1]), pairs)
    ours_handle = per_call(
        lambda p: handle.segment_position_and_velocity(*segment_id, p[0], p[1]), pairs)
    jpl = per_call(lambda p: segment.compute_and_differentiate(p[0], p[1]), pairs)
    spice = per_call(lambda et: spiceypy.spkgeo(TARGET, et, "J2000", CENTRE), ets)
    for name, ours in (("SpkSegmentEvaluator.position_and_velocity", ours_eval),
                       ("handle.segment_position_and_velocity", ours_handle)):
        rows.append((f"{name} vs jplephem scalar", ours, jpl))
        rows.append((f"{name} vs spiceypy spkgeo", ours, spice))

    batch = (J2000 + rng.uniform(-30000.0, 30000.0, 100000)).tolist()
    batch_array = np.array(batch)
    ours_batch = median_seconds(lambda: evaluator.evaluate_batch(batch), 7) / len(batch)
    jpl_batch = median_seconds(lambda: segment.compute_and_differentiate(batch_array), 7) / len(batch)
    rows.append(("evaluate_batch 1e5 epochs (per epoch) vs jplephem vectorised", ours_batch,
                 jpl_batch))
    spiceypy.unload(PATH)
    kernel.close()

    first_jd = 2455000.25

    def ours_cold():
        h = tn.open_spk_kernel(PATH)
        h.segment_position_and_velocity(*segment_id, first_jd)
        h.close()

    def jpl_cold():
        k = SPK.open(PATH)
        k[CENTRE, TARGET].compute_and_differentiate(first_jd)
        k.close()

    def spice_cold():
        spiceypy.furnsh(PATH)
        spiceypy.spkgeo(TARGET, (first_jd - J2000) * DAY, "J2000", CENTRE)
        spiceypy.unload(PATH)

    ours_load = median_seconds(ours_cold, 21)
    rows.append(("cold load: open + first state vs jplephem", ours_load, median_seconds(jpl_cold, 21)))
    rows.append(("cold load: open + first state vs spiceypy", ours_load,
                 median_seconds(spice_cold, 21)))

    print_table(rows)

    del evaluator, handle
    gc.collect()
    before = rss_bytes()
    full = tn.open_spk_kernel(PATH)
    segment_ids = [tuple(s["descriptor"][6:8]) + (s["descriptor"][5],)
             for s in full.catalog()["summaries"]]
    for s in segment_ids:
        full.load_segment_evaluator(*s)
    after = rss_bytes()
    size = os.path.getsize(PATH)
    print(f"resident memory of a handle with all {full.segment_cache_size()} DE421 segments "
          f"cached: {(after - before) / 2**20:.1f} MiB (kernel file {size / 2**20:.1f} MiB)")


if __name__ == "__main__":
    main()
