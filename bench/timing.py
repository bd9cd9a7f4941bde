"""What the benchmarks in bench/ share: the median of repeated runs, the time
per call, the one table they print, and the DE421 files written by devkit.

Importing this module puts the project root on sys.path (the one path line of
bench/), so that a benchmark can import devkit: the DE421 writers, the
oracles, the IERS tables and the lookup of the C++ drivers built beside the
module.
"""

import pathlib
import statistics
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT))

# Seconds to the unit shown; any other unit names a count, shown as it is.
SCALES = {"s": 1.0, "ms": 1e3, "us": 1e6, "ns": 1e9}
# Decimals of the ratios printed, on which the targets are judged.
RATIO_DIGITS = 2


def median_seconds(fn, repeats, warmup=1):
    """Median over repeats runs of the seconds that fn() takes, after warmup
    untimed runs (first-call costs: imports, caches, page faults)."""
    for _ in range(warmup):
        fn()
    runs = []
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        runs.append(time.perf_counter() - start)
    return statistics.median(runs)


def per_call_seconds(fn, calls, repeats, warmup=1, unpack=True):
    """Median over repeats runs of the seconds per call of fn over every entry
    of calls: fn(*args) for each argument tuple, or fn(item) with unpack=False."""
    if unpack:
        def run():
            for args in calls:
                fn(*args)
    else:
        def run():
            for item in calls:
                fn(item)
    return median_seconds(run, repeats, warmup) / len(calls)


def printed(value, digits=RATIO_DIGITS):
    """value as it is printed with digits decimals."""
    return float(f"{value:.{digits}f}")


def met_at_least(value, target, digits=RATIO_DIGITS):
    """How a measured value stands against a target it must reach, judged on
    the value as printed with digits decimals, so that a table never shows a
    printed value equal to its target as not met."""
    return "met" if printed(value, digits) >= target else "not met"


def met_at_most(value, target, digits=RATIO_DIGITS):
    """How a measured value stands against a target it must not pass, judged
    on the value as printed with digits decimals."""
    return "met" if printed(value, digits) <= target else "not met"


def print_table(rows, case="case", unit="us", least_ratio=None):
    """Prints rows of (case, this module, peer) or (case, this module, peer,
    unit) as one table, times given in seconds and shown in their row's unit.
    The ratio is peer / this module: above 1, this module is faster (or, for a
    count, needs fewer). With least_ratio, a last column marks each row's
    ratio against that target as met or not met."""
    rows = [row if len(row) == 4 else (*row, unit) for row in rows]
    name_width = max(len(case), *(len(row[0]) for row in rows))
    unit_width = max(len(row[3]) for row in rows)
    value_width = 10 + 1 + unit_width
    target = "" if least_ratio is None else f"  target: ratio >= {least_ratio:g}"
    print(f"{case:<{name_width}}  {'this module':>{value_width}}  {'peer':>{value_width}}"
          f"  {'ratio':>7}{target}")
    for name, ours, peer, row_unit in rows:
        scale, digits = (SCALES[row_unit], 3) if row_unit in SCALES else (1.0, 0)
        ratio = peer / ours
        mark = "" if least_ratio is None else f"  {met_at_least(ratio, least_ratio)}"
        print(f"{name:<{name_width}}  {ours * scale:10.{digits}f} {row_unit:<{unit_width}}"
              f"  {peer * scale:10.{digits}f} {row_unit:<{unit_width}}"
              f"  {ratio:7.{RATIO_DIGITS}f}{mark}")


def de421_path():
    """DE421 as an SPK type 2 file, written on first use."""
    from devkit.de421_spk import ensure_de421_spk

    return str(ensure_de421_spk())


def de421_planets_path():
    """DE421 with Mercury and Venus relative to their barycentres (both zero
    segments) appended, written on first use."""
    from devkit.de421_planets import ensure_de421_planets_spk

    return str(ensure_de421_planets_spk())
