"""The main job of _tavri_native, end to end, from DE421.

For a date (UTC, default today) it prints the apparent geocentric ecliptic
longitude, latitude, distance and speed of the Sun, the Moon and the planets
(true ecliptic and equinox of date), then the stations of Mars, the Sun-Moon
conjunctions and the solar and lunar eclipses in the year that follows.

The module turns UTC into TDB through the leap-seconds kernel and gives the
registered IERS 2000/R06 nutation, the IAU 2006 mean obliquity, the apparent
places (NativePlanetaryEvaluator) and the events (find_stations and
find_conjunctions over evaluator graphs of DE421 segments, in the kernel's
J2000 axes, each then refined by brent_root onto the apparent ecliptic
longitude of date; find_solar_eclipses and find_lunar_eclipses over the
geocentric Sun and Moon of the same graphs). The IAU 2006 precession-bias
matrix is built here in Python, from the Fukushima-Williams angles and the
module's Mat3 rotations, as the library's Python layer does:
NativePlanetaryEvaluator takes the rotation of date from its caller.

    python examples/main_job.py [YYYY-MM-DD]
"""

import datetime
import math
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT))

import _tavri_native as tn  # noqa: E402
from devkit.de421_planets import (PUBLIC_ROUTE, BODY_ROUTES, BODIES,  # noqa: E402
                                  ensure_de421_planets_spk)
from devkit.iers_nutation import iers_tables  # noqa: E402
from devkit.paths import DATA_DIR  # noqa: E402

DATA = DATA_DIR
J2000 = 2451545.0
ARCSEC = 1.0 / 3600.0
AU_KM = 149597870.7
SIGNS = ["Ari", "Tau", "Gem", "Cnc", "Leo", "Vir", "Lib", "Sco", "Sgr", "Cap", "Aqr", "Psc"]
RATE_STEP_DAYS = 0.5
SUN_RADIUS_KM = 696000.0
MOON_RADIUS_KM = 1737.4
EARTH_RADIUS_KM = 6378.137


def setup():
    tn.load_naif_lsk(str(DATA / "naif0012.tls"))
    tn.set_nutation_2000a_tables(*iers_tables(DATA))


def utc_to_tdb(jd_utc):
    return J2000 + tn.jd_utc_to_et_seconds_past_j2000(jd_utc) / 86400.0


def tdb_to_utc(jd_tdb):
    jd_utc = jd_tdb
    for _ in range(3):
        jd_utc += jd_tdb - utc_to_tdb(jd_utc)
    return jd_utc


def true_equator_of_date(jd_tt):
    """Rotation from the ICRS to the true equator and equinox of date,
    N x PB, and the true obliquity in degrees. PB is the IAU 2006 precession
    in the Fukushima-Williams form (it contains the frame bias)."""
    t = (jd_tt - J2000) / 36525.0
    gamb = (-0.052928 + (10.556378 + (0.4932044 + (-0.00031238 + (-0.000002788
            + 0.000000026 * t) * t) * t) * t) * t) * ARCSEC
    phib = (84381.412819 + (-46.811016 + (0.0511268 + (0.00053289 + (-0.00000044
            - 0.0000000176 * t) * t) * t) * t) * t) * ARCSEC
    psib = (-0.041775 + (5038.481484 + (1.5584175 + (-0.00018522 + (-0.000026452
            - 0.0000000148 * t) * t) * t) * t) * t) * ARCSEC
    eps_a = tn.mean_obliquity_p03(jd_tt)
    dpsi, deps = tn.nutation_2000a(jd_tt)
    r = math.radians
    pb = tn.Mat3.mul_mat(tn.Mat3.mul_mat(tn.Mat3.rot_x(-r(eps_a)), tn.Mat3.rot_z(-r(psib))),
                         tn.Mat3.mul_mat(tn.Mat3.rot_x(r(phib)), tn.Mat3.rot_z(r(gamb))))
    n = tn.Mat3.mul_mat(tn.Mat3.mul_mat(tn.Mat3.rot_x(-r(eps_a + deps)), tn.Mat3.rot_z(-r(dpsi))),
                        tn.Mat3.rot_x(r(eps_a)))
    return [list(row) for row in tn.Mat3.mul_mat(n, pb).data], eps_a + deps


class Sky:
    """DE421 through the module: the planetary evaluator and evaluator graphs."""

    def __init__(self, path):
        self.kernel = tn.open_spk_kernel(str(path))
        segment_ids = {}
        for summary in self.kernel.catalog()["summaries"]:
            _start, _end, target, centre, _frame, data_type, start_i, end_i = summary["descriptor"]
            segment_ids.setdefault((target, centre), (start_i, end_i, data_type))
        self.public = [segment_ids[key] for key in PUBLIC_ROUTE]
        self.routes = {name: [segment_ids[key] for key in route]
                       for name, route in BODY_ROUTES.items()}
        self.planets = tn.NativePlanetaryEvaluator(self.kernel)

        def segment(body, centre):
            return self.kernel.load_segment_evaluator(*segment_ids[(body, centre)])
        emb = segment(3, 0)
        self.earth = tn.SumEvaluator(emb, segment(399, 3))
        self.moon = tn.SumEvaluator(emb, segment(301, 3))
        self.sun = segment(10, 0)
        self.mars = segment(4, 0)

    def apparent(self, bodies, jd_tdb):
        """Rows (name, lon, lat, dist, speed, retrograde), the speed from the
        apparent longitudes half a day before and after. TT is taken equal to
        TDB for the Earth's orientation (they differ by under 2 ms)."""
        h = RATE_STEP_DAYS
        m, e = true_equator_of_date(jd_tdb)
        mm, em = true_equator_of_date(jd_tdb - h)
        mp, ep = true_equator_of_date(jd_tdb + h)
        return self.planets.evaluate_all_planets_apparent_with_speed(
            bodies, self.public, self.routes, jd_tdb, e, m, h, jd_tdb - h, em, mm,
            jd_tdb + h, ep, mp)

    def longitude(self, body, jd_tdb):
        m, e = true_equator_of_date(jd_tdb)
        return self.planets.evaluate_all_planets_apparent_geocentric_ecliptic(
            [body], self.public, self.routes, jd_tdb, e, m)[0][1]


def zodiac(lon):
    sign = int(lon // 30.0) % 12
    within = lon - 30.0 * (lon // 30.0)
    d = int(within)
    m = int((within - d) * 60.0)
    s = ((within - d) * 60.0 - m) * 60.0
    return f"{d:2d}°{m:02d}'{s:04.1f}\" {SIGNS[sign]}"


def utc_minutes(jd_tdb):
    year, month, day, hour = tn.calendar_from_jd(tdb_to_utc(jd_tdb))
    minutes = int(round(hour * 60.0))
    if minutes == 24 * 60:  # rounds up into the next day
        year, month, day, hour = tn.calendar_from_jd(tdb_to_utc(jd_tdb) + 0.5 / 1440.0)
        minutes = int(hour * 60.0)
    return f"{year:04d}-{month:02d}-{day:02d} {minutes // 60:02d}:{minutes % 60:02d}"


def utc_text(jd_tdb):
    return utc_minutes(jd_tdb) + " UTC"


def apparent_radius(radius_km, distance_km):
    return math.degrees(math.asin(radius_km / distance_km))


def position(evaluator, jd_tdb):
    x, y, z = evaluator.evaluate(jd_tdb)[:3]
    return math.sqrt(x * x + y * y + z * z)


def solar_kind(event, sun, moon):
    """Total or annular where the shadow axis meets the Earth: the Moon seen
    from there, about an Earth radius nearer than from the centre, against the
    Sun."""
    d_moon = position(moon, event.t_mid)
    axis_km = d_moon * math.sin(math.radians(event.value))
    nearer = d_moon - math.sqrt(max(EARTH_RADIUS_KM ** 2 - axis_km ** 2, 0.0))
    larger = (apparent_radius(MOON_RADIUS_KM, nearer)
              > apparent_radius(SUN_RADIUS_KM, position(sun, event.t_mid)))
    return "solar, total" if larger else "solar, annular"


def lunar_kind(event, sun, moon):
    """Total, partial or penumbral by the Moon's disc against the umbra
    (Danjon's 1.01 on the Moon's parallax)."""
    d_sun, d_moon = position(sun, event.t_mid), position(moon, event.t_mid)
    umbra = (1.01 * apparent_radius(EARTH_RADIUS_KM, d_moon)
             + apparent_radius(EARTH_RADIUS_KM, d_sun) - apparent_radius(SUN_RADIUS_KM, d_sun))
    rho_moon = apparent_radius(MOON_RADIUS_KM, d_moon)
    if event.value < umbra - rho_moon:
        return "lunar, total"
    if event.value < umbra + rho_moon:
        return "lunar, partial"
    return "lunar, penumbral"


def signed_difference(a, b):
    return (a - b + 180.0) % 360.0 - 180.0


def refine(f, t, half_width, tol):
    """The root of f nearest t, bracketed in t +- half_width (widened up to
    four times when the sign does not change)."""
    for _ in range(3):
        if f(t - half_width) * f(t + half_width) <= 0.0:
            return tn.brent_root(f, t - half_width, t + half_width, tol)
        half_width *= 2.0
    return tn.brent_root(f, t - half_width, t + half_width, tol)


def main(argv):
    if len(argv) > 1:
        date = datetime.date.fromisoformat(argv[1])
    else:
        date = datetime.datetime.now(datetime.timezone.utc).date()
    setup()
    sky = Sky(ensure_de421_planets_spk())
    jd_utc = tn.julian_day(date.year, date.month, date.day, 0.0)
    jd = utc_to_tdb(jd_utc)

    print(f"Apparent geocentric positions, true ecliptic and equinox of date, "
          f"{date.isoformat()} 00:00 UTC (JD {jd:.6f} TDB), DE421")
    print()
    print(f"{'body':<8} {'longitude':>11} {'':>15} {'latitude':>10} {'distance (AU)':>14} "
          f"{'speed (°/day)':>14}")
    for name, lon, lat, dist, speed, retro in sky.apparent(BODIES, jd):
        print(f"{name:<8} {lon:11.6f} {zodiac(lon):>15} {lat:+10.6f} {dist / AU_KM:14.9f} "
              f"{speed:+14.6f}{'  R' if retro else ''}")

    end = jd + 365.25
    print()
    print(f"Stations of Mars, {date.isoformat()} to one year later")
    stations = tn.find_stations(sky.mars, sky.earth, jd, end, 1.0)
    if not stations:
        print("  none")
    for t in stations:
        # find_stations works on the right ascension in the kernel's J2000
        # axes; the station in apparent ecliptic longitude of date lies a day
        # or so away and is refined from there.
        t_ecl = refine(lambda x: sky.apparent(["Mars"], x)[0][4], t, 4.0, 1e-7)
        row = sky.apparent(["Mars"], t_ecl)[0]
        after = sky.apparent(["Mars"], t_ecl + 3.0)[0]
        kind = "retrograde" if after[4] < 0 else "direct"
        print(f"  {utc_text(t_ecl)}  stationary {kind:<10}  at {zodiac(row[1])}  "
              f"(J2000 right ascension: {utc_text(t)})")

    print()
    print(f"Conjunctions of the Sun and the Moon (new moons), {date.isoformat()} "
          f"to one year later")
    roots = tn.find_conjunctions(sky.moon, sky.sun, sky.earth, jd, end, 1.0)
    # The search also returns the oppositions (full moons): keep the conjunctions.
    for t in roots:
        if abs(tn.longitude_difference(sky.moon, sky.sun, sky.earth, t)) > 90.0:
            continue

        def elongation(x):
            return signed_difference(sky.longitude("Moon", x), sky.longitude("Sun", x))
        t_ecl = refine(elongation, t, 0.5, 1e-9)
        print(f"  {utc_text(t_ecl)}  at {zodiac(sky.longitude('Sun', t_ecl))}  "
              f"(J2000 right ascension: {utc_text(t)})")

    print()
    print(f"Eclipses, {date.isoformat()} to one year later, seen from the Earth's centre "
          f"(times UTC)")
    sun = tn.RelativeEvaluator(sky.sun, sky.earth)
    moon = tn.RelativeEvaluator(sky.moon, sky.earth)
    solar = tn.find_solar_eclipses(sun, moon, jd, end, SUN_RADIUS_KM, MOON_RADIUS_KM, 1.0)
    lunar = tn.find_lunar_eclipses(sun, moon, jd, end, SUN_RADIUS_KM, MOON_RADIUS_KM,
                                   EARTH_RADIUS_KM, 1.0)
    rows = [(e, solar_kind(e, sun, moon)) for e in solar]
    rows += [(e, lunar_kind(e, sun, moon)) for e in lunar]
    if not rows:
        print("  none")
    else:
        print(f"  {'greatest eclipse':<17} {'kind':<17} {'first contact':<17} last contact")
    for event, kind in sorted(rows, key=lambda row: row[0].t_mid):
        print(f"  {utc_minutes(event.t_mid):<17} {kind:<17} {utc_minutes(event.t_start):<17} "
              f"{utc_minutes(event.t_end)}")
    print("  Solar eclipses: the central ones, whose discs overlap seen from the Earth's centre")
    print("  (partial eclipses, seen only away from the shadow axis, are not found), with the")
    print("  contacts of the discs there. Lunar eclipses: penumbral ones included, with the")
    print("  contacts of the Moon and the penumbra.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
