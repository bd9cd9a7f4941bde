"""How the module loads: one exported symbol, the version check, re-import."""

import importlib
import json
import pathlib
import shutil
import subprocess
import sys

import pytest

import _tavri_native as tn

SO_PATH = pathlib.Path(tn.__file__)


def test_only_the_init_function_is_exported():
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm is not installed")
    out = subprocess.run([nm, "-D", "--defined-only", str(SO_PATH)], check=True,
                         capture_output=True, text=True).stdout
    symbols = [line.split()[-1] for line in out.splitlines() if line.strip()]
    assert symbols == ["PyInit__tavri_native"]


def test_reimport_returns_the_cached_module_without_registering_again():
    first = sys.modules["_tavri_native"]
    vec3 = first.Vec3
    del sys.modules["_tavri_native"]
    try:
        second = importlib.import_module("_tavri_native")
    finally:
        sys.modules["_tavri_native"] = first
    assert second is first
    assert second.Vec3 is vec3


def other_pythons():
    root = pathlib.Path.home() / ".pyenv" / "versions"
    found = []
    for version_dir in sorted(root.glob("3.*")):
        exe = version_dir / "bin" / "python3"
        if exe.exists() and not version_dir.name.startswith("3.10"):
            found.append(exe)
    return found


LOAD_SCRIPT = r"""
import importlib.machinery, importlib.util, json, sys
path = sys.argv[1]
loader = importlib.machinery.ExtensionFileLoader("_tavri_native", path)
import_spec = importlib.util.spec_from_file_location("_tavri_native", path, loader=loader)
try:
    importlib.util.module_from_spec(import_spec)
    print(json.dumps({"loaded": True}))
except ImportError as exc:
    print(json.dumps({"error": str(exc), "version": sys.version}))
"""


def test_other_interpreter_is_refused_with_the_version_text():
    candidates = other_pythons()
    if not candidates:
        pytest.skip("no other CPython installed")
    out = subprocess.run([str(candidates[-1]), "-c", LOAD_SCRIPT, str(SO_PATH)],
                         capture_output=True, text=True, timeout=60).stdout
    result = json.loads(out)
    assert "error" in result, out
    assert result["error"] == (
        "Python version mismatch: module was compiled for Python 3.10, "
        f"but the interpreter version is incompatible: {result['version']}.")
