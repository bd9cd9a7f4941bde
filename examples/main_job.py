"""The main job of _tavri_native, end to end, from DE421.

For a date (UTC, default today) it prints the apparent geocentric ecliptic
longitude, latitude, distance and speed of the Sun, the Moon and the planets
(true ecliptic and equinox of date), then the stations of Mars, the Sun-Moon
conjunctions and the solar and lunar eclipses in the year that follows.

The module turns UTC into TDB through the leap-seconds kernel and gives the
registered IERS 2000/R06 nutation, the IAU 2006 mean obliquity, the apparent
places (NativePlanetaryEvaluator) and the events: find_stations and
find_conjunctions over evaluator graphs of DE421 segments, in the kernel's
J2000 axes, each then refined by brent_root onto the apparent ecliptic
longitude of date; find_solar_eclipses and find_lunar_eclipses over the
geometric geocentric Sun and Moon of the same graphs, each eclipse then refined
on the apparent places, greatest eclipse by brent_minimize and the contacts by
brent_root. The IAU 2006 precession-bias matrix is built here in Python, from
the Fukushima-Williams angles and the module's Mat3 rotations, as the
library's Python layer does: NativePlanetaryEvaluator takes the rotation of
date from its caller.

    python examples/main_job.py [YYYY-MM-DD]

A date it cannot serve (before UTC starts in the leap-seconds kernel, or too
late for a year of searches inside DE421), one not of that form or not in the
calendar, and more than one argument are refused in one line on stderr with
status 2; -h or --help prints the usage. Both are decided from DE421's known
coverage and the leap-seconds kernel of devkit/data, before DE421 is written
or read: they need neither DE421's files nor the test extra (spiceypy, de421,
numpy) that writes them.
"""

import datetime
import math
import pathlib
import sys
import textwrap

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT))

# The DE421 writers (devkit.de421_planets) need the test extra: CSPICE through
# spiceypy and the de421 package. They are imported in main once the arguments
# pass the checks, so that --help and the refusals need neither them nor DE421.
import _tavri_native as tn  # noqa: E402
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

YEAR_DAYS = 365.25
# Half-widths of the brackets in which the events are refined: a Mars station
# found in J2000 right ascension and a new moon in J2000 longitude (no station
# from 1972 to 2200 lies more than 2.6 days from its apparent one, no new moon
# more than 0.2 day, so the first bracket always holds the root); the greatest
# eclipse on the apparent places, some 40 s from the geometric one; the
# contacts, as wide as the module's own.
STATION_BRACKET_DAYS = 4.0
NEW_MOON_BRACKET_DAYS = 0.5
GREATEST_ECLIPSE_BRACKET_DAYS = 0.05
SOLAR_CONTACT_DAYS = 0.1
LUNAR_CONTACT_DAYS = 0.2
# The job reads DE421 at most this far past its year of searches: a station
# found at the end of the year is refined in its bracket, whose ends have their
# speeds from half a day beyond.
REACH_DAYS = STATION_BRACKET_DAYS + RATE_STEP_DAYS
# The module admits UTC from 1972, where the leap-seconds kernel starts (DE421
# itself starts in 1899).
FIRST_DATE = datetime.date(1972, 1, 1)
# DE421 as the de421 package ships it, from its first record to the end of its
# last (jalpha and jomega, Julian dates TDB): 1899-12-04 to 2200-02-01. The
# dates served are worked out from it before DE421 is written or read; Sky
# checks that the kernel covers it.
DE421_COVERAGE_JD_TDB = (2414992.5, 2524624.5)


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


def direction(lon, lat):
    """Unit vector of an ecliptic longitude and latitude in degrees."""
    lon, lat = math.radians(lon), math.radians(lat)
    return tn.Vec3(math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat))


class Sky:
    """DE421 through the module: the planetary evaluator and evaluator graphs,
    with the public route and the bodies' routes of devkit.de421_planets."""

    def __init__(self, path, public_route, body_routes):
        self.kernel = tn.open_spk_kernel(str(path))
        segment_ids = {}
        starts, ends = [], []
        for summary in self.kernel.catalog()["summaries"]:
            start, end, target, centre, _frame, data_type, start_i, end_i = summary["descriptor"]
            segment_ids.setdefault((target, centre), (start_i, end_i, data_type))
            starts.append(start)
            ends.append(end)
        # The Julian dates TDB that every segment covers hold those the dates
        # served were worked out from.
        first, last = J2000 + max(starts) / 86400.0, J2000 + min(ends) / 86400.0
        if first > DE421_COVERAGE_JD_TDB[0] or last < DE421_COVERAGE_JD_TDB[1]:
            raise RuntimeError(f"{path} covers JD {first} to {last} TDB, not all of DE421's "
                               f"{DE421_COVERAGE_JD_TDB[0]} to {DE421_COVERAGE_JD_TDB[1]}")
        self.public = [segment_ids[key] for key in public_route]
        self.routes = {name: [segment_ids[key] for key in route]
                       for name, route in body_routes.items()}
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

    def places(self, bodies, jd_tdb):
        m, e = true_equator_of_date(jd_tdb)
        return self.planets.evaluate_all_planets_apparent_geocentric_ecliptic(
            bodies, self.public, self.routes, jd_tdb, e, m)

    def longitude(self, body, jd_tdb):
        return self.places([body], jd_tdb)[0][1]

    def sun_and_moon(self, jd_tdb):
        """Apparent geocentric directions of the Sun and the Moon (unit Vec3,
        ecliptic of date) and their distances in km."""
        (_s, lon_s, lat_s, d_sun, *_), (_m, lon_m, lat_m, d_moon, *_) = self.places(
            ["Sun", "Moon"], jd_tdb)
        return direction(lon_s, lat_s), d_sun, direction(lon_m, lat_m), d_moon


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


def shadow_radii(d_sun, d_moon):
    """Radii of the Earth's umbra and penumbra at the Moon's distance, in
    degrees seen from the Earth's centre (Danjon's 1.01 on the Moon's
    parallax)."""
    parallaxes = (1.01 * apparent_radius(EARTH_RADIUS_KM, d_moon)
                  + apparent_radius(EARTH_RADIUS_KM, d_sun))
    rho_sun = apparent_radius(SUN_RADIUS_KM, d_sun)
    return parallaxes - rho_sun, parallaxes + rho_sun


def solar_geometry(sky, jd_tdb):
    """Separation of the apparent Sun and Moon, and the sum of their apparent
    radii: the discs overlap while the first is the smaller."""
    sun, d_sun, moon, d_moon = sky.sun_and_moon(jd_tdb)
    return (tn.angular_separation(sun, moon),
            apparent_radius(SUN_RADIUS_KM, d_sun) + apparent_radius(MOON_RADIUS_KM, d_moon),
            d_sun, d_moon)


def lunar_geometry(sky, jd_tdb):
    """Separation of the apparent Moon from the point opposite the apparent
    Sun, and the penumbra's radius plus the Moon's.

    The shadow's axis runs opposite the Sun's apparent direction: the sunlight
    that grazes the Earth reaches the Moon's distance 1.3 s later, while the
    Earth has moved on, so in the Earth's frame the shadow lies opposite the
    Sun displaced by its annual aberration (20", some 40 s of the Moon's
    motion), as skyfield's eclipselib takes it.
    The Moon at its apparent place makes the times those at which the eclipse
    is seen from the Earth's centre, the Moon's light time (1.3 s) after
    eclipselib's, which takes the geometric Moon."""
    sun, d_sun, moon, d_moon = sky.sun_and_moon(jd_tdb)
    antisolar = tn.Vec3(-sun.x, -sun.y, -sun.z)
    return (tn.angular_separation(antisolar, moon),
            shadow_radii(d_sun, d_moon)[1] + apparent_radius(MOON_RADIUS_KM, d_moon),
            d_sun, d_moon)


class Eclipse:
    """An eclipse found by the module's search, refined on the apparent places:
    greatest eclipse (least separation), the first and last contacts (the
    separation equal to the limit within contact_days of greatest eclipse, or
    greatest eclipse itself without one, as the module's search does), the
    separation at greatest eclipse (degrees) and the distances of the Sun and
    the Moon then (km)."""

    def __init__(self, event, geometry, contact_days):
        t0 = event.t_mid
        # Offsets from the epoch found, so that the solvers' tolerances are
        # on the offset rather than on a Julian date of 2.4e6 days.
        self.t_mid = t0 + tn.brent_minimize(lambda u: geometry(t0 + u)[0],
                                            -GREATEST_ECLIPSE_BRACKET_DAYS,
                                            GREATEST_ECLIPSE_BRACKET_DAYS, 1e-10)
        self.separation, limit, self.d_sun, self.d_moon = geometry(self.t_mid)
        self.overlap = self.separation < limit

        def gap(u):
            separation, limit = geometry(self.t_mid + u)[:2]
            return separation - limit

        def contact(h):
            return tn.brent_root(gap, min(0.0, h), max(0.0, h), 1e-10) if gap(h) > 0.0 else 0.0
        self.t_start = self.t_mid + contact(-contact_days) if self.overlap else self.t_mid
        self.t_end = self.t_mid + contact(contact_days) if self.overlap else self.t_mid


def solar_kind(eclipse):
    """Total or annular where the shadow axis meets the Earth: the Moon seen
    from there, about an Earth radius nearer than from the centre, against the
    Sun."""
    axis_km = eclipse.d_moon * math.sin(math.radians(eclipse.separation))
    nearer = eclipse.d_moon - math.sqrt(max(EARTH_RADIUS_KM ** 2 - axis_km ** 2, 0.0))
    larger = (apparent_radius(MOON_RADIUS_KM, nearer)
              > apparent_radius(SUN_RADIUS_KM, eclipse.d_sun))
    return "solar, total" if larger else "solar, annular"


def lunar_kind(eclipse):
    """Total, partial or penumbral by the Moon's disc against the umbra."""
    umbra = shadow_radii(eclipse.d_sun, eclipse.d_moon)[0]
    rho_moon = apparent_radius(MOON_RADIUS_KM, eclipse.d_moon)
    if eclipse.separation < umbra - rho_moon:
        return "lunar, total"
    if eclipse.separation < umbra + rho_moon:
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


def calendar_date(jd):
    year, month, day, _hour = tn.calendar_from_jd(jd)
    return datetime.date(year, month, day)


def accepted_dates():
    """The last date served, and the sentence saying which dates are (the
    leap-seconds kernel loaded)."""
    start, end = DE421_COVERAGE_JD_TDB
    # The last date whose 00:00 UTC, a year of searches and REACH_DAYS stay
    # inside DE421's coverage.
    last = calendar_date(tdb_to_utc(end - YEAR_DAYS - REACH_DAYS))
    return last, (f"YYYY-MM-DD, a UTC date from {FIRST_DATE} (the leap-seconds kernel's first "
                  f"year) to {last} (the last whose year of searches, and {REACH_DAYS:g} days "
                  f"to refine the events at its end, lie inside DE421's coverage, "
                  f"{calendar_date(start)} to {calendar_date(end)} TDB)")


def parse_date(args, last):
    """(date, None) for the arguments, or (None, what is wrong with them)."""
    if len(args) > 1:
        return None, f"takes at most one date, got {len(args)} arguments"
    if not args:
        return datetime.datetime.now(datetime.timezone.utc).date(), None
    text = args[0]
    try:
        date = datetime.date.fromisoformat(text)
    except ValueError as error:
        digits = text[:4] + text[5:7] + text[8:]
        if len(text) == 10 and text[4] + text[7] == "--" and digits.isascii() and digits.isdigit():
            return None, f"{text} is not a date ({error})"
        return None, f"{text!r} is not a date of the form YYYY-MM-DD"
    if date < FIRST_DATE:
        return None, f"{date} is before {FIRST_DATE}"
    if date > last:
        return None, f"{date} is after {last}"
    return date, None


def main(argv):
    program = pathlib.Path(argv[0]).name
    tn.load_naif_lsk(str(DATA / "naif0012.tls"))
    last, accepted = accepted_dates()
    if argv[1:] in (["-h"], ["--help"]):
        print(f"usage: {program} [YYYY-MM-DD]")
        print()
        print("Prints, from DE421, the apparent geocentric places of the Sun, the Moon and the")
        print("planets at 00:00 UTC of the date (default today), then the stations of Mars,")
        print("the new moons and the eclipses of the year after it.")
        print()
        print(textwrap.fill(f"Accepted: {accepted}.", 80))
        return 0
    date, problem = parse_date(argv[1:], last)
    if problem:
        print(f"{program}: {problem}; accepted: {accepted}", file=sys.stderr)
        return 2

    from devkit.de421_planets import (BODIES, BODY_ROUTES, PUBLIC_ROUTE,
                                      ensure_de421_planets_spk)
    tn.set_nutation_2000a_tables(*iers_tables(DATA))
    sky = Sky(ensure_de421_planets_spk(), PUBLIC_ROUTE, BODY_ROUTES)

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

    end = jd + YEAR_DAYS
    print()
    print(f"Stations of Mars, {date.isoformat()} to one year later")
    stations = tn.find_stations(sky.mars, sky.earth, jd, end, 1.0)
    if not stations:
        print("  none")
    for t in stations:
        # find_stations works on the right ascension in the kernel's J2000
        # axes; the station in apparent ecliptic longitude of date lies a day
        # or so away and is refined from there.
        t_ecl = refine(lambda x: sky.apparent(["Mars"], x)[0][4], t, STATION_BRACKET_DAYS, 1e-7)
        row = sky.apparent(["Mars"], t_ecl)[0]
        # Direct before a retrograde station; read before it, so that a
        # station at the end of the year needs no DE421 beyond its bracket.
        before = sky.apparent(["Mars"], t_ecl - 3.0)[0]
        kind = "retrograde" if before[4] > 0 else "direct"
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
        t_ecl = refine(elongation, t, NEW_MOON_BRACKET_DAYS, 1e-9)
        print(f"  {utc_text(t_ecl)}  at {zodiac(sky.longitude('Sun', t_ecl))}  "
              f"(J2000 right ascension: {utc_text(t)})")

    print()
    print(f"Eclipses, {date.isoformat()} to one year later, seen from the Earth's centre "
          f"(times UTC)")
    # The module's searches find the eclipses on the geometric places; each is
    # refined on the apparent ones, and dropped should its discs no longer
    # overlap there (none does from 1972 to 2200). The times move by some 30
    # to 50 s, a grazing eclipse's contacts by more (2.87 min for 2027-07-18).
    sun = tn.RelativeEvaluator(sky.sun, sky.earth)
    moon = tn.RelativeEvaluator(sky.moon, sky.earth)
    rows = []
    for event in tn.find_solar_eclipses(sun, moon, jd, end, SUN_RADIUS_KM, MOON_RADIUS_KM,
                                        1.0):
        eclipse = Eclipse(event, lambda t: solar_geometry(sky, t), SOLAR_CONTACT_DAYS)
        rows.append((eclipse, solar_kind(eclipse)))
    for event in tn.find_lunar_eclipses(sun, moon, jd, end, SUN_RADIUS_KM, MOON_RADIUS_KM,
                                        EARTH_RADIUS_KM, 1.0):
        eclipse = Eclipse(event, lambda t: lunar_geometry(sky, t), LUNAR_CONTACT_DAYS)
        rows.append((eclipse, lunar_kind(eclipse)))
    rows = [row for row in rows if row[0].overlap]
    if not rows:
        print("  none")
    else:
        print(f"  {'greatest eclipse':<17} {'kind':<17} {'first contact':<17} last contact")
    for eclipse, kind in sorted(rows, key=lambda row: row[0].t_mid):
        print(f"  {utc_minutes(eclipse.t_mid):<17} {kind:<17} {utc_minutes(eclipse.t_start):<17} "
              f"{utc_minutes(eclipse.t_end)}")
    print("  Times on the apparent places of the Sun and the Moon. Solar eclipses: only those")
    print("  whose discs overlap seen from the Earth's centre, that is whose shadow axis passes")
    print("  within about 0.55 Earth radii of it, with the contacts of the discs there; partial")
    print("  eclipses and the central ones farther out are not found (the total eclipse of")
    print("  2021-12-04, its axis 0.95 Earth radii out, is missed, and 2021 shows none). Lunar")
    print("  eclipses: penumbral ones included, with the contacts of the Moon and the penumbra.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
