"""Speculum points, the loader of point-like objects, the pair functions and
the N x N direction matrices: entries against the pair functions bit for bit,
the refusals, and the failure a matrix raises after its parallel loop."""

import math

import numpy as np
import pytest

from devkit.speculum_points import random_speculum

UNKNOWN = "Unknown under-pole method code: "
EMPTY = "Primary direction method code cannot be empty"


class Duck:
    """A point-like object with exactly the attributes given."""

    def __init__(self, **attributes):
        self.__dict__.update(attributes)


def speculum(tn, seed, count, geo_lat=47.0):
    return random_speculum(tn, seed, count, geo_lat, named=True)


def test_speculum_point_fields(tn):
    p = tn.NativeSpeculumPoint()
    assert (p.name, p.lon, p.lat, p.ra, p.dec, p.ha, p.dsa, p.nsa, p.upper, p.f, p.is_eastern) == \
        ("", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, True, 0.0, False)
    q = tn.NativeSpeculumPoint("Mars", 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, False, 8.0, True)
    assert (q.name, q.lon, q.lat, q.ra, q.dec, q.ha, q.dsa, q.nsa, q.upper, q.f, q.is_eastern) == \
        ("Mars", 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, False, 8.0, True)
    r = tn.NativeSpeculumPoint(ha=-3.0, is_eastern=True, name="Sun")
    r.ra, r.upper, r.name = 12.5, False, "Moon"
    assert (r.name, r.ra, r.ha, r.upper, r.is_eastern) == ("Moon", 12.5, -3.0, False, True)


# A duck-typed point and the NativeSpeculumPoint fields it must load as.
BASE = dict(ra=40.0, dec=10.0, ha=-30.0, dsa=100.0, nsa=80.0, upper=True, f=-0.3)
LOADER_CASES = [
    (dict(BASE), dict(BASE, is_eastern=True)),          # no is_eastern: ha < 0
    (dict(BASE, ha=0.0), dict(BASE, ha=0.0, is_eastern=False)),
    (dict(BASE, ha=10.0), dict(BASE, ha=10.0, is_eastern=False)),
    (dict(BASE, is_eastern=None), dict(BASE, is_eastern=False)),
    (dict(BASE, is_eastern=0), dict(BASE, is_eastern=False)),
    (dict(BASE, upper=None, is_eastern=True), dict(BASE, upper=True, is_eastern=True)),
    (dict(BASE, upper=False, is_eastern=True), dict(BASE, upper=False, is_eastern=True)),
    (dict(BASE, dsa=None, is_eastern=True), dict(BASE, dsa=0.0, is_eastern=True)),
    (dict(ra=40.0, dec=10.0, ha=-30.0), dict(ra=40.0, dec=10.0, ha=-30.0, dsa=0.0, nsa=0.0,
                                             upper=True, f=0.0, is_eastern=True)),
    (dict(BASE, f=None, nsa=None), dict(BASE, f=0.0, nsa=0.0, is_eastern=True)),
    (dict(BASE, ra=40, dec=np.float64(10.0), name=b"bytes"), dict(BASE, is_eastern=True)),
]


def all_pair_results(tn, sig, prom):
    """Every pair function's result (or the text of its error)."""
    out = []
    for call in (lambda: tn.compute_under_pole_pair_arcs(sig, prom, 47.0, "R"),
                 lambda: tn.compute_under_pole_pair_arcs(sig, prom, 47.0, "T"),
                 lambda: tn.compute_placidian_pair_arcs(sig, prom),
                 lambda: tn.compute_placidian_pair_arcs(sig, prom, "N")):
        try:
            out.append(call())
        except ValueError as e:
            out.append(str(e))
    return out


@pytest.mark.parametrize("attributes, fields", LOADER_CASES)
def test_point_like_objects_load_their_attributes(tn, attributes, fields):
    other = tn.NativeSpeculumPoint(ra=200.0, dec=-12.0, ha=130.0, dsa=75.0, nsa=105.0,
                                   upper=False, f=1.7, is_eastern=False)
    expected = tn.NativeSpeculumPoint(**fields)
    duck = Duck(**attributes)
    # The point's fields decide every arc in both roles.
    assert all_pair_results(tn, duck, other) == all_pair_results(tn, expected, other)
    assert all_pair_results(tn, other, duck) == all_pair_results(tn, other, expected)
    matrix = tn.compute_placidian_arcs_matrix([duck, other, duck])
    assert matrix == tn.compute_placidian_arcs_matrix([expected, other, expected])


def test_speculum_points_and_subclasses_load_as_copies(tn):
    class Labelled(tn.NativeSpeculumPoint):
        pass

    p = Labelled(ra=10.0, dec=5.0, ha=-20.0, dsa=95.0, nsa=85.0, is_eastern=True)
    q = tn.NativeSpeculumPoint(ra=10.0, dec=5.0, ha=-20.0, dsa=95.0, nsa=85.0, is_eastern=True)
    other = tn.NativeSpeculumPoint(ra=99.0, dec=-5.0, ha=60.0, dsa=85.0, nsa=95.0)
    assert all_pair_results(tn, p, other) == all_pair_results(tn, q, other)


def test_loader_failures_and_their_order(tn):
    good = tn.NativeSpeculumPoint(ra=1.0, dec=2.0, ha=3.0)
    with pytest.raises(AttributeError):
        tn.compute_under_pole_pair_arcs(Duck(dec=1.0, ha=2.0), good, 45.0, "R")
    with pytest.raises(AttributeError):
        tn.compute_placidian_arcs_matrix([good, Duck(ra=1.0, dec=2.0)])
    for bad in (Duck(ra="x", dec=1.0, ha=2.0), Duck(ra=1.0, dec=1.0, ha=2.0, upper="yes"),
                Duck(ra=1.0, dec=1.0, ha=2.0, name=3)):
        with pytest.raises(RuntimeError) as e:
            tn.compute_placidian_pair_arcs(bad, good)
        assert str(e.value).startswith("Unable to cast Python instance of type ")
    # The significator is loaded first, and the method letter only after
    # both points: an empty method is refused before anything is read.
    with pytest.raises(AttributeError):
        tn.compute_under_pole_pair_arcs(Duck(), Duck(ra="x", dec=0.0, ha=0.0), 45.0, "R")
    with pytest.raises(AttributeError):
        tn.compute_under_pole_pair_arcs(good, Duck(), 45.0, "X")
    with pytest.raises(ValueError) as e:
        tn.compute_under_pole_pair_arcs(Duck(), Duck(), 45.0, "")
    assert str(e.value) == EMPTY
    with pytest.raises(ValueError) as e:
        tn.compute_under_pole_arcs_matrix([Duck()], 45.0, "")
    assert str(e.value) == EMPTY
    with pytest.raises(AttributeError):
        tn.compute_under_pole_arcs_matrix([Duck()], 45.0, "X")


def test_sequence_failures_pass_through(tn):
    class Broken:
        def __len__(self):
            return 2

        def __getitem__(self, i):
            raise KeyError("no point here")

    with pytest.raises(KeyError):
        tn.compute_placidian_arcs_matrix(Broken())
    with pytest.raises(KeyError):
        tn.compute_under_pole_arcs_matrix(Broken(), 45.0, "R")
    for not_a_sequence in (5, (p for p in ()), None):
        with pytest.raises(TypeError):
            tn.compute_placidian_arcs_matrix(not_a_sequence)


def test_pair_functions_are_the_scalar_arcs(tn):
    geo = 47.0
    points = speculum(tn, 3, 12, geo)
    for s, p in zip(points[::2], points[1::2]):
        regio = (tn.regiomontanus_under_pole_arc(s.ra, s.dec, s.ha, s.is_eastern, p.ra, p.dec, geo),
                 tn.regiomontanus_under_pole_arc(p.ra, p.dec, p.ha, p.is_eastern, s.ra, s.dec, geo))
        for method in ("C", "M", "R", "Regio", "Campanus"):
            assert tn.compute_under_pole_pair_arcs(s, p, geo, method) == regio
        topo = (tn.topocentric_under_pole_arc(s.ra, s.dec, s.ha, s.dsa, s.nsa, s.upper,
                                              s.is_eastern, p.ra, p.dec, geo),
                tn.topocentric_under_pole_arc(p.ra, p.dec, p.ha, p.dsa, p.nsa, p.upper,
                                              p.is_eastern, s.ra, s.dec, geo))
        assert tn.compute_under_pole_pair_arcs(s, p, geo, "Topocentric") == topo
        direct = tn.placidian_mundane_arc(s.f, p.ha, p.dsa, p.nsa)
        swapped = (direct, tn.placidian_mundane_arc(p.f, s.ha, s.dsa, s.nsa))
        for mode in ("T", "", "X", "t"):
            assert tn.compute_placidian_pair_arcs(s, p, mode) == swapped
        assert tn.compute_placidian_pair_arcs(s, p) == swapped
        for mode in ("N", "n", "None"):
            assert tn.compute_placidian_pair_arcs(sig=s, prom=p, converse_mode=mode) == \
                (direct, (360.0 - direct) % 360.0)
    # A direct arc of 0 gives a converse of 0 with N, never 360.
    q = tn.NativeSpeculumPoint(ha=20.0, dsa=100.0, nsa=80.0, f=0.2)
    assert tn.compute_placidian_pair_arcs(q, q, "N") == (0.0, 0.0)


@pytest.mark.parametrize("count", [0, 1, 3, 4, 5, 9])
def test_matrix_entries_are_the_pair_functions(tn, count):
    geo = 47.0
    points = speculum(tn, count, count, geo)
    for method in ("R", "T"):
        matrix = tn.compute_under_pole_arcs_matrix(points, geo, method)
        assert len(matrix) == count and all(len(row) == count for row in matrix)
        for i, row in enumerate(matrix):
            for j, entry in enumerate(row):
                expected = (0.0, 0.0) if i == j else \
                    tn.compute_under_pole_pair_arcs(points[i], points[j], geo, method)
                assert type(entry) is tuple and entry == expected
    for method in ("C", "M"):
        assert tn.compute_under_pole_arcs_matrix(points, geo, method) == \
            tn.compute_under_pole_arcs_matrix(points, geo, "R")
    for mode in ("T", "N"):
        matrix = tn.compute_placidian_arcs_matrix(points=points, converse_mode=mode)
        assert matrix == [[(0.0, 0.0) if i == j else
                           tn.compute_placidian_pair_arcs(points[i], points[j], mode)
                           for j in range(count)] for i in range(count)]


@pytest.mark.parametrize("method", ["r", "X", "\u00e9", " R"])
def test_unknown_method_letters(tn, method):
    for points in ([], [tn.NativeSpeculumPoint()], speculum(tn, 1, 6)):
        with pytest.raises(ValueError) as e:
            tn.compute_under_pole_arcs_matrix(points, 45.0, method)
        assert str(e.value) == UNKNOWN + method[0]
    with pytest.raises(ValueError) as e:
        tn.compute_under_pole_pair_arcs(tn.NativeSpeculumPoint(), tn.NativeSpeculumPoint(), 45.0,
                                        method)
    assert str(e.value) == UNKNOWN + method[0]


def first_serial_failure(tn, points, geo, method):
    """The message of the first pair (rows, then columns) whose arcs fail."""
    for i, s in enumerate(points):
        for j, p in enumerate(points):
            if i != j:
                try:
                    tn.compute_under_pole_pair_arcs(s, p, geo, method)
                except ValueError as e:
                    return str(e)
    return None


def test_a_failing_point_is_raised_after_the_loop_as_the_serial_order_meets_it(tn):
    zero_semi_arc = tn.NativeSpeculumPoint(ra=50.0, dec=5.0, ha=20.0, dsa=0.0, nsa=180.0)
    for position in range(3):
        points = speculum(tn, 11, 3)
        points.insert(position, zero_semi_arc)
        # Its pole serves the direct arc as significator and the converse as
        # promissor.
        other = points[(position + 1) % len(points)]
        for pair in ((zero_semi_arc, other), (other, zero_semi_arc)):
            with pytest.raises(ValueError) as e:
                tn.compute_under_pole_pair_arcs(*pair, 47.0, "T")
            assert str(e.value) == "Topocentric pole requires a non-zero semi-arc"
        with pytest.raises(ValueError) as e:
            tn.compute_under_pole_arcs_matrix(points, 47.0, "T")
        assert str(e.value) == "Topocentric pole requires a non-zero semi-arc"
    # Alone it forms no pair.
    assert tn.compute_under_pole_arcs_matrix([zero_semi_arc], 47.0, "T") == [[(0.0, 0.0)]]
    assert tn.compute_under_pole_arcs_matrix([], 47.0, "T") == []


def test_matrix_raises_the_first_failure_of_the_serial_order(tn):
    # Points that fail in different ways and only in some pairs: a declination
    # near the pole fails under a large pole only, a non-finite hour angle and
    # a zero semi-arc fail as significator, a latitude of 90 fails everywhere.
    rng = np.random.default_rng(17)
    specials = [tn.NativeSpeculumPoint(ra=10.0, dec=88.0, ha=-40.0, dsa=170.0, nsa=10.0),
                tn.NativeSpeculumPoint(ra=10.0, dec=-87.0, ha=100.0, dsa=15.0, nsa=165.0,
                                       upper=False),
                tn.NativeSpeculumPoint(ra=10.0, dec=5.0, ha=math.nan, dsa=95.0, nsa=85.0),
                tn.NativeSpeculumPoint(ra=10.0, dec=5.0, ha=30.0, dsa=0.0, nsa=180.0)]
    checked = 0
    for trial in range(60):
        points = speculum(tn, 100 + trial, int(rng.integers(2, 10)))
        for k in rng.choice(len(specials), size=int(rng.integers(1, 3)), replace=False):
            points.insert(int(rng.integers(0, len(points) + 1)), specials[k])
        for method in ("R", "T"):
            expected = first_serial_failure(tn, points, 62.0, method)
            if expected is None:
                tn.compute_under_pole_arcs_matrix(points, 62.0, method)
                continue
            with pytest.raises(ValueError) as e:
                tn.compute_under_pole_arcs_matrix(points, 62.0, method)
            assert str(e.value) == expected, (trial, method)
            checked += 1
    assert checked > 50
    with pytest.raises(ValueError) as e:
        tn.compute_under_pole_arcs_matrix(speculum(tn, 1, 6), 90.0, "R")
    assert str(e.value) == \
        "Campanus-Regiomontanus geometry requires geographic latitude in (-90, 90)"


def test_a_failure_far_along_the_first_row_is_raised_before_early_failures_of_later_rows(tn):
    # Row 0 is a point on the meridian (pole 0); so is the point at index 3,
    # whose declination of 88 fails as promissor under the pole of almost
    # every other significator but not under pole 0. The first failure of row
    # 0 is therefore the hour angle NaN of the point at index 60, met as the
    # significator of its converse arc, while rows 1 and 2 fail at column 3.
    points = speculum(tn, 41, 70)
    points[0] = tn.NativeSpeculumPoint(ra=30.0, dec=5.0, ha=0.0, dsa=100.0, nsa=80.0)
    points[3] = tn.NativeSpeculumPoint(ra=200.0, dec=88.0, ha=0.0, dsa=180.0, nsa=0.0)
    points[60] = tn.NativeSpeculumPoint(ra=10.0, dec=5.0, ha=math.nan, dsa=95.0, nsa=85.0)
    coordinates = "Campanus-Regiomontanus geometry requires finite equatorial coordinates"
    with pytest.raises(ValueError) as e:
        tn.compute_under_pole_pair_arcs(points[1], points[3], 62.0, "R")
    assert str(e.value) == "Oblique ascension under pole has no real spherical solution"
    assert first_serial_failure(tn, points, 62.0, "R") == coordinates
    with pytest.raises(ValueError) as e:
        tn.compute_under_pole_arcs_matrix(points, 62.0, "R")
    assert str(e.value) == coordinates
