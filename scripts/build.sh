#!/usr/bin/env bash
# Configures and builds one configuration, each in its own folder, warnings as errors:
#   (none)    build/       -O3 -g: the program, the GUI and the tests
#   bench     build/       the same, with the benchmarks (Google Benchmark; run by hand)
#   sanitize  build-asan/  AddressSanitizer + UndefinedBehaviorSanitizer: the headless program (no GUI), the tests
#                          and the fuzz driver
# A folder is configured again when its options change.
set -euo pipefail
cd "$(dirname "$0")/.."
optimised=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O3 -g -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O3 -g -DNDEBUG")
case "${1:-}" in
  "") dir=build; options=("${optimised[@]}" -DQUORVANE_BUILD_BENCH=OFF) ;;
  bench) dir=build; options=("${optimised[@]}" -DQUORVANE_BUILD_BENCH=ON) ;;
  sanitize) dir=build-asan; options=(-DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON -DQUORVANE_BUILD_GUI=OFF) ;;
  *) echo "Unknown configuration: $1 (bench, sanitize or none)" >&2; exit 2 ;;
esac
options+=(-DQUORVANE_WERROR=ON)
stamp="$dir/build-options.txt"
if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${options[*]}" ]; then
  cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
  printf '%s' "${options[*]}" >"$stamp"
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build "$dir" --parallel "$jobs"
