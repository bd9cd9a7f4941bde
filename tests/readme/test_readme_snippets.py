"""The Python snippets of README.md run as a user would run them: in file
order, in one namespace, from the project root; where a `text` block follows a
snippet, the snippet prints exactly that. The rotation of date that the README
builds in Python is checked against ERFA."""

import contextlib
import io
import pathlib
import re

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
README = ROOT / "README.md"

# A fenced block: its opening line (with the info string), its body, its closing fence.
FENCE = re.compile(r"^```(\w*)\n(.*?)^```\n", re.S | re.M)


def snippets(text):
    """[(line number, code, expected output or None)] for every python block,
    in file order; the expected output is the text block directly after it
    (nothing but blank lines between)."""
    blocks = [(m.group(1), m.group(2), m.start(), m.end()) for m in FENCE.finditer(text)]
    found = []
    for i, (info, body, start, end) in enumerate(blocks):
        if info != "python":
            continue
        expected = None
        if i + 1 < len(blocks):
            next_info, next_body, next_start, _ = blocks[i + 1]
            if next_info == "text" and not text[end:next_start].strip():
                expected = next_body
        found.append((text.count("\n", 0, start) + 2, body, expected))
    return found


@pytest.fixture(scope="module")
def readme_run():
    """(namespace, [(line, printed, expected)]) after running every snippet."""
    blocks = snippets(README.read_text())
    namespace = {"__name__": "__readme__"}
    results = []
    with pytest.MonkeyPatch.context() as patch:
        patch.chdir(ROOT)
        patch.syspath_prepend(str(ROOT))
        for line, code, expected in blocks:
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                try:
                    exec(compile(code, f"README.md, the snippet at line {line}", "exec"), namespace)
                except Exception as error:
                    raise AssertionError(f"the README snippet at line {line} failed: "
                                         f"{type(error).__name__}: {error}") from error
            results.append((line, printed.getvalue(), expected))
    return namespace, results


def test_snippets_run_and_print_what_the_readme_shows(readme_run):
    _namespace, results = readme_run
    assert len(results) >= 8, "the README's Python section has lost its snippets"
    for line, printed, expected in results:
        if expected is not None:
            assert printed == expected, f"the README snippet at line {line} prints otherwise"


@pytest.mark.parametrize("jd_tt", [2414992.5, 2451545.0, 2461389.500801, 2524624.5])
def test_rotation_of_date_matches_erfa(readme_run, jd_tt):
    # ERFA's IAU 2006/2000A matrix: the same precession, and ERFA's own IAU
    # 2000A nutation coefficients with the IAU 2006 corrections, where the
    # module evaluates the published R06 tables (cut off at 0.1 microarcsecond).
    # The two series part by 0.03 microarcsecond at J2000 and by up to 9 at
    # the ends of DE421 (1900 and 2200): 1e-10 of a unit vector is 21.
    import erfa

    namespace, _results = readme_run
    matrix, obliquity = namespace["rotation_of_date"](jd_tt)
    _dpsi, deps = erfa.nut06a(jd_tt, 0.0)
    assert np.abs(np.array(matrix) - erfa.pnm06a(jd_tt, 0.0)).max() < 1e-10
    assert abs(obliquity - np.degrees(erfa.obl06(jd_tt, 0.0) + deps)) * 3.6e9 < 5.0
