"""SPK files written at test time by CSPICE (spiceypy's spkw02 / spkw03 /
spkw13), damaged on purpose where a test needs it, and read back by jplephem."""

import struct

import numpy as np

J2000 = 2451545.0
DAY = 86400.0


def segments_of(path):
    """The segments of an SPK file as jplephem reads them (file order)."""
    from jplephem.spk import SPK

    kernel = SPK.open(str(path))
    return kernel, list(kernel.segments)


def write_type3(path, body, centre, init, intlen, records):
    """records: (n, 6, k) coefficients, c0 first, of x, y, z (km) and vx, vy,
    vz (km/s) per record; first/last ET are the records' own span."""
    import spiceypy

    n, _, k = records.shape
    first, last = init, init + n * intlen
    handle = spiceypy.spkopn(str(path), "TYPE3", 0)
    try:
        spiceypy.spkw03(handle, body, centre, "J2000", first, last, "type 3 test", intlen, n,
                        k - 1, np.ascontiguousarray(records).ravel(), init)
    finally:
        spiceypy.spkcls(handle)


def write_type2(path, body, centre, init, intlen, records, last=None):
    """records: (n, 3, k) coefficients, c0 first, of x, y, z (km)."""
    import spiceypy

    n, _, k = records.shape
    handle = spiceypy.spkopn(str(path), "TYPE2", 0)
    try:
        spiceypy.spkw02(handle, body, centre, "J2000", init,
                        init + n * intlen if last is None else last, "type 2 test", intlen, n,
                        k - 1, np.ascontiguousarray(records).ravel(), init)
    finally:
        spiceypy.spkcls(handle)


def write_type13(path, body, centre, epochs_et, states, window_size):
    """states: (N, 6) in km and km/s at the ET epochs; Hermite degree
    2 * window_size - 1."""
    import spiceypy

    handle = spiceypy.spkopn(str(path), "TYPE13", 0)
    try:
        spiceypy.spkw13(handle, body, centre, "J2000", float(epochs_et[0]), float(epochs_et[-1]),
                        "type 13 test", 2 * window_size - 1, len(epochs_et),
                        np.ascontiguousarray(states), np.ascontiguousarray(epochs_et))
    finally:
        spiceypy.spkcls(handle)


def set_first_descriptor_end(path, end_et):
    """Rewrites the end ET of the first summary of a little-endian SPK file,
    as a damaged file whose descriptor claims more than its records hold."""
    with open(path, "r+b") as f:
        f.seek(76)
        (fward,) = struct.unpack("<i", f.read(4))
        # Summary record: next, previous, count, then the summaries; the end ET
        # is the second double of the first summary.
        f.seek((fward - 1) * 1024 + 3 * 8 + 8)
        f.write(struct.pack("<d", end_et))
