"""What a Python call costs beyond its native work: the per-call ephemeris
methods against a trivial registered call, evaluate_batch per epoch at 10^4,
10^5 and 10^6 epochs with the cyclic garbage collector on (as users have it)
and off, against jplephem's vectorised compute_and_differentiate, and one
NativePlanetaryEvaluator.evaluate_all_planets_apparent_with_speed call, with
the share of each call that its native work takes (timed without Python by a
driver that CMake builds beside the module, against its native library).

With TAVRI_BENCH_BASELINE naming a folder that holds another build of
_tavri_native (the installed module of an earlier commit, copied there), the
same measurements of that build run in a second interpreter and are printed
beside this one's: ratio = baseline time / this build's time. The native work
is timed once, with the driver of this build: the baseline's shares use it
too, which holds while the native code of these calls is the same in both.

Each case is the median of repeated runs; the builds are measured in turns,
ROUNDS times (TAVRI_BENCH_ROUNDS), and each case keeps its fastest round, so
that a busy spell of the machine does not fall on one build only. Ratio =
peer time / this module's time (above 1: this module is faster). Timings here
are noisy: compare ratios within one run.
"""

import gc
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

import numpy as np

REPEATS = 9
ROUNDS = int(os.environ.get("TAVRI_BENCH_ROUNDS", "3"))
BATCH_SIZES = (10_000, 100_000, 1_000_000)
PER_CALL = 20_000
PLANET_CALLS = 300
MARS_BARYCENTRE = (0, 4)


def epochs(n, seed):
    """n epochs (TDB Julian dates) within DE421, as two parts and joined."""
    rng = np.random.default_rng(seed)
    days = rng.integers(2415100, 2470900, n).astype(float)
    fractions = rng.uniform(0, 1, n)
    return days, fractions


def planetary_arguments():
    from devkit import oracles
    from devkit.de421_planets import BODIES, planetary_routes
    from timing import de421_planets_path

    path = de421_planets_path()
    public, routes = planetary_routes(path)
    jd, step = 2460676.5, 0.5  # 2025-01-01 TDB
    dates = [jd, jd - step, jd + step]
    rotations = [oracles.true_equator_of_date(t) for t in dates]
    matrices = [m.tolist() for m, _ in rotations]
    obliquities = [e for _, e in rotations]
    args = (BODIES, public, routes, dates[0], obliquities[0], matrices[0], step, dates[1],
            obliquities[1], matrices[1], dates[2], obliquities[2], matrices[2])
    return path, args


def collector_work(call):
    """The collections of generations 0, 1 and 2 that one call of call() runs
    and the seconds they take, the collector on as the interpreter starts."""
    started = []
    counts = [0, 0, 0]
    seconds = [0.0]

    def track(phase, info):
        if phase == "start":
            started.append(time.perf_counter())
        else:
            counts[info["generation"]] += 1
            seconds[0] += time.perf_counter() - started.pop()

    call()
    gc.collect()
    gc.callbacks.append(track)
    try:
        call()
    finally:
        gc.callbacks.remove(track)
    return counts, seconds[0]


def measure():
    """Seconds per call (per epoch for batches) of this interpreter's _tavri_native."""
    from jplephem.spk import SPK

    import _tavri_native as tn
    from timing import de421_path, median_seconds, per_call_seconds

    path = de421_path()
    segment = SPK.open(path)[MARS_BARYCENTRE]
    ev = tn.load_spk_segment_evaluator(path, segment.start_i, segment.end_i, True,
                                       segment.data_type)
    days, fractions = epochs(PER_CALL, 1)
    pairs = list(zip(days.tolist(), fractions.tolist()))
    fresh = (days + fractions).tolist()
    out = {}

    vec = tn.Vec3(1.0, 2.0, 3.0)
    out["trivial call"] = per_call_seconds(vec.norm, [()] * PER_CALL, REPEATS)
    kernel = tn.open_spk_kernel(path)
    out["lock round trip"] = per_call_seconds(kernel.segment_cache_size, [()] * PER_CALL,
                                              REPEATS)
    out["position_and_velocity"] = per_call_seconds(ev.position_and_velocity, pairs, REPEATS)
    # Fresh epochs every call: the cache misses.
    out["evaluate"] = per_call_seconds(ev.evaluate, fresh, REPEATS, unpack=False)

    for n in BATCH_SIZES:
        days, fractions = epochs(n, 2)
        batch = (days + fractions).tolist()
        collections, seconds = collector_work(lambda: ev.evaluate_batch(batch))
        for generation, count in enumerate(collections):
            out[f"collections {n} generation {generation}"] = count
        out[f"collector time {n}"] = seconds / n
        repeats = 5 if n >= 1_000_000 else REPEATS
        for collector in ("on", "off"):
            if collector == "off":
                gc.disable()
            try:
                out[f"evaluate_batch {n} gc {collector}"] = median_seconds(
                    lambda: ev.evaluate_batch(batch), repeats) / n
                out[f"jplephem vectorised {n} gc {collector}"] = median_seconds(
                    lambda: segment.compute_and_differentiate(np.asarray(batch)), repeats) / n
            finally:
                gc.enable()

    planet_path, args = planetary_arguments()
    planets = tn.NativePlanetaryEvaluator(tn.open_spk_kernel(planet_path))
    call = planets.evaluate_all_planets_apparent_with_speed
    out["planets with speed"] = per_call_seconds(call, [args] * PLANET_CALLS, REPEATS)
    return out


def native_timings(tmp):
    """ns of the native work behind each case, from the timing driver."""
    from jplephem.spk import SPK

    from devkit.native_build import probe_path
    from timing import de421_path

    path = de421_path()
    segment = SPK.open(path)[MARS_BARYCENTRE]
    segment_id = f"{segment.start_i} {segment.end_i} {segment.data_type}"
    days, fractions = epochs(PER_CALL, 1)
    files = {"pairs": np.column_stack([days, fractions]), "fresh": days + fractions}
    for n in BATCH_SIZES:
        d, f = epochs(n, 2)
        files[f"batch{n}"] = d + f
    for name, values in files.items():
        np.ascontiguousarray(values, dtype=np.float64).tofile(tmp / name)
    lines = [f"segment {path} {segment_id}", f"pairs {tmp / 'pairs'}", f"fresh {tmp / 'fresh'}"]
    lines += [f"batch {tmp / f'batch{n}'}" for n in BATCH_SIZES]

    planet_path, args = planetary_arguments()
    bodies, public, routes = args[0], args[1], args[2]
    lines.append(f"planets {planet_path} {args[6]!r}")
    lines += ["public " + " ".join(map(str, s)) for s in public]
    for body, route in routes.items():
        lines.append(f"route {body} {len(route)} " + " ".join(" ".join(map(str, s)) for s in route))
    lines.append("bodies " + " ".join(bodies))
    for jd, eps, matrix in ((args[3], args[4], args[5]), (args[7], args[8], args[9]),
                            (args[10], args[11], args[12])):
        lines.append(f"epoch {jd!r} {eps!r} " + " ".join(repr(v) for row in matrix for v in row))
    lines.append(f"run_planets {PLANET_CALLS}")

    out = subprocess.run([str(probe_path("native_call_timing"))], input="\n".join(lines) + "\n",
                         check=True, capture_output=True, text=True).stdout
    native = dict(line.split() for line in out.splitlines())
    seconds = {name: float(ns) * 1e-9 for name, ns in native.items()}
    result = {"position_and_velocity": seconds["position_and_velocity"],
              "evaluate": seconds["evaluate"],
              "planets with speed": seconds["planets_with_speed"]}
    for n in BATCH_SIZES:
        for collector in ("on", "off"):
            result[f"evaluate_batch {n} gc {collector}"] = seconds[f"evaluate_batch_{n}"]
    return result


def fastest(rounds):
    """Each case's fastest time over the rounds."""
    return {case: min(r[case] for r in rounds) for case in rounds[0]}


def baseline_measurements(folder):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [str(folder), os.environ.get("PYTHONPATH", "")]))
    out = subprocess.run([sys.executable, __file__, "--measure-json"], env=env, check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out.splitlines()[-1])


def main():
    from timing import met_at_most, print_table

    folder = os.environ.get("TAVRI_BENCH_BASELINE")
    rounds = {"after": [], "before": [], "native": []}
    with tempfile.TemporaryDirectory() as tmp:
        for _ in range(ROUNDS):
            rounds["after"].append(measure())
            if folder:
                rounds["before"].append(baseline_measurements(folder))
            rounds["native"].append(native_timings(pathlib.Path(tmp)))
    after, before, native = (fastest(rounds[k]) if rounds[k] else None
                             for k in ("after", "before", "native"))

    cases = ["trivial call", "lock round trip", "position_and_velocity", "evaluate",
             *(f"evaluate_batch {n} gc {c}" for n in BATCH_SIZES for c in ("on", "off")),
             "planets with speed"]
    units = {case: ("us" if case.startswith("planets") else "ns") for case in cases}
    if before is not None:
        print(f"This build against the baseline build in {folder} (peer = baseline; batches "
              "per epoch)")
        print_table([(case, after[case], before[case], units[case]) for case in cases],
                    case="call")
        print()

    builds = [("this build", after)] + ([("baseline", before)] if before else [])
    print("Per call against the trivial registered call Vec3.norm (peer = the trivial call; "
          "target: ratio at least 0.4, a call at most 2.5 times the trivial one)")
    rows = []
    for label, t in builds:
        for case in ("lock round trip", "position_and_velocity", "evaluate"):
            rows.append((f"{label}: {case}", t[case], t["trivial call"], "ns"))
    print_table(rows, case="call", least_ratio=0.4)
    print()

    print("evaluate_batch per epoch against jplephem's vectorised compute_and_differentiate "
          "(target: ratio at least 3); growth = per-epoch time over that at 10^4 (target: at "
          "most 1.3 with the collector on)")
    rows = []
    for label, t in builds:
        for c in ("on", "off"):
            for n in BATCH_SIZES:
                rows.append((f"{label}: {n} epochs, gc {c}", t[f"evaluate_batch {n} gc {c}"],
                             t[f"jplephem vectorised {n} gc {c}"], "ns"))
    print_table(rows, case="batch", least_ratio=3)
    for label, t in builds:
        for c in ("on", "off"):
            small = t[f"evaluate_batch {BATCH_SIZES[0]} gc {c}"]
            growths = [t[f"evaluate_batch {n} gc {c}"] / small for n in BATCH_SIZES]
            mark = (f" (target at most 1.3: {met_at_most(max(growths), 1.3)})" if c == "on"
                    else "")
            print(f"growth, {label}, gc {c}: {', '.join(f'{g:.2f}' for g in growths)}{mark}")
    print()

    # Counts that may be 0: printed here rather than as ratios.
    print("The cyclic garbage collector during one evaluate_batch call, collector on: the "
          "collections it runs of generations 0/1/2, and their time per epoch")
    for label, t in builds:
        for n in BATCH_SIZES:
            counts = "/".join(f"{t[f'collections {n} generation {g}']:.0f}" for g in range(3))
            print(f"{label}, {n} epochs: {counts} collections, "
                  f"{t[f'collector time {n}'] * 1e9:.0f} ns per epoch")
    print()

    print("Share of the call that its native work takes (this module = the Python call, "
          "peer = its native work alone; ratio = the C++ share)")
    rows = []
    for label, t in builds:
        for case in ("position_and_velocity", "evaluate",
                     *(f"evaluate_batch {n} gc on" for n in BATCH_SIZES), "planets with speed"):
            rows.append((f"{label}: {case}", t[case], native[case], units[case]))
    print_table(rows, case="call")
    print()

    outside = {label: t["planets with speed"] - native["planets with speed"]
               for label, t in builds}
    title = ("NativePlanetaryEvaluator.evaluate_all_planets_apparent_with_speed: time outside the "
             "native pipeline")
    if before is not None:
        print(f"{title} (peer = the baseline's; target: ratio at least 2)")
        print_table([("outside the native pipeline", outside["this build"],
                      outside["baseline"], "us")], case="call", least_ratio=2)
    else:
        # The target compares two builds: with no baseline there is no ratio.
        print(f"{title}: {outside['this build'] * 1e6:.3f} us per call (its target, at least 2 "
              "times less than a baseline build's, is measured with TAVRI_BENCH_BASELINE)")

if __name__ == "__main__":
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
    if sys.argv[1:] == ["--measure-json"]:
        import timing  # noqa: F401 (puts the project root on the path)
        print(json.dumps(measure()))
    else:
        main()
