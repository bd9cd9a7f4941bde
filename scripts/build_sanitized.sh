#!/bin/sh
# Builds the module and the C++ test probes instrumented with AddressSanitizer
# and UndefinedBehaviorSanitizer into build/sanitize: configured on the first
# run, incremental after it, with g++ (whose sanitizer runtimes
# test_sanitized.sh preloads) and the cmake and ninja of .venv (made by
# setup.sh). The Release flags stay as they are; TAVRI_SANITIZE only adds the
# instrumentation.
set -eu
cd "$(dirname "$0")/.."
build=build/sanitize
if [ ! -f "$build/build.ninja" ]; then
    ./.venv/bin/cmake -S . -B "$build" -G Ninja \
        -DCMAKE_MAKE_PROGRAM="$PWD/.venv/bin/ninja" -DCMAKE_CXX_COMPILER=g++ \
        -DCMAKE_BUILD_TYPE=Release -DTAVRI_SANITIZE=ON -DTAVRI_NATIVE_BUILD_PROBES=ON \
        -DPython_EXECUTABLE="$PWD/.venv/bin/python" \
        -Dpybind11_DIR="$(./.venv/bin/python -m pybind11 --cmakedir)" >/dev/null
fi
exec ./.venv/bin/cmake --build "$build"
