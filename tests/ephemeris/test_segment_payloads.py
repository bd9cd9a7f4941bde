"""Payload readers against jplephem and the tables CSPICE wrote, and on bad payloads."""

import errno
import os
import re
import struct

import numpy as np
import pytest
from jplephem.spk import SPK

from devkit.kernel_files import TYPE13_DEGREE, type13_table


def segment_words(tn, path):
    return [(d[6], d[7], d[5]) for d in
            (s["descriptor"] for s in tn.read_daf_catalog(path)["summaries"])]


def as_jplephem_layout(payload):
    """The dict's records (highest degree first) as jplephem's (component, record, degree) array."""
    coefficients = np.array(payload["coefficients"])[:, :, ::-1]
    return np.ascontiguousarray(coefficients.transpose(1, 0, 2))


@pytest.mark.parametrize("kernel", ["de421", "type3"])
def test_chebyshev_payloads_are_jplephems_arrays(tn, request, kernel):
    path = request.getfixturevalue(f"{kernel}_path")
    kernel_file = SPK.open(path)
    try:
        assert len(kernel_file.segments) == len(segment_words(tn, path))
        for segment in kernel_file.segments:
            payload = tn.read_spk_chebyshev_segment_payload(
                path, segment.start_i, segment.end_i, True, segment.data_type)
            assert list(payload) == ["init", "intlen", "record_count", "component_count",
                                     "coefficient_count", "coefficients"]
            init, intlen, _ = segment._data
            expected = segment.load_array()[2]
            assert (payload["init"], payload["intlen"]) == (init, intlen)
            assert payload["component_count"] == (3 if segment.data_type == 2 else 6)
            assert (payload["component_count"], payload["record_count"],
                    payload["coefficient_count"]) == expected.shape
            # Bit for bit: both read the same doubles from the file.
            assert np.array_equal(as_jplephem_layout(payload), expected)
    finally:
        kernel_file.close()


def test_big_endian_payloads_are_identical(tn, type3_path, type13_path, big_endian):
    for start_i, end_i, data_type in segment_words(tn, type3_path):
        little = tn.read_spk_chebyshev_segment_payload(type3_path, start_i, end_i, True, data_type)
        big = tn.read_spk_chebyshev_segment_payload(big_endian(type3_path), start_i, end_i, False,
                                                    data_type)
        assert big == little
    (start_i, end_i, _), = segment_words(tn, type13_path)
    assert (tn.read_spk_type13_segment_payload(big_endian(type13_path), start_i, end_i, False)
            == tn.read_spk_type13_segment_payload(type13_path, start_i, end_i, True))


def test_type13_payload_is_the_written_table(tn, type13_path):
    (start_i, end_i, data_type), = segment_words(tn, type13_path)
    assert data_type == 13
    payload = tn.read_spk_type13_segment_payload(type13_path, start_i, end_i, True)
    assert list(payload) == ["epochs_jd", "states", "window_size"]
    epochs, states = type13_table()
    # CSPICE stores the doubles it was given; the conversion to JD is seconds / 86400 + J2000.
    assert payload["epochs_jd"] == tuple(epochs / 86400.0 + 2451545.0)
    assert payload["states"] == [tuple(row) for row in states.T]
    assert payload["window_size"] == (TYPE13_DEGREE + 1) // 2


# --- payloads written word by word (the readers trust their arguments) ---


def write_words(tmp_path, words, name="payload.bin", order="<"):
    path = tmp_path / name
    path.write_bytes(struct.pack(f"{order}{len(words)}d", *words))
    return str(path)


def chebyshev_words(rsize, n=2, components=3, init=0.0, intlen=10.0):
    words = []
    for i in range(n):
        record = [5.0 + 10.0 * i, 5.0] + [100.0 * i + k for k in range(rsize - 2)]
        words += record
    return words + [init, intlen, float(rsize), float(n)]


@pytest.mark.parametrize("rsize, coefficient_count", [(11, 3), (12, 3), (14, 4)])
def test_type2_record_layout(tn, tmp_path, rsize, coefficient_count):
    words = chebyshev_words(rsize)
    path = write_words(tmp_path, words)
    payload = tn.read_spk_chebyshev_segment_payload(path, 1, len(words), True, 2)
    assert (payload["record_count"], payload["component_count"],
            payload["coefficient_count"]) == (2, 3, coefficient_count)
    for i, record in enumerate(payload["coefficients"]):
        for j, component in enumerate(record):
            stored = [100.0 * i + j * coefficient_count + k for k in range(coefficient_count)]
            # Highest degree first: the first stored (degree 0) coefficient comes last.
            assert component == tuple(stored[::-1])


def test_payload_at_an_offset_in_big_endian(tn, tmp_path):
    words = [7.0] * 5 + chebyshev_words(20, n=3, init=-50.0, intlen=25.0)
    little = tn.read_spk_chebyshev_segment_payload(write_words(tmp_path, words), 6, len(words),
                                                   True, 3)
    big = tn.read_spk_chebyshev_segment_payload(write_words(tmp_path, words, "big.bin", ">"), 6,
                                                len(words), False, 3)
    assert big == little
    assert (little["init"], little["intlen"], little["component_count"],
            little["coefficient_count"]) == (-50.0, 25.0, 6, 3)


def patch_trailer(words, index, value):
    words = list(words)
    words[index] = value
    return words


GOOD = chebyshev_words(11)
END = len(GOOD)


@pytest.mark.parametrize("words, start_i, end_i, data_type, error, message", [
    (GOOD, 1, END, 5, RuntimeError, "only SPK type 2 and type 3 payloads are supported"),
    (GOOD, 1, END, 13, RuntimeError, "only SPK type 2 and type 3 payloads are supported"),
    (patch_trailer(GOOD, -2, 4.0), 1, END, 2, RuntimeError,
     "invalid SPK coefficient count in segment payload"),
    (patch_trailer(GOOD, -2, 2.0), 1, END, 2, RuntimeError,
     "invalid SPK record sizing in segment payload"),
    (patch_trailer(GOOD, -1, 0.0), 1, END, 2, RuntimeError,
     "invalid SPK record sizing in segment payload"),
    (patch_trailer(GOOD, -1, float("nan")), 1, END, 2, RuntimeError,
     "invalid SPK record sizing in segment payload"),
    (patch_trailer(GOOD, -1, 1e300), 1, END, 2, RuntimeError,
     "invalid SPK record sizing in segment payload"),
    # Counts that disagree with the descriptor's words, up to counts whose
    # payload would be far larger than the file.
    (patch_trailer(GOOD, -1, 3.0), 1, END, 2, RuntimeError,
     "SPK segment payload length does not match descriptor bounds"),
    (patch_trailer(GOOD, -1, 2147483647.0), 1, END, 2, RuntimeError,
     "SPK segment payload length does not match descriptor bounds"),
    (patch_trailer(GOOD, -2, 2147483647.0), 1, END, 2, RuntimeError,
     "SPK segment payload length does not match descriptor bounds"),
    (GOOD, 2, END, 2, RuntimeError, "SPK segment payload length does not match descriptor bounds"),
    (GOOD, 1, END + 1, 2, RuntimeError, "failed to read SPK segment metadata"),
    (GOOD, 1, 2147483647, 2, RuntimeError, "failed to read SPK segment metadata"),
    (GOOD, -2147483648, 3, 2, RuntimeError, "failed to seek SPK segment metadata"),
    (GOOD, 1, -2147483648, 2, RuntimeError, "failed to seek SPK segment metadata"),
])
def test_chebyshev_payload_errors(tn, tmp_path, words, start_i, end_i, data_type, error, message):
    path = write_words(tmp_path, words)
    with pytest.raises(error, match="^" + re.escape(message) + "$"):
        tn.read_spk_chebyshev_segment_payload(path, start_i, end_i, True, data_type)


def test_chebyshev_payload_before_the_file_start(tn, tmp_path):
    # A consistent trailer whose records would begin before word 1.
    words = chebyshev_words(11)
    path = write_words(tmp_path, words[-4 - 11:])  # one record's worth of words, then the trailer
    with pytest.raises(RuntimeError, match="^failed to seek SPK coefficient payload$"):
        tn.read_spk_chebyshev_segment_payload(path, -10, 15, True, 2)


def test_missing_payload_file(tn, tmp_path):
    path = str(tmp_path / "absent")
    message = "unable to open DAF file: " + path + ": " + os.strerror(errno.ENOENT)
    with pytest.raises(RuntimeError, match="^" + re.escape(message) + "$"):
        tn.read_spk_chebyshev_segment_payload(path, 1, 15, True, 2)
    with pytest.raises(RuntimeError, match="^" + re.escape(message) + "$"):
        tn.read_spk_type13_segment_payload(path, 1, 15, True)


def type13_words(n, window_word=3.0, first_epoch=0.0, directory=None):
    states = [float(6 * j + c) for j in range(n) for c in range(6)]
    epochs = [first_epoch + 60.0 * j for j in range(n)]
    directory = [epochs[100 * (k + 1) - 1] for k in range((n - 1) // 100)] if directory is None \
        else directory
    return states + epochs + directory + [window_word, float(n)]


@pytest.mark.parametrize("n, span", [(1, 8), (100, 701), (101, 709), (250, 1753)])
def test_type13_span(tn, tmp_path, n, span):
    words = type13_words(n)
    assert len(words) - 1 == span
    path = write_words(tmp_path, words)
    payload = tn.read_spk_type13_segment_payload(path, 1, len(words), True)
    assert payload["epochs_jd"][0] == 2451545.0
    assert payload["epochs_jd"][-1] == 60.0 * (n - 1) / 86400.0 + 2451545.0
    assert payload["states"][2][n - 1] == 6.0 * (n - 1) + 2
    for extra in (-1, 1):
        with pytest.raises(RuntimeError,
                           match="^SPK type 13 payload length does not match descriptor bounds$"):
            tn.read_spk_type13_segment_payload(path, 1 - extra, len(words), True)


@pytest.mark.parametrize("window_word, window_size", [(3.0, 4), (0.0, 1), (2147483647.0, 2**31)])
def test_type13_window(tn, tmp_path, window_word, window_size):
    words = type13_words(5, window_word)
    path = write_words(tmp_path, words)
    assert tn.read_spk_type13_segment_payload(path, 1, len(words), True)["window_size"] == window_size


@pytest.mark.parametrize("trailer, message", [
    ((-1.0, 5.0), "invalid SPK type 13 payload sizing"),
    ((3.0, 0.0), "invalid SPK type 13 payload sizing"),
    ((3.0, float("nan")), "invalid SPK type 13 payload sizing"),
    ((3.0, -5.0), "invalid SPK type 13 payload sizing"),
    ((3.0, 2147483647.0), "SPK type 13 payload length does not match descriptor bounds"),
])
def test_type13_trailer_errors(tn, tmp_path, trailer, message):
    words = type13_words(5)[:-2] + list(trailer)
    path = write_words(tmp_path, words)
    with pytest.raises(RuntimeError, match="^" + re.escape(message) + "$"):
        tn.read_spk_type13_segment_payload(path, 1, len(words), True)


@pytest.mark.parametrize("start_i, end_i, message", [
    (1, 100, "failed to read SPK type 13 trailer"),
    (1, 1, "failed to seek SPK type 13 trailer"),
    (-2147483648, 2147483647, "failed to read SPK type 13 trailer"),
])
def test_type13_bounds_errors(tn, tmp_path, start_i, end_i, message):
    path = write_words(tmp_path, type13_words(5))
    with pytest.raises(RuntimeError, match="^" + re.escape(message) + "$"):
        tn.read_spk_type13_segment_payload(path, start_i, end_i, True)


def test_type13_payload_before_the_file_start(tn, tmp_path):
    # The trailer claims 300 states, but the file holds only the trailer's own words.
    path = write_words(tmp_path, [0.0] * 10 + [3.0, 300.0])
    span = 7 * 300 + (300 - 1) // 100 + 1
    with pytest.raises(RuntimeError, match="^failed to seek SPK type 13 payload$"):
        tn.read_spk_type13_segment_payload(path, 12 - span, 12, True)


def test_file_function_errors(tn, tmp_path, type3_path):
    catalog = tn.read_daf_catalog(type3_path)
    *_, data_type, start_i, end_i = catalog["summaries"][0]["descriptor"]
    cases = [
        # a start word no descriptor has, and the right words with another type
        ((type3_path, start_i + 1, end_i, True, data_type), ValueError,
         "SPK segment payload has no matching descriptor coverage"),
        ((type3_path, start_i, end_i, True, 2), ValueError,
         "SPK segment payload has no matching descriptor coverage"),
        ((str(tmp_path / "absent.bsp"), start_i, end_i, True, data_type), RuntimeError,
         "unable to open DAF file: " + str(tmp_path / "absent.bsp") + ": " +
         os.strerror(errno.ENOENT)),
    ]
    for args, error, message in cases:
        with pytest.raises(error, match="^" + re.escape(message) + "$"):
            tn.load_spk_segment_evaluator(*args)
    # Each call builds its own evaluator: nothing is cached.
    args = (type3_path, start_i, end_i, True, data_type)
    assert tn.load_spk_segment_evaluator(*args) is not tn.load_spk_segment_evaluator(*args)


def test_data_type_is_refused_before_any_read(tn, tmp_path):
    path = tmp_path / "empty.bin"
    path.write_bytes(b"")
    with pytest.raises(RuntimeError, match="^only SPK type 2 and type 3 payloads are supported$"):
        tn.read_spk_chebyshev_segment_payload(str(path), 1, 15, True, 5)
    with pytest.raises(RuntimeError, match="^failed to read SPK segment metadata$"):
        tn.read_spk_chebyshev_segment_payload(str(path), 1, 15, True, 2)
