#!/bin/sh
# Sets everything up, builds the module and the C++ test probes with
# AddressSanitizer and UndefinedBehaviorSanitizer (build/sanitize) and runs the
# whole test suite against that build: the sanitized module first on the
# import path, the probes found beside it, the AddressSanitizer runtime
# preloaded into the interpreter (which is not instrumented itself). A report,
# in pytest's own process or in any process it starts, fails the run. Extra
# arguments go to pytest.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
sh scripts/build_sanitized.sh

build="$PWD/build/sanitize"
reports="$build/reports"
rm -rf "$reports"
mkdir -p "$reports"

# The AddressSanitizer runtime must come first in the process (the
# UndefinedBehaviorSanitizer runtime is linked into each instrumented binary),
# and the C++ runtime must be there when it starts, for its interception of
# thrown exceptions to find the real one. Leak detection is off because the
# interpreter keeps its allocations until exit by design. Reports go to files,
# one per process, so that none is lost in captured output: pytest's own, or a
# child's that a test reads.
LD_PRELOAD="$(g++ -print-file-name=libasan.so) $(g++ -print-file-name=libstdc++.so)"
ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:log_path=$reports/asan"
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
PYTHONPATH="$build"
TAVRI_SANITIZER_RUN=1
export LD_PRELOAD ASAN_OPTIONS UBSAN_OPTIONS PYTHONPATH TAVRI_SANITIZER_RUN

module=$(./.venv/bin/python -c 'import _tavri_native; print(_tavri_native.__file__)')
case "$module" in
    "$build"/*) ;;
    *) echo "error: the sanitizer run imports $module, not the module of $build" >&2
       exit 1 ;;
esac
echo "sanitizer run: $module"

status=0
./.venv/bin/python -m pytest "$@" || status=$?
if [ -n "$(ls -A "$reports")" ]; then
    for report in "$reports"/*; do
        echo "== sanitizer report $report" >&2
        cat "$report" >&2
    done
    echo "error: the sanitizers reported errors (above)" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit $status
