"""Nutation and the matrix of date: this module against ERFA (pyerfa).

Prints one table: median time per call of each, over repeated runs, and the
ratio (ERFA / this module; above 1 means this module is faster)."""

import erfa

import _tavri_native as tn
from timing import per_call_seconds, print_table

from devkit.iers_nutation import iers_tables  # the project root, put on the path by timing
from devkit.native_build import load_probe_module

REPEATS = 7
J2000 = 2451545.0


def per_call(fn, args_list):
    return per_call_seconds(fn, args_list, REPEATS)


def main():
    tn.set_nutation_2000a_tables(*iers_tables())
    probe = load_probe_module("_native_probe")

    n = 2000
    # Distinct epochs, far more than the eight that the per-thread cache keeps:
    # every call evaluates the series.
    fresh = [(J2000 + 0.37 * k,) for k in range(n)]
    erfa_args = [(jd, 0.0) for (jd,) in fresh]

    rows = []
    theirs = per_call(erfa.nut06a, erfa_args)
    rows.append(("nutation_2000a uncached vs nut06a", per_call(tn.nutation_2000a, fresh), theirs))
    tn.nutation_2000a(J2000 + 0.25)
    same = [(J2000 + 0.25,)] * n
    rows.append(("nutation_2000a cache hit vs nut06a", per_call(tn.nutation_2000a, same), theirs))

    dpsi, deps = erfa.nut06a(2460676.5, 0.0)
    matrix_args = [(2460676.5 + 0.01 * k, dpsi, deps) for k in range(n)]
    ours = per_call(probe.nutation_precession_bias_matrix, matrix_args)

    def erfa_matrix(jd, dpsi, deps):
        gamb, phib, psib, epsa = erfa.pfw06(jd, 0.0)
        return erfa.fw2m(gamb, phib, psib + dpsi, epsa + deps)

    theirs = per_call(erfa_matrix, matrix_args)
    rows.append(("matrix of date, nutation given, vs pfw06+fw2m", ours, theirs))
    theirs = per_call(lambda jd, dpsi, deps: erfa.pmat06(jd, 0.0), matrix_args)
    rows.append(("matrix of date, nutation given, vs pmat06", ours, theirs))

    def ours_with_nutation(jd):
        d = tn.nutation_2000a(jd)
        return probe.nutation_precession_bias_matrix(jd, d[0] * 0.017453292519943295,
                                                     d[1] * 0.017453292519943295)

    fresh_jd = [(J2000 + 11.1 + 0.37 * k,) for k in range(n // 4)]
    ours = per_call(ours_with_nutation, fresh_jd)
    theirs = per_call(lambda jd: erfa.pnm06a(jd, 0.0), fresh_jd)
    rows.append(("nutation uncached + matrix of date vs pnm06a", ours, theirs))

    print_table(rows, case="operation")


if __name__ == "__main__":
    main()
