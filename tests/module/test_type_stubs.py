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
