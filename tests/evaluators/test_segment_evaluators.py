"""ChebyshevEvaluator, Type13Evaluator and SpkSegmentEvaluator.

Oracles: numpy's chebval for Chebyshev payloads handed over directly; CSPICE
(spiceypy spkw03 / spkw13 writers, spkgeo reader) and scipy's Hermite
(Krogh) interpolation for type 13 tables; DE421 through CSPICE and jplephem
for SPK type 2 segments."""

import math
import threading

import numpy as np
import pytest
from numpy.polynomial import chebyshev as npcheb
from scipy.interpolate import KroghInterpolator

from .spk_writers import (DAY, J2000, segments_of, set_first_descriptor_end, write_type2,
                          write_type3, write_type13)

# ---------------------------------------------------------------------------
# ChebyshevEvaluator


def chebyshev_reference(init, intlen, records, jd):
    """records: (n, components, k) highest degree first. Same time arithmetic
    as the evaluator, numpy's chebval for the series."""
    t = (jd - J2000) * DAY - init
    r = min(int(math.floor(t / intlen)), records.shape[0] - 1)
    x = ((t - r * intlen) / intlen) * 2 - 1
    values = [npcheb.chebval(x, c[::-1]) for c in records[r]]
    return values + [0.0] * (6 - len(values))


@pytest.mark.parametrize("components", [1, 2, 3, 4, 5, 6])
def test_chebyshev_evaluator_against_numpy(tn, components):
    rng = np.random.default_rng(components)
    # init is 1/16 day, so every epoch below is exact as a Julian date.
    init, intlen, n, k = -5400.0, 3 * DAY, 4, 9
    records = rng.normal(scale=1e3, size=(n, components, k))
    ev = tn.ChebyshevEvaluator(init, intlen, n, components, k, records.ravel().tolist())
    start = J2000 + init / DAY
    epochs = start + np.concatenate([rng.uniform(0, n * 3, 40), np.arange(0, n * 3 + 1, 3.0)])
    for jd in epochs:
        got = ev.evaluate(float(jd))
        want = chebyshev_reference(init, intlen, records, float(jd))
        # Clenshaw in two orders of operation (and the AVX2 kernel for three
        # components): a few ulps of the sum of |c|, ~1e4 here.
        np.testing.assert_allclose(got, want, rtol=0, atol=1e-10)
        assert got[components:] == [0.0] * (6 - components)


def test_chebyshev_evaluator_record_ends(tn):
    # Integer coefficients: T_k(+-1) = (+-1)^k, so the end values are exact sums.
    records = np.arange(1.0, 1.0 + 2 * 3 * 4).reshape(2, 3, 4)  # highest degree first
    ev = tn.ChebyshevEvaluator(0.0, DAY, 2, 3, 4, records.ravel().tolist())
    end = ev.evaluate(J2000 + 2.0)
    assert end[:3] == [float(c.sum()) for c in records[1]]
    signs = np.array([-1.0, 1.0, -1.0, 1.0])  # (-1)^k for the highest degree 3 first
    assert ev.evaluate(J2000)[:3] == [float((c * signs).sum()) for c in records[0]]
    for jd in (J2000 + 2.0 + 1.0 / DAY, J2000 - 1.0 / DAY):
        with pytest.raises(ValueError, match="^ChebyshevEvaluator epoch is outside payload coverage$"):
            ev.evaluate(jd)


def test_six_components_are_not_scaled(tn):
    records = np.array([[[0.0, 2.0], [0.0, 3.0], [0.0, 4.0], [1.0, 5.0], [0.0, 6.0], [2.0, 7.0]]])
    ev = tn.ChebyshevEvaluator(0.0, DAY, 1, 6, 2, records.ravel().tolist())
    # x = 0 at the middle of the record: the value is c0 of each component.
    assert ev.evaluate(J2000 + 0.5) == [2.0, 3.0, 4.0, 5.0, 6.0, 7.0]


CHEB_OK = dict(init=0.0, intlen=DAY, n=2, components=3, k=2, coefficients=[1.0] * 12)


@pytest.mark.parametrize("change, message", [
    (dict(intlen=0.0), ": init and interval must be finite with interval > 0"),
    (dict(intlen=-DAY), ": init and interval must be finite with interval > 0"),
    (dict(intlen=math.nan), ": init and interval must be finite with interval > 0"),
    (dict(init=math.inf), ": init and interval must be finite with interval > 0"),
    # the order of the checks: each case also breaks every later check
    (dict(intlen=math.inf, components=7, n=0), ": init and interval must be finite with interval > 0"),
    (dict(components=7, n=0, coefficients=[]), ": component count exceeds the six-value result vessel"),
    (dict(n=0, coefficients=[math.nan]), ": invalid payload dimensions"),
    (dict(components=0), ": invalid payload dimensions"),
    (dict(k=0), ": invalid payload dimensions"),
    (dict(n=2**62, components=4, k=1, coefficients=[]), ": invalid payload dimensions"),
    (dict(n=2**32, components=1, k=2**32, coefficients=[]), ": invalid payload dimensions"),
    (dict(coefficients=[1.0] * 11 + [math.nan, 1.0]), ": coefficient payload size does not match dimensions"),
    (dict(coefficients=[]), ": coefficient payload size does not match dimensions"),
    (dict(coefficients=[1.0] * 11 + [math.inf]), ": coefficients must be finite"),
    (dict(coefficients=[math.nan] + [1.0] * 11), ": coefficients must be finite"),
])
def test_chebyshev_evaluator_constructor_errors(tn, change, message):
    a = {**CHEB_OK, **change}
    with pytest.raises(ValueError) as info:
        tn.ChebyshevEvaluator(a["init"], a["intlen"], a["n"], a["components"], a["k"],
                              a["coefficients"])
    assert str(info.value) == "ChebyshevEvaluator" + message


@pytest.mark.parametrize("args", [
    (0.0, DAY, -1, 3, 2, [1.0] * 6),
    (0.0, DAY, 1, -3, 2, [1.0] * 6),
    (0.0, DAY, 1, 3, -2, [1.0] * 6),
    (0.0, DAY, 1, 3, 2, 5.0),
    (0.0, DAY, 1, 3, 2, [1.0, "a"]),
])
def test_chebyshev_evaluator_argument_mismatch(tn, args):
    with pytest.raises(TypeError):
        tn.ChebyshevEvaluator(*args)


# ---------------------------------------------------------------------------
# Type13Evaluator


def type13_table(n, seed):
    """Unequally spaced states of a body on a perturbed circular orbit; the
    epochs are whole multiples of 1350 s (1/64 day), so that ET seconds and
    Julian dates convert exactly."""
    rng = np.random.default_rng(seed)
    steps = np.sort(rng.choice(np.arange(1, 40 * n), size=n, replace=False))
    et = steps * 1350.0
    omega = 2 * math.pi / (365.25 * DAY)
    radius = 1.5e8
    phase = omega * et
    states = np.stack([radius * np.cos(phase), radius * np.sin(phase), 1e5 * np.sin(3 * phase),
                       -radius * omega * np.sin(phase), radius * omega * np.cos(phase),
                       3e5 * omega * np.cos(3 * phase)], axis=1)
    states += rng.normal(scale=[10.0, 10.0, 10.0, 1e-4, 1e-4, 1e-4], size=states.shape)
    return et, states


def type13_evaluator(tn, et, states, window, cls="Type13Evaluator"):
    return getattr(tn, cls)((J2000 + et / DAY).tolist(), states.T.ravel().tolist(), window)


# Even windows only: for odd ones the window is centred on the first epoch at
# or after jd, where CSPICE centres it on the nearest epoch.
@pytest.mark.parametrize("window", [2, 4, 6])
def test_type13_evaluator_against_cspice(tn, tmp_path, spice, window):
    et, states = type13_table(30, window)
    path = tmp_path / "t13.bsp"
    write_type13(path, 1000, 10, et, states, window)
    ev = type13_evaluator(tn, et, states, window)
    rng = np.random.default_rng(window)
    # On the table epochs and between them, as multiples of 1/64 day from J2000
    # so that the epoch reaches both programs without rounding.
    sample = np.concatenate([et, np.round(rng.uniform(et[0], et[-1], 60) / 1350.0) * 1350.0])
    with spice(path) as sp:
        for t in sample:
            want, _ = sp.spkgeo(1000, float(t), "J2000", 10)
            got = ev.evaluate(J2000 + t / DAY)
            # Hermite polynomials of up to degree 11 through noisy states of
            # 1.5e8 km and 30 km/s, by divided differences (CSPICE's hrmint)
            # and by the native form: rounding grows through the differences,
            # so 2e-5 km (1.3e-13 relative) and 1e-9 km/s (3e-11 relative).
            np.testing.assert_allclose(got[:3], want[:3], rtol=0, atol=2e-5)
            np.testing.assert_allclose(np.array(got[3:]) / DAY, want[3:], rtol=0, atol=1e-9)


@pytest.mark.parametrize("window", [1, 3, 4])
def test_type13_evaluator_extrapolates_the_end_windows(tn, window):
    et, states = type13_table(12, 40 + window)
    ev = type13_evaluator(tn, et, states, window)
    for t, nodes in ((et[0] - 5 * DAY, slice(0, window)),
                     (et[-1] + 5 * DAY, slice(len(et) - window, len(et)))):
        ts = et[nodes] - et[nodes][0]
        xi = np.repeat(ts, 2)
        for c in range(3):
            yi = np.ravel(np.column_stack([states[nodes, c], states[nodes, 3 + c]]))
            hermite = KroghInterpolator(xi, yi)
            dt = t - et[nodes][0]
            got = ev.evaluate(J2000 + t / DAY)
            # Extrapolation over 5 days magnifies rounding; 1e-9 relative.
            assert got[c] == pytest.approx(float(hermite(dt)), rel=1e-9, abs=1e-3)
            assert got[3 + c] / DAY == pytest.approx(float(hermite.derivative(dt)), rel=1e-9, abs=1e-9)


def test_lagrange_alias(tn):
    assert tn.LagrangeEvaluator is tn.Type13Evaluator
    et, states = type13_table(5, 3)
    a = type13_evaluator(tn, et, states, 2, "LagrangeEvaluator")
    b = type13_evaluator(tn, et, states, 2)
    assert isinstance(a, tn.Type13Evaluator) and isinstance(a, tn.IEvaluator)
    assert a.evaluate(J2000 + 1.0) == b.evaluate(J2000 + 1.0)


T13_OK = dict(epochs=[J2000, J2000 + 1.0, J2000 + 2.5], states=[1.0] * 18, window=2)


@pytest.mark.parametrize("change, message", [
    (dict(epochs=[], states=[], window=1), ": window must be in [1, epoch_count]"),
    (dict(window=0), ": window must be in [1, epoch_count]"),
    (dict(window=4, states=[1.0]), ": window must be in [1, epoch_count]"),
    (dict(states=[1.0] * 17), ": states must contain six rows per epoch"),
    (dict(states=[1.0] * 19, epochs=[J2000, J2000, J2000 + 1.0]), ": states must contain six rows per epoch"),
    (dict(epochs=[J2000, J2000, J2000 + 1.0], states=[math.nan] * 18), ": epochs must be finite and strictly increasing"),
    (dict(epochs=[J2000, J2000 + 2.0, J2000 + 1.0]), ": epochs must be finite and strictly increasing"),
    (dict(epochs=[J2000, math.nan, J2000 + 1.0]), ": epochs must be finite and strictly increasing"),
    (dict(epochs=[-math.inf, J2000, J2000 + 1.0]), ": epochs must be finite and strictly increasing"),
    (dict(states=[1.0] * 17 + [math.inf]), ": states must be finite"),
    (dict(states=[math.nan] + [1.0] * 17), ": states must be finite"),
])
def test_type13_evaluator_constructor_errors(tn, change, message):
    a = {**T13_OK, **change}
    with pytest.raises(ValueError) as info:
        tn.Type13Evaluator(a["epochs"], a["states"], a["window"])
    assert str(info.value) == "Type13Evaluator" + message


@pytest.mark.parametrize("args", [([J2000], [1.0] * 6, -1), (J2000, [1.0] * 6, 1),
                                  ([J2000], None, 1)])
def test_type13_evaluator_argument_mismatch(tn, args):
    with pytest.raises(TypeError):
        tn.Type13Evaluator(*args)


# ---------------------------------------------------------------------------
# SpkSegmentEvaluator: DE421 (type 2)


@pytest.fixture(scope="module")
def de421(de421_path):
    kernel, segments = segments_of(de421_path)
    return de421_path, kernel, segments


def de421_epochs(segment, count, seed):
    """Epochs over the segment's coverage as (whole day, fraction) pairs."""
    rng = np.random.default_rng(seed)
    days = rng.integers(int(segment.start_jd) + 1, int(segment.end_jd) - 1, size=count)
    fractions = rng.uniform(0.0, 1.0, size=count)
    return [(float(d), float(f)) for d, f in zip(days, fractions)]


def test_de421_states_against_jplephem_and_cspice(tn, de421, load_segment, spice):
    path, _, segments = de421
    with spice(path) as sp:
        for segment in segments:
            ev = load_segment(path, segment)
            assert isinstance(ev, tn.SpkSegmentEvaluator) and isinstance(ev, tn.IEvaluator)
            for jd, jd2 in de421_epochs(segment, 60, segment.target):
                p, v = ev.position_and_velocity(jd, jd2)
                jp, jv = segment.compute_and_differentiate(jd, jd2)
                # Same split reduction and Clenshaw sums as jplephem: a few ulps
                # of positions up to 7.4e9 km (Pluto), ~1e-6 km.
                scale = max(1.0, float(np.abs(jp).max()))
                np.testing.assert_allclose(p, jp, rtol=0, atol=max(1e-6, 4e-16 * scale))
                np.testing.assert_allclose(v, jv, rtol=1e-13, atol=1e-9)
                # CSPICE takes one ET, a double of up to 3e9 s whose spacing is
                # up to 4.8e-7 s: the epoch it evaluates is off by up to half
                # of that, times the speed (up to 60 km/s), ~1e-5 km.
                et = (jd - J2000) * DAY + jd2 * DAY
                state, _ = sp.spkgeo(segment.target, et, "J2000", segment.center)
                time_error_km = np.abs(state[3:]).max() * np.spacing(abs(et))
                np.testing.assert_allclose(p, state[:3], rtol=0,
                                           atol=max(1e-6, 4e-16 * scale) + time_error_km)
                # The same time error times the acceleration (below 1e-4 km/s^2).
                np.testing.assert_allclose(np.array(v) / DAY, state[3:], rtol=1e-12,
                                           atol=1e-12 + 1e-4 * np.spacing(abs(et)))
                assert ev.position(jd, jd2) == pytest.approx(p, rel=1e-15, abs=1e-9)


def test_de421_evaluate_is_position_and_velocity(de421, load_segment):
    path, _, segments = de421
    ev = load_segment(path, segments[2])
    epochs = [J2000 + 0.125 * i for i in range(-20, 20)]
    rows = ev.evaluate_batch(epochs)
    for jd, row in zip(epochs, rows):
        p, v = ev.position_and_velocity(jd)
        assert row == p + v
        assert ev.evaluate(jd) == row


def test_de421_chebyshev_records_bit_identical_to_jplephem(de421, load_segment):
    path, _, segments = de421
    for segment in segments:
        ev = load_segment(path, segment)
        init_jd, intlen_days, coefficients = segment.load_array()
        coefficients = np.transpose(coefficients, (1, 0, 2))  # (components, records, k)
        init, intlen, n, components, k = ev.chebyshev_metadata()
        assert (n, components, k) == coefficients.shape
        assert J2000 + init / DAY == init_jd and intlen / DAY == intlen_days
        for first, count in ((0, 1), (0, 256), (n - 1, 1), (n // 2, 17), (n - 256, 256)):
            records = ev.chebyshev_records(first, count)
            assert isinstance(records, tuple) and len(records) == count
            assert isinstance(records[0], tuple) and isinstance(records[0][0], tuple)
            want = tuple(tuple(tuple(float(c) for c in comp) for comp in rec)
                         for rec in coefficients[first:first + count])
            assert records == want
        assert ev.chebyshev_records(n - 1) == ev.chebyshev_records(n - 1, 1)


@pytest.mark.parametrize("first, count", [(0, 257), (0, 0), (-1, 1), ("n-1", 2), ("n", 1),
                                          (0, -1), (0, "n+1"), (2**63 - 1, 1)])
def test_chebyshev_records_selection_errors(de421, load_segment, first, count):
    path, _, segments = de421
    ev = load_segment(path, segments[0])
    n = ev.chebyshev_metadata()[2]
    sub = {"n-1": n - 1, "n": n, "n+1": n + 1}
    with pytest.raises(ValueError, match="^invalid bounded Chebyshev record selection$"):
        ev.chebyshev_records(sub.get(first, first), sub.get(count, count))


def test_de421_split_epoch_keeps_fraction(de421, load_segment, spice):
    path, _, segments = de421
    moon = next(s for s in segments if s.target == 301)
    ev = load_segment(path, moon)
    jd, jd2 = 2451545.0, 3.3e-9  # 0.285 ms, below the resolution of one Julian date
    with spice(path) as sp:
        want, _ = sp.spkgeo(301, jd2 * DAY, "J2000", 3)
    split = np.array(ev.position(jd, jd2))
    joined = np.array(ev.position(jd + jd2))
    # The Moon moves ~1 km/s about the barycentre: the joined date is off by up
    # to 2.3e-5 s (half a Julian-date ulp), the split one by ~1e-20 s.
    assert np.abs(split - want[:3]).max() < 1e-8
    assert np.abs(joined - split).max() < 1e-4
    assert ev.position(jd + 0.5, 0.25) == pytest.approx(ev.position(jd + 0.75), abs=1e-7)


def test_de421_coverage_ends(de421, load_segment, spice):
    path, _, segments = de421
    segment = segments[0]
    ev = load_segment(path, segment)
    init, intlen, n, _, _ = ev.chebyshev_metadata()
    end_jd = J2000 + (init + n * intlen) / DAY
    assert end_jd == segment.end_jd
    with spice(path) as sp:
        for jd in (segment.start_jd, segment.end_jd):
            p, v = ev.position_and_velocity(jd)
            state, _ = sp.spkgeo(segment.target, (jd - J2000) * DAY, "J2000", segment.center)
            np.testing.assert_allclose(p, state[:3], rtol=0, atol=1e-6)
    # The end of the last record is its x = 1: the sum of its coefficients.
    last = np.array(ev.chebyshev_records(n - 1)[0])
    np.testing.assert_allclose(ev.position(segment.end_jd), last.sum(axis=1), rtol=1e-15)
    for jd, jd2 in ((segment.end_jd, 1e-6), (segment.start_jd, -1e-6), (math.nan, 0.0),
                    (segment.end_jd, math.inf), (math.inf, -math.inf)):
        for call in (ev.position, ev.position_and_velocity):
            with pytest.raises(ValueError, match="^SPK evaluator epoch is outside descriptor coverage$"):
                call(jd, jd2)


def test_threads_match_serial_runs(tn, de421, load_segment):
    path, _, segments = de421
    evaluators = [load_segment(path, s) for s in segments[:4]]
    epochs = [J2000 + 37.1 * i for i in range(-300, 300)]
    serial = [[ev.evaluate_batch(epochs), [ev.position_and_velocity(t) for t in epochs]]
              for ev in evaluators]
    results = {}

    def work(key, ev):
        out = []
        for _ in range(3):
            out.append([ev.evaluate_batch(epochs), [ev.position_and_velocity(t) for t in epochs]])
        results[key] = out

    threads = [threading.Thread(target=work, args=((i, j), ev))
               for i, ev in enumerate(evaluators) for j in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for (i, _), runs in results.items():
        for run in runs:
            assert run == serial[i]
    assert len(results) == 12


def test_no_python_constructor(tn):
    with pytest.raises(TypeError):
        tn.SpkSegmentEvaluator()


# ---------------------------------------------------------------------------
# SpkSegmentEvaluator: written type 2 / 3 / 13 files


def test_type3_velocity_is_the_stored_polynomial_per_day(tn, tmp_path, load_segment, spice):
    rng = np.random.default_rng(3)
    n, k, init, intlen = 6, 5, -2.0 * DAY, 2.0 * DAY
    # Velocity polynomials unrelated to the positions: only a reader of the
    # stored rates (in km/s) gets them.
    records = rng.normal(size=(n, 6, k)) * np.array([1e6] * 3 + [10.0] * 3)[None, :, None]
    path = tmp_path / "t3.bsp"
    write_type3(path, 1001, 10, init, intlen, records)
    _, (segment,) = segments_of(path)
    ev = load_segment(path, segment)
    assert ev.chebyshev_metadata() == (init, intlen, n, 6, k)
    assert ev.chebyshev_records(0, n) == tuple(tuple(tuple(map(float, c)) for c in r) for r in records)
    with spice(path) as sp:
        for t in np.linspace(init, init + n * intlen, 41):
            jd = J2000 + t / DAY
            p, v = ev.position_and_velocity(jd)
            state, _ = sp.spkgeo(1001, (jd - J2000) * DAY, "J2000", 10)
            np.testing.assert_allclose(p, state[:3], rtol=0, atol=1e-8)
            np.testing.assert_allclose(v, np.array(state[3:]) * DAY, rtol=1e-14, atol=1e-9)
            assert ev.evaluate(jd) == p + v


def test_type13_segment_against_cspice_and_type13_evaluator(tn, tmp_path, load_segment, spice):
    et, states = type13_table(40, 13)
    path = tmp_path / "seg13.bsp"
    write_type13(path, 1002, 10, et, states, 4)
    _, (segment,) = segments_of(path)
    ev = load_segment(path, segment)
    table = type13_evaluator(tn, et, states, 4)
    with pytest.raises(ValueError, match="^Chebyshev metadata requires an SPK type 2 or 3 segment$"):
        ev.chebyshev_metadata()
    with pytest.raises(ValueError, match="^invalid bounded Chebyshev record selection$"):
        ev.chebyshev_records(0)
    with spice(path) as sp:
        for t in np.concatenate([et, (et[:-1] + et[1:]) / 2]):
            jd = J2000 + t / DAY
            p, v = ev.position_and_velocity(jd)
            assert p + v == table.evaluate(jd)
            want, _ = sp.spkgeo(1002, (jd - J2000) * DAY, "J2000", 10)
            # Tolerances as in test_type13_evaluator_against_cspice.
            np.testing.assert_allclose(p, want[:3], rtol=0, atol=2e-5)
            np.testing.assert_allclose(np.array(v) / DAY, want[3:], rtol=0, atol=1e-9)
    # A type 13 segment has a coverage test, unlike the bare table.
    before = J2000 + (et[0] - 1.0) / DAY
    table.evaluate(before)
    with pytest.raises(ValueError, match="^SPK evaluator epoch is outside descriptor coverage$"):
        ev.evaluate(before)


def test_descriptor_coverage_past_the_last_record(tmp_path, load_segment):
    records = np.zeros((3, 3, 2))
    records[:, :, 0] = [[1.0, 2.0, 3.0], [4.0, 5.0, 6.0], [7.0, 8.0, 9.0]]
    path = tmp_path / "long.bsp"
    write_type2(path, 1003, 10, 0.0, DAY, records)
    set_first_descriptor_end(path, 10 * DAY)
    _, (segment,) = segments_of(path)
    ev = load_segment(path, segment)
    assert ev.position(J2000 + 3.0) == [7.0, 8.0, 9.0]
    for jd in (J2000 + 3.0 + 1.0 / DAY, J2000 + 3.5, J2000 + 4.0, J2000 + 10.0):
        with pytest.raises(ValueError, match="^SPK evaluator record index is outside descriptor payload$"):
            ev.position(jd)
        with pytest.raises(ValueError, match="record index is outside descriptor payload"):
            ev.evaluate(jd)


@pytest.mark.parametrize("init, intlen, n", [(-233395537.95850754, 918711.0792305794, 19),
                                             (-2341239636.944247, 46776.99322169335, 32),
                                             (1075182000.043449, 74543.80139497003, 3),
                                             (0.0, DAY, 3)])
def test_records_ends_named_by_julian_dates(tmp_path, load_segment, spice, init, intlen, n):
    # The descriptor's start and end ET, turned into Julian dates and back into
    # seconds, may land a few microseconds outside the records; those dates
    # still name the start of the first record (x = -1) and the end of the last
    # (x = 1), not records beyond them.
    rng = np.random.default_rng(n)
    records = rng.normal(scale=1e6, size=(n, 3, 5))
    path = tmp_path / "ends.bsp"
    write_type2(path, 1004, 10, init, intlen, records)
    _, (segment,) = segments_of(path)
    ev = load_segment(path, segment)
    for et, jd, record, x in ((init, J2000 + init / DAY, 0, -1.0),
                              (init + n * intlen, J2000 + (init + n * intlen) / DAY, n - 1, 1.0)):
        p = ev.position(jd)
        if (jd - J2000) * DAY == et:
            # Clenshaw against chebval at x = +-1: a few ulps of the sum of |c|.
            np.testing.assert_allclose(p, [npcheb.chebval(x, c) for c in records[record]],
                                       rtol=0, atol=1e-15 * np.abs(records[record]).sum())
        with spice(path) as sp:
            state, _ = sp.spkgeo(1004, et, "J2000", 10)
        # The Julian date's rounding (up to 2.3e-5 s) times the speed.
        np.testing.assert_allclose(p, state[:3], rtol=0,
                                   atol=1e-6 + np.abs(state[3:]).max() * 3e-5)


# ---------------------------------------------------------------------------
# Calling conventions at the Python boundary


def test_segment_methods_take_their_declared_names_and_defaults(de421, load_segment):
    path, _, segments = de421
    ev = load_segment(path, segments[0])
    jd, jd2 = 2451545.0, 0.375
    assert ev.position(jd=jd, jd2=jd2) == ev.position(jd, jd2)
    assert ev.position(jd + jd2) == ev.position(jd + jd2, 0.0)
    assert ev.position_and_velocity(jd=jd, jd2=jd2) == ev.position_and_velocity(jd, jd2)
    assert ev.position_and_velocity(jd=jd + jd2) == ev.position_and_velocity(jd + jd2, 0.0)
    assert ev.chebyshev_records(first=3, count=2) == ev.chebyshev_records(3, 2)
    assert ev.chebyshev_records(first=3) == ev.chebyshev_records(3, 1)


CHEB_ARGS = (0.0, DAY, 1, 3, 2, [1.0] * 6)
T13_ARGS = ([J2000, J2000 + 1.0], [0.0] * 12, 2)

POSITIONAL_ONLY = [
    # evaluate and evaluate_batch declare no argument names
    lambda tn: tn.ChebyshevEvaluator(*CHEB_ARGS).evaluate(jd=J2000),
    lambda tn: tn.ChebyshevEvaluator(*CHEB_ARGS).evaluate_batch(epochs=[J2000]),
    # nor do the two constructors
    lambda tn: tn.ChebyshevEvaluator(*CHEB_ARGS[:5], coefficients=CHEB_ARGS[5]),
    lambda tn: tn.Type13Evaluator(*T13_ARGS[:2], window_size=T13_ARGS[2]),
]


@pytest.mark.parametrize("call", POSITIONAL_ONLY, ids=["evaluate", "evaluate_batch",
                                                       "ChebyshevEvaluator", "Type13Evaluator"])
def test_positional_only_registrations_refuse_keywords(tn, call):
    with pytest.raises(TypeError):
        call(tn)
