"""Direction matrices, compute_under_pole_arcs_matrix (Regiomontanus pole) and
compute_placidian_arcs_matrix, for N = 64, 256, 1024 and 2048 points with 1, 2,
4 and 8 OpenMP threads, against a numpy broadcast of the same formulas.

Timed apart: the native core (bench/direction_matrix_timing.cpp, a driver built
with the module's flags against its native library, run once per
OMP_NUM_THREADS), the loading of
the points (a call whose method letter is refused after every point is read),
and the building of the N lists of N tuples (the whole call on one thread,
timed in a subprocess per thread count, less the other two). The efficiency rows put the
core on p threads beside the core on one: their ratio, t(1) / (p t(p)), is the
parallel efficiency. Prints one table; ratio = peer time / this module's time.
Timings here are noisy, and other work on the machine lowers the efficiency:
compare ratios within one run."""

import json
import math
import os
import subprocess
import sys

import numpy as np

import _tavri_native as tn
from timing import median_seconds, print_table

from devkit.native_build import probe_path  # the project root, put on the path by timing
from devkit.speculum_points import random_speculum

SIZES = (64, 256, 1024, 2048)
THREADS = (1, 2, 4, 8)
GEO_LAT = 51.0


def repeats(n):
    return 3 if n >= 1024 else 9


def speculum(n, seed=1):
    """A chart-like speculum at GEO_LAT, as NativeSpeculumPoint values."""
    return random_speculum(tn, seed, n, GEO_LAT)


def core_timings():
    """{(threads, n, core): seconds} from the native timing driver."""
    exe = probe_path("direction_matrix_timing")
    timings = {}
    for threads in THREADS:
        env = dict(os.environ, OMP_NUM_THREADS=str(threads))
        out = subprocess.run([str(exe), *map(str, SIZES)], check=True, capture_output=True,
                             text=True, env=env).stdout
        for line in out.splitlines():
            n, core, seconds = line.split()
            timings[(threads, int(n), core)] = float(seconds)
    return timings


def whole_calls():
    """{(n, core): seconds} of the whole module calls, in this process."""
    out = {}
    for n in SIZES:
        points = speculum(n)
        out[f"{n} under_pole"] = median_seconds(
            lambda: tn.compute_under_pole_arcs_matrix(points, GEO_LAT, "R"), repeats(n))
        out[f"{n} placidian"] = median_seconds(
            lambda: tn.compute_placidian_arcs_matrix(points, "T"), repeats(n))
    return out


def whole_call_timings():
    """{(threads, n, core): seconds}, one subprocess per thread count."""
    timings = {}
    for threads in THREADS:
        env = dict(os.environ, OMP_NUM_THREADS=str(threads))
        out = subprocess.run([sys.executable, __file__, "--whole-calls"], check=True,
                             capture_output=True, text=True, env=env).stdout
        for key, seconds in json.loads(out).items():
            n, core = key.split()
            timings[(threads, int(n), core)] = seconds
    return timings


def loading_seconds(points):
    def load_then_refuse():
        try:
            tn.compute_under_pole_arcs_matrix(points, GEO_LAT, "X")
        except ValueError:
            pass
    return median_seconds(load_then_refuse, repeats(len(points)))


def extract(points):
    """The peer's loading: the attributes into numpy arrays."""
    return (np.array([p.ra for p in points]), np.array([p.dec for p in points]),
            np.array([p.ha for p in points]), np.array([p.dsa for p in points]),
            np.array([p.nsa for p in points]), np.array([p.f for p in points]),
            np.array([p.is_eastern for p in points]))


def numpy_under_pole(ra, dec, ha, east):
    """The Regiomontanus under-pole (direct, converse) matrix, broadcast."""
    d2r = math.pi / 180.0
    d, h, phi = dec * d2r, ha * d2r, GEO_LAT * d2r
    x = np.sin(h) * np.cos(d)
    y = math.cos(phi) * np.cos(d) * np.cos(h) + np.sin(d) * math.sin(phi)
    pole = np.arcsin(np.clip(math.sin(phi) * np.abs(x) / np.hypot(x, y), -1.0, 1.0))
    sign = np.where(east, -1.0, 1.0)
    tan_dec, tan_pole = np.tan(d), np.tan(pole)
    w_sig = ra + sign * np.degrees(np.arcsin(np.clip(tan_dec * tan_pole, -1.0, 1.0)))
    w_prom = ra[None, :] + sign[:, None] * np.degrees(
        np.arcsin(np.clip(tan_dec[None, :] * tan_pole[:, None], -1.0, 1.0)))
    direct = (w_prom - w_sig[:, None]) % 360.0
    np.fill_diagonal(direct, 0.0)
    return np.stack([direct, direct.T], axis=-1)


def numpy_placidian(ha, dsa, nsa, f):
    """The Placidian (direct, converse) matrix, converse by role exchange."""
    fs = f[:, None]
    required = np.where(np.abs(fs) <= 1.0, fs * dsa[None, :],
                        np.where(fs > 1.0, dsa[None, :] + (fs - 1.0) * nsa[None, :],
                                 -dsa[None, :] - (-fs - 1.0) * nsa[None, :]))
    direct = (required - ha[None, :]) % 360.0
    np.fill_diagonal(direct, 0.0)
    return np.stack([direct, direct.T], axis=-1)


def check_peer_computes_the_same(points):
    ra, dec, ha, dsa, nsa, f, east = extract(points)
    ours = np.array(tn.compute_under_pole_arcs_matrix(points, GEO_LAT, "R"))
    peer = numpy_under_pole(ra, dec, ha, east)
    assert np.abs((ours - peer + 180.0) % 360.0 - 180.0).max() < 1e-9
    ours = np.array(tn.compute_placidian_arcs_matrix(points))
    peer = numpy_placidian(ha, dsa, nsa, f)
    assert np.abs((ours - peer + 180.0) % 360.0 - 180.0).max() < 1e-9


def table_rows():
    check_peer_computes_the_same(speculum(64))
    core = core_timings()
    whole = whole_call_timings()
    rows = []
    for n in SIZES:
        points = speculum(n)
        loading = loading_seconds(points)
        extraction = median_seconds(lambda: extract(points), repeats(n))
        arrays = extract(points)
        ra, dec, ha, dsa, nsa, f, east = arrays
        peers = {"under_pole": lambda: numpy_under_pole(ra, dec, ha, east),
                 "placidian": lambda: numpy_placidian(ha, dsa, nsa, f)}
        for kind, label in (("under_pole", "under-pole"), ("placidian", "Placidian")):
            peer = median_seconds(peers[kind], repeats(n))
            result = peers[kind]()
            tolist = median_seconds(lambda: result.tolist(), repeats(n))
            del result
            if core:
                for threads in THREADS:
                    rows.append((f"{label} N={n}: core, {threads} thread(s) vs numpy broadcast",
                                 core[(threads, n, kind)], peer, "ms"))
                for threads in THREADS[1:]:
                    rows.append((f"{label} N={n}: core efficiency, {threads} threads "
                                 f"({threads} x t({threads}) vs t(1))",
                                 threads * core[(threads, n, kind)], core[(1, n, kind)], "ms"))
            rows.append((f"{label} N={n}: loading vs attributes into numpy", loading, extraction,
                         "ms"))
            if core:
                building = whole[(1, n, kind)] - loading - core[(1, n, kind)]
                rows.append((f"{label} N={n}: result building vs ndarray.tolist", building, tolist,
                             "ms"))
            for threads in (1, 8):
                rows.append((f"{label} N={n}: whole call, {threads} thread(s) vs numpy with "
                             f"extraction and tolist", whole[(threads, n, kind)],
                             extraction + peer + tolist, "ms"))
    return rows


def main():
    print_table(table_rows(), case="work")


if __name__ == "__main__":
    if sys.argv[1:] == ["--whole-calls"]:
        print(json.dumps(whole_calls()))
    else:
        main()
