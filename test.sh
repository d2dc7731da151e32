#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite through CTest.
#   ./test.sh             the suite in a normal build
#   ./test.sh --sanitize  the suite in an ASan+UBSan build
#   ./test.sh --fuzz [S]  builds the fuzz targets with clang and runs each for S seconds (default 600)
# The normal run starts the suite with a short run of each fuzz target, so that they keep building
# and running.
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-}
bash scripts/install-deps.sh --test

jobs=$(nproc)

# Builds the fuzz targets (with the instrumented model they carry, nothing else) in build/fuzz and
# runs each for $1 seconds on a copy of its seed corpus. With $2 = quiet, a target's output is
# shown only when it fails.
run_fuzzers() {
  local seconds=$1 quiet=${2:-}
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELLUM_FUZZ=ON -DVELLUM_BUILD_GUI=OFF -DVELLUM_BUILD_TESTS=OFF >/dev/null
  cmake --build build/fuzz -j "$jobs" --target object_stream_fuzzer textform_fuzzer signed_files_fuzzer patch_fuzzer patch_list_fuzzer
  mkdir -p build/fuzz/artifacts
  local name corpus log status
  for name in object_stream textform signed_files patch patch_list; do
    corpus=$(mktemp -d)
    cp fuzz/corpus/"$name"/* "$corpus"/
    log=build/fuzz/$name.log
    echo "== ${name}_fuzzer for $seconds s"
    status=0
    if [ "$quiet" = quiet ]; then
      build/fuzz/fuzz/"${name}"_fuzzer -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix=build/fuzz/artifacts/ "$corpus" >"$log" 2>&1 || status=$?
      [ "$status" -eq 0 ] || tail -n 60 "$log"
    else
      build/fuzz/fuzz/"${name}"_fuzzer -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix=build/fuzz/artifacts/ "$corpus" || status=$?
    fi
    rm -rf "$corpus"
    if [ "$status" -ne 0 ]; then
      echo "${name}_fuzzer failed (exit code $status); the input is in build/fuzz/artifacts/" >&2
      return 1
    fi
  done
}
case "$mode" in
  "")
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUM_DEBUG_INFO=OFF >/dev/null
    cmake --build build/test -j "$jobs"
    run_fuzzers 5 quiet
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
    run_fuzzers "${2:-600}"
    ;;
  *)
    echo "usage: ./test.sh [--sanitize | --fuzz [seconds]]" >&2
    exit 2
    ;;
esac
