"""Time scales per call: this module against ERFA (pyerfa) and CSPICE (spiceypy).

Each row times the same scalar work called once per date from Python, over a
fixed set of dates; the figure is the median over repeated runs, in
microseconds per call, and the ratio is peer time / module time (above 1: the
module is faster).
"""

import math

import erfa
import numpy as np
import spiceypy as sp

import _tavri_native as tn
from timing import per_call_seconds, print_table

from devkit.paths import NAIF0012_TLS  # the project root, put on the path by timing

LSK = str(NAIF0012_TLS)
REPEATS = 9
DATES = [float(x) for x in np.linspace(2441317.5, 2469807.5, 2000)]


def main():
    sp.furnsh(LSK)
    tn.load_naif_lsk(LSK)
    nut = [erfa.nut06a(jd, 0.0) for jd in DATES]
    ast_args = [(jd, math.degrees(dpsi), math.degrees(erfa.obl06(jd, 0.0) + deps))
                for jd, (dpsi, deps) in zip(DATES, nut)]
    eps_rad = [math.radians(a[2]) for a in ast_args]
    dpsi_rad = [dpsi for dpsi, _ in nut]
    utc_strings = [sp.et2utc(sp.str2et(f"JD {jd} UTC"), "ISOC", 6) for jd in DATES]

    def erfa_ast(jd, dpsi, eps):
        return erfa.gmst06(jd, 0.0, jd, 0.0) + dpsi * math.cos(eps) + erfa.eect00(jd, 0.0)

    def spice_deltet(jd):
        u = (jd - 2451545.0) * 86400.0
        return u + sp.deltet(u, "UTC")

    rows = [
        ("earth_rotation_angle", "erfa.era00",
         tn.earth_rotation_angle, [(jd,) for jd in DATES],
         erfa.era00, [(jd, 0.0) for jd in DATES]),
        ("greenwich_mean_sidereal_time", "erfa.gmst06",
         tn.greenwich_mean_sidereal_time, [(jd,) for jd in DATES],
         erfa.gmst06, [(jd, 0.0, jd, 0.0) for jd in DATES]),
        ("apparent_sidereal_time", "erfa.gmst06 + eect00",
         tn.apparent_sidereal_time, ast_args,
         erfa_ast, list(zip(DATES, dpsi_rad, eps_rad))),
        ("mean_obliquity_p03", "erfa.obl06",
         tn.mean_obliquity_p03, [(jd,) for jd in DATES],
         erfa.obl06, [(jd, 0.0) for jd in DATES]),
        ("julian_day", "erfa.cal2jd",
         tn.julian_day, [(2000 + i % 50, 1 + i % 12, 1 + i % 28) for i in range(len(DATES))],
         erfa.cal2jd, [(2000 + i % 50, 1 + i % 12, 1 + i % 28) for i in range(len(DATES))]),
        ("calendar_from_jd", "erfa.jd2cal",
         tn.calendar_from_jd, [(jd,) for jd in DATES],
         erfa.jd2cal, [(jd, 0.0) for jd in DATES]),
        ("jd_utc_to_et_seconds_past_j2000", "spiceypy.utc2et",
         tn.jd_utc_to_et_seconds_past_j2000, [(jd,) for jd in DATES],
         sp.utc2et, [(s,) for s in utc_strings]),
        ("jd_utc_to_et_seconds_past_j2000", "spiceypy.deltet",
         tn.jd_utc_to_et_seconds_past_j2000, [(jd,) for jd in DATES],
         spice_deltet, [(jd,) for jd in DATES]),
    ]
    print_table([(f"{name} vs {peer_name}", per_call_seconds(fn, args, REPEATS),
                  per_call_seconds(peer, peer_args, REPEATS))
                 for name, peer_name, fn, args, peer, peer_args in rows],
                case="module call vs peer call")


if __name__ == "__main__":
    main()
