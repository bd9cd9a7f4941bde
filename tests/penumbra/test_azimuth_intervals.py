"""The lawful azimuth interval and the envelope candidates: closed forms of
cylinders through the Earth's centre, the Moon-shadow cases against the numpy
and scipy oracle, the mapping of failures to ValueError and ArithmeticError,
and the refusal of degenerate before and after rows."""

import math

import mpmath as mp
import numpy as np
import pytest

import _tavri_native as tn
from devkit.penumbra_oracle import (TWO_PI, basis_row, clearance, envelope_roots,
                                    half_chord_sq, lawful_limbs, moon_shadow, row_of_basis)
from lock_release import COUNT, count_while_running

U, V = [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]


def cylinder(radius_km):
    """A cylinder along +x through the Earth's centre (slope 0); its generator
    at azimuth az meets the ellipsoid where (r cos az)^2/a^2 + (r sin az)^2/b^2
    <= 1."""
    return basis_row([0.0, 0.0, 0.0], [1.0, 0.0, 0.0], -1e5, radius_km, 0.0, U, V)


def circular_distance(a, b):
    return abs((a - b + math.pi) % TWO_PI - math.pi)


def test_cylinder_limbs_in_closed_form():
    # r = 6370 km: cos^2 az = (1/r^2 - 1/b^2) / (1/a^2 - 1/b^2) at the limbs,
    # az = +-0.6635137108666653 about the maximum at azimuth 0; the samples at
    # 0 and 180 degrees are equal, and the search refines around the first.
    start, end, full = tn.penumbral_lawful_azimuth_interval(cylinder(6370.0))
    assert full == 0.0
    # 1e-12 rad: the limb bisection runs to the last bit; what is left is the
    # rounding of the half-chord near its zero (slope ~1e8 km^2/rad).
    assert circular_distance(start, -0.6635137108666653) < 1e-12
    assert circular_distance(end, 0.6635137108666653) < 1e-12
    assert end - start == pytest.approx(2 * 0.6635137108666653, abs=1e-12)


def test_cylinder_full_circle_and_miss():
    start, end, full = tn.penumbral_lawful_azimuth_interval(cylinder(6000.0))
    assert full == 1.0 and end == start + TWO_PI
    # The maximum is at azimuth 0 (tied with pi, refined around 0); 1e-6 rad
    # is the reach of a golden section on a flat maximum. The azimuth is
    # reduced into [0, 2 pi), 2 pi itself excluded.
    assert 0.0 <= start < TWO_PI and circular_distance(start, 0.0) < 1e-6
    with pytest.raises(ArithmeticError) as excinfo:
        tn.penumbral_lawful_azimuth_interval(cylinder(6380.0))
    assert type(excinfo.value) is ArithmeticError
    assert str(excinfo.value) == "penumbral cone has no strict WGS-84 intersection"
    with pytest.raises(ArithmeticError, match="^penumbral cone has no strict WGS-84 intersection$"):
        tn.penumbral_envelope_candidates(cylinder(6380.0), row_of_basis(cylinder(6380.0)),
                                         row_of_basis(cylinder(6390.0)))


def test_lawful_arcs_of_the_moon_shadow_against_the_oracle(moon_cases):
    # Limbs: zeros of the squared half-chord on a 0.01-degree grid refined by
    # brentq; 1e-9 rad is far above both searches' rounding (~1e-15 rad).
    full_circles = 0
    for basis, _, _ in moon_cases:
        start, end, full = tn.penumbral_lawful_azimuth_interval(basis)
        limbs = lawful_limbs(basis)
        if full:
            full_circles += 1
            assert limbs == [] and end == start + TWO_PI
            assert half_chord_sq(basis, np.linspace(0, TWO_PI, 3601)).min() > 0
            continue
        assert len(limbs) == 2 and start < end < start + TWO_PI
        assert sorted([start % TWO_PI, end % TWO_PI]) == pytest.approx(limbs, abs=1e-9)
        # The arc is the side of the limbs where the generators pierce.
        inside = half_chord_sq(basis, np.linspace(start, end, 101)[1:-1])
        assert inside.min() > 0
    assert 0 < full_circles < len(moon_cases)


def turned_cylinder(radius_km, turn_rad):
    """cylinder(radius_km) with its basis turned by turn_rad about the axis: the
    generator of azimuth az lies where cylinder's lies at az - turn_rad."""
    c, s = math.cos(turn_rad), math.sin(turn_rad)
    return basis_row([0.0, 0.0, 0.0], [1.0, 0.0, 0.0], -1e5, radius_km, 0.0, [0.0, c, -s],
                     [0.0, s, c])


def moved_apart(basis, shift_u_km, shift_v_km, radius_change_km=0.0):
    """Before and after rows of a basis row moved by -+(shift_u u + shift_v v) and
    with their radii changed by -+radius_change / 2."""
    before, after = row_of_basis(basis), row_of_basis(basis)
    for i in range(3):
        shift = shift_u_km * basis[9 + i] + shift_v_km * basis[12 + i]
        before[i] -= shift
        after[i] += shift
    before[6] -= radius_change_km / 2.0
    after[6] += radius_change_km / 2.0
    return before, after


@pytest.mark.parametrize("radius_km, turn_rad, shift_uv_km, expected", [
    # Moving the before and after rows by -+50 km along u (y), the clearances
    # of an Earth point are equal where its offset from the axis is
    # perpendicular to the motion: azimuths pi/2 and 3 pi/2; along v (z), 0
    # and pi (the first across the arc's seam, which begins at the maximum
    # near azimuth 0).
    (3000.0, 0.0, (50.0, 0.0), [math.pi / 2, 3 * math.pi / 2]),
    (3000.0, 0.0, (0.0, 50.0), [0.0, math.pi]),
    # Here the root at azimuth 0 is found twice, a hair below 2 pi and at 0:
    # one candidate across the seam.
    (2037.0, 0.0, (0.0, 50.0), [0.0, math.pi]),
    # A partial arc from -0.51 to 0.82 rad: its root at azimuth 0 is found a
    # few 1e-16 rad below 0, where fmod(az, 2 pi) + 2 pi rounds to 2 pi; the
    # candidate's azimuth is 0.
    (6370.0, 0.1534, (0.0, 50.0), [0.0]),
])
def test_envelope_roots_of_a_cylinder_in_closed_form(radius_km, turn_rad, shift_uv_km, expected):
    basis = turned_cylinder(radius_km, turn_rad)
    candidates = tn.penumbral_envelope_candidates(basis, *moved_apart(basis, *shift_uv_km))
    assert len(candidates) == len(expected)
    azimuths = [c.azimuth_rad for c in candidates]
    assert azimuths == sorted(azimuths) and all(0.0 <= a < TWO_PI for a in azimuths)
    # 1e-9 rad: the objective's slope is ~100 km/rad, so the root tolerance
    # of 1e-12 km leaves 1e-14 rad.
    for found, exact in zip(sorted(azimuths, key=lambda a: circular_distance(a, expected[0])),
                            expected):
        assert circular_distance(found, exact) < 1e-9


def cylinder_objective(radius_km, shift_km, shift_azimuth_rad, radius_change_km):
    """The envelope objective of moved_apart on cylinder(radius_km) in closed
    form (mpmath): an Earth point's offset from every axis is r w, so the
    clearances differ by dr + |r w + s| - |r w - s|, s the shift."""
    r, s, dr = (mp.mpf(x) for x in (radius_km, shift_km, radius_change_km))

    def g(az):
        c = mp.cos(az - shift_azimuth_rad)
        return dr + mp.sqrt(r * r + s * s + 2 * r * s * c) - mp.sqrt(r * r + s * s - 2 * r * s * c)

    return g


def closed_form_roots(g, brackets):
    with mp.workdps(30):
        return [float(mp.findroot(g, bracket, solver="illinois")) % TWO_PI for bracket in brackets]


def test_narrow_bump_between_grid_nodes_yields_both_crossings():
    # The objective peaks at +1e-7 km a tenth of a grid step after node 100 of
    # the full circle and is negative at every grid node: the cells on both
    # sides of the node look monotone, and the two crossings 9e-5 rad apart
    # come from the golden-section maximum about the node.
    radius, shift = 3000.0, 50.0
    basis = cylinder(radius)
    start, end, _ = tn.penumbral_lawful_azimuth_interval(basis)
    peak = start + 100.1 * (end - start) / 360.0
    change = 1e-7 - 2.0 * shift
    rows = moved_apart(basis, shift * math.cos(peak), shift * math.sin(peak), change)
    found = [c.azimuth_rad for c in tn.penumbral_envelope_candidates(basis, *rows)]
    g = cylinder_objective(radius, shift, peak, change)
    expected = closed_form_roots(g, [(peak - 1e-3, peak), (peak, peak + 1e-3)])
    # 2e-9 rad: at the crossings the slope is 4.5e-3 km/rad, and the search
    # stops within 1e-12 km of zero, on values rounded at ~1e-12 km.
    assert found == pytest.approx(expected, abs=2e-9)


def test_two_roots_next_to_the_start_of_the_arc_are_found():
    # The objective dips to -1e-5 km 1.2e-3 rad after the start of the full
    # circle; the first cell's ends and midpoint rise monotonically and no
    # interior grid node is an extreme, so only the probes close to the end
    # see the two crossings, 9e-4 rad apart.
    radius, shift = 3000.0, 50.0
    basis = cylinder(radius)
    start, _, _ = tn.penumbral_lawful_azimuth_interval(basis)
    dip = start + 1.2e-3
    change = 2.0 * shift - 1e-5
    rows = moved_apart(basis, -shift * math.cos(dip), -shift * math.sin(dip), change)
    found = [c.azimuth_rad for c in tn.penumbral_envelope_candidates(basis, *rows)]
    g = cylinder_objective(radius, shift, dip - math.pi, change)
    expected = closed_form_roots(g, [(dip - 1e-3, dip), (dip, dip + 1e-3)])
    # 1e-10 rad: the slope at the crossings is 0.045 km/rad.
    assert found == pytest.approx(expected, abs=1e-10)


def test_envelope_candidates_of_the_moon_shadow_against_the_oracle(moon_cases):
    # Root sets: the oracle objective on a grid of 20000 steps over the arc,
    # brentq on each sign change; equal within 1e-9 rad (both refine to the
    # last bits; the objective's slope is tens of km/rad).
    total = 0
    for basis, before, after in moon_cases:
        start, end, _ = tn.penumbral_lawful_azimuth_interval(basis)
        candidates = tn.penumbral_envelope_candidates(basis, before, after)
        expected = envelope_roots(basis, before, after, start, end)
        assert [c.azimuth_rad for c in candidates] == pytest.approx(expected, abs=1e-9)
        for c in candidates:
            x = np.array([c.xyz_itrf_km])
            # Equal clearances to 1e-9 km, and both near the cone's own 0: the
            # point lies on the basis cone, between the before and after cones.
            assert clearance(after, x)[0] == pytest.approx(clearance(before, x)[0], abs=1e-9)
            assert abs(clearance(row_of_basis(basis), x)[0]) < 1e-8
            # The half-chord of the candidate's generator, 1e-9 relative.
            assert c.signed_half_chord_sq_km2 == pytest.approx(
                half_chord_sq(basis, c.azimuth_rad)[0], rel=1e-9)
        total += len(candidates)
    assert total >= 6


def test_validation_order_of_the_three_rows():
    basis = moon_shadow((0.0, 5000.0))
    good = row_of_basis(basis)
    bad_axis = good[:3] + [2.0, 0.0, 0.0] + good[6:]
    bad_radius = good[:6] + [math.nan, good[7]]
    bad_basis = basis[:9] + [math.nan] + basis[10:]
    cases = [
        ((bad_basis, bad_axis, bad_radius), "penumbral shadow basis must be finite"),
        ((basis, bad_axis, bad_radius), "penumbral shadow axis must be unit length"),
        ((basis, good, bad_radius), "penumbral shadow cone terms must be finite"),
        # Identical rows are refused after the three validations, and before
        # any geometry: this basis row misses the Earth altogether.
        ((cylinder(7000.0), good, good),
         "penumbral_envelope_candidates: before_shadow_row and after_shadow_row must differ"),
        ((basis, good, list(good)),
         "penumbral_envelope_candidates: before_shadow_row and after_shadow_row must differ"),
    ]
    for args, message in cases:
        with pytest.raises(ValueError) as excinfo:
            tn.penumbral_envelope_candidates(*args)
        assert type(excinfo.value) is ValueError and str(excinfo.value) == message


def test_rows_too_close_to_separate_stop_with_arithmetic_error():
    # A plane point moved by 5e-11 km: the objective is rounding noise of
    # either sign at every azimuth, and its roots are countless. The search
    # stops at 4096 roots instead of returning tens of thousands of points.
    basis = moon_shadow((0.0, 5000.0))
    before, after = row_of_basis(basis), row_of_basis(basis)
    after[1] += 5e-11
    with pytest.raises(ArithmeticError) as excinfo:
        tn.penumbral_envelope_candidates(basis, before, after)
    assert type(excinfo.value) is ArithmeticError
    assert str(excinfo.value) == (
        "penumbral_envelope_candidates: more than 4096 azimuth roots; before_shadow_row and "
        "after_shadow_row are too close to separate")


def test_no_root_gives_an_empty_list_and_the_search_runs_without_the_lock():
    # After and before differ by a radius change only: the clearances differ
    # by the same 0.5 km everywhere. Its rounding makes every cell look
    # non-monotone, so the search splits every cell down to the narrowest
    # (a few seconds of work): meanwhile this thread keeps running Python
    # code, which it could not while the call held the interpreter lock.
    basis = moon_shadow((0.0, 5000.0))
    before, after = row_of_basis(basis), row_of_basis(basis)
    after[6] += 0.5
    outcome = {}

    def run():
        outcome["candidates"] = tn.penumbral_envelope_candidates(basis, before, after)

    assert count_while_running(run) == COUNT
    assert outcome["candidates"] == []


def test_keyword_arguments_and_result_members():
    basis = cylinder(3000.0)
    before, after = row_of_basis(basis), row_of_basis(basis)
    before[1] -= 50.0
    after[1] += 50.0
    arc = tn.penumbral_lawful_azimuth_interval(shadow_row=basis)
    assert isinstance(arc, list) and len(arc) == 3
    (first, _) = tn.penumbral_envelope_candidates(shadow_row=basis, before_shadow_row=before,
                                                  after_shadow_row=after)
    assert isinstance(first.xyz_itrf_km, list) and len(first.xyz_itrf_km) == 3
    with pytest.raises(AttributeError):
        first.azimuth_rad = 0.0
    with pytest.raises(TypeError):
        tn.PenumbralEnvelopeCandidate()
