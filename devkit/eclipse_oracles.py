"""Independent computations the occultation and eclipse searches are checked
against: geocentric states from jplephem (vectorised) and CSPICE, least
separations found with numpy scans and scipy's minimize_scalar, contacts with
scipy's brentq, and CSPICE's gfoclt and occult with spherical bodies defined
through the kernel pool."""

import math

import numpy as np
import spiceypy
from jplephem.spk import SPK
from scipy.optimize import brentq, minimize_scalar

from .oracles import J2000, et


def jd_from_et(seconds):
    return J2000 + seconds / 86400.0


class Geocentric:
    """Geocentric positions (km, J2000 axes) from the segments of a DE421 SPK
    file read by jplephem: the Sun (10), the Moon (301) and the planetary
    barycentres (1 to 9); every function takes a float or an array of Julian
    dates TDB."""

    def __init__(self, path):
        self.kernel = SPK.open(str(path))

    def close(self):
        self.kernel.close()

    def position(self, naif, jd):
        earth = self.kernel[3, 399].compute(jd)
        if naif == 301:
            return self.kernel[3, 301].compute(jd) - earth
        return self.kernel[0, naif].compute(jd) - self.kernel[0, 3].compute(jd) - earth

    def separation(self, naif1, naif2, jd, opposite=False):
        """Degrees between two bodies, the first one's direction reversed
        when opposite (the antisolar point for the Sun)."""
        a = self.position(naif1, jd)
        return separation(-a if opposite else a, self.position(naif2, jd))


def separation(a, b):
    """Angle in degrees between vectors (3,) or (3, n)."""
    cos = np.sum(a * b, axis=0) / (np.linalg.norm(a, axis=0) * np.linalg.norm(b, axis=0))
    return np.degrees(np.arccos(np.clip(cos, -1.0, 1.0)))


def least_values(f, start, end, step):
    """(epoch, value) of every local minimum of the vectorised f over
    [start, end]: a numpy scan with the given step, each sampled minimum
    refined by scipy's Brent minimiser on its two neighbours."""
    grid = np.arange(start, end, step)
    values = f(grid)
    inner = np.where((values[1:-1] < values[:-2]) & (values[1:-1] < values[2:]))[0] + 1
    found = []
    for i in inner:
        result = minimize_scalar(lambda x: float(f(np.array([x]))[0]),
                                 bracket=(grid[i - 1], grid[i], grid[i + 1]), tol=1e-12)
        found.append((float(result.x), float(result.fun)))
    return found


def contacts(g, t, h):
    """brentq roots of g in [t - h, t] and [t, t + h], or t where g does not
    change sign there."""
    g_mid = g(t)
    first = brentq(g, t - h, t, xtol=1e-12) if g(t - h) * g_mid < 0 else t
    last = brentq(g, t, t + h, xtol=1e-12) if g_mid * g(t + h) < 0 else t
    return first, last


def apparent_radius(radius_km, distance_km):
    return math.degrees(math.asin(min(1.0, radius_km / distance_km)))


def spice_geocentric(naif, jd_tdb):
    """Geometric geocentric position (km, J2000) from CSPICE's spkezr."""
    state, _ = spiceypy.spkezr(str(naif), et(jd_tdb), "J2000", "NONE", "399")
    return np.asarray(state[:3])


def spice_solar_limb_gap(r_sun_km, r_moon_km):
    """Sun-Moon separation minus the sum of their apparent radii, all from
    CSPICE states at the epoch."""
    def g(jd):
        sun, moon = spice_geocentric(10, jd), spice_geocentric(301, jd)
        radii = apparent_radius(r_moon_km, np.linalg.norm(moon)) + apparent_radius(
            r_sun_km, np.linalg.norm(sun))
        return float(separation(sun, moon)) - radii
    return g


def spice_penumbral_gap(r_sun_km, r_moon_km, r_earth_km):
    """Antisolar point-Moon separation minus the Earth's penumbral radius at the
    Moon (Danjon's 1.01 on the Moon's parallax) and the Moon's radius."""
    def g(jd):
        sun, moon = spice_geocentric(10, jd), spice_geocentric(301, jd)
        d_sun, d_moon = np.linalg.norm(sun), np.linalg.norm(moon)
        limit = (1.01 * apparent_radius(r_earth_km, d_moon) + apparent_radius(r_sun_km, d_sun)
                 + apparent_radius(r_earth_km, d_sun) + apparent_radius(r_moon_km, d_moon))
        return float(separation(-sun, moon)) - limit
    return g


def define_sphere(naif, radius_km):
    """Gives body naif a sphere of radius_km and a body-centred frame aligned
    with J2000 (a TK frame) through the kernel pool; returns the frame name."""
    frame_id = 1400000 + naif
    name = f"SPHERE_{naif}"
    spiceypy.pdpool(f"BODY{naif}_RADII", [radius_km] * 3)
    spiceypy.pipool(f"FRAME_{name}", [frame_id])
    spiceypy.pcpool(f"FRAME_{frame_id}_NAME", [name])
    spiceypy.pipool(f"FRAME_{frame_id}_CLASS", [4])
    spiceypy.pipool(f"FRAME_{frame_id}_CLASS_ID", [frame_id])
    spiceypy.pipool(f"FRAME_{frame_id}_CENTER", [naif])
    spiceypy.pcpool(f"TKFRAME_{frame_id}_RELATIVE", ["J2000"])
    spiceypy.pcpool(f"TKFRAME_{frame_id}_SPEC", ["MATRIX"])
    spiceypy.pdpool(f"TKFRAME_{frame_id}_MATRIX", [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0])
    return name


def gfoclt_intervals(front, front_frame, back, back_frame, jd_start, jd_end, step_s):
    """Julian dates (start, end) of every interval in which CSPICE finds any
    occultation of back by front seen from the Earth's centre, geometric
    states, both bodies spheres (define_sphere)."""
    window = spiceypy.cell_double(2)
    spiceypy.wninsd(et(jd_start), et(jd_end), window)
    result = spiceypy.cell_double(200)
    spiceypy.gfoclt("ANY", str(front), "ELLIPSOID", front_frame, str(back), "ELLIPSOID",
                    back_frame, "NONE", "399", step_s, window, result)
    return [tuple(jd_from_et(v) for v in spiceypy.wnfetd(result, i))
            for i in range(spiceypy.wncard(result))]


def spice_occultation_code(front, front_frame, back, back_frame, jd_tdb):
    """CSPICE's occult code of back by front from the Earth's centre: 3 total,
    1 partial, 0 none (negative codes when back is in front)."""
    return spiceypy.occult(str(front), "ELLIPSOID", front_frame, str(back), "ELLIPSOID",
                           back_frame, "NONE", "399", et(jd_tdb))
