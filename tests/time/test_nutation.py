"""Nutation: registration of the series, evaluation against ERFA nut06a, the
per-thread cache across re-registrations, and the epoch cache."""

import math
import subprocess
import sys
import threading

import erfa
import numpy as np
import pytest

from devkit.paths import ROOT

UAS = 4.84813681109536e-12  # radians per microarcsecond
RAD_TO_DEG = 57.29577951308232
J2000 = 2451545.0

# erfa.fa*03 give the IERS 2003 fundamental arguments in multiplier order.
FUNDAMENTAL_ARGUMENTS = [
    erfa.fal03, erfa.falp03, erfa.faf03, erfa.fad03, erfa.faom03,
    erfa.fame03, erfa.fave03, erfa.fae03, erfa.fama03, erfa.faju03,
    erfa.fasa03, erfa.faur03, erfa.fane03, erfa.fapa03,
]


def row(sin_coefficient, cos_coefficient, argument, multipliers=14):
    """A row with multiplier 1 on one argument and `multipliers` multipliers."""
    m = [0] * multipliers
    m[argument] = 1
    return [sin_coefficient, cos_coefficient] + m


def single_term_tables(argument, multipliers=14, j0=1):
    """1 uas on sin(F) in longitude and 1 uas on cos(F) in obliquity."""
    return ([row(1.0, 0.0, argument, multipliers)], [row(0.0, 1.0, argument, multipliers)],
            j0, j0)


def test_unregistered_state_in_a_fresh_interpreter():
    code = (
        "import _tavri_native as tn\n"
        "assert tn.nutation_2000r06_series_ready() is False\n"
        "try:\n"
        "    tn.nutation_2000a(2451545.0)\n"
        "except RuntimeError as e:\n"
        "    assert str(e) == 'Native IERS 2000_R06 nutation tables are not registered', e\n"
        "else:\n"
        "    raise AssertionError('no error')\n"
        "assert tn.NutationEpochCache().size() == 0\n"
        "tn.set_nutation_2000a_tables([[1.0, 0.0, 1]], [[0.0, 1.0, 1]], 1, 1)\n"
        "assert tn.nutation_2000r06_series_ready() is True\n"
    )
    subprocess.run([sys.executable, "-c", code], check=True)


def test_iers_tables_agree_with_erfa_nut06a(tn, iers_series):
    # The IERS 2010 tables carry the IAU 2006 adjustments that eraNut06a
    # applies to IAU 2000A, rounded to 0.1 uas per coefficient, and use the
    # IERS 2003 planetary arguments where eraNut00a keeps the MHB2000 ones.
    # Measured over 1900-2100 (40001 dates): at most 5.6 uas in longitude and
    # 1.09 uas in obliquity (rms 1.4 and 0.3 uas).
    ls_terms, pl_terms, ls_j0, pl_j0 = iers_series
    assert (len(ls_terms), ls_j0, len(pl_terms), pl_j0) == (1358, 1320, 1056, 1037)
    jd = np.linspace(2415020.5, 2488069.5, 4001)
    ours = np.radians(np.array([tn.nutation_2000a(float(d)) for d in jd]))
    dpsi, deps = erfa.nut06a(jd, 0.0)
    assert np.abs(ours[:, 0] - dpsi).max() < 6.5 * UAS
    assert np.abs(ours[:, 1] - deps).max() < 1.5 * UAS
    # The dominant 18.6-year terms, as a check on the column order of 5.3b:
    # at J2000 dpsi is -13.93" and deps -5.77".
    at_j2000 = tn.nutation_2000a(J2000)
    assert at_j2000[0] * 3600 == pytest.approx(-13.9319, abs=1e-3)
    assert at_j2000[1] * 3600 == pytest.approx(-5.7694, abs=1e-3)


@pytest.mark.parametrize("argument", range(14))
def test_each_fundamental_argument_against_erfa(tn, iers_series, argument):
    # Short rows (only up to the argument used) are padded with zeros.
    tn.set_nutation_2000a_tables(*single_term_tables(argument, multipliers=argument + 1))
    for jd in (2415020.5, J2000 - 0.5, 2460676.5, 2488069.5, J2000 + 36525 * 30):
        t = (jd - J2000) / 36525
        f = FUNDAMENTAL_ARGUMENTS[argument](t)
        dpsi, deps = tn.nutation_2000a(jd)
        # The luni-solar arguments are not reduced here (up to 1e5 rad at 30
        # centuries) while ERFA reduces them in arcseconds: 1e-10 in sin and cos.
        assert dpsi / RAD_TO_DEG / UAS == pytest.approx(math.sin(f), abs=1e-10)
        assert deps / RAD_TO_DEG / UAS == pytest.approx(math.cos(f), abs=1e-10)


def test_rows_of_order_t(tn, iers_series):
    # With a j=0 count of 0 every row is multiplied by t.
    tn.set_nutation_2000a_tables(*single_term_tables(4, j0=0))
    assert tn.nutation_2000a(J2000) == (0.0, 0.0)
    for jd in (2433282.5, 2469807.5):
        t = (jd - J2000) / 36525
        f = erfa.faom03(t)
        dpsi, deps = tn.nutation_2000a(jd)
        assert dpsi / RAD_TO_DEG / UAS == pytest.approx(t * math.sin(f), abs=1e-10)
        assert deps / RAD_TO_DEG / UAS == pytest.approx(t * math.cos(f), abs=1e-10)
    # p_A is exactly 0 at J2000: sin 0 and cos 0.
    tn.set_nutation_2000a_tables(*single_term_tables(13))
    assert tn.nutation_2000a(J2000) == (0.0, UAS * RAD_TO_DEG)


def test_mixed_orders_in_one_table(tn, iers_series):
    # Row 0 is of order t^0, row 1 of order t^1; the same argument twice.
    ls = [[2.0, 3.0, 0, 0, 0, 0, 1], [5.0, 7.0, 0, 0, 0, 0, 1]]
    pl = [[0.0, 11.0, 0, 0, 0, 0, 1]]
    tn.set_nutation_2000a_tables(ls, pl, 1, 1)
    jd = 2455197.5
    t = (jd - J2000) / 36525
    om = erfa.faom03(t)
    expected = 3.0 * math.cos(om) + 2.0 * math.sin(om) + t * (7.0 * math.cos(om) + 5.0 * math.sin(om))
    dpsi, deps = tn.nutation_2000a(jd)
    assert dpsi / RAD_TO_DEG / UAS == pytest.approx(expected, abs=1e-9)
    assert deps / RAD_TO_DEG / UAS == pytest.approx(11.0 * math.cos(om), abs=1e-9)


# --- the grouped evaluation against a row-by-row one ---

ARCSECONDS_TO_RADIANS = 4.84813681109536e-6
TWO_PI = 6.283185307179586


def reduced(x):
    """fmod(x, 2 pi), plus 2 pi when negative."""
    r = np.fmod(x, TWO_PI)
    return np.where(r < 0.0, r + TWO_PI, r)


def fundamental_arguments(t):
    """The 14 arguments of the IERS Conventions 2003 (chapter 5), radians, with
    the module's operation order: luni-solar polynomials in arcseconds by
    Horner's rule, unreduced; planetary longitudes and p_A reduced by fmod."""
    def arcseconds(c0, c1, c2, c3, c4):
        return (c0 + t * (c1 + t * (c2 + t * (c3 + t * c4)))) * ARCSECONDS_TO_RADIANS
    return [
        arcseconds(485868.249036, 1717915923.2178, 31.8792, 0.051635, -0.0002447),
        arcseconds(1287104.793048, 129596581.0481, -0.5532, 0.000136, -0.00001149),
        arcseconds(335779.526232, 1739527262.8478, -12.7512, -0.001037, 0.00000417),
        arcseconds(1072260.703692, 1602961601.209, -6.3706, 0.006593, -0.00003169),
        arcseconds(450160.398036, -6962890.5431, 7.4722, 0.007702, -0.00005939),
        reduced(4.402608842 + 2608.7903141574 * t),
        reduced(3.176146697 + 1021.3285546211 * t),
        reduced(1.753470314 + 628.3075849991 * t),
        reduced(6.203480913 + 334.06124267 * t),
        reduced(0.599546497 + 52.9690962641 * t),
        reduced(0.874016757 + 21.329910496 * t),
        reduced(5.481293872 + 7.4781598567 * t),
        reduced(5.311886287 + 3.8133035638 * t),
        reduced((0.02438175 + 0.00000538691 * t) * t),
    ]


def row_by_row_degrees(rows, j0_count, f, t):
    """One table's sum, degrees, the way the series is defined: row after row,
    each argument summed from 0.0 over all of the row's multipliers (zeros
    included) in argument order, its own sine and cosine (math.sin and
    math.cos, the C library's), cos_coefficient cos + sin_coefficient sin,
    times t from row j0_count on. numpy only vectorises over the dates: every
    element sees the same IEEE operations in the same order."""
    total = np.zeros_like(t)
    for i, row in enumerate(rows):
        argument = np.zeros_like(t)
        for j, multiplier in enumerate(row[2:]):
            argument = argument + float(multiplier) * f[j]
        sin = np.array([math.sin(x) for x in argument])
        cos = np.array([math.cos(x) for x in argument])
        value = row[1] * cos + row[0] * sin
        if i >= j0_count:
            value = value * t
        total = total + value
    return total * UAS * RAD_TO_DEG


def assert_grouped_is_row_by_row(tn, tables, jd):
    ls_terms, pl_terms, ls_j0, pl_j0 = tables
    t = (jd - J2000) / 36525.0
    f = fundamental_arguments(t)
    expected = np.stack([row_by_row_degrees(ls_terms, ls_j0, f, t),
                         row_by_row_degrees(pl_terms, pl_j0, f, t)], axis=1)
    ours = np.array([tn.nutation_2000a(float(d)) for d in jd])
    # Bit for bit, the sign of zero included.
    assert ours.tobytes() == expected.tobytes()


def test_grouped_evaluation_is_the_row_by_row_sum(tn, iers_series):
    # Each distinct argument's sine and cosine is computed once and the terms
    # are added in row order, so the IERS series must come out bit for bit as
    # its row-by-row definition over many dates: J2000 itself (t = 0, where p_A
    # is exactly 0 and every t^1 term a signed zero), the ends of the tables'
    # span and 30 centuries out, and a spread of dates between.
    rng = np.random.default_rng(23)
    jd = np.concatenate([[J2000, J2000 + 1e-9, J2000 - 1e-9, 2415020.5, 2488069.5,
                          J2000 - 36525.0 * 30, J2000 + 36525.0 * 30],
                         rng.uniform(2415020.5, 2488069.5, 400)])
    assert_grouped_is_row_by_row(tn, iers_series, jd)


# Rows that share their multipliers within a table, across the tables, and
# between a short row and one padded with zeros; a row of zeros only; a t^1 row
# whose multipliers also come as t^0; arguments of one to six multipliers, with
# negative ones. Five distinct arguments.
SHARED_ROWS = (
    [[3.0, -1.0, 0, 0, 0, 0, 1],
     [0.5, 2.0, 1, 0, 2, -2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0],
     [7.0, 0.25, 0, 0, 0, 0, 0],
     [1.5, -0.5, 0, 0, 0, 0, 1, 0, 0, 0],
     [2.0, 1.0, 0, 0, 0, 0, 0, 0, 8, -13, 0, 0, 0, 0, 0, -1],
     [-4.0, 9.0, 1, 0, 2, -2, 2]],
    [[1.0, 3.0, 0, 0, 0, 0, 0, 0, 8, -13, 0, 0, 0, 0, 0, -1],
     [0.0, -6.0, 2, 1, -1, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2],
     [5.0, 0.5, 0, 0, 0, 0, 1]],
    3, 2)


def test_grouping_of_shared_and_short_rows(tn, iers_series):
    tn.set_nutation_2000a_tables(*SHARED_ROWS)
    assert_grouped_is_row_by_row(tn, SHARED_ROWS, np.array([J2000, 2415020.5, 2460676.5,
                                                            J2000 + 36525.0 * 30]))


def test_argument_count():
    # The count of distinct arguments, through the test-only module in a fresh
    # interpreter (its own copy of the series starts unregistered).
    code = (
        "import sys\n"
        f"sys.path.insert(0, {str(ROOT)!r})\n"
        "from devkit.iers_nutation import iers_tables\n"
        "from devkit.native_build import load_probe_module\n"
        "probe = load_probe_module('_native_probe')\n"
        "assert probe.nutation_argument_count() == 0\n"
        f"probe.set_nutation_tables(*{SHARED_ROWS!r})\n"
        "print(probe.nutation_argument_count())\n"
        "probe.set_nutation_tables(*iers_tables())\n"
        "print(probe.nutation_argument_count())\n"
    )
    out = subprocess.run([sys.executable, "-c", code], check=True, capture_output=True, text=True)
    # 1320: every row of the longitude table's t^0 block has multipliers of its
    # own, and every other row of both tables repeats one of them.
    assert out.stdout.split() == ["5", "1320"]


class FailingSequence:
    """A sequence whose item access raises a Python error."""

    def __len__(self):
        return 1

    def __getitem__(self, index):
        raise KeyError("item access failed")


GOOD = [[1.0, 0.0, 0, 0, 0, 0, 1]]


@pytest.mark.parametrize("args, exception, message", [
    (([[1.0, 2.0]], GOOD, 1, 1), RuntimeError,
     "Nutation term rows must contain at least 3 entries"),
    (([[1.0, 2.0] + [0] * 15], GOOD, 1, 1), RuntimeError,
     "Nutation term rows exceed the supported 14 arguments"),
    (([[1.0, 2.0, 0, 1.0]], GOOD, 1, 1), RuntimeError, "Unable to cast"),
    (([[1.0, 2.0, 2 ** 31]], GOOD, 1, 1), RuntimeError, "Unable to cast"),
    (([["a", 2.0, 1]], GOOD, 1, 1), RuntimeError, "Unable to cast"),
    (([], GOOD, 0, 1), ValueError, "longitude nutation table is empty"),
    ((GOOD, [], 1, 0), ValueError, "obliquity nutation table is empty"),
    ((GOOD, GOOD, 2, 1), ValueError, "longitude j=0 count exceeds table size"),
    ((GOOD, GOOD, 1, 2), ValueError, "obliquity j=0 count exceeds table size"),
    # All rows are converted before any table is validated.
    (([], [[1.0]], 0, 0), RuntimeError, "Nutation term rows must contain at least 3 entries"),
    # Python errors from len() and item access pass unchanged.
    (([5], GOOD, 1, 1), TypeError, "object of type 'int' has no len()"),
    ((FailingSequence(), GOOD, 1, 1), KeyError, "'item access failed'"),
    ((GOOD, GOOD, -1, 1), TypeError, ""),
    ((GOOD, GOOD, 1.0, 1), TypeError, ""),
    ((5, GOOD, 1, 1), TypeError, ""),
])
def test_registration_errors_leave_the_series_in_force(tn, iers_series, args, exception, message):
    before = tn.nutation_2000a(2451000.5)
    with pytest.raises(exception) as info:
        tn.set_nutation_2000a_tables(*args)
    assert str(info.value).startswith(message)
    assert tn.nutation_2000r06_series_ready()
    # The series and its generation are unchanged: a fresh epoch still
    # evaluates the IERS series and the cached epoch answers as before.
    assert tn.nutation_2000a(2451000.5) == before
    assert tn.nutation_2000a(2451001.5) == pytest.approx(
        tuple(np.degrees(erfa.nut06a(2451001.5, 0.0))), abs=1e-5 / 3600)  # 10 uas: the agreement with ERFA


def test_j0_count_equal_to_row_count_is_accepted(tn, iers_series):
    tn.set_nutation_2000a_tables(GOOD * 3, GOOD, 3, 1)
    assert tn.nutation_2000a(2451545.25)[0] != 0.0


def test_reregistration_reaches_every_thread_cache(tn, iers_series):
    # Threads that cached an epoch under one series get the new series' value
    # at that epoch once a registration has returned, also while registrations
    # race with their evaluations.
    series_a = single_term_tables(4)
    series_b = ([row(3.0, 0.0, 4)], [row(0.0, 3.0, 4)], 1, 1)
    epochs = [2451545.0 + 17.25 * k for k in range(8)]
    tn.set_nutation_2000a_tables(*series_a)
    a_values = [tn.nutation_2000a(jd) for jd in epochs]

    stop = threading.Event()
    registered_b = threading.Event()
    failures = []

    def worker():
        while not stop.is_set():
            for jd in epochs:
                tn.nutation_2000a(jd)
        registered_b.wait()
        for jd, a in zip(epochs, a_values):
            value = tn.nutation_2000a(jd)
            if value != pytest.approx((3 * a[0], 3 * a[1]), rel=1e-15):
                failures.append((jd, value))

    threads = [threading.Thread(target=worker) for _ in range(4)]
    for thread in threads:
        thread.start()
    for k in range(200):
        tn.set_nutation_2000a_tables(*(series_b if k % 2 else series_a))  # b last
    stop.set()
    registered_b.set()
    for thread in threads:
        thread.join()
    assert failures == []
    # The main thread's own cache as well.
    for jd, a in zip(epochs, a_values):
        assert tn.nutation_2000a(jd) == pytest.approx((3 * a[0], 3 * a[1]), rel=1e-15)


def test_non_finite_epochs(tn, iers_series):
    assert all(math.isnan(x) for x in tn.nutation_2000a(math.nan))
    assert all(math.isnan(x) for x in tn.nutation_2000a(math.inf))
    # A NaN epoch is never found in the cache, so nothing stale comes back.
    assert all(math.isnan(x) for x in tn.nutation_2000a(math.nan))


def test_epoch_cache_object(tn):
    cache = tn.NutationEpochCache()
    assert cache.size() == 0
    assert tn.NutationEpochCache().size() == 0
    with pytest.raises(TypeError):
        tn.NutationEpochCache(1)


def test_epoch_cache_get(probe):
    # NutationEpochCache::get, through the test-only module over its own copy
    # of the series.
    cache = probe.EpochCache()
    with pytest.raises(RuntimeError, match="^Native IERS 2000_R06 nutation tables are not registered$"):
        cache.get(J2000)
    assert cache.size() == 0
    probe.set_nutation_tables(*single_term_tables(4))
    first = cache.get(J2000 + 100.0)
    assert first == probe.nutation_2000r06(J2000 + 100.0)
    assert cache.get(J2000 + 100.0) == first
    assert cache.size() == 1
    # 0.0 and -0.0 are one epoch.
    cache.get(0.0)
    cache.get(-0.0)
    assert cache.size() == 2
    # A NaN epoch is never found: every call adds an entry.
    for expected_size in (3, 4):
        assert all(math.isnan(x) for x in cache.get(math.nan))
        assert cache.size() == expected_size
    # After a re-registration the thread cache follows the new series while the
    # epoch cache keeps what it stored.
    probe.set_nutation_tables([row(3.0, 0.0, 4)], [row(0.0, 3.0, 4)], 1, 1)
    assert probe.nutation_2000r06(J2000 + 100.0) == pytest.approx(
        (3 * first[0], 3 * first[1]), rel=1e-15)
    assert cache.get(J2000 + 100.0) == first
    fresh = probe.EpochCache()
    assert fresh.get(J2000 + 100.0) == probe.nutation_2000r06(J2000 + 100.0)


def test_epoch_cache_shared_by_threads(probe):
    # Concurrent misses of the same epochs: one entry per epoch, all equal to
    # the series value.
    probe.set_nutation_tables(*single_term_tables(0))
    cache = probe.EpochCache()
    epochs = [J2000 + 3.5 * k for k in range(50)]
    results = []

    def worker():
        results.append([cache.get(jd) for jd in epochs])

    threads = [threading.Thread(target=worker) for _ in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert cache.size() == len(epochs)
    expected = [probe.nutation_2000r06(jd) for jd in epochs]
    assert all(r == expected for r in results)


def test_overflowing_luni_solar_argument_poisons_every_row(tn, iers_series):
    # At |t| ~ 1e80 the t^4 terms overflow: the Moon's anomaly is infinite
    # while the planetary longitudes, reduced modulo 2 pi, stay finite. A row
    # on Venus alone still takes 0 x l = NaN into its argument.
    tn.set_nutation_2000a_tables([row(1.0, 0.0, 6)], [row(0.0, 1.0, 6)], 1, 1)
    assert all(math.isnan(x) for x in tn.nutation_2000a(1e84))
    # A short row (Venus is its last multiplier) never meets p_A or the outer
    # planets, but still the luni-solar arguments before it.
    tn.set_nutation_2000a_tables([row(1.0, 0.0, 6, multipliers=7)],
                                 [row(0.0, 1.0, 6, multipliers=7)], 1, 1)
    assert all(math.isnan(x) for x in tn.nutation_2000a(1e84))
