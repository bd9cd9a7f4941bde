"""Precession-bias, nutation and true-equator matrices of date and the longitude
on the true ecliptic of date, against ERFA (pyerfa).

These routines are native only (the module does not expose them to Python);
the tests reach them through a small test-only extension compiled against the
native library (native_probe.cpp)."""

import math

import erfa
import numpy as np
import pytest

J2000 = 2451545.0
CENTURY = 36525.0
ARCSEC = 4.84813681109536e-6


@pytest.fixture(scope="module")
def rng():
    return np.random.default_rng(2006)


def ltpb(jd):
    """ERFA's long-term precession-bias matrix (Vondrak, Capitaine and Wallace
    2011, with the IERS first-order frame bias) at a Julian date."""
    return erfa.ltpb(erfa.epj(jd, 0.0))


def longitude_from_matrix(m, v, obliquity):
    x, y, z = m @ v
    return math.degrees(math.atan2(math.sin(obliquity) * z + math.cos(obliquity) * y, x))


def test_precession_bias_within_50_centuries_is_iau2006(probe, rng):
    # Same Fukushima-Williams angles and P03 obliquity as eraPmat06; the
    # matrices differ only by rounding of the products (1e-15).
    dates = np.concatenate([[J2000, J2000 + 0.5, 2415020.5, 2488069.5,
                             J2000 + 50 * CENTURY, J2000 - 50 * CENTURY],
                            J2000 + rng.uniform(-50, 50, 200) * CENTURY])
    for jd in dates:
        assert np.abs(np.array(probe.precession_bias_matrix(jd)) - erfa.pmat06(jd, 0.0)).max() < 1e-15


def test_precession_bias_beyond_50_centuries_is_long_term(probe, rng):
    # The long-term model against ERFA's implementation of the published
    # tables, out to 2000 centuries either side (the model's validity range).
    # ERFA takes a Julian epoch, which at 2e5 years rounds at 3e-11 years; the
    # periodic terms (75000" at periods from 157 centuries) carry that into
    # the matrix at up to 1e-14.
    dates = np.concatenate([[J2000 + 50 * CENTURY + 1, J2000 - 50 * CENTURY - 1,
                             J2000 + 2000 * CENTURY, J2000 - 2000 * CENTURY],
                            J2000 + rng.choice([-1, 1], 200) * rng.uniform(50.001, 2000, 200) * CENTURY])
    for jd in dates:
        pb = np.array(probe.precession_bias_matrix(jd))
        assert np.abs(pb - ltpb(jd)).max() < 2e-14
        # A rotation to 1e-13: the first-order bias is orthogonal only to
        # (8e-8)^2, the pole vectors are unit vectors only to rounding.
        assert np.abs(pb @ pb.T - np.eye(3)).max() < 1e-13


@pytest.mark.parametrize("sign", [1, -1])
def test_switch_between_the_models(probe, sign):
    # |t| = 50 exactly is the IAU 2006 branch, one day further the long-term
    # one. The longitude jumps there by the disagreement of the two models
    # (+29.6" at +50 centuries, -10.5" at -50), not by a fault of either side.
    edge = J2000 + sign * 50 * CENTURY
    beyond = edge + sign * 1.0
    v = np.array([0.8, 0.3, 0.2])
    obliquity_edge = erfa.obl06(edge, 0.0)
    obliquity_beyond = erfa.obl06(beyond, 0.0)
    ours_edge = probe.true_ecliptic_longitude_of_date(*v, edge, 0.0, 0.0)
    ours_beyond = probe.true_ecliptic_longitude_of_date(*v, beyond, 0.0, 0.0)
    assert ours_edge == pytest.approx(
        longitude_from_matrix(erfa.pmat06(edge, 0.0), v, obliquity_edge), abs=1e-12)
    assert ours_beyond == pytest.approx(
        longitude_from_matrix(ltpb(beyond), v, obliquity_beyond), abs=1e-12)
    jump = (ours_beyond - ours_edge) * 3600
    assert abs(jump) == pytest.approx(29.6 if sign > 0 else 10.5, abs=0.1)


def test_nutation_matrix_matches_erfa_numat(probe, rng):
    for _ in range(100):
        eps = rng.uniform(0.38, 0.42)
        dpsi, deps = rng.uniform(-1e-4, 1e-4, 2)
        ours = np.array(probe.nutation_matrix(eps, dpsi, deps))
        assert np.abs(ours - erfa.numat(eps, dpsi, deps)).max() < 1e-15


def test_true_equator_matrix_matches_erfa_pnm06a(probe, rng):
    # With ERFA's own nutation passed in, eraPnm06a is the same rotation
    # (Fukushima-Williams with psi + dpsi and eps_A + deps): rounding only.
    for jd in np.concatenate([[J2000, 2460676.5], J2000 + rng.uniform(-50, 50, 100) * CENTURY]):
        dpsi, deps = erfa.nut06a(jd, 0.0)
        ours = np.array(probe.nutation_precession_bias_matrix(jd, dpsi, deps))
        assert np.abs(ours - erfa.pnm06a(jd, 0.0)).max() < 1e-15
        assert probe.true_equator_mean_obliquity(jd, dpsi, deps) == pytest.approx(
            erfa.obl06(jd, 0.0), abs=1e-15)
    # Beyond 50 centuries: the nutation matrix applied after the long-term one.
    for jd in (J2000 + 120 * CENTURY, J2000 - 333.3 * CENTURY):
        dpsi, deps = 3e-5, -4e-5
        expected = erfa.numat(erfa.obl06(jd, 0.0), dpsi, deps) @ ltpb(jd)
        ours = np.array(probe.nutation_precession_bias_matrix(jd, dpsi, deps))
        assert np.abs(ours - expected).max() < 1e-15


def test_mean_ecliptic_longitude_matches_erfa_eqec06(probe, rng):
    # With zero nutation the true ecliptic is the mean ecliptic of date, which
    # eraEqec06 reaches by another path (eraEcm06). 1e-11 deg = 36 nano-arcsec.
    for _ in range(200):
        jd = J2000 + rng.uniform(-50, 50) * CENTURY
        ra, dec = rng.uniform(0, 2 * math.pi), rng.uniform(-1.5, 1.5)
        r = 10 ** rng.uniform(-3, 9)
        v = r * np.array([math.cos(dec) * math.cos(ra), math.cos(dec) * math.sin(ra), math.sin(dec)])
        expected = math.degrees(erfa.eqec06(jd, 0.0, ra, dec)[0])
        expected = (expected + 180.0) % 360.0 - 180.0
        ours = probe.true_ecliptic_longitude_of_date(*v, jd, 0.0, 0.0)
        assert -180.0 <= ours <= 180.0
        assert (ours - expected + 180.0) % 360.0 - 180.0 == pytest.approx(0.0, abs=1e-11)


def test_true_ecliptic_longitude_with_nutation(probe, rng):
    # ICRS -> true equator (eraPnm06a) -> true ecliptic (rotation by the
    # true obliquity eps_A + deps), with ERFA's nutation passed in.
    for _ in range(200):
        jd = J2000 + rng.uniform(-5, 5) * CENTURY
        v = rng.normal(size=3) * 1e8
        dpsi, deps = erfa.nut06a(jd, 0.0)
        expected = longitude_from_matrix(erfa.pnm06a(jd, 0.0), v, erfa.obl06(jd, 0.0) + deps)
        assert probe.true_ecliptic_longitude_of_date(*v, jd, dpsi, deps) == pytest.approx(
            expected, abs=1e-11)


def test_longitude_edge_cases(probe):
    # At J2000 with zero nutation the precession is the frame bias alone: the
    # ICRS x axis lies at 0.0068" on the ecliptic of date.
    assert probe.true_ecliptic_longitude_of_date(1, 0, 0, J2000, 0, 0) * 3600 == pytest.approx(
        0.0068, abs=5e-5)
    assert probe.true_ecliptic_longitude_of_date(0, 0, 0, J2000, 0, 0) == 0.0
    assert probe.true_ecliptic_longitude_of_date(0, 0, 0, J2000 + 300 * CENTURY, 0, 0) == 0.0
    # The vector's length does not matter.
    a = probe.true_ecliptic_longitude_of_date(1e-9, -2e-9, 3e-9, 2460000.5, 1e-5, 2e-5)
    b = probe.true_ecliptic_longitude_of_date(1e9, -2e9, 3e9, 2460000.5, 1e-5, 2e-5)
    assert a == pytest.approx(b, abs=1e-12)
    # Directions near 180 degrees stay within [-180, 180].
    v = -np.array(probe.nutation_precession_bias_matrix(2460000.5, 0, 0))[0]
    assert abs(probe.true_ecliptic_longitude_of_date(*v, 2460000.5, 0, 0)) == pytest.approx(180.0)


@pytest.mark.parametrize("jd", [math.nan, math.inf, -math.inf])
def test_non_finite_epochs_give_non_finite_results(probe, jd):
    assert math.isnan(probe.true_ecliptic_longitude_of_date(1, 2, 3, jd, 0, 0))
    assert np.isnan(np.array(probe.precession_bias_matrix(jd))).all()
