#!/bin/sh
# Makes .venv/ with CPython 3.10 and installs the module with its test extra,
# building the C++ test probes and benchmark drivers beside it.
# Safe to run again: an existing .venv is reused and the build is incremental.
set -eu
cd "$(dirname "$0")/.."

python=$(sh scripts/find_python.sh)
if [ ! -x .venv/bin/python ] || ! .venv/bin/python -c 'import sys; sys.exit(0 if sys.version_info[:2] == (3, 10) else 1)'; then
    rm -rf .venv
    "$python" -m venv .venv
fi

pip="./.venv/bin/python -m pip --disable-pip-version-check"
$pip install -q --upgrade pip
# Build requirements in the venv too, so that later rebuilds can skip isolation
# (setuptools and wheel build the de421 source distribution).
$pip install -q "scikit-build-core>=0.10" "pybind11>=3.1,<4" cmake ninja setuptools wheel
# The probes are off in a plain `pip install .`; the variable reaches
# scikit-build-core only, not the backends of the extras' source packages.
SKBUILD_CMAKE_DEFINE="TAVRI_NATIVE_BUILD_PROBES=ON" \
    $pip install -q --no-build-isolation ".[test${TAVRI_EXTRAS:-}]"
