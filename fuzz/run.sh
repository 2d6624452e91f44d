#!/usr/bin/env bash
# Builds the fuzz targets with the "fuzz" preset and runs each for the given number of
# seconds (default 60). New inputs collect in build/fuzz/corpus/<target>, beside the seeds
# of fuzz/corpus/<target> (for json, sql and rows, which take one layout, those of
# fuzz/corpus/report, made by fuzz/report_seeds.py), which stay as committed; a crash or a
# breach of a target's oracle leaves its input in build/fuzz/artifacts/ and ends the script
# with a failure.
#   fuzz/run.sh 1800        each target for half an hour
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
for target in table memo command listfile index json sql rows; do
  seeds=fuzz/corpus/$target
  case $target in json | sql | rows) seeds=fuzz/corpus/report ;; esac
  corpus=build/fuzz/corpus/$target
  artifacts=build/fuzz/artifacts/$target/
  mkdir -p "$corpus" "$artifacts"
  echo "== $target: $seconds s"
  if ! "build/fuzz/fuzz/karvel_fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" \
      "$corpus" "$seeds"; then
    echo "== $target: failed, input in $artifacts" >&2
    status=1
  fi
done
exit $status
