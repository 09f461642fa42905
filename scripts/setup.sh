#!/bin/sh
# Installs what is missing on a Debian 12 machine, builds Torquill and then either starts it
# ("run") or runs every test ("test").
#   scripts/setup.sh run     build and start the program (virtual controller connected)
#   scripts/setup.sh test    build and run all tests, including the fuzz targets
set -eu

mode=${1:-run}
[ $# -gt 0 ] && shift
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

packages="build-essential cmake ninja-build pkg-config git qt6-base-dev libx11-dev \
libhidapi-dev libudev-dev libgtest-dev libgmock-dev libbenchmark-dev libmuparser-dev \
clang libclang-rt-14-dev desktop-file-utils shared-mime-info dbus-daemon tidy groff-base appstream lintian python3"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
fi

build="$root/build"
# The test command treats every warning as an error, and keeps line tables only (-g1: stack
# traces still name files and lines) to build a third quicker; a build to run the program keeps
# full debug information and does not stop at warnings.
werror=OFF
flags="-O2 -g -DNDEBUG"
if [ "$mode" = test ]; then
    werror=ON
    flags="-O2 -g1 -DNDEBUG"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORQUILL_WERROR=$werror \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags"
cmake --build "$build" -j "$jobs"

case "$mode" in
run)
    exec "$build/bin/torquill" "$@"
    ;;
test)
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
    # The live-data tests, whose stream reader runs on its own thread, under ThreadSanitizer.
    tsan="$root/build-tsan"
    cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORQUILL_TSAN=ON \
        -DTORQUILL_BUILD_UI=OFF -DTORQUILL_BUILD_BENCH=OFF -DTORQUILL_WERROR=ON
    cmake --build "$tsan" -j "$jobs" --target torquill_thread_tests
    TSAN_OPTIONS=halt_on_error=1 "$tsan/bin/torquill_thread_tests" --gtest_filter='Live*'
    # The widget tests, which build and destroy whole main windows, with undefined-behaviour
    # checks (a handler running on a destroyed window stops its test).
    ubsan="$root/build-ubsan"
    cmake -S "$root" -B "$ubsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORQUILL_UBSAN=ON \
        -DTORQUILL_BUILD_BENCH=OFF -DTORQUILL_WERROR=ON
    cmake --build "$ubsan" -j "$jobs" --target torquill_widget_tests
    UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$ubsan" -R '^ui_' --output-on-failure -j "$jobs"
    # The parsers of outside input under libFuzzer, with address and undefined-behaviour checks.
    fuzz="$root/build-fuzz"
    CXX=clang++ cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORQUILL_FUZZ=ON \
        -DTORQUILL_WERROR=ON
    cmake --build "$fuzz" -j "$jobs"
    ctest --test-dir "$fuzz" --output-on-failure -j "$jobs"
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
