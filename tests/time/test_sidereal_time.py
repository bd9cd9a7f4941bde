"""Earth rotation angle and sidereal time against ERFA (era00, gmst06, eect00, nut06a)."""

import math

import erfa
import numpy as np
import pytest

UAS_PER_DEG = 3.6e9
J2000 = 2451545.0
# 1800 to 2200, with the dates near J2000 sampled more densely.
JDS = np.concatenate([np.linspace(J2000 - 146100.0, J2000 + 146100.0, 1501),
                      J2000 + np.linspace(-3.0, 3.0, 97)])


def wrap(deg):
    return (deg + 180.0) % 360.0 - 180.0


def rounding_tolerance_deg(jd):
    # The rotation is one product 1.0027378119113546 * d in a double, d the
    # days from J2000 (ERFA splits the date); its rounding, a few ulp of |d|
    # turns, is the whole difference.
    return 360.0 * 4.0 * 2.2e-16 * (abs(jd - J2000) + 1.0)


def test_earth_rotation_angle_matches_era00(tn):
    for jd in map(float, JDS):
        ours = tn.earth_rotation_angle(jd)
        assert 0.0 <= ours < 360.0
        assert abs(wrap(ours - math.degrees(erfa.era00(jd, 0.0)))) <= rounding_tolerance_deg(jd), jd


def test_gmst_matches_gmst06_with_tt_equal_to_ut(tn):
    # The module evaluates the IAU 2006 polynomial in centuries of UT; ERFA's
    # gmst06 in centuries of TT: passing the UT date as TT makes them the same
    # model.
    for jd in map(float, JDS):
        ours = tn.greenwich_mean_sidereal_time(jd)
        assert 0.0 <= ours < 360.0
        ref = math.degrees(erfa.gmst06(jd, 0.0, jd, 0.0))
        assert abs(wrap(ours - ref)) <= rounding_tolerance_deg(jd) + 1e-12, jd


def test_earth_rotation_angle_at_j2000(tn):
    assert tn.earth_rotation_angle(J2000) == pytest.approx(280.46061837504, abs=1e-12)


def test_equation_of_equinoxes_matches_erfa(tn):
    # AST - GMST = dpsi cos(eps) + complementary terms. The module keeps the
    # eight largest periodic terms and the t term of eect00's 34; the omitted
    # amplitudes add up to about 9 microarcseconds: tolerance 10.
    worst = 0.0
    for jd in map(float, JDS[::3]):
        dpsi, deps = erfa.nut06a(jd, 0.0)
        eps = erfa.obl06(jd, 0.0) + deps
        ast = tn.apparent_sidereal_time(jd, math.degrees(dpsi), math.degrees(eps))
        assert 0.0 <= ast < 360.0
        ee = wrap(ast - tn.greenwich_mean_sidereal_time(jd))
        ref = math.degrees(dpsi * math.cos(eps) + erfa.eect00(jd, 0.0))
        worst = max(worst, abs(ee - ref) * UAS_PER_DEG)
    assert worst < 10.0


def test_complementary_terms_alone(tn):
    # With no nutation the difference is the complementary terms, at most
    # about 2.7 milliarcseconds.
    for jd in map(float, JDS[::5]):
        ee = wrap(tn.apparent_sidereal_time(jd, 0.0, 23.4) - tn.greenwich_mean_sidereal_time(jd))
        assert abs(ee) * 3600.0 < 0.0028
        assert abs(ee - math.degrees(erfa.eect00(jd, 0.0))) * UAS_PER_DEG < 10.0


def test_keyword_names(tn):
    assert tn.apparent_sidereal_time(jd_ut=J2000, nutation_longitude=0.0, obliquity=0.0) == \
        tn.apparent_sidereal_time(J2000, 0.0, 0.0)
    assert tn.greenwich_mean_sidereal_time(jd_ut=J2000) == tn.greenwich_mean_sidereal_time(J2000)
    assert tn.earth_rotation_angle(jd_ut=J2000) == tn.earth_rotation_angle(J2000)


def test_reduction_never_returns_360(tn):
    # An equation of the equinoxes that cancels the mean sidereal time to
    # within a rounding leaves a tiny negative sum, which x - 360 floor(x/360)
    # turns into exactly 360: the result must be 0 there.
    jd = J2000 + 0.3
    gmst = tn.greenwich_mean_sidereal_time(jd)
    ct_deg = tn.apparent_sidereal_time(jd, 0.0, 90.0) - gmst
    while gmst > 1.0:  # move to a date where GMST is small, so ulps are tiny
        jd -= gmst / 360.98564736629
        gmst = tn.greenwich_mean_sidereal_time(jd)
        ct_deg = wrap(tn.apparent_sidereal_time(jd, 0.0, 90.0) - gmst)
    centre = -(gmst + ct_deg)
    results = []
    for nl in (centre + k * 1e-17 for k in range(-3000, 3001)):
        results.append(tn.apparent_sidereal_time(jd, nl, 0.0))
    assert all(0.0 <= r < 360.0 for r in results)
    # The sweep crossed zero: positive sums on one side, the band of sums
    # that round to 360 (mapped to 0) on the other.
    assert results.count(0.0) > 100 and max(results) > 0.0


@pytest.mark.parametrize("fn, args", [
    ("earth_rotation_angle", ()),
    ("greenwich_mean_sidereal_time", ()),
    ("apparent_sidereal_time", (0.0, 23.4)),
])
def test_non_finite_dates_give_nan(tn, fn, args):
    for jd in (math.nan, math.inf):
        assert math.isnan(getattr(tn, fn)(jd, *args))
