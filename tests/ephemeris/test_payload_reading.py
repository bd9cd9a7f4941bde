"""Chebyshev payloads as the kernel readers load them: read in chunks of whole
records, moved into their storage and checked for finiteness on the way. Every
record against jplephem and against the coefficients CSPICE was given, across
chunk boundaries, in both byte orders, and the refusal of non-finite
coefficients wherever they lie, in the evaluator's order of checks."""

import math
import re
import struct

import numpy as np
import pytest
import spiceypy
from jplephem.spk import SPK

from devkit.kernel_files import DAY, J2000, byte_swapped, smooth_coefficients, summary_offset

# A type 3 segment of many records: 80 words each (MID, RADIUS, six components
# of degree 12), so that a payload spans several reads and its last read is a
# partial one.
LONG_BODY, LONG_RECORDS, LONG_DEGREE, LONG_INTLEN = 3101, 1501, 12, 4 * DAY
LONG_RSIZE = 2 + 6 * (LONG_DEGREE + 1)
# The last of them starts at record 1500; a read holds 16384 // 80 = 204 records.
BOUNDARY_RECORDS = (0, 203, 204, 1020, 1500)
NOT_FINITE = "SpkSegmentEvaluator: coefficients must be finite"


def long_coefficients():
    coefficients = smooth_coefficients(np.random.default_rng(31), LONG_RECORDS, 6, LONG_DEGREE,
                                       1.0e6)
    coefficients[:, 3:] *= 1.0e-5  # velocities in km/s
    return coefficients


@pytest.fixture(scope="module")
def long_path(kernel_dir):
    path = kernel_dir / "long_type3.bsp"
    if not path.exists():
        handle = spiceypy.spkopn(str(path), "LONG", 0)
        try:
            spiceypy.spkw03(handle, LONG_BODY, 399, "J2000", 0.0, LONG_RECORDS * LONG_INTLEN,
                            "LONG", LONG_INTLEN, LONG_RECORDS, LONG_DEGREE,
                            long_coefficients().ravel(), 0.0)
        finally:
            spiceypy.spkcls(handle)
    return str(path)


def only_segment(tn, path):
    """The (start_i, end_i, data_type) triple of the file's one segment."""
    (summary,) = tn.read_daf_catalog(path)["summaries"]
    *_, data_type, start_i, end_i = summary["descriptor"]
    return start_i, end_i, data_type


def all_records(evaluator):
    """Every record of a segment evaluator, ascending degree, as one array."""
    count = evaluator.chebyshev_metadata()[2]
    return np.concatenate([np.array(evaluator.chebyshev_records(first, min(256, count - first)))
                           for first in range(0, count, 256)])


def test_every_de421_record_is_jplephems(tn, de421_path):
    # Through the handle (coefficients stored as in the file) and through the
    # file function (stored highest degree first): bit for bit jplephem's
    # arrays, read from the same file by its own reader.
    handle = tn.open_spk_kernel(de421_path)
    kernel = SPK.open(de421_path)
    try:
        for segment in kernel.segments:
            _, _, expected = segment.load_array()
            expected = expected.transpose(1, 0, 2)  # record, component, degree
            triple = (segment.start_i, segment.end_i, segment.data_type)
            assert np.array_equal(all_records(handle.load_segment_evaluator(*triple)), expected)
            own = tn.load_spk_segment_evaluator(de421_path, *triple[:2], True, triple[2])
            assert np.array_equal(all_records(own), expected)
    finally:
        kernel.close()


def test_long_payload_in_both_byte_orders(tn, long_path, big_endian):
    # The coefficients CSPICE was given come back bit for bit from the
    # little-endian file and from its byte-swapped twin, through each reader,
    # and the states agree bit for bit between the two files.
    expected = long_coefficients()
    triple = only_segment(tn, long_path)
    big_path = big_endian(long_path)
    assert triple == only_segment(tn, big_path)
    for path, little in ((long_path, True), (big_path, False)):
        handle = tn.open_spk_kernel(path)
        assert np.array_equal(all_records(handle.load_segment_evaluator(*triple)), expected)
        own = tn.load_spk_segment_evaluator(path, triple[0], triple[1], little, triple[2])
        assert np.array_equal(all_records(own), expected)
        payload = tn.read_spk_chebyshev_segment_payload(path, triple[0], triple[1], little,
                                                        triple[2])
        assert np.array_equal(np.array(payload["coefficients"])[:, :, ::-1], expected)
    little_handle, big_handle = tn.open_spk_kernel(long_path), tn.open_spk_kernel(big_path)
    for day in np.linspace(0.0, LONG_RECORDS * 4.0, 97):
        jd = J2000 + float(day)
        assert (big_handle.segment_position_and_velocity(*triple, jd)
                == little_handle.segment_position_and_velocity(*triple, jd))


def set_word(triple, record, word, value):
    """Sets word `word` (0 MID, 1 RADIUS, 2.. the coefficients) of record `record`."""
    start_i = triple[0]

    def edit(data):
        struct.pack_into("<d", data, (start_i - 1 + record * LONG_RSIZE + word) * 8, value)
    return edit


@pytest.mark.parametrize("record, word, value", [
    (0, 2, math.nan),  # the first coefficient of the payload
    (203, LONG_RSIZE - 1, math.inf),  # the last coefficient of the first read
    (204, 2, -math.inf),  # the first of the second read
    (1020, 40, math.nan),  # within a later read
    (1500, LONG_RSIZE - 1, math.nan),  # the last coefficient, in the partial last read
])
def test_a_non_finite_coefficient_is_refused(tn, long_path, patched, record, word, value):
    assert record in BOUNDARY_RECORDS
    triple = only_segment(tn, long_path)
    path = patched(long_path, set_word(triple, record, word, value))
    handle = tn.open_spk_kernel(path)
    for _ in range(2):
        with pytest.raises(ValueError, match="^" + re.escape(NOT_FINITE) + "$"):
            handle.load_segment_evaluator(*triple)
    assert handle.segment_cache_size() == 0
    with pytest.raises(ValueError, match="^" + re.escape(NOT_FINITE) + "$"):
        tn.load_spk_segment_evaluator(path, triple[0], triple[1], True, triple[2])
    # The payload reader passes the value on, in its place.
    payload = tn.read_spk_chebyshev_segment_payload(path, triple[0], triple[1], True, triple[2])
    component, degree = divmod(word - 2, LONG_DEGREE + 1)
    stored = payload["coefficients"][record][component][LONG_DEGREE - degree]
    assert stored == value or (math.isnan(stored) and math.isnan(value))


def test_a_non_finite_last_value_of_an_odd_read(tn, de421_path, patched):
    # The Moon's records in DE421 hold 41 words, 39 of them coefficients: a
    # read of 399 records keeps 15561 values, an odd count whose last value is
    # checked on its own.
    handle = tn.open_spk_kernel(de421_path)
    (triple,) = [(start_i, end_i, data_type) for _, _, target, _, _, data_type, start_i, end_i
               in (s["descriptor"] for s in handle.catalog()["summaries"]) if target == 301]

    def edit(data):
        struct.pack_into("<d", data, (triple[0] - 1 + 398 * 41 + 40) * 8, math.inf)

    path = patched(de421_path, edit)
    with pytest.raises(ValueError, match="^" + re.escape(NOT_FINITE) + "$"):
        tn.open_spk_kernel(path).load_segment_evaluator(*triple)


def test_non_finite_in_a_big_endian_file(tn, long_path, patched, tmp_path):
    triple = only_segment(tn, long_path)
    patched_path = patched(long_path, set_word(triple, 1020, 40, math.inf))
    big = tmp_path / "big.bsp"
    big.write_bytes(byte_swapped(open(patched_path, "rb").read()))
    with pytest.raises(ValueError, match="^" + re.escape(NOT_FINITE) + "$"):
        tn.open_spk_kernel(str(big)).load_segment_evaluator(*triple)
    with pytest.raises(ValueError, match="^" + re.escape(NOT_FINITE) + "$"):
        tn.load_spk_segment_evaluator(str(big), triple[0], triple[1], False, triple[2])


def test_only_the_coefficients_are_checked(tn, long_path, patched):
    # MID and RADIUS are not kept (a record spans INTLEN seconds from INIT):
    # non-finite values there are read past, as before.
    triple = only_segment(tn, long_path)

    def edit(data):
        set_word(triple, 204, 0, math.nan)(data)
        set_word(triple, 1500, 1, math.inf)(data)

    path = patched(long_path, edit)
    assert np.array_equal(all_records(tn.open_spk_kernel(path).load_segment_evaluator(*triple)),
                          long_coefficients())


def test_checks_keep_their_order(tn, long_path, patched):
    # A zero INTLEN and a NaN coefficient: the evaluator's check of INIT and
    # INTLEN comes before its check of the coefficients.
    triple = only_segment(tn, long_path)

    def edit(data):
        set_word(triple, 1500, 7, math.nan)(data)
        struct.pack_into("<d", data, (triple[1] - 3) * 8, 0.0)  # INTLEN, second trailer word

    path = patched(long_path, edit)
    message = "SpkSegmentEvaluator: init and interval must be finite with interval > 0"
    with pytest.raises(ValueError, match="^" + re.escape(message) + "$"):
        tn.open_spk_kernel(path).load_segment_evaluator(*triple)


def test_a_non_finite_pck_coefficient_is_refused(tn, pck_path, patched):
    def edit(data):
        start_i = struct.unpack_from("<i", data, summary_offset(data, 0) + 16 + 12)[0]
        struct.pack_into("<d", data, (start_i - 1 + 2) * 8, math.nan)

    handle = tn.open_pck_kernel(patched(pck_path, edit, name="nan.bpc"))
    with pytest.raises(ValueError, match="^" + re.escape(NOT_FINITE) + "$"):
        handle.euler_angles(J2000 + 1.0)
    assert handle.euler_angles(J2000 + 45.0)  # another segment


def test_records_longer_than_a_read(tn, tmp_path):
    # Type 2 records of 20001 words (6666 coefficients per component and one
    # surplus word), more than one read holds: each is read whole. A NaN in a
    # surplus word is not a coefficient.
    rng = np.random.default_rng(5)
    rsize, n = 20001, 3
    records = rng.normal(size=(n, rsize))
    records[:, 0] = 5.0 + 10.0 * np.arange(n)
    records[:, 1] = 5.0
    records[1, -1] = math.nan
    words = np.concatenate([records.ravel(), [0.0, 10.0, float(rsize), float(n)]])
    expected = records[:, 2:2 + 3 * 6666].reshape(n, 3, 6666)
    for order, little in (("<", True), (">", False)):
        path = tmp_path / f"long{order == '<'}.bin"
        path.write_bytes(words.astype(f"{order}f8").tobytes())
        payload = tn.read_spk_chebyshev_segment_payload(str(path), 1, len(words), little, 2)
        assert payload["coefficient_count"] == 6666
        assert np.array_equal(np.array(payload["coefficients"])[:, :, ::-1], expected)
