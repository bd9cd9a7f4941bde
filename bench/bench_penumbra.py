"""Penumbral geometry against a numpy and scipy formulation of the same work.

- penumbral_lawful_azimuth_interval per call against the oracle's limbs: the
  squared half-chord on a 0.01-degree grid (numpy) with brentq on each sign
  change, as the tests use it (both agree within 1e-9 rad).
- penumbral_envelope_candidates per call against the oracle's limbs plus its
  envelope roots: the clearance difference on a 20000-step grid over the arc
  with brentq on each sign change, as the tests use it.
- PenumbralClearanceScanner.scan over many sites, one call per site, against
  one numpy evaluation of the sites x epochs clearance matrix with its maxima
  and interior local-maximum brackets, at 10, 1e3 and 1e5 epochs.

Median of repeated runs; ratio = peer / this module (above 1: this module is
faster). Timings here are noisy: compare ratios within one run.
"""

import numpy as np

import _tavri_native as tn
from timing import median_seconds, per_call_seconds, print_table
# devkit: the project root, put on the path by timing
from devkit.penumbra_oracle import (envelope_roots, half_chord_sq, lawful_limbs, moon_shadow,
                                    moved_row)

TWO_PI = 2.0 * np.pi

# (offset along u and v, axis, motion along u, v and the axis, radius change),
# the Moon-shadow geometries of the tests: partial and full arcs.
CASES = [
    ("partial arc", (0.0, 5000.0), (1.0, 0.0, 0.0), (40.0, 60.0, 0.0), 0.02),
    ("full circle", (500.0, -800.0), (1.0, 0.0, 0.0), (-50.0, 20.0, -10.0), -0.04),
    ("tilted axis", (-3000.0, 4200.0), (1.0, 0.2, -0.1), (10.0, 56.0, -24.0), 0.01),
]


def shadow_case(offset, axis, motion, radius_change):
    basis = moon_shadow(offset, axis)
    u, v, ax = (np.asarray(basis[i:i + 3]) for i in (9, 12, 3))
    half = (motion[0] * u + motion[1] * v + motion[2] * ax) / 2.0
    return (basis, moved_row(basis, -half, -radius_change / 2.0),
            moved_row(basis, half, radius_change / 2.0))


def oracle_arc(basis):
    limbs = lawful_limbs(basis)
    if not limbs:
        return 0.0, TWO_PI
    # The pierced side of the two limbs.
    lo, hi = limbs
    mid = half_chord_sq(basis, (lo + hi) / 2.0)[0]
    return (lo, hi) if mid > 0 else (hi, lo + TWO_PI)


def oracle_candidates(basis, before, after):
    start, end = oracle_arc(basis)
    return envelope_roots(basis, before, after, start, end)


def geometry_rows():
    rows = []
    for name, *case in CASES:
        basis, before, after = shadow_case(*case)
        ours = per_call_seconds(tn.penumbral_lawful_azimuth_interval, [(basis,)] * 20, 7)
        peer = per_call_seconds(lawful_limbs, [(basis,)], 3)
        rows.append((f"lawful interval, {name}", ours, peer, "ms"))
    for name, *case in CASES:
        args = shadow_case(*case)
        ours = per_call_seconds(tn.penumbral_envelope_candidates, [args] * 10, 7)
        peer = per_call_seconds(oracle_candidates, [args], 3)
        rows.append((f"envelope candidates, {name}", ours, peer, "ms"))
    return rows


def passage(n_epochs):
    jd = 2460000.5 + np.linspace(0.0, 0.2, n_epochs)
    t = np.linspace(-1.0, 1.0, n_epochs)
    tilt = 0.02 * t
    axis = np.stack([np.cos(tilt), np.sin(tilt), 0.3 * tilt], axis=1)
    axis /= np.linalg.norm(axis, axis=1)[:, None]
    plane = np.stack([np.zeros(n_epochs), 9000.0 * t, 2500.0 + 800.0 * t ** 2], axis=1)
    radius = 3536.0 + 4.0 * np.sin(3.0 * t)
    return jd, np.column_stack([plane, axis, radius, np.full(n_epochs, 0.00468)])


def site_grid(n):
    rng = np.random.default_rng(3)
    v = rng.normal(size=(n, 3))
    return 6371.0 * v / np.linalg.norm(v, axis=1)[:, None]


def numpy_scan(sites, jd, rows):
    """Clearance of every site at every epoch, the maxima and the interior
    local-maximum brackets per site."""
    d = sites[:, None, :] - rows[None, :, 0:3]
    h = np.einsum("sek,ek->se", d, rows[:, 3:6])
    perp = d - h[:, :, None] * rows[None, :, 3:6]
    c = rows[None, :, 6] + rows[None, :, 7] * h - np.linalg.norm(perp, axis=2)
    maxima = c.max(axis=1)
    mid = c[:, 1:-1]
    hit = (mid >= c[:, :-2]) & (mid >= c[:, 2:])
    brackets = []
    for s in range(len(sites)):
        i = np.nonzero(hit[s])[0] + 1
        brackets.append(np.stack([jd[i - 1], jd[i], jd[i + 1]], axis=1))
    return maxima, brackets


def scan_rows():
    rows = []
    for n_epochs, n_sites in ((10, 2000), (1000, 200), (100000, 20)):
        jd, shadow = passage(n_epochs)
        scanner = tn.PenumbralClearanceScanner(jd.tolist(), shadow.tolist())
        sites = site_grid(n_sites)
        site_lists = sites.tolist()
        witness = (float(jd[0]), shadow[0].tolist())

        def ours():
            for s in site_lists:
                scanner.scan(s, *witness)

        repeats = 7 if n_epochs < 100000 else 3
        t_ours = median_seconds(ours, repeats) / n_sites
        t_peer = median_seconds(lambda: numpy_scan(sites, jd, shadow), repeats) / n_sites
        rows.append((f"scan per site, {n_epochs} epochs ({n_sites} sites)", t_ours, t_peer, "us"))
    return rows


def main():
    print_table(geometry_rows() + scan_rows())


if __name__ == "__main__":
    main()
