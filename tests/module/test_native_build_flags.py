"""The module, its native library and the C++ probes come from one build with
one set of floating-point flags: the flags decide the bits a file computes, so
a probe built otherwise would check other arithmetic than the module's.

Checked on what the build did (its compile_commands.json), in the build folder
of the installed module. A sanitizer build adds its instrumentation to every
file alike and changes none of those flags."""

import json
import os
import pathlib
import shlex


from devkit import native_build
from devkit.paths import ROOT as PROJECT_ROOT

PROBE_SOURCES = ["tests/evaluators/cache_probe.cpp", "tests/numerics/kernel_probe.cpp",
                 "tests/events/fallback_probe.cpp", "tests/ephemeris/stream_allocation_probe.cpp",
                 "tests/time/native_probe.cpp", "bench/chebyshev_kernel_timing.cpp",
                 "bench/direction_matrix_timing.cpp", "bench/native_call_timing.cpp"]

# Flags that can change what the arithmetic computes (optimisation level,
# contraction into FMA, fast-math and its parts, instruction sets, excess
# precision, the language standard) and those that must agree between the
# translation units of one program (NDEBUG) or say what kind of build it is (-g).
ARITHMETIC_PREFIXES = ("-O", "-m", "-ffp-contract", "-ffast-math", "-fno-fast-math",
                       "-funsafe-math", "-ffinite-math", "-fassociative-math",
                       "-freciprocal-math", "-fno-signed-zeros", "-fno-trapping-math",
                       "-fexcess-precision", "-ffloat-store", "-fcx-", "-frounding-math",
                       "-std=", "-DNDEBUG", "-g")

RELEASE = ["-DNDEBUG", "-O2", "-ffp-contract=off", "-fno-fast-math", "-std=c++20"]
EXPECTED = {
    "Debug": ["-O0", "-ffp-contract=off", "-fno-fast-math", "-g", "-std=c++20"],
    "RelWithDebInfo": RELEASE + ["-g"],
}


# What TAVRI_SANITIZE adds to every file, in this order; the sanitizer run
# (scripts/test_sanitized.sh) must test such a build, and no other run may.
SANITIZER_FLAGS = ["-fsanitize=address,undefined", "-fno-sanitize-recover=undefined",
                   "-fno-omit-frame-pointer"]


def relative(path):
    return str(pathlib.Path(path).resolve().relative_to(PROJECT_ROOT))


def test_every_file_is_compiled_once_with_the_build_types_flags():
    entries = json.loads((native_build.module_build_dir() / "compile_commands.json").read_text())
    expected = sorted(EXPECTED.get(native_build.build_type(), RELEASE))
    sanitized = native_build.cmake_cache_value("TAVRI_SANITIZE") == "ON"
    assert sanitized == (os.environ.get("TAVRI_SANITIZER_RUN") == "1")
    for entry in entries:
        arguments = shlex.split(entry["command"])
        flags = [a for a in arguments if a.startswith(ARITHMETIC_PREFIXES)]
        assert sorted(flags) == expected, entry["file"]
        assert [a for a in arguments if a in SANITIZER_FLAGS] == (
            SANITIZER_FLAGS if sanitized else []), entry["file"]
    sources = [relative(entry["file"]) for entry in entries]
    # Each native source is compiled once, into tavri_core, which the module
    # and the probes link: no probe builds its own copy of it.
    assert sorted(sources) == sorted(set(sources))
    native = sorted(str(p.relative_to(PROJECT_ROOT)) for p in (PROJECT_ROOT / "src").rglob("*.cpp"))
    assert sorted(s for s in sources if s.startswith("src/")) == native
    assert sorted(s for s in sources if not s.startswith("src/")) == sorted(PROBE_SOURCES)
