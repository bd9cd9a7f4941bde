"""Primary-direction arcs: the rotation identities against the Swiss
Ephemeris' house positions (pyswisseph's house_pos, a test-only oracle), the
closed forms of the poles, and every refusal with its message."""

import math

import numpy as np
import pytest
import swisseph as swe

EPS = 23.4392911


def wrap180(x):
    return (x + 180.0) % 360.0 - 180.0


def house_distance(a, b):
    """Distance of two house positions (1 to 13, circular), in houses."""
    return abs((a - b + 6.0) % 12.0 - 6.0)


def equatorial(lon, lat):
    ra, dec, _ = swe.cotrans((lon, lat, 1.0), -EPS)
    return ra, dec


def semi_arcs(dec, geo_lat):
    dsa = math.degrees(math.acos(-math.tan(math.radians(geo_lat)) * math.tan(math.radians(dec))))
    return dsa, 180.0 - dsa


def temporal_fraction(ha, dsa, nsa):
    if abs(ha) <= dsa:
        return ha / dsa
    if ha > 0.0:
        return 1.0 + (ha - dsa) / nsa
    return -1.0 - (-ha - dsa) / nsa


def chart_points(seed, count):
    """Ecliptic points (lon, lat) with small latitudes, as a chart has."""
    rng = np.random.default_rng(seed)
    return [(float(rng.uniform(0.0, 360.0)), float(rng.uniform(-5.0, 5.0))) for _ in range(count)]


@pytest.mark.parametrize("armc, geo_lat", [(123.4, 47.0), (301.0, -33.9), (15.0, 5.0),
                                           (200.0, 60.0)])
def test_arcs_bring_the_promissor_onto_the_significators_circle(tn, armc, geo_lat):
    # Rotating the sky by the arc (ARMC + arc) must give the promissor the
    # house position that the significator has now: the Regiomontanus house
    # position for the under-pole arc, the Placidus one for the mundane arc.
    # Both house positions are closed spherical formulas: 1e-9 of a house.
    points = chart_points(int(armc), 40)
    for (sl, sb), (pl, pb) in zip(points[::2], points[1::2]):
        sra, sdec = equatorial(sl, sb)
        pra, pdec = equatorial(pl, pb)
        sha, pha = wrap180(armc - sra), wrap180(armc - pra)
        arc = tn.regiomontanus_under_pole_arc(sra, sdec, sha, sha < 0.0, pra, pdec, geo_lat)
        assert 0.0 <= arc < 360.0
        before = swe.house_pos(armc, geo_lat, EPS, (sl, sb), b"R")
        after = swe.house_pos(armc + arc, geo_lat, EPS, (pl, pb), b"R")
        assert house_distance(before, after) < 1e-9
        sdsa, snsa = semi_arcs(sdec, geo_lat)
        pdsa, pnsa = semi_arcs(pdec, geo_lat)
        arc = tn.placidian_mundane_arc(temporal_fraction(sha, sdsa, snsa), pha, pdsa, pnsa)
        assert 0.0 <= arc < 360.0
        before = swe.house_pos(armc, geo_lat, EPS, (sl, sb), b"P")
        after = swe.house_pos(armc + arc, geo_lat, EPS, (pl, pb), b"P")
        assert house_distance(before, after) < 1e-9


def test_arc_functions_compose_from_their_parts(tn):
    # The under-pole arcs are the native arc under the significator's pole.
    rng = np.random.default_rng(5)
    for _ in range(50):
        sra, pra = rng.uniform(0, 360, 2)
        sdec, pdec = rng.uniform(-25, 25, 2)
        sha = rng.uniform(-180, 180)
        dsa = rng.uniform(40, 140)
        geo = rng.uniform(-60, 60)
        east = bool(sha < 0)
        pole = tn.regiomontanus_pole_height(sdec, sha, geo)
        assert tn.regiomontanus_under_pole_arc(sra, sdec, sha, east, pra, pdec, geo) == \
            tn.under_pole_arc_native(sra, sdec, east, pra, pdec, pole)
        pole = tn.topocentric_pole_height(sha, dsa, 180 - dsa, abs(sha) < dsa, geo)
        assert tn.topocentric_under_pole_arc(sra, sdec, sha, dsa, 180 - dsa, abs(sha) < dsa, east,
                                             pra, pdec, geo) == \
            tn.under_pole_arc_native(sra, sdec, east, pra, pdec, pole)
        w_s = tn.under_pole_w(sra, sdec, pole, east)
        w_p = tn.under_pole_w(pra, pdec, pole, east)
        assert tn.under_pole_arc_native(sra, sdec, east, pra, pdec, pole) == \
            pytest.approx((w_p - w_s) % 360.0, abs=1e-12)


def test_poles_and_oblique_ascension_in_closed_form(tn):
    rng = np.random.default_rng(9)
    for _ in range(100):
        dec, ha, geo = rng.uniform(-60, 60), rng.uniform(-179, 179), rng.uniform(-70, 70)
        d, h, f = map(math.radians, (dec, ha, geo))
        # sin of the zenith distance of the circle's pole measured from the
        # meridian, |x| / hypot(x, y).
        x = math.sin(h) * math.cos(d)
        y = math.cos(f) * math.cos(d) * math.cos(h) + math.sin(d) * math.sin(f)
        s = abs(x) / math.hypot(x, y)
        assert tn.campanus_regio_sin_zenith_distance(dec, ha, geo) == pytest.approx(s, abs=1e-15)
        assert tn.regiomontanus_pole_height(dec, ha, geo) == \
            pytest.approx(math.degrees(math.asin(math.sin(f) * s)), abs=1e-12)
        dsa = rng.uniform(1, 179)
        upper = bool(rng.integers(2))
        q, semi = (abs(ha), dsa) if upper else (180 - abs(ha), 180 - dsa)
        assert tn.topocentric_pole_height(ha, dsa, 180 - dsa, upper, geo) == \
            pytest.approx(math.degrees(math.atan(math.tan(f) * q / semi)), abs=1e-12)
        pole = rng.uniform(-30, 30)
        ad = math.degrees(math.asin(math.tan(d) * math.tan(math.radians(pole))))
        ra = rng.uniform(0, 360)
        assert tn.under_pole_w(ra, dec, pole, True) == pytest.approx((ra - ad) % 360, abs=1e-9)
        assert tn.under_pole_w(ra, dec, pole, False) == pytest.approx((ra + ad) % 360, abs=1e-9)


def test_values_at_the_special_points(tn):
    assert tn.campanus_regio_sin_zenith_distance(20.0, 0.0, 45.0) == 0.0
    # A pole of the sky seen from the equator lies on the horizon axis, whose
    # circle is the meridian; elsewhere the hypotenuse is not small.
    assert tn.campanus_regio_sin_zenith_distance(90.0, 30.0, 0.0) == 1.0
    assert tn.campanus_regio_sin_zenith_distance(90.0, 30.0, 10.0) == pytest.approx(0.0, abs=1e-15)
    for dec, ha in ((10.0, 40.0), (-70.0, 170.0)):
        assert tn.regiomontanus_pole_height(dec, ha, 0.0) == 0.0
    assert tn.topocentric_pole_height(0.0, 100.0, 80.0, True, 50.0) == 0.0
    assert tn.topocentric_pole_height(180.0, 100.0, 80.0, False, 50.0) == 0.0
    # nsa is not read above the horizon, dsa not below it.
    assert tn.topocentric_pole_height(30.0, 100.0, -1.0, True, 50.0) == \
        tn.topocentric_pole_height(30.0, 100.0, 80.0, True, 50.0)
    assert tn.under_pole_w(-30.0, 20.0, 0.0, True) == 330.0
    # tan(dec) tan(pole) just beyond 1 within 1e-12 is clamped: +-90 of
    # ascensional difference.
    t = math.degrees(math.atan(1.0 / math.tan(math.radians(45.0)) * (1.0 + 5e-13)))
    assert tn.under_pole_w(100.0, 45.0, t, True) == pytest.approx(10.0, abs=1e-9)
    assert tn.under_pole_w(100.0, -45.0, t, False) == pytest.approx(10.0, abs=1e-9)


def test_arc_of_a_point_with_itself_and_the_exchange(tn):
    assert tn.under_pole_arc_native(33.0, 12.0, True, 33.0, 12.0, 40.0) == 0.0
    arc = tn.under_pole_arc_native(33.0, 12.0, True, 80.0, -5.0, 40.0)
    swapped = tn.under_pole_arc_native(80.0, -5.0, True, 33.0, 12.0, 40.0)
    assert swapped == pytest.approx(360.0 - arc, abs=1e-12)
    assert tn.placidian_required_ha(2.0, 100.0, 80.0) == 180.0
    assert tn.placidian_required_ha(-2.0, 100.0, 80.0) == -180.0
    assert tn.placidian_required_ha(0.5, 100.0, 80.0) == 50.0
    assert tn.placidian_required_ha(1.5, 100.0, 80.0) == 140.0
    assert tn.placidian_required_ha(-1.5, 100.0, 80.0) == -140.0
    # A promissor already at the significator's fraction: 0, never 360.
    assert tn.placidian_mundane_arc(0.3, 0.3 * 97.0, 97.0, 83.0) == 0.0
    assert tn.placidian_mundane_arc(0.1, 0.1 * 97.0 + 1e-15, 97.0, 83.0) == 0.0
    for value in (tn.placidian_required_ha(math.nan, 1.0, 1.0),
                  tn.placidian_mundane_arc(0.5, math.inf, 90.0, 90.0)):
        assert math.isnan(value)


CR = "Campanus-Regiomontanus"
TP = "Topocentric pole"
OA = "Oblique ascension under pole"
REFUSALS = [
    # (function, arguments, exception type, message)
    ("campanus_regio_sin_zenith_distance", (10.0, 20.0, 90.0), ValueError,
     CR + " geometry requires geographic latitude in (-90, 90)"),
    ("campanus_regio_sin_zenith_distance", (10.0, 20.0, -90.0), ValueError,
     CR + " geometry requires geographic latitude in (-90, 90)"),
    # The latitude is checked before the coordinates.
    ("campanus_regio_sin_zenith_distance", (math.nan, 20.0, math.inf), ValueError,
     CR + " geometry requires geographic latitude in (-90, 90)"),
    ("campanus_regio_sin_zenith_distance", (10.0, math.inf, 45.0), ValueError,
     CR + " geometry requires finite equatorial coordinates"),
    # On the meridian 1e-7 degrees from the celestial pole, seen from 1e-7
    # degrees south of the equator: the north point of the horizon, on the
    # horizon axis, and neither a pole of the sky nor on the equator.
    ("campanus_regio_sin_zenith_distance", (89.9999999, 0.0, 89.9999999 - 90.0), ValueError,
     CR + " house circle is singular at the horizon axis"),
    ("regiomontanus_pole_height", (math.nan, 20.0, 45.0), ValueError,
     CR + " geometry requires finite equatorial coordinates"),
    ("regiomontanus_pole_height", (-89.9999999, 0.0, 90.0 - 89.9999999), ValueError,
     CR + " house circle is singular at the horizon axis"),
    ("topocentric_pole_height", (10.0, 90.0, 90.0, True, 90.0), ValueError,
     TP + " requires geographic latitude in (-90, 90)"),
    ("topocentric_pole_height", (math.nan, 90.0, 90.0, True, 45.0), ValueError,
     TP + " requires finite equatorial coordinates"),
    ("topocentric_pole_height", (10.0, 0.0, 90.0, True, 45.0), ValueError,
     TP + " requires a non-zero semi-arc"),
    ("topocentric_pole_height", (10.0, 90.0, -5.0, False, 45.0), ValueError,
     TP + " requires a non-zero semi-arc"),
    ("topocentric_pole_height", (10.0, 1e-9, 90.0, True, 45.0), ValueError,
     TP + " requires a non-zero semi-arc"),
    ("under_pole_w", (math.nan, 10.0, 10.0, True), ValueError, OA + " requires finite coordinates"),
    ("under_pole_w", (10.0, 10.0, math.inf, True), ValueError, OA + " requires finite coordinates"),
    ("under_pole_w", (10.0, 60.0, 60.0, True), ValueError, OA + " has no real spherical solution"),
    ("under_pole_arc_native", (10.0, 10.0, True, 20.0, 80.0, 30.0), ValueError,
     OA + " has no real spherical solution"),
    ("regiomontanus_under_pole_arc", (10.0, 10.0, 20.0, True, 20.0, 10.0, 90.0), ValueError,
     CR + " geometry requires geographic latitude in (-90, 90)"),
    ("topocentric_under_pole_arc", (10.0, 10.0, 20.0, 0.0, 90.0, True, True, 20.0, 10.0, 45.0),
     ValueError, TP + " requires a non-zero semi-arc"),
    ("topocentric_under_pole_arc", (10.0, 89.0, 20.0, 100.0, 80.0, True, True, 20.0, 10.0, 60.0),
     ValueError, OA + " has no real spherical solution"),
]


@pytest.mark.parametrize("name, args, exc, message", REFUSALS,
                         ids=[f"{r[0]}-{i}" for i, r in enumerate(REFUSALS)])
def test_refusals(tn, name, args, exc, message):
    with pytest.raises(exc) as e:
        getattr(tn, name)(*args)
    assert str(e.value) == message


def test_named_arguments(tn):
    assert tn.topocentric_under_pole_arc(sig_ra=10.0, sig_dec=5.0, sig_ha=-30.0, sig_dsa=95.0,
                                         sig_nsa=85.0, sig_upper=True, sig_is_eastern=True,
                                         prom_ra=40.0, prom_dec=-3.0, geo_lat=45.0) == \
        tn.topocentric_under_pole_arc(10.0, 5.0, -30.0, 95.0, 85.0, True, True, 40.0, -3.0, 45.0)
    assert tn.placidian_mundane_arc(sig_f=0.5, prom_ha=10.0, prom_dsa=90.0, prom_nsa=90.0) == 35.0
