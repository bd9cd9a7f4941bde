"""The type stubs stubs/_tavri_native.pyi are pybind11-stubgen's output for
the built module, byte for byte, and the installed distribution carries them
beside the module and as the stub-only package _tavri_native-stubs. After a
change to the registered interface, regenerate them with

    ./.venv/bin/pybind11-stubgen _tavri_native -o src/module
"""

import difflib
import importlib.metadata
import pathlib
import subprocess
import sys

import _tavri_native

COMMITTED = pathlib.Path(__file__).resolve().parents[2] / "stubs" / "_tavri_native.pyi"
REGENERATE = "./.venv/bin/pybind11-stubgen _tavri_native -o stubs"


def generate(out_dir):
    """The stub text that pybind11-stubgen writes for the module this
    interpreter imports (in the sanitizer run, the sanitized build)."""
    command = [sys.executable, "-c",
               "import sys, _tavri_native, pybind11_stubgen; print(_tavri_native.__file__); "
               "pybind11_stubgen.main(['--exit-code', '_tavri_native', '-o', sys.argv[1]])",
               str(out_dir)]
    done = subprocess.run(command, cwd=out_dir, capture_output=True, text=True)
    assert done.returncode == 0, f"pybind11-stubgen failed:\n{done.stdout}\n{done.stderr}"
    imported = done.stdout.splitlines()[0]
    assert imported == _tavri_native.__file__, (imported, _tavri_native.__file__)
    return (out_dir / "_tavri_native.pyi").read_text()


def test_committed_stubs_match_the_built_module(tmp_path):
    generated = generate(tmp_path)
    committed = COMMITTED.read_text()
    if generated != committed:
        diff = "".join(difflib.unified_diff(
            committed.splitlines(True), generated.splitlines(True),
            "stubs/_tavri_native.pyi", "generated"))
        raise AssertionError(f"the stubs are out of date; regenerate with\n    {REGENERATE}\n{diff}")


def test_installed_distribution_carries_the_stubs():
    files = {str(f): f for f in importlib.metadata.files("tavri-native")}
    committed = COMMITTED.read_text()
    for name in ("_tavri_native.pyi", "_tavri_native-stubs/__init__.pyi"):
        assert name in files, f"{name} is not installed; run sh scripts/build.sh"
        installed = pathlib.Path(files[name].locate()).read_text()
        assert installed == committed, f"the installed {name} is stale; run sh scripts/build.sh"
    # Beside the installed module itself (not the sanitized build, which the
    # sanitizer run puts first on the import path).
    modules = [f for f in files if f.startswith("_tavri_native.") and f.endswith(".so")]
    assert len(modules) == 1, modules
    assert files[modules[0]].locate().parent == files["_tavri_native.pyi"].locate().parent


TYPE_CHECKED = '''\
import decimal
import numpy as np
import _tavri_native as tn

tn.julian_day(2026, 12, 15)
tn.julian_day(np.int64(2026), np.uint8(12), True, 6)
tn.julian_day(decimal.Decimal(2026), 12, 15)
tn.julian_day(2026.0, 12, 15)
tn.julian_day(np.float32(2026), 12, 15)
reveal_type(tn.julian_day)
'''


def test_type_checker_takes_integers_only_where_the_module_does(tmp_path):
    # mypy reads the installed stubs, as a user's type checker would: an int
    # and a numpy integer pass for an integer parameter (and an int for a
    # float one); a Decimal, a float and a numpy.float32, which the module
    # refuses there, are flagged on their lines.
    source = tmp_path / "calls.py"
    source.write_text(TYPE_CHECKED)
    done = subprocess.run([sys.executable, "-m", "mypy", "--no-incremental",
                           "--cache-dir", str(tmp_path / "cache"), "--no-error-summary",
                           "--hide-error-context", str(source.name)],
                          cwd=tmp_path, capture_output=True, text=True)
    lines = done.stdout.splitlines()
    flagged = {int(line.split(":")[1]): line for line in lines if ": error:" in line}
    assert sorted(flagged) == [7, 8, 9], done.stdout + done.stderr
    for number, given in [(7, '"Decimal"'), (8, '"float"'), (9, '"floating[_32Bit]"')]:
        assert f'has incompatible type {given}; expected "SupportsIndex"' in flagged[number]
    revealed = [line for line in lines if "Revealed type" in line]
    assert len(revealed) == 1 and "SupportsInt" not in revealed[0], done.stdout
