"""DE421 with the planet-centre segments of JPL's de421.bsp, and the segment
routes of the planetary evaluator over it.

The SPK file of devkit/de421_spk.py holds the barycentres 1 to 10 and the
Moon and the Earth relative to the Earth-Moon barycentre. JPL's de421.bsp also
carries Mercury (199) relative to barycentre 1 and Venus (299) relative to 2,
both identically zero. This module appends those two zero segments (written
with CSPICE's spkw02) to a copy of that file, so that the evaluator's public
routes Mercury = s4 + s5 and Venus = s6 + s7 and CSPICE's own chains 199 -> 1 -> 0
and 299 -> 2 -> 0 exist in one kernel.
"""

import shutil

import numpy as np

from . import de421_spk
from .paths import FIXTURE_DIR, ensure_file

# The version of this writer; the file's name carries it after that of the
# DE421 writer whose file it copies, so that a change to either writes it anew.
WRITER_VERSION = 1
DEFAULT_PATH = FIXTURE_DIR / f"de421_planets-v{de421_spk.WRITER_VERSION}.{WRITER_VERSION}.bsp"

# (NAIF body, centre) of the 14 public route segments, in the evaluator's order.
PUBLIC_ROUTE = [(10, 0), (3, 0), (399, 3), (301, 3), (1, 0), (199, 1), (2, 0), (299, 2),
                (4, 0), (5, 0), (6, 0), (7, 0), (8, 0), (9, 0)]

BODIES = ["Sun", "Moon", "Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus",
          "Neptune", "Pluto"]

# Each body's route of segments (NAIF body, centre), summed to its barycentric
# position, and its NAIF id for CSPICE.
BODY_ROUTES = {
    "Sun": [(10, 0)],
    "Moon": [(3, 0), (301, 3)],
    "Mercury": [(1, 0), (199, 1)],
    "Venus": [(2, 0), (299, 2)],
    "Mars": [(4, 0)],
    "Jupiter": [(5, 0)],
    "Saturn": [(6, 0)],
    "Uranus": [(7, 0)],
    "Neptune": [(8, 0)],
    "Pluto": [(9, 0)],
}
NAIF_IDS = {"Sun": 10, "Moon": 301, "Mercury": 199, "Venus": 299, "Mars": 4, "Jupiter": 5,
            "Saturn": 6, "Uranus": 7, "Neptune": 8, "Pluto": 9}


def _append_zero_centres(path):
    import spiceypy

    cover = spiceypy.spkcov(str(path), 1, spiceypy.cell_double(2000))
    first_et, last_et = spiceypy.wnfetd(cover, 0)
    handle = spiceypy.spkopa(str(path))
    try:
        for body, centre in ((199, 1), (299, 2)):
            # One record over the whole coverage, degree 1, all coefficients 0.
            spiceypy.spkw02(handle, body, centre, "J2000", first_et, last_et,
                            f"DE-421 {body} wrt {centre}", last_et - first_et, 1, 1,
                            np.zeros(6), first_et)
    finally:
        spiceypy.spkcls(handle)


def ensure_de421_planets_spk(path=DEFAULT_PATH):
    """Returns the path of the extended DE421 SPK file, writing it if missing."""
    def write(tmp_name):
        shutil.copyfile(de421_spk.ensure_de421_spk(), tmp_name)
        _append_zero_centres(tmp_name)

    return ensure_file(path, write)


def daf_segment_ids(path):
    """The same map read with CSPICE's DAF routines (independent of the module)."""
    import spiceypy

    segment_ids = {}
    handle = spiceypy.dafopr(str(path))
    try:
        spiceypy.dafbfs(handle)
        found = spiceypy.daffna()
        while found:
            dc, ic = spiceypy.dafus(spiceypy.dafgs(), 2, 6)
            target, centre, _frame, data_type, start_i, end_i = (int(v) for v in ic)
            segment_ids.setdefault((target, centre), (start_i, end_i, data_type))
            found = spiceypy.daffna()
    finally:
        spiceypy.dafcls(handle)
    return segment_ids


def segment_loader(kernel, path):
    """load(body, centre): the SpkSegmentEvaluator of that pair from `kernel`,
    the module's handle of the file at `path`."""
    segment_ids = daf_segment_ids(path)

    def load(body, centre):
        return kernel.load_segment_evaluator(*segment_ids[(body, centre)])
    return load


def planetary_routes(path):
    """(public_specs, body_specs) for NativePlanetaryEvaluator over the file."""
    segment_ids = daf_segment_ids(path)
    public = [segment_ids[key] for key in PUBLIC_ROUTE]
    bodies = {name: [segment_ids[key] for key in route] for name, route in BODY_ROUTES.items()}
    return public, bodies


if __name__ == "__main__":
    print(ensure_de421_planets_spk())
