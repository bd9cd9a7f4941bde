#!/bin/sh
# Sets everything up and runs the main job: apparent positions of the Sun, the
# Moon and the planets for a date (YYYY-MM-DD, default today), and the Mars
# stations, new moons and eclipses of the year after it, from DE421.
# The set-up's steps and progress go to standard error, so that standard output
# holds the main job's alone.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh >&2
exec ./.venv/bin/python examples/main_job.py "$@"
