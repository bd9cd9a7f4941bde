"""Input mutators of the fuzz targets: each fuzz input is a script that picks a
seed and says how to damage it, read with atheris's FuzzedDataProvider, so that
every run feeds the module a file close to a real one."""

import math
import struct

INT32 = [0, 1, -1, 2, 3, 5, 6, 7, 8, 13, 25, 26, 127, 128, 1023, 1024, 1025, 0xFFFF, 0x10000,
         0x7FFFFFFF, -0x80000000, 0x7FFFFFFE, -2]
DOUBLES = [0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 3.0, 25.0, 26.0, 1e9, -1e9, 86400.0, 2.0 ** 31,
           2.0 ** 32, 2.0 ** 53, 2.0 ** 63, 1e300, -1e300, math.inf, -math.inf, math.nan,
           5e-324, 1e-300]


def _damage(fdp, data, seed):
    hot = seed.hot_offsets
    kind = fdp.ConsumeIntInRange(0, 6)
    if kind == 0:  # stray bytes anywhere
        if data:
            offset = fdp.ConsumeIntInRange(0, len(data) - 1)
            patch = fdp.ConsumeBytes(fdp.ConsumeIntInRange(1, 16))
            data[offset:offset + len(patch)] = patch
        return data
    if kind == 6:  # cut short, often at a record boundary
        length = fdp.ConsumeIntInRange(0, len(data))
        if fdp.ConsumeBool():
            length -= length % 1024
        return data[:length]
    offset = hot[fdp.ConsumeIntInRange(0, len(hot) - 1)] + 4 * fdp.ConsumeIntInRange(-2, 2)
    if kind in (1, 2):  # a 32-bit word: a value readers trip on, or any value
        value = INT32[fdp.ConsumeIntInRange(0, len(INT32) - 1)] if kind == 1 else \
            fdp.ConsumeIntInRange(-2 ** 31, 2 ** 31 - 1)
        patch = struct.pack(seed.order + "i", value)
    elif kind in (3, 4):  # a double: a value readers trip on, or any bits
        patch = struct.pack(seed.order + "d", DOUBLES[fdp.ConsumeIntInRange(0, len(DOUBLES) - 1)]) \
            if kind == 3 else fdp.ConsumeBytes(8)
    else:  # a word nudged by a little
        if 0 <= offset <= len(data) - 4:
            value = struct.unpack_from(seed.order + "i", data, offset)[0]
            value = max(-2 ** 31, min(2 ** 31 - 1, value + fdp.ConsumeIntInRange(-3, 3)))
            patch = struct.pack(seed.order + "i", value)
        else:
            patch = b""
    if 0 <= offset < len(data):
        data[offset:offset + len(patch)] = patch
    return data


def mutated_daf(fdp, seeds):
    """(seed, damaged bytes): one to six changes to one of the seeds."""
    seed = seeds[fdp.ConsumeIntInRange(0, len(seeds) - 1)]
    data = bytearray(seed.data)
    for _ in range(fdp.ConsumeIntInRange(1, 6)):
        data = _damage(fdp, data, seed)
    return seed, bytes(data)


TOKENS = [b"", b"D", b"d", b"E", b"@", b"(", b")", b",", b"-", b"=", b" ", b"\t", b"\r", b"\n",
          b"\xff", b"\x00", b"\xe2\x82", b"1D999", b"-1D999", b"1e-400", b"nan", b"inf",
          b"2147483648", b"-2147483649", b"99999999999999999999", b"JAN", b"jan", b"DEC",
          b"@1972-JAN-1", b"@-1972-JAN-1", b"@1972-JAN-1-1", b"10, @1972-JAN-1",
          b"DELTET/DELTA_AT", b"DELTET/DELTA_T_A", b"DELTET/K", b"DELTET/EB", b"DELTET/M",
          b"\\begindata", b"\\begintext", b"0.0", b"-1", b"1" * 400]


def mutated_text(fdp, seed):
    """One to eight line and token edits of a text kernel."""
    lines = seed.split(b"\n")
    for _ in range(fdp.ConsumeIntInRange(1, 8)):
        if not lines:
            lines = [b""]
        i = fdp.ConsumeIntInRange(0, len(lines) - 1)
        kind = fdp.ConsumeIntInRange(0, 5)
        if kind == 0:
            del lines[i]
        elif kind == 1:
            lines.insert(fdp.ConsumeIntInRange(0, len(lines)), lines[i])
        elif kind == 2:
            j = fdp.ConsumeIntInRange(0, len(lines) - 1)
            lines[i], lines[j] = lines[j], lines[i]
        else:
            line = lines[i]
            start = fdp.ConsumeIntInRange(0, len(line))
            stop = min(len(line), start + fdp.ConsumeIntInRange(0, 12))
            patch = TOKENS[fdp.ConsumeIntInRange(0, len(TOKENS) - 1)] if kind != 5 else \
                fdp.ConsumeBytes(fdp.ConsumeIntInRange(1, 8))
            lines[i] = line[:start] + patch + line[stop if kind != 4 else start:]
    return b"\n".join(lines)
