"""Seed kernels of the fuzz targets, written afresh at every start by CSPICE
(spiceypy's spkw02, spkw03, spkw13 and pckw02), the head of DE421 as written
by the DE421 writer of devkit, their big-endian twins, and naif0012.tls.

Each DAF seed comes with its hot offsets: the byte offsets of the words that a
reader takes as counts, addresses, record numbers or epochs (the file record's
ND, NI, FWARD, BWARD and FREE, each summary record's NEXT, PREV and NSUM,
every summary component, and the words at both ends of each segment's
payload, where the data types keep their directories and trailers). The
mutators aim most changes there.
"""

import pathlib
import shutil
import struct
import sys
import tempfile

import numpy as np

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT))

from devkit.kernel_files import (byte_swapped, smooth_coefficients,  # noqa: E402
                                 write_many_segments, write_pck, write_type3, write_type13)
from devkit.paths import NAIF0012_TLS  # noqa: E402

RECORD = 1024


class DafSeed:
    def __init__(self, name, data):
        self.name = name
        self.data = bytes(data)
        self.little_endian = self.data[88:96] != b"BIG-IEEE"
        self.order = "<" if self.little_endian else ">"
        self.hot_offsets = sorted(set(_hot_offsets(self.data, self.order)))


def _hot_offsets(data, order):
    out = [8, 12, 76, 80, 84]
    nd, ni = struct.unpack_from(order + "ii", data, 8)
    fward = struct.unpack_from(order + "i", data, 76)[0]
    size = (8 * nd + 4 * ni + 7) // 8 * 8
    record, seen = fward, set()
    while 0 < record <= len(data) // RECORD and record not in seen:
        seen.add(record)
        base = (record - 1) * RECORD
        out += [base, base + 8, base + 16]
        next_record, _, count = struct.unpack_from(order + "ddd", data, base)
        for j in range(min(int(count), (RECORD - 24) // max(size, 8))):
            summary = base + 24 + j * size
            out += [summary + 8 * k for k in range(nd)]
            ints = [summary + 8 * nd + 4 * k for k in range(ni)]
            out += ints
            if ni >= 2:
                start_i, end_i = struct.unpack_from(order + "ii", data, ints[-2])
                for word in (start_i, start_i + 1, end_i - 3, end_i - 2, end_i - 1, end_i):
                    offset = (word - 1) * 8
                    if 0 <= offset <= len(data) - 8:
                        out.append(offset)
        record = int(next_record)
    return out


def _write_type2(path):
    import spiceypy

    rng = np.random.default_rng(22)
    handle = spiceypy.spkopn(str(path), "TYPE2", 0)
    try:
        for body, first, n, intlen, degree in [(301, -86400.0 * 4, 8, 86400.0, 11),
                                              (399, 0.0, 3, 86400.0 * 2, 6)]:
            coeffs = smooth_coefficients(rng, n, 3, degree, 4.0e5)
            spiceypy.spkw02(handle, body, 3, "J2000", first, first + n * intlen, f"TYPE2 {body}",
                            intlen, n, degree, coeffs.ravel(), first)
    finally:
        spiceypy.spkcls(handle)


def _de421_head():
    """DE421's file record, comment records, summary and name records: all that
    a DAF reader takes of it, without the 16 MB of coefficients."""
    from devkit.de421_spk import ensure_de421_spk

    data = ensure_de421_spk().read_bytes()
    bward = struct.unpack_from("<i", data, 80)[0]
    return data[:(bward + 1) * RECORD]


def daf_seeds(with_de421_head):
    """The DAF seeds: SPK types 2, 3 and 13, an SPK of 30 segments (two summary
    records), a PCK of type 2, each also big-endian, and, for the readers of
    file structure alone, the head of DE421."""
    writers = {"type2.bsp": _write_type2, "type3.bsp": write_type3,
               "type13.bsp": write_type13, "many.bsp": lambda p: write_many_segments(p, 30),
               "type2.bpc": write_pck}
    folder = pathlib.Path(tempfile.mkdtemp(prefix="tavri-fuzz-seeds-"))
    try:
        seeds = []
        for name, write in writers.items():
            path = folder / name
            write(path)
            data = path.read_bytes()
            seeds += [DafSeed(name, data), DafSeed("big-" + name, byte_swapped(data))]
        if with_de421_head:
            seeds.append(DafSeed("de421-head.bsp", _de421_head()))
        return seeds
    finally:
        shutil.rmtree(folder)


def lsk_seed():
    return NAIF0012_TLS.read_bytes()
