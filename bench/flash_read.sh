#!/usr/bin/env bash
# Saving a 512 KB chip with km7 --read on km7-sim (chip row 10, holding FW512.KBN): what the
# save itself costs in port cycles, and so on a real PC. The save's share is the difference
# between a whole --read run and an update of an image too big for the chip, which the size
# check refuses right after identification: both send the same discovery, flash-mode entry,
# identification and leave command. (A taken save name is no use here: it is refused before
# the first port cycle.) Each run is checked (status, report, the saved file equal to the chip). Prints
# the figures' lines.
# Usage: bench/flash_read.sh BUILD_DIR DATA_DIR RUNS
set -euo pipefail
export LC_ALL=C
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/lib.sh"
sim="$(cd "$1" && pwd)/km7-sim"
data="$(cd "$2" && pwd)"
runs="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "flash_read: $*" >&2
  exit 1
}
value() { sed -n "s/^$1=//p" "$2"; }

save() { "$sim" --flash-in "$data/FW512.KBN" --report "$1" --read saved; }
save full.txt >/dev/null 2>&1 || fail "km7-sim --read failed"
cmp -s SAVED.KBN "$data/FW512.KBN" || fail "the saved file differs from the chip"
for key in violations=0 erases=0 programs=0 flash_mode_at_exit=0; do
  grep -qx "$key" full.txt || fail "km7-sim --read: not $key"
done
cat "$data/FW512.KBN" "$data/FW512.KBN" >BIG.KBN
status=0
"$sim" --flash-in "$data/FW512.KBN" --report refused.txt BIG B >/dev/null 2>&1 || status=$?
[ "$status" = 242 ] || fail "km7-sim with a 1 MB image on the 512 KB chip ended with $status, not 242"
grep -qx "erases=0" refused.txt || fail "the refused update erased"

cycles=$(($(value port_cycles full.txt) - $(value port_cycles refused.txt)))
micros=$(($(value virtual_us full.txt) - $(value virtual_us refused.txt)))
for ((run = 0; run <= runs; run++)); do
  rm -f SAVED.KBN
  us=$(bench_run_us save run.txt) || fail "km7-sim --read failed"
  [ "$run" = 0 ] || echo "$us" >>wall.us
done
read -r median spread _ <<<"$(bench_stats wall.us)"

printf '  %.0f port cycles for the save (%.2f per byte); the whole run %.0f\n' "$cycles" \
  "$(bench_calc 'c / 524288' c="$cycles")" "$(value port_cycles full.txt)"
printf '  estimate on a real PC at 1 us a port cycle: %.2f s for the save (virtual time %.2f s)\n' \
  "$(bench_calc 'c / 1e6' c="$cycles")" "$(bench_calc 'm / 1e6' m="$micros")"
printf '  km7-sim --read process, whole run: %.1f ms  +-%.1f%%\n' \
  "$(bench_calc 'm / 1000' m="$median")" "$spread"
