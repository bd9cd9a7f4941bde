"""Heliacal rising and setting and the signed elongation, against an
independent Python day loop over ERFA, CSPICE and scipy's brentq
(devkit/visibility_oracle.py), and Swiss Ephemeris' heliacal risings as
a coarse check."""

import math

import numpy as np
import pytest

from devkit.visibility_oracle import STARS, first_midnight, star_position
from lock_release import COUNT, count_while_running

NAN = float("nan")
SIRIUS_ARC = 7.5  # arcus_visionis(-1.46, 6.5, 0.25)

# Both chains solve the same crossing; they differ by under 1 mas of altitude,
# which moves a crossing by well under 1e-9 day.
JD_TOL = 1e-7
# The longitudes of date agree to ERFA's within 10 uas of nutation.
ANGLE_TOL_DEG = 1e-7
# The star's altitude is taken at the crossing, whose two values may differ
# by a few steps of a Julian date (4.7e-10 day each); a star moves by up to
# 0.25 degrees a minute, 1.7e-7 degrees a step.
STAR_ALTITUDE_TOL_DEG = 1e-6


def fields(event):
    return (event.event_kind, event.jd_ut, event.is_found, event.arcus_visionis,
            event.elongation, event.star_altitude, event.day_offset)


def test_signed_elongation_agrees_with_erfa(tn, sun, earth, star, oracle):
    for name, (ra, dec, _) in STARS.items():
        position = star_position(ra, dec)
        for jd in np.linspace(2415100.3, 2469000.8, 9):
            for earth_eval in (None, earth):
                ours = tn.heliacal_signed_elongation(star(name), sun, jd, 64.184, earth_eval)
                expected = oracle.elongation(position, jd, 64.184, earth_eval is not None)
                assert ours == pytest.approx(expected, abs=ANGLE_TOL_DEG), (name, jd)
                assert -180.0 < ours <= 180.0


def test_signed_elongation_reductions_and_aberration(tn, sun, earth, star):
    jd = 2451700.0
    # The Sun as its own star, and the point opposite it.
    assert tn.heliacal_signed_elongation(sun, sun, jd) == 0.0
    opposite = tn.heliacal_signed_elongation(tn.NegateEvaluator(sun), sun, jd)
    assert abs(opposite) == pytest.approx(180.0, abs=1e-10) and opposite != -180.0
    # The aberration moves the Sun alone: the difference is the Sun's annual
    # aberration in longitude, about 20.5 arcseconds, the same for every star.
    shifts = [tn.heliacal_signed_elongation(star(name), sun, jd, earth_eval=earth) -
              tn.heliacal_signed_elongation(star(name), sun, jd) for name in STARS]
    assert shifts[0] * 3600.0 == pytest.approx(20.5, abs=0.5)
    assert max(shifts) - min(shifts) < 1e-9
    # Keywords and defaults as declared.
    cache = tn.NutationEpochCache()
    assert tn.heliacal_signed_elongation(star_eval=star("Spica"), sun_eval=sun, jd_ut=jd,
                                         delta_t=64.184, earth_eval=None,
                                         nutation_cache=cache) == \
        tn.heliacal_signed_elongation(star("Spica"), sun, jd)
    assert cache.size() == 1


SEARCH_ARGUMENTS = ["star_eval", "sun_eval", "jd_start", "lat", "lon", "arcus_visionis_val",
                    "search_days", "delta_t=64.184", "earth_eval=None"]
SIGNATURES = {
    "heliacal_signed_elongation": (
        ["star_eval", "sun_eval", "jd_ut", "delta_t=64.184", "earth_eval=None",
         "nutation_cache=None"],
        "Compute signed ecliptic elongation between star and Sun."),
    "search_heliacal_rising": (
        SEARCH_ARGUMENTS + ["delta_t_rate_seconds_per_day=0.0", "nutation_cache=None"],
        "Native fast-path search for star heliacal rising (morning appearance)."),
    "search_heliacal_setting": (
        SEARCH_ARGUMENTS + ["setting_elongation_threshold=12.0", "setting_visibility_factor=0.5",
                            "delta_t_rate_seconds_per_day=0.0", "nutation_cache=None"],
        "Native fast-path search for star heliacal setting (morning disappearance)."),
}


def test_registered_arguments_defaults_and_docstrings(tn, declared):
    for name, expected in SIGNATURES.items():
        assert declared(getattr(tn, name)) == expected, name


RISINGS = [
    # (star, lat, lon, jd_start, search_days, delta_t, rate, aberration)
    ("Sirius", 30.05, 31.25, 2451710.0, 70, 64.184, 0.0, False),
    ("Sirius", 19.43, -99.13, 2451720.3, 60, 64.184, 0.0, True),
    ("Aldebaran", 37.98, 23.73, 2451650.0, 80, 64.0, 0.002, False),
    ("Canopus", -33.87, 151.21, 2451650.0, 120, 64.184, 0.0, False),
    ("Spica", 0.0, -180.0, 2451780.0, 90, 70.0, -0.01, True),
    # A drift far beyond the real one: a day's Delta T taken at its midnight
    # instead of its noon would move the crossing by 10 s.
    ("Sirius", 30.05, 31.25, 2451710.0, 70, 64.184, 20.0, False),
]


@pytest.mark.parametrize("name, lat, lon, jd_start, days, delta_t, rate, aberration", RISINGS)
def test_rising_agrees_with_independent_day_loop(tn, sun, earth, star, oracle, name, lat, lon,
                                                 jd_start, days, delta_t, rate, aberration):
    arc = tn.arcus_visionis(STARS[name][2], 6.5, 0.25)
    ours = tn.search_heliacal_rising(star(name), sun, jd_start, lat, lon, arc, days, delta_t,
                                     earth if aberration else None, rate)
    expected = oracle.heliacal_rising(star_position(*STARS[name][:2]), jd_start, lat, lon, arc,
                                      days, delta_t, rate, aberration)
    assert expected is not None and ours.is_found
    day, jd, elongation, altitude = expected
    assert ours.event_kind == "heliacal_rising"
    assert ours.day_offset == day and ours.arcus_visionis == arc
    assert ours.jd_ut == pytest.approx(jd, abs=JD_TOL)
    assert ours.elongation == pytest.approx(elongation, abs=ANGLE_TOL_DEG)
    assert ours.star_altitude == pytest.approx(altitude, abs=STAR_ALTITUDE_TOL_DEG)
    assert ours.elongation < 0.0 and ours.star_altitude > -0.5667 and ours.jd_ut >= jd_start


SETTINGS = [
    # (star, lat, lon, jd_start, search_days, threshold, factor, rate, aberration)
    # Reported on the first day the star comes within 6 degrees of the Sun,
    # before the search reaches the next year's mornings (from August 2001).
    ("Sirius", 30.05, 31.25, 2451850.0, 400, 12.0, 0.5, 0.0, False),
    ("Aldebaran", 37.98, 23.73, 2451750.0, 320, 15.0, 0.8, 0.001, True),
    # The search ends first: the last candidate comes back after the last day.
    ("Spica", -33.87, 151.21, 2451700.0, 200, 12.0, 0.5, 0.0, False),
    # A drift far beyond the real one, as for the risings.
    ("Sirius", 30.05, 31.25, 2451850.0, 250, 12.0, 0.5, -4.0, False),
]


@pytest.mark.parametrize("name, lat, lon, jd_start, days, threshold, factor, rate, aberration",
                         SETTINGS)
def test_setting_agrees_with_independent_day_loop(tn, sun, earth, star, oracle, name, lat, lon,
                                                  jd_start, days, threshold, factor, rate,
                                                  aberration):
    arc = tn.arcus_visionis(STARS[name][2], 6.5, 0.25)
    ours = tn.search_heliacal_setting(star(name), sun, jd_start, lat, lon, arc, days, 64.184,
                                      earth if aberration else None, threshold, factor, rate)
    expected = oracle.heliacal_setting(star_position(*STARS[name][:2]), jd_start, lat, lon, arc,
                                       days, 64.184, threshold, factor, rate, aberration)
    assert expected is not None and ours.is_found
    day, jd, elongation, altitude = expected
    assert ours.event_kind == "heliacal_setting"
    assert ours.day_offset == day and ours.arcus_visionis == arc
    assert ours.jd_ut == pytest.approx(jd, abs=JD_TOL)
    assert ours.elongation == pytest.approx(elongation, abs=ANGLE_TOL_DEG)
    assert ours.star_altitude == pytest.approx(altitude, abs=STAR_ALTITUDE_TOL_DEG)
    assert ours.elongation <= -threshold


def test_setting_truncated_search_returns_its_last_candidate(tn, sun, star):
    # The full search reports Sirius' last morning; cut the search off a few
    # days after that morning and the same candidate comes back at the end.
    full = tn.search_heliacal_setting(star("Sirius"), sun, 2451850.0, 30.05, 31.25, SIRIUS_ARC,
                                      250)
    cut = tn.search_heliacal_setting(star("Sirius"), sun, 2451850.0, 30.05, 31.25, SIRIUS_ARC,
                                     full.day_offset + 5)
    assert fields(cut) == fields(full)
    # Cut before that morning, the last candidate is an earlier morning.
    earlier = tn.search_heliacal_setting(star("Sirius"), sun, 2451850.0, 30.05, 31.25,
                                         SIRIUS_ARC, full.day_offset)
    assert earlier.is_found and earlier.day_offset == full.day_offset - 1


def test_rising_days_begin_at_local_midnight(tn, sun, star):
    lat, lon = 31.0, 0.0
    event = tn.search_heliacal_rising(star("Sirius"), sun, 2451710.0, lat, lon, SIRIUS_ARC, 80)
    assert event.is_found
    midnight = first_midnight(event.jd_ut, lon)
    # Started at that day's midnight, the same morning is day 0.
    again = tn.search_heliacal_rising(star("Sirius"), sun, midnight, lat, lon, SIRIUS_ARC, 10)
    assert again.day_offset == 0 and again.jd_ut == event.jd_ut
    # Started at noon of that day, day 0's morning
    # lies before jd_start: it is not reported, and as day 0 counts as seen
    # no later morning is either.
    not_found = ("heliacal_rising", 0.0, False, 0.0, 0.0, 0.0, 0)
    noon = tn.search_heliacal_rising(star("Sirius"), sun, midnight + 0.5, lat, lon, SIRIUS_ARC,
                                     10)
    assert fields(noon) == not_found
    # Started the next day: day -1 was seen, every later morning too.
    next_day = tn.search_heliacal_rising(star("Sirius"), sun, midnight + 1.0, lat, lon,
                                         SIRIUS_ARC, 30)
    assert fields(next_day) == not_found


def test_rising_agrees_with_swiss_ephemeris(tn, sun, star, tmp_path):
    # Swiss Ephemeris (test-only) finds Sirius' heliacal rising with a physical
    # model of the sky's brightness and the eye; this model's criterion (the
    # star above -0.5667 degrees when the Sun is 7.5 degrees down) is laxer,
    # so its date comes about five days earlier at every site. The site to
    # site differences are geometry and agree within a day.
    swe = pytest.importorskip("swisseph")
    (tmp_path / "sefstars.txt").write_text(
        "Sirius,alCMa,ICRS,06,45,08.91728,-16,42,58.0171,-546.01,-1223.07,-5.50,379.21,-1.46,\n")
    swe.set_ephe_path(str(tmp_path))
    jd_start = 2451695.0
    ours, theirs = [], []
    for lat, lon in ((30.05, 31.25), (37.98, 23.73), (19.43, -99.13), (24.09, 32.90)):
        event = tn.search_heliacal_rising(star("Sirius"), sun, jd_start, lat, lon, SIRIUS_ARC,
                                          120)
        swiss = swe.heliacal_ut(jd_start, (lon, lat, 0.0), (1013.25, 10.0, 40.0, 0.0),
                                (36.0, 1.0, 0, 0, 0, 0), "Sirius", swe.HELIACAL_RISING,
                                swe.FLG_MOSEPH)[0]
        assert event.is_found
        ours.append(event.jd_ut)
        theirs.append(swiss)
    offsets = np.array(theirs) - np.array(ours)
    assert np.all((0.0 < offsets) & (offsets < 8.0)), offsets
    assert np.ptp(offsets) < 1.0, offsets


def test_nan_mornings_are_not_seen(tn, sun, star):
    # Sirius as a table of states with one entry so large that doubling it
    # overflows: through the day that entry is interpolated on, the star's
    # position is infinite, and its elongation and altitude are NaN. Such a morning is not
    # seen: the search reports Sirius' real rising, never an event of NaNs.
    epochs = np.arange(2451700.0, 2451800.0, 1.0)
    states = np.zeros((6, len(epochs)))
    states[:3] = star_position(*STARS["Sirius"][:2], 0.5e18)[:, None]
    states[:3, 39] = 1.7e308  # used over (2451738, 2451739], ten days before the rising
    table = tn.Type13Evaluator(list(epochs), list(states.ravel()), 1)
    doubled = tn.SumEvaluator(table, table)
    assert math.isnan(tn.heliacal_signed_elongation(doubled, sun, 2451738.6))
    assert math.isnan(tn.target_topocentric_altitude(doubled, 2451738.6, 30.05, 31.25))
    args = (sun, 2451710.0, 30.05, 31.25, SIRIUS_ARC, 70)
    plain = tn.search_heliacal_rising(star("Sirius"), *args)
    rising = tn.search_heliacal_rising(doubled, *args)
    assert rising.is_found and rising.day_offset == plain.day_offset
    assert rising.jd_ut == plain.jd_ut
    # A star that is NaN on every day is never seen by either search.
    nan_star = tn.FixedStarEvaluator(NAN, NAN, 0.0, 0.0, 0.0, 0.0)
    assert fields(tn.search_heliacal_rising(nan_star, *args)) == \
        ("heliacal_rising", 0.0, False, 0.0, 0.0, 0.0, 0)
    assert fields(tn.search_heliacal_setting(nan_star, *args)) == \
        ("heliacal_setting", 0.0, False, 0.0, 0.0, 0.0, 0)


def star_nan_at(tn, ra, dec, instants_tt, first_jd, last_jd):
    """The star at (ra, dec) as a SumEvaluator of a table with itself, whose
    position overflows to infinity over (t - 0.02, t + 0.02] around each of
    instants_tt and is the catalogue direction everywhere else. A table of
    window 1 holds state k over (epoch k-1, epoch k]."""
    spikes = {t + 0.02 for t in instants_tt}
    epochs = sorted({float(jd) for jd in range(first_jd, last_jd + 1)} |
                    {t - 0.02 for t in instants_tt} | spikes)
    states = np.zeros((6, len(epochs)))
    states[:3] = star_position(ra, dec, 0.5e18)[:, None]
    for k, epoch in enumerate(epochs):
        if epoch in spikes:
            states[:3, k] = 1.7e308
    table = tn.Type13Evaluator(epochs, list(states.ravel()), 1)
    return tn.SumEvaluator(table, table)


def test_nan_star_altitude_at_the_crossing_is_not_seen(tn, sun, star):
    # A morning whose elongation is finite and west but whose star altitude at
    # the crossing is NaN: taken literally, it would pass the horizon test and
    # be reported with a NaN altitude. The rising search must skip it and
    # report Sirius' real rising; the setting search must keep its last real
    # candidate, not move on to the NaN morning after it.
    lat, lon = 30.05, 31.25
    rise_start, set_start = 2451710.0, 2451850.0
    rising = tn.search_heliacal_rising(star("Sirius"), sun, rise_start, lat, lon, SIRIUS_ARC, 70)
    setting = tn.search_heliacal_setting(star("Sirius"), sun, set_start, lat, lon, SIRIUS_ARC,
                                         250)
    assert rising.is_found and setting.is_found
    nan_midnights = [first_midnight(rise_start, lon) + rising.day_offset - 10,
                     first_midnight(set_start, lon) + setting.day_offset + 1]
    crossings = [tn.find_sun_at_alt(sun, m, lat, lon, -SIRIUS_ARC, True) for m in nan_midnights]
    # Without the NaN, the first morning is west of the Sun and not seen (the
    # rising comes ten days later), and the second is at least 12 degrees west
    # and not seen (the setting's last morning is the day before).
    for m, s in zip(nan_midnights, crossings):
        assert tn.heliacal_signed_elongation(star("Sirius"), sun, m + 0.5) < -12.0
        assert tn.target_topocentric_altitude(star("Sirius"), s, lat, lon, 1013.25, 10.0,
                                              False) <= -0.5667
    nan_star = star_nan_at(tn, *STARS["Sirius"][:2], [s + 64.184 / 86400.0 for s in crossings],
                           2451700, 2452110)
    for m, s in zip(nan_midnights, crossings):
        assert not math.isnan(tn.heliacal_signed_elongation(nan_star, sun, m + 0.5))
        assert math.isnan(tn.target_topocentric_altitude(nan_star, s, lat, lon, 1013.25, 10.0,
                                                         False))
    got_rising = tn.search_heliacal_rising(nan_star, sun, rise_start, lat, lon, SIRIUS_ARC, 70)
    got_setting = tn.search_heliacal_setting(nan_star, sun, set_start, lat, lon, SIRIUS_ARC, 250)
    assert (got_rising.is_found, got_rising.day_offset, got_rising.jd_ut) == \
        (True, rising.day_offset, rising.jd_ut)
    assert (got_setting.is_found, got_setting.day_offset, got_setting.jd_ut) == \
        (True, setting.day_offset, setting.jd_ut)
    assert not math.isnan(got_rising.star_altitude) and not math.isnan(got_setting.star_altitude)


def test_ties_at_jd_start_and_at_the_threshold_count(tn, sun, star):
    # A crossing exactly at jd_start is at or after it, and an elongation of
    # exactly the threshold is at least the threshold. Each event found is
    # found again by a search that starts at its own crossing, or whose
    # threshold is its own elongation; with strict comparisons neither is.
    lat, lon = 30.05, 31.25
    rising = tn.search_heliacal_rising(star("Sirius"), sun, 2451710.0, lat, lon, SIRIUS_ARC, 70)
    setting = tn.search_heliacal_setting(star("Sirius"), sun, 2451850.0, lat, lon, SIRIUS_ARC,
                                         250)
    for event, start in ((rising, 2451710.0), (setting, 2451850.0)):
        # The day that contains the crossing begins at the same midnight.
        assert first_midnight(event.jd_ut, lon) == first_midnight(start, lon) + event.day_offset
    again = tn.search_heliacal_rising(star("Sirius"), sun, rising.jd_ut, lat, lon, SIRIUS_ARC,
                                      10)
    assert fields(again) == fields(rising)[:6] + (0,)
    again = tn.search_heliacal_setting(star("Sirius"), sun, setting.jd_ut, lat, lon, SIRIUS_ARC,
                                       5)
    assert fields(again) == fields(setting)[:6] + (0,)
    # Sirius moves west of the Sun day by day here: no earlier morning reaches
    # a threshold of the last morning's own elongation, and no later one is seen.
    at_threshold = tn.search_heliacal_setting(star("Sirius"), sun, 2451850.0, lat, lon,
                                              SIRIUS_ARC, 250,
                                              setting_elongation_threshold=-setting.elongation)
    assert fields(at_threshold) == fields(setting)


def search_args(**overrides):
    args = dict(jd_start=2451710.0, lat=30.05, lon=31.25, arcus_visionis_val=7.5, search_days=2)
    args.update(overrides)
    return args


VALIDATION = [
    (dict(jd_start=NAN), "jd_start must be finite"),
    (dict(jd_start=math.inf), "jd_start must be finite"),
    (dict(lat=90.0001), "latitude must be finite and in [-90, 90]"),
    (dict(lat=-91.0), "latitude must be finite and in [-90, 90]"),
    (dict(lat=NAN), "latitude must be finite and in [-90, 90]"),
    (dict(lon=180.5), "longitude must be finite and in [-180, 180]"),
    (dict(lon=-math.inf), "longitude must be finite and in [-180, 180]"),
    (dict(arcus_visionis_val=0.0), "arcus_visionis must be positive and finite"),
    (dict(arcus_visionis_val=math.inf), "arcus_visionis must be positive and finite"),
    (dict(search_days=0), "search_days must be positive"),
    (dict(search_days=-5), "search_days must be positive"),
    # The checks run in their order: the first failure is reported.
    (dict(jd_start=NAN, lat=NAN, search_days=0), "jd_start must be finite"),
    (dict(lon=999.0, arcus_visionis_val=-1.0), "longitude must be finite and in [-180, 180]"),
]

SETTING_VALIDATION = [
    (dict(setting_elongation_threshold=0.0),
     "setting_elongation_threshold must be positive and finite"),
    (dict(setting_elongation_threshold=NAN),
     "setting_elongation_threshold must be positive and finite"),
    (dict(setting_visibility_factor=0.0), "setting_visibility_factor must be in (0, 1]"),
    (dict(setting_visibility_factor=1.0000001), "setting_visibility_factor must be in (0, 1]"),
    (dict(setting_visibility_factor=NAN), "setting_visibility_factor must be in (0, 1]"),
    (dict(search_days=0, setting_visibility_factor=0.0), "search_days must be positive"),
    (dict(setting_elongation_threshold=-1.0, setting_visibility_factor=2.0),
     "setting_elongation_threshold must be positive and finite"),
]


def test_validation_messages(tn, sun):
    # A star that cannot be evaluated at these dates (its one record covers
    # the first day after J2000) shows that validation comes first.
    failing_star = tn.ChebyshevEvaluator(0.0, 86400.0, 1, 3, 1, [1.0, 0.0, 0.0])
    for search in (tn.search_heliacal_rising, tn.search_heliacal_setting):
        for overrides, message in VALIDATION:
            with pytest.raises(ValueError) as excinfo:
                search(failing_star, sun, **search_args(**overrides))
            assert str(excinfo.value) == message, overrides
    for overrides, message in SETTING_VALIDATION:
        with pytest.raises(ValueError) as excinfo:
            tn.search_heliacal_setting(failing_star, sun, **search_args(**overrides))
        assert str(excinfo.value) == message, overrides


def test_boundary_values_are_accepted(tn, sun, star):
    for overrides in (dict(lat=90.0), dict(lat=-90.0), dict(lon=180.0), dict(lon=-180.0),
                      dict(search_days=1)):
        for search in (tn.search_heliacal_rising, tn.search_heliacal_setting):
            assert isinstance(search(star("Sirius"), sun, **search_args(**overrides)).is_found,
                              bool)
    tn.search_heliacal_setting(star("Sirius"), sun, setting_visibility_factor=1.0,
                               setting_elongation_threshold=1e-300, **search_args())
    # search_days is a 32-bit int: beyond it the call does not match.
    with pytest.raises(TypeError):
        tn.search_heliacal_rising(star("Sirius"), sun, **search_args(search_days=2 ** 31))


def test_evaluation_failures_propagate(tn, sun, star):
    with pytest.raises(ValueError, match="^SPK evaluator epoch is outside descriptor coverage$"):
        tn.search_heliacal_rising(star("Sirius"), sun, **search_args(jd_start=2400000.5))
    with pytest.raises(ValueError, match="^native evaluator epoch must be finite$"):
        # A Delta T drift that makes a day's epoch infinite.
        tn.search_heliacal_setting(star("Sirius"), sun, delta_t_rate_seconds_per_day=math.inf,
                                   **search_args(jd_start=2451710.2))


def test_required_evaluators_refuse_none(tn, sun, star):
    calls = [
        lambda s, u: tn.search_heliacal_rising(s, u, **search_args()),
        lambda s, u: tn.search_heliacal_setting(s, u, **search_args()),
        lambda s, u: tn.heliacal_signed_elongation(s, u, 2451710.0),
    ]
    for call in calls:
        for s, u in ((None, sun), (star("Sirius"), None)):
            with pytest.raises(TypeError):
                call(s, u)


def test_nutation_cache_is_filled_once_and_shared(tn, sun, star):
    args = (star("Sirius"), sun, 2451710.0, 30.05, 31.25, SIRIUS_ARC)
    plain_rising = tn.search_heliacal_rising(*args, 70)
    plain_setting = tn.search_heliacal_setting(*args, 70)
    assert plain_rising.is_found
    last_day = plain_rising.day_offset
    cache = tn.NutationEpochCache()
    assert fields(tn.search_heliacal_rising(*args, 70, nutation_cache=cache)) == \
        fields(plain_rising)
    # One elongation epoch per day looked at: days -1 .. last_day.
    assert cache.size() == last_day + 2
    # A setting search over those days finds every epoch stored already; over
    # 70 days it adds the rest.
    tn.search_heliacal_setting(*args, last_day + 1, nutation_cache=cache)
    assert cache.size() == last_day + 2
    assert fields(tn.search_heliacal_setting(*args, 70, nutation_cache=cache)) == \
        fields(plain_setting)
    assert cache.size() == 71


def test_concurrent_searches_share_one_cache(tn, sun, star):
    from concurrent.futures import ThreadPoolExecutor

    sites = [(30.05, 31.25), (37.98, 23.73), (19.43, -99.13), (24.09, 32.90)] * 2
    serial = [fields(tn.search_heliacal_rising(star("Sirius"), sun, 2451710.0, lat, lon,
                                               SIRIUS_ARC, 70)) for lat, lon in sites]
    cache = tn.NutationEpochCache()
    with ThreadPoolExecutor(8) as pool:
        shared = list(pool.map(lambda site: fields(tn.search_heliacal_rising(
            star("Sirius"), sun, 2451710.0, *site, SIRIUS_ARC, 70, nutation_cache=cache)),
            sites))
    assert shared == serial
    assert cache.size() > 0


def test_searches_release_the_interpreter_lock(tn, sun, star):
    # While a long search runs on another thread, this thread keeps running
    # Python code: with the lock held it would stall for the whole search.
    # Canopus never rises at 60 N, so both searches run all their days.
    for search in (tn.search_heliacal_rising, tn.search_heliacal_setting):
        assert count_while_running(
            lambda: search(star("Canopus"), sun, 2451545.0, 60.0, 10.0, 9.0, 1000)) == COUNT, \
            search


def test_heliacal_event_is_a_read_only_result(tn, sun, star):
    event = tn.search_heliacal_rising(star("Sirius"), sun, 2451710.0, 30.05, 31.25, SIRIUS_ARC,
                                      70)
    with pytest.raises(TypeError):
        tn.HeliacalEvent()
    with pytest.raises(AttributeError):
        event.jd_ut = 0.0
    assert isinstance(event.event_kind, str) and isinstance(event.day_offset, int)
