"""The direct-extinction kernel and the response weights, against numpy's
interp and searchsorted and math.fsum."""

import math

import numpy as np
import pytest

NAN = float("nan")
M_TO_LN_FLUX = -0.9210340371976184  # -0.4 ln 10


def ulps(a, b, scale=None):
    """Largest distance between two arrays of doubles in units of the spacing
    of the doubles at scale (by default the larger of the two values)."""
    a, b = np.asarray(a, dtype=float), np.asarray(b, dtype=float)
    scale = np.maximum(np.abs(a), np.abs(b)) if scale is None else np.asarray(scale)
    return np.max(np.abs(a - b) / np.spacing(scale))


def test_registered_arguments_and_docstring(tn, declared):
    kernel = tn._PhysicalVisibilityDirectExtinctionKernel
    assert declared(kernel.__init__) == (["extinction_magnitude", "spectral_bin_count"], None)
    assert declared(kernel.interpolate) == (["low", "high", "fraction"], None)
    assert declared(tn._physical_visibility_resolve_response_weights) == (
        ["band_wavelength_nm", "band_differential_magnitude", "spectral_bin_start_nm",
         "base_scotopic_to_photopic_ratio", "base_photopic", "base_scotopic"],
        "Resolve one doctrine-free physical-visibility response-weight kernel.")


@pytest.fixture
def table():
    rng = np.random.default_rng(7)
    return rng.uniform(0.0, 3.0, size=(5, 12))


def test_interpolation_agrees_with_numpy(tn, table):
    kernel = tn._PhysicalVisibilityDirectExtinctionKernel(list(table.ravel()), 12)
    for low in range(5):
        for high in range(low, 5):
            for fraction in (0.0, 0.1, 0.37, 0.5, 0.999, 1.0):
                magnitudes, transmissions = kernel.interpolate(low, high, fraction)
                assert len(magnitudes) == len(transmissions) == 12
                if low == high:
                    # No blending of a row with itself, whatever the fraction.
                    expected = table[low]
                    assert magnitudes == tuple(expected)
                else:
                    # np.interp's slope form rounds differently: 2 ulp of the
                    # larger of the two magnitudes blended.
                    expected = np.array([np.interp(fraction, [0.0, 1.0], table[[low, high], i])
                                         for i in range(12)])
                    scale = np.maximum(table[low], table[high])
                    assert ulps(magnitudes, expected, scale) <= 2, (low, high, fraction)
                assert ulps(transmissions, np.power(10.0, np.array(magnitudes) * -0.4)) <= 1
    kernel.interpolate(low=0, high=4, fraction=0.5)


def test_rows_and_transmission_values(tn):
    # 8 values of 4 bins make two rows; a magnitude of 0 transmits 1, 2.5 a tenth.
    kernel = tn._PhysicalVisibilityDirectExtinctionKernel([0.0, 2.5, 5.0, 1.0,
                                                           0.0, 0.0, 0.0, 3.0], 4)
    magnitudes, transmissions = kernel.interpolate(0, 0, 0.7)
    assert magnitudes == (0.0, 2.5, 5.0, 1.0)
    assert transmissions[0] == 1.0
    assert transmissions[1] == pytest.approx(0.1, rel=2e-16)
    assert transmissions[2] == pytest.approx(0.01, rel=2e-16)
    assert kernel.interpolate(0, 1, 1.0)[0] == (0.0, 0.0, 0.0, 3.0)
    assert kernel.interpolate(0, 1, 0.5)[0] == (0.0, 1.25, 2.5, 2.0)


CONSTRUCTION_ERRORS = [
    ([1.0] * 6, 4, "direct-extinction storage must contain complete nonempty rows"),
    ([1.0] * 4, 0, "direct-extinction storage must contain complete nonempty rows"),
    ([], 0, "direct-extinction storage must contain complete nonempty rows"),
    ([], 3, "direct-extinction storage must contain complete nonempty rows"),
    ([1.0, -1e-300, 1.0], 3, "direct-extinction storage must be finite and nonnegative"),
    ([1.0, NAN], 2, "direct-extinction storage must be finite and nonnegative"),
    ([math.inf, 1.0], 1, "direct-extinction storage must be finite and nonnegative"),
    # The row shape is checked before the values.
    ([NAN] * 3, 2, "direct-extinction storage must contain complete nonempty rows"),
]


def test_construction_errors(tn):
    for values, bins, message in CONSTRUCTION_ERRORS:
        with pytest.raises(ValueError) as excinfo:
            tn._PhysicalVisibilityDirectExtinctionKernel(values, bins)
        assert str(excinfo.value) == message, (values, bins)
    tn._PhysicalVisibilityDirectExtinctionKernel(extinction_magnitude=[0.0, 1.0],
                                                 spectral_bin_count=1)


def test_interpolation_bracket_errors(tn):
    kernel = tn._PhysicalVisibilityDirectExtinctionKernel([0.5] * 8, 4)
    for low, high, fraction in ((1, 0, 0.5), (0, 2, 0.5), (2, 2, 0.0), (0, 1, -1e-300),
                                (0, 1, 1.0000000000000002), (0, 1, NAN), (1, 1, math.inf)):
        with pytest.raises(IndexError) as excinfo:
            kernel.interpolate(low, high, fraction)
        assert str(excinfo.value) == "direct-extinction interpolation bracket is invalid"


def test_negative_and_oversized_indices_do_not_match(tn):
    kernel = tn._PhysicalVisibilityDirectExtinctionKernel([0.5] * 8, 4)
    for args in ((-1, 0, 0.5), (0, -1, 0.5), (2 ** 64, 0, 0.5), (0.0, 1, 0.5)):
        with pytest.raises(TypeError):
            kernel.interpolate(*args)
    for bins in (-4, 2 ** 64):
        with pytest.raises(TypeError):
            tn._PhysicalVisibilityDirectExtinctionKernel([0.5] * 8, bins)


def expected_weights(w, d, b, r0, p, s):
    """The colour warp from numpy (searchsorted for the domain, interp for the
    magnitude) and the integrals from math.fsum."""
    w, d, b, p, s = map(np.asarray, (w, d, b, p, s))
    k = np.searchsorted(w, b, side="right")
    assert np.all((k > 0) & (k < len(w)))
    log_correction = np.interp(b, w, d) * M_TO_LN_FLUX
    warp = np.exp(log_correction - log_correction.max())
    i_p = math.fsum(p * warp)
    i_s = math.fsum(s * warp)
    return i_s * r0 / i_p, warp * p / i_p, warp * s / i_s


def test_response_weights_agree_with_numpy_and_fsum(tn):
    # np.interp forms the interpolated magnitude in another order: up to 2 ulp
    # of magnitudes below 1.5, 2 eps absolute. The warp exponentiates the
    # difference of two such values (under 4 eps relative); the integrals
    # average the warps and the normalisation adds two roundings: 8 eps
    # relative bounds every result.
    eps = np.finfo(float).eps
    rng = np.random.default_rng(11)
    for _ in range(100):
        bands = np.sort(rng.choice(np.arange(350.0, 800.0, 5.0), size=rng.integers(2, 7),
                                   replace=False))
        magnitudes = rng.uniform(-1.5, 1.5, size=len(bands))
        bins = np.sort(rng.uniform(bands[0], bands[-1], size=rng.integers(1, 60)))
        bins[0] = bands[0]  # the first band is inside the domain
        photopic = rng.uniform(0.0, 1.0, size=len(bins))
        scotopic = rng.uniform(0.0, 1.0, size=len(bins))
        r0 = rng.uniform(0.5, 3.0)
        ratio, p, s = tn._physical_visibility_resolve_response_weights(
            list(bands), list(magnitudes), list(bins), r0, list(photopic), list(scotopic))
        e_ratio, e_p, e_s = expected_weights(bands, magnitudes, bins, r0, photopic, scotopic)
        assert ratio == pytest.approx(e_ratio, rel=8 * eps, abs=0.0)
        assert p == pytest.approx(e_p, rel=8 * eps, abs=0.0)
        assert s == pytest.approx(e_s, rel=8 * eps, abs=0.0)
        assert math.fsum(p) == pytest.approx(1.0, abs=4 * eps * len(p))
        assert math.fsum(s) == pytest.approx(1.0, abs=4 * eps * len(s))


def test_equal_magnitudes_leave_the_base_weights(tn):
    photopic, scotopic = [0.2, 0.5, 0.3, 0.0], [0.1, 0.1, 0.6, 0.4]
    ratio, p, s = tn._physical_visibility_resolve_response_weights(
        band_wavelength_nm=[400.0, 500.0, 600.0], band_differential_magnitude=[0.3, 0.3, 0.3],
        spectral_bin_start_nm=[400.0, 450.0, 500.0, 599.9], base_scotopic_to_photopic_ratio=2.0,
        base_photopic=photopic, base_scotopic=scotopic)
    assert ratio == pytest.approx(2.0 * sum(scotopic) / sum(photopic), rel=1e-15)
    assert p == pytest.approx([x / sum(photopic) for x in photopic], rel=1e-15)
    assert s == pytest.approx([x / sum(scotopic) for x in scotopic], rel=1e-15)


def test_the_brightest_bin_gets_warp_one(tn):
    # Magnitudes fall with wavelength: the reddest bin is the brightest, its
    # base weight keeps its share before the normalisation.
    _, p, _ = tn._physical_visibility_resolve_response_weights(
        [400.0, 700.0], [1.0, -1.0], [400.0, 550.0, 699.0], 1.0, [1.0, 1.0, 1.0], [1.0, 1.0, 1.0])
    warp = np.exp((np.interp([400.0, 550.0, 699.0], [400.0, 700.0], [1.0, -1.0]) - (-1 + 2 / 300))
                  * M_TO_LN_FLUX)
    assert p == pytest.approx(warp / warp.sum(), rel=1e-14)
    # Magnitudes 1600 apart: the flux factors exp(L) run from e^737 (beyond
    # the doubles) to e^-737. Scaled to 1 at the brightest bin, the brightest
    # and a fainter bin keep finite weights and the faintest, weighted 0,
    # drops out; scaled at any other bin the sums would overflow.
    args = ([400.0, 500.0, 600.0, 700.0], [-800.0, -480.0, 800.0, 0.0], [400.0, 500.0, 600.0],
            1.25, [1.0, 1.0, 0.0], [2.0, 1.0, 0.0])
    ratio, p, s = tn._physical_visibility_resolve_response_weights(*args)
    e_ratio, e_p, e_s = expected_weights(*args)
    eps = np.finfo(float).eps
    assert 0.0 < p[1] < 1e-100 and p[2] == s[2] == 0.0
    assert ratio == pytest.approx(e_ratio, rel=8 * eps, abs=0.0)
    assert p == pytest.approx(e_p, rel=8 * eps, abs=0.0)
    assert s == pytest.approx(e_s, rel=8 * eps, abs=0.0)


GOOD = dict(w=[400.0, 500.0, 600.0], d=[0.0, 0.1, 0.2], b=[400.0, 450.0], r0=1.5, p=[1.0, 1.0],
            s=[1.0, 1.0])

WEIGHT_ERRORS = [
    # (changes to GOOD, exception, message)
    (dict(w=[400.0], d=[0.0]), ValueError,
     "band wavelengths and differential magnitudes must have equal length >= 2"),
    (dict(d=[0.0, 0.1]), ValueError,
     "band wavelengths and differential magnitudes must have equal length >= 2"),
    (dict(p=[1.0]), ValueError,
     "spectral bins and response weights must have equal nonzero length"),
    (dict(s=[1.0, 1.0, 1.0]), ValueError,
     "spectral bins and response weights must have equal nonzero length"),
    (dict(r0=0.0), ValueError, "base scotopic-to-photopic ratio must be positive and finite"),
    (dict(r0=NAN), ValueError, "base scotopic-to-photopic ratio must be positive and finite"),
    (dict(r0=math.inf), ValueError, "base scotopic-to-photopic ratio must be positive and finite"),
    (dict(w=[400.0, 400.0, 600.0]), ValueError,
     "band wavelengths must be finite and strictly increasing; magnitudes must be finite"),
    (dict(w=[400.0, NAN, 600.0]), ValueError,
     "band wavelengths must be finite and strictly increasing; magnitudes must be finite"),
    (dict(d=[0.0, math.inf, 0.2]), ValueError,
     "band wavelengths must be finite and strictly increasing; magnitudes must be finite"),
    (dict(b=[400.0, NAN]), ValueError,
     "spectral bins and response weights must be finite; weights must be nonnegative"),
    (dict(p=[1.0, -1e-300]), ValueError,
     "spectral bins and response weights must be finite; weights must be nonnegative"),
    (dict(s=[math.inf, 1.0]), ValueError,
     "spectral bins and response weights must be finite; weights must be nonnegative"),
    # The half-open domain [400, 600): 600 and 399 are outside.
    (dict(b=[400.0, 600.0]), IndexError, "spectral wavelength is outside the color-warp domain"),
    (dict(b=[399.0, 450.0]), IndexError, "spectral wavelength is outside the color-warp domain"),
    (dict(d=[1e308, -1e308, 0.0]), RuntimeError,
     "color warp produced a nonfinite logarithmic correction"),
    (dict(p=[0.0, 0.0]), RuntimeError, "resolved response integral is nonpositive or nonfinite"),
    (dict(s=[0.0, 0.0]), RuntimeError, "resolved response integral is nonpositive or nonfinite"),
    (dict(p=[1e308, 1e308]), RuntimeError,
     "resolved response integral is nonpositive or nonfinite"),
    (dict(r0=1e308, s=[1e10, 1e10]), RuntimeError,
     "resolved scotopic-to-photopic ratio is nonpositive or nonfinite"),
    (dict(r0=1e-300, p=[1e300, 1e300], s=[1e-300, 1e-300]), RuntimeError,
     "resolved scotopic-to-photopic ratio is nonpositive or nonfinite"),
    # The first failure wins, in the order of the checks.
    (dict(w=[400.0], p=[1.0], r0=NAN), ValueError,
     "band wavelengths and differential magnitudes must have equal length >= 2"),
    (dict(p=[1.0], r0=-1.0, w=[500.0, 400.0, 600.0]), ValueError,
     "spectral bins and response weights must have equal nonzero length"),
    (dict(b=[400.0, 700.0], p=[-1.0, 1.0]), ValueError,
     "spectral bins and response weights must be finite; weights must be nonnegative"),
]


def test_response_weight_errors(tn):
    for changes, exc, message in WEIGHT_ERRORS:
        a = dict(GOOD, **changes)
        with pytest.raises(exc) as excinfo:
            tn._physical_visibility_resolve_response_weights(a["w"], a["d"], a["b"], a["r0"],
                                                             a["p"], a["s"])
        assert str(excinfo.value) == message, changes
    # A bin exactly at the first band is inside the domain.
    tn._physical_visibility_resolve_response_weights(GOOD["w"], GOOD["d"], [400.0], 1.0, [1.0],
                                                     [1.0])


def test_sequences_of_any_kind_convert(tn):
    as_lists = tn._physical_visibility_resolve_response_weights(
        GOOD["w"], GOOD["d"], GOOD["b"], GOOD["r0"], GOOD["p"], GOOD["s"])
    as_others = tn._physical_visibility_resolve_response_weights(
        tuple(GOOD["w"]), np.array(GOOD["d"]), range(400, 451, 50), GOOD["r0"], (1, 1), [1, True])
    assert as_others == as_lists
