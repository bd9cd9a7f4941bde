"""find_occultations: a body on a straight line past a fixed one (closest
approach and contacts in closed form), and the Moon occulting the planets over
DE421 against a brute-force separation scan of jplephem states and CSPICE's
gfoclt and occult with spherical bodies."""

import math

import numpy as np
import pytest

from devkit import eclipse_oracles
from .moving_bodies import J2000, fixed_body, linear_body, smooth_body

# The moving body: 400000 km away along x, offset p km along z at J2000 and
# moving along y; the fixed one 1e8 km away along x.
D1, R1 = 400000.0, 1700.0
D2, R2 = 1.0e8, 50000.0
RHO2 = math.degrees(math.asin(R2 / D2))


def rho1(p):
    return math.degrees(math.asin(R1 / math.hypot(D1, p)))


def offset_for(separation_deg):
    """The offset p whose closest approach is separation_deg."""
    return D1 * math.tan(math.radians(separation_deg))


def closed_form_contacts(p, v):
    """Epochs at which the separation atan(sqrt(y^2 + p^2) / D1) reaches the
    sum of the radii of closest approach."""
    limit = math.radians(rho1(p) + RHO2)
    y = math.sqrt((D1 * math.tan(limit)) ** 2 - p * p)
    return J2000 - y / v, J2000 + y / v


def pass_by(tn, p, v):
    observer = fixed_body(tn, (0.0, 0.0, 0.0))
    mover = linear_body(tn, (D1, 0.0, p), (0.0, v, 0.0), J2000 - 5.0, J2000 + 5.0)
    return mover, fixed_body(tn, (D2, 0.0, 0.0)), observer


# Central and inner passes are total (the mover's disc is the larger), the one
# between |rho1 - rho2| and rho1 + rho2 partial.
@pytest.mark.parametrize("p", [0.0, offset_for(0.15), offset_for(0.25)])
def test_pass_gives_closest_approach_and_contacts_in_closed_form(tn, p):
    v = 1.0e5  # km/day: contacts about 0.02 day from closest approach
    mover, fixed, observer = pass_by(tn, p, v)
    events = tn.find_occultations(mover, R1, fixed, R2, observer, J2000 - 4.0, J2000 + 4.0, 0.5)
    assert len(events) == 1
    event = events[0]
    s_min = math.degrees(math.atan(p / D1))
    # find_extrema refines with brent_minimize at tolerance 1e-12 relative to
    # the epoch: 2.5e-6 day at J2000 (twice that bounds the final bracket).
    assert event.t_mid == pytest.approx(J2000, abs=5e-6)
    # A V-shaped minimum (p = 0) is off by |y(t_mid)| / D1, at most 2e-4 deg.
    assert event.separation_min == pytest.approx(s_min, abs=2e-4 if p == 0.0 else 1e-9)
    assert event.is_total == (s_min < rho1(p) - RHO2)
    # brent_root to 1e-12 deg of a separation moving 13 deg/day, and radii
    # taken at t_mid rather than at J2000 (a change below 1e-12 deg).
    first, last = closed_form_contacts(p, v)
    assert event.t_start == pytest.approx(first, abs=1e-9)
    assert event.t_end == pytest.approx(last, abs=1e-9)


@pytest.mark.parametrize("v,dt,contacts_found", [
    (3.0e4, 0.5, True),    # contacts 0.063 day out, inside the 0.1-day window
    (3.0e4, 0.05, False),  # the window is dt when shorter than 0.1 day
    (1.0e4, 0.5, False),   # contacts 0.19 day out, beyond the window
])
def test_contacts_beyond_the_window_are_reported_as_t_mid(tn, v, dt, contacts_found):
    mover, fixed, observer = pass_by(tn, 0.0, v)
    event, = tn.find_occultations(mover, R1, fixed, R2, observer, J2000 - 3.0, J2000 + 3.0, dt)
    if contacts_found:
        assert (event.t_start, event.t_end) == pytest.approx(closed_form_contacts(0.0, v),
                                                             abs=1e-9)
    else:
        assert event.t_start == event.t_end == event.t_mid


def test_a_greatest_separation_inside_the_overlap_is_an_event_too(tn):
    # The mover swings along z between 0.1 and 0.2 degrees from the fixed
    # body's direction with a period of 2 days, its disc always over the other
    # one: every least and every greatest separation is tested alike, and no
    # contact lies in the window.
    p0, amplitude, period = offset_for(0.15), offset_for(0.05), 2.0

    def path(jd):
        return (D1, 0.0, p0 + amplitude * math.cos(2.0 * math.pi * (jd - J2000) / period))
    mover = smooth_body(tn, path, J2000 - 4.0, J2000 + 4.0, 16)
    observer = fixed_body(tn, (0.0, 0.0, 0.0))
    events = tn.find_occultations(mover, R1, fixed_body(tn, (D2, 0.0, 0.0)), R2, observer,
                                  J2000 - 2.9, J2000 + 2.9, 0.25)
    # Greatest at whole periods, least half a period later; the minimiser's
    # bound as above. Degree-16 records of half a day follow the path to far
    # below 1e-9 deg.
    expected = [J2000 + k * period / 2.0 for k in range(-2, 3)]
    assert [e.t_mid for e in events] == pytest.approx(expected, abs=5e-6)
    for k, event in zip(range(-2, 3), events):
        p = p0 + (amplitude if k % 2 == 0 else -amplitude)
        assert event.separation_min == pytest.approx(math.degrees(math.atan(p / D1)), abs=1e-9)
        assert event.t_start == event.t_end == event.t_mid
        assert event.is_total


def test_misses_equal_radii_and_a_failed_contact_search(tn):
    observer = fixed_body(tn, (0.0, 0.0, 0.0))
    # Discs that never meet: closest approach 2 % beyond the sum of the radii.
    mover, fixed, _ = pass_by(tn, offset_for(1.02 * (rho1(0.0) + RHO2)), 1.0e5)
    assert tn.find_occultations(mover, R1, fixed, R2, observer, J2000 - 4, J2000 + 4, 0.5) == []
    # Equal apparent radii (the fixed body four times as large and as far):
    # a central pass is an occultation, never a total one.
    mover, _, _ = pass_by(tn, 0.0, 1.0e5)
    twin = fixed_body(tn, (4.0 * D1, 0.0, 0.0))
    event, = tn.find_occultations(mover, R1, twin, 4.0 * R1, observer, J2000 - 4, J2000 + 4, 0.5)
    assert not event.is_total
    # Closest approach at J2000 + 0.01 and coverage ending at the scan's last
    # sample, J2000 + 1/16: the first contact (0.019 day before) is found, the
    # window's end t_mid + 1/16 cannot be evaluated, and both contacts become
    # t_mid.
    step = 0.0625
    short = linear_body(tn, (D1, 0.0, 0.0), (0.0, 1.0e5, 0.0), J2000 - 5.0, J2000 + step,
                        jd_at=J2000 + 0.01)
    event, = tn.find_occultations(short, R1, fixed, R2, observer, J2000 - 1.0, J2000 + step,
                                  step)
    assert event.t_start == event.t_end == event.t_mid
    assert event.t_mid == pytest.approx(J2000 + 0.01, abs=5e-6)


def test_arguments_are_named_and_evaluators_taken_by_reference(tn):
    mover, fixed, observer = pass_by(tn, 0.0, 1.0e5)
    by_name = tn.find_occultations(target1=mover, r1_km=R1, target2=fixed, r2_km=R2,
                                   observer=observer, a=J2000 - 4, b=J2000 + 4, dt=0.5)
    assert len(by_name) == 1
    with pytest.raises(TypeError):
        tn.find_occultations(None, R1, fixed, R2, observer, J2000 - 4, J2000 + 4, 0.5)
    with pytest.raises(TypeError):
        tn.find_occultations(mover, R1, fixed, R2, None, J2000 - 4, J2000 + 4, 0.5)
    # A step that cannot advance is refused by the scan; a start that is not
    # finite by its first evaluation, whatever the step (the step could not
    # advance from it either, but the start is what is wrong).
    step_text = "^find_extrema: dt must be positive and large enough to advance the scan"
    epoch_text = "^native evaluator epoch must be finite$"
    for a, dt, text in [(J2000 - 4, 0.0, step_text), (J2000 - 4, 1e-300, step_text),
                        (math.nan, 0.5, epoch_text), (-math.inf, 0.5, epoch_text),
                        (math.nan, 0.0, epoch_text)]:
        with pytest.raises(ValueError, match=text):
            tn.find_occultations(mover, R1, fixed, R2, observer, a, J2000 + 4, dt)
    # A start beyond the end is an empty range, scanned for nothing.
    assert tn.find_occultations(mover, R1, fixed, R2, observer, math.inf, J2000 + 4, 0.5) == []


# ---------------------------------------------------------------------------
# The Moon and the planets over DE421, geocentric, 2000-2030.

START, END = 2451544.5, 2462502.5
MOON_RADIUS = 1737.4
# (NAIF id of the barycentre in the kernel, route, radius in km). Mercury's and
# Venus's centres coincide with their barycentres in DE421.
PLANETS = {
    "Mercury": (1, [(1, 0), (199, 1)], 2439.7),
    "Venus": (2, [(2, 0), (299, 2)], 6051.8),
    "Mars": (4, [(4, 0)], 3396.19),
    "Jupiter": (5, [(5, 0)], 71492.0),
    "Saturn": (6, [(6, 0)], 60268.0),
}


@pytest.fixture(scope="module")
def geocentric(planets_path):
    g = eclipse_oracles.Geocentric(planets_path)
    yield g
    g.close()


@pytest.fixture(scope="module")
def spheres(planets_spice):
    frames = {301: eclipse_oracles.define_sphere(301, MOON_RADIUS)}
    for naif, _route, radius in PLANETS.values():
        frames[naif] = eclipse_oracles.define_sphere(naif, radius)
    return frames


def chain(tn, segment, route):
    evaluator = segment(*route[0])
    for key in route[1:]:
        evaluator = tn.SumEvaluator(evaluator, segment(*key))
    return evaluator


@pytest.mark.parametrize("planet", list(PLANETS))
def test_moon_occulting_planets_match_a_separation_scan_and_gfoclt(tn, segment, bodies,
                                                                   geocentric, spheres, planet):
    naif, route, radius = PLANETS[planet]
    events = tn.find_occultations(bodies["Moon"], MOON_RADIUS, chain(tn, segment, route), radius,
                                  bodies["Earth"], START, END, 0.5)

    # Every least separation of a 0.1-day scan of jplephem states below the
    # sum of the apparent radii there.
    def separation(jd):
        return geocentric.separation(301, naif, jd)
    expected = []
    for t, s in eclipse_oracles.least_values(separation, START, END, 0.1):
        limit = (eclipse_oracles.apparent_radius(MOON_RADIUS, np.linalg.norm(
            geocentric.position(301, t))) + eclipse_oracles.apparent_radius(
            radius, np.linalg.norm(geocentric.position(naif, t))))
        if s < limit:
            expected.append(t)
    assert len(events) == len(expected) >= 5
    # Minimisers at 1e-12 relative tolerance on both sides: 2.5e-6 day each.
    assert [e.t_mid for e in events] == pytest.approx(expected, abs=1e-5)
    assert all(e.t_start < e.t_mid < e.t_end for e in events)

    for event in events:
        window, = eclipse_oracles.gfoclt_intervals(301, spheres[301], naif, spheres[naif],
                                                   event.t_mid - 0.1, event.t_mid + 0.1, 60.0)
        # gfoclt uses the apparent radii of each epoch, the search those of
        # t_mid. In the half hour to a contact the Moon's distance changes by
        # under 150 km, its apparent radius by under 0.4 arcsec: about 1 s at
        # its relative motion of 0.5 arcsec/s (0.6 s measured). 2.5e-5 day is
        # 2.2 s.
        assert event.t_start == pytest.approx(window[0], abs=2.5e-5)
        assert event.t_end == pytest.approx(window[1], abs=2.5e-5)
        code = eclipse_oracles.spice_occultation_code(301, spheres[301], naif, spheres[naif],
                                                      event.t_mid)
        assert code == (3 if event.is_total else 1)
