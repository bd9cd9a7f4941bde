#!/bin/sh
# Sets everything up (with the benchmark peers) and runs every benchmark in bench/.
set -eu
cd "$(dirname "$0")/.."
TAVRI_EXTRAS=",bench" sh scripts/setup.sh
status=0
for bench in bench/bench_*.py; do
    [ -e "$bench" ] || continue
    echo "== $bench"
    ./.venv/bin/python "$bench" || status=1
done
exit $status
