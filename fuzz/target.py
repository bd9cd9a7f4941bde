"""What the fuzz targets share: the failures the module may raise on a damaged
file, a scratch file for the damaged bytes, and the libFuzzer entry."""

import math
import os
import pathlib
import sys
import tempfile

import atheris

# A damaged file must end in one of the module's documented refusals.
# Anything else (MemoryError from an allocation sized by the file, TypeError,
# SystemError) escapes and is reported as a crash, like a sanitizer report.
REFUSALS = (RuntimeError, ValueError, IndexError, OverflowError)

# Segments exercised per file: a damaged summary count cannot make a run long.
MAX_SEGMENTS = 40

J2000 = 2451545.0


REFUSED = object()


def attempt(call, *args):
    """call(*args), or REFUSED when the module refuses."""
    try:
        return call(*args)
    except REFUSALS:
        return REFUSED


def scratch_file(name):
    folder = pathlib.Path(tempfile.mkdtemp(prefix="tavri-fuzz-"))
    return folder / name


def epochs_jd(fdp, start_et, end_et):
    """Both ends and the middle of a coverage, and one epoch the input picks
    between and a little beyond them, as Julian dates TDB."""
    out = [J2000 + start_et / 86400.0, J2000 + end_et / 86400.0]
    if all(math.isfinite(v) for v in out):
        span = out[1] - out[0]
        out += [out[0] + 0.5 * span, out[0] + (1.2 * fdp.ConsumeProbability() - 0.1) * span]
    return out


def run(test_one_input):
    # A small segment cache, so that evictions happen within one file.
    os.environ.setdefault("TAVRI_NATIVE_SEGMENT_CACHE_MAX", "4")
    atheris.Setup(sys.argv, test_one_input)
    atheris.Fuzz()
