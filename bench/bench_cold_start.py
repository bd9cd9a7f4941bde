"""The cold first state: opening DE421 and evaluating the Moon once, each in a
fresh interpreter, against CSPICE (spiceypy's furnsh + spkgeo) and jplephem
(SPK.open + compute_and_differentiate).

Each round starts one fresh interpreter per case, in turn, so that the cases
share the machine's load; the child imports its library (not timed), then
times the opening of the file, the look-up of the segments, the load of their
payloads and the first state, and prints the seconds. The file is in the page
cache after the first round, as it is for a user who runs a script twice.
Two cases: the Moon relative to the Earth-Moon barycentre (one segment of
9 MB), and the geocentric Moon (that segment and the Earth's, 18 MB).

This module reads and checks every coefficient of a segment when it loads it;
CSPICE reads the records it needs, and jplephem maps the file and reads the
one record it evaluates. Prints the medians over the rounds and the ratios
(peer / this module; above 1, this module is faster) beside the target of
1.5 against CSPICE.

Usage: python bench/bench_cold_start.py [rounds]
"""

import statistics
import subprocess
import sys

from timing import de421_path, met_at_least, print_table

J2000, DAY = 2451545.0, 86400.0
FIRST_JD = 2455000.25
MOON, EARTH, EMB = 301, 399, 3
TARGET_RATIO = 1.5

# Each child prints the seconds of the timed part, nothing else. `bodies` are
# the (target, centre) segments whose states make the result: one segment, or
# the Moon's minus the Earth's.
OURS = """
import sys, time
import _tavri_native as tn
path, jd, bodies = sys.argv[1], float(sys.argv[2]), eval(sys.argv[3])
start = time.perf_counter()
handle = tn.open_spk_kernel(path)
specs = {}
for summary in handle.catalog()["summaries"]:
    _, _, target, centre, _, data_type, start_i, end_i = summary["descriptor"]
    specs.setdefault((target, centre), (start_i, end_i, data_type))
states = [handle.load_segment_evaluator(*specs[body]).position_and_velocity(jd)
          for body in bodies]
if len(states) == 2:
    state = [a - b for a, b in zip(states[0][0] + states[0][1], states[1][0] + states[1][1])]
elapsed = time.perf_counter() - start
print(elapsed)
"""

CSPICE = """
import sys, time
import spiceypy
path, jd, bodies = sys.argv[1], float(sys.argv[2]), eval(sys.argv[3])
et = (jd - 2451545.0) * 86400.0
start = time.perf_counter()
spiceypy.furnsh(path)
if len(bodies) == 1:
    state, _ = spiceypy.spkgeo(bodies[0][0], et, "J2000", bodies[0][1])
else:
    state, _ = spiceypy.spkgeo(bodies[0][0], et, "J2000", bodies[1][0])
elapsed = time.perf_counter() - start
print(elapsed)
"""

JPLEPHEM = """
import sys, time
from jplephem.spk import SPK
path, jd, bodies = sys.argv[1], float(sys.argv[2]), eval(sys.argv[3])
start = time.perf_counter()
kernel = SPK.open(path)
states = [kernel[centre, target].compute_and_differentiate(jd) for target, centre in bodies]
if len(states) == 2:
    state = [a - b for a, b in zip(states[0], states[1])]
elapsed = time.perf_counter() - start
print(elapsed)
"""

CASES = {"this module": OURS, "CSPICE": CSPICE, "jplephem": JPLEPHEM}


def child_seconds(code, path, bodies):
    result = subprocess.run([sys.executable, "-c", code, path, repr(FIRST_JD), repr(bodies)],
                            check=True, capture_output=True, text=True)
    return float(result.stdout.strip())


def medians(path, bodies, rounds):
    times = {name: [] for name in CASES}
    for _ in range(rounds):
        for name, code in CASES.items():
            times[name].append(child_seconds(code, path, bodies))
    return {name: statistics.median(values) for name, values in times.items()}


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 21
    path = de421_path()
    import _tavri_native

    print(f"module: {_tavri_native.__file__}; {rounds} fresh interpreters per case")
    rows = []
    for label, bodies in (("Moon relative to the Earth-Moon barycentre (one segment)",
                           [(MOON, EMB)]),
                          ("geocentric Moon (Moon and Earth segments)",
                           [(MOON, EMB), (EARTH, EMB)])):
        child_seconds(OURS, path, bodies)  # the file into the page cache
        m = medians(path, bodies, rounds)
        rows.append((f"{label}: open + first state vs CSPICE furnsh + spkgeo",
                     m["this module"], m["CSPICE"], "ms"))
        rows.append((f"{label}: open + first state vs jplephem SPK.open + compute",
                     m["this module"], m["jplephem"], "ms"))
    print_table(rows, case="cold first state, fresh interpreter")
    for name, ours, peer, _ in rows:
        if "CSPICE" in name:
            print(f"target: ratio >= {TARGET_RATIO:g} against CSPICE, {name.split(':')[0]}: "
                  f"{met_at_least(peer / ours, TARGET_RATIO)}")


if __name__ == "__main__":
    main()
