"""The Python snippets of README.md run as the README says to run them: in
file order, as one file, from a folder other than the project's, by the venv's
interpreter with the project root on PYTHONPATH; where a `text` block follows a
snippet, the snippet prints exactly that, and a snippet without one prints
nothing. The rotation of date that the README builds in Python is checked
against ERFA."""

import contextlib
import io
import os
import pathlib
import re
import subprocess

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
README = ROOT / "README.md"
VENV_PYTHON = ROOT / ".venv" / "bin" / "python"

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


def program(blocks):
    """The snippets as one file, each at the line it has in README.md (blank
    lines between), so that a traceback's line numbers are the README's."""
    lines = []
    for line, code, _expected in blocks:
        lines += [""] * (line - 1 - len(lines))
        lines += code.splitlines()
    return "\n".join(lines) + "\n"


@pytest.fixture(scope="module")
def blocks():
    found = snippets(README.read_text())
    assert len(found) >= 8, "the README's Python section has lost its snippets"
    return found


def test_snippets_run_and_print_what_the_readme_shows(blocks, tmp_path):
    script = tmp_path / "snippets.py"
    script.write_text(program(blocks))
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    # The README's command; the suite's own PYTHONPATH (the sanitizer run's
    # module) stays behind the root.
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [str(ROOT), *filter(None, [os.environ.get("PYTHONPATH")])]))
    result = subprocess.run([str(VENV_PYTHON), str(script)], cwd=elsewhere, env=env,
                            capture_output=True, text=True, timeout=600)
    assert result.returncode == 0, ("the README snippets failed (the line numbers are "
                                    f"README.md's):\n{result.stderr}")
    printed = result.stdout
    offset = 0
    for line, _code, expected in blocks:
        expected = expected or ""
        assert printed[offset:offset + len(expected)] == expected, \
            f"the README snippet at line {line} (or one before it) prints otherwise"
        offset += len(expected)
    assert printed[offset:] == "", "the last README snippet prints more than its text block"


@pytest.fixture(scope="module")
def readme_namespace(blocks, tmp_path_factory):
    """The namespace of the snippets after running them in this interpreter,
    from a folder other than the project's."""
    namespace = {"__name__": "__readme__"}
    with pytest.MonkeyPatch.context() as patch:
        patch.chdir(tmp_path_factory.mktemp("elsewhere"))
        patch.syspath_prepend(str(ROOT))
        with contextlib.redirect_stdout(io.StringIO()):
            exec(compile(program(blocks), str(README), "exec"), namespace)
    return namespace


@pytest.mark.parametrize("jd_tt", [2414992.5, 2451545.0, 2461389.500801, 2524624.5])
def test_rotation_of_date_matches_erfa(readme_namespace, jd_tt):
    # ERFA's IAU 2006/2000A matrix: the same precession, and ERFA's own IAU
    # 2000A nutation coefficients with the IAU 2006 corrections, where the
    # module evaluates the published R06 tables (cut off at 0.1 microarcsecond).
    # The two series part by 0.03 microarcsecond at J2000 and by up to 9 at
    # the ends of DE421 (1900 and 2200): 1e-10 of a unit vector is 21.
    import erfa

    matrix, obliquity = readme_namespace["rotation_of_date"](jd_tt)
    _dpsi, deps = erfa.nut06a(jd_tt, 0.0)
    assert np.abs(np.array(matrix) - erfa.pnm06a(jd_tt, 0.0)).max() < 1e-10
    assert abs(obliquity - np.degrees(erfa.obl06(jd_tt, 0.0) + deps)) * 3.6e9 < 5.0
