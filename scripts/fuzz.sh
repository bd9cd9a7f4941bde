#!/bin/sh
# Runs every fuzz target of fuzz/ for SECONDS seconds each on the build
# instrumented with AddressSanitizer and UndefinedBehaviorSanitizer
# (build/sanitize, built first if needed), under atheris (the `fuzz` extra) and
# the libFuzzer of LLVM's compiler runtime, and prints each target's executions
# per second. That runtime is a system package the script does not install
# (Debian's libclang-rt-14-dev, or the libclang-rt-N-dev of another LLVM): when
# it is missing, the script says so and stops before any work.
# Seeds are written afresh by CSPICE; corpora, crash inputs and logs go to
# build/fuzz/<target>/. Exits non-zero when a target found a fault.
#
#     sh scripts/fuzz.sh SECONDS
#
# For a fault it prints the end of the target's log and the command that
# replays the saved input.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:?usage: sh scripts/fuzz.sh SECONDS}

# libFuzzer as a shared library of its own, preloaded ahead of the
# AddressSanitizer runtime: that runtime exports empty weak stand-ins for the
# coverage entry points that atheris calls, and the first definition in the
# process is the one taken.
archive=$(ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer_no_main-x86_64.a \
    2>/dev/null | sort -V | tail -n 1)
if [ -z "$archive" ]; then
    echo "error: libFuzzer's runtime (libclang_rt.fuzzer_no_main-x86_64.a of LLVM's compiler" \
        "runtime) is missing; install it (on Debian: apt-get install libclang-rt-14-dev)" \
        "and run this again" >&2
    exit 1
fi

TAVRI_EXTRAS=",fuzz" sh scripts/setup.sh
sh scripts/build_sanitized.sh >/dev/null

mkdir -p build/fuzz
libfuzzer="$PWD/build/fuzz/libfuzzer.so"
if [ ! -f "$libfuzzer" ] || [ "$archive" -nt "$libfuzzer" ]; then
    g++ -shared -o "$libfuzzer" -Wl,--whole-archive "$archive" -Wl,--no-whole-archive -lpthread
fi

LD_PRELOAD="$libfuzzer $(g++ -print-file-name=libasan.so) $(g++ -print-file-name=libstdc++.so)"
# libFuzzer comes first on purpose, so the runtime's own check of that is off.
ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:verify_asan_link_order=0"
# An abort lets libFuzzer save the input that caused the report.
UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
PYTHONPATH="$PWD/build/sanitize"
export LD_PRELOAD ASAN_OPTIONS UBSAN_OPTIONS PYTHONPATH

status=0
summary=""
for script in fuzz/fuzz_*.py; do
    name=$(basename "$script" .py)
    work="build/fuzz/$name"
    mkdir -p "$work/corpus"
    echo "== $name: $seconds s (log: $work/log)"
    if ./.venv/bin/python "$script" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1; then
        result=ok
    else
        result="FAULT: see $work/log"
        status=1
        tail -n 40 "$work/log"
        echo "replay a saved input (crash-*, oom-*, timeout-* in $work/) with:"
        echo "  LD_PRELOAD='$LD_PRELOAD' ASAN_OPTIONS='$ASAN_OPTIONS' UBSAN_OPTIONS='$UBSAN_OPTIONS' PYTHONPATH='$PYTHONPATH' ./.venv/bin/python $script INPUT"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
    per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -n 1)
    summary="$summary$(printf '%-26s %12s runs %8s exec/s  %s' "$name" "${runs:-?}" "${per_second:-?}" "$result")
"
done
printf '\n%s' "$summary"
exit $status
