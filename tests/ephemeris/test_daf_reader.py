"""read_daf_catalog against CSPICE's DAF readers and jplephem, and on hostile files."""

import errno
import os
import re
import struct
import subprocess
import sys
import textwrap

import pytest
import spiceypy
from jplephem.daf import DAF

from devkit.kernel_files import RECORD


def spice_catalog(path):
    """(nd, ni, [(name, dc, ic)]) through CSPICE's DAF search routines."""
    handle = spiceypy.dafopr(path)
    try:
        nd, ni, *_ = spiceypy.dafrfr(handle, 60)
        out = []
        spiceypy.dafbfs(handle)
        while spiceypy.daffna():
            summary = spiceypy.dafgs(nd + (ni + 1) // 2)
            dc, ic = spiceypy.dafus(summary, nd, ni)
            out.append((spiceypy.dafgn(RECORD).strip(), list(dc), list(ic)))
        return nd, ni, out
    finally:
        spiceypy.dafcls(handle)


def descriptors(catalog):
    return [(s["name"].decode(), list(s["descriptor"])) for s in catalog["summaries"]]


@pytest.mark.parametrize("kernel", ["de421", "type3", "type13", "pck"])
def test_catalog_matches_cspice(tn, request, kernel):
    path = request.getfixturevalue(f"{kernel}_path")
    catalog = tn.read_daf_catalog(path)
    nd, ni, expected = spice_catalog(path)
    assert (catalog["nd"], catalog["ni"]) == (nd, ni)
    assert list(catalog) == ["locidw", "locfmt", "nd", "ni", "fward", "bward", "free",
                             "little_endian", "summaries"]
    assert descriptors(catalog) == [(name, dc + ic) for name, dc, ic in expected]
    assert all(type(v) is float for s in catalog["summaries"] for v in s["descriptor"][:nd])
    assert all(type(v) is int for s in catalog["summaries"] for v in s["descriptor"][nd:])


def test_de421_catalog_matches_jplephem(tn, de421_path):
    catalog = tn.read_daf_catalog(de421_path)
    with open(de421_path, "rb") as f:
        daf = DAF(f)
        assert catalog["locidw"] == daf.locidw.decode()
        assert catalog["locfmt"] == daf.locfmt.decode()
        assert catalog["little_endian"] is True
        for key in ("nd", "ni", "fward", "bward", "free"):
            assert catalog[key] == getattr(daf, key), key
        expected = [(name.strip(), list(values)) for name, values in daf.summaries()]
    assert [(s["name"], list(s["descriptor"])) for s in catalog["summaries"]] == expected
    assert len(expected) == 12


@pytest.mark.parametrize("kernel", ["de421", "type3", "type13", "pck", "many_segments"])
def test_big_endian_twin_has_the_same_catalog(tn, request, big_endian, kernel):
    path = request.getfixturevalue(f"{kernel}_path")
    little = tn.read_daf_catalog(path)
    big = tn.read_daf_catalog(big_endian(path))
    assert (big["little_endian"], big["locfmt"]) == (False, "BIG-IEEE")
    for key in ("little_endian", "locfmt"):
        del little[key], big[key]
    assert big == little
    # CSPICE reads the swapped file too, which vouches for the twin itself.
    assert spice_catalog(big_endian(path))[2] == spice_catalog(path)[2]


def test_two_summary_records_in_chain_order(tn, many_segments_path):
    catalog = tn.read_daf_catalog(many_segments_path)
    assert [s["name"] for s in catalog["summaries"]] == [f"S{i}".encode() for i in range(30)]
    assert descriptors(catalog) == [(n, dc + ic) for n, dc, ic in spice_catalog(many_segments_path)[2]]


# --- files built byte by byte ---


def file_record(locidw=b"DAF/SPK", nd=2, ni=6, fward=2, bward=2, free=1, locfmt=b"LTL-IEEE",
                nd_raw=None, order="<"):
    record = bytearray(RECORD)
    record[0:8] = locidw.ljust(8)[:8]
    record[8:12] = nd_raw if nd_raw is not None else struct.pack(order + "I", nd & 0xFFFFFFFF)
    record[12:16] = struct.pack(order + "I", ni & 0xFFFFFFFF)
    record[76:88] = struct.pack(order + "III", fward, bward, free)
    record[88:96] = locfmt
    return record


def summary_record(summaries, next_record=0.0, nsum=None, nd=2, ni=6):
    record = bytearray(RECORD)
    struct.pack_into("<ddd", record, 0, next_record, 0.0, len(summaries) if nsum is None else nsum)
    size = (8 * nd + 4 * ni + 7) // 8 * 8
    for j, (dc, ic) in enumerate(summaries):
        struct.pack_into(f"<{nd}d{ni}i", record, 24 + j * size, *dc, *ic)
    return record


def name_record(names, size=40):
    record = bytearray(b" " * RECORD)
    for j, name in enumerate(names):
        record[j * size:j * size + len(name)] = name
    return record


SPK_SUMMARY = ((-100.0, 100.0), (1, 0, 1, 2, 641, 700))


def write(tmp_path, *records, name="built.daf"):
    path = tmp_path / name
    path.write_bytes(b"".join(bytes(r) for r in records))
    return str(path)


def spk_file(tmp_path, header=None, summary=None, names=None, extra=()):
    return write(tmp_path, header or file_record(), summary or summary_record([SPK_SUMMARY]),
                 names or name_record([b"SEGMENT"]), *extra)


def test_built_file_gives_its_summary(tn, tmp_path):
    catalog = tn.read_daf_catalog(spk_file(tmp_path))
    assert catalog["summaries"] == [{"name": b"SEGMENT",
                                     "descriptor": (-100.0, 100.0, 1, 0, 1, 2, 641, 700)}]


@pytest.mark.parametrize("nd_raw, little, locfmt", [
    (b"\x02\x00\x00\x00", True, "LTL-IEEE"),
    (b"\x00\x00\x00\x02", False, "BIG-IEEE"),
])
def test_naif_daf_byte_order_comes_from_nd(tn, tmp_path, nd_raw, little, locfmt):
    header = file_record(locidw=b"NAIF/DAF", nd_raw=nd_raw, fward=0, locfmt=b"garbage!",
                         order="<" if little else ">")
    catalog = tn.read_daf_catalog(write(tmp_path, header))
    assert (catalog["little_endian"], catalog["locfmt"], catalog["nd"]) == (little, locfmt, 2)
    assert catalog["summaries"] == []


@pytest.mark.parametrize("header, message", [
    (file_record(locidw=b"NAIF/DAF", nd_raw=b"\x03\x00\x00\x00"),
     "unable to determine endianness for NAIF/DAF file"),
    (file_record(locidw=b"DAF"), "file is not a recognized DAF kernel"),
    (file_record(locidw=b"XDAF/SPK"), "file is not a recognized DAF kernel"),
    (file_record(locidw=b"daf/spk"), "file is not a recognized DAF kernel"),
    (file_record(locfmt=b" " * 8), "unsupported DAF format marker"),
    (file_record(locfmt=b"LTL-IEE "), "unsupported DAF format marker"),
    (file_record(locfmt=b"VAX-GFLT"), "unsupported DAF format marker"),
    (file_record(nd=0), "DAF summary format must contain double and integer components"),
    (file_record(ni=0), "DAF summary format must contain double and integer components"),
    (file_record(nd=125, ni=1), "DAF summary format does not fit in a summary record"),
    (file_record(nd=-1, ni=6), "DAF summary format does not fit in a summary record"),
])
def test_file_record_errors(tn, tmp_path, header, message):
    path = write(tmp_path, header, summary_record([SPK_SUMMARY]), name_record([b"X"]))
    with pytest.raises(RuntimeError, match="^" + re.escape(message) + "$"):
        tn.read_daf_catalog(path)


@pytest.mark.parametrize("locidw", [b"DAF/", b"DAF/PCK", b"DAF/XYZ"])
def test_any_daf_identification_passes(tn, tmp_path, locidw):
    catalog = tn.read_daf_catalog(write(tmp_path, file_record(locidw=locidw, fward=0)))
    assert catalog["locidw"] == locidw.decode()


def test_fward_zero_reads_only_the_file_record(tn, tmp_path):
    catalog = tn.read_daf_catalog(write(tmp_path, file_record(fward=0)))
    assert catalog["summaries"] == [] and catalog["fward"] == 0


def test_other_summary_formats(tn, tmp_path):
    # ND = 2, NI = 5 pads to 40 bytes; ND = 3, NI = 1 gives 32; neither has an SPK view.
    pck = write(tmp_path, file_record(locidw=b"DAF/PCK", ni=5),
                summary_record([((1.0, 2.0), (3, 1, 2, 10, 20)), ((4.0, 5.0), (6, 1, 2, 21, 30))],
                               ni=5),
                name_record([b"A", b"B"], size=40), name="pck.daf")
    assert [s["descriptor"] for s in tn.read_daf_catalog(pck)["summaries"]] == [
        (1.0, 2.0, 3, 1, 2, 10, 20), (4.0, 5.0, 6, 1, 2, 21, 30)]
    odd = write(tmp_path, file_record(locidw=b"DAF/", nd=3, ni=1),
                summary_record([((1.0, 2.0, 3.0), (-7,)), ((4.0, 5.0, 6.0), (8,))], nd=3, ni=1),
                name_record([b"first", b"second"], size=32), name="odd.daf")
    catalog = tn.read_daf_catalog(odd)
    assert [(s["name"], s["descriptor"]) for s in catalog["summaries"]] == [
        (b"first", (1.0, 2.0, 3.0, -7)), (b"second", (4.0, 5.0, 6.0, 8))]


def test_names_trim_blanks_only(tn, tmp_path):
    names = name_record([b" " * 40, b"  pad\x00\x00 ", b"\x00lead"])
    path = spk_file(tmp_path, summary=summary_record([SPK_SUMMARY] * 3), names=names)
    assert [s["name"] for s in tn.read_daf_catalog(path)["summaries"]] == [
        b"", b"pad\x00\x00", b"\x00lead"]


def test_invalid_locidw_utf8_raises_unicode_error(tn, tmp_path):
    path = write(tmp_path, file_record(locidw=b"DAF/\xff\xfe", fward=0))
    with pytest.raises(UnicodeDecodeError):
        tn.read_daf_catalog(path)


@pytest.mark.parametrize("summary", [
    summary_record([SPK_SUMMARY], nsum=2.5),
    summary_record([SPK_SUMMARY], nsum=26),
    summary_record([SPK_SUMMARY], nsum=-1),
    summary_record([SPK_SUMMARY], nsum=float("nan")),
    summary_record([SPK_SUMMARY], next_record=-1.0),
    summary_record([SPK_SUMMARY], next_record=3.5),
    summary_record([SPK_SUMMARY], next_record=4294967296.0),
    summary_record([SPK_SUMMARY], next_record=float("inf")),
])
def test_invalid_control_values(tn, tmp_path, summary):
    with pytest.raises(RuntimeError, match="^invalid DAF summary record control values$"):
        tn.read_daf_catalog(spk_file(tmp_path, summary=summary))


@pytest.mark.parametrize("records, message", [
    ([b"DAF/SPK"], "failed to read full DAF record"),  # shorter than one record
    ([file_record(), summary_record([SPK_SUMMARY])], "failed to read full DAF record"),
    ([file_record(fward=9)], "failed to read full DAF record"),
    ([file_record(), summary_record([SPK_SUMMARY], next_record=4294967295.0), name_record([b"A"])],
     "failed to read full DAF record"),
])
def test_truncated_files(tn, tmp_path, records, message):
    with pytest.raises(RuntimeError, match="^" + re.escape(message) + "$"):
        tn.read_daf_catalog(write(tmp_path, *records))


def test_missing_file(tn, tmp_path):
    path = str(tmp_path / "absent.bsp")
    with pytest.raises(RuntimeError) as info:
        tn.read_daf_catalog(path)
    assert str(info.value) == "unable to open DAF file: " + path + ": " + os.strerror(errno.ENOENT)


# The cyclic chains run in a child process with its address space capped at
# 1 GiB: a reader that followed the loop a million times, appending 25
# summaries each time, would need several GiB and be killed or fail there.
CHILD = textwrap.dedent("""
    import resource, sys
    resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
    import _tavri_native as tn
    try:
        tn.read_daf_catalog(sys.argv[1])
    except RuntimeError as error:
        print(error)
""")


def loop_file(tmp_path, loop):
    full = [SPK_SUMMARY] * 25
    if loop == "self":
        return spk_file(tmp_path, summary=summary_record(full, next_record=2.0))
    # Records 2 and 4 point at each other.
    return write(tmp_path, file_record(), summary_record(full, next_record=4.0),
                 name_record([b"A"] * 25), summary_record(full, next_record=2.0),
                 name_record([b"B"] * 25))


@pytest.mark.not_under_sanitizer(
    "AddressSanitizer reserves terabytes of shadow address space at start-up, so a 1 GiB cap "
    "leaves no room to load the module; test_cyclic_chain_message_in_process runs there")
@pytest.mark.parametrize("loop", ["self", "two-record"])
def test_cyclic_chain_fails_fast_with_bounded_memory(tn, tmp_path, loop):
    path = loop_file(tmp_path, loop)
    result = subprocess.run([sys.executable, "-c", CHILD, path], capture_output=True, text=True,
                            timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "DAF summary record chain is cyclic or unbounded"


def test_cyclic_chain_message_in_process(tn, tmp_path):
    with pytest.raises(RuntimeError, match="^DAF summary record chain is cyclic or unbounded$"):
        tn.read_daf_catalog(loop_file(tmp_path, "two-record"))


def test_reads_release_the_interpreter_lock_and_agree(tn, de421_path, type3_path):
    from concurrent.futures import ThreadPoolExecutor

    paths = [de421_path, type3_path] * 8
    serial = [tn.read_daf_catalog(p) for p in paths]
    with ThreadPoolExecutor(8) as pool:
        assert list(pool.map(tn.read_daf_catalog, paths)) == serial
