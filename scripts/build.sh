#!/usr/bin/env bash
# Configures (once) and builds one configuration, each in its own folder:
#   (none)    build/       RelWithDebInfo: everything (program, tests, benchmarks)
#   release   build-rel/   Release: the core, the GUI and the program, warnings as errors at -O3
#   sanitize  build-asan/  AddressSanitizer + UndefinedBehaviorSanitizer: the headless program (no GUI), the tests and
#                          the fuzz driver (no benchmarks)
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "") dir=build; options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  release) dir=build-rel; options=(-DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF) ;;
  sanitize) dir=build-asan; options=(-DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON -DQUORVANE_BUILD_BENCH=OFF -DQUORVANE_BUILD_GUI=OFF) ;;
  *) echo "Unknown configuration: $1 (release, sanitize or none)" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build "$dir" --parallel "$jobs"
