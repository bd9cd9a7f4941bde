"""NativePckKernelHandle against CSPICE's PCK frames and numpy's Chebyshev series."""

import errno
import math
import os
import re
import struct
import threading

import numpy as np
import pytest
import spiceypy
from numpy.polynomial import chebyshev

from devkit.kernel_files import (DAY, J2000, PCK_CLASS, PCK_SEGMENTS, pck_coefficients,
                                 summary_offset, write_pck)


def jd_of(et):
    return et / DAY + J2000


def chebyshev_angles(segment, coefficients, et):
    """The three angles of one segment at `et`, by numpy's Chebyshev series."""
    first, n, intlen, _ = segment
    index = min(int((et - first) // intlen), n - 1)
    x = (et - first - index * intlen) / intlen * 2.0 - 1.0
    return np.array([chebyshev.chebval(x, coefficients[index, j]) for j in range(3)])


def covering_segment(et):
    """The last segment in file order that covers `et`."""
    for index in reversed(range(len(PCK_SEGMENTS))):
        first, n, intlen, _ = PCK_SEGMENTS[index]
        if first <= et <= first + n * intlen:
            return index
    raise AssertionError(et)


def sample_ets(count=200, seed=4):
    """Epochs over the segments, each the TDB seconds that its Julian date stands for
    (the segment edges, whole days, are exact)."""
    rng = np.random.default_rng(seed)
    spans = [(first, first + n * intlen) for first, n, intlen, _ in PCK_SEGMENTS]
    edges = [edge for span in spans for edge in span]
    ets = edges + [rng.uniform(*spans[i % len(spans)]) for i in range(count)]
    return [(jd_of(et) - J2000) * DAY for et in ets]


# The angles are sums of 5 to 7 terms of size <= 1 rad: numpy and this module
# agree to a few units in the last place, 1e-14 rad. The rotation matrices of
# CSPICE are built from the same angles with the same cos and sin: 1e-14.
ANGLE_TOL = 1e-14


def test_euler_angles_match_numpy_chebyshev(tn, pck_path):
    handle = tn.open_pck_kernel(pck_path)
    coefficients = pck_coefficients()
    for et in sample_ets():
        index = covering_segment(et)
        expected = chebyshev_angles(PCK_SEGMENTS[index], coefficients[index], et)
        angles = handle.euler_angles(jd_of(et))
        assert type(angles) is tuple and len(angles) == 3
        assert np.allclose(angles, expected, rtol=0, atol=ANGLE_TOL)


def test_rotation_matrix_matches_cspice(tn, pck_path, pck_frame_kernel):
    handle = tn.open_pck_kernel(pck_path)
    for et in sample_ets(100, 9):
        matrix = handle.rotation_matrix(jd_of(et), PCK_CLASS)
        assert type(matrix) is tuple and all(type(row) is tuple for row in matrix)
        assert np.allclose(matrix, spiceypy.pxform("J2000", pck_frame_kernel, et), rtol=0,
                           atol=ANGLE_TOL)
        a1, a2, a3 = handle.euler_angles(jd_of(et))
        assert np.allclose(matrix, spiceypy.eul2m(a3, a2, a1, 3, 1, 3), rtol=0, atol=1e-15)
        composed = tn.Mat3.mul_mat(tn.Mat3.rot_z(a3),
                                   tn.Mat3.mul_mat(tn.Mat3.rot_x(a2), tn.Mat3.rot_z(a1)))
        assert matrix == tuple(tuple(row) for row in composed.data)


def test_coverage_and_catalog(tn, pck_path, big_endian):
    handle = tn.open_pck_kernel(pck_path)
    starts = [first for first, *_ in PCK_SEGMENTS]
    stops = [first + n * intlen for first, n, intlen, _ in PCK_SEGMENTS]
    assert handle.coverage() == (jd_of(min(starts)), jd_of(max(stops)))
    assert handle.coverage(frame_class_id=PCK_CLASS) == handle.coverage()
    cover = spiceypy.stypes.SPICEDOUBLE_CELL(20)
    spiceypy.pckcov(pck_path, PCK_CLASS, cover)
    assert spiceypy.wnfetd(cover, 0)[0] == min(starts)

    catalog = handle.catalog()
    assert list(catalog) == ["locidw", "locfmt", "nd", "ni", "little_endian", "summaries"]
    assert (catalog["locidw"], catalog["nd"], catalog["ni"]) == ("DAF/PCK", 2, 5)
    reference = tn.read_daf_catalog(pck_path)["summaries"]
    assert catalog["summaries"] == reference
    big = tn.open_pck_kernel(big_endian(pck_path))
    assert big.catalog()["little_endian"] is False
    assert big.catalog()["summaries"] == reference
    for et in sample_ets(30, 2):
        assert big.euler_angles(jd_of(et)) == handle.euler_angles(jd_of(et))


def test_segment_choice_and_gaps(tn, pck_path):
    handle = tn.open_pck_kernel(pck_path)
    coefficients = pck_coefficients()
    # Day 32 is the stop of segment 0; it lies in that segment.
    at_stop = handle.euler_angles(jd_of(32 * DAY))
    assert np.allclose(at_stop, chebyshev_angles(PCK_SEGMENTS[0], coefficients[0], 32 * DAY),
                       rtol=0, atol=ANGLE_TOL)
    # Day 20 is covered by segments 0 and 2: the later one in the file is used.
    overlap = handle.euler_angles(jd_of(20 * DAY))
    assert np.allclose(overlap, chebyshev_angles(PCK_SEGMENTS[2], coefficients[2], 20 * DAY),
                       rtol=0, atol=ANGLE_TOL)
    assert not np.allclose(overlap, chebyshev_angles(PCK_SEGMENTS[0], coefficients[0], 20 * DAY))
    for jd, frame_class in [(jd_of(36 * DAY), PCK_CLASS), (jd_of(-DAY), PCK_CLASS),
                            (jd_of(DAY), 31006)]:
        with pytest.raises(IndexError, match="^PCK epoch is outside descriptor coverage$"):
            handle.euler_angles(jd, frame_class)
        with pytest.raises(IndexError, match="^PCK epoch is outside descriptor coverage$"):
            handle.rotation_matrix(jd, frame_class)
    with pytest.raises(ValueError, match="^PCK frame class ID is not present in the kernel$"):
        handle.coverage(31006)


def test_cache_and_close(tn, pck_path):
    handle = tn.open_pck_kernel(pck_path)
    assert handle.segment_cache_size() == 0
    handle.euler_angles(jd_of(DAY))
    handle.euler_angles(jd_of(2 * DAY))
    assert handle.segment_cache_size() == 1
    handle.rotation_matrix(jd_of(20 * DAY))
    assert handle.segment_cache_size() == 2
    handle.euler_angles(jd_of(45 * DAY))
    assert handle.segment_cache_size() == 3
    coverage, catalog = handle.coverage(), handle.catalog()
    handle.close()
    handle.close()
    assert handle.segment_cache_size() == 0
    assert (handle.coverage(), handle.catalog()) == (coverage, catalog)
    with pytest.raises(RuntimeError, match="^native PCK kernel handle is closed$"):
        handle.euler_angles(jd_of(DAY))
    with pytest.raises(RuntimeError, match="^native PCK kernel handle is closed$"):
        handle.rotation_matrix(jd_of(DAY))
    # The epoch checks still come first.
    with pytest.raises(ValueError, match="^PCK evaluation epoch must be finite JD TDB$"):
        handle.euler_angles(math.nan)
    with pytest.raises(IndexError, match="^PCK epoch is outside descriptor coverage$"):
        handle.euler_angles(jd_of(36 * DAY))


@pytest.mark.parametrize("value", [math.nan, math.inf, -math.inf])
def test_non_finite_epoch(tn, pck_path, value):
    handle = tn.open_pck_kernel(pck_path)
    with pytest.raises(ValueError, match="^PCK evaluation epoch must be finite JD TDB$"):
        handle.euler_angles(value)
    with pytest.raises(ValueError, match="^PCK evaluation epoch must be finite JD TDB$"):
        handle.rotation_matrix(value)


def test_identity_and_single_angle(tn, tmp_path):
    # Constant angles: (0, 0, 0) over days 0 to 2, then (0.7, 0, 0) over days 2 to 4.
    segments = [(0.0, 1, 2 * DAY, 2), (2 * DAY, 1, 2 * DAY, 2)]
    zero = np.zeros((1, 3, 3))
    single = np.zeros((1, 3, 3))
    single[0, 0, 0] = 0.7
    path = tmp_path / "constant.bpc"
    write_pck(path, segments, [zero, single])
    handle = tn.open_pck_kernel(str(path))
    assert handle.rotation_matrix(jd_of(DAY)) == ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0),
                                                  (0.0, 0.0, 1.0))
    assert handle.euler_angles(jd_of(3 * DAY)) == (0.7, 0.0, 0.0)
    c, s = math.cos(0.7), math.sin(0.7)
    assert handle.rotation_matrix(jd_of(3 * DAY)) == ((c, s, 0.0), (-s, c, 0.0), (0.0, 0.0, 1.0))


def set_summary_int(index, component, value):
    def edit(data):
        struct.pack_into("<i", data, summary_offset(data, index) + 16 + 4 * component, value)
    return edit


def set_summary_double(index, component, value):
    def edit(data):
        struct.pack_into("<d", data, summary_offset(data, index) + 8 * component, value)
    return edit


def set_nsum_zero(data):
    struct.pack_into("<d", data, summary_offset(data, 0) - 24 + 16, 0.0)


@pytest.mark.parametrize("kernel, edit, message", [
    ("de421", None, "PCK catalog requires a DAF/PCK ND=2 NI=5 kernel"),
    ("pck", lambda d: d.__setitem__(slice(0, 8), b"NAIF/DAF"),
     "PCK catalog requires a DAF/PCK ND=2 NI=5 kernel"),
    ("pck", lambda d: struct.pack_into("<i", d, 12, 6),
     "PCK catalog requires a DAF/PCK ND=2 NI=5 kernel"),
    ("pck", set_summary_int(1, 1, 17), "PCK segment inertial frame must be J2000 (frame 1)"),
    ("pck", set_summary_int(2, 2, 3), "only PCK type 2 segments are supported"),
    ("pck", set_summary_int(0, 3, 0), "PCK descriptor metadata is invalid"),
    ("pck", set_summary_int(0, 4, 1), "PCK descriptor metadata is invalid"),
    ("pck", set_summary_double(1, 1, math.nan), "PCK descriptor metadata is invalid"),
    ("pck", set_summary_double(1, 0, 1e12), "PCK descriptor metadata is invalid"),
    ("pck", set_nsum_zero, "PCK kernel contains no segments"),
    ("pck", lambda d: d[:2000], "failed to read full DAF record"),
])
def test_refused_kernels(tn, request, patched, kernel, edit, message):
    path = request.getfixturevalue(f"{kernel}_path")
    if edit is not None:
        path = patched(path, edit, name="patched.bpc")
    with pytest.raises(RuntimeError, match="^" + re.escape(message) + "$"):
        tn.open_pck_kernel(path)


def test_missing_kernel(tn, tmp_path):
    path = str(tmp_path / "absent.bpc")
    with pytest.raises(RuntimeError) as info:
        tn.open_pck_kernel(path)
    assert str(info.value) == "unable to open DAF file: " + path + ": " + os.strerror(errno.ENOENT)


def test_damaged_segment_leaves_handle_usable(tn, pck_path, patched):
    # Segment 1's record count claims more records than its words hold.
    def edit(data):
        end_i = struct.unpack_from("<i", data, summary_offset(data, 1) + 16 + 16)[0]
        struct.pack_into("<d", data, (end_i - 1) * 8, 1e6)

    handle = tn.open_pck_kernel(patched(pck_path, edit, name="damaged.bpc"))
    for _ in range(2):
        with pytest.raises(RuntimeError,
                           match="^SPK segment payload length does not match descriptor bounds$"):
            handle.euler_angles(jd_of(45 * DAY))
        assert handle.euler_angles(jd_of(DAY))
    assert handle.segment_cache_size() == 1


def test_threads(tn, pck_path):
    handle = tn.open_pck_kernel(pck_path)
    epochs = [jd_of(et) for et in sample_ets(300, 12)]
    serial = [handle.rotation_matrix(jd) for jd in epochs]
    fresh = tn.open_pck_kernel(pck_path)
    out, errors = [], []

    def work():
        try:
            out.append([fresh.rotation_matrix(jd) for jd in epochs])
        except Exception as error:  # pragma: no cover - reported below
            errors.append(error)

    threads = [threading.Thread(target=work) for _ in range(6)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not errors and all(result == serial for result in out)
