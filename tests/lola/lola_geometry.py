"""Sky bases, clouds, an independent numpy limb-profile pipeline and a
measure of the interpreter lock for the lunar-limb tests."""


import numpy as np

import _tavri_native as tn

MOON_RADIUS_KM = 1737.4
AXIS_BASIS = ((0.0, 0.0, 1.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0))  # observer_dir, east, north


def random_basis(rng):
    """(observer_dir, sky_east, sky_north) as rows of a random orthogonal
    matrix (QR of a Gaussian matrix): orthonormal to about 1e-16."""
    q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
    return tuple(tuple(float(c) for c in row) for row in q)


def vec3s(basis):
    return tuple(tn.Vec3(*v) for v in basis)


def lunar_cloud(rng, n, relief_km=10.0):
    """n points on a rough Moon: random directions, radius 1737.4 km plus up
    to relief_km of relief."""
    d = rng.normal(size=(n, 3))
    d /= np.linalg.norm(d, axis=1)[:, None]
    return d * (MOON_RADIUS_KM + rng.uniform(-relief_km, relief_km, n))[:, None]


def cloud_of(points):
    p = np.asarray(points, dtype=float)
    return tn.LolaPointCloud(p[:, 0].tolist(), p[:, 1].tolist(), p[:, 2].tolist())


def project(points, basis):
    """east, north, depth of every point, each a sum of three products left to
    right as the module forms it."""
    p = np.asarray(points, dtype=float)
    o, e, n = (np.asarray(v) for v in basis)
    east = p[:, 0] * e[0] + p[:, 1] * e[1] + p[:, 2] * e[2]
    north = p[:, 0] * n[0] + p[:, 1] * n[1] + p[:, 2] * n[2]
    depth = p[:, 0] * o[0] + p[:, 1] * o[1] + p[:, 2] * o[2]
    return east, north, depth


def bin_coordinate(points, basis, lower, width):
    """Each point's fractional bin coordinate (u - lower) / width, with u its
    position angle unwrapped into [lower, lower + 360); NaN on the line of
    sight."""
    east, north, _ = project(points, basis)
    pa = np.degrees(np.arctan2(east, north)) % 360.0
    u = (pa - lower) % 360.0 + lower
    return np.where(np.hypot(east, north) > 0, (u - lower) / width, np.nan)


def near_bin_edge(points, basis, lower, width, margin=1e-9):
    """Points whose bin, or whether they fall in the interval at all, may be
    decided by the last bit of their position angle: their fractional bin
    coordinate lies within margin of a whole number or of one turn."""
    frac = bin_coordinate(points, basis, lower, width)
    f = np.where(np.isnan(frac), 0.5, frac)
    turn = 360.0 / width
    return (np.abs(f - np.round(f)) < margin) | (np.abs(f - turn) < margin)


def limb_profile(points, basis, lower, upper, width, distance=np.inf):
    """Largest perspective-equivalent radius per bin, by numpy: position angle
    from arctan2, the bin by floor, the maximum by a lexsort that puts the
    lowest index first among equal radii. Returns the occupied bins, their radii
    and winning indices, and the number of points that fell into a bin."""
    east, north, depth = project(points, basis)
    m = np.hypot(east, north)
    frac = bin_coordinate(points, basis, lower, width)
    k = np.floor(frac)
    n_bins = int(round((upper - lower) / width))
    # Away from the bin edges, u < upper is k < n_bins.
    inside = (m > 0) & (k < n_bins)
    if np.isfinite(distance):
        radius = distance * m / np.hypot(distance - depth, m)
    else:
        radius = m
    idx = np.nonzero(inside)[0]
    order = np.lexsort((idx, -radius[idx], k[idx]))
    ks = k[idx][order]
    first = np.unique(ks, return_index=True)[1]
    winners = idx[order][first]
    return ks[first].astype(int), radius[winners], winners, len(idx)


