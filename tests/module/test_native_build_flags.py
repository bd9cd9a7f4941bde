"""The test probes are compiled with the flags the module is built with: the
floating-point flags decide the bits a probe computes, so a probe built
otherwise would check other arithmetic than the module's."""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "support"))

import native_build  # noqa: E402

CMAKE = (ROOT / "CMakeLists.txt").read_text()


def cmake_setting(name):
    match = re.search(rf"^\s*set\(\s*{name}\s+(\S+)\s*\)", CMAKE, re.MULTILINE)
    assert match, f"CMakeLists.txt sets no {name}"
    return match.group(1)


def test_compile_options_are_those_of_cmakelists():
    lines = re.findall(r"^\s*add_compile_options\(([^)]*)\)", CMAKE, re.MULTILINE)
    assert len(lines) == 1, lines
    assert native_build.COMPILE_OPTIONS == lines[0].split()


def test_language_standard_is_that_of_cmakelists():
    assert cmake_setting("CMAKE_CXX_STANDARD_REQUIRED") == "ON"
    assert cmake_setting("CMAKE_CXX_EXTENSIONS") == "OFF"  # c++20, not gnu++20
    assert native_build.STANDARD_FLAG == "-std=c++" + cmake_setting("CMAKE_CXX_STANDARD")


def test_probe_flags_keep_the_floating_point_contract():
    flags = native_build.PROBE_FLAGS + native_build.EXTENSION_FLAGS
    for flag in (native_build.STANDARD_FLAG, *native_build.COMPILE_OPTIONS):
        assert flag in native_build.PROBE_FLAGS
    # Nothing that would change the arithmetic: another optimisation level,
    # contraction into FMA, fast-math, a host instruction set.
    assert [f for f in flags if f.startswith("-O")] == ["-O2"]
    forbidden = ("-march", "-mtune", "-mfma", "-mavx", "-ffast-math", "-Ofast",
                 "-ffp-contract=fast", "-ffp-contract=on", "-funsafe-math")
    assert not [f for f in flags if f.startswith(forbidden)]
