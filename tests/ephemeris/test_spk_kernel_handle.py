"""NativeSpkKernelHandle against CSPICE and jplephem, its cache, bad kernels and threads."""

import errno
import os
import re
import struct
import threading

import numpy as np
import pytest
import spiceypy
from jplephem.spk import SPK

from devkit.kernel_files import DAY, J2000, TYPE3_SEGMENTS, summary_offset

CACHE_ENV = "TAVRI_NATIVE_SEGMENT_CACHE_MAX"


@pytest.fixture(autouse=True)
def default_cache_limit(monkeypatch):
    monkeypatch.delenv(CACHE_ENV, raising=False)


def segments(handle):
    """(target, centre, start_et, end_et, (start_i, end_i, data_type)) per summary."""
    out = []
    for s in handle.catalog()["summaries"]:
        start, end, target, centre, _, data_type, start_i, end_i = s["descriptor"]
        out.append((target, centre, start, end, (start_i, end_i, data_type)))
    return out


@pytest.fixture
def loaded(request):
    """Loads kernels into CSPICE for one test and unloads them afterwards."""
    paths = []

    def load(path):
        spiceypy.furnsh(path)
        paths.append(path)

    yield load
    for path in paths:
        spiceypy.unload(path)


def spice_state_km_per_day(target, centre, jd, jd2):
    et = (jd - J2000) * DAY + jd2 * DAY
    state, _ = spiceypy.spkez(target, et, "J2000", "NONE", centre)
    return np.array(state[:3]), np.array(state[3:]) * DAY


def epochs_within(start_et, end_et, count, seed):
    """Julian dates split as (whole day, fraction) over a coverage, both ends included.

    The fraction is a multiple of 1/1024 day, so that the TDB seconds CSPICE is
    given, (jd - J2000) * 86400 + jd2 * 86400, are exact: every peer then sees
    the same instant."""
    rng = np.random.default_rng(seed)
    days = np.concatenate([[start_et, end_et], rng.uniform(start_et, end_et, count)]) / DAY
    whole = np.floor(days)
    fraction = np.floor((days - whole) * 1024.0) / 1024.0
    return list(zip((whole + J2000).tolist(), fraction.tolist()))


# Position: the Chebyshev sums of CSPICE, jplephem and this module differ only
# in rounding, a few units of the last place of the largest terms; for Pluto's
# 7e9 km one unit is 1e-6 km, so 2e-6 km plus 4e-16 relative. Velocity: the
# derivative sums are scaled by 2 / intlen, so a relative 1e-13 of the speed
# plus 1e-9 km/day.
POSITION_TOL_KM = 2e-6
VELOCITY_RTOL = 1e-13


def assert_state_close(position, velocity, ref_position, ref_velocity):
    scale = np.linalg.norm(ref_position)
    assert np.allclose(position, ref_position, rtol=0, atol=POSITION_TOL_KM + 4e-16 * scale)
    speed = np.linalg.norm(ref_velocity)
    assert np.allclose(velocity, ref_velocity, rtol=0, atol=VELOCITY_RTOL * speed + 1e-9)


def test_de421_states_match_cspice_and_jplephem(tn, de421_path, loaded):
    loaded(de421_path)
    handle = tn.open_spk_kernel(de421_path)
    kernel = SPK.open(de421_path)
    try:
        for index, (target, centre, start, end, segment_id) in enumerate(segments(handle)):
            jpl = kernel.segments[index]
            assert (jpl.target, jpl.center) == (target, centre)
            for jd, jd2 in epochs_within(start, end, 40, target):
                position, velocity = handle.segment_position_and_velocity(*segment_id, jd, jd2)
                assert_state_close(position, velocity,
                                   *spice_state_km_per_day(target, centre, jd, jd2))
                ref_position, ref_velocity = jpl.compute_and_differentiate(jd, jd2)
                assert_state_close(position, velocity, ref_position, ref_velocity)
                assert handle.segment_position(*segment_id, jd, jd2) == position
    finally:
        kernel.close()


def test_de421_records_are_jplephems_arrays(tn, de421_path):
    handle = tn.open_spk_kernel(de421_path)
    kernel = SPK.open(de421_path)
    try:
        for index, (_, _, _, _, segment_id) in enumerate(segments(handle)):
            evaluator = handle.load_segment_evaluator(*segment_id)
            _, _, coefficients = kernel.segments[index].load_array()
            init, intlen, count, components, per_component = evaluator.chebyshev_metadata()
            assert (components, count, per_component) == coefficients.shape
            for first in (0, count // 2, count - 3):
                records = np.array(evaluator.chebyshev_records(first, 3))
                assert np.array_equal(records.transpose(1, 0, 2),
                                      coefficients[:, first:first + 3])
    finally:
        kernel.close()


@pytest.mark.parametrize("kernel", ["type3", "type13"])
def test_type3_and_type13_match_cspice_also_big_endian(tn, request, loaded, big_endian, kernel):
    path = request.getfixturevalue(f"{kernel}_path")
    loaded(path)
    little = tn.open_spk_kernel(path)
    big = tn.open_spk_kernel(big_endian(path))
    assert big.catalog()["summaries"] == little.catalog()["summaries"]
    for target, centre, start, end, segment_id in segments(little):
        for jd, jd2 in epochs_within(start, end, 60, 5):
            position, velocity = little.segment_position_and_velocity(*segment_id, jd, jd2)
            ref_position, ref_velocity = spice_state_km_per_day(target, centre, jd, jd2)
            if kernel == "type3":
                assert_state_close(position, velocity, ref_position, ref_velocity)
            else:
                # The evaluator keeps the type 13 epochs as Julian dates, whose
                # spacing (4.7e-10 day, 4e-5 s) shifts each Hermite node by up to
                # 2e-5 s against CSPICE's seconds: at 3 km/s that is 6e-5 km, and
                # 1e-8 of the velocity. Allowed: 5e-5 s of motion, 1e-7 of speed.
                speed = np.linalg.norm(ref_velocity)
                assert np.allclose(position, ref_position, rtol=0, atol=5e-5 * speed / DAY)
                assert np.allclose(velocity, ref_velocity, rtol=0, atol=1e-7 * speed)
            assert big.segment_position_and_velocity(*segment_id, jd, jd2) == (position, velocity)


def test_catalog_is_read_daf_catalog(tn, de421_path, type13_path):
    for path in (de421_path, type13_path):
        assert tn.open_spk_kernel(path).catalog() == tn.read_daf_catalog(path)


def test_handle_and_file_function_agree(tn, type3_path, type13_path):
    for path in (type3_path, type13_path):
        handle = tn.open_spk_kernel(path)
        for _, _, start, end, segment_id in segments(handle):
            start_i, end_i, data_type = segment_id
            own = tn.load_spk_segment_evaluator(path, start_i, end_i, True, data_type)
            cached = handle.load_segment_evaluator(*segment_id)
            assert own is not cached
            for jd, jd2 in epochs_within(start, end, 5, 1):
                assert own.position_and_velocity(jd, jd2) == cached.position_and_velocity(jd, jd2)


def test_type13_is_read_through_the_open_file(tn, type13_path, copy_of):
    path = copy_of(type13_path, "moved.bsp")
    handle = tn.open_spk_kernel(path)
    (_, _, start, _, segment_id), = segments(handle)
    os.unlink(path)  # the handle's open stream still reads the file
    assert handle.segment_position(*segment_id, start / DAY + J2000)[0] != 0.0


def test_file_function_resolves_duplicates_to_the_first(tn, type3_path, patched):
    # The second summary gets the first one's integers (same words and type)
    # but keeps its own, shorter coverage; the first summary's coverage is used.
    def edit(data):
        first, second = summary_offset(data, 0), summary_offset(data, 1)
        data[second + 16:second + 40] = data[first + 16:first + 40]

    path = patched(type3_path, edit)
    (s0, _, *ints0), (s1, _, *ints1) = [s["descriptor"] for s in
                                        tn.read_daf_catalog(path)["summaries"]]
    assert ints0 == ints1 and s0 < s1
    *_, data_type, start_i, end_i = ints0
    evaluator = tn.load_spk_segment_evaluator(path, start_i, end_i, True, data_type)
    assert evaluator.position(s0 / DAY + J2000)
    handle = tn.open_spk_kernel(path)
    assert handle.segment_position(start_i, end_i, data_type, s0 / DAY + J2000)


# --- the segment cache ---


@pytest.mark.parametrize("value, limit", [
    (None, 16), ("32", 32), (" 32", 32), ("32 ", 16), ("abc", 16), ("", 16),
    ("-1", 2**64 - 1), ("+5", 5), ("0", 0), ("99999999999999999999999", 2**64 - 1),
    ("0x10", 16), ("7a", 16),
])
def test_cache_limit_from_environment(tn, monkeypatch, de421_path, value, limit):
    if value is not None:
        monkeypatch.setenv(CACHE_ENV, value)
    assert tn.open_spk_kernel(de421_path).segment_cache_limit() == limit


def test_lru_order(tn, monkeypatch, de421_path):
    monkeypatch.setenv(CACHE_ENV, "2")
    handle = tn.open_spk_kernel(de421_path)
    a, b, c = [segment_id for *_, segment_id in segments(handle)[:3]]
    first_a = handle.load_segment_evaluator(*a)
    first_b = handle.load_segment_evaluator(*b)
    assert handle.load_segment_evaluator(*a) is first_a
    first_c = handle.load_segment_evaluator(*c)
    assert handle.segment_cache_size() == 2
    # A and C stay; B was evicted and is read again.
    assert handle.load_segment_evaluator(*a) is first_a
    assert handle.load_segment_evaluator(*c) is first_c
    again_b = handle.load_segment_evaluator(*b)
    assert again_b is not first_b
    # The evicted evaluator still works for whoever holds it.
    jd = 2451545.0
    assert first_b.position(jd) == again_b.position(jd)
    # Loading B evicted A (C was used more recently).
    assert handle.load_segment_evaluator(*c) is first_c
    assert handle.load_segment_evaluator(*a) is not first_a


def test_limit_zero_never_caches(tn, monkeypatch, de421_path):
    monkeypatch.setenv(CACHE_ENV, "0")
    handle = tn.open_spk_kernel(de421_path)
    *_, segment_id = segments(handle)[0]
    first = handle.load_segment_evaluator(*segment_id)
    assert handle.load_segment_evaluator(*segment_id) is not first
    assert handle.segment_cache_size() == 0


def test_default_cache_keeps_every_de421_segment(tn, de421_path):
    handle = tn.open_spk_kernel(de421_path)
    segment_ids = [segment_id for *_, segment_id in segments(handle)]
    first = [handle.load_segment_evaluator(*segment_id) for segment_id in segment_ids]
    assert handle.segment_cache_size() == len(segment_ids) == 12
    assert all(handle.load_segment_evaluator(*segment_id) is e
               for segment_id, e in zip(segment_ids, first))


# --- batches, requests and argument handling ---


def test_batches(tn, de421_path):
    handle = tn.open_spk_kernel(de421_path)
    segment_ids = [segment_id for *_, segment_id in segments(handle)]
    jd, jd2 = 2455000.0, 0.25
    batch = handle.batch_segment_position_and_velocity(segment_ids, jd, jd2)
    assert batch == [handle.segment_position_and_velocity(*s, jd, jd2) for s in segment_ids]
    # Lists and other iterables work as segment triples; a generator works as the batch.
    assert handle.batch_segment_position_and_velocity((list(s) for s in segment_ids), jd=jd,
                                                      jd2=jd2) == batch
    requests = [(*segment_ids[0], jd), [*segment_ids[1], jd, jd2], (*segment_ids[2], jd + jd2)]
    assert handle.batch_segment_position_requests(requests) == [
        handle.segment_position(*segment_ids[0], jd, 0.0),
        handle.segment_position(*segment_ids[1], jd, jd2),
        handle.segment_position(*segment_ids[2], jd + jd2)]
    assert handle.batch_segment_position_and_velocity([], jd) == []
    assert handle.batch_segment_position_requests([]) == []


@pytest.mark.parametrize("call, error, message", [
    (lambda h, s: h.batch_segment_position_and_velocity([s, s[:2]], 2451545.0), RuntimeError,
     r"segment spec must be a 3-tuple of \(start_i, end_i, data_type\)"),
    (lambda h, s: h.batch_segment_position_and_velocity([(*s, 1)], 2451545.0), RuntimeError,
     r"segment spec must be a 3-tuple of \(start_i, end_i, data_type\)"),
    (lambda h, s: h.batch_segment_position_requests([(*s, 2451545.0), s]), RuntimeError,
     r"segment request must be a 4-tuple of \(start_i, end_i, data_type, jd\) or 5-tuple of "
     r"\(start_i, end_i, data_type, jd, jd2\)"),
    (lambda h, s: h.batch_segment_position_requests([(*s, 1.0, 2.0, 3.0)]), RuntimeError,
     r"segment request must be a 4-tuple"),
    (lambda h, s: h.batch_segment_position_and_velocity([(s[0], "x", s[2])], 2451545.0),
     RuntimeError, None),
    (lambda h, s: h.batch_segment_position_and_velocity([(s[0], 2**31, s[2])], 2451545.0),
     RuntimeError, None),
    (lambda h, s: h.batch_segment_position_and_velocity([5], 2451545.0), TypeError, None),
    (lambda h, s: h.batch_segment_position_requests([(*s, "now")]), RuntimeError,
     "Unable to cast Python instance of type <class 'str'>"),
    (lambda h, s: h.segment_position(s[0], 2**31, s[2], 2451545.0), TypeError, None),
    (lambda h, s: h.segment_position(s[0], s[1], s[2], "now"), TypeError, None),
    (lambda h, s: h.segment_position(s[0], s[1], 3, 2451545.0), ValueError,
     "SPK segment payload has no matching descriptor coverage"),
    (lambda h, s: h.segment_position(s[0] + 1, s[1], s[2], 2451545.0), ValueError,
     "SPK segment payload has no matching descriptor coverage"),
    (lambda h, s: h.segment_position(*s, 1e9), ValueError,
     "SPK evaluator epoch is outside descriptor coverage"),
])
def test_argument_errors(tn, de421_path, call, error, message):
    handle = tn.open_spk_kernel(de421_path)
    *_, segment_id = segments(handle)[0]
    with pytest.raises(error, match=message):
        call(handle, segment_id)
    # Nothing was half-done: the handle still answers.
    assert handle.segment_position(*segment_id, 2451545.0)


def test_batch_stops_at_the_first_failure(tn, de421_path):
    handle = tn.open_spk_kernel(de421_path)
    segment_ids = [segment_id for *_, segment_id in segments(handle)]
    with pytest.raises(ValueError, match="no matching descriptor coverage"):
        handle.batch_segment_position_and_velocity([segment_ids[0], (1, 2, 2), segment_ids[1]],
                                                   2451545.0)
    # The load before the failure stays cached; the one after never happened.
    assert handle.segment_cache_size() == 1


def test_closed_handle(tn, de421_path):
    handle = tn.open_spk_kernel(de421_path)
    *_, segment_id = segments(handle)[0]
    held = handle.load_segment_evaluator(*segment_id)
    catalog = handle.catalog()
    handle.close()
    handle.close()
    assert handle.catalog() == catalog
    assert handle.segment_cache_size() == 0
    assert handle.segment_cache_limit() == 16
    for call in (lambda: handle.segment_position(*segment_id, 2451545.0),
                 lambda: handle.segment_position_and_velocity(*segment_id, 2451545.0),
                 lambda: handle.load_segment_evaluator(*segment_id),
                 lambda: handle.batch_segment_position_and_velocity([segment_id], 2451545.0),
                 lambda: handle.batch_segment_position_requests([(*segment_id, 2451545.0)])):
        with pytest.raises(RuntimeError, match="^native SPK kernel handle is closed$"):
            call()
    assert handle.batch_segment_position_and_velocity([], 2451545.0) == []
    assert held.position(2451545.0)  # evaluators outlive the handle's cache
    del handle
    assert held.position(2451545.0)


def test_no_python_constructor(tn):
    with pytest.raises(TypeError):
        tn.NativeSpkKernelHandle()


# --- kernels the handle refuses, and damaged segments it survives ---


def set_int(offset, value):
    def edit(data):
        struct.pack_into("<i", data, offset, value)
    return edit


@pytest.mark.parametrize("kernel, edit, message", [
    ("pck", None, "native SPK handle requires a DAF/SPK ND=2 NI=6 kernel"),
    ("type3", set_int(12, 5), "native SPK handle requires a DAF/SPK ND=2 NI=6 kernel"),
    ("type3", lambda d: d.__setitem__(slice(0, 8), b"DAF/PCK "),
     "native SPK handle requires a DAF/SPK ND=2 NI=6 kernel"),
    ("type3", lambda d: d.__setitem__(slice(0, 8), b"DAF/SPKX"),
     "native SPK handle requires a DAF/SPK ND=2 NI=6 kernel"),
    ("type3", lambda d: d[:1000], "failed to read full DAF record"),
    ("type3", lambda d: d[:1024], "failed to read full DAF record"),
    ("type3", set_int(76, 40), "failed to read full DAF record"),
])
def test_refused_kernels(tn, request, patched, kernel, edit, message):
    path = request.getfixturevalue(f"{kernel}_path")
    if edit is not None:
        path = patched(path, edit)
    with pytest.raises(RuntimeError, match="^" + re.escape(message) + "$"):
        tn.open_spk_kernel(path)


def test_missing_kernel(tn, tmp_path):
    path = str(tmp_path / "absent.bsp")
    with pytest.raises(RuntimeError) as info:
        tn.open_spk_kernel(path)
    assert str(info.value) == "unable to open DAF file: " + path + ": " + os.strerror(errno.ENOENT)


def test_naif_daf_identification_is_accepted(tn, type3_path, patched, loaded):
    path = patched(type3_path, lambda d: d.__setitem__(slice(0, 8), b"NAIF/DAF"))
    handle = tn.open_spk_kernel(path)
    assert handle.catalog()["locidw"] == "NAIF/DAF"
    *_, start, _, segment_id = segments(handle)[0]
    assert handle.segment_position(*segment_id, start / DAY + J2000)


def word_of(data, word):
    return (word - 1) * 8


def damage_trailer(index, value):
    """Sets a trailer word (0 INIT .. 3 N) of segment `index`."""
    def edit(data):
        end_i = struct.unpack_from("<i", data, summary_offset(data, index) + 16 + 20)[0]
        struct.pack_into("<d", data, word_of(data, end_i - 3 + value[0]), value[1])
    return edit


def damage_descriptor(index, component, value):
    """Sets integer component `component` of summary `index`."""
    def edit(data):
        struct.pack_into("<i", data, summary_offset(data, index) + 16 + 4 * component, value)
    return edit


def damage_coverage(index, end_et):
    def edit(data):
        struct.pack_into("<d", data, summary_offset(data, index) + 8, end_et)
    return edit


HOSTILE_SEGMENTS = [
    # record count far beyond the file (and the descriptor)
    (damage_trailer(0, (3, 2.0**31 - 1)), RuntimeError,
     "SPK segment payload length does not match descriptor bounds"),
    (damage_trailer(0, (2, 1e12)), RuntimeError, "invalid SPK record sizing in segment payload"),
    (damage_trailer(0, (3, float("nan"))), RuntimeError,
     "invalid SPK record sizing in segment payload"),
    # INTLEN of zero reaches the evaluator's own check
    (damage_trailer(0, (1, 0.0)), ValueError, "init and interval must be finite"),
]


@pytest.mark.parametrize("edit, error, message", HOSTILE_SEGMENTS)
def test_damaged_segment_leaves_handle_usable(tn, type3_path, patched, edit, error, message):
    path = patched(type3_path, edit)
    handle = tn.open_spk_kernel(path)
    (_, _, s0, _, bad), (_, _, s1, _, good) = segments(handle)
    for _ in range(2):
        with pytest.raises(error, match=message):
            handle.segment_position(*bad, s0 / DAY + J2000)
        assert handle.segment_position(*good, s1 / DAY + J2000)
    assert handle.segment_cache_size() == 1


@pytest.mark.parametrize("component, value, message", [
    # end_i beyond the end of the file: the trailer cannot be read
    (5, 2**31 - 1, "failed to read SPK segment metadata"),
    # start_i outside the file, end_i unchanged
    (4, -2**31, "SPK segment payload length does not match descriptor bounds"),
    # end_i before the file: the trailer seek fails
    (5, 2, "failed to seek SPK segment metadata"),
    (3, 5, "only SPK type 2 and type 3 payloads are supported"),
])
def test_descriptors_outside_the_file(tn, type3_path, patched, component, value, message):
    path = patched(type3_path, damage_descriptor(0, component, value))
    handle = tn.open_spk_kernel(path)
    (_, _, s0, _, bad), (_, _, s1, _, good) = segments(handle)
    with pytest.raises(RuntimeError, match="^" + re.escape(message) + "$"):
        handle.load_segment_evaluator(*bad)
    # The failed seek or read does not spoil the stream for the good segment.
    assert handle.segment_position(*good, s1 / DAY + J2000)
    with pytest.raises(RuntimeError, match="^" + re.escape(message) + "$"):
        tn.load_spk_segment_evaluator(path, bad[0], bad[1], True, bad[2])


def test_damaged_type13_segment(tn, type13_path, patched):
    def edit(data):
        end_i = struct.unpack_from("<i", data, summary_offset(data, 0) + 16 + 20)[0]
        struct.pack_into("<d", data, word_of(data, end_i), 2.0**31 - 1)

    path = patched(type13_path, edit)
    handle = tn.open_spk_kernel(path)
    (_, _, _, _, segment_id), = segments(handle)
    for _ in range(2):
        with pytest.raises(RuntimeError,
                           match="^SPK type 13 payload length does not match descriptor bounds$"):
            handle.load_segment_evaluator(*segment_id)
    assert handle.segment_cache_size() == 0


@pytest.mark.parametrize("end_et, message", [
    (float("nan"), "SPK descriptor coverage is invalid"),
    (float("inf"), "SPK descriptor coverage is invalid"),
    (-1e12, "SPK descriptor coverage is invalid"),
])
def test_invalid_coverage(tn, type3_path, patched, end_et, message):
    path = patched(type3_path, damage_coverage(0, end_et))
    handle = tn.open_spk_kernel(path)
    *_, segment_id = segments(handle)[0]
    with pytest.raises(ValueError, match="^" + re.escape(message) + "$"):
        handle.load_segment_evaluator(*segment_id)
    with pytest.raises(ValueError, match="^" + re.escape(message) + "$"):
        tn.load_spk_segment_evaluator(path, segment_id[0], segment_id[1], True, segment_id[2])


def test_coverage_past_the_last_record(tn, type3_path, patched):
    # The records of segment 0 end at day 40; its descriptor claims ten more days.
    _, _, first, n, intlen, _ = TYPE3_SEGMENTS[0]
    records_end = first + n * intlen
    path = patched(type3_path, damage_coverage(0, records_end + 10 * DAY))
    handle = tn.open_spk_kernel(path)
    *_, segment_id = segments(handle)[0]
    assert handle.segment_position(*segment_id, records_end / DAY + J2000)
    with pytest.raises(ValueError, match="^SPK evaluator record index is outside descriptor payload$"):
        handle.segment_position(*segment_id, (records_end + 5 * DAY) / DAY + J2000)


# --- threads ---


def test_threads_share_one_handle_and_one_evaluator(tn, de421_path):
    handle = tn.open_spk_kernel(de421_path)
    segment_ids = [segment_id for *_, segment_id in segments(handle)]
    rng = np.random.default_rng(11)
    epochs = (2451545.0 + rng.uniform(-20000, 20000, 200)).tolist()
    shared = handle.load_segment_evaluator(*segment_ids[2])
    serial_handle = [[handle.segment_position_and_velocity(*s, jd) for jd in epochs]
                     for s in segment_ids]
    serial_shared = [shared.position_and_velocity(jd) for jd in epochs]

    results, errors = {}, []

    def work(index):
        try:
            if index % 2:
                results[index] = [[handle.segment_position_and_velocity(*s, jd) for jd in epochs]
                                  for s in segment_ids]
            else:
                results[index] = [shared.position_and_velocity(jd) for jd in epochs]
        except Exception as error:  # pragma: no cover - reported below
            errors.append(error)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not errors
    for index, result in results.items():
        assert result == (serial_handle if index % 2 else serial_shared)


def test_threads_loading_with_a_tiny_cache(tn, monkeypatch, de421_path):
    # A cache of 1 makes every thread evict and reload under the handle mutex.
    monkeypatch.setenv(CACHE_ENV, "1")
    handle = tn.open_spk_kernel(de421_path)
    segment_ids = [segment_id for *_, segment_id in segments(handle)][:4]
    expected = handle.batch_segment_position_and_velocity(segment_ids, 2451600.5)
    out, errors = [], []

    def work():
        try:
            for _ in range(10):
                out.append(handle.batch_segment_position_and_velocity(segment_ids, 2451600.5))
        except Exception as error:  # pragma: no cover - reported below
            errors.append(error)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not errors and len(out) == 40 and all(r == expected for r in out)
    assert handle.segment_cache_size() == 1


def test_file_function_reads_with_the_given_byte_order(tn, type3_path, big_endian):
    big = big_endian(type3_path)
    handle = tn.open_spk_kernel(type3_path)
    _, _, start, _, (start_i, end_i, data_type) = segments(handle)[0]
    jd = start / DAY + J2000
    assert (tn.load_spk_segment_evaluator(big, start_i, end_i, False, data_type).position(jd)
            == handle.segment_position(start_i, end_i, data_type, jd))
    # The catalog's own byte order is not consulted for the payload: read as
    # little-endian, the swapped trailer is nonsense and is refused.
    with pytest.raises(RuntimeError, match="^invalid SPK record sizing in segment payload$"):
        tn.load_spk_segment_evaluator(big, start_i, end_i, True, data_type)
