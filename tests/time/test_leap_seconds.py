"""UTC to ephemeris time by the NAIF leap-seconds kernel, against CSPICE.

The oracle is spiceypy with naif0012.tls: DELTET gives ET - UTC for UTC seconds
past J2000, the same model the module applies; str2et/utc2et read calendar
strings. The leap-seconds state is process-wide: each test loads the kernel it
needs.
"""

import contextlib
import subprocess
import sys
import textwrap

import numpy as np
import pytest
import spiceypy as sp
from quoted_text import quoted

J2000 = 2451545.0

HEADER = "KPL/LSK\n\n\\begindata\n\n"
NAIF_CONSTANTS = """\
DELTET/DELTA_T_A       =   32.184
DELTET/K               =    1.657D-3
DELTET/EB              =    1.671D-2
DELTET/M               = (  6.239996D0   1.99096871D-7 )
"""
SHORT_TABLE = "DELTET/DELTA_AT = ( 31, @1997-JUL-1\n 32, @1999-JAN-1\n 33, @2006-JAN-1 )\n"


@pytest.fixture
def loaded(tn, naif0012):
    tn.load_naif_lsk(naif0012)
    return naif0012


@pytest.fixture
def kernel(tmp_path):
    counter = iter(range(1000))

    def write(text, newline="\n"):
        path = tmp_path / f"k{next(counter)}.tls"
        path.write_bytes(text.replace("\n", newline).encode())
        return str(path)

    return write


def leap_second_rows():
    # The table as CSPICE's kernel pool holds it: value, date in seconds past J2000.
    values = sp.gdpool("DELTET/DELTA_AT", 0, 100)
    return [(values[i], J2000 + values[i + 1] / 86400.0) for i in range(0, len(values), 2)]


def spice_et(jd_utc):
    u = (jd_utc - J2000) * 86400.0
    return u + sp.deltet(u, "UTC")


def test_matches_deltet_around_every_leap_second(tn, loaded):
    rows = leap_second_rows()
    assert len(rows) == 28
    for _, jd_row in rows:
        for seconds in (-86400.0 * 30, -1.0, -0.5, -1e-3, 0.0, 1e-3, 0.5, 1.0, 86400.0 * 90):
            jd = jd_row + seconds / 86400.0
            if jd < rows[0][1]:
                continue
            # Same arithmetic on the same double: agreement to the rounding of
            # an ET of up to 1e9 s (ulp 1.2e-7 s).
            assert tn.jd_utc_to_et_seconds_past_j2000(jd) == pytest.approx(spice_et(jd), abs=2.5e-7), (jd, seconds)


def test_matches_deltet_over_the_whole_table(tn, loaded):
    for jd in np.linspace(2441317.5, 2470000.0, 3001):
        jd = float(jd)
        assert tn.jd_utc_to_et_seconds_past_j2000(jd) == pytest.approx(spice_et(jd), abs=2.5e-7)


def test_matches_str2et_and_utc2et_at_calendar_seconds(tn, loaded):
    # A Julian date near 2.45e6 carries 40 microseconds of resolution, so a
    # calendar second read as a JD is off by up to 20 microseconds: 5e-5 s.
    for index, (_, jd_row) in enumerate(leap_second_rows()):
        year, month, day, _ = tn.calendar_from_jd(jd_row)
        prev_year, prev_month, prev_day, _ = tn.calendar_from_jd(jd_row - 1.0)
        at = f"{year:04d}-{month:02d}-{day:02d}T00:00:00"
        before = f"{prev_year:04d}-{prev_month:02d}-{prev_day:02d}T23:59:59"
        noon = f"{year:04d}-{month:02d}-{day:02d}T12:00:00"
        assert tn.jd_utc_to_et_seconds_past_j2000(jd_row) == pytest.approx(sp.str2et(at), abs=5e-5)
        if index > 0:
            assert tn.jd_utc_to_et_seconds_past_j2000(jd_row - 1.0 / 86400.0) == pytest.approx(sp.str2et(before), abs=5e-5)
        assert tn.jd_utc_to_et_seconds_past_j2000(jd_row + 0.5) == pytest.approx(sp.utc2et(noon), abs=5e-5)


def test_table_row_is_used_from_its_date_on(tn, loaded):
    jd_1972_jul = tn.julian_day(1972, 7, 1)
    at = tn.jd_utc_to_et_seconds_past_j2000(jd_1972_jul)
    before = tn.jd_utc_to_et_seconds_past_j2000(jd_1972_jul - 1.0 / 86400.0)
    # One UTC second earlier, one leap second less: ET moves by 2 s.
    assert at - before == pytest.approx(2.0, abs=1e-4)
    first = tn.julian_day(1972, 1, 1)
    assert tn.jd_utc_to_et_seconds_past_j2000(first) == pytest.approx(sp.str2et("1972-01-01T00:00:00"), abs=5e-5)
    with pytest.raises(RuntimeError, match="^Native NAIF LSK time admission does not support pre-1972 UTC epochs$"):
        tn.jd_utc_to_et_seconds_past_j2000(first - 1.0 / 86400.0)


def test_nan_passes_through(tn, loaded):
    assert np.isnan(tn.jd_utc_to_et_seconds_past_j2000(float("nan")))


def test_documented_value_at_j2000(tn, kernel):
    tn.load_naif_lsk(kernel(HEADER + SHORT_TABLE))
    assert tn.jd_utc_to_et_seconds_past_j2000(jd_utc=J2000) == 64.18392728473106


@pytest.mark.parametrize("constants", [
    "",  # every constant missing: the defaults are naif0012's values
    "DELTET/DELTA_T_A = 32.184\nDELTET/K = 1.657d-3\nDELTET/EB = 1.671D-2\n",
    "DELTET/K = 0.1657D-2 trailing words ignored\nDELTET/M = ( 6.239996 1.99096871d-7\n",
])
def test_constants_defaults_and_fortran_exponents(tn, naif0012, kernel, constants):
    table = open(naif0012).read().split("DELTET/DELTA_AT", 1)[1]
    tn.load_naif_lsk(kernel(HEADER + constants + "DELTET/DELTA_AT" + table))
    for jd in (2441317.5, 2451545.0, 2457754.5, 2460000.25):
        assert tn.jd_utc_to_et_seconds_past_j2000(jd) == pytest.approx(spice_et(jd), abs=2.5e-7)


def test_crlf_kernel_and_keys_in_comment_blocks(tn, naif0012, kernel):
    text = open(naif0012).read()
    tn.load_naif_lsk(kernel(text, newline="\r\n"))
    assert tn.jd_utc_to_et_seconds_past_j2000(J2000) == pytest.approx(spice_et(J2000), abs=2.5e-7)
    # Block markers mean nothing to the parser: a key in a comment block counts.
    tn.load_naif_lsk(kernel("\\begintext\nDELTET/K = 0\n\\begindata\n" + SHORT_TABLE))
    assert tn.jd_utc_to_et_seconds_past_j2000(J2000) == 64.184


def test_one_line_table_closes_and_later_keys_are_read(tn, kernel):
    # Were the table left open, the K line would be taken as a row without a comma.
    tn.load_naif_lsk(kernel("DELTET/DELTA_AT = ( 32, @1999-JAN-1 )\nDELTET/K = 0\nDELTET/DELTA_T_A = 30\n"))
    assert tn.jd_utc_to_et_seconds_past_j2000(J2000) == 62.0
    # A table opened on a line without "(" takes its rows from the next lines.
    tn.load_naif_lsk(kernel("DELTET/K = 0\nDELTET/DELTA_AT =\n32, @1999-JAN-1\n\n33, @2006-JAN-1 )\n"))
    assert tn.jd_utc_to_et_seconds_past_j2000(J2000) == 64.184
    assert tn.jd_utc_to_et_seconds_past_j2000(tn.julian_day(2006, 1, 1)) == pytest.approx(
        33 + 32.184 + (tn.julian_day(2006, 1, 1) - J2000) * 86400.0, abs=1e-6)


@pytest.mark.parametrize("text, exc, message", [
    ("DELTET/K = 1\n", RuntimeError, "NAIF LSK did not provide any DELTET/DELTA_AT entries: {path}"),
    ("DELTET/DELTA_AT = ( 32 @1999-JAN-1 )\n", RuntimeError, "Malformed DELTET/DELTA_AT row in LSK: 32 @1999-JAN-1"),
    ("DELTET/DELTA_AT = ( 32, 1999-JAN-1 )\n", RuntimeError, "Invalid NAIF date token in LSK: 1999-JAN-1"),
    ("DELTET/DELTA_AT = ( 32, @ )\n", RuntimeError, "Invalid NAIF date token in LSK: @"),
    ("DELTET/DELTA_AT = ( 32, @-1999-JAN-1 )\n", RuntimeError, "Unsupported NAIF date token format in LSK: @-1999-JAN-1"),
    ("DELTET/DELTA_AT = ( 32, @1999-JAN-1 33, @2006-JAN-1 )\n", RuntimeError,
     "Unsupported NAIF date token format in LSK: @1999-JAN-1 33, @2006-JAN-1"),
    ("DELTET/DELTA_AT = ( 32, @1999-jan-1 )\n", RuntimeError, "Unsupported NAIF month token in LSK: jan"),
    ("DELTET/DELTA_AT = ( 32, @1999-JANUARY-1 )\n", RuntimeError, "Unsupported NAIF month token in LSK: JANUARY"),
    ("DELTET/DELTA_AT = ( x32, @1999-JAN-1 )\n", ValueError, "invalid stod argument"),
    ("DELTET/DELTA_AT = ( 32, @Y1999-JAN-1 )\n", ValueError, "invalid stoi argument"),
    ("DELTET/DELTA_AT = ( 32, @1999-JAN- )\n", ValueError, "invalid stoi argument"),
    ("DELTET/K 1.657D-3\n" + SHORT_TABLE, ValueError, "invalid stod argument"),
    ("DELTET/M = ( 6.239996D0 )\n" + SHORT_TABLE, ValueError, "invalid stod argument"),
    ("DELTET/EB = 1.0D999\n" + SHORT_TABLE, IndexError, "stod argument out of range"),
    ("DELTET/DELTA_AT = ( 1e999, @1999-JAN-1 )\n", IndexError, "stod argument out of range"),
    ("DELTET/DELTA_AT = ( 32, @99999999999-JAN-1 )\n", IndexError, "stoi argument out of range"),
    ("DELTET/DELTA_AT = ( 32, @1999-JAN-3000000000 )\n", IndexError, "stoi argument out of range"),
])
def test_load_failures_keep_the_previous_kernel(tn, loaded, kernel, text, exc, message):
    before = tn.jd_utc_to_et_seconds_past_j2000(J2000)
    path = kernel(text)
    with pytest.raises(exc) as info:
        tn.load_naif_lsk(path)
    assert str(info.value) == message.format(path=path)
    assert tn.jd_utc_to_et_seconds_past_j2000(J2000) == before



# Files that end inside the DELTET/DELTA_AT table, cut from naif0012 (bytes ->
# bytes). Read as far as they go, each would lose every leap second after the
# cut (the first one: a 2030 date 27 s off); each is refused as cut, whatever
# its last, perhaps cut, row holds, and the kernel loaded before stays.
def _until(marker, extra=0):
    return lambda d: d[:d.index(marker) + len(marker) + extra]


TABLE_KEY = b"DELTET/DELTA_AT        ="
CUT_KERNELS = [
    pytest.param(_until(b"@1972-JAN-1"), id="after the first row, no newline"),
    pytest.param(_until(b"@2015-JUL-1\n"), id="after a complete row and its newline"),
    pytest.param(lambda d: _until(b"@2015-JUL-1\n")(d).replace(b"\n", b"\r\n"),
                 id="after a complete row, CRLF"),
    pytest.param(_until(b"@2017-J"), id="inside the last row's date"),
    pytest.param(_until(b"37,", -2), id="inside the last row's value"),
    pytest.param(_until(b"@2017-JAN-1 "), id="last row and a blank, no ')'"),
    pytest.param(lambda d: _until(b"@2017-JAN-1")(d) + b"\n\n   \n\t\n",
                 id="last row, then blank lines"),
    pytest.param(lambda d: d.replace(b"@2017-JAN-1 )", b"@2017-JAN-1"),
                 id="')' missing, rest of the file kept"),
    pytest.param(_until(TABLE_KEY + b" ("), id="right after '('"),
    pytest.param(_until(TABLE_KEY), id="key line without its '('"),
]


@pytest.mark.parametrize("cut", CUT_KERNELS)
def test_file_ending_inside_the_table_is_refused_and_keeps_the_kernel(tn, loaded, tmp_path, cut):
    jd_2030 = tn.julian_day(2030, 1, 1)
    before = tn.jd_utc_to_et_seconds_past_j2000(jd_2030)
    path = tmp_path / "cut.tls"
    path.write_bytes(cut(open(loaded, "rb").read()))
    with pytest.raises(RuntimeError) as info:
        tn.load_naif_lsk(str(path))
    assert str(info.value) == "NAIF LSK ends inside its DELTET/DELTA_AT table: " + str(path)
    after = tn.jd_utc_to_et_seconds_past_j2000(jd_2030)
    assert after == before
    assert after == pytest.approx(spice_et(jd_2030), abs=2.5e-7)  # naif0012's 37 s


@contextlib.contextmanager
def furnished(path):
    """The kernel furnished in CSPICE on top of naif0012 (its DELTET keys
    replace naif0012's); unloading it brings naif0012's back."""
    sp.furnsh(path)
    try:
        yield
    finally:
        sp.unload(path)


# naif0012 with one row's date edited so that it is not later than the row
# before it; CSPICE's TTRANS refuses each with SPICE(BADLEAPSECONDS), equal
# dates too.
@pytest.mark.parametrize("old, new, row", [
    (b"@2017-JAN-1", b"@2001-JAN-1", "37,   @2001-JAN-1"),
    (b"@2017-JAN-1", b"@2015-JUL-1", "37,   @2015-JUL-1"),
    (b"@1999-JAN-1", b"@1990-JAN-1", "32,   @1990-JAN-1"),
    (b"@1972-JUL-1", b"@1972-JAN-1", "11,   @1972-JAN-1"),
], ids=["backwards, last row", "equal dates", "backwards, inner row", "equal to the first row"])
def test_rows_not_in_date_order_are_refused_and_keep_the_kernel(tn, loaded, tmp_path, old, new,
                                                                row):
    before = tn.jd_utc_to_et_seconds_past_j2000(J2000)
    data = open(loaded, "rb").read()
    assert data.count(old) == 1
    path = tmp_path / "unordered.tls"
    path.write_bytes(data.replace(old, new))
    with pytest.raises(RuntimeError) as info:
        tn.load_naif_lsk(str(path))
    assert str(info.value) == "DELTET/DELTA_AT row is not later than the row before it in LSK: " + row
    assert tn.jd_utc_to_et_seconds_past_j2000(J2000) == before
    with furnished(str(path)):
        with pytest.raises(sp.utils.exceptions.SpiceyError, match=r"SPICE\(BADLEAPSECONDS\)"):
            sp.str2et("2000-01-01T12:00:00")


def test_new_messages_quote_the_path_and_the_row(tn, loaded, tmp_path):
    before = tn.jd_utc_to_et_seconds_past_j2000(J2000)
    cut = bytes(tmp_path) + b"/cut-\xff.tls"
    with open(cut, "wb") as f:
        f.write(b"DELTET/DELTA_AT = ( 32, @1999-JAN-1\n")
    unordered = tmp_path / "unordered.tls"
    # The value is read up to its first non-numeric byte; the row is quoted whole.
    unordered.write_bytes(b"DELTET/DELTA_AT = ( 32, @1999-JAN-1\n 33\xff\x00, @1999-JAN-1 )\n")
    for path, message in [
            (cut, "NAIF LSK ends inside its DELTET/DELTA_AT table: " + quoted(cut)),
            (str(unordered), "DELTET/DELTA_AT row is not later than the row before it in LSK: "
             + quoted(b"33\xff\x00, @1999-JAN-1"))]:
        with pytest.raises(RuntimeError) as info:
            tn.load_naif_lsk(path)
        assert str(info.value) == message
    assert tn.jd_utc_to_et_seconds_past_j2000(J2000) == before


@pytest.mark.parametrize("table", [
    "DELTET/DELTA_AT = (\n 10, @1972-JAN-1\n\n 11, @1972-JUL-1\n 32, @1999-JAN-1\n)\n",
    "DELTET/DELTA_AT = ( 10, @1972-JAN-1\n\t11,@1972-JUL-1\n\n 32, @1999-JAN-1)\nDELTET/K = 1.657D-3\n",
], ids=["')' on its own line", "')' on the last row's line"])
def test_hand_written_table_matches_cspice(tn, naif0012, kernel, table):
    # The same file furnished in CSPICE is the oracle: 10 s from 1972, 11 s
    # from July 1972, then 32 s from 1999 on, ignoring naif0012's rows between.
    path = kernel(HEADER + NAIF_CONSTANTS + table)
    tn.load_naif_lsk(path)
    with furnished(path):
        for year, month, day in [(1972, 3, 1), (1980, 1, 1), (1999, 1, 1), (2030, 1, 1)]:
            jd = tn.julian_day(year, month, day)
            assert tn.jd_utc_to_et_seconds_past_j2000(jd) == pytest.approx(spice_et(jd), abs=2.5e-7)
        jd_2030 = tn.julian_day(2030, 1, 1)
        assert spice_et(jd_2030) == pytest.approx(32 + 32.184 + (jd_2030 - J2000) * 86400.0,
                                                  abs=2e-3)


def test_missing_file(tn, tmp_path):
    path = str(tmp_path / "absent.tls")
    with pytest.raises(RuntimeError) as info:
        tn.load_naif_lsk(path)
    assert str(info.value) == "Could not open NAIF LSK: " + path + ": No such file or directory"


def run_fresh(code, **env):
    import os
    full_env = dict(os.environ, **env)
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True,
                          text=True, env=full_env, check=True).stdout.strip()


def test_conversion_before_any_load_fails():
    out = run_fresh("""
        import _tavri_native as tn
        try:
            tn.jd_utc_to_et_seconds_past_j2000(2451545.0)
        except RuntimeError as e:
            print(e)
    """)
    assert out == "Native NAIF LSK is not loaded"


def test_parser_ignores_a_comma_decimal_locale(tmp_path, naif0012):
    # Build a German locale (decimal comma) in a private LOCPATH; under it the
    # C library's strtod reads "32.184" as 32.
    try:
        subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", str(tmp_path / "de_DE.UTF-8")],
                       check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError):
        pytest.skip("localedef cannot build de_DE.UTF-8 here")
    out = run_fresh(f"""
        import ctypes, locale
        import _tavri_native as tn
        locale.setlocale(locale.LC_ALL, "de_DE.UTF-8")
        libc = ctypes.CDLL(None)
        libc.strtod.restype = ctypes.c_double
        print(libc.strtod(b"32.184", None))
        tn.load_naif_lsk({naif0012!r})
        print(repr(tn.jd_utc_to_et_seconds_past_j2000(2451545.0)))
    """, LOCPATH=str(tmp_path))
    strtod_value, et = out.split()
    assert float(strtod_value) == 32.0  # the locale is in force
    assert float(et) == pytest.approx(spice_et(J2000), abs=2.5e-7)


# Messages quoting the file's text: bytes that are not UTF-8 arrive written as
# \xNN, exactly as Python's own decoder writes them with backslashreplace, so
# the message reaches Python whole; NUL, which would cut it short, too.
MONTH = "Unsupported NAIF month token in LSK: "


@pytest.mark.parametrize("row, prefix, quoted_part", [
    pytest.param(b"10, @1972-J\xffN-1", MONTH, b"J\xffN", id="stray byte"),
    pytest.param(b"10, @1972-J\xc3\x84N-1", MONTH, b"J\xc3\x84N", id="UTF-8 kept"),
    pytest.param(b"10, @1972-J\x00N-1", MONTH, b"J\x00N", id="NUL"),
    pytest.param(b"10, @1972-\xe2\x82-1", MONTH, b"\xe2\x82", id="truncated sequence"),
    pytest.param(b"10, @1972-\xc0\xaf-1", MONTH, b"\xc0\xaf", id="overlong"),
    pytest.param(b"10, @1972-\xed\xa0\x80-1", MONTH, b"\xed\xa0\x80", id="surrogate"),
    pytest.param(b"10, @1972-\xf4\x90\x80\x80-1", MONTH, b"\xf4\x90\x80\x80", id="beyond U+10FFFF"),
    pytest.param(b"10, @1972-\xf0\x9d\x84\x9e\x80-1", MONTH, b"\xf0\x9d\x84\x9e\x80",
                 id="4-byte sequence then stray"),
    pytest.param(b"10 @1972-JAN-1 \xfe", "Malformed DELTET/DELTA_AT row in LSK: ",
                 b"10 @1972-JAN-1 \xfe", id="row"),
    pytest.param(b"10, \xa01972-JAN-1", "Invalid NAIF date token in LSK: ", b"\xa01972-JAN-1",
                 id="date token"),
    pytest.param(b"10, @1972-JAN-1-\x80\x80", "Unsupported NAIF date token format in LSK: ",
                 b"@1972-JAN-1-\x80\x80", id="date token format"),
])
def test_quoted_file_text_reaches_python_whole(tn, loaded, tmp_path, row, prefix, quoted_part):
    before = tn.jd_utc_to_et_seconds_past_j2000(J2000)
    path = tmp_path / "bytes.tls"
    path.write_bytes(b"DELTET/DELTA_AT = ( " + row + b" )\n")
    with pytest.raises(RuntimeError) as info:
        tn.load_naif_lsk(str(path))
    assert str(info.value) == prefix + quoted(quoted_part)
    assert tn.jd_utc_to_et_seconds_past_j2000(J2000) == before


def test_quoted_random_bytes_match_pythons_decoder(tn, tmp_path):
    # Month tokens of random bytes, free of the characters that structure a
    # row ('-', ',', ')', line breaks) and of those trimmed at the ends.
    rng = np.random.default_rng(20240611)
    alphabet = np.array([b for b in range(256) if bytes([b]) not in b"-,)\n\r\t "], dtype=np.uint8)
    path = tmp_path / "random.tls"
    for _ in range(300):
        month = bytes(rng.choice(alphabet, size=int(rng.integers(1, 12))))
        path.write_bytes(b"DELTET/DELTA_AT = ( 10, @1972-" + month + b"-1 )\n")
        with pytest.raises(RuntimeError) as info:
            tn.load_naif_lsk(str(path))
        assert str(info.value) == MONTH + quoted(month), month


LSK_BOUND = 16 << 20
BOUND_MESSAGE = ("load_naif_lsk: file holds more than 16777216 bytes, far beyond any "
                 "leap-seconds kernel: {path}")


def test_files_that_are_not_regular_are_refused_and_keep_the_kernel(tn, loaded, tmp_path):
    # /dev/zero has no end and a directory reads as an error: both are refused
    # before anything is read. (A FIFO, which would block the open while the
    # interpreter lock is held, is tested in a child process with a deadline:
    # tests/module/test_file_paths.py.)
    before = tn.jd_utc_to_et_seconds_past_j2000(J2000)
    for path in ("/dev/zero", str(tmp_path)):
        with pytest.raises(RuntimeError) as info:
            tn.load_naif_lsk(path)
        assert str(info.value) == "load_naif_lsk: not a regular file: " + path
    assert tn.jd_utc_to_et_seconds_past_j2000(J2000) == before


def test_read_error_is_reported_and_keeps_the_kernel(tn, loaded):
    # /proc/self/mem is a regular file whose first page (address 0) is never
    # mapped: reading it fails with EIO.
    import errno
    import os

    try:
        with open("/proc/self/mem", "rb", buffering=0) as mem:
            mem.read(1)
    except OSError as e:
        if e.errno != errno.EIO:
            pytest.skip(f"/proc/self/mem does not fail with EIO here: {e}")
    else:
        pytest.skip("/proc/self/mem reads at address 0 here")
    before = tn.jd_utc_to_et_seconds_past_j2000(J2000)
    with pytest.raises(RuntimeError) as info:
        tn.load_naif_lsk("/proc/self/mem")
    assert str(info.value) == ("load_naif_lsk: reading failed (" + os.strerror(errno.EIO) +
                               "): /proc/self/mem")
    assert tn.jd_utc_to_et_seconds_past_j2000(J2000) == before


NO_LOCALE = r"""
#include <errno.h>
#include <locale.h>
locale_t newlocale(int mask, const char* name, locale_t base) {
    (void)mask; (void)name; (void)base;
    errno = ENOMEM;
    return (locale_t)0;
}
"""


def test_c_locale_that_cannot_be_created_is_reported(tmp_path, naif0012):
    # A C library whose newlocale fails (stood in for by a preloaded shim):
    # the load reports it instead of reading numbers through a null locale,
    # and loads nothing.
    import os

    source = tmp_path / "no_locale.c"
    source.write_text(NO_LOCALE)
    shim = tmp_path / "no_locale.so"
    try:
        subprocess.run(["cc", "-shared", "-fPIC", "-o", str(shim), str(source)], check=True,
                       capture_output=True)
    except (OSError, subprocess.CalledProcessError):
        pytest.skip("no C compiler to build the newlocale shim")
    preload = (os.environ.get("LD_PRELOAD", "") + " " + str(shim)).strip()
    out = run_fresh(f"""
        import _tavri_native as tn
        for call in (lambda: tn.load_naif_lsk({naif0012!r}),
                     lambda: tn.jd_utc_to_et_seconds_past_j2000(2451545.0)):
            try:
                call()
            except RuntimeError as e:
                print(e)
    """, LD_PRELOAD=preload)
    assert out.splitlines() == ["load_naif_lsk: could not create the C locale for reading numbers",
                                "Native NAIF LSK is not loaded"]


def test_regular_file_at_the_bound_loads_and_one_byte_more_is_refused(tn, naif0012, tmp_path):
    text = open(naif0012, "rb").read()
    at_bound = tmp_path / "at_bound.tls"
    at_bound.write_bytes(text + b" " * (LSK_BOUND - len(text)))
    tn.load_naif_lsk(str(at_bound))
    assert tn.jd_utc_to_et_seconds_past_j2000(J2000) == pytest.approx(spice_et(J2000), abs=2.5e-7)
    over = tmp_path / "over.tls"
    over.write_bytes(text + b" " * (LSK_BOUND + 1 - len(text)))
    with pytest.raises(RuntimeError) as info:
        tn.load_naif_lsk(str(over))
    assert str(info.value) == BOUND_MESSAGE.format(path=over)
