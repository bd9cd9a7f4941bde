"""Harmograms against numpy: harmogram_trace_batch over 10^4 time samples
(10 source and 10 target longitudes each, 100 differences, 12 harmonics) with
1, 2, 4 and 8 OpenMP threads (one subprocess per OMP_NUM_THREADS), beside the
same trace in numpy broadcasting from the same lists to the same lists, and
a trace of one difference per sample over 10^5 samples, where the lists in
and the 1.2e6 tuples out are most of the work;
harmogram_compute_components and harmogram_intensity_components beside
np.exp sums and np.fft.fft. The efficiency rows put the trace on p threads
beside the trace on one: their ratio, t(1) / (p t(p)), is the parallel
efficiency of the whole call. Prints one table; ratio = peer time / this
module's time. Timings here are noisy: compare ratios within one run."""

import json
import math
import os
import subprocess
import sys

import numpy as np

import _tavri_native as tn
from timing import median_seconds, per_call_seconds, print_table

THREADS = (1, 2, 4, 8)
SAMPLES = 10_000
HARMONICS = list(range(1, 13))
REPEATS = 7


def trace_inputs(samples=SAMPLES, longitudes=10):
    rng = np.random.default_rng(8)
    source = rng.uniform(0.0, 360.0, (samples, longitudes)).tolist()
    target = rng.uniform(0.0, 360.0, (samples, longitudes)).tolist()
    intensity = [(h, float(rng.uniform(0, 1)), float(rng.uniform(0, 360))) for h in HARMONICS]
    return source, target, intensity


def module_trace(source, target, intensity):
    return tn.harmogram_trace_batch(source, target, False, False, False, False, 0.1, HARMONICS,
                                    intensity)


def numpy_trace(source, target, intensity):
    """The same trace: lists in, (strengths, lists of (h, amplitude, phase))
    out."""
    d = np.radians((np.asarray(source)[:, :, None] - np.asarray(target)[:, None, :]) % 360.0)
    d = d.reshape(len(source), -1)
    h = np.asarray(HARMONICS, dtype=float)
    z = np.exp(1j * h[None, None, :] * d[:, :, None]).mean(axis=1)
    phasors = np.array([a * np.exp(1j * math.radians(p)) for _, a, p in intensity])
    strengths = 0.1 + 2.0 * (z * phasors[None, :]).real.sum(axis=1)
    amplitude = np.abs(z)
    phase = np.where(amplitude < 1e-12, 0.0, np.degrees(np.angle(z)) % 360.0)
    harmonics = np.broadcast_to(np.asarray(HARMONICS), amplitude.shape)
    components = [list(zip(hs, a, p)) for hs, a, p in
                  zip(harmonics.tolist(), amplitude.tolist(), phase.tolist())]
    return strengths.tolist(), components


def trace_seconds():
    source, target, intensity = trace_inputs()
    return median_seconds(lambda: module_trace(source, target, intensity), REPEATS)


def table_rows():
    source, target, intensity = trace_inputs()
    ours, peer = module_trace(source, target, intensity), numpy_trace(source, target, intensity)
    assert np.allclose(ours[0], peer[0], atol=1e-12, rtol=0.0)
    traces = {}
    for threads in THREADS:
        env = dict(os.environ, OMP_NUM_THREADS=str(threads))
        traces[threads] = json.loads(subprocess.run(
            [sys.executable, __file__, "--trace"], check=True, capture_output=True, text=True,
            env=env).stdout)
    peer = median_seconds(lambda: numpy_trace(source, target, intensity), REPEATS)
    rows = [(f"trace 1e4 samples x 100 differences x 12 harmonics, {t} thread(s) vs numpy",
             traces[t], peer, "ms") for t in THREADS]
    rows += [(f"trace efficiency, {t} threads ({t} x t({t}) vs t(1))", t * traces[t], traces[1],
              "ms") for t in THREADS[1:]]

    source, target, intensity = trace_inputs(100_000, 1)
    rows.append(("trace 1e5 samples x 1 difference x 12 harmonics vs numpy",
                 median_seconds(lambda: module_trace(source, target, intensity), REPEATS),
                 median_seconds(lambda: numpy_trace(source, target, intensity), REPEATS), "ms"))

    rng = np.random.default_rng(3)
    charts = [rng.uniform(0, 360, 12).tolist() for _ in range(500)]
    harmonics = list(range(1, 33))

    def numpy_components(lons):
        z = np.exp(1j * np.radians(np.outer(harmonics, lons))).mean(axis=1)
        amplitude = np.abs(z)
        phase = np.where(amplitude < 1e-12, 0.0, np.degrees(np.angle(z)) % 360.0)
        return list(zip(harmonics, amplitude.tolist(), phase.tolist()))

    rows.append(("compute_components, 12 longitudes x 32 harmonics vs np.exp mean",
                 per_call_seconds(lambda lons: tn.harmogram_compute_components(lons, harmonics,
                                                                               False),
                                  charts, REPEATS, unpack=False),
                 per_call_seconds(numpy_components, charts, REPEATS, unpack=False), "us"))

    def numpy_intensity():
        x = np.arange(3600) * 0.1
        e = np.abs((x[:, None] - np.arange(8)[None, :] * 45.0 + 180.0) % 360.0 - 180.0)
        w = np.where(e <= 1.0, (np.cos(e * np.pi / 1.0) + 1.0) * 0.5, 0.0).max(axis=1)
        spectrum = np.fft.fft(w)[1:65] / 3600
        return w.mean(), list(zip(range(1, 65), np.abs(spectrum).tolist(),
                                  (np.degrees(np.angle(spectrum)) % 360.0).tolist()))

    rows.append(("intensity_components, 8 aspects, 3600 samples, 64 harmonics vs np.fft.fft",
                 median_seconds(lambda: tn.harmogram_intensity_components(
                     8, 1, 64, 3600, "cosine_bell", 8.0, True, "equated_to_harmonic_one"),
                     REPEATS),
                 median_seconds(numpy_intensity, REPEATS), "ms"))
    return rows


def main():
    print_table(table_rows(), case="work")


if __name__ == "__main__":
    if sys.argv[1:] == ["--trace"]:
        print(json.dumps(trace_seconds()))
    else:
        main()
