"""Horner against numpy.polyval (bit for bit), Lagrange against scipy's
barycentric interpolator, SPK type 13 against CSPICE (spkw13 + spkgeo) and
scipy's KroghInterpolator on doubled nodes, compensated_dot against math.fsum,
and the fixed messages of these functions."""

import math
import random

import numpy as np
import pytest
from scipy.interpolate import BarycentricInterpolator, KroghInterpolator

EPS = np.finfo(float).eps
J2000 = 2451545.0


# --- horner -----------------------------------------------------------------

@pytest.mark.parametrize("n", range(1, 14))
def test_horner_is_numpy_polyval_bit_for_bit(tn, n):
    """numpy.polyval runs y = y * x + p over the coefficients highest power
    first, from y = 0: the same operations in the same order."""
    rng = random.Random(n)
    coeffs = [rng.uniform(-1e3, 1e3) for _ in range(n)]
    for x in (0.0, 1.0, -1.0, 0.3, -2.7, 1e5, rng.uniform(-10, 10)):
        assert tn.horner(coeffs, x) == float(np.polyval(coeffs[::-1], x))


def test_horner_small_cases(tn):
    assert tn.horner([5], 123.0) == 5.0
    assert tn.horner([1, 2, 3], 2) == 17.0
    assert tn.horner((1.0,) * 9, 2.0) == 511.0
    assert math.isnan(tn.horner([1.0, float("nan")], 0.5))
    assert tn.horner(coeffs=[0.0, 1.0], x=4.0) == 4.0


# --- lagrange ---------------------------------------------------------------

@pytest.mark.parametrize("n", [2, 3, 5, 8, 11])
def test_lagrange_matches_barycentric_interpolation(tn, n):
    """Both evaluate the same interpolating polynomial; on Chebyshev points
    the problem is well conditioned, so they agree to a few hundred roundings
    of the largest ordinate."""
    rng = random.Random(n)
    xs = [math.cos(math.pi * (k + 0.5) / n) * 3.0 + 1.0 for k in range(n)]
    ys = [rng.uniform(-50, 50) for _ in range(n)]
    oracle = BarycentricInterpolator(xs, ys)
    for x in (-2.0, 0.1, 1.0, 3.9, rng.uniform(-2, 4)):
        assert abs(tn.lagrange_interpolate(xs, ys, x) - float(oracle(x))) <= 256 * EPS * 50


def test_lagrange_reproduces_lines_and_constants(tn):
    assert tn.lagrange_interpolate([2.0], [7.5], -100.0) == 7.5
    for x in (-3.0, 0.0, 0.5, 1.0, 4.0):
        assert tn.lagrange_interpolate([0.0, 1.0], [1.0, 3.0], x) == pytest.approx(1.0 + 2.0 * x,
                                                                                   abs=4 * EPS * 10)
    # nodes are reproduced exactly
    assert tn.lagrange_interpolate([1.0, 2.0, 4.0], [3.0, -1.0, 8.0], 2.0) == -1.0


def test_lagrange_equal_abscissae_give_a_non_finite_result(tn):
    assert not math.isfinite(tn.lagrange_interpolate([1.0, 1.0], [2.0, 3.0], 0.5))


# --- type 13 ----------------------------------------------------------------

def orbit_table(n, seed=1, first_jd=J2000 + 3000.25):
    """States of a smooth, eccentric-looking orbit at unequally spaced epochs:
    positions in km, velocities in km/s, rows x, y, z, vx, vy, vz."""
    rng = np.random.default_rng(seed)
    jd = first_jd + np.concatenate([[0.0], np.cumsum(rng.uniform(0.6, 1.4, n - 1))])
    epochs = [float(j) for j in jd]
    t = np.array([(j - J2000) * 86400.0 for j in epochs])
    r, w, e = 1.496e8, 2 * math.pi / (365.25 * 86400.0), 0.1
    states = np.array([
        r * np.cos(w * t) + e * r * np.cos(3 * w * t),
        0.9 * r * np.sin(w * t),
        0.05 * r * np.sin(2 * w * t),
        -r * w * np.sin(w * t) - 3 * w * e * r * np.sin(3 * w * t),
        0.9 * r * w * np.cos(w * t),
        0.1 * r * w * np.cos(2 * w * t),
    ])
    return epochs, states


@pytest.fixture(scope="module")
def spice_type13(tmp_path_factory):
    """Writes the orbit table as SPK type 13 segments with CSPICE, one file per
    window size, and evaluates them with spkgeo."""
    import spiceypy as sp

    epochs, states = orbit_table(40)
    t = np.array([(j - J2000) * 86400.0 for j in epochs])
    folder = tmp_path_factory.mktemp("type13")
    loaded = []

    def evaluate(window, jd):
        path = folder / f"w{window}.bsp"
        if not path.exists():
            handle = sp.spkopn(str(path), "type13", 0)
            sp.spkw13(handle, 2000001, 0, "J2000", t[0], t[-1], "orbit", 2 * window - 1,
                      len(epochs), np.ascontiguousarray(states.T), t)
            sp.spkcls(handle)
        if loaded != [path]:
            for p in loaded:
                sp.unload(str(p))
            sp.furnsh(str(path))
            loaded[:] = [path]
        state, _ = sp.spkgeo(2000001, (jd - J2000) * 86400.0, "J2000", 0)
        return state

    yield epochs, states, evaluate
    for p in loaded:
        sp.unload(str(p))


@pytest.mark.parametrize("window", [2, 4, 6, 8, 12])
def test_type13_even_windows_match_cspice(tn, spice_type13, window):
    """Same window, same Hermite polynomial: the states agree to rounding.
    Positions are ~1.5e8 km (one rounding ~3e-8 km); 2e-5 km (1.3e-13
    relative) allows the growth of rounding through divided differences of
    order up to 23, largest near a window's edge at the table's ends, where
    CSPICE and scipy's Krogh differ by as much. Velocities (~30 km/s): 1e-9 km/s."""
    epochs, states, spice = spice_type13
    rng = random.Random(window)
    requests = [rng.uniform(epochs[0], epochs[-1]) for _ in range(40)]
    requests += [epochs[0] + 1e-4, epochs[-1] - 1e-4, epochs[0], epochs[-1],
                 (epochs[9] + epochs[10]) / 2]
    table = states.tolist()
    for jd in requests:
        ours = tn.spk_type13_record(epochs, table, window, jd)
        ref = spice(window, jd)
        for i in range(3):
            assert abs(ours[i] - ref[i]) <= 2e-5
            assert abs(ours[i + 3] / 86400.0 - ref[i + 3]) <= 1e-9


def expected_window_start(epochs, window, jd):
    k = int(np.searchsorted(epochs, jd, side="left"))
    return min(max(0, k - window // 2), len(epochs) - window)


def krogh_state(epochs, states, start, window, jd):
    xi = np.repeat([(j - J2000) * 86400.0 for j in epochs[start:start + window]], 2)
    t = (jd - J2000) * 86400.0
    out = []
    for i in range(3):
        yi = np.empty(2 * window)
        yi[0::2] = states[i, start:start + window]
        yi[1::2] = states[i + 3, start:start + window]
        krogh = KroghInterpolator(xi, yi)
        out.append((float(krogh(t)), float(krogh.derivative(t, 1)) * 86400.0))
    return out


@pytest.mark.parametrize("window", [2, 3, 4, 5, 7, 10])
def test_type13_matches_krogh_on_the_selected_window(tn, window):
    """Even windows hold window/2 epochs before jd and window/2 at or after it,
    odd ones one more at or after, shifted inwards at the table's ends; epochs
    outside the table use the first or last window. Inside the table the two
    algorithms agree as with CSPICE (5e-6 km, 1e-5 km/day); half a day
    outside it, extrapolating a polynomial of degree up to 19 magnifies both
    algorithms' roundings, so there 1e-3 km and 1e-2 km/day (1e-11 relative)."""
    epochs, states = orbit_table(25, seed=window)
    table = states.tolist()
    rng = random.Random(window)
    inside = [rng.uniform(epochs[0], epochs[-1]) for _ in range(15)]
    inside += [epochs[0] + 1e-3, epochs[-1] - 1e-3, epochs[12]]
    for jd, tol_pos, tol_vel in ([(jd, 5e-6, 1e-5) for jd in inside]
                                 + [(epochs[0] - 0.5, 1e-3, 1e-2), (epochs[-1] + 0.5, 1e-3, 1e-2)]):
        start = expected_window_start(epochs, window, jd)
        ours = tn.spk_type13_record(epochs, table, window, jd)
        for i, (pos, vel) in enumerate(krogh_state(epochs, states, start, window, jd)):
            assert abs(ours[i] - pos) <= tol_pos
            assert abs(ours[i + 3] - vel) <= tol_vel


@pytest.mark.parametrize("window", [1, 2, 3, 4, 5, 6])
def test_type13_window_selection_on_rough_data(tn, window):
    """Random states make every window's polynomial plainly different (by
    order 1), so the selected window shows; on them the interpolants agree
    with Krogh to 1e-9 km and 1e-9 km/day. Includes requests on table epochs,
    on both sides of each epoch and beyond the table's ends."""
    rng = np.random.default_rng(window)
    n = 9
    epochs = [J2000 + 100.0 + k + 0.25 * math.sin(k) for k in range(n)]
    states = np.vstack([rng.uniform(-1, 1, (3, n)), rng.uniform(-1, 1, (3, n)) / 86400.0])
    table = states.tolist()
    requests = [epochs[0] - 1.5, epochs[-1] + 1.5]
    for k in range(n):
        requests += [epochs[k] - 0.25, epochs[k], epochs[k] + 0.25]
    for jd in requests:
        start = expected_window_start(epochs, window, jd)
        ours = tn.spk_type13_record(epochs, table, window, jd)
        for i, (pos, vel) in enumerate(krogh_state(epochs, states, start, window, jd)):
            assert abs(ours[i] - pos) <= 1e-9
            assert abs(ours[i + 3] - vel) <= 1e-9


def test_type13_whole_table_window(tn):
    """A window of every state: one polynomial for every jd, inside the table
    and half a day beyond either end (tolerances as above for degree 13)."""
    epochs, states = orbit_table(7, seed=3)
    table = states.tolist()
    for jd in (epochs[0] - 0.5, epochs[1] + 0.2, epochs[4] + 0.3, epochs[-1] + 0.5):
        ours = tn.spk_type13_record(epochs, table, 7, jd)
        for i, (pos, vel) in enumerate(krogh_state(epochs, states, 0, 7, jd)):
            assert abs(ours[i] - pos) <= 1e-5
            assert abs(ours[i + 3] - vel) <= 1e-4


@pytest.mark.parametrize("window", [1, 5, 32, 33, 40])
def test_type13_reproduces_uniform_motion_for_any_window(tn, window):
    """States of uniform motion lie on one line, which every Hermite
    polynomial through them reproduces: the higher divided differences are
    rounding noise divided by node spacings of a day or more. Windows beyond
    32 states use heap working arrays instead of the stack. Tolerance: 1e-6 km
    on positions of some 2e7 km, 1e-6 km/day on velocities."""
    n = 40
    epochs = [J2000 - 20.0 + k + 0.3 * math.sin(k) for k in range(n)]
    p0, v = [1.0e6, -2.0e5, 3.0e4], [12.5, -3.25, 0.5]   # km, km/s
    t = [(j - J2000) * 86400.0 for j in epochs]
    states = [[p0[i] + v[i] * tk for tk in t] for i in range(3)] + [[v[i]] * n for i in range(3)]
    for jd in (epochs[0] - 0.5, epochs[3] + 0.1, epochs[20], epochs[-1] - 0.7, epochs[-1] + 0.5):
        tj = (jd - J2000) * 86400.0
        ours = tn.spk_type13_record(epochs, states, window, jd)
        for i in range(3):
            assert abs(ours[i] - (p0[i] + v[i] * tj)) <= 1e-6
            assert abs(ours[i + 3] - v[i] * 86400.0) <= 1e-6


def test_type13_window_of_one_moves_along_the_stored_velocity(tn):
    epochs = [J2000 + 1.0, J2000 + 2.0, J2000 + 4.0]
    states = [[10.0, 20.0, 40.0], [1.0, 2.0, 4.0], [-5.0, 0.0, 5.0],
              [0.5, 0.25, -0.125], [0.0, 1.0, 2.0], [-1.0, -2.0, -3.0]]
    # jd between the second and third epoch: the window is the third state.
    jd = J2000 + 3.5
    dt = (jd - J2000) * 86400.0 - 4.0 * 86400.0
    expected = [40.0 + -0.125 * dt, 4.0 + 2.0 * dt, 5.0 + -3.0 * dt,
                -0.125 * 86400.0, 2.0 * 86400.0, -3.0 * 86400.0]
    assert tn.spk_type13_record(epochs, states, 1, jd) == pytest.approx(expected, rel=1e-15,
                                                                          abs=1e-9)
    # before the table: the first state, extrapolated backwards
    jd = J2000 - 1.0
    dt = -2.0 * 86400.0
    assert tn.spk_type13_record(epochs, states, 1, jd) == pytest.approx(
        [10.0 + 0.5 * dt, 1.0, -5.0 - dt, 0.5 * 86400.0, 0.0, -86400.0], rel=1e-15, abs=1e-9)


def test_type13_at_a_table_epoch_returns_that_state(tn):
    epochs, states = orbit_table(12, seed=4)
    table = states.tolist()
    for window in (2, 3, 6):
        for k in (0, 5, 11):
            ours = tn.spk_type13_record(epochs, table, window, epochs[k])
            for i in range(3):
                assert ours[i] == pytest.approx(states[i, k], rel=4 * EPS, abs=1e-7)
                assert ours[i + 3] == pytest.approx(states[i + 3, k] * 86400.0, rel=1e-12)


TYPE13_EPOCHS = [J2000, J2000 + 1.0, J2000 + 2.0]
TYPE13_STATES = [[0.0, 1.0, 2.0]] * 6
NAN = float("nan")

MESSAGES = [
    (lambda tn: tn.horner([], 0.0), RuntimeError, "Horner coefficients cannot be empty"),
    (lambda tn: tn.lagrange_interpolate([], [], 0.0), RuntimeError, "Lagrange x points cannot be empty"),
    (lambda tn: tn.lagrange_interpolate([1.0], [], 0.0), RuntimeError, "Lagrange y points cannot be empty"),
    (lambda tn: tn.lagrange_interpolate([1.0, 2.0, 3.0], [1.0, 2.0, 3.0, 4.0], 0.0), RuntimeError,
     "Lagrange points must have same size"),
    (lambda tn: tn.spk_type13_record([], TYPE13_STATES, 1, J2000), RuntimeError,
     "Type13 epochs cannot be empty"),
    (lambda tn: tn.spk_type13_record(TYPE13_EPOCHS, [], 1, J2000), RuntimeError,
     "Type13 states cannot be empty"),
    (lambda tn: tn.spk_type13_record(TYPE13_EPOCHS, [[]] * 6, 1, J2000), RuntimeError,
     "Type13 states rows cannot be empty"),
    (lambda tn: tn.spk_type13_record(TYPE13_EPOCHS, [[0.0] * 3] * 5 + [[0.0] * 2], 1, J2000),
     RuntimeError, "Type13 states rows must have consistent length"),
    (lambda tn: tn.spk_type13_record(TYPE13_EPOCHS, TYPE13_STATES[:5], 1, J2000), ValueError,
     "Type13 states must have shape (6, epoch_count)"),
    (lambda tn: tn.spk_type13_record(TYPE13_EPOCHS, [[0.0] * 4] * 6, 1, J2000), ValueError,
     "Type13 states must have shape (6, epoch_count)"),
    (lambda tn: tn.spk_type13_record(TYPE13_EPOCHS, TYPE13_STATES, 0, J2000), ValueError,
     "spk_type13_record: window must be in [1, epoch_count]"),
    (lambda tn: tn.spk_type13_record(TYPE13_EPOCHS, TYPE13_STATES, 4, J2000), ValueError,
     "spk_type13_record: window must be in [1, epoch_count]"),
    (lambda tn: tn.spk_type13_record([J2000, J2000, J2000 + 1], TYPE13_STATES, 2, J2000), ValueError,
     "spk_type13_record: epochs must be finite and strictly increasing"),
    (lambda tn: tn.spk_type13_record([J2000, NAN, J2000 + 1], TYPE13_STATES, 2, J2000), ValueError,
     "spk_type13_record: epochs must be finite and strictly increasing"),
    (lambda tn: tn.spk_type13_record(TYPE13_EPOCHS, [[0.0, 1.0, NAN]] + TYPE13_STATES[1:], 2, J2000),
     ValueError, "spk_type13_record: states must be finite"),
    # window checked before epochs, epochs before states
    (lambda tn: tn.spk_type13_record([J2000, NAN, J2000 + 1], [[NAN] * 3] * 6, 0, J2000),
     ValueError, "spk_type13_record: window must be in [1, epoch_count]"),
    (lambda tn: tn.spk_type13_record([J2000, NAN, J2000 + 1], [[NAN] * 3] * 6, 1, J2000),
     ValueError, "spk_type13_record: epochs must be finite and strictly increasing"),
    # a non-finite epoch passes the table checks and fails in the interpolation
    (lambda tn: tn.spk_type13_record(TYPE13_EPOCHS, TYPE13_STATES, 2, NAN), ValueError,
     "SPK type-13 interpolation requires a finite epoch and a window in [1, state_count]"),
    (lambda tn: tn.spk_type13_record(TYPE13_EPOCHS, TYPE13_STATES, 2, float("inf")), ValueError,
     "SPK type-13 interpolation requires a finite epoch and a window in [1, state_count]"),
]


@pytest.mark.parametrize("call,exc,text", MESSAGES, ids=[m[2] for m in MESSAGES])
def test_fixed_messages(tn, call, exc, text):
    with pytest.raises(exc) as info:
        call(tn)
    assert str(info.value) == text


@pytest.mark.parametrize("call,exc", [
    (lambda tn: tn.spk_type13_record(TYPE13_EPOCHS, TYPE13_STATES, -1, J2000), TypeError),
    (lambda tn: tn.horner(5.0, 1.0), TypeError),
    (lambda tn: tn.horner("12", 1.0), RuntimeError),
    (lambda tn: tn.lagrange_interpolate([1.0, None], [1.0, 2.0], 1.0), RuntimeError),
])
def test_wrong_kinds_of_argument(tn, call, exc):
    with pytest.raises(exc):
        call(tn)


# --- compensated_dot (native only, through the probe) ------------------------

def test_compensated_dot_edge_cases(probe):
    a = [1.0] + [1e-16] * 10
    ones = [1.0] * 11
    plain = 0.0
    for x in a:
        plain += x
    assert plain == 1.0
    assert probe.dot([([], []), (a, ones), ([3.0], [0.5])]) == [0.0, 1.000000000000001, 1.5]


@pytest.mark.parametrize("n", [1, 3, 4, 7, 64, 1001])
def test_compensated_dot_against_fsum(probe, n):
    """Kahan summation of the once-rounded products p_i errs by at most
    (2u + O(n u^2)) sum |p_i| (u = eps / 2; Higham, Accuracy and Stability of
    Numerical Algorithms, 4.3) from their exact sum (math.fsum, correctly
    rounded), also on data that cancel to almost nothing."""
    rng = random.Random(n)
    pairs = []
    for _ in range(5):
        a = [rng.uniform(-1, 1) * 10.0 ** rng.randint(-8, 8) for _ in range(n)]
        b = [rng.uniform(-1, 1) for _ in range(n)]
        if n > 1:
            # make the last product cancel the sum of the others
            s = math.fsum(x * y for x, y in zip(a[:-1], b[:-1]))
            a[-1], b[-1] = -s, 1.0
        pairs.append((a, b))
    for (a, b), got in zip(pairs, probe.dot(pairs)):
        products = [x * y for x, y in zip(a, b)]
        exact = math.fsum(products)
        magnitude = math.fsum(abs(p) for p in products)
        assert abs(got - exact) <= (EPS + n * EPS * EPS) * magnitude


def test_keyword_names(tn):
    xs, ys = [0.0, 1.0, 3.0], [2.0, -1.0, 5.0]
    assert tn.lagrange_interpolate(x_pts=xs, y_pts=ys, x=2.0) == tn.lagrange_interpolate(xs, ys, 2.0)
    assert (tn.spk_type13_record(epochs=TYPE13_EPOCHS, states=TYPE13_STATES, window_size=2,
                                 jd=J2000 + 0.5)
            == tn.spk_type13_record(TYPE13_EPOCHS, TYPE13_STATES, 2, J2000 + 0.5))
