"""Harmograms against numpy: components as the mean of exp(i h lon), the
intensity spectrum against np.fft.fft of independently built samples, and the
batch traces against numpy broadcasting of the difference sets."""

import math

import numpy as np
import pytest

from lock_release import COUNT, count_while_running


def numpy_component(h, z):
    """(h, amplitude, phase) of the complex sum z by the component rule."""
    amplitude = abs(z)
    if amplitude < 1e-12:
        return h, amplitude, 0.0
    phase = math.degrees(math.atan2(z.imag, z.real)) % 360.0
    return h, amplitude, 0.0 if abs(phase - 360.0) < 1e-12 else phase


def assert_components_close(ours, expected, tol):
    # Phases are compared as angles, scaled by the amplitude: a component of
    # amplitude a and phase error e is off by about a e in the plane.
    assert len(ours) == len(expected)
    for (h, a, p), (eh, ea, ep) in zip(ours, expected):
        assert h == eh and type(h) is int
        assert abs(a - ea) <= tol, (h, a, ea)
        d = abs((p - ep + 180.0) % 360.0 - 180.0)
        assert math.radians(d) * max(ea, 1e-300) <= tol or ea < 1e-12, (h, p, ep)
        assert 0.0 <= p < 360.0


def test_components_are_the_mean_of_unit_vectors(tn):
    # Sums of up to 40 unit vectors in doubles: 1e-13.
    rng = np.random.default_rng(2)
    harmonics = list(range(-3, 13)) + [144]
    for count in (1, 2, 7, 40):
        lons = rng.uniform(-400.0, 800.0, count)
        for raw_sum in (False, True):
            z = [np.exp(1j * h * np.radians(lons)).sum() for h in harmonics]
            scale = 1.0 if raw_sum else count
            expected = [numpy_component(h, zh / scale) for h, zh in zip(harmonics, z)]
            ours = tn.harmogram_compute_components(lons.tolist(), harmonics, raw_sum)
            assert_components_close(ours, expected, 1e-13 * (count if raw_sum else 1))


def test_component_values_from_the_definition(tn):
    c = tn.harmogram_compute_components([0.0, 180.0], [1, 2, 0], False)
    assert c[0][0] == 1 and c[0][1] < 1e-15 and c[0][2] == 0.0
    assert c[1] == (2, 1.0, 0.0)
    assert c[2] == (0, 1.0, 0.0)
    raw = tn.harmogram_compute_components(longitudes_deg=[0.0, 180.0], harmonics=[2, 0],
                                          raw_sum=True)
    assert raw == [(2, 2.0, 0.0), (0, 2.0, 0.0)]
    # A phase that reduces to just below 360 reports 0.
    assert tn.harmogram_compute_components([-1e-13], [1], False)[0][2] == 0.0
    assert tn.harmogram_compute_components([10.0], [], False) == []
    with pytest.raises(ValueError) as e:
        tn.harmogram_compute_components([], [1], False)
    assert str(e.value) == "longitudes_deg must not be empty"


def orb_samples(n, count, mode, orb, include_conjunction, width=0.0, fwhm=False):
    """The intensity samples, built with numpy from the orb definitions."""
    x = np.arange(count) * 360.0 / count if count else np.zeros(0)
    aspects = np.arange(0 if include_conjunction else 1, n) * 360.0 / n
    e = np.abs((x[:, None] - aspects[None, :] + 180.0) % 360.0 - 180.0)
    c = orb / n
    sigma = width / n / (2.0 * math.sqrt(2.0 * math.log(2.0)) if fwhm else 1.0)
    with np.errstate(divide="ignore", invalid="ignore"):
        f = {"cosine_bell": (np.cos(e * np.pi / c) + 1.0) * 0.5,
             "top_hat": np.ones_like(e),
             "triangular": 1.0 - e / c,
             "gaussian": np.exp(-0.5 * (e / sigma) ** 2)}[mode]
    f = np.where((e <= c) & ~np.isnan(f), f, 0.0)
    return x, (f.max(axis=1) if aspects.size else np.zeros(count)).clip(min=0.0)


@pytest.mark.parametrize("mode, n, orb, conj, width, fwhm", [
    ("cosine_bell", 4, 8.0, True, 0.0, False),
    ("top_hat", 3, 20.0, False, 0.0, False),
    ("triangular", 5, 12.0, True, 0.0, False),
    ("gaussian", 6, 30.0, True, 9.0, False),
    ("gaussian", 2, 16.0, False, 9.0, True),
    ("top_hat", 1, 3.0, True, 0.0, False),
])
def test_intensity_spectrum_is_the_dft_of_the_samples(tn, mode, n, orb, conj, width, fwhm):
    # np.fft.fft sums w_i exp(-2 pi i h i / M), the module's terms; both are
    # sums of M terms below 1: 1e-12.
    count = 720
    _, w = orb_samples(n, count, mode, orb, conj, width, fwhm)
    spectrum = np.fft.fft(w) / count
    h0, components = tn.harmogram_intensity_components(n, 1, 40, count, mode, orb, conj,
                                                       "equated_to_harmonic_one", width, fwhm)
    assert h0 == pytest.approx(w.mean(), abs=1e-14)
    assert_components_close(components, [numpy_component(h, spectrum[h]) for h in range(1, 41)],
                            1e-12)


def test_top_hat_of_the_fourth_harmonic(tn):
    # Orb 8 for harmonic one is 2 degrees at harmonic 4: samples 358 to 2, 88
    # to 92 and so on are 1, the rest 0.
    h0, components = tn.harmogram_intensity_components(4, 0, 12, 360, "top_hat", 8.0, True,
                                                       "equated_to_harmonic_one")
    assert h0 == pytest.approx(20.0 / 360.0, abs=1e-15)
    for h, amplitude, _ in components:
        if h % 4:
            assert amplitude < 1e-14
        else:
            assert amplitude > 0.01


def test_intensity_edge_cases(tn):
    mode = "equated_to_harmonic_one"
    h0, components = tn.harmogram_intensity_components(3, 1, 3, 0, "top_hat", 5.0, True, mode)
    assert math.isnan(h0)
    assert [(h, math.isnan(a), p) for h, a, p in components] == [(1, True, 0.0), (2, True, 0.0),
                                                                 (3, True, 0.0)]
    # A Gaussian of width 0 is 0 within the orb (NaN at an exact hit, ignored).
    h0, components = tn.harmogram_intensity_components(3, 1, 3, 360, "gaussian", 5.0, True, mode)
    assert h0 == 0.0 and all(a == 0.0 and p == 0.0 for _, a, p in components)
    # An unknown shape is found only inside an orb.
    for args in ((3, 1, 2, 360, "wobbly", -1.0, True), (1, 1, 2, 360, "wobbly", 10.0, False)):
        h0, components = tn.harmogram_intensity_components(*args, mode)
        assert h0 == 0.0 and all(a == 0.0 for _, a, _ in components)
    # A reversed range of harmonics has no components.
    for stop in (4, 0, -100):
        _, components = tn.harmogram_intensity_components(3, 5, stop, 36, "top_hat", 5.0, True,
                                                          mode)
        assert components == []
    # The harmonic counter does not overflow at the end of the int range.
    top = 2 ** 31 - 1
    _, components = tn.harmogram_intensity_components(2, top - 1, top, 8, "top_hat", 1.0, True,
                                                      mode)
    assert [c[0] for c in components] == [top - 1, top]


def test_sample_angles_are_formed_in_double(tn):
    # i * 360 passes the 32-bit range from i = 5965233 on: with 6e6 samples and
    # a 1-degree top hat on the conjunction, exactly the samples within one
    # degree of 0 are 1.
    count = 6_000_000
    h0, _ = tn.harmogram_intensity_components(1, 1, 0, count, "top_hat", 1.0, True,
                                              "equated_to_harmonic_one")
    within = 2 * (count // 360) + 1
    assert h0 == pytest.approx(within / count, rel=1e-12)


@pytest.mark.parametrize("args, exc, message", [
    ((0, 1, 2, 36, "top_hat", 5.0, True, "other"), ValueError, "harmonic_number must be positive"),
    ((-3, 1, 2, 36, "top_hat", 5.0, True, "equated_to_harmonic_one"), ValueError,
     "harmonic_number must be positive"),
    ((3, 1, 2, 36, "top_hat", 5.0, True, "raw"), ValueError, "unsupported orb_scaling_mode: raw"),
    ((3, 1, 2, -1, "top_hat", 5.0, True, "equated_to_harmonic_one"), ValueError, "vector too long"),
    ((3, 1, 2, 36, "wobbly", 5.0, True, "equated_to_harmonic_one"), ValueError,
     "unknown orb_mode: wobbly"),
])
def test_intensity_refusals(tn, args, exc, message):
    with pytest.raises(exc) as e:
        tn.harmogram_intensity_components(*args)
    assert str(e.value) == message


def numpy_differences(s, t, same, ordered, include_self):
    s = np.asarray(s, dtype=float)
    t = s if same else np.asarray(t, dtype=float)
    d = (s[:, None] - t[None, :]) % 360.0
    j, k = np.indices(d.shape)
    if same and not ordered:
        keep = k >= j if include_self else k > j
    elif same and not include_self:
        keep = j != k
    else:
        keep = np.ones(d.shape, dtype=bool)
    return d[keep]


def numpy_trace(source, target, same, ordered, include_self, raw_sum, h0, harmonics, intensity):
    strengths, components = [], []
    phasors = np.array([a * np.exp(1j * np.radians(p)) for _, a, p in intensity[:len(harmonics)]])
    for i, s in enumerate(source):
        d = numpy_differences(s, None if same else target[i], same, ordered, include_self)
        m = 1.0 if raw_sum or d.size == 0 else 1.0 / d.size
        z = np.array([m * np.exp(1j * h * np.radians(d)).sum() for h in harmonics])
        strengths.append(h0 + 2.0 * float(np.sum((z * phasors).real)) if len(harmonics) else h0)
        components.append([numpy_component(h, zh) for h, zh in zip(harmonics, z)])
    return strengths, components


def random_samples(rng, count, low=0, high=9):
    return [rng.uniform(0.0, 360.0, int(rng.integers(low, high))).tolist() for _ in range(count)]


@pytest.mark.parametrize("same, ordered, include_self", [
    (False, False, False), (False, True, True), (True, False, False), (True, False, True),
    (True, True, False), (True, True, True)])
@pytest.mark.parametrize("raw_sum", [False, True])
def test_trace_matches_numpy_broadcasting(tn, same, ordered, include_self, raw_sum):
    # Sums over up to 81 differences, then a projection on 6 harmonics:
    # 1e-12 (raw sums: 1e-11).
    rng = np.random.default_rng(int(same) * 8 + int(ordered) * 4 + int(include_self) * 2 + raw_sum)
    source, target = random_samples(rng, 25), random_samples(rng, 27)
    harmonics = [1, 2, 3, 5, 12, 0]
    intensity = [(h, float(rng.uniform(0, 1)), float(rng.uniform(0, 360))) for h in harmonics]
    intensity.append((99, 5.0, 5.0))  # beyond the harmonics: not read
    strengths, components = tn.harmogram_trace_batch(source, target, same, ordered, include_self,
                                                     raw_sum, 0.25, harmonics, intensity)
    expected_strengths, expected_components = numpy_trace(
        source, target, same, ordered, include_self, raw_sum, 0.25, harmonics, intensity)
    tol = 1e-11 if raw_sum else 1e-12
    assert len(strengths) == len(source) == len(components)
    assert strengths == pytest.approx(expected_strengths, abs=tol)
    for ours, expected in zip(components, expected_components):
        assert_components_close(ours, expected, tol)


def test_trace_difference_sets_of_one_sample(tn):
    # Harmonic 0 with raw sums counts the differences; harmonic 1 gives their
    # sum of unit vectors.
    s = [10.0, 20.0, 40.0]
    cases = [((True, False, False), [350.0, 330.0, 340.0]),
             ((True, False, True), [0.0, 350.0, 330.0, 0.0, 340.0, 0.0]),
             ((True, True, False), [350.0, 330.0, 10.0, 340.0, 30.0, 20.0])]
    for (same, ordered, include_self), differences in cases:
        _, components = tn.harmogram_trace_batch([s], [], same, ordered, include_self, True, 0.0,
                                                 [0, 1], [(0, 0.0, 0.0), (1, 0.0, 0.0)])
        z = np.exp(1j * np.radians(differences)).sum()
        assert components[0][0] == (0, float(len(differences)), 0.0)
        assert components[0][1][1] == pytest.approx(abs(z), abs=1e-13)


def test_trace_edge_cases(tn):
    assert tn.harmogram_trace_batch([], [], False, False, False, False, 1.0, [1], [(1, 1.0, 0.0)]) \
        == ([], [])
    strengths, components = tn.harmogram_trace_batch([[1.0, 2.0], [3.0]], [[5.0], [6.0]], False,
                                                     False, False, False, 0.5, [], [])
    assert strengths == [0.5, 0.5] and components == [[], []]
    # A sample without longitudes has no differences: weight 1, zero sums.
    strengths, components = tn.harmogram_trace_batch([[]], [[10.0]], False, False, False, False,
                                                     0.5, [1, 2], [(1, 1.0, 0.0), (2, 1.0, 0.0)])
    assert strengths == [0.5] and components == [[(1, 0.0, 0.0), (2, 0.0, 0.0)]]
    # The same set needs no target samples.
    strengths, _ = tn.harmogram_trace_batch([[1.0, 2.0]] * 3, [], True, False, False, False, 0.0,
                                            [1], [(1, 1.0, 0.0)])
    assert len(strengths) == 3


def test_trace_phasors_of_any_amplitude(tn):
    # amplitude (cos phase, sin phase), defined for a negative or NaN
    # amplitude too.
    source, target = [[10.0, 50.0]], [[20.0]]
    base = tn.harmogram_trace_batch(source, target, False, False, False, False, 0.0, [1],
                                    [(1, 1.0, 30.0)])[0][0]
    negative = tn.harmogram_trace_batch(source, target, False, False, False, False, 0.0, [1],
                                        [(1, -1.0, 30.0)])[0][0]
    assert negative == -base and base != 0.0
    assert math.isnan(tn.harmogram_trace_batch(source, target, False, False, False, False, 0.0,
                                               [1], [(1, math.nan, 30.0)])[0][0])


def test_trace_refuses_lists_shorter_than_it_reads(tn):
    with pytest.raises(ValueError) as e:
        tn.harmogram_trace_batch([[1.0], [2.0], [3.0]], [[1.0], [2.0]], False, False, False, False,
                                 0.0, [1], [(1, 1.0, 0.0)])
    assert str(e.value) == ("harmogram_trace_batch: samples_target_lons has 2 samples, fewer than "
                            "the 3 source samples")
    with pytest.raises(ValueError) as e:
        tn.harmogram_trace_batch([[1.0]], [[2.0]], False, False, False, False, 0.0, [1, 2],
                                 [(1, 1.0, 0.0)])
    assert str(e.value) == ("harmogram_trace_batch: intensity_components has 1 entries, fewer than "
                            "the 2 harmonics")


@pytest.mark.parametrize("intensity", [[(1, 1.0)], [(1, 1.0, 0.0, 4.0)], [(1.5, 1.0, 0.0)],
                                       [("a", 1.0, 0.0)], 3])
def test_trace_arguments_that_do_not_convert(tn, intensity):
    with pytest.raises(TypeError):
        tn.harmogram_trace_batch([[1.0]], [[2.0]], False, False, False, False, 0.0, [1], intensity)


def test_named_arguments_and_defaults(tn):
    h0, components = tn.harmogram_intensity_components(
        harmonic_number=2, harmonic_start=1, harmonic_stop=2, sample_count=90, orb_mode="gaussian",
        orb_width_deg=20.0, include_conjunction=True, orb_scaling_mode="equated_to_harmonic_one")
    assert (h0, components) == tn.harmogram_intensity_components(
        2, 1, 2, 90, "gaussian", 20.0, True, "equated_to_harmonic_one", 0.0, False)
    assert tn.harmogram_trace_batch(
        samples_source_lons=[[1.0, 3.0]], samples_target_lons=[], same_source_target=True,
        ordered=False, include_self=False, raw_sum=False, h0_contribution=0.0, harmonics=[1],
        intensity_components=[(1, 1.0, 0.0)]) == \
        tn.harmogram_trace_batch([[1.0, 3.0]], [], True, False, False, False, 0.0, [1],
                                 [(1, 1.0, 0.0)])


def test_the_computations_run_without_the_interpreter_lock(tn):
    # Each call computes for a tenth of a second or more from arguments and
    # results that convert in a few milliseconds; holding the lock for the
    # computation would let this thread count nothing.
    rng = np.random.default_rng(8)
    longitudes = rng.uniform(0.0, 360.0, 200_000).tolist()
    source = [rng.uniform(0.0, 360.0, 20).tolist() for _ in range(4000)]
    harmonics = list(range(1, 13))
    intensity = [(h, 1.0, 0.0) for h in harmonics]
    calls = {
        "harmogram_compute_components":
            lambda: tn.harmogram_compute_components(longitudes, list(range(1, 41)), False),
        "harmogram_intensity_components":
            lambda: tn.harmogram_intensity_components(8, 1, 40, 300_000, "cosine_bell", 180.0,
                                                      True, "equated_to_harmonic_one"),
        "harmogram_trace_batch":
            lambda: tn.harmogram_trace_batch(source, source, False, False, False, False, 0.0,
                                             harmonics, intensity),
    }
    for name, call in calls.items():
        assert count_while_running(call) == COUNT, name
