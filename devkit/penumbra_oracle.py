"""An independent numpy formulation of the penumbral cone against the WGS-84
ellipsoid, for the tests and benchmarks of the penumbral functions.

The ellipsoid is mapped to the unit sphere by scaling x and y by 1/a and z by
1/b, where a line meets the sphere by the plain quadratic formula; limbs and
envelope roots are located on a fine azimuth grid and refined with
scipy.optimize.brentq on every sign change. Rows use the module's Python
layouts: 8 numbers (plane point, axis, radius, slope) and 15 numbers (plane
point, axis, axis projection, radius, slope, basis u, basis v).
"""

import math

import numpy as np
from scipy.optimize import brentq

A_KM = 6378.137
B_KM = math.sqrt(40408299.98466144)
SCALE = np.array([1.0 / A_KM, 1.0 / A_KM, 1.0 / B_KM])
TWO_PI = 2.0 * math.pi


def basis_row(plane_point, axis, axis_projection_km, radius_km, slope, u, v):
    return [*plane_point, *axis, axis_projection_km, radius_km, slope, *u, *v]


def shadow_row(plane_point, axis, radius_km, slope):
    return [*plane_point, *axis, radius_km, slope]


def row_of_basis(basis):
    """The 8-number shadow row embedded in a 15-number basis row."""
    return basis[:6] + basis[7:9]


def generators(basis, az):
    """Points P and directions D (arrays of shape (n, 3)) of the generators at az."""
    b = np.asarray(basis, dtype=float)
    az = np.atleast_1d(np.asarray(az, dtype=float))
    w = np.cos(az)[:, None] * b[9:12] + np.sin(az)[:, None] * b[12:15]
    return b[0:3] + b[7] * w, b[3:6] + b[8] * w


def sphere_terms(p, d):
    """For lines p + t d mapped onto the unit sphere: the half-chord squared in
    line-parameter units and the chord's midpoint parameter."""
    ps, ds = p * SCALE, d * SCALE
    dd = np.einsum("ij,ij->i", ds, ds)
    pd = np.einsum("ij,ij->i", ps, ds)
    pp = np.einsum("ij,ij->i", ps, ps)
    return (pd * pd - dd * (pp - 1.0)) / (dd * dd), -pd / dd


def half_chord_sq(basis, az):
    """Signed squared half-chord (km^2) of the generators at az."""
    p, d = generators(basis, az)
    disc, _ = sphere_terms(p, d)
    return disc * np.einsum("ij,ij->i", d, d)


def earth_points(basis, az):
    """Earth points (n, 3) of the generators at az: the first intersection at or
    beyond the Moon's axial coordinate (NaN where there is none)."""
    p, d = generators(basis, az)
    disc, mid = sphere_terms(p, d)
    root = np.sqrt(np.where(disc >= 0.0, disc, np.nan))
    near, far = mid - root, mid + root
    t_moon = basis[6]
    t = np.where(near >= t_moon, near, np.where(far >= t_moon, far, np.nan))
    return p + t[:, None] * d


def clearance(row, points):
    """Signed clearance (km) of points (n, 3) against an 8-number row."""
    r = np.asarray(row, dtype=float)
    dvec = np.atleast_2d(points) - r[0:3]
    h = dvec @ r[3:6]
    perp = dvec - h[:, None] * r[3:6]
    return r[6] + r[7] * h - np.linalg.norm(perp, axis=1)


def envelope_objective(basis, before, after, az):
    x = earth_points(basis, az)
    return clearance(after, x) - clearance(before, x)


def sign_change_roots(f, lo, hi, steps):
    """Every root of the vectorised f on [lo, hi] where a grid of the given
    number of steps shows a sign change, refined by brentq."""
    grid = np.linspace(lo, hi, steps + 1)
    values = f(grid)
    roots = []
    for i in np.nonzero(values[:-1] * values[1:] <= 0.0)[0]:
        if values[i] == 0.0:
            roots.append(grid[i])
            continue
        if values[i + 1] == 0.0:
            continue
        roots.append(brentq(lambda x: f(np.array([x]))[0], grid[i], grid[i + 1],
                            xtol=1e-15, rtol=8.9e-16))
    return roots


def lawful_limbs(basis, steps=36000):
    """The limb azimuths (zeros of the squared half-chord) in [0, 2 pi)."""
    return sign_change_roots(lambda az: half_chord_sq(basis, az), 0.0, TWO_PI, steps)


def envelope_roots(basis, before, after, start, end, steps=20000):
    """Envelope roots on [start, end], reduced to [0, 2 pi), ascending."""
    roots = sign_change_roots(lambda az: envelope_objective(basis, before, after, az),
                              start, end, steps)
    return sorted(r % TWO_PI for r in roots)


def moon_shadow(offset_km=(0.0, 0.0), axis=(1.0, 0.0, 0.0), moon_distance_km=384400.0,
                slope=0.00468):
    """A penumbral basis row of the Moon's shadow with the plane point on the
    fundamental plane through the Earth's centre: the axis meets that plane at
    offset (along u, v); the Moon lies at axial coordinate -moon_distance_km,
    where the penumbral radius is the Moon's radius."""
    ax = np.asarray(axis, dtype=float)
    ax = ax / np.linalg.norm(ax)
    helper = np.array([0.0, 0.0, 1.0]) if abs(ax[2]) < 0.9 else np.array([1.0, 0.0, 0.0])
    u = np.cross(helper, ax)
    u /= np.linalg.norm(u)
    v = np.cross(ax, u)
    plane = offset_km[0] * u + offset_km[1] * v
    radius = 1737.4 + slope * moon_distance_km
    return basis_row(plane.tolist(), ax.tolist(), -moon_distance_km, radius, slope,
                     u.tolist(), v.tolist())


def moved_row(basis, shift_km=(0.0, 0.0, 0.0), radius_change_km=0.0):
    """The basis row's shadow row with its plane point moved by shift_km and
    its radius changed."""
    row = row_of_basis(list(basis))
    row[0:3] = (np.asarray(row[0:3]) + np.asarray(shift_km)).tolist()
    row[6] += radius_change_km
    return row
