#!/bin/sh
# Sets everything up, runs the whole test suite, then runs it again against a
# build instrumented with AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/test_sanitized.sh). Extra arguments go to pytest, in both runs.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
./.venv/bin/python -m pytest "$@"
exec sh scripts/test_sanitized.sh "$@"
