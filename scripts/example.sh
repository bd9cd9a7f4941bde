#!/bin/sh
# Sets everything up and runs the main job: apparent positions of the Sun, the
# Moon and the planets for a date (YYYY-MM-DD, default today), and the Mars
# stations, new moons and eclipses of the year after it, from DE421.
set -eu
cd "$(dirname "$0")/.."
mkdir -p build
# The set-up's own output goes to a log, shown only when it fails.
echo "setting up .venv and building the module (log: build/setup.log) ..." >&2
if ! sh scripts/setup.sh >build/setup.log 2>&1; then
    cat build/setup.log >&2
    echo "error: set-up failed (log: build/setup.log)" >&2
    exit 1
fi
exec ./.venv/bin/python examples/main_job.py "$@"
