"""Kernel files of the ephemeris tests and the fuzzers' seeds, written at run
time with CSPICE.

SPK type 3 and 13 and PCK type 2 files come from spiceypy's spkw03, spkw13 and
pckw02; big-endian copies are made by byte-swapping a little-endian file; the
hostile files are small patched copies of these.
"""

import struct

import numpy as np
import spiceypy

RECORD = 1024
J2000 = 2451545.0
DAY = 86400.0

# Type 3 file: two segments of one body, so that a shared catalog has more
# than one entry, each with different record layouts.
TYPE3_SEGMENTS = [
    # body, centre, first_et, records, intlen (s), degree
    (1001, 399, -86400.0 * 40, 10, 86400.0 * 8, 9),
    (1002, 399, 0.0, 6, 86400.0 * 3, 5),
]

TYPE13_BODY = 2001
TYPE13_DEGREE = 7  # Hermite degree 7: windows of 4 states
TYPE13_COUNT = 230  # more than 200 states, so the epoch directory has two entries

PCK_CLASS = 31008
PCK_SEGMENTS = [
    # first_et, records, intlen (s), degree; the third overlaps the first and,
    # being later in the file, is the one used over days 16 to 24.
    (0.0, 8, 86400.0 * 4, 6),
    (86400.0 * 40, 5, 86400.0 * 2, 4),
    (86400.0 * 16, 4, 86400.0 * 2, 5),
]

# An FK that maps the PCK class to a frame SPICE can evaluate with pxform.
PCK_FRAME_NAME = "TAVRI_TEST_PA"
PCK_FRAME_KERNEL = f"""KPL/FK
\\begindata
FRAME_{PCK_FRAME_NAME} = 1900001
FRAME_1900001_NAME = '{PCK_FRAME_NAME}'
FRAME_1900001_CLASS = 2
FRAME_1900001_CLASS_ID = {PCK_CLASS}
FRAME_1900001_CENTER = 301
\\begintext
"""


def smooth_coefficients(rng, records, components, degree, scale):
    """Chebyshev coefficients that fall off with degree, as real ephemerides do."""
    falloff = 0.3 ** np.arange(degree + 1)
    return rng.normal(size=(records, components, degree + 1)) * falloff * scale


def write_type3(path):
    rng = np.random.default_rng(3)
    handle = spiceypy.spkopn(str(path), "TYPE3", 0)
    try:
        for body, centre, first, n, intlen, degree in TYPE3_SEGMENTS:
            coeffs = smooth_coefficients(rng, n, 6, degree, 1.0e5)
            coeffs[:, 3:] *= 1.0e-5  # velocities in km/s
            spiceypy.spkw03(handle, body, centre, "J2000", first, first + n * intlen,
                            f"TYPE3 {body}", intlen, n, degree, coeffs.ravel(), first)
    finally:
        spiceypy.spkcls(handle)


def type13_table():
    """A circular orbit sampled at unevenly spaced epochs (states in km, km/s)."""
    rng = np.random.default_rng(13)
    steps = 3600.0 * (1.0 + rng.random(TYPE13_COUNT - 1))
    epochs = np.concatenate([[-DAY], -DAY + np.cumsum(steps)])
    radius, period = 42164.0, 86164.0
    omega = 2.0 * np.pi / period
    phase = omega * epochs
    states = np.column_stack([
        radius * np.cos(phase), radius * np.sin(phase), 10.0 * np.sin(0.3 * phase),
        -radius * omega * np.sin(phase), radius * omega * np.cos(phase),
        3.0 * omega * np.cos(0.3 * phase),
    ])
    return epochs, states


def write_type13(path):
    epochs, states = type13_table()
    handle = spiceypy.spkopn(str(path), "TYPE13", 0)
    try:
        spiceypy.spkw13(handle, TYPE13_BODY, 399, "J2000", epochs[0], epochs[-1], "TYPE13",
                        TYPE13_DEGREE, len(epochs), states, epochs)
    finally:
        spiceypy.spkcls(handle)


def pck_coefficients():
    """Per segment: (n, 3, degree + 1) coefficients of the three angles, radians."""
    rng = np.random.default_rng(2)
    return [smooth_coefficients(rng, n, 3, degree, 1.0) for _, n, _, degree in PCK_SEGMENTS]


def write_pck(path, segments=PCK_SEGMENTS, coefficients=None, frame="J2000"):
    coefficients = pck_coefficients() if coefficients is None else coefficients
    handle = spiceypy.pckopn(str(path), "PCK2", 0)
    try:
        for (first, n, intlen, degree), coeffs in zip(segments, coefficients):
            spiceypy.pckw02(handle, PCK_CLASS, frame, first, first + n * intlen, "PCK2",
                            intlen, n, degree, coeffs.ravel(), first)
    finally:
        spiceypy.pckcls(handle)


def write_many_segments(path, count):
    """An SPK of `count` tiny type 3 segments: more than 25 need two summary records."""
    rng = np.random.default_rng(7)
    handle = spiceypy.spkopn(str(path), "MANY", 0)
    try:
        for i in range(count):
            coeffs = smooth_coefficients(rng, 1, 6, 2, 1.0)
            spiceypy.spkw03(handle, 3001 + i, 399, "J2000", 0.0, 100.0, f"S{i}", 100.0, 1, 2,
                            coeffs.ravel(), 0.0)
    finally:
        spiceypy.spkcls(handle)


# --- raw access to a little-endian DAF file, for byte-swapping and patching ---


def file_record(data):
    nd, ni = struct.unpack_from("<ii", data, 8)
    fward, bward, free = struct.unpack_from("<iii", data, 76)
    return nd, ni, fward, bward, free


def summary_size(nd, ni):
    return (8 * nd + 4 * ni + 7) // 8 * 8


def summary_records(data):
    """Record numbers of the summary records, in chain order."""
    _, _, record, _, _ = file_record(data)
    out = []
    while record:
        out.append(record)
        record = int(struct.unpack_from("<d", data, (record - 1) * RECORD)[0])
    return out


def summary_offset(data, index):
    """Byte offset of summary `index` (file order) and its record's number."""
    nd, ni = file_record(data)[:2]
    size = summary_size(nd, ni)
    for record in summary_records(data):
        base = (record - 1) * RECORD
        nsum = int(struct.unpack_from("<d", data, base + 16)[0])
        if index < nsum:
            return base + 24 + index * size
        index -= nsum
    raise IndexError(index)


def byte_swapped(data):
    """The big-endian twin of a little-endian DAF file."""
    nd, ni, fward, _, _ = file_record(data)
    out = bytearray(data)
    for offset in (8, 12, 76, 80, 84):
        out[offset:offset + 4] = out[offset:offset + 4][::-1]
    out[88:96] = b"BIG-IEEE"
    summaries = summary_records(data)
    names = {r + 1 for r in summaries}
    size = summary_size(nd, ni)
    for record in range(fward, len(data) // RECORD + 1):
        base = (record - 1) * RECORD
        if record in names:
            continue
        if record in summaries:
            for w in range(3):
                out[base + 8 * w:base + 8 * w + 8] = out[base + 8 * w:base + 8 * w + 8][::-1]
            nsum = int(struct.unpack_from("<d", data, base + 16)[0])
            for j in range(nsum):
                s = base + 24 + j * size
                for k in range(nd):
                    out[s + 8 * k:s + 8 * k + 8] = out[s + 8 * k:s + 8 * k + 8][::-1]
                for k in range(ni):
                    i = s + 8 * nd + 4 * k
                    out[i:i + 4] = out[i:i + 4][::-1]
            continue
        for w in range(RECORD // 8):
            out[base + 8 * w:base + 8 * w + 8] = out[base + 8 * w:base + 8 * w + 8][::-1]
    return bytes(out)
