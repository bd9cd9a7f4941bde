"""The parallel loops of the direction matrices and the harmogram traces:
the same bits for any number of threads, and a child made by os.fork() after
the parent ran them still finishes (GNU OpenMP's thread pool does not survive
a fork)."""

import json

import pytest

# Builds the inputs from fixed seeds and prints every result as float.hex, so
# that two runs compare bit for bit.
WORKLOAD = r"""
import json, math
import numpy as np
import _tavri_native as tn
from devkit.speculum_points import random_speculum

def speculum(seed, count, geo_lat):
    return random_speculum(tn, seed, count, geo_lat)

def hexed(value):
    if isinstance(value, float):
        return value.hex()
    if isinstance(value, (list, tuple)):
        return [hexed(v) for v in value]
    return value

out = {}
for count in (4, 37):
    points = speculum(count, count, 51.0)
    for method in ("R", "T"):
        out[f"under_pole {count} {method}"] = hexed(
            tn.compute_under_pole_arcs_matrix(points, 51.0, method))
        out[f"under_pole pairs {count} {method}"] = hexed(
            [[(0.0, 0.0) if i == j else tn.compute_under_pole_pair_arcs(s, p, 51.0, method)
              for j, p in enumerate(points)] for i, s in enumerate(points)])
    out[f"placidian {count}"] = hexed(tn.compute_placidian_arcs_matrix(points))
    out[f"placidian pairs {count}"] = hexed(
        [[(0.0, 0.0) if i == j else tn.compute_placidian_pair_arcs(s, p)
          for j, p in enumerate(points)] for i, s in enumerate(points)])
rng = np.random.default_rng(5)
source = [rng.uniform(0, 360, 7).tolist() for _ in range(203)]
target = [rng.uniform(0, 360, 5).tolist() for _ in range(203)]
harmonics = list(range(1, 13))
intensity = [(h, float(rng.uniform(0, 1)), float(rng.uniform(0, 360))) for h in harmonics]
for same in (False, True):
    out[f"trace {same}"] = hexed(tn.harmogram_trace_batch(source, target, same, False, False,
                                                          False, 0.1, harmonics, intensity))
bad = speculum(3, 12, 51.0)
bad[7].dsa = 0.0
bad[9].ha = math.nan
try:
    tn.compute_under_pole_arcs_matrix(bad, 51.0, "T")
except ValueError as e:
    out["failure"] = str(e)
print(json.dumps(out))
"""


def test_results_are_the_same_bits_for_1_and_8_threads(run_python):
    one = json.loads(run_python(WORKLOAD, threads=1))
    eight = json.loads(run_python(WORKLOAD, threads=8))
    assert one == eight
    # Matrices of 4 points (serial) and 37 (parallel) equal the pair functions.
    for key in [k for k in one if k.startswith(("under_pole ", "placidian ")) and "pairs" not in k]:
        kind, rest = key.split(" ", 1)
        assert eight[key] == eight[f"{kind} pairs {rest}"], key
    assert eight["failure"] == "Topocentric pole requires a non-zero semi-arc"


# A child that hangs is ended by its own alarm (SIGALRM's default action), so
# that a failing run leaves no process behind.
FORK = r"""
import os, signal
import _tavri_native as tn
points = [tn.NativeSpeculumPoint(ra=7.0 * k, dec=(k % 9) - 4.0, ha=3.0 * k - 90.0, dsa=90.0,
                                 nsa=90.0, f=k / 40.0) for k in range(40)]
samples = [[float(k), float(2 * k), float(5 * k)] for k in range(64)]
def work():
    return (tn.compute_placidian_arcs_matrix(points),
            tn.compute_under_pole_arcs_matrix(points, 40.0, "R"),
            tn.harmogram_trace_batch(samples, samples, True, False, False, False, 0.0, [1, 2],
                                     [(1, 1.0, 0.0), (2, 0.5, 10.0)]))
parent = work()
pid = os.fork()
if pid == 0:
    signal.alarm(20)
    child = work()
    grandchild = os.fork()
    if grandchild == 0:
        signal.alarm(20)
        os._exit(0 if work() == parent else 3)
    _, status = os.waitpid(grandchild, 0)
    os._exit(0 if child == parent and status == 0 else 2)
_, status = os.waitpid(pid, 0)
print(os.waitstatus_to_exitcode(status))
"""


@pytest.mark.parametrize("threads", [None, 4])
def test_a_forked_child_finishes_its_parallel_loops(run_python, threads):
    assert run_python(FORK, threads=threads, timeout=60).strip() == "0"
