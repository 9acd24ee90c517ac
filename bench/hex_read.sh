#!/usr/bin/env bash
# Reading a 512 KB HEX image (eight windows) with `km7-image info` against objcopy reading
# the same 512 KB as a standard Intel HEX file. The two run in turn, RUNS times each; the
# best run of each counts, so that other load on the machine weighs on neither. Prints both
# and the ratio km7-image / objcopy (the target: at most 1).
# Usage: bench/hex_read.sh [BUILD_DIR] [RUNS]   (default: build, 30 runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-30}"
tool="$build/km7-image"
command -v objcopy >/dev/null || { echo "objcopy (binutils) is needed" >&2; exit 2; }
[ -x "$tool" ] || cmake --build "$build" --target km7-image >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Random flash contents leave no erased stretch for the identity block: place it explicitly
# (make says that it replaces data there). The first byte is no ':', which a binary image
# must not start with.
{ printf '\x00'; head -c $((8 * 65536 - 1)) /dev/urandom; } >"$work/raw.bin"
"$tool" make --vendor KARVOLIN --product "RW/DVD TRX-7310K" --revision 1.30 \
  --date 2003/06/30 --at 0x100 "$work/raw.bin" "$work/FW.HEX" >/dev/null 2>&1
# The same bytes (identity block included) as a standard Intel HEX file.
"$tool" convert "$work/FW.HEX" "$work/FW.KBN" >/dev/null
objcopy -I binary -O ihex "$work/FW.KBN" "$work/standard.hex"
objcopy -I ihex -O binary "$work/standard.hex" "$work/out.bin"
cmp -s "$work/out.bin" "$work/FW.KBN" || { echo "objcopy read other data" >&2; exit 1; }

# Wall time of one run in nanoseconds.
one_run() {
  local start
  start=$(date +%s%N)
  "$@" >/dev/null
  echo $(($(date +%s%N) - start))
}

best_km7=
best_ref=
for ((i = 0; i < runs; i++)); do
  k=$(one_run "$tool" info "$work/FW.HEX")
  r=$(one_run objcopy -I ihex -O binary "$work/standard.hex" "$work/out.bin")
  if [ -z "$best_km7" ] || [ "$k" -lt "$best_km7" ]; then best_km7=$k; fi
  if [ -z "$best_ref" ] || [ "$r" -lt "$best_ref" ]; then best_ref=$r; fi
done

printf 'HEX image: %d bytes (km7), %d bytes (standard Intel HEX), best of %d runs\n' \
  "$(stat -c %s "$work/FW.HEX")" "$(stat -c %s "$work/standard.hex")" "$runs"
awk -v k="$best_km7" -v r="$best_ref" 'BEGIN {
  printf "km7-image info:              %.2f ms\n", k / 1e6
  printf "objcopy -I ihex -O binary:   %.2f ms\n", r / 1e6
  printf "ratio km7-image / objcopy:   %.2f\n", k / r
}'
