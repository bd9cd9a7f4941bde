"""Nutation and the calls bound by it: this module against ERFA (pyerfa) and
the Swiss Ephemeris (pyswisseph).

Prints how many distinct arguments the registered IERS tables have (each
evaluation takes one sine and one cosine of each), then one table: median time
per call of each over rounds that alternate between this module and its peer,
and the ratio (peer / this module; above 1 means this module is faster), with
the target of 2 for the uncached nutation against nut06a. The sines and
cosines of the distinct arguments (the C library's sincos) are most of an
uncached evaluation. The rows that need the C++ test probe (the argument count
and the matrix of date) are left out when the probe was not built beside the
installed module."""

import statistics

import erfa
import swisseph as swe

import _tavri_native as tn
from timing import met_at_least, per_call_seconds, print_table

from devkit.iers_nutation import iers_tables  # the project root, put on the path by timing
from devkit.native_build import load_probe_module

ROUNDS = 15
J2000 = 2451545.0
UNCACHED_TARGET = 2.0
LAT, LON = 48.85, 2.35


def side_by_side(ours, ours_args, peer, peer_args):
    """Median seconds per call of ours and of peer, timed in alternating rounds
    (one pass over the arguments each), so that both meet the same load."""
    ours_runs, peer_runs = [], []
    for _ in range(ROUNDS):
        ours_runs.append(per_call_seconds(ours, ours_args, 1))
        peer_runs.append(per_call_seconds(peer, peer_args, 1))
    return statistics.median(ours_runs), statistics.median(peer_runs)


def probe_module():
    try:
        return load_probe_module("_native_probe")
    except RuntimeError as error:
        print(f"(no probe: {error})")
        return None


def main():
    tables = iers_tables()
    tn.set_nutation_2000a_tables(*tables)
    probe = probe_module()
    ls_terms, pl_terms, _, _ = tables
    if probe is not None:
        probe.set_nutation_tables(*tables)
        print(f"registered tables: {len(ls_terms) + len(pl_terms)} rows ({len(ls_terms)} in "
              f"longitude, {len(pl_terms)} in obliquity), {probe.nutation_argument_count()} "
              "distinct arguments: one sine and one cosine each per uncached evaluation")

    n = 2000
    # Distinct epochs, far more than the eight that the per-thread cache keeps:
    # every call evaluates the series.
    fresh = [(J2000 + 0.37 * k,) for k in range(n)]
    erfa_args = [(jd, 0.0) for (jd,) in fresh]

    rows = []
    uncached, nut06a = side_by_side(tn.nutation_2000a, fresh, erfa.nut06a, erfa_args)
    rows.append(("nutation_2000a uncached vs nut06a", uncached, nut06a))
    tn.nutation_2000a(J2000 + 0.25)
    same = [(J2000 + 0.25,)] * n
    rows.append(("nutation_2000a cache hit vs nut06a",
                 *side_by_side(tn.nutation_2000a, same, erfa.nut06a, erfa_args)))

    # The nutation-bound call of the chart angles, on fresh epochs (UT = TT
    # here: both libraries are given the same date).
    local = [(jd, jd, LAT, LON) for (jd,) in fresh]
    houses = [(jd, LAT, LON, b"E") for (jd,) in fresh]
    rows.append(("reduce_local_angles uncached vs swe.houses_ex E",
                 *side_by_side(tn.reduce_local_angles, local, swe.houses_ex, houses)))
    rows.append(("reduce_local_angles uncached vs swe.sidtime",
                 *side_by_side(tn.reduce_local_angles, local, swe.sidtime, fresh)))

    if probe is not None:
        dpsi, deps = erfa.nut06a(2460676.5, 0.0)
        matrix_args = [(2460676.5 + 0.01 * k, dpsi, deps) for k in range(n)]
        matrix = probe.nutation_precession_bias_matrix

        def erfa_matrix(jd, dpsi, deps):
            gamb, phib, psib, epsa = erfa.pfw06(jd, 0.0)
            return erfa.fw2m(gamb, phib, psib + dpsi, epsa + deps)

        rows.append(("matrix of date, nutation given, vs pfw06+fw2m",
                     *side_by_side(matrix, matrix_args, erfa_matrix, matrix_args)))
        rows.append(("matrix of date, nutation given, vs pmat06",
                     *side_by_side(matrix, matrix_args,
                                   lambda jd, dpsi, deps: erfa.pmat06(jd, 0.0), matrix_args)))

        def ours_with_nutation(jd):
            d = tn.nutation_2000a(jd)
            return matrix(jd, d[0] * 0.017453292519943295, d[1] * 0.017453292519943295)

        fresh_jd = [(J2000 + 11.1 + 0.37 * k,) for k in range(n // 4)]
        rows.append(("nutation uncached + matrix of date vs pnm06a",
                     *side_by_side(ours_with_nutation, fresh_jd,
                                   lambda jd: erfa.pnm06a(jd, 0.0), fresh_jd)))

    print_table(rows, case="operation")
    print(f"target: nutation_2000a uncached >= {UNCACHED_TARGET:g} x nut06a: "
          f"{met_at_least(rows[0][2] / rows[0][1], UNCACHED_TARGET)}")


if __name__ == "__main__":
    main()
