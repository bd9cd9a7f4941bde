"""IAU 2006 mean obliquity against ERFA obl06."""

import math

import erfa
import numpy as np
import pytest


def test_mean_obliquity_matches_obl06(tn):
    # Same polynomial; ERFA evaluates it by Horner's rule in radians, so the
    # results differ by a few roundings of ~84381 arcseconds: 1e-12 degrees.
    for jd in np.linspace(2451545.0 - 365250.0, 2451545.0 + 365250.0, 4001):
        jd = float(jd)
        assert tn.mean_obliquity_p03(jd) == pytest.approx(math.degrees(erfa.obl06(jd, 0.0)), abs=1e-12)


def test_mean_obliquity_at_j2000_and_docstring(tn):
    assert tn.mean_obliquity_p03(2451545.0) == 84381.406 / 3600.0
    assert tn.mean_obliquity_p03(jd_tt=2451545.0) == 84381.406 / 3600.0
    assert tn.mean_obliquity_p03.__doc__.strip().endswith("IAU 2006 Mean Obliquity (P03 model).")


def test_mean_obliquity_is_not_reduced(tn):
    # Far outside the model's range the polynomial runs away; it is returned as is.
    value = tn.mean_obliquity_p03(2451545.0 + 36525.0 * 1000.0)
    assert value < -360.0
    assert math.isnan(tn.mean_obliquity_p03(math.nan))
