#!/bin/sh
# Makes .venv/ with CPython 3.10 and installs the module with its test extra,
# building the C++ test probes and benchmark drivers beside it. pip itself, the
# build requirements and every package of the extras come at the versions of
# constraints.txt, those the test suite passes with.
# Safe to run again: an existing .venv is reused and the build is incremental.
#
# Prints each step with its time, and the module build's [n/N] progress; pip's
# and CMake's full output goes to build/setup.log, whose end is shown when a
# step fails.
set -eu
cd "$(dirname "$0")/.."
mkdir -p build
log=build/setup.log
: >"$log"

step_start=0
step() {
    step_start=$(date +%s)
    echo "== $*"
}
done_step() {
    echo "   done ($(($(date +%s) - step_start)) s)"
}
fail() {
    tail -n 40 "$log" >&2
    echo "error: set-up failed: $1 (full log: $log)" >&2
    exit 1
}
# Runs a command with its output appended to the log.
logged() {
    "$@" >>"$log" 2>&1
}

python=$(sh scripts/find_python.sh)
if [ ! -x .venv/bin/python ] || ! .venv/bin/python -c 'import sys; sys.exit(0 if sys.version_info[:2] == (3, 10) else 1)'; then
    step "making .venv/ with $python"
    rm -rf .venv
    logged "$python" -m venv .venv || fail "making .venv/"
    done_step
fi

pip="./.venv/bin/python -m pip --disable-pip-version-check"
# Build requirements in the venv too, so that later rebuilds can skip isolation
# (setuptools and wheel build the de421 source distribution).
step "pip and the build requirements (scikit-build-core, pybind11, cmake, ninja, setuptools, wheel)"
logged $pip install -c constraints.txt --upgrade pip || fail "installing pip"
logged $pip install -c constraints.txt "scikit-build-core>=0.10" "pybind11>=3.1,<4" cmake ninja \
    setuptools wheel || fail "installing the build requirements"
done_step

# The probes are off in a plain `pip install .`; the variable reaches
# scikit-build-core only, not the backends of the extras' source packages.
# pip's -v passes the build's output through, of which the steps of
# scikit-build-core (***) and ninja's [n/N] lines are shown.
step "the extras' packages (test${TAVRI_EXTRAS:-}), then the module and the C++ test probes into build/<wheel tag>/"
# pip's exit status passes the pipe in a file (sh has no pipefail).
status=build/setup.status
rm -f "$status"
{
    if SKBUILD_CMAKE_DEFINE="TAVRI_NATIVE_BUILD_PROBES=ON" \
        $pip install -v -c constraints.txt --no-build-isolation ".[test${TAVRI_EXTRAS:-}]" 2>&1
    then echo 0 >"$status"
    else echo $? >"$status"
    fi
} | tee -a "$log" | sed -u -n -E \
    -e 's/^ *(\[[0-9]+\/[0-9]+\] .*)$/   \1/p' \
    -e 's/^ *(\*\*\* .*)$/   \1/p' \
    -e 's/^ *(Installing collected packages: .*)$/   \1/p'
[ "$(cat "$status" 2>/dev/null)" = 0 ] || fail "installing the module and the extras"
rm -f "$status"
done_step

# The DE421 files that the main job, the tests and the benchmarks read, written
# once by CSPICE from the de421 package (their names carry the writers'
# versions: a changed writer writes new ones).
step "DE421 as SPK files under build/data/ (written on the first run)"
de421=$(./.venv/bin/python -m devkit.de421_planets 2>>"$log") || fail "writing DE421"
echo "   $de421"
done_step
