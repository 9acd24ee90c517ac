#!/usr/bin/env bash
# The full 512 KB update as the processes a user runs: km7-sim with the HEX image, km7-sim with
# the binary image (chip row 10, its default: byte programming, 4 KB sectors), and flashrom's
# dummy programmer writing the same 512 KB to an emulated SST25VF040 (flashrom -n -w). Each
# ends with the chip's contents in a file (km7-sim --flash-out, flashrom's persistent chip
# image), which is checked after every run, outside the timing; flashrom's chip file is reset
# to erased before each of its runs. One warm-up run of each, then RUNS rounds in which the
# three run in turn. With PREVIOUS_BUILD_DIR, the km7-sim of that build runs the binary image
# in the same rounds as a fourth.
# Adds to OUT: km7_hex.us, km7_binary.us, flashrom_write.us and with a previous build
# km7_previous.us (wall times, one a line); writes km7_cycles and km7_previous_cycles (the
# port cycles of the update, from each km7-sim's report).
# Usage: bench/update_processes.sh BUILD_DIR DATA_DIR RUNS OUT [PREVIOUS_BUILD_DIR]
set -euo pipefail
export LC_ALL=C
PATH="$PATH:/usr/sbin:/sbin"
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/lib.sh"
sim="$(cd "$1" && pwd)/km7-sim"
data="$2"
runs="$3"
out="$(mkdir -p "$4" && cd "$4" && pwd)"
previous_sim="${5:+$(cd "$5" && pwd)/km7-sim}"
cd "$data"

fail() {
  echo "update_processes: $*" >&2
  exit 1
}
same_as_image() { cmp -s "$1" FW512.KBN || fail "$2: the chip does not hold the image"; }

km7_hex() { "$sim" --flash-out km7-chip.bin FW512; }
km7_binary() { "$sim" --flash-out km7-chip.bin FW512 b; }
km7_previous() { "$previous_sim" --flash-out km7-chip.bin FW512 b; }
flashrom_write() {
  flashrom -p dummy:emulate=SST25VF040.REMS,image=flashrom-chip.bin -c SST25VF040 -n \
    -w FW512.KBN
}

# One timed run of CONTESTANT, appended to OUT/CONTESTANT.us (nothing for a warm-up), and
# the check of the chip it leaves.
timed() { # CONTESTANT warm-up|timed
  local chip=km7-chip.bin us
  rm -f km7-chip.bin
  if [ "$1" = flashrom_write ]; then
    chip=flashrom-chip.bin
    cp ERASED512.BIN flashrom-chip.bin
  fi
  us=$(bench_run_us "$1") || fail "$1 failed"
  same_as_image "$chip" "$1"
  [ "$2" = warm-up ] || echo "$us" >>"$out/$1.us"
}

# The report of one run tells its cycles and that the simulated drive saw no violation.
count_cycles() { # KM7_SIM OUT_FILE
  "$1" --report km7-report.txt FW512 >/dev/null 2>&1 || fail "$1 FW512 failed"
  grep -qx 'violations=0' km7-report.txt || fail "$1 reported a protocol violation"
  sed -n 's/^port_cycles=//p' km7-report.txt >"$2"
}
count_cycles "$sim" "$out/km7_cycles"
contestants=(km7_hex km7_binary flashrom_write)
if [ -n "$previous_sim" ]; then
  count_cycles "$previous_sim" "$out/km7_previous_cycles"
  contestants+=(km7_previous)
fi

for round in warm-up $(seq "$runs"); do
  for contestant in "${contestants[@]}"; do
    timed "$contestant" "$round"
  done
done
rm -f km7-chip.bin flashrom-chip.bin km7-report.txt
