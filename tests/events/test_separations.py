"""Separations, longitude differences and their batches over DE421, against
CSPICE geometric states and ERFA."""

import math

import erfa
import numpy as np
import pytest

from devkit import oracles

EPOCHS = np.linspace(2451545.0, 2462502.0, 23).tolist()  # 2000 to 2030

def geocentric(naif, jd):
    return oracles.geometric_state(naif, jd)[:3]


def test_longitude_difference_and_batch(tn, planets_spice, bodies):
    # CSPICE and the module evaluate the same Chebyshev records; 1e-9 degrees
    # bounds their rounding differences (Moon at 4e5 km: 1e-9 deg is 7 mm).
    sun, moon, earth = bodies["Sun"], bodies["Moon"], bodies["Earth"]
    batch = tn.longitude_difference_batch(moon, sun, earth, EPOCHS)
    for jd, value in zip(EPOCHS, batch):
        expected = oracles.wrap180(oracles.frame_longitude(geocentric(301, jd))
                                   - oracles.frame_longitude(geocentric(10, jd)))
        assert -180.0 < value <= 180.0
        assert abs(oracles.wrap180(value - expected)) < 1e-9
        assert tn.longitude_difference(moon, sun, earth, jd) == value


def test_angular_separation_matches_erfa_sepp(tn, planets_spice, bodies):
    for jd in EPOCHS:
        expected = math.degrees(erfa.sepp(geocentric(4, jd), geocentric(10, jd)))
        value = tn.angular_separation(bodies["Mars"], bodies["Sun"], bodies["Earth"], jd)
        assert abs(value - expected) < 1e-9


def test_ecliptic_longitude_batch_matches_erfa_true_ecliptic(tn, planets_spice, bodies,
                                                             iers_series):
    # The module's nutation (IERS 2010 tables) agrees with ERFA's nut06a to a
    # few microarcseconds; 1e-8 degrees (36 microarcseconds) bounds it.
    values = tn.ecliptic_longitude_batch(bodies["Mars"], bodies["Earth"], EPOCHS)
    lon = oracles.spice_true_ecliptic_longitude(4)
    for jd, value in zip(EPOCHS, values):
        assert 0.0 <= value < 360.0
        assert abs(oracles.wrap180(value - lon(jd))) < 1e-8


def test_declination_batch_matches_spice(tn, planets_spice, bodies):
    values = tn.declination_batch(bodies["Moon"], bodies["Earth"], EPOCHS)
    for jd, value in zip(EPOCHS, values):
        v = geocentric(301, jd)
        assert abs(value - math.degrees(math.asin(v[2] / np.linalg.norm(v)))) < 1e-9


def test_repeated_epochs_and_empty_batches(tn, bodies, iers_series):
    mars, earth, sun = bodies["Mars"], bodies["Earth"], bodies["Sun"]
    twice = tn.ecliptic_longitude_batch(mars, earth, [2455000.0, 2455000.0])
    assert twice[0] == twice[1]
    assert tn.longitude_difference_batch(mars, sun, earth, []) == []
    assert tn.ecliptic_longitude_batch(mars, earth, []) == []
    assert tn.declination_batch(mars, earth, []) == []


def test_zero_difference_vector(tn, bodies):
    earth, sun = bodies["Earth"], bodies["Sun"]
    jd = 2455000.0
    # Longitude 0 for the zero vector: the difference is minus the Sun's longitude.
    sun_lon = tn.longitude_difference(sun, earth, earth, jd)
    assert tn.longitude_difference(earth, sun, earth, jd) == -sun_lon or sun_lon == 180.0
    assert tn.angular_separation(earth, sun, earth, jd) == 0.0
    assert math.isnan(tn.declination_batch(earth, earth, [jd])[0])


def fixed(tn, x, y, z):
    """A constant position: one record of degree 0 over 1e10 seconds."""
    return tn.ChebyshevEvaluator(-5e9, 1e10, 1, 3, 1, [x, y, z])


def test_difference_of_exactly_180_is_180(tn):
    origin = fixed(tn, 0.0, 0.0, 0.0)
    east, west = fixed(tn, 1.0, 0.0, 0.0), fixed(tn, -1.0, 0.0, 0.0)
    assert tn.longitude_difference(east, west, origin, 2451545.0) == 180.0
    assert tn.longitude_difference(west, east, origin, 2451545.0) == 180.0


@pytest.mark.parametrize("name,args", [
    ("longitude_difference_batch", lambda b: (b["Moon"], b["Sun"], b["Earth"])),
    ("ecliptic_longitude_batch", lambda b: (b["Moon"], b["Earth"])),
    ("declination_batch", lambda b: (b["Moon"], b["Earth"])),
])
def test_batch_stops_at_a_non_finite_epoch(tn, bodies, iers_series, name, args):
    with pytest.raises(ValueError, match="^native evaluator epoch must be finite$"):
        getattr(tn, name)(*args(bodies), [2455000.0, 2455001.0, math.nan])


@pytest.mark.parametrize("call,message", [
    (lambda tn, e: tn.longitude_difference(None, e, e, 2451545.0),
     "longitude_difference: target1 evaluator must not be None"),
    (lambda tn, e: tn.longitude_difference_batch(e, e, None, []),
     "longitude_difference_batch: observer evaluator must not be None"),
    (lambda tn, e: tn.ecliptic_longitude_batch(None, e, [2451545.0]),
     "ecliptic_longitude_batch: target evaluator must not be None"),
    (lambda tn, e: tn.declination_batch(e, None, []),
     "declination_batch: observer evaluator must not be None"),
    (lambda tn, e: tn.angular_separation(e, None, e, 2451545.0),
     "angular_separation: target2 evaluator must not be None"),
])
def test_none_evaluator_is_refused(tn, bodies, call, message):
    with pytest.raises(ValueError) as info:
        call(tn, bodies["Earth"])
    assert str(info.value) == message


def test_wrong_argument_types_fail_matching(tn, bodies):
    e = bodies["Earth"]
    with pytest.raises(TypeError):
        tn.longitude_difference_batch(e, e, e, 2451545.0)
    with pytest.raises(TypeError):
        tn.declination_batch(e, 3, [2451545.0])
    # Two Vec3 still reach the vector overload.
    assert tn.angular_separation(tn.Vec3(1, 0, 0), tn.Vec3(0, 1, 0)) == 90.0


def test_nutation_must_be_registered(tmp_path):
    # A fresh interpreter, where no nutation series has been registered yet.
    import subprocess
    import sys

    script = (
        "import _tavri_native as tn\n"
        "a = tn.ChebyshevEvaluator(-5e9, 1e10, 1, 3, 1, [1.0, 2.0, 3.0])\n"
        "o = tn.ChebyshevEvaluator(-5e9, 1e10, 1, 3, 1, [0.0, 0.0, 0.0])\n"
        "for call in (lambda: tn.ecliptic_longitude_batch(a, o, [2451545.0]),\n"
        "             lambda: tn.find_aspects_to_longitude(a, o, 0.0, 0.0, 2451545.0,\n"
        "                                                  2451546.0, 1.0)):\n"
        "    try:\n"
        "        call()\n"
        "    except RuntimeError as e:\n"
        "        print(e)\n"
    )
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         check=True).stdout.splitlines()
    assert out == ["Native IERS 2000_R06 nutation tables are not registered"] * 2
