#!/usr/bin/env bash
# The peak memory of a full 512 KB update on km7-sim with its port trace (some 33 million lines,
# 330 MB) going to a file: the trace is written as the run goes, so the process should stay
# small. Prints "PEAK_KB TRACE_LINES" from one run of the binary image of DATA_DIR, measured
# with GNU time's maximum resident set size; the trace is checked to end with the
# leave-flash-mode command and removed.
# Usage: bench/trace_memory.sh BUILD_DIR DATA_DIR
set -euo pipefail
export LC_ALL=C
sim="$(cd "$1" && pwd)/km7-sim"
data="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
[ -x /usr/bin/time ] || { echo "trace_memory: /usr/bin/time (GNU time) is missing" >&2; exit 1; }

/usr/bin/time -f '%M' -o "$work/peak" "$sim" --trace "$work/trace.txt" "$data/FW512" b \
  </dev/null >/dev/null 2>&1 || { echo "trace_memory: the update failed" >&2; exit 1; }
grep -q '^W8 1F7 81$' <(tail -4 "$work/trace.txt") ||
  { echo "trace_memory: the trace does not end with the leave-flash-mode command" >&2; exit 1; }
echo "$(cat "$work/peak") $(wc -l <"$work/trace.txt")"
