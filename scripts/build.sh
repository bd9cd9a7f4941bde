#!/bin/sh
# Rebuilds and reinstalls the module into an existing .venv (made by setup.sh),
# incrementally, without touching the other packages; the C++ test probes and
# benchmark drivers are rebuilt with it, as setup.sh builds them.
set -eu
cd "$(dirname "$0")/.."
SKBUILD_CMAKE_DEFINE="TAVRI_NATIVE_BUILD_PROBES=ON" \
    exec ./.venv/bin/python -m pip --disable-pip-version-check install -q --no-build-isolation --no-deps .
