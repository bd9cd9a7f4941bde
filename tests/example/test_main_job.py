"""examples/main_job.py as a user runs it, a child of this interpreter: the
dates it refuses and the one line it refuses them with, its usage, both also
on a fresh clone whose interpreter lacks the test extra, the first and last
dates it serves, and the 2027 eclipses it prints against skyfield (apparent
places, and eclipselib) and the published kinds."""

import datetime
import math
import os
import pathlib
import re
import shutil
import subprocess
import sys

import numpy as np
import pytest
from jplephem.spk import SPK
from scipy.optimize import brentq, minimize_scalar

ROOT = pathlib.Path(__file__).resolve().parents[2]
MAIN_JOB = ROOT / "examples" / "main_job.py"

# The main job's radii (km), which define its disc and penumbra contacts.
R_SUN, R_MOON, R_EARTH = 696000.0, 1737.4, 6378.137
YEAR_DAYS = 365.25
# How far past its year of searches the main job says it reads DE421.
REACH_DAYS = 4.5

ROW = re.compile(r"^  (\d{4}-\d\d-\d\d \d\d:\d\d)  (solar|lunar), (\w+) +"
                 r"(\d{4}-\d\d-\d\d \d\d:\d\d)  (\d{4}-\d\d-\d\d \d\d:\d\d)$")


# The import names of the test extra's packages (pyproject.toml): the main job
# needs them only to write DE421 (spiceypy, de421 and numpy) and to run.
TEST_EXTRA_IMPORTS = ["pytest", "numpy", "scipy", "spiceypy", "erfa", "jplephem", "de421",
                      "mpmath", "swisseph", "skyfield", "shapely", "pybind11_stubgen"]

# A package that stands first on the path in place of each of those: its
# import fails as it does where the real one is not installed, and so does the
# import of any module inside it.
NOT_INSTALLED = """raise ModuleNotFoundError("No module named {name!r}", name={name!r})
"""


def block_imports(folder, names):
    for name in names:
        (folder / name).mkdir()
        (folder / name / "__init__.py").write_text(NOT_INSTALLED.format(name=name))


def run_all(*arg_lists, script=MAIN_JOB, env=None):
    """(status, stdout, stderr) of the main job run with each list of
    arguments, the runs side by side."""
    children = [subprocess.Popen([sys.executable, str(script), *args], cwd=ROOT, env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                for args in arg_lists]
    results = []
    for child in children:
        stdout, stderr = child.communicate(timeout=600)
        results.append((child.returncode, stdout, stderr))
    return results


def run(*args):
    return run_all(args)[0]


def files(folder):
    """Every file and folder under folder but bytecode caches."""
    return {path.relative_to(folder) for path in folder.rglob("*")
            if "__pycache__" not in path.parts}


class BareClone:
    """The main job in a copy of examples/ and devkit/ with no build/ (so no
    DE421 files), run by this interpreter with the test extra blocked."""

    def __init__(self, folder):
        self.root = folder / "clone"
        (self.root / "examples").mkdir(parents=True)
        shutil.copy(MAIN_JOB, self.root / "examples")
        shutil.copytree(ROOT / "devkit", self.root / "devkit",
                        ignore=shutil.ignore_patterns("__pycache__"))
        site = folder / "site"
        site.mkdir()
        block_imports(site, TEST_EXTRA_IMPORTS)
        # Ahead of the path the suite runs with (the sanitizer run's module).
        self.env = dict(os.environ, PYTHONPATH=os.pathsep.join(
            [str(site), *filter(None, [os.environ.get("PYTHONPATH")])]))
        self.script = self.root / "examples" / MAIN_JOB.name

    def run_all(self, *arg_lists):
        return run_all(*arg_lists, script=self.script, env=self.env)

    def files(self):
        """Where a run could write DE421: anywhere in the clone."""
        return files(self.root)


class Installed:
    """The main job where it is, with the test extra and DE421's files."""

    @staticmethod
    def run_all(*arg_lists):
        return run_all(*arg_lists)

    @staticmethod
    def files():
        return files(ROOT / "build" / "data")


@pytest.fixture(scope="module")
def bare_clone(tmp_path_factory):
    return BareClone(tmp_path_factory.mktemp("bare"))


@pytest.fixture(params=["installed", "bare clone"])
def job(request):
    """The main job as installed, and on a bare clone (see BareClone)."""
    return Installed() if request.param == "installed" else request.getfixturevalue("bare_clone")


def test_a_bare_clone_lacks_the_test_extra(tmp_path):
    # The blocking works: each package of the extra fails to import there, the
    # module does import, and a date served, which needs DE421, fails for want
    # of the extra's packages.
    clone = BareClone(tmp_path)
    for name in TEST_EXTRA_IMPORTS:
        result = subprocess.run([sys.executable, "-c", f"import {name}"], env=clone.env,
                                capture_output=True, text=True)
        assert result.returncode == 1 and f"No module named '{name}'" in result.stderr, name
    assert subprocess.run([sys.executable, "-c", "import _tavri_native"],
                          env=clone.env).returncode == 0
    status, stdout, stderr = clone.run_all(["2027-01-01"])[0]
    assert status == 1 and "ModuleNotFoundError: No module named" in stderr
    assert stdout == ""


@pytest.fixture(scope="module")
def timescale():
    from skyfield.api import load

    return load.timescale(builtin=True)


@pytest.fixture(scope="module")
def coverage(de421_path):
    """(first, last) Julian dates TDB that every segment of DE421 covers, read
    by jplephem."""
    kernel = SPK.open(de421_path)
    try:
        return (max(s.start_jd for s in kernel.segments), min(s.end_jd for s in kernel.segments))
    finally:
        kernel.close()


@pytest.fixture(scope="module")
def last_date(coverage, timescale):
    """The last date whose 00:00 UTC (skyfield's UTC to TDB) plus a year of
    searches and REACH_DAYS stays inside DE421."""
    def fits(date):
        return timescale.utc(date.year, date.month, date.day).tdb + YEAR_DAYS + REACH_DAYS \
            <= coverage[1]
    date = datetime.date(2200, 12, 31)
    while not fits(date):
        date -= datetime.timedelta(days=1)
    return date


def test_coverage_is_de421s(coverage):
    # 1899-12-04 and 2200-02-01 00:00 TDB, as the refusals say.
    assert coverage == (2414992.5, 2524624.5)


# (arguments, what the refusal says before "; accepted: ..."), {last} the last
# date served and {after} the day after it. None needs DE421 or the test extra.
REFUSALS = [
    (["1971-12-31"], "1971-12-31 is before 1972-01-01"),
    (["0001-01-01"], "0001-01-01 is before 1972-01-01"),
    (["{after}"], "{after} is after {last}"),
    (["2199-02-02"], "2199-02-02 is after {last}"),
    (["9999-12-31"], "9999-12-31 is after {last}"),
    (["2026-02-30"], "2026-02-30 is not a date (day is out of range for month)"),
    (["2027-02-29"], "2027-02-29 is not a date (day is out of range for month)"),
    (["2026-13-01"], "2026-13-01 is not a date (month must be in 1..12)"),
    (["hello"], "'hello' is not a date of the form YYYY-MM-DD"),
    (["2026-1-5"], "'2026-1-5' is not a date of the form YYYY-MM-DD"),
    (["-x"], "'-x' is not a date of the form YYYY-MM-DD"),
    ([""], "'' is not a date of the form YYYY-MM-DD"),
    (["2027-01-01", "2027-02-01"], "takes at most one date, got 2 arguments"),
    (["--help", "2027-01-01"], "takes at most one date, got 2 arguments"),
    (["-h", "-h", "-h"], "takes at most one date, got 3 arguments"),
]


def test_refusals_are_one_line_with_status_2(job, last_date):
    # Nothing on stdout, one line on stderr, and no DE421 file written (on a
    # bare clone, none could be).
    after = last_date + datetime.timedelta(days=1)
    accepted = (f"; accepted: YYYY-MM-DD, a UTC date from 1972-01-01 (the leap-seconds kernel's "
                f"first year) to {last_date} (the last whose year of searches, and 4.5 days to "
                f"refine the events at its end, lie inside DE421's coverage, 1899-12-04 to "
                f"2200-02-01 TDB)\n")
    before = job.files()
    cases = [([arg.format(last=last_date, after=after) for arg in args],
              what.format(last=last_date, after=after)) for args, what in REFUSALS]
    results = job.run_all(*(args for args, _what in cases))
    for (args, what), result in zip(cases, results):
        assert result == (2, "", f"main_job.py: {what}{accepted}"), args
    assert job.files() == before


def test_help_prints_the_usage(job, last_date):
    before = job.files()
    for flag, (status, stdout, stderr) in zip(("--help", "-h"), job.run_all(["--help"], ["-h"])):
        assert (status, stderr) == (0, ""), flag
        assert stdout.startswith("usage: main_job.py [YYYY-MM-DD]\n\n"), flag
        text = " ".join(stdout.split())
        assert f"a UTC date from 1972-01-01 (the leap-seconds kernel's first year) to " \
               f"{last_date} " in text, flag
    assert job.files() == before


def test_first_and_last_dates_are_served(last_date):
    # The whole year is searched at both ends: every section is printed, the
    # eclipses' footnote last, and nothing is written to stderr.
    dates = (datetime.date(1972, 1, 1), last_date)
    for date, (status, stdout, stderr) in zip(dates, run_all(*([d.isoformat()] for d in dates))):
        assert (status, stderr) == (0, ""), date
        assert stdout.startswith("Apparent geocentric positions, true ecliptic and equinox of "
                                 f"date, {date} 00:00 UTC"), date
        for heading in ("Stations of Mars", "Conjunctions of the Sun and the Moon (new moons)",
                        "Eclipses"):
            assert f"\n{heading}, {date} to one year later" in stdout, (date, heading)
        assert stdout.endswith("with the contacts of the Moon and the penumbra.\n"), date
        assert any(ROW.match(line) for line in stdout.splitlines()), date


def test_2021_shows_its_lunar_eclipses_only():
    # 2021's two solar eclipses, annular on 06-10 and total on 12-04, have their
    # shadow axes 0.92 and 0.95 Earth radii from the centre, where the discs do
    # not overlap: the geocentric search does not find them, as the footnote says.
    # The lunar ones' greatest eclipses as published (NASA): 11:18:43 and
    # 09:02:55 UT.
    status, stdout, stderr = run("2021-01-01")
    assert (status, stderr) == (0, "")
    assert [ROW.match(line).group(1, 2, 3) for line in stdout.splitlines()
            if ROW.match(line)] == [("2021-05-26 11:19", "lunar", "total"),
                                    ("2021-11-19 09:03", "lunar", "partial")]
    assert "the total eclipse of\n  2021-12-04, its axis 0.95 Earth radii out, is missed" in stdout


class ApparentPlaces:
    """skyfield's apparent geocentric Sun and Moon (light time, aberration and
    deflection, with DE421 from the tests' fixture) and the main job's disc
    and penumbra limits on them."""

    def __init__(self, de421_path, timescale):
        from skyfield.api import load_file

        self.ts = timescale
        self.eph = load_file(de421_path)
        self.earth, self.sun, self.moon = self.eph["earth"], self.eph["sun"], self.eph["moon"]

    def close(self):
        self.eph.close()

    def places(self, jd_tdb):
        e = self.earth.at(self.ts.tdb_jd(jd_tdb))
        return e.observe(self.sun).apparent(), e.observe(self.moon).apparent()

    def solar(self, jd_tdb):
        """Sun-Moon separation and the sum of the apparent radii (degrees)."""
        s, m = self.places(jd_tdb)
        return (s.separation_from(m).degrees,
                radius(R_SUN, s.distance().km) + radius(R_MOON, m.distance().km))

    def lunar(self, jd_tdb):
        """Antisolar point-Moon separation and the penumbra's radius plus the
        Moon's (degrees; Danjon's 1.01 on the Moon's parallax)."""
        s, m = self.places(jd_tdb)
        d_sun, d_moon = s.distance().km, m.distance().km
        return (180.0 - s.separation_from(m).degrees,
                1.01 * radius(R_EARTH, d_moon) + radius(R_EARTH, d_sun) + radius(R_SUN, d_sun)
                + radius(R_MOON, d_moon))

    def eclipse(self, geometry, guess, contact_days):
        """(greatest, first contact, last contact), Julian dates TDB, by
        scipy's minimize_scalar and brentq."""
        t = minimize_scalar(lambda x: geometry(x)[0], bracket=(guess - 0.02, guess, guess + 0.02),
                            tol=1e-12).x

        def gap(x):
            separation, limit = geometry(x)
            return separation - limit
        return (t, brentq(gap, t - contact_days, t, xtol=1e-10),
                brentq(gap, t, t + contact_days, xtol=1e-10))


def radius(radius_km, distance_km):
    return math.degrees(math.asin(radius_km / distance_km))


def minutes(time, slack_s=1.0):
    """The UTC minutes a skyfield Time rounds to, shifted by up to slack_s
    seconds either way: one minute, or two near a half minute."""
    instant = time.utc_datetime().replace(tzinfo=None)
    return {(instant + datetime.timedelta(seconds=30.0 + s)).strftime("%Y-%m-%d %H:%M")
            for s in (-slack_s, 0.0, slack_s)}


def test_2027_eclipses_at_their_apparent_minutes(de421_path, timescale):
    from skyfield import eclipselib

    status, stdout, stderr = run("2026-12-15")
    assert (status, stderr) == (0, "")
    rows = [ROW.match(line).groups() for line in stdout.splitlines() if ROW.match(line)]
    # Kinds as published (Espenak and Meeus, Five Millennium Canons of solar
    # and lunar eclipses).
    assert [(r[0][:10], r[1], r[2]) for r in rows] == [
        ("2027-02-06", "solar", "annular"), ("2027-02-20", "lunar", "penumbral"),
        ("2027-07-18", "lunar", "penumbral"), ("2027-08-02", "solar", "total"),
        ("2027-08-17", "lunar", "penumbral")]

    ts = timescale
    sky = ApparentPlaces(de421_path, ts)
    try:
        start, end = ts.utc(2026, 12, 15), ts.utc(2027, 12, 15, 6)
        # Solar eclipses: the new moons where skyfield's apparent discs overlap
        # seen from the Earth's centre, from a scan of the separation.
        grid = np.arange(start.tdb, end.tdb, 0.25)
        e = sky.earth.at(ts.tdb_jd(grid))
        separation = e.observe(sky.sun).apparent().separation_from(
            e.observe(sky.moon).apparent()).degrees
        least = [grid[i] for i in range(1, len(grid) - 1)
                 if separation[i] < min(separation[i - 1], separation[i + 1])]
        found = []
        for guess in least:
            t = minimize_scalar(lambda x: sky.solar(x)[0], bracket=(guess - 0.25, guess,
                                                                    guess + 0.25), tol=1e-12).x
            if sky.solar(t)[0] < sky.solar(t)[1]:
                found.append(("solar", sky.eclipse(sky.solar, t, 0.1), None))
        # Lunar eclipses: eclipselib finds them and gives its time of greatest
        # eclipse, with the geometric Moon against the aberrated Sun; on the
        # apparent Moon the eclipse is seen the Moon's light time, 1.3 s, later.
        lunar_times, _codes, _details = eclipselib.lunar_eclipses(start, end, sky.eph)
        for t in lunar_times:
            apparent = sky.eclipse(sky.lunar, t.tdb, 0.2)
            assert 0.9 < (apparent[0] - t.tdb) * 86400.0 < 1.8, t.utc_iso()
            found.append(("lunar", apparent, t))
    finally:
        sky.close()
    found.sort(key=lambda event: event[1][0])
    assert [kind for kind, _times, _eclipselib in found] == [row[1] for row in rows]
    for (_kind, times, eclipselib_time), row in zip(found, rows):
        for jd, minute in zip(times, (row[0], row[3], row[4])):
            assert minute in minutes(ts.tdb_jd(jd)), (row, ts.tdb_jd(jd).utc_iso())
        if eclipselib_time is not None:
            # eclipselib's greatest eclipse rounds to the same minute, give or
            # take the Moon's light time.
            assert row[0] in minutes(eclipselib_time, 2.0), (row, eclipselib_time.utc_iso())
