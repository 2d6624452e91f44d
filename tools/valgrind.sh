#!/usr/bin/env bash
# The unit and end-to-end tests under valgrind memcheck: no memory errors and no definite or
# indirect leaks. Memory still held when the program ends through _exit (the channel buffers,
# a read buffer after a fatal error) is still reachable, and that is fine.
#   tools/valgrind.sh            build the default preset's tree and run both suites
# The unit tests run under valgrind themselves, split into shards that run side by side;
# the end-to-end tests run as they are, with every karvel they start under valgrind
# (KARVEL_WRAPPER, see tests/e2e/run_karvel.h). Exit status 0 when both suites pass.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/default
jobs="${VALGRIND_JOBS:-$(nproc)}"
shards=$((2 * jobs))
memcheck="valgrind --tool=memcheck -q --error-exitcode=99 --leak-check=full \
--errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
--suppressions=$PWD/tools/valgrind.supp"

# The default preset's tree, which the test suite builds too: no sanitizers, as valgrind
# and AddressSanitizer cannot share a process.
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target karvel karvel_unit_tests karvel_e2e_tests

logs="$build/valgrind-logs"
rm -rf "$logs"
mkdir -p "$logs"

# Runs shard $2 of the test binary $1, with the command before it; the shard's output goes
# to a log that is shown only when the shard fails. Death tests fork inside valgrind, so
# their children are checked too; nothing execed is traced.
run_shard() {
  local binary="$1" shard="$2" prefix="$3"
  local log="$logs/$(basename "$binary")-$shard.log"
  if ! GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$shard" $prefix "$binary" \
    --gtest_brief=1 >"$log" 2>&1; then
    echo "FAILED: $(basename "$binary") shard $shard of $shards" >&2
    cat "$log" >&2
    return 1
  fi
}
export -f run_shard
export logs shards

status=0
start=$SECONDS
seq 0 $((shards - 1)) | xargs -P "$jobs" -I{} bash -c \
  "run_shard '$build/tests/karvel_unit_tests' {} '$memcheck --trace-children=no'" || status=1
echo "unit tests under valgrind: $((SECONDS - start)) s"

start=$SECONDS
seq 0 $((shards - 1)) | KARVEL_WRAPPER="$memcheck" xargs -P "$jobs" -I{} bash -c \
  "run_shard '$build/tests/e2e/karvel_e2e_tests' {} ''" || status=1
echo "end-to-end tests with karvel under valgrind: $((SECONDS - start)) s"

if [ "$status" -ne 0 ]; then
  echo "valgrind: FAILED" >&2
else
  echo "valgrind: no errors, no leaks"
fi
exit "$status"
