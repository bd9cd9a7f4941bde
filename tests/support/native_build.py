"""Builds the test-only C++ drivers (probe executables and probe extension
modules) with the module's own compiler flags.

The floating-point flags are part of the module's results: a probe compiled
otherwise (FMA contraction, fast-math, a host instruction set) could compute
other bits than the module does. They are written here once, as CMakeLists.txt
gives them (tests/module/test_native_build_flags.py compares the two).
"""

import importlib.util
import os
import pathlib
import shutil
import subprocess
import sysconfig

import pytest

PROJECT_ROOT = pathlib.Path(__file__).resolve().parents[2]
SOURCE_DIR = PROJECT_ROOT / "src"

# CMAKE_CXX_STANDARD 20 without extensions.
STANDARD_FLAG = "-std=c++20"
# CMakeLists.txt's add_compile_options: no contraction into FMA, no fast-math,
# no -march; then the warnings.
COMPILE_OPTIONS = ["-O2", "-ffp-contract=off", "-fno-fast-math", "-Wall", "-Wextra"]
# A probe is test code of this tree: a warning in it or in the sources it
# compiles fails its build.
PROBE_FLAGS = [STANDARD_FLAG, *COMPILE_OPTIONS, "-Werror"]
# A probe extension links the native library, which is built position
# independent, with hidden symbols and with OpenMP.
EXTENSION_FLAGS = ["-fPIC", "-shared", "-fvisibility=hidden", "-fopenmp"]


def find_compiler():
    """The C++ compiler ($CXX, else g++, else c++); skips the test if there is none."""
    for name in (os.environ.get("CXX"), "g++", "c++"):
        if name:
            path = shutil.which(name)
            if path is not None:
                return path
    pytest.skip("no C++ compiler ($CXX, g++ or c++) to build the test probe")


def _compile(command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"probe build failed ({done.returncode}): {' '.join(command)}\n"
                           f"{done.stderr}")


def build_executable(sources, output, extra_flags=()):
    """Compiles the sources (paths; the module's src/ on the include path) into
    the executable `output` and returns its path."""
    output = pathlib.Path(output)
    _compile([find_compiler(), *PROBE_FLAGS, *extra_flags, "-I", str(SOURCE_DIR),
              *map(str, sources), "-o", str(output)])
    return output


def find_native_library():
    """libtavri_core.a of the last build (build/<wheel tag>/), or None."""
    candidates = sorted((PROJECT_ROOT / "build").glob("*/libtavri_core.a"),
                        key=lambda p: p.stat().st_mtime, reverse=True)
    return candidates[0] if candidates else None


def build_extension(name, sources, dest_dir):
    """Compiles the sources into the pybind11 extension module `name`, linked
    against the built native library, in dest_dir, and imports it."""
    import pybind11

    library = find_native_library()
    if library is None:
        raise RuntimeError("no built libtavri_core.a under build/; run scripts/setup.sh")
    target = pathlib.Path(dest_dir) / (name + sysconfig.get_config_var("EXT_SUFFIX"))
    # pybind11's and Python's headers are system headers: their warnings are
    # not this tree's.
    _compile([find_compiler(), *PROBE_FLAGS, *EXTENSION_FLAGS, "-I", str(SOURCE_DIR),
              "-isystem", pybind11.get_include(), "-isystem", sysconfig.get_paths()["include"],
              *map(str, sources), str(library), "-o", str(target)])
    import_spec = importlib.util.spec_from_file_location(name, target)
    module = importlib.util.module_from_spec(import_spec)
    import_spec.loader.exec_module(module)
    return module
