"""The penumbral clearance scanner: a shadow passage over many sites against a
numpy vectorisation and scipy.signal.argrelextrema, the witness sample, and
the checks of construction and scan in their order."""

import math

import erfa
import numpy as np
import pytest
from scipy.signal import argrelextrema

import _tavri_native as tn
from devkit.penumbra_oracle import clearance

NAN, INF = math.nan, math.inf


def passage(n_epochs, seed=7):
    """A penumbra crossing the Earth: the axis turns slowly and its plane
    point moves across the fundamental plane at 0.6 km/s, epochs 2 minutes
    apart; the radius breathes by a few km."""
    rng = np.random.default_rng(seed)
    jd = 2460000.5 + np.arange(n_epochs) * (120.0 / 86400.0)
    tilt = np.linspace(-0.02, 0.02, n_epochs)
    axis = np.stack([np.cos(tilt), np.sin(tilt), 0.3 * tilt], axis=1)
    axis /= np.linalg.norm(axis, axis=1)[:, None]
    t = np.linspace(-1.0, 1.0, n_epochs)
    plane = np.stack([np.zeros(n_epochs), 9000.0 * t, 2500.0 + 800.0 * t ** 2], axis=1)
    radius = 3536.0 + 4.0 * np.sin(3.0 * t) + rng.normal(0.0, 0.01, n_epochs)
    slope = np.full(n_epochs, 0.00468)
    rows = np.column_stack([plane, axis, radius, slope])
    return jd, rows


def sites(n):
    rng = np.random.default_rng(11)
    lon = rng.uniform(-180.0, 180.0, n)
    lat = np.degrees(np.arcsin(rng.uniform(-1.0, 1.0, n)))
    h = rng.uniform(0.0, 3000.0, n)
    xyz = erfa.gd2gc(1, np.radians(lon), np.radians(lat), h)
    return xyz / 1000.0


def test_scan_against_numpy_and_argrelextrema():
    jd, rows = passage(241)
    scanner = tn.PenumbralClearanceScanner(jd.tolist(), rows.tolist())
    assert scanner.size() == 241
    witness = (jd[0], rows[0].tolist())  # a stored epoch: no extra sample
    for site in sites(40):
        scan = scanner.scan(site.tolist(), *witness)
        c = np.array([clearance(row, site[None, :])[0] for row in rows])
        # Clearances from numpy's own dot products and norms: 1e-9 km covers
        # the rounding of terms of 1e4 km.
        assert scan.sampled_maximum == pytest.approx(c.max(), abs=1e-9)
        hits = argrelextrema(c, np.greater_equal)[0]
        interior = hits[(hits > 0) & (hits < len(c) - 1)]
        expected = [[jd[i - 1], jd[i], jd[i + 1]] for i in interior]
        assert scan.local_maximum_brackets == expected


def row(clearance_km, site=(0.0, 0.0, 0.0)):
    """A row whose plane point is the site: the site's clearance is the radius."""
    return [*site, 1.0, 0.0, 0.0, clearance_km, 0.0]


def scanner_of(clearances, epochs=None):
    epochs = list(range(len(clearances))) if epochs is None else epochs
    return tn.PenumbralClearanceScanner(epochs, [row(c) for c in clearances])


def test_plateau_gives_one_bracket_per_sample_and_outside_maxima_count():
    scan = scanner_of([1.0, 2.0, 2.0, 1.0]).scan([0.0, 0.0, 0.0], 0.0, row(5.0))
    assert scan.sampled_maximum == 2.0
    assert scan.local_maximum_brackets == [[0.0, 1.0, 2.0], [1.0, 2.0, 3.0]]
    scan = scanner_of([-9.0, -3.0, -7.0, -8.0, -4.0]).scan([0.0, 0.0, 0.0], 4.0, row(0.0))
    assert scan.sampled_maximum == -3.0
    assert scan.local_maximum_brackets == [[0.0, 1.0, 2.0]]


def test_witness_sample():
    scanner = scanner_of([1.0, 2.0, 1.0, 0.0])
    site = [0.0, 0.0, 0.0]
    # Between two stored epochs the witness is a sample in epoch order, and
    # can be the middle of a bracket.
    scan = scanner.scan(site, 2.5, row(3.0))
    assert scan.sampled_maximum == 3.0
    assert scan.local_maximum_brackets == [[0.0, 1.0, 2.0], [2.0, 2.5, 3.0]]
    # At a stored epoch (either end included) the stored row's sample stands,
    # whatever the witness row holds.
    for epoch in (0.0, 1.0, 3.0):
        assert scanner.scan(site, epoch, row(50.0)).sampled_maximum == 2.0
    lone = scanner.scan(site, 1.0, row(-50.0, site=(7.0, 7.0, 7.0)))
    assert lone.local_maximum_brackets == [[0.0, 1.0, 2.0]]


def test_nan_samples_never_win():
    # A plane point at 1e308 km and a site at -1e308 km are finite, but their
    # difference overflows and the clearance is NaN.
    far = [1e308, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0]
    site = [-1e308, 0.0, 0.0]
    scanner = tn.PenumbralClearanceScanner([0.0, 1.0, 2.0],
                                           [row(-1e308 + 1e292, site), far, row(-2e307, site)])
    scan = scanner.scan(site, 0.5, far)
    assert scan.sampled_maximum == -2e307
    assert scan.local_maximum_brackets == []
    scan = tn.PenumbralClearanceScanner([0.0, 1.0, 2.0], [far] * 3).scan(site, 1.0, far)
    assert scan.sampled_maximum == -INF and scan.local_maximum_brackets == []


GOOD = row(1.0)
BAD_AXIS = [0.0, 0.0, 0.0, 1.0, 1e-6, 0.0, 1.0, 0.0]


@pytest.mark.parametrize("epochs, rows, message", [
    ([0.0, 1.0], [GOOD] * 2,
     "penumbral clearance scanner requires at least three paired epochs and shadows"),
    ([0.0, 1.0, 2.0], [GOOD] * 2,
     "penumbral clearance scanner requires at least three paired epochs and shadows"),
    ([0.0, 1.0, 2.0], [GOOD] * 4,
     "penumbral clearance scanner requires at least three paired epochs and shadows"),
    ([0.0, NAN, 2.0], [GOOD] * 3, "penumbral clearance epochs must be finite"),
    ([0.0, 1.0, INF], [GOOD] * 3, "penumbral clearance epochs must be finite"),
    ([1.0, 1.0, 2.0], [GOOD] * 3, "penumbral clearance epochs must be strictly increasing"),
    ([0.0, 2.0, 1.0], [GOOD] * 3, "penumbral clearance epochs must be strictly increasing"),
    # Index 0 is checked completely (its row too) before index 1's epoch.
    ([0.0, 0.0, 2.0], [BAD_AXIS, GOOD, GOOD], "penumbral shadow axis must be unit length"),
    ([0.0, 1.0, 2.0], [GOOD, [NAN] + GOOD[1:], GOOD], "penumbral shadow plane point must be finite"),
    ([0.0, 1.0, 2.0], [GOOD, GOOD, GOOD[:3] + [0.0, INF, 0.0] + GOOD[6:]],
     "penumbral shadow axis must be finite"),
    ([0.0, 1.0, 2.0], [GOOD, GOOD, GOOD[:7] + [NAN]], "penumbral shadow cone terms must be finite"),
])
def test_construction_failures(epochs, rows, message):
    with pytest.raises(ValueError) as excinfo:
        tn.PenumbralClearanceScanner(epochs, rows)
    assert type(excinfo.value) is ValueError and str(excinfo.value) == message


JD0 = 2460000.5


@pytest.mark.parametrize("site, witness, witness_row, message", [
    ([NAN, 0.0, 0.0], NAN, BAD_AXIS, "penumbral clearance site must be finite"),
    ([0.0, 0.0, INF], JD0, GOOD, "penumbral clearance site must be finite"),
    ([0.0, 0.0, 0.0], NAN, BAD_AXIS, "penumbral clearance witness epoch must be finite"),
    ([0.0, 0.0, 0.0], JD0 - 1e-9, GOOD,
     "penumbral clearance witness epoch must lie inside the scanner interval"),
    ([0.0, 0.0, 0.0], JD0 + 2.0 + 1e-9, BAD_AXIS,
     "penumbral clearance witness epoch must lie inside the scanner interval"),
    # The witness row is validated even where a stored epoch makes it unused.
    ([0.0, 0.0, 0.0], JD0 + 1.0, BAD_AXIS, "penumbral shadow axis must be unit length"),
])
def test_scan_failures_in_check_order(site, witness, witness_row, message):
    scanner = tn.PenumbralClearanceScanner([JD0, JD0 + 1.0, JD0 + 2.0], [GOOD] * 3)
    with pytest.raises(ValueError) as excinfo:
        scanner.scan(site, witness, witness_row)
    assert type(excinfo.value) is ValueError and str(excinfo.value) == message


def test_scan_arguments_and_result_members():
    scanner = scanner_of([1.0, 2.0, 1.0])
    scan = scanner.scan(site_xyz_itrf_km=[0.0, 0.0, 0.0], witness_epoch=1.0,
                        witness_shadow_row=GOOD)
    assert isinstance(scan.local_maximum_brackets, list)
    with pytest.raises(AttributeError):
        scan.sampled_maximum = 0.0
    with pytest.raises(TypeError):
        tn.PenumbralClearanceScan()
    with pytest.raises(TypeError):
        scanner.scan([0.0, 0.0], 1.0, GOOD)
    with pytest.raises(TypeError):
        scanner.scan([0.0, 0.0, 0.0], 1.0, GOOD[:7])
    with pytest.raises(TypeError):
        tn.PenumbralClearanceScanner([0.0, 1.0, 2.0], [GOOD, GOOD, GOOD[:7]])
