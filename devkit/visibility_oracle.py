"""An independent chain for the visibility functions: CSPICE (spiceypy) for
the DE421 states, ERFA (pyerfa) for precession-nutation (pnm06a, nut06a,
obl06), sidereal time (gmst06, eect00), the WGS-84 site (gd2gc), the horizon
(hd2ae) and aberration (ab), scipy's brentq for the Sun's crossings, and a
plain Python loop over the days of a heliacal search."""

import math

import erfa
import numpy as np
from scipy.optimize import brentq

from .oracles import AU_KM, C_KM_PER_DAY, ecliptic, et, true_equator_of_date

STAR_HORIZON_DEG = -0.5667

# ICRS catalogue positions (Hipparcos, degrees) and visual magnitudes.
STARS = {
    "Sirius": (101.28715533, -16.71611586, -1.46),
    "Aldebaran": (68.98016279, 16.50930235, 0.86),
    "Canopus": (95.98795782, -52.69566138, -0.74),
    "Spica": (201.29824736, -11.16131949, 0.97),
}


def star_position(ra_deg, dec_deg, distance_km=1e20):
    """A star at its catalogue direction, far enough for the site to make no
    difference (1e20 km is 3 kpc)."""
    ra, dec = math.radians(ra_deg), math.radians(dec_deg)
    return distance_km * np.array([math.cos(ra) * math.cos(dec), math.sin(ra) * math.cos(dec),
                                   math.sin(dec)])


def first_midnight(jd_start, lon):
    """UT Julian date of the local mean midnight that begins the local day
    containing jd_start."""
    return math.floor(jd_start + lon / 360.0 + 0.5) - 0.5 - lon / 360.0


class Oracle:
    def __init__(self, spice):
        self.spice = spice

    def sun(self, jd_tt):
        state, _ = self.spice.spkgeo(10, et(jd_tt), "J2000", 399)
        return np.array(state[:3])

    def aberrated(self, p, jd_tt):
        """ERFA's ab with the Earth's barycentric velocity at jd_tt."""
        earth, _ = self.spice.spkgeo(399, et(jd_tt), "J2000", 0)
        beta = np.array(earth[3:]) * 86400.0 / C_KM_PER_DAY
        r = float(np.linalg.norm(p))
        u = erfa.ab(p / r, beta, float(np.linalg.norm(self.sun(jd_tt))) / AU_KM,
                    math.sqrt(1.0 - beta @ beta))
        return u * r

    def altitude(self, position, jd_ut, lat, lon, delta_t=64.184, aberration=False):
        """Geometric altitude (degrees) above the WGS-84 horizon of the site of
        position(jd_tt), an ICRS vector in km from the geocentre."""
        tt = jd_ut + delta_t / 86400.0
        p = position(tt)
        if aberration:
            p = self.aberrated(p, tt)
        npb = erfa.pnm06a(tt, 0.0)
        dpsi, deps = erfa.nut06a(tt, 0.0)
        eps = erfa.obl06(tt, 0.0) + deps
        gast = erfa.gmst06(jd_ut, 0.0, tt, 0.0) + erfa.eect00(tt, 0.0) + dpsi * math.cos(eps)
        x, y, z = erfa.gd2gc(1, math.radians(lon), math.radians(lat), 0.0) / 1000.0
        c, s = math.cos(gast), math.sin(gast)
        v = npb @ p - np.array([c * x - s * y, s * x + c * y, z])
        ra = math.atan2(v[1], v[0])
        dec = math.asin(v[2] / np.linalg.norm(v))
        _az, el = erfa.hd2ae(gast + math.radians(lon) - ra, dec, math.radians(lat))
        return math.degrees(el)

    def sun_altitude(self, jd_ut, lat, lon, delta_t=64.184, aberration=False):
        return self.altitude(self.sun, jd_ut, lat, lon, delta_t, aberration)

    def sun_crossing(self, midnight, lat, lon, target, morning, delta_t=64.184,
                     aberration=False):
        """brentq's root of the Sun's altitude minus target in the half-day
        window, or None when the window ends do not bracket it that way."""
        a, b = (midnight, midnight + 0.5) if morning else (midnight + 0.5, midnight + 1.0)
        f = lambda t: self.sun_altitude(t, lat, lon, delta_t, aberration) - target  # noqa: E731
        fa, fb = f(a), f(b)
        if not ((fa <= 0.0 <= fb) if morning else (fb <= 0.0 <= fa)):
            return None
        return brentq(f, a, b, xtol=1e-12, rtol=4 * np.finfo(float).eps)

    def true_longitude(self, v, jd_tt):
        npb, eps = true_equator_of_date(jd_tt)
        w = ecliptic(npb @ v, eps)
        return math.degrees(math.atan2(w[1], w[0]))

    def elongation(self, star, jd_ut, delta_t=64.184, aberration=False):
        tt = jd_ut + delta_t / 86400.0
        sun = self.sun(tt)
        if aberration:
            sun = self.aberrated(sun, tt)
        d = (self.true_longitude(star, tt) - self.true_longitude(sun, tt)) % 360.0
        return d - 360.0 if d > 180.0 else d

    def seen(self, star, midnight, lat, lon, arc, delta_t, aberration):
        """The morning test of one day: (crossing, elongation, altitude) when
        the star is seen, else None."""
        e = self.elongation(star, midnight + 0.5, delta_t, aberration)
        if not e < 0.0:
            return None
        s = self.sun_crossing(midnight, lat, lon, -arc, True, delta_t, aberration)
        if s is None:
            return None
        h = self.altitude(lambda tt: star, s, lat, lon, delta_t)
        return (s, e, h) if h > STAR_HORIZON_DEG else None

    def days(self, jd_start, lon, delta_t, rate, first, count):
        m0 = first_midnight(jd_start, lon)
        for i in range(first, count):
            m = m0 + i
            yield i, m, delta_t + (m + 0.5 - jd_start) * rate

    def heliacal_rising(self, star, jd_start, lat, lon, arc, search_days, delta_t=64.184,
                        rate=0.0, aberration=False):
        """(day, jd, elongation, altitude) of the first morning seen after
        one not seen, or None."""
        previous = None
        for i, m, dt in self.days(jd_start, lon, delta_t, rate, -1, search_days):
            today = self.seen(star, m, lat, lon, arc, dt, aberration)
            if i >= 0 and today is not None and previous is None and today[0] >= jd_start:
                return (i,) + today
            previous = today
        return None

    def heliacal_setting(self, star, jd_start, lat, lon, arc, search_days, delta_t=64.184,
                         threshold=12.0, factor=0.5, rate=0.0, aberration=False):
        """(day, jd, elongation, altitude) of the last morning seen at least
        threshold west of the Sun, once the star comes within factor *
        threshold of it, or after the last day; or None."""
        candidate = None
        for i, m, dt in self.days(jd_start, lon, delta_t, rate, 0, search_days):
            e = self.elongation(star, m + 0.5, dt, aberration)
            if e < 0.0 and abs(e) >= threshold:
                s = self.sun_crossing(m, lat, lon, -arc, True, dt, aberration)
                if s is not None and s >= jd_start:
                    h = self.altitude(lambda tt: star, s, lat, lon, dt)
                    if h > STAR_HORIZON_DEG:
                        candidate = (i, s, e, h)
            elif candidate is not None and abs(e) < factor * threshold:
                return candidate
        return candidate
