#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite through CTest.
#   ./test.sh             the suite in a normal build
#   ./test.sh --sanitize  the suite in an ASan+UBSan build
#   ./test.sh --fuzz [S]  builds the fuzz targets with clang and runs each for S seconds (default 600)
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-}
bash scripts/install-deps.sh --test

jobs=$(nproc)
case "$mode" in
  "")
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build/test -j "$jobs"
    cd build/test && ctest --output-on-failure -j "$jobs" --timeout 300
    ;;
  --sanitize)
    cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLUM_SANITIZE=ON >/dev/null
    cmake --build build/sanitize -j "$jobs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp"
    cd build/sanitize && ctest --output-on-failure -j "$jobs" --timeout 600
    ;;
  --fuzz)
    seconds=${2:-600}
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELLUM_FUZZ=ON -DVELLUM_BUILD_GUI=OFF -DVELLUM_BUILD_TESTS=OFF >/dev/null
    cmake --build build/fuzz -j "$jobs"
    for fuzzer in build/fuzz/fuzz/*_fuzzer; do
      [ -x "$fuzzer" ] || continue
      name=$(basename "$fuzzer")
      corpus=$(mktemp -d)
      cp fuzz/corpus/"${name%_fuzzer}"/* "$corpus"/ 2>/dev/null || true
      echo "== $name for $seconds s"
      "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$corpus"
      rm -rf "$corpus"
    done
    ;;
  *)
    echo "usage: ./test.sh [--sanitize | --fuzz [seconds]]" >&2
    exit 2
    ;;
esac
