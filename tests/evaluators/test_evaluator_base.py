"""IEvaluator: the cached evaluate and evaluate_batch.

The cache itself (how often a class's computation runs, the mutex not held
during it, concurrent hits) is invisible from Python; cache_probe.cpp drives it
through a counting evaluator linked against the module's native library. The
Python side is checked through ChebyshevEvaluator, whose states numpy
reproduces."""

import math
import subprocess

import numpy as np
import pytest

from devkit.native_build import probe_path

SCENARIOS = ["fresh_and_repeat", "batch_order", "failure_keeps_cache", "non_finite",
             "batch_failure", "empty_batch", "mutex_not_held", "threads"]


@pytest.fixture(scope="module")
def cache_probe():
    return probe_path("cache_probe")


@pytest.mark.parametrize("scenario", SCENARIOS)
def test_cache_behaviour(cache_probe, scenario):
    # A deadlock (the mutex held during the computation) ends in the timeout.
    done = subprocess.run([str(cache_probe), scenario], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "ok"


J2000 = 2451545.0
INTLEN = 86400.0


@pytest.fixture
def cheb(tn):
    """Two one-day records from J2000 of three components (descending order)."""
    rng = np.random.default_rng(7)
    coefficients = rng.normal(size=(2, 3, 5))
    ev = tn.ChebyshevEvaluator(0.0, INTLEN, 2, 3, 5, coefficients.ravel().tolist())
    return ev, coefficients


def reference(coefficients, jd):
    t = (jd - J2000) * 86400.0
    r = min(int(t // INTLEN), coefficients.shape[0] - 1)
    x = (t - r * INTLEN) / INTLEN * 2 - 1
    return [np.polynomial.chebyshev.chebval(x, c[::-1]) for c in coefficients[r]] + [0.0] * 3


def test_evaluate_and_batch_agree_with_numpy(tn, cheb):
    ev, coefficients = cheb
    epochs = [J2000 + f for f in (0.0, 0.3, 0.3, 1.0, 1.7, 0.3, 2.0)]
    rows = ev.evaluate_batch(epochs)
    assert isinstance(rows, list) and len(rows) == len(epochs)
    for jd, row in zip(epochs, rows):
        single = ev.evaluate(jd)
        assert isinstance(single, list) and len(single) == 6
        assert row == single
        # The AVX2 kernel may differ from numpy's order of operations in the
        # last bits; the coefficients are O(1), so 1e-14 absolute is a few ulps.
        np.testing.assert_allclose(row, reference(coefficients, jd), rtol=0, atol=1e-14)
    assert isinstance(ev, tn.IEvaluator)


def test_repeated_epoch_returns_identical_values(cheb):
    ev, _ = cheb
    first = ev.evaluate(J2000 + 0.25)
    assert ev.evaluate(J2000 + 0.25) == first


@pytest.mark.parametrize("bad", [math.nan, math.inf, -math.inf])
def test_non_finite_epoch(cheb, bad):
    ev, _ = cheb
    with pytest.raises(ValueError, match="^native evaluator epoch must be finite$"):
        ev.evaluate(bad)
    with pytest.raises(ValueError, match="^native evaluator epoch must be finite$"):
        ev.evaluate_batch([J2000, J2000 + 0.5, bad, J2000 + 1.0])


def test_empty_batch(cheb):
    ev, _ = cheb
    assert ev.evaluate_batch([]) == []


def test_failure_leaves_cached_state(cheb):
    ev, _ = cheb
    before = ev.evaluate(J2000 + 0.5)
    with pytest.raises(ValueError, match="^ChebyshevEvaluator epoch is outside payload coverage$"):
        ev.evaluate(J2000 + 3.0)
    with pytest.raises(ValueError, match="outside payload coverage"):
        ev.evaluate_batch([J2000 + 0.5, J2000 + 3.0])
    assert ev.evaluate(J2000 + 0.5) == before


@pytest.mark.parametrize("args", [(), ("2451545",), (None,)])
def test_evaluate_argument_mismatch(cheb, args):
    ev, _ = cheb
    with pytest.raises(TypeError):
        ev.evaluate(*args)


@pytest.mark.parametrize("arg", [2451545.0, None, ["x"], [2451545.0, "y"]])
def test_evaluate_batch_argument_mismatch(cheb, arg):
    ev, _ = cheb
    with pytest.raises(TypeError):
        ev.evaluate_batch(arg)


def test_base_class_has_no_constructor(tn):
    with pytest.raises(TypeError):
        tn.IEvaluator()
