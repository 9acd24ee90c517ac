#!/usr/bin/env bash
# The build that this one's figures are set beside: the tree of REVISION (a commit of this
# repository) exported with git archive, configured and built in Release with its benchmarks,
# in a folder of its own under BENCH_DIR named by the commit, so that later runs against the
# same commit build nothing. Prints that folder. The simulator's throughput benchmark is
# built when the revision has one; km7-sim always.
# Usage: bench/previous_build.sh REVISION BENCH_DIR
set -euo pipefail
export LC_ALL=C
root="$(cd "$(dirname "$0")/.." && pwd)"
revision="$1"
bench_dir="$(cd "$2" && pwd)"

fail() {
  echo "previous_build: $*" >&2
  exit 1
}
commit="$(git -C "$root" rev-parse --verify --quiet "$revision^{commit}")" ||
  fail "$revision names no commit of $root"
out="$bench_dir/previous-$commit"
if [ ! -x "$out/km7-sim" ]; then
  rm -rf "$out"
  mkdir -p "$out/src"
  git -C "$root" archive "$commit" | tar -x -C "$out/src"
  cmake -S "$out/src" -B "$out" -DCMAKE_BUILD_TYPE=Release -DKM7_BENCH=ON >"$out/configure.log" ||
    fail "configuring $revision failed (see $out/configure.log)"
  targets=(km7-sim)
  [ -f "$out/src/bench/sim_throughput.cpp" ] && targets+=(bench_sim_throughput)
  cmake --build "$out" -j "$(nproc)" --target "${targets[@]}" >"$out/build.log" ||
    fail "building $revision failed (see $out/build.log)"
fi
echo "$out"
