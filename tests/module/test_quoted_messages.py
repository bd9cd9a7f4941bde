"""Messages that quote text of the caller: each byte that is not part of a
well-formed UTF-8 sequence, and NUL, arrives as \\xNN in lower-case hex, the
way Python's own decoder writes it with backslashreplace, so that no message
comes out empty (Python cannot decode it) or cut short (at a NUL). Python's
decoder is the oracle (tests/support/quoted_text.py).

Every function that takes a str or a path is here if one of its messages
quotes it, and so are the str fields of the bound classes, which refuse bytes
that would not read back as a str; the kernel file functions, which quote the
path of a file they cannot open, are in test_file_paths.py. Those that never
quote it: the converse mode of the Placidian directions (only its first
letter is read) and the name of a point that is not a NativeSpeculumPoint (it
is read and never given back).
The leap-seconds reader's quoting of the file's own text is tested in
tests/time/test_leap_seconds.py."""

import os

import pytest
from quoted_text import first_character, quoted

from devkit.speculum_points import random_speculum

IDENTITY = [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]


# Bytes as they reach the module (a bytes argument converts as its raw bytes;
# a str as its UTF-8, which may hold NUL but is otherwise well formed). None
# of them begins with a letter that selects a house system or a method.
TEXTS = [  # (bytes, id)
    (b"\xff", "stray byte"),
    (b"\xffx", "stray byte then ASCII"),
    (b"a\x00b", "NUL inside"),
    (b"\x00P", "NUL first"),
    (b"\xc3", "truncated 2-byte"),
    (b"\xe2\x82", "truncated 3-byte"),
    (b"\xc0\xaf", "overlong"),
    (b"\xed\xa0\x80", "surrogate"),
    (b"\xf4\x90\x80\x80", "beyond U+10FFFF"),
    (b"\xc3\xa9gal \xfe", "UTF-8 kept, stray byte later"),
    (b"\xf0\x9f\x9c\x8d\x80", "4-byte character then continuation"),
]


@pytest.fixture(scope="module")
def planets(tn, planets_path):
    from devkit.de421_planets import planetary_routes

    public, body_specs = planetary_routes(planets_path)
    return tn.NativePlanetaryEvaluator(tn.open_spk_kernel(planets_path)), public, body_specs


@pytest.fixture(scope="module")
def points(tn):
    return random_speculum(tn, 20, 2, 45.0)


# (function, exception, message prefix, what is quoted, call). "whole" quotes
# the whole text, "first" its first character; a prefix with {} has the
# quoted text there instead of at its end. A call gets the text as bytes or
# as str.
CASES = [
    ("harmogram_intensity_components orb_mode", ValueError, "unknown orb_mode: ", "whole",
     lambda tn, fx, t: tn.harmogram_intensity_components(
         4, 1, 12, 360, t, 8.0, True, "equated_to_harmonic_one")),
    ("harmogram_intensity_components orb_scaling_mode", ValueError,
     "unsupported orb_scaling_mode: ", "whole",
     lambda tn, fx, t: tn.harmogram_intensity_components(4, 1, 12, 360, "cosine_bell", 8.0, True,
                                                         t)),
    ("calculate_houses_cusps", ValueError, "Unsupported native house system: ", "first",
     lambda tn, fx, t: tn.calculate_houses_cusps(0.0, 23.44, 45.0, 0.0, 0.0, t)),
    ("compute_under_pole_pair_arcs", ValueError, "Unknown under-pole method code: ", "first",
     lambda tn, fx, t: tn.compute_under_pole_pair_arcs(fx["points"][0], fx["points"][1], 45.0,
                                                       t)),
    ("compute_under_pole_arcs_matrix", ValueError, "Unknown under-pole method code: ", "first",
     lambda tn, fx, t: tn.compute_under_pole_arcs_matrix(fx["points"], 45.0, t)),
    ("evaluate_all_planets_apparent_geocentric_ecliptic", RuntimeError,
     "admitted evaluator received unsupported body: ", "whole",
     lambda tn, fx, t: fx["planets"][0].evaluate_all_planets_apparent_geocentric_ecliptic(
         ["Sun", t], fx["planets"][1], fx["planets"][2], 2451545.0, 23.4, IDENTITY)),
    ("evaluate_all_planets_apparent_with_speed", RuntimeError,
     "admitted evaluator received unsupported body: ", "whole",
     lambda tn, fx, t: fx["planets"][0].evaluate_all_planets_apparent_with_speed(
         [t], fx["planets"][1], fx["planets"][2], 2451545.0, 23.4, IDENTITY, 1.0, 2451544.0,
         23.4, IDENTITY, 2451546.0, 23.4, IDENTITY)),
    ("load_naif_lsk, missing file", RuntimeError,
     "Could not open NAIF LSK: /nonexistent/{}: No such file or directory",
     "whole", lambda tn, fx, t: tn.load_naif_lsk(b"/nonexistent/" + t)),
]


# A path with NUL is refused before it is opened (test_file_paths.py), so the
# path case takes the other texts only.
PAIRS = [pytest.param(case, raw, id=f"{case[0]}-{name}")
         for case in CASES for raw, name in TEXTS
         if not (case[2].startswith("Could not open") and b"\0" in raw)]


@pytest.mark.parametrize("case, raw", PAIRS)
def test_quoted_text_reaches_python_whole(tn, planets, points, case, raw):
    _, exc, prefix, part, call = case
    fixtures = {"planets": planets, "points": points}
    template = prefix if "{}" in prefix else prefix + "{}"
    expected = template.format(quoted(raw if part == "whole" else first_character(raw)))
    givens = [raw]
    try:
        givens.append(raw.decode("utf-8"))  # as str, where it is well-formed UTF-8
    except UnicodeDecodeError:
        pass
    for given in givens:
        with pytest.raises(exc) as info:
            call(tn, fixtures, given)
        assert str(info.value) == expected, given


def test_the_repros_of_empty_messages(tn):
    # These three came out as ValueError('') and RuntimeError('').
    with pytest.raises(ValueError) as info:
        tn.harmogram_intensity_components(4, 1, 12, 360, "cosine_bell", 8.0, True, b"\xff")
    assert str(info.value) == "unsupported orb_scaling_mode: \\xff"
    with pytest.raises(ValueError) as info:
        tn.harmogram_intensity_components(4, 1, 12, 360, b"\xffx", 8.0, True,
                                          "equated_to_harmonic_one")
    assert str(info.value) == "unknown orb_mode: \\xffx"
    with pytest.raises(RuntimeError) as info:
        tn.load_naif_lsk(b"/nonexistent/\xff")
    assert str(info.value) == ("Could not open NAIF LSK: /nonexistent/\\xff: "
                               "No such file or directory")


@pytest.mark.parametrize("name", [b"\xff.tls", b"k\xc3.tls", "\u00e9t\u00e9.tls".encode()])
def test_lsk_messages_quote_the_path(tn, naif0012, tmp_path, name):
    # Every message of the leap-seconds reader that names the path quotes it;
    # a failed load keeps the kernel loaded before it.
    tn.load_naif_lsk(naif0012)
    before = tn.jd_utc_to_et_seconds_past_j2000(2451545.0)
    folder = bytes(tmp_path)
    empty = folder + b"/" + name
    open(empty, "wb").close()
    directory = folder + b"/dir-" + name
    os.mkdir(directory)
    for path, prefix in [(empty, "NAIF LSK did not provide any DELTET/DELTA_AT entries: "),
                         (directory, "load_naif_lsk: not a regular file: ")]:
        with pytest.raises(RuntimeError) as info:
            tn.load_naif_lsk(path)
        assert str(info.value) == prefix + quoted(path)
    assert tn.jd_utc_to_et_seconds_past_j2000(2451545.0) == before


@pytest.fixture(scope="module")
def event(tn, segment):
    """An Event: the total lunar eclipse of 2000-01-21 from DE421."""
    earth = tn.SumEvaluator(segment(3, 0), segment(399, 3))
    sun = tn.RelativeEvaluator(segment(10, 0), earth)
    moon = tn.RelativeEvaluator(segment(301, 3), segment(399, 3))
    (found,) = tn.find_lunar_eclipses(sun, moon, 2451560.0, 2451570.0, 696340.0, 1737.1,
                                      6378.1366, 1.0)
    return found


# (class, field, set(tn, fixtures, value) returning the object it set).
TEXT_FIELDS = [
    ("NativeSpeculumPoint", "name", lambda tn, fx, t: tn.NativeSpeculumPoint(name=t)),
    ("NativeSpeculumPoint", "name", lambda tn, fx, t: assigned(tn.NativeSpeculumPoint(), "name",
                                                                t)),
    ("Event", "type", lambda tn, fx, t: assigned(fx["event"], "type", t)),
    ("Event", "description", lambda tn, fx, t: assigned(fx["event"], "description", t)),
]


def assigned(obj, field, value):
    setattr(obj, field, value)
    return obj


@pytest.mark.parametrize("cls, field, store", TEXT_FIELDS,
                         ids=["constructor", "name", "type", "description"])
def test_str_fields_give_back_what_they_took(tn, event, cls, field, store):
    # Bytes that Python cannot decode would be stored and then fail to read
    # back (UnicodeDecodeError): they are refused with the bytes quoted. Valid
    # UTF-8, NUL included, is stored and reads back as its str.
    fixtures = {"event": event}
    for raw, _ in TEXTS + [(b"caf\xc3\xa9", "UTF-8")]:
        for given in (raw, bytearray(raw)):
            try:
                text = raw.decode("utf-8")
            except UnicodeDecodeError:
                before = getattr(event, field) if cls == "Event" else None
                with pytest.raises(ValueError) as info:
                    store(tn, fixtures, given)
                assert str(info.value) == f"{cls}: {field} is not UTF-8: {quoted(raw)}"
                if cls == "Event":
                    assert getattr(event, field) == before
            else:
                assert getattr(store(tn, fixtures, given), field) == text
                assert getattr(store(tn, fixtures, text), field) == text
