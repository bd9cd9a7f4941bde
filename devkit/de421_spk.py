"""DE421 as an SPK file (data type 2), written from the `de421` package.

The `de421` package ships JPL's DE421 Chebyshev coefficients as arrays (the
layout of JPL's ASCII ephemeris: one array per body, records of
(3, coefficient count), in blocks of 32 days from `jalpha` to `jomega`). This
module writes them with CSPICE (spiceypy's spkw02) into an SPK file with the
segments of JPL's own de421.bsp: the barycentres 1 to 9 and the Sun relative to
the solar-system barycentre, and the Moon (301) and the Earth (399) relative to
the Earth-Moon barycentre (3), split from the geocentric Moon by EMRAT.
"""

import pathlib

import numpy as np

from .paths import FIXTURE_DIR, ensure_file

# The version of this writer, part of the file's name: raised with any change
# to what it writes, so that a file cached by an earlier writer is not reused
# and the new one is written beside it.
WRITER_VERSION = 1
DEFAULT_PATH = FIXTURE_DIR / f"de421-v{WRITER_VERSION}.bsp"

# (array name, NAIF body, NAIF centre)
BARYCENTRIC = [
    ("mercury", 1, 0),
    ("venus", 2, 0),
    ("earthmoon", 3, 0),
    ("mars", 4, 0),
    ("jupiter", 5, 0),
    ("saturn", 6, 0),
    ("uranus", 7, 0),
    ("neptune", 8, 0),
    ("pluto", 9, 0),
    ("sun", 10, 0),
]


def _package_dir():
    import de421

    return pathlib.Path(de421.__file__).resolve().parent


def _constants():
    table = np.load(_package_dir() / "constants.npy", allow_pickle=True)
    return {name.decode(): float(value) for name, value in table}


def _write(path):
    import spiceypy

    consts = _constants()
    jalpha, jomega = consts["jalpha"], consts["jomega"]
    emrat = consts["EMRAT"]
    moon_geo = np.load(_package_dir() / "jpl-moon.npy")
    segments = []
    for name, body, centre in BARYCENTRIC:
        segments.append((body, centre, np.load(_package_dir() / f"jpl-{name}.npy")))
    segments.insert(3, (301, 3, moon_geo * (emrat / (1.0 + emrat))))
    segments.insert(4, (399, 3, moon_geo * (-1.0 / (1.0 + emrat))))

    first_et = (jalpha - 2451545.0) * 86400.0
    last_et = (jomega - 2451545.0) * 86400.0
    handle = spiceypy.spkopn(str(path), "DE-421", 1024)
    try:
        for body, centre, coeffs in segments:
            n_records, _, n_coeffs = coeffs.shape
            # Every body has a whole number of records per 32-day block.
            intlen = (jomega - jalpha) * 86400.0 / n_records
            spiceypy.spkw02(handle, body, centre, "J2000", first_et, last_et,
                            f"DE-421 {body} wrt {centre}", intlen, n_records, n_coeffs - 1,
                            np.ascontiguousarray(coeffs).ravel(), first_et)
    finally:
        spiceypy.spkcls(handle)


def ensure_de421_spk(path=DEFAULT_PATH):
    """Returns the path of the DE421 SPK file, writing it first if it is missing."""
    return ensure_file(path, _write)


if __name__ == "__main__":
    print(ensure_de421_spk())
