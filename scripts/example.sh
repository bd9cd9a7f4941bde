#!/bin/sh
# Sets everything up and runs the main job: apparent positions of the Sun, the
# Moon and the planets for a date (YYYY-MM-DD, default today), and the Mars
# stations and new moons of the year after it, from DE421.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
exec ./.venv/bin/python examples/main_job.py "$@"
