"""Fixtures of the evaluator tests: the SpkSegmentEvaluator of a segment,
loaded by the module's own kernel file function, and spiceypy with kernels
furnished for one test."""

import pytest


@pytest.fixture(scope="session", params=["file function", "kernel handle"])
def load_segment(tn, request):
    """load_segment(path, segment) -> SpkSegmentEvaluator of a jplephem segment,
    built by load_spk_segment_evaluator (coefficients stored highest degree
    first) or by a kernel handle (stored c0 first, as in the file)."""
    if request.param == "file function":
        def load(path, segment):
            return tn.load_spk_segment_evaluator(str(path), segment.start_i, segment.end_i, True,
                                                 segment.data_type)
    else:
        def load(path, segment):
            handle = tn.open_spk_kernel(str(path))
            return handle.load_segment_evaluator(segment.start_i, segment.end_i,
                                                 segment.data_type)

    return load


class Spice:
    """spiceypy with a set of kernels furnished for the duration of a test."""

    def __init__(self, spiceypy, paths):
        self.sp = spiceypy
        self.paths = [str(p) for p in paths]

    def __enter__(self):
        for p in self.paths:
            self.sp.furnsh(p)
        return self.sp

    def __exit__(self, *exc):
        for p in self.paths:
            self.sp.unload(p)
        return False


@pytest.fixture
def spice():
    import spiceypy

    def furnished(*paths):
        return Spice(spiceypy, paths)

    return furnished
