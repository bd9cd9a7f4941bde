"""Independent computations the planetary evaluator and the searches are checked
against: CSPICE (spiceypy) states, ERFA (pyerfa) rotations, deflection and
aberration, and scipy's brentq for root searches."""

import math

import erfa
import numpy as np
import spiceypy
from scipy.optimize import brentq

from .de421_planets import NAIF_IDS

C_KM_PER_DAY = 25902068371.199997
AU_KM = 149597870.7
J2000 = 2451545.0

# Deflectors of the apparent place, in the order they are applied, with their
# masses in solar masses (Schwarzschild radius over the Sun's 2.95325008 km).
DEFLECTORS = [("Sun", 1.0), ("Jupiter", 0.00282 / 2.95325008),
              ("Saturn", 0.000838 / 2.95325008)]


def et(jd_tdb):
    return (jd_tdb - J2000) * 86400.0


def true_equator_of_date(jd_tt):
    """ERFA's IAU 2006/2000A rotation from the ICRS to the true equator and
    equinox of date, and the true obliquity in degrees."""
    npb = erfa.pnm06a(jd_tt, 0.0)
    _dpsi, deps = erfa.nut06a(jd_tt, 0.0)
    return npb, math.degrees(erfa.obl06(jd_tt, 0.0) + deps)


def ecliptic(v, eps_deg):
    """(X, Y, Z) of an equatorial vector on the ecliptic of obliquity eps_deg."""
    e = math.radians(eps_deg)
    return np.array([v[0], math.cos(e) * v[1] + math.sin(e) * v[2],
                     -math.sin(e) * v[1] + math.cos(e) * v[2]])


def lon_lat_dist(v):
    r = float(np.linalg.norm(v))
    lon = math.degrees(math.atan2(v[1], v[0])) % 360.0
    return lon, math.degrees(math.asin(v[2] / r)), r


def geometric_state(naif, jd_tdb, observer="399"):
    state, _ = spiceypy.spkezr(str(naif), et(jd_tdb), "J2000", "NONE", observer)
    return np.asarray(state)


def apparent_place(body, jd_tdb, npb, eps_deg, deflection=True):
    """Apparent geocentric (lon, lat, dist) on the ecliptic given by npb and
    eps_deg.

    With deflection: CSPICE's converged light time ("CN"), then ERFA's ld for
    the Sun, Jupiter and Saturn (each skipped for itself, none for the Sun and
    the Moon), then ERFA's ab with the Earth's barycentric velocity. Without:
    CSPICE's "CN+S" (converged light time and stellar aberration, no deflection)."""
    if not deflection:
        state, _ = spiceypy.spkezr(str(NAIF_IDS[body]), et(jd_tdb), "J2000", "CN+S", "399")
        return lon_lat_dist(ecliptic(npb @ np.asarray(state[:3]), eps_deg))
    state, _ = spiceypy.spkezr(str(NAIF_IDS[body]), et(jd_tdb), "J2000", "CN", "399")
    p = np.asarray(state[:3])
    L = float(np.linalg.norm(p))
    u = p / L
    if body not in ("Sun", "Moon"):
        for name, mass in DEFLECTORS:
            if name == body:
                continue
            d = geometric_state(NAIF_IDS[name], jd_tdb)[:3]
            N = float(np.linalg.norm(d))
            w = L * u - d
            u = erfa.ld(mass, u, w / np.linalg.norm(w), -d / N, N / AU_KM, 1e-8)
            u = u / np.linalg.norm(u)
    earth = geometric_state(399, jd_tdb, observer="0")
    sun = geometric_state(10, jd_tdb)[:3]
    beta = earth[3:] / (C_KM_PER_DAY / 86400.0)  # km/s over c in km/s
    u = erfa.ab(u, beta, float(np.linalg.norm(sun)) / AU_KM, math.sqrt(1.0 - beta @ beta))
    return lon_lat_dist(ecliptic(npb @ (L * u), eps_deg))


def brentq_roots(f, a, b, step, xtol=1e-12):
    """Roots of f over [a, b] by sampling every `step` days and refining each
    sign change (product <= 0) with scipy's brentq."""
    roots = []
    x0, f0 = a, f(a)
    while x0 < b:
        x1 = min(x0 + step, b)
        f1 = f(x1)
        if f0 * f1 <= 0.0:
            roots.append(brentq(f, x0, x1, xtol=xtol, rtol=4 * np.finfo(float).eps))
        x0, f0 = x1, f1
    return roots


def frame_longitude(v):
    return math.degrees(math.atan2(v[1], v[0])) % 360.0


def wrap180(x):
    return (x + 180.0) % 360.0 - 180.0 if (x + 180.0) % 360.0 != 0.0 else 180.0


def spice_station_rate(naif, observer="399"):
    """Rate of atan2(dy, dx) of the geometric J2000 position, degrees per day."""
    def rate(jd):
        s = geometric_state(naif, jd, observer)
        x, y, vx, vy = s[0], s[1], s[3] * 86400.0, s[4] * 86400.0
        return math.degrees((vy * x - vx * y) / (x * x + y * y))
    return rate


def spice_longitude_difference(naif1, naif2, observer="399", aspect=0.0):
    def diff(jd):
        l1 = frame_longitude(geometric_state(naif1, jd, observer))
        l2 = frame_longitude(geometric_state(naif2, jd, observer))
        return wrap180(l1 - l2 - aspect)
    return diff


def spice_true_ecliptic_longitude(naif, observer="399"):
    """True ecliptic longitude of date of the geometric position (ERFA's
    IAU 2006/2000A matrix and true obliquity), in [-180, 180)."""
    def lon(jd):
        npb, eps = true_equator_of_date(jd)
        v = ecliptic(npb @ geometric_state(naif, jd, observer)[:3], eps)
        return math.degrees(math.atan2(v[1], v[0]))
    return lon


def match(found, expected, tol):
    """Every root of each list lies within tol of a root of the other."""
    found, expected = np.asarray(found), np.asarray(expected)
    assert len(found) and len(expected)
    missing = [x for x in expected if np.min(np.abs(found - x)) > tol]
    extra = [x for x in found if np.min(np.abs(expected - x)) > tol]
    assert not missing and not extra, (missing, extra)
