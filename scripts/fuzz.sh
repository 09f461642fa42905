#!/bin/sh
# Runs the libFuzzer targets on the repository's seed corpora (fuzz/corpus/<name>), with the
# dictionary and flags of each (fuzz/<name>.dict, fuzz/<name>.flags).
#
#   scripts/fuzz.sh [options] [MINUTES] [TARGET...]
#
#   MINUTES       how long each target runs (default 10): the first half as libFuzzer grows
#                 inputs, the second with -len_control=0 and the seeds at the length limits
#                 (limit-*, see fuzz/seeds.py); the longest input reached is printed
#   TARGET        the targets to run (default: every fuzz/<name>_fuzz.cpp)
#   -j N          run N targets at once, each niced (default 1)
#   --keep        afterwards add the new inputs that reach new code to fuzz/corpus/<name>
#   --runs N      instead of a time, run each target N times from its seed corpus alone, one
#                 at a time on one core, and print the executions per second of processor
#                 time (needs /usr/bin/time)
#   --build DIR   the fuzz build (default build-fuzz), configured with clang and built first
#
# New inputs are kept in DIR/found/<name>/corpus and reused by the next run; crashes, time-outs,
# leaks and running out of memory are saved in DIR/found/<name>/ with the run's log, and make
# the script exit 1. The repository is only written with --keep.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
minutes=10
jobs=1
keep=0
runs=""

usage() {
    sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case "$1" in
    -j) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || usage; build=$(cd "$2" 2>/dev/null && pwd || echo "$2"); shift 2 ;;
    -h | --help) usage ;;
    -*) usage ;;
    *) break ;;
    esac
done
case "${1:-}" in
'' | *[!0-9]*) ;;
*) minutes=$1; shift ;;
esac
case "$jobs$minutes${runs:-1}" in *[!0-9]*) usage ;; esac

targets="$*"
if [ -z "$targets" ]; then
    for src in "$root"/fuzz/*_fuzz.cpp; do
        name=$(basename "$src" _fuzz.cpp)
        targets="$targets $name"
    done
fi
for name in $targets; do
    [ -f "$root/fuzz/${name}_fuzz.cpp" ] || { echo "no fuzz target '$name'" >&2; exit 2; }
done

if [ ! -f "$build/CMakeCache.txt" ]; then
    CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTORQUILL_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1}"

# The flags of a target: its .flags lines and its dictionary.
flags() {
    grep '^-' "$root/fuzz/$1.flags" 2>/dev/null || true
    [ ! -f "$root/fuzz/$1.dict" ] || echo "-dict=$root/fuzz/$1.dict"
}

# What a finished run found, from its exit status and log.
verdict() {
    if [ "$1" -eq 0 ]; then echo "ok"
    elif grep -q "ERROR: libFuzzer: timeout" "$2"; then echo "TIME-OUT"
    elif grep -q "ERROR: LeakSanitizer" "$2"; then echo "LEAK"
    elif grep -q "out-of-memory" "$2"; then echo "OUT OF MEMORY"
    else echo "CRASH"
    fi
}

statistic() {
    sed -n "s/^stat::$1: *//p" "$2"
}

run_timed() {
    name=$1
    found="$build/found/$name"
    mkdir -p "$found/corpus"
    log="$found/run.log"
    : >"$log"
    status=0
    # The first half lets libFuzzer grow inputs slowly, as it does best for coverage: it starts
    # at the length of the longest input, so the seeds at the length limits (limit-*) wait for
    # the second half. That one (-len_control=0) mutates at any length up to the target's
    # -max_len at once, from those seeds too, so that the limits the flags were chosen for are
    # reached.
    half=$((minutes * 30))
    short="$found/seeds"
    rm -rf "$short"
    mkdir -p "$short"
    find "$root/fuzz/corpus/$name" -maxdepth 1 -type f ! -name 'limit-*' -exec cp {} "$short" \;
    for lengths in "" "-len_control=0"; do
        [ "$status" -eq 0 ] || break
        seeds="$short"
        [ -z "$lengths" ] || seeds="$root/fuzz/corpus/$name"
        # shellcheck disable=SC2046,SC2086
        nice -n 10 "$build/bin/fuzz_$name" $(flags "$name") $lengths \
            -max_total_time=$((half > 0 ? half : 1)) -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$found/" "$found/corpus" "$seeds" \
            >>"$log" 2>&1 || status=$?
    done
    rm -rf "$short"
    result=$(verdict "$status" "$log")
    longest=$(find "$found/corpus" "$root/fuzz/corpus/$name" -type f -printf '%s\n' 2>/dev/null |
        sort -n | tail -n 1)
    limit=$(sed -n 's/^-max_len=//p' "$root/fuzz/$name.flags" 2>/dev/null | tail -n 1)
    printf '%-14s %-13s %10s runs %7s exec/s %5s new inputs %7s of %s bytes  %s\n' "$name" \
        "$result" "$(statistic number_of_executed_units "$log" | awk '{s+=$1} END {print s}')" \
        "$(statistic average_exec_per_sec "$log" | tail -n 1)" \
        "$(statistic new_units_added "$log" | awk '{s+=$1} END {print s}')" "${longest:-0}" \
        "${limit:-4096}" "$log"
    if [ "$keep" = 1 ] && [ "$status" -eq 0 ]; then
        # shellcheck disable=SC2046
        "$build/bin/fuzz_$name" $(flags "$name") -merge=1 "$root/fuzz/corpus/$name" \
            "$found/corpus" >"$found/merge.log" 2>&1
    fi
    [ "$status" -eq 0 ]
}

# Executions per second of processor time (user and system), so that other work on the machine
# does not count; wall time is shown beside it.
run_counted() {
    name=$1
    work=$(mktemp -d)
    log="$build/found/$name.runs.log"
    mkdir -p "$build/found/$name"
    pin=""
    command -v taskset >/dev/null && pin="taskset -c $(($(nproc) - 1))"
    status=0
    # shellcheck disable=SC2046,SC2086
    /usr/bin/time -f '%e %U %S' -o "$work.time" $pin "$build/bin/fuzz_$name" $(flags "$name") \
        -runs="$runs" -seed=1 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/found/$name/" "$work" "$root/fuzz/corpus/$name" >"$log" 2>&1 ||
        status=$?
    rm -rf "$work"
    # The last line: a failed command's status comes first.
    tail -n 1 "$work.time" | awk -v n="$name" -v r="$runs" -v v="$(verdict "$status" "$log")" \
        '{ printf "%-14s %8d runs %8.1f s wall %8.1f s cpu %8.0f exec/s  %s\n", n, r, $1, $2 + $3,
           r / ($2 + $3), v }'
    rm -f "$work.time"
    [ "$status" -eq 0 ]
}

failed=0
if [ -n "$runs" ]; then
    for name in $targets; do
        run_counted "$name" || failed=1
    done
    exit $failed
fi

echo "Fuzzing $(echo "$targets" | wc -w) targets for $minutes minutes each, $jobs at a time; new inputs in $build/found"
pids=""
for name in $targets; do
    run_timed "$name" &
    pids="$pids $!"
    if [ "$(echo "$pids" | wc -w)" -ge "$jobs" ]; then
        for pid in $pids; do wait "$pid" || failed=1; done
        pids=""
    fi
done
for pid in $pids; do wait "$pid" || failed=1; done
[ "$keep" = 0 ] || git -C "$root" status --short -- fuzz/corpus
exit $failed
