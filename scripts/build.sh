#!/usr/bin/env bash
# Configures and builds one configuration, each in its own folder, warnings as errors:
#   (none)    build/       -O3 -g1: the program, the GUI and the tests
#   bench     build/       the same, with the benchmarks (Google Benchmark; run by hand, started once each by
#                          its ctest); ./test builds this one
#   sanitize  build-asan/  AddressSanitizer + UndefinedBehaviorSanitizer: the headless program (no GUI), the tests
#                          and the fuzz driver
#   tsan      build-tsan/  ThreadSanitizer: the program with its GUI and the tests; not part of ./test (slow),
#                          run its threaded tests with `cd build-tsan && ctest -L tsan`
# A folder is configured afresh (its CMake cache deleted) when its options change. JOBS sets the number of
# compile jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
# Debug information: line tables and function names (-g1), enough for backtraces; full variable information
# (-g) takes a third more compile time at -O3.
optimised=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O3 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O3 -g1 -DNDEBUG")
case "${1:-}" in
  "") dir=build; options=("${optimised[@]}" -DQUORVANE_BUILD_BENCH=OFF) ;;
  bench) dir=build; options=("${optimised[@]}" -DQUORVANE_BUILD_BENCH=ON) ;;
  sanitize) dir=build-asan; options=(-DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON -DQUORVANE_BUILD_GUI=OFF) ;;
  tsan) dir=build-tsan; options=(-DCMAKE_BUILD_TYPE=Debug -DQUORVANE_TSAN=ON -DQUORVANE_BUILD_GUI=ON) ;;
  *) echo "Unknown configuration: $1 (bench, sanitize, tsan or none)" >&2; exit 2 ;;
esac
options+=(-DQUORVANE_WERROR=ON)
stamp="$dir/build-options.txt"
if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${options[*]}" ]; then
  # A cached value of the former options (a sanitizer flag, a build type) must not survive the change.
  rm -f "$dir/CMakeCache.txt" "$stamp"
  cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
  printf '%s' "${options[*]}" >"$stamp"
fi
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake --build "$dir" --parallel "$jobs"
