#!/bin/sh
# Rebuilds and reinstalls the module into an existing .venv (made by setup.sh),
# incrementally, without touching the other packages.
set -eu
cd "$(dirname "$0")/.."
exec ./.venv/bin/python -m pip --disable-pip-version-check install -q --no-build-isolation --no-deps .
